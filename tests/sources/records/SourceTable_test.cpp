#include <gtest/gtest.h>

#include <vector>

#include "sources/requests/SourceTable.h"

namespace {

// How the reading screen treats an online book of each source. The first service keeps its
// catalogue as dictionaries, blocks the screen on its retry without restyling, checks for the help
// overlay, offers the change of source and pushes the forum page; SouGou alone hands a shelf copy
// back to the shelf and lets nothing of an unreadable change count.
TEST(SourceTable, TheReadingScreenTreatsEachOnlineSourceAsItsRowSays) {
    using Counts = UnreadableChangeCounts;
    using Missing = AutoReadMissingOn;
    struct Case {
        BookSource source;
        bool dictionaries, retryBlocks, retryRestyles, help, changeable, forumPushed, autoReadBlocks,
            shelfCopyPops, unreadableLeaves;
        Counts counts;
        Missing missing;
    };
    const std::vector<Case> cases = {
        {BookSource::WebSearch, true, true, false, true, true, true, false, true, false, Counts::WhenUtf8,
         Missing::Missing},
        {BookSource::SouGou, false, false, true, false, false, false, true, false, false, Counts::Never,
         Missing::Missing},
        {BookSource::YiSou, false, false, true, false, false, false, true, true, true, Counts::WhenUtf8,
         Missing::MissingOrNotParsable},
        {BookSource::ZhuiShu, false, false, true, false, false, false, true, true, true, Counts::Always,
         Missing::AnyFailure},
        {BookSource::LeiDian, false, false, true, false, false, false, true, true, true, Counts::Always,
         Missing::AnyFailure},
    };
    for (const Case& c : cases) {
        const SourceInfo& row = sourceInfo(c.source);
        SCOPED_TRACE(sourceCode(c.source));
        EXPECT_NE(row.contentType, 0);
        // The reader's chapters are either the dictionaries or the entries the catalogue makes.
        EXPECT_EQ(row.makeChapterEntry == nullptr, c.dictionaries);
        EXPECT_EQ(row.retryBlocksScreen, c.retryBlocks);
        EXPECT_EQ(row.retryRestyles, c.retryRestyles);
        EXPECT_EQ(row.firstDisplayChecksHelp, c.help);
        EXPECT_EQ(row.chapterSourceChangeable, c.changeable);
        EXPECT_EQ(row.forumPagePushed, c.forumPushed);
        EXPECT_EQ(row.autoReadBlocksScreen, c.autoReadBlocks);
        EXPECT_EQ(row.leavingShelfCopyPops, c.shelfCopyPops);
        EXPECT_EQ(row.unreadableChangeLeaves, c.unreadableLeaves);
        EXPECT_EQ(row.unreadableChangeCounts, c.counts);
        EXPECT_EQ(row.autoReadMissingOn, c.missing);
    }
    // A built-in book is only read from its folder.
    EXPECT_EQ(sourceInfo(BookSource::BuiltIn).contentType, 0);
}

}  // namespace

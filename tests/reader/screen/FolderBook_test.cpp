// A shelf book in the reading screen: each source's chapter files through the opening and the
// loader's chains, pagination into the text area, and the indexes that outside data must not push
// out of their lists.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/DataController.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TextEncoding.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "reader/PageReadingViewController.h"
#include "sources/download/BookFolder.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;
using reader_support::FolderChapter;
using reader_support::readingDefaults;

// Both missing texts are kept as UTF-16, the form contentText and pageText return.
const std::u16string kLong = ns::toUtf16(LookChapterViewController::kLongMissingText);
const std::u16string kShort = ns::toUtf16(LookChapterViewController::kShortMissingText);

// Encodes the UTF-8 test text as GB18030 for the SouGou cases' chapter files; an encoding failure
// yields an empty body.
std::string gb18030(const std::string& utf8) {
    return net::encodeText(utf8, net::TextEncoding::GB18030).value_or("");
}

// Opens the book in the driver's window and lets the first display finish.
std::shared_ptr<LookChapterViewController> open(UiDriver& ui, const FolderBook& book) {
    // The folder is written fresh for each call, and pumping lets the screen's first display
    // finish before any check.
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    ui.show(screen);
    ui.pump();
    return screen;
}

}  // namespace

// Each source's chapter file is parsed twice, once by the opening and once by a chapter step, and
// the two results are compared. For example, the first service turns "<br>" into "\n\r" plus four
// spaces and decodes "&amp;". SouGou keeps only the piece after the first "}]}" and before the
// next one, so "头}]}正文一段}]}尾" shows "正文一段". YiSou's two paths format the text differently, and any
// unparsable body shows the long missing text.
TEST(FolderBook, EachSourceChapterThroughTheOpeningAndTheLoaderChains) {
    struct Case {
        const char* what;
        std::int64_t source;
        bool builtIn;
        std::string body;
        std::u16string opening;  // the book opened without a saved position
        std::u16string later;    // the same file reached by a chapter step
    };
    const std::vector<Case> cases = {
        {"first service: breaks and references", 1, false, reader_support::webSearchBody("甲<br>乙&amp;丙"),
         u"甲\n\r    乙&丙", u"甲\n\r    乙&丙"},
        {"first service: no data", 1, false, "{\"code\":1}", kLong, kLong},
        {"first service: not JSON", 1, false, "<html>", kLong, kLong},
        {"first service: JSON of another shape", 1, false, "[1,2]", kLong, kLong},
        {"SouGou: the piece after }]}", 3, false, gb18030("头}]}正文一段}]}尾"), u"正文一段", u"正文一段"},
        {"SouGou: no }]}", 3, false, gb18030("正文"), kLong, kLong},
        {"SouGou: nothing after }]}", 3, false, gb18030("头}]}"), kShort, kShort},
        {"YiSou: the opening and the loader differ", 4, false, "{\"content\":\"甲<br>乙\\n丙\"}",
         u"甲\n\r    乙 丙", u"\n    甲\n  乙\n  丙"},
        {"YiSou: no content", 4, false, "{\"x\":1}", kLong, kLong},
        {"ZhuiShu: tags stay", 5, false, "{\"chapter\":{\"body\":\"<b>甲</b>\\n乙\"}}",
         u"\n    <b>甲</b>\n  乙", u"\n    <b>甲</b>\n  乙"},
        {"ZhuiShu: chapter is a list", 5, false, "{\"chapter\":[1]}", kLong, kLong},
        {"LeiDian: used as received", 6, false, "{\"data\":{\"chapter\":[{\"content\":\"<p>甲</p>\"}]}}",
         u"<p>甲</p>", u"<p>甲</p>"},
        {"LeiDian: empty chapter list", 6, false, "{\"data\":{\"chapter\":[]}}", kLong, kLong},
        {"built-in: shown as stored", 2, true, "甲<br>\n乙", u"甲<br>\n乙", u"甲<br>\n乙"},
    };
    UiDriver ui("phone");
    readingDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderBook book;
        book.source = c.source;
        book.builtIn = c.builtIn;
        book.chapters = {{"第一章", c.body}, {"第二章", c.body}};
        // Forgetting the book drops any saved position, so each case opens on chapter 0.
        reader_support::forgetBook(book);
        auto screen = open(ui, book);
        ASSERT_TRUE(screen->pageOnScreen());
        EXPECT_EQ(screen->currentChapter, 0);
        EXPECT_EQ(screen->contentText(), c.opening);
        EXPECT_EQ(reader_support::pageText(*screen), c.opening);

        screen->gotoNextChapter();
        EXPECT_EQ(screen->currentChapter, 1);
        EXPECT_EQ(screen->contentText(), c.later);
        EXPECT_EQ(reader_support::pageText(*screen), c.later);
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(), "第二章");
    }
}

TEST(FolderBook, EmptyTextsAndUnreadableFiles) {
    UiDriver ui("phone");
    readingDefaults();
    FolderBook book;
    book.chapters = {{"空", reader_support::webSearchBody("")}, {"空二", reader_support::webSearchBody("")}};
    reader_support::forgetBook(book);
    auto screen = open(ui, book);
    // Opening: one empty page numbered 1 of 1.
    EXPECT_EQ(screen->bookEachTextCount(), std::vector<std::int64_t>{0});
    EXPECT_EQ(screen->totalPages(), 1);
    EXPECT_EQ(screen->pageOnScreen()->pageNumLabel()->text(), " 1 / 1 ");
    // A later load names the fault on its single page.
    screen->gotoNextChapter();
    // An empty body reached by a chapter step instead shows the parse-error text on a single page
    // numbered 1 of 1.
    EXPECT_EQ(reader_support::pageText(*screen), u"章节解析错误");
    EXPECT_EQ(screen->currentPage(), 0);
    EXPECT_EQ(screen->pageOnScreen()->pageNumLabel()->text(), " 1 / 1 ");

    // A file that is gone shows the long missing text.
    FolderBook gone;
    gone.chapters = {{"甲", reader_support::webSearchBody("甲")}};
    const std::string path = reader_support::writeFolder(gone);
    // Deleting chapter 0's file after writing the folder makes the opening fall back to the long
    // missing text.
    std::remove((BookFolder(Common::saveBookPath(path)).chapterPath(0)).c_str());
    auto missing = reader_support::folderReader(gone, path);
    ui.show(missing);
    ui.pump();
    EXPECT_EQ(missing->contentText(), kLong);
}

// A folder with no chapters gets no page view controller, and nothing is posted at once. About a
// second later the screen has left, and one BookError notification is posted carrying the
// FolderBook's default name and author.
TEST(FolderBook, AFolderWithoutChaptersLeavesAndReportsTheBook) {
    UiDriver ui("phone");
    readingDefaults();
    FolderBook book;
    std::vector<std::string> posted;
    auto owner = std::make_shared<int>(0);
    ns::NotificationCenter::defaultCenter().addObserver(owner, "BookError", [&](const ns::Notification& n) {
        const ns::Value* info = n.objectAs<ns::Value>();
        posted.push_back(info ? (*info)["bookName"].stringValue() + "/" + (*info)["bookAuthor"].stringValue()
                              : "");
    });
    auto screen = open(ui, book);
    EXPECT_FALSE(screen->pageViewController());
    EXPECT_TRUE(posted.empty());
    ui.wait(1.1);
    EXPECT_TRUE(screen->hasLeft());
    EXPECT_EQ(posted, std::vector<std::string>{"书名/作者"});
}

// A saved or defaulted chapter index is clamped to the three listed chapters, whatever the stored
// count says. A saved 12 gives 2, a saved 5 with a count of 9 gives 2, and a count of 0, which
// would give -1 as the last chapter, gives 0.
TEST(FolderBook, ChapterIndexesStayInsideTheList) {
    download_support::prepareDatabase();
    struct Case {
        const char* what;
        std::int64_t subCount;
        std::optional<std::int64_t> savedChapter;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"no position: the first chapter", 3, std::nullopt, 0},
        {"a count of 0 would give -1", 0, std::nullopt, 0},
        {"a saved chapter counted but not listed", 9, 5, 2},
        {"a saved chapter below the count", 3, 1, 1},
        {"a saved chapter at the count", 3, 3, 2},
        {"a saved chapter past the count", 3, 12, 2},
    };
    UiDriver ui("phone");
    readingDefaults();
    // The serial gives each case its own book name, so a position saved in one case cannot be
    // found by another.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderBook book;
        book.name = "书" + std::to_string(++serial);
        book.subCount = c.subCount;
        book.chapters = reader_support::webSearchChapters(3, 3);
        if (c.savedChapter) {
            BookModel position;
            position.bookName = book.name;
            position.BookAuthor = book.author;
            // The position is saved under interceptionLink of the book's web path, the key the
            // screen uses to look it up.
            position.bookDownloadFirstAddress = LookChapterViewController::interceptionLink(book.webPath);
            position.rScheduleChapter = *c.savedChapter;
            position.rScheduleWordNumber = 1;
            ASSERT_NE(DataController::addRschedule(position), 0);
        }
        auto screen = open(ui, book);
        EXPECT_EQ(screen->currentChapter, c.expected);
        EXPECT_GE(screen->currentPage(), 0);
        EXPECT_LT(screen->currentPage(), screen->totalPages());
        // Chapter titles run "第1章" and up, so the label names the chapter at index expected + 1.
        EXPECT_EQ(screen->pageOnScreen()->chapterNameLabel()->text(),
                  "第" + std::to_string(c.expected + 1) + "章");
    }
}

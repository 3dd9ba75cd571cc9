#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/BookSource.h"
#include "core/ChapterEntry.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/TextEncoding.h"
#include "sources/requests/DetailRecord.h"

class BookModel;

// Where a chapter's text lies in the body of its answer (which is also what a chapter file holds).
enum class ChapterTextAt {
    DataContent,         // JSON "data"."content"
    WholeBody,           // the body is the text itself
    BetweenMarks,        // after the first "}]}", up to the next one or the end
    Content,             // JSON "content"
    ChapterBody,         // JSON "chapter"."body"
    DataChapterContent,  // JSON "data"."chapter"[0]."content"
};

// How a chapter's text is made ready for the page: which breaks become paragraphs, whether the
// advertising cleaner and the HTML rules run, and how paragraphs are indented.
enum class CleaningChain {
    None,       // used as received
    WebSearch,  // break list, cleaner, HTML, "\n\r    " paragraphs
    YiSou,      // break list and line feeds, cleaner, HTML, "\n  " paragraphs after "\n    "
    ZhuiShu,    // line feeds, cleaner, HTML, "\n  " paragraphs after "\n    "
    // The chains a stored chapter file is read with by the reading screen. A book opened without a
    // saved position shows its first chapter through the "open" chains, every later chapter (and
    // the first when a position is kept) through the folder chains.
    FolderYiSou,      // break list and line feeds, HTML, "\n  " paragraphs after "\n    " (no cleaner)
    FolderOpenYiSou,  // break list, HTML, "\n\r    " paragraphs (no cleaner)
    FolderZhuiShu,    // line feeds become "\n  " paragraphs after "\n    "; tags stay
};

// The header fields a catalogue request carries (the shelf's check for new chapters).
enum class CatalogueHeaders {
    Plain,             // the client's defaults
    SouGouAgent,       // the stored SouGou agent as User-Agent
    ZhuiShuAgent,      // the stored ZhuiShu agent as User-Agent
    LeiDianLowerCase,  // the LeiDian chapter header set
};

// When a chapter change on the reading screen whose answer cannot be read still counts as a chapter
// read: its chapter buttons come back and it counts towards the add-to-shelf prompt.
enum class UnreadableChangeCounts {
    Never,
    Always,
    WhenUtf8,  // when the answer's bytes are UTF-8
};

// Which failures to read an auto-read answer show the missing-chapter text; any other stops
// auto-read with a parse error.
enum class AutoReadMissingOn {
    Missing,               // the answer has its shape but no text
    MissingOrNotParsable,  // also an answer of another shape
    AnyFailure,            // also bytes not in the source's encoding
};

// One outside source as data: everything the requests, the engines and the screens need to know
// about a source that is not a whole function of its own. Look one up with sourceInfo(); code that
// treats sources differently reads this table instead of switching on the source code.
struct SourceInfo {
    BookSource source;
    // The encoding of its chapter answers and catalogue answers.
    net::TextEncoding textEncoding;
    ChapterTextAt chapterTextAt;
    CleaningChain cleaning;

    // The key reading positions and bookmarks of its online books are filed under; "" where the
    // host of the book's catalogue address is the key.
    std::string_view addressKey;
    // The reading screen's number for the source; 0 for none.
    std::int32_t contentType;
    // The storyboard scene of its book detail screen; "" where no screen opens one.
    std::string_view detailScene;
    // The notice the reading screen posts, [name, author], for the source's detail screen to keep
    // the book it shows; "" where there is none.
    std::string_view detailDownloadRequest;

    CatalogueHeaders catalogueHeaders;
    // Where the chapters lie in a catalogue answer: one or two keys, the second "" when unused.
    std::array<std::string_view, 2> chaptersAt;
    // Makes the source's chapter entry from one element of the catalogue; nullptr where the
    // catalogue is not read as entries (the first service keeps its chapter dictionaries).
    std::shared_ptr<ChapterEntry> (*makeChapterEntry)(const ns::Value& element);
    // The chapter-text request for an entry of the source's kind, with the book's two ids. An entry
    // of another kind, or none, reads as an entry without values. nullptr where chapters are not
    // requested by entry.
    net::HttpRequest (*chapterRequest)(const ChapterEntry* entry,
                                       const std::string& bookId,
                                       const std::string& bookSecondId);
    // The book's two ids its chapter requests carry, read from the book's detail record; a record
    // of another kind, or none, gives two empty ids. nullptr where the chapter requests carry none.
    std::array<std::string, 2> (*bookIds)(const DetailRecord& record);

    // How the reading screen cleans a chapter file of a shelf book of this source: on a later load
    // and at opening without a saved position.
    CleaningChain folderCleaning;
    CleaningChain folderOpenCleaning;
    // Whether a shelf book of the source whose download never fetched a chapter can be resumed
    // from the shelf: its catalogue read with a plain GET of the catalogue address.
    bool shelfResumesDownload;

    // How the reading screen treats an online book of the source. (A source without makeChapterEntry
    // is read as its chapter dictionaries: the chapter on screen is a dictionary, titled by its
    // "text", found on the shelf by that title after a failed change; a null one is a chapter the
    // catalogue lacks.)
    // Whether the retry of a failed first load holds the screen under its loading message and shows
    // its failure messages over a clear mask.
    bool retryBlocksScreen;
    // Whether the first display after a retry reads the font style again and refreshes the colours.
    bool retryRestyles;
    // Whether the first display checks whether to lay the help overlay.
    bool firstDisplayChecksHelp;
    // Whether a chapter can be swapped for the same chapter of another site (the change-of-source
    // list), and the change is remembered for the book.
    bool chapterSourceChangeable;
    // Whether the book's forum page is pushed onto the reader's navigation; else it is presented.
    bool forumPagePushed;
    // Whether auto-read's request for the next chapter holds the screen under its loading message.
    bool autoReadBlocksScreen;
    // Whether leaving a book read from its shelf copy pops the screen; else the shelf that presented
    // it takes it back.
    bool leavingShelfCopyPops;
    // Whether a chapter change whose answer cannot be read leaves the screen a second later, and
    // when it still counts as a chapter read.
    bool unreadableChangeLeaves;
    UnreadableChangeCounts unreadableChangeCounts;
    AutoReadMissingOn autoReadMissingOn;
};

const SourceInfo& sourceInfo(BookSource source);
// The source of a stored code; nullptr for a code no source has.
const SourceInfo* sourceInfo(std::int64_t code);

using ChapterList = std::vector<std::shared_ptr<ChapterEntry>>;

// The chapter entries of a catalogue answer (raw bytes, in the source's encoding); nothing when the
// answer does not decode or parse, or the source's catalogue is not read as entries.
std::optional<ChapterList> catalogueEntries(const SourceInfo& source, std::string_view body);
// The entries of an answer already parsed.
ChapterList catalogueEntries(const SourceInfo& source, const ns::Value& answer);

// The catalogue request for a shelf book, with the header fields its source expects; nothing for a
// built-in book, which has no source to ask.
std::optional<net::HttpRequest> catalogueRequest(const BookModel& book);

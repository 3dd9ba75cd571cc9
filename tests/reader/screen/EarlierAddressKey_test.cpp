// A shelf book whose catalogue address has text other than ASCII before "http://": its key counts
// characters, and what an earlier version saved under the byte-counted key is still its own.
#include <gtest/gtest.h>

#include "core/AddressKey.h"
#include "core/DataController.h"
#include "detail/BookDetailViewController.h"
#include "reader/ChapterListViewController.h"
#include "shelf/DLViewController.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/UiDriver.h"

namespace {

using reader_support::FolderBook;

TEST(EarlierAddressKey, EveryScreenMakesTheSameKey) {
    for (const std::string address :
         {"http://www.example.test/book/1", "字http://a", "目录 http://h.test/b"}) {
        const std::string key = AddressKey::ofAddress(address).text();
        EXPECT_EQ(LookChapterViewController::interceptionLink(address), key) << address;
        EXPECT_EQ(ChapterListViewController::interceptionLink(address), key) << address;
        EXPECT_EQ(DLViewController::interceptionLink(address), key) << address;
        EXPECT_EQ(BookDetailViewController::interceptionLink(address), key) << address;
    }
    EXPECT_EQ(LookChapterViewController::interceptionLink("字http://a"), "");
}

TEST(EarlierAddressKey, APositionSavedUnderTheByteCountedKeyOpensTheBook) {
    download_support::prepareDatabase();
    reader_support::readingDefaults();
    FolderBook book;
    book.name = "旧键书";
    book.webPath = "目录 http://www.example.test/book/1";
    book.chapters = reader_support::webSearchChapters(4, 3);
    reader_support::forgetBook(book);
    // Seven bytes ("目录 ") were dropped where seven characters ("目录 http") are dropped now.
    BookModel position;
    position.bookName = book.name;
    position.BookAuthor = book.author;
    position.bookDownloadFirstAddress = "http:";
    position.rScheduleChapter = 2;
    position.rScheduleWordNumber = 1;
    const std::int64_t saved = DataController::addRschedule(position);
    ASSERT_NE(saved, 0);

    UiDriver ui("phone");
    auto screen = reader_support::folderReader(book, reader_support::writeFolder(book));
    ui.show(screen);
    ui.pump();
    EXPECT_EQ(screen->currentChapter, 2);
    // The visit goes on in the row it found.
    EXPECT_EQ(screen->position().recordId(), saved);
}

}  // namespace

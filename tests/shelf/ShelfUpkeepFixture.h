#pragma once

// The shelf with books whose folders list their stored chapters (so an update can extend them), and
// the waits and looks the upkeep tests share.
#include "ShelfFixture.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "shelf/ShelfCheck.h"
#include "sources/NetWork.h"
#include "sources/download/BookFolder.h"

class ShelfUpkeepFixture : public ShelfFixture {
public:
    // A shelf book whose folder's index lists its first `stored` chapters, with the counts to match.
    // `fetched` 0 makes it a book whose download never fetched a chapter.
    static std::shared_ptr<BookModel> shelveStored(int source,
                                                   services::FixedBook which,
                                                   std::int64_t stored,
                                                   services::StandInServices& services,
                                                   std::optional<std::int64_t> fetched = std::nullopt) {
        const services::SampleBook& sample = services.library().fixed(source, which);
        auto row = download_support::shelve(sample);
        EXPECT_TRUE(row);
        if (!row) {
            return nullptr;
        }
        std::string index;
        for (std::int64_t k = 0; k < stored; ++k) {
            index +=
                BookFolder::indexRecord(services.library().chapterTitle(sample, static_cast<int>(k) + 1), k);
        }
        BookFolder::atRelativePath(row->bookDownloadLocalPath).writeIndex(index);
        const std::int64_t status = fetched.value_or(stored);
        EXPECT_TRUE(DataController::updateDownloadCounts(row->bookPK, row->bookName, row->BookAuthor,
                                                         row->bookSource, status, stored,
                                                         static_cast<float>(ns::Date::now())));
        DataController::updateBookIsNew(row->bookName, row->BookAuthor, 0, row->bookSource);
        row->bookDownloadStatus = status;
        row->bookSubCount = stored;
        return row;
    }

    // A built-in book's row (nothing on the shelf makes one): its marker instead of an address.
    static std::shared_ptr<BookModel> shelveBuiltIn() {
        auto book = std::make_shared<BookModel>();
        std::tie(book->bookName, book->BookAuthor, book->bookSource) = std::tuple("内置书", "佚名", 2);
        book->bookDownloadWebPath = "neizhiBooks";
        book->bookDownloadLocalPath = "BooksDownloads/内置书";
        book->bookDownloadStatus = book->bookSubCount = 3;
        book->bookPK = DataController::addDL(*book);
        EXPECT_GT(book->bookPK, 0);
        return book;
    }

    // The cell showing the book, when one does.
    ShelfBookCell* cellOf(const BookModel& book) {
        collection().layoutIfNeeded();
        for (int i = 0; i < collection().numberOfItemsInSection(0); ++i) {
            ShelfBookCell* shown = cell(i);
            if (shown && shown->oneBook && shown->oneBook->bookPK == book.bookPK) {
                return shown;
            }
        }
        return nullptr;
    }

    // A long press on the book's cell, as the user makes it, and the sheet's time to rise.
    void longPress(const BookModel& book) {
        ShelfBookCell* shown = cellOf(book);
        ASSERT_NE(shown, nullptr);
        const gfx::Rect frame = shown->convertRectToView(shown->bounds(), nullptr);
        app().ui().longPress({frame.midX(), frame.midY()});
        app().ui().advance(0.4);
    }

    // The HUD's texts besides those named.
    static std::vector<std::string> hudTextsBesides(std::initializer_list<std::string_view> ignored) {
        std::vector<std::string> texts = hudTexts();
        std::erase_if(texts, [&](const std::string& text) {
            return std::find(ignored.begin(), ignored.end(), text) != ignored.end();
        });
        return texts;
    }

    static DownloadQueue& queue() { return AppState::current()->downloads(); }

    static std::string keyOf(const BookModel& book) {
        return NetWork::downloadKey(book.bookName, book.BookAuthor, book.bookSource);
    }

    // The shelf's books read again, and the shelf's copy of the row for `book`.
    std::shared_ptr<BookModel> shelfBook(const BookModel& book) {
        reload();
        for (const auto& shown : shelf().booksList) {
            if (shown->bookPK == book.bookPK) {
                return shown;
            }
        }
        return nullptr;
    }

    static bool hudShows(const std::string& text) {
        const auto current = kit::HUD::current();
        return kit::HUD::isVisible() && current && current->text == text;
    }

    // Turns the run loop until the HUD no longer shows `text` (a check has answered).
    bool waitWhileHud(const std::string& text, double seconds = 60) {
        return testsupport::runUntil([&] { return !hudShows(text); }, seconds);
    }

    static std::vector<std::string> hudTexts() {
        std::vector<std::string> texts;
        for (const auto& record : kit::HUD::history()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    static bool shown(const std::string& text) {
        const auto texts = hudTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Waits for the engine to empty its queue.
    static bool waitEngineIdle(double seconds = 60) {
        return download_support::runUntil([] { return download_support::engineIdle(); }, seconds);
    }
};

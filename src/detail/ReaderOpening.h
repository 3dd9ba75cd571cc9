#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BookModel.h"
#include "core/BookSource.h"
#include "detail/DetailRecords.h"
#include "platform/foundation/Value.h"
#include "platform/gfx/Image.h"
#include "sources/requests/SourceTable.h"

namespace ui {
class ViewController;
class NavigationController;
}  // namespace ui
class LookChapterViewController;

// What the detail and catalogue screens hand the reading screen ("lookChapterViewController") when
// they open an online book: the chapter to show and its place in the whole catalogue (ascending),
// the detail record, and the record of the book read online.
struct ReaderOpening {
    // The chapter entry to open, of the source's own kind.
    std::shared_ptr<ChapterEntry> chapter;
    DetailRecord detailRecord;
    // The reading screen's own copy of the catalogue, first chapter first.
    ChapterList bookDetailSubDict;
    // The first service keeps its chapters as the dictionaries of its detail answer ("text",
    // "href", "cid", "index") instead of entries: the chapter to open and the whole catalogue
    // (an array, first chapter first) take the place of `chapter` and `bookDetailSubDict`.
    ns::Value chapterDict;
    ns::Value chapterDicts;
    std::int64_t currentChapter = 0;
    gfx::ImagePtr shareImage;
    std::shared_ptr<BookModel> onLineBookModel;
    std::int32_t contentType = 0;
    // The catalogue order ("subSort") at the moment of opening.
    std::int32_t storing = 0;
    std::string bookName;
    std::string bookAuthor;
    bool isNeiZhiLocalBook = false;
};

// A screen registered under the reading screen's scene in its place (a stand-in that keeps what it
// is handed) takes the opening in one call; the reading screen itself is filled by
// applyReaderOpening.
class ReaderOpeningTarget {
public:
    virtual ~ReaderOpeningTarget() = default;
    virtual void takeReaderOpening(const ReaderOpening& opening) = 0;
};

// The chapter a read action opens from the saved position: the saved chapter when the position is
// complete (an id, a chapter name and a percentage), the last one when the saved chapter lies
// outside the list (a shortened catalogue, or below 0), else 0.
std::int64_t savedStartChapter(const BookModel* saved, std::size_t chapterCount);

// The catalogue order the user chose last: 0 newest first, 1 ascending.
std::int32_t catalogueSortOrder();

// An opening of an online book with the fields every opener fills alike: the record of the book read
// online (title, author, source and web path), the source's content type, the current catalogue
// order, the title and author. The opener adds the chapter, the list and the images.
ReaderOpening onlineReaderOpening(BookSource source,
                                  const std::string& bookName,
                                  const std::string& bookAuthor,
                                  const std::string& webPath);

// Fills the reading screen's opener fields from the opening: the chapter and the detail record go
// to the fields of their source's kind, the catalogue becomes the screen's entries.
void applyReaderOpening(LookChapterViewController& screen, const ReaderOpening& opening);

// Hides the tab bars of the tab bar controller above `navigation`, then makes the reading screen from
// the main storyboard, hands it the opening and pushes it, animated, on `navigation`. False (nothing
// pushed) when the scene is missing or cannot take an opening.
bool pushReader(ui::NavigationController* navigation, const ReaderOpening& opening);

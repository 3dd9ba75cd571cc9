#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/BookModel.h"
#include "detail/DetailRecords.h"
#include "platform/gfx/Image.h"
#include "sources/requests/SourceTable.h"

namespace ui {
class ViewController;
class NavigationController;
}  // namespace ui

// What the detail and catalogue screens hand the reading screen ("lookChapterViewController") when
// they open an online book: the chapter to show and its place in the whole catalogue (ascending),
// the detail record, and the record of the book read online.
struct ReaderOpening {
    // The chapter entry to open, of the source's own kind.
    std::shared_ptr<ChapterEntry> chapter;
    DetailRecord detailRecord;
    // The reading screen's own copy of the catalogue, first chapter first.
    ChapterList bookDetailSubDict;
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

// A reading screen that takes its opening in one call. The reading screen's scene answers to it;
// so does any stand-in registered under the scene.
class ReaderOpeningTarget {
public:
    virtual ~ReaderOpeningTarget() = default;
    virtual void takeReaderOpening(const ReaderOpening& opening) = 0;
};

// The catalogue order the user chose last: 0 newest first, 1 ascending.
std::int32_t catalogueSortOrder();

// Makes the reading screen from the main storyboard, hands it the opening and pushes it, animated,
// on `navigation`. False (nothing pushed) when the scene is missing or cannot take an opening.
bool pushReader(ui::NavigationController* navigation, const ReaderOpening& opening);

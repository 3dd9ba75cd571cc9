/*
 * Builds and delivers what the reading screen needs to open an online book. onlineReaderOpening
 * fills the fields every opener shares, taking the stored catalogue order from catalogueSortOrder.
 * The opener then adds the chapter, list and image. pushReader makes the reading scene, fills it
 * through applyReaderOpening or hands the whole opening to a ReaderOpeningTarget, and pushes it.
 * savedStartChapter picks the chapter a read action starts from.
 */
#include "detail/ReaderOpening.h"

#include <variant>

#include "core/MainStoryboard.h"
#include "core/SettingsKeys.h"
#include "core/TabBars.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "reader/screen/LookChapterViewController.h"

// Any missing piece of the saved position (no record, id 0, empty chapter name or percentage), or
// an empty catalogue, falls back to chapter 0.
std::int64_t savedStartChapter(const BookModel* saved, std::size_t chapterCount) {
    if (!saved || saved->RScheduleID == 0 || saved->rScheduleChapterName.empty() ||
        saved->rSchedulePercentage.empty() || chapterCount == 0) {
        return 0;
    }
    // With 10 chapters, last is 9. A saved chapter of 12 or of -1 opens chapter 9, and a saved 4
    // opens chapter 4.
    const std::int64_t last = static_cast<std::int64_t>(chapterCount) - 1;
    if (saved->rScheduleChapter < 0 || saved->rScheduleChapter > last) {
        return last;
    }
    return saved->rScheduleChapter;
}

// The stored integer is narrowed to 32 bits to match ReaderOpening::storing.
std::int32_t catalogueSortOrder() {
    return static_cast<std::int32_t>(ns::UserDefaults::standard().integerForKey(settings_key::kSubSort));
}

// chapter, chapterDict, chapterDicts, currentChapter and shareImage keep their defaults here; the
// caller sets the ones its source uses.
ReaderOpening onlineReaderOpening(BookSource source,
                                  const std::string& bookName,
                                  const std::string& bookAuthor,
                                  const std::string& webPath) {
    ReaderOpening opening;
    auto book = std::make_shared<BookModel>();
    book->bookName = bookName;
    book->BookAuthor = bookAuthor;
    book->bookSource = sourceCode(source);
    book->bookDownloadWebPath = webPath;
    opening.onLineBookModel = book;
    opening.contentType = sourceInfo(source).contentType;
    opening.storing = catalogueSortOrder();
    opening.bookName = bookName;
    opening.bookAuthor = bookAuthor;
    opening.isNeiZhiLocalBook = false;
    return opening;
}

void applyReaderOpening(LookChapterViewController& screen, const ReaderOpening& opening) {
    screen.contentType = opening.contentType;
    screen.bookName = opening.bookName;
    screen.bookAuthor = opening.bookAuthor;
    screen.isLocalBookReading = false;
    screen.isNeiZhiLocalBook = opening.isNeiZhiLocalBook;
    screen.onLineBookModel = opening.onLineBookModel;
    screen.currentChapter = opening.currentChapter;
    screen.shareImage = opening.shareImage;
    screen.storing = opening.storing;
    // The entries are copied first and the first service's dictionaries are appended after them,
    // each as the dictionary alternative of the screen's element type. An opening that fills only
    // one of the two gives a list of that kind alone. The reserve covers the appended
    // dictionaries, so the loop does not reallocate.
    screen.bookDetailSubDict.assign(opening.bookDetailSubDict.begin(), opening.bookDetailSubDict.end());
    screen.bookDetailSubDict.reserve(screen.bookDetailSubDict.size() + opening.chapterDicts.count());
    for (const ns::Value& dict : opening.chapterDicts.elements()) {
        screen.bookDetailSubDict.emplace_back(std::in_place_type<ns::Value>, dict);
    }
    screen.chapter = opening.chapterDict;
    screen.detailRecord = opening.detailRecord;
    screen.chapterEntry = opening.chapter;
}

bool pushReader(ui::NavigationController* navigation, const ReaderOpening& opening) {
    // The reading screen has the whole window: the tab bars go first.
    if (navigation) {
        setTabBarsHidden(*navigation, true);
    }
    auto screen = mainStoryboard().instantiate(LookChapterViewController::kSceneIdentifier);
    if (!navigation || !screen) {
        return false;
    }
    if (auto* reader = dynamic_cast<LookChapterViewController*>(screen.get())) {
        applyReaderOpening(*reader, opening);
    } else if (auto* target = dynamic_cast<ReaderOpeningTarget*>(screen.get())) {
        target->takeReaderOpening(opening);
    } else {
        return false;
    }
    navigation->pushViewController(screen, true);
    return true;
}

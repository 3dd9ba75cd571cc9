// Chapters of an online book on the screen's side: the source and record of the chapter shown, the
// opening's first load, the first show and the swap into the page on display (the loader asks and
// reads the answers).
#include <algorithm>

#include "core/DataController.h"
#include "core/SettingsKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "reader/ChapterListViewController.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/requests/SourceTable.h"

void LookChapterViewController::recordBrowse() {
    const SourceInfo* row = onlineSource();
    if (!row || !onLineBookModel) {
        return;
    }
    const auto [first, second] = bookIds();
    DataController::upBookbBrowseList(onLineBookModel->bookName, bookAuthor,
                                      onLineBookModel->bookDownloadWebPath, sourceCode(row->source), first,
                                      second);
}

void LookChapterViewController::lookUpOnlinePosition() {
    const SourceInfo* row = onlineSource();
    if (!onLineBookModel || !row) {
        return;
    }
    // The key the position is saved under: the source's name, or the catalogue's host for the
    // first service.
    DataController::BookRef position = DataController::queryReadSchedule(
        onLineBookModel->bookName, onLineBookModel->BookAuthor, m_position.positionKey(false));
    m_position.setRecordId(position ? position->RScheduleID : 0);
}

void LookChapterViewController::onlineFirstLoad() {
    recordBrowse();
    lookUpOnlinePosition();
    m_loader.requestFirstLoad();
}

void LookChapterViewController::againRequestOnlineChapter() {
    m_loader.retry();
}

void LookChapterViewController::readingAbookFixedChapters(const ns::Value& chapterDict,
                                                          ChapterPage chapterType,
                                                          std::int64_t markWord,
                                                          ChapterMove animation) {
    m_loader.changeChapter(chapterDict, chapterType, markWord, animation);
}

void LookChapterViewController::firstShow(const std::u16string& text, bool retried) {
    const SourceInfo* row = onlineSource();
    const bool restyle = !retried || (row && row->retryRestyles);
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    if (restyle) {
        m_pages.settings().fontStyle =
            static_cast<std::int32_t>(defaults.integerForKey(settings_key::kFontStyle));
    }
    m_animType = static_cast<std::int32_t>(defaults.integerForKey(settings_key::kReadAnimation));
    makePageViewController();
    // An answer that cleans to nothing still shows one (empty) page.
    show(text, PageChoice{}, PagePlacement::Install);
    finishFirstDisplay(true, row && row->firstDisplayChecksHelp, restyle);
    registerObservers();
}

void LookChapterViewController::chapterSwap(const std::u16string& text,
                                            PageChoice choice,
                                            ChapterMove animation) {
    gfx::ImagePtr from = animation == ChapterMove::SourceChange ? nullptr : pageBeforeChange();
    m_pages.takeText(text);
    // A list waiting for the chapter closes now, before the page changes under it.
    ns::NotificationCenter::defaultCenter().post(ChapterListViewController::kPageDidFinishNotification);
    m_menus.followChapterOnDisplay();
    placePage(choice, PagePlacement::CopyIntoShown);
    if (animation != ChapterMove::SourceChange) {
        addChapterTransition(choice.page, std::move(from));
    }
    kit::HUD::dismiss();
    enableChapterButtons();
    ++m_onLineLookChapter;
}

void LookChapterViewController::backBookDetail() {
    kit::HUD::dismiss();
    comeBackBeforeviewController();
}

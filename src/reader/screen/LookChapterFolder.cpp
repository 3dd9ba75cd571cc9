// Chapters of a shelf book read from its book folder, on the screen's side: the chapter list and
// the chapter put on the page (the loader reads the files and steps from chapter to chapter).
#include <algorithm>

#include "core/Common.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Strings.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"

void LookChapterViewController::getChapterNameList() {
    if (!readChapterList()) {
        lifetime().after(1.0, [] { kit::HUD::dismiss(); });
    }
}

void LookChapterViewController::loadLocalBookChapter(std::int64_t n,
                                                     ChapterPage chapterType,
                                                     std::int64_t markWord,
                                                     ChapterMove animation,
                                                     bool firstIn) {
    m_loader.loadFolderChapter(n, chapterType, markWord, animation, firstIn);
}

void LookChapterViewController::showFolderChapter(const std::u16string& text,
                                                  bool parseError,
                                                  PageChoice choice,
                                                  ChapterMove animation,
                                                  bool firstIn) {
    // The page as it was, for the transition (a first display and a change of source have none).
    gfx::ImagePtr from =
        firstIn || animation == ChapterMove::SourceChange ? nullptr : pageBeforeChange();
    m_pages.takeText(text);
    m_menus.followChapterOnDisplay();
    // A parse error shows its message on the first page.
    placePage(parseError ? PageChoice{} : choice, firstIn ? PagePlacement::Install : PagePlacement::CopyIntoShown);
    if (!parseError && choice.page == ChapterPage::Last) {
        m_lastClickTime = ns::Clock::monotonic();
    }
    if (firstIn || animation != ChapterMove::SourceChange) {
        addChapterTransition(choice.page, std::move(from));
    }
    addAutoBookmark();
    enableChapterButtons();
    if (!firstIn) {
        kit::HUD::dismiss();
    }
}

void LookChapterViewController::readingAbookChapters(std::int32_t next,
                                                     bool fromBegin,
                                                     ChapterMove animation) {
    m_loader.stepChapter(next, fromBegin, animation);
}

void LookChapterViewController::comeBackBookDetailView() {
    kit::HUD::dismiss();
    comeBackBeforeviewController();
}

void LookChapterViewController::hudDismiss() {
    kit::HUD::dismiss();
}

void LookChapterViewController::enableChapterButtons() {
    for (const auto& button : {lastChapterButton, nextChapterButton}) {
        if (button) {
            button->setEnabled(true);
        }
    }
}

void LookChapterViewController::enableStepButton(bool next) {
    if (const auto& button = next ? nextChapterButton : lastChapterButton) {
        button->setEnabled(true);
    }
}

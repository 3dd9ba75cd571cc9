// The change of a chapter's source, the book's forum page and the share action.
#include "core/AppSession.h"
#include "core/ChangeSourceOpening.h"
#include "core/Common.h"
#include "core/DataController.h"
#include "core/MainStoryboard.h"
#include "core/Pigeon.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/gfx/Image.h"
#include "platform/kit/WebViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "reader/PageReadingViewController.h"
#include "reader/screen/LookChapterViewController.h"
#include "sources/requests/ServiceHosts.h"
#include "sources/requests/SourceTable.h"

// The list holds its delegate weakly; the screen owns this one, so the choice reaches the screen
// while it exists and nothing once it is gone.
class LookChapterViewController::SourceChoiceDelegate : public ChangeSourceLookBookDelegate {
public:
    // Holds the screen weakly, so this delegate never keeps the screen alive.
    explicit SourceChoiceDelegate(std::weak_ptr<LookChapterViewController> screen)
        : m_screen(std::move(screen)) {}
    // A choice that arrives after the screen is gone is dropped.
    void changeSourceData(const ns::Value& chapter) override {
        if (auto screen = m_screen.lock()) {
            screen->changeSourceData(chapter);
        }
    }

private:
    std::weak_ptr<LookChapterViewController> m_screen;
};

namespace {

// changeBookSource looks records up by this key and changeSourceData stores records under it, so
// both must build it from the same name and author.
std::string bookKeyOf(const std::string& name, const std::string& author) {
    return ns::format("%@@@@%@", name, author);
}

}  // namespace

// Returns an empty string when no page is on screen or the page has no chapter-name label. That
// empty name is then used for record lookups.
std::string LookChapterViewController::chapterNameOnScreen() const {
    const std::shared_ptr<PageReadingViewController> page = pageOnScreen();
    return page && page->chapterNameLabel() ? page->chapterNameLabel()->text() : std::string();
}

// The delegate is made once and reused for later openings. A chapter counts as recorded only when
// both the book key and the chapter name are present in the records.
void LookChapterViewController::changeBookSource() {
    std::shared_ptr<ui::ViewController> list =
        mainStoryboard().instantiate(ChangeSourceListScreen::kSceneIdentifier);
    auto* screen = dynamic_cast<ChangeSourceListScreen*>(list.get());
    if (!screen) {
        return;
    }
    if (!m_sourceChoiceDelegate) {
        m_sourceChoiceDelegate = std::make_shared<SourceChoiceDelegate>(shared());
    }
    ChangeSourceOpening opening;
    opening.delegate = m_sourceChoiceDelegate;
    opening.current_ChaptetName = chapterNameOnScreen();
    opening.current_Chapter = currentChapter;
    opening.contentType = contentType;

    const std::string key = bookKeyOf(bookName, bookAuthor);
    const bool recorded = DataController::bookRecordBookNameIsHave(key) &&
                          DataController::bookRecordChapterNameIsHave(opening.current_ChaptetName);
    AppState* state = AppState::current();
    // The "already chosen" list is cleared only when the chapter is not recorded and an AppState
    // exists.
    if (!recorded && state) {
        // A chapter whose source was not changed starts with no site tried.
        state->session().setAlreadyChooeseSourceArry(ns::Value::array());
    }
    // For an online source that allows changing chapter sources, the flag is always true, and the
    // chapter entry is copied only when the index is in range and the entry holds an ns::Value.
    // For a folder book the flag follows whether a stored record was found. Any other book keeps
    // the opening's defaults and gets no bookModel.
    const SourceInfo* row = onlineSource();
    if (row && row->chapterSourceChangeable) {
        const auto at = static_cast<std::size_t>(currentChapter);
        if (currentChapter >= 0 && at < bookDetailSubDict.size()) {
            if (const auto* entry = std::get_if<ns::Value>(&bookDetailSubDict[at])) {
                opening.current_ChapterDic = *entry;
            }
        }
        opening.isHaveBookSourceRecored = true;
        opening.bookModel = onLineBookModel;
    } else if (isFolderBook()) {
        std::optional<ns::Value> entry;
        if (recorded) {
            entry = DataController::getBookChapterSourcesRecord(key, opening.current_ChaptetName);
        }
        opening.isHaveBookSourceRecored = entry.has_value();
        opening.current_ChapterDic = std::move(entry);
        opening.bookModel = localBookModel;
    }
    screen->setOpening(opening);
    // The list is presented, animated, inside a new navigation controller.
    presentViewController(std::make_shared<ui::NavigationController>(list), true);
}

// Closes the dropped view and the bars first. The record is keyed by the chapter name still on
// screen, which is read before the new chapter replaces it. A folder book reloads its current
// chapter at the first page. An online changeable source replaces its entry in bookDetailSubDict
// before reading the new chapter. For any other source only the views are closed.
void LookChapterViewController::changeSourceData(const ns::Value& chapter) {
    reloadDroppedView();
    m_menus.slideOutBars();

    const std::string key = bookKeyOf(bookName, bookAuthor);
    if (isFolderBook()) {
        DataController::addBookSourceRecord(key, chapterNameOnScreen(), chapter);
        loadLocalBookChapter(currentChapter, ChapterPage::First, 0, ChapterMove::SourceChange, false);
    } else if (const SourceInfo* row = onlineSource(); row && row->chapterSourceChangeable) {
        const auto at = static_cast<std::size_t>(currentChapter);
        if (currentChapter >= 0 && at < bookDetailSubDict.size()) {
            bookDetailSubDict[at] = chapter;
        }
        DataController::addBookSourceRecord(key, chapterNameOnScreen(), chapter);
        // Showing it posts "pageDidFish", on which the waiting list closes.
        readingAbookFixedChapters(chapter, ChapterPage::First, 0, ChapterMove::SourceChange);
    }
}

// The suffix is appended to the name before escaping, so it becomes part of the same query value.
std::string LookChapterViewController::forumAddress(const std::string& bookName) {
    // The name is a query value: a "&", "#" or "=" in it stays part of the value.
    return ns::format("%@/f?kw=%@&ie=utf-8", ServiceHosts::baseAddress(ServiceHosts::Host::Forum),
                      Common::encodeToPercentEscapeString(bookName + "小说"));
}

std::string LookChapterViewController::forumTitle(const std::string& bookName) {
    return ns::format("%@吧", bookName);
}

// When the source sets forumPagePushed, the page is pushed onto the navigation stack. If there is
// no navigation controller, nothing is shown and the method still returns. Otherwise the page is
// presented inside a new navigation controller.
void LookChapterViewController::bookTieBa() {
    auto page = std::make_shared<kit::WebViewController>(forumAddress(bookName));
    page->setLeavesNavigationBarHidden(true);
    page->setTitle(forumTitle(bookName));
    if (const SourceInfo* row = onlineSource(); row && row->forumPagePushed) {
        if (ui::NavigationController* navigation = navigationController()) {
            navigation->pushViewController(page, true);
        }
        return;
    }
    presentViewController(std::make_shared<ui::NavigationController>(page), true);
}

// The text is the recommendation followed by the store link. The image comes from the local cover
// file when a path is set. shareImage is the fallback only when not reading a local book, so a
// local book with no cover has no image.
LookChapterViewController::ShareContent LookChapterViewController::shareContent() const {
    ShareContent content;
    content.text = ns::format("最近看了一本特别好的书《 %@ 》，推荐给大家一起看看，下载地址 ", bookName) +
                   ns::format("http://%@/app/id%@", Pigeon::kStoreHost, Pigeon::sharedInstance().appleId());
    if (localBookModel && !localBookModel->bookCoverLocalPath.empty()) {
        content.image = gfx::Image::fromFile(
            ns::appendingPathComponent(Common::BookLocalPicDir(), localBookModel->bookCoverLocalPath));
    }
    if (!content.image && !isLocalBookReading) {
        content.image = shareImage;
    }
    return content;
}

void LookChapterViewController::shareBook(ui::Button*) {
    // Sharing from the reader has no sheet: what would be shared is made and let go.
    (void)shareContent();
}

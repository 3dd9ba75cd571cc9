/*
 * Drives the app through the screens it names, tab by tab, and hands each screenshot to
 * layout_check::check with layoutAllowances() and one shared Memory, so a frame caught part-way
 * through a transition is compared with the frame checked just before it. The constructor shelves
 * three books, downloads one whole and queues a slow download before any screen is visited; the
 * tour steps (shelf, shelfReader, categories, ranks, search, details, settings) then select a tab
 * and visit its screens. visit records a settled screen, visitMoving a screen caught mid-movement,
 * and frames a step with two frames checked part-way through it. Every finding is kept with its
 * screen's name, and a screen that cannot be reached is reported through unreachable.
 */
#include "ScreenTour.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "LayoutAllowances.h"
#include "SampleLibrary.h"
#include "app/MainViewController.h"
#include "core/BookSource.h"
#include "core/DataController.h"
#include "core/SettingsKeys.h"
#include "detail/DetailCollectionViewController.h"
#include "detail/DetailFirstCollectionViewCell.h"
#include "detail/MuLuTableViewController.h"
#include "discovery/BrowseLists.h"
#include "discovery/CateMainViewController.h"
#include "discovery/HuangTableViewController.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/kit/Toast.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableViewCell.h"
#include "reader/ChapterListViewController.h"
#include "reader/E_SettingBottomBar.h"
#include "reader/E_SettingTopBar.h"
#include "reader/FontSettingView.h"
#include "reader/ILSlider.h"
#include "reader/PageReadingViewController.h"
#include "reader/ReaderMenuView.h"
#include "reader/screen/LookChapterViewController.h"
#include "settings/MoreSettingTableViewController.h"
#include "shelf/DLViewController.h"
#include "shelf/ShelfCells.h"
#include "shelf/ShelfCheck.h"
#include "sources/requests/SourceTable.h"
#include "support/DownloadBooks.h"
#include "support/ReaderOpeners.h"
#include "support/RunLoopWait.h"

namespace {

// Indices for app().top() and app().tab(), used alongside the tab titles passed to selectTab in
// the same order: 书架, 分类, 排行, 搜索, 设置.
constexpr size_t kShelfTab = 0;
constexpr size_t kCategoryTab = 1;
constexpr size_t kRankTab = 2;
constexpr size_t kSearchTab = 3;
constexpr size_t kSettingsTab = 4;

using services::FixedBook;

// The first view under `root` (depth first, itself included) of type T that `accept` takes.
template <class T>
T* findView(ui::View& root, const std::function<bool(T&)>& accept = {}) {
    // A hidden view is never returned itself, but the loop below still searches its subviews,
    // because the recursion does not look at whether the parent was hidden.
    if (auto* v = dynamic_cast<T*>(&root); v && !root.isHidden() && (!accept || accept(*v))) {
        return v;
    }
    for (const auto& sub : root.subviews()) {
        if (T* found = findView<T>(*sub, accept)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* inWindows(const std::function<bool(T&)>& accept = {}) {
    // Windows are searched from the last in the list back to the first, skipping hidden ones, so a
    // match in a later window wins over one in an earlier window.
    auto windows = ui::Window::windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden()) {
            if (T* found = findView<T>(**it, accept)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

// If the services do not start, the constructor returns before m_app is made; the destructor then
// skips both the fault clearing and the download drain.
ScreenTour::ScreenTour(std::string profile, std::string galleryDir)
    : m_profile(std::move(profile)), m_galleryDir(std::move(galleryDir)) {
    m_services = std::make_unique<ScopedStandInServices>();
    if (!m_services->started()) {
        ADD_FAILURE() << "the stand-in services did not start";
        return;
    }
    // Settings written before the app starts, so that the first screens already follow them.
    ScreensApp::Options options = ScreensApp::withSettings({
        // The first-use hints are screens of their own, not what a returning reader sees.
        {"DLViewneedHelp", ns::Value(false)},
        {"needTxtHelp", ns::Value(false)},
        // The shelf as a grid first.
        {"DLBOOK_TYPE", ns::Value(std::int64_t{0})},
    });
    options.profile = m_profile;
    options.browseLists = true;
    // Runs while ScreensApp is being built, before its window; it fills m_shelved, which is why
    // the size check below comes after the app is made.
    options.beforeWindow = [this] {
        services::StandInServices& stub = m_services->services();
        // A book read from its folder, one waiting for its first chapter, and one downloading.
        for (const auto& [source, which] : {std::pair{3, FixedBook::Small}, std::pair{6, FixedBook::Standard},
                                            std::pair{5, FixedBook::Growing}}) {
            // A book whose shelving fails is skipped, leaving m_shelved with fewer than three rows
            // and ending the constructor at the check below.
            if (auto row = download_support::shelve(stub.library().fixed(source, which))) {
                m_shelved.push_back(row);
                // Each shelved row is passed to DataController with counts of 0 and the current
                // time cast to float, then given 0 through updateBookIsNew.
                DataController::updateDownloadCounts(row->bookPK, row->bookName, row->BookAuthor,
                                                     row->bookSource, 0, 0,
                                                     static_cast<float>(ns::Date::now()));
                DataController::updateBookIsNew(row->bookName, row->BookAuthor, 0, row->bookSource);
            }
        }
    };
    m_app = std::make_unique<ScreensApp>(options);
    reader_support::readingDefaults();
    kit::HUD::reset();

    services::StandInServices& stub = m_services->services();
    // The small book downloaded whole, so that the reading screen has its pages.
    if (m_shelved.size() != 3) {
        ADD_FAILURE() << "the shelf books could not be made";
        return;
    }
    EXPECT_TRUE(download_support::downloadWhole(*m_shelved[0], stub.library().fixed(3, FixedBook::Small)));
    // The source-5 book downloads slowly for the rest of the tour: its cell shows the progress.
    stub.faults().failPath("/chapter", {services::FaultKind::Delay, std::nullopt, 2.0}, -1,
                           services::ServiceRole::ZhuiShuChapter);
    // If the catalogue cannot be fetched, no download task is queued for the source-5 book.
    if (auto slowCatalogue = download_support::fetchCatalogue(stub.library().fixed(5, FixedBook::Growing))) {
        download_support::enqueue(download_support::makeTask(*m_shelved[2], *slowCatalogue, 0));
    }
    ns::NotificationCenter::defaultCenter().post("DLBook_SORT_CHANGE");
    // The tour's first visit starts from a screen that settle has let come to rest.
    settle();
}

ScreenTour::~ScreenTour() {
    if (m_services && m_services->started()) {
        // The chapter delay set in the constructor is removed first, so that draining the queued
        // downloads below is not held up by it.
        m_services->services().faults().clear();
    }
    kit::HUD::reset();
    if (m_app) {
        // Whatever is still queued ends before the services go.
        download_support::runUntil([] { return download_support::engineIdle(); }, 60);
    }
    // The app goes before the services it was started against.
    m_app.reset();
    m_services.reset();
}

// Waits in rounds of 0.35 s plus a 0.04 s run-loop spin, at most 16 rounds (about 6.2 s), until
// one round's fingerprint equals the previous round's and no HUD or toast is showing. Round 0 only
// records, so at least two rounds always run; after the sixteenth round it returns with no failure
// whether or not the screen came to rest.
void ScreenTour::settle() {
    std::string last;
    for (int round = 0; round < 16; ++round) {
        ui().wait(0.35);
        // The condition is never true, so this just spins the run loop for the full 0.04 s.
        testsupport::runUntil([] { return false; }, 0.04);
        ui().pump();
        std::string now = layout_check::fingerprint();
        // A passing message (a HUD or a toast) is not the screen: wait until it has gone.
        const bool message = kit::HUD::isVisible() || kit::Toast::isShowing();
        if (round > 0 && now == last && !message) {
            break;
        }
        last = std::move(now);
    }
}

// A settled screen, checked as not moving (so the hit rule applies) and counted in m_screens,
// which Layout_test compares with its expected count.
void ScreenTour::visit(const std::string& name) {
    settle();
    m_screens.push_back(name);
    checkFrame(name, false);
    if (!m_galleryDir.empty()) {
        std::filesystem::create_directories(m_galleryDir);
        ui().screenshot((std::filesystem::path(m_galleryDir) / (name + ".png")).string());
    }
}

// No settle here: the frame must be taken while it is still moving (settle would wait for it to
// stop). It still counts as a screen in m_screens, not as a frame.
void ScreenTour::visitMoving(const std::string& name) {
    m_screens.push_back(name);
    checkFrame(name, true);
    if (!m_galleryDir.empty()) {
        std::filesystem::create_directories(m_galleryDir);
        ui().screenshot((std::filesystem::path(m_galleryDir) / (name + ".png")).string());
    }
}

// Every check goes through m_memory, so each checked frame becomes the one whose texts a
// transition starting after it is matched against.
void ScreenTour::checkFrame(const std::string& name, bool moving) {
    gfx::ImagePtr frame = ui().screenshot(1.0);
    for (auto& finding : layout_check::check(frame, layoutAllowances(), &m_memory, moving)) {
        m_findings.push_back({name, std::move(finding)});
    }
}

// Checks the settled frame before step (under name, but not added to m_screens or m_frames), runs
// step, then checks two frames at one and two thirds of seconds counted from just before step.
// With seconds 0.3 they fall at 0.1 s and 0.2 s; if step itself took longer than a share, due is
// negative and that frame is taken at once. The two go into m_frames as name-1of3 and name-2of3.
void ScreenTour::frames(const std::string& name,
                        const std::function<void()>& step,
                        double seconds,
                        bool gallery) {
    settle();
    // The frame before is the one a transition the step starts takes its old image from; for the
    // gallery it is drawn again at the screen's scale, as a window draws it, so that the pictures
    // show the old image as sharp as a user sees it.
    checkFrame(name, false);
    if (gallery && !m_galleryDir.empty()) {
        ui().screenshot();
    }
    const double start = ns::Clock::monotonic();
    step();
    int part = 0;
    for (double share : {1.0 / 3, 2.0 / 3}) {
        ++part;
        // Time left until this share of the movement, measured from start, not from the previous
        // frame.
        const double due = start + share * seconds - ns::Clock::monotonic();
        if (due > 0) {
            ui().wait(due);
        }
        const std::string frameName = name + "-" + std::to_string(part) + "of3";
        m_frames.push_back(frameName);
        checkFrame(frameName, true);
        if (gallery && !m_galleryDir.empty()) {
            std::filesystem::create_directories(m_galleryDir);
            ui().screenshot((std::filesystem::path(m_galleryDir) / (frameName + ".png")).string());
        }
    }
    settle();
}

// The same "screen | profile | ..." shape as the lines Layout_test reports for findings.
void ScreenTour::unreachable(const std::string& screen, const std::string& why) {
    ADD_FAILURE() << screen << " | " << m_profile << " | not reached: " << why;
}

// Null when the shelf tab's top controller is anything other than a DLViewController.
DLViewController* ScreenTour::shelfScreen() {
    return dynamic_cast<DLViewController*>(app().top(kShelfTab));
}

// ----- The shelf ------------------------------------------------------------------------------------

void ScreenTour::shelf() {
    app().selectTab("书架");
    DLViewController* shelf = shelfScreen();
    if (!shelf) {
        ADD_FAILURE() << "no shelf";
        return;
    }
    // Form 0 is the grid and 1 the list, matching the prefixes below; the change is sent as a
    // value change, as a tap on the switch would send it.
    auto setForm = [&](int form) {
        auto* segment = findView<ui::SegmentedControl>(*shelf->view());
        if (!segment) {
            ADD_FAILURE() << "no form switch on the shelf";
            return;
        }
        segment->setSelectedSegmentIndex(form);
        segment->sendActionsForControlEvents(ui::ControlEventValueChanged);
        settle();
    };
    for (int form : {0, 1}) {
        const std::string prefix = form == 0 ? "shelf-grid" : "shelf-list";
        setForm(form);
        visit(prefix);
        // Edit mode on, laid out so the first cell exists before it is selected, visited, then
        // toggled off again.
        shelf->editMode().toggle();
        settle();
        shelf->collectionView().layoutIfNeeded();
        shelf->editMode().select(ui::IndexPath{0, 0});
        visit(prefix + "-edit");
        shelf->editMode().toggle();
        settle();
    }
    // The long press's sheet on a book.
    setForm(0);
    shelf->collectionView().layoutIfNeeded();
    // The first cell's bounds in window coordinates (convertRectToView to nullptr), pressed for
    // 1.0 s at its centre.
    if (auto* cell = shelf->collectionView().cellForItem(ui::IndexPath{0, 0})) {
        gfx::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        ui().longPress(r.center(), 1.0);
        visit("shelf-sheet");
        if (!ui().tapText("取消")) {
            ADD_FAILURE() << "no 取消 on the book's sheet";
        }
        settle();
    } else {
        unreachable("shelf-sheet", "no book on the shelf to press");
    }
    // The alert offering a fresh download of a book whose catalogue is broken.
    const std::shared_ptr<BookModel>& waiting = m_shelved[1];
    // The alert is visited only if posting BookError for this book's name and author made the
    // shelf's upkeep show one; it is then dismissed with button 0 and no animation.
    ns::NotificationCenter::defaultCenter().post(
        "BookError", ns::Value::dictionary({{"bookName", ns::Value(waiting->bookName)},
                                            {"bookAuthor", ns::Value(waiting->BookAuthor)}}));
    if (shelf->upkeep().alert()) {
        visit("shelf-book-error-alert");
        shelf->upkeep().alert()->dismissWithClickedButtonIndex(0, false);
        settle();
    } else {
        unreachable("shelf-book-error-alert", "no alert for a broken book");
    }
}

// Polls until the presenter's presented controller is a LookChapterViewController with a page on
// screen; the condition is tested again afterwards because runUntil's result is not used, so a
// timeout returns null.
LookChapterViewController* ScreenTour::readerInFront(ui::ViewController* presenter) {
    LookChapterViewController* reader = nullptr;
    testsupport::runUntil([&] {
        ui().pump();
        ui::ViewController* shown = presenter->presentedViewController();
        reader = dynamic_cast<LookChapterViewController*>(shown);
        return reader && reader->pageOnScreen();
    });
    return reader && reader->pageOnScreen() ? reader : nullptr;
}

// Three screens named prefix-page, prefix-menu and prefix-font, each visited after the step before
// it.
void ScreenTour::readerMenus(LookChapterViewController& reader, const std::string& prefix) {
    visit(prefix + "-page");
    reader.menuViewShow();
    visit(prefix + "-menu");
    reader.showMoreSettingView();
    visit(prefix + "-font");
}

void ScreenTour::shelfReader() {
    app().selectTab("书架");
    DLViewController* shelf = shelfScreen();
    if (!shelf) {
        unreachable("reader-page", "no shelf");
        return;
    }
    int row = -1;
    // No break: the last row whose book is from source 3 is taken.
    for (size_t i = 0; i < shelf->booksList.size(); ++i) {
        if (shelf->booksList[i]->bookSource == 3) {
            row = static_cast<int>(i);
        }
    }
    if (row < 0) {
        unreachable("reader-page", "the downloaded book is not on the shelf");
        return;
    }
    shelf->collectionView().layoutIfNeeded();
    // Section 0, item row, selected as a tap on that cover would select it.
    shelf->didSelectItem(shelf->collectionView(), ui::IndexPath{0, row});
    // Time for the cover's flip plus margins before and after it.
    ui().wait(0.1 + ShelfCoverFlight::kFlipDuration + 0.2);
    LookChapterViewController* reader = readerInFront(shelf);
    if (!reader) {
        unreachable("reader-page", "the reading screen did not open");
        return;
    }
    // A bookmark on the first page, for the list of bookmarks.
    reader->bookMarkButtonClick();
    readerMenus(*reader, "reader");

    // Traditional script, from the font panel's button.
    if (auto panel = reader->menus().fontPanel()) {
        // The script button is pressed once to switch the page, and again at 787 after the panel
        // is reopened, so the rest of the tour reads the book as before.
        panel->fanJianButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        reader->menuViewShow();
        visit("reader-traditional");
        reader->menuViewShow();
        reader->showMoreSettingView();
        settle();
        if (auto again = reader->menus().fontPanel()) {
            again->fanJianButton->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        } else {
            ADD_FAILURE() << "the font panel did not open again to leave traditional script";
        }
    } else {
        unreachable("reader-traditional", "no font panel");
    }

    // The read settings, from the panel's "更多设置".
    if (!reader->menus().fontPanel()) {
        reader->showMoreSettingView();
        settle();
    }
    reader->moreButtonAction();
    visit("reader-more-settings");
    // The settings screen presented by moreButtonAction is dismissed without animation.
    if (reader->presentedViewController()) {
        reader->dismissViewController(false);
        settle();
    }

    // The chapter list and its bookmarks.
    reader->menuViewShow();
    settle();
    reader->callDrawerView();
    settle();
    visit("reader-chapters");
    // Searched across all windows for the two-segment switch whose second title is 书签.
    if (auto* list = inWindows<ui::SegmentedControl>([](ui::SegmentedControl& s) {
            return s.numberOfSegments() == 2 && s.titleForSegment(1) == std::optional<std::string>("书签");
        })) {
        list->setSelectedSegmentIndex(1);
        list->sendActionsForControlEvents(ui::ControlEventValueChanged);
        visit("reader-bookmarks");
        // Their edit mode, and a swipe across the bookmark in it.
        auto* edit = inWindows<ui::Button>([](ui::Button& b) { return b.currentTitle() == "编辑"; });
        if (edit) {
            edit->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            visit("reader-bookmarks-edit");
            if (auto* row = inWindows<ui::TableViewCell>()) {
                gfx::Rect r = row->convertRectToView(row->bounds(), nullptr);
                // A right-to-left swipe across the row's middle, from 20 points inside its right
                // edge to 40 points inside its left edge, in 0.2 s.
                ui().swipe({r.maxX() - 20, r.midY()}, {r.minX() + 40, r.midY()}, 0.2);
                visit("reader-bookmarks-edit-swipe");
            } else {
                unreachable("reader-bookmarks-edit-swipe", "no bookmark row");
            }
        } else {
            unreachable("reader-bookmarks-edit", "no 编辑 on the bookmarks");
        }
    } else {
        unreachable("reader-bookmarks", "no 目录/书签 switch");
    }
    if (reader->presentedViewController()) {
        reader->dismissViewController(false);
        settle();
    }
    // menuViewShow is called here only while the top bar is up.
    if (reader->menus().topBar()) {
        reader->menuViewShow();
    }
    settle();
    readerMotion(*reader);

    // Auto-read, running (a second in) and with its speed panel, from the first page of the first
    // chapter (auto-read does not start on a last page). The pad's page holds the chapter at the
    // usual size, so the letters grow until it takes three pages, and shrink back after.
    reader->loadLocalBookChapter(0, ChapterPage::First, 0, ChapterMove::Forward, false);
    settle();
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    const std::optional<ns::Value> usualSize = defaults.objectForKey(settings_key::kFontSize);
    bool grown = false;
    // Grows 4 points a step while the chapter has fewer than three pages and the size is under 40;
    // from 18 it goes 22, 26, 30, 34, 38, 42 at most, so the last step can pass 40.
    for (float size = defaults.floatForKey(settings_key::kFontSize); reader->totalPages() < 3 && size < 40;) {
        size += 4;
        defaults.setFloat(settings_key::kFontSize, size);
        reader->delaypreferredContentSizeChanged();
        grown = true;
    }
    settle();
    reader->openAutoRead();
    // A curtain shows auto-read has started; a second later the page is mid-scroll, so it is taken
    // by visitMoving without settling.
    if (reader->autoRead().curtain()) {
        ui().wait(1.0);
        visitMoving("reader-autoread");
        reader->menuViewShow();
        if (reader->autoRead().panel()) {
            visit("reader-autoread-panel");
        } else {
            unreachable("reader-autoread-panel", "no speed panel at a tap during auto-read");
        }
    } else {
        unreachable("reader-autoread", "auto-read does not start on the first chapter's first page");
    }
    reader->closeAutoRead();
    settle();
    if (grown) {
        defaults.setObject(settings_key::kFontSize, usualSize.value_or(ns::Value()));
        reader->delaypreferredContentSizeChanged();
        settle();
    }

    // Back to the shelf, waiting for the cover's flip back with a longer margin than on the way
    // in.
    reader->comeBackBeforeviewController();
    ui().wait(0.1 + ShelfCoverFlight::kFlipDuration + 0.5);
    settle();
}

void ScreenTour::readerMotion(LookChapterViewController& reader) {
    // Taps at the screen's centre; the bars' and panel's slides are taken as frames over
    // ReaderMenuView::kSlideDuration.
    const gfx::Point middle = ui::Screen::main().bounds().center();
    // The bars slide in and out at taps on the middle of the page; the status bar then reads on
    // the page again.
    frames(
        "reader-menu-slide-in", [&] { ui().tap(middle); }, ReaderMenuView::kSlideDuration);
    if (!reader.menus().topBar()) {
        unreachable("reader-menu-hidden", "a tap on the middle of the page showed no bars");
        return;
    }
    frames(
        "reader-menu-slide-out", [&] { ui().tap(middle); }, ReaderMenuView::kSlideDuration);
    visit("reader-menu-hidden");
    // The font panel slides in from the bars and out at a tap on the page.
    ui().tap(middle);
    settle();
    frames(
        "reader-panel-slide-in", [&] { reader.showMoreSettingView(); }, ReaderMenuView::kSlideDuration);
    if (!reader.menus().fontPanel()) {
        unreachable("reader-panel-closed", "no font panel");
        return;
    }
    frames(
        "reader-panel-slide-out", [&] { ui().tap(middle); }, ReaderMenuView::kSlideDuration);
    visit("reader-panel-closed");

    // A page turn in every style, by a swipe and by a tap, with the bars open and with the panel
    // open: forth and back, so the turns stay within the chapter.
    const struct {
        int animation;
        const char* name;
        double seconds;
    } styles[] = {{0, "cover", 0.5}, {3, "slide", 0.3}, {2, "vertical", 0.5}, {1, "none", 0.25}};
    ns::UserDefaults& defaults = ns::UserDefaults::standard();
    const std::int64_t style = defaults.integerForKey(settings_key::kReadAnimation);
    // The turns go from the chapter's first page to its second and back: on a large screen, where
    // the chapter fits one page, the type is set larger for them.
    const std::string size = defaults.stringForKey(settings_key::kFontSize).value_or("18");
    auto setSize = [&](const std::string& points) {
        defaults.setString(settings_key::kFontSize, points);
        reader.preferredContentSizeChanged();
        settle();
    };
    // With a single page, no turn from page 1 to page 2 is possible, so the type is set to 30
    // first.
    if (reader.totalPages() < 2) {
        setSize("30");
    }
    // Reported, but the loop still runs, so the page-turn checks below add their own failures.
    if (reader.totalPages() < 2 || reader.currentPage() != 0) {
        unreachable("reader-turn-cover-swipe", "the reader is not on the first of two pages or more");
    }
    // For each style: swipe forward, tap back, swipe forward with the bars open, tap back with the
    // panel open, so the reader goes page 0, 1, 0, 1, 0 and every style starts from the first
    // page.
    for (const auto& s : styles) {
        defaults.setInteger(settings_key::kReadAnimation, s.animation);
        reader.dongHuaChange();
        const std::string prefix = std::string("reader-turn-") + s.name;
        pageTurn(reader, prefix + "-swipe", true, true, s.seconds, s.animation == 0);
        pageTurn(reader, prefix + "-tap", false, false, s.seconds);
        ui().tap(middle);
        settle();
        if (!reader.menus().topBar()) {
            unreachable(prefix + "-menu-swipe", "a tap on the middle of the page showed no bars");
        }
        pageTurn(reader, prefix + "-menu-swipe", true, true, s.seconds);
        if (reader.menus().topBar()) {
            ui().tap(middle);
            settle();
        }
        reader.showMoreSettingView();
        settle();
        if (!reader.menus().fontPanel()) {
            unreachable(prefix + "-panel-tap", "no font panel");
        }
        pageTurn(reader, prefix + "-panel-tap", false, false, s.seconds);
        // The panel is expected to close with the turn; if it stays, that is recorded and it is
        // closed so the next style starts without it.
        if (reader.menus().fontPanel()) {
            ADD_FAILURE() << prefix << "-panel-tap | " << m_profile
                          << " | the font panel stayed open after the turn";
            reader.menuViewShow();
            settle();
        }
    }
    // The reader's own page-turn style is restored before the chapter steps.
    defaults.setInteger(settings_key::kReadAnimation, style);
    reader.dongHuaChange();
    if (defaults.stringForKey(settings_key::kFontSize).value_or("18") != size) {
        setSize(size);
    }

    chapterSteps(reader);
    rotation(reader);
}

void ScreenTour::pageTurn(LookChapterViewController& reader,
                          const std::string& name,
                          bool next,
                          bool swipe,
                          double seconds,
                          bool gallery) {
    // Page text, chapter and page before the step, compared afterwards: a turn must change the
    // text, keep the chapter and move exactly one page.
    const std::u16string before = reader_support::pageText(reader);
    const std::int64_t chapter = reader.currentChapter;
    const std::int64_t page = reader.currentPage();
    frames(
        name,
        [&] {
            const gfx::Rect b = ui::Screen::main().bounds();
            const bool vertical = reader.animType() == 2;
            const double sign = next ? 1 : -1;
            if (swipe) {
                // Against the way the pages run: leftwards (upwards) for the next page.
                const gfx::Point from = vertical ? gfx::Point{b.midX(), b.midY() + sign * b.height() / 5}
                                                 : gfx::Point{b.midX() + sign * b.width() / 4, b.midY()};
                const gfx::Point to = vertical ? gfx::Point{b.midX(), b.midY() - sign * b.height() / 5}
                                               : gfx::Point{b.midX() - sign * b.width() / 4, b.midY()};
                ui().swipe(from, to, 0.06);
            } else {
                // The outer thirds: the right (lower) one for the next page, the left (upper) one back.
                ui().tap(vertical ? gfx::Point{b.midX(), b.midY() + sign * b.height() / 3}
                                  : gfx::Point{b.midX() + sign * b.width() / 3, b.midY()});
            }
        },
        seconds, gallery);
    if (reader_support::pageText(reader) == before || reader.currentChapter != chapter ||
        reader.currentPage() != page + (next ? 1 : -1)) {
        ADD_FAILURE() << name << " | " << m_profile << " | not a page turn: from page " << page + 1
                      << " of chapter " << chapter + 1 << " to page " << reader.currentPage() + 1
                      << " of chapter " << reader.currentChapter + 1 << " (" << reader.totalPages()
                      << " pages)";
    }
}

void ScreenTour::chapterSteps(LookChapterViewController& reader) {
    // "下一章" twice with the bars open, then the slider dragged: its label names the chapter on
    // display, not the one the bars were opened on.
    ui().tap(ui::Screen::main().bounds().center());
    settle();
    for (int i = 0; i < 2; ++i) {
        const std::int64_t before = reader.currentChapter;
        if (!ui().tapText("下一章")) {
            unreachable("reader-chapter-stepped", "no 下一章 on the bars");
            return;
        }
        // Each step waits in 0.05 s slices until the chapter is one further, a page is on screen
        // and no HUD shows.
        if (!testsupport::runUntil([&] {
                ui().wait(0.05);
                return reader.currentChapter == before + 1 && reader.pageOnScreen() && !kit::HUD::isVisible();
            })) {
            unreachable("reader-chapter-stepped",
                        "下一章 did not step to chapter " + std::to_string(before + 2));
            return;
        }
    }
    visit("reader-chapter-stepped");
    auto bar = reader.menus().bottomBar();
    if (!bar || !bar->ilSlider()) {
        unreachable("reader-chapter-stepped-slider", "the bars closed at the chapter step");
        return;
    }
    // The finger on the knob, dragged a little along the track.
    const ILSlider& slider = *bar->ilSlider();
    const gfx::Rect track = slider.convertRectToView(slider.bounds(), nullptr);
    // knobPosition is taken as an offset from the track's left edge in window coordinates.
    const gfx::Point knob{track.minX() + slider.knobPosition(), track.midY()};
    // The drag goes a fifth of the track towards its middle: on a 300-point track from x 40, a
    // knob at x 60 is dragged to x 120.
    const gfx::Point dragged{knob.x + (knob.x < track.midX() ? 1 : -1) * track.width() / 5, knob.y};
    ui().touchDown(knob);
    ui().touchMove(dragged);
    ui().pump();
    visit("reader-chapter-stepped-slider");
    // The label counts only while shown; newlines become spaces so the finding's text is on one
    // line.
    std::string shown = bar->showLbl() && !bar->showLbl()->isHidden() ? bar->showLbl()->text() : "";
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    const std::string chapter = "第" + std::to_string(reader.currentChapter + 1) + "章";
    // rfind at position 0 is a starts-with test: the label must begin with 第N章, N being
    // currentChapter + 1.
    if (shown.rfind(chapter, 0) != 0) {
        m_findings.push_back({"reader-chapter-stepped-slider",
                              {kFollows, "E_SettingBottomBar's slider label",
                               "says \"" + shown + "\" while the page shows " + chapter, shown}});
    }
    // The finger lifts only after the visit, so the visited screen shows the label of a drag still
    // in progress.
    ui().touchUp(dragged);
    settle();
    if (reader.menus().topBar()) {
        ui().tap(ui::Screen::main().bounds().center());
        settle();
    }
}

void ScreenTour::rotation(LookChapterViewController& reader) {
    // Turned with the bars open and back: the screens after each turn.
    ui().tap(ui::Screen::main().bounds().center());
    settle();
    ui::Device::current().rotate(ns::Orientation::LandscapeLeft);
    visit("reader-rotated");
    ui::Device::current().rotate(ns::Orientation::Portrait);
    visit("reader-rotated-back");
    if (reader.menus().topBar()) {
        ui().tap(ui::Screen::main().bounds().center());
        settle();
    }
}

// ----- Categories and ranks --------------------------------------------------------------------------

void ScreenTour::categories() {
    app().selectTab("分类");
    settle();
    // Null if the category tab's top controller is not a CateMainViewController.
    auto* pager = dynamic_cast<CateMainViewController*>(app().top(kCategoryTab));
    if (!pager) {
        ADD_FAILURE() << "no category pager";
        return;
    }
    for (size_t i = 0; i < pager->pagerChildren().size(); ++i) {
        // Pages are changed without animation, so visit's settle sees the page at rest.
        pager->moveToViewControllerAtIndex(i, false);
        visit("categories-" + std::to_string(i + 1));
        // Its first category's list.
        const std::string list = "category-list-" + std::to_string(i + 1);
        auto* grid = dynamic_cast<ui::CollectionViewController*>(pager->pagerChildren()[i].get());
        if (!grid) {
            unreachable(list, "the page is no grid");
            continue;
        }
        grid->collectionView().layoutIfNeeded();
        ui::CollectionViewCell* cell = grid->collectionView().cellForItem(ui::IndexPath{0, 0});
        if (!cell || !ui().tapView(*cell)) {
            unreachable(list, "no category to open");
            continue;
        }
        settle();
        // A pushed list is told by the tab's stack growing beyond its root; it is popped without
        // animation and the tab bars are set visible again.
        if (app().tab(kCategoryTab).viewControllers().size() > 1) {
            visit(list);
            app().tab(kCategoryTab).popViewController(false);
            app().tabs().setTabBarsHidden(false);
            settle();
        } else {
            unreachable(list, "tapping the category opened nothing");
        }
    }
    // The pager is left on its first page for later steps.
    pager->moveToViewControllerAtIndex(0, false);
    settle();
}

void ScreenTour::ranks() {
    app().selectTab("排行");
    settle();
    auto* pager = dynamic_cast<MainViewController*>(app().top(kRankTab));
    if (!pager) {
        ADD_FAILURE() << "no rank pager";
        return;
    }
    // Every rank page is visited; the tour then returns the pager to page 0.
    for (size_t i = 0; i < pager->pagerChildren().size(); ++i) {
        pager->moveToViewControllerAtIndex(i, false);
        visit("rank-" + std::to_string(i + 1));
    }
    pager->moveToViewControllerAtIndex(0, false);
    settle();
}

// ----- Search -----------------------------------------------------------------------------------------

void ScreenTour::search() {
    app().selectTab("搜索");
    settle();
    visit("search");
    // The field is found by its placeholder text.
    if (!ui().tapText("请输入书名/关键词或作者")) {
        ADD_FAILURE() << "no search field";
        return;
    }
    ui().type("修真");
    ui().key("return");
    settle();
    auto* results = dynamic_cast<SearchResultTableViewController*>(app().top(kSearchTab));
    if (!results) {
        ADD_FAILURE() << "no search results";
        return;
    }
    // Too few results are reported, but the results screen is still visited.
    if (!testsupport::runUntil([&] {
            ui().pump();
            return results->booksList.size() >= 3;
        })) {
        unreachable("search-results", "fewer than three results came");
    }
    visit("search-results");
    // Popping back to the search screen, whose history now holds the keyword, is the next visit.
    app().tab(kSearchTab).popViewController(false);
    app().tabs().setTabBarsHidden(false);
    settle();
    // The history below the hot words now holds the keyword.
    visit("search-history");
}

// ----- Detail screens, catalogues and an online book ----------------------------------------------------

void ScreenTour::openDetail(int source, const std::string& name, bool large) {
    // large selects FixedBook::Large and the search-first opening; otherwise the Standard book is
    // pushed directly.
    const FixedBook which = large ? FixedBook::Large : FixedBook::Standard;
    const std::string id = services::SampleLibrary::fixedId(source, which);
    // Only source 3 passes a second id; every other source gets an empty one.
    const std::string second = source == 3 ? services::SampleLibrary::secondIdFor(3, id) : "";
    const std::string suffix = std::to_string(source);
    // Null when the source's detail scene does not instantiate as a
    // DetailCollectionViewController.
    auto screen = std::dynamic_pointer_cast<DetailCollectionViewController>(
        mainStoryboard().instantiate(std::string(sourceInfo(static_cast<BookSource>(source)).detailScene)));
    if (!screen) {
        unreachable("detail-" + suffix, "no detail scene for the source");
        return;
    }
    if (large) {
        // Opened as a reader looking for it opens it: from the results of a search for its name,
        // whose title the detail page's back button then shows.
        // The field still holds the last keyword: tapped and cleared before the name is typed.
        auto* field = inWindows<ui::SearchBar>();
        if (!field || !ui().tapView(*field)) {
            unreachable("detail-" + suffix, "no search field");
            return;
        }
        // The field's leftover keyword is cleared before the book's name is typed.
        field->setText(std::string());
        ui().type(name);
        ui().key("return");
        settle();
        if (!dynamic_cast<SearchResultTableViewController*>(app().top(kSearchTab))) {
            unreachable("detail-" + suffix, "no search results for the book's name");
            return;
        }
    }
    screen->setOpeningIds(id, second);
    screen->bookName = name;
    app().tab(kSearchTab).pushViewController(screen, false);
    // The detail page is visited even if its chapters never arrived, after that is reported.
    if (!testsupport::runUntil([&] {
            ui().pump();
            return !screen->bookChapterListArry().empty();
        })) {
        unreachable("detail-" + suffix, "the detail page's chapters never came");
    }
    visit("detail-" + suffix);

    // Its catalogue, from the head's button: pushed and, for the first book, popped again as
    // frames part-way through.
    screen->collectionView().layoutIfNeeded();
    // The head is the cell at section 0, item 0, laid out first so that it exists.
    auto* head = dynamic_cast<DetailFirstCollectionViewCell*>(screen->collectionView().cellForItem({0, 0}));
    if (!head) {
        unreachable("catalogue-" + suffix, "no head on the detail page");
        return;
    }
    auto openCatalogue = [&] {
        if (!ui().tapView(head->btnMuluButton())) {
            ADD_FAILURE() << "no catalogue button on the detail page of source " << source;
        }
    };
    // Only source 3's catalogue is pushed and popped as frames; the other sources open it with a
    // plain tap and settle.
    if (source == 3) {
        frames("catalogue-" + suffix + "-push", openCatalogue, ui::NavigationController::kTransitionDuration);
    } else {
        openCatalogue();
        settle();
    }
    auto* catalogue = dynamic_cast<MuLuTableViewController*>(app().tab(kSearchTab).topViewController());
    if (!catalogue) {
        unreachable("catalogue-" + suffix, "the catalogue did not open");
        return;
    }
    visit("catalogue-" + suffix);
    if (source == 3) {
        frames(
            "catalogue-" + suffix + "-pop",
            [&] {
                const ui::ButtonPtr& back = app().tab(kSearchTab).navigationBar().backButton();
                if (!back || !ui().tapView(*back)) {
                    ADD_FAILURE() << "no back button on the catalogue";
                }
            },
            ui::NavigationController::kTransitionDuration);
        // After the pop's frames, the detail screen must be the tab's top controller again.
        if (app().tab(kSearchTab).topViewController() != screen.get()) {
            ADD_FAILURE() << "the catalogue's back button did not go back to the detail page";
        }
    }

    // Only source 5's catalogue opens a chapter read online.
    if (source == 5) {
        onlineReader(*catalogue);
    }
    // Back to the search tab's root without animation, with the tab bars set visible.
    app().tab(kSearchTab).popToRootViewController(false);
    app().tabs().setTabBarsHidden(false);
    settle();
}

void ScreenTour::onlineReader(MuLuTableViewController& catalogue) {
    const char* screens[] = {"reader-online-page", "reader-online-menu", "reader-online-font",
                             "reader-keep-prompt"};
    // One miss reports all four online screens, since none of them can be reached after it.
    auto missed = [&](const std::string& why) {
        for (const char* name : screens) {
            unreachable(name, why);
        }
    };
    // A chapter read online, in a plain colour style (the shelf book showed the paper one), the
    // next one, and the way out offering to keep the book.
    ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 0);
    ui::TableViewCell* row = catalogue.tableView().cellForRow({0, 0});
    if (!row || !ui().tapView(*row)) {
        missed("no chapter to open in the catalogue");
        ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 1);
        return;
    }
    settle();
    auto* reader = dynamic_cast<LookChapterViewController*>(app().tab(kSearchTab).topViewController());
    if (!reader || !testsupport::runUntil([&] {
            ui().pump();
            return reader->pageOnScreen() != nullptr;
        })) {
        missed("the online reading screen did not show a page");
        ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 1);
        return;
    }
    readerMenus(*reader, "reader-online");
    reader->menuViewShow();
    settle();
    // Two chapters read online: leaving then offers to keep the book.
    for (int i = 0; i < 2; ++i) {
        // Each step waits until onLineLookChapter is one higher and no HUD shows; a miss is a
        // failure but the loop goes on.
        const std::int64_t before = reader->onLineLookChapter();
        reader->gotoNextChapter();
        if (!testsupport::runUntil([&] {
                ui().pump();
                return reader->onLineLookChapter() == before + 1 && !kit::HUD::isVisible();
            })) {
            ADD_FAILURE() << "the online reader did not step to chapter " << before + 2;
        }
    }
    // After two chapters online, leaving shows backAlert, visited and dismissed with button 0.
    reader->comeBackBeforeviewController();
    if (reader->backAlert()) {
        visit("reader-keep-prompt");
        reader->backAlert()->dismissWithClickedButtonIndex(0, false);
    } else {
        unreachable("reader-keep-prompt", "leaving the book read online offered nothing");
    }
    settle();
    ns::UserDefaults::standard().setInteger("Corvanthe_readmodeal", 1);
}

void ScreenTour::details() {
    app().selectTab("搜索");
    settle();
    // Sources 3, 4 and 5 open the standard book by id; source 6 opens the long book through a
    // search for its name.
    openDetail(3, "墨页试读", false);
    openDetail(4, "墨页试读", false);
    openDetail(5, "墨页试读", false);
    // The long book's summary is taller than its cell.
    openDetail(6, "三千章长篇", true);
}

// ----- Settings -----------------------------------------------------------------------------------------

void ScreenTour::settings() {
    app().selectTab("设置");
    settle();
    // Null if the settings tab's top controller is not a MoreSettingTableViewController.
    auto* menu = dynamic_cast<MoreSettingTableViewController*>(app().top(kSettingsTab));
    if (!menu) {
        ADD_FAILURE() << "no settings";
        return;
    }
    visit("settings");
    // A push and a pop by taps, as frames part-way: the first row's screen opened and left.
    frames(
        "settings-push",
        [&] {
            ui::TableViewCell* row = menu->tableView().cellForRow({0, 0});
            if (!row || !ui().tapView(*row)) {
                ADD_FAILURE() << "no first row in the settings";
            }
        },
        ui::NavigationController::kTransitionDuration);
    // Reported, but the pop's frames are still taken.
    if (app().tab(kSettingsTab).viewControllers().size() < 2) {
        unreachable("settings-push", "the first row opened nothing");
    }
    frames(
        "settings-pop",
        [&] {
            const ui::ButtonPtr& back = app().tab(kSettingsTab).navigationBar().backButton();
            if (!back || !ui().tapView(*back)) {
                ADD_FAILURE() << "no back button on the settings' first screen";
            }
        },
        ui::NavigationController::kTransitionDuration);
    // If the pop left more than the root, the stack is popped to the root so the rows below open
    // from the menu.
    if (app().tab(kSettingsTab).viewControllers().size() != 1) {
        ADD_FAILURE() << "the back button did not go back to the settings";
        app().tab(kSettingsTab).popToRootViewController(false);
        settle();
    }
    // Section and row as didSelectRow takes them, with the name each opened screen is visited
    // under.
    const struct {
        int section;
        int row;
        const char* name;
    } screens[] = {
        {0, 0, "settings-theme"}, {0, 1, "settings-auto-update"},
        {1, 0, "browse-history"}, {1, 1, "settings-shelf-order"},
        {2, 0, "forum"},          {2, 3, "settings-about"},
    };
    for (const auto& s : screens) {
        menu->didSelectRow(menu->tableView(), ui::IndexPath{s.section, s.row});
        settle();
        visit(s.name);
        // The forum screen also opens its first board as a screen of its own.
        if (std::string(s.name) == "forum") {
            auto* forum =
                dynamic_cast<HuangTableViewController*>(app().tab(kSettingsTab).topViewController());
            ui::TableViewCell* row = forum ? forum->tableView().cellForRow({0, 0}) : nullptr;
            if (row && ui().tapView(*row)) {
                settle();
                visit("forum-page");
            } else {
                ADD_FAILURE() << "no forum board";
            }
        }
        // Each row's screen is popped to the root without animation, with the tab bars set
        // visible, before the next row is selected.
        app().tab(kSettingsTab).popToRootViewController(false);
        app().tabs().setTabBarsHidden(false);
        settle();
    }
}

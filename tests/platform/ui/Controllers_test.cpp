// View controller life cycle through navigation stacks, tabs and modal presentation.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace ui;

namespace {

// Writes every life-cycle call into a shared log as "name:call".
class Recorder : public ViewController {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {
        setTitle(m_name);
    }
    void viewDidLoad() override { m_log.push_back(m_name + ":didLoad"); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ":willAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ":didAppear"); }
    void viewWillDisappear(bool) override {
        m_log.push_back(m_name + ":willDisappear" + (navigationController() ? "(in nav)" : ""));
    }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + ":didDisappear"); }
    void didReceiveMemoryWarning() override {
        m_log.push_back(m_name + ":memoryWarning");
        if (isViewLoaded() && !viewIfLoaded()->window()) {
            setView(nullptr);
        }
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST(ViewControllerLifeCycle, ViewLoadsLazilyOnFirstUse) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto vc = std::make_shared<Recorder>("a", log);
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_TRUE(log.empty());
    vc->view()->setTag(7);
    EXPECT_EQ(log, Log{"a:didLoad"});
    vc->view();
    EXPECT_EQ(log.size(), 1u);

    // A memory warning lets a controller whose view is off screen drop it; the next use reloads.
    ViewController::sendMemoryWarning();
    EXPECT_FALSE(vc->isViewLoaded());
    vc->view();
    EXPECT_EQ(log, (Log{"a:didLoad", "a:memoryWarning", "a:didLoad"}));
}

TEST(NavigationController, PushAndPopRunTheLifeCycleInUIKitOrder) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto root = std::make_shared<Recorder>("root", log);
    auto nav = std::make_shared<NavigationController>(root);
    ui.show(nav);
    EXPECT_EQ(log, (Log{"root:didLoad", "root:willAppear", "root:didAppear"}));
    log.clear();

    auto detail = std::make_shared<Recorder>("detail", log);
    nav->pushViewController(detail, true);
    EXPECT_EQ(log, (Log{"detail:didLoad", "root:willDisappear(in nav)", "detail:willAppear"}));
    EXPECT_TRUE(nav->isInTransition());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(detail->navigationController(), nav.get());
    ui.wait(NavigationController::kTransitionDuration + 0.05);
    EXPECT_FALSE(nav->isInTransition());
    EXPECT_EQ(log, (Log{"detail:didLoad", "root:willDisappear(in nav)", "detail:willAppear",
                        "root:didDisappear", "detail:didAppear"}));
    // Below the bar and the status bar.
    EXPECT_EQ(detail->view()->frame(), (gfx::Rect{0, 64, 375, 667 - 64}));
    EXPECT_EQ(root->view()->superview(), nullptr);
    log.clear();

    // The back button pops; the popped screen still knows its navigation controller as it leaves.
    EXPECT_TRUE(ui.tapText("root"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ui.wait(1);
    EXPECT_EQ(log, (Log{"detail:willDisappear(in nav)", "root:willAppear", "detail:didDisappear",
                        "root:didAppear"}));
    EXPECT_EQ(detail->navigationController(), nullptr);
    EXPECT_EQ(detail->parentViewController(), nullptr);
    log.clear();

    // Without animation everything happens at once; a hidden bar gives the whole view.
    auto third = std::make_shared<Recorder>("third", log);
    nav->setNavigationBarHidden(true, false);
    nav->pushViewController(third, false);
    EXPECT_EQ(log, (Log{"third:didLoad", "root:willDisappear(in nav)", "third:willAppear",
                        "root:didDisappear", "third:didAppear"}));
    EXPECT_EQ(third->view()->frame(), (gfx::Rect{0, 0, 375, 667}));
    auto popped = nav->popToRootViewController(false);
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0], third);
}

TEST(ViewControllerLifeCycle, AScreenThatLeavesEndsItsScopeAndACoveredOneKeepsIt) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto root = std::make_shared<Recorder>("root", log);
    auto nav = std::make_shared<NavigationController>(root);
    ui.show(nav);
    auto top = std::make_shared<Recorder>("top", log);
    nav->pushViewController(top, false);
    EXPECT_FALSE(root->lifetime().hasEnded()) << "covered by a push";

    nav->popViewController(false);
    EXPECT_TRUE(top->lifetime().hasEnded()) << "popped";
    EXPECT_FALSE(root->lifetime().hasEnded());

    // A dismissed screen leaves, bare or inside a container that is dismissed: a navigation
    // controller (with the screen it covers on its stack), tabs (with the one not selected).
    // A tab's screen that is not selected comes back, and keeps its scope until then.
    enum class Wrap { Bare, Stack, Tabs };
    const struct {
        const char* what;
        Wrap wrap;
        bool animated;
    } dismissals[] = {
        {"bare", Wrap::Bare, false},        {"bare, animated", Wrap::Bare, true},
        {"in a stack", Wrap::Stack, false}, {"in a stack, animated", Wrap::Stack, true},
        {"in tabs", Wrap::Tabs, false},     {"in tabs, animated", Wrap::Tabs, true},
    };
    for (const auto& d : dismissals) {
        SCOPED_TRACE(d.what);
        auto modal = std::make_shared<Recorder>("modal", log);
        auto beside = std::make_shared<Recorder>("beside", log);
        ViewControllerPtr presented = modal;
        if (d.wrap == Wrap::Stack) {
            auto stack = std::make_shared<NavigationController>(beside);
            stack->pushViewController(modal, false);
            presented = stack;
        } else if (d.wrap == Wrap::Tabs) {
            auto tabs = std::make_shared<TabBarController>();
            tabs->setViewControllers({beside, modal});
            tabs->setSelectedIndex(1);
            presented = tabs;
        }
        root->presentViewController(presented, d.animated);
        ui.wait(1);
        if (auto* tabs = dynamic_cast<TabBarController*>(presented.get())) {
            // The other tab shows and gives way again.
            tabs->setSelectedIndex(0);
            ui.pump();
            tabs->setSelectedIndex(1);
            ui.pump();
            EXPECT_EQ(beside->appearance(), ViewController::Appearance::Disappeared);
        }
        EXPECT_FALSE(root->lifetime().hasEnded()) << "covered by a presentation";
        EXPECT_FALSE(modal->lifetime().hasEnded());
        EXPECT_FALSE(beside->lifetime().hasEnded()) << "covered on the stack, or a tab not selected";
        modal->dismissViewController(d.animated);
        ui.wait(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_TRUE(modal->lifetime().hasEnded()) << "dismissed";
        EXPECT_EQ(beside->lifetime().hasEnded(), d.wrap != Wrap::Bare) << "in the dismissed container";
        EXPECT_FALSE(root->lifetime().hasEnded());
    }

    // Screens taken from under the top one leave too, animated or not.
    for (bool animated : {false, true}) {
        auto middle = std::make_shared<Recorder>("middle", log);
        auto upper = std::make_shared<Recorder>("upper", log);
        nav->pushViewController(middle, false);
        nav->pushViewController(upper, false);
        nav->popToRootViewController(animated);
        ui.wait(1);
        EXPECT_TRUE(upper->lifetime().hasEnded()) << "popped to the root, animated " << animated;
        EXPECT_TRUE(middle->lifetime().hasEnded()) << "under a pop to the root, animated " << animated;
        EXPECT_FALSE(root->lifetime().hasEnded());
    }
    auto dropped = std::make_shared<Recorder>("dropped", log);
    auto kept = std::make_shared<Recorder>("kept", log);
    nav->pushViewController(dropped, false);
    nav->pushViewController(kept, false);
    nav->setViewControllers({root, kept}, false);
    EXPECT_TRUE(dropped->lifetime().hasEnded()) << "dropped from under the top";
    EXPECT_FALSE(kept->lifetime().hasEnded());
}

TEST(NavigationController, EdgeSwipePopsAndAShortSwipeCancelsWithTheLifeCycleUndone) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto root = std::make_shared<Recorder>("root", log);
    auto nav = std::make_shared<NavigationController>(root);
    ui.show(nav);
    auto top = std::make_shared<Recorder>("top", log);
    nav->pushViewController(top, false);
    log.clear();

    ui.swipe({5, 300}, {60, 300}, 0.6);  // not far, slowly: the pop is cancelled
    ui.wait(1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(log, (Log{"top:willDisappear(in nav)", "root:willAppear", "root:willDisappear(in nav)",
                        "top:willAppear", "root:didDisappear", "top:didAppear"}));
    log.clear();

    ui.swipe({5, 300}, {300, 300}, 0.3);
    ui.wait(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(log,
              (Log{"top:willDisappear(in nav)", "root:willAppear", "top:didDisappear", "root:didAppear"}));

    // With one screen the edge pan does not begin at all.
    ui.swipe({5, 300}, {300, 300}, 0.3);
    EXPECT_EQ(nav->interactivePopGestureRecognizer()->state(), GestureState::Possible);
}

// A stack's view can outlive the stack (a window still holding it): its edge swipe then begins
// nothing and reaches no controller.
TEST(NavigationController, TheEdgeSwipeOfAViewWhoseStackIsGoneDoesNothing) {
    UiDriver ui;
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    nav->pushViewController(std::make_shared<ViewController>(), false);
    const ViewPtr view = nav->view();
    ui.window().addSubview(view);
    nav.reset();
    ui.swipe({5, 300}, {300, 300}, 0.3);
    ui.wait(1);
    EXPECT_TRUE(view->gestureRecognizers().empty());
}

namespace {

// Where a label's glyphs put ink, in window coordinates.
gfx::Rect inkInWindow(const Label& label) {
    const std::vector<DrawnText> drawn = label.drawnTexts();
    return drawn.empty() ? gfx::Rect{} : label.convertRectToView(drawn.front().inkRect, nullptr);
}

}  // namespace

// A title that would not fit centred beside the back button's, or would stand so close to the back
// title that the two read as one line, makes the back button say "返回", then show only its
// chevron; the title never runs into the back button's title, and keeps a character clear of a
// right item's text, moving off the middle or shortening when it must.
TEST(NavigationBar, TheBackTitleGivesWayToTheTitle) {
    struct Case {
        const char* profile;
        const char* previous;
        const char* title;
        bool rightItem;
        const char* back;
        bool whole;
        bool centred;
    };
    const Case cases[] = {
        {"phone", "图书详情", "图书详情", true, "图书详情", true, true},
        {"phone", "图书详情", "书籍目录 共3000个章节", true, "返回", true, true},
        // On the small phone "返回" would leave the title too close to read apart from it, and
        // centred it would run into "到底部": it moves left.
        {"phone-se", "图书详情", "书籍目录 共3000个章节", true, "", true, false},
        {"phone-se", "图书详情", "书籍目录 共3000个章节 共3000个章节", true, "", false, false},
        // A book's name before its detail page: it fits beside the title on the phone, but on the
        // small phone the two would stand a few points apart.
        {"phone", "三千章长篇", "图书详情", false, "三千章长篇", true, true},
        {"phone-se", "三千章长篇", "图书详情", false, "返回", true, true},
        {"pad", "三千章长篇", "图书详情", false, "三千章长篇", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.previous + " / " + c.title);
        UiDriver ui(c.profile);
        auto first = std::make_shared<ViewController>();
        first->setTitle(c.previous);
        auto second = std::make_shared<ViewController>();
        second->setTitle(c.title);
        if (c.rightItem) {
            second->navigationItem().setRightBarButtonItem(
                BarButtonItem::withTitle("到底部", BarButtonItemStyle::Plain));
        }
        auto nav = std::make_shared<NavigationController>(first);
        ui.show(nav);
        nav->pushViewController(second, false);
        ui.pump();
        NavigationBar& bar = nav->navigationBar();
        ASSERT_TRUE(bar.backButton());
        EXPECT_EQ(bar.backButton()->currentTitle(), c.back);
        const Label& title = *bar.titleLabel();
        const gfx::Rect titleFrame = title.convertRectToView(title.bounds(), nullptr);
        const gfx::Rect backFrame = bar.backButton()->convertRectToView(bar.backButton()->bounds(), nullptr);
        const Label& backTitle = bar.backButton()->titleLabel();
        EXPECT_LT(backFrame.maxX(), titleFrame.x());
        if (!backTitle.text().empty()) {
            // The two texts stand at least a character of the bar's type apart.
            EXPECT_GE(inkInWindow(title).x() - inkInWindow(backTitle).maxX(), 17.0);
        }
        EXPECT_EQ(title.bounds().width() >= title.sizeThatFits({0, 0}).width, c.whole);
        EXPECT_EQ(std::abs(titleFrame.midX() - bar.bounds().width() / 2) < 0.01, c.centred);
        if (c.rightItem) {
            EXPECT_GE(inkInWindow(bar.itemButtons().back()->titleLabel()).x() - inkInWindow(title).maxX(),
                      17.0);
        }
    }
}

// A bar button answers taps over at least 44 × 44 points whatever it shows, and draws where it
// did: the back button showing its chevron alone on the small phone's catalogue, a narrow item.
TEST(NavigationBar, AButtonAnswersTapsOverAtLeast44PointsWhateverItShows) {
    UiDriver ui("phone-se");
    auto first = std::make_shared<ViewController>();
    first->setTitle("图书详情");
    auto nav = std::make_shared<NavigationController>(first);
    ui.show(nav);
    int narrowTaps = 0;
    auto narrow =
        BarButtonItem::withTitle("⋯", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++narrowTaps; });
    narrow->width = 22;
    auto pushCatalogue = [&] {
        auto catalogue = std::make_shared<ViewController>();
        catalogue->setTitle("书籍目录 共3000个章节");
        catalogue->navigationItem().setRightBarButtonItem(narrow);
        nav->pushViewController(catalogue, false);
        ui.pump();
    };
    pushCatalogue();
    const Button& item = *nav->navigationBar().itemButtons().front();
    const gfx::Rect itemFrame = item.convertRectToView(item.bounds(), nullptr);
    EXPECT_EQ(itemFrame.width(), 22);
    ui.tap({itemFrame.x() - 10, 42});
    EXPECT_EQ(narrowTaps, 1);

    for (double x : {15.0, 24.0, 27.0, 30.0, 40.0}) {
        SCOPED_TRACE(testing::Message() << "a tap at x = " << x);
        if (nav->viewControllers().size() < 2) {
            pushCatalogue();
        }
        const Button& back = *nav->navigationBar().backButton();
        ASSERT_EQ(back.currentTitle(), "");
        EXPECT_EQ(back.convertRectToView(back.bounds(), nullptr), (gfx::Rect{8, 20, 19, 44}));
        ui.tap({x, 42});
        ui.wait(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u) << "the tap did not go back";
    }
}

TEST(TabBarController, SelectingTabsSwapsAppearanceAndRetappingPopsToRoot) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto first = std::make_shared<Recorder>("first", log);
    auto firstNav = std::make_shared<NavigationController>(first);
    auto second = std::make_shared<Recorder>("second", log);
    second->tabBarItem().setTitle("分类");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({firstNav, second});
    ui.show(tabs);
    EXPECT_EQ(log, (Log{"first:didLoad", "first:willAppear", "first:didAppear"}));
    // The tab bar is a direct subview of the controller's view; the list stops above it.
    auto& subs = tabs->view()->subviews();
    EXPECT_NE(std::find(subs.begin(), subs.end(),
                        std::static_pointer_cast<View>(std::shared_ptr<TabBar>(tabs, &tabs->tabBar()))),
              subs.end());
    EXPECT_EQ(first->view()->frame().maxY(), 667 - TabBar::kHeight);
    log.clear();

    EXPECT_TRUE(ui.tapText("分类"));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(log, (Log{"first:willDisappear(in nav)", "first:didDisappear", "second:didLoad",
                        "second:willAppear", "second:didAppear"}));

    tabs->setSelectedIndex(0);
    auto pushed = std::make_shared<Recorder>("pushed", log);
    pushed->hidesBottomBarWhenPushed = true;
    firstNav->pushViewController(pushed, false);
    ui.pump();
    EXPECT_TRUE(tabs->tabBar().isHidden());
    EXPECT_EQ(pushed->view()->frame().maxY(), 667);
    tabs->tabBar().setHidden(false);
    ui.tap(tabs->tabBar().convertRectToView(tabs->tabBar().itemRect(0), nullptr).center());
    ui.wait(1);
    EXPECT_EQ(firstNav->viewControllers().size(), 1u);
}

TEST(PageViewController, ShowsOnePageAndSwapsItWithoutAskingItsDataSource) {
    Log log;  // outlives the window, whose teardown still reports
    UiDriver ui;
    struct Source : PageViewControllerDataSource {
        int asked = 0;
        std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController&) override {
            ++asked;
            return nullptr;
        }
        std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController&) override {
            ++asked;
            return nullptr;
        }
    };
    auto source = std::make_shared<Source>();
    auto pages = std::make_shared<PageViewController>();
    pages->dataSource = source;
    auto first = std::make_shared<Recorder>("p1", log);
    auto second = std::make_shared<Recorder>("p2", log);
    std::weak_ptr<Recorder> firstAlive = first;

    // Set before the container's view exists: the page's view waits for it.
    bool done = false;
    pages->setViewControllers({first}, PageViewControllerNavigationDirection::Forward, false,
                              [&](bool finished) { done = finished; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.empty());
    ui.show(pages);
    EXPECT_EQ(log, (Log{"p1:didLoad", "p1:willAppear", "p1:didAppear"}));
    EXPECT_EQ(first->view()->frame(), pages->view()->bounds());

    // Swapping removes the old page entirely: only the new one is a child and a subview.
    log.clear();
    pages->view()->setFrame({0, 0, 375, 617});
    pages->setViewControllers({second}, PageViewControllerNavigationDirection::Reverse, false);
    EXPECT_EQ(log,
              (Log{"p1:willDisappear", "p1:didDisappear", "p2:didLoad", "p2:willAppear", "p2:didAppear"}));
    EXPECT_EQ(pages->lastDirection(), PageViewControllerNavigationDirection::Reverse);
    ASSERT_EQ(pages->childViewControllers().size(), 1u);
    EXPECT_EQ(pages->childViewControllers()[0], second);
    EXPECT_EQ(pages->view()->subviews().size(), 1u);
    EXPECT_EQ(second->view()->frame(), (gfx::Rect{0, 0, 375, 617}));
    EXPECT_EQ(first->parentViewController(), nullptr);
    first.reset();
    EXPECT_TRUE(firstAlive.expired());

    // A page that lays itself out keeps its frame through the container's layout passes.
    second->view()->setFrame({0, 0, 375, 500});
    pages->view()->setNeedsLayout();
    ui.pump();
    EXPECT_EQ(second->view()->frame(), (gfx::Rect{0, 0, 375, 500}));
    // Setting the same page again changes nothing; touches never turn a page by themselves.
    log.clear();
    pages->setViewControllers({second}, PageViewControllerNavigationDirection::Forward, false);
    ui.swipe({300, 300}, {50, 300});
    ui.tap({350, 300});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(source->asked, 0);
    EXPECT_EQ(pages->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{second}));
}

TEST(ModalPresentation, PresentAndDismissCoverTheWindowAndRestoreThePresenter) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto root = std::make_shared<Recorder>("root", log);
    ui.show(root);
    log.clear();
    auto modal = std::make_shared<Recorder>("modal", log);
    auto modalNav = std::make_shared<NavigationController>(modal);
    bool presented = false;
    root->presentViewController(modalNav, true, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), modalNav.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_TRUE(modalNav->isBeingPresented());
    ui.wait(ViewController::kPresentationDuration + 0.05);
    EXPECT_TRUE(presented);
    EXPECT_EQ(log, (Log{"modal:didLoad", "modal:willAppear", "root:willDisappear", "modal:didAppear",
                        "root:didDisappear"}));
    EXPECT_EQ(ui.window().frontViewController(), modalNav.get());
    EXPECT_EQ(root->view()->window(), nullptr);
    log.clear();

    // The presented screen dismisses itself.
    bool dismissed = false;
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(
        log, (Log{"modal:willDisappear(in nav)", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->view()->window(), &ui.window());
}

TEST(ModalPresentation, AStackWhoseTopDroppedItsViewWhileCoveredShowsItAgain) {
    Log log;  // outlives the driver: leaving screens still write to it
    UiDriver ui;
    auto top = std::make_shared<Recorder>("top", log);
    auto nav = std::make_shared<NavigationController>(top);
    ui.show(nav);
    nav->presentViewController(std::make_shared<ViewController>(), false);
    ViewController::sendMemoryWarning();
    ASSERT_FALSE(top->isViewLoaded());
    log.clear();

    nav->dismissViewController(false);
    EXPECT_EQ(log, (Log{"top:didLoad", "top:willAppear", "top:didAppear"}));
    ASSERT_TRUE(top->isViewLoaded());
    EXPECT_EQ(top->view()->window(), &ui.window());
    EXPECT_TRUE(top->view()->isDescendantOf(nav->view().get()));
    EXPECT_EQ(top->view()->frame().width(), nav->view()->bounds().width());
}

// The front screen is leaving (its dismissal animating) when another is asked for: the new one
// goes on the screen that stays, which owns it, so it outlives the leaving one and its view is
// the window's front; the leaving one's close tapped again takes nothing away.
TEST(ModalPresentation, AScreenAskedForWhileTheFrontOneLeavesBelongsToTheOneThatStays) {
    UiDriver ui;
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    std::weak_ptr<ViewController> leaving;
    {
        auto forum = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        leaving = forum;
        root->presentViewController(forum, false);
    }
    leaving.lock()->dismissViewController(true);
    ASSERT_TRUE(leaving.lock()->isBeingDismissed());

    std::weak_ptr<NavigationController> list;
    {
        auto chapters = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        list = chapters;
        root->presentViewController(chapters, true);
    }
    ASSERT_FALSE(list.expired());
    EXPECT_EQ(root->presentedViewController(), list.lock().get());
    EXPECT_EQ(list.lock()->presentingViewController(), root.get());
    leaving.lock()->dismissViewController(false);
    EXPECT_EQ(root->presentedViewController(), list.lock().get());

    ui.wait(ViewController::kPresentationDuration + 0.05);
    EXPECT_TRUE(leaving.expired());
    ASSERT_FALSE(list.expired());
    EXPECT_EQ(ui.window().subviews(), std::vector<ViewPtr>{list.lock()->view()});
    EXPECT_EQ(ui.window().frontViewController(), list.lock().get());

    list.lock()->dismissViewController(false);
    EXPECT_TRUE(list.expired());
    EXPECT_EQ(ui.window().subviews(), std::vector<ViewPtr>{root->view()});
}

// A presenting screen that goes (its window takes another root) takes what it presents, and what
// that presents, out of the window with it.
TEST(ModalPresentation, APresenterThatGoesTakesThePresentedViewsOutOfTheWindow) {
    UiDriver ui;
    {
        auto root = std::make_shared<ViewController>();
        ui.show(root);
        root->presentViewController(
            std::make_shared<NavigationController>(std::make_shared<ViewController>()), false);
        auto top = std::make_shared<ViewController>();
        root->presentViewController(top, false);
        // Each covering screen took the one below out of the window.
        ASSERT_EQ(ui.window().subviews(), std::vector<ViewPtr>{top->view()});
    }
    ui.window().setRootViewController(nullptr);
    EXPECT_TRUE(ui.window().subviews().empty());
}

TEST(Storyboard, IdentifiersMakeNewControllersAndUnknownOnesGiveNothing) {
    auto& board = Storyboard::named("Test");
    int made = 0;
    board.registerScene("themeSettingTableViewController", [&] {
        ++made;
        return std::make_shared<ViewController>();
    });
    auto a = board.instantiate("themeSettingTableViewController");
    auto b = board.instantiate("themeSettingTableViewController");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(a->storyboard(), &board);
    EXPECT_EQ(a->storyboardIdentifier(), "themeSettingTableViewController");
    EXPECT_EQ(board.instantiate("DLViewControllerNav"), nullptr);
    EXPECT_EQ(&Storyboard::named("Test"), &board);
    EXPECT_EQ(Storyboard::named("Main").instantiate("anything"), nullptr);
}

TEST(Orientation, TurningTheDeviceTellsObserversAndResizesTheWindows) {
    for (const char* profile : {"phone", "pad-7"}) {
        UiDriver ui(profile);
        auto vc = std::make_shared<ViewController>();
        ui.show(vc);
        std::vector<std::string> names;
        int oldOrientation = -1;
        auto& center = ns::NotificationCenter::defaultCenter();
        auto t1 = center.addObserverForName(
            ApplicationDidChangeStatusBarOrientationNotification, ns::NotificationCenter::Queue::Posting,
            [&](const ns::Notification& n) {
                names.push_back(n.name);
                oldOrientation = static_cast<int>(
                    n.userInfo["UIApplicationStatusBarOrientationUserInfoKey"].integerValue());
            });
        auto t2 = center.addObserverForName(DeviceOrientationDidChangeNotification,
                                            ns::NotificationCenter::Queue::Posting,
                                            [&](const ns::Notification& n) { names.push_back(n.name); });
        Device::current().beginGeneratingDeviceOrientationNotifications();
        double w = ui.window().bounds().width(), h = ui.window().bounds().height();
        Device::current().rotate(ns::Orientation::LandscapeLeft);
        ui.pump();
        Device::current().endGeneratingDeviceOrientationNotifications();
        center.removeObserver(t1);
        center.removeObserver(t2);
        EXPECT_EQ(names, (std::vector<std::string>{ApplicationDidChangeStatusBarOrientationNotification,
                                                   DeviceOrientationDidChangeNotification}));
        EXPECT_EQ(oldOrientation, static_cast<int>(ns::Orientation::Portrait));
        if (std::string(profile) == "phone") {
            // From 8.0 on the screen's bounds follow the interface.
            EXPECT_EQ(ui.window().bounds().size, (gfx::Size{h, w}));
            EXPECT_EQ(vc->view()->frame().size, (gfx::Size{h, w}));
        } else {
            // Before 8.0 the window stays portrait and the content turns inside it.
            EXPECT_EQ(ui.window().bounds().size, (gfx::Size{w, h}));
            EXPECT_EQ(vc->view()->bounds().size, (gfx::Size{h, w}));
            EXPECT_FALSE(vc->view()->transform().isIdentity());
        }
    }
}

#include "app/StoryboardScenes.h"

#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainTabViewController.h"
#include "app/MainViewController.h"
#include "core/ThemeColor.h"
#include "platform/gfx/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "settings/SettingsStyle.h"
#include "shelf/DLViewController.h"

namespace {

// A tab whose screen is not in the storyboard yet: an empty screen under its title, which is
// white on the theme's bar as the other tabs' titles are.
class EmptyTabScreen : public ui::ViewController {
public:
    explicit EmptyTabScreen(std::string title) { setTitle(std::move(title)); }
    void viewDidLoad() override {
        view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
        if (ui::NavigationController* nav = navigationController()) {
            nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("ZhunYuan", 18));
        }
        settings_style::followThemeOnNavigationBar(*this);
    }
};

// The bookshelf as the tab shell knows it: the shell closes the reader through it and shows the tab
// bars again.
class TabShelf : public DLViewController, public MainTabViewController::BookshelfScreen {
public:
    void backFromTxtViewController() override { DLViewController::backFromTxtViewController(); }
    void showTabBar() override { DLViewController::showTabBar(); }
};

struct TabLayout {
    // The scene of the tab's first screen.
    const char* identifier;
    // The tab item's title and image (the shell titles tab 1 itself).
    const char* title;
    const char* image;
};

// Tabs 0 to 4: the bookshelf, the categories, the rank pager, the search screen, the settings menu.
const std::vector<TabLayout>& tabLayout() {
    static const std::vector<TabLayout> tabs{
        {.identifier = "DLViewControllerNav", .title = "书架", .image = "tab_shelf"},
        {.identifier = "cateMainViewController", .title = "分类", .image = "tab_category"},
        {.identifier = "mainViewController", .title = "排行", .image = "tab_rank"},
        {.identifier = "searchViewController", .title = "搜索", .image = "tab_search"},
        {.identifier = "moreSettingTableViewController", .title = "设置", .image = "tab_settings"},
    };
    return tabs;
}

// The tab's navigation stack: the scene itself when it is one, else a stack with the scene (or an
// empty screen in its place) at the bottom.
std::shared_ptr<ui::ViewController> makeTab(const TabLayout& tab) {
    std::shared_ptr<ui::ViewController> screen = mainStoryboard().instantiate(tab.identifier);
    if (!screen) {
        screen = std::make_shared<EmptyTabScreen>(tab.title);
    }
    std::shared_ptr<ui::ViewController> stack = screen;
    if (!std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
        stack = std::make_shared<ui::NavigationController>(screen);
    }
    stack->tabBarItem().setTitle(tab.title);
    stack->tabBarItem().setImage(gfx::Image::named(tab.image));
    return stack;
}

std::shared_ptr<ui::ViewController> makeMainTabViewController() {
    auto shell = std::make_shared<MainTabViewController>();
    std::vector<std::shared_ptr<ui::ViewController>> tabs;
    for (const TabLayout& tab : tabLayout()) {
        tabs.push_back(makeTab(tab));
    }
    shell->setViewControllers(std::move(tabs));
    return shell;
}

}  // namespace

void registerAppScenes(ui::Storyboard& storyboard) {
    storyboard.registerScene(kMainTabSceneIdentifier, makeMainTabViewController);
    // Also what the background fetch makes to run the shelf's check.
    storyboard.registerScene("DLViewControllerNav", [] { return std::make_shared<TabShelf>(); });
    storyboard.registerScene("mainViewController", [] { return std::make_shared<MainViewController>(); });
    storyboard.setInitialIdentifier(kMainTabSceneIdentifier);
}

std::shared_ptr<ui::Window> makeMainWindow() {
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(gfx::Color::white());
    if (AppDelegate* delegate = AppDelegate::shared()) {
        delegate->setWindow(window);
    }
    window->makeKeyAndVisible();
    window->setRootViewController(mainStoryboard().instantiateInitial());
    return window;
}

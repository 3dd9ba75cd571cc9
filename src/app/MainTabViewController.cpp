#include "app/MainTabViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "app/AppDelegate.h"
#include "app/StoryboardScenes.h"
#include "core/DataController.h"
#include "core/OBCConvertor.h"
#include "core/ThemeColor.h"
#include "discovery/SearchResultTableViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// The tab at start when the shelf is empty, the tab holding the categories and the search tab.
constexpr size_t kStartTab = 2;
constexpr size_t kCategoryTab = 1;
constexpr size_t kSearchTab = 3;

// The class name of a screen as the system log shows it.
std::string className(const ui::ViewController* controller) {
    if (!controller) {
        return "(null)";
    }
    const char* mangled = typeid(*controller).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

// The first screen of a tab: the bottom of its navigation stack, or the tab's own screen.
ui::ViewController* firstScreenOf(ui::ViewController* tab) {
    if (auto* nav = dynamic_cast<ui::NavigationController*>(tab)) {
        return nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
    }
    return tab;
}

// The keyword as text: a text as it is, anything else by its description.
std::string keywordText(const std::any& object) {
    if (const auto* text = std::any_cast<std::string>(&object)) {
        return *text;
    }
    if (const auto* text = std::any_cast<const char*>(&object)) {
        return *text ? *text : "";
    }
    if (const auto* value = std::any_cast<ns::Value>(&object)) {
        return ns::format("%@", *value);
    }
    return {};
}

}  // namespace

void MainTabViewController::viewDidLoad() {
    if (viewControllers().size() > kCategoryTab) {
        viewControllers()[kCategoryTab]->tabBarItem().setTitle("分类");
    }
    setSelectedIndex(kStartTab);
    AppDelegate* delegate = AppDelegate::shared();
    if (const std::shared_ptr<ui::Window> window = delegate ? delegate->window() : nullptr) {
        window->setRootViewController(sharedFromThis());
    }
    observeNotifications();
    const std::optional<DataController::BookList> shelf = DataController::getDataFromDL();
    if (shelf && !shelf->empty()) {
        setSelectedIndex(0);
    }
}

void MainTabViewController::observeNotifications() {
    ThemeColor::onThemeChange(lifetime(), [this] { tabBar().setTintColor(ThemeColor::at("Title")); });
    lifetime().observe(kShowSearchNotification, [this](const ns::Notification& notification) {
        // Through a background queue and back: the search opens on a later turn of the main run
        // loop than the notification.
        auto open = lifetime().bind([this, keyword = notification.object] { showSearch(keyword); });
        ns::dispatchGlobal([open] { ns::dispatchMain(open); });
    });
}

void MainTabViewController::showSearch(const std::any& keyword) {
    const auto& tabs = viewControllers();
    ui::ViewController* shelf = tabs.empty() ? nullptr : firstScreenOf(tabs.front().get());
    ns::log("count {} class is {}", tabs.size(), className(shelf));
    if (tabs.size() >= 4) {
        if (auto* bookshelf = dynamic_cast<BookshelfScreen*>(shelf)) {
            bookshelf->backFromTxtViewController();
            bookshelf->showTabBar();
        }
    }
    setSelectedIndex(kSearchTab);
    if (!keyword.has_value()) {
        return;
    }
    std::shared_ptr<ui::ViewController> results =
        mainStoryboard().instantiate("searchResultTableViewController");
    const std::string simplified = OBCConvertor::getInstance().t2s(keywordText(keyword));
    if (auto* screen = dynamic_cast<SearchResultScreen*>(results.get())) {
        screen->setKeyword(simplified);
    } else if (auto* found = dynamic_cast<SearchResultTableViewController*>(results.get())) {
        found->setKeyword(simplified);
    } else {
        return;
    }
    if (tabs.size() <= kSearchTab) {
        return;
    }
    ui::ViewController* searchScreen = firstScreenOf(tabs[kSearchTab].get());
    if (ui::NavigationController* nav = searchScreen ? searchScreen->navigationController() : nullptr) {
        nav->pushViewController(results, true);
    }
}

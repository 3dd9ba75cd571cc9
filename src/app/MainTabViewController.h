#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TabBarController.h"

// The storyboard's first screen: the tab bar controller that holds the application's tabs. When its
// view loads it becomes the root of the application delegate's window, opens on the bookshelf (tab
// 0) when the shelf holds a book and on tab 2 otherwise, keeps its tab bar in the theme's colour
// and answers "showSearchVC", with which a Spotlight result asks for a keyword search: the search
// opens on tab 3, on a later turn of the main run loop.
//
// Tabs, by index: 0 the bookshelf's navigation stack, 1 the categories (titled "分类" here), 2 the
// rank pager, 3 the search screen's navigation stack (search results are pushed onto it), 4 the
// settings menu's navigation stack.
class MainTabViewController : public ui::TabBarController {
public:
    // What the tab shell asks of the bookshelf screen, the first screen of tab 0.
    class BookshelfScreen {
    public:
        virtual ~BookshelfScreen() = default;
        // Closes a reading screen the shelf presented.
        virtual void backFromTxtViewController() = 0;
        // Makes the tab bars of the tab shell visible again.
        virtual void showTabBar() = 0;
    };

    // What the tab shell asks of the search results screen ("searchResultTableViewController").
    class SearchResultScreen {
    public:
        virtual ~SearchResultScreen() = default;
        // The keyword searched for when the screen's view loads; set before the screen is pushed.
        virtual void setKeyword(const std::string& keyword) = 0;
    };

    static constexpr const char* kShowSearchNotification = "showSearchVC";

    void viewDidLoad() override;

    // The handler of "showSearchVC" once it is back on the main queue: takes the bookshelf back
    // from a reading screen, selects tab 3 and, when `keyword` holds a text, pushes the search
    // results for it in simplified script.
    void showSearch(const std::any& keyword);

private:
    void observeNotifications();
};

// The search screen: hot words and their shuffle, chips by screen, the history file and its
// clearing, and the searches that push the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/DiscoveryScenes.h"
#include "discovery/HotSearchTableViewCell.h"
#include "discovery/HotSearchWords.h"
#include "discovery/SearchHistory.h"
#include "discovery/SearchResultTableViewController.h"
#include "discovery/SearchViewController.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/HUD.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

// Stands in for the results: takes the keyword and sends nothing.
class ResultsStandIn : public SearchResultTableViewController {
public:
    void viewDidLoad() override {}
};

// The search tab with the history file of a fresh home.
class SearchScreen {
public:
    explicit SearchScreen(const std::string& profile = "phone") : ui(profile) {
        registerDiscoveryScenes(mainStoryboard());
        mainStoryboard().registerScene(SearchResultTableViewController::kSceneIdentifier,
                                       [] { return std::make_shared<ResultsStandIn>(); });
        kit::HUD::reset();
        kit::HUD::clearHistory();
    }
    ~SearchScreen() {
        ui.window().setRootViewController(nullptr);
        registerDiscoveryScenes(mainStoryboard());
    }
    SearchViewController& open() {
        screen = std::dynamic_pointer_cast<SearchViewController>(
            mainStoryboard().instantiate(SearchViewController::kSceneIdentifier));
        nav = std::make_shared<ui::NavigationController>(screen);
        ui.show(nav);
        ui.pump();
        return *screen;
    }
    // The keyword of the results on top, or nothing when the search screen is still in front.
    std::optional<std::string> pushedKeyword() {
        auto* results = dynamic_cast<SearchResultTableViewController*>(nav->topViewController());
        return results ? std::optional(results->keyword()) : std::nullopt;
    }
    void back() {
        nav->popViewController(false);
        ui.wait(0.5);
    }
    void searchFor(const std::string& text) {
        screen->mySearchBar->setText(text);
        screen->search();
        ui.wait(0.5);
        back();
    }
    static std::vector<std::string> fileEntries() {
        std::vector<std::string> out;
        if (auto root = ns::readPlistFile(search_history::plistPath())) {
            for (const auto& entry : root->elements()) {
                out.push_back(entry.stringValue());
            }
        }
        return out;
    }

    UiDriver ui;
    std::shared_ptr<SearchViewController> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

void removeHistoryFile() {
    ns::FileManager::defaultManager().removeItem(search_history::plistPath());
}

// The bytes of the damaged history files kept beside the history, which are removed.
std::vector<std::string> takeKeptHistories() {
    const auto& files = ns::FileManager::defaultManager();
    const std::string folder = ns::cachesDirectory();
    const std::string prefix = ns::lastPathComponent(search_history::plistPath()) + ".unreadable-";
    std::vector<std::string> kept;
    for (const std::string& name : files.contentsOfDirectory(folder).value_or(std::vector<std::string>{})) {
        if (name.starts_with(prefix)) {
            const std::string path = ns::appendingPathComponent(folder, name);
            kept.push_back(ns::readFile(path).value_or(""));
            files.removeItem(path);
        }
    }
    return kept;
}

}  // namespace

TEST(HotSearchWords, NinetyFourWordsWithFourPenNamesInTheirPlaces) {
    const auto& words = hot_search_words::builtIn();
    ASSERT_EQ(words.size(), 94u);
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), 87u);
    EXPECT_EQ(words.front(), "法宝");
    EXPECT_EQ(words[11], "热血");
    EXPECT_EQ(words[13], "总裁");
    EXPECT_EQ(words[69], "权谋");
    EXPECT_EQ(words[72], "外文");
    EXPECT_EQ(words.back(), "斗破苍穹");
}

// A seeded shuffle reorders the whole list: a permutation with every repeat kept, new first words.
TEST(HotSearchWords, ShuffleIsAPermutationOfTheWholeList) {
    std::mt19937 engine(20161225);
    hot_search_words::RandomSource seeded = [&engine] { return static_cast<std::uint32_t>(engine()); };
    std::vector<std::string> words = hot_search_words::builtIn();
    hot_search_words::shuffle(words, seeded);
    std::vector<std::string> sorted = words;
    std::vector<std::string> stored = hot_search_words::builtIn();
    std::sort(sorted.begin(), sorted.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(sorted, stored);
    EXPECT_NE(std::vector<std::string>(words.begin(), words.begin() + 12),
              std::vector<std::string>(hot_search_words::builtIn().begin(),
                                       hot_search_words::builtIn().begin() + 12));

    // The walk itself: r mod n picks from the words not placed yet.
    std::vector<std::string> three{"a", "b", "c"};
    std::vector<std::uint32_t> draws{2, 0, 7};
    size_t next = 0;
    hot_search_words::shuffle(three, [&] { return draws[next++]; });
    EXPECT_EQ(three, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(next, 3u);
}

// Chips by screen: the first N words of the current order.
TEST(HotSearchWords, ChipsShownByScreen) {
    struct Case {
        const char* profile;
        int chips;
    };
    const Case cases[] = {{"phone-4", 12}, {"phone-se", 12}, {"phone", 14}, {"phone-plus", 14}, {"pad", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        SearchScreen s(c.profile);
        SearchViewController& screen = s.open();
        auto* row = dynamic_cast<HotSearchTableViewCell*>(screen.tableView().cellForRow({0, 0}));
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->collectionView->numberOfItemsInSection(0), c.chips);
        s.ui.pump();
        auto* first = dynamic_cast<HistoryViewCell*>(row->collectionView->cellForItem({0, 0}));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->keyword(), "法宝");
        EXPECT_EQ(row->data(), screen.arrayKeyWords);
        EXPECT_DOUBLE_EQ(first->frame().height(), HistoryViewCell::kChipHeight);
    }
}

// "换换手气" reorders the screen's list; the chips follow it.
TEST(SearchScreenTest, ShuffleButtonReordersTheChips) {
    SearchScreen s;
    SearchViewController& screen = s.open();
    std::mt19937 engine(7);
    screen.randomSource = [&engine] { return static_cast<std::uint32_t>(engine()); };
    ASSERT_TRUE(s.ui.tapText("换换手气"));
    s.ui.pump();
    EXPECT_NE(*screen.arrayKeyWords, hot_search_words::builtIn());
    auto* row = dynamic_cast<HotSearchTableViewCell*>(screen.tableView().cellForRow({0, 0}));
    ASSERT_NE(row, nullptr);
    auto* first = dynamic_cast<HistoryViewCell*>(row->collectionView->cellForItem({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->keyword(), screen.arrayKeyWords->front());
}

// The history as searches change it, in the list and in the file.
TEST(SearchScreenTest, HistoryKeepsEightNewestFirst) {
    removeHistoryFile();
    SearchScreen s;
    SearchViewController& screen = s.open();
    EXPECT_TRUE(ns::FileManager::defaultManager().exists(search_history::plistPath()));
    for (int i = 1; i <= 9; ++i) {
        s.searchFor("词" + std::to_string(i));
    }
    std::vector<std::string> expected{"词9", "词8", "词7", "词6", "词5", "词4", "词3", "词2"};
    EXPECT_EQ(screen.arrayHistorySearchs, expected);
    EXPECT_EQ(SearchScreen::fileEntries(), expected);

    // A repeated keyword moves up without a second copy; spaces are searched as typed.
    s.searchFor("词5");
    s.searchFor("  ");
    expected = {"  ", "词5", "词9", "词8", "词7", "词6", "词4", "词3"};
    EXPECT_EQ(SearchScreen::fileEntries(), expected);

    // An empty bar: the message, and nothing else.
    for (const std::optional<std::string>& empty :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        screen.mySearchBar->setText(empty);
        screen.search();
        s.ui.pump();
        ASSERT_TRUE(kit::HUD::current().has_value());
        EXPECT_EQ(kit::HUD::current()->text, "写点什么吧...");
        EXPECT_NE(kit::HUD::current()->mask, kit::HUDMask::None);
        EXPECT_FALSE(s.pushedKeyword());
        EXPECT_EQ(SearchScreen::fileEntries(), expected);
    }
}

// Typing into the bar and the keyboard's search key, a history row and a chip all search their text.
TEST(SearchScreenTest, TypedTappedAndChosenTextsSearch) {
    removeHistoryFile();
    SearchScreen s;
    SearchViewController& screen = s.open();
    ASSERT_TRUE(s.ui.tapText("请输入书名/关键词或作者"));
    EXPECT_TRUE(screen.mySearchBar->showsCancelButton());
    EXPECT_EQ(screen.mySearchBar->cancelButton().currentTitle(), "取消");
    ASSERT_TRUE(s.ui.type("修真"));
    ASSERT_TRUE(s.ui.key("return"));
    s.ui.wait(0.5);
    EXPECT_EQ(s.pushedKeyword(), "修真");
    s.back();

    ASSERT_TRUE(s.ui.tapText("法宝"));
    s.ui.wait(0.5);
    EXPECT_EQ(s.pushedKeyword(), "法宝");
    s.back();

    screen.tableView().reloadData();
    s.ui.pump();
    ASSERT_TRUE(s.ui.tapText("修真"));
    s.ui.wait(0.5);
    EXPECT_EQ(s.pushedKeyword(), "修真");
    s.back();
    EXPECT_EQ(SearchScreen::fileEntries(), (std::vector<std::string>{"修真", "法宝"}));

    screen.keyWordButtonChoose(std::string());
    s.ui.pump();
    EXPECT_FALSE(s.pushedKeyword());
}

// A history file whose root is not a list reads as no history and is kept aside with its bytes, as
// the settings file is; the next search starts a new file. A file damaged while the screen is open
// is kept aside by the search's write.
TEST(SearchScreenTest, ADamagedHistoryFileIsKeptAsideAndTheNextSearchStartsANewOne) {
    const struct Case {
        const char* what;
        std::string bytes;
        bool whileOpen;
    } cases[] = {
        {"a dictionary", "<plist><dict><key>x</key><string>y</string></dict></plist>", false},
        {"a string", "<plist><string>斗破苍穹</string></plist>", false},
        {"cut short", "<plist><array><string>斗破", false},
        {"damaged while the screen is open", "<plist><dict/></plist>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        takeKeptHistories();
        removeHistoryFile();
        if (!c.whileOpen) {
            ASSERT_TRUE(ns::writeFileAtomically(search_history::plistPath(), c.bytes));
        }
        SearchScreen s;
        SearchViewController& screen = s.open();
        EXPECT_TRUE(screen.arrayHistorySearchs.empty());
        EXPECT_EQ(screen.tableView().numberOfRowsInSection(1), 0);
        if (c.whileOpen) {
            ASSERT_TRUE(ns::writeFileAtomically(search_history::plistPath(), c.bytes));
        }
        s.searchFor("斗破苍穹");
        EXPECT_EQ(SearchScreen::fileEntries(), (std::vector<std::string>{"斗破苍穹"}));
        EXPECT_EQ(takeKeptHistories(), std::vector<std::string>{c.bytes});
    }
}

// Section 1 has no header, footer or rows while the history is empty; clearing asks first.
TEST(SearchScreenTest, ClearingTheHistoryThroughTheSheet) {
    removeHistoryFile();
    SearchScreen s;
    SearchViewController& screen = s.open();
    ui::TableView& table = screen.tableView();
    EXPECT_EQ(screen.viewForHeader(table, 1), nullptr);
    EXPECT_EQ(screen.viewForFooter(table, 1), nullptr);
    EXPECT_EQ(s.ui.findText("清除搜索历史"), std::nullopt);
    s.searchFor("武动乾坤");
    table.reloadData();
    s.ui.pump();
    EXPECT_NE(screen.viewForHeader(table, 1), nullptr);
    EXPECT_EQ(screen.heightForFooter(table, 1), 30);

    // Cancel keeps everything.
    ASSERT_TRUE(s.ui.tapText("清除搜索历史"));
    s.ui.wait(0.5);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(ui::ActionSheet::visibleSheets()[0]->title(), "清除搜索历史提示");
    ASSERT_TRUE(s.ui.tapText("取消"));
    s.ui.wait(0.5);
    EXPECT_EQ(SearchScreen::fileEntries(), (std::vector<std::string>{"武动乾坤"}));

    ASSERT_TRUE(s.ui.tapText("清除搜索历史"));
    s.ui.wait(0.5);
    ASSERT_TRUE(s.ui.tapText("清除所有搜索历史"));
    s.ui.wait(0.5);
    EXPECT_TRUE(screen.arrayHistorySearchs.empty());
    EXPECT_TRUE(SearchScreen::fileEntries().empty());
    EXPECT_TRUE(ns::FileManager::defaultManager().exists(search_history::plistPath()));
    EXPECT_EQ(screen.mySearchBar->text(), std::optional<std::string>(""));
    EXPECT_EQ(table.numberOfRowsInSection(1), 0);
}

// Chips are drawn in the theme's "Title" colour with round ends, and follow a theme change.
TEST(SearchScreenTest, ChipsDrawRoundEndsInTheTitleColour) {
    SearchScreen s;
    s.open();
    auto chip = HistoryViewCell::make();
    chip->setKeyword("斗破苍穹");
    chip->setFrame({0, 0, chip->sizeForCell().width, chip->sizeForCell().height});
    chip->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(chip->layer().cornerRadius(), 17.5);
    auto check = [&] {
        const gfx::Color title = ThemeColor::colorNamed(std::nullopt, "Title");
        gfx::ImagePtr image = s.ui.render(*chip);
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {8, 17.5}), title, 0.05));
        EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(image, {chip->frame().width() / 2, 3}), title, 0.05));
        // The corners are outside the round ends.
        EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(image, {1, 1}), title, 0.2));
        EXPECT_FALSE(UiDriver::near(UiDriver::pixelAt(image, {chip->frame().width() - 1, 34}), title, 0.2));
    };
    check();
    const auto before = ns::UserDefaults::standard().stringForKey(ThemeColor::kThemeSaveKey);
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, ThemeColor::themeNames()[5]);
    ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
    s.ui.pump();
    check();
    ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey,
                                           before.value_or(ThemeColor::themeNames()[0]));
}

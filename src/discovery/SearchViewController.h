#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/HotSearchTableViewCell.h"
#include "discovery/HotSearchWords.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableViewController.h"

// The search screen ("searchViewController", the first screen of the search tab): a search bar in
// the navigation bar, the hot words as chips (reshuffled by "换换手气") and the search history.
// Every search puts its keyword at the top of the history and pushes the results for it.
class SearchViewController : public ui::TableViewController,
                             public ui::SearchBarDelegate,
                             public ui::ActionSheetDelegate,
                             public HotSearchWordDelegate {
public:
    static constexpr const char* kSceneIdentifier = "searchViewController";
    static constexpr const char* kEmptySearchMessage = "写点什么吧...";

    SearchViewController();

    ui::SearchBarPtr mySearchBar;
    // The hot words, built once per screen from the stored order and shuffled in place; the hot-word
    // row shows this same list.
    std::shared_ptr<std::vector<std::string>> arrayKeyWords;
    std::vector<std::string> arrayHistorySearchs;
    std::string historyPlistPath;
    // Where the shuffle draws its numbers.
    hot_search_words::RandomSource randomSource = hot_search_words::systemRandom();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The one search: the bar's text goes to the top of the history and its results are pushed.
    void search();
    void searchkeyWord(const std::string& word) override;
    bool textFieldShouldReturn();
    void keyWordButtonChoose(const std::optional<std::string>& keyword);
    void huanHuanHotSearchKeyWord();
    // Asks before clearing the history; clealHistory clears it.
    void clearHistoryKeyWord();
    void clealHistory();

    // Table.
    int numberOfSections(ui::TableView& table) override;
    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& table, int section) override;
    std::optional<double> heightForFooter(ui::TableView& table, int section) override;
    ui::ViewPtr viewForHeader(ui::TableView& table, int section) override;
    ui::ViewPtr viewForFooter(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;

    // Search bar.
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar& bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& bar) override;

    // Clearing sheet.
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int buttonIndex) override;

private:
    void readHistory();
    void writeHistory();
    void applyTheme();
    // A touch-up-inside on the button calls `action` while the screen lives.
    void onTap(ui::Button& button, void (SearchViewController::*action)());
};

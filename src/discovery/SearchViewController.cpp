/*
 * Runs the search tab's first screen: a search bar in the navigation bar over a two-section table
 * of hot words and past searches. Every way of searching, whether the keyboard, the bar's button,
 * a hot-word chip or a history row, first puts its text into the bar and then calls search. search
 * reads the bar, records the keyword, writes the history file and pushes a results screen with the
 * keyword set. The history list is read from its file when the view loads and again before each
 * appearance. It is written after every search and every clear, and the table's section 1 shows
 * it. The hot-word list is a shared vector handed to the chip cell, so shuffling it in place and
 * reloading reorders the chips.
 */
#include "discovery/SearchViewController.h"

#include "core/MainStoryboard.h"
#include "core/ThemeColor.h"
#include "discovery/DiscoveryStyle.h"
#include "discovery/SearchHistory.h"
#include "discovery/SearchResultTableViewController.h"
#include "platform/foundation/Log.h"
#include "platform/gfx/Font.h"
#include "platform/kit/HUD.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

using discovery_style::zhunYuan;

// Dark gray tints the bar and colors the history text, mid gray is for the hot-words header, and
// light gray is for separators and the clear button.
const gfx::Color kDarkGray = gfx::Color::gray(1.0 / 3);
const gfx::Color kGray = gfx::Color::gray(0.5);
const gfx::Color kLightGray = gfx::Color::gray(2.0 / 3);

// The hot-word row is 135 points tall on a pad and 175 elsewhere.
bool isPad() {
    return ui::Device::current().userInterfaceIdiom() == ns::Idiom::Pad;
}

}  // namespace

SearchViewController::SearchViewController() = default;

void SearchViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SearchViewController>(sharedFromThis());
    // The title view spans the full screen width, and the bar inside it starts 15 points in and is
    // 45 points narrower than the screen.
    const double width = ui::Screen::main().bounds().width();
    // The scene's title; the bar shows the search bar in its place.
    setTitle("搜索");
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setTintColor(gfx::Color::white());
    }
    applyTheme();

    auto titleView = std::make_shared<ui::View>(gfx::Rect{0, 0, width, 44});
    titleView->setBackgroundColor(gfx::Color::clear());
    mySearchBar = std::make_shared<ui::SearchBar>(gfx::Rect{15, 0, width - 45, 44});
    // A clear bar: its background view goes.
    if (!mySearchBar->subviews().empty() && !mySearchBar->subviews()[0]->subviews().empty()) {
        mySearchBar->subviews()[0]->subviews()[0]->removeFromSuperview();
    }
    mySearchBar->setBackgroundColor(gfx::Color::clear());
    mySearchBar->setTintColor(kDarkGray);
    mySearchBar->setPlaceholder("请输入书名/关键词或作者");
    mySearchBar->delegate = self;
    titleView->addSubview(mySearchBar);
    navigationItem().setTitleView(titleView);

    // The list is built only when none exists yet, so the screen keeps its shuffled order if the
    // view loads again.
    if (!arrayKeyWords) {
        arrayKeyWords = std::make_shared<std::vector<std::string>>(hot_search_words::builtIn());
    }
    ThemeColor::onThemeChange(lifetime(), [this] { applyTheme(); });
    historyPlistPath = search_history::plistPath();
    // A missing or unreadable file gives an empty history here. viewWillAppear reads it again and
    // rewrites an unreadable one.
    arrayHistorySearchs = search_history::read(historyPlistPath).value_or(std::vector<std::string>{});

    ui::TableView& table = tableView();
    table.setSeparatorColor(kLightGray);
    // No empty lines below a short history.
    table.setTableFooterView(std::make_shared<ui::View>());
    table.registerCell(HotSearchTableViewCell::kReuseIdentifier,
                       [] { return HotSearchTableViewCell::make(); });
    table.registerCell("searchHistoryTableViewCell", [] {
        return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                   "searchHistoryTableViewCell");
    });
}

void SearchViewController::applyTheme() {
    discovery_style::themeNavigationBar(*this);
    view()->setBackgroundColor(ThemeColor::at("comicCellBG"));
}

void SearchViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    readHistory();
    tableView().reloadData();
}

void SearchViewController::readHistory() {
    historyPlistPath = search_history::plistPath();
    if (std::optional<std::vector<std::string>> stored = search_history::read(historyPlistPath)) {
        arrayHistorySearchs = std::move(*stored);
        return;
    }
    // When the file can't be read, the empty list is written so that a readable file exists from
    // then on.
    arrayHistorySearchs.clear();
    writeHistory();
}

void SearchViewController::writeHistory() {
    // A failed write is only logged; the in-memory history stays as it is and is shown.
    if (!search_history::write(historyPlistPath, arrayHistorySearchs)) {
        ns::log("search history not written: {}", historyPlistPath);
    }
}

void SearchViewController::search() {
    const std::optional<std::string> text = mySearchBar ? mySearchBar->text() : std::nullopt;
    // A missing bar, no text or empty text shows the HUD, and nothing is recorded or pushed.
    if (!text || text->empty()) {
        kit::HUD::showMessage(kit::HUDKind::Error, kEmptySearchMessage, 1.0, kit::HUDMask::Clear);
        return;
    }
    view()->endEditing(true);
    // An unreadable file was kept aside when it was read; this write starts a new one.
    search_history::record(arrayHistorySearchs, *text);
    writeHistory();
    // If the scene is not a results screen, no keyword is set; it is still pushed when a
    // navigation controller exists.
    std::shared_ptr<ui::ViewController> results =
        mainStoryboard().instantiate(SearchResultTableViewController::kSceneIdentifier);
    if (auto* screen = dynamic_cast<SearchResultTableViewController*>(results.get())) {
        // The keyword is set before the push because the results screen reads it for its title and
        // first search when its view loads.
        screen->setKeyword(*text);
    }
    if (ui::NavigationController* nav = navigationController(); nav && results) {
        nav->pushViewController(results, true);
    }
}

void SearchViewController::searchkeyWord(const std::string& word) {
    // The text goes into the bar first because search reads only the bar.
    mySearchBar->setText(word);
    search();
}

bool SearchViewController::textFieldShouldReturn() {
    search();
    return true;
}

void SearchViewController::keyWordButtonChoose(const std::optional<std::string>& keyword) {
    // A chip with no text, or with empty text, does nothing.
    if (!keyword || keyword->empty()) {
        return;
    }
    mySearchBar->setText(*keyword);
    search();
}

void SearchViewController::huanHuanHotSearchKeyWord() {
    // The shuffle changes the shared vector the chip cell holds, so the reload shows the new
    // order.
    hot_search_words::shuffle(*arrayKeyWords, randomSource);
    tableView().reloadData();
}

void SearchViewController::clearHistoryKeyWord() {
    mySearchBar->resignFirstResponder();
    // The sheet has a cancel button and one button that clears everything; the answer comes back
    // in actionSheetDidDismissWithButtonIndex.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "清除搜索历史提示", std::static_pointer_cast<SearchViewController>(sharedFromThis()), "取消",
        "清除所有搜索历史");
    ui::NavigationController* nav = navigationController();
    sheet->showInView(nav ? nav->view().get() : view().get());
}

void SearchViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet&, int buttonIndex) {
    // Only button index 0 clears; every other index leaves the history as it is.
    if (buttonIndex == 0) {
        clealHistory();
    }
}

void SearchViewController::clealHistory() {
    // The bar's text is emptied too, and the empty list is written at once. After the reload,
    // section 1 has no rows, no header and no clearing footer.
    mySearchBar->setText(std::string());
    arrayHistorySearchs.clear();
    writeHistory();
    tableView().reloadData();
    view()->endEditing(true);
}

void SearchViewController::onTap(ui::Button& button, void (SearchViewController::*action)()) {
    // The action runs only while the screen's lifetime lasts.
    button.addAction(lifetime().bind([this, action](ui::Control&) { (this->*action)(); }),
                     ui::ControlEventTouchUpInside, sharedFromThis());
}

int SearchViewController::numberOfSections(ui::TableView&) {
    return 2;
}

int SearchViewController::numberOfRows(ui::TableView&, int section) {
    // Section 0 always has one row, the hot-word cell; section 1 has one row per past search.
    return section == 0 ? 1 : static_cast<int>(arrayHistorySearchs.size());
}

std::optional<double> SearchViewController::heightForRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        return isPad() ? 135 : 175;
    }
    return 44;
}

std::optional<double> SearchViewController::heightForHeader(ui::TableView&, int section) {
    return section == 0 ? 45 : 25;
}

std::optional<double> SearchViewController::heightForFooter(ui::TableView&, int section) {
    // Section 0, and a section 1 with no history, get a near-zero footer height.
    return section == 1 && !arrayHistorySearchs.empty() ? 30 : 0.001;
}

ui::ViewPtr SearchViewController::viewForHeader(ui::TableView& table, int section) {
    const double width = table.bounds().width();
    if (section == 0) {
        // This view is 15 points tall, but the label and button below sit at y 20, inside the
        // 45-point header height that heightForHeader gives.
        auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, width, 15});
        header->setBackgroundColor(ThemeColor::at("comicCellBG"));
        auto label = std::make_shared<ui::Label>(gfx::Rect{20, 20, width - 100, 25});
        label->setText("搜索热词");
        label->setFont(zhunYuan(13));
        label->setTextColor(kGray);
        header->addSubview(label);
        auto shuffle =
            std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect{width - 75, 20, 60, 25});
        shuffle->setTitle("换换手气");
        shuffle->setTitleColor(kGray);
        shuffle->titleLabel().setFont(zhunYuan(13));
        shuffle->layer().setCornerRadius(5);
        shuffle->setClipsToBounds(true);
        onTap(*shuffle, &SearchViewController::huanHuanHotSearchKeyWord);
        header->addSubview(shuffle);
        return header;
    }
    if (arrayHistorySearchs.empty()) {
        // An empty history shows no header, matching its near-zero footer.
        return nullptr;
    }
    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, width, 25});
    auto label = std::make_shared<ui::Label>(gfx::Rect{20, 0, width - 20, 25});
    label->setText("搜索历史");
    label->setFont(zhunYuan(13));
    label->setTextColor(kDarkGray);
    label->setBackgroundColor(gfx::Color::clear());
    header->addSubview(label);
    return header;
}

ui::ViewPtr SearchViewController::viewForFooter(ui::TableView& table, int section) {
    if (section != 1 || arrayHistorySearchs.empty()) {
        return nullptr;
    }
    const double width = table.bounds().width();
    auto footer = std::make_shared<ui::View>(gfx::Rect{0, 0, width, 30});
    auto clear = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect{0, 0, 150, 30});
    clear->setTitle("清除搜索历史");
    clear->setTitleColor(kLightGray);
    clear->titleLabel().setFont(zhunYuan(14));
    // The button is centered in the 30-point footer whatever the table's width.
    clear->setCenter({width / 2, 15});
    onTap(*clear, &SearchViewController::clearHistoryKeyWord);
    footer->addSubview(clear);
    return footer;
}

ui::TableViewCellPtr SearchViewController::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<HotSearchTableViewCell>(
            table.dequeueReusableCell(HotSearchTableViewCell::kReuseIdentifier, indexPath));
        // Each dequeued hot-word cell gets this screen as its delegate and the same shared list,
        // so chip taps come back to searchkeyWord or keyWordButtonChoose.
        cell->delegate = std::static_pointer_cast<SearchViewController>(sharedFromThis());
        cell->setData(arrayKeyWords);
        cell->selectionStyle = ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    ui::TableViewCellPtr cell = table.dequeueReusableCell("searchHistoryTableViewCell", indexPath);
    // The bounds check leaves a reused cell's old text in place when the row is past the history.
    if (indexPath.row < static_cast<int>(arrayHistorySearchs.size())) {
        cell->textLabel().setText(arrayHistorySearchs[static_cast<size_t>(indexPath.row)]);
    }
    cell->textLabel().setFont(zhunYuan(13));
    cell->textLabel().setTextColor(kDarkGray);
    return cell;
}

void SearchViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // Only history rows start a search; the hot-word row is handled by its own chips.
    if (indexPath.section == 1 && indexPath.row < static_cast<int>(arrayHistorySearchs.size())) {
        mySearchBar->setText(arrayHistorySearchs[static_cast<size_t>(indexPath.row)]);
        search();
    }
}

void SearchViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    mySearchBar->resignFirstResponder();
}

void SearchViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    view()->endEditing(true);
}

void SearchViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    // An empty bar does nothing here, while textFieldShouldReturn calls search, which shows the
    // empty-search HUD.
    if (bar.text() && !bar.text()->empty()) {
        search();
    }
}

void SearchViewController::searchBarTextDidBeginEditing(ui::SearchBar& bar) {
    // The cancel button is shown and restyled in white each time editing begins.
    bar.setShowsCancelButton(true, true);
    bar.cancelButton().setTitle("取消");
    bar.cancelButton().setTintColor(gfx::Color::white());
    bar.cancelButton().setTitleColor(gfx::Color::white());
}

void SearchViewController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
    view()->endEditing(true);
    bar.resignFirstResponder();
    // Hiding the cancel button undoes searchBarTextDidBeginEditing; the bar's text is kept.
    bar.setShowsCancelButton(false, true);
}

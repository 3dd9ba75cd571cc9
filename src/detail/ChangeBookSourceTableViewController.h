#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ChangeSourceOpening.h"
#include "platform/kit/HUDView.h"
#include "platform/net/RequestOperation.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"
#include "sources/download/ChangeBookSourceDelegate.h"

// A row of the change-of-source list (prototype "bookSource"): one label.
class BookSourcesTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bookSource";

    BookSourcesTableViewCell();

    ui::Label* sourceLabel = nullptr;

    void layoutSubviews() override;
};

// The other sites that carry the chapter on screen of a first-service book. It asks the service
// for the book's catalogue (to find the book's own entry for the chapter, the recommended site) and
// for the other sites, and lists: the site in use (when known), the recommended site in red and the
// others, those already tried in light grey. A choice goes back to the reading screen at once for a
// book read online, or after the chapter's file was fetched again from that site for a shelf book.
class ChangeBookSourceTableViewController : public ui::TableViewController,
                                            public ChangeSourceListScreen,
                                            public ChangeBookSourceDelegate {
public:
    static constexpr const char* kLoadingText = "加载书籍源列表...";
    static constexpr double kRowHeight = 48;

    ChangeBookSourceTableViewController();
    ~ChangeBookSourceTableViewController() override;

    // Opening values (see ChangeSourceOpening).
    std::weak_ptr<ChangeSourceLookBookDelegate> delegate;
    std::shared_ptr<BookModel> bookModel;
    std::int32_t contentType = 0;
    std::string current_ChaptetName;
    std::int64_t current_Chapter = 0;
    bool isHaveBookSourceRecored = false;
    std::optional<ns::Value> current_ChapterDic;
    void setOpening(const ChangeSourceOpening& opening) override;

    // The candidates: index 0 the recommended entry, then the other sites in answer order.
    std::vector<ns::Value> changSourceArry;
    // The book's catalogue from its detail answer.
    ns::Value bookDetailSubDict;
    std::optional<ns::Value> bestBookSourceDic;
    std::string sourceChapterIndex;
    // The loading bubble over the list while the candidates load.
    std::shared_ptr<kit::HUDView> hud;
    // Whether a choice is on its way (further taps are ignored until the list closes).
    bool isChoicePending() const { return m_choicePending; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void requestOtherSourceList(const std::string& chapterUrl,
                                const std::string& gid,
                                const std::string& cid,
                                const std::string& chapterIndex);
    bool isChoosedSourceUrl(const std::optional<std::string>& domain) const;
    // The host of an "http://" address, or nothing.
    static std::optional<std::string> getHostUrl(const std::optional<std::string>& url);
    // A site's host name: "domain", or "domian" where "domain" is missing.
    static const ns::Value& domainOf(const ns::Value& site);
    void addLoadingView();
    void stopLoadingView();
    void closeViewCotroller();
    void dismissView();

    void bookDownLoadSuccess(const ns::Value& bookDic) override;

    int numberOfSections(ui::TableView& table) override;
    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& table, int section) override;
    ui::ViewPtr viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

private:
    bool isCurrentSection(int section) const { return isHaveBookSourceRecored && section == 0; }
    void detailAnswered(const std::optional<ns::Value>& result, const std::string& gid);
    void sitesAnswered(const std::optional<ns::Value>& result);
    void stopObservingPageDidFinish();

    bool m_choicePending = false;
    // The reading screen's "page shown" after a choice, which closes the list.
    ns::ObserverToken m_pageDidFinish;
};

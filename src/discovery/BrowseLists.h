#pragma once

#include <cstdint>
#include <string>

#include "discovery/BrowseListViewController.h"

// The browsing lists by their scenes: each is the one paged list configured by its kind.
namespace browse_lists {

BrowseListKind hotSearchChart();  // "热搜榜", chart "rsb"
BrowseListKind finishedChart();   // "完结榜", chart "rsqb"
BrowseListKind maleRanking();     // "男频榜"
BrowseListKind femaleRanking();   // "女频榜"
BrowseListKind zhuiShuCategory();
BrowseListKind souGouCategory();
BrowseListKind leiDianCategory();
BrowseListKind yiSouCategory();

}  // namespace browse_lists

// The rank pager's four tabs. The class of the hot-search chart is RankTableViewController and
// that of the completed chart HotSearchTableViewController: the pager asks for them by those scenes.
class RankTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "rankTableViewController";
    RankTableViewController() : BrowseListViewController(browse_lists::hotSearchChart()) {}
};

class HotSearchTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "hotSearchTableViewController";
    HotSearchTableViewController() : BrowseListViewController(browse_lists::finishedChart()) {}
};

class ManRankTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "manRankTableViewController";
    ManRankTableViewController() : BrowseListViewController(browse_lists::maleRanking()) {}
};

class WoManRanlTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "woManRanlTableViewController";
    WoManRanlTableViewController() : BrowseListViewController(browse_lists::femaleRanking()) {}
};

// A category of source 5, of the male (cateSource 0) or the female side.
class ZhuiShuCateListTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "zhuiShuCateListTableViewController";
    ZhuiShuCateListTableViewController() : BrowseListViewController(browse_lists::zhuiShuCategory()) {}
    void setCateName(std::string name) { setCategory(std::move(name)); }
};

// A category of source 3, asked as a keyword.
class SouGouCateListTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "souGouCateListTableViewController";
    SouGouCateListTableViewController() : BrowseListViewController(browse_lists::souGouCategory()) {}
    void setKeyWord(std::string word) { setCategory(std::move(word)); }
};

// A category of source 6 (isLeiDianSource) or of source 4.
class BookInfoTableViewController : public BrowseListViewController {
public:
    static constexpr const char* kSceneIdentifier = "bookInfoTableViewController";
    BookInfoTableViewController() : BrowseListViewController(browse_lists::yiSouCategory()) {}
    void setCateWord(std::string word) { setCategory(std::move(word)); }
    bool isLeiDianSource() const { return kind().source == 6; }
    void setIsLeiDianSource(bool leiDian) {
        configure(leiDian ? browse_lists::leiDianCategory() : browse_lists::yiSouCategory());
    }
};

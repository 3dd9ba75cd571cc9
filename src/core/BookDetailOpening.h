#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace ui {
class NavigationController;
}

// The opening properties of the per-source detail screens: every list that opens a book's detail
// screen sets those its source uses before it pushes the screen. The scenes are
// "souGouDetailCollectionViewController" (bookId, bookMd, bookName, bookInfoDic),
// "yiSouDetailCollectionViewController" (bookGID, bookName, bookInfoDic),
// "zhuiShuDetailCollectionViewController" (bookTocID, bookName) and
// "leiDianDetailCollectionViewController" (bookLeiDianID, bookName).
struct BookDetailOpening {
    std::optional<std::string> bookId = std::nullopt;
    std::optional<std::string> bookMd = std::nullopt;
    std::optional<std::string> bookGID = std::nullopt;
    std::optional<std::string> bookTocID = std::nullopt;
    std::optional<std::string> bookLeiDianID = std::nullopt;
    std::optional<std::string> bookName = std::nullopt;
    // The list row's whole dictionary (sources 3 and 4).
    std::optional<ns::Value> bookInfoDic = std::nullopt;
};

// What a detail screen offers the lists that open it.
class BookDetailScreen {
public:
    virtual ~BookDetailScreen() = default;
    // Sets the opening properties that are present; called before the view loads.
    virtual void setOpening(const BookDetailOpening& opening) = 0;
};

// Makes the detail screen of `scene` from the main storyboard, hands it the opening and pushes it,
// animated, on `navigation`. False (nothing pushed) when the scene or the navigation is missing.
bool pushBookDetail(ui::NavigationController* navigation,
                    const std::string& scene,
                    const BookDetailOpening& opening);

#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the chapter list (prototype "chapterCell"): the current-chapter marker at the left edge
// and the chapter's title. The outlets are owned by the content view.
class ChapterListCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "chapterCell";

    explicit ChapterListCell(const std::string& reuseIdentifier = kReuseIdentifier);

    ui::Label* flagLabel = nullptr;
    ui::Label* chapterContentLabel = nullptr;

    void layoutSubviews() override;

    static constexpr double kMarkerWidth = 4;
};

// A row of the bookmark list (prototype "CellBookmark"): the chapter name and the percentage on
// the first line, the excerpt of the page below.
class BookMarkListCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CellBookmark";

    explicit BookMarkListCell(const std::string& reuseIdentifier = kReuseIdentifier);

    ui::Label* bookMarkLabel = nullptr;
    ui::Label* bookMarkPercentage = nullptr;
    ui::Label* bookMarkContentLabel = nullptr;

    void layoutSubviews() override;
};

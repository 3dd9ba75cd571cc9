#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "reader/E_Mark.h"

class BookModel;

// What an owner tells the drawer about the book; the drawer passes it on to its list panel, which
// keeps it for the owner without reading it.
struct E_BookDetails {
    std::vector<ns::Value> bookCellDetail;
    std::shared_ptr<BookModel> markBookModel;
    std::int32_t currentChapter = 0;
    bool isLocalChapter = false;
    std::string bookName;
    std::string bookAuthor;
    std::string bookPath;
};

// What the list panel reports to its drawer.
class E_ListViewDelegate {
public:
    virtual ~E_ListViewDelegate() = default;
    virtual void clickMark(const E_Mark& mark) = 0;
    virtual void clickChapter(std::int64_t row) = 0;
    virtual void removeE_ListView() = 0;
};

// One bookmark row: the chapter and the day in red on top, the marked text below.
class E_MarkTableViewCell : public ui::TableViewCell {
public:
    explicit E_MarkTableViewCell(const std::string& reuseIdentifier);
    std::shared_ptr<ui::Label> chapterLbl;
    std::shared_ptr<ui::Label> timeLbl;
    std::shared_ptr<ui::Label> contentLbl;
};

// One search hit: the chapter in grey, the snippet below, cut in the middle when too long.
class E_SearchTableViewCell : public ui::TableViewCell {
public:
    explicit E_SearchTableViewCell(const std::string& reuseIdentifier);
    std::shared_ptr<ui::Label> chapterLbl;
    std::shared_ptr<ui::Label> contentLbl;
};

// The drawer's list panel: a segmented control switching between the chapter list and the
// bookmark list, the table, and a spare button. A swipe to the left takes the panel away.
class E_ListView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static std::shared_ptr<E_ListView> create(const gfx::Rect& frame);
    explicit E_ListView(const gfx::Rect& frame);

    void segmentAction(ui::SegmentedControl& control);
    void panEListView(ui::PanGestureRecognizer& pan);

    int numberOfRows(ui::TableView& table, int section) override;
    ui::TableViewCellPtr cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    std::weak_ptr<E_ListViewDelegate> delegate;
    std::shared_ptr<ui::TableView> listView;
    std::shared_ptr<ui::SegmentedControl> segmentControl;
    std::shared_ptr<ui::Button> spareButton;

    E_BookDetails book;

    bool isMenu() const { return m_isMenu; }
    bool isMark() const { return m_isMark; }
    std::int64_t dataCount() const { return m_dataCount; }
    const std::vector<E_Mark>& dataSource() const { return m_dataSource; }

    static constexpr double kChapterRowHeight = 50;
    static constexpr double kMarkRowHeight = 100;

private:
    void configListView();
    void configListViewHeader();

    std::shared_ptr<ui::PanGestureRecognizer> m_pan;
    std::int64_t m_dataCount = 0;
    std::vector<E_Mark> m_dataSource;
    double m_panStartX = 0;
    bool m_isMenu = true;
    bool m_isMark = false;
    bool m_isNote = false;
};

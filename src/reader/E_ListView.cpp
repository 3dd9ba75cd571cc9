/*
 * Builds the reader drawer's list panel and its two row cells. create() makes the panel and then
 * lays out the segmented header, the table and the spare button. The segment's value decides which
 * rows the table shows: chapter rows from the shared data source's chapter count, or bookmark rows
 * loaded from the common manager. Row taps and the end of a leftward swipe go to the weak
 * delegate.
 */
#include "reader/E_ListView.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "reader/E_CommonManager.h"
#include "reader/E_ReaderDataSource.h"

namespace {

const gfx::Color kPanelColor = gfx::Color::rgb255(240, 239, 234);
const gfx::Color kRed = gfx::Color::rgb255(233, 64, 64);
constexpr const char* kMenuCell = "menuCell";
constexpr const char* kMarkCell = "markCell";

// Makes a label with the given colour and system font size, adds it to `into` and hands it back so
// the caller can keep it.
std::shared_ptr<ui::Label> label(ui::View& into,
                                 const gfx::Rect& frame,
                                 const gfx::Color& color,
                                 double fontSize) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setTextColor(color);
    l->setFont(gfx::Font::systemFont(fontSize));
    into.addSubview(l);
    return l;
}

// The main screen's width, not the panel's, so cell layouts follow the device size.
double screenWidth() {
    return ui::Screen::main().bounds().width();
}

}  // namespace

E_MarkTableViewCell::E_MarkTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    const double s = screenWidth();
    chapterLbl = label(contentView(), {20, 5, 200, 20}, kRed, 15);
    // The time label's right edge sits at 3s/4 − 15: for a 400-point screen it spans 175 to 285,
    // while the content label below spans 25 to 275.
    timeLbl = label(contentView(), {3 * s / 4 - 125, 5, 110, 20}, kRed, 14);
    timeLbl->setTextAlignment(ui::TextAlignment::Right);
    contentLbl = label(contentView(), {25, 28, 3 * s / 4 - 50, 60}, gfx::Color::black(), 16);
    contentLbl->setNumberOfLines(3);
}

E_SearchTableViewCell::E_SearchTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    const double s = screenWidth();
    chapterLbl = label(contentView(), {20, 5, 200, 20}, gfx::Color::gray(0.5), 15);
    // The snippet spans the screen width less 20 points on each side.
    contentLbl = label(contentView(), {20, 29, s - 40, 24}, gfx::Color::black(), 17);
    contentLbl->setLineBreakMode(ui::LineBreakMode::TruncatingMiddle);
}

// shared_from_this needs an owning shared_ptr, so configListView runs here after make_shared
// rather than in the constructor.
std::shared_ptr<E_ListView> E_ListView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<E_ListView>(frame);
    view->configListView();
    return view;
}

E_ListView::E_ListView(const gfx::Rect& frame) : ui::View(frame) {
    setUserInteractionEnabled(true);
    setBackgroundColor(kPanelColor);
    // The chapter count is read once here and again only when segment 0 is chosen.
    m_dataCount = static_cast<std::int64_t>(E_ReaderDataSource::shareInstance().totalChapter);
    m_pan = std::make_shared<ui::PanGestureRecognizer>();
    // The pan gesture's action calls panEListView with the recogniser cast back to a pan
    // recogniser.
    m_pan->addAction(
        [this](ui::GestureRecognizer& r) { panEListView(static_cast<ui::PanGestureRecognizer&>(r)); });
    addGestureRecognizer(m_pan);
}

void E_ListView::configListView() {
    m_isMenu = true;
    m_isMark = false;
    m_isNote = false;
    configListViewHeader();
    const double w = frame().width();
    const double h = frame().height();
    // The table sits below the 80-point header and leaves 60 points at the bottom for the spare
    // button: for h = 600 the table runs from 80 to 540 and the button from 560 to 580.
    listView = std::make_shared<ui::TableView>(gfx::Rect{0, 80, w, h - 140});
    listView->setBackgroundColor(gfx::Color::clear());
    // The panel serves as both data source and delegate of its own table.
    auto me = std::static_pointer_cast<E_ListView>(shared_from_this());
    listView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(me));
    listView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(me));
    addSubview(listView);

    // A spare button kept for a later use; it has no action.
    spareButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect{70, h - 40, w - 140, 20});
    spareButton->layer().setBorderWidth(1);
    spareButton->layer().setBorderColor(kRed);
    spareButton->layer().setCornerRadius(2);
    spareButton->setTitle("备用按钮");
    spareButton->setTitleColor(kRed);
    spareButton->titleLabel().setFont(gfx::Font::systemFont(16));
    addSubview(spareButton);
}

void E_ListView::configListViewHeader() {
    segmentControl = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"目录", "书签"});
    segmentControl->setFrame({15, 30, bounds().width() - 30, 40});
    segmentControl->setSelectedSegmentIndex(0);
    segmentControl->setTintColor(kRed);
    ui::TextAttributes attributes;
    attributes.font = gfx::Font::systemFont(17);
    segmentControl->setTitleTextAttributes(attributes, ui::ControlStateNormal);
    auto me = std::static_pointer_cast<E_ListView>(shared_from_this());
    // Changing the segment calls segmentAction.
    segmentControl->addTarget(me, &E_ListView::segmentAction, ui::ControlEventValueChanged);
    addSubview(segmentControl);
}

// Segment 1 reloads the bookmarks from the manager each time it is chosen; segment 0 rereads the
// chapter count. Any other index returns without reloading the table.
void E_ListView::segmentAction(ui::SegmentedControl& control) {
    switch (control.selectedSegmentIndex()) {
        case 1:
            m_isMark = true;
            m_isMenu = false;
            m_isNote = false;
            m_dataSource = E_CommonManager::Manager_getMark();
            break;
        case 0:
            m_isMenu = true;
            m_isMark = false;
            m_isNote = false;
            m_dataCount = static_cast<std::int64_t>(E_ReaderDataSource::shareInstance().totalChapter);
            break;
        default:
            return;
    }
    listView->reloadData();
}

// A negative chapter count shows as no rows.
int E_ListView::numberOfRows(ui::TableView&, int) {
    return m_isMark ? static_cast<int>(m_dataSource.size())
                    : static_cast<int>(std::max<std::int64_t>(m_dataCount, 0));
}

std::optional<double> E_ListView::heightForRow(ui::TableView&, const ui::IndexPath&) {
    return m_isMark ? kMarkRowHeight : kChapterRowHeight;
}

// Chapter rows are plain reused cells whose text is the 1-based chapter number, so row 0 reads
// 第1章. Bookmark rows use E_MarkTableViewCell, and a reused cell of another type is replaced by a
// new one.
ui::TableViewCellPtr E_ListView::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    if (!m_isMark) {
        ui::TableViewCellPtr cell = table.dequeueReusableCell(kMenuCell);
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kMenuCell);
        }
        cell->setBackgroundColor(gfx::Color::clear());
        cell->textLabel().setText(ns::format("第%ld章", static_cast<long>(indexPath.row + 1)));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<E_MarkTableViewCell>(table.dequeueReusableCell(kMarkCell));
    if (!cell) {
        cell = std::make_shared<E_MarkTableViewCell>(kMarkCell);
    }
    cell->setBackgroundColor(gfx::Color::clear());
    const E_Mark& mark = m_dataSource[static_cast<std::size_t>(indexPath.row)];
    cell->chapterLbl->setText("第" + mark.markChapter + "章");
    cell->timeLbl->setText(mark.markTime);
    cell->contentLbl->setText(mark.markContent);
    return cell;
}

// Nothing happens once the delegate is gone. A bookmark tap passes the mark only for rows inside
// the list. A chapter tap passes the 0-based row.
void E_ListView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    auto d = delegate.lock();
    if (!d) {
        return;
    }
    if (m_isMark) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        if (row < m_dataSource.size()) {
            d->clickMark(m_dataSource[row]);
        }
        return;
    }
    d->clickChapter(indexPath.row);
}

// Changed moves the panel by the drag but never to the right of x = 0. Ended leaves an unmoved
// panel where it is; otherwise it slides the panel fully off to the left and then asks the
// delegate to remove it.
void E_ListView::panEListView(ui::PanGestureRecognizer& pan) {
    const double x = pan.locationInView(this).x;
    switch (pan.state()) {
        case ui::GestureState::Began:
            m_panStartX = x;
            break;
        case ui::GestureState::Changed: {
            gfx::Rect f = frame();
            f.origin.x = std::min(0.0, x - m_panStartX + f.x());
            setFrame(f);
            break;
        }
        case ui::GestureState::Ended: {
            const gfx::Rect f = frame();
            if (f.x() >= 0) {
                break;
            }
            const double w = f.width();
            // The time scales with the distance still to travel: w = 300 and x = −60 give 240 /
            // 300 × 0.25 = 0.2 seconds.
            const float duration = static_cast<float>((w + f.x()) / w * 0.25);
            // The completion holds only a weak reference, so the finished slide does not keep a
            // panel alive that has already been released.
            std::weak_ptr<E_ListView> weak = std::static_pointer_cast<E_ListView>(shared_from_this());
            ui::View::animate(
                duration,
                [this, f, w] {
                    setFrame({-w, 0, w, f.height()});
                },
                [weak](bool) {
                    if (auto self = weak.lock()) {
                        if (auto d = self->delegate.lock()) {
                            d->removeE_ListView();
                        }
                    }
                });
            break;
        }
        default:
            break;
    }
}

/*
 * Builds the shelf's book cells in a grid form and a list form, and the header that holds the form
 * switch and the edit button. shelfProgressQuotient checks a five-element download report against
 * a book and turns it into a fraction clamped to [0, 1], and shelfProgressPercentText formats that
 * fraction. ShelfBookCell creates the cover, progress overlay, ribbon and edit layer that both
 * cell forms share. Each subclass positions them in layoutSubviews, and subscribe, called from
 * make after construction, ties the theme and download observers to the cell's lifetime.
 * CollectionReusableView::make registers its observers in the same way, once its shared pointer
 * exists.
 */
#include "shelf/ShelfCells.h"

#include <cmath>

#include "core/AppSession.h"
#include "core/ImageSet.h"
#include "core/SettingsKeys.h"
#include "core/ThemeColor.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/kit/ButtonStyle.h"
#include "platform/ui/Screen.h"
#include "sources/download/DownloadNotifications.h"

namespace {

constexpr const char* kCellFont = "FZZhunYuan-M02S";
constexpr const char* kOrientationNotification = "UIApplicationDidChangeStatusBarOrientationNotification";

gfx::Font cellFont(double size) {
    // Falls back to the system font when the named font is not available.
    return gfx::Font::named(kCellFont, size).value_or(gfx::Font::systemFont(size));
}

bool shelfInFront() {
    // Progress is shown only when an app state exists and its session's current view is the shelf.
    AppState* state = AppState::current();
    return state && state->session().currentviewType() == ViewType::Shelf;
}

std::shared_ptr<ui::Label> addLabel(ui::View& parent) {
    auto label = std::make_shared<ui::Label>();
    parent.addSubview(label);
    return label;
}

}  // namespace

std::optional<float> shelfProgressQuotient(const ns::Value& object, const BookModel& book) {
    // The report reads [name, author, source, done, count], and any other shape is ignored.
    if (!object.isArray() || object.count() != 5) {
        return std::nullopt;
    }
    const std::string* name = object[0].asString();
    const std::string* author = object[1].asString();
    const std::string* source = object[2].asString();
    if (!name || !author || !source || *name != book.bookName || *author != book.BookAuthor ||
        *source != ns::format("%zd", book.bookSource)) {
        return std::nullopt;
    }
    const float count = object[4].floatValue();
    // A report without chapters says nothing about progress; one past the count reads as done.
    if (!(count > 0)) {
        return std::nullopt;
    }
    // Example: done 30 of count 120 gives 0.25; done 121 of 120 gives about 1.008, which the clamp
    // below turns into 1.
    const float quotient = object[3].floatValue() / count;
    // A NaN done value would pass through the clamp, so it is dropped here.
    if (std::isnan(quotient)) {
        return std::nullopt;
    }
    return std::fmin(std::fmax(quotient, 0.0F), 1.0F);
}

std::string shelfProgressPercentText(float quotient) {
    // Example: 0.25 becomes " 25.00％", with a leading space and a full-width percent sign.
    return ns::format(" %0.2f％", static_cast<double>(quotient * 100));
}

// ----- ShelfBookCell ------------------------------------------------------------------------------

ShelfBookCell::ShelfBookCell(const gfx::Rect& frame) : ui::CollectionViewCell(frame) {
    ui::View& content = contentView();
    bookImage = std::make_shared<ui::ImageView>();
    bookImage->setClipsToBounds(true);
    bookImage->layer().setCornerRadius(2);
    content.addSubview(bookImage);
    progressView = std::make_shared<kit::ProgressOverlay>();
    progressView->setHidden(true);
    content.addSubview(progressView);
    haveNewSubTag = std::make_shared<ui::ImageView>();
    // A red ribbon at the cover's top right corner.
    haveNewSubTag->setImage(
        ImageSet::colorizeImage(gfx::Image::named("haveNewSub"), gfx::Color(0.9, 0.2, 0.15)));
    haveNewSubTag->setHidden(true);
    content.addSubview(haveNewSubTag);
    lblBookName = addLabel(content);
    lblBookName->setFont(cellFont(14));
    editorView = std::make_shared<ui::View>();
    editorView->setBackgroundColor(gfx::Color(0, 0, 0, 0.2));
    // The edit layer covers the whole cell with a 20% black tint and starts hidden, holding the
    // check box and the status label.
    editorView->setHidden(true);
    deleteImage = std::make_shared<ui::ImageView>();
    deleteImage->setImage(gfx::Image::named("checkbox_nl"));
    editorView->addSubview(deleteImage);
    content.addSubview(editorView);
    selectedStatus = addLabel(*editorView);
    selectedStatus->setText("NO");
    selectedStatus->setHidden(true);
}

void ShelfBookCell::placeCover(const gfx::Rect& cover) {
    bookImage->setFrame(cover);
    progressView->setFrame(cover);
    // The ribbon is 12 by 18 and ends 6 points inside the cover's right edge: for a cover at x 0,
    // 100 wide, it spans x 82 to 94.
    haveNewSubTag->setFrame({cover.maxX() - 18, cover.y(), 12, 18});
    editorView->setFrame(bounds());
    // The check box sits in the cover's top right corner in both forms; in the list form the
    // cell's own top right holds the server tag.
    deleteImage->setFrame({cover.maxX() - 26, cover.y() + 4, 22, 22});
}

void ShelfBookCell::applyTheme() {
    lblBookName->setTextColor(ThemeColor::at("Title"));
}

void ShelfBookCell::showProgress(float quotient) {
    progressView->setHidden(false);
    progressView->setProgress(quotient);
}

void ShelfBookCell::subscribe() {
    applyTheme();
    // weak_from_this is empty while the object is still being built, which is why make calls
    // subscribe only after the shared_ptr owns the cell.
    m_lifetime.setOwner(weak_from_this());
    // The cell's own scope, owned by the cell: the observations end with it.
    m_lifetime.observe(ThemeColor::kThemeChangedNotification,
                       [this](const ns::Notification&) { applyTheme(); });
    m_lifetime.observe(DownloadNotifications::kBookDownloadFinishedNotification,
                       [this](const ns::Notification& notification) {
                           // The pointer form of any_cast gives null when the object is not an
                           // ns::Value, and the report is then ignored.
                           const auto* object = std::any_cast<ns::Value>(&notification.object);
                           if (!oneBook || !object || !object->isArray() || object->empty()) {
                               return;
                           }
                           const std::string* name = (*object)[0].asString();
                           // Completion is matched on the book name alone, while progress reports
                           // must also match the author and the source.
                           if (name && *name == oneBook->bookName) {
                               progressView->setProgress(1.0);
                               progressView->setHidden(true);
                           }
                       });
    m_lifetime.observe(DownloadNotifications::kDownloadProgressNotification,
                       [this](const ns::Notification& notification) {
                           const auto* object = std::any_cast<ns::Value>(&notification.object);
                           if (!oneBook || !object || !shelfInFront()) {
                               return;
                           }
                           const std::optional<float> quotient = shelfProgressQuotient(*object, *oneBook);
                           if (!quotient) {
                               return;
                           }
                           // Over-count reports are clamped to exactly 1.0, so they also show the
                           // ribbon.
                           if (*quotient == 1.0F) {
                               haveNewSubTag->setHidden(false);
                           }
                           showProgress(*quotient);
                       });
}

// ----- ABookCollectionViewCell --------------------------------------------------------------------

ABookCollectionViewCell::ABookCollectionViewCell(const gfx::Rect& frame) : ShelfBookCell(frame) {
    // Grid cells center the name under the cover.
    lblBookName->setTextAlignment(ui::TextAlignment::Center);
}

std::shared_ptr<ABookCollectionViewCell> ABookCollectionViewCell::make(const gfx::Rect& frame) {
    auto cell = std::make_shared<ABookCollectionViewCell>(frame);
    cell->subscribe();
    return cell;
}

void ABookCollectionViewCell::layoutSubviews() {
    ShelfBookCell::layoutSubviews();
    const gfx::Rect b = bounds();
    const double nameHeight = 20;
    // Example: a 100 by 160 cell gets a 100 by 138 cover, with the 20-point name label starting at
    // y 140.
    placeCover({0, 0, b.width(), b.height() - nameHeight - 2});
    lblBookName->setFrame({0, b.height() - nameHeight, b.width(), nameHeight});
}

// ----- ABookListCollectionViewCell ----------------------------------------------------------------

ABookListCollectionViewCell::ABookListCollectionViewCell(const gfx::Rect& frame) : ShelfBookCell(frame) {
    ui::View& content = contentView();
    authorLabel = addLabel(content);
    currentReadChapter = addLabel(content);
    updateTime = addLabel(content);
    severNum = addLabel(content);
    percentageLabel = addLabel(content);
    bottomLine = addLabel(content);
    for (const auto& label : {authorLabel, updateTime, currentReadChapter, severNum, percentageLabel}) {
        label->setFont(cellFont(11));
    }
    authorLabel->setTextColor(gfx::Color::gray(0.4));
    updateTime->setTextColor(gfx::Color::gray(0.4));
    updateTime->setTextAlignment(ui::TextAlignment::Right);
    percentageLabel->setTextAlignment(ui::TextAlignment::Right);
    severNum->setTextColor(gfx::Color::white());
    severNum->setTextAlignment(ui::TextAlignment::Center);
    severNum->setClipsToBounds(true);
    severNum->layer().setCornerRadius(2);
}

// Same as the grid form: subscribing after make_shared gives the lifetime an owner.
std::shared_ptr<ABookListCollectionViewCell> ABookListCollectionViewCell::make(const gfx::Rect& frame) {
    auto cell = std::make_shared<ABookListCollectionViewCell>(frame);
    cell->subscribe();
    return cell;
}

void ABookListCollectionViewCell::applyTheme() {
    ShelfBookCell::applyTheme();
    // The server tag's background follows the theme as well.
    severNum->setBackgroundColor(ThemeColor::at("Title"));
}

void ABookListCollectionViewCell::showProgress(float quotient) {
    ShelfBookCell::showProgress(quotient);
    percentageLabel->setText(shelfProgressPercentText(quotient));
}

void ABookListCollectionViewCell::layoutSubviews() {
    ShelfBookCell::layoutSubviews();
    const gfx::Rect b = bounds();
    const double coverWidth = 60;
    // In the list form the cover is 60 wide, with an 8-point margin above and below.
    placeCover({10, 8, coverWidth, b.height() - 16});
    const double x = 10 + coverWidth + 10;
    // Example: a cell 375 wide gives text at x 80 with width 285, so the name is 215 wide and the
    // server tag starts at x 305.
    const double width = std::max(0.0, b.width() - x - 10);
    lblBookName->setFrame({x, 8, width - 70, 20});
    severNum->setFrame({b.width() - 70, 10, 60, 16});
    authorLabel->setFrame({x, 32, width, 16});
    currentReadChapter->setFrame({x, 52, width - 80, 16});
    // The percentage occupies the last 80 points before a 10-point right margin, on the same row
    // as the current chapter.
    percentageLabel->setFrame({b.width() - 90, 52, 80, 16});
    updateTime->setFrame({x, 72, width, 16});
    bottomLine->setFrame({0, b.height() - 0.5, b.width(), 0.5});
}

// ----- CollectionReusableView ---------------------------------------------------------------------

CollectionReusableView::CollectionReusableView(const gfx::Rect& frame) : ui::CollectionReusableView(frame) {
    segment = std::make_shared<ui::SegmentedControl>();
    // Placement uses the screen width, not the header's, and is repeated on each orientation
    // notification.
    placeSegment();
    segment->setSelectedSegmentIndex(0);
    // Tile is segment 0 and list is segment 1, the same values the setting check below maps to.
    segment->insertSegment(gfx::Image::named("book_tile"), 0, false);
    segment->insertSegment(gfx::Image::named("book_list"), 1, false);
    addSubview(segment);

    editorButton = ui::Button::withType(ui::ButtonType::Custom, {20, 9, 50, 28});
    editorButton->titleLabel().setFont(cellFont(14));
    editorButton->setTitle("编辑");
    addSubview(editorButton);
    applyTheme();
    // Nothing writes this setting; the shelf sets the segment from its form at each hand-out.
    segment->setSelectedSegmentIndex(
        ns::UserDefaults::standard().integerForKey(settings_key::kShelfStyle) != 0 ? 1 : 0);
}

std::shared_ptr<CollectionReusableView> CollectionReusableView::make(const gfx::Rect& frame) {
    auto header = std::make_shared<CollectionReusableView>(frame);
    // The observer lambdas capture a raw pointer; they rely on this lifetime, which the header
    // owns, to end the observations along with it.
    header->m_lifetime.setOwner(header);
    CollectionReusableView* view = header.get();
    header->m_lifetime.observe(kOrientationNotification,
                               [view](const ns::Notification&) { view->placeSegment(); });
    header->m_lifetime.observe(ThemeColor::kThemeChangedNotification,
                               [view](const ns::Notification&) { view->applyTheme(); });
    return header;
}

void CollectionReusableView::placeSegment() {
    // The switch is 80 wide and ends 20 points before the screen's right edge.
    segment->setFrame({ui::Screen::main().bounds().width() - 100, 7, 80, 30});
}

void CollectionReusableView::applyTheme() {
    segment->setTintColor(ThemeColor::at("Title"));
    segment->setBackgroundColor(ThemeColor::at("comicCellBG"));
    // The button takes the cell background and title colors from the theme, both as its own colors
    // and as its title colors.
    kit::customStyle(*editorButton, ThemeColor::at("comicCellBG"), ThemeColor::at("Title"),
                     ThemeColor::at("comicCellBG"), ThemeColor::at("Title"));
}

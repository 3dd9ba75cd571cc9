#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BookModel.h"
#include "platform/foundation/Value.h"
#include "platform/kit/ProgressOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Lifetime.h"
#include "platform/ui/SegmentedControl.h"

// The download progress a "downloadProgress" object ([name, author, source code, fetched, count],
// all strings) reports for the book: fetched / count in 0...1; nothing when the object names
// another book, is not five entries, or has no chapter count above 0.
std::optional<float> shelfProgressQuotient(const ns::Value& object, const BookModel& book);
// The list cell's percentage for a progress quotient: " 37.50％".
std::string shelfProgressPercentText(float quotient);

// What the two shelf cells share: the name, the cover with its progress overlay and new-chapter
// badge, the edit-mode overlay, and the book the shelf handed out with the cell. Each cell follows
// its own book's download while the shelf is in front: it subscribes once, when it is made, and
// its subscriptions end with it.
class ShelfBookCell : public ui::CollectionViewCell {
public:
    std::shared_ptr<ui::Label> lblBookName;
    std::shared_ptr<ui::ImageView> bookImage;
    std::shared_ptr<ui::ImageView> haveNewSubTag;
    std::shared_ptr<ui::View> editorView;
    std::shared_ptr<ui::ImageView> deleteImage;
    std::shared_ptr<ui::Label> selectedStatus;
    std::shared_ptr<kit::ProgressOverlay> progressView;
    std::shared_ptr<BookModel> oneBook;

protected:
    explicit ShelfBookCell(const gfx::Rect& frame);
    // Subscribes to the theme, the finished downloads and the progress (once).
    void subscribe();
    virtual void applyTheme();
    virtual void showProgress(float quotient);
    // The cover's place in the cell, with the edit mode's check box in its top right corner.
    void placeCover(const gfx::Rect& cover);

private:
    // The cell's subscriptions.
    ui::Lifetime m_lifetime;
};

// A grid item: the cover with the name under it.
class ABookCollectionViewCell : public ShelfBookCell {
public:
    static constexpr const char* kReuseIdentifier = "aBookCell";
    static std::shared_ptr<ABookCollectionViewCell> make(const gfx::Rect& frame);
    explicit ABookCollectionViewCell(const gfx::Rect& frame);
    void layoutSubviews() override;
};

// A list row: the cover at the left, then the name, the author, the reading position or download
// state, the update age, the source tag and the percentage; a line under the row.
class ABookListCollectionViewCell : public ShelfBookCell {
public:
    static constexpr const char* kReuseIdentifier = "ABookListViewCell";
    static std::shared_ptr<ABookListCollectionViewCell> make(const gfx::Rect& frame);
    explicit ABookListCollectionViewCell(const gfx::Rect& frame);

    std::shared_ptr<ui::Label> authorLabel;
    std::shared_ptr<ui::Label> currentReadChapter;
    std::shared_ptr<ui::Label> updateTime;
    std::shared_ptr<ui::Label> severNum;
    std::shared_ptr<ui::Label> percentageLabel;
    std::shared_ptr<ui::Label> bottomLine;

    void layoutSubviews() override;

protected:
    void applyTheme() override;
    void showProgress(float quotient) override;
};

// The shelf's header: the grid/list switch (segment 0 grid, 1 list) at the right and the edit
// button at the left. It follows the theme and keeps the switch 100 points from the right edge
// of the screen as the screen turns.
class CollectionReusableView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "CollectionHeaderView";
    static constexpr double kHeight = 39;
    static std::shared_ptr<CollectionReusableView> make(const gfx::Rect& frame);
    explicit CollectionReusableView(const gfx::Rect& frame);

    std::shared_ptr<ui::SegmentedControl> segment;
    std::shared_ptr<ui::Button> editorButton;

private:
    void applyTheme();
    void placeSegment();

    // The header's subscriptions.
    ui::Lifetime m_lifetime;
};

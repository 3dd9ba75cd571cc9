#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark,
    DetailButton
};
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

// UITableViewCell: a row of a table. Its content view holds the image, the text label and the
// detail label of its style (made on first use), or whatever a prototype puts there; the accessory
// (check mark, disclosure arrow or a view) sits at the right. While highlighted or selected it
// shows the selection colour behind its content, unless its selection style is None.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    ~TableViewCell() override;

    TableViewCellStyle cellStyle() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    View& contentView() { return *contentView_; }
    const ViewPtr& contentViewPtr() const { return contentView_; }
    Label& textLabel();
    Label& detailTextLabel();
    ImageView& imageView();
    bool hasTextLabel() const { return textLabel_ != nullptr; }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr view);
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr view);

    gfx::EdgeInsets separatorInset{0, 15, 0, 0};

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}

    // Swipe-to-delete: the red button at the right edge.
    void showDeleteConfirmation(const std::string& title, std::function<void()> onDelete);
    void hideDeleteConfirmation();
    bool isShowingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    const ButtonPtr& deleteButton() const { return deleteButton_; }

    // Editing: the red "−" control at the left edge, the content moved right to make room. A tap on
    // the control runs `onTap`; an empty function takes the control away.
    void setEditingControl(std::function<void()> onTap, bool animated);
    bool isShowingEditingControl() const { return editingControl_ != nullptr; }
    const ButtonPtr& editingControl() const { return editingControl_; }
    static constexpr double kEditingIndent = 38;

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void tintColorDidChange() override;

    // Set by the table for cells made by a registered factory.
    void setReuseIdentifier_(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Set by the table: whether and how to draw the line under the cell.
    bool showsSeparator_ = false;
    gfx::Color separatorColor_ = gfx::Color::gray(0.78);

private:
    void updateSelectionLook();

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    ViewPtr contentView_;
    LabelPtr textLabel_;
    LabelPtr detailTextLabel_;
    ImageViewPtr imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    ViewPtr accessoryView_;
    ViewPtr builtInAccessory_;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    ButtonPtr deleteButton_;
    ButtonPtr editingControl_;
    bool selected_ = false;
    bool highlighted_ = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui

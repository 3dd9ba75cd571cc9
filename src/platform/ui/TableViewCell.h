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

    TableViewCellStyle cellStyle() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    View& contentView() { return *m_contentView; }
    const ViewPtr& contentViewPtr() const { return m_contentView; }
    Label& textLabel();
    Label& detailTextLabel();
    ImageView& imageView();
    bool hasTextLabel() const { return m_textLabel != nullptr; }

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    const ViewPtr& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(ViewPtr view);
    TableViewCellSelectionStyle selectionStyle = TableViewCellSelectionStyle::Default;

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    const ViewPtr& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(ViewPtr view);
    const ViewPtr& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(ViewPtr view);

    gfx::EdgeInsets separatorInset{0, 15, 0, 0};

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}

    // Swipe-to-delete: the red button at the right edge.
    void showDeleteConfirmation(const std::string& title, std::function<void()> onDelete);
    void hideDeleteConfirmation();
    bool isShowingDeleteConfirmation() const { return m_deleteButton != nullptr; }
    const ButtonPtr& deleteButton() const { return m_deleteButton; }

    // Editing: the red "−" control at the left edge, the content moved right to make room. A tap on
    // the control runs `onTap`; an empty function takes the control away.
    void setEditingControl(std::function<void()> onTap, bool animated);
    bool isShowingEditingControl() const { return m_editingControl != nullptr; }
    const ButtonPtr& editingControl() const { return m_editingControl; }
    static constexpr double kEditingIndent = 38;

    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void tintColorDidChange() override;

    // Set by the table for cells made by a registered factory.
    void setReuseIdentifier_(std::string identifier) { m_reuseIdentifier = std::move(identifier); }
    // Set by the table: whether and how to draw the line under the cell.
    bool m_showsSeparator = false;
    gfx::Color m_separatorColor = gfx::Color::gray(0.78);

private:
    void updateSelectionLook();

    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    ViewPtr m_contentView;
    LabelPtr m_textLabel;
    LabelPtr m_detailTextLabel;
    ImageViewPtr m_imageView;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    ViewPtr m_accessoryView;
    ViewPtr m_builtInAccessory;
    ViewPtr m_backgroundView;
    ViewPtr m_selectedBackgroundView;
    ButtonPtr m_deleteButton;
    ButtonPtr m_editingControl;
    bool m_selected = false;
    bool m_highlighted = false;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui

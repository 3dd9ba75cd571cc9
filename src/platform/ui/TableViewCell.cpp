#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/gfx/Context.h"

namespace ui {

namespace {

constexpr double kDeleteButtonWidth = 74;

// The check mark and the disclosure arrow, drawn in the tint colour (arrow in grey).
class AccessoryGlyph : public View {
public:
    explicit AccessoryGlyph(TableViewCellAccessoryType type) : View({0, 0, 20, 20}), type_(type) {
        setUserInteractionEnabled(false);
        setOpaque(false);
    }
    void draw(gfx::Context& context, const gfx::Rect&) override {
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        context.beginPath();
        if (type_ == TableViewCellAccessoryType::Checkmark) {
            context.setStrokeColor(tintColor());
            context.setLineWidth(2);
            context.moveTo({3, 10.5});
            context.lineTo({8, 15.5});
            context.lineTo({17, 4.5});
        } else {
            context.setStrokeColor(gfx::Color::gray(0.78));
            context.setLineWidth(2);
            context.moveTo({7, 4});
            context.lineTo({13, 10});
            context.lineTo({7, 16});
        }
        context.strokePath();
    }

private:
    TableViewCellAccessoryType type_;
};

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(gfx::Color::white());
    contentView_ = std::make_shared<View>(bounds());
    contentView_->setBackgroundColor(gfx::Color::clear());
    contentView_->setOpaque(false);
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

Label& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(gfx::Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 18 : 17));
        textLabel_->setHighlightedTextColor(gfx::Color::black());
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

Label& TableViewCell::detailTextLabel() {
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<Label>();
        bool subtitle = style_ == TableViewCellStyle::Subtitle;
        detailTextLabel_->setFont(gfx::Font::systemFont(subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(subtitle ? gfx::Color::black() : gfx::Color::gray(0.56));
        if (style_ == TableViewCellStyle::Value1)
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return *detailTextLabel_;
}

ImageView& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        imageView_->setContentMode(ContentMode::Center);
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return *imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    if (accessoryType_ == type)
        return;
    accessoryType_ = type;
    if (builtInAccessory_) {
        builtInAccessory_->removeFromSuperview();
        builtInAccessory_.reset();
    }
    if (type == TableViewCellAccessoryType::Checkmark ||
        type == TableViewCellAccessoryType::DisclosureIndicator ||
        type == TableViewCellAccessoryType::DetailDisclosureButton) {
        builtInAccessory_ = std::make_shared<AccessoryGlyph>(type);
        addSubview(builtInAccessory_);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_)
        addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(ViewPtr view) {
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_)
        insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) {
        insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
    }
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    updateSelectionLook();
}

void TableViewCell::updateSelectionLook() {
    bool on = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    if (selectedBackgroundView_)
        selectedBackgroundView_->setHidden(!on);
    if (textLabel_)
        textLabel_->setHighlighted(on);
    setNeedsDisplay();
}

void TableViewCell::tintColorDidChange() {
    setNeedsDisplay();
    if (builtInAccessory_)
        builtInAccessory_->setNeedsDisplay();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onDelete) {
    hideDeleteConfirmation();
    deleteButton_ = Button::withType(ButtonType::Custom);
    deleteButton_->setBackgroundColor(gfx::Color(1, 0.23, 0.19));
    deleteButton_->setTitle(title);
    deleteButton_->titleLabel().setFont(gfx::Font::systemFont(17));
    deleteButton_->addAction(
        [onDelete = std::move(onDelete)](Control&) {
            if (onDelete)
                onDelete();
        },
        ControlEventTouchUpInside);
    addSubview(deleteButton_);
    setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
    if (!deleteButton_)
        return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
}

void TableViewCell::setEditingControl(std::function<void()> onTap, bool animated) {
    if (editingControl_) {
        editingControl_->removeFromSuperview();
        editingControl_.reset();
    }
    if (onTap) {
        editingControl_ = Button::withType(ButtonType::Custom);
        editingControl_->setBackgroundColor(gfx::Color(1, 0.23, 0.19));
        editingControl_->layer().setCornerRadius(11);
        editingControl_->setTitle("−");
        editingControl_->setTitleColor(gfx::Color::white(), ControlStateNormal);
        editingControl_->titleLabel().setFont(gfx::Font::boldSystemFont(17));
        editingControl_->addAction([onTap = std::move(onTap)](Control&) { onTap(); },
                                   ControlEventTouchUpInside);
        addSubview(editingControl_);
    }
    if (animated)
        View::animate(0.3, [this] { layoutSubviews(); });
    else
        setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    gfx::Rect b = bounds();
    double shift = deleteButton_ ? kDeleteButtonWidth : 0;
    double indent = editingControl_ ? kEditingIndent : 0;
    if (editingControl_)
        editingControl_->setFrame({8, (b.height() - 22) / 2, 22, 22});
    if (deleteButton_)
        deleteButton_->setFrame({b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()});
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);

    double right = b.width() - shift;
    View* accessory = accessoryView_ ? accessoryView_.get() : builtInAccessory_.get();
    if (accessory) {
        gfx::Size s = accessory->bounds().size;
        double x = right - 15 - s.width;
        accessory->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        right = x - 5;
    }
    contentView_->setFrame({indent - shift, 0, right + shift - indent, b.height()});

    gfx::Rect content = contentView_->bounds();
    double x = 15;
    if (imageView_ && imageView_->image()) {
        gfx::Size s = imageView_->image()->size();
        imageView_->setFrame({x, (content.height() - s.height) / 2, s.width, s.height});
        x += s.width + 15;
    } else if (imageView_) {
        imageView_->setFrame({x, 0, 0, 0});
    }
    double width = std::max(0.0, content.width() - x - 15);
    bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
    if (style_ == TableViewCellStyle::Subtitle && hasDetail) {
        if (textLabel_)
            textLabel_->setFrame({x, content.height() / 2 - 21, width, 22});
        detailTextLabel_->setFrame({x, content.height() / 2 + 2, width, 16});
    } else if (style_ == TableViewCellStyle::Value1 && hasDetail) {
        gfx::Size d = detailTextLabel_->sizeThatFits({0, 0});
        double dw = std::min(d.width, width / 2);
        detailTextLabel_->setFrame({content.width() - 15 - dw, 0, dw, content.height()});
        if (textLabel_)
            textLabel_->setFrame({x, 0, std::max(0.0, width - dw - 8), content.height()});
    } else if (style_ == TableViewCellStyle::Value2 && hasDetail) {
        if (textLabel_)
            textLabel_->setFrame({x, 0, 76, content.height()});
        detailTextLabel_->setFrame({x + 82, 0, std::max(0.0, width - 82), content.height()});
    } else {
        if (textLabel_)
            textLabel_->setFrame({x, 0, width, content.height()});
        if (detailTextLabel_)
            detailTextLabel_->setFrame({x, 0, 0, 0});
    }
}

void TableViewCell::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    bool on = (selected_ || highlighted_) && selectionStyle != TableViewCellSelectionStyle::None;
    if (on && !selectedBackgroundView_) {
        context.setFillColor(gfx::Color::gray(0.85));
        context.fillRect(b);
    }
    if (showsSeparator_) {
        context.setFillColor(separatorColor_);
        double left = separatorInset.left;
        context.fillRect({b.x() + left, b.maxY() - 0.5, b.width() - left - separatorInset.right, 0.5});
    }
}

}  // namespace ui

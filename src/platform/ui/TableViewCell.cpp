/*
 * Builds and lays out one table row. The constructor makes a clear content view, and the labels
 * and image view are made inside it on first access; the accessory glyph or view, background
 * views, delete button and editing control are swapped in and out as subviews by their setters,
 * each of which marks the cell for layout. layoutSubviews then places the parts: the delete button
 * and accessory inwards from the right edge, and the content and its labels from the left, with
 * label frames chosen by cell style. Selection and highlight share one look, applied by
 * updateSelectionLook and by draw, which also paints the separator line the table turns on.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/gfx/Context.h"

namespace ui {

namespace {

// Width of the delete button; while it shows, layoutSubviews moves the content left by this
// amount.
constexpr double kDeleteButtonWidth = 74;

// The check mark and the disclosure arrow, drawn in the tint colour (arrow in grey).
class AccessoryGlyph : public View {
public:
    // A fixed 20 by 20 glyph that ignores touches, so taps reach the cell, and is not opaque, so
    // the cell's background shows around the strokes.
    explicit AccessoryGlyph(TableViewCellAccessoryType type) : View({0, 0, 20, 20}), m_type(type) {
        setUserInteractionEnabled(false);
        setOpaque(false);
    }
    void draw(gfx::Context& context, const gfx::Rect&) override {
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        context.beginPath();
        // Only Checkmark uses the tint colour; the other types made here (disclosure indicator and
        // detail disclosure button) both draw the grey arrow.
        if (m_type == TableViewCellAccessoryType::Checkmark) {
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
    TableViewCellAccessoryType m_type;
};

}  // namespace

// The default 320 by 44 frame also sizes the content view, which is added first so that later
// subviews lie above it; it is clear so the selection fill drawn by the cell shows through.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({0, 0, 320, 44}), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(gfx::Color::white());
    m_contentView = std::make_shared<View>(bounds());
    m_contentView->setBackgroundColor(gfx::Color::clear());
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
}

TableViewCell::~TableViewCell() = default;

// Made on the first call and kept after that: 18 point in Subtitle style, 17 otherwise.
// setNeedsLayout makes the next layout give it a frame. hasTextLabel checks for it without making
// it.
Label& TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        m_textLabel->setFont(gfx::Font::systemFont(m_style == TableViewCellStyle::Subtitle ? 18 : 17));
        m_textLabel->setHighlightedTextColor(gfx::Color::black());
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return *m_textLabel;
}

// Subtitle gets a small black line under the title; the other styles get a grey 17 point label,
// right-aligned in Value1 because layout pins it to the right margin.
Label& TableViewCell::detailTextLabel() {
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        bool subtitle = m_style == TableViewCellStyle::Subtitle;
        m_detailTextLabel->setFont(gfx::Font::systemFont(subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(subtitle ? gfx::Color::black() : gfx::Color::gray(0.56));
        if (m_style == TableViewCellStyle::Value1) {
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        }
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return *m_detailTextLabel;
}

// Centred content mode; layout sizes it to its image, or to zero when it has none.
ImageView& TableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        m_imageView->setContentMode(ContentMode::Center);
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return *m_imageView;
}

// Returning early on an unchanged type keeps the current glyph. The old glyph goes before a new
// one is made; None and DetailButton leave no glyph.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    if (m_accessoryType == type) {
        return;
    }
    m_accessoryType = type;
    if (m_builtInAccessory) {
        m_builtInAccessory->removeFromSuperview();
        m_builtInAccessory.reset();
    }
    if (type == TableViewCellAccessoryType::Checkmark ||
        type == TableViewCellAccessoryType::DisclosureIndicator ||
        type == TableViewCellAccessoryType::DetailDisclosureButton) {
        m_builtInAccessory = std::make_shared<AccessoryGlyph>(type);
        addSubview(m_builtInAccessory);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Passing nullptr only removes the current view; when a view is set, layout places it in
// preference to the built-in glyph.
void TableViewCell::setAccessoryView(ViewPtr view) {
    if (m_accessoryView) {
        m_accessoryView->removeFromSuperview();
    }
    m_accessoryView = std::move(view);
    if (m_accessoryView) {
        addSubview(m_accessoryView);
    }
    setNeedsLayout();
}

// Index 0 puts it beneath the content view and every other subview.
void TableViewCell::setBackgroundView(ViewPtr view) {
    if (m_backgroundView) {
        m_backgroundView->removeFromSuperview();
    }
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        insertSubview(m_backgroundView, 0);
    }
    setNeedsLayout();
}

// Index 1 keeps it above the background view when there is one, and below the content either way.
void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    m_selectedBackgroundView = std::move(view);
    if (m_selectedBackgroundView) {
        insertSubview(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    }
    setNeedsLayout();
}

// The animated flag is ignored; an unchanged value returns without redrawing.
void TableViewCell::setSelected(bool selected, bool) {
    if (m_selected == selected) {
        return;
    }
    m_selected = selected;
    updateSelectionLook();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    if (m_highlighted == highlighted) {
        return;
    }
    m_highlighted = highlighted;
    updateSelectionLook();
}

// With selection style None the look stays off even while selected. Without a selected background
// view, the redraw makes draw paint the grey fill instead.
void TableViewCell::updateSelectionLook() {
    bool on = (m_selected || m_highlighted) && selectionStyle != TableViewCellSelectionStyle::None;
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setHidden(!on);
    }
    if (m_textLabel) {
        m_textLabel->setHighlighted(on);
    }
    setNeedsDisplay();
}

// The check mark strokes in the tint colour, so the glyph must redraw as well.
void TableViewCell::tintColorDidChange() {
    setNeedsDisplay();
    if (m_builtInAccessory) {
        m_builtInAccessory->setNeedsDisplay();
    }
}

// Removing any earlier button first keeps at most one. An empty callback leaves a button whose tap
// does nothing.
void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onDelete) {
    hideDeleteConfirmation();
    m_deleteButton = Button::withType(ButtonType::Custom);
    m_deleteButton->setBackgroundColor(gfx::Color(1, 0.23, 0.19));
    m_deleteButton->setTitle(title);
    m_deleteButton->titleLabel().setFont(gfx::Font::systemFont(17));
    m_deleteButton->addAction(
        [onDelete = std::move(onDelete)](Control&) {
            if (onDelete) {
                onDelete();
            }
        },
        ControlEventTouchUpInside);
    addSubview(m_deleteButton);
    setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
    if (!m_deleteButton) {
        return;
    }
    m_deleteButton->removeFromSuperview();
    m_deleteButton.reset();
    setNeedsLayout();
}

// The old control is always removed first, so an empty onTap leaves none. Animated, layout runs at
// once inside a 0.3 second animation so the content moves visibly; otherwise it waits for the next
// layout pass.
void TableViewCell::setEditingControl(std::function<void()> onTap, bool animated) {
    if (m_editingControl) {
        m_editingControl->removeFromSuperview();
        m_editingControl.reset();
    }
    if (onTap) {
        m_editingControl = Button::withType(ButtonType::Custom);
        m_editingControl->setBackgroundColor(gfx::Color(1, 0.23, 0.19));
        m_editingControl->layer().setCornerRadius(11);
        m_editingControl->setTitle("−");
        m_editingControl->setTitleColor(gfx::Color::white(), ControlStateNormal);
        m_editingControl->titleLabel().setFont(gfx::Font::boldSystemFont(17));
        m_editingControl->addAction([onTap = std::move(onTap)](Control&) { onTap(); },
                                    ControlEventTouchUpInside);
        addSubview(m_editingControl);
    }
    if (animated) {
        View::animate(0.3, [this] { layoutSubviews(); });
    } else {
        setNeedsLayout();
    }
}

// Example: width 320, delete button showing, 20-wide glyph. shift is 74 and right is 246; the
// glyph goes to x 211, and right becomes 206. Without an editing control the content frame is x
// -74, width 280, so its right edge lands at 206.
void TableViewCell::layoutSubviews() {
    gfx::Rect b = bounds();
    double shift = m_deleteButton ? kDeleteButtonWidth : 0;
    double indent = m_editingControl ? kEditingIndent : 0;
    if (m_editingControl) {
        m_editingControl->setFrame({8, (b.height() - 22) / 2, 22, 22});
    }
    if (m_deleteButton) {
        m_deleteButton->setFrame({b.width() - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.height()});
    }
    if (m_backgroundView) {
        m_backgroundView->setFrame(b);
    }
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->setFrame(b);
    }

    double right = b.width() - shift;
    View* accessory = m_accessoryView ? m_accessoryView.get() : m_builtInAccessory.get();
    if (accessory) {
        gfx::Size s = accessory->bounds().size;
        double x = right - 15 - s.width;
        accessory->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        right = x - 5;
    }
    if (m_editingControl) {
        // Beside the minus control the content keeps its place and gives the delete button room by
        // narrowing, rather than sliding under the control.
        m_contentView->setFrame({indent, 0, std::max(0.0, right - indent), b.height()});
    } else {
        m_contentView->setFrame({-shift, 0, right + shift, b.height()});
    }

    // Labels are placed in content-view coordinates, starting at a 15 point margin; an image moves
    // the start right by its width plus 15.
    gfx::Rect content = m_contentView->bounds();
    double x = 15;
    if (m_imageView && m_imageView->image()) {
        gfx::Size s = m_imageView->image()->size();
        m_imageView->setFrame({x, (content.height() - s.height) / 2, s.width, s.height});
        x += s.width + 15;
    } else if (m_imageView) {
        m_imageView->setFrame({x, 0, 0, 0});
    }
    double width = std::max(0.0, content.width() - x - 15);
    // A detail label with empty text counts as absent, so every style falls back to the single
    // full-width text label.
    bool hasDetail = m_detailTextLabel && !m_detailTextLabel->text().empty();
    // Subtitle: two lines around the vertical centre; at height 44 the title sits at y 1 (22 high)
    // and the detail at y 24 (16 high).
    if (m_style == TableViewCellStyle::Subtitle && hasDetail) {
        if (m_textLabel) {
            m_textLabel->setFrame({x, content.height() / 2 - 21, width, 22});
        }
        m_detailTextLabel->setFrame({x, content.height() / 2 + 2, width, 16});
    } else if (m_style == TableViewCellStyle::Value1 && hasDetail) {
        // Value1: the detail takes its fitted width, capped at half the room, at the right margin;
        // the title gets the rest less an 8 point gap. Width 290 with a 60-wide detail leaves the
        // title 222.
        gfx::Size d = m_detailTextLabel->sizeThatFits({0, 0});
        double dw = std::min(d.width, width / 2);
        m_detailTextLabel->setFrame({content.width() - 15 - dw, 0, dw, content.height()});
        if (m_textLabel) {
            m_textLabel->setFrame({x, 0, std::max(0.0, width - dw - 8), content.height()});
        }
    } else if (m_style == TableViewCellStyle::Value2 && hasDetail) {
        // Value2: a fixed 76 point title column, with the detail starting 82 points from x.
        if (m_textLabel) {
            m_textLabel->setFrame({x, 0, 76, content.height()});
        }
        m_detailTextLabel->setFrame({x + 82, 0, std::max(0.0, width - 82), content.height()});
    } else {
        if (m_textLabel) {
            m_textLabel->setFrame({x, 0, width, content.height()});
        }
        if (m_detailTextLabel) {
            // Any detail label that is not shown is collapsed to zero size.
            m_detailTextLabel->setFrame({x, 0, 0, 0});
        }
    }
}

// The grey fill appears only when no selected background view covers it. The separator is a
// half-point line along the bottom edge, inset by separatorInset on both sides.
void TableViewCell::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect b = bounds();
    bool on = (m_selected || m_highlighted) && selectionStyle != TableViewCellSelectionStyle::None;
    if (on && !m_selectedBackgroundView) {
        context.setFillColor(gfx::Color::gray(0.85));
        context.fillRect(b);
    }
    if (m_showsSeparator) {
        context.setFillColor(m_separatorColor);
        double left = separatorInset.left;
        context.fillRect({b.x() + left, b.maxY() - 0.5, b.width() - left - separatorInset.right, 0.5});
    }
}

}  // namespace ui

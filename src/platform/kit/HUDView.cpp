/*
 * Lays out and draws the HUD: a full-window view, transparent or dimmed, holding one rounded
 * bubble. configure() stores the record, sizes the bubble from its kind and text, and sets whether
 * the outer view takes touches. layoutSubviews() then places the bubble in the middle or near the
 * bottom. The bubble draws the progress ring and the success, error, info and warning glyphs
 * itself from a stored icon rectangle. The spinner and the wrapping label are its subviews, and
 * the Text kind gets no icon area.
 */
#include "platform/kit/HUDView.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"

namespace kit {

namespace {
constexpr double kIconSize = 28;
constexpr double kMaxTextWidth = 200;
}  // namespace

// The bubble draws its own icon or ring; the spinner and the text are subviews.
class HUDView::Bubble : public ui::View {
public:
    Bubble() {
        setBackgroundColor(gfx::Color(0, 0, 0, 0.8));
        layer().setCornerRadius(14);
        // The bubble takes no touches, so whether they pass depends only on the outer view's mask
        // setting.
        setUserInteractionEnabled(false);
        m_label = std::make_shared<ui::Label>();
        m_label->setTextColor(gfx::Color::white());
        m_label->setFont(gfx::Font::systemFont(15));
        m_label->setTextAlignment(ui::TextAlignment::Center);
        // Zero lines lets the label wrap to any height within kMaxTextWidth.
        m_label->setNumberOfLines(0);
        addSubview(m_label);
        m_spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
        addSubview(m_spinner);
    }

    void configure(const HUDRecord& r) {
        m_record = r;
        m_label->setText(r.text);
        m_label->setHidden(r.text.empty());
        if (r.kind == HUDKind::Spinner) {
            m_spinner->startAnimating();
        } else {
            m_spinner->stopAnimating();
        }
        bool hasIcon = r.kind != HUDKind::Text;
        // Empty text measures as zero, which drops both the text height and its 10-point gap.
        gfx::Size text = r.text.empty() ? gfx::Size{} : m_label->sizeThatFits({kMaxTextWidth, 0});
        // The spinner needs 37 points, other icon kinds reserve kIconSize + 8 = 36, and Text
        // reserves none.
        double iconH = r.kind == HUDKind::Spinner ? 37 : (hasIcon ? kIconSize + 8 : 0);
        // Width is the text width or 37, whichever is larger, plus 16 on each side. Example:
        // Success with 150-wide text gives 182; with 40-wide text it gives 72, raised to 100.
        double w = std::max({text.width, hasIcon ? 37.0 : 0.0}) + 32;
        if (hasIcon) {
            w = std::max(w, 100.0);
        }
        // Example: Success with 36-high text gives 16 + 36 + 36 + 10 + 16 = 114. The Text kind
        // replaces this with the text height plus 24, for example 60.
        double h = 16 + iconH + (text.height > 0 ? text.height + (hasIcon ? 10 : 0) : 0) + 16;
        if (!hasIcon) {
            h = text.height + 24;
        }
        setBounds({0, 0, w, h});
        double y = 16;
        if (r.kind == HUDKind::Spinner) {
            m_spinner->setFrame({(w - 37) / 2, y, 37, 37});
        }
        // Computed for every kind, 4 points below the top margin and centred in the 36-point area;
        // draw() uses it only for the kinds it draws.
        m_iconRect = {(w - kIconSize) / 2, y + 4, kIconSize, kIconSize};
        // The label starts below the icon area plus a 10-point gap when there is text; the Text
        // kind starts at 12.
        y += iconH + (hasIcon && text.height > 0 ? 10 : 0);
        if (!hasIcon) {
            y = 12;
        }
        m_label->setFrame({16, y, w - 32, text.height});
        // A redraw is needed because the icon or progress can change while the bounds stay the
        // same.
        setNeedsDisplay();
    }

    void draw(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect& r = m_iconRect;
        gfx::Point c = r.center();
        double radius = r.width() / 2;
        context.setStrokeColor(gfx::Color::white());
        context.setFillColor(gfx::Color::white());
        context.setLineWidth(2.5);
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        switch (m_record.kind) {
            case HUDKind::Progress: {
                context.setStrokeColor(gfx::Color(1, 1, 1, 0.25));
                context.strokeEllipse(r);
                context.setStrokeColor(gfx::Color::white());
                context.beginPath();
                double p = std::clamp(m_record.progress, 0.0, 1.0);
                // The arc starts at angle -π/2 and sweeps p × 2π, so a progress of 0.25 ends at
                // angle 0.
                context.addArc(c, radius, -M_PI / 2, -M_PI / 2 + p * 2 * M_PI, false);
                context.strokePath();
                break;
            }
            case HUDKind::Success:
                context.beginPath();
                context.moveTo({r.x() + 4, c.y});
                context.lineTo({r.x() + 11, r.maxY() - 6});
                context.lineTo({r.maxX() - 3, r.y() + 5});
                context.strokePath();
                break;
            case HUDKind::Error:
                context.beginPath();
                context.moveTo({r.x() + 5, r.y() + 5});
                context.lineTo({r.maxX() - 5, r.maxY() - 5});
                context.moveTo({r.maxX() - 5, r.y() + 5});
                context.lineTo({r.x() + 5, r.maxY() - 5});
                context.strokePath();
                break;
            case HUDKind::Info:
            // Info and Warning share one drawing with the ends swapped: Info puts the dot 8 from
            // r.y() with the bar toward maxY, and Warning puts the dot 8 from maxY with the bar
            // toward r.y().
            case HUDKind::Warning: {
                context.strokeEllipse(r.insetBy(1, 1));
                bool info = m_record.kind == HUDKind::Info;
                double dotY = info ? r.y() + 8 : r.maxY() - 8;
                context.fillEllipse({c.x - 1.6, dotY - 1.6, 3.2, 3.2});
                context.beginPath();
                context.moveTo({c.x, info ? r.y() + 13 : r.y() + 7});
                context.lineTo({c.x, info ? r.maxY() - 7 : r.maxY() - 13});
                context.strokePath();
                break;
            }
            // Spinner and Text draw nothing here; the spinner is a subview.
            default:
                break;
        }
    }

private:
    HUDRecord m_record;
    ui::LabelPtr m_label;
    std::shared_ptr<ui::ActivityIndicatorView> m_spinner;
    gfx::Rect m_iconRect;
};

HUDView::HUDView() {
    setBackgroundColor(gfx::Color::clear());
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    m_bubble = std::make_shared<Bubble>();
    addSubview(m_bubble);
}

void HUDView::configure(const HUDRecord& record) {
    m_record = record;
    m_bubble->configure(record);
    // With None, touches pass through the full-window view. Clear and Black take them, and Black
    // also dims the window with 0.5-alpha black.
    setUserInteractionEnabled(record.mask != HUDMask::None);
    setBackgroundColor(record.mask == HUDMask::Black ? gfx::Color(0, 0, 0, 0.5) : gfx::Color::clear());
    // The bubble's size may have changed, so layout runs again to reposition it.
    setNeedsLayout();
}

void HUDView::layoutSubviews() {
    gfx::Rect b = bounds();
    gfx::Size s = m_bubble->bounds().size;
    // Bottom puts the bubble's centre 100 points plus half its height above the bottom edge.
    // Example: a 667-high view and a 114-high bubble give a centre y of 667 − 100 − 57 = 510.
    double y = m_record.position == HUDPosition::Bottom ? b.height() - 100 - s.height / 2 : b.height() / 2;
    m_bubble->setCenter({b.width() / 2, y});
}

}  // namespace kit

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
        setUserInteractionEnabled(false);
        label_ = std::make_shared<ui::Label>();
        label_->setTextColor(gfx::Color::white());
        label_->setFont(gfx::Font::systemFont(15));
        label_->setTextAlignment(ui::TextAlignment::Center);
        label_->setNumberOfLines(0);
        addSubview(label_);
        spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
        addSubview(spinner_);
    }

    void configure(const HUDRecord& r) {
        record_ = r;
        label_->setText(r.text);
        label_->setHidden(r.text.empty());
        if (r.kind == HUDKind::Spinner)
            spinner_->startAnimating();
        else
            spinner_->stopAnimating();
        bool hasIcon = r.kind != HUDKind::Text;
        gfx::Size text = r.text.empty() ? gfx::Size{} : label_->sizeThatFits({kMaxTextWidth, 0});
        double iconH = r.kind == HUDKind::Spinner ? 37 : (hasIcon ? kIconSize + 8 : 0);
        double w = std::max({text.width, hasIcon ? 37.0 : 0.0}) + 32;
        if (hasIcon)
            w = std::max(w, 100.0);
        double h = 16 + iconH + (text.height > 0 ? text.height + (hasIcon ? 10 : 0) : 0) + 16;
        if (!hasIcon)
            h = text.height + 24;
        setBounds({0, 0, w, h});
        double y = 16;
        if (r.kind == HUDKind::Spinner) {
            spinner_->setFrame({(w - 37) / 2, y, 37, 37});
        }
        iconRect_ = {(w - kIconSize) / 2, y + 4, kIconSize, kIconSize};
        y += iconH + (hasIcon && text.height > 0 ? 10 : 0);
        if (!hasIcon)
            y = 12;
        label_->setFrame({16, y, w - 32, text.height});
        setNeedsDisplay();
    }

    void draw(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect& r = iconRect_;
        gfx::Point c = r.center();
        double radius = r.width() / 2;
        context.setStrokeColor(gfx::Color::white());
        context.setFillColor(gfx::Color::white());
        context.setLineWidth(2.5);
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        switch (record_.kind) {
            case HUDKind::Progress: {
                context.setStrokeColor(gfx::Color(1, 1, 1, 0.25));
                context.strokeEllipse(r);
                context.setStrokeColor(gfx::Color::white());
                context.beginPath();
                double p = std::clamp(record_.progress, 0.0, 1.0);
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
            case HUDKind::Warning: {
                context.strokeEllipse(r.insetBy(1, 1));
                bool info = record_.kind == HUDKind::Info;
                double dotY = info ? r.y() + 8 : r.maxY() - 8;
                context.fillEllipse({c.x - 1.6, dotY - 1.6, 3.2, 3.2});
                context.beginPath();
                context.moveTo({c.x, info ? r.y() + 13 : r.y() + 7});
                context.lineTo({c.x, info ? r.maxY() - 7 : r.maxY() - 13});
                context.strokePath();
                break;
            }
            default:
                break;
        }
    }

private:
    HUDRecord record_;
    ui::LabelPtr label_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
    gfx::Rect iconRect_;
};

HUDView::HUDView() {
    setBackgroundColor(gfx::Color::clear());
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    bubble_ = std::make_shared<Bubble>();
    addSubview(bubble_);
}

void HUDView::configure(const HUDRecord& record) {
    record_ = record;
    bubble_->configure(record);
    setUserInteractionEnabled(record.mask != HUDMask::None);
    setBackgroundColor(record.mask == HUDMask::Black ? gfx::Color(0, 0, 0, 0.5) : gfx::Color::clear());
    setNeedsLayout();
}

void HUDView::layoutSubviews() {
    gfx::Rect b = bounds();
    gfx::Size s = bubble_->bounds().size;
    double y = record_.position == HUDPosition::Bottom ? b.height() - 100 - s.height / 2 : b.height() / 2;
    bubble_->setCenter({b.width() / 2, y});
}

}  // namespace kit

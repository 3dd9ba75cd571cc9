#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"

namespace ui {

Button::Button(ButtonType type, const gfx::Rect& frame) : Control(frame), type_(type) {
    setOpaque(false);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(gfx::Font::systemFont(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    titleLabel_->setHidden(true);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    imageView_->setHidden(true);
    addSubview(imageView_);
    addSubview(titleLabel_);
}

std::shared_ptr<Button> Button::withType(ButtonType type, const gfx::Rect& frame) {
    return std::make_shared<Button>(type, frame);
}

template <class T>
const T* Button::lookup(const std::map<unsigned, T>& map, unsigned state) {
    auto it = map.find(state);
    if (it != map.end())
        return &it->second;
    // Selected and highlighted together fall back to selected, as UIKit does.
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        it = map.find(ControlStateSelected);
        if (it != map.end())
            return &it->second;
    }
    it = map.find(ControlStateNormal);
    if (it != map.end())
        return &it->second;
    return nullptr;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    if (auto* t = lookup(titles_, state))
        return *t;
    return std::nullopt;
}

std::string Button::currentTitle() const {
    return titleForState(state()).value_or("");
}

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refreshContent();
}

gfx::Color Button::titleColorForState(unsigned state) const {
    if (auto* c = lookup(titleColors_, state)) {
        if (type_ == ButtonType::System && (state & ControlStateHighlighted) && !titleColors_.count(state))
            return c->withAlpha(c->alpha * 0.2);
        return *c;
    }
    if (type_ == ButtonType::Custom)
        return gfx::Color::white();
    gfx::Color tint = tintColor();
    if (state & ControlStateDisabled)
        return gfx::Color::gray(0.55, 0.6);
    if (state & ControlStateHighlighted)
        return tint.withAlpha(0.2);
    return tint;
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refreshContent();
}

gfx::ImagePtr Button::imageForState(unsigned state) const {
    if (auto* i = lookup(images_, state))
        return *i;
    return nullptr;
}

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    setNeedsDisplay();
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const {
    if (auto* i = lookup(backgrounds_, state))
        return *i;
    return nullptr;
}

void Button::setAdjustsImageWhenHighlighted(bool on) {
    adjustsImageWhenHighlighted_ = on;
    refreshContent();
}

void Button::setContentEdgeInsets(gfx::EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(gfx::EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(gfx::EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::stateDidChange() {
    refreshContent();
}

void Button::tintColorDidChange() {
    refreshContent();
}

void Button::refreshContent() {
    unsigned s = state();
    std::string title = currentTitle();
    titleLabel_->setText(title);
    titleLabel_->setHidden(title.empty());
    titleLabel_->setTextColor(titleColorForState(s));
    gfx::ImagePtr image = imageForState(s);
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    bool darken = type_ == ButtonType::Custom && (s & ControlStateHighlighted) &&
                  adjustsImageWhenHighlighted_ && !images_.count(s);
    bool dim = (s & ControlStateDisabled) && adjustsImageWhenDisabled && !images_.count(s);
    if (darken)
        imageView_->setOverlayColor(gfx::Color(0, 0, 0, 0.33));
    else if (dim)
        imageView_->setOverlayColor(gfx::Color(1, 1, 1, 0.4));
    else
        imageView_->setOverlayColor(std::nullopt);
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::layoutSubviews() {
    gfx::Rect content = bounds().inset(contentInsets_);
    gfx::ImagePtr image = imageView_->image();
    gfx::Size imageSize = image ? image->size() : gfx::Size{};
    gfx::Size titleSize = titleLabel_->isHidden() ? gfx::Size{} : titleLabel_->sizeThatFits({0, 0});
    double availableTitle = std::max(0.0, content.width() - imageSize.width);
    titleSize.width = std::min(titleSize.width, availableTitle);
    double total = imageSize.width + titleSize.width;
    double x = content.x();
    switch (contentHorizontalAlignment) {
        case ContentHorizontalAlignment::Left:
            break;
        case ContentHorizontalAlignment::Right:
            x = content.maxX() - total;
            break;
        default:
            x = content.x() + (content.width() - total) / 2;
            break;
    }
    auto vertical = [&](double h) {
        switch (contentVerticalAlignment) {
            case ContentVerticalAlignment::Top:
                return content.y();
            case ContentVerticalAlignment::Bottom:
                return content.maxY() - h;
            default:
                return content.y() + (content.height() - h) / 2;
        }
    };
    gfx::Rect imageRect{x, vertical(imageSize.height), imageSize.width, imageSize.height};
    gfx::Rect titleRect{x + imageSize.width, vertical(titleSize.height), titleSize.width, titleSize.height};
    if (contentHorizontalAlignment == ContentHorizontalAlignment::Fill && !image)
        titleRect = {content.x(), titleRect.y(), content.width(), titleRect.height()};
    imageView_->setFrame(imageRect.inset(imageInsets_));
    titleLabel_->setFrame(titleRect.inset(titleInsets_));
}

gfx::Size Button::sizeThatFits(gfx::Size) const {
    gfx::ImagePtr image = imageView_->image();
    gfx::Size imageSize = image ? image->size() : gfx::Size{};
    gfx::Size titleSize = titleLabel_->text().empty() ? gfx::Size{} : titleLabel_->sizeThatFits({0, 0});
    double w = imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    if (type_ == ButtonType::System)
        h = std::max(h, 30.0);
    return {std::ceil(w), std::ceil(h)};
}

void Button::draw(gfx::Context& context, const gfx::Rect&) {
    if (auto bg = currentBackgroundImage())
        context.drawImage(bg, bounds());
}

std::optional<gfx::Rect> Button::rectOfText(const std::string& text) const {
    if (titleLabel_->isHidden() || currentTitle() != text)
        return std::nullopt;
    return bounds();
}

}  // namespace ui

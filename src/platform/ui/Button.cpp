/*
 * Shows a title label and an image view side by side over a background image that the button draws
 * itself, with every value stored per control state in maps. A lookup falls back from the exact
 * state to selected (when the state is selected plus highlighted) and then to normal. Each setter,
 * state change and tint change goes through refreshContent. It pushes the current state's title,
 * colour and image into the two subviews and marks layout and display dirty. layoutSubviews then
 * places the subviews within the content insets, and sizeThatFits measures the same pieces.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"

namespace ui {

Button::Button(ButtonType type, const gfx::Rect& frame) : Control(frame), m_type(type) {
    setOpaque(false);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(gfx::Font::systemFont(15));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    // The label and image view start hidden and appear only once refreshContent finds a title or
    // image for the current state.
    m_titleLabel->setHidden(true);
    m_imageView = std::make_shared<ImageView>();
    m_imageView->setContentMode(ContentMode::Center);
    m_imageView->setHidden(true);
    addSubview(m_imageView);
    addSubview(m_titleLabel);
}

std::shared_ptr<Button> Button::withType(ButtonType type, const gfx::Rect& frame) {
    return std::make_shared<Button>(type, frame);
}

template <class T>
const T* Button::lookup(const std::map<unsigned, T>& map, unsigned state) {
    // Example: for a button with titles for Normal and Selected, asking for Selected|Highlighted
    // finds no exact entry and returns the Selected title, while asking for Disabled returns the
    // Normal title. A null result means no state, not even Normal, has a value.
    auto it = map.find(state);
    if (it != map.end()) {
        return &it->second;
    }
    // Selected and highlighted together fall back to selected, as UIKit does.
    if ((state & ControlStateSelected) && (state & ControlStateHighlighted)) {
        it = map.find(ControlStateSelected);
        if (it != map.end()) {
            return &it->second;
        }
    }
    it = map.find(ControlStateNormal);
    if (it != map.end()) {
        return &it->second;
    }
    return nullptr;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title) {
        m_titles[state] = std::move(*title);
    } else {
        m_titles.erase(state);
    }
    refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    if (auto* t = lookup(m_titles, state)) {
        return *t;
    }
    return std::nullopt;
}

std::string Button::currentTitle() const {
    return titleForState(state()).value_or("");
}

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
    if (color) {
        m_titleColors[state] = *color;
    } else {
        m_titleColors.erase(state);
    }
    refreshContent();
}

gfx::Color Button::titleColorForState(unsigned state) const {
    if (auto* c = lookup(m_titleColors, state)) {
        // A pressed system button with no colour set for that exact state fades the inherited
        // colour to a fifth of its alpha, so an opaque colour becomes alpha 0.2. A colour set
        // explicitly for the highlighted state is used as is.
        if (m_type == ButtonType::System && (state & ControlStateHighlighted) &&
            !m_titleColors.count(state)) {
            return c->withAlpha(c->alpha * 0.2);
        }
        return *c;
    }
    if (m_type == ButtonType::Custom) {
        return gfx::Color::white();
    }
    gfx::Color tint = tintColor();
    // When no colour is set in any fallback state, disabled is checked before highlighted, so a
    // disabled button is grey even while pressed.
    if (state & ControlStateDisabled) {
        return gfx::Color::gray(0.55, 0.6);
    }
    if (state & ControlStateHighlighted) {
        return tint.withAlpha(0.2);
    }
    return tint;
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
    if (image) {
        m_images[state] = std::move(image);
    } else {
        m_images.erase(state);
    }
    refreshContent();
}

gfx::ImagePtr Button::imageForState(unsigned state) const {
    if (auto* i = lookup(m_images, state)) {
        return *i;
    }
    return nullptr;
}

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
    if (image) {
        m_backgrounds[state] = std::move(image);
    } else {
        m_backgrounds.erase(state);
    }
    // Backgrounds are drawn in draw() rather than by a subview, so only a redraw is needed.
    setNeedsDisplay();
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const {
    if (auto* i = lookup(m_backgrounds, state)) {
        return *i;
    }
    return nullptr;
}

void Button::setAdjustsImageWhenHighlighted(bool on) {
    m_adjustsImageWhenHighlighted = on;
    refreshContent();
}

void Button::setContentEdgeInsets(gfx::EdgeInsets insets) {
    m_contentInsets = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(gfx::EdgeInsets insets) {
    m_titleInsets = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(gfx::EdgeInsets insets) {
    m_imageInsets = insets;
    setNeedsLayout();
}

void Button::stateDidChange() {
    refreshContent();
}

void Button::tintColorDidChange() {
    refreshContent();
}

// Everything is read from the current state, so this must run after any change to the maps, the
// state or the tint. Every setter above and both change hooks call it.
void Button::refreshContent() {
    unsigned s = state();
    std::string title = currentTitle();
    m_titleLabel->setText(title);
    m_titleLabel->setHidden(title.empty());
    m_titleLabel->setTextColor(titleColorForState(s));
    gfx::ImagePtr image = imageForState(s);
    m_imageView->setImage(image);
    m_imageView->setHidden(!image);
    // Overlays apply only to an image inherited from another state; an image set for exactly this
    // state is shown unchanged. When both the pressed and the disabled conditions hold, darkening
    // wins.
    bool darken = m_type == ButtonType::Custom && (s & ControlStateHighlighted) &&
                  m_adjustsImageWhenHighlighted && !m_images.count(s);
    bool dim = (s & ControlStateDisabled) && adjustsImageWhenDisabled && !m_images.count(s);
    if (darken) {
        m_imageView->setOverlayColor(gfx::Color(0, 0, 0, 0.33));
    } else if (dim) {
        m_imageView->setOverlayColor(gfx::Color(1, 1, 1, 0.4));
    } else {
        m_imageView->setOverlayColor(std::nullopt);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::layoutSubviews() {
    gfx::Rect content = bounds().inset(m_contentInsets);
    gfx::ImagePtr image = m_imageView->image();
    gfx::Size imageSize = image ? image->size() : gfx::Size{};
    // The title is measured at its natural size, and only its width is then capped to the room the
    // image leaves. Example: content 100 wide, an image 40 wide and a title 80 wide give a title
    // 60 wide and a total of 100.
    gfx::Size titleSize = m_titleLabel->isHidden() ? gfx::Size{} : m_titleLabel->sizeThatFits({0, 0});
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
    // With Fill and no image, the title takes the whole content width, so the label's own centred
    // alignment places the text.
    if (contentHorizontalAlignment == ContentHorizontalAlignment::Fill && !image) {
        titleRect = {content.x(), titleRect.y(), content.width(), titleRect.height()};
    }
    // The per-subview insets shrink each rect after placement, so they never move the other
    // subview.
    m_imageView->setFrame(imageRect.inset(m_imageInsets));
    m_titleLabel->setFrame(titleRect.inset(m_titleInsets));
}

gfx::Size Button::sizeThatFits(gfx::Size) const {
    gfx::ImagePtr image = m_imageView->image();
    gfx::Size imageSize = image ? image->size() : gfx::Size{};
    // Measures from the label's text, not its hidden flag. Example: an image 20x20, a title 50x18
    // and content insets of 5 on each side give 80 by 30 before the background and minimum-height
    // checks.
    gfx::Size titleSize = m_titleLabel->text().empty() ? gfx::Size{} : m_titleLabel->sizeThatFits({0, 0});
    double w = imageSize.width + titleSize.width + m_contentInsets.left + m_contentInsets.right;
    double h = std::max(imageSize.height, titleSize.height) + m_contentInsets.top + m_contentInsets.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    if (m_type == ButtonType::System) {
        // System buttons are never measured shorter than 30.
        h = std::max(h, 30.0);
    }
    return {std::ceil(w), std::ceil(h)};
}

void Button::draw(gfx::Context& context, const gfx::Rect&) {
    if (auto bg = currentBackgroundImage()) {
        context.drawImage(bg, bounds());
    }
}

std::optional<gfx::Rect> Button::rectOfText(const std::string& text) const {
    // Answers the whole button bounds, not the text's own rect, when the visible title equals
    // text.
    if (m_titleLabel->isHidden() || currentTitle() != text) {
        return std::nullopt;
    }
    return bounds();
}

}  // namespace ui

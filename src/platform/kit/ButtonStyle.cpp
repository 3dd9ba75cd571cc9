/*
 * Applies three bordered button looks. Each public style first runs the shared setup (clipping,
 * colours, border colour and a one-colour highlighted background image), then sets its own border
 * width and corner radius, then the title font at the label's existing point size. The highlighted
 * image is drawn once, with the size the button's bounds have at the time of the call.
 */
#include "platform/kit/ButtonStyle.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace kit {

namespace {

// An image of the button's size in one colour (at the screen's scale).
gfx::ImagePtr filledImage(gfx::Size size, const gfx::Color& color) {
    // Bounds of zero, as before layout, still give an image of at least one point: a 0 × 44 button
    // yields a 1 × 44 image.
    size.width = std::max(1.0, size.width);
    size.height = std::max(1.0, size.height);
    // Drawn at the screen scale, so the image has as many pixels as a button of that size covers
    // on screen.
    auto context = gfx::Context::bitmap(size, ui::Screen::main().scale());
    context->setFillColor(color);
    context->fillRect({0, 0, size.width, size.height});
    return context->makeImage();
}

void common(ui::Button& button,
            const gfx::Color& background,
            const gfx::Color& border,
            const gfx::Color& highlightedBackground,
            const gfx::Color& title) {
    // Clipping keeps the highlighted background image inside the rounded corners that the styles
    // set.
    button.setClipsToBounds(true);
    button.setAdjustsImageWhenHighlighted(false);
    button.setTitleColor(title, ui::ControlStateNormal);
    button.setBackgroundColor(background);
    button.layer().setBorderColor(border);
    button.setBackgroundImage(filledImage(button.bounds().size, highlightedBackground),
                              ui::ControlStateHighlighted);
}

// Keeps the label's current point size; when the named font can't be made, the system font at that
// size is used instead.
void setTitleFont(ui::Button& button, const std::string& name) {
    double size = button.titleLabel().font().pointSize;
    if (auto font = gfx::Font::named(name, size)) {
        button.titleLabel().setFont(*font);
    } else {
        button.titleLabel().setFont(gfx::Font::systemFont(size));
    }
}

}  // namespace

void customStyle(ui::Button& button,
                 const gfx::Color& background,
                 const gfx::Color& border,
                 const gfx::Color& highlightedBackground,
                 const gfx::Color& title) {
    common(button, background, border, highlightedBackground, title);
    button.layer().setBorderWidth(1);
    button.layer().setCornerRadius(4);
    setTitleFont(button, "FZZhunYuan-M02S");
}

void customStyleCornerRadius(ui::Button& button,
                             const gfx::Color& background,
                             const gfx::Color& border,
                             const gfx::Color& highlightedBackground,
                             const gfx::Color& title,
                             bool keepCornerRadius) {
    common(button, background, border, highlightedBackground, title);
    button.layer().setBorderWidth(0.5);
    // With keepCornerRadius, the radius already on the layer stays.
    if (!keepCornerRadius) {
        button.layer().setCornerRadius(2);
    }
    setTitleFont(button, "FZZhunYuan-M02S");
}

void customStyleBorderCorder(ui::Button& button,
                             const gfx::Color& background,
                             const gfx::Color& border,
                             const gfx::Color& highlightedBackground,
                             const gfx::Color& title,
                             double cornerRadius) {
    common(button, background, border, highlightedBackground, title);
    button.layer().setBorderWidth(3);
    button.layer().setCornerRadius(cornerRadius);
    button.titleLabel().setFont(gfx::Font::systemFont(button.titleLabel().font().pointSize));
}

}  // namespace kit

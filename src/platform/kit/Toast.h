#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TextLayout.h"

namespace kit {

enum class ToastAnimationType { Linear, Spring, Gravity };
enum class ToastDirection { Top, Bottom, Left, Right };
enum class ToastPresentationType { Cover, Push };
// How tall the banner is: the status bar's height, the navigation bar's, or preferredHeight.
enum class ToastType { StatusBar, NavigationBar, Custom };

// The options of a toast banner. Unset options fall back to the defaults (setDefaultOptions),
// then to the component's own.
struct ToastOptions {
    std::optional<std::string> text;
    std::optional<std::string> subtitle;
    std::optional<gfx::Font> font;
    std::optional<gfx::Font> subtitleFont;
    std::optional<gfx::Color> textColor;
    std::optional<gfx::Color> subtitleColor;
    std::optional<gfx::Color> textShadowColor;
    std::optional<gfx::Size> textShadowOffset;
    std::optional<gfx::Size> subtitleShadowOffset;
    std::optional<ui::TextAlignment> textAlignment;
    std::optional<gfx::Color> backgroundColor;
    gfx::ImagePtr image;
    std::optional<double> animationInDuration;
    std::optional<double> animationOutDuration;
    // How long it stays between its animations.
    std::optional<double> timeInterval;
    std::optional<ToastAnimationType> animationInType;
    std::optional<ToastAnimationType> animationOutType;
    std::optional<ToastDirection> inDirection;
    std::optional<ToastDirection> outDirection;
    std::optional<double> springDamping;
    std::optional<double> springInitialVelocity;
    std::optional<double> gravityMagnitude;
    std::optional<ToastType> notificationType;
    std::optional<double> preferredHeight;
    std::optional<ToastPresentationType> presentationType;
    // Under the status bar: the banner starts at the top of the screen; otherwise below the
    // status bar strip.
    std::optional<bool> underStatusBar;
    std::function<void()> appearance;
    std::function<void()> completion;

    // These options with every option set in `over` taking its place.
    ToastOptions merged(const ToastOptions& over) const;
};

// A coloured banner with an image and a line of text that slides in at the top of the key window,
// stays, and slides out; toasts shown while one is up wait their turn.
class Toast {
public:
    // The component's own defaults: system font 12, white text, red background, 0.4 s in, 1 s
    // shown, 0.4 s out, linear from the top, status-bar height.
    static ToastOptions builtInOptions();
    static void setDefaultOptions(const ToastOptions& options);
    // Defaults fixed when the first toast is shown rather than now (they may depend on the window
    // found at that moment): `provider` runs once, at that first show, and its answer becomes the
    // defaults.
    static void setDefaultOptionsOnFirstUse(std::function<ToastOptions()> provider);
    static const ToastOptions& defaultOptions();

    static void show(const ToastOptions& options, std::function<void()> completion = {});
    static bool isShowing();
    // The options (merged) of every toast shown, in order (tests read these).
    static std::vector<ToastOptions> history();
    // Takes every toast down at once and forgets them (tests).
    static void reset();
};

}  // namespace kit

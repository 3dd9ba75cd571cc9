#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"

namespace kit {

// How a status-bar message looks.
struct StatusBarStyle {
    enum class Animation { None, Move, Bounce, Fade };
    enum class ProgressBarPosition { Bottom, Center, Top, Below, NavigationBar };

    std::string name;
    gfx::Color barColor = gfx::Color::white();
    gfx::Color textColor = gfx::Color::gray(0.3);
    gfx::Font font = gfx::Font::systemFont(12);
    std::optional<gfx::Color> textShadowColor;
    Animation animationType = Animation::Move;
    gfx::Color progressBarColor = gfx::Color::rgb255(76, 217, 100);
    double progressBarHeight = 1;
    ProgressBarPosition progressBarPosition = ProgressBarPosition::Bottom;
};

// A message shown in place of the status bar for a while: a strip the height of the status bar,
// drawn over it in a window of its own, that slides down, stays and slides back up. Styles are
// found by name; the built-in ones are "StatusBarStyleDefault", "StatusBarStyleSuccess",
// "StatusBarStyleError", "StatusBarStyleWarning" and "StatusBarStyleDark".
class StatusBarMessage {
public:
    static constexpr const char* kStyleDefault = "StatusBarStyleDefault";
    static constexpr const char* kStyleSuccess = "StatusBarStyleSuccess";
    static constexpr const char* kStyleError = "StatusBarStyleError";
    static constexpr const char* kStyleWarning = "StatusBarStyleWarning";
    static constexpr const char* kStyleDark = "StatusBarStyleDark";

    // Shows the text in a style for `duration` seconds (0: until dismissed).
    static void show(const std::string& text, double duration = 0, const std::string& style = kStyleDefault);
    static void dismiss(bool animated = true);
    static void dismissAfter(double delay);
    // The progress bar under the text, 0...1.
    static void showProgress(double progress);

    // Adds a style made from the default one by `prepare`, or changes an existing style.
    static std::string addStyle(const std::string& name, const std::function<void(StatusBarStyle&)>& prepare);
    static void updateStyle(const std::string& name, const std::function<void(StatusBarStyle&)>& change);
    static std::optional<StatusBarStyle> style(const std::string& name);

    static bool isVisible();
    // The text showing now ("" when none) and the style it uses.
    static std::string currentText();
    static std::optional<StatusBarStyle> currentStyle();

    struct Record {
        std::string text;
        double duration = 0;
        std::string style;
    };
    static std::vector<Record> history();
    // Takes the message down at once and forgets the history (tests).
    static void reset();
};

}  // namespace kit

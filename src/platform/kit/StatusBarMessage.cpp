/*
 * One process-wide MessageState holds the styles by name, a lazily made window above the status
 * bar with one MessageStrip, the current text and style, a history of show calls and a generation
 * counter. show bumps the generation, styles the strip, animates it in only when nothing was
 * visible and arms a timer. dismiss animates the strip out or takes it down at once. Each deferred
 * action, whether a timer or an animation's completion, captures the generation and does nothing
 * once a later show or reset has changed it. The built-in styles are added the first time show,
 * addStyle or style runs.
 */
#include "platform/kit/StatusBarMessage.h"

#include <map>
#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace kit {

namespace {

// A label that fills the strip, plus a progress view whose width is the strip's width times the
// progress.
class MessageStrip : public ui::View {
public:
    MessageStrip() {
        setUserInteractionEnabled(false);
        m_label = std::make_shared<ui::Label>();
        m_label->setTextAlignment(ui::TextAlignment::Center);
        addSubview(m_label);
        m_progress = std::make_shared<ui::View>();
        addSubview(m_progress);
    }
    void apply(const StatusBarStyle& style, const std::string& text) {
        m_style = style;
        setBackgroundColor(style.barColor);
        m_label->setText(text);
        m_label->setFont(style.font);
        m_label->setTextColor(style.textColor);
        if (style.textShadowColor) {
            m_label->setShadow(style.textShadowColor, {0, 1});
        } else {
            m_label->setShadow(std::nullopt, {});
        }
        m_progress->setBackgroundColor(style.progressBarColor);
        setNeedsLayout();
    }
    void setProgress(double p) {
        // Kept in 0...1 before layout uses it for the bar's width.
        m_progressValue = std::clamp(p, 0.0, 1.0);
        setNeedsLayout();
    }
    void layoutSubviews() override {
        gfx::Rect b = bounds();
        m_label->setFrame(b);
        double h = m_style.progressBarHeight;
        // Bottom is the default placement, Top is at 0 and Center is in the middle; the other
        // positions also fall to the bottom. With height 20 and a 1-point bar, bottom is y 19 and
        // centre 9.5.
        double y = b.height() - h;
        if (m_style.progressBarPosition == StatusBarStyle::ProgressBarPosition::Top) {
            y = 0;
        } else if (m_style.progressBarPosition == StatusBarStyle::ProgressBarPosition::Center) {
            y = (b.height() - h) / 2;
        }
        m_progress->setFrame({0, y, b.width() * m_progressValue, h});
        // At zero progress the bar is hidden, not just zero-wide.
        m_progress->setHidden(m_progressValue <= 0);
    }

private:
    StatusBarStyle m_style;
    ui::LabelPtr m_label;
    ui::ViewPtr m_progress;
    double m_progressValue = 0;
};

struct MessageState {
    std::map<std::string, StatusBarStyle> styles;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MessageStrip> strip;
    std::shared_ptr<ns::Timer> timer;
    std::string text;
    std::optional<StatusBarStyle> style;
    std::vector<StatusBarMessage::Record> history;
    bool visible = false;
    unsigned long long generation = 0;
};

MessageState& messageState() {
    // Allocated and never freed, so it is never destroyed during exit.
    static auto& s = *new MessageState;
    return s;
}

void addBuiltIns() {
    auto& styles = messageState().styles;
    // A non-empty map means the built-ins are already there. reset clears the map, so they come
    // back on next use.
    if (!styles.empty()) {
        return;
    }
    StatusBarStyle d;
    d.name = StatusBarMessage::kStyleDefault;
    styles[d.name] = d;
    // Each built-in copies the default and changes only its colours, keeping its font, animation
    // and bar height.
    StatusBarStyle success = d;
    success.name = StatusBarMessage::kStyleSuccess;
    success.barColor = gfx::Color(0.588, 0.797, 0.0);
    success.textColor = gfx::Color::white();
    success.progressBarColor = gfx::Color(0.106, 0.594, 0.319);
    styles[success.name] = success;
    StatusBarStyle error = d;
    error.name = StatusBarMessage::kStyleError;
    error.barColor = gfx::Color(0.588, 0.118, 0.0);
    error.textColor = gfx::Color::white();
    error.progressBarColor = gfx::Color(1, 0, 0);
    styles[error.name] = error;
    StatusBarStyle warning = d;
    warning.name = StatusBarMessage::kStyleWarning;
    warning.barColor = gfx::Color(0.9, 0.734, 0.034);
    warning.textColor = gfx::Color::gray(0.2);
    warning.progressBarColor = gfx::Color(0.884, 0.397, 0.151);
    styles[warning.name] = warning;
    StatusBarStyle dark = d;
    dark.name = StatusBarMessage::kStyleDark;
    dark.barColor = gfx::Color(0.05, 0.078, 0.12);
    dark.textColor = gfx::Color::gray(0.95);
    dark.progressBarColor = gfx::Color(0.322, 0.58, 0.788);
    styles[dark.name] = dark;
}

// Hides the window but keeps the window and strip for the next show, and leaves the generation as
// it is.
void takeDown() {
    MessageState& s = messageState();
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    if (s.window) {
        s.window->setHidden(true);
    }
    s.visible = false;
    s.text.clear();
    s.style.reset();
}

}  // namespace

void StatusBarMessage::show(const std::string& text, double duration, const std::string& styleName) {
    addBuiltIns();
    MessageState& s = messageState();
    auto it = s.styles.find(styleName);
    // An unknown style name falls back to the default style, while the history keeps the name that
    // was asked for.
    StatusBarStyle st = it != s.styles.end() ? it->second : s.styles[kStyleDefault];
    s.history.push_back({text, duration, styleName});
    // This message's generation, captured by its timer; any older timer or animation completion
    // now does nothing.
    unsigned long long generation = ++s.generation;
    double width = ui::Screen::main().bounds().width();
    double height = ui::Screen::kStatusBarHeight;
    // The window is made once, just above the status bar level, and takes no touches.
    if (!s.window) {
        s.window = std::make_shared<ui::Window>(gfx::Rect{0, 0, width, height});
        s.window->setWindowLevel(ui::WindowLevelStatusBar + 1);
        s.window->setUserInteractionEnabled(false);
        s.strip = std::make_shared<MessageStrip>();
        s.window->addSubview(s.strip);
    }
    // Reframed on every show to the screen's current width.
    s.window->setFrame({0, 0, width, height});
    // Stops any animation in flight, such as a dismissal slide, whose completion the bumped
    // generation already disarms.
    s.strip->layer().removeAllAnimations();
    s.strip->apply(st, text);
    s.strip->setProgress(0);
    bool wasVisible = s.visible;
    s.window->setHidden(false);
    s.visible = true;
    s.text = text;
    s.style = st;
    gfx::Rect shown{0, 0, width, height};
    // Only a message appearing over nothing animates: Move slides down from one strip height
    // above, and Fade goes from alpha 0. Showing over a visible message, or in the Bounce or None
    // style, just swaps the content in place.
    if (!wasVisible && st.animationType == StatusBarStyle::Animation::Move) {
        s.strip->setFrame(shown.offsetBy(0, -height));
        ui::View::animate(0.4, [&] { s.strip->setFrame(shown); });
    } else if (!wasVisible && st.animationType == StatusBarStyle::Animation::Fade) {
        s.strip->setFrame(shown);
        s.strip->setAlpha(0);
        ui::View::animate(0.4, [&] { s.strip->setAlpha(1); });
    } else {
        s.strip->setFrame(shown);
        s.strip->setAlpha(1);
    }
    // Any earlier timer is cancelled. A duration of 0 or less keeps the message until it is
    // dismissed.
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    if (duration > 0) {
        s.timer = ns::Timer::scheduled(duration, false, [generation]() {
            if (messageState().generation == generation) {
                StatusBarMessage::dismiss(true);
            }
        });
    }
}

void StatusBarMessage::dismiss(bool animated) {
    MessageState& s = messageState();
    // Not visible also covers an animated dismissal already under way, since that clears the flag
    // first.
    if (!s.visible) {
        return;
    }
    if (s.timer) {
        s.timer->invalidate();
    }
    s.timer.reset();
    // Without animation, without a strip or style, or with the None style, the message goes at
    // once. Bounce slides up like Move.
    if (!animated || !s.strip || !s.style || s.style->animationType == StatusBarStyle::Animation::None) {
        takeDown();
        return;
    }
    unsigned long long generation = s.generation;
    // Cleared before the animation, so isVisible is false while the strip leaves. The completion
    // takes it down only if no show came in between.
    s.visible = false;
    auto strip = s.strip;
    gfx::Rect f = strip->frame();
    bool fade = s.style->animationType == StatusBarStyle::Animation::Fade;
    ui::View::animate(
        0.4,
        [&] {
            if (fade) {
                strip->setAlpha(0);
            } else {
                strip->setFrame(f.offsetBy(0, -f.height()));
            }
        },
        [generation](bool) {
            if (messageState().generation == generation) {
                takeDown();
            }
        });
}

// Replaces any pending timer even when nothing is visible; when the timer fires, dismiss does
// nothing if no message is showing.
void StatusBarMessage::dismissAfter(double delay) {
    MessageState& s = messageState();
    if (s.timer) {
        s.timer->invalidate();
    }
    unsigned long long generation = s.generation;
    s.timer = ns::Timer::scheduled(delay, false, [generation]() {
        if (messageState().generation == generation) {
            StatusBarMessage::dismiss(true);
        }
    });
}

// Only moves the bar, on whatever strip exists even while hidden; every show starts it again at 0.
void StatusBarMessage::showProgress(double progress) {
    if (messageState().strip) {
        messageState().strip->setProgress(progress);
    }
}

std::string StatusBarMessage::addStyle(const std::string& name,
                                       const std::function<void(StatusBarStyle&)>& prepare) {
    addBuiltIns();
    auto& styles = messageState().styles;
    auto it = styles.find(name);
    // An existing style of that name is the base, else the default, so addStyle also edits a style
    // and updateStyle is the same call. A null prepare copies the base under the new name.
    StatusBarStyle st = it != styles.end() ? it->second : styles[kStyleDefault];
    st.name = name;
    if (prepare) {
        prepare(st);
    }
    styles[name] = st;
    return name;
}

void StatusBarMessage::updateStyle(const std::string& name,
                                   const std::function<void(StatusBarStyle&)>& change) {
    addStyle(name, change);
}

// Returns a copy; changes go through updateStyle.
std::optional<StatusBarStyle> StatusBarMessage::style(const std::string& name) {
    addBuiltIns();
    auto& styles = messageState().styles;
    auto it = styles.find(name);
    if (it == styles.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool StatusBarMessage::isVisible() {
    return messageState().visible;
}

std::string StatusBarMessage::currentText() {
    return messageState().visible ? messageState().text : std::string();
}

std::optional<StatusBarStyle> StatusBarMessage::currentStyle() {
    return messageState().visible ? messageState().style : std::nullopt;
}

std::vector<StatusBarMessage::Record> StatusBarMessage::history() {
    return messageState().history;
}

// The generation goes up first, so pending timers and animation completions do nothing. Clearing
// the styles drops added ones and brings the built-ins back on next use.
void StatusBarMessage::reset() {
    ++messageState().generation;
    takeDown();
    messageState().history.clear();
    messageState().styles.clear();
}

}  // namespace kit

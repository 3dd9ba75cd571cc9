#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Touch.h"

namespace ui {
class View;
}

namespace shell {

// Drives the user interface without a display, the way a person would: touches at points, on views
// or on texts, swipes, long presses, typing and keys, waiting (which pumps the run loop and, on a
// virtual clock, moves time), and screenshots of the screen. The desktop window sends the same
// events; tests and the `--headless --script` mode use this class.
class HeadlessDriver {
public:
    HeadlessDriver() = default;

    // Touches (screen points).
    void touchDown(gfx::Point point);
    void touchMove(gfx::Point point);
    void touchUp(gfx::Point point);
    void touchCancel();
    bool isTouching() const { return m_touch != nullptr; }

    void tap(gfx::Point point);
    // Taps the middle of the view's visible part; false when the view is not on screen.
    bool tapView(const ui::View& view);
    // Taps the first visible view showing exactly `text` (front-most first); false when none does.
    bool tapText(const std::string& text);
    void swipe(gfx::Point from, gfx::Point to, double seconds = 0.2);
    void longPress(gfx::Point point, double seconds = 1.0);

    // Typed text goes to the first responder (false when none takes text).
    bool type(const std::string& text);
    // Keys: "return", "backspace", "escape" (ends editing), "shake" (a motion event).
    bool key(const std::string& name);

    // Runs the run loop for `seconds` of its clock (at least one turn), then lays out.
    void wait(double seconds);
    // Runs what is due now without moving the clock, then lays out.
    void pump();

    // Where the first visible view showing `text` is (its middle, screen points).
    std::optional<gfx::Point> findText(const std::string& text) const;
    // The first visible view showing `text`.
    ui::View* viewShowingText(const std::string& text) const;

    gfx::ImagePtr screenshot(double scale = 0) const;
    bool screenshot(const std::string& path, double scale = 0) const;

    // The same without running the run loop afterwards (for callers inside a run-loop turn, such
    // as the desktop window).
    static bool sendText(const std::string& text);
    static bool sendKey(const std::string& name);
    static void performBackground();
    static void performForeground();
    static void performFetch();
    static void performSpotlight(const std::string& keyword);

    // What background, foreground, fetch and spotlight do (the application's life cycle by default).
    struct Hooks {
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void()> fetch;
        std::function<void(const std::string& keyword)> spotlight;
    };
    static Hooks& hooks();
    void background();
    void foreground();
    void fetch();
    void spotlight(const std::string& keyword);

    // Runs a script, one command a line (see README of the shell): tap X Y, tap-text TEXT,
    // swipe X1 Y1 X2 Y2 [SECONDS], long-press X Y [SECONDS], type TEXT, key NAME, wait SECONDS,
    // screenshot NAME, rotate ORIENTATION, background, foreground, fetch, spotlight KEYWORD,
    // shake, reachability wifi|wwan|none, call NAME (a hook registered with registerHook).
    // Blank lines and lines starting with '#' are skipped. When `interrupted` answers true before
    // a command, the script ends there (as a success: what ran is in the result).
    struct ScriptResult {
        bool ok = true;
        int line = 0;
        std::string error;
        std::vector<std::string> screenshots;
    };
    ScriptResult runScript(const std::string& script,
                           const std::string& screenshotDir,
                           const std::function<bool()>& interrupted = {});
    ScriptResult runScriptFile(const std::string& path,
                               const std::string& screenshotDir,
                               const std::function<bool()>& interrupted = {});

    // A named step a script reaches with "call NAME" (replacing one of the same name); an empty
    // function removes it. A hook answers false when it could not do its step.
    static void registerHook(const std::string& name, std::function<bool()> hook);
    // How the simulated device reaches the network from now on.
    static void setReachability(ns::ReachabilityKind kind);

private:
    void send(ui::TouchPhase phase, gfx::Point point);

    ui::TouchPtr m_touch;
};

}  // namespace shell

#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// Window levels (UIWindowLevel): higher levels are drawn above and hit first.
inline constexpr double WindowLevelNormal = 0;
inline constexpr double WindowLevelStatusBar = 1000;
inline constexpr double WindowLevelAlert = 2000;

// UIWindow: the root of a view tree on the screen. A window shows its root view controller's view
// over its whole bounds. Windows start hidden; makeKeyAndVisible shows one and makes it the key
// window, the one that receives typed text and motion events.
//
// Touch events come from the shell (or the headless driver) through Window::dispatch: a new touch
// goes to the front-most window that has a view under it; its recognisers and its view follow.
class Window : public View {
public:
    // A window covering the main screen.
    Window();
    explicit Window(const gfx::Rect& frame);
    ~Window() override;

    bool isWindow() const override { return true; }

    const std::shared_ptr<ViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

    double windowLevel() const { return m_level; }
    void setWindowLevel(double level) { m_level = level; }

    // The key window, or nullptr.
    static Window* keyWindow();
    // The visible windows, back to front (by level, then by the order they were shown).
    static std::vector<Window*> windows();
    // Every window of the application, hidden ones too, back to front (by level, then by the order
    // they were made or last shown), as UIApplication's windows list them.
    static std::vector<Window*> applicationWindows();

    // Touch dispatch: every touch of the event in its phase.
    static void dispatch(const Event& event);
    // Delivers a motion event (a shake) to the first responder, else the key window's front
    // controller.
    static void dispatchMotion(EventSubtype motion, bool ended = true);

    // The controller in front: the root, through presented controllers.
    ViewController* frontViewController() const;

    // Resizes to the main screen for the current orientation (after a rotation).
    void adaptToScreen();

    void layoutSubviews() override;

    // Frame bookkeeping of the renderer: the last frame drawn for this window's screen.
    unsigned long long m_lastFrameNumber = 0;

private:
    void sendTouch(const TouchPtr& touch, const Event& event);
    void rootAppearance(bool appearing);

    std::shared_ptr<ViewController> m_rootViewController;
    double m_level = WindowLevelNormal;
    unsigned long long m_shownOrder = 0;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui

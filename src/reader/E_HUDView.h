#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {
class Window;
}

// The reader's toast: a rounded black box with a short message at the centre of the key window,
// fading in while it shrinks to its size, staying, and fading out while it grows, in 1.2 seconds.
// The toast's own alpha stays 0, so what shows is only its animation; when the animation ends the
// toast leaves its window.
class E_HUDView : public ui::View, public ui::AnimationDelegate {
public:
    // With a view the toast goes into the key window (or the first window when none is key);
    // without one into the front-most visible window taller than 50 points. Without such a window
    // no toast is made. Answers the toast.
    static std::shared_ptr<E_HUDView> showMsg(const std::string& msg, const ui::View* inView);
    // The key window, or the application's first window when none is key.
    static ui::Window* getWindow();
    // The application's windows from the front: the first that is visible and more than 50 points
    // high.
    static ui::Window* getUnhiddenFrontWindowOfApplication();

    explicit E_HUDView(const gfx::Rect& frame = {});
    // A toast of the message, 160 × 50, the message centred on it.
    static std::shared_ptr<E_HUDView> initWithMsg(const std::string& msg);

    // Black at alpha 0.8, own alpha 0, centred on the key window, and the animation group "group".
    void showAlert();
    // The message's size in the toast's font, wrapped at words within 160 × 2000 points.
    gfx::Size getSizeFromString(const std::string& text) const;

    void animationDidStop(ui::Animation& animation, bool finished) override;

    std::string msg;
    std::shared_ptr<ui::Label> labelText;
    float leftMargin = 20;
    float topMargin = 10;
    float animationLeftScale = 1.2f;
    float animationTopScale = 1.2f;
    float totalDuration = 1.2f;

    static constexpr const char* kAnimationKey = "group";

private:
    gfx::Font m_msgFont = gfx::Font::systemFont(14);
};

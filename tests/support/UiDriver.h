#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/shell/HeadlessDriver.h"

namespace ui {
class View;
class ViewController;
class Window;
}  // namespace ui

// A user interface under test: the virtual clock installed, a device profile, a key window the
// size of the screen, and the headless driver's touches, typing, waiting and screenshots. The test
// process's temporary home (TestMain) holds what the screens write. One per test; the destructor
// takes the window down and puts the real clock back.
class UiDriver : public shell::HeadlessDriver {
public:
    // `profile` is a --device option ("phone", "pad-7,orientation=landscape-left", ...).
    explicit UiDriver(const std::string& profile = "phone");
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    ui::Window& window();
    // Makes the controller the window's root and lays it out.
    void show(const std::shared_ptr<ui::ViewController>& controller);

    // Moves the virtual clock and runs what became due (same as wait()).
    void advance(double seconds) { wait(seconds); }

    // A view (in a window or not) as an image at the screen's scale.
    gfx::ImagePtr render(const ui::View& view, double scale = 0) const;
    // The colour of the screenshot pixel at a point (screen points, sampled at the pixel's centre).
    static gfx::Color pixelAt(const gfx::ImagePtr& image, gfx::Point point);
    // Whether two colours match within a tolerance per component (0...1).
    static bool near(const gfx::Color& a, const gfx::Color& b, double tolerance = 0.02);
    // Counts pixels inside `rect` (points) that differ from `background` by more than the tolerance.
    static int inkPixels(const gfx::ImagePtr& image,
                         const gfx::Rect& rect,
                         const gfx::Color& background,
                         double tolerance = 0.1);
    // Writes the image as PNG under $MOYE_HOME/screenshots (for looking at a failing test).
    static std::string savePng(const gfx::ImagePtr& image, const std::string& name);

private:
    std::shared_ptr<ui::Window> m_window;
};

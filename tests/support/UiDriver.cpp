/*
 * Sets up and tears down a headless UI for one test and reads its screenshots. The constructor
 * installs the virtual clock, the device profile and a fresh application before anything else.
 * window() makes the key window on first use, show() and render() pump so layout is done first,
 * and the static helpers only read images.
 */
#include "UiDriver.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

UiDriver::UiDriver(const std::string& profile) {
    ns::VirtualClock::install();
    auto p = ns::DeviceProfile::parse(profile);
    // A profile string that does not parse falls back to the default profile instead of failing.
    ns::DeviceProfile::setCurrent(p ? *p : ns::DeviceProfile{});
    ui::Application::shared().reset();
    pump();
}

UiDriver::~UiDriver() {
    if (auto* r = ui::Responder::currentFirstResponder()) {
        r->resignFirstResponder();
    }
    if (m_window) {
        m_window->setRootViewController(nullptr);
        m_window->setHidden(true);
        m_window.reset();
    }
    // Let pending completions and animations finish against the virtual clock.
    ns::RunLoop::main().runFor(5);
    ns::RunLoop::main().runUntilIdle();
    // The application, profile and clock are reset only after the run loop has drained. The clock
    // is uninstalled last because that draining runs on virtual time.
    ui::Application::shared().reset();
    ns::DeviceProfile::reset();
    ns::VirtualClock::uninstall();
}

ui::Window& UiDriver::window() {
    if (!m_window) {
        m_window = std::make_shared<ui::Window>();
        m_window->setBackgroundColor(gfx::Color::white());
        m_window->makeKeyAndVisible();
        pump();
    }
    return *m_window;
}

void UiDriver::show(const std::shared_ptr<ui::ViewController>& controller) {
    window().setRootViewController(controller);
    pump();
}

gfx::ImagePtr UiDriver::render(const ui::View& view, double scale) const {
    // render is const but pumping changes state, hence the cast. Pumping first makes pending
    // layout appear in the image.
    const_cast<UiDriver*>(this)->pump();
    return ui::Renderer::renderToImage(view, scale);
}

gfx::Color UiDriver::pixelAt(const gfx::ImagePtr& image, gfx::Point point) {
    double k = image->scale();
    // Points are scaled to pixels and floored, so point (10.4, 5) at scale 3 is pixel (31, 15).
    return image->pixel(static_cast<int>(std::floor(point.x * k)), static_cast<int>(std::floor(point.y * k)));
}

bool UiDriver::near(const gfx::Color& a, const gfx::Color& b, double tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

int UiDriver::inkPixels(const gfx::ImagePtr& image,
                        const gfx::Rect& rect,
                        const gfx::Color& background,
                        double tolerance) {
    double k = image->scale();
    // The rect is widened to whole pixels, flooring the low edge and ceiling the high one, then
    // clipped to the image. For example, x from 1.2 to 2.5 at scale 2 covers pixels 2, 3 and 4.
    int x0 = static_cast<int>(std::floor(rect.minX() * k)),
        y0 = static_cast<int>(std::floor(rect.minY() * k));
    int x1 = static_cast<int>(std::ceil(rect.maxX() * k)), y1 = static_cast<int>(std::ceil(rect.maxY() * k));
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image->pixelHeight(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image->pixelWidth(), x1); ++x) {
            if (!near(image->pixel(x, y), background, tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

std::string UiDriver::savePng(const gfx::ImagePtr& image, const std::string& name) {
    const char* home = std::getenv("MOYE_HOME");
    std::filesystem::path dir = std::filesystem::path(home ? home : "/tmp") / "screenshots";
    std::error_code ec;
    // A directory that cannot be made is ignored. The path is returned even when the image is null
    // and nothing is written.
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / (name + ".png")).string();
    if (image) {
        image->writePng(path);
    }
    return path;
}

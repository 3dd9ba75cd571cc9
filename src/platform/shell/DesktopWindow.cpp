/*
 * Shows the application's screen in an SDL window on the desktop. run opens the window, schedules
 * a 60 Hz timer that calls tick on the main run loop, and blocks in the loop until close stops it.
 * tick polls SDL events, turning mouse, wheel, key and window events into touches, scroll offsets
 * and driver actions, then draws when the display listener flagged a change or a layer is
 * animating. draw renders the screen into an image and uploads it into a streaming texture of
 * matching size. close releases the timers, listener, texture, renderer and window, and stops the
 * loop if run started it; the destructor calls close as well.
 */
#include "platform/shell/DesktopWindow.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/shell/HeadlessDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Display.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace shell {

// Holds the touch in progress between a left-button press and its release; it is null otherwise.
struct DesktopWindow::TouchState {
    ui::TouchPtr touch;
};

DesktopWindow::DesktopWindow(Options options)
    : m_options(std::move(options)), m_touch(std::make_unique<TouchState>()) {}

DesktopWindow::DesktopWindow() : DesktopWindow(Options{}) {}

DesktopWindow::~DesktopWindow() {
    close();
}

namespace {

// Points SDL at the video systems the environment names, unless the user chose one. False when
// the environment names none.
bool chooseVideoDrivers() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A driver the user set is left as it is.
    if (chosen && *chosen) {
        return true;
    }
    std::string drivers;
    // The drivers are joined in this order: with both variables set the hint becomes
    // "x11,wayland".
    for (const auto& [variable, driver] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            drivers += (drivers.empty() ? "" : ",") + std::string(driver);
        }
    }
    if (drivers.empty()) {
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

constexpr const char* kNoDisplayAdvice = "set DISPLAY or run with --headless";

}  // namespace

std::optional<std::string> DesktopWindow::displayProblem() {
    if (!chooseVideoDrivers()) {
        return std::string("no display: ") + kNoDisplayAdvice;
    }
    // This is a probe only: SDL is shut down again, so nothing stays initialised. A failure names
    // the DISPLAY value when one is set.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::string named = display && *display ? std::string(" ") + display : std::string();
        return "no display" + named + " (" + SDL_GetError() + "): " + kNoDisplayAdvice;
    }
    SDL_Quit();
    return std::nullopt;
}

bool DesktopWindow::open() {
    // Opening twice is harmless; the second call reports success.
    if (m_window) {
        return true;
    }
    if (!chooseVideoDrivers()) {
        std::fprintf(stderr, "moye: no display: %s\n", kNoDisplayAdvice);
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "moye: no window: %s\n", SDL_GetError());
        return false;
    }
    gfx::Rect screen = ui::Screen::main().bounds();
    // The window is the screen's bounds times windowScale, rounded: a 375×667 screen at scale 2
    // gives 750×1334.
    int w = static_cast<int>(std::lround(screen.width() * m_options.windowScale));
    int h = static_cast<int>(std::lround(screen.height() * m_options.windowScale));
    m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN);
    if (!m_window) {
        std::fprintf(stderr, "moye: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer) {
        // Without an accelerated vsync renderer, software rendering is tried.
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        std::fprintf(stderr, "moye: no renderer: %s\n", SDL_GetError());
        // close destroys the window and calls SDL_Quit, undoing the SDL_Init above.
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_StartTextInput();
    // Any display change asks for a frame. The handle is kept so that close can remove the
    // listener.
    m_listener = ui::Display::addListener([this]() { m_needsFrame = true; });
    // What the application copies reaches the desktop's clipboard.
    ui::Pasteboard::general().setObserver(
        [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
    // The first frame is drawn even if nothing has changed yet.
    m_needsFrame = true;
    updateTitle();
    return true;
}

void DesktopWindow::close() {
    // Both timers are invalidated so that no tick or minute redraw touches a renderer that is
    // gone. Iterating over pointers lets each member be reset in place.
    for (std::shared_ptr<ns::Timer>* timer : {&m_timer, &m_minuteTimer}) {
        if (*timer) {
            (*timer)->invalidate();
        }
        timer->reset();
    }
    if (m_listener) {
        ui::Display::removeListener(m_listener);
    }
    m_listener = 0;
    if (m_texture) {
        SDL_DestroyTexture(m_texture);
    }
    m_texture = nullptr;
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    m_renderer = nullptr;
    // SDL_Quit is called here only when a window exists; open calls SDL_Quit itself when creating
    // the window fails.
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        SDL_Quit();
    }
    // The loop is stopped only when run started it, so run returns once the window closes.
    if (m_running) {
        m_running = false;
        ns::RunLoop::main().stop();
    }
}

int DesktopWindow::run() {
    if (!open()) {
        return 1;
    }
    // This is set before the loop, so that a window close during the loop stops it.
    m_running = true;
    // Sixty times a second: the window's events, then a frame when something changed.
    m_timer = ns::Timer::scheduled(1.0 / 60, true, [this]() { tick(); });
    // This blocks until close stops the loop. A user closing the window still yields 0.
    ns::RunLoop::main().run();
    m_running = false;
    return 0;
}

void DesktopWindow::tick() {
    pollEvents();
    // pollEvents closes the window on SDL_QUIT, and nothing is drawn after that.
    if (!m_window) {
        return;
    }
    updateTitle();
    // While layers animate, a frame is drawn every tick even when nothing flagged one.
    if (m_needsFrame || ui::Layer::anyAnimations()) {
        m_needsFrame = false;
        draw();
    }
}

void DesktopWindow::updateTitle() {
    long badge = ui::Application::shared().applicationIconBadgeNumber();
    // The title is set only when the badge changes. A badge of 3 gives "title (3)"; zero or less
    // shows the plain title.
    if (badge == m_lastBadge) {
        return;
    }
    m_lastBadge = badge;
    std::string title = m_options.title;
    if (badge > 0) {
        title += " (" + std::to_string(badge) + ")";
    }
    SDL_SetWindowTitle(m_window, title.c_str());
}

void DesktopWindow::resizeToScreen() {
    gfx::Rect screen = ui::Screen::main().bounds();
    int w = static_cast<int>(std::lround(screen.width() * m_options.windowScale));
    int h = static_cast<int>(std::lround(screen.height() * m_options.windowScale));
    // After a rotation the screen bounds change, so the window takes the new size and is redrawn.
    SDL_SetWindowSize(m_window, w, h);
    m_needsFrame = true;
}

void DesktopWindow::draw() {
    // The renderer draws the frame into its own reused surface and keeps it as the last frame, the
    // image a layer transition added before the next frame starts from; the texture is filled from
    // those pixels. Drawing into the locked texture instead would leave the transitions nothing to
    // start from: the texture's memory is write-only and gone once unlocked.
    const gfx::ImagePtr frame = ui::Renderer::renderScreen();
    if (!frame) {
        return;
    }
    const int pw = frame->pixelWidth();
    const int ph = frame->pixelHeight();
    // The texture is recreated only when the frame's pixel size changes, for example after a
    // rotation.
    if (!m_texture || pw != m_textureWidth || ph != m_textureHeight) {
        if (m_texture) {
            SDL_DestroyTexture(m_texture);
        }
        m_texture =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
        m_textureWidth = pw;
        m_textureHeight = ph;
    }
    if (!m_texture) {
        return;
    }
    // Both are 32-bit ARGB in native order. An accelerated renderer uploads these pixels as it would
    // have uploaded its own staging copy after an unlock.
    cairo_surface_t* surface = frame->surface();
    // The Cairo stride is passed because a surface's rows can be longer than width×4. If the
    // upload fails, nothing is presented.
    if (SDL_UpdateTexture(m_texture, nullptr, cairo_image_surface_get_data(surface),
                          cairo_image_surface_get_stride(surface)) != 0) {
        return;
    }
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    // Each presented frame re-aims the minute timer.
    drawAgainAsTheMinuteTurns();
}

void DesktopWindow::drawAgainAsTheMinuteTurns() {
    if (ui::Application::shared().isStatusBarHidden()) {
        return;
    }
    // A moment after the turn, so that the frame reads the new minute.
    constexpr double kAfterTheTurn = 0.005;
    const double wall = ns::Clock::wall();
    // Example: a wall time of 125.3 s gives floor(125.3/60)=2, then 3×60−125.3=54.7, plus 0.005 =
    // 54.705 s to wait.
    const double wait = (std::floor(wall / 60) + 1) * 60 - wall + kAfterTheTurn;
    const double at = ns::Clock::monotonic() + wait;
    if (m_minuteTimer && m_minuteTimer->isValid()) {
        // A timer already aimed within 2.5 ms is left alone, so frames drawn within the same
        // minute do not keep moving it.
        if (std::abs(m_minuteTimer->fireDate() - at) > kAfterTheTurn / 2) {
            m_minuteTimer->setFireDate(at);
        }
        return;
    }
    // The timer fires once and asks the display for a commit; the next draw schedules the
    // following minute.
    m_minuteTimer = ns::Timer::scheduled(wait, false, [] { ui::Display::setNeedsCommit(); });
}

void DesktopWindow::pollEvents() {
    SDL_Event e;
    // Converts window pixels to points by dividing by windowScale and keeps the previous location.
    // It does nothing with no touch in progress, and drops the touch after Ended or Cancelled so
    // that later motion is ignored.
    auto send = [this](ui::TouchPhase phase, double x, double y) {
        auto& t = m_touch->touch;
        if (!t) {
            return;
        }
        t->previousLocation = t->location;
        t->location = {x / m_options.windowScale, y / m_options.windowScale};
        t->phase = phase;
        t->timestamp = ns::Clock::monotonic();
        ui::Event event;
        event.timestamp = t->timestamp;
        event.touches = {t};
        // The menu controller sees the touch first; the windows get it only if the menu does not
        // take it.
        if (!ui::MenuController::shared().interceptTouch(event)) {
            ui::Window::dispatch(event);
        }
        if (phase == ui::TouchPhase::Ended || phase == ui::TouchPhase::Cancelled) {
            t.reset();
        }
    };
    // m_window is checked so that polling stops once close has run.
    while (m_window && SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                close();
                return;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    // Each left press starts a new touch; SDL's click count becomes tapCount, so a
                    // double click gives 2.
                    m_touch->touch = std::make_shared<ui::Touch>();
                    m_touch->touch->location = {e.button.x / m_options.windowScale,
                                                e.button.y / m_options.windowScale};
                    m_touch->touch->tapCount = e.button.clicks;
                    send(ui::TouchPhase::Began, e.button.x, e.button.y);
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion with no button held is ignored.
                if (m_touch->touch) {
                    send(ui::TouchPhase::Moved, e.motion.x, e.motion.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    send(ui::TouchPhase::Ended, e.button.x, e.button.y);
                }
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                gfx::Point p{mx / m_options.windowScale, my / m_options.windowScale};
                if (ui::Window* w = ui::Window::keyWindow()) {
                    for (ui::View* v = w->hitTest(p, nullptr); v; v = v->superview()) {
                        if (auto* scroll = dynamic_cast<ui::ScrollView*>(v)) {
                            gfx::Point o = scroll->contentOffset();
                            gfx::Point mx2 = scroll->maximumContentOffset(),
                                       mn = scroll->minimumContentOffset();
                            // Each wheel step moves 40 points, clamped to the scroll view's range.
                            // A y offset of 100 with a wheel y of 1 becomes 60.
                            o.y = std::clamp(o.y - e.wheel.y * 40.0, mn.y, mx2.y);
                            o.x = std::clamp(o.x + e.wheel.x * 40.0, mn.x, mx2.x);
                            scroll->setContentOffset(o);
                            // Only the nearest ScrollView under the pointer, or enclosing it, is
                            // scrolled.
                            break;
                        }
                    }
                }
                break;
            }
            case SDL_TEXTINPUT:
                // Typed text arrives here; backspace, return and escape come as key-downs below.
                HeadlessDriver::sendText(e.text.text);
                break;
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_BACKSPACE:
                        HeadlessDriver::sendKey("backspace");
                        break;
                    case SDLK_RETURN:
                        HeadlessDriver::sendKey("return");
                        break;
                    case SDLK_ESCAPE:
                        HeadlessDriver::sendKey("escape");
                        break;
                    case SDLK_F5:
                        HeadlessDriver::performFetch();
                        break;
                    case SDLK_F6:
                        HeadlessDriver::performBackground();
                        break;
                    case SDLK_F7:
                        HeadlessDriver::performForeground();
                        break;
                    case SDLK_F8:
                        HeadlessDriver::sendKey("shake");
                        break;
                    case SDLK_F9: {
                        auto o = ui::Device::current().orientation();
                        // F9 toggles the orientation: portrait becomes landscape-left, and any
                        // other orientation becomes portrait.
                        ui::Device::current().rotate(o == ns::Orientation::Portrait
                                                         ? ns::Orientation::LandscapeLeft
                                                         : ns::Orientation::Portrait);
                        resizeToScreen();
                        break;
                    }
                    case SDLK_F12: {
                        // The file name carries the wall-clock time to the second, so two shots
                        // taken within the same second share one path.
                        std::string path = ns::homeDirectory() + "/screenshot-" +
                                           ns::Date::format(ns::Clock::wall(), "yyyyMMddHHmmss") + ".png";
                        auto image = ui::Renderer::renderScreen();
                        if (image && image->writePng(path)) {
                            std::fprintf(stderr, "moye: screenshot %s\n", path.c_str());
                        }
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                        m_needsFrame = true;
                        break;
                    // A minimised window is an application sent to the background; bringing it
                    // back (or giving it the focus again) brings the application to the front.
                    case SDL_WINDOWEVENT_MINIMIZED:
                        HeadlessDriver::performBackground();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    // Gaining the focus also brings the application to the front, and the window
                    // is redrawn.
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        HeadlessDriver::performForeground();
                        m_needsFrame = true;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace shell

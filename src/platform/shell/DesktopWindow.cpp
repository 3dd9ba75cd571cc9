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
#include "platform/gfx/Context.h"
#include "platform/shell/HeadlessDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Display.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace shell {

struct DesktopWindow::TouchState {
    ui::TouchPtr touch;
};

DesktopWindow::DesktopWindow(Options options)
    : options_(std::move(options)), touch_(std::make_unique<TouchState>()) {}

DesktopWindow::DesktopWindow() : DesktopWindow(Options{}) {}

DesktopWindow::~DesktopWindow() {
    close();
}

namespace {

// Points SDL at the video systems the environment names, unless the user chose one. False when
// the environment names none.
bool chooseVideoDrivers() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen)
        return true;
    std::string drivers;
    for (const auto& [variable, driver] :
         {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            drivers += (drivers.empty() ? "" : ",") + std::string(driver);
    }
    if (drivers.empty())
        return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

constexpr const char* kNoDisplayAdvice = "set DISPLAY or run with --headless";

}  // namespace

std::optional<std::string> DesktopWindow::displayProblem() {
    if (!chooseVideoDrivers())
        return std::string("no display: ") + kNoDisplayAdvice;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::string named = display && *display ? std::string(" ") + display : std::string();
        return "no display" + named + " (" + SDL_GetError() + "): " + kNoDisplayAdvice;
    }
    SDL_Quit();
    return std::nullopt;
}

bool DesktopWindow::open() {
    if (window_)
        return true;
    if (!chooseVideoDrivers()) {
        std::fprintf(stderr, "moye: no display: %s\n", kNoDisplayAdvice);
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "moye: no window: %s\n", SDL_GetError());
        return false;
    }
    gfx::Rect screen = ui::Screen::main().bounds();
    int w = static_cast<int>(std::lround(screen.width() * options_.windowScale));
    int h = static_cast<int>(std::lround(screen.height() * options_.windowScale));
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_SHOWN);
    if (!window_) {
        std::fprintf(stderr, "moye: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::fprintf(stderr, "moye: no renderer: %s\n", SDL_GetError());
        close();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_StartTextInput();
    listener_ = ui::Display::addListener([this]() { needsFrame_ = true; });
    needsFrame_ = true;
    updateTitle();
    return true;
}

void DesktopWindow::close() {
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (listener_)
        ui::Display::removeListener(listener_);
    listener_ = 0;
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
    }
    if (running_) {
        running_ = false;
        ns::RunLoop::main().stop();
    }
}

int DesktopWindow::run() {
    if (!open())
        return 1;
    running_ = true;
    // Sixty times a second: the window's events, then a frame when something changed.
    timer_ = ns::Timer::scheduled(1.0 / 60, true, [this]() { tick(); });
    ns::RunLoop::main().run();
    running_ = false;
    return 0;
}

void DesktopWindow::tick() {
    pollEvents();
    if (!window_)
        return;
    updateTitle();
    if (needsFrame_ || ui::Layer::anyAnimations()) {
        needsFrame_ = false;
        draw();
    }
}

void DesktopWindow::updateTitle() {
    long badge = ui::Application::shared().applicationIconBadgeNumber();
    if (badge == lastBadge_)
        return;
    lastBadge_ = badge;
    std::string title = options_.title;
    if (badge > 0)
        title += " (" + std::to_string(badge) + ")";
    SDL_SetWindowTitle(window_, title.c_str());
}

void DesktopWindow::resizeToScreen() {
    gfx::Rect screen = ui::Screen::main().bounds();
    int w = static_cast<int>(std::lround(screen.width() * options_.windowScale));
    int h = static_cast<int>(std::lround(screen.height() * options_.windowScale));
    SDL_SetWindowSize(window_, w, h);
    needsFrame_ = true;
}

void DesktopWindow::draw() {
    if (ui::Display::commitPending())
        ui::Display::commit();
    gfx::Rect screen = ui::Screen::main().bounds();
    double scale = ui::Screen::main().scale();
    int pw = static_cast<int>(std::lround(screen.width() * scale));
    int ph = static_cast<int>(std::lround(screen.height() * scale));
    if (!texture_ || pw != textureWidth_ || ph != textureHeight_) {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pw, ph);
        textureWidth_ = pw;
        textureHeight_ = ph;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!texture_ || SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
        return;
    // Cairo draws straight into the texture's memory (both are 32-bit ARGB in native order).
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                                   CAIRO_FORMAT_ARGB32, pw, ph, pitch);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    {
        gfx::Context context(cr, screen.size, scale);
        ui::Renderer::renderScreenInto(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    SDL_UnlockTexture(texture_);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void DesktopWindow::pollEvents() {
    SDL_Event e;
    auto send = [this](ui::TouchPhase phase, double x, double y) {
        auto& t = touch_->touch;
        if (!t)
            return;
        t->previousLocation = t->location;
        t->location = {x / options_.windowScale, y / options_.windowScale};
        t->phase = phase;
        t->timestamp = ns::Clock::monotonic();
        ui::Event event;
        event.timestamp = t->timestamp;
        event.touches = {t};
        ui::Window::dispatch(event);
        if (phase == ui::TouchPhase::Ended || phase == ui::TouchPhase::Cancelled)
            t.reset();
    };
    while (window_ && SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                close();
                return;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    touch_->touch = std::make_shared<ui::Touch>();
                    touch_->touch->location = {e.button.x / options_.windowScale,
                                               e.button.y / options_.windowScale};
                    touch_->touch->tapCount = e.button.clicks;
                    send(ui::TouchPhase::Began, e.button.x, e.button.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (touch_->touch)
                    send(ui::TouchPhase::Moved, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    send(ui::TouchPhase::Ended, e.button.x, e.button.y);
                break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                gfx::Point p{mx / options_.windowScale, my / options_.windowScale};
                if (ui::Window* w = ui::Window::keyWindow()) {
                    for (ui::View* v = w->hitTest(p, nullptr); v; v = v->superview()) {
                        if (auto* scroll = dynamic_cast<ui::ScrollView*>(v)) {
                            gfx::Point o = scroll->contentOffset();
                            gfx::Point mx2 = scroll->maximumContentOffset(),
                                       mn = scroll->minimumContentOffset();
                            o.y = std::clamp(o.y - e.wheel.y * 40.0, mn.y, mx2.y);
                            o.x = std::clamp(o.x + e.wheel.x * 40.0, mn.x, mx2.x);
                            scroll->setContentOffset(o);
                            break;
                        }
                    }
                }
                break;
            }
            case SDL_TEXTINPUT:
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
                        ui::Device::current().rotate(o == ns::Orientation::Portrait
                                                         ? ns::Orientation::LandscapeLeft
                                                         : ns::Orientation::Portrait);
                        resizeToScreen();
                        break;
                    }
                    case SDLK_F12: {
                        std::string path = ns::homeDirectory() + "/screenshot-" +
                                           ns::Date::format(ns::Clock::wall(), "yyyyMMddHHmmss") + ".png";
                        auto image = ui::Renderer::renderScreen();
                        if (image && image->writePng(path))
                            std::fprintf(stderr, "moye: screenshot %s\n", path.c_str());
                        break;
                    }
                    default:
                        break;
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                        needsFrame_ = true;
                        break;
                    // A minimised window is an application sent to the background; bringing it
                    // back (or giving it the focus again) brings the application to the front.
                    case SDL_WINDOWEVENT_MINIMIZED:
                        HeadlessDriver::performBackground();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        HeadlessDriver::performForeground();
                        needsFrame_ = true;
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

#pragma once

#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace ns {
class Timer;
}

namespace shell {

// The desktop window: shows the screen (every visible window and the status bar) at the device
// profile's size, and turns the mouse and keyboard into what a phone gets: a press, drag and
// release of the left button are a touch; typed text and Backspace/Return go to the first
// responder; Escape ends editing; the wheel scrolls the list under the pointer. Function keys drive
// the life cycle: F5 background fetch, F6 background, F7 foreground, F8 shake, F9 turn the device,
// F12 a screenshot into the home folder.
//
// run() drives the main run loop: it polls the window's events and draws a frame whenever the user
// interface changed, an animation runs or the status bar's clock turns to a new minute, until the
// window is closed.
class DesktopWindow {
public:
    struct Options {
        std::string title = "墨页";
        // Window pixels per point (the frame is drawn at the profile's scale and fitted).
        double windowScale = 1;
    };

    explicit DesktopWindow(Options options);
    DesktopWindow();
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Why no window can be opened, in a sentence for the command line ("no display: set DISPLAY
    // or run with --headless"); nothing when a display answers. Unless $SDL_VIDEODRIVER names a
    // video system, only the X server of $DISPLAY and the Wayland compositor of $WAYLAND_DISPLAY
    // count: SDL would otherwise settle on its offscreen driver and run with no window anywhere.
    static std::optional<std::string> displayProblem();

    // Opens the window; false (with the reason on stderr) when there is no display.
    bool open();
    // Runs until the window closes; the exit status.
    int run();
    void close();

private:
    void tick();
    void pollEvents();
    void draw();
    // The status bar's clock is read as a frame is drawn, and a frame is drawn only when something
    // changed: the turn of the minute is such a change. A frame that shows the clock marks the
    // display changed as the minute turns, and no sooner.
    void drawAgainAsTheMinuteTurns();
    void resizeToScreen();
    void updateTitle();

    Options m_options;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    bool m_needsFrame = true;
    bool m_running = false;
    bool m_mouseDown = false;
    int m_listener = 0;
    long m_lastBadge = -1;
    struct TouchState;
    std::unique_ptr<TouchState> m_touch;
    std::shared_ptr<ns::Timer> m_timer;
    std::shared_ptr<ns::Timer> m_minuteTimer;
};

}  // namespace shell

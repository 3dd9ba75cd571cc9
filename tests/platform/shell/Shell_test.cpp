// The shell: the command line, the headless script driver (taps, typing, waiting, screenshots) and,
// when a display is there, the desktop window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/FoundationVirtualClock.h"
#include "support/UiDriver.h"

using namespace shell;

TEST(ShellOptions, ReadsTheCommandLineAndRefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    for (const Case& c :
         {Case{{"moye"}, true},
          Case{{"moye", "--headless", "--script", "s.txt", "--screenshot-dir", "out"}, true},
          Case{{"moye", "--device", "pad-7,orientation=landscape-left", "--home", "/tmp/h"}, true},
          Case{{"moye", "--device", "toaster"}, false}, Case{{"moye", "--script", "s.txt"}, false},
          Case{{"moye", "--home"}, false}, Case{{"moye", "--fast"}, false}}) {
        std::string error;
        auto o = ShellOptions::parse(c.args, &error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args.back() << " " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    auto o = ShellOptions::parse({"moye", "--headless", "--script", "s.txt", "--spotlight", "修真"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->spotlight, "修真");
}

namespace {

// A screen with a counter button, a label showing the count and an editable text view.
class CounterScreen : public ui::ViewController {
public:
    int count = 0;
    ui::LabelPtr label;
    ui::TextViewPtr text;
    void viewDidLoad() override {
        setTitle("计数");
        auto button = ui::Button::withType(ui::ButtonType::System, {20, 100, 120, 44});
        button->setTitle("加一");
        button->addAction(
            [this](ui::Control&) {
                ++count;
                label->setText("次数 " + std::to_string(count));
                view()->setBackgroundColor(gfx::Color(0, 0, 1));
            },
            ui::ControlEventTouchUpInside);
        view()->addSubview(button);
        label = std::make_shared<ui::Label>(gfx::Rect{20, 160, 300, 30});
        label->setText("次数 0");
        view()->addSubview(label);
        text = std::make_shared<ui::TextView>(gfx::Rect{20, 220, 300, 100});
        view()->addSubview(text);
    }
};

}  // namespace

TEST(HeadlessScript, TapsTypesWaitsAndWritesScreenshots) {
    UiDriver ui;
    auto screen = std::make_shared<CounterScreen>();
    auto nav = std::make_shared<ui::NavigationController>(screen);
    ui.show(nav);
    std::string dir = ns::temporaryDirectory() + "/shots";
    auto result = ui.runScript(
        "# a comment, then the commands\n"
        "tap-text 加一\n"
        "tap 80 186\n"
        "wait 0.5\n"
        "tap 100 330\n"
        "type 写点什么\n"
        "key backspace\n"
        "key return\n"
        "screenshot after-taps\n"
        "swipe 300 400 100 400 0.2\n"
        "rotate portrait\n",
        dir);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.error;
    EXPECT_EQ(screen->count, 2);
    EXPECT_EQ(screen->label->text(), "次数 2");
    EXPECT_EQ(screen->text->text(), "写点什\n");
    ASSERT_EQ(result.screenshots.size(), 1u);
    EXPECT_EQ(result.screenshots[0], dir + "/after-taps.png");
    auto png = gfx::Image::fromFile(result.screenshots[0], 2);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 750);
    EXPECT_EQ(png->pixelHeight(), 1334);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(png, {360, 600}), gfx::Color(0, 0, 1)));

    // Errors name their line.
    auto bad = ui.runScript("tap 1 1\ntap-text 没有这个字\n", dir);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.line, 2);
    auto unknown = ui.runScript("\n\njump 3\n", dir);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.line, 3);
}

TEST(HeadlessScript, LifeCycleCommandsGoThroughTheirHooks) {
    UiDriver ui;
    std::vector<std::string> calls;
    auto& hooks = HeadlessDriver::hooks();
    hooks.background = [&] { calls.push_back("background"); };
    hooks.foreground = [&] { calls.push_back("foreground"); };
    hooks.fetch = [&] { calls.push_back("fetch"); };
    hooks.spotlight = [&](const std::string& k) { calls.push_back("spotlight:" + k); };
    auto result = ui.runScript("background\nforeground\nfetch\nspotlight 修真\n", ".");
    hooks = {};
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground", "fetch", "spotlight:修真"}));
}

namespace {

// SDL's dummy video system for one test: a window with no display.
class DummyVideo {
public:
    DummyVideo() {
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        m_previous = chosen ? chosen : "";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    ~DummyVideo() {
        if (m_previous.empty()) {
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("SDL_VIDEODRIVER", m_previous.c_str(), 1);
        }
    }
    DummyVideo(const DummyVideo&) = delete;
    DummyVideo& operator=(const DummyVideo&) = delete;

private:
    std::string m_previous;
};

TEST(DesktopWindow, OpensDrawsTakesAClickAndCloses) {
    // On a display when there is one, else on SDL's dummy video system.
    std::optional<DummyVideo> dummy;
    if (!std::getenv("DISPLAY")) {
        dummy.emplace();
    }
    UiDriver ui;
    auto screen = std::make_shared<CounterScreen>();
    ui.show(screen);
    DesktopWindow window;
    ASSERT_TRUE(window.open());
    // A click is a tap.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 60, e.button.y = 120, e.button.clicks = 1;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    // The window closes once the tap has landed, or after a bound only a lost click reaches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto closer = ns::Timer::scheduled(0.02, true, [&] {
        if (screen->count > 0 || std::chrono::steady_clock::now() > deadline) {
            window.close();
        }
    });
    EXPECT_EQ(window.run(), 0);
    closer->invalidate();
    EXPECT_EQ(screen->count, 1);
}

// How many pixels of `rect` (points) differ between two images of the same size.
int differingPixels(const gfx::ImagePtr& a, const gfx::ImagePtr& b, const gfx::Rect& rect) {
    const gfx::Rect pixels{rect.x() * a->scale(), rect.y() * a->scale(), rect.width() * a->scale(),
                           rect.height() * a->scale()};
    const gfx::Rect whole = pixels.integral();
    int count = 0;
    for (int y = static_cast<int>(whole.minY()); y < static_cast<int>(whole.maxY()); ++y) {
        for (int x = static_cast<int>(whole.minX()); x < static_cast<int>(whole.maxX()); ++x) {
            count += UiDriver::near(a->pixel(x, y), b->pixel(x, y), 0.01) ? 0 : 1;
        }
    }
    return count;
}

}  // namespace

// The window's frames are the frames a layer transition starts from: after the window has drawn,
// the last-drawn image of a layer shows what the window showed, not an older screenshot.
TEST(DesktopWindow, ItsFramesAreWhatTransitionsStartFrom) {
    DummyVideo video;
    UiDriver ui;
    auto screen = std::make_shared<CounterScreen>();
    ui.show(screen);
    // A screenshot while the screen is green, then the window draws it red.
    screen->view()->setBackgroundColor(gfx::Color(0, 1, 0));
    ASSERT_TRUE(ui::Renderer::renderScreen());
    screen->view()->setBackgroundColor(gfx::Color(1, 0, 0));
    const auto framesBefore = ui::Renderer::frameNumber();
    {
        DesktopWindow window;
        ASSERT_TRUE(window.open());
        auto closer = ns::Timer::scheduled(0.2, false, [&] { window.close(); });
        EXPECT_EQ(window.run(), 0);
    }
    EXPECT_GT(ui::Renderer::frameNumber(), framesBefore);
    const auto last = ui::Renderer::lastDrawnImage(screen->view()->layer());
    ASSERT_TRUE(last);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(last, {5, 300}), gfx::Color(1, 0, 0)));
}

// The status bar's clock shows the wall time in a window left alone: the window draws a frame as
// the minute turns, showing the new minute, and none while nothing changes within the minute.
TEST(DesktopWindow, DrawsAgainAsTheClockTurnsToANewMinuteAndNotBefore) {
    DummyVideo video;
    UiDriver ui;
    ns::VirtualClock::installed()->setWallTime(1458547200.0 + 30);  // half past a minute
    auto screen = std::make_shared<ui::ViewController>();
    ui.show(screen);
    const auto texts = ui::Renderer::statusBarTexts(ui.window().bounds().width());
    ASSERT_FALSE(texts.empty());
    const gfx::Rect clock = texts.front().inkRect.insetBy(-1, -1);

    unsigned long long settled = 0, withinTheMinute = 0, afterTheTurn = 0;
    gfx::ImagePtr before, after;
    DesktopWindow window;
    ASSERT_TRUE(window.open());
    auto atRest = ns::Timer::scheduled(10, false, [&] {
        settled = ui::Renderer::frameNumber();
        before = ui::Renderer::lastDrawnImage(screen->view()->layer());
    });
    auto lateInTheMinute =
        ns::Timer::scheduled(25, false, [&] { withinTheMinute = ui::Renderer::frameNumber(); });
    auto intoTheNext = ns::Timer::scheduled(35, false, [&] {
        afterTheTurn = ui::Renderer::frameNumber();
        after = ui::Renderer::lastDrawnImage(screen->view()->layer());
        window.close();
    });
    EXPECT_EQ(window.run(), 0);
    EXPECT_GT(settled, 0u);
    EXPECT_EQ(withinTheMinute, settled) << "a frame drawn while nothing changed";
    EXPECT_EQ(afterTheTurn, settled + 1) << "one frame as the minute turned";
    ASSERT_TRUE(before && after);
    // That frame's clock is not the one before, and is the one a frame drawn now shows.
    EXPECT_GT(differingPixels(before, after, clock), 0);
    EXPECT_EQ(differingPixels(after, ui.screenshot(), clock), 0);
}

namespace {

// Writes the application's life-cycle callbacks and notifications into one list, in order.
class LeavingRecorder : public ui::ApplicationDelegate {
public:
    LeavingRecorder() {
        for (const char* name :
             {ui::ApplicationWillResignActiveNotification, ui::ApplicationDidEnterBackgroundNotification,
              ui::ApplicationWillTerminateNotification}) {
            ns::NotificationCenter::defaultCenter().addObserver(
                m_observer, name, [this](const ns::Notification& n) { calls.push_back(n.name); });
        }
    }
    ~LeavingRecorder() override { ns::NotificationCenter::defaultCenter().removeObserver(m_observer); }

    void willResignActive(ui::Application&) override { calls.push_back("willResignActive"); }
    void didEnterBackground(ui::Application&) override { calls.push_back("didEnterBackground"); }
    void willTerminate(ui::Application&) override { calls.push_back("willTerminate"); }

    std::vector<std::string> calls;

private:
    std::shared_ptr<int> m_observer = std::make_shared<int>();
};

// Pushes an event into the window's queue once it has opened.
void pushEventLater(Uint32 type) {
    ns::Timer::scheduled(0.2, false, [type] {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    });
}

}  // namespace

// However the program ends (its headless run over, its window closed, its run loop stopped as an
// interrupt or termination request stops it), the application leaves as a phone's does first. The
// window runs on SDL's dummy video system.
TEST(Shell, EveryWayOutLeavesThroughTheBackgroundFirst) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const std::string previous = chosen ? chosen : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const struct Case {
        const char* what;
        bool headless;
        std::function<void()> quit;
    } cases[] = {
        {"the end of a headless run", true, [] {}},
        {"the window closed", false, [] { pushEventLater(SDL_QUIT); }},
        {"the run loop stopped", false,
         [] { ns::Timer::scheduled(0.2, false, [] { ns::RunLoop::main().stop(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedVirtualClock clock;
        ui::Application& app = ui::Application::shared();
        app.reset();
        auto recorder = std::make_shared<LeavingRecorder>();
        app.setDelegate(recorder);
        ShellOptions options;
        options.headless = c.headless;
        EXPECT_EQ(Shell::run(options,
                             [&] {
                                 app.launch();
                                 c.quit();
                                 return true;
                             }),
                  0);
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{
                                       "willResignActive", ui::ApplicationWillResignActiveNotification,
                                       "didEnterBackground", ui::ApplicationDidEnterBackgroundNotification,
                                       "willTerminate", ui::ApplicationWillTerminateNotification}));
        app.reset();
    }
    if (previous.empty()) {
        unsetenv("SDL_VIDEODRIVER");
    } else {
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    }
}

// Work the leaving queues on the main thread runs before the program ends, but work that never
// ends holds the exit for kLeavingSeconds at most.
TEST(Shell, LeavingRunsWhatItQueuedForABoundedTime) {
    testsupport::ScopedVirtualClock clock;
    ui::Application& app = ui::Application::shared();
    app.reset();
    int turns = 0;
    std::function<void()> again = [&] {
        ++turns;
        ns::RunLoop::main().post(again);
    };
    auto observer = std::make_shared<int>();
    ns::NotificationCenter::defaultCenter().addObserver(
        observer, ui::ApplicationDidEnterBackgroundNotification,
        [&](const ns::Notification&) { ns::RunLoop::main().post(again); });
    ShellOptions options;
    options.headless = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Shell::run(options,
                         [&] {
                             app.launch();
                             return true;
                         }),
              0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ns::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_GT(turns, 1);
    EXPECT_GE(seconds, Shell::kLeavingSeconds);
    // The launch and the leaving's own turns come on top, slow on a busy machine; a leaving that
    // outlasted its bound by more than this would not be.
    EXPECT_LT(seconds, Shell::kLeavingSeconds + 20);
    app.reset();
}

// Leaving waits for what it started to land, on the window's real clock and on the headless run's
// virtual one: a worker's result handed back to the main thread and a delayed step. A repeating
// timer (a clock) and a step due after the bound hold nothing: with only those, leaving settles
// without waiting out kLeavingSeconds.
TEST(Shell, LeavingWaitsForWhatItStartedButNotForRepeatingOrLaterTimers) {
    for (const bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        std::optional<testsupport::ScopedVirtualClock> clock;
        if (virtualClock) {
            clock.emplace();
        }
        ui::Application& app = ui::Application::shared();
        for (const bool startsWork : {true, false}) {
            SCOPED_TRACE(startsWork ? "work started on the way out" : "nothing started");
            app.reset();
            app.launch();
            bool workerLanded = false;
            bool stepRan = false;
            bool lateStepRan = false;
            std::vector<std::shared_ptr<ns::Timer>> timers;
            auto observer = std::make_shared<int>();
            ns::NotificationCenter::defaultCenter().addObserver(
                observer, ui::ApplicationWillTerminateNotification, [&](const ns::Notification&) {
                    timers.push_back(ns::Timer::scheduled(0.1, true, [] {}));
                    timers.push_back(
                        ns::Timer::scheduled(Shell::kLeavingSeconds * 2, false, [&] { lateStepRan = true; }));
                    if (!startsWork) {
                        return;
                    }
                    ns::dispatchGlobal([&] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        ns::dispatchMain([&] { workerLanded = true; });
                    });
                    timers.push_back(ns::Timer::scheduled(0.05, false, [&] { stepRan = true; }));
                });
            // False: the bound ran out before nothing was left in flight.
            EXPECT_TRUE(Shell::leave());
            ns::NotificationCenter::defaultCenter().removeObserver(observer);
            EXPECT_EQ(workerLanded, startsWork);
            EXPECT_EQ(stepRan, startsWork);
            EXPECT_FALSE(lateStepRan);
            for (const auto& timer : timers) {
                timer->invalidate();
            }
            // Nothing of this round may land in the next.
            ns::RunLoop::main().runUntil([] { return ns::RunLoop::main().outsideWorkCount() == 0; }, 10);
            ns::RunLoop::main().discardPendingWork();
            app.reset();
        }
    }
}

// A leave requested while a headless script runs (an interrupt or termination request) ends the
// script where it stands and the application leaves; the next run starts afresh.
TEST(Shell, ALeaveRequestedEndsTheHeadlessScriptWhereItStands) {
    testsupport::ScopedVirtualClock clock;
    ui::Application& app = ui::Application::shared();
    const std::string dir = ns::temporaryDirectory() + "/leave-requested";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string script = dir + "/script.txt";
    ASSERT_TRUE(ns::writeFileAtomically(script, "wait 1\ncall request-leave\nwait 1\nscreenshot after\n"));
    HeadlessDriver::registerHook("request-leave", [] {
        Shell::requestLeave();
        return true;
    });
    ShellOptions options;
    options.headless = true;
    options.script = script;
    options.screenshotDir = dir;
    for (const bool requested : {true, false}) {
        SCOPED_TRACE(requested ? "requested" : "the next run");
        if (!requested) {
            HeadlessDriver::registerHook("request-leave", [] { return true; });
        }
        app.reset();
        auto recorder = std::make_shared<LeavingRecorder>();
        app.setDelegate(recorder);
        EXPECT_EQ(Shell::run(options,
                             [&] {
                                 app.launch();
                                 return true;
                             }),
                  0);
        EXPECT_EQ(std::filesystem::exists(dir + "/after.png"), !requested);
        EXPECT_EQ(recorder->calls.back(), ui::ApplicationWillTerminateNotification);
        app.reset();
    }
    HeadlessDriver::registerHook("request-leave", {});
}

// The shell: the command line, the headless script driver (taps, typing, waiting, screenshots) and,
// when a display is there, the desktop window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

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

TEST(DesktopWindow, OpensDrawsAndClosesWhenADisplayIsThere) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display (run under xvfb-run to check the window)";
    }
    UiDriver ui;
    auto screen = std::make_shared<CounterScreen>();
    ui.show(screen);
    DesktopWindow window;
    ASSERT_TRUE(window.open());
    // A click is a tap.
    auto timer = ns::Timer::scheduled(0.2, false, [&] {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 60, e.button.y = 120, e.button.clicks = 1;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
    });
    auto closer = ns::Timer::scheduled(1.0, false, [&] { window.close(); });
    EXPECT_EQ(window.run(), 0);
    EXPECT_EQ(screen->count, 1);
}

// The window's frames are the frames a layer transition starts from: after the window has drawn,
// the last-drawn image of a layer shows what the window showed, not an older screenshot. SDL's
// dummy video system gives a window with no display.
TEST(DesktopWindow, ItsFramesAreWhatTransitionsStartFrom) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const std::string previous = chosen ? chosen : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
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
    if (previous.empty()) {
        unsetenv("SDL_VIDEODRIVER");
    } else {
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    }
    EXPECT_GT(ui::Renderer::frameNumber(), framesBefore);
    const auto last = ui::Renderer::lastDrawnImage(screen->view()->layer());
    ASSERT_TRUE(last);
    EXPECT_TRUE(UiDriver::near(UiDriver::pixelAt(last, {5, 300}), gfx::Color(1, 0, 0)));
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

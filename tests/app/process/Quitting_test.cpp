// Quitting keeps the page on screen: a downloaded book left inside a chapter (第2章, page 2 of 3)
// reopens on that page however the program ended: its headless run over, its window closed, or an
// interrupt or termination request. The windows run on an X server of the test's own (Xvfb), where
// the test clicks as a person would, each click once the page the last one led to is on screen.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/process/ProgramProcess.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "shelf/ShelfFixture.h"
#include "support/ReaderOpeners.h"

namespace {

using program_process::Environment;
using program_process::moye;
using program_process::Process;
using program_process::waitUntil;
namespace fs = std::filesystem;

// How long the test waits for any one thing the program does (a start, a page shown, an end) before
// it fails: the program runs under the sanitizers, on a machine that may be busy.
constexpr double kDeadline = 120;
// How long a screenshot key goes unanswered before it is pressed again.
constexpr double kUnansweredKeySeconds = 15;

// An X server of the test's own, the size of the phone's screen, so that the window (centred) lies
// at its origin and window points are screen points.
class XServer {
public:
    XServer() : m_server({"Xvfb", "-displayfd", "1", "-screen", "0", "375x667x24", "-nolisten", "tcp"}) {
        if (m_server.waitForOutput("\n", kDeadline)) {
            const std::string number = m_server.out();
            m_display = ":" + number.substr(0, number.find('\n'));
        }
    }
    const std::string& display() const { return m_display; }
    std::string log() const { return m_server.err(); }

private:
    Process m_server;
    std::string m_display;
};

// What the test needs of the X client library's types (its headers' macros clash with the test's).
namespace x11 {
struct Display;
using Window = unsigned long;
using Atom = unsigned long;
using KeySym = unsigned long;
using KeyCode = unsigned char;
constexpr int kClientMessage = 33;
constexpr KeySym kF12 = 0xFFC9;
constexpr int kIsViewable = 2;
// XWindowAttributes.
struct WindowAttributes {
    int x, y, width, height, borderWidth, depth;
    void* visual;
    Window root;
    int windowClass, bitGravity, winGravity, backingStore;
    unsigned long backingPlanes, backingPixel;
    int saveUnder;
    unsigned long colormap;
    int mapInstalled, mapState;
    long allEventMasks, yourEventMask, doNotPropagateMask;
    int overrideRedirect;
    void* screen;
};
// XClientMessageEvent inside the XEvent union (24 longs).
union Event {
    struct {
        int type;
        unsigned long serial;
        int sendEvent;
        Display* display;
        Window window;
        Atom messageType;
        int format;
        long data[5];
    } client;
    long pad[24];
};
}  // namespace x11

// Clicks, keys and window closing on the X server, as a person's mouse, keyboard and window
// manager give them. The client libraries are loaded at run time: the test extension's library
// comes without development files.
class XClient {
public:
    explicit XClient(const std::string& display)
        : m_x11(dlopen("libX11.so.6", RTLD_NOW)), m_xtest(dlopen("libXtst.so.6", RTLD_NOW)) {
        if (!m_x11 || !m_xtest) {
            return;
        }
        m_open = symbol<x11::Display* (*)(const char*)>(m_x11, "XOpenDisplay");
        m_close = symbol<int (*)(x11::Display*)>(m_x11, "XCloseDisplay");
        m_flush = symbol<int (*)(x11::Display*)>(m_x11, "XFlush");
        m_keycode = symbol<x11::KeyCode (*)(x11::Display*, x11::KeySym)>(m_x11, "XKeysymToKeycode");
        m_root = symbol<x11::Window (*)(x11::Display*)>(m_x11, "XDefaultRootWindow");
        m_atom = symbol<x11::Atom (*)(x11::Display*, const char*, int)>(m_x11, "XInternAtom");
        m_tree =
            symbol<int (*)(x11::Display*, x11::Window, x11::Window*, x11::Window*, x11::Window**, unsigned*)>(
                m_x11, "XQueryTree");
        m_send = symbol<int (*)(x11::Display*, x11::Window, int, long, x11::Event*)>(m_x11, "XSendEvent");
        m_attributes = symbol<int (*)(x11::Display*, x11::Window, x11::WindowAttributes*)>(
            m_x11, "XGetWindowAttributes");
        m_focus = symbol<int (*)(x11::Display*, x11::Window*, int*)>(m_x11, "XGetInputFocus");
        m_free = symbol<int (*)(void*)>(m_x11, "XFree");
        m_onError = symbol<ErrorHandler (*)(ErrorHandler)>(m_x11, "XSetErrorHandler");
        m_motion =
            symbol<int (*)(x11::Display*, int, int, int, unsigned long)>(m_xtest, "XTestFakeMotionEvent");
        m_button =
            symbol<int (*)(x11::Display*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeButtonEvent");
        m_key = symbol<int (*)(x11::Display*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeKeyEvent");
        if (m_open && m_close && m_flush && m_keycode && m_root && m_atom && m_tree && m_send &&
            m_attributes && m_focus && m_free && m_onError && m_motion && m_button && m_key) {
            m_display = m_open(display.c_str());
            // A window may go between the listing of the windows and a request about it: the
            // request fails, which the library's own handler would end the test for.
            m_previousHandler = m_onError([](x11::Display*, void*) { return 0; });
        }
    }
    ~XClient() {
        if (m_display) {
            m_onError(m_previousHandler);
            m_close(m_display);
        }
        for (void* library : {m_xtest, m_x11}) {
            if (library) {
                dlclose(library);
            }
        }
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return m_display != nullptr; }

    void click(gfx::Point at) {
        m_motion(m_display, -1, static_cast<int>(at.x), static_cast<int>(at.y), 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }

    void pressKey(x11::KeySym key) {
        const x11::KeyCode code = m_keycode(m_display, key);
        m_key(m_display, code, 1, 0);
        m_key(m_display, code, 0, 0);
        m_flush(m_display);
    }

    // Waits (at most `seconds`) until a window is mapped on the server and has the keyboard's focus,
    // where clicks and keys reach it. Without a window manager the program gives its window the
    // focus itself once it is mapped; until then (after an earlier window of the server closed) keys
    // go nowhere.
    bool waitForWindow(double seconds) {
        return waitUntil(
            [this] {
                x11::Window focus = 0;
                int revert = 0;
                m_focus(m_display, &focus, &revert);
                for (const x11::Window window : topLevelWindows()) {
                    x11::WindowAttributes attributes{};
                    if (window == focus && m_attributes(m_display, window, &attributes) &&
                        attributes.mapState == x11::kIsViewable) {
                        return true;
                    }
                }
                return false;
            },
            seconds);
    }

    // What a window manager sends when the user closes a window, to every top-level window.
    void closeWindows() {
        for (const x11::Window window : topLevelWindows()) {
            x11::Event event{};
            event.client.type = x11::kClientMessage;
            event.client.window = window;
            event.client.messageType = m_atom(m_display, "WM_PROTOCOLS", 0);
            event.client.format = 32;
            event.client.data[0] = static_cast<long>(m_atom(m_display, "WM_DELETE_WINDOW", 0));
            event.client.data[1] = 0;  // CurrentTime
            m_send(m_display, window, 0, 0, &event);
        }
        m_flush(m_display);
    }

private:
    using ErrorHandler = int (*)(x11::Display*, void*);

    std::vector<x11::Window> topLevelWindows() {
        x11::Window root = 0, parent = 0;
        x11::Window* children = nullptr;
        unsigned count = 0;
        if (!m_tree(m_display, m_root(m_display), &root, &parent, &children, &count)) {
            return {};
        }
        std::vector<x11::Window> windows(children, children + count);
        if (children) {
            m_free(children);
        }
        return windows;
    }

    template <class F>
    static F symbol(void* library, const char* name) {
        return reinterpret_cast<F>(dlsym(library, name));
    }

    void* m_x11;
    void* m_xtest;
    x11::Display* m_display = nullptr;
    x11::Display* (*m_open)(const char*) = nullptr;
    int (*m_close)(x11::Display*) = nullptr;
    int (*m_flush)(x11::Display*) = nullptr;
    x11::KeyCode (*m_keycode)(x11::Display*, x11::KeySym) = nullptr;
    x11::Window (*m_root)(x11::Display*) = nullptr;
    x11::Atom (*m_atom)(x11::Display*, const char*, int) = nullptr;
    int (*m_tree)(x11::Display*, x11::Window, x11::Window*, x11::Window*, x11::Window**, unsigned*) = nullptr;
    int (*m_send)(x11::Display*, x11::Window, int, long, x11::Event*) = nullptr;
    int (*m_attributes)(x11::Display*, x11::Window, x11::WindowAttributes*) = nullptr;
    int (*m_focus)(x11::Display*, x11::Window*, int*) = nullptr;
    int (*m_free)(void*) = nullptr;
    ErrorHandler (*m_onError)(ErrorHandler) = nullptr;
    ErrorHandler m_previousHandler = nullptr;
    int (*m_motion)(x11::Display*, int, int, int, unsigned long) = nullptr;
    int (*m_button)(x11::Display*, unsigned, int, unsigned long) = nullptr;
    int (*m_key)(x11::Display*, unsigned, int, unsigned long) = nullptr;
};

// The cover of the shelf's first book and the page's forward third, on the phone.
constexpr gfx::Point kCover{71, 170};
constexpr gfx::Point kForward{330, 300};
// From the first page of the first chapter (three pages) to the second page of the second.
constexpr int kTurns = 4;
// The status bar's height in screenshot pixels: the clock there differs between runs.
constexpr int kStatusBarPixels = 40;

// Whether two screenshots show the same pixels from row `fromRow` down.
bool samePicture(const gfx::ImagePtr& first, const gfx::ImagePtr& second, int fromRow = 0) {
    if (!first || !second || first->pixelWidth() != second->pixelWidth() ||
        first->pixelHeight() != second->pixelHeight()) {
        return false;
    }
    for (int y = fromRow; y < first->pixelHeight(); ++y) {
        for (int x = 0; x < first->pixelWidth(); ++x) {
            if (first->rawPixel(x, y) != second->rawPixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

bool samePicture(const std::string& a, const std::string& b, int fromRow = 0) {
    return samePicture(gfx::Image::fromFile(a), gfx::Image::fromFile(b), fromRow);
}

// What the window shows, as its own screenshot (F12) gives it: the key pressed, the program's line
// naming the file awaited, the picture read and the file kept as the last shown; one screenshot at a
// time.
class WindowScreen {
public:
    WindowScreen(const Process& run, XClient& x, std::string home)
        : m_run(run), m_x(x), m_home(std::move(home)) {}

    // Waits until the window shows `expected` below the status bar, looking again each time a
    // screenshot showed something else (a page still on its way); false when it did not show it
    // within the deadline.
    bool waitFor(const gfx::ImagePtr& expected) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kDeadline);
        do {
            const gfx::ImagePtr shown = screenshot();
            if (!shown) {
                return false;
            }
            if (samePicture(shown, expected, kStatusBarPixels)) {
                m_shown = Clock::now();
                return true;
            }
        } while (Clock::now() < deadline);
        return false;
    }

    // Where the last screenshot is kept, beside the home (the next replaces it), to be looked at when
    // a wait failed.
    std::string lastShown() const { return m_home + "-shown.png"; }

    // The reading screen drops a turn asked for 0.1 to 0.3 s after the last one it made, as a
    // person's second tap never comes so soon. The page shown last was turned before the test saw
    // it, so a click sent this long after that sight reaches the screen later still, on any machine.
    void waitOutTheTurnGuard() const {
        std::this_thread::sleep_until(m_shown + std::chrono::milliseconds(350));
    }

private:
    using Clock = std::chrono::steady_clock;

    // The files the program has named as its screenshots, in order.
    std::vector<std::string> named() const {
        static const std::string kLine = "moye: screenshot ";
        std::vector<std::string> paths;
        const std::string err = m_run.err();
        for (std::size_t at = err.find(kLine); at != std::string::npos; at = err.find(kLine, at)) {
            const std::size_t end = err.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            paths.push_back(err.substr(at + kLine.size(), end - at - kLine.size()));
            at = end;
        }
        return paths;
    }

    gfx::ImagePtr screenshot() {
        const std::size_t before = named().size();
        // F12 changes nothing in the program, so a press that went unanswered for a while is made
        // again: a key pressed in the moment the window is mapped can reach it before the program
        // reads the keyboard. Any answer counts; a late one only makes a later look see older news.
        const auto deadline = Clock::now() + std::chrono::duration<double>(kDeadline);
        bool answered = false;
        while (!answered && Clock::now() < deadline) {
            m_x.pressKey(x11::kF12);
            answered = waitUntil([&] { return named().size() > before; }, kUnansweredKeySeconds);
        }
        if (!answered) {
            ADD_FAILURE() << "no screenshot came for F12: " << m_run.err();
            return nullptr;
        }
        const std::string path = named()[before];
        EXPECT_TRUE(path.starts_with(m_home + "/screenshot-")) << path;
        gfx::ImagePtr image = gfx::Image::fromFile(path);
        EXPECT_TRUE(image) << path;
        fs::rename(path, lastShown());
        return image;
    }

    const Process& m_run;
    XClient& m_x;
    std::string m_home;
    Clock::time_point m_shown;
};

std::string tapAt(gfx::Point at) {
    return "tap " + std::to_string(static_cast<int>(at.x)) + " " + std::to_string(static_cast<int>(at.y)) +
           "\n";
}

std::string writeScript(const std::string& path, const std::string& text) {
    ns::writeFileAtomically(path, text);
    return path;
}

class QuittingTest : public ShelfFixture {
protected:
    // A copy of the prepared home for one way out.
    std::string homeFor(const std::string& name) {
        const fs::path home = m_root / name;
        fs::remove_all(home);
        fs::copy(m_prepared, home, fs::copy_options::recursive);
        return home.string();
    }

    // A headless run of `script` in `home` (named `name` among the runs of the home); the path of the
    // script's screenshot "page".
    std::string headless(const std::string& home, const std::string& script, const std::string& name) {
        const std::string shots = (m_root / (fs::path(home).filename().string() + "-" + name)).string();
        fs::create_directories(shots);
        Process run({moye(), "--home", home, "--device", "phone", "--headless", "--script", script,
                     "--screenshot-dir", shots});
        EXPECT_EQ(run.wait(kDeadline), 0) << run.err();
        return shots + "/page.png";
    }

    fs::path m_root;
    fs::path m_prepared;
};

TEST_F(QuittingTest, EveryWayOutReopensTheBookOnThePageOnScreen) {
    m_root = fs::path(std::getenv("MOYE_HOME")) / "quitting";
    fs::remove_all(m_root);
    fs::create_directories(m_root);

    // The stand-in's three-chapter book downloaded onto the shelf of a home the runs copy; the
    // children reach the same stand-in services ($MOYE_HOSTS).
    std::shared_ptr<BookModel> book;
    start([&] { book = shelve(3, services::FixedBook::Small, 0, 0, stub()); });
    downloadWhole(book, 3, services::FixedBook::Small);
    reader_support::readingDefaults();
    ASSERT_TRUE(ns::UserDefaults::standard().synchronize());
    m_prepared = m_root / "prepared";
    fs::copy(std::getenv("MOYE_HOME"), m_prepared, fs::copy_options::recursive);

    // The book opened from its cover and, for `turn`, turned by taps on the page's forward third,
    // each step given the time to end (on the headless run's own clock), with the shelf and the page
    // after every step but the last taken on the way ("shown-N").
    const std::string settling = "wait 2\n";
    const std::string opening = tapAt(kCover) + settling;
    std::string turning = "screenshot shown-0\n";
    for (int i = 1; i <= kTurns; ++i) {
        turning +=
            tapAt(kForward) + settling + (i < kTurns ? "screenshot shown-" + std::to_string(i) + "\n" : "");
    }
    const std::string turn = writeScript((m_root / "turn.txt").string(),
                                         "screenshot shelf\n" + opening + turning + "screenshot page\n");
    const std::string reopen = writeScript((m_root / "reopen.txt").string(), opening + "screenshot page\n");

    // The page, as a headless run turns to it and leaves it at the end of its script.
    const std::string headlessHome = homeFor("headless");
    const std::string page = headless(headlessHome, turn, "turned");
    const std::string firstPage = headless(homeFor("untouched"), reopen, "first");
    ASSERT_FALSE(samePicture(page, firstPage)) << "the turns never left the first page";
    EXPECT_TRUE(samePicture(headless(headlessHome, reopen, "reopened"), page)) << "the end of a headless run";

    // What the window shows on the way, as the headless run showed it: the shelf, the book opened,
    // then the page after each turn, each unlike the one before, so that seeing it shows the click.
    const fs::path turned = fs::path(page).parent_path();
    const gfx::ImagePtr shelf = gfx::Image::fromFile((turned / "shelf.png").string());
    ASSERT_TRUE(shelf);
    std::vector<gfx::ImagePtr> shown;
    for (int i = 0; i <= kTurns; ++i) {
        shown.push_back(gfx::Image::fromFile(
            i < kTurns ? (turned / ("shown-" + std::to_string(i) + ".png")).string() : page));
        ASSERT_TRUE(shown.back()) << i;
        ASSERT_FALSE(samePicture(i == 0 ? shelf : shown[i - 1], shown[i], kStatusBarPixels)) << i;
    }

    XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start: " << server.log();
    const struct Way {
        const char* what;
        std::function<void(Process&, XClient&)> quit;
    } ways[] = {
        {"the window closed", [](Process&, XClient& x) { x.closeWindows(); }},
        {"SIGTERM", [](Process& run, XClient&) { kill(run.pid(), SIGTERM); }},
        {"SIGINT", [](Process& run, XClient&) { kill(run.pid(), SIGINT); }},
    };
    int n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string home = homeFor("window-" + std::to_string(++n));
        {
            // The window's graphics libraries leave allocations behind that are not the program's.
            Process run({moye(), "--home", home, "--device", "phone"},
                        Environment{{"DISPLAY", server.display()},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"SDL_VIDEODRIVER", std::nullopt},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}});
            ASSERT_TRUE(run.waitForOutput("Moye data: ", kDeadline)) << run.err();
            XClient x(server.display());
            ASSERT_TRUE(x.connected());
            // The clock is real here: each click comes once the window shows what the last one led
            // to, in its own screenshots (F12); the last shows the page the headless run turned to.
            ASSERT_TRUE(x.waitForWindow(kDeadline)) << "no window was mapped with the focus: " << run.err();
            WindowScreen screen(run, x, home);
            ASSERT_TRUE(screen.waitFor(shelf))
                << "the window did not show the shelf; it shows " << screen.lastShown();
            x.click(kCover);
            ASSERT_TRUE(screen.waitFor(shown[0]))
                << "the click on the cover did not open the book; the window shows " << screen.lastShown();
            for (int i = 1; i <= kTurns; ++i) {
                screen.waitOutTheTurnGuard();
                x.click(kForward);
                ASSERT_TRUE(screen.waitFor(shown[i]))
                    << "the click of turn " << i << " did not reach the page; the window shows "
                    << screen.lastShown();
            }

            way.quit(run, x);
            EXPECT_EQ(run.wait(kDeadline), 0) << run.err();
        }
        EXPECT_TRUE(samePicture(headless(home, reopen, "reopened"), page));
    }
}

}  // namespace

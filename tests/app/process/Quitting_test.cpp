// Quitting keeps the page on screen: a downloaded book left inside a chapter (第2章, page 2 of 3)
// reopens on that page however the program ended: its headless run over, its window closed, or an
// interrupt or termination request. The windows run on an X server of the test's own (Xvfb), where
// the test clicks as a person would.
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
namespace fs = std::filesystem;

// An X server of the test's own, the size of the phone's screen, so that the window (centred) lies
// at its origin and window points are screen points.
class XServer {
public:
    XServer() : m_server({"Xvfb", "-displayfd", "1", "-screen", "0", "375x667x24", "-nolisten", "tcp"}) {
        if (m_server.waitForOutput("\n", 30)) {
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
        m_free = symbol<int (*)(void*)>(m_x11, "XFree");
        m_motion =
            symbol<int (*)(x11::Display*, int, int, int, unsigned long)>(m_xtest, "XTestFakeMotionEvent");
        m_button =
            symbol<int (*)(x11::Display*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeButtonEvent");
        m_key = symbol<int (*)(x11::Display*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeKeyEvent");
        if (m_open && m_close && m_flush && m_keycode && m_root && m_atom && m_tree && m_send && m_free &&
            m_motion && m_button && m_key) {
            m_display = m_open(display.c_str());
        }
    }
    ~XClient() {
        if (m_display) {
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

    // Waits (at most `seconds`) until a window shows on the server.
    bool waitForWindow(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (topLevelWindows().empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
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
    int (*m_free)(void*) = nullptr;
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
bool samePicture(const std::string& a, const std::string& b, int fromRow = 0) {
    const gfx::ImagePtr first = gfx::Image::fromFile(a);
    const gfx::ImagePtr second = gfx::Image::fromFile(b);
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
        EXPECT_EQ(run.wait(120), 0) << run.err();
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

    // The book opened from its cover and, for `turn`, turned by taps on the page's forward third.
    const std::string opening = tapAt(kCover) + "wait 2\n";
    std::string turning;
    for (int i = 0; i < kTurns; ++i) {
        turning += "wait 0.35\n" + tapAt(kForward) + "wait 0.6\n";
    }
    const std::string turn =
        writeScript((m_root / "turn.txt").string(), opening + turning + "screenshot page\n");
    const std::string reopen = writeScript((m_root / "reopen.txt").string(), opening + "screenshot page\n");

    // The page, as a headless run turns to it and leaves it at the end of its script.
    const std::string headlessHome = homeFor("headless");
    const std::string page = headless(headlessHome, turn, "turned");
    const std::string firstPage = headless(homeFor("untouched"), reopen, "first");
    ASSERT_FALSE(samePicture(page, firstPage)) << "the turns never left the first page";
    EXPECT_TRUE(samePicture(headless(headlessHome, reopen, "reopened"), page)) << "the end of a headless run";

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
            ASSERT_TRUE(run.waitForOutput("Moye data: ")) << run.err();
            XClient x(server.display());
            ASSERT_TRUE(x.connected());
            const auto pause = [](double seconds) {
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            };
            // The clock is real here: every step is given time to end before the next.
            ASSERT_TRUE(x.waitForWindow(30)) << run.err();
            pause(1);
            x.click(kCover);
            pause(3);
            for (int i = 0; i < kTurns; ++i) {
                x.click(kForward);
                pause(1.5);
            }
            // The window's own screenshot (F12) shows the page the headless run turned to.
            x.pressKey(x11::kF12);
            pause(2);
            const auto shots = program_process::filesStartingWith(home, "screenshot-");
            ASSERT_EQ(shots.size(), 1u) << run.err();
            ASSERT_TRUE(samePicture(shots[0], page, kStatusBarPixels)) << "the clicks did not reach the page";

            way.quit(run, x);
            EXPECT_EQ(run.wait(60), 0) << run.err();
        }
        EXPECT_TRUE(samePicture(headless(home, reopen, "reopened"), page));
    }
}

}  // namespace

/*
 * Turns gestures, typing, keys, motion and life-cycle requests into the same events a person's
 * input would produce, and runs the main run loop after each so that timers, layout and display
 * commits land before the next step. One shared touch object carries a gesture from touchDown
 * through moves to touchUp or touchCancel; tap, swipe and longPress are built from those with
 * waits in between. Text lookup walks windows from the last to the first and views front-most
 * first, and accepts a view only when some of its text rect lies on screen. runScript runs one
 * command a line and stops at the first failing line; hooks and named call steps live in
 * process-wide tables, the call table behind a mutex.
 */
#include "platform/shell/HeadlessDriver.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Display.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace shell {

namespace {

// A view counts as visible only when it and every superview up to the root are shown and have an
// alpha of at least 0.01, the same threshold findIn uses.
bool visibleChain(const ui::View& v) {
    for (const ui::View* p = &v; p; p = p->superview()) {
        if (p->isHidden() || p->alpha() < 0.01) {
            return false;
        }
    }
    return true;
}

// Front-most first: later subviews before earlier ones, children before their parent.
ui::View* findIn(ui::View& view, const std::string& text, const gfx::Rect& screen) {
    // A hidden or faded view hides its whole subtree, so its children are not searched.
    if (view.isHidden() || view.alpha() < 0.01) {
        return nullptr;
    }
    auto subs = view.subviews();
    // Reverse order visits later subviews first, and the recursion returns a child's match before
    // the parent's own text is tried.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto* found = findIn(**it, text, screen)) {
            return found;
        }
    }
    // The text rect is converted to screen points, so a text that lies partly on screen still
    // matches and one scrolled fully off screen does not.
    if (auto r = view.rectOfText(text)) {
        gfx::Rect onScreen = view.convertRectToView(*r, nullptr);
        if (onScreen.intersects(screen)) {
            return &view;
        }
    }
    return nullptr;
}

// The rest of the line is one argument: it is trimmed and then loses one pair of enclosing double
// quotes, so "Sign in" becomes Sign in with its inner space kept. A lone quote (size 1) stays as
// it is.
std::string restOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    rest = ns::trim(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
    }
    return rest;
}

}  // namespace

// With no touch in progress (before touchDown or after touchUp) moves and ups are dropped. The
// same Touch object is updated in every phase, and previousLocation keeps the last point, so
// receivers can work out how far it moved. The menu controller sees each event first; when it
// claims the event, no window gets it.
void HeadlessDriver::send(ui::TouchPhase phase, gfx::Point point) {
    if (!m_touch) {
        return;
    }
    m_touch->previousLocation = m_touch->location;
    m_touch->location = point;
    m_touch->phase = phase;
    m_touch->timestamp = ns::Clock::monotonic();
    ui::Event event;
    event.type = ui::EventType::Touches;
    event.timestamp = m_touch->timestamp;
    event.touches = {m_touch};
    if (!ui::MenuController::shared().interceptTouch(event)) {
        ui::Window::dispatch(event);
    }
}

// A second touchDown during a touch first cancels the old one, so views never see two Began phases
// without an end. Setting both locations to the point makes the first movement zero.
void HeadlessDriver::touchDown(gfx::Point point) {
    if (m_touch) {
        touchCancel();
    }
    m_touch = std::make_shared<ui::Touch>();
    m_touch->location = m_touch->previousLocation = point;
    send(ui::TouchPhase::Began, point);
}

void HeadlessDriver::touchMove(gfx::Point point) {
    send(ui::TouchPhase::Moved, point);
}

void HeadlessDriver::touchUp(gfx::Point point) {
    send(ui::TouchPhase::Ended, point);
    m_touch.reset();
}

void HeadlessDriver::touchCancel() {
    if (!m_touch) {
        return;
    }
    send(ui::TouchPhase::Cancelled, m_touch->location);
    m_touch.reset();
}

// Pumping before the touch lets pending layout settle so the point hits the views now shown; the
// 0.05 s hold runs the run loop between down and up.
void HeadlessDriver::tap(gfx::Point point) {
    pump();
    touchDown(point);
    wait(0.05);
    touchUp(point);
    pump();
}

// Example: a view whose screen rect spans y from -20 to 40 in a window starting at 0 has a visible
// part from 0 to 40 and is tapped at y 20.
bool HeadlessDriver::tapView(const ui::View& view) {
    pump();
    if (!view.window() || !visibleChain(view)) {
        return false;
    }
    gfx::Rect r = view.convertRectToView(view.bounds(), nullptr);
    gfx::Rect screen = view.window()->bounds();
    gfx::Rect visible = r.intersection(screen);
    if (visible.isEmpty()) {
        return false;
    }
    tap(visible.center());
    return true;
}

// viewShowingText returns only views whose rectOfText gave a rect, so dereferencing it here holds.
// A view without a window has its whole text rect treated as visible.
std::optional<gfx::Point> HeadlessDriver::findText(const std::string& text) const {
    ui::View* v = viewShowingText(text);
    if (!v) {
        return std::nullopt;
    }
    gfx::Rect r = v->convertRectToView(*v->rectOfText(text), nullptr);
    gfx::Rect screen = v->window() ? v->window()->bounds() : r;
    gfx::Rect visible = r.intersection(screen);
    return visible.isEmpty() ? r.center() : visible.center();
}

// Laying each window out first makes the text rects reflect pending changes before they are
// compared with the screen.
ui::View* HeadlessDriver::viewShowingText(const std::string& text) const {
    auto windows = ui::Window::windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        ui::Window* w = *it;
        w->layoutIfNeeded();
        if (auto* v = findIn(*w, text, w->bounds())) {
            return v;
        }
    }
    return nullptr;
}

bool HeadlessDriver::tapText(const std::string& text) {
    pump();
    auto p = findText(text);
    if (!p) {
        return false;
    }
    tap(*p);
    return true;
}

// The path is split into ten even moves. Example: from (0,100) to (0,0) over 0.2 s moves every
// 0.02 s to y 90, 80, down to 0, and touchUp then ends at the same point. The 0.01 s floor keeps
// each step's wait above zero.
void HeadlessDriver::swipe(gfx::Point from, gfx::Point to, double seconds) {
    pump();
    const int steps = 10;
    seconds = std::max(seconds, 0.01);
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        double t = static_cast<double>(i) / steps;
        touchMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(to);
    pump();
}

void HeadlessDriver::longPress(gfx::Point point, double seconds) {
    pump();
    touchDown(point);
    wait(seconds);
    touchUp(point);
    pump();
}

// Nothing is changed when there is no first responder or it does not take text.
bool HeadlessDriver::sendText(const std::string& text) {
    ui::Responder* r = ui::Responder::currentFirstResponder();
    if (!r || !r->acceptsTextInput()) {
        return false;
    }
    r->insertText(text);
    return true;
}

// "shake" and "escape" succeed even with no first responder; the other names need one that takes
// text, and any unknown name answers false.
bool HeadlessDriver::sendKey(const std::string& name) {
    if (name == "shake") {
        ui::Window::dispatchMotion(ui::EventSubtype::MotionShake);
        return true;
    }
    ui::Responder* r = ui::Responder::currentFirstResponder();
    if (name == "escape") {
        if (r) {
            r->resignFirstResponder();
        }
        return true;
    }
    if (!r || !r->acceptsTextInput()) {
        return false;
    }
    if (name == "return" || name == "enter") {
        r->insertText("\n");
    } else if (name == "backspace" || name == "delete") {
        r->deleteBackward();
    } else {
        return false;
    }
    return true;
}

bool HeadlessDriver::type(const std::string& text) {
    bool ok = sendText(text);
    pump();
    return ok;
}

bool HeadlessDriver::key(const std::string& name) {
    bool ok = sendKey(name);
    pump();
    return ok;
}

// A negative time is run as zero.
void HeadlessDriver::wait(double seconds) {
    ns::RunLoop::main().runFor(std::max(0.0, seconds));
    pump();
}

// Committing only when a commit is pending avoids drawing work when nothing changed.
void HeadlessDriver::pump() {
    ns::RunLoop::main().runUntilIdle();
    if (ui::Display::commitPending()) {
        ui::Display::commit();
    }
}

// pump is not const, hence the cast; pumping first makes the image show the latest layout.
gfx::ImagePtr HeadlessDriver::screenshot(double scale) const {
    const_cast<HeadlessDriver*>(this)->pump();
    return ui::Renderer::renderScreen(scale);
}

// A failure to create the folder is not reported by itself; writePng's result decides the answer.
bool HeadlessDriver::screenshot(const std::string& path, double scale) const {
    auto image = screenshot(scale);
    if (!image) {
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
    }
    return image->writePng(path);
}

// Created on first use and shared by every driver and by the desktop window's static calls.
HeadlessDriver::Hooks& HeadlessDriver::hooks() {
    static Hooks h;
    return h;
}

// A set hook replaces the application's life-cycle call instead of running beside it; the same
// holds for the three functions below.
void HeadlessDriver::performBackground() {
    if (hooks().background) {
        hooks().background();
    } else {
        ui::Application::shared().enterBackground();
    }
}

void HeadlessDriver::performForeground() {
    if (hooks().foreground) {
        hooks().foreground();
    } else {
        ui::Application::shared().enterForeground();
    }
}

void HeadlessDriver::performFetch() {
    if (hooks().fetch) {
        hooks().fetch();
    } else {
        ui::Application::shared().performBackgroundFetch();
    }
}

// By default the keyword is put as the searchable item identifier in a user activity with a fixed
// type string and handed to the application.
void HeadlessDriver::performSpotlight(const std::string& keyword) {
    if (hooks().spotlight) {
        hooks().spotlight(keyword);
        return;
    }
    ui::UserActivity activity;
    activity.activityType = "com.apple.corespotlightitem";
    activity.userInfo = ns::Value::dictionary();
    activity.userInfo.set("kCSSearchableItemActivityIdentifier", keyword);
    ui::Application::shared().continueUserActivity(activity);
}

void HeadlessDriver::background() {
    performBackground();
    pump();
}

void HeadlessDriver::foreground() {
    performForeground();
    pump();
}

void HeadlessDriver::fetch() {
    performFetch();
    pump();
}

void HeadlessDriver::spotlight(const std::string& keyword) {
    performSpotlight(keyword);
    pump();
}

namespace {

// This mutex guards only the call table, not hooks().
std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::function<bool()>>& callHooks() {
    static std::map<std::string, std::function<bool()>> table;
    return table;
}

}  // namespace

// An empty function removes the name, and registering a name again replaces its hook.
void HeadlessDriver::registerHook(const std::string& name, std::function<bool()> hook) {
    std::lock_guard lock(hooksMutex());
    if (hook) {
        callHooks()[name] = std::move(hook);
    } else {
        callHooks().erase(name);
    }
}

// The current profile is copied and only its reachability changed, so the other fields stay as
// they were.
void HeadlessDriver::setReachability(ns::ReachabilityKind kind) {
    ns::DeviceProfile profile = ns::DeviceProfile::current();
    profile.reachability = kind;
    ns::DeviceProfile::setCurrent(profile);
}

HeadlessDriver::ScriptResult HeadlessDriver::runScript(const std::string& script,
                                                       const std::string& screenshotDir,
                                                       const std::function<bool()>& interrupted) {
    ScriptResult result;
    std::istringstream lines(script);
    std::string line;
    // The number counts every line, blank and comment lines included, so a reported line matches
    // the file.
    int number = 0;
    // The result returned on failure keeps the screenshots written so far.
    auto fail = [&](std::string message) {
        result.ok = false;
        result.line = number;
        result.error = std::move(message);
        return result;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::string trimmed = ns::trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        // Checked only before a command; an interruption returns the result as it stands, still
        // marked ok.
        if (interrupted && interrupted()) {
            return result;
        }
        std::istringstream in(trimmed);
        std::string command;
        in >> command;
        if (command == "tap") {
            double x, y;
            if (!(in >> x >> y)) {
                return fail("tap needs X Y");
            }
            tap({x, y});
        } else if (command == "tap-text") {
            std::string text = restOfLine(in);
            if (!tapText(text)) {
                return fail("no visible view shows \"" + text + "\"");
            }
        } else if (command == "swipe") {
            // When nothing follows the four numbers, the extraction below finds the end of the
            // line and the default 0.2 s is kept.
            double x1, y1, x2, y2, seconds = 0.2;
            if (!(in >> x1 >> y1 >> x2 >> y2)) {
                return fail("swipe needs X1 Y1 X2 Y2");
            }
            in >> seconds;
            swipe({x1, y1}, {x2, y2}, seconds);
        } else if (command == "long-press") {
            double x, y, seconds = 1.0;
            if (!(in >> x >> y)) {
                return fail("long-press needs X Y");
            }
            in >> seconds;
            longPress({x, y}, seconds);
        } else if (command == "type") {
            if (!type(restOfLine(in))) {
                return fail("nothing takes typed text");
            }
        } else if (command == "key") {
            std::string name;
            in >> name;
            if (!key(name)) {
                return fail("key " + name + " went nowhere");
            }
        } else if (command == "wait") {
            double seconds = 0;
            if (!(in >> seconds)) {
                return fail("wait needs SECONDS");
            }
            wait(seconds);
        } else if (command == "screenshot") {
            // Example: "screenshot home" with the folder "out" writes out/home.png and records
            // that path.
            std::string name = restOfLine(in);
            if (name.empty()) {
                return fail("screenshot needs NAME");
            }
            if (!ns::hasSuffix(name, ".png")) {
                name += ".png";
            }
            std::string path = (std::filesystem::path(screenshotDir) / name).string();
            if (!screenshot(path)) {
                return fail("could not write " + path);
            }
            result.screenshots.push_back(path);
        } else if (command == "rotate") {
            std::string name;
            in >> name;
            // Portrait is the default and is accepted only for the exact name "portrait".
            ns::Orientation o = ns::Orientation::Portrait;
            if (name == "landscape-left") {
                o = ns::Orientation::LandscapeLeft;
            } else if (name == "landscape-right") {
                o = ns::Orientation::LandscapeRight;
            } else if (name == "upside-down") {
                o = ns::Orientation::PortraitUpsideDown;
            } else if (name != "portrait") {
                return fail("unknown orientation " + name);
            }
            ui::Device::current().rotate(o);
            pump();
        } else if (command == "background") {
            background();
        } else if (command == "foreground") {
            foreground();
        } else if (command == "fetch") {
            fetch();
        } else if (command == "spotlight") {
            spotlight(restOfLine(in));
        } else if (command == "shake") {
            if (!key("shake")) {
                return fail("the shake went nowhere");
            }
        } else if (command == "reachability") {
            std::string name;
            in >> name;
            if (name == "wifi") {
                setReachability(ns::ReachabilityKind::WiFi);
            } else if (name == "wwan") {
                setReachability(ns::ReachabilityKind::WWAN);
            } else if (name == "none") {
                setReachability(ns::ReachabilityKind::None);
            } else {
                return fail("unknown reachability " + name);
            }
        } else if (command == "call") {
            // The hook is copied out under the lock and run after it is released, so a hook may
            // itself call registerHook without deadlocking.
            const std::string name = restOfLine(in);
            std::function<bool()> hook;
            {
                std::lock_guard lock(hooksMutex());
                auto found = callHooks().find(name);
                if (found != callHooks().end()) {
                    hook = found->second;
                }
            }
            if (!hook) {
                return fail("no hook " + name);
            }
            if (!hook()) {
                return fail("hook " + name + " failed");
            }
            pump();
        } else {
            return fail("unknown command " + command);
        }
    }
    return result;
}

HeadlessDriver::ScriptResult HeadlessDriver::runScriptFile(const std::string& path,
                                                           const std::string& screenshotDir,
                                                           const std::function<bool()>& interrupted) {
    auto text = ns::readFile(path);
    if (!text) {
        ScriptResult r;
        r.ok = false;
        r.error = "cannot read " + path;
        return r;
    }
    return runScript(*text, screenshotDir, interrupted);
}

}  // namespace shell

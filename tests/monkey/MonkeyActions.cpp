/*
 * Picks the next line of a driver script for a random user, from one 64-bit Mersenne Twister
 * seeded once and from the views shown at that moment. next() draws a kind of action by weight,
 * and that kind's maker then draws its own numbers through between, seconds, chance and pick,
 * which all advance the same generator, so the order of the draws fixes the lines a seed gives.
 * Taps, swipes and long presses aim at targets gathered by walking each shown window's view tree.
 * A trip to the background spans calls through m_backgroundSteps.
 */
#include "MonkeyActions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Typed texts: search words the sample library knows, one it does not, and awkward input.
const std::vector<std::string> kTexts = {
    "修真",
    "墨页试读",
    "小说",
    "斗破苍穹",
    "鬥破蒼穹",
    "三千章长篇",
    "a",
    "2016",
    "无此书名的书",
    "🐉📚",
    "'\"<>&%;",
    "   空格   ",
    "ａｂｃ",
    "第1章",
    std::string(120, 'x'),
    "刀&剑#\"双'绝'\"",
};
const std::vector<std::string> kKeys = {"return", "backspace", "escape"};
const std::vector<std::string> kOrientations = {"portrait", "landscape-left", "landscape-right",
                                                "upside-down"};
// Each kind pairs with each count in faultHooks, giving 27 names such as "fault drop 3"; MonkeyRun
// reads the kind and the count back out of the name.
const std::vector<std::string> kFaultKinds = {"status", "drop",         "truncate", "garble", "html",
                                              "cut",    "wrong-status", "delay",    "body"};
const std::vector<int> kFaultCounts = {1, 3, 8};
const std::vector<std::string> kReachabilities = {"none", "wwan", "wifi"};

// A view counts as shown unless it is hidden or nearly transparent; controllersShown in
// MonkeyRun.cpp uses the same 0.01 cutoff.
bool shown(const ui::View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

// Depth first, parents before children, so targets come out back to front; a view that is not
// shown prunes its whole subtree. Each drawn text gives a target labelled with its text, and an
// interactive view adds at most one more, labelled control, cell or gesture in that order of
// precedence.
void collect(ui::View& view, const gfx::Rect& screen, std::vector<MonkeyActions::Target>& into) {
    if (!shown(view)) {
        return;
    }
    auto add = [&](const gfx::Rect& local, std::string label) {
        // Clipping to `screen` drops a target wholly outside it and trims one partly outside to
        // what a touch can reach.
        const gfx::Rect visible = view.convertRectToView(local, nullptr).intersection(screen);
        if (!visible.isEmpty()) {
            into.push_back({visible, std::move(label)});
        }
    };
    for (const ui::DrawnText& text : view.drawnTexts()) {
        add(text.inkRect, text.text);
    }
    if (view.isUserInteractionEnabled()) {
        if (dynamic_cast<ui::Control*>(&view)) {
            add(view.bounds(), "control");
        } else if (dynamic_cast<ui::TableViewCell*>(&view) || dynamic_cast<ui::CollectionViewCell*>(&view)) {
            add(view.bounds(), "cell");
        } else if (!view.gestureRecognizers().empty()) {
            add(view.bounds(), "gesture");
        }
    }
    for (const auto& sub : view.subviews()) {
        collect(*sub, screen, into);
    }
}

// A text on one line of a script comment.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    // At most 40 bytes, cut before a character, not inside one.
    std::size_t end = std::min<std::size_t>(text.size(), 40);
    // UTF-8 continuation bytes look like 10xxxxxx, so stepping back over them lands the cut on the
    // first byte of a character; e.g. a three-byte character in bytes 39 to 41 moves end from 40
    // to 39. The loop runs only when the text is longer than 40 bytes.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Always passes five doubles; a pattern reads as many as it names and ignores the rest, and output
// past 159 bytes is cut off by snprintf.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, a, b, c, d, e);
    return line;
}

}  // namespace

MonkeyActions::MonkeyActions(std::uint64_t seed, bool faults) : m_random(seed), m_faults(faults) {}

// Built once on the first call, kind by kind: "fault status 1", "fault status 3", "fault status
// 8", "fault drop 1", and so on. MonkeyRun registers and unregisters this same list, and next()
// picks from it.
const std::vector<std::string>& MonkeyActions::faultHooks() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const std::string& kind : kFaultKinds) {
            for (int count : kFaultCounts) {
                all.push_back("fault " + kind + " " + std::to_string(count));
            }
        }
        return all;
    }();
    return names;
}

std::vector<MonkeyActions::Target> MonkeyActions::targetsOnScreen() {
    std::vector<Target> targets;
    for (ui::Window* window : ui::Window::windows()) {
        if (shown(*window)) {
            // Lays out first so the frames read below include any pending layout.
            window->layoutIfNeeded();
            collect(*window, window->bounds(), targets);
        }
    }
    return targets;
}

// Inclusive at both ends: between(-15, 15) takes the draw modulo 31 and adds -15.
int MonkeyActions::between(int low, int high) {
    // Spelt out rather than a standard distribution, whose results differ between libraries.
    return low + static_cast<int>(m_random() % static_cast<std::uint64_t>(high - low + 1));
}

double MonkeyActions::seconds(double low, double high) {
    // The top 53 bits over 2^53 give a fraction in [0, 1).
    const double unit = static_cast<double>(m_random() >> 11) / static_cast<double>(1ull << 53);
    // Rounds to hundredths so that the value used is the one "%.2f" prints; e.g. low 0.1, high 40,
    // fraction 0.5 gives 20.05.
    return std::round((low + (high - low) * unit) * 100) / 100;
}

bool MonkeyActions::chance(double probability) {
    return seconds(0, 1) < probability;
}

// Falls back to 320 by 480 when there is no key window.
gfx::Size MonkeyActions::screen() const {
    if (ui::Window* window = ui::Window::keyWindow()) {
        return window->bounds().size;
    }
    return {320, 480};
}

gfx::Point MonkeyActions::anywhere() {
    const gfx::Size size = screen();
    return {static_cast<double>(between(0, static_cast<int>(size.width) - 1)),
            static_cast<double>(between(0, static_cast<int>(size.height) - 1))};
}

std::string MonkeyActions::next() {
    // After "background" the counter is 2: the first call brings it to 1 and returns a wait, and
    // the second brings it to 0 and returns "foreground".
    if (m_backgroundSteps > 0) {
        --m_backgroundSteps;
        return m_backgroundSteps == 1 ? format("wait %.2f", seconds(0.1, 40)) : "foreground";
    }
    // Typing is offered only while the first responder takes text.
    const bool typingPossible = [] {
        ui::Responder* responder = ui::Responder::currentFirstResponder();
        return responder && responder->acceptsTextInput();
    }();
    // Weights of the kinds of action (typing only while something takes text, faults only in runs
    // with faulty services).
    const struct {
        int weight;
        std::function<std::string()> make;
    } kinds[] = {
        {60, [this] { return tap(); }},
        {16, [this] { return swipe(); }},
        {6, [this] { return longPress(); }},
        {typingPossible ? 14 : 0, [this] { return typing(); }},
        {9,
         [this] {
             // One wait in ten is long, from 4 to 30 s; the rest last up to 2.5 s.
             return chance(0.1) ? format("wait %.2f", seconds(4, 30))
                                : format("wait %.2f", seconds(0.05, 2.5));
         }},
        {2, [this] { return "rotate " + pick(kOrientations); }},
        {2,
         [this] {
             m_backgroundSteps = 2;
             return std::string("background");
         }},
        {1, [] { return std::string("fetch"); }},
        {1, [] { return std::string("shake"); }},
        {1, [] { return "call " + std::string(kMemoryWarning); }},
        {m_faults ? 4 : 0, [this] { return "call " + pick(faultHooks()); }},
        {m_faults ? 1 : 0, [this] { return "reachability " + pick(kReachabilities); }},
    };
    int total = 0;
    for (const auto& kind : kinds) {
        total += kind.weight;
    }
    // Weights sum to 117 with typing and faults, and to 98 with neither; a tap then has 60 chances
    // in 98.
    int roll = between(0, total - 1);
    // Subtracts each weight until the roll falls inside one; e.g. roll 70 passes tap (70 - 60 =
    // 10) and lands in swipe, since 10 < 16.
    for (const auto& kind : kinds) {
        if (roll < kind.weight) {
            return kind.make();
        }
        roll -= kind.weight;
    }
    // Only a fallback; tap's fixed weight keeps total above zero.
    return "wait 0.1";
}

std::string MonkeyActions::tap() {
    const std::vector<Target> targets = targetsOnScreen();
    // Tapping any point also happens when nothing is on screen to aim at.
    if (targets.empty() || chance(0.15)) {
        const gfx::Point point = anywhere();
        return format("tap %.0f %.0f", point.x, point.y);
    }
    const Target& target = pick(targets);
    // Somewhere inside the target, mostly near its middle.
    const double x = target.rect.x() + target.rect.width() * seconds(0.2, 0.8);
    const double y = target.rect.y() + target.rect.height() * seconds(0.2, 0.8);
    // oneLine keeps the label from starting a new script line.
    return format("tap %.0f %.0f", std::floor(x), std::floor(y)) + "  # " + oneLine(target.label);
}

std::string MonkeyActions::swipe() {
    const gfx::Size size = screen();
    const double w = size.width;
    const double h = size.height;
    // Both ends are drawn first in every case and then partly overwritten; the default case keeps
    // two random points.
    gfx::Point from = anywhere();
    gfx::Point to = anywhere();
    switch (between(0, 4)) {
        case 0:  // from the left edge, as to go back
            from = {static_cast<double>(between(1, 20)), from.y};
            to = {w * seconds(0.3, 0.95), from.y + between(-15, 15)};
            break;
        case 1:  // across, as to turn a page
            from.x = chance(0.5) ? w * 0.85 : w * 0.15;
            // Mirrors across the middle: on a 320-wide screen, 272 goes to 48.
            to = {w - from.x, from.y + between(-10, 10)};
            break;
        case 2:  // up or down, as to scroll or pull to refresh
            from.y = chance(0.5) ? h * 0.75 : h * 0.2;
            // On a 480-high screen a start at 360 ends at 120.
            to = {from.x + between(-10, 10), h - from.y};
            break;
        case 3: {  // from something on screen
            const std::vector<Target> targets = targetsOnScreen();
            if (!targets.empty()) {
                // Starts at a target's centre and ends at the random point.
                from = pick(targets).rect.center();
            }
            break;
        }
        default:
            break;
    }
    return format("swipe %.0f %.0f %.0f %.0f %.2f", std::floor(from.x), std::floor(from.y), std::floor(to.x),
                  std::floor(to.y), seconds(0.02, 0.6));
}

std::string MonkeyActions::longPress() {
    const std::vector<Target> targets = targetsOnScreen();
    // Three long presses in ten, and every one on an empty screen, go to any point.
    if (targets.empty() || chance(0.3)) {
        const gfx::Point point = anywhere();
        return format("long-press %.0f %.0f %.2f", point.x, point.y, seconds(0.3, 2.5));
    }
    const Target& target = pick(targets);
    const gfx::Point point = target.rect.center();
    return format("long-press %.0f %.0f %.2f", std::floor(point.x), std::floor(point.y), seconds(0.3, 2.5)) +
           "  # " + oneLine(target.label);
}

std::string MonkeyActions::typing() {
    // Three times in ten a key is pressed instead of a text being typed.
    if (chance(0.3)) {
        return "key " + pick(kKeys);
    }
    // In quotes, so that the spaces at either end are typed too.
    return "type \"" + pick(kTexts) + "\"";
}

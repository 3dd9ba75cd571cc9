#include "LayoutCheck.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <typeinfo>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace layout_check {

namespace {

// A point of slack for glyph ink that touches an edge, as antialiasing does.
constexpr double kSlack = 1.0;
constexpr double kHuge = 1e9;
const gfx::Rect kEverywhere{-kHuge, -kHuge, 2 * kHuge, 2 * kHuge};

std::string className(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

// A long text (a book's summary) by its first characters.
std::string shortened(const std::string& text) {
    constexpr size_t kShown = 16;
    size_t at = 0;
    for (size_t count = 0; at < text.size() && count < kShown; ++count) {
        const auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    }
    return at < text.size() ? text.substr(0, at) + "…" : text;
}

std::string rectText(const gfx::Rect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.0f,%.0f %.0fx%.0f)", r.x(), r.y(), r.width(), r.height());
    return buffer;
}

// A view as the walk saw it.
struct Node {
    const ui::View* view = nullptr;
    // Paint order: a view's background and draw() come after every view with a smaller number.
    int order = 0;
    double alpha = 1;
    // Screen rectangles: the view's bounds, the clip of every clipping ancestor (and itself), and
    // the clip of the clipping views between it and its innermost scroll view (the screen when no
    // scroll view holds it): what cuts a text that is not merely scrolled out of sight.
    gfx::Rect rect;
    gfx::Rect clip;
    gfx::Rect ownClip;
    bool takesTouches = true;
    const ui::View* cell = nullptr;
    const ui::ScrollView* scroll = nullptr;
};

struct Text {
    Node node;
    ui::DrawnText drawn;
    gfx::Rect ink;      // screen
    gfx::Rect visible;  // the ink within its clips and the screen
};

struct Occluder {
    const ui::View* view;
    int order;
    gfx::Rect rect;
    // The background's colour and its alpha as shown (below 0.9: a veil that tints what is behind).
    gfx::Color colour;
    double alpha = 1;
};

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const gfx::Color& c) {
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

gfx::Color over(const gfx::Color& top, double alpha, const gfx::Color& below) {
    auto mix = [&](double a, double b) { return a * alpha + b * (1 - alpha); };
    return {mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), 1};
}

bool nearColour(const gfx::Color& a, const gfx::Color& b, double tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

class Walk {
public:
    Walk() : m_screen(ui::Screen::main().bounds()) {
        for (ui::Window* window : ui::Window::windows()) {
            if (window->isHidden()) {
                continue;
            }
            Node root;
            root.clip = m_screen;
            root.ownClip = m_screen;
            visit(*window, root);
        }
    }

    const gfx::Rect& screen() const { return m_screen; }
    std::vector<Text> texts;
    std::vector<Occluder> occluders;
    // Translucent backgrounds (a dimming layer under a sheet, an edit veil over a cell).
    std::vector<Occluder> veils;
    std::vector<Node> controls;

    // Whether an opaque view painted after `after` (and not after `upTo`) covers `rect`.
    bool covered(const gfx::Rect& rect, int after, int upTo = std::numeric_limits<int>::max()) const {
        for (const Occluder& o : occluders) {
            if (o.order > after && o.order <= upTo && o.rect.contains(rect)) {
                return true;
            }
        }
        return false;
    }
    bool coveredAt(gfx::Point point, int after) const {
        for (const Occluder& o : occluders) {
            if (o.order > after && o.rect.contains(point)) {
                return true;
            }
        }
        return false;
    }

private:
    void visit(const ui::View& view, const Node& parent) {
        if (view.isHidden() || view.alpha() < 0.01) {
            return;
        }
        Node node = parent;
        node.view = &view;
        node.order = m_order++;
        node.alpha = parent.alpha * view.alpha();
        node.rect = view.convertRectToView(view.bounds(), nullptr);
        node.takesTouches = parent.takesTouches && view.isUserInteractionEnabled();
        if (dynamic_cast<const ui::TableViewCell*>(&view) ||
            dynamic_cast<const ui::CollectionViewCell*>(&view)) {
            node.cell = &view;
        }
        if (view.clipsToBounds()) {
            node.clip = node.clip.intersection(node.rect);
            node.ownClip = node.ownClip.intersection(node.rect);
        }
        for (const ui::DrawnText& drawn : view.drawnTexts()) {
            gfx::Rect ink = view.convertRectToView(drawn.inkRect, nullptr);
            gfx::Rect visible = ink.intersection(node.clip).intersection(m_screen);
            if (visible.isEmpty() || node.alpha < 0.05) {
                continue;
            }
            texts.push_back({node, drawn, ink, visible});
        }
        const gfx::Color& background = view.backgroundColor();
        const double shown = background.alpha * node.alpha;
        gfx::Rect area = node.rect.intersection(parent.clip);
        if (!area.isEmpty() && shown >= 0.9) {
            occluders.push_back({&view, node.order, area, background, shown});
        } else if (!area.isEmpty() && shown >= 0.05) {
            veils.push_back({&view, node.order, area, background, shown});
        }
        if (dynamic_cast<const ui::Control*>(&view)) {
            controls.push_back(node);
        }
        // What the subviews see of this view.
        Node below = node;
        if (auto* scroll = dynamic_cast<const ui::ScrollView*>(&view)) {
            below.scroll = scroll;
            below.ownClip = kEverywhere;
        }
        for (const auto& sub : view.subviews()) {
            visit(*sub, below);
        }
    }

    gfx::Rect m_screen;
    int m_order = 0;
};

// A view drawn as inactive: a disabled control, or a label inside one (a button's title).
bool disabled(const ui::View& view) {
    for (const ui::View* v = &view; v; v = v->superview()) {
        if (auto* control = dynamic_cast<const ui::Control*>(v)) {
            return !control->isEnabled();
        }
    }
    return false;
}

bool allowed(const std::vector<Allowance>& allowances,
             const char* rule,
             const ui::View& view,
             const std::string& text) {
    for (const Allowance& a : allowances) {
        if (std::string(a.rule) == rule && a.matches(view, text)) {
            return true;
        }
    }
    return false;
}

// The colour most of the sampled pixels show that are not near the text's colour: what the text
// is drawn over. Pixels an opaque view in front of the text covers are not behind it.
std::optional<gfx::Color> backgroundBehind(const gfx::ImagePtr& frame,
                                           const Walk& walk,
                                           const Text& text,
                                           const gfx::Color& ink) {
    const double k = frame->scale();
    const gfx::Rect& r = text.visible;
    const int x0 = static_cast<int>(std::floor(r.minX() * k)), x1 = static_cast<int>(std::ceil(r.maxX() * k));
    const int y0 = static_cast<int>(std::floor(r.minY() * k)), y1 = static_cast<int>(std::ceil(r.maxY() * k));
    std::map<unsigned, std::pair<int, gfx::Color>> bins;
    int sampled = 0;
    int inky = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (walk.coveredAt({(x + 0.5) / k, (y + 0.5) / k}, text.node.order)) {
                continue;
            }
            ++sampled;
            gfx::Color c = frame->pixel(x, y);
            if (nearColour(c, ink, 0.12)) {
                ++inky;
                continue;
            }
            auto q = [](double v) { return static_cast<unsigned>(std::lround(v * 31)); };
            unsigned key = q(c.red) << 10 | q(c.green) << 5 | q(c.blue);
            auto& bin = bins[key];
            ++bin.first;
            bin.second = c;
        }
    }
    if (sampled == 0) {
        return std::nullopt;
    }
    int best = 0;
    gfx::Color colour = ink;
    for (const auto& [key, bin] : bins) {
        if (bin.first > best) {
            best = bin.first;
            colour = bin.second;
        }
    }
    // Nearly every pixel in the colour of the text: the text is drawn over its own colour.
    if (best < sampled / 10 && inky > sampled / 2) {
        return ink;
    }
    return colour;
}

}  // namespace

double contrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string describe(const ui::View& view, const std::string& text) {
    std::ostringstream out;
    out << className(typeid(view));
    if (!text.empty()) {
        out << " \"" << shortened(text) << "\"";
    } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        std::string title = button->currentTitle();
        if (!title.empty()) {
            out << " \"" << title << "\"";
        }
    }
    for (const ui::View* v = &view; v; v = v->superview()) {
        if (const ui::ViewController* controller = v->viewController()) {
            out << " in " << className(typeid(*controller));
            break;
        }
        if (v != &view &&
            (dynamic_cast<const ui::TableViewCell*>(v) || dynamic_cast<const ui::CollectionViewCell*>(v))) {
            out << " in " << className(typeid(*v));
            break;
        }
    }
    out << " at " << rectText(view.convertRectToView(view.bounds(), nullptr));
    return out.str();
}

std::vector<Finding> check(const gfx::ImagePtr& frame, const std::vector<Allowance>& allowances) {
    Walk walk;
    std::vector<Finding> findings;
    auto report = [&](const char* rule, const ui::View& view, const std::string& text, std::string detail) {
        if (!allowed(allowances, rule, view, text)) {
            findings.push_back({rule, describe(view, text), std::move(detail), text});
        }
    };

    // Texts entirely behind an opaque view are not seen.
    std::vector<const Text*> shown;
    for (const Text& t : walk.texts) {
        if (!walk.covered(t.visible, t.node.order)) {
            shown.push_back(&t);
        }
    }

    for (const Text* t : shown) {
        const ui::View& view = *t->node.view;
        const std::string& s = t->drawn.text;
        // Cut: elided by the layout, or cut by a clipping edge that is not a scroll view's (a row
        // scrolled half out of sight is not cut).
        const gfx::Rect ownClip = t->node.ownClip.intersection(t->node.scroll ? kEverywhere : walk.screen());
        if (t->drawn.cut) {
            report(kCut, view, s, "the text is elided or cut short");
        } else if (!ownClip.insetBy(-kSlack, -kSlack).contains(t->ink)) {
            report(kCut, view, s,
                   "the text " + rectText(t->ink) + " is cut by an edge at " + rectText(ownClip));
        }
        // Outside: inked past its own view, its cell, or a scroll view that does not clip it.
        if (!view.clipsToBounds() && !t->node.rect.insetBy(-kSlack, -kSlack).contains(t->ink)) {
            report(kOutside, view, s, "the text " + rectText(t->ink) + " runs outside its view");
        } else if (t->node.cell && t->node.cell != &view &&
                   !t->node.cell->convertRectToView(t->node.cell->bounds(), nullptr)
                        .insetBy(-kSlack, -kSlack)
                        .contains(t->ink)) {
            report(kOutside, view, s,
                   "the text " + rectText(t->ink) + " runs outside its cell " + describe(*t->node.cell));
        } else if (t->node.scroll && !t->node.scroll->clipsToBounds() &&
                   !t->node.scroll->convertRectToView(t->node.scroll->bounds(), nullptr)
                        .insetBy(-kSlack, -kSlack)
                        .contains(t->ink)) {
            report(kOutside, view, s, "the text " + rectText(t->ink) + " runs outside its scroll view");
        }
    }

    // Overlap: two visible texts whose ink meets with no opaque view painted between them.
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Text* a = shown[i];
            const Text* b = shown[j];
            if (a->node.view == b->node.view) {
                continue;
            }
            if (a->node.order > b->node.order) {
                std::swap(a, b);
            }
            gfx::Rect both = a->visible.intersection(b->visible);
            std::string how = "overlaps ";
            if (both.width() < kSlack || both.height() < kSlack) {
                // Not over each other, but running into each other on one line: two texts closer
                // than half their height read as one (Chinese sets no space between words).
                const double lineShare = std::min(a->visible.maxY(), b->visible.maxY()) -
                                         std::max(a->visible.minY(), b->visible.minY());
                const double height = std::min(a->visible.height(), b->visible.height());
                const double gap = std::max(a->visible.minX(), b->visible.minX()) -
                                   std::min(a->visible.maxX(), b->visible.maxX());
                if (lineShare < height / 2 || gap >= height / 2) {
                    continue;
                }
                both =
                    gfx::Rect{std::min(a->visible.maxX(), b->visible.maxX()),
                              std::max(a->visible.minY(), b->visible.minY()), std::max(gap, 0.5), lineShare};
                how = "runs into ";
            }
            if (walk.covered(both, a->node.order, b->node.order)) {
                continue;
            }
            if (allowed(allowances, kOverlap, *a->node.view, a->drawn.text) ||
                allowed(allowances, kOverlap, *b->node.view, b->drawn.text)) {
                continue;
            }
            findings.push_back({kOverlap, describe(*b->node.view, b->drawn.text),
                                how + describe(*a->node.view, a->drawn.text),
                                shortened(b->drawn.text) + " / " + shortened(a->drawn.text)});
        }
    }

    // Hit: an enabled control on screen that a tap on its middle does not reach.
    for (const Node& node : walk.controls) {
        const auto& control = dynamic_cast<const ui::Control&>(*node.view);
        if (!control.isEnabled() || !node.takesTouches) {
            continue;
        }
        gfx::Rect visible = node.rect.intersection(node.clip).intersection(walk.screen());
        if (visible.width() < 4 || visible.height() < 4 || walk.covered(visible, node.order)) {
            continue;
        }
        // Its middle: the centre, and the points halfway from it to each edge.
        const gfx::Point centre = visible.center();
        const double dx = visible.width() / 4, dy = visible.height() / 4;
        const gfx::Point probes[] = {centre,
                                     {centre.x - dx, centre.y},
                                     {centre.x + dx, centre.y},
                                     {centre.x, centre.y - dy},
                                     {centre.x, centre.y + dy}};
        auto windows = ui::Window::windows();
        for (const gfx::Point& probe : probes) {
            ui::View* hit = nullptr;
            for (auto it = windows.rbegin(); it != windows.rend() && !hit; ++it) {
                if (!(*it)->isHidden() && (*it)->isUserInteractionEnabled()) {
                    hit = (*it)->hitTest((*it)->convertPointFromView(probe, nullptr), nullptr);
                }
            }
            const ui::Control* reached = nullptr;
            for (const ui::View* v = hit; v && !reached; v = v->superview()) {
                reached = dynamic_cast<const ui::Control*>(v);
            }
            if (reached && reached != &control && !reached->isDescendantOf(&control) &&
                !control.isDescendantOf(reached)) {
                report(kHit, control, {},
                       "a tap at (" + std::to_string(std::lround(probe.x)) + "," +
                           std::to_string(std::lround(probe.y)) + "), in its middle, reaches " +
                           describe(*reached));
                break;
            }
        }
    }

    // Contrast: the text's colour against what the frame shows behind it. The text of a disabled
    // control is exempt, as inactive components are from contrast requirements. A veil painted
    // over the text (a dimming layer) tints the text as it tints what is behind it: the text's
    // colour is put over the background as it was before the veils, then veiled.
    for (const Text* t : shown) {
        const double alpha = t->drawn.color.alpha * t->node.alpha;
        if (alpha < 0.05 || disabled(*t->node.view)) {
            continue;
        }
        std::vector<const Occluder*> veils;
        for (const Occluder& v : walk.veils) {
            if (v.order > t->node.order && v.rect.contains(t->visible)) {
                veils.push_back(&v);
            }
        }
        auto veiled = [&](gfx::Color c) {
            for (const Occluder* v : veils) {
                c = over(v->colour, v->alpha, c);
            }
            return c;
        };
        const gfx::Color opaqueInk = over(t->drawn.color, 1, {});
        std::optional<gfx::Color> behind = backgroundBehind(frame, walk, *t, veiled(opaqueInk));
        if (!behind) {
            continue;
        }
        gfx::Color unveiled = *behind;
        for (auto it = veils.rbegin(); it != veils.rend(); ++it) {
            const Occluder& v = **it;
            auto back = [&](double shownValue, double veil) {
                return std::clamp((shownValue - v.alpha * veil) / std::max(0.05, 1 - v.alpha), 0.0, 1.0);
            };
            unveiled = {back(unveiled.red, v.colour.red), back(unveiled.green, v.colour.green),
                        back(unveiled.blue, v.colour.blue), 1};
        }
        const gfx::Color shownInk = veiled(over(t->drawn.color, alpha, unveiled));
        const double ratio = contrastRatio(luminance(shownInk), luminance(*behind));
        if (ratio < kMinimumContrast) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "contrast %.2f:1 (text #%02x%02x%02x over #%02x%02x%02x)",
                          ratio, int(std::lround(shownInk.red * 255)), int(std::lround(shownInk.green * 255)),
                          int(std::lround(shownInk.blue * 255)), int(std::lround(behind->red * 255)),
                          int(std::lround(behind->green * 255)), int(std::lround(behind->blue * 255)));
            report(kContrast, *t->node.view, t->drawn.text, detail);
        }
    }
    return findings;
}

std::string fingerprint() {
    std::ostringstream out;
    std::function<void(const ui::View&)> visit = [&](const ui::View& view) {
        if (view.isHidden() || view.alpha() < 0.01) {
            return;
        }
        out << rectText(view.convertRectToView(view.bounds(), nullptr));
        for (const ui::DrawnText& t : view.drawnTexts()) {
            out << t.text;
        }
        out << '[';
        for (const auto& sub : view.subviews()) {
            visit(*sub);
        }
        out << ']';
    };
    for (ui::Window* window : ui::Window::windows()) {
        visit(*window);
    }
    return out.str();
}

}  // namespace layout_check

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

#include "platform/foundation/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace layout_check {

namespace {

// A point of slack for glyph ink that touches an edge, as antialiasing does.
constexpr double kSlack = 1.0;
constexpr double kHuge = 1e9;
// The least a navigation bar's button answers taps over, across and down (points).
constexpr double kBarButtonReach = 44;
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

// The screen rectangle around a rectangle mapped by a transform.
gfx::Rect mapped(const gfx::AffineTransform& m, const gfx::Rect& r) {
    return m.apply(r);
}

// Maps a point of the view's bounds to its superview's bounds as the view is shown now.
gfx::AffineTransform presentedToSuperview(const ui::Layer::State& s) {
    const gfx::Rect& b = s.bounds;
    gfx::AffineTransform m =
        gfx::AffineTransform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2));
    m = m.concat(s.transform);
    return m.concat(gfx::AffineTransform::translation(s.position.x, s.position.y));
}

// A view as the walk saw it.
struct Node {
    const ui::View* view = nullptr;
    // Paint order: a view's background and draw() come after every view with a smaller number.
    int order = 0;
    double alpha = 1;
    // The view's bounds to the screen, as shown now.
    gfx::AffineTransform toScreen;
    // Screen rectangles: the view's bounds, the clip of every clipping ancestor (and itself), and
    // the clip of the clipping views between it and its innermost scroll view (the screen when no
    // scroll view holds it): what cuts a text that is not merely scrolled out of sight.
    gfx::Rect rect;
    gfx::Rect clip;
    gfx::Rect ownClip;
    bool takesTouches = true;
    const ui::View* cell = nullptr;
    const ui::ScrollView* scroll = nullptr;
    // Drawn away from where it rests: an animation moves it or one of its superviews, or a
    // transition slides it in.
    bool moves = false;
};

struct Text {
    Node node;
    ui::DrawnText drawn;
    gfx::Rect ink;      // screen
    gfx::Rect visible;  // the ink within its clips and the screen
    // Who draws it, for findings: the view's description, the status bar's, or the old image's.
    std::string who;
    // Drawn by the status bar, or by a transition's old image (a copy of an earlier frame's text).
    bool statusBar = false;
    bool copy = false;
    // The old image a copy belongs to, and the view whose transition shows it.
    const void* image = nullptr;
    const ui::View* turned = nullptr;
    // A copy of a text drawn by something outside the turned view (over it, or the status bar).
    bool foreign = false;
};

// An icon in a bar or a button: an image of one colour on a clear ground.
struct Icon {
    Node node;
    gfx::Color colour;
    gfx::Rect visible;
};

struct Occluder {
    const ui::View* view;
    int order;
    gfx::Rect rect;
    // The background's colour and its alpha as shown (below 0.9: a veil that tints what is behind).
    gfx::Color colour;
    double alpha = 1;
    bool moves = false;
};

}  // namespace

// A text the check saw on a frame.
struct Seen {
    std::string text;
    gfx::Rect visible;
    gfx::Color colour;
    std::string who;
    bool statusBar = false;
    // The view drawing it and its superviews, to tell later whether it belonged to a view that a
    // transition turns (compared, never followed: the views may be gone).
    std::vector<const void*> chain;
};

struct Memory::State {
    // The last frame checked and its texts.
    gfx::ImagePtr frame;
    std::vector<Seen> texts;
    // The running transitions' old images, with the frame and texts they were taken from.
    struct Taken {
        gfx::ImagePtr image;
        gfx::ImagePtr frame;
        std::vector<Seen> texts;
    };
    std::map<const ui::Transition*, Taken> taken;
};

Memory::Memory() : m_state(std::make_unique<State>()) {}
Memory::~Memory() = default;

namespace {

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

// The colour most pixels of `points` (screen points) show in an image, and the share of the
// pixels that differ from it: a text's ground, and how much ink stands on it.
struct Ground {
    gfx::Color colour;
    double inked = 0;
};

Ground groundOf(const gfx::ImagePtr& image, const std::vector<gfx::Point>& points) {
    std::map<unsigned, std::pair<int, gfx::Color>> bins;
    std::vector<gfx::Color> colours;
    const double k = image->scale();
    for (const gfx::Point& p : points) {
        gfx::Color c =
            image->pixel(static_cast<int>(std::floor(p.x * k)), static_cast<int>(std::floor(p.y * k)));
        auto q = [](double v) { return static_cast<unsigned>(std::lround(v * 15)); };
        auto& bin = bins[q(c.red) << 8 | q(c.green) << 4 | q(c.blue)];
        ++bin.first;
        bin.second = c;
        colours.push_back(c);
    }
    Ground ground;
    int best = 0;
    for (const auto& [key, bin] : bins) {
        if (bin.first > best) {
            best = bin.first;
            ground.colour = bin.second;
        }
    }
    int inked = 0;
    for (const gfx::Color& c : colours) {
        inked += nearColour(c, ground.colour, 0.15) ? 0 : 1;
    }
    ground.inked = colours.empty() ? 0 : static_cast<double>(inked) / static_cast<double>(colours.size());
    return ground;
}

// Whether an old image taken of `source` (screen points) shows the text as the frame it was taken
// from did: the same ground and about as much ink on it.
bool imageCarries(const gfx::ImagePtr& frame,
                  const gfx::ImagePtr& image,
                  const gfx::Rect& source,
                  const Seen& text) {
    const gfx::Rect r = text.visible.intersection(source);
    if (r.width() < 1 || r.height() < 1) {
        return false;
    }
    std::vector<gfx::Point> onFrame;
    std::vector<gfx::Point> onImage;
    const double sx = image->size().width / std::max(1.0, source.width());
    const double sy = image->size().height / std::max(1.0, source.height());
    for (double y = r.minY() + 0.5; y < r.maxY(); y += 1) {
        for (double x = r.minX() + 0.5; x < r.maxX(); x += 1) {
            onFrame.push_back({x, y});
            onImage.push_back({(x - source.x()) * sx, (y - source.y()) * sy});
        }
    }
    const Ground was = groundOf(frame, onFrame);
    const Ground now = groundOf(image, onImage);
    return was.inked > 0.02 && nearColour(was.colour, now.colour, 0.1) && now.inked >= was.inked / 2 &&
           now.inked <= was.inked * 2;
}

// The image's one colour when it is an icon (a glyph or template drawn in one colour on a clear
// ground); nothing for a picture.
std::optional<gfx::Color> iconColour(const gfx::ImagePtr& image) {
    if (!image || image->pixelWidth() * image->pixelHeight() > 256 * 256) {
        return std::nullopt;
    }
    int clear = 0;
    int total = 0;
    std::vector<gfx::Color> inked;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            gfx::Color c = image->pixel(x, y);
            ++total;
            if (c.alpha < 0.1) {
                ++clear;
            } else if (c.alpha > 0.6) {
                inked.push_back(c);
            }
        }
    }
    if (total == 0 || clear < total / 4 || inked.size() < 4) {
        return std::nullopt;
    }
    gfx::Color sum{0, 0, 0, 1};
    for (const gfx::Color& c : inked) {
        sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue, 1};
    }
    const auto n = static_cast<double>(inked.size());
    const gfx::Color mean{sum.red / n, sum.green / n, sum.blue / n, 1};
    size_t alike = 0;
    for (const gfx::Color& c : inked) {
        alike += nearColour(c, mean, 0.12) ? 1 : 0;
    }
    if (alike < inked.size() * 9 / 10) {
        return std::nullopt;
    }
    return mean;
}

// Whether an image view stands in a bar or a button, where an icon is a control's face.
bool inBarOrButton(const ui::View& view) {
    for (const ui::View* v = view.superview(); v; v = v->superview()) {
        if (dynamic_cast<const ui::Button*>(v) || dynamic_cast<const ui::NavigationBar*>(v) ||
            dynamic_cast<const ui::TabBar*>(v)) {
            return true;
        }
    }
    return false;
}

class Walk {
public:
    explicit Walk(Memory::State* memory)
        : m_screen(ui::Screen::main().bounds()), m_now(ns::Clock::monotonic()), m_memory(memory) {
        bool statusBarDrawn = false;
        for (ui::Window* window : ui::Window::windows()) {
            if (!statusBarDrawn && window->windowLevel() >= ui::WindowLevelStatusBar) {
                addStatusBar();
                statusBarDrawn = true;
            }
            if (window->isHidden()) {
                continue;
            }
            Node root;
            root.clip = m_screen;
            root.ownClip = m_screen;
            visit(*window, root, true);
        }
        if (!statusBarDrawn) {
            addStatusBar();
        }
    }

    const gfx::Rect& screen() const { return m_screen; }
    std::vector<Text> texts;
    std::vector<Icon> icons;
    std::vector<Occluder> occluders;
    // Translucent backgrounds (a dimming layer under a sheet, an edit veil over a cell).
    std::vector<Occluder> veils;
    std::vector<Node> controls;
    std::vector<Node> navigationBars;
    // The old images shown now.
    std::vector<const ui::Transition*> transitions;

    // Whether an opaque view painted after `after` (and not after `upTo`) covers `rect`.
    bool covered(const gfx::Rect& rect, int after, int upTo = std::numeric_limits<int>::max()) const {
        for (const Occluder& o : occluders) {
            if (o.order > after && o.order <= upTo && o.rect.contains(rect)) {
                return true;
            }
        }
        return false;
    }

private:
    void addStatusBar() {
        for (const ui::DrawnText& drawn : ui::Renderer::statusBarTexts(m_screen.width())) {
            Node node;
            node.order = m_order++;
            node.rect = drawn.inkRect;
            node.clip = m_screen;
            node.ownClip = m_screen;
            texts.push_back({node, drawn, drawn.inkRect, drawn.inkRect.intersection(m_screen),
                             "the status bar's \"" + drawn.text + "\"", true});
        }
    }

    // The old image of a transition running on `view`: an opaque picture of the frame it was
    // taken from, with that frame's texts where the image still shows them.
    void addOldImage(const ui::Transition& transition,
                     const ui::View& turned,
                     const gfx::Rect& source,
                     const gfx::Rect& at,
                     const Node& parent,
                     double alpha) {
        transitions.push_back(&transition);
        Node node = parent;
        node.view = nullptr;
        node.order = m_order++;
        node.alpha = alpha;
        node.moves = true;
        node.rect = at;
        node.clip = parent.clip.intersection(source);
        if (alpha >= 0.9) {
            occluders.push_back(
                {nullptr, node.order, at.intersection(node.clip), gfx::Color::clear(), alpha, true});
        }
        if (!m_memory || !transition.m_fromImage) {
            return;
        }
        auto it = m_memory->taken.find(&transition);
        if (it == m_memory->taken.end() || it->second.image != transition.m_fromImage) {
            // First seen now: it was taken from the last frame the check looked at.
            it = m_memory->taken
                     .insert_or_assign(&transition, Memory::State::Taken{transition.m_fromImage,
                                                                         m_memory->frame, m_memory->texts})
                     .first;
        }
        const Memory::State::Taken& taken = it->second;
        if (!taken.frame) {
            return;
        }
        for (const Seen& seen : taken.texts) {
            if (!imageCarries(taken.frame, taken.image, source, seen)) {
                continue;
            }
            gfx::Rect ink = seen.visible.offsetBy(at.x() - source.x(), at.y() - source.y());
            gfx::Rect visible = ink.intersection(node.clip).intersection(m_screen);
            if (visible.isEmpty()) {
                continue;
            }
            const bool inside = std::find(seen.chain.begin(), seen.chain.end(), &turned) != seen.chain.end();
            texts.push_back({node, ui::DrawnText{seen.text, ink, seen.colour, false}, ink, visible,
                             "an old image of " + seen.who, seen.statusBar, true, taken.image.get(), &turned,
                             !inside});
        }
    }

    void visit(const ui::View& view, const Node& parent, bool root = false) {
        if (view.isHidden()) {
            return;
        }
        const ui::Layer::State shown = view.layer().presentationState(m_now);
        if (view.alpha() < 0.01 || shown.opacity < 0.01) {
            return;
        }
        Node node = parent;
        node.view = &view;
        node.alpha = parent.alpha * shown.opacity;
        // The window's own position is the screen's origin, as the views' conversions take it.
        node.toScreen = root ? gfx::AffineTransform{} : presentedToSuperview(shown).concat(parent.toScreen);
        const ui::Layer::State model = view.layer().modelState();
        node.moves = parent.moves || !(model.position == shown.position) || !(model.bounds == shown.bounds) ||
                     !(model.transform == shown.transform);
        const gfx::Rect frameRect = mapped(node.toScreen, shown.bounds);
        node.rect = frameRect;
        node.takesTouches = parent.takesTouches && view.isUserInteractionEnabled();
        if (dynamic_cast<const ui::TableViewCell*>(&view) ||
            dynamic_cast<const ui::CollectionViewCell*>(&view)) {
            node.cell = &view;
        }
        // A transition: the old image where it is drawn, and the view's content moving in.
        if (auto transition = view.layer().activeTransition(m_now)) {
            const ui::Transition& t = *transition->transition;
            const double p = std::clamp(transition->progress, 0.0, 1.0);
            double ux = -1, uy = 0;
            switch (t.subtype) {
                case ui::TransitionSubtype::FromRight:
                    ux = 1, uy = 0;
                    break;
                case ui::TransitionSubtype::FromLeft:
                    ux = -1, uy = 0;
                    break;
                case ui::TransitionSubtype::FromTop:
                    ux = 0, uy = -1;
                    break;
                case ui::TransitionSubtype::FromBottom:
                    ux = 0, uy = 1;
                    break;
                case ui::TransitionSubtype::None:
                    break;
            }
            const double w = frameRect.width(), h = frameRect.height();
            const gfx::Point out{-ux * w * p, -uy * h * p};
            const gfx::Point in{ux * w * (1 - p), uy * h * (1 - p)};
            node.clip = node.clip.intersection(frameRect);
            node.ownClip = node.ownClip.intersection(frameRect);
            node.moves = true;
            auto shift = [&](gfx::Point by) {
                node.toScreen = node.toScreen.concat(gfx::AffineTransform::translation(by.x, by.y));
                node.rect = frameRect.offsetBy(by.x, by.y);
            };
            switch (t.type) {
                case ui::TransitionType::Fade:
                    addOldImage(t, view, frameRect, frameRect, parent, node.alpha * (1 - p));
                    node.alpha *= p;
                    break;
                case ui::TransitionType::MoveIn:
                    addOldImage(t, view, frameRect, frameRect, parent, node.alpha);
                    shift(in);
                    break;
                case ui::TransitionType::Push:
                    addOldImage(t, view, frameRect, frameRect.offsetBy(out.x, out.y), parent, node.alpha);
                    shift(in);
                    break;
                case ui::TransitionType::Reveal:
                    node.order = m_order++;
                    visitContent(view, node, parent);
                    addOldImage(t, view, frameRect, frameRect.offsetBy(out.x, out.y), parent, node.alpha);
                    return;
                case ui::TransitionType::FlipFromLeft:
                case ui::TransitionType::FlipFromRight:
                    if (p < 0.5) {
                        addOldImage(t, view, frameRect, frameRect, parent, node.alpha);
                        return;
                    }
                    break;
            }
            if (node.alpha < 0.01) {
                return;
            }
        }
        node.order = m_order++;
        visitContent(view, node, parent);
    }

    void visitContent(const ui::View& view, Node& node, const Node& parent) {
        if (view.clipsToBounds()) {
            node.clip = node.clip.intersection(node.rect);
            node.ownClip = node.ownClip.intersection(node.rect);
        }
        // A scroll view's own texts (a text view's lines) scroll with it: its edge does not cut them.
        auto* scroll = dynamic_cast<const ui::ScrollView*>(&view);
        Node textNode = node;
        if (scroll) {
            textNode.scroll = scroll;
            textNode.ownClip = parent.ownClip;
        }
        for (const ui::DrawnText& drawn : view.drawnTexts()) {
            gfx::Rect ink = mapped(node.toScreen, drawn.inkRect);
            gfx::Rect visible = ink.intersection(node.clip).intersection(m_screen);
            if (visible.isEmpty() || node.alpha < 0.05) {
                continue;
            }
            texts.push_back({textNode, drawn, ink, visible, describe(view, drawn.text)});
        }
        if (auto* imageView = dynamic_cast<const ui::ImageView*>(&view); imageView && inBarOrButton(view)) {
            const gfx::ImagePtr& image = imageView->isHighlighted() && imageView->highlightedImage()
                                             ? imageView->highlightedImage()
                                             : imageView->image();
            gfx::Rect visible = node.rect.intersection(node.clip).intersection(m_screen);
            if (auto colour = iconColour(image); colour && !visible.isEmpty() && node.alpha >= 0.05) {
                icons.push_back({node, *colour, visible});
            }
        }
        const gfx::Color& background = view.backgroundColor();
        const double shownAlpha = background.alpha * node.alpha;
        gfx::Rect area = node.rect.intersection(parent.clip);
        if (!area.isEmpty() && shownAlpha >= 0.9) {
            occluders.push_back({&view, node.order, area, background, shownAlpha, node.moves});
        } else if (!area.isEmpty() && shownAlpha >= 0.05) {
            veils.push_back({&view, node.order, area, background, shownAlpha, node.moves});
        }
        if (dynamic_cast<const ui::Control*>(&view)) {
            controls.push_back(node);
        }
        if (dynamic_cast<const ui::NavigationBar*>(&view)) {
            navigationBars.push_back(node);
        }
        // What the subviews see of this view.
        Node below = node;
        if (scroll) {
            below.scroll = scroll;
            below.ownClip = kEverywhere;
        }
        for (const auto& sub : view.subviews()) {
            visit(*sub, below);
        }
    }

    gfx::Rect m_screen;
    double m_now;
    Memory::State* m_memory;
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
                                           const gfx::Rect& r,
                                           int order,
                                           const gfx::Color& ink) {
    const double k = frame->scale();
    const int x0 = static_cast<int>(std::floor(r.minX() * k)), x1 = static_cast<int>(std::ceil(r.maxX() * k));
    const int y0 = static_cast<int>(std::floor(r.minY() * k)), y1 = static_cast<int>(std::ceil(r.maxY() * k));
    // Only the opaque views painted later over part of the rectangle can cover one of its pixels.
    std::vector<const Occluder*> over;
    for (const Occluder& o : walk.occluders) {
        if (o.order > order && o.rect.intersects(r)) {
            over.push_back(&o);
        }
    }
    std::map<unsigned, std::pair<int, gfx::Color>> bins;
    int sampled = 0;
    int inky = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const gfx::Point at{(x + 0.5) / k, (y + 0.5) / k};
            if (std::any_of(over.begin(), over.end(),
                            [&](const Occluder* o) { return o->rect.contains(at); })) {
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

// The view a tap at a screen point reaches: the hit-test of the front-most window that takes it.
ui::View* tappedAt(gfx::Point point) {
    const auto windows = ui::Window::windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->isHidden() && (*it)->isUserInteractionEnabled()) {
            if (ui::View* hit = (*it)->hitTest((*it)->convertPointFromView(point, nullptr), nullptr)) {
                return hit;
            }
        }
    }
    return nullptr;
}

bool tapReaches(gfx::Point point, const ui::View& target) {
    const ui::View* hit = tappedAt(point);
    return hit && (hit == &target || hit->isDescendantOf(&target));
}

// Across and down, how many points of the screen (taken at their middles) in a run through `from`
// a tap reaches `target` at; `from` is one of them. Runs end a little past the least a target needs.
gfx::Size tapReach(const ui::View& target, gfx::Point from) {
    constexpr int kFarEnough = 64;
    const gfx::Point start{std::floor(from.x) + 0.5, std::floor(from.y) + 0.5};
    auto run = [&](double dx, double dy) {
        int n = 0;
        while (n < kFarEnough && tapReaches({start.x + dx * (n + 1), start.y + dy * (n + 1)}, target)) {
            ++n;
        }
        return n;
    };
    return {1.0 + run(-1, 0) + run(1, 0), 1.0 + run(0, -1) + run(0, 1)};
}

// The buttons a navigation bar shows for its top item: the back button, and the left and right
// items (a button the bar made, or the item's own view).
std::vector<const ui::View*> barButtons(const ui::NavigationBar& bar) {
    std::vector<const ui::View*> buttons;
    if (bar.backButton()) {
        buttons.push_back(bar.backButton().get());
    }
    for (const ui::ButtonPtr& button : bar.itemButtons()) {
        buttons.push_back(button.get());
    }
    if (const ui::NavigationItem* top = bar.topItem()) {
        for (const auto* items : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
            for (const auto& item : *items) {
                if (item->customView()) {
                    buttons.push_back(item->customView().get());
                }
            }
        }
    }
    return buttons;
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

namespace {

std::string contrastDetail(const char* what, double ratio, const gfx::Color& ink, const gfx::Color& behind) {
    char detail[200];
    std::snprintf(detail, sizeof detail, "contrast %.2f:1 (%s #%02x%02x%02x over #%02x%02x%02x)", ratio, what,
                  int(std::lround(ink.red * 255)), int(std::lround(ink.green * 255)),
                  int(std::lround(ink.blue * 255)), int(std::lround(behind.red * 255)),
                  int(std::lround(behind.green * 255)), int(std::lround(behind.blue * 255)));
    return detail;
}

// The veils (translucent backgrounds) painted over a rectangle after `order`, back to front.
std::vector<const Occluder*> veilsOver(const Walk& walk, const gfx::Rect& rect, int order) {
    std::vector<const Occluder*> veils;
    for (const Occluder& v : walk.veils) {
        if (v.order > order && v.rect.contains(rect)) {
            veils.push_back(&v);
        }
    }
    return veils;
}

// The contrast of ink of `colour` (at `alpha`) drawn at `order` over what the frame shows behind
// `rect`. A veil painted over the ink (a dimming layer) tints it as it tints what is behind it: the
// ink is put over the background as it was before the veils, then veiled.
struct Contrast {
    double ratio;
    gfx::Color ink;
    gfx::Color behind;
};

std::optional<Contrast> contrastOf(const gfx::ImagePtr& frame,
                                   const Walk& walk,
                                   const gfx::Rect& rect,
                                   int order,
                                   const gfx::Color& colour,
                                   double alpha) {
    const std::vector<const Occluder*> veils = veilsOver(walk, rect, order);
    auto veiled = [&](gfx::Color c) {
        for (const Occluder* v : veils) {
            c = over(v->colour, v->alpha, c);
        }
        return c;
    };
    const gfx::Color opaqueInk = over(colour, 1, {});
    std::optional<gfx::Color> behind = backgroundBehind(frame, walk, rect, order, veiled(opaqueInk));
    if (!behind) {
        return std::nullopt;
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
    const gfx::Color shownInk = veiled(over(colour, alpha, unveiled));
    return Contrast{contrastRatio(luminance(shownInk), luminance(*behind)), shownInk, *behind};
}

}  // namespace

std::vector<Finding> check(const gfx::ImagePtr& frame,
                           const std::vector<Allowance>& allowances,
                           Memory* memory,
                           bool moving) {
    Memory::State* remembered = memory ? memory->m_state.get() : nullptr;
    Walk walk(remembered);
    std::vector<Finding> findings;
    auto report = [&](const char* rule, const ui::View& view, const std::string& text, std::string detail) {
        if (!allowed(allowances, rule, view, text)) {
            findings.push_back({rule, describe(view, text), std::move(detail), text});
        }
    };
    // A text's own view, when a view draws it (not the status bar nor an old image).
    auto isAllowed = [&](const char* rule, const Text& t) {
        return t.node.view && allowed(allowances, rule, *t.node.view, t.drawn.text);
    };

    // Texts entirely behind an opaque view are not seen.
    std::vector<const Text*> shown;
    for (const Text& t : walk.texts) {
        if (!walk.covered(t.visible, t.node.order)) {
            shown.push_back(&t);
        }
    }

    for (const Text* t : shown) {
        if (!t->node.view) {
            continue;
        }
        const ui::View& view = *t->node.view;
        const std::string& s = t->drawn.text;
        // Cut: elided by the layout, or cut by a clipping edge that is not a scroll view's (a row
        // scrolled half out of sight is not cut).
        const gfx::Rect ownClip = t->node.ownClip.intersection(t->node.scroll ? kEverywhere : walk.screen());
        if (t->drawn.cut) {
            report(kCut, view, s, "the text is elided or cut short");
        } else if (!t->node.moves && !ownClip.insetBy(-kSlack, -kSlack).contains(t->ink)) {
            report(kCut, view, s,
                   "the text " + rectText(t->ink) + " is cut by an edge at " + rectText(ownClip));
        }
        // Outside: inked past its own view, its cell, or a scroll view that does not clip it.
        if (!view.clipsToBounds() && !t->node.rect.insetBy(-kSlack, -kSlack).contains(t->ink)) {
            report(kOutside, view, s, "the text " + rectText(t->ink) + " runs outside its view");
        } else if (t->node.cell && t->node.cell != &view &&
                   !t->node.cell->convertRectToView(t->node.cell->bounds(), nullptr)
                        .insetBy(-kSlack, -kSlack)
                        .contains(t->ink) &&
                   !moving) {
            report(kOutside, view, s,
                   "the text " + rectText(t->ink) + " runs outside its cell " + describe(*t->node.cell));
        } else if (t->node.scroll && t->node.scroll != &view && !t->node.scroll->clipsToBounds() &&
                   !t->node.scroll->convertRectToView(t->node.scroll->bounds(), nullptr)
                        .insetBy(-kSlack, -kSlack)
                        .contains(t->ink) &&
                   !moving) {
            report(kOutside, view, s, "the text " + rectText(t->ink) + " runs outside its scroll view");
        }
    }

    // Twice: an old image of the screen that a transition moves (a page turn) draws a text again:
    // the status bar's while the status bar stays where it is, a text of a view outside the one
    // turning (a panel over the page), or a text over a copy of itself.
    const bool statusBarShown =
        std::any_of(shown.begin(), shown.end(), [](const Text* t) { return t->statusBar && !t->copy; });
    std::vector<std::string> twiceSeen;
    auto twice = [&](const Text& copy, std::string who, std::string detail) {
        const std::string key = who + copy.drawn.text;
        if (std::find(twiceSeen.begin(), twiceSeen.end(), key) == twiceSeen.end()) {
            twiceSeen.push_back(key);
            findings.push_back({kTwice, std::move(who), std::move(detail), copy.drawn.text});
        }
    };
    for (const Text* copy : shown) {
        if (!copy->copy) {
            continue;
        }
        if (copy->statusBar) {
            if (statusBarShown) {
                twice(*copy, copy->who,
                      "the status bar's text is drawn again at " + rectText(copy->visible) +
                          " while the status bar shows it");
            }
            continue;
        }
        if (copy->foreign) {
            twice(*copy, copy->who,
                  "is drawn again at " + rectText(copy->visible) + ", carried along by the turn of " +
                      describe(*copy->turned) + ", which it is not part of");
            continue;
        }
        for (const Text* other : shown) {
            if (other == copy || other->drawn.text != copy->drawn.text ||
                (other->copy && other->image == copy->image)) {
                continue;
            }
            const gfx::Rect both = copy->visible.intersection(other->visible);
            if (both.width() < kSlack || both.height() < kSlack ||
                walk.covered(both, std::min(copy->node.order, other->node.order),
                             std::max(copy->node.order, other->node.order))) {
                continue;
            }
            twice(*copy, other->who,
                  "is drawn again over itself by " + copy->who + " at " + rectText(copy->visible));
        }
    }

    // Overlap: two visible texts whose ink meets with no opaque view painted between them.
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Text* a = shown[i];
            const Text* b = shown[j];
            if ((a->node.view && a->node.view == b->node.view) ||
                (a->copy && b->copy && a->image == b->image) ||
                ((a->copy || b->copy) && a->drawn.text == b->drawn.text)) {
                continue;
            }
            if (a->node.order > b->node.order) {
                std::swap(a, b);
            }
            gfx::Rect both = a->visible.intersection(b->visible);
            std::string how = "overlaps ";
            // Passing each other on the way (a bar sliding in under the status bar, two pages side
            // by side in a turn) is no layout: only texts drawn over one another count in motion.
            const bool passing = a->node.moves || b->node.moves;
            if (passing && (a->statusBar || b->statusBar)) {
                continue;
            }
            if (both.width() < kSlack || both.height() < kSlack) {
                // Captions of two cells side by side (names under covers) stand apart by the cells.
                if (passing || (a->node.cell && b->node.cell && a->node.cell != b->node.cell)) {
                    continue;
                }
                // Not over each other, but running into each other on one line: two texts closer
                // than a character (the height of the smaller one's ink) read as one, as Chinese
                // sets no space between words.
                const double lineShare = std::min(a->visible.maxY(), b->visible.maxY()) -
                                         std::max(a->visible.minY(), b->visible.minY());
                const double height = std::min(a->visible.height(), b->visible.height());
                const double gap = std::max(a->visible.minX(), b->visible.minX()) -
                                   std::min(a->visible.maxX(), b->visible.maxX());
                if (lineShare < height / 2 || gap >= height) {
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
            if (isAllowed(kOverlap, *a) || isAllowed(kOverlap, *b)) {
                continue;
            }
            findings.push_back({kOverlap, b->who, how + a->who,
                                shortened(b->drawn.text) + " / " + shortened(a->drawn.text)});
        }
    }

    // Hit: an enabled control on screen that a tap on its middle does not reach: the tap lands on
    // another control, or on a view that is none (a picture or a plain view laid over it).
    for (const Node& node : walk.controls) {
        const auto& control = dynamic_cast<const ui::Control&>(*node.view);
        if (moving || !control.isEnabled() || !node.takesTouches) {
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
        for (const gfx::Point& probe : probes) {
            ui::View* hit = tappedAt(probe);
            if (!hit || hit == &control || hit->isDescendantOf(&control)) {
                continue;
            }
            const ui::Control* reached = nullptr;
            for (const ui::View* v = hit; v && !reached; v = v->superview()) {
                reached = dynamic_cast<const ui::Control*>(v);
            }
            if (reached && control.isDescendantOf(reached)) {
                continue;
            }
            // A dimming layer over the whole control (under a sheet or an alert) takes the taps
            // meant for the screen below it by design: the control is not in play.
            const bool dimmed = std::any_of(walk.veils.begin(), walk.veils.end(), [&](const Occluder& veil) {
                return veil.view == hit && veil.order > node.order && veil.rect.contains(visible);
            });
            if (!reached && dimmed) {
                break;
            }
            report(kHit, control, {},
                   "a tap at (" + std::to_string(std::lround(probe.x)) + "," +
                       std::to_string(std::lround(probe.y)) + "), in its middle, reaches " +
                       (reached ? describe(*reached) : describe(*hit) + ", which is no control"));
            break;
        }
    }

    // Hit, for a navigation bar's buttons: each answers taps over at least 44 × 44 points through
    // its middle, whatever it shows (a title, "返回", the back chevron alone). One whose middle
    // takes no tap is the rule above's.
    for (const Node& node : walk.navigationBars) {
        if (moving || !node.takesTouches) {
            continue;
        }
        for (const ui::View* button : barButtons(dynamic_cast<const ui::NavigationBar&>(*node.view))) {
            const auto* control = dynamic_cast<const ui::Control*>(button);
            if (button->superview() != node.view || button->isHidden() ||
                !button->isUserInteractionEnabled() || (control && !control->isEnabled())) {
                continue;
            }
            const gfx::Point middle = button->convertRectToView(button->bounds(), nullptr).center();
            if (!tapReaches(middle, *button)) {
                continue;
            }
            const gfx::Size reach = tapReach(*button, middle);
            if (reach.width < kBarButtonReach || reach.height < kBarButtonReach) {
                char detail[160];
                std::snprintf(detail, sizeof detail,
                              "a navigation bar's button answers taps over %.0f × %.0f points through its "
                              "middle, less than %.0f × %.0f",
                              reach.width, reach.height, kBarButtonReach, kBarButtonReach);
                report(kHit, *button, {}, detail);
            }
        }
    }

    // Contrast: the text's colour against what the frame shows behind it. The text of a disabled
    // control is exempt, as inactive components are from contrast requirements; an old image's
    // texts were held to it when they were drawn. The status bar takes the style of what comes
    // under it as that starts to move there (the bars sliding in): while it moves, it is not held
    // to what it passes.
    auto movingUnder = [&](const gfx::Rect& rect) {
        auto passes = [&](const Occluder& o) { return o.moves && o.rect.intersects(rect); };
        return std::any_of(walk.occluders.begin(), walk.occluders.end(), passes) ||
               std::any_of(walk.veils.begin(), walk.veils.end(), passes);
    };
    for (const Text* t : shown) {
        const double alpha = t->drawn.color.alpha * t->node.alpha;
        if (alpha < 0.05 || t->copy || (t->node.view && disabled(*t->node.view)) ||
            (moving && t->statusBar &&
             movingUnder({0, 0, walk.screen().width(), ui::Screen::kStatusBarHeight}))) {
            continue;
        }
        auto c = contrastOf(frame, walk, t->visible, t->node.order, t->drawn.color, alpha);
        if (!c || c->ratio >= kMinimumContrast || isAllowed(kContrast, *t)) {
            continue;
        }
        findings.push_back(
            {kContrast, t->who, contrastDetail("text", c->ratio, c->ink, c->behind), t->drawn.text});
    }
    // The same for an icon in a bar or a button (a chevron, a glyph), whose ink is its one colour.
    for (const Icon& icon : walk.icons) {
        if (disabled(*icon.node.view) || walk.covered(icon.visible, icon.node.order)) {
            continue;
        }
        auto c = contrastOf(frame, walk, icon.visible, icon.node.order, icon.colour, icon.node.alpha);
        if (c && c->ratio < kMinimumContrast) {
            std::string where = describe(*icon.node.view);
            for (const ui::View* v = icon.node.view->superview(); v; v = v->superview()) {
                if (dynamic_cast<const ui::Control*>(v)) {
                    where += " of " + describe(*v);
                    break;
                }
            }
            if (!allowed(allowances, kContrast, *icon.node.view, {})) {
                findings.push_back(
                    {kContrast, where, contrastDetail("icon", c->ratio, c->ink, c->behind), {}});
            }
        }
    }

    // What this frame shows, for the transitions that begin after it.
    if (remembered) {
        remembered->frame = frame;
        remembered->texts.clear();
        for (const Text* t : shown) {
            if (!t->copy) {
                std::vector<const void*> chain;
                for (const ui::View* v = t->node.view; v; v = v->superview()) {
                    chain.push_back(v);
                }
                remembered->texts.push_back(
                    {t->drawn.text, t->visible, t->drawn.color, t->who, t->statusBar, std::move(chain)});
            }
        }
        for (auto it = remembered->taken.begin(); it != remembered->taken.end();) {
            const bool running = std::find(walk.transitions.begin(), walk.transitions.end(), it->first) !=
                                 walk.transitions.end();
            it = running ? std::next(it) : remembered->taken.erase(it);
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

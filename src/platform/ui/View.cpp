/*
 * Builds the view tree: subview insertion and removal with their superview, window and tint
 * notifications, autoresizing, layout passes, coordinate conversion and hit testing, plus block
 * animations. Property setters call animateKey while an animation block is open; it reads the
 * innermost block from a static stack, builds a basic or spring layer animation from the
 * presentation value to the new one, and counts it in that block's completion tracker. The block's
 * completion runs once the tracker is sealed after the changes closure returns and every counted
 * animation has stopped.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Display.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Collects the completion of one View::animate block: it runs once every animation the block made
// has ended.
struct CompletionTracker {
    // Animations made by the block that have not yet stopped; fireIfDone waits for this to reach
    // zero.
    int pending = 0;
    // Stays true only while every stopped animation reported finishing; one that did not makes the
    // completion receive false.
    bool finished = true;
    // Set only after the changes closure has returned, so an animation stopping early cannot fire
    // the completion while later ones are still being added.
    bool sealed = false;
    // Makes the completion run at most once.
    bool fired = false;
    std::function<void(bool)> completion;

    void fireIfDone(const std::shared_ptr<CompletionTracker>& self) {
        if (!sealed || pending > 0 || fired) {
            return;
        }
        fired = true;
        if (completion) {
            // The completion is moved out and cleared before it is called, so the tracker no
            // longer holds it once fired.
            auto c = std::move(completion);
            completion = nullptr;
            c(finished);
        }
    }
};

// Parameters of one animate call, pushed on the block stack while its changes closure runs;
// disabled marks a performWithoutAnimation block, which stops setters inside it from animating.
struct AnimationBlock {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    bool spring = false;
    double damping = 1;
    double velocity = 0;
    bool disabled = false;
    std::shared_ptr<CompletionTracker> tracker;
};

// Innermost block last; entries point at blocks on the caller's stack that live only while their
// changes closure runs, so nested animate calls use their own parameters.
std::vector<AnimationBlock*>& blockStack() {
    static std::vector<AnimationBlock*> stack;
    return stack;
}

// Global switch set by setAnimationsEnabled; while false no setter animates, whatever block is
// open.
bool& animationsEnabledFlag() {
    static bool enabled = true;
    return enabled;
}

// Bits 16 and 17 of the options pick the curve; any value other than the three named cases gives
// ease-in-ease-out.
MediaTimingFunction curveFor(unsigned options) {
    switch (options & (3u << 16)) {
        case AnimationCurveEaseIn:
            return MediaTimingFunction::named(MediaTimingFunction::Name::EaseIn);
        case AnimationCurveEaseOut:
            return MediaTimingFunction::named(MediaTimingFunction::Name::EaseOut);
        case AnimationCurveLinear:
            return MediaTimingFunction::named(MediaTimingFunction::Name::Linear);
        default:
            return MediaTimingFunction::named(MediaTimingFunction::Name::EaseInEaseOut);
    }
}

// Maps a point of the view's bounds coordinates to its superview's bounds coordinates.
gfx::AffineTransform toSuperview(const View& v) {
    gfx::Rect b = v.bounds();
    gfx::Point c = v.center();
    // The bounds centre is moved to the origin first, so the transform pivots around it, then the
    // result is moved to the view's center. Example: bounds {0,0,100,50}, identity transform,
    // center (200,100): local (0,0) maps to (-50,-25) and then (150,75).
    gfx::AffineTransform m =
        gfx::AffineTransform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2));
    m = m.concat(v.transform());
    return m.concat(gfx::AffineTransform::translation(c.x, c.y));
}

void runAnimationBlock(AnimationBlock& block,
                       const std::function<void()>& changes,
                       std::function<void(bool)> completion) {
    // A fresh tracker per block; animations made in nested blocks count toward their own blocks'
    // trackers only.
    block.tracker = std::make_shared<CompletionTracker>();
    block.tracker->completion = std::move(completion);
    // The block is visible to animateKey only while changes runs, and is popped before sealing.
    blockStack().push_back(&block);
    if (changes) {
        changes();
    }
    blockStack().pop_back();
    // When animations were made, the last one's onStop fires the completion; otherwise the posted
    // check below does.
    auto tracker = block.tracker;
    tracker->sealed = true;
    if (tracker->pending == 0) {
        // Nothing to animate: the completion still comes later, never inside the caller.
        ns::RunLoop::main().post([tracker]() { tracker->fireIfDone(tracker); });
    }
}

}  // namespace

// Places content of size s in bounds b by mode; a non-positive width or height, ScaleToFill and
// Redraw all return b unchanged.
gfx::Rect rectForContentMode(ContentMode mode, gfx::Size s, const gfx::Rect& b) {
    if (s.width <= 0 || s.height <= 0) {
        return b;
    }
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // Fit scales by the smaller ratio, fill by the larger, and both centre the result.
            // Example: s 200x100 in b {0,0,100,100}: fit k 0.5 gives {0,25,100,50}; fill k 1 gives
            // {-50,0,200,100}.
            double kx = b.width() / s.width, ky = b.height() / s.height;
            double k = mode == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
            double w = s.width * k, h = s.height * k;
            return {b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h};
        }
        case ContentMode::Center:
            return {b.x() + (b.width() - s.width) / 2, b.y() + (b.height() - s.height) / 2, s.width,
                    s.height};
        case ContentMode::Top:
            return {b.x() + (b.width() - s.width) / 2, b.y(), s.width, s.height};
        case ContentMode::Bottom:
            return {b.x() + (b.width() - s.width) / 2, b.maxY() - s.height, s.width, s.height};
        case ContentMode::Left:
            return {b.x(), b.y() + (b.height() - s.height) / 2, s.width, s.height};
        case ContentMode::Right:
            return {b.maxX() - s.width, b.y() + (b.height() - s.height) / 2, s.width, s.height};
        case ContentMode::TopLeft:
            return {b.x(), b.y(), s.width, s.height};
        case ContentMode::TopRight:
            return {b.maxX() - s.width, b.y(), s.width, s.height};
        case ContentMode::BottomLeft:
            return {b.x(), b.maxY() - s.height, s.width, s.height};
        case ContentMode::BottomRight:
            return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
    }
    // Reached only for a mode value outside the enumerators.
    return b;
}

View::View(const gfx::Rect& frame) {
    // The frame's size becomes the bounds at origin zero, and its centre the layer position.
    m_layer.setBounds({0, 0, frame.width(), frame.height()});
    m_layer.setPosition(frame.center());
}

View::~View() {
    // Subviews may outlive this view through other references; their raw superview pointer is
    // cleared so it no longer refers to this view.
    for (auto& sub : m_subviews) {
        sub->m_superview = nullptr;
    }
    // Each recogniser is detached so it no longer refers to this view.
    for (auto& r : m_recognizers) {
        r->setView_(nullptr);
    }
}

void View::animateKey(const std::string& key, const AnimatableValue& from, const AnimatableValue& to) {
    auto& stack = blockStack();
    // Animates only inside an open block with animations enabled, and only for a block that is not
    // disabled and has a positive duration; otherwise the setter's new value takes effect at once.
    if (stack.empty() || !animationsEnabledFlag()) {
        return;
    }
    AnimationBlock* block = stack.back();
    if (block->disabled || block->duration <= 0) {
        return;
    }
    std::shared_ptr<BasicAnimation> anim;
    if (block->spring) {
        auto spring = SpringAnimation::make(key);
        spring->damping = block->damping;
        spring->initialVelocity = block->velocity;
        anim = spring;
    } else {
        anim = BasicAnimation::make(key);
        anim->timingFunction = curveFor(block->options);
    }
    anim->fromValue = from;
    anim->toValue = to;
    anim->duration = block->duration;
    anim->beginTime = block->delay;
    // Backwards fill shows fromValue during the delay before beginTime.
    anim->fillMode = FillMode::Backwards;
    auto tracker = block->tracker;
    // Each animation raises pending; its onStop lowers it, records whether it finished, and tries
    // to fire the completion.
    ++tracker->pending;
    anim->onStop = [tracker](bool finished) {
        tracker->finished = tracker->finished && finished;
        --tracker->pending;
        tracker->fireIfDone(tracker);
    };
    m_layer.addAnimation(anim, key);
}

void View::setFrame(const gfx::Rect& frame) {
    // A frame with any NaN component is ignored; otherwise it is applied through center and
    // bounds.
    gfx::Rect r = frame.standardized();
    if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.width()) || std::isnan(r.height())) {
        return;
    }
    setCenter(r.center());
    gfx::Rect b = bounds();
    // With a non-identity transform the frame no longer equals the bounds size, so only the center
    // changes.
    if (transform().isIdentity()) {
        setBounds({b.x(), b.y(), r.width(), r.height()});
    }
}

void View::setBounds(const gfx::Rect& bounds) {
    gfx::Rect old = m_layer.bounds();
    // Equal bounds return early, so no animation, layout or redraw is requested.
    if (old == bounds) {
        return;
    }
    if (isInsideAnimationBlock()) {
        // Starting from the presentation value lets a new animation take over from what is on
        // screen when it interrupts a running one.
        animateKey("bounds", m_layer.presentationValue("bounds"), bounds);
    }
    m_layer.setBounds(bounds);
    // Only a size change autoresizes subviews and requests layout; an origin-only change just
    // redraws.
    if (old.size != bounds.size) {
        resizeSubviews(old.size);
        setNeedsLayout();
        boundsSizeDidChange(old.size);
    }
    setNeedsDisplay();
}

void View::setCenter(gfx::Point center) {
    if (m_layer.position() == center) {
        return;
    }
    if (isInsideAnimationBlock()) {
        animateKey("position", m_layer.presentationValue("position"), center);
    }
    m_layer.setPosition(center);
}

void View::setTransform(const gfx::AffineTransform& transform) {
    if (m_layer.affineTransform() == transform) {
        return;
    }
    if (isInsideAnimationBlock()) {
        animateKey("transform", m_layer.presentationValue("transform"), transform);
    }
    m_layer.setAffineTransform(transform);
}

void View::setBackgroundColor(const gfx::Color& color) {
    if (m_layer.backgroundColor() == color) {
        return;
    }
    if (isInsideAnimationBlock()) {
        animateKey("backgroundColor", m_layer.presentationValue("backgroundColor"), color);
    }
    m_layer.setBackgroundColor(color);
}

void View::setAlpha(double alpha) {
    // Clamped before comparing, so setting 1.5 on a fully opaque view does nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (m_layer.opacity() == alpha) {
        return;
    }
    if (isInsideAnimationBlock()) {
        animateKey("opacity", m_layer.presentationValue("opacity"), alpha);
    }
    m_layer.setOpacity(alpha);
}

void View::setHidden(bool hidden) {
    if (hidden == m_layer.isHidden()) {
        return;
    }
    m_layer.setHidden(hidden);
    // Hiding resigns the first responder if it is this view or inside it; showing the view again
    // does not restore it.
    if (hidden && Responder::currentFirstResponder()) {
        auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder());
        if (fr && (fr == this || fr->isDescendantOf(this))) {
            fr->resignFirstResponder();
        }
    }
}

void View::setContentMode(ContentMode mode) {
    m_contentMode = mode;
    setNeedsDisplay();
}

gfx::Color View::tintColor() const {
    // Walks up the superview chain to the first explicitly set tint.
    for (const View* v = this; v; v = v->m_superview) {
        if (v->m_tintColor) {
            return *v->m_tintColor;
        }
    }
    // The system's default tint.
    return gfx::Color::rgb255(0, 122, 255);
}

void View::setTintColor(std::optional<gfx::Color> color) {
    m_tintColor = std::move(color);
    propagateTintChange();
}

void View::propagateTintChange() {
    tintColorDidChange();
    // Recurses only into subviews without their own tint, as those keep theirs.
    for (auto& sub : m_subviews) {
        if (!sub->m_tintColor) {
            sub->propagateTintChange();
        }
    }
}

View* View::viewWithTag(int tag) {
    // Depth-first, this view before its subviews in subview array order; the first match wins.
    if (m_tag == tag) {
        return this;
    }
    for (auto& sub : m_subviews) {
        if (auto* v = sub->viewWithTag(tag)) {
            return v;
        }
    }
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    // Returns the root of the superview chain only if it is a window.
    while (v->m_superview) {
        v = v->m_superview;
    }
    if (v->isWindow()) {
        return const_cast<Window*>(static_cast<const Window*>(v));
    }
    return nullptr;
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow, bool before) {
    if (before) {
        willMoveToWindow(newWindow);
    } else {
        didMoveToWindow();
    }
    // Iterates over a copy, so a callback that adds or removes subviews does not disturb the loop.
    auto subs = m_subviews;
    for (auto& sub : subs) {
        sub->notifyWindowChange(oldWindow, newWindow, before);
    }
}

void View::setSuperview(View* superview) {
    m_superview = superview;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, m_subviews.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    // A null view or the view itself is ignored; the index is clamped to the subview count.
    if (!view || view.get() == this) {
        return;
    }
    if (view->m_superview == this) {
        // Moving within the same superview: only the order changes.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t from = static_cast<size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        // Erasing the view moved later entries down one, so a target past its old slot is reduced.
        // Example: A,B,C with A moved to 3: erase gives B,C, index 2, result B,C,A.
        if (index > from) {
            --index;
        }
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
        Display::setNeedsCommit();
        return;
    }
    auto keep = view;
    Window* oldWindow = view->window();
    Window* newWindow = window();
    // A view from another superview leaves it first, with that parent's own removal notifications.
    if (view->m_superview) {
        view->removeFromSuperview();
    }
    view->willMoveToSuperview(this);
    // Window callbacks are sent only when the view actually changes window, once before and once
    // after it joins the list.
    if (oldWindow != newWindow) {
        view->notifyWindowChange(oldWindow, newWindow, true);
    }
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<long>(index), view);
    view->setSuperview(this);
    // A view with no tint of its own now inherits from its new ancestors, so it and its untinted
    // subviews are notified.
    if (!view->m_tintColor) {
        view->propagateTintChange();
    }
    if (oldWindow != newWindow) {
        view->notifyWindowChange(oldWindow, newWindow, false);
    }
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    // A sibling not found yields end, so the view goes on top.
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(view, static_cast<size_t>(it - m_subviews.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == sibling; });
    // Above a found sibling means the next index; a missing sibling also puts the view on top.
    size_t index =
        it == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(it - m_subviews.begin()) + 1;
    insertSubview(view, index);
}

void View::removeFromSuperview() {
    View* parent = m_superview;
    if (!parent) {
        return;
    }
    // Keep this view alive while it leaves: its superview held the last reference.
    auto keep = sharedFromThis();
    Window* oldWindow = window();
    // A first responder inside the leaving subtree resigns while the view is still in its window.
    if (auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder())) {
        if (oldWindow && (fr == this || fr->isDescendantOf(this))) {
            fr->resignFirstResponder();
        }
    }
    // The will-callbacks run while the view is still listed; the did-callbacks after it is erased
    // and its superview cleared.
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (oldWindow) {
        notifyWindowChange(oldWindow, nullptr, true);
    }
    auto it = std::find_if(parent->m_subviews.begin(), parent->m_subviews.end(),
                           [&](auto& s) { return s.get() == this; });
    if (it != parent->m_subviews.end()) {
        parent->m_subviews.erase(it);
    }
    m_superview = nullptr;
    if (oldWindow) {
        notifyWindowChange(oldWindow, nullptr, false);
    }
    didMoveToSuperview();
    parent->setNeedsLayout();
    Display::setNeedsCommit();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end()) {
        return;
    }
    auto v = *it;
    m_subviews.erase(it);
    m_subviews.push_back(v);
    Display::setNeedsCommit();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& s) { return s.get() == view; });
    if (it == m_subviews.end()) {
        return;
    }
    auto v = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), v);
    Display::setNeedsCommit();
}

void View::exchangeSubviews(size_t index1, size_t index2) {
    // Out-of-range indices are ignored.
    if (index1 >= m_subviews.size() || index2 >= m_subviews.size()) {
        return;
    }
    std::swap(m_subviews[index1], m_subviews[index2]);
    Display::setNeedsCommit();
}

bool View::isDescendantOf(const View* view) const {
    // A view counts as its own descendant.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

void View::resizeSubviews(gfx::Size oldSize) {
    // Autoresizes each subview from the old size to the current bounds size, unless
    // m_autoresizesSubviews is off.
    if (!m_autoresizesSubviews) {
        return;
    }
    gfx::Size newSize = bounds().size;
    auto subs = m_subviews;
    for (auto& sub : subs) {
        sub->autoresize(oldSize, newSize);
    }
}

void View::autoresize(gfx::Size oldSuper, gfx::Size newSuper) {
    unsigned m = m_autoresizingMask;
    if (m == AutoresizingNone) {
        return;
    }
    // Example: x 10, width 80 in a superview growing from 100 to 200, with flexible left margin
    // and width: flexible part 10+80=90, so x gains 100*10/90≈11.1 and width 100*80/90≈88.9; the
    // fixed right margin stays 10.
    gfx::Rect f = frame();
    // Spread each axis' change over its flexible parts in proportion to their sizes, as UIKit does.
    auto axis = [](double pos, double size, double oldTotal, double newTotal, bool flexLow, bool flexSize,
                   bool flexHigh, double& outPos, double& outSize) {
        double delta = newTotal - oldTotal;
        double low = pos, high = oldTotal - pos - size;
        double flexible = (flexLow ? low : 0) + (flexSize ? size : 0) + (flexHigh ? high : 0);
        int count = (flexLow ? 1 : 0) + (flexSize ? 1 : 0) + (flexHigh ? 1 : 0);
        outPos = pos, outSize = size;
        if (count == 0) {
            return;
        }
        // When every flexible part has zero size, the change is split evenly among the flexible
        // parts.
        auto share = [&](double part) {
            if (flexible > 0) {
                return delta * part / flexible;
            }
            return delta / count;
        };
        if (flexLow) {
            outPos += share(low);
        }
        if (flexSize) {
            outSize += share(size);
        }
    };
    double x, w, y, h;
    axis(f.x(), f.width(), oldSuper.width, newSuper.width, m & FlexibleLeftMargin, m & FlexibleWidth,
         m & FlexibleRightMargin, x, w);
    axis(f.y(), f.height(), oldSuper.height, newSuper.height, m & FlexibleTopMargin, m & FlexibleHeight,
         m & FlexibleBottomMargin, y, h);
    // Sizes made negative by shrinking are clamped to zero.
    setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
}

void View::layoutSubviews() {}

void View::setNeedsLayout() {
    m_needsLayout = true;
    Display::noteLayoutRequest();
    Display::setNeedsCommit();
}

void View::layoutIfNeeded() {
    // Lays out this view first, with its controller's callbacks around layoutSubviews, then
    // descends into subviews whether or not this view needed layout.
    if (m_needsLayout) {
        m_needsLayout = false;
        if (m_viewController) {
            m_viewController->viewWillLayoutSubviews();
            m_viewController->layoutRootView_();
        }
        layoutSubviews();
        if (m_viewController) {
            m_viewController->viewDidLayoutSubviews();
        }
    }
    auto subs = m_subviews;
    for (auto& sub : subs) {
        // A subview removed during an earlier sibling's layout is skipped.
        if (sub->m_superview == this) {
            sub->layoutIfNeeded();
        }
    }
}

gfx::Size View::sizeThatFits(gfx::Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    gfx::Size s = sizeThatFits(bounds().size);
    gfx::Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

void View::setNeedsDisplay() {
    Display::setNeedsCommit();
}

gfx::AffineTransform View::transformToRoot() const {
    gfx::AffineTransform m;
    // Composes each step up to the root, not applying the root's own transform, so results are in
    // the root's bounds coordinates.
    for (const View* v = this; v->m_superview; v = v->m_superview) {
        m = m.concat(toSuperview(*v));
    }
    return m;
}

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const {
    gfx::Point root = transformToRoot().apply(point);
    // A null view means root coordinates.
    if (!view) {
        return root;
    }
    return view->transformToRoot().inverted().apply(root);
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const {
    // Maps into root coordinates first, then back through this view's inverse.
    gfx::Point root = view ? view->transformToRoot().apply(point) : point;
    return transformToRoot().inverted().apply(root);
}

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const {
    gfx::AffineTransform m = transformToRoot();
    if (view) {
        m = m.concat(view->transformToRoot().inverted());
    }
    return m.apply(rect);
}

gfx::Rect View::convertRectFromView(const gfx::Rect& rect, const View* view) const {
    gfx::AffineTransform m = view ? view->transformToRoot() : gfx::AffineTransform{};
    m = m.concat(transformToRoot().inverted());
    return m.apply(rect);
}

bool View::pointInside(gfx::Point point, const Event*) const {
    return bounds().contains(point);
}

View* View::hitTest(gfx::Point point, const Event* event) {
    // Hidden views, views with interaction disabled and views with alpha below 0.01 are not hit,
    // and neither are their subviews.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01) {
        return nullptr;
    }
    if (!pointInside(point, event)) {
        return nullptr;
    }
    // Subviews are tried frontmost first, the point mapped into each one's bounds; a point inside
    // this view but on no subview returns this view.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* sub = it->get();
        gfx::Point local = toSuperview(*sub).inverted().apply(point);
        if (View* hit = sub->hitTest(local, event)) {
            return hit;
        }
    }
    return this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) {
        return;
    }
    // A recogniser belongs to one view at a time; it is removed from its previous view first.
    if (auto* old = recognizer->view()) {
        old->removeGestureRecognizer(recognizer.get());
    }
    m_recognizers.push_back(recognizer);
    recognizer->setView_(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(m_recognizers.begin(), m_recognizers.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == m_recognizers.end()) {
        return;
    }
    // The local reference keeps the recogniser alive while it is detached after erasing.
    auto keep = *it;
    m_recognizers.erase(it);
    keep->setView_(nullptr);
}

Responder* View::nextResponder() const {
    // A view controller, when set, comes before the superview in the responder chain.
    if (m_viewController) {
        return m_viewController;
    }
    return m_superview;
}

bool View::endEditing(bool force) {
    auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder());
    // Returns true when no first responder lies in this subtree; otherwise the result of its
    // resignation.
    if (!fr || !fr->isDescendantOf(this)) {
        return true;
    }
    if (force) {
        // A forced end does not ask the responder.
        bool ok = fr->resignFirstResponder();
        return ok;
    }
    return fr->resignFirstResponder();
}

void View::animate(double duration,
                   const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptionNone, changes, std::move(completion));
}

void View::animate(double duration,
                   double delay,
                   unsigned options,
                   const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    AnimationBlock block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    runAnimationBlock(block, changes, std::move(completion));
}

void View::animateWithSpring(double duration,
                             double delay,
                             double damping,
                             double velocity,
                             unsigned options,
                             const std::function<void()>& changes,
                             std::function<void(bool)> completion) {
    AnimationBlock block;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    block.spring = true;
    block.damping = damping;
    block.velocity = velocity;
    runAnimationBlock(block, changes, std::move(completion));
}

void View::transition(View& view,
                      double duration,
                      unsigned options,
                      const std::function<void()>& changes,
                      std::function<void(bool)> completion) {
    // Bits 20 to 22 of the options pick the transition kind.
    unsigned kind = options & (7u << 20);
    // The starting image is the view as it is now, before the changes.
    auto before = Renderer::renderToImage(view);
    // The changes run unanimated, so the layer holds the final state while the transition runs
    // from the captured image.
    performWithoutAnimation(changes);
    // With no transition kind, no positive duration or animations turned off, the completion is
    // still posted to the run loop rather than called inline.
    if (kind == AnimationTransitionNone || duration <= 0 || !animationsEnabledFlag()) {
        if (completion) {
            ns::RunLoop::main().post([completion]() { completion(true); });
        }
        return;
    }
    // Any kind other than the two flips falls back to a fade.
    TransitionType type = TransitionType::Fade;
    if (kind == AnimationTransitionFlipFromLeft) {
        type = TransitionType::FlipFromLeft;
    } else if (kind == AnimationTransitionFlipFromRight) {
        type = TransitionType::FlipFromRight;
    }
    auto t = Transition::make(type);
    t->duration = duration;
    t->timingFunction = curveFor(options);
    t->m_fromImage = before;
    t->onStop = std::move(completion);
    view.layer().addAnimation(t, "transition");
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    // Pushes a disabled block, so setters inside do not animate even within an enclosing animate
    // block; it has no completion tracker.
    AnimationBlock block;
    block.disabled = true;
    blockStack().push_back(&block);
    if (changes) {
        changes();
    }
    blockStack().pop_back();
}

bool View::areAnimationsEnabled() {
    return animationsEnabledFlag();
}

void View::setAnimationsEnabled(bool enabled) {
    animationsEnabledFlag() = enabled;
}

bool View::isInsideAnimationBlock() {
    // True only when the innermost block animates, so a performWithoutAnimation nested in an
    // animate block hides the outer one.
    auto& stack = blockStack();
    return !stack.empty() && !stack.back()->disabled && animationsEnabledFlag();
}

}  // namespace ui

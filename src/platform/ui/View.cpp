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
    int pending = 0;
    bool finished = true;
    bool sealed = false;
    bool fired = false;
    std::function<void(bool)> completion;

    void fireIfDone(const std::shared_ptr<CompletionTracker>& self) {
        if (!sealed || pending > 0 || fired)
            return;
        fired = true;
        if (completion) {
            auto c = std::move(completion);
            completion = nullptr;
            c(finished);
        }
    }
};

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

std::vector<AnimationBlock*>& blockStack() {
    static std::vector<AnimationBlock*> stack;
    return stack;
}

bool& animationsEnabledFlag() {
    static bool enabled = true;
    return enabled;
}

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
    gfx::AffineTransform m =
        gfx::AffineTransform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2));
    m = m.concat(v.transform());
    return m.concat(gfx::AffineTransform::translation(c.x, c.y));
}

void runAnimationBlock(AnimationBlock& block,
                       const std::function<void()>& changes,
                       std::function<void(bool)> completion) {
    block.tracker = std::make_shared<CompletionTracker>();
    block.tracker->completion = std::move(completion);
    blockStack().push_back(&block);
    if (changes)
        changes();
    blockStack().pop_back();
    auto tracker = block.tracker;
    tracker->sealed = true;
    if (tracker->pending == 0) {
        // Nothing to animate: the completion still comes later, never inside the caller.
        ns::RunLoop::main().post([tracker]() { tracker->fireIfDone(tracker); });
    }
}

}  // namespace

gfx::Rect rectForContentMode(ContentMode mode, gfx::Size s, const gfx::Rect& b) {
    if (s.width <= 0 || s.height <= 0)
        return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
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
    return b;
}

View::View(const gfx::Rect& frame) {
    layer_.setBounds({0, 0, frame.width(), frame.height()});
    layer_.setPosition(frame.center());
}

View::~View() {
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
    for (auto& r : recognizers_)
        r->setView_(nullptr);
}

void View::animateKey(const std::string& key, const AnimatableValue& from, const AnimatableValue& to) {
    auto& stack = blockStack();
    if (stack.empty() || !animationsEnabledFlag())
        return;
    AnimationBlock* block = stack.back();
    if (block->disabled || block->duration <= 0)
        return;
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
    anim->fillMode = FillMode::Backwards;
    auto tracker = block->tracker;
    ++tracker->pending;
    anim->onStop = [tracker](bool finished) {
        tracker->finished = tracker->finished && finished;
        --tracker->pending;
        tracker->fireIfDone(tracker);
    };
    layer_.addAnimation(anim, key);
}

void View::setFrame(const gfx::Rect& frame) {
    gfx::Rect r = frame.standardized();
    if (std::isnan(r.x()) || std::isnan(r.y()) || std::isnan(r.width()) || std::isnan(r.height()))
        return;
    setCenter(r.center());
    gfx::Rect b = bounds();
    if (transform().isIdentity())
        setBounds({b.x(), b.y(), r.width(), r.height()});
}

void View::setBounds(const gfx::Rect& bounds) {
    gfx::Rect old = layer_.bounds();
    if (old == bounds)
        return;
    if (isInsideAnimationBlock())
        animateKey("bounds", layer_.presentationValue("bounds"), bounds);
    layer_.setBounds(bounds);
    if (old.size != bounds.size) {
        resizeSubviews(old.size);
        setNeedsLayout();
        boundsSizeDidChange(old.size);
    }
    setNeedsDisplay();
}

void View::setCenter(gfx::Point center) {
    if (layer_.position() == center)
        return;
    if (isInsideAnimationBlock())
        animateKey("position", layer_.presentationValue("position"), center);
    layer_.setPosition(center);
}

void View::setTransform(const gfx::AffineTransform& transform) {
    if (layer_.affineTransform() == transform)
        return;
    if (isInsideAnimationBlock())
        animateKey("transform", layer_.presentationValue("transform"), transform);
    layer_.setAffineTransform(transform);
}

void View::setBackgroundColor(const gfx::Color& color) {
    if (layer_.backgroundColor() == color)
        return;
    if (isInsideAnimationBlock())
        animateKey("backgroundColor", layer_.presentationValue("backgroundColor"), color);
    layer_.setBackgroundColor(color);
}

void View::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (layer_.opacity() == alpha)
        return;
    if (isInsideAnimationBlock())
        animateKey("opacity", layer_.presentationValue("opacity"), alpha);
    layer_.setOpacity(alpha);
}

void View::setHidden(bool hidden) {
    if (hidden == layer_.isHidden())
        return;
    layer_.setHidden(hidden);
    if (hidden && Responder::currentFirstResponder()) {
        auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder());
        if (fr && (fr == this || fr->isDescendantOf(this)))
            fr->resignFirstResponder();
    }
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

gfx::Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->tintColor_)
            return *v->tintColor_;
    }
    // The system's default tint.
    return gfx::Color::rgb255(0, 122, 255);
}

void View::setTintColor(std::optional<gfx::Color> color) {
    tintColor_ = std::move(color);
    propagateTintChange();
}

void View::propagateTintChange() {
    tintColorDidChange();
    for (auto& sub : subviews_) {
        if (!sub->tintColor_)
            sub->propagateTintChange();
    }
}

View* View::viewWithTag(int tag) {
    if (tag_ == tag)
        return this;
    for (auto& sub : subviews_) {
        if (auto* v = sub->viewWithTag(tag))
            return v;
    }
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    if (v->isWindow())
        return const_cast<Window*>(static_cast<const Window*>(v));
    return nullptr;
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow, bool before) {
    if (before)
        willMoveToWindow(newWindow);
    else
        didMoveToWindow();
    auto subs = subviews_;
    for (auto& sub : subs)
        sub->notifyWindowChange(oldWindow, newWindow, before);
}

void View::setSuperview(View* superview) {
    superview_ = superview;
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this)
        return;
    if (view->superview_ == this) {
        // Moving within the same superview: only the order changes.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t from = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        if (index > from)
            --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
        Display::setNeedsCommit();
        return;
    }
    auto keep = view;
    Window* oldWindow = view->window();
    Window* newWindow = window();
    if (view->superview_)
        view->removeFromSuperview();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow)
        view->notifyWindowChange(oldWindow, newWindow, true);
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
    view->setSuperview(this);
    if (!view->tintColor_)
        view->propagateTintChange();
    if (oldWindow != newWindow)
        view->notifyWindowChange(oldWindow, newWindow, false);
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    insertSubview(view, static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    size_t index = it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1;
    insertSubview(view, index);
}

void View::removeFromSuperview() {
    View* parent = superview_;
    if (!parent)
        return;
    // Keep this view alive while it leaves: its superview held the last reference.
    auto keep = sharedFromThis();
    Window* oldWindow = window();
    if (auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder())) {
        if (oldWindow && (fr == this || fr->isDescendantOf(this)))
            fr->resignFirstResponder();
    }
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWindowChange(oldWindow, nullptr, true);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](auto& s) { return s.get() == this; });
    if (it != parent->subviews_.end())
        parent->subviews_.erase(it);
    superview_ = nullptr;
    if (oldWindow)
        notifyWindowChange(oldWindow, nullptr, false);
    didMoveToSuperview();
    parent->setNeedsLayout();
    Display::setNeedsCommit();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
    Display::setNeedsCommit();
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    Display::setNeedsCommit();
}

void View::exchangeSubviews(size_t index1, size_t index2) {
    if (index1 >= subviews_.size() || index2 >= subviews_.size())
        return;
    std::swap(subviews_[index1], subviews_[index2]);
    Display::setNeedsCommit();
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == view)
            return true;
    }
    return false;
}

void View::resizeSubviews(gfx::Size oldSize) {
    if (!autoresizesSubviews_)
        return;
    gfx::Size newSize = bounds().size;
    auto subs = subviews_;
    for (auto& sub : subs)
        sub->autoresize(oldSize, newSize);
}

void View::autoresize(gfx::Size oldSuper, gfx::Size newSuper) {
    unsigned m = autoresizingMask_;
    if (m == AutoresizingNone)
        return;
    gfx::Rect f = frame();
    // Spread each axis' change over its flexible parts in proportion to their sizes, as UIKit does.
    auto axis = [](double pos, double size, double oldTotal, double newTotal, bool flexLow, bool flexSize,
                   bool flexHigh, double& outPos, double& outSize) {
        double delta = newTotal - oldTotal;
        double low = pos, high = oldTotal - pos - size;
        double flexible = (flexLow ? low : 0) + (flexSize ? size : 0) + (flexHigh ? high : 0);
        int count = (flexLow ? 1 : 0) + (flexSize ? 1 : 0) + (flexHigh ? 1 : 0);
        outPos = pos, outSize = size;
        if (count == 0)
            return;
        auto share = [&](double part) {
            if (flexible > 0)
                return delta * part / flexible;
            return delta / count;
        };
        if (flexLow)
            outPos += share(low);
        if (flexSize)
            outSize += share(size);
    };
    double x, w, y, h;
    axis(f.x(), f.width(), oldSuper.width, newSuper.width, m & FlexibleLeftMargin, m & FlexibleWidth,
         m & FlexibleRightMargin, x, w);
    axis(f.y(), f.height(), oldSuper.height, newSuper.height, m & FlexibleTopMargin, m & FlexibleHeight,
         m & FlexibleBottomMargin, y, h);
    setFrame({x, y, std::max(0.0, w), std::max(0.0, h)});
}

void View::layoutSubviews() {}

void View::setNeedsLayout() {
    needsLayout_ = true;
    Display::noteLayoutRequest();
    Display::setNeedsCommit();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        if (viewController_) {
            viewController_->viewWillLayoutSubviews();
            viewController_->layoutRootView_();
        }
        layoutSubviews();
        if (viewController_)
            viewController_->viewDidLayoutSubviews();
    }
    auto subs = subviews_;
    for (auto& sub : subs) {
        if (sub->superview_ == this)
            sub->layoutIfNeeded();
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
    for (const View* v = this; v->superview_; v = v->superview_)
        m = m.concat(toSuperview(*v));
    return m;
}

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const {
    gfx::Point root = transformToRoot().apply(point);
    if (!view)
        return root;
    return view->transformToRoot().inverted().apply(root);
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const {
    gfx::Point root = view ? view->transformToRoot().apply(point) : point;
    return transformToRoot().inverted().apply(root);
}

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const {
    gfx::AffineTransform m = transformToRoot();
    if (view)
        m = m.concat(view->transformToRoot().inverted());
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
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* sub = it->get();
        gfx::Point local = toSuperview(*sub).inverted().apply(point);
        if (View* hit = sub->hitTest(local, event))
            return hit;
    }
    return this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer)
        return;
    if (auto* old = recognizer->view())
        old->removeGestureRecognizer(recognizer.get());
    recognizers_.push_back(recognizer);
    recognizer->setView_(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    auto keep = *it;
    recognizers_.erase(it);
    keep->setView_(nullptr);
}

Responder* View::nextResponder() const {
    if (viewController_)
        return viewController_;
    return superview_;
}

bool View::endEditing(bool force) {
    auto* fr = dynamic_cast<View*>(Responder::currentFirstResponder());
    if (!fr || !fr->isDescendantOf(this))
        return true;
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
    unsigned kind = options & (7u << 20);
    // The starting image is the view as it is now, before the changes.
    auto before = Renderer::renderToImage(view);
    performWithoutAnimation(changes);
    if (kind == AnimationTransitionNone || duration <= 0 || !animationsEnabledFlag()) {
        if (completion)
            ns::RunLoop::main().post([completion]() { completion(true); });
        return;
    }
    TransitionType type = TransitionType::Fade;
    if (kind == AnimationTransitionFlipFromLeft)
        type = TransitionType::FlipFromLeft;
    else if (kind == AnimationTransitionFlipFromRight)
        type = TransitionType::FlipFromRight;
    auto t = Transition::make(type);
    t->duration = duration;
    t->timingFunction = curveFor(options);
    t->fromImage_ = before;
    t->onStop = std::move(completion);
    view.layer().addAnimation(t, "transition");
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    AnimationBlock block;
    block.disabled = true;
    blockStack().push_back(&block);
    if (changes)
        changes();
    blockStack().pop_back();
}

bool View::areAnimationsEnabled() {
    return animationsEnabledFlag();
}

void View::setAnimationsEnabled(bool enabled) {
    animationsEnabledFlag() = enabled;
}

bool View::isInsideAnimationBlock() {
    auto& stack = blockStack();
    return !stack.empty() && !stack.back()->disabled && animationsEnabledFlag();
}

}  // namespace ui

/*
 * Implements the layer's model properties and its animation bookkeeping. Model setters that change
 * something call changed(), which asks Display for a commit. Animations never write the model:
 * presentationState() copies the model into a State and applies each running animation in list
 * order through the key-path get and set helpers. addAnimation clones the animation, stamps its
 * start time and arms two timers, one reporting the start after beginTime and one calling finish()
 * after the active duration. The removal paths take entries out, keep a process-wide count of
 * animating layers in step, and report stops on a later run-loop turn through stopEntry.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Display.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

// Counts layers, not animations: raised when a layer's list goes from empty to non-empty and
// lowered when it becomes empty again.
int& layersWithAnimations() {
    static int count = 0;
    return count;
}

// The x scale is the length of the first column; a 90-degree rotation at scale 2 has a = 0, b = 2,
// giving 2.
double scaleOf(const gfx::AffineTransform& t) {
    return std::hypot(t.a, t.b);
}

// Rescales each column to the new length and keeps its direction, so rotation survives. A
// zero-length column has no direction, so that case returns a plain scaling that keeps only the
// translation.
gfx::AffineTransform withScale(gfx::AffineTransform t, double sx, double sy) {
    double cx = std::hypot(t.a, t.b), cy = std::hypot(t.c, t.d);
    if (cx == 0 || cy == 0) {
        gfx::AffineTransform s = gfx::AffineTransform::scaling(sx, sy);
        s.tx = t.tx, s.ty = t.ty;
        return s;
    }
    t.a *= sx / cx, t.b *= sx / cx;
    t.c *= sy / cy, t.d *= sy / cy;
    return t;
}

// Builds a fresh rotation and reapplies the current column lengths and translation; any skew is
// lost. Scale 2 rotated to 90 degrees gives a = 0, b = 2.
gfx::AffineTransform withRotation(gfx::AffineTransform t, double radians) {
    double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    gfx::AffineTransform r = gfx::AffineTransform::rotation(radians);
    r.a *= sx, r.b *= sx, r.c *= sy, r.d *= sy;
    r.tx = t.tx, r.ty = t.ty;
    return r;
}

// The fallback covers values of another kind, such as a Point given for opacity.
double asDouble(const AnimatableValue& v, double fallback) {
    if (auto* d = std::get_if<double>(&v)) {
        return *d;
    }
    return fallback;
}

// Unknown key paths read as 0.0, so an animation on one starts from 0.
AnimatableValue getKey(const Layer::State& s, const std::string& key) {
    if (key == "opacity") {
        return s.opacity;
    }
    if (key == "position") {
        return s.position;
    }
    if (key == "position.x") {
        return s.position.x;
    }
    if (key == "position.y") {
        return s.position.y;
    }
    if (key == "bounds") {
        return s.bounds;
    }
    if (key == "bounds.size") {
        return s.bounds.size;
    }
    if (key == "transform") {
        return s.transform;
    }
    // Plain transform.scale reads the x scale only.
    if (key == "transform.scale" || key == "transform.scale.x") {
        return scaleOf(s.transform);
    }
    if (key == "transform.scale.y") {
        return std::hypot(s.transform.c, s.transform.d);
    }
    if (key == "transform.rotation" || key == "transform.rotation.z") {
        // The angle comes from the first column; a = 0, b = 1 gives pi/2.
        return std::atan2(s.transform.b, s.transform.a);
    }
    if (key == "transform.translation.x") {
        return s.transform.tx;
    }
    if (key == "transform.translation.y") {
        return s.transform.ty;
    }
    if (key == "backgroundColor") {
        return s.backgroundColor;
    }
    if (key == "cornerRadius") {
        return s.cornerRadius;
    }
    if (key == "borderWidth") {
        return s.borderWidth;
    }
    if (key == "borderColor") {
        return s.borderColor;
    }
    if (key == "shadowOpacity") {
        return s.shadowOpacity;
    }
    return 0.0;
}

// A value of the wrong kind leaves the field as it is, and unknown key paths are ignored.
void setKey(Layer::State& s, const std::string& key, const AnimatableValue& v) {
    if (key == "opacity") {
        s.opacity = asDouble(v, s.opacity);
    } else if (key == "position") {
        if (auto* p = std::get_if<gfx::Point>(&v)) {
            s.position = *p;
        }
    } else if (key == "position.x") {
        s.position.x = asDouble(v, s.position.x);
    } else if (key == "position.y") {
        s.position.y = asDouble(v, s.position.y);
    } else if (key == "bounds") {
        if (auto* r = std::get_if<gfx::Rect>(&v)) {
            s.bounds = *r;
        }
    } else if (key == "bounds.size") {
        if (auto* z = std::get_if<gfx::Size>(&v)) {
            s.bounds.size = *z;
        }
    } else if (key == "transform") {
        if (auto* t = std::get_if<gfx::AffineTransform>(&v)) {
            s.transform = *t;
        }
    } else if (key == "transform.scale") {
        // A uniform scale; a value that is not a double counts as 1.
        double k = asDouble(v, 1);
        s.transform = withScale(s.transform, k, k);
    } else if (key == "transform.scale.x") {
        // The y scale is kept at its current length.
        s.transform = withScale(s.transform, asDouble(v, 1), std::hypot(s.transform.c, s.transform.d));
    } else if (key == "transform.scale.y") {
        s.transform = withScale(s.transform, scaleOf(s.transform), asDouble(v, 1));
    } else if (key == "transform.rotation" || key == "transform.rotation.z") {
        s.transform = withRotation(s.transform, asDouble(v, 0));
    } else if (key == "transform.translation.x") {
        s.transform.tx = asDouble(v, s.transform.tx);
    } else if (key == "transform.translation.y") {
        s.transform.ty = asDouble(v, s.transform.ty);
    } else if (key == "backgroundColor") {
        if (auto* c = std::get_if<gfx::Color>(&v)) {
            s.backgroundColor = *c;
        }
    } else if (key == "cornerRadius") {
        s.cornerRadius = asDouble(v, s.cornerRadius);
    } else if (key == "borderWidth") {
        s.borderWidth = asDouble(v, s.borderWidth);
    } else if (key == "borderColor") {
        if (auto* c = std::get_if<gfx::Color>(&v)) {
            s.borderColor = *c;
        }
    } else if (key == "shadowOpacity") {
        s.shadowOpacity = asDouble(v, s.shadowOpacity);
    }
}

}  // namespace

// The list is moved out first, so the layer looks empty while its entries are stopped; the count
// drops once if there were any. Stops are reported with finished false.
Layer::~Layer() {
    auto entries = std::move(m_animations);
    m_animations.clear();
    if (!entries.empty()) {
        --layersWithAnimations();
    }
    for (auto& e : entries) {
        stopEntry(std::move(e), false);
    }
}

void Layer::changed() {
    Display::setNeedsCommit();
}

void Layer::setPosition(gfx::Point p) {
    if (m_position == p) {
        return;
    }
    m_position = p;
    changed();
}

void Layer::setBounds(const gfx::Rect& r) {
    if (m_bounds == r) {
        return;
    }
    m_bounds = r;
    changed();
}

void Layer::setAffineTransform(const gfx::AffineTransform& t) {
    if (m_transform == t) {
        return;
    }
    m_transform = t;
    changed();
}

gfx::Rect Layer::frame() const {
    // The bounds are centred on the origin, transformed, then moved to position; the bounds' own
    // origin is not used. Bounds 100 x 40 at position 50,20 with no transform give 0,0,100,40.
    gfx::Rect local{-m_bounds.width() / 2, -m_bounds.height() / 2, m_bounds.width(), m_bounds.height()};
    gfx::Rect r = m_transform.isIdentity() ? local : m_transform.apply(local);
    return r.offsetBy(m_position.x, m_position.y);
}

void Layer::setOpacity(double o) {
    // Clamping happens before the comparison, so setting 1.5 on a layer already at 1 commits
    // nothing.
    o = std::clamp(o, 0.0, 1.0);
    if (m_opacity == o) {
        return;
    }
    m_opacity = o;
    changed();
}

void Layer::setHidden(bool h) {
    if (m_hidden == h) {
        return;
    }
    m_hidden = h;
    changed();
}

void Layer::setBackgroundColor(const gfx::Color& c) {
    if (m_backgroundColor == c) {
        return;
    }
    m_backgroundColor = c;
    changed();
}

void Layer::setCornerRadius(double r) {
    m_cornerRadius = std::max(0.0, r);
    changed();
}

void Layer::setBorderWidth(double w) {
    m_borderWidth = std::max(0.0, w);
    changed();
}

void Layer::setBorderColor(const gfx::Color& c) {
    m_borderColor = c;
    changed();
}

void Layer::setMasksToBounds(bool m) {
    m_masksToBounds = m;
    changed();
}

void Layer::setShadowColor(const gfx::Color& c) {
    m_shadowColor = c;
    changed();
}

void Layer::setShadowOpacity(double o) {
    m_shadowOpacity = std::clamp(o, 0.0, 1.0);
    changed();
}

void Layer::setShadowOffset(gfx::Size s) {
    m_shadowOffset = s;
    changed();
}

void Layer::setShadowRadius(double r) {
    m_shadowRadius = std::max(0.0, r);
    changed();
}

void Layer::setContents(gfx::ImagePtr image) {
    m_contents = std::move(image);
    changed();
}

bool Layer::anyAnimations() {
    return layersWithAnimations() > 0;
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, std::string key) {
    if (!animation) {
        return;
    }
    // Generated keys come from a per-layer counter, e.g. __anonymous-1, so anonymous animations
    // never replace each other.
    if (key.empty()) {
        key = "__anonymous-" + std::to_string(m_nextKey++);
    }
    // An animation already under the key is stopped with finished false before the new one is
    // armed.
    removeAnimationForKey(key);

    // The timing fields are set on the copy only, so the caller's animation is left as it was.
    auto copy = animation->clone();
    double now = ns::Clock::monotonic();
    copy->m_startTime = now;
    copy->m_started = false;
    // A transition with no source image takes the image last drawn for this layer, captured when
    // it is added.
    if (auto* t = dynamic_cast<Transition*>(copy.get())) {
        if (!t->m_fromImage) {
            t->m_fromImage = Renderer::lastDrawnImage(*this);
        }
    }

    Entry entry;
    entry.key = key;
    entry.animation = copy;
    std::weak_ptr<int> alive = m_alive;
    Animation* raw = copy.get();
    // Example: beginTime 0.5 and active duration 2 start it at 0.5 s and end it at 2.5 s; a
    // negative beginTime counts as 0.
    double endDelay = std::max(0.0, copy->beginTime) + copy->activeDuration();
    entry.startTimer = ns::Timer::scheduled(std::max(0.0, copy->beginTime), false, [alive, raw, copy]() {
        // The m_started check skips the start report when finish() has already made it.
        if (alive.expired() || copy->m_started) {
            return;
        }
        copy->m_started = true;
        if (auto d = copy->delegate.lock()) {
            d->animationDidStart(*raw);
        }
    });
    // The alive check guards the captured this pointer after the layer is destroyed.
    entry.endTimer = ns::Timer::scheduled(endDelay, false, [this, alive, raw]() {
        if (alive.expired()) {
            return;
        }
        finish(raw, true);
    });
    if (m_animations.empty()) {
        ++layersWithAnimations();
    }
    m_animations.push_back(std::move(entry));
    changed();
}

// Finds the entry by pointer; an animation already removed is ignored. With removedOnCompletion
// the entry and its start timer go; otherwise it stays and keeps being applied. It then reports a
// start if none was reported, the stop, and onStop, all synchronously.
void Layer::finish(const Animation* animation, bool finished) {
    auto it = std::find_if(m_animations.begin(), m_animations.end(),
                           [&](const Entry& e) { return e.animation.get() == animation; });
    if (it == m_animations.end()) {
        return;
    }
    // The copy keeps the animation alive after its entry is erased, while the callbacks run.
    auto anim = it->animation;
    if (anim->removedOnCompletion) {
        if (it->startTimer) {
            it->startTimer->invalidate();
        }
        m_animations.erase(it);
        if (m_animations.empty()) {
            --layersWithAnimations();
        }
        changed();
    }
    if (!anim->m_started) {
        anim->m_started = true;
        if (auto d = anim->delegate.lock()) {
            d->animationDidStart(*anim);
        }
    }
    if (auto d = anim->delegate.lock()) {
        d->animationDidStop(*anim, finished);
    }
    if (anim->onStop) {
        // onStop is moved out and cleared before the call, so it runs at most once even if the
        // call re-enters.
        auto stop = std::move(anim->onStop);
        anim->onStop = nullptr;
        stop(finished);
    }
}

// Unlike finish(), this never reports a start; with neither a delegate nor onStop nothing is
// posted.
void Layer::stopEntry(Entry entry, bool finished) {
    if (entry.endTimer) {
        entry.endTimer->invalidate();
    }
    if (entry.startTimer) {
        entry.startTimer->invalidate();
    }
    auto anim = entry.animation;
    // The delegate is checked again on the later turn; if it has gone by then, only onStop runs.
    bool hasDelegate = !anim->delegate.expired();
    if (!hasDelegate && !anim->onStop) {
        return;
    }
    // Reported on a later turn, as Core Animation does: the caller may be inside a setter.
    ns::RunLoop::main().post([anim, finished]() {
        if (auto d = anim->delegate.lock()) {
            d->animationDidStop(*anim, finished);
        }
        if (anim->onStop) {
            auto stop = std::move(anim->onStop);
            anim->onStop = nullptr;
            stop(finished);
        }
    });
}

// Keys are unique because addAnimation removes any existing entry first.
Animation* Layer::animationForKey(const std::string& key) const {
    for (auto& e : m_animations) {
        if (e.key == key) {
            return e.animation.get();
        }
    }
    return nullptr;
}

void Layer::removeAnimationForKey(const std::string& key) {
    auto it =
        std::find_if(m_animations.begin(), m_animations.end(), [&](const Entry& e) { return e.key == key; });
    if (it == m_animations.end()) {
        return;
    }
    // The count and the commit request are updated before the stop is reported.
    Entry entry = std::move(*it);
    m_animations.erase(it);
    if (m_animations.empty()) {
        --layersWithAnimations();
    }
    changed();
    stopEntry(std::move(entry), false);
}

void Layer::removeAllAnimations() {
    if (m_animations.empty()) {
        return;
    }
    auto entries = std::move(m_animations);
    m_animations.clear();
    // One decrement, because the list went from non-empty to empty.
    --layersWithAnimations();
    changed();
    for (auto& e : entries) {
        stopEntry(std::move(e), false);
    }
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& e : m_animations) {
        keys.push_back(e.key);
    }
    return keys;
}

// State carries only the fields getKey and setKey handle.
Layer::State Layer::modelState() const {
    State s;
    s.position = m_position;
    s.bounds = m_bounds;
    s.transform = m_transform;
    s.opacity = m_opacity;
    s.backgroundColor = m_backgroundColor;
    s.cornerRadius = m_cornerRadius;
    s.borderWidth = m_borderWidth;
    s.borderColor = m_borderColor;
    s.shadowOpacity = m_shadowOpacity;
    return s;
}

void Layer::applyAnimation(const Animation& a, double now, State& s) const {
    // The value already in s, including what earlier animations in the list set, is passed as the
    // base for valueAt.
    double local = now - (a.m_startTime + std::max(0.0, a.beginTime));
    if (auto* p = dynamic_cast<const PropertyAnimation*>(&a)) {
        if (auto v = p->valueAt(local, getKey(s, p->keyPath))) {
            setKey(s, p->keyPath, *v);
        }
        return;
    }
    if (auto* g = dynamic_cast<const AnimationGroup*>(&a)) {
        // The group's own timing maps its time; the children run on the group's clock.
        AnimationGroup linear = *g;
        auto gp = g->progressAt(local);
        // Outside its active time the group contributes nothing.
        if (!gp) {
            return;
        }
        // Eased progress times the duration gives group time; progress 0.5 over 2 s is 1 s, so a
        // child with beginTime 0.25 sees 0.75.
        double groupLocal = *gp * g->effectiveDuration();
        for (auto& child : g->animations) {
            double childLocal = groupLocal - child->beginTime;
            if (auto v = child->valueAt(childLocal, getKey(s, child->keyPath))) {
                setKey(s, child->keyPath, *v);
            }
        }
    }
}

Layer::State Layer::presentationState(double now) const {
    State s = modelState();
    // Later animations win on a key path they share with earlier ones.
    for (auto& e : m_animations) {
        applyAnimation(*e.animation, now, s);
    }
    return s;
}

Layer::State Layer::presentationState() const {
    return presentationState(ns::Clock::monotonic());
}

AnimatableValue Layer::presentationValue(const std::string& keyPath) const {
    return getKey(presentationState(), keyPath);
}

AnimatableValue Layer::modelValue(const std::string& keyPath) const {
    return getKey(modelState(), keyPath);
}

std::optional<Layer::ActiveTransition> Layer::activeTransition(double now) const {
    // Searches newest first; the first transition that has a progress at now is returned.
    for (auto it = m_animations.rbegin(); it != m_animations.rend(); ++it) {
        auto* t = dynamic_cast<const Transition*>(it->animation.get());
        if (!t) {
            continue;
        }
        double local = now - (t->m_startTime + std::max(0.0, t->beginTime));
        auto p = t->progressAt(local);
        if (!p) {
            continue;
        }
        return ActiveTransition{t, *p};
    }
    return std::nullopt;
}

void Layer::renderInContext(gfx::Context& context) const {
    // A layer without a view draws nothing.
    if (m_view) {
        Renderer::renderView(*m_view, context, Renderer::Origin::AtContextOrigin);
    }
}

}  // namespace ui

/*
 * Turns animation settings into values over time. Lerp blends two AnimatableValue alternatives,
 * while Add and Subtract derive from/to values for by-values and additive use. MediaTimingFunction
 * evaluates a cubic Bézier timing curve. Animation::progressAt maps local time to progress through
 * repeats, autoreversal and fill modes, then applies the timing curve. Basic, keyframe and spring
 * animations each turn that progress into a value over the layer's underlying value. Small lookups
 * map transition names to enums.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Visited with both values. Same-type pairs interpolate component by component, and the template
// catches any other pair, switching from a to b at t = 0.5.
struct Lerp {
    double t;
    AnimatableValue operator()(double a, double b) const { return lerp(a, b, t); }
    AnimatableValue operator()(const gfx::Point& a, const gfx::Point& b) const {
        return gfx::Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
    }
    AnimatableValue operator()(const gfx::Size& a, const gfx::Size& b) const {
        return gfx::Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
    }
    AnimatableValue operator()(const gfx::Rect& a, const gfx::Rect& b) const {
        return gfx::Rect{lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                         lerp(a.height(), b.height(), t)};
    }
    AnimatableValue operator()(const gfx::Color& a, const gfx::Color& b) const {
        // Pattern colors have no components to blend, so they switch over at the halfway point.
        if (a.isPattern() || b.isPattern()) {
            return t < 0.5 ? a : b;
        }
        return gfx::Color{lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t),
                          lerp(a.alpha, b.alpha, t)};
    }
    AnimatableValue operator()(const gfx::AffineTransform& a, const gfx::AffineTransform& b) const {
        // Blended entry by entry, not by angle or scale.
        return gfx::AffineTransform{lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
                                    lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
    }
    template <class A, class B>
    AnimatableValue operator()(const A& a, const B& b) const {
        if (t < 0.5) {
            return a;
        }
        return b;
    }
};

// Types this cannot add, such as colors and transforms, return the left operand unchanged.
struct Add {
    AnimatableValue operator()(double a, double b) const { return a + b; }
    AnimatableValue operator()(const gfx::Point& a, const gfx::Point& b) const { return a + b; }
    AnimatableValue operator()(const gfx::Size& a, const gfx::Size& b) const {
        return gfx::Size{a.width + b.width, a.height + b.height};
    }
    AnimatableValue operator()(const gfx::Rect& a, const gfx::Rect& b) const {
        return gfx::Rect{a.x() + b.x(), a.y() + b.y(), a.width() + b.width(), a.height() + b.height()};
    }
    template <class A, class B>
    AnimatableValue operator()(const A& a, const B&) const {
        return a;
    }
};

// Only numbers and points subtract; any other type returns the to-value, so from equals to.
struct Subtract {
    AnimatableValue operator()(double a, double b) const { return a - b; }
    AnimatableValue operator()(const gfx::Point& a, const gfx::Point& b) const { return a - b; }
    template <class A, class B>
    AnimatableValue operator()(const A& a, const B&) const {
        return a;
    }
};

// The fraction of a damped spring's travel after `t` of `duration` seconds, settling at the end.
double springFraction(double t, double duration, double damping, double velocity) {
    if (t >= duration) {
        return 1;
    }
    if (t <= 0) {
        return 0;
    }
    // Damping is clamped to 0.05–1, where 1 means critically damped.
    double zeta = std::clamp(damping, 0.05, 1.0);
    // Chosen so that the envelope has decayed to a thousandth when the duration is over.
    double omega = std::log(1000.0) / (zeta * duration);
    double v0 = velocity * omega;  // the initial velocity is given in travels per second over omega
    // The closed form for critical damping, used near 1 because omegaD approaches 0 there and
    // would be divided by below.
    if (zeta >= 0.999) {
        return 1 - std::exp(-omega * t) * (1 + (omega - v0) * t);
    }
    double omegaD = omega * std::sqrt(1 - zeta * zeta);
    double envelope = std::exp(-zeta * omega * t);
    // The underdamped form oscillates around 1 and can overshoot before the envelope decays.
    return 1 - envelope * (std::cos(omegaD * t) + (zeta * omega - v0) / omegaD * std::sin(omegaD * t));
}

}  // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t) {
    return std::visit(Lerp{t}, from, to);
}

MediaTimingFunction MediaTimingFunction::named(Name name) {
    // Each case returns four control-point coordinates for a curve from (0,0) to (1,1).
    switch (name) {
        case Name::Linear:
            return {0, 0, 1, 1};
        case Name::EaseIn:
            return {0.42, 0, 1, 1};
        case Name::EaseOut:
            return {0, 0, 0.58, 1};
        case Name::EaseInEaseOut:
            return {0.42, 0, 0.58, 1};
        case Name::Default:
            return {0.25, 0.1, 0.25, 1};
    }
    return {};
}

double MediaTimingFunction::apply(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    // When both control points lie on the diagonal, y(s) equals x(s), so the curve is the
    // identity.
    if (c1x == c1y && c2x == c2y) {
        return t;
    }
    auto bez = [](double p1, double p2, double s) {
        double u = 1 - s;
        // One coordinate of the cubic Bézier with end values 0 and 1.
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Solve x(s) = t by bisection (x is monotonic for control points in 0...1), then read y(s).
    double lo = 0, hi = 1, s = t;
    // Forty halvings narrow s to 2^-40, and the loop stops earlier once x is within 1e-7 of t.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        double x = bez(c1x, c2x, s);
        if (std::abs(x - t) < 1e-7) {
            break;
        }
        if (x < t) {
            lo = s;
        } else {
            hi = s;
        }
    }
    return bez(c1y, c2y, s);
}

double Animation::activeDuration() const {
    double d = effectiveDuration();
    // A repeatCount of zero or less counts as one pass, and autoreversing doubles the time. For
    // example, duration 1, repeatCount 2.5 and autoreverses give 5 seconds.
    double reps = repeatCount > 0 ? repeatCount : 1;
    return d * reps * (autoreverses ? 2 : 1);
}

std::optional<double> Animation::progressAt(double localTime) const {
    double d = effectiveDuration();
    double cycle = autoreverses ? 2 * d : d;
    double total = activeDuration();
    double p = 0;
    if (localTime < 0) {
        if (fillMode != FillMode::Backwards && fillMode != FillMode::Both) {
            return std::nullopt;
        }
        p = 0;
    } else if (localTime >= total) {
        if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) {
            return std::nullopt;
        }
        double reps = repeatCount > 0 ? repeatCount : 1;
        // A fractional repeat count ends mid-cycle. For example, 2.5 without reversal holds at
        // 0.5; with reversal it holds at 1, the far end of a half cycle. A whole count holds at 1,
        // or at 0 when reversing.
        double frac = reps - std::floor(reps);
        if (autoreverses) {
            p = frac > 0 ? std::min(1.0, frac * 2) : 0;
        } else {
            p = frac > 0 ? frac : 1;
        }
    } else {
        double c = std::fmod(localTime, cycle);
        // The first d seconds of a cycle run forward and the rest run back. With d = 1 and
        // autoreverses, local time 1.3 gives c = 1.3 and p = (2 − 1.3)/1 = 0.7.
        p = c < d ? c / d : (cycle - c) / d;
    }
    if (timingFunction) {
        // The timing curve is applied after mirroring, so the return leg retraces the same curve
        // backwards.
        p = timingFunction->apply(p);
    }
    return p;
}

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimatableValue> BasicAnimation::valueAt(double localTime,
                                                       const AnimatableValue& underlying) const {
    auto p = progressAt(localTime);
    if (!p) {
        return std::nullopt;
    }
    // Missing ends default to the underlying value. Pairs take precedence in this order: from+to,
    // from+by, by+to; then a single from, to or by.
    AnimatableValue from = underlying, to = underlying;
    if (fromValue && toValue) {
        from = *fromValue, to = *toValue;
    } else if (fromValue && byValue) {
        from = *fromValue, to = std::visit(Add{}, *fromValue, *byValue);
    } else if (byValue && toValue) {
        from = std::visit(Subtract{}, *toValue, *byValue), to = *toValue;
    } else if (fromValue) {
        from = *fromValue;
    } else if (toValue) {
        to = *toValue;
    } else if (byValue) {
        to = std::visit(Add{}, underlying, *byValue);
    }
    AnimatableValue v = interpolate(from, to, *p);
    if (additive) {
        // Additive mode adds the underlying value onto the interpolated one.
        v = std::visit(Add{}, underlying, v);
    }
    return v;
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::make(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimatableValue> KeyframeAnimation::valueAt(double localTime,
                                                          const AnimatableValue& underlying) const {
    auto p = progressAt(localTime);
    if (!p) {
        return std::nullopt;
    }
    // No values leaves the underlying value in place, and a single value holds constant.
    if (values.empty()) {
        return underlying;
    }
    if (values.size() == 1) {
        return values[0];
    }
    size_t n = values.size();
    auto keyTime = [&](size_t i) {
        // keyTimes apply only when their count matches values; otherwise times are spaced evenly,
        // e.g. three values get 0, 0.5 and 1.
        if (keyTimes.size() == n) {
            return keyTimes[i];
        }
        return static_cast<double>(i) / static_cast<double>(n - 1);
    };
    double t = *p;
    if (t <= keyTime(0)) {
        return values[0];
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        double k0 = keyTime(i), k1 = keyTime(i + 1);
        // The last segment also takes progress beyond its key time; the clamp below then holds the
        // final value.
        if (t <= k1 || i + 2 == n) {
            // A zero-length segment jumps straight to its end value.
            double local = k1 > k0 ? std::clamp((t - k0) / (k1 - k0), 0.0, 1.0) : 1.0;
            // Segments without a timing function stay linear.
            if (i < timingFunctions.size()) {
                local = timingFunctions[i].apply(local);
            }
            AnimatableValue v = interpolate(values[i], values[i + 1], local);
            if (additive) {
                v = std::visit(Add{}, underlying, v);
            }
            return v;
        }
    }
    return values.back();
}

std::shared_ptr<SpringAnimation> SpringAnimation::make(std::string keyPath) {
    auto a = std::make_shared<SpringAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimatableValue> SpringAnimation::valueAt(double localTime,
                                                        const AnimatableValue& underlying) const {
    // The spring replaces the timing curve: read the linear progress, then bend it.
    SpringAnimation linear = *this;
    // Works on a copy because valueAt is const and the spring must not also get the eased curve.
    linear.timingFunction.reset();
    auto p = linear.progressAt(localTime);
    if (!p) {
        return std::nullopt;
    }
    double d = effectiveDuration();
    // Progress is converted back to seconds for the spring. For example, p = 0.5 with d = 0.4
    // gives t = 0.2.
    double f = springFraction(*p * d, d, damping, initialVelocity);
    // Missing ends fall back to the underlying value; by-values and additive mode are not
    // consulted here.
    AnimatableValue from = fromValue ? *fromValue : underlying;
    AnimatableValue to = toValue ? *toValue : underlying;
    return interpolate(from, to, f);
}

std::shared_ptr<AnimationGroup> AnimationGroup::make() {
    return std::make_shared<AnimationGroup>();
}

std::shared_ptr<Animation> AnimationGroup::clone() const {
    // Copies the group and then replaces each child with the result of its own clone().
    auto g = std::make_shared<AnimationGroup>(*this);
    for (auto& a : g->animations) {
        a = std::static_pointer_cast<PropertyAnimation>(a->clone());
    }
    return g;
}

std::shared_ptr<Transition> Transition::make(TransitionType type, TransitionSubtype subtype) {
    auto t = std::make_shared<Transition>();
    t->type = type;
    t->subtype = subtype;
    return t;
}

std::optional<TransitionType> transitionTypeNamed(const std::string& name) {
    // Matching is exact and case-sensitive; any other name gives nullopt.
    if (name == "fade") {
        return TransitionType::Fade;
    }
    if (name == "moveIn") {
        return TransitionType::MoveIn;
    }
    if (name == "push") {
        return TransitionType::Push;
    }
    if (name == "reveal") {
        return TransitionType::Reveal;
    }
    return std::nullopt;
}

std::optional<TransitionSubtype> transitionSubtypeNamed(const std::string& name) {
    // Matching is exact and case-sensitive; any other name gives nullopt.
    if (name == "fromRight") {
        return TransitionSubtype::FromRight;
    }
    if (name == "fromLeft") {
        return TransitionSubtype::FromLeft;
    }
    if (name == "fromTop") {
        return TransitionSubtype::FromTop;
    }
    if (name == "fromBottom") {
        return TransitionSubtype::FromBottom;
    }
    return std::nullopt;
}

}  // namespace ui

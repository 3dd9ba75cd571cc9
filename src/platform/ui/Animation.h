#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace ui {

// A value an animation moves between: opacity and scales are numbers, position a point, bounds a
// rectangle, colours and transforms themselves.
using AnimatableValue =
    std::variant<double, gfx::Point, gfx::Size, gfx::Rect, gfx::Color, gfx::AffineTransform>;

// Linear interpolation between two values of the same kind (`t` may leave 0...1 for springs).
// When the kinds differ the result jumps to `to` at t >= 0.5.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t);

// CAMediaTimingFunction: a cubic Bézier from (0,0) to (1,1).
struct MediaTimingFunction {
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    double c1x = 0, c1y = 0, c2x = 1, c2y = 1;

    static MediaTimingFunction named(Name name);
    // The eased fraction for a time fraction in 0...1.
    double apply(double t) const;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation;

// CAAnimationDelegate. Held weakly.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(Animation& animation) {}
    virtual void animationDidStop(Animation& animation, bool finished) {}
};

// CAAnimation. Times are seconds on the run loop's clock. An animation is added to a layer under a
// key; from then on the renderer shows it over the layer's model values, and the layer reports its
// end to the delegate. Model values never change because of an animation.
class Animation : public std::enable_shared_from_this<Animation> {
public:
    virtual ~Animation() = default;

    // 0 reads as 0.25 s, as Core Animation does.
    double duration = 0;
    // Seconds after it is added (Core Animation's absolute begin times are taken as offsets here;
    // inside a group, the offset from the group's start).
    double beginTime = 0;
    // 0 runs once; autoreverses doubles each repetition.
    double repeatCount = 0;
    bool autoreverses = false;
    bool removedOnCompletion = true;
    FillMode fillMode = FillMode::Removed;
    std::optional<MediaTimingFunction> timingFunction;
    std::weak_ptr<AnimationDelegate> delegate;
    // Called with `finished` when the animation ends or is removed (the view animations' own hook).
    std::function<void(bool finished)> onStop;

    double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
    // The whole running time including repetitions and reversals.
    double activeDuration() const;

    // The eased progress (0...1, reversals applied) at `localTime` seconds after the animation's
    // begin, or nothing when the animation shows nothing at that time (before it starts without a
    // backwards fill, after it ends without a forwards fill).
    std::optional<double> progressAt(double localTime) const;

    // Set by the layer when the animation is added.
    double m_startTime = 0;
    bool m_started = false;

    virtual std::shared_ptr<Animation> clone() const = 0;
};

// An animation of one layer property by key path: "opacity", "position", "position.x",
// "position.y", "bounds", "bounds.size", "transform", "transform.scale", "transform.scale.x",
// "transform.scale.y", "transform.rotation", "transform.rotation.z", "transform.translation.x",
// "transform.translation.y", "backgroundColor", "cornerRadius", "borderWidth", "borderColor",
// "shadowOpacity".
class PropertyAnimation : public Animation {
public:
    std::string keyPath;
    bool additive = false;
    bool cumulative = false;

    // The value this animation shows at `localTime`, given the value under it; nothing when it is
    // inactive then.
    virtual std::optional<AnimatableValue> valueAt(double localTime,
                                                   const AnimatableValue& underlying) const = 0;
};

// CABasicAnimation: from and to (a missing one is the value underneath), or by.
class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath);

    std::optional<AnimatableValue> fromValue;
    std::optional<AnimatableValue> toValue;
    std::optional<AnimatableValue> byValue;

    std::optional<AnimatableValue> valueAt(double localTime,
                                           const AnimatableValue& underlying) const override;
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
};

// CAKeyframeAnimation: values at key times (evenly spaced when none are given), one timing function
// per segment.
class KeyframeAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<KeyframeAnimation> make(std::string keyPath);

    std::vector<AnimatableValue> values;
    std::vector<double> keyTimes;
    std::vector<MediaTimingFunction> timingFunctions;

    std::optional<AnimatableValue> valueAt(double localTime,
                                           const AnimatableValue& underlying) const override;
    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
};

// A spring (the view animations' usingSpringWithDamping:initialSpringVelocity:): a basic animation
// whose progress follows a damped spring instead of a timing curve.
class SpringAnimation : public BasicAnimation {
public:
    static std::shared_ptr<SpringAnimation> make(std::string keyPath);

    double damping = 1;  // the damping ratio, 0...1
    double initialVelocity = 0;

    std::optional<AnimatableValue> valueAt(double localTime,
                                           const AnimatableValue& underlying) const override;
    std::shared_ptr<Animation> clone() const override { return std::make_shared<SpringAnimation>(*this); }
};

// CAAnimationGroup: children timed from the group's begin, cut at the group's duration.
class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> make();

    std::vector<std::shared_ptr<PropertyAnimation>> animations;

    std::shared_ptr<Animation> clone() const override;
};

// CATransition types; the flips are the view transitions' (a flat horizontal flip).
enum class TransitionType { Fade, MoveIn, Push, Reveal, FlipFromLeft, FlipFromRight };
enum class TransitionSubtype { None, FromRight, FromLeft, FromTop, FromBottom };

// CATransition: the layer's content changes from what was last drawn to what it is now.
class Transition : public Animation {
public:
    static std::shared_ptr<Transition> make(TransitionType type = TransitionType::Fade,
                                            TransitionSubtype subtype = TransitionSubtype::None);

    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::None;
    // The content the transition starts from, in the layer's bounds: when none is given, what the
    // last frame showed where the layer was, taken when the transition is added.
    gfx::ImagePtr m_fromImage;

    std::shared_ptr<Animation> clone() const override { return std::make_shared<Transition>(*this); }
};

// The names Core Animation uses for transition types and subtypes ("fade", "moveIn", "push",
// "reveal"; "fromRight", "fromLeft", "fromTop", "fromBottom").
std::optional<TransitionType> transitionTypeNamed(const std::string& name);
std::optional<TransitionSubtype> transitionSubtypeNamed(const std::string& name);

}  // namespace ui

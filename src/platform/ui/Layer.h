#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Animation.h"

namespace ns {
class Timer;
}
namespace gfx {
class Context;
}

namespace ui {

class View;

// The layer behind every view (CALayer). It holds the view's visual model: position (the view's
// centre), bounds, transform, opacity, hidden, background, corner radius, border, shadow and
// clipping, plus the animations running on them. Setting a layer property never animates; the
// view's setters animate inside View::animate blocks.
class Layer {
public:
    explicit Layer(View* view) : m_view(view) {}
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The view this layer draws (its delegate).
    View* view() const { return m_view; }

    gfx::Point position() const { return m_position; }
    void setPosition(gfx::Point p);
    gfx::Rect bounds() const { return m_bounds; }
    void setBounds(const gfx::Rect& r);
    gfx::AffineTransform affineTransform() const { return m_transform; }
    void setAffineTransform(const gfx::AffineTransform& t);
    // frame: the bounds' box around the position, through the transform.
    gfx::Rect frame() const;

    double opacity() const { return m_opacity; }
    void setOpacity(double o);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool h);
    const gfx::Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const gfx::Color& c);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double r);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double w);
    const gfx::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const gfx::Color& c);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool m);

    const gfx::Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const gfx::Color& c);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double o);
    gfx::Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(gfx::Size s);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double r);

    // An image shown as the layer's content, scaled to its bounds (layer.contents).
    const gfx::ImagePtr& contents() const { return m_contents; }
    void setContents(gfx::ImagePtr image);

    // Animations. Adding under a key replaces (and stops) the one there; an empty key makes one up.
    // The animation is copied, as Core Animation does; the delegate and onStop stay with the copy.
    void addAnimation(const std::shared_ptr<Animation>& animation, std::string key = {});
    // The running animation under the key (the copy that was added), or nullptr.
    Animation* animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !m_animations.empty(); }
    // Whether any layer anywhere has an animation (the window keeps drawing frames while so).
    static bool anyAnimations();

    // What the renderer shows: the model values with the running animations applied at `now`.
    struct State {
        gfx::Point position;
        gfx::Rect bounds;
        gfx::AffineTransform transform;
        double opacity = 1;
        gfx::Color backgroundColor = gfx::Color::clear();
        double cornerRadius = 0;
        double borderWidth = 0;
        gfx::Color borderColor = gfx::Color::black();
        double shadowOpacity = 0;
    };
    State modelState() const;
    State presentationState(double now) const;
    State presentationState() const;
    // The value of one key path as shown now (model value when nothing animates it).
    AnimatableValue presentationValue(const std::string& keyPath) const;
    AnimatableValue modelValue(const std::string& keyPath) const;

    // The transition showing at `now` and its eased progress, if any.
    struct ActiveTransition {
        const Transition* transition = nullptr;
        double progress = 0;
    };
    std::optional<ActiveTransition> activeTransition(double now) const;

    // renderInContext: draws the view and its subviews into the context (at the context's origin).
    void renderInContext(gfx::Context& context) const;

    // Where the layer was last drawn into its window's frame (for transitions), in window points.
    struct DrawnRecord {
        unsigned long long frame = 0;
        gfx::Rect windowRect;
        // Where, in the frame's list of what was painted, what came after the layer and its
        // sublayers begins.
        std::size_t paintedAfter = 0;
    };
    DrawnRecord m_lastDrawn;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<Animation> animation;
        std::shared_ptr<ns::Timer> endTimer;
        std::shared_ptr<ns::Timer> startTimer;
    };
    void changed();
    void finish(const Animation* animation, bool finished);
    void stopEntry(Entry entry, bool finished);
    void applyAnimation(const Animation& a, double now, State& s) const;

    View* m_view = nullptr;
    gfx::Point m_position;
    gfx::Rect m_bounds;
    gfx::AffineTransform m_transform;
    double m_opacity = 1;
    bool m_hidden = false;
    gfx::Color m_backgroundColor = gfx::Color::clear();
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    gfx::Color m_borderColor = gfx::Color::black();
    bool m_masksToBounds = false;
    gfx::Color m_shadowColor = gfx::Color::black();
    double m_shadowOpacity = 0;
    gfx::Size m_shadowOffset{0, -3};
    double m_shadowRadius = 3;
    gfx::ImagePtr m_contents;
    std::vector<Entry> m_animations;
    unsigned long long m_nextKey = 1;
    // Timers hold a weak copy of this to know the layer is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace ui

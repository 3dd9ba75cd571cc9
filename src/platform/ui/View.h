#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace gfx {
class Context;
}

namespace ui {

class Window;
class ViewController;
class GestureRecognizer;

// UIViewAutoresizing: which margins and sizes follow the superview when its bounds change size.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

// UIViewContentMode: how an image (or drawn content) fits the bounds.
enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// UIViewAnimationOptions (the bits this layer honours).
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationAllowUserInteraction = 1 << 1,
    AnimationBeginFromCurrentState = 1 << 2,
    AnimationCurveEaseInOut = 0 << 16,
    AnimationCurveEaseIn = 1 << 16,
    AnimationCurveEaseOut = 2 << 16,
    AnimationCurveLinear = 3 << 16,
    AnimationTransitionNone = 0 << 20,
    AnimationTransitionFlipFromLeft = 1 << 20,
    AnimationTransitionFlipFromRight = 2 << 20,
    AnimationTransitionCrossDissolve = 5 << 20,
};

// The rectangle an image of `imageSize` takes inside `bounds` under a content mode.
gfx::Rect rectForContentMode(ContentMode mode, gfx::Size imageSize, const gfx::Rect& bounds);

// A piece of text a view draws itself (a label's text, a segment's title), as checks of what a
// screen shows see it: where its glyphs put ink (bounds coordinates), in which colour, and whether
// it was cut short (an ellipsis, lines dropped at a line limit, glyphs past the view's clipping
// edge).
struct DrawnText {
    std::string text;
    gfx::Rect inkRect;
    gfx::Color color;
    bool cut = false;
};

// UIView: a rectangle in a tree of views, drawn by the renderer and hit by touches.
//
// Views are made with std::make_shared (they hand out weak references to themselves). A superview
// owns its subviews; a view knows its superview and window without owning them.
//
// Geometry is UIKit's: `center` and `bounds` (whose origin shifts what the subviews show, as a
// scroll view's content offset does) and an affine `transform`; `frame` is derived from them.
// Inside a View::animate block the setters of frame, bounds, centre, transform, alpha and
// background colour set the model value at once and leave an animation for the renderer.
class View : public Responder {
public:
    explicit View(const gfx::Rect& frame = {});
    ~View() override;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // Geometry.
    gfx::Rect frame() const { return m_layer.frame(); }
    virtual void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const { return m_layer.bounds(); }
    virtual void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const { return m_layer.position(); }
    void setCenter(gfx::Point center);
    gfx::AffineTransform transform() const { return m_layer.affineTransform(); }
    void setTransform(const gfx::AffineTransform& transform);

    // Appearance.
    const gfx::Color& backgroundColor() const { return m_layer.backgroundColor(); }
    virtual void setBackgroundColor(const gfx::Color& color);
    double alpha() const { return m_layer.opacity(); }
    void setAlpha(double alpha);
    bool isHidden() const { return m_layer.isHidden(); }
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_layer.masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer.setMasksToBounds(clips); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    // The tint colour: set here, or inherited from the superview chain (the window's default).
    gfx::Color tintColor() const;
    void setTintColor(std::optional<gfx::Color> color);
    // Called when the effective tint colour changes (here or in an ancestor).
    virtual void tintColorDidChange() { setNeedsDisplay(); }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The first view in this subtree (this one included, depth first) with the tag.
    View* viewWithTag(int tag);

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }

    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }

    Layer& layer() { return m_layer; }
    const Layer& layer() const { return m_layer; }

    // Hierarchy.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // The window this view is in (itself for a window), or nullptr.
    Window* window() const;
    virtual bool isWindow() const { return false; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(size_t index1, size_t index2);
    bool isDescendantOf(const View* view) const;
    std::shared_ptr<View> sharedFromThis() { return std::static_pointer_cast<View>(shared_from_this()); }

    // Hierarchy hooks.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // Layout.
    virtual void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    void sizeToFit();
    // The size the view would like without constraints (sizeThatFits of a large box).
    virtual gfx::Size intrinsicContentSize() const { return {-1, -1}; }

    // Drawing. draw() paints the view's own content in its bounds' coordinates, above the
    // background and below the subviews (drawRect:). setNeedsDisplay asks for a new frame.
    virtual void draw(gfx::Context& context, const gfx::Rect& rect) {}
    void setNeedsDisplay();

    // Coordinates. A null view means the window.
    gfx::Point convertPointToView(gfx::Point point, const View* view) const;
    gfx::Point convertPointFromView(gfx::Point point, const View* view) const;
    gfx::Rect convertRectToView(const gfx::Rect& rect, const View* view) const;
    gfx::Rect convertRectFromView(const gfx::Rect& rect, const View* view) const;
    // The transform from this view's bounds coordinates to its window's (or root's) coordinates.
    gfx::AffineTransform transformToRoot() const;

    // Hit testing (in this view's bounds coordinates). Hidden views, views that take no touches and
    // nearly transparent views are skipped; later subviews are tried first.
    virtual View* hitTest(gfx::Point point, const Event* event);
    virtual bool pointInside(gfx::Point point, const Event* event) const;

    // Gesture recognisers watching touches that begin in this view or its subviews.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }
    // Whether a recogniser (of this view or an ancestor) may begin on a touch in this view.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }

    // The controller whose root view this is.
    ViewController* viewController() const { return m_viewController; }
    void setViewController_(ViewController* controller) { m_viewController = controller; }
    Responder* nextResponder() const override;

    // endEditing: makes the first responder inside this view resign.
    bool endEditing(bool force);

    // Text shown by this view, for finding views by what they show (tests and scripts): the
    // rectangle (in bounds coordinates) where `text` appears, when it does.
    virtual std::optional<gfx::Rect> rectOfText(const std::string& text) const { return std::nullopt; }
    // The texts draw() paints, as laid out for the current bounds (none by default).
    virtual std::vector<DrawnText> drawnTexts() const { return {}; }

    // Animations (UIView's class methods). Inside `changes`, frame, bounds, centre, transform,
    // alpha and background colour changes are animated; the completion runs when they end (on a
    // later turn when nothing changed), with `finished` false when one was cut short.
    static void animate(double duration,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration,
                        double delay,
                        unsigned options,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animateWithSpring(double duration,
                                  double delay,
                                  double damping,
                                  double velocity,
                                  unsigned options,
                                  const std::function<void()>& changes,
                                  std::function<void(bool finished)> completion = {});
    // transitionWithView: the changes are shown as a transition of the view's content (flip or
    // cross-dissolve by the options).
    static void transition(View& view,
                           double duration,
                           unsigned options,
                           const std::function<void()>& changes,
                           std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Whether a View::animate block is collecting changes now.
    static bool isInsideAnimationBlock();

protected:
    // Called when the bounds size changed (after autoresizing the subviews).
    virtual void boundsSizeDidChange(gfx::Size oldSize) {}
    // Records an animation of `key` from its shown value to the new one when inside a block.
    void animateKey(const std::string& key, const AnimatableValue& from, const AnimatableValue& to);

private:
    void resizeSubviews(gfx::Size oldSize);
    void autoresize(gfx::Size oldSuperSize, gfx::Size newSuperSize);
    void setSuperview(View* superview);
    void notifyWindowChange(Window* oldWindow, Window* newWindow, bool before);
    void propagateTintChange();

    Layer m_layer{this};
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    ViewController* m_viewController = nullptr;
    std::optional<gfx::Color> m_tintColor;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    unsigned m_autoresizingMask = AutoresizingNone;
    bool m_autoresizesSubviews = true;
    bool m_opaque = true;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;
    bool m_needsLayout = true;
    int m_tag = 0;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace ui

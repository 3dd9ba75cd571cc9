#pragma once

#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {
class Context;
}

namespace ui {

class View;
class Layer;
struct DrawnText;

// Draws view trees with Cairo. For each view, in its superview's coordinates: position and
// transform, alpha (as a group when below 1), the background (plain or pattern) within the corner
// radius, the layer's contents, the clip (with the corner radius) when the view clips, the view's
// own draw(), the subviews in order, and the border on top. Running animations are shown at the
// run loop clock's current time; a layer transition is composited between the image the layer
// had when it began and what the layer shows now.
class Renderer {
public:
    enum class Origin {
        // The view's frame origin at the context's origin (a view drawn on its own).
        AtContextOrigin,
        // The view at its frame within the context's coordinates (its superview's bounds).
        InSuperview,
    };

    // Draws the view and its subviews into the context.
    static void renderView(const View& view, gfx::Context& context, Origin origin = Origin::AtContextOrigin);
    // The same, leaving out one view of the tree and its subviews: a view that shows its own
    // superview (a loupe) draws the tree without itself and so never draws itself again.
    static void renderViewWithout(const View& view, const View& left, gfx::Context& context);

    // The view's bounds as an image (UIGraphicsBeginImageContextWithOptions + renderInContext):
    // `scale` 0 takes the screen's. The view's tree is laid out first, so a tree that is not in a
    // window draws as it would in one.
    static gfx::ImagePtr renderToImage(const View& view, double scale = 0, bool opaque = false);

    // The whole screen: every visible window back to front, then the status bar. This is a frame
    // of the display: it is remembered, so that a transition added later starts from what this
    // frame showed.
    static gfx::ImagePtr renderScreen(double scale = 0);
    // Draws the screen into a context of the screen's size. This frame keeps no image: a transition
    // added after it starts from none. A window shows renderScreen()'s image instead.
    static void renderScreenInto(gfx::Context& context);

    // The view drawn alone as it stands now, at the scale of the frames, over black: nothing that lies
    // over it and no status bar. A layer transition given it as its starting image moves only the
    // view's own content; taken just before the changes, it shows what the last frame showed of
    // the view. (Drawn into the images transitions start from, reused once nothing holds them.)
    static gfx::ImagePtr snapshot(const View& view);
    // What the last screen frame showed where the layer was, or nullptr when the layer was not
    // part of it. Whatever was drawn over the layer (the status bar, views above it) is part of it.
    static gfx::ImagePtr lastDrawnImage(const Layer& layer);
    // The number of the last screen frame (0 before the first).
    static unsigned long long frameNumber();
    // Draws the status bar strip (time, carrier, battery) at the top of a screen-sized context.
    static void drawStatusBar(gfx::Context& context, double width);
    // The status bar's texts as drawStatusBar() draws them now (none while it is hidden), in screen
    // points, for checks of what a frame shows.
    static std::vector<DrawnText> statusBarTexts(double width);
};

}  // namespace ui

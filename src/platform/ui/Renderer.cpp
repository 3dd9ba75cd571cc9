#include "platform/ui/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

struct RenderPass {
    gfx::Context& context;
    double now = 0;
    // Set while drawing a screen frame: layers note where they were drawn.
    unsigned long long recordFrame = 0;
    double deviceScale = 1;
    // Set while walking a tree that paints nothing, for the places its layers note.
    bool placing = false;
};

unsigned long long lastFrame = 0;
gfx::ImagePtr lastFrameImage;
// The frame lastFrameImage shows. A frame drawn into another context (renderScreenInto()) leaves
// it behind: the layers' places are then those of a frame no image was kept of.
unsigned long long lastFrameImageNumber = 0;
// Images lastDrawnImage() and snapshot() handed out (a transition's old content, one a turn), drawn into
// again once nothing else holds them: a fresh screen-sized image per turn costs a page fault per page.
std::vector<std::shared_ptr<gfx::Image>> spareSnapshots;
constexpr std::size_t kSpareSnapshots = 2;
// Where each view of the last frame may have painted, in window points and in the order it was
// painted, with the status bar and the menu: what lay over a view in that frame is what follows its
// subtree (a layer's m_lastDrawn.paintedAfter).
std::vector<gfx::Rect> framePaints;
// Whether lastFrameImage shows the views as they stand as long as Display::changeCount() is still
// frameChanges: nothing changed while it was drawn and nothing was animating.
bool frameSettled = false;
unsigned long long frameChanges = 0;
// How far beyond its frame a view's painting may reach without a shadow: the edge of a glyph's ink.
constexpr double kInkMargin = 2;

std::shared_ptr<gfx::Image> snapshotImage(int pw, int ph, double scale) {
    for (auto& image : spareSnapshots) {
        if (image.use_count() == 1 && cairo_surface_get_reference_count(image->surface()) == 1 &&
            image->pixelWidth() == pw && image->pixelHeight() == ph && image->scale() == scale) {
            return image;
        }
    }
    auto image = gfx::Image::blank(pw, ph, scale);
    if (image && spareSnapshots.size() < kSpareSnapshots) {
        spareSnapshots.push_back(image);
    }
    return image;
}

void roundedRectPath(cairo_t* cr, const gfx::Rect& r, double radius) {
    cairo_new_path(cr);
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_move_to(cr, x0 + radius, y0);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Views left out of the drawings under way (renderViewWithout); nested drawings add to it.
std::vector<const View*> leftOut;

bool isLeftOut(const View& view) {
    return std::find(leftOut.begin(), leftOut.end(), &view) != leftOut.end();
}

// An image lastDrawnImage() or snapshot() handed out: a copy of a frame or a view drawn over black,
// so opaque.
bool isFrameSnapshot(const gfx::ImagePtr& image) {
    return image && std::any_of(spareSnapshots.begin(), spareSnapshots.end(),
                                [&](const std::shared_ptr<gfx::Image>& spare) { return spare == image; });
}

bool isOpaqueFill(const gfx::Color& color) {
    return color.pattern ? color.pattern->isOpaque() : color.alpha >= 1;
}

// A rectangle a view's drawing is sure to paint with opaque pixels. An exact cover holds only when
// its rectangle falls on whole device pixels at `exactScale` device pixels a point: two paintings
// meet inside it, on a seam that then falls between pixels too (a pixel a seam cut would be left
// partly uncovered by both).
struct Cover {
    gfx::Rect rect;
    double exactScale = 0;
};

// Keeps in `best` the larger of the two covers.
void keepLarger(std::optional<Cover>& best, const std::optional<Cover>& cover) {
    const auto area = [](const Cover& c) { return c.rect.width() * c.rect.height(); };
    if (cover && (!best || area(*cover) > area(*best))) {
        best = cover;
    }
}

// What of its frame (in its superview's bounds space) the view's drawing leaves opaque: all of it
// when its own background is opaque and nothing makes the drawing translucent, else the largest
// such part of its subviews, looked for `depth` levels down.
std::optional<Cover> opaqueCover(const View& view, double now, double deviceScale, int depth) {
    if (view.isHidden() || isLeftOut(view)) {
        return std::nullopt;
    }
    const Layer& layer = view.layer();
    const Layer::State s = layer.presentationState(now);
    if (s.opacity < 1 || !s.transform.isIdentity()) {
        return std::nullopt;
    }
    const double w = s.bounds.width(), h = s.bounds.height();
    const gfx::Rect frame{s.position.x - w / 2, s.position.y - h / 2, w, h};
    const auto transition = layer.activeTransition(now);
    if (transition && transition->transition->type != TransitionType::Reveal) {
        return std::nullopt;
    }
    if (s.cornerRadius <= 0 && isOpaqueFill(s.backgroundColor)) {
        if (!transition) {
            return Cover{frame};
        }
        // A reveal draws the new content (this background first) where the old image has moved
        // away, and the old image over the rest; an old image that is no frame copy lies over
        // content drawn everywhere.
        const gfx::ImagePtr& from = transition->transition->m_fromImage;
        if (!isFrameSnapshot(from)) {
            return Cover{frame};
        }
        if (from->pixelWidth() == w * deviceScale && from->pixelHeight() == h * deviceScale) {
            return Cover{frame, deviceScale};
        }
        return std::nullopt;
    }
    if (transition || depth <= 0) {
        return std::nullopt;
    }
    std::optional<Cover> best;
    for (const auto& sub : view.subviews()) {
        auto cover = opaqueCover(*sub, now, deviceScale, depth - 1);
        if (!cover) {
            continue;
        }
        const gfx::Rect inside = cover->rect.intersection(s.bounds);
        // An exact cover cut short no longer has the corners its seam is placed by.
        if (inside.isEmpty() || (cover->exactScale > 0 && !(inside == cover->rect))) {
            continue;
        }
        cover->rect = inside.offsetBy(frame.x() - s.bounds.x(), frame.y() - s.bounds.y());
        keepLarger(best, cover);
    }
    return best;
}

// The largest cover among the view's subviews, in the view's bounds space.
std::optional<Cover> largestCover(const View& view, const RenderPass& pass, int depth) {
    const double deviceScale = pass.context.scale() > 0 ? pass.context.scale() : 1;
    std::optional<Cover> best;
    for (const auto& sub : view.subviews()) {
        keepLarger(best, opaqueCover(*sub, pass.now, deviceScale, depth));
    }
    return best;
}

// Clips what is painted next in `area` (user space) to what the cover (user space) leaves of it,
// in whole device pixels: those the cover paints over opaquely afterwards need no painting first.
// False when the cover leaves nothing to paint. Expects the caller to save and restore the clip.
bool clipOutCover(cairo_t* cr, const gfx::Rect& area, const std::optional<Cover>& cover) {
    if (!cover) {
        return true;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) {
        return true;
    }
    auto device = [&m](const gfx::Rect& r, double& x0, double& y0, double& x1, double& y1) {
        x0 = m.xx * r.minX() + m.x0, x1 = m.xx * r.maxX() + m.x0;
        y0 = m.yy * r.minY() + m.y0, y1 = m.yy * r.maxY() + m.y0;
        if (x0 > x1) {
            std::swap(x0, x1);
        }
        if (y0 > y1) {
            std::swap(y0, y1);
        }
    };
    constexpr double kSlack = 1e-6;
    double ax0, ay0, ax1, ay1, cx0, cy0, cx1, cy1;
    device(area, ax0, ay0, ax1, ay1);
    device(cover->rect, cx0, cy0, cx1, cy1);
    auto whole = [](double v) { return std::abs(v - std::round(v)) < kSlack; };
    if (cover->exactScale > 0 &&
        (std::abs(m.xx) != cover->exactScale || std::abs(m.yy) != cover->exactScale || !whole(cx0) ||
         !whole(cy0) || !whole(cx1) || !whole(cy1))) {
        return true;
    }
    // The pixels the area touches, and those wholly inside the cover.
    ax0 = std::floor(ax0 + kSlack), ay0 = std::floor(ay0 + kSlack);
    ax1 = std::ceil(ax1 - kSlack), ay1 = std::ceil(ay1 - kSlack);
    cx0 = std::max(ax0, std::ceil(cx0 - kSlack)), cy0 = std::max(ay0, std::ceil(cy0 - kSlack));
    cx1 = std::min(ax1, std::floor(cx1 + kSlack)), cy1 = std::min(ay1, std::floor(cy1 + kSlack));
    if (cx0 >= cx1 || cy0 >= cy1) {
        return true;
    }
    if (cx0 <= ax0 && cy0 <= ay0 && cx1 >= ax1 && cy1 >= ay1) {
        return false;
    }
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, ax0, ay0, ax1 - ax0, ay1 - ay0);
    cairo_rectangle(cr, cx0, cy0, cx1 - cx0, cy1 - cy0);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, rule);
    cairo_set_matrix(cr, &m);
    return true;
}

void drawView(const View& view, RenderPass& pass, bool positioned);

// Whether the clip leaves nothing to paint.
bool clipIsEmpty(cairo_t* cr) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return x0 >= x1 || y0 >= y1;
}

// What drawContent() does where nothing of it would show: the subviews still note where a frame
// put them (content wholly covered, such as a page under a turn's first frame, costs no drawing).
void placeSubviews(const View& view, const Layer::State& s, RenderPass& pass) {
    if (!pass.recordFrame) {
        return;
    }
    cairo_t* cr = pass.context.cairo();
    cairo_save(cr);
    cairo_translate(cr, -s.bounds.x(), -s.bounds.y());
    const bool placing = pass.placing;
    pass.placing = true;
    for (auto& sub : view.subviews()) {
        drawView(*sub, pass, true);
    }
    pass.placing = placing;
    cairo_restore(cr);
}

// The view's own content in its frame-local coordinates (origin at the bounds' top-left).
void drawContent(const View& view, const Layer::State& s, RenderPass& pass) {
    cairo_t* cr = pass.context.cairo();
    const Layer& layer = view.layer();
    gfx::Rect local{0, 0, s.bounds.width(), s.bounds.height()};
    double radius = std::min({s.cornerRadius, local.width() / 2, local.height() / 2});

    if (!s.backgroundColor.isClear()) {
        pass.context.saveState();
        // Subviews that paint over part of the background opaquely leave that part unfilled: a
        // screen of pages stacked on pages would otherwise fill every pixel several times a frame.
        bool shows = true;
        if (pass.context.drawsOpaque()) {
            auto cover = largestCover(view, pass, 1);
            if (cover) {
                cover->rect = cover->rect.offsetBy(-s.bounds.x(), -s.bounds.y());
            }
            shows = clipOutCover(cr, local, cover);
        }
        if (shows) {
            roundedRectPath(cr, local, radius);
            pass.context.setFillColor(s.backgroundColor);
            pass.context.fillPath();
        }
        pass.context.restoreState();
    }
    if (layer.contents()) {
        cairo_save(cr);
        roundedRectPath(cr, local, radius);
        cairo_clip(cr);
        pass.context.drawImage(layer.contents(),
                               rectForContentMode(view.contentMode(), layer.contents()->size(), local));
        cairo_restore(cr);
    }

    cairo_save(cr);
    if (layer.masksToBounds()) {
        roundedRectPath(cr, local, radius);
        cairo_clip(cr);
    }
    cairo_translate(cr, -s.bounds.x(), -s.bounds.y());
    pass.context.saveState();
    const_cast<View&>(view).draw(pass.context, s.bounds);
    pass.context.restoreState();
    for (auto& sub : view.subviews()) {
        drawView(*sub, pass, true);
    }
    cairo_restore(cr);

    if (s.borderWidth > 0 && !s.borderColor.isClear()) {
        cairo_save(cr);
        double bw = s.borderWidth;
        gfx::Rect inner = local.insetBy(bw / 2, bw / 2);
        roundedRectPath(cr, inner, std::max(0.0, radius - bw / 2));
        pass.context.saveState();
        pass.context.setStrokeColor(s.borderColor);
        pass.context.setLineWidth(bw);
        pass.context.strokePath();
        pass.context.restoreState();
        cairo_restore(cr);
    }
}

void paintImage(gfx::Context& context, const gfx::ImagePtr& image, const gfx::Rect& r, double alpha) {
    if (!image || alpha <= 0) {
        return;
    }
    context.saveState();
    context.setAlpha(alpha);
    if (alpha >= 1 && context.drawsOpaque() && isFrameSnapshot(image)) {
        // A frame's copy is opaque: its pixels replace what is under them, copied instead of
        // blended (a screen-sized image a turn's frame).
        context.setBlendMode(gfx::BlendMode::Copy);
    }
    context.drawImage(image, r);
    context.restoreState();
}

void paintPattern(cairo_t* cr, cairo_pattern_t* pattern, double dx, double dy, double alpha) {
    if (!pattern || alpha <= 0) {
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, dx, dy);
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// Where a transition's old image and new content lie at progress `p` in a view of w × h points,
// drawn at `scale` device pixels a point.
struct Slide {
    double ux = -1, uy = 0;  // the side new content comes from
    double outX = 0, outY = 0;
    double inX = 0, inY = 0;
};

Slide slideOf(const Transition& t, double w, double h, double p, double scale) {
    Slide slide;
    switch (t.subtype) {
        case TransitionSubtype::FromRight:
            slide.ux = 1, slide.uy = 0;
            break;
        case TransitionSubtype::FromLeft:
            slide.ux = -1, slide.uy = 0;
            break;
        case TransitionSubtype::FromTop:
            slide.ux = 0, slide.uy = -1;
            break;
        case TransitionSubtype::FromBottom:
            slide.ux = 0, slide.uy = 1;
            break;
        case TransitionSubtype::None:
            break;
    }
    // Sliding content moves by whole device pixels: at a fraction of a pixel every pixel of the
    // screen-sized images would be filtered, which costs many times a plain copy.
    const double k = scale > 0 ? scale : 1;
    auto snapped = [k](double v) { return std::round(v * k) / k; };
    slide.outX = snapped(-slide.ux * w * p), slide.outY = snapped(-slide.uy * h * p);
    slide.inX = snapped(slide.ux * w * (1 - p)), slide.inY = snapped(slide.uy * h * (1 - p));
    return slide;
}

void drawTransition(const View& view,
                    const Layer::State& s,
                    RenderPass& pass,
                    const Layer::ActiveTransition& at) {
    cairo_t* cr = pass.context.cairo();
    double w = s.bounds.width(), h = s.bounds.height();
    gfx::Rect local{0, 0, w, h};
    const Transition& t = *at.transition;
    // A reveal draws the new content in place, under the old image: no screen-sized group to
    // allocate, clear and composite on every frame.
    const bool inPlace = t.type == TransitionType::Reveal;
    double p = std::clamp(at.progress, 0.0, 1.0);
    const gfx::ImagePtr& from = t.m_fromImage;
    const Slide slide = slideOf(t, w, h, p, pass.context.scale());
    const double ux = slide.ux;
    const double outX = slide.outX, outY = slide.outY, inX = slide.inX, inY = slide.inY;
    // The new content is gathered only when some of it shows: a turn's first frame slides it in
    // from wholly outside the view, or fades it in from nothing.
    bool toShows = true;
    switch (t.type) {
        case TransitionType::Fade:
            toShows = p > 0;
            break;
        case TransitionType::MoveIn:
        case TransitionType::Push: {
            // The group holds what the clip lets through; moved by the offset, it shows only
            // where it meets the clip and the view's bounds.
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            const bool across = std::max(x0 + inX, std::max(0.0, x0)) < std::min(x1 + inX, std::min(w, x1));
            const bool down = std::max(y0 + inY, std::max(0.0, y0)) < std::min(y1 + inY, std::min(h, y1));
            toShows = across && down;
            break;
        }
        case TransitionType::FlipFromLeft:
        case TransitionType::FlipFromRight:
            toShows = p >= 0.5;
            break;
        case TransitionType::Reveal:
            break;
    }
    cairo_pattern_t* to = nullptr;
    if (!inPlace) {
        if (toShows) {
            cairo_push_group(cr);
            drawContent(view, s, pass);
            to = cairo_pop_group(cr);
        } else {
            placeSubviews(view, s, pass);
        }
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    switch (t.type) {
        case TransitionType::Fade:
            paintImage(pass.context, from, local, 1 - p);
            paintPattern(cr, to, 0, 0, p);
            break;
        case TransitionType::MoveIn:
            paintImage(pass.context, from, local, 1);
            paintPattern(cr, to, inX, inY, 1);
            break;
        case TransitionType::Push:
            paintImage(pass.context, from, local.offsetBy(outX, outY), 1);
            paintPattern(cr, to, inX, inY, 1);
            break;
        case TransitionType::Reveal: {
            // An old image taken from a frame is opaque (a frame starts black): under it the new
            // content cannot show, so only the part the old image has uncovered is drawn.
            const bool opaqueFrom = isFrameSnapshot(from);
            cairo_save(cr);
            if (opaqueFrom) {
                if (ux != 0) {
                    cairo_rectangle(cr, outX < 0 ? w + outX : 0, 0, std::abs(outX), h);
                } else {
                    cairo_rectangle(cr, 0, outY < 0 ? h + outY : 0, w, std::abs(outY));
                }
                cairo_clip(cr);
            }
            if (clipIsEmpty(cr)) {
                placeSubviews(view, s, pass);
            } else {
                drawContent(view, s, pass);
            }
            cairo_restore(cr);
            paintImage(pass.context, from, local.offsetBy(outX, outY), 1);
            break;
        }
        case TransitionType::FlipFromLeft:
        case TransitionType::FlipFromRight: {
            // A flat flip: the old content narrows to the middle, then the new one widens from it.
            double k = p < 0.5 ? 1 - 2 * p : 2 * p - 1;
            cairo_translate(cr, w / 2, 0);
            cairo_scale(cr, std::max(k, 1e-4), 1);
            cairo_translate(cr, -w / 2, 0);
            if (p < 0.5) {
                paintImage(pass.context, from, local, 1);
            } else {
                paintPattern(cr, to, 0, 0, 1);
            }
            break;
        }
    }
    cairo_restore(cr);
    if (to) {
        cairo_pattern_destroy(to);
    }
}

// The old image of the view's transition when that image is all the view shows at `now`, drawn at
// `scale`: a copy of a frame (opaque) of the view's size in whole pixels, not moved yet, with the
// new content not yet in sight.
gfx::ImagePtr unmovedOldImage(const View& view, double now, double scale) {
    if (view.isHidden()) {
        return nullptr;
    }
    const Layer::State s = view.layer().presentationState(now);
    const auto at = view.layer().activeTransition(now);
    if (s.opacity < 1 || !at) {
        return nullptr;
    }
    const Transition& t = *at->transition;
    const gfx::ImagePtr& from = t.m_fromImage;
    const double w = s.bounds.width(), h = s.bounds.height();
    if (!isFrameSnapshot(from) || from->scale() != scale || from->pixelWidth() != w * scale ||
        from->pixelHeight() != h * scale) {
        return nullptr;
    }
    const Slide slide = slideOf(t, w, h, std::clamp(at->progress, 0.0, 1.0), scale);
    const bool oldInPlace = slide.outX == 0 && slide.outY == 0;
    const bool newOutOfSight = std::abs(slide.inX) >= w || std::abs(slide.inY) >= h;
    switch (t.type) {
        case TransitionType::Reveal:
            return oldInPlace ? from : nullptr;
        case TransitionType::MoveIn:
            return newOutOfSight ? from : nullptr;
        case TransitionType::Push:
            return oldInPlace && newOutOfSight ? from : nullptr;
        case TransitionType::Fade:
        case TransitionType::FlipFromLeft:
        case TransitionType::FlipFromRight:
            break;
    }
    return nullptr;
}

void drawShadow(cairo_t* cr, const View& view, const Layer::State& s) {
    const Layer& layer = view.layer();
    gfx::Color c = layer.shadowColor();
    double radius = layer.shadowRadius();
    gfx::Size off = layer.shadowOffset();
    gfx::Rect local{0, 0, s.bounds.width(), s.bounds.height()};
    // A soft edge made of a few widening translucent outlines (Cairo has no blur).
    int steps = std::max(1, static_cast<int>(std::ceil(radius)));
    double alpha = c.alpha * s.shadowOpacity / steps;
    for (int i = steps; i >= 1; --i) {
        double grow = radius * i / steps;
        roundedRectPath(cr, local.offsetBy(off.width, off.height).insetBy(-grow / 2, -grow / 2),
                        s.cornerRadius + grow / 2);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha);
        cairo_fill(cr);
    }
}

// Where in the window (points) the view's painting may reach, drawn under the current matrix: its
// frame with its shadow and the edge of its ink.
gfx::Rect paintedRect(cairo_t* cr, const Layer& layer, const Layer::State& s, double deviceScale) {
    double reach = kInkMargin;
    if (s.shadowOpacity > 0) {
        reach += layer.shadowRadius() +
                 std::max(std::abs(layer.shadowOffset().width), std::abs(layer.shadowOffset().height));
    }
    double xs[4] = {-reach, s.bounds.width() + reach, -reach, s.bounds.width() + reach};
    double ys[4] = {-reach, -reach, s.bounds.height() + reach, s.bounds.height() + reach};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
    }
    const double k = deviceScale > 0 ? deviceScale : 1;
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    return {x0 / k, y0 / k, (x1 - x0) / k, (y1 - y0) / k};
}

void drawPositioned(const View& view, const Layer::State& s, RenderPass& pass);

void drawView(const View& view, RenderPass& pass, bool positioned) {
    if (view.isHidden() || isLeftOut(view)) {
        return;
    }
    const Layer& layer = view.layer();
    Layer::State s = layer.presentationState(pass.now);
    if (s.opacity <= 0.001) {
        return;
    }
    cairo_t* cr = pass.context.cairo();
    cairo_save(cr);
    if (positioned) {
        cairo_translate(cr, s.position.x, s.position.y);
        if (!s.transform.isIdentity()) {
            cairo_matrix_t m;
            cairo_matrix_init(&m, s.transform.a, s.transform.b, s.transform.c, s.transform.d, s.transform.tx,
                              s.transform.ty);
            cairo_transform(cr, &m);
        }
        cairo_translate(cr, -s.bounds.width() / 2, -s.bounds.height() / 2);
    }
    if (pass.recordFrame) {
        double x0 = 0, y0 = 0, x1 = s.bounds.width(), y1 = s.bounds.height();
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        double k = pass.deviceScale;
        auto& record = const_cast<Layer&>(layer).m_lastDrawn;
        record.frame = pass.recordFrame;
        record.windowRect = gfx::Rect{std::min(x0, x1) / k, std::min(y0, y1) / k, std::abs(x1 - x0) / k,
                                      std::abs(y1 - y0) / k};
        framePaints.push_back(paintedRect(cr, layer, s, k));
    }
    drawPositioned(view, s, pass);
    if (pass.recordFrame) {
        auto& record = const_cast<Layer&>(layer).m_lastDrawn;
        record.paintedAfter = framePaints.size();
        // The border goes on top of the subviews.
        if (s.borderWidth > 0) {
            framePaints.push_back(paintedRect(cr, layer, s, pass.deviceScale));
        }
    }
    cairo_restore(cr);
}

// The view at its place in the context (the matrix set to its frame).
void drawPositioned(const View& view, const Layer::State& s, RenderPass& pass) {
    const Layer& layer = view.layer();
    cairo_t* cr = pass.context.cairo();
    // Skip subtrees entirely outside the clip.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    bool offClip = layer.masksToBounds() &&
                   (cx1 <= 0 || cy1 <= 0 || cx0 >= s.bounds.width() || cy0 >= s.bounds.height());
    if (offClip) {
        return;
    }
    if (pass.placing || cx0 >= cx1 || cy0 >= cy1) {
        placeSubviews(view, s, pass);
        return;
    }

    auto transition = layer.activeTransition(pass.now);
    if (s.shadowOpacity > 0) {
        drawShadow(cr, view, s);
    }
    // Only a translucent view needs its drawing gathered first: a transition draws over what is
    // below it like any other content (a screen-sized group a frame costs its memory's pages).
    bool group = s.opacity < 1;
    if (group) {
        cairo_push_group(cr);
    }
    if (transition) {
        drawTransition(view, s, pass, *transition);
    } else {
        drawContent(view, s, pass);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, s.opacity);
    }
}

// The status bar's texts (the clock, the carrier) as last laid out: every frame draws them, and
// they change once a minute or with the bar's style.
const TextLayout& statusText(int slot, const std::string& text, const TextStyle& style, double width) {
    struct Laid {
        std::string text;
        gfx::Font font;
        gfx::Color color;
        double width = 0;
        std::unique_ptr<TextLayout> layout;
    };
    // Kept for the process, as the text layer's own caches are: never torn down after them.
    static Laid* const laid = new Laid[2];
    Laid& last = laid[slot];
    if (!last.layout || last.text != text || !(last.font == style.font) || !(last.color == style.color) ||
        last.width != width) {
        last = Laid{text, style.font, style.color, width, std::make_unique<TextLayout>(text, style, width)};
    }
    return *last.layout;
}

}  // namespace

void Renderer::renderViewWithout(const View& view, const View& left, gfx::Context& context) {
    leftOut.push_back(&left);
    renderView(view, context);
    leftOut.pop_back();
}

namespace {

// The view with its bounds' top-left at the origin; position and transform are left out, as
// renderInContext does.
void drawAtOrigin(const View& view, RenderPass& pass) {
    gfx::Context& context = pass.context;
    if (view.isHidden()) {
        return;
    }
    Layer::State s = view.layer().presentationState(pass.now);
    if (s.opacity <= 0.001) {
        return;
    }
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    bool group = s.opacity < 1;
    if (group) {
        cairo_push_group(cr);
    }
    auto transition = view.layer().activeTransition(pass.now);
    if (transition) {
        drawTransition(view, s, pass, *transition);
    } else {
        drawContent(view, s, pass);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, s.opacity);
    }
    cairo_restore(cr);
}

}  // namespace

void Renderer::renderView(const View& view, gfx::Context& context, Origin origin) {
    RenderPass pass{context, ns::Clock::monotonic()};
    if (origin == Origin::InSuperview) {
        drawView(view, pass, true);
        return;
    }
    drawAtOrigin(view, pass);
}

gfx::ImagePtr Renderer::renderToImage(const View& view, double scale, bool opaque) {
    const_cast<View&>(view).layoutIfNeeded();
    if (scale <= 0) {
        scale = Screen::main().scale();
    }
    gfx::Size size = view.bounds().size;
    if (size.width <= 0 || size.height <= 0) {
        return gfx::Image::blank(1, 1, scale);
    }
    auto context = gfx::Context::bitmap(size, scale, opaque);
    renderView(view, *context, Origin::AtContextOrigin);
    return context->makeImage();
}

namespace {

// The status bar's two texts and where drawStatusBar() puts them.
struct StatusTexts {
    std::string clockText;
    std::string carrierText;
    const TextLayout& clock;
    gfx::Point clockAt;
    const TextLayout& carrier;
    gfx::Point carrierAt;
    gfx::Color color;
};

StatusTexts statusTexts(double width) {
    auto& app = Application::shared();
    gfx::Color color =
        app.statusBarStyle() == StatusBarStyle::LightContent ? gfx::Color::white() : gfx::Color::black();
    TextStyle style;
    style.font = gfx::Font::boldSystemFont(12);
    style.color = color;
    style.alignment = TextAlignment::Center;
    std::string clockText = ns::Date::format(ns::Clock::wall(), "HH:mm");
    const TextLayout& clock = statusText(0, clockText, style, width);
    TextStyle side = style;
    side.font = gfx::Font::systemFont(12);
    side.alignment = TextAlignment::Left;
    std::string carrierText = "\u25cf\u25cf\u25cf\u25cf\u25cb 墨页";
    const TextLayout& carrier = statusText(1, carrierText, side, 0);
    return {std::move(clockText),
            std::move(carrierText),
            clock,
            {0, (Screen::kStatusBarHeight - clock.size().height) / 2},
            carrier,
            {6, (Screen::kStatusBarHeight - carrier.size().height) / 2},
            color};
}

}  // namespace

std::vector<DrawnText> Renderer::statusBarTexts(double width) {
    if (Application::shared().isStatusBarHidden()) {
        return {};
    }
    const StatusTexts t = statusTexts(width);
    return {
        DrawnText{t.clockText, t.clock.inkRect().offsetBy(t.clockAt.x, t.clockAt.y), t.color, false},
        DrawnText{t.carrierText, t.carrier.inkRect().offsetBy(t.carrierAt.x, t.carrierAt.y), t.color, false}};
}

void Renderer::drawStatusBar(gfx::Context& context, double width) {
    if (Application::shared().isStatusBarHidden()) {
        return;
    }
    const StatusTexts t = statusTexts(width);
    t.clock.draw(context, t.clockAt);
    t.carrier.draw(context, t.carrierAt);
    const gfx::Color& color = t.color;
    // The battery: an outline with a full charge and its terminal.
    double bx = width - 6 - 25, by = 6.5;
    context.saveState();
    context.setStrokeColor(color);
    context.setFillColor(color);
    context.setLineWidth(1);
    context.strokeRect({bx, by, 22, 9});
    context.fillRect({bx + 2, by + 2, 18, 5});
    context.fillRect({bx + 22.5, by + 3, 1.5, 3});
    context.restoreState();
}

void Renderer::renderScreenInto(gfx::Context& context) {
    cairo_t* cr = context.cairo();
    RenderPass pass{context, ns::Clock::monotonic()};
    pass.recordFrame = ++lastFrame;
    pass.deviceScale = context.scale();
    framePaints.clear();
    const double width = Screen::main().bounds().width();
    const auto drawBar = [&] {
        if (!Application::shared().isStatusBarHidden()) {
            framePaints.push_back({0, 0, width, Screen::kStatusBarHeight});
        }
        drawStatusBar(context, width);
    };
    // The frame starts black where the first window leaves it showing (laid out first, to know
    // where its views will be).
    const auto& windows = Window::windows();
    std::optional<Cover> cover;
    if (!windows.empty() && context.drawsOpaque()) {
        windows.front()->layoutIfNeeded();
        cover = opaqueCover(*windows.front(), pass.now, pass.deviceScale > 0 ? pass.deviceScale : 1, 1);
    }
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_save(cr);
    if (clipOutCover(cr, {x0, y0, x1 - x0, y1 - y0}, cover)) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    // Windows at the status bar's level or above (a status-bar message) cover it.
    bool statusBarDrawn = false;
    for (Window* w : Window::windows()) {
        if (!statusBarDrawn && w->windowLevel() >= WindowLevelStatusBar) {
            drawBar();
            statusBarDrawn = true;
        }
        w->layoutIfNeeded();
        drawView(*w, pass, true);
        w->m_lastFrameNumber = lastFrame;
    }
    const MenuController& menu = MenuController::shared();
    if (menu.isMenuVisible() || !menu.menuItems().empty()) {
        framePaints.push_back(menu.menuFrame().insetBy(-kInkMargin, -kInkMargin));
    }
    menu.draw(context);
    if (!statusBarDrawn) {
        drawBar();
    }
}

gfx::ImagePtr Renderer::renderScreen(double scale) {
    if (scale <= 0) {
        scale = Screen::main().scale();
    }
    if (Display::commitPending()) {
        Display::commit();
    }
    gfx::Size size = Screen::main().bounds().size;
    // Frames are drawn into the surface of the last frame's image when nothing but the renderer
    // holds it any more, so that a steady run of frames allocates nothing: a new 4 MB surface per
    // frame costs page faults on every frame. An image still held elsewhere (a screenshot kept to
    // compare, or a copy sharing its pixels) is left as it was and the frame gets a new surface.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    if (!lastFrameImage || lastFrameImage.use_count() != 1 ||
        cairo_surface_get_reference_count(lastFrameImage->surface()) != 1 ||
        lastFrameImage->pixelWidth() != w || lastFrameImage->pixelHeight() != h ||
        lastFrameImage->scale() != scale) {
        lastFrameImage = gfx::Image::blank(w, h, scale);
    }
    if (!lastFrameImage) {
        return nullptr;
    }
    cairo_surface_t* surface = lastFrameImage->surface();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const unsigned long long changes = Display::changeCount();
    const bool animating = Layer::anyAnimations();
    {
        gfx::Context context(cr, size, scale);
        renderScreenInto(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    lastFrameImageNumber = lastFrame;
    frameSettled = !animating && Display::changeCount() == changes;
    frameChanges = changes;
    return lastFrameImage;
}

namespace {

// Whether the last frame shows the view as it stands, drawn as it is drawn alone: wholly inside the
// frame on whole device pixels at `scale`, painted opaquely all over, with nothing between it and
// the window that moves, fades or cuts it.
bool lastFrameShowsAlone(const View& view, double now, double scale) {
    const Layer::DrawnRecord& record = view.layer().m_lastDrawn;
    if (!frameSettled || !lastFrameImage || lastFrameImageNumber != lastFrame || lastFrame == 0 ||
        record.frame != lastFrame || frameChanges != Display::changeCount() || Layer::anyAnimations() ||
        lastFrameImage->scale() != scale) {
        return false;
    }
    const gfx::Rect& r = record.windowRect;
    const Layer::State s = view.layer().presentationState(now);
    const gfx::Rect frame{s.position.x - s.bounds.width() / 2, s.position.y - s.bounds.height() / 2,
                          s.bounds.width(), s.bounds.height()};
    const std::optional<Cover> cover = opaqueCover(view, now, scale, 1);
    if (!cover || !(cover->rect == frame)) {
        return false;
    }
    constexpr double kSlack = 1e-6;
    const double x0 = r.minX() * scale, y0 = r.minY() * scale, x1 = r.maxX() * scale, y1 = r.maxY() * scale;
    for (double v : {x0, y0, x1, y1}) {
        if (std::abs(v - std::round(v)) > kSlack) {
            return false;
        }
    }
    if (std::round(x1 - x0) != std::lround(s.bounds.width() * scale) ||
        std::round(y1 - y0) != std::lround(s.bounds.height() * scale) || x0 < -kSlack || y0 < -kSlack ||
        x1 > lastFrameImage->pixelWidth() + kSlack || y1 > lastFrameImage->pixelHeight() + kSlack) {
        return false;
    }
    for (const View* above = view.superview(); above; above = above->superview()) {
        const Layer& layer = above->layer();
        const Layer::State a = layer.presentationState(now);
        if (a.opacity < 1 || !a.transform.isIdentity() || layer.activeTransition(now)) {
            return false;
        }
        if (layer.masksToBounds() && (a.cornerRadius > 0 || layer.m_lastDrawn.frame != lastFrame ||
                                      !(layer.m_lastDrawn.windowRect.intersection(r) == r))) {
            return false;
        }
    }
    return true;
}

// The view's snapshot made from the last frame when that frame shows it as it stands (see
// lastFrameShowsAlone()): the frame's pixels, and the view drawn again where something was painted
// over it (the status bar, views above it), clipped to whole device pixels there. False when the
// frame cannot stand in, or when so much lay over the view that drawing it whole costs no more.
bool snapshotFromLastFrame(const View& view, double now, double scale, gfx::Image& image) {
    if (!lastFrameShowsAlone(view, now, scale)) {
        return false;
    }
    const Layer::DrawnRecord& record = view.layer().m_lastDrawn;
    const gfx::Rect& r = record.windowRect;
    std::vector<gfx::Rect> over;
    double overArea = 0;
    for (std::size_t i = record.paintedAfter; i < framePaints.size(); ++i) {
        const gfx::Rect part = framePaints[i].intersection(r);
        if (!part.isEmpty()) {
            over.push_back(part.offsetBy(-r.x(), -r.y()));
            overArea += part.width() * part.height();
        }
    }
    if (overArea > r.width() * r.height() / 2) {
        return false;
    }
    cairo_t* cr = cairo_create(image.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, lastFrameImage->surface(), -std::round(r.x() * scale),
                             -std::round(r.y() * scale));
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (!over.empty()) {
        // Whole device pixels: a pixel the clip cut would blend the drawing with the copy.
        cairo_new_path(cr);
        for (const gfx::Rect& o : over) {
            const double ox0 = std::floor(o.minX() * scale), oy0 = std::floor(o.minY() * scale);
            cairo_rectangle(cr, ox0, oy0, std::ceil(o.maxX() * scale) - ox0,
                            std::ceil(o.maxY() * scale) - oy0);
        }
        cairo_clip(cr);
        cairo_scale(cr, scale, scale);
        gfx::Context context(cr, view.bounds().size, scale);
        RenderPass pass{context, now};
        drawAtOrigin(view, pass);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image.surface());
    return true;
}

}  // namespace

gfx::ImagePtr Renderer::snapshot(const View& view) {
    const_cast<View&>(view).layoutIfNeeded();
    // At the scale frames are drawn at, so that the image moves over them pixel for pixel.
    const double scale = lastFrameImage ? lastFrameImage->scale() : Screen::main().scale();
    const double now = ns::Clock::monotonic();
    // A view still showing nothing but the old image of a transition that has not moved yet (a
    // turn taken as the last one starts) looks exactly like that image: it is handed out again.
    if (gfx::ImagePtr shown = unmovedOldImage(view, now, scale)) {
        return shown;
    }
    const gfx::Size size = view.bounds().size;
    const int pw = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    const int ph = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    auto image = snapshotImage(pw, ph, scale);
    if (!image) {
        return nullptr;
    }
    // A view the last frame shows as it stands costs a copy, and a drawing only where something lay
    // over it: a turn from rest would otherwise draw the whole page twice.
    if (snapshotFromLastFrame(view, now, scale, *image)) {
        return image;
    }
    cairo_t* cr = cairo_create(image->surface());
    cairo_scale(cr, scale, scale);
    // Black first, as a frame starts: the image is opaque like a frame's copy, whatever it held.
    // Pixels the view paints over opaquely (a page, or a page under a turn's old image) need none.
    std::optional<Cover> cover = opaqueCover(view, now, scale, 1);
    if (cover) {
        const Layer::State s = view.layer().presentationState(now);
        cover->rect = cover->rect.offsetBy(-(s.position.x - s.bounds.width() / 2),
                                           -(s.position.y - s.bounds.height() / 2));
    }
    cairo_save(cr);
    if (clipOutCover(cr, {0, 0, size.width, size.height}, cover)) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    {
        gfx::Context context(cr, size, scale);
        RenderPass pass{context, now};
        drawAtOrigin(view, pass);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

gfx::ImagePtr Renderer::lastDrawnImage(const Layer& layer) {
    if (!lastFrameImage || lastFrameImageNumber != lastFrame || layer.m_lastDrawn.frame != lastFrame ||
        lastFrame == 0) {
        return nullptr;
    }
    gfx::Rect r = layer.m_lastDrawn.windowRect;
    double k = lastFrameImage->scale();
    int pw = std::max(1, static_cast<int>(std::lround(r.width() * k)));
    int ph = std::max(1, static_cast<int>(std::lround(r.height() * k)));
    auto image = snapshotImage(pw, ph, k);
    if (!image) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(image->surface());
    // Every pixel is replaced, so a reused image needs no clearing first.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, lastFrameImage->surface(), -r.x() * k, -r.y() * k);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

unsigned long long Renderer::frameNumber() {
    return lastFrame;
}

}  // namespace ui

#include "platform/gfx/Context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
        case BlendMode::Normal:
            return CAIRO_OPERATOR_OVER;
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case BlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case BlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case BlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case BlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case BlendMode::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case BlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case BlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
    }
    return CAIRO_OPERATOR_OVER;
}

// One horizontal or vertical box-blur pass over premultiplied ARGB32 words (all four channels).
void boxPass(uint32_t* data,
             int length,
             int count,
             int step,
             int lineStep,
             int radius,
             std::vector<uint32_t>& tmp) {
    if (radius <= 0)
        return;
    tmp.resize(static_cast<size_t>(length));
    int window = 2 * radius + 1;
    for (int line = 0; line < count; ++line) {
        uint32_t* base = data + static_cast<ptrdiff_t>(line) * lineStep;
        for (int i = 0; i < length; ++i)
            tmp[i] = base[static_cast<ptrdiff_t>(i) * step];
        uint32_t sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            uint32_t p = tmp[i];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * static_cast<int>((p >> (c * 8)) & 0xFF);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= (std::min<uint32_t>(255, (sum[c] + window / 2) / window)) << (c * 8);
            base[static_cast<ptrdiff_t>(i) * step] = out;
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

// Three box passes in each direction approximate a Gaussian of the given standard deviation in pixels.
void gaussianApprox(cairo_surface_t* surface, double sigmaPixels) {
    if (sigmaPixels < 0.5)
        return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // The box size that three passes need for this sigma (as the W3C filter effects describe).
    int d = static_cast<int>(std::floor(sigmaPixels * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    int radius = std::max(1, d / 2);
    std::vector<uint32_t> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, w, h, 1, stride, radius, tmp);
        boxPass(data, h, w, stride, 1, radius, tmp);
    }
    cairo_surface_mark_dirty(surface);
}

int deviceWidth(cairo_t* cr, Size size, double scale) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE)
        return cairo_image_surface_get_width(target);
    return static_cast<int>(std::ceil(size.width * scale));
}

int deviceHeight(cairo_t* cr, Size size, double scale) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE)
        return cairo_image_surface_get_height(target);
    return static_cast<int>(std::ceil(size.height * scale));
}

}  // namespace

std::unique_ptr<Context> Context::bitmap(Size size, double scale, bool opaque) {
    if (scale <= 0)
        scale = 1;
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    auto ctx = std::make_unique<Context>(cr, size, scale);
    ctx->owned_ = true;
    return ctx;
}

Context::Context(cairo_t* cr, Size size, double scale)
    : cr_(cr), size_(size), scale_(scale > 0 ? scale : 1) {}

Context::~Context() {
    if (owned_)
        cairo_destroy(cr_);
}

ImagePtr Context::makeImage() const {
    cairo_surface_t* target = cairo_get_target(cr_);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    cairo_surface_flush(target);
    int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(copy);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, target, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    return Image::adopt(copy, scale_);
}

void Context::saveState() {
    cairo_save(cr_);
    stack_.push_back(state_);
}

void Context::restoreState() {
    if (stack_.empty())
        return;
    cairo_restore(cr_);
    state_ = std::move(stack_.back());
    stack_.pop_back();
}

void Context::translate(double dx, double dy) {
    cairo_translate(cr_, dx, dy);
}

void Context::scaleBy(double sx, double sy) {
    cairo_scale(cr_, sx, sy);
}

void Context::rotate(double radians) {
    cairo_rotate(cr_, radians);
}

void Context::concat(const AffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

AffineTransform Context::transform() const {
    // In points: the device scale of the bitmap is not part of the user transform.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void Context::setFillColor(const Color& color) {
    state_.fill = color;
}

void Context::setStrokeColor(const Color& color) {
    state_.stroke = color;
}

void Context::setLineWidth(double width) {
    cairo_set_line_width(cr_, width);
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void Context::setLineDash(double phase, std::vector<double> lengths) {
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    state_.alpha = std::clamp(alpha, 0.0, 1.0);
}

void Context::setBlendMode(BlendMode mode) {
    state_.blend = mode;
}

void Context::setShadow(Size offset, double blur, const Color& color) {
    if (blur <= 0 && color.alpha <= 0) {
        state_.shadow.reset();
        return;
    }
    state_.shadow = Shadow{offset, blur, color};
}

void Context::clearShadow() {
    state_.shadow.reset();
}

void Context::setAntialias(bool on) {
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::beginPath() {
    cairo_new_path(cr_);
}

void Context::moveTo(Point p) {
    cairo_move_to(cr_, p.x, p.y);
}

void Context::lineTo(Point p) {
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, p.x, p.y);
    else
        cairo_line_to(cr_, p.x, p.y);
}

void Context::curveTo(Point c1, Point c2, Point end) {
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Context::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // In a y-down space a "clockwise" arc on screen runs towards increasing angles.
    if (clockwise)
        cairo_arc(cr_, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(cr_, center.x, center.y, radius, startAngle, endAngle);
}

void Context::addRect(const Rect& r) {
    cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
}

void Context::addRoundedRect(const Rect& rect, double radius) {
    Rect r = rect.standardized();
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        addRect(r);
        return;
    }
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void Context::addEllipse(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_restore(cr_);
}

void Context::closePath() {
    cairo_close_path(cr_);
}

bool Context::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(cr_);
    bool empty = path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

void Context::applySource(const Color& color) {
    if (color.pattern && color.pattern->surface()) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(color.pattern->surface());
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, color.pattern->scale(), color.pattern->scale());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
}

void Context::withShadow(const std::function<void()>& paint) {
    bool needsGroup = state_.shadow || state_.mask || state_.alpha < 1;
    if (!needsGroup) {
        cairo_set_operator(cr_, cairoOperator(state_.blend));
        paint();
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        return;
    }
    // Draw into a device-sized layer first so the shadow, the mask and the alpha apply to the
    // drawing as a whole.
    int w = deviceWidth(cr_, size_, scale_), h = deviceHeight(cr_, size_, scale_);
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    paint();
    cairo_pattern_t* content = cairo_pop_group(cr_);

    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    {
        cairo_t* t = cairo_create(layer);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_set_matrix(t, &m);
        cairo_set_source(t, content);
        cairo_paint(t);
        cairo_destroy(t);
    }
    cairo_pattern_destroy(content);

    auto composite = [&](cairo_surface_t* s, double dx, double dy) {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, cairoOperator(state_.blend));
        cairo_set_source_surface(cr_, s, dx, dy);
        if (state_.mask) {
            // Alpha and mask together: paint the source through the mask into a group first.
            cairo_push_group(cr_);
            cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
            cairo_set_source_surface(cr_, s, dx, dy);
            cairo_mask_surface(cr_, state_.mask->surface(), 0, 0);
            cairo_pop_group_to_source(cr_);
            cairo_set_operator(cr_, cairoOperator(state_.blend));
        }
        cairo_paint_with_alpha(cr_, state_.alpha);
        cairo_restore(cr_);
    };

    if (state_.shadow) {
        const Shadow& sh = *state_.shadow;
        cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* t = cairo_create(shadow);
        cairo_set_source_rgba(t, sh.color.red, sh.color.green, sh.color.blue, sh.color.alpha);
        cairo_mask_surface(t, layer, 0, 0);
        cairo_destroy(t);
        gaussianApprox(shadow, sh.blur * scale_ / 2);
        composite(shadow, sh.offset.width * scale_, sh.offset.height * scale_);
        cairo_surface_destroy(shadow);
    }
    composite(layer, 0, 0);
    cairo_surface_destroy(layer);
}

void Context::fillPath(bool evenOdd) {
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    withShadow([&] {
        applySource(state_.fill);
        cairo_fill_preserve(cr_);
    });
    cairo_new_path(cr_);
}

void Context::strokePath() {
    withShadow([&] {
        applySource(state_.stroke);
        cairo_stroke_preserve(cr_);
    });
    cairo_new_path(cr_);
}

void Context::fillRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    fillPath();
}

void Context::fillRects(const std::vector<Rect>& rects) {
    cairo_new_path(cr_);
    for (const auto& r : rects)
        addRect(r);
    fillPath();
}

void Context::strokeRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    strokePath();
}

void Context::fillEllipse(const Rect& r) {
    cairo_new_path(cr_);
    addEllipse(r);
    fillPath();
}

void Context::strokeEllipse(const Rect& r) {
    cairo_new_path(cr_);
    addEllipse(r);
    strokePath();
}

void Context::fill() {
    cairo_new_path(cr_);
    withShadow([&] {
        applySource(state_.fill);
        cairo_paint(cr_);
    });
}

void Context::clearRect(const Rect& r) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(r);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Context::clip(bool evenOdd) {
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

void Context::clipToRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    cairo_clip(cr_);
}

void Context::clipToMask(const Rect& r, const ImagePtr& mask) {
    if (!mask)
        return;
    int w = deviceWidth(cr_, size_, scale_), h = deviceHeight(cr_, size_, scale_);
    // The mask is kept as a device-sized alpha layer so that it stays put when the transform
    // changes afterwards, as a clip does.
    auto layer = Image::blank(w, h, scale_);
    if (!layer)
        return;
    cairo_t* t = cairo_create(layer->surface());
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_set_matrix(t, &m);
    cairo_translate(t, r.x(), r.y());
    cairo_scale(t, r.width() / mask->pixelWidth(), r.height() / mask->pixelHeight());
    cairo_set_source_surface(t, mask->surface(), 0, 0);
    cairo_paint(t);
    if (state_.mask) {
        // Intersect with the mask already in force.
        cairo_identity_matrix(t);
        cairo_set_operator(t, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(t, state_.mask->surface(), 0, 0);
        cairo_paint(t);
    }
    cairo_destroy(t);
    cairo_surface_mark_dirty(layer->surface());
    state_.mask = layer;
}

Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Context::drawImageRaw(const ImagePtr& image, const Rect& r) {
    const EdgeInsets& caps = image->capInsets();
    Size isz = image->size();
    bool stretchCaps = (caps.left > 0 || caps.right > 0 || caps.top > 0 || caps.bottom > 0) &&
                       caps.left + caps.right <= isz.width && caps.top + caps.bottom <= isz.height;
    auto patch = [&](Rect src, Rect dst) {
        if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
            return;
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_clip(cr_);
        // A sub-surface of the patch's own pixels, so that filtering at its edges repeats the
        // patch's border instead of blending in the neighbouring patch.
        double s = image->scale();
        int px = static_cast<int>(std::lround(src.x() * s)), py = static_cast<int>(std::lround(src.y() * s));
        int pw = std::max(1, static_cast<int>(std::lround(src.maxX() * s)) - px);
        int ph = std::max(1, static_cast<int>(std::lround(src.maxY() * s)) - py);
        cairo_surface_t* sub = cairo_surface_create_for_rectangle(image->surface(), px, py, pw, ph);
        cairo_translate(cr_, dst.x(), dst.y());
        cairo_scale(cr_, dst.width() / pw, dst.height() / ph);
        cairo_set_source_surface(cr_, sub, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        cairo_paint(cr_);
        cairo_surface_destroy(sub);
        cairo_restore(cr_);
    };
    if (!stretchCaps) {
        patch({0, 0, isz.width, isz.height}, r);
        return;
    }
    double sxs[4] = {0, caps.left, isz.width - caps.right, isz.width};
    double sys[4] = {0, caps.top, isz.height - caps.bottom, isz.height};
    double dxs[4] = {r.x(), r.x() + caps.left, r.maxX() - caps.right, r.maxX()};
    double dys[4] = {r.y(), r.y() + caps.top, r.maxY() - caps.bottom, r.maxY()};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            patch({sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]},
                  {dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]});
        }
    }
}

void Context::drawImage(const ImagePtr& image, const Rect& r) {
    if (!image || r.width() <= 0 || r.height() <= 0)
        return;
    withShadow([&] { drawImageRaw(image, r); });
}

void Context::drawTiledImage(const ImagePtr& image, const Rect& r) {
    if (!image)
        return;
    cairo_new_path(cr_);
    addRect(r);
    withShadow([&] {
        applySource(Color::withPatternImage(image));
        cairo_fill_preserve(cr_);
    });
    cairo_new_path(cr_);
}

ImagePtr blurImage(const ImagePtr& image, double radius, const Color& tint, double saturation) {
    if (!image)
        return nullptr;
    auto out = Image::blank(image->pixelWidth(), image->pixelHeight(), image->scale());
    if (!out)
        return nullptr;
    cairo_t* t = cairo_create(out->surface());
    cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(t, image->surface(), 0, 0);
    cairo_paint(t);
    cairo_destroy(t);
    gaussianApprox(out->surface(), radius * image->scale());

    if (std::abs(saturation - 1) > 1e-6) {
        cairo_surface_t* s = out->surface();
        cairo_surface_flush(s);
        int w = out->pixelWidth(), h = out->pixelHeight(), stride = cairo_image_surface_get_stride(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        // Saturation matrix with Rec. 709 luma weights, applied to premultiplied values (the
        // matrix is linear, so premultiplication commutes with it; results clamp to alpha).
        double s_ = saturation;
        double m[3][3] = {{0.0722 + 0.9278 * s_, 0.0722 - 0.0722 * s_, 0.0722 - 0.0722 * s_},
                          {0.7152 - 0.7152 * s_, 0.7152 + 0.2848 * s_, 0.7152 - 0.7152 * s_},
                          {0.2126 - 0.2126 * s_, 0.2126 - 0.2126 * s_, 0.2126 + 0.7873 * s_}};
        for (int y = 0; y < h; ++y) {
            auto* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                uint32_t p = px[x];
                double a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Rows of m give the contribution of b, g, r to (b', g', r').
                double nb = b * m[0][0] + g * m[1][0] + r * m[2][0];
                double ng = b * m[0][1] + g * m[1][1] + r * m[2][1];
                double nr = b * m[0][2] + g * m[1][2] + r * m[2][2];
                auto c = [a](double v) {
                    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, static_cast<long>(a)));
                };
                px[x] = (static_cast<uint32_t>(a) << 24) | (c(nr) << 16) | (c(ng) << 8) | c(nb);
            }
        }
        cairo_surface_mark_dirty(s);
    }
    if (tint.alpha > 0) {
        cairo_t* c = cairo_create(out->surface());
        cairo_set_source_rgba(c, tint.red, tint.green, tint.blue, tint.alpha);
        cairo_paint(c);
        cairo_destroy(c);
    }
    return out;
}

}  // namespace gfx

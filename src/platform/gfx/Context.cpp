#include "platform/gfx/Context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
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

// The box blur keeps the four 8-bit channels of a pixel in the four 16-bit lanes of one 64-bit word,
// so a window's sums move with one addition and one subtraction a step. A lane holds at most
// 255 × window, which fits while the window is at most 257 pixels wide.
constexpr int kMaxPackedWindow = 257;

inline uint64_t spread(uint32_t p) {
    uint64_t v = p;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    return v;
}

// The window's average per channel, rounded, from a table of sum → value.
inline uint32_t average(uint64_t sums, const std::vector<uint8_t>& divide) {
    return static_cast<uint32_t>(divide[sums & 0xFFFF]) |
           (static_cast<uint32_t>(divide[(sums >> 16) & 0xFFFF]) << 8) |
           (static_cast<uint32_t>(divide[(sums >> 32) & 0xFFFF]) << 16) |
           (static_cast<uint32_t>(divide[(sums >> 48) & 0xFFFF]) << 24);
}

// One box pass along each row: every pixel becomes the average of the 2 × radius + 1 pixels around
// it, those outside the row counting as transparent black.
void boxPassRows(uint32_t* data,
                 int w,
                 int h,
                 int stride,
                 int radius,
                 const std::vector<uint8_t>& divide,
                 std::vector<uint32_t>& tmp) {
    tmp.resize(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        uint32_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        std::memcpy(tmp.data(), row, static_cast<size_t>(w) * sizeof(uint32_t));
        uint64_t sums = 0;
        for (int i = 0; i <= radius && i < w; ++i) {
            sums += spread(tmp[static_cast<size_t>(i)]);
        }
        for (int x = 0; x < w; ++x) {
            row[x] = average(sums, divide);
            if (x - radius >= 0) {
                sums -= spread(tmp[static_cast<size_t>(x - radius)]);
            }
            if (x + radius + 1 < w) {
                sums += spread(tmp[static_cast<size_t>(x + radius + 1)]);
            }
        }
    }
}

// The same along each column, all columns at once so that memory is read row after row.
void boxPassColumns(uint32_t* data,
                    int w,
                    int h,
                    int stride,
                    int radius,
                    const std::vector<uint8_t>& divide,
                    std::vector<uint32_t>& source,
                    std::vector<uint64_t>& sums) {
    source.assign(data, data + static_cast<ptrdiff_t>(h) * stride);
    sums.assign(static_cast<size_t>(w), 0);
    auto addRow = [&](int y, bool subtract) {
        const uint32_t* row = source.data() + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (subtract) {
                sums[static_cast<size_t>(x)] -= spread(row[x]);
            } else {
                sums[static_cast<size_t>(x)] += spread(row[x]);
            }
        }
    };
    for (int i = 0; i <= radius && i < h; ++i) {
        addRow(i, false);
    }
    for (int y = 0; y < h; ++y) {
        uint32_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            row[x] = average(sums[static_cast<size_t>(x)], divide);
        }
        if (y - radius >= 0) {
            addRow(y - radius, true);
        }
        if (y + radius + 1 < h) {
            addRow(y + radius + 1, false);
        }
    }
}

// Three box passes in each direction approximate a Gaussian of the given standard deviation in pixels.
void gaussianApprox(cairo_surface_t* surface, double sigmaPixels) {
    if (sigmaPixels < 0.5) {
        return;
    }
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // The box size that three passes need for this sigma (as the W3C filter effects describe).
    int d = static_cast<int>(std::floor(sigmaPixels * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    const int window = 2 * std::min(std::max(1, d / 2), (kMaxPackedWindow - 1) / 2) + 1;
    const int radius = window / 2;
    std::vector<uint8_t> divide(static_cast<size_t>(255 * window + 1));
    for (size_t sum = 0; sum < divide.size(); ++sum) {
        divide[sum] = static_cast<uint8_t>(std::min<size_t>(255, (sum + window / 2) / window));
    }
    // Kept from one blur to the next: fresh megabytes each time would cost a page fault per page.
    thread_local std::vector<uint32_t> tmp;
    thread_local std::vector<uint64_t> sums;
    for (int pass = 0; pass < 3; ++pass) {
        boxPassRows(data, w, h, stride, radius, divide, tmp);
        boxPassColumns(data, w, h, stride, radius, divide, tmp, sums);
    }
    cairo_surface_mark_dirty(surface);
}

int deviceWidth(cairo_t* cr, Size size, double scale) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        return cairo_image_surface_get_width(target);
    }
    return static_cast<int>(std::ceil(size.width * scale));
}

int deviceHeight(cairo_t* cr, Size size, double scale) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        return cairo_image_surface_get_height(target);
    }
    return static_cast<int>(std::ceil(size.height * scale));
}

// A box of device pixels, as the drawing with an identity matrix addresses them.
struct DeviceBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    DeviceBox intersected(const DeviceBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    DeviceBox united(const DeviceBox& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    DeviceBox outset(int d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    DeviceBox offset(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
};

DeviceBox outwards(double x0, double y0, double x1, double y1) {
    auto lo = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1e8, 1e8))); };
    auto hi = [](double v) { return static_cast<int>(std::ceil(std::clamp(v, -1e8, 1e8))); };
    return {lo(x0), lo(y0), hi(x1), hi(y1)};
}

// Where drawing can land at all: the clip's extents in device pixels, within the surface.
DeviceBox drawableBox(cairo_t* cr, int w, int h) {
    double x0, y0, x1, y1;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_restore(cr);
    return outwards(x0, y0, x1, y1).intersected({0, 0, w, h});
}

// The device pixels a user-space rectangle touches under the matrix.
DeviceBox deviceBoxOf(const cairo_matrix_t& m, const Rect& r) {
    double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    }
    return outwards(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                    *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
}

// What filling or stroking the current path covers, in user space.
Rect pathExtents(cairo_t* cr, bool stroke) {
    double x0, y0, x1, y1;
    if (stroke) {
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    } else {
        cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Images drawn at another size than their pixels', resampled once and kept: Cairo's good filter
// weighs several source pixels for every pixel it draws smaller (a shelf's covers cost hundreds of
// instructions a pixel, at every frame). An entry is found again by the image's pixels, not only
// by its surface, so a surface drawn into again is never shown as it was.
//
// The source surface is only a key: holding a reference would keep every decoded cover alive
// outside the cache's budget and keep its owner from reusing it. Its entries go when it is
// destroyed (a mark on the surface calls forget()), so a new surface at the same address never
// finds them.
class ResampledImages {
public:
    // A reference to the image's pixels resampled to w × h, or nullptr when it would be too large.
    cairo_surface_t* find(cairo_surface_t* source, int w, int h) {
        if (static_cast<long long>(w) * h > kMaxPixels) {
            return nullptr;
        }
        const std::uint64_t hash = pixelHash(source);
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->source == source && it->hash == hash && it->w == w && it->h == h) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return cairo_surface_reference(it->resampled);
            }
        }
        cairo_surface_t* resampled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(resampled);
        cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(source),
                    static_cast<double>(h) / cairo_image_surface_get_height(source));
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Setting the mark again would call its destroy function, so it is set once a surface.
        if (!cairo_surface_get_user_data(source, &kSourceMark)) {
            cairo_surface_set_user_data(source, &kSourceMark, source, forgetSource);
        }
        m_entries.push_front({source, hash, w, h, resampled});
        m_pixels += static_cast<long long>(w) * h;
        while (m_pixels > kMaxPixels && m_entries.size() > 1) {
            Entry& last = m_entries.back();
            m_pixels -= static_cast<long long>(last.w) * last.h;
            cairo_surface_destroy(last.resampled);
            m_entries.pop_back();
        }
        return cairo_surface_reference(resampled);
    }

    // Drops the entries of a source surface that is being destroyed.
    void forget(const cairo_surface_t* source) {
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->source == source) {
                m_pixels -= static_cast<long long>(it->w) * it->h;
                cairo_surface_destroy(it->resampled);
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    static constexpr long long kMaxPixels = 4 << 20;  // 16 MB in all
    struct Entry {
        // Never dereferenced: compared with the surface drawn.
        const cairo_surface_t* source;
        std::uint64_t hash;
        int w, h;
        cairo_surface_t* resampled;
    };

    static std::uint64_t pixelHash(cairo_surface_t* surface) {
        cairo_surface_flush(surface);
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::uint64_t hash = 1469598103934665603ull ^ static_cast<std::uint64_t>(w) << 32 ^ h;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x + 8 <= w * 4; x += 8) {
                std::uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                hash = (hash ^ word) * 1099511628211ull;
            }
            if (w % 2 != 0) {
                std::uint32_t word;
                std::memcpy(&word, row + (w - 1) * 4, sizeof word);
                hash = (hash ^ word) * 1099511628211ull;
            }
        }
        return hash;
    }

    static inline const cairo_user_data_key_t kSourceMark{};
    static void forgetSource(void* source);

    std::mutex m_mutex;
    std::list<Entry> m_entries;
    long long m_pixels = 0;
};

ResampledImages& resampledImages() {
    static auto& images = *new ResampledImages;
    return images;
}

void ResampledImages::forgetSource(void* source) {
    resampledImages().forget(static_cast<const cairo_surface_t*>(source));
}

// The image resampled to the device pixels `r` covers, when `r` lies on whole device pixels under
// a plain scale and translation (the resampled pixels are then exactly those drawing it would
// make), it has another pixel size than the image, and the image is an ARGB32 image.
cairo_surface_t* resampledFor(cairo_t* cr, const Image& image, const Rect& r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) {
        return nullptr;
    }
    const double x0 = m.xx * r.minX() + m.x0, y0 = m.yy * r.minY() + m.y0;
    const double x1 = m.xx * r.maxX() + m.x0, y1 = m.yy * r.maxY() + m.y0;
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) {
        return nullptr;
    }
    const int w = static_cast<int>(std::lround(x1 - x0)), h = static_cast<int>(std::lround(y1 - y0));
    cairo_surface_t* source = image.surface();
    if (w <= 0 || h <= 0 || (w == image.pixelWidth() && h == image.pixelHeight()) ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    return resampledImages().find(source, w, h);
}

// An offscreen layer covering only `box`, addressed in device pixels like the surface it stands
// for: a layer of the whole surface would cost megabytes of fresh pages for a small drawing.
cairo_surface_t* layerSurface(const DeviceBox& box) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, box.x1 - box.x0),
                                                    std::max(1, box.y1 - box.y0));
    cairo_surface_set_device_offset(s, -box.x0, -box.y0);
    return s;
}

// How far, in pixels, gaussianApprox spreads a pixel: three passes of its box radius.
int blurReach(double sigmaPixels) {
    if (sigmaPixels < 0.5) {
        return 0;
    }
    int d = static_cast<int>(std::floor(sigmaPixels * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    const int window = 2 * std::min(std::max(1, d / 2), (kMaxPackedWindow - 1) / 2) + 1;
    return 3 * (window / 2) + 1;
}

}  // namespace

std::unique_ptr<Context> Context::bitmap(Size size, double scale, bool opaque) {
    if (scale <= 0) {
        scale = 1;
    }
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
    ctx->m_owned = true;
    return ctx;
}

Context::Context(cairo_t* cr, Size size, double scale)
    : m_cr(cr), m_size(size), m_scale(scale > 0 ? scale : 1) {}

Context::~Context() {
    if (m_owned) {
        cairo_destroy(m_cr);
    }
}

ImagePtr Context::makeImage() const {
    cairo_surface_t* target = cairo_get_target(m_cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return nullptr;
    }
    cairo_surface_flush(target);
    int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(copy);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(c, target, 0, 0);
    cairo_paint(c);
    cairo_destroy(c);
    return Image::adopt(copy, m_scale);
}

void Context::saveState() {
    cairo_save(m_cr);
    m_stack.push_back(m_state);
}

void Context::restoreState() {
    if (m_stack.empty()) {
        return;
    }
    cairo_restore(m_cr);
    m_state = std::move(m_stack.back());
    m_stack.pop_back();
}

void Context::translate(double dx, double dy) {
    cairo_translate(m_cr, dx, dy);
}

void Context::scaleBy(double sx, double sy) {
    cairo_scale(m_cr, sx, sy);
}

void Context::rotate(double radians) {
    cairo_rotate(m_cr, radians);
}

void Context::concat(const AffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(m_cr, &m);
}

AffineTransform Context::transform() const {
    // In points: the device scale of the bitmap is not part of the user transform.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return {m.xx / m_scale, m.yx / m_scale, m.xy / m_scale, m.yy / m_scale, m.x0 / m_scale, m.y0 / m_scale};
}

void Context::setFillColor(const Color& color) {
    m_state.fill = color;
}

void Context::setStrokeColor(const Color& color) {
    m_state.stroke = color;
}

void Context::setLineWidth(double width) {
    cairo_set_line_width(m_cr, width);
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(m_cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(m_cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void Context::setLineDash(double phase, std::vector<double> lengths) {
    cairo_set_dash(m_cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Context::setAlpha(double alpha) {
    m_state.alpha = std::clamp(alpha, 0.0, 1.0);
}

void Context::setBlendMode(BlendMode mode) {
    m_state.blend = mode;
}

void Context::setShadow(Size offset, double blur, const Color& color) {
    if (blur <= 0 && color.alpha <= 0) {
        m_state.shadow.reset();
        return;
    }
    m_state.shadow = Shadow{offset, blur, color};
}

void Context::clearShadow() {
    m_state.shadow.reset();
}

void Context::setAntialias(bool on) {
    cairo_set_antialias(m_cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::beginPath() {
    cairo_new_path(m_cr);
}

void Context::moveTo(Point p) {
    cairo_move_to(m_cr, p.x, p.y);
}

void Context::lineTo(Point p) {
    if (!cairo_has_current_point(m_cr)) {
        cairo_move_to(m_cr, p.x, p.y);
    } else {
        cairo_line_to(m_cr, p.x, p.y);
    }
}

void Context::curveTo(Point c1, Point c2, Point end) {
    cairo_curve_to(m_cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void Context::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // In a y-down space a "clockwise" arc on screen runs towards increasing angles.
    if (clockwise) {
        cairo_arc(m_cr, center.x, center.y, radius, startAngle, endAngle);
    } else {
        cairo_arc_negative(m_cr, center.x, center.y, radius, startAngle, endAngle);
    }
}

void Context::addRect(const Rect& r) {
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
}

void Context::addRoundedRect(const Rect& rect, double radius) {
    Rect r = rect.standardized();
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        addRect(r);
        return;
    }
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void Context::addEllipse(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    cairo_save(m_cr);
    cairo_translate(m_cr, r.midX(), r.midY());
    cairo_scale(m_cr, r.width() / 2, r.height() / 2);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(m_cr);
    cairo_restore(m_cr);
}

void Context::closePath() {
    cairo_close_path(m_cr);
}

bool Context::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(m_cr);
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
        cairo_set_source(m_cr, p);
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha);
}

void Context::withShadow(const std::function<void()>& paint, const std::optional<Rect>& inside) {
    bool needsGroup = m_state.shadow || m_state.mask || m_state.alpha < 1;
    if (!needsGroup) {
        cairo_set_operator(m_cr, cairoOperator(m_state.blend));
        paint();
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
        return;
    }
    // Draw into a device-sized layer first so the shadow, the mask and the alpha apply to the
    // drawing as a whole.
    int w = deviceWidth(m_cr, m_size, m_scale), h = deviceHeight(m_cr, m_size, m_scale);
    // The drawing is clipped, so the layer only needs the clip's extents, and of those only the
    // part the drawing can touch when that is known (a pixel more for antialiasing).
    DeviceBox box = drawableBox(m_cr, w, h);
    cairo_matrix_t userToDevice;
    cairo_get_matrix(m_cr, &userToDevice);
    if (inside) {
        box = box.intersected(deviceBoxOf(userToDevice, *inside).outset(1));
    }
    if (box.empty()) {
        return;
    }
    // The group Cairo makes is as large as the clip: clipped to the box, it is no larger than the
    // layer. The path to draw is kept across the clip, which takes a path of its own.
    cairo_save(m_cr);
    if (inside) {
        cairo_path_t* path = cairo_copy_path(m_cr);
        cairo_new_path(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_rectangle(m_cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        cairo_clip(m_cr);
        cairo_set_matrix(m_cr, &userToDevice);
        cairo_append_path(m_cr, path);
        cairo_path_destroy(path);
    }
    cairo_push_group(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    paint();
    cairo_pattern_t* content = cairo_pop_group(m_cr);
    cairo_restore(m_cr);

    cairo_surface_t* layer = layerSurface(box);
    {
        cairo_t* t = cairo_create(layer);
        cairo_matrix_t m;
        cairo_get_matrix(m_cr, &m);
        cairo_set_matrix(t, &m);
        cairo_set_source(t, content);
        cairo_paint(t);
        cairo_destroy(t);
    }
    cairo_pattern_destroy(content);

    auto composite = [&](cairo_surface_t* s, double dx, double dy) {
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_set_operator(m_cr, cairoOperator(m_state.blend));
        cairo_set_source_surface(m_cr, s, dx, dy);
        if (m_state.mask) {
            // Alpha and mask together: paint the source through the mask into a group first.
            cairo_push_group(m_cr);
            cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
            cairo_set_source_surface(m_cr, s, dx, dy);
            cairo_mask_surface(m_cr, m_state.mask->surface(), 0, 0);
            cairo_pop_group_to_source(m_cr);
            cairo_set_operator(m_cr, cairoOperator(m_state.blend));
        }
        cairo_paint_with_alpha(m_cr, m_state.alpha);
        cairo_restore(m_cr);
    };

    if (m_state.shadow) {
        const Shadow& sh = *m_state.shadow;
        const int dx = static_cast<int>(std::lround(sh.offset.width * m_scale));
        const int dy = static_cast<int>(std::lround(sh.offset.height * m_scale));
        // The blurred shadow of what the layer holds, wherever it can show: around the layer and
        // where the offset takes it back into the clip.
        const DeviceBox shadowBox = box.united(box.offset(-dx, -dy))
                                        .outset(blurReach(sh.blur * m_scale / 2) + 1)
                                        .intersected({0, 0, w, h});
        cairo_surface_t* shadow = layerSurface(shadowBox);
        cairo_t* t = cairo_create(shadow);
        cairo_set_source_rgba(t, sh.color.red, sh.color.green, sh.color.blue, sh.color.alpha);
        cairo_mask_surface(t, layer, 0, 0);
        cairo_destroy(t);
        gaussianApprox(shadow, sh.blur * m_scale / 2);
        composite(shadow, sh.offset.width * m_scale, sh.offset.height * m_scale);
        cairo_surface_destroy(shadow);
    }
    composite(layer, 0, 0);
    cairo_surface_destroy(layer);
}

void Context::fillPath(bool evenOdd) {
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    const Color& fill = m_state.fill;
    if (!m_state.shadow && !m_state.mask && m_state.alpha < 1 && m_state.blend == BlendMode::Normal &&
        !fill.pattern) {
        // One fill of a plain colour over what is there needs no layer: the alpha goes into the
        // colour (a translucent overlay on every shelf cover would otherwise make one each).
        cairo_set_source_rgba(m_cr, fill.red, fill.green, fill.blue, fill.alpha * m_state.alpha);
        cairo_fill(m_cr);
        return;
    }
    if (drawsOpaque() && fill.pattern && fill.pattern->isOpaque()) {
        // An opaque texture replaces what is under it: copied instead of blended, which costs
        // about half as much a pixel for the same pixels (a page's background fills the screen).
        applySource(fill);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
        return;
    }
    withShadow(
        [&] {
            applySource(m_state.fill);
            cairo_fill_preserve(m_cr);
        },
        pathExtents(m_cr, false));
    cairo_new_path(m_cr);
}

void Context::strokePath() {
    withShadow(
        [&] {
            applySource(m_state.stroke);
            cairo_stroke_preserve(m_cr);
        },
        pathExtents(m_cr, true));
    cairo_new_path(m_cr);
}

void Context::fillRect(const Rect& r) {
    cairo_new_path(m_cr);
    addRect(r);
    fillPath();
}

void Context::fillRects(const std::vector<Rect>& rects) {
    cairo_new_path(m_cr);
    for (const auto& r : rects) {
        addRect(r);
    }
    fillPath();
}

void Context::strokeRect(const Rect& r) {
    cairo_new_path(m_cr);
    addRect(r);
    strokePath();
}

void Context::fillEllipse(const Rect& r) {
    cairo_new_path(m_cr);
    addEllipse(r);
    fillPath();
}

void Context::strokeEllipse(const Rect& r) {
    cairo_new_path(m_cr);
    addEllipse(r);
    strokePath();
}

void Context::fill() {
    cairo_new_path(m_cr);
    withShadow([&] {
        applySource(m_state.fill);
        cairo_paint(m_cr);
    });
}

void Context::clearRect(const Rect& r) {
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    addRect(r);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Context::clip(bool evenOdd) {
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
}

void Context::clipToRect(const Rect& r) {
    cairo_new_path(m_cr);
    addRect(r);
    cairo_clip(m_cr);
}

void Context::clipToMask(const Rect& r, const ImagePtr& mask) {
    if (!mask) {
        return;
    }
    int w = deviceWidth(m_cr, m_size, m_scale), h = deviceHeight(m_cr, m_size, m_scale);
    // The mask is kept as an alpha layer in device pixels so that it stays put when the transform
    // changes afterwards, as a clip does. It covers the mask's rectangle only (with a pixel or two
    // for filtering at its edges): outside it nothing shows anyway.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const DeviceBox box = deviceBoxOf(m, r).outset(2).intersected({0, 0, w, h});
    auto layer = Image::blank(std::max(1, box.x1 - box.x0), std::max(1, box.y1 - box.y0), m_scale);
    if (!layer) {
        return;
    }
    cairo_surface_set_device_offset(layer->surface(), -box.x0, -box.y0);
    cairo_t* t = cairo_create(layer->surface());
    cairo_set_matrix(t, &m);
    cairo_translate(t, r.x(), r.y());
    cairo_scale(t, r.width() / mask->pixelWidth(), r.height() / mask->pixelHeight());
    cairo_set_source_surface(t, mask->surface(), 0, 0);
    cairo_paint(t);
    if (m_state.mask) {
        // Intersect with the mask already in force.
        cairo_identity_matrix(t);
        cairo_set_operator(t, CAIRO_OPERATOR_DEST_IN);
        cairo_set_source_surface(t, m_state.mask->surface(), 0, 0);
        cairo_paint(t);
    }
    cairo_destroy(t);
    cairo_surface_mark_dirty(layer->surface());
    m_state.mask = layer;
}

Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Context::drawImageRaw(const ImagePtr& image, const Rect& r) {
    const EdgeInsets& caps = image->capInsets();
    Size isz = image->size();
    bool stretchCaps = (caps.left > 0 || caps.right > 0 || caps.top > 0 || caps.bottom > 0) &&
                       caps.left + caps.right <= isz.width && caps.top + caps.bottom <= isz.height;
    auto patch = [&](Rect src, Rect dst) {
        if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) {
            return;
        }
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_clip(m_cr);
        // A sub-surface of the patch's own pixels, so that filtering at its edges repeats the
        // patch's border instead of blending in the neighbouring patch.
        double s = image->scale();
        int px = static_cast<int>(std::lround(src.x() * s)), py = static_cast<int>(std::lround(src.y() * s));
        int pw = std::max(1, static_cast<int>(std::lround(src.maxX() * s)) - px);
        int ph = std::max(1, static_cast<int>(std::lround(src.maxY() * s)) - py);
        // The whole image needs no sub-surface, and Cairo copies a sub-surface's pixels out
        // whenever the drawing samples beyond it (padding, filtering at its edges).
        const bool whole = px == 0 && py == 0 && pw == image->pixelWidth() && ph == image->pixelHeight();
        cairo_surface_t* sub = whole ? cairo_surface_reference(image->surface())
                                     : cairo_surface_create_for_rectangle(image->surface(), px, py, pw, ph);
        cairo_translate(m_cr, dst.x(), dst.y());
        cairo_scale(m_cr, dst.width() / pw, dst.height() / ph);
        cairo_set_source_surface(m_cr, sub, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
        cairo_paint(m_cr);
        cairo_surface_destroy(sub);
        cairo_restore(m_cr);
    };
    if (!stretchCaps) {
        if (cairo_surface_t* resampled = resampledFor(m_cr, *image, r)) {
            cairo_save(m_cr);
            cairo_new_path(m_cr);
            cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
            cairo_clip(m_cr);
            cairo_translate(m_cr, r.x(), r.y());
            cairo_scale(m_cr, r.width() / cairo_image_surface_get_width(resampled),
                        r.height() / cairo_image_surface_get_height(resampled));
            cairo_set_source_surface(m_cr, resampled, 0, 0);
            cairo_paint(m_cr);
            cairo_surface_destroy(resampled);
            cairo_restore(m_cr);
            return;
        }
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
    if (!image || r.width() <= 0 || r.height() <= 0) {
        return;
    }
    withShadow([&] { drawImageRaw(image, r); }, r);
}

void Context::drawTiledImage(const ImagePtr& image, const Rect& r) {
    if (!image) {
        return;
    }
    cairo_new_path(m_cr);
    addRect(r);
    withShadow([&] {
        applySource(Color::withPatternImage(image));
        cairo_fill_preserve(m_cr);
    });
    cairo_new_path(m_cr);
}

ImagePtr blurImage(const ImagePtr& image, double radius, const Color& tint, double saturation) {
    if (!image) {
        return nullptr;
    }
    auto out = Image::blank(image->pixelWidth(), image->pixelHeight(), image->scale());
    if (!out) {
        return nullptr;
    }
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
        // The products in 16.16 fixed point, one table per input channel and output channel.
        int32_t product[3][3][256];
        for (int in = 0; in < 3; ++in) {
            for (int out = 0; out < 3; ++out) {
                for (int v = 0; v < 256; ++v) {
                    product[in][out][v] = static_cast<int32_t>(std::lround(v * m[in][out] * 65536));
                }
            }
        }
        for (int y = 0; y < h; ++y) {
            auto* px = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[x];
                const int32_t a = static_cast<int32_t>(p >> 24);
                const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Rows of m give the contribution of b, g, r to (b', g', r').
                auto channel = [&](int out) {
                    const int32_t v = product[0][out][b] + product[1][out][g] + product[2][out][r];
                    return static_cast<uint32_t>(std::clamp((v + 32768) >> 16, 0, a));
                };
                px[x] =
                    (static_cast<uint32_t>(a) << 24) | (channel(2) << 16) | (channel(1) << 8) | channel(0);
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

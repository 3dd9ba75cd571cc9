#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

typedef struct _cairo cairo_t;

namespace gfx {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    SourceIn,
    DestinationIn,
    Copy,
    Clear
};

struct Shadow {
    Size offset;
    double blur = 0;
    Color color = Color(0, 0, 0, 1.0 / 3);
};

// A drawing context in points with the y axis pointing down (UIKit's convention), backed by Cairo.
// A bitmap context owns an image surface of size × scale pixels; a context may also wrap a cairo_t
// that someone else owns (the view renderer).
//
// The drawing state (colours, line style, alpha, blend mode, shadow, clip, transform) is saved and
// restored as a whole, as CGContextSaveGState does.
class Context {
public:
    // UIGraphicsBeginImageContextWithOptions: a transparent (or, when opaque, black) bitmap.
    // A scale of 0 means the screen's scale is decided by the caller; it reads as 1 here.
    static std::unique_ptr<Context> bitmap(Size size, double scale = 1, bool opaque = false);
    // Draws through `cr` (not owned); `scale` tells image-producing helpers the device scale.
    Context(cairo_t* cr, Size size, double scale);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return m_cr; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // The bitmap drawn so far as an image of the context's size and scale (a copy; drawing may
    // continue). nullptr for a context that wraps an outside cairo_t without an image surface.
    ImagePtr makeImage() const;

    // State.
    void saveState();
    void restoreState();
    void translate(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform transform() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Lengths in points; an empty list turns dashing off.
    void setLineDash(double phase, std::vector<double> lengths);
    // Multiplies everything drawn (CGContextSetAlpha).
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    // Shadows under fills, strokes and images until cleared (blur 0 and a clear colour turns it off).
    void setShadow(Size offset, double blur, const Color& color = Color(0, 0, 0, 1.0 / 3));
    void clearShadow();
    void setAntialias(bool on);
    // Whether an opaque colour or image drawn now comes out opaque: full alpha, the normal blend
    // mode, no mask and no shadow.
    bool drawsOpaque() const {
        return m_state.alpha >= 1 && m_state.blend == BlendMode::Normal && !m_state.mask && !m_state.shadow;
    }

    // Paths (in user space).
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addEllipse(const Rect& r);
    void closePath();
    bool isPathEmpty() const;

    // Painting; each consumes the current path.
    void fillPath(bool evenOdd = false);
    void strokePath();
    void fillRect(const Rect& r);
    void fillRects(const std::vector<Rect>& rects);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    // Paints the whole clip with the fill colour.
    void fill();
    // Makes the rectangle transparent.
    void clearRect(const Rect& r);

    // Clipping.
    void clip(bool evenOdd = false);
    void clipToRect(const Rect& r);
    // CGContextClipToMask: later drawing shows only where the image (drawn into `r`) is opaque,
    // in proportion to its alpha.
    void clipToMask(const Rect& r, const ImagePtr& mask);
    Rect clipBoundingBox() const;

    // Images, drawn upright into `r` with its cap insets honoured (the middle stretches).
    void drawImage(const ImagePtr& image, const Rect& r);
    // Draws the image at its point size, tiled across `r`, starting at the user-space origin.
    void drawTiledImage(const ImagePtr& image, const Rect& r);

private:
    void applySource(const Color& color);
    // Runs `paint` with the shadow under it when one is set. `inside`, in user space, holds
    // everything `paint` draws when it is known.
    void withShadow(const std::function<void()>& paint, const std::optional<Rect>& inside = std::nullopt);
    void drawImageRaw(const ImagePtr& image, const Rect& r);

    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        std::optional<Shadow> shadow;
        std::vector<ImagePtr> masks;  // mask images kept alive while a clip uses them
        std::optional<Rect> maskRect;
        ImagePtr mask;
    };

    cairo_t* m_cr = nullptr;
    bool m_owned = false;
    Size m_size;
    double m_scale = 1;
    State m_state;
    std::vector<State> m_stack;
};

// UIImage+ImageEffects' blur: a Gaussian-like blur of `radius` points, colour saturation multiplied
// by `saturation` (1 keeps it), then the tint laid over the result. The image keeps its size and scale.
ImagePtr blurImage(const ImagePtr& image, double radius, const Color& tint, double saturation);

}  // namespace gfx

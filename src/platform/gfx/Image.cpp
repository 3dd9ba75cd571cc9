/*
 * Decodes PNG, JPEG and SVG bytes into Cairo ARGB32 image surfaces wrapped in Image, each with the
 * point scale it is drawn at, and encodes them back to JPEG or PNG. Loading by name runs named →
 * findBundleImage → fromFile → fromData. fromData sniffs the format from the leading bytes and
 * hands the surface to adopt, which normalises the pixel format and marks the image finished. Each
 * decoder checks the claimed pixel count against a cap before it allocates a surface. Copies made
 * with resizable and withScale share one surface, and the opacity answer is computed once for a
 * finished image.
 */
#include "platform/gfx/Image.h"

#include <cairo.h>
#include <jpeglib.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/gfx/Resources.h"

namespace gfx {

namespace {

// The most pixels a decoded image may have (4096 × 4096, a 64 MB surface). A few hundred bytes can
// claim an image of gigabytes, and a truncated stream decodes to its full size all the same.
constexpr long long kMaxPixels = 4096LL * 4096;

// The division avoids overflowing the product. For example, 5000 × 4000 fails because 4000 >
// 16777216 / 5000 = 3355, while 4096 × 4096 passes exactly.
bool acceptableSize(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxPixels / height;
}

// The standard eight-byte PNG signature.
bool isPng(std::string_view b) {
    return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The JPEG start-of-image marker followed by the first byte of the next marker.
bool isJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
           static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF;
}

// Either "<svg" appears in the first 1024 bytes, or an XML declaration appears there and "<svg"
// appears somewhere in the data.
bool looksLikeSvg(std::string_view b) {
    std::string_view head = b.substr(0, 1024);
    return head.find("<svg") != std::string_view::npos ||
           (head.find("<?xml") != std::string_view::npos && b.find("<svg") != std::string_view::npos);
}

// The caller makes sure that bytes [at, at + 4) exist.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

cairo_surface_t* decodePng(std::string_view bytes) {
    // The size stands in the header chunk, which must come first; Cairo makes the whole surface
    // before it reads a row.
    if (bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR" &&
        !acceptableSize(bigEndian32(bytes, 16), bigEndian32(bytes, 20))) {
        return nullptr;
    }
    struct Reader {
        std::string_view data;
        size_t at = 0;
    } reader{bytes};
    auto read = [](void* closure, unsigned char* out, unsigned int length) -> cairo_status_t {
        auto* r = static_cast<Reader*>(closure);
        // `at` never passes the data's size, so this subtraction cannot wrap. A short read makes
        // Cairo fail the whole decode.
        if (r->data.size() - r->at < length) {
            return CAIRO_STATUS_READ_ERROR;
        }
        std::memcpy(out, r->data.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    // Cairo reports failure through an error surface rather than null, so the status is checked
    // and that surface destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// `mgr` must be the first member, because jpegErrorExit casts the library's error pointer back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Jumps back to the setjmp in the caller instead of letting libjpeg end the process.
void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

cairo_surface_t* decodeJpeg(std::string_view bytes) {
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    // The surface pointer is volatile so that the value assigned after setjmp is still seen after
    // a longjmp returns there.
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) {
            cairo_surface_destroy(surface);
        }
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    // On little-endian machines the bytes B, G, R, X read as the word 0xXXRRGGBB that Cairo uses;
    // the X byte is set to 0xFF below.
    info.out_color_space = JCS_EXT_BGRX;  // matches Cairo's RGB24 word layout on little endian
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
    }
    // The size is known once the header has been read, and it is checked before decompression
    // allocates buffers or the surface.
    if (!acceptableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* base = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The CMYK row comes from the decoder's own pool, which jpeg_destroy_decompress frees: an error
    // leaves through longjmp, past any destructor of this frame.
    JSAMPROW cmykRow = nullptr;
    if (info.out_color_space == JCS_CMYK) {
        cmykRow = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            static_cast<JDIMENSION>(w) * 4, 1)[0];
    }
    while (info.output_scanline < info.output_height) {
        // output_scanline is the row about to be read; jpeg_read_scanlines advances it.
        unsigned char* row = base + static_cast<size_t>(info.output_scanline) * stride;
        if (info.out_color_space == JCS_CMYK) {
            JSAMPROW rows[1] = {cmykRow};
            jpeg_read_scanlines(&info, rows, 1);
            auto* px = reinterpret_cast<uint32_t*>(row);
            for (int x = 0; x < w; ++x) {
                // Adobe writes inverted CMYK; the product with K gives the RGB value directly.
                unsigned c = cmykRow[x * 4], m = cmykRow[x * 4 + 1], y = cmykRow[x * 4 + 2],
                         k = cmykRow[x * 4 + 3];
                // For example, c = 200 and k = 128 give 200 × 128 / 255 = 100 for red.
                unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
                px[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        } else {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&info, rows, 1);
            auto* px = reinterpret_cast<uint32_t*>(row);
            for (int x = 0; x < w; ++x) {
                // Forces full alpha, which the premultiplied ARGB32 layout needs for opaque
                // pixels.
                px[x] |= 0xFF000000u;
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* decodeSvg(std::string_view bytes, double scale) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    if (!handle) {
        if (error) {
            g_error_free(error);
        }
        return nullptr;
    }
    double w = 0, h = 0;
    // A document with only relative sizes has no intrinsic pixel size, which is why the view box
    // is used instead.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        // No absolute size: fall back to the view box.
        gboolean hasViewBox = FALSE;
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                             &viewBox);
        w = hasViewBox ? viewBox.width : 0;
        h = hasViewBox ? viewBox.height : 0;
    }
    if (w <= 0 || h <= 0) {
        g_object_unref(handle);
        return nullptr;
    }
    // Rounded up, so a width of 100.5 at scale 2 gives 201 pixels. Written as !(a <= b), the check
    // also rejects a NaN product.
    const double scaledWidth = std::ceil(w * scale), scaledHeight = std::ceil(h * scale);
    if (!(scaledWidth * scaledHeight <= static_cast<double>(kMaxPixels))) {
        g_object_unref(handle);
        return nullptr;
    }
    int pw = std::max(1, static_cast<int>(scaledWidth));
    int ph = std::max(1, static_cast<int>(scaledHeight));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // The viewport is the whole surface, so the document is scaled to fill it.
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (error) {
        g_error_free(error);
    }
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

double scaleFromFileName(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    if (stem.ends_with("@3x")) {
        return 3;
    }
    if (stem.ends_with("@2x")) {
        return 2;
    }
    return 1;
}

std::optional<std::string> findBundleImage(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p(name);
    std::string ext = p.extension().string();
    std::string base = name;
    std::vector<std::string> exts = {".png", ".jpg", ".jpeg", ".svg"};
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".svg") {
        base = name.substr(0, name.size() - ext.size());
        exts = {ext};
        // Artwork drawn as vector art stands in for a bitmap named with its extension.
        if (ext != ".svg") {
            exts.push_back(".svg");
        }
    }
    for (const char* dir : {"", "images/"}) {
        for (const auto& e : exts) {
            for (const char* suffix : {"@2x", "@3x", ""}) {
                if (auto path = bundleFile(std::string(dir) + base + suffix + e)) {
                    return path;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Takes over the caller's reference to the surface. A scale of 0 or less becomes 1.
Image::Image(cairo_surface_t* surface, double scale)
    : m_surface(surface),
      m_pixelWidth(cairo_image_surface_get_width(surface)),
      m_pixelHeight(cairo_image_surface_get_height(surface)),
      m_scale(scale > 0 ? scale : 1) {}

Image::~Image() {
    if (m_surface) {
        cairo_surface_destroy(m_surface);
    }
}

// Consumes `surface` in every case: it is destroyed on failure and owned by the image on success.
ImagePtr Image::adopt(cairo_surface_t* surface, double scale) {
    if (!surface) {
        return nullptr;
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32) {
        // Normalise to ARGB32 so pixel readers see one layout.
        int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(converted);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = converted;
    }
    // Finished means the pixels will not change any more, which lets isOpaque cache its answer.
    auto* image = new Image(surface, scale);
    image->m_finished = true;
    return ImagePtr(image);
}

// Never smaller than 1 × 1. It returns a mutable image that is not finished, so callers can draw
// into it, and isOpaque stays false for it.
std::shared_ptr<Image> Image::blank(int pixelWidth, int pixelHeight, double scale) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, pixelWidth), std::max(1, pixelHeight));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(s, scale));
}

// Data in an unrecognised format leaves `s` null, so adopt returns nullptr.
ImagePtr Image::fromData(std::string_view bytes, double scale) {
    if (scale <= 0) {
        scale = 1;
    }
    cairo_surface_t* s = nullptr;
    if (isPng(bytes)) {
        s = decodePng(bytes);
    } else if (isJpeg(bytes)) {
        s = decodeJpeg(bytes);
    } else if (looksLikeSvg(bytes)) {
        s = decodeSvg(bytes, scale);
    }
    return adopt(s, scale);
}

ImagePtr Image::fromFile(const std::string& path, double scale) {
    auto bytes = ns::readFile(path);
    if (!bytes) {
        return nullptr;
    }
    // A scale of 0 or less is taken from the file name's @2x or @3x suffix.
    return fromData(*bytes, scale > 0 ? scale : scaleFromFileName(path));
}

ImagePtr Image::named(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    // Bundle images are decoded once per process, as imageNamed: caches them.
    static std::mutex& mutex = *new std::mutex;
    static auto& cache = *new std::map<std::string, ImagePtr>;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    ImagePtr image;
    if (auto path = findBundleImage(name)) {
        // Vector artwork is rasterised for the screen, as an @2x/@3x file would be chosen.
        double scale = path->ends_with(".svg") ? ns::DeviceProfile::current().scale : 0;
        image = fromFile(*path, scale);
    }
    if (image) {
        cache.emplace(name, image);
    }
    return image;
}

ImagePtr Image::withColor(const Color& color) {
    auto image = blank(1, 1, 1);
    if (!image) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(image->m_surface);
    // SOURCE replaces the transparent pixel outright, so a translucent colour keeps its own alpha
    // instead of being blended over.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->m_surface);
    return image;
}

ImagePtr Image::resizable(const EdgeInsets& caps) const {
    // The surface is shared, not copied: drawing into either image shows in both.
    auto copy = std::shared_ptr<Image>(new Image(cairo_surface_reference(m_surface), m_scale));
    copy->m_capInsets = caps;
    copy->m_finished = m_finished;
    return copy;
}

ImagePtr Image::withScale(double scale) const {
    auto copy = std::shared_ptr<Image>(new Image(cairo_surface_reference(m_surface), scale));
    copy->m_capInsets = m_capInsets;
    copy->m_finished = m_finished;
    return copy;
}

bool Image::isOpaque() const {
    // An unfinished image may still be drawn into, so its opacity is neither computed nor cached.
    if (!m_finished) {
        return false;
    }
    // -1 means not yet computed. Threads that race compute the same answer, so relaxed ordering is
    // enough.
    int known = m_opaque.load(std::memory_order_relaxed);
    if (known < 0) {
        cairo_surface_flush(m_surface);
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        const int stride = cairo_image_surface_get_stride(m_surface);
        known = data != nullptr ? 1 : 0;
        for (int y = 0; known == 1 && y < m_pixelHeight; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < m_pixelWidth; ++x) {
                if ((row[x] >> 24) != 0xff) {
                    known = 0;
                    break;
                }
            }
        }
        m_opaque.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

// Returns the premultiplied ARGB word, or 0 (transparent black) outside the image.
uint32_t Image::rawPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_pixelWidth || y >= m_pixelHeight) {
        return 0;
    }
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
}

Color Image::pixel(int x, int y) const {
    uint32_t p = rawPixel(x, y);
    double a = (p >> 24) / 255.0;
    if (a <= 0) {
        return Color::clear();
    }
    // Divides by alpha to undo premultiplication, and clamps rounding overshoot at 1. For example,
    // 0x80400000 gives alpha 128/255 ≈ 0.502 and red 64/255 / 0.502 ≈ 0.5.
    auto unpremultiply = [a](uint32_t v) { return std::min(1.0, (v & 0xFF) / 255.0 / a); };
    return {unpremultiply(p >> 16), unpremultiply(p >> 8), unpremultiply(p), a};
}

std::optional<std::string> Image::jpegData(double quality) const {
    cairo_surface_flush(m_surface);
    jpeg_compress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // On error, libjpeg's jump lands here; the buffer that jpeg_mem_dest allocated is released
    // with free.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        free(out);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(m_pixelWidth);
    info.image_height = static_cast<JDIMENSION>(m_pixelHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality runs from 0 to 1 and is mapped onto libjpeg's 0 to 100 with rounding, so 0.75 gives
    // 75.
    jpeg_set_quality(&info, static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100 + 0.5), TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(m_pixelWidth) * 3);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    while (info.next_scanline < info.image_height) {
        auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < m_pixelWidth; ++x) {
            uint32_t p = px[x];
            unsigned a = p >> 24;
            // Premultiplied over white: c + (255 - a).
            row[x * 3] = static_cast<unsigned char>(std::min(255u, ((p >> 16) & 0xFF) + 255 - a));
            row[x * 3 + 1] = static_cast<unsigned char>(std::min(255u, ((p >> 8) & 0xFF) + 255 - a));
            row[x * 3 + 2] = static_cast<unsigned char>(std::min(255u, (p & 0xFF) + 255 - a));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string result(reinterpret_cast<char*>(out), outSize);
    free(out);
    return result;
}

std::optional<std::string> Image::pngData() const {
    std::string out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    // Cairo writes through the callback, which appends each block of bytes to `out`.
    if (cairo_surface_write_to_png_stream(m_surface, write, &out) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return out;
}

bool Image::writePng(const std::string& path) const {
    // Fails when Cairo cannot write the file.
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace gfx

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

using namespace gfx;

namespace {

void expectColor(const Color& c, double r, double g, double b, double a, double tol = 1.0 / 255) {
    EXPECT_NEAR(c.red, r, tol);
    EXPECT_NEAR(c.green, g, tol);
    EXPECT_NEAR(c.blue, b, tol);
    EXPECT_NEAR(c.alpha, a, tol);
}

}  // namespace

TEST(Color, HexDigitsReadAsOpaqueColour) {
    struct Case {
        const char* hex;
        int r, g, b;
    } cases[] = {{"2baa97", 0x2b, 0xaa, 0x97},
                 {"FFFFFF", 255, 255, 255},
                 {"000000", 0, 0, 0},
                 {"1A3851", 0x1a, 0x38, 0x51}};
    for (auto& c : cases) {
        Color col = Color::fromHex(c.hex);
        expectColor(col, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1, 1e-9);
        EXPECT_EQ(col.hexString(), std::string(c.hex) == "1A3851"   ? "1a3851"
                                   : std::string(c.hex) == "FFFFFF" ? "ffffff"
                                                                    : c.hex);
    }
    // Short or non-hex text still gives a colour rather than failing.
    expectColor(Color::fromHex("zz"), 0, 0, 0, 1);
    expectColor(Color::white().withAlpha(0.5), 1, 1, 1, 0.5);
}

TEST(Image, OneColourImageIsOnePointAtScaleOne) {
    auto img = Image::withColor(Color::fromHex("2baa97"));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), (Size{1, 1}));
    EXPECT_EQ(img->scale(), 1);
    expectColor(img->pixel(0, 0), 0x2b / 255.0, 0xaa / 255.0, 0x97 / 255.0, 1);
    auto clear = Image::withColor(Color::clear());
    EXPECT_EQ(clear->pixel(0, 0).alpha, 0);
}

TEST(Image, PngAndJpegRoundTripAndSvgRasterises) {
    auto ctx = Context::bitmap({20, 10}, 2);
    ctx->setFillColor(Color(1, 0, 0));
    ctx->fillRect({0, 0, 10, 10});
    ctx->setFillColor(Color(0, 0, 1));
    ctx->fillRect({10, 0, 10, 10});
    auto img = ctx->makeImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 40);
    EXPECT_EQ(img->size(), (Size{20, 10}));

    auto png = img->pngData();
    ASSERT_TRUE(png);
    auto back = Image::fromData(*png, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), (Size{20, 10}));
    expectColor(back->pixel(5, 5), 1, 0, 0, 1);

    auto jpeg = img->jpegData(0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(static_cast<unsigned char>((*jpeg)[0]), 0xFF);
    auto decoded = Image::fromData(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 40);
    expectColor(decoded->pixel(30, 10), 0, 0, 1, 1, 0.08);

    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"><rect width="8" height="4" fill="#00ff00"/></svg>)";
    auto vector = Image::fromData(svg, 3);
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->pixelWidth(), 24);
    EXPECT_EQ(vector->size(), (Size{8, 4}));
    expectColor(vector->pixel(10, 5), 0, 1, 0, 1);

    EXPECT_FALSE(Image::fromData("not an image"));
    EXPECT_FALSE(Image::fromData(std::string(png->substr(0, 30))));
    EXPECT_FALSE(Image::fromFile("/nonexistent.png"));
    // A folder where an image file is named (a stored cover name of "." or "") reads as no image.
    EXPECT_FALSE(Image::fromFile("/tmp"));
}

// Opacity is read from finished pixels only (decoded, or copied out of a drawing): an image that
// is drawn into (blank) is never taken for opaque, whatever it holds at the time.
TEST(Image, OpacityIsKnownForFinishedPixelsOnly) {
    auto ctx = Context::bitmap({4, 4}, 2);
    ctx->setFillColor(Color(1, 0, 0));
    ctx->fillRect({0, 0, 4, 4});
    auto opaque = ctx->makeImage();
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_TRUE(opaque->withScale(1)->isOpaque());
    EXPECT_TRUE(Image::fromData(*opaque->pngData(), 2)->isOpaque());
    ctx->clearRect({1, 1, 0.5, 0.5});
    EXPECT_FALSE(ctx->makeImage()->isOpaque());

    auto canvas = Image::blank(4, 4);
    cairo_t* cr = cairo_create(canvas->surface());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(canvas->pixel(0, 0).alpha, 1);
    EXPECT_FALSE(canvas->isOpaque());
}

TEST(Image, MoreThan4096By4096PixelsAreRefusedBeforeDecoding) {
    // A small image whose header is made to claim another size: the decoder takes the claim and
    // fills what the data lacks, so only the size decides.
    auto withSize = [](std::string bytes, std::size_t at, int width, int height, bool widthFirst) {
        const int first = widthFirst ? width : height, second = widthFirst ? height : width;
        bytes[at] = static_cast<char>(first >> 8 & 0xFF);
        bytes[at + 1] = static_cast<char>(first & 0xFF);
        bytes[at + 2] = static_cast<char>(second >> 8 & 0xFF);
        bytes[at + 3] = static_cast<char>(second & 0xFF);
        return bytes;
    };
    auto small = Context::bitmap({16, 16}, 1);
    small->setFillColor(Color::black());
    small->fillRect({0, 0, 16, 16});
    const std::string jpeg = *small->makeImage()->jpegData(0.9);
    // The frame header: marker, length (2), precision (1), then height and width.
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    const auto accepted = Image::fromData(withSize(jpeg, frame + 5, 4096, 64, false));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->pixelWidth(), 4096);
    EXPECT_FALSE(Image::fromData(withSize(jpeg, frame + 5, 5000, 5000, false)));
    EXPECT_FALSE(Image::fromData(withSize(jpeg, frame + 5, 4097, 4096, false)));

    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000"><rect width="8" height="4"/></svg>)";
    EXPECT_TRUE(Image::fromData(svg, 2));
    EXPECT_FALSE(Image::fromData(svg, 3));
}

TEST(Context, StrokesDashesClipsMasksAndBlends) {
    // A dashed round-capped line {1, 2}: painted and unpainted stretches alternate.
    auto ctx = Context::bitmap({30, 4}, 1);
    ctx->setStrokeColor(Color::black());
    ctx->setLineWidth(2);
    ctx->setLineDash(0, {1, 2});
    ctx->beginPath();
    ctx->moveTo({0, 2});
    ctx->lineTo({30, 2});
    ctx->strokePath();
    auto dashed = ctx->makeImage();
    int painted = 0;
    for (int x = 0; x < 30; ++x) {
        painted += dashed->pixel(x, 2).alpha > 0.5;
    }
    EXPECT_GT(painted, 5);
    EXPECT_LT(painted, 25);

    // Clip to an image mask: only the mask's opaque half receives paint.
    auto maskCtx = Context::bitmap({10, 10}, 1);
    maskCtx->setFillColor(Color::black());
    maskCtx->fillRect({0, 0, 5, 10});
    auto mask = maskCtx->makeImage();
    auto c2 = Context::bitmap({10, 10}, 2);
    c2->saveState();
    c2->clipToMask({0, 0, 10, 10}, mask);
    c2->setFillColor(Color(0, 1, 0));
    c2->fillRect({0, 0, 10, 10});
    c2->restoreState();
    auto clipped = c2->makeImage();
    expectColor(clipped->pixel(4, 10), 0, 1, 0, 1);
    EXPECT_EQ(clipped->pixel(15, 10).alpha, 0);
    // After restoring, the mask no longer applies.
    c2->setFillColor(Color(0, 0, 1));
    c2->fillRect({5, 0, 5, 10});
    expectColor(c2->makeImage()->pixel(15, 10), 0, 0, 1, 1);

    // Multiply: white takes the other colour, black stays black.
    auto c3 = Context::bitmap({2, 1}, 1);
    c3->setFillColor(Color::white());
    c3->fillRect({0, 0, 1, 1});
    c3->setFillColor(Color::black());
    c3->fillRect({1, 0, 1, 1});
    c3->setBlendMode(BlendMode::Multiply);
    c3->setFillColor(Color(1, 0.5, 0));
    c3->fillRect({0, 0, 2, 1});
    auto mult = c3->makeImage();
    expectColor(mult->pixel(0, 0), 1, 0.5, 0, 1, 0.01);
    expectColor(mult->pixel(1, 0), 0, 0, 0, 1, 0.01);
}

TEST(Context, ShadowsPatternsAndStretchableImages) {
    auto ctx = Context::bitmap({20, 20}, 1);
    ctx->setShadow({3, 3}, 1, Color(0, 0, 0, 1));
    ctx->setFillColor(Color(1, 0, 0));
    ctx->fillEllipse({2, 2, 10, 10});
    auto img = ctx->makeImage();
    expectColor(img->pixel(7, 7), 1, 0, 0, 1);
    EXPECT_GT(img->pixel(13, 13).alpha, 0.3);  // shadow below and right of the circle
    EXPECT_EQ(img->pixel(1, 18).alpha, 0);

    // A pattern colour repeats its image: a 2×1 tile of red and blue.
    auto tileCtx = Context::bitmap({2, 1}, 1);
    tileCtx->setFillColor(Color(1, 0, 0));
    tileCtx->fillRect({0, 0, 1, 1});
    tileCtx->setFillColor(Color(0, 0, 1));
    tileCtx->fillRect({1, 0, 1, 1});
    auto patterned = Context::bitmap({6, 1}, 1);
    patterned->setFillColor(Color::withPatternImage(tileCtx->makeImage()));
    patterned->fillRect({0, 0, 6, 1});
    auto pimg = patterned->makeImage();
    expectColor(pimg->pixel(4, 0), 1, 0, 0, 1);
    expectColor(pimg->pixel(5, 0), 0, 0, 1, 1);

    // A stretchable image keeps its caps: a 3-point image with a black 1-point frame.
    auto capCtx = Context::bitmap({3, 3}, 1);
    capCtx->setFillColor(Color::black());
    capCtx->fillRect({0, 0, 3, 3});
    capCtx->setFillColor(Color::white());
    capCtx->fillRect({1, 1, 1, 1});
    auto stretchy = capCtx->makeImage()->resizable({1, 1, 1, 1});
    auto target = Context::bitmap({10, 10}, 1);
    target->drawImage(stretchy, {0, 0, 10, 10});
    auto t = target->makeImage();
    expectColor(t->pixel(0, 5), 0, 0, 0, 1);
    expectColor(t->pixel(5, 5), 1, 1, 1, 1);
    expectColor(t->pixel(9, 9), 0, 0, 0, 1);
}

// Shadows, masks and alpha draw through offscreen layers that cover only where the drawing can
// land. Under a clip that holds the drawing (its shadow may spill past the clip), the pixels inside
// the clip must be those of the same drawing without the clip, where the layers cover the surface.
TEST(Context, LayeredDrawingUnderAClipMatchesTheUnclippedDrawing) {
    auto maskCtx = Context::bitmap({8, 8}, 2);
    maskCtx->setFillColor(Color::black());
    maskCtx->fillEllipse({0, 0, 8, 8});
    const ImagePtr maskImage = maskCtx->makeImage();
    struct Case {
        const char* name;
        bool shadow, mask;
        double alpha;
        Size offset;
    } cases[] = {{"shadow in place", true, false, 1, {0, 0}},
                 {"shadow below right", true, false, 1, {3, 3}},
                 {"shadow above left", true, false, 1, {-4, -2}},
                 {"mask", false, true, 1, {0, 0}},
                 {"alpha", false, false, 0.5, {0, 0}},
                 {"all three", true, true, 0.6, {2, -3}}};
    const Rect clip{13, 9, 22, 19};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool clipped) {
            auto ctx = Context::bitmap({60, 40}, 2);
            ctx->setFillColor(Color(0.2, 0.4, 0.9));
            ctx->fillRect({0, 0, 60, 40});
            ctx->translate(3.5, 1.25);
            if (clipped) {
                ctx->clipToRect(clip.offsetBy(-3.5, -1.25));
            }
            if (c.shadow) {
                ctx->setShadow(c.offset, 3, Color(0, 0, 0, 0.8));
            }
            if (c.mask) {
                ctx->clipToMask({14, 10, 16, 16}, maskImage);
            }
            ctx->setAlpha(c.alpha);
            // Up to the clip's top and right edges, so that the shadow's blur reaches past them.
            ctx->setFillColor(Color(1, 0.5, 0));
            ctx->fillRect({15, 7.75, 16.5, 14});
            return ctx->makeImage();
        };
        const ImagePtr clipped = draw(true), whole = draw(false);
        int differing = 0;
        for (int y = static_cast<int>(clip.minY() * 2); y < static_cast<int>(clip.maxY() * 2); ++y) {
            for (int x = static_cast<int>(clip.minX() * 2); x < static_cast<int>(clip.maxX() * 2); ++x) {
                const Color a = clipped->pixel(x, y), b = whole->pixel(x, y);
                if (a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        // The drawing shows at all: in the middle of the mask, the orange lies over the blue.
        EXPECT_GT(whole->pixel(51, 38).red, 0.5);
        if (std::string(c.name) == "alpha") {
            expectColor(whole->pixel(51, 38), 0.6, 0.45, 0.45, 1, 1.5 / 255);
        }
    }
}

// An image drawn at another size on whole device pixels is resampled once and kept. The kept
// pixels must be those drawing it directly gives, shrunk or enlarged, and drawing into the image's
// surface afterwards must show, not the kept pixels.
TEST(Context, ImagesDrawnAtAnotherSizeMatchTheDirectDrawingAndFollowTheirPixels) {
    // A cover-like picture with edges in both directions: a disc and a frame on paper.
    auto art = Context::bitmap({30, 40}, 2);
    const struct {
        Color color;
        Rect r;
        bool disc;
    } parts[] = {{Color(0.9, 0.85, 0.8), {0, 0, 30, 40}, false},
                 {Color(0.2, 0.3, 0.6), {4, 6, 21, 17}, true},
                 {Color(0.6, 0.1, 0.1), {2, 28, 25, 8}, false}};
    for (const auto& part : parts) {
        art->setFillColor(part.color);
        if (part.disc) {
            art->fillEllipse(part.r);
        } else {
            art->fillRect(part.r);
        }
    }
    const std::shared_ptr<Image> image = std::const_pointer_cast<Image>(art->makeImage());
    const struct {
        const char* name;
        Rect r;
    } cases[] = {
        {"smaller", {3, 2, 20, 28}}, {"larger", {1.5, 0.5, 31, 46.5}}, {"much smaller", {0, 0, 6, 8}}};
    auto direct = [&](const Rect& r) {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 70, 100);
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, 2, 2);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr);
        cairo_translate(cr, r.x(), r.y());
        cairo_scale(cr, r.width() / image->pixelWidth(), r.height() / image->pixelHeight());
        cairo_set_source_surface(cr, image->surface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
        return Image::adopt(target, 2);
    };
    auto drawn = [&](const Rect& r) {
        auto ctx = Context::bitmap({35, 50}, 2);
        ctx->drawImage(image, r);
        return ctx->makeImage();
    };
    auto differing = [](const ImagePtr& a, const ImagePtr& b) {
        int n = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 70; ++x) {
                n += a->rawPixel(x, y) != b->rawPixel(x, y) ? 1 : 0;
            }
        }
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(differing(drawn(c.r), direct(c.r)), 0);
        EXPECT_EQ(differing(drawn(c.r), direct(c.r)), 0);  // again, from the kept pixels
    }
    // The image's pixels change: the next drawing shows the change.
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, 0, 0.8, 0);
    cairo_rectangle(cr, 10, 10, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(differing(drawn(c.r), direct(c.r)), 0);
    }
}

// The kept resampled pixels must not keep the image alive or shared: its owner may reuse a surface
// only it holds. Images made one after another (a surface's address may come back) each show their
// own pixels.
TEST(Context, KeptResampledImagesLeaveTheImageToItsOwner) {
    for (const Color& color : {Color(0.8, 0.1, 0.1), Color(0.1, 0.1, 0.8), Color(0.1, 0.7, 0.1)}) {
        auto art = Context::bitmap({30, 40}, 2);
        art->setFillColor(color);
        art->fillRect({0, 0, 30, 40});
        const ImagePtr image = art->makeImage();
        auto ctx = Context::bitmap({10, 10}, 2);
        ctx->drawImage(image, {0, 0, 6, 8});
        EXPECT_EQ(cairo_surface_get_reference_count(image->surface()), 1u);
        EXPECT_EQ(ctx->makeImage()->rawPixel(5, 5), image->rawPixel(30, 40));
    }
}

TEST(Context, BlurSpreadsTintsAndKeepsSize) {
    auto ctx = Context::bitmap({20, 20}, 2);
    ctx->setFillColor(Color::black());
    ctx->fillRect({8, 0, 4, 20});
    auto src = ctx->makeImage();
    auto blurred = blurImage(src, 2, Color(1, 1, 1, 0.1), 1.8);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->size(), src->size());
    EXPECT_EQ(blurred->scale(), 2);
    EXPECT_EQ(src->pixel(12, 20).alpha, 0);
    EXPECT_GT(blurred->pixel(12, 20).alpha, 0.1);  // the edge spread outwards
    EXPECT_LT(blurred->pixel(20, 20).alpha, 1);
}

TEST(Font, ProductNamesResolveToInstalledFamilies) {
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {{"WenQuanYiMicroHei", "WenQuanYi Micro Hei"},
                 {"FZSong III-Z05S", "Noto Serif CJK SC"},
                 {"FZKai-Z03S", "AR PL UKai CN"},
                 {"FZZhunYuan-M02S", "Noto Sans CJK SC"},
                 {"FZLanTingKanHei-R-GBK", "Noto Sans CJK SC"},
                 {"ZhunYuan", "Noto Sans CJK SC"},
                 {"DejaVu Sans", "DejaVu Sans"}};
    for (auto& c : cases) {
        auto f = Font::named(c.name, 18);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->familyName(), c.family) << c.name;
        EXPECT_EQ(f->pointSize, 18);
    }
    EXPECT_FALSE(Font::named("NoSuchFontAnywhere", 12));
    EXPECT_FALSE(Font::named("", 12));

    Font sys = Font::systemFont(18);
    EXPECT_EQ(sys.familyName(), "Noto Sans CJK SC");
    // Noto Sans CJK: hhea 1160 / -288 at 1000 units per em.
    EXPECT_NEAR(sys.lineHeight(), 26.064, 1e-9);
    EXPECT_EQ(sys.face->lookup(U'中').advance, 1000);
    EXPECT_TRUE(sys.face->hasGlyph(0x20BB7));
    EXPECT_FALSE(Font::named("WenQuanYiMicroHei", 18)->face->hasGlyph(0x20BB7));
    EXPECT_NE(Font::boldSystemFont(12).face, sys.face);
}

// An opaque texture filled over other pixels gives exactly the pixels blending it over them gives:
// inside the path, and on the edges of a round, fractional path where a pixel is partly covered,
// under a clip as without, at each device scale.
TEST(Context, AnOpaqueTextureFilledGivesThePixelsBlendingGives) {
    auto tileCtx = Context::bitmap({3, 2}, 2);
    tileCtx->setFillColor(Color(0.9, 0.8, 0.6));
    tileCtx->fillRect({0, 0, 3, 2});
    tileCtx->setFillColor(Color(0.3, 0.5, 0.2));
    tileCtx->fillRect({1, 0.5, 1.5, 1});
    const ImagePtr tile = tileCtx->makeImage();
    ASSERT_TRUE(tile->isOpaque());
    for (double scale : {1.0, 2.0, 3.0}) {
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(std::to_string(scale) + (clipped ? ", clipped" : ""));
            auto draw = [&](bool blended) {
                auto ctx = Context::bitmap({40, 30}, scale);
                ctx->setFillColor(Color(0.2, 0.4, 0.9, 0.7));
                ctx->fillRect({0, 0, 40, 30});
                if (clipped) {
                    ctx->clipToRect({4.3, 2.6, 30, 20});
                }
                ctx->beginPath();
                ctx->addEllipse({2.25, 1.5, 33.3, 25.1});
                if (!blended) {
                    ctx->setFillColor(Color::withPatternImage(tile));
                    ctx->fillPath();
                } else {
                    // The same texture, as Cairo blends it over what is there.
                    cairo_t* cr = ctx->cairo();
                    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile->surface());
                    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
                    cairo_matrix_t m;
                    cairo_matrix_init_scale(&m, tile->scale(), tile->scale());
                    cairo_pattern_set_matrix(p, &m);
                    cairo_set_source(cr, p);
                    cairo_pattern_destroy(p);
                    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                    cairo_fill(cr);
                }
                return ctx->makeImage();
            };
            const ImagePtr filled = draw(false), blended = draw(true);
            int differing = 0;
            for (int y = 0; y < filled->pixelHeight(); ++y) {
                for (int x = 0; x < filled->pixelWidth(); ++x) {
                    differing += filled->rawPixel(x, y) != blended->rawPixel(x, y);
                }
            }
            EXPECT_EQ(differing, 0);
            // The texture shows inside the path, and the colour under it outside.
            expectColor(filled->pixel(static_cast<int>(18.25 * scale), static_cast<int>(4 * scale)), 0.9, 0.8,
                        0.6, 1);
            EXPECT_LT(filled->pixel(0, 0).red, 0.5);
        }
    }
}

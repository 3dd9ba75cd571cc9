/*
 * Checks ImageSet's tint and mask on small bitmaps. The tint is expected to give a scale-1 image
 * of the same point size, where each pixel's brightness scales the theme colour and its alpha is
 * kept. The mask is expected to keep source pixels opaque where the mask is black and make them
 * transparent where it is white.
 */
#include <gtest/gtest.h>

#include "core/ImageSet.h"
#include "platform/gfx/Context.h"

namespace {

// A 4 × 2 point icon at scale 2: columns of transparent, white, mid grey and black.
gfx::ImagePtr icon() {
    // At scale 2 the 4 × 2 point bitmap is 8 × 4 pixels. Column 0 is never filled and stays
    // transparent.
    auto ctx = gfx::Context::bitmap({4, 2}, 2);
    ctx->setFillColor(gfx::Color::white());
    ctx->fillRect({1, 0, 1, 2});
    ctx->setFillColor(gfx::Color::gray(0.5));
    ctx->fillRect({2, 0, 1, 2});
    ctx->setFillColor(gfx::Color::black());
    ctx->fillRect({3, 0, 1, 2});
    return ctx->makeImage();
}

}  // namespace

TEST(ImageSet, TintKeepsShapeShadingAndTransparencyAtScaleOne) {
    gfx::Color theme = gfx::Color::fromHex("2baa97");
    auto tinted = ImageSet::colorizeImage(icon(), theme);
    ASSERT_TRUE(tinted);
    // The result drops to scale 1, so its pixel width equals its point width of 4.
    EXPECT_EQ(tinted->scale(), 1);
    EXPECT_EQ(tinted->size(), (gfx::Size{4, 2}));
    EXPECT_EQ(tinted->pixelWidth(), 4);

    EXPECT_EQ(tinted->pixel(0, 1).alpha, 0);  // transparent stays transparent
    gfx::Color white = tinted->pixel(1, 1);   // white takes the colour
    EXPECT_NEAR(white.red, theme.red, 0.01);
    EXPECT_NEAR(white.green, theme.green, 0.01);
    EXPECT_NEAR(white.blue, theme.blue, 0.01);
    EXPECT_NEAR(white.alpha, 1, 0.01);
    // Mid grey at 0.5 is expected to halve the theme's green, within 0.02.
    gfx::Color grey = tinted->pixel(2, 0);  // darker pixels darken it
    EXPECT_NEAR(grey.green, theme.green * 0.5, 0.02);
    EXPECT_NEAR(tinted->pixel(3, 0).green, 0, 0.01);

    // A null image gives a null result.
    EXPECT_FALSE(ImageSet::colorizeImage(nullptr, theme));
}

TEST(ImageSet, MaskShowsWhereTheMaskIsDark) {
    auto ctx = gfx::Context::bitmap({2, 1}, 1);
    ctx->setFillColor(gfx::Color::black());
    ctx->fillRect({0, 0, 1, 1});
    ctx->setFillColor(gfx::Color::white());
    ctx->fillRect({1, 0, 1, 1});
    auto mask = ctx->makeImage();
    // A fully red source, so only the mask decides each pixel's alpha.
    auto red = gfx::Context::bitmap({2, 1}, 1);
    red->setFillColor(gfx::Color(1, 0, 0));
    red->fillRect({0, 0, 2, 1});
    auto masked = ImageSet::maskImage(red->makeImage(), mask);
    ASSERT_TRUE(masked);
    EXPECT_NEAR(masked->pixel(0, 0).alpha, 1, 0.01);
    EXPECT_NEAR(masked->pixel(0, 0).red, 1, 0.01);
    EXPECT_NEAR(masked->pixel(1, 0).alpha, 0, 0.01);
}

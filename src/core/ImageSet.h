#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

// Recolours monochrome icons in the theme colour.
class ImageSet {
public:
    ImageSet() = delete;

    // The icon in the colour: transparent pixels stay transparent, white pixels take the colour and
    // darker pixels darken it. The result has the icon's size in points, at scale 1.
    static gfx::ImagePtr colorizeImage(const gfx::ImagePtr& image, const gfx::Color& color);
    // The icon's shape filled with the colour, at the icon's own size and scale: artwork drawn in
    // one colour shown in a bar's tint, as a template image is.
    static gfx::ImagePtr tintedImage(const gfx::ImagePtr& image, const gfx::Color& color);
    // The first image seen through the second used as an image mask (black shows, white hides), at
    // the first image's size and scale 1.
    static gfx::ImagePtr maskImage(const gfx::ImagePtr& image, const gfx::ImagePtr& mask);
};

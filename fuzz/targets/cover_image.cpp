// A downloaded cover: the bytes decoded as the cover fetches decode them (PNG, JPEG or SVG by their
// first bytes), and a decoded cover encoded again as it is saved.
#include "FuzzTarget.h"
#include "platform/gfx/Image.h"

MOYE_FUZZ_TARGET(cover_image) {
    const gfx::ImagePtr image = gfx::Image::fromData(fuzz::bytes(data, size));
    if (!image) {
        return 0;
    }
    FUZZ_CHECK(image->pixelWidth() > 0 && image->pixelHeight() > 0);
    image->pixel(image->pixelWidth() - 1, image->pixelHeight() - 1);
    // Saving every cover would dominate the run; small ones are enough to reach the encoders.
    if (static_cast<long long>(image->pixelWidth()) * image->pixelHeight() <= 256 * 256) {
        FUZZ_CHECK(image->jpegData(1.0).has_value());
    }
    return 0;
}

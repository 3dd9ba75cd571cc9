/*
 * Builds a small RGB PNG in memory: raw scanlines with filter byte 0 are zlib-compressed into one
 * IDAT chunk, framed by IHDR and IEND, each chunk written by putChunk with its big-endian length
 * and CRC.
 */
#include "CoverImage.h"

#include <zlib.h>

#include <vector>

namespace services {

namespace {

void putBigEndian(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length counts only the data, while the CRC covers the four type letters and the data, as PNG
// requires.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                       static_cast<uInt>(body.size()))));
}

}  // namespace

std::string coverPng(std::uint64_t seed, int width, int height) {
    // Each channel takes seven bits of a different seed byte and lands in 96..223; seed 0x030201
    // gives 97, 98 and 99.
    const auto r = static_cast<unsigned char>(96 + (seed & 0x7F));
    const auto g = static_cast<unsigned char>(96 + ((seed >> 8) & 0x7F));
    const auto b = static_cast<unsigned char>(96 + ((seed >> 16) & 0x7F));
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        // With the default height 120 the band covers rows 31 to 49, where each channel is halved
        // (97 becomes 48).
        bool band = y > height / 4 && y < height / 4 + height / 6;
        for (int x = 0; x < width; ++x) {
            int shade = band ? 2 : 1;
            raw.push_back(static_cast<unsigned char>(r / shade));
            raw.push_back(static_cast<unsigned char>(g / shade));
            raw.push_back(static_cast<unsigned char>(b / shade));
        }
    }
    // compress2 writes a zlib stream, the format an IDAT chunk holds; packedSize comes back as the
    // bytes actually written.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace services

// Draws the texture images of the reader's colour styles as PNG files:
//   yangpi@2x.png — parchment: a warm paper tone with soft horizontal fibres and fine grain.
// The noise is built on lattices that wrap around the tile, so the image repeats without seams.
//
// Usage: gen_textures OUTPUT_DIRECTORY
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Value noise on a grid of cellsX × cellsY cells over the tile, wrapping at the edges.
class TileNoise {
public:
    TileNoise(int cellsX, int cellsY, uint32_t seed) : m_cx(cellsX), m_cy(cellsY), m_values(cellsX * cellsY) {
        uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
        for (auto& v : m_values) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            v = static_cast<double>(state % 100000) / 100000.0;
        }
    }
    // u, v in [0, 1): position in the tile.
    double at(double u, double v) const {
        double x = u * m_cx, y = v * m_cy;
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        double fx = smooth(x - x0), fy = smooth(y - y0);
        auto cell = [&](int i, int j) {
            return m_values[((j % m_cy + m_cy) % m_cy) * m_cx + ((i % m_cx + m_cx) % m_cx)];
        };
        double a = cell(x0, y0) + (cell(x0 + 1, y0) - cell(x0, y0)) * fx;
        double b = cell(x0, y0 + 1) + (cell(x0 + 1, y0 + 1) - cell(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    int m_cx, m_cy;
    std::vector<double> m_values;
};

bool writeParchment(const std::string& path, int size) {
    // Fibres: stretched cells, four octaves; grain: fine cells.
    std::vector<TileNoise> fibres, grain;
    for (int o = 0; o < 4; ++o) {
        fibres.emplace_back(3 << o, 12 << o, 11 + o);
    }
    for (int o = 0; o < 2; ++o) {
        grain.emplace_back(64 << o, 64 << o, 97 + o);
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < size; ++x) {
            double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            double f = 0, amp = 0.5, total = 0;
            for (const auto& n : fibres) {
                f += n.at(u, v) * amp;
                total += amp;
                amp *= 0.5;
            }
            f /= total;
            double g = (grain[0].at(u, v) + grain[1].at(u, v)) / 2;
            // Base #efe3c6, darkened towards a brown by the fibres and the grain.
            double shade = std::max(0.0, f - 0.45) * 0.22 + (g - 0.5) * 0.05;
            auto channel = [&](double base, double dark) {
                double c = base - (base - dark) * shade;
                return static_cast<uint32_t>(std::lround(std::fmin(255, std::fmax(0, c))));
            };
            row[x] = (channel(0xEF, 0x6B) << 16) | (channel(0xE3, 0x4F) << 8) | channel(0xC6, 0x29);
        }
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (!writeParchment(dir + "/yangpi@2x.png", 320)) {
        std::fprintf(stderr, "cannot write %s/yangpi@2x.png\n", dir.c_str());
        return 1;
    }
    return 0;
}

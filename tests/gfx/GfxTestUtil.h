/*
 * Reads surface pixels as 32-bit values with alpha in the top byte, singly or gathered into a
 * bounding box or a count. Each reader binds the pixels and releases them again before it returns.
 */
#pragma once
// Pixel helpers shared by the graphics tests.
#include <cstdint>
#include <string>

#include "platform/gfx/DrawingSurface.h"

namespace pv::test {

struct Box {
    // The corners start out reversed, so the first matching pixel sets all four through min and
    // max. Columns 2 to 5 then give a width of 4.
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1; // inclusive; empty when x2 < x1
    bool Empty() const { return x2 < x1; }
    int Width() const { return Empty() ? 0 : x2 - x1 + 1; }
    int Height() const { return Empty() ? 0 : y2 - y1 + 1; }
};

// A surface that cannot be bound reads as 0, just like a clear pixel.
inline uint32_t Pixel(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v))
        return 0;
    uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return p;
}

// Bounding box of pixels whose alpha exceeds the threshold.
inline Box AlphaBox(DrawingSurface& s, uint32_t threshold = 0) {
    Box b;
    PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v))
        return b;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if ((v(x, y) >> 24) > threshold) {
                b.x1 = std::min(b.x1, x);
                b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x);
                b.y2 = std::max(b.y2, y);
            }
    s.ReleasePixels2D(v);
    return b;
}

inline int CountAlpha(DrawingSurface& s, uint32_t minAlpha, uint32_t maxAlpha) {
    int n = 0;
    PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v))
        return 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            uint32_t a = v(x, y) >> 24;
            // Both limits are inclusive; the comparison adds 1 or 0.
            n += a >= minAlpha && a <= maxAlpha;
        }
    s.ReleasePixels2D(v);
    return n;
}

inline std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Colour with red in the low byte.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

} // namespace pv::test

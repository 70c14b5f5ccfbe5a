#pragma once
// One pixel of a drawing surface in straight (not premultiplied) channels, for tests that assert colours.
#include <cstdint>

#include "platform/gfx/DrawingSurface.h"

namespace pvtest {

struct Rgba {
    int r, g, b, a;
};

inline Rgba At(pv::DrawingSurface& s, int x, int y) {
    pv::PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v)) return {};
    const uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    const int a = int(p >> 24);
    auto straight = [&](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
    return {straight(int((p >> 16) & 255)), straight(int((p >> 8) & 255)), straight(int(p & 255)), a};
}

} // namespace pvtest

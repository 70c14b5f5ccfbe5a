// The icon sizes shrunk from one picture by area averaging: exact colours where the mean is known,
// premultiplied edges that keep their colour, transparency kept, and the icon file's straight pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportTestUtil.h"
#include "export/AreaScale.h"
#include "export/cIcoResWriter.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;
using namespace pvtest;

namespace {

constexpr int kSource = 256;
constexpr int kShrunkSides[] = {16, 20, 24, 32, 40, 48, 64};

// A picture from a function of (x, y) giving premultiplied ARGB.
template <class Pixel>
std::shared_ptr<DrawingSurface> Picture(int side, Pixel pixel) {
    auto s = DrawingSurface::NewImage(side, side);
    PixelView2D<uint32_t> px;
    EXPECT_TRUE(s->BindPixels2D(px));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) px.data[size_t(y) * px.stride + x] = pixel(x, y);
    s->ReleasePixels2D(px);
    return s;
}

uint32_t At(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> px;
    EXPECT_TRUE(s.BindPixels2D(px));
    const uint32_t p = px.data[size_t(y) * px.stride + x];
    s.ReleasePixels2D(px);
    return p;
}

unsigned Alpha(uint32_t p) { return p >> 24; }

std::shared_ptr<DrawingSurface> Shrunk(DrawingSurface& src, int side) {
    auto out = AreaAverageScaled(src, side, side);
    EXPECT_TRUE(out) << side;
    return out;
}

} // namespace

TEST(AreaScale, SolidColoursStayExactAtEverySize) {
    for (uint32_t colour : {0xFF2060D0u, 0x80401020u, 0x00000000u}) {
        auto src = Picture(kSource, [&](int, int) { return colour; });
        for (int side : kShrunkSides) {
            auto out = Shrunk(*src, side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) ASSERT_EQ(At(*out, x, y), colour) << side << " at " << x << "," << y;
        }
    }
}

// A half-transparent red square from 64 to 192 lies on whole new pixels at 16, 24, 32, 48 and 64: inside
// it keeps its colour, outside everything stays fully transparent.
TEST(AreaScale, SquareOnWholePixelsKeepsItsColourAndTransparencyAroundIt) {
    constexpr uint32_t kHalfRed = 0x80800000u; // alpha 128, premultiplied red 128
    auto src = Picture(kSource, [](int x, int y) { return x >= 64 && x < 192 && y >= 64 && y < 192 ? kHalfRed : 0u; });
    for (int side : {16, 24, 32, 48, 64}) {
        auto out = Shrunk(*src, side);
        const int lo = side / 4, hi = side * 3 / 4;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool inside = x >= lo && x < hi && y >= lo && y < hi;
                ASSERT_EQ(At(*out, x, y), inside ? kHalfRed : 0u) << side << " at " << x << "," << y;
            }
    }
}

// An opaque red square from 0 to 100: at 16 the pixel 6 covers 96..112, a quarter of it red. Its alpha is
// a quarter and its colour stays pure red (premultiplied red equals alpha), not darkened by the
// transparent part; at 20 the edge pixel 7 (89.6..102.4) is 81.25 % covered.
TEST(AreaScale, EdgePixelsGetTheCoveredShareWithoutDarkening) {
    auto src = Picture(kSource, [](int x, int y) { return x < 100 && y < 100 ? 0xFFFF0000u : 0u; });
    auto at16 = Shrunk(*src, 16);
    EXPECT_EQ(At(*at16, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(*at16, 6, 2), 0x40400000u); // 255 / 4 = 63.75
    EXPECT_EQ(At(*at16, 6, 6), 0x10100000u); // 255 / 16 = 15.94
    EXPECT_EQ(At(*at16, 7, 2), 0u);
    auto at20 = Shrunk(*src, 20);
    EXPECT_EQ(At(*at20, 7, 0), 0xCFCF0000u); // 255 x 0.8125 = 207.2
    EXPECT_EQ(At(*at20, 8, 0), 0u);
}

// Opaque white and transparent pixels in turn average to half at 32 and 64 exactly; at the other sizes
// the share of a new pixel differs by less than one source pixel's.
TEST(AreaScale, CheckerboardAveragesToHalf) {
    auto src = Picture(kSource, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0u; });
    for (int side : kShrunkSides) {
        auto out = Shrunk(*src, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t p = At(*out, x, y);
                const unsigned a = Alpha(p);
                ASSERT_EQ(p, a * 0x01010101u) << "white stays white, " << side << " at " << x << "," << y;
                if (256 % side == 0) ASSERT_EQ(a, 128u) << side;
                else ASSERT_NEAR(double(a), 127.5, 3.0) << side;
            }
    }
}

TEST(AreaScale, NoColourExceedsItsAlpha) {
    uint32_t seed = 12345;
    auto src = Picture(kSource, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t a = seed >> 24, r = (seed >> 16 & 0xFF) * a / 255, g = (seed >> 8 & 0xFF) * a / 255,
                       b = (seed & 0xFF) * a / 255;
        return a << 24 | r << 16 | g << 8 | b;
    });
    for (int side : kShrunkSides) {
        auto out = Shrunk(*src, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t p = At(*out, x, y);
                ASSERT_LE(p >> 16 & 0xFF, Alpha(p));
                ASSERT_LE(p >> 8 & 0xFF, Alpha(p));
                ASSERT_LE(p & 0xFF, Alpha(p));
            }
    }
}

TEST(AreaScale, SameSizeIsTheSourceAndEnlargingIsLeftToTheEngine) {
    auto src = Picture(32, [](int, int) { return 0xFF000000u; });
    EXPECT_EQ(AreaAverageScaled(*src, 32, 32), src);
    EXPECT_EQ(AreaAverageScaled(*src, 33, 32), nullptr);
    EXPECT_EQ(AreaAverageScaled(*src, 16, 64), nullptr);
    EXPECT_EQ(AreaAverageScaled(*src, 0, 16), nullptr);
    auto alphaOnly = DrawingSurface::NewAlphaImage(32, 32);
    EXPECT_EQ(AreaAverageScaled(*alphaOnly, 16, 16), nullptr);
}

// The written 16 px entry of the edge square: straight alpha, so the quarter-covered edge is stored as
// full red at alpha 64, and the transparent rest as 0 with its mask bit set.
TEST(AreaScale, IconFileHoldsTheShrunkEdgeInStraightAlpha) {
    ScratchFolder dir{"areascale"};
    auto src = Picture(kSource, [](int x, int y) { return x < 100 && y < 100 ? 0xFFFF0000u : 0u; });
    const std::string path = dir / "edge.ico";
    cIcoResWriter().SaveSurfaceToAlphaIco(*src, path, {"16", "256"});
    const Bytes ico = ReadFile(path);
    const size_t image = Le32(ico, 6 + 12), pixels = image + 40;
    auto pixel = [&](int x, int y) { return Le32(ico, pixels + (size_t(15 - y) * 16 + x) * 4); };
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel(6, 2), 0x40FF0000u);
    EXPECT_EQ(pixel(6, 6), 0x10FF0000u);
    EXPECT_EQ(pixel(7, 2), 0u);
    const size_t mask = pixels + 16 * 16 * 4;
    EXPECT_EQ(ico.at(mask + size_t(15 - 2) * 4), 0x01); // row 2: columns 0 to 6 drawn, 7 transparent
}

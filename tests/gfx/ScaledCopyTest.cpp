// Pictures that keep their scaled drawings: a kept copy paints the pixels that resampling the picture
// paints there, and no copy outlives a change of the picture; inside a resampling scope none is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GfxTestUtil.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ResamplingScope.h"
#include "platform/gfx/TransformMatrix.h"

using namespace pv;
using namespace pv::test;

namespace {

// A 120 x 120 picture with soft edges, partly transparent colours and a hard corner.
std::shared_ptr<DrawingSurface> Picture(int32_t colour = 0x3366CC) {
    auto s = DrawingSurface::NewImage(120, 120);
    auto cc = s->NewContext();
    cc->Arc(60, 60, 41.3, 0, 360);
    cc->SetSourceColour(colour, 0.8);
    cc->Fill();
    cc->Rectangle(3.5, 7.25, 30, 51.5);
    cc->SetSourceColour(0x10A020, 0.5);
    cc->Fill();
    cc->Rectangle(90, 90, 30, 30);
    cc->SetSourceColour(0xFF00FF, 1);
    cc->Fill();
    return s;
}

// The picture drawn into a fresh target through the context's matrix `m`, at (x, y) scaled to w x h.
struct Placement {
    const char* what;
    TransformMatrix m;
    double x, y, w, h;
    int filter;
    double alpha;
};

std::shared_ptr<DrawingSurface> Drawn(const DrawingSurface& picture, const Placement& p, bool clip = false) {
    auto target = DrawingSurface::NewImage(200, 200);
    auto cc = target->NewContext();
    cc->SetSourceColour(0xEEDDCC, 1);
    cc->Paint();
    cc->SetMatrix(p.m);
    if (clip) cc->ClipRectangle(p.x + 3.3, p.y + 2.6, p.w * 0.7, p.h * 0.55);
    cc->DrawSurface(picture, p.x, p.y, p.w, p.h, p.filter, p.alpha);
    return target;
}

// The largest difference of a channel between two surfaces of one size.
int Difference(DrawingSurface& a, DrawingSurface& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
            for (int sh = 0; sh < 32; sh += 8) worst = std::max(worst, std::abs(int((p >> sh) & 255) - int((q >> sh) & 255)));
        }
    return worst;
}

const Placement kPlacements[] = {
    // A grid cell's thumbnail: 120 pixels down to 64 units at zoom 1.25, on quarter and half pixels.
    {"thumbnail", TransformMatrix::Scaling(1.25, 1.25), 29.2, 3.4, 64, 64, 1, 1.0},
    {"thumbnail, other row", TransformMatrix::Scaling(1.25, 1.25), 29.2, 3.8, 64, 64, 1, 1.0},
    {"best filter, translated matrix", {1.1, 0, 0, 1.1, 7.37, 2.05}, 10, 11, 50, 70, 2, 1.0},
    {"enlarged", TransformMatrix::Identity(), 12.6, 8.1, 170, 150, 1, 1.0},
    {"faded", TransformMatrix::Scaling(1.25, 1.25), 20.5, 10.3, 64, 64, 1, 0.45},
    {"nearest", TransformMatrix::Identity(), 0.5, 0.5, 90, 90, 3, 1.0},
};

} // namespace

TEST(ScaledCopies, PaintTheSamePixelsAsResamplingThePicture) {
    for (bool clip : {false, true})
        for (const Placement& p : kPlacements) {
            SCOPED_TRACE(std::string(p.what) + (clip ? ", clipped" : ""));
            auto plain = Picture();
            auto kept = Picture();
            kept->KeepScaledCopies();
            auto expected = Drawn(*plain, p, clip);
            // The first drawing resamples, the second makes the copy, the third paints the copy.
            for (int i = 0; i < 3; ++i) {
                auto got = Drawn(*kept, p, clip);
                EXPECT_LE(Difference(*got, *expected), 1) << "drawing " << i + 1;
            }
            // A nearest-pixel drawing is a plain copy already.
            EXPECT_EQ(kept->HasScaledCopy(p.m.Multiply(TransformMatrix{p.w / 120, 0, 0, p.h / 120, p.x, p.y}),
                                          p.filter),
                      p.filter != 3);
        }
}

TEST(ScaledCopies, AChangeOfThePictureDropsThem) {
    const Placement& p = kPlacements[0];
    const TransformMatrix device = p.m.Multiply(TransformMatrix{p.w / 120, 0, 0, p.h / 120, p.x, p.y});
    auto kept = Picture();
    kept->KeepScaledCopies();
    Drawn(*kept, p), Drawn(*kept, p);
    ASSERT_TRUE(kept->HasScaledCopy(device));

    // Drawn on: while the context is open the picture is resampled as it is now, and afterwards too.
    auto red = DrawingSurface::NewImage(120, 120);
    {
        auto cc = red->NewContext();
        cc->SetSourceColour(0x0000FF, 1);
        cc->Paint();
    }
    {
        auto cc = kept->NewContext();
        EXPECT_FALSE(kept->HasScaledCopy(device));
        cc->SetSourceColour(0x0000FF, 1);
        cc->Paint();
        EXPECT_EQ(Difference(*Drawn(*kept, p), *Drawn(*red, p)), 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Difference(*Drawn(*kept, p), *Drawn(*red, p)), 0) << i;

    // Pixels written through a pixel view.
    PixelView2D<uint32_t> px;
    ASSERT_TRUE(kept->BindPixels2D(px));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x) px(x, y) = 0xFF00FF00u;
    kept->ReleasePixels2D(px);
    EXPECT_FALSE(kept->HasScaledCopy(device));
    auto expected = DrawingSurface::NewImage(120, 120);
    {
        auto cc = expected->NewContext();
        cc->SetSourceColour(0x0000FF, 1);
        cc->Paint();
        cc->Rectangle(0, 0, 60, 120);
        cc->SetSourceColour(0x00FF00, 1);
        cc->Fill();
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Difference(*Drawn(*kept, p), *Drawn(*expected, p)), 0) << i;
}

TEST(ScaledCopies, APreparedCopyServesTheFirstDrawingAndOnlyUprightScales) {
    const Placement& p = kPlacements[1];
    const TransformMatrix device = p.m.Multiply(TransformMatrix{p.w / 120, 0, 0, p.h / 120, p.x, p.y});
    auto kept = Picture();
    kept->KeepScaledCopies();
    kept->PrepareScaledCopy(device);
    EXPECT_TRUE(kept->HasScaledCopy(device));
    EXPECT_LE(Difference(*Drawn(*kept, p), *Drawn(*Picture(), p)), 1);

    TransformMatrix turned = device;
    turned.RotateDegrees(30);
    kept->PrepareScaledCopy(turned);
    EXPECT_FALSE(kept->HasScaledCopy(turned));
    // Its own size on whole pixels is a plain copy anyway.
    kept->PrepareScaledCopy(TransformMatrix::Translation(4, 5));
    EXPECT_FALSE(kept->HasScaledCopy(TransformMatrix::Translation(4, 5)));
    // A picture that keeps none.
    auto plain = Picture();
    plain->PrepareScaledCopy(device);
    EXPECT_FALSE(plain->HasScaledCopy(device));
}

TEST(ScaledCopies, AnSvgTargetGetsThePictureItself) {
    const Placement& p = kPlacements[0];
    auto document = [&](const DrawingSurface& picture) {
        auto svg = DrawingSurface::NewSvg(200, 200);
        {
            auto cc = svg->NewContext();
            cc->SetMatrix(p.m);
            for (int i = 0; i < 3; ++i) cc->DrawSurface(picture, p.x, p.y, p.w, p.h, p.filter, p.alpha);
        }
        return svg->ContentBytes();
    };
    auto kept = Picture();
    kept->KeepScaledCopies();
    EXPECT_EQ(document(*kept), document(*Picture()));
}

// Inside a resampling scope a kept picture paints exactly what a picture that keeps none paints, however
// often it is drawn, and the scope leaves no copy behind; afterwards copies serve again.
TEST(ScaledCopies, InsideAResamplingScopeEveryDrawingResamples) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.what);
        const TransformMatrix device = p.m.Multiply(TransformMatrix{p.w / 120, 0, 0, p.h / 120, p.x, p.y});
        auto kept = Picture();
        kept->KeepScaledCopies();
        auto expected = Drawn(*Picture(), p, true);
        {
            const ResamplingScope scope;
            const ResamplingScope inner; // scopes nest
            for (int i = 0; i < 3; ++i) EXPECT_EQ(Difference(*Drawn(*kept, p, true), *expected), 0) << "drawing " << i + 1;
            EXPECT_FALSE(kept->HasScaledCopy(device, p.filter));
        }
        EXPECT_FALSE(ResamplingScope::Active());
        Drawn(*kept, p), Drawn(*kept, p);
        EXPECT_EQ(kept->HasScaledCopy(device, p.filter), p.filter != 3);
    }
}

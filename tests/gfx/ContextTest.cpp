/*
 * Draws on small in-memory images through DrawingContext and checks the outcome in two ways: as
 * geometry, by copying the path back and looking at its segments and bounds, and as pixels read
 * from the surface. A path stays fixed on the surface once built while the matrix may still
 * change, so some expected numbers depend on the order of transform, path and fill calls. Bad
 * arguments must throw VbError. The engine's image list is shared between tests, so the test that
 * adds to it also removes its entry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GfxTestUtil.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/PathData.h"

using namespace pv;
using namespace pv::test;

namespace {

// The caller gets no handle to the surface, so this suits tests that look at paths and matrices
// and read no pixels.
std::shared_ptr<DrawingContext> NewContext(int w = 64, int h = 64) {
    return DrawingSurface::NewImage(w, h)->NewContext();
}

// Searches backwards past closing segments, which carry no end point of interest. A curve ends at
// its third point, after two control points; a move or line has just one. An empty path gives NAN,
// which makes EXPECT_NEAR fail rather than match by chance.
PathData::Point LastPoint(const PathData& p) {
    for (auto it = p.Segments().rbegin(); it != p.Segments().rend(); ++it) {
        if (it->kind == PathData::CurveTo)
            return it->pts[2];
        if (it->kind != PathData::ClosePath)
            return it->pts[0];
    }
    return {NAN, NAN};
}

} // namespace

TEST(SvgArc, FlagsChooseTheSideAndTheArcEndsAtTheTarget) {
    // The chord is 100 long, so each centre is sqrt(100² - 50²) = 86.6 from it, at y = 13.4 or
    // 186.6. The short way up has its top at 186.6 - 100 = 86.6, the long way over at 13.4 - 100 =
    // -86.6.
    struct Case {
        bool large, sweep;
        double minY, maxY;
    };
    // From (100,100) to (200,100) with radius 100: the centres lie at y = 100 -/+ 86.6 (y grows downwards).
    const Case cases[] = {
        {false, true, 86.6, 100},   // short way, bulging up
        {false, false, 100, 113.4}, // short way, bulging down
        {true, true, -86.6, 100},   // long way over the top
        {true, false, 100, 286.6},  // long way under the bottom
    };
    for (const auto& c : cases) {
        for (bool relative : {false, true}) {
            auto cc = NewContext();
            cc->MoveTo(100, 100);
            // The relative form takes its target as an offset from the current point: (100,100) +
            // (100,0) is the same (200,100).
            if (relative)
                cc->RelSvgArcTo(100, 100, 0, c.large, c.sweep, 100, 0);
            else
                cc->SvgArcTo(100, 100, 0, c.large, c.sweep, 200, 100);
            // Flattened points follow the arc to within 0.01, well inside the 0.2 allowed for the
            // bounds.
            auto p = cc->CopyPath(true, 0.01);
            double x1, y1, x2, y2;
            ASSERT_TRUE(p->Bounds(x1, y1, x2, y2));
            SCOPED_TRACE(testing::Message() << "large " << c.large << " sweep " << c.sweep << " rel " << relative);
            EXPECT_NEAR(y1, c.minY, 0.2);
            EXPECT_NEAR(y2, c.maxY, 0.2);
            auto end = LastPoint(*p);
            EXPECT_NEAR(end.x, 200, 1e-9);
            EXPECT_NEAR(end.y, 100, 1e-9);
        }
    }
}

TEST(SvgArc, ZeroRadiiGiveALineAndSmallRadiiGrow) {
    auto cc = NewContext();
    cc->MoveTo(10, 10);
    // One zero radius is enough for a straight line, whatever the other radius, rotation and flags
    // say. The path is then the move and one line.
    cc->SvgArcTo(0, 5, 30, true, true, 50, 20);
    auto p = cc->CopyPath();
    ASSERT_EQ(p->Count(), 2u);
    EXPECT_EQ(p->Segments()[1].kind, PathData::LineTo);
    EXPECT_EQ(p->Segments()[1].pts[0], (PathData::Point{50, 20}));

    cc->ClearPath();
    cc->MoveTo(100, 100);
    cc->SvgArcTo(10, 10, 0, false, true, 200, 100); // too small: becomes a half circle of radius 50
    double x1, y1, x2, y2;
    ASSERT_TRUE(cc->CopyPath(true, 0.01)->Bounds(x1, y1, x2, y2));
    // The half circle's centre is (150,100), so its top is 100 - 50 = 50 and its lowest points are
    // the two ends.
    EXPECT_NEAR(y1, 50, 0.2);
    EXPECT_NEAR(y2, 100, 1e-6);

    // rotated ellipse still ends at the target
    cc->ClearPath();
    cc->MoveTo(0, 0);
    cc->SvgArcTo(30, 10, 45, true, false, 20, 5);
    auto end = LastPoint(*cc->CopyPath());
    EXPECT_NEAR(end.x, 20, 1e-9);
    EXPECT_NEAR(end.y, 5, 1e-9);
}

TEST(Paths, SvgPathTextIsParsed) {
    auto p = PathData::FromSvgPathText("M10 10 h20 v20 H10 z m5,5 l1e1-2.5.5.5 Q 40 40 50 50 T 60 60 "
                                       "C1 2 3 4 5 6 S 7 8 9 10 a5 5 0 1 0 10 0");
    double x1, y1, x2, y2;
    ASSERT_TRUE(p->Bounds(x1, y1, x2, y2));
    EXPECT_EQ(p->Segments()[0].pts[0], (PathData::Point{10, 10}));
    EXPECT_EQ(p->Segments()[1].pts[0], (PathData::Point{30, 10}));
    // Closing moves the current point back to the start (10,10), so the following m5,5 leads to
    // (15,15) and not to (15,35) from the last corner.
    EXPECT_EQ(p->Segments()[4].kind, PathData::ClosePath);
    // "m5,5 l1e1-2.5.5.5": (15,15) -> (25,12.5) -> (25.5,13)
    EXPECT_EQ(p->Segments()[5].pts[0], (PathData::Point{15, 15}));
    EXPECT_EQ(p->Segments()[6].pts[0], (PathData::Point{25, 12.5}));
    EXPECT_EQ(p->Segments()[7].pts[0], (PathData::Point{25.5, 13}));
    // Malformed input keeps what was read before the fault.
    EXPECT_EQ(PathData::FromSvgPathText("M 1 2 L 3 x 4")->Count(), 1u);
    // Numbers with no command letter before them are a fault at the very start, so nothing is
    // kept.
    EXPECT_TRUE(PathData::FromSvgPathText("12 13")->Empty());
    EXPECT_TRUE(PathData::FromSvgPathText("")->Empty());
}

TEST(Paths, SaveRestoreKeepsThePathAndCopiesFollowUserSpace) {
    auto cc = NewContext();
    cc->Rectangle(10, 10, 20, 20);
    cc->Save();
    cc->Translate(5, 5);
    cc->Scale(2, 2);
    cc->Restore();
    // Had the matrix stayed changed, the first point would read back as (10 - 5) / 2 = 2.5.
    auto p = cc->CopyPath();
    EXPECT_EQ(p->Segments()[0].pts[0], (PathData::Point{10, 10}));
    // The path stays put on the surface while the user origin moves right by 10, so x = 10 reads
    // back as 0.
    cc->Translate(10, 0);
    EXPECT_EQ(cc->CopyPath()->Segments()[0].pts[0], (PathData::Point{0, 10}));

    // A flattened copy has only lines; a coarser tolerance gives fewer of them.
    auto arc = NewContext();
    arc->Arc(32, 32, 30, 0, 2 * M_PI);
    auto fine = arc->CopyPath(true, 0.01), coarse = arc->CopyPath(true, 0.5), curves = arc->CopyPath(false, 0.1);
    for (const auto& s : fine->Segments())
        EXPECT_NE(s.kind, PathData::CurveTo);
    EXPECT_GT(fine->Count(), coarse->Count());
    EXPECT_LT(curves->Count(), coarse->Count());

    // Appending reproduces the shape in another context.
    auto s2 = DrawingSurface::NewImage(64, 64);
    auto c2 = s2->NewContext();
    c2->AppendPath(*curves);
    c2->AppendPath(PathData());
    c2->SetSourceColour(0);
    c2->Fill();
    // The circle spans x = 2 to 62. Box edges are inclusive pixel indexes, so the last covered
    // column is 61.
    Box b = AlphaBox(*s2, 128);
    EXPECT_EQ(b.x1, 2);
    EXPECT_EQ(b.x2, 61);
}

TEST(Paths, RoundedRectangleHonoursTheCornerMask) {
    auto s = DrawingSurface::NewImage(40, 40);
    auto cc = s->NewContext();
    cc->SetSourceColour(0);
    cc->RoundedRectangle(0, 0, 40, 40, 12, 1 | 4); // top-left and bottom-right
    cc->Fill();
    // Pixel (1,1) lies more than 14 from the corner's centre (12,12), beyond the radius of 12, so
    // it is wholly clear.
    EXPECT_EQ(Pixel(*s, 1, 1) >> 24, 0u);
    EXPECT_EQ(Pixel(*s, 38, 38) >> 24, 0u);
    EXPECT_EQ(Pixel(*s, 38, 1) >> 24, 255u);
    EXPECT_EQ(Pixel(*s, 1, 38) >> 24, 255u);

    auto e = DrawingSurface::NewImage(40, 20);
    auto ce = e->NewContext();
    // The arguments are the centre and the full width and height, so this ellipse touches all four
    // edges of the image.
    ce->Ellipse(20, 10, 40, 20);
    ce->Ellipse(5, 5, 0, 3); // degenerate: nothing
    ce->Fill();
    Box b = AlphaBox(*e, 128);
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(Pixel(*e, 0, 0), 0u);
}

TEST(Painting, SourcesOperatorsAndFactors) {
    auto s = DrawingSurface::NewImage(8, 8);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(100, 50, 200), 1.0, 2.0);
    cc->Paint();
    // Rgb keeps red in the low byte, while a pixel holds it in bits 16 to 23 below the alpha.
    EXPECT_EQ(Pixel(*s, 0, 0), 0xFFC864FFu); // 200, 100, 255 (clamped)
    cc->SetOperator(0);
    EXPECT_EQ(cc->Operator(), 0);
    cc->Paint();
    EXPECT_EQ(Pixel(*s, 0, 0), 0u);
    cc->SetOperator(2);
    EXPECT_THROW(cc->SetOperator(99), VbError);
    // Colour -1 paints nothing, so the surface cleared above stays at 0.
    cc->SetSourceColour(-1);
    cc->Paint();
    EXPECT_EQ(Pixel(*s, 0, 0), 0u);
    cc->SetSourceColour(Rgb(255, 255, 255));
    // Leaves 0x80808080, half-transparent white premultiplied, which the right half still shows
    // further down.
    cc->Paint(0.5);
    EXPECT_NEAR(double(Pixel(*s, 0, 0) >> 24), 128, 1);

    // Fill with a pattern argument leaves the context's source alone.
    auto red = CairoEngine::Instance().NewSolidPattern(Rgb(255, 0, 0));
    // Operator 1 replaces the pixels under the shape instead of blending, so the expected colours
    // are exact.
    cc->SetOperator(1);
    cc->SetSourceColour(Rgb(0, 0, 255));
    cc->Rectangle(0, 0, 4, 8);
    // Passing true keeps the path for the second fill below.
    cc->Fill(true, red.get());
    cc->Translate(4, 0);
    EXPECT_EQ(Pixel(*s, 1, 1), 0xFFFF0000u);
    cc->Fill();
    EXPECT_EQ(Pixel(*s, 1, 1), 0xFF0000FFu); // same place again (the path does not move), own source
    EXPECT_EQ(Pixel(*s, 5, 1), 0x80808080u);
    // This rectangle is built after the translation, so it covers columns 4 to 7.
    cc->Rectangle(0, 0, 4, 8);
    cc->Fill();
    EXPECT_EQ(Pixel(*s, 5, 1), 0xFF0000FFu);

    // A bad scale is refused and the context stays usable.
    EXPECT_THROW(cc->Scale(0, 1), VbError);
    // Cairo keeps a context in its error state for good once it enters one, so a clear that still
    // works shows the bad scale did not cause that.
    cc->SetOperator(0);
    cc->Paint();
    EXPECT_EQ(Pixel(*s, 5, 1), 0u);
}

TEST(Painting, GradientStopsCarryAlphaFactorAndHardSteps) {
    auto s = DrawingSurface::NewImage(100, 1);
    auto cc = s->NewContext();
    auto g = CairoEngine::Instance().NewLinearPattern(0, 0, 100, 0);
    // The factor doubles red to 200, equal to the next stop, which makes the first half one flat
    // colour.
    g->AddColourStop(0, Rgb(100, 0, 0), 1.0, 2.0);
    g->AddColourStop(0.5, Rgb(200, 0, 0), 1.0);
    // A second stop at the same offset makes a hard step. The order matters: the earlier stop ends
    // the left half, the later one begins the right half.
    g->AddColourStop(0.5, Rgb(0, 0, 255), 0.5);
    g->AddColourStop(1, Rgb(0, 0, 255), 0.5);
    EXPECT_EQ(g->ColourStopCount(), 4);
    cc->SetSourcePattern(*g);
    cc->Paint();
    EXPECT_EQ(Pixel(*s, 10, 0), 0xFFC80000u); // 200 red throughout the first half
    // Blue at alpha 0.5 is stored premultiplied, so alpha and blue are both about 128. Red must be
    // exactly 0, as no blending crosses the step.
    uint32_t p = Pixel(*s, 60, 0);
    EXPECT_NEAR(double(p >> 24), 128, 1);
    EXPECT_NEAR(double(p & 0xFF), 128, 1);
    EXPECT_EQ((p >> 16) & 0xFF, 0u);
    // A solid pattern has no stops to add to.
    EXPECT_THROW(CairoEngine::Instance().NewSolidPattern(0)->AddColourStop(0, 0), VbError);
    auto r = CairoEngine::Instance().NewRadialPattern(50, 0, 0, 50, 0, 50);
    EXPECT_EQ(r->PatternKind(), FillPattern::Radial);
}

TEST(Clipping, InvertedClipAndRectangleClipKeepThePath) {
    auto s = DrawingSurface::NewImage(20, 20);
    auto cc = s->NewContext();
    cc->Rectangle(5, 5, 10, 10);
    cc->ClipInverted();
    cc->SetSourceColour(0);
    cc->Paint();
    EXPECT_EQ(Pixel(*s, 10, 10), 0u);
    EXPECT_EQ(Pixel(*s, 2, 2) >> 24, 255u);
    cc->ResetClip();

    // The first paint made (18,2) opaque, so the last check needs this clear.
    cc->SetOperator(0);
    cc->Paint();
    cc->SetOperator(2);
    cc->MoveTo(0, 0);
    cc->LineTo(20, 0);
    cc->LineTo(20, 20);
    // Clipping comes between building the triangle and filling it, so it must not use up the path.
    // Point (18,2) lies inside the triangle; the clip alone keeps it clear.
    cc->ClipRectangle(0, 0, 10, 20);
    cc->Fill(); // the triangle, cut to the left half
    EXPECT_EQ(Pixel(*s, 8, 2) >> 24, 255u);
    EXPECT_EQ(Pixel(*s, 18, 2), 0u);
}

TEST(Painting, DrawSurfaceByObjectAndByKey) {
    auto src = DrawingSurface::NewImage(4, 4);
    src->NewContext()->SetSourceColour(Rgb(0, 255, 0));
    {
        auto c = src->NewContext();
        c->SetSourceColour(Rgb(0, 255, 0));
        c->Paint();
    }
    auto s = DrawingSurface::NewImage(20, 20);
    auto cc = s->NewContext();
    // A width and height of 0 mean the picture's own size, here 4 x 4.
    cc->DrawSurface(*src, 2, 2, 0, 0);
    Box b = AlphaBox(*s);
    EXPECT_EQ(b.x1, 2);
    EXPECT_EQ(b.Width(), 4);
    // Filter 3 takes the nearest pixel, so enlarging adds no soft fringe and the box is exactly 16
    // wide.
    cc->DrawSurface(*src, 0, 10, 16, 8, 3, 0.5);
    b = AlphaBox(*s);
    EXPECT_EQ(b.Width(), 16);
    EXPECT_NEAR(double(Pixel(*s, 10, 14) >> 24), 128, 1);

    ImageList list;
    auto t = DrawingSurface::NewImage(20, 20);
    auto ct = t->NewContext();
    ct->DrawSurface("Later", 0, 0, 0, 0, 1, 1.0, &list); // missing: nothing, no error
    EXPECT_TRUE(AlphaBox(*t).Empty());
    // Keys are matched without regard to case: "LATER" is found as "later".
    list.AddSurface("LATER", src);
    ct->DrawSurface("later", 0, 0, 0, 0, 1, 1.0, &list);
    EXPECT_EQ(AlphaBox(*t).Width(), 4);
    // With no list passed, the key is looked up in the engine's own list.
    CairoEngine::Instance().ImageList()->AddSurface("GfxTestShared", src);
    ct->DrawSurface("gfxtestshared", 10, 10, 8, 8, 3);
    EXPECT_EQ(AlphaBox(*t).x2, 17);
    CairoEngine::Instance().ImageList()->Remove("GfxTestShared");
}

TEST(Painting, GroupsAndLineSegments) {
    auto s = DrawingSurface::NewImage(10, 10);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(0, 0, 255));
    cc->MoveTo(1, 1);
    // Until PopGroup, drawing collects in the group instead of on the surface, and the colour set
    // meanwhile is dropped at the pop.
    cc->PushGroup();
    cc->SetSourceColour(Rgb(255, 0, 0));
    cc->Paint();
    auto grp = cc->PopGroup();
    // A width of 2 about y = 5 covers rows 4 and 5 fully, so the pixel is pure green.
    cc->DrawLineSegment(0, 5, 10, 5, 2, Rgb(0, 255, 0));
    EXPECT_TRUE(cc->HasCurrentPoint()); // the segment left the path alone
    EXPECT_EQ(Pixel(*s, 5, 5), 0xFF00FF00u);
    cc->Paint(1.0, grp.get());
    EXPECT_EQ(Pixel(*s, 5, 5), 0xFFFF0000u);
    cc->ClearPath();
    cc->Rectangle(0, 0, 1, 1);
    cc->Fill(); // the source from before the group is still set
    EXPECT_EQ(Pixel(*s, 0, 0), 0xFF0000FFu);
}

TEST(SvgArc, AbsurdRadiiStayCheap) {
    // Cairo's own arc would split these into millions of segments.
    auto s = DrawingSurface::NewImage(16, 16);
    auto cc = s->NewContext();
    cc->AppendSvgPath("M100 100 A 100 1e12 1 0 0 0 80 2 A 1e15 1e15 0 1 1 5 5 Z");
    cc->Arc(0, 0, 1e13, 0, 2 * M_PI);
    cc->RoundedRectangle(0, 0, 1e12, 1e12, 1e11);
    cc->Ellipse(0, 0, 1e14, 1e14);
    // The limit holds for the flattened shapes together and is a ceiling on the work, not an
    // expected count.
    EXPECT_LT(cc->CopyPath(true, 0.5)->Count(), 2000000u);
    // No pixel is checked here; the fill only has to finish.
    cc->Fill();
}

TEST(Transforms, MatrixRoundTripAndDeviceConversion) {
    auto cc = NewContext();
    cc->Translate(10, 20);
    cc->Scale(2, 2);
    cc->RotateDegrees(90); // x turns towards y
    TransformMatrix m = cc->Matrix();
    EXPECT_EQ(m.TranslationX(), 10);
    EXPECT_EQ(m.TranslationY(), 20);
    EXPECT_NEAR(m.ScaleFactor(), 2, 1e-12);
    // The newest transform applies first: (1,0) turns to (0,1), scales to (0,2) and moves to
    // (10,22).
    double x = 1, y = 0;
    cc->UserToDevice(x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 22, 1e-9);
    cc->DeviceToUser(x, y);
    EXPECT_NEAR(x, 1, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    double px = 1, py = 0;
    m.Inverted().TransformPoint(px, py);
    m.TransformPoint(px, py);
    EXPECT_NEAR(px, 1, 1e-9);
    cc->ResetMatrix();
    EXPECT_EQ(cc->Matrix(), TransformMatrix::Identity());
    cc->SetMatrix(m);
    EXPECT_EQ(cc->Matrix(), m);
    // A scale of 0 on one axis leaves no inverse, so such a matrix is refused.
    EXPECT_THROW(cc->SetMatrix(TransformMatrix::Scaling(0, 1)), VbError);
    EXPECT_THROW(TransformMatrix::Scaling(1, 0).Inverted(), VbError);
    cc->ResetMatrix();
    cc->Rectangle(0, 0, 10, 10);
    EXPECT_TRUE(cc->InFill(5, 5));
    EXPECT_FALSE(cc->InFill(15, 5));
}

TEST(Painting, RepeatedSurfacePatternTiles) {
    auto tile = DrawingSurface::NewImage(2, 2);
    {
        auto c = tile->NewContext();
        c->SetSourceColour(0);
        c->Rectangle(0, 0, 1, 1);
        c->Fill();
    }
    auto pat = tile->NewSurfacePattern();
    // Extend 1 repeats the tile. Only its pixel (0,0) is opaque, so even coordinates such as (6,6)
    // are filled, while (7,6) falls on a clear one.
    pat->SetExtend(1);
    EXPECT_EQ(pat->Extend(), 1);
    EXPECT_THROW(pat->SetExtend(9), VbError);
    auto s = DrawingSurface::NewImage(8, 8);
    auto cc = s->NewContext();
    cc->Rectangle(0, 0, 8, 8);
    cc->Fill(false, pat.get());
    EXPECT_EQ(Pixel(*s, 6, 6) >> 24, 255u);
    EXPECT_EQ(Pixel(*s, 7, 6), 0u);
}

// The region a window repaints: the union of what was refreshed, on whole pixels, inside the window.
#include <gtest/gtest.h>

#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/PixelRect.h"
#include "UiTestSupport.h"

using namespace pv;
using pvtest::Probe;

namespace {

// Edges are half-open corners x0, y0, x1, y1; FromSize adds width and height to the corner, so 10
// + 30 gives 40.
TEST(PixelRect, UnionIntersectionAndWholePixels) {
    const PixelRect a = PixelRect::FromSize(10, 20, 30, 40); // 10..40 x 20..60
    const PixelRect b{35.5, 0, 50, 25.25};
    // The union is the bounding box: the smaller left and top, the larger right and bottom, here
    // 10..50 x 0..60, corners that neither covers included.
    EXPECT_EQ(a.United(b), (PixelRect{10, 0, 50, 60}));
    EXPECT_EQ(a.Intersected(b), (PixelRect{35.5, 20, 40, 25.25}));
    // Rounding goes outward, 35.5 down to 35 and 25.25 up to 26, so a partly covered pixel is
    // repainted whole.
    EXPECT_EQ(b.WholePixels(), (PixelRect{35, 0, 50, 26}));
    EXPECT_DOUBLE_EQ(a.Width(), 30);
    EXPECT_DOUBLE_EQ(a.Height(), 40);
    struct Case {
        PixelRect r;
        bool empty;
    };
    // Zero extent counts as empty, and so do crossed edges such as 9..5.
    const Case cases[] = {{a, false}, {{5, 5, 5, 9}, true}, {{5, 5, 9, 5}, true}, {{9, 5, 5, 9}, true},
                          {a.Intersected(PixelRect::FromSize(100, 100, 5, 5)), true}};
    for (auto& c : cases) EXPECT_EQ(c.r.Empty(), c.empty) << c.r.x0 << "," << c.r.y0 << "," << c.r.x1 << "," << c.r.y1;
}

TEST(RepaintRegion, TwoRefreshesRepaintWhatLiesInTheirUnionOnly) {
    headless::Enable();
    auto form = FormFactory::CreateForm(0, "Test", true, 400, 300, false);
    form->Show();
    auto left = form->Widgets().Add(std::make_shared<Probe>("L"), "L", 0, 0, 50, 50);
    auto right = form->Widgets().Add(std::make_shared<Probe>("R"), "R", 300, 10, 50, 50);
    auto between = form->Widgets().Add(std::make_shared<Probe>("B"), "B", 150, 20, 20, 20);
    auto below = form->Widgets().Add(std::make_shared<Probe>("D"), "D", 150, 200, 20, 20);
    // Paints what adding the widgets left pending, so the counts below are a baseline.
    headless::Capture(*form);
    const int l = left->paints, r = right->paints, b = between->paints, d = below->paints;
    left->Widget().Refresh();
    right->Widget().Refresh();
    headless::Capture(*form);
    // The union spans 0..350 x 0..60; B at y 20..40 lies in it, D at y 200 does not.
    EXPECT_EQ(left->paints, l + 1);
    EXPECT_EQ(right->paints, r + 1);
    EXPECT_EQ(between->paints, b + 1) << "inside the union of both";
    EXPECT_EQ(below->paints, d) << "outside it";
    form->Unload();
}

} // namespace

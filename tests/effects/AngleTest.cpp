// The angle dial: step geometry, snapping through the handle, the wheel, presses, drags and radial
// mode, on a shown headless form.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "effects/cwAngle.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;

namespace {

constexpr double kLeft = 20, kTop = 30; // where the dial sits in the form (zoom 1: pixels = units)

// Fixture around a shown 300 by 300 headless form. The handlers connected in Add record what the
// dial raises, in order, in angles and points, while an error hook fills errors. Several tests
// clear a list after setting up a start position, so that only the step under test is compared.
class Dial : public ::testing::Test {
  protected:
    void SetUp() override {
        headless::Enable();
        WidgetEngine::Instance().Theme(nullptr);
        // SetErrorReport hands back the hook installed before, and TearDown puts it back. The
        // lambda holds this, so leaving it installed would let a later error write into a
        // destroyed fixture.
        previous = SetErrorReport([this](std::string_view s, int32_t n, std::string_view) {
            errors.push_back(std::string(s) + " #" + std::to_string(n));
        });
        form = FormFactory::CreateForm(0, "Dial", true, 300, 300, false);
        form->Show();
    }
    void TearDown() override {
        form->Unload();
        SetErrorReport(previous);
    }
    // The steps are set before the handlers are connected, so nothing raised by that call gets
    // into the lists. The widget name is fixed, which is why a test that needs another dial
    // removes the first one before adding it.
    std::shared_ptr<cwAngle> Add(double side, int32_t steps) {
        auto d = form->Widgets().Add(std::make_shared<cwAngle>(), "Dial", kLeft, kTop, side, side);
        d->GradSteps(steps);
        d->AngleChanged.Connect([this](int32_t v) { angles.push_back(v); });
        d->PointChanged.Connect([this](double x, double y) { points.emplace_back(x, y); });
        return d;
    }
    // The handle stands on step point i.
    static void ExpectOnPoint(const cwAngle& d, int i) {
        auto c = d.HandleCentre();
        EXPECT_NEAR(c.x, d.StepPoints()[size_t(i)].x, 1e-9);
        EXPECT_NEAR(c.y, d.StepPoints()[size_t(i)].y, 1e-9);
    }
    // x and y are relative to the dial; the offset turns them into form coordinates, so Press(71,
    // 40) clicks the form at (91, 70).
    void Press(double x, double y) { headless::Click(*form, kLeft + x, kTop + y); }
    void Turn(double x, double y, int notches) {
        headless::MouseMove(*form, kLeft + x, kTop + y);
        headless::Wheel(*form, kLeft + x, kTop + y, notches);
    }
    uint32_t Pixel(int x, int y) {
        auto s = headless::Capture(*form);
        PixelView2D<uint32_t> v;
        // A failed capture gives 0, which is also the value of a black pixel, so it shows up in a
        // test as a wrong colour. The pixel is read before the release, while the view is still
        // bound.
        if (!s || !s->BindPixels2D(v)) return 0;
        uint32_t p = v(int(kLeft) + x, int(kTop) + y);
        s->ReleasePixels2D(v);
        return p & 0xFFFFFF;
    }
    static uint32_t Rgb(int32_t colour) { // colour numbers keep red low; pixels hold it high
        // For example, 0x00A0FF gives 0xFF0000 from its low byte, 0x00A000 from the middle one and
        // 0 from the high one: 0xFFA000.
        return uint32_t(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
    }

    std::shared_ptr<FormWindow> form;
    std::vector<int32_t> angles;
    std::vector<std::pair<double, double>> points;
    std::vector<std::string> errors;
    ErrorReport previous;
};

} // namespace

TEST_F(Dial, StepPointsOfTheThreeOwnersDials) {
    struct Case {
        double side;
        int32_t steps;
        size_t count;
        double c, r;
    };
    // The count is 360 / steps, c is half the side and r is c - 9. Side 80 with 15 degrees gives
    // 24 points, centre 40, radius 31; side 200 with 5 degrees gives 72, 100 and 91.
    for (const Case& k : {Case{80, 15, 24, 40, 31}, Case{200, 5, 72, 100, 91}, Case{64, 90, 4, 32, 23},
                          Case{64, 45, 8, 32, 23}}) {
        auto d = Add(k.side, k.steps);
        ASSERT_EQ(d->StepPoints().size(), k.count) << k.steps;
        // The counts above all divide by four, so this is exactly the index at 90 degrees: 6 of
        // 24, 18 of 72, 1 of 4, 2 of 8.
        const size_t quarter = k.count / 4;
        EXPECT_NEAR(d->StepPoints()[0].x, k.c, 1e-9);
        EXPECT_NEAR(d->StepPoints()[0].y, k.c - k.r, 1e-9) << "point 0 straight above the centre";
        EXPECT_NEAR(d->StepPoints()[quarter].x, k.c + k.r, 1e-9) << "90 degrees: straight right";
        EXPECT_NEAR(d->StepPoints()[quarter].y, k.c, 1e-9);
        EXPECT_NEAR(d->StepPoints()[2 * quarter].y, k.c + k.r, 1e-9);
        auto& lbl = d->Label().Widget();
        EXPECT_DOUBLE_EQ(lbl.Left() + lbl.Width() / 2, k.c) << "the label is centred";
        EXPECT_DOUBLE_EQ(lbl.Top() + lbl.Height() / 2, k.c);
        form->Widgets().Remove("Dial");
    }
    // The long shadow's dial: points 0, 6 and 12.
    auto d = Add(80, 15);
    EXPECT_NEAR(d->StepPoints()[0].x, 40, 1e-9);
    EXPECT_NEAR(d->StepPoints()[0].y, 9, 1e-9);
    EXPECT_NEAR(d->StepPoints()[6].x, 71, 1e-9);
    EXPECT_NEAR(d->StepPoints()[6].y, 40, 1e-9);
    EXPECT_NEAR(d->StepPoints()[12].x, 40, 1e-9);
    EXPECT_NEAR(d->StepPoints()[12].y, 71, 1e-9);
    EXPECT_EQ(d->Angle(), 0);
    EXPECT_FALSE(d->Radial());
    EXPECT_EQ(d->Label().Caption(), "0\xC2\xB0");
    EXPECT_EQ(d->FontSize(), 8);
    // A step of zero degrees cannot divide the circle (360 / 0), so the setter refuses it with an
    // error the caller receives.
    EXPECT_THROW(d->GradSteps(0), VbError);
}

// The label shows the angles of its dial whole (three digits and the degree sign), at the owners' fonts and
// every scale the settings offer (100 to 400 %): the rotation editor's 14-point label once showed "1…" for
// 100 to 355 degrees.
TEST_F(Dial, TheLabelShowsEveryAngleWholeInEachOwnersDialAtEveryScale) {
    struct Case {
        const char* owner;
        double side;
        int32_t steps, font;
        std::vector<int32_t> angles; // the shortest, a three-digit one and the last
    } cases[] = {{"rotation editor", 200, 5, 14, {0, 100, 355}},
                 {"long shadow", 80, 15, 8, {0, 105, 345}},
                 {"gradient", 64, 90, 8, {0, 180, 270}}};
    // At 400 % the largest dial ends at (20 + 200) * 4 = 880 pixels across and (30 + 200) * 4 =
    // 920 down, so a smaller form would cut it off and spoil the check.
    headless::Resize(*form, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        auto d = Add(c.side, c.steps);
        d->FontSize(c.font);
        d->GradSteps(c.steps);
        WidgetCore& label = d->Label().Widget();
        EXPECT_DOUBLE_EQ(label.Left() + label.Width() / 2, c.side / 2) << "centred";
        EXPECT_DOUBLE_EQ(label.Top() + label.Height() / 2, c.side / 2);
        for (int percent = 100; percent <= 400; percent += 25) {
            SCOPED_TRACE(percent);
            form->Root()->ZoomFactor(percent / 100.0);
            for (int32_t angle : c.angles) {
                // The angles in the table are multiples of their dial's step, so snapping leaves
                // them as they are and the label text can be compared with the number set here.
                d->Angle(angle);
                // The recording has to exist before the capture to catch its painting, and a new
                // one for each angle keeps the previous label text out.
                PaintRecording recording;
                headless::Capture(*form);
                const PaintedItem* shown = nullptr;
                for (auto& item : recording.Items())
                    if (item.widget.lock().get() == &label && !item.picture && !item.line) shown = &item;
                ASSERT_TRUE(shown) << angle;
                EXPECT_EQ(shown->text, std::to_string(angle) + "\xC2\xB0");
                EXPECT_FALSE(shown->cut) << shown->text;
                EXPECT_LE(shown->fullWidth, shown->room.Width()) << shown->text;
                // Beyond the text not being shortened, its drawn pixels must lie within the
                // visible part of the label, with one pixel of overhang allowed on each side.
                const PixelRect ink = shown->ink, seen = shown->visible;
                EXPECT_TRUE(ink.x0 >= seen.x0 - 1 && ink.y0 >= seen.y0 - 1 && ink.x1 <= seen.x1 + 1 &&
                            ink.y1 <= seen.y1 + 1)
                    << shown->text << " cut by an edge";
            }
        }
        form->Root()->ZoomFactor(1);
        form->Widgets().Remove("Dial");
    }
}

TEST_F(Dial, SettingTheAngleMovesTheHandleWhichSnapsIt) {
    auto d = Add(80, 15);
    // Setting an angle picks the step index, here 135 / 15 = 9, and moves the handle there. Only a
    // handle that really moves snaps the angle to its step and raises AngleChanged; otherwise the
    // value stays as given, as the 140 below shows.
    d->Angle(135);
    ExpectOnPoint(*d, 9);
    EXPECT_EQ(d->StepIndex(), 9);
    EXPECT_EQ(d->Label().Caption(), "135\xC2\xB0");
    EXPECT_EQ(angles, std::vector<int32_t>{135});

    d->Angle(140); // the handle already stands on point 9: nothing follows
    EXPECT_EQ(d->Angle(), 140);
    EXPECT_EQ(d->Label().Caption(), "140\xC2\xB0");
    EXPECT_EQ(angles.size(), 1u);

    // Going to 0 takes the handle off point 9, so the same 140 now causes a move and ends as 135.
    d->Angle(0);
    d->Angle(140); // index N(9.33) = 9, reached by a move: snapped
    ExpectOnPoint(*d, 9);
    EXPECT_EQ(d->Angle(), 135);
    EXPECT_EQ(d->Label().Caption(), "135\xC2\xB0");
    EXPECT_EQ(angles, (std::vector<int32_t>{135, 0, 135}));
}

TEST_F(Dial, HalfStepsGoToTheEvenNeighbourAndForeignAnglesWrap) {
    auto d = Add(64, 90);
    // 2.5 going down and 1.5 going up, both to 2, tells rounding to even apart from rounding
    // halves up (3 and 2) or down (2 and 1). The return to 0 in between makes the second case a
    // real move.
    d->Angle(225); // N(2.5) = 2
    ExpectOnPoint(*d, 2);
    EXPECT_EQ(d->Angle(), 180);
    d->Angle(0);
    d->Angle(135); // N(1.5) = 2
    ExpectOnPoint(*d, 2);
    form->Widgets().Remove("Dial");

    auto s = Add(80, 15);
    // 355 / 15 = 23.67 rounds to 24, one more than the last index. The handle was on point 0
    // already, so only its place is checked and not the angle.
    s->Angle(355); // index 24 is past the ring: point 0
    ExpectOnPoint(*s, 0);
    s->Angle(90);
    // -10 / 15 = -0.67 rounds to -1, which wraps to 23, and 23 * 15 = 345. The 90 before it makes
    // sure that the handle has to move.
    s->Angle(-10); // index -1: point 23
    ExpectOnPoint(*s, 23);
    EXPECT_EQ(s->Angle(), 345);
}

TEST_F(Dial, TheWheelStepsOnceAndWrapsOverTheDialAndItsLabel) {
    auto d = Add(80, 15);
    d->Angle(345);
    angles.clear();
    Turn(4, 4, 1); // forward, over the dial's corner
    EXPECT_EQ(d->Angle(), 0);
    Turn(40, 40, -1); // backward, over the label in the middle
    EXPECT_EQ(d->Angle(), 345);
    Turn(40, 40, -1);
    EXPECT_EQ(d->Angle(), 330);
    EXPECT_EQ(angles, (std::vector<int32_t>{0, 345, 330}));
    ExpectOnPoint(*d, 22);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dial, APressPutsTheHandleOnTheNearestStepTheLowerIndexOnATie) {
    auto d = Add(64, 90); // points (32,9) (55,32) (32,55) (9,32)
    // Starting on point 2 makes the first press a move, whichever of the two tied points it picks.
    d->Angle(180);
    angles.clear();
    // Point 0 at (32, 9) and point 1 at (55, 32) are both 11.5 away in x and in y.
    Press(43.5, 20.5); // exactly half way between points 0 and 1
    ExpectOnPoint(*d, 0);
    EXPECT_EQ(angles, std::vector<int32_t>{0});
    Press(60, 34);
    ExpectOnPoint(*d, 1);
    EXPECT_EQ(d->Angle(), 90);
    Press(56, 30); // the same point again: the handle does not move, nothing is raised
    EXPECT_EQ(angles, (std::vector<int32_t>{0, 90}));
}

TEST_F(Dial, DraggingTheHandleJumpsFromStepToStep) {
    auto d = Add(80, 15);
    d->Angle(0);
    angles.clear();
    double hx = kLeft + 40, hy = kTop + 9; // the handle's centre on the screen
    headless::MouseMove(*form, hx, hy);
    headless::MouseDown(*form, hx, hy);
    for (int deg = 0; deg <= 360; deg += 3) {
        const double a = deg * std::numbers::pi / 180;
        // The pointer follows the ring itself, radius 31 around (40, 40), clockwise from the top
        // in 3 degree moves. That is five moves per step, so most of them end between two points,
        // where the handle must still stand exactly on one.
        headless::MouseMove(*form, kLeft + 40 + 31 * std::sin(a), kTop + 40 - 31 * std::cos(a), 1);
        const auto c = d->HandleCentre();
        const auto& p = d->StepPoints()[size_t(d->StepIndex())];
        ASSERT_NEAR(c.x, p.x, 1e-9) << deg;
        ASSERT_NEAR(c.y, p.y, 1e-9) << deg;
    }
    headless::MouseUp(*form, kLeft + 40, kTop + 9);
    // A step may be reported more than once while the pointer stays near it, so runs of equal
    // angles are folded and only the order of the steps counts.
    std::vector<int32_t> passed;
    for (int32_t v : angles)
        if (passed.empty() || passed.back() != v) passed.push_back(v);
    std::vector<int32_t> ring = {0}; // the first small moves keep the handle on its step
    for (int32_t v = 15; v <= 345; v += 15)
        ring.push_back(v);
    ring.push_back(0);
    EXPECT_EQ(passed, ring);
}

TEST_F(Dial, RadialModeFollowsThePointInsideTheDial) {
    auto d = Add(64, 90);
    d->Angle(90);
    d->Radial(true);
    EXPECT_FALSE(d->Label().Widget().Visible());
    ASSERT_EQ(points.size(), 1u) << "switching runs the handle step once";
    // Points are reported as shares of the side: the handle stood on point 1 at (55, 32) of a 64
    // unit dial.
    EXPECT_DOUBLE_EQ(points[0].first, 55.0 / 64);

    points.clear();
    d->SetRadPos(0.5, 0.5);
    EXPECT_DOUBLE_EQ(d->HandleCentre().x, 32);
    EXPECT_DOUBLE_EQ(d->HandleCentre().y, 32);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].first, 0.5);
    EXPECT_DOUBLE_EQ(points[0].second, 0.5);

    // Dragged past the right edge: clamped to the inner width.
    headless::MouseMove(*form, kLeft + 32, kTop + 32);
    headless::MouseDown(*form, kLeft + 32, kTop + 32);
    // x = 150 lies outside the dial and is held at 64, reported as 1.0, while y = 40 is inside and
    // passes through as 40 / 64.
    headless::MouseMove(*form, kLeft + 150, kTop + 40, 1);
    headless::MouseUp(*form, kLeft + 150, kTop + 40);
    EXPECT_DOUBLE_EQ(points.back().first, 1.0);
    EXPECT_DOUBLE_EQ(points.back().second, 40.0 / 64);
    EXPECT_DOUBLE_EQ(d->HandleCentre().x, 64);

    const int32_t before = d->Angle();
    const size_t events = angles.size() + points.size();
    Turn(10, 10, 1);
    EXPECT_EQ(d->Angle(), before) << "the wheel does nothing in radial mode";
    EXPECT_EQ(angles.size() + points.size(), events);

    // The drag left the handle at (64, 40). Point 1 at (55, 32) is the nearest, about 12 units
    // away, so the angle becomes 90.
    d->Radial(false); // back to angle mode: the handle snaps onto the nearest step
    ExpectOnPoint(*d, 1);
    EXPECT_EQ(angles.back(), 90);
    EXPECT_TRUE(d->Label().Widget().Visible());
}

TEST_F(Dial, PaintsTheFrameTheStepDotsAndTheHandle) {
    auto d = Add(80, 15);
    d->Angle(90); // handle on point 6
    const int32_t dot = d->Widget().SelectionColor();
    const int32_t accent = WidgetEngine::Instance().Theme()->GetThemeColor(4);
    EXPECT_EQ(Pixel(40, 71), Rgb(dot)) << "point 12";
    EXPECT_EQ(Pixel(9, 40), Rgb(dot)) << "point 18";
    EXPECT_EQ(Pixel(71, 40), Rgb(accent)) << "the handle on point 6";
    // The frame is only required to be grey, with three equal channels, and to differ from the
    // inside, so the test does not depend on one exact shade.
    const uint32_t frame = Pixel(0, 50);
    EXPECT_EQ(frame & 0xFF, (frame >> 8) & 0xFF) << "grey";
    EXPECT_EQ(frame & 0xFF, (frame >> 16) & 0xFF) << "grey";
    EXPECT_NE(frame, Pixel(5, 50)) << "the frame differs from the inside";

    d->Radial(true);
    EXPECT_NE(Pixel(40, 71), Rgb(dot)) << "no dots in radial mode";
}

TEST_F(Dial, HandlerErrorsAreReportedByThePressAndReachCodeCallers) {
    auto d = Add(80, 15);
    d->AngleChanged.Connect([](int32_t v) {
        if (v == 90) Raise(vberr::InvalidCall, "refused");
    });
    // (71, 40) is point 6, 90 degrees, which the handler refuses. The press is user input with no
    // calling code to catch the error, so it goes to the error hook with its source and number.
    Press(71, 40);
    EXPECT_EQ(errors, std::vector<std::string>{"cwAngle:W_MouseDown #5"});
    d->Angle(0);
    EXPECT_THROW(d->Angle(90), VbError) << "an error of the handle step goes to the code that set the angle";
}

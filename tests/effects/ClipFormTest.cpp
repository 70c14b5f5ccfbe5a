// The clip-form editor and the on-canvas clip frame on a design of real layers: the number fields and
// their limits, the forms, Ok, Cancel and Delete; the frame's mapping onto the canvas, its handles,
// arrow keys, wheel and right click.
#include <gtest/gtest.h>

#include <cmath>

#include "EditorTestSupport.h"
#include "effects/cwClipForm.h"
#include "effects/cwClipSelect.h"
#include "model/cSVGItem.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/DragPointSet.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace fxtest;

namespace {

// The clip is stored as fractions of a 256-unit square while the form shows whole units, so a box
// reading 90 stands for 90 / 256 in the layer and 256 stands for 1.
constexpr double k256 = 256;

// The base icon with the clip a new form clip starts with.
void GiveDefaultClip(cSVGItem& l) {
    // Only the two flags are set. Position, size, radius, form and inversion stay as the layer has
    // them, and the tests count on 90, 90, 205, 30, circle with line, and inverted.
    l.ClipExists(true);
    l.ClipVisible(true);
}

// Opens the editor on the base icon. The layer is shared with the editor's context, so the tests
// read the editor's writes straight from it.
class ClipSelect : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        layer = Layer("_BaseIco");
        GiveDefaultClip(*layer);
    }
    // The counter is connected before Init, so a signal raised while the boxes are being filled
    // would be counted too; the opening test relies on this when it expects none.
    std::shared_ptr<cwClipSelect> OpenClip() {
        auto e = std::make_shared<cwClipSelect>(Context(layer));
        Host(e, cwClipSelect::DialogWidth, cwClipSelect::DialogHeight);
        e->ValueChanged.Connect([this] { ++changed; });
        e->Init();
        return e;
    }
    std::shared_ptr<cSVGItem> layer;
};

} // namespace

// The design text is taken before the editor exists and compared after Init, so filling the
// controls must not write a rounded or clamped value back to the layer.
TEST_F(ClipSelect, OpensOnTheLayersClipAndWritesNothing) {
    const auto before = Design();
    auto e = OpenClip();
    EXPECT_EQ(e->TxtPosX().Text(), "90");
    EXPECT_EQ(e->TxtPosY().Text(), "90");
    EXPECT_EQ(e->TxtSize().Text(), "205");
    EXPECT_EQ(e->TxtRadius().Text(), "30");
    EXPECT_EQ(e->UpDnRadius().DataValue().ToString(), "30");
    // 205 / 4 is 51.25, which gives 51.
    EXPECT_EQ(e->MaxRadius(), 51) << "a quarter of 205, half to even";
    EXPECT_EQ(e->DropShapes().ListIndex(), cwClipSelect::CircleAndLine);
    EXPECT_FALSE(e->UpDnRadius().Widget().Visible()) << "a circle has no corners";
    EXPECT_TRUE(e->ColorButton().Widget().Visible()) << "but a line";
    EXPECT_EQ(e->ColorButton().Widget().BackColor(), -1) << "the layer's own colour";
    EXPECT_EQ(e->InvertButton().Value(), 1);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(e->IsClipChanged());
    EXPECT_EQ(Design(), before);
    // The lists hold every whole number including both ends: 0 to 256 makes 257 entries, 20 to 512
    // makes 493, and 0 to 64 makes 65.
    EXPECT_EQ(e->UpDnPosX().ListCount(), 257);
    EXPECT_EQ(e->UpDnSize().ListCount(), 493) << "512 down to 20";
    EXPECT_EQ(e->UpDnRadius().ListCount(), 65);
    auto& del = e->Widgets().Widget("btnDelete");
    // Beside Cancel, which is 70 units wide for "Abbrechen".
    EXPECT_EQ(std::vector<double>({del.Left(), del.Top()}), std::vector<double>({200, 165}));
}

// The two ends of a range behave differently: a number that is too large is cut at once, while one
// that is too small waits until the box is left, because typing 100 has to pass through 1 and 10.
TEST_F(ClipSelect, TypedNumbersAreKeptInTheirRanges) {
    auto e = OpenClip();
    Type(e->TxtPosX(), "300");
    EXPECT_EQ(e->TxtPosX().Text(), "256");
    EXPECT_EQ(layer->ClipX(), 1);

    // Below the smallest size the box keeps what was typed and the clip stays...
    Type(e->TxtSize(), "10");
    EXPECT_EQ(e->TxtSize().Text(), "10");
    EXPECT_EQ(layer->ClipDX(), 205 / k256);
    // ... until the box is left: then 20, the radius at most a quarter of it.
    headless::Click(e->TxtPosY().Widget());
    EXPECT_EQ(e->TxtSize().Text(), "20");
    EXPECT_TRUE(e->TxtSize().Widget().HasFocus()) << "the focus stays in the corrected box";
    EXPECT_EQ(layer->ClipDX(), 20 / k256);
    EXPECT_EQ(layer->ClipDY(), 20 / k256);
    EXPECT_EQ(e->MaxRadius(), 5);
    EXPECT_EQ(e->TxtRadius().Text(), "5");
    EXPECT_EQ(layer->ClipBorderRadius(), 5 / k256);

    // The size may be twice the icon square: 512 / 256 is stored as 2.
    Type(e->TxtSize(), "999");
    EXPECT_EQ(e->TxtSize().Text(), "512");
    EXPECT_EQ(layer->ClipDX(), 2);
}

// Two limits act together and the smaller one wins: a quarter of the current size, and 64, the
// highest entry in the radius list.
TEST_F(ClipSelect, TheRadiusIsAtMostAQuarterOfTheSizeAndOfTheLargestSquare) {
    // The form is set before opening because the default circle hides the radius field.
    layer->ClipShapeForms(cwClipSelect::Rectangle);
    auto e = OpenClip();
    ASSERT_TRUE(e->UpDnRadius().Widget().Visible());
    Type(e->TxtRadius(), "60");
    EXPECT_EQ(e->TxtRadius().Text(), "51") << "size 205";
    EXPECT_EQ(layer->ClipBorderRadius(), 51 / k256);
    // 300 / 4 is 75, above the list's 64, so from here the list is the tighter limit.
    Type(e->TxtSize(), "300");
    EXPECT_EQ(e->MaxRadius(), 75);
    Type(e->TxtRadius(), "64");
    EXPECT_EQ(layer->ClipBorderRadius(), 64 / k256) << "the list's top, not 75";
    // Passing false steps upwards; at the top entry the value has to stay put rather than run on
    // towards 75.
    Arrow(e->UpDnRadius(), false);
    EXPECT_EQ(e->TxtRadius().Text(), "64");
    // A typed radius is applied like a stepped one.
    Type(e->TxtRadius(), "12");
    EXPECT_EQ(layer->ClipBorderRadius(), 12 / k256);
}

TEST_F(ClipSelect, TheFormDecidesWhichControlsShow) {
    auto e = OpenClip();
    struct Row {
        int32_t form;
        bool radius, colour;
    };
    // Each row differs from the form selected before it, the first one from the circle with line
    // the editor opens on, so each selection is a real change and the four rows add up to four
    // signals.
    for (const Row& r :
         {Row{cwClipSelect::Circle, false, false}, Row{cwClipSelect::RectangleAndLine, true, true},
          Row{cwClipSelect::Rectangle, true, false}, Row{cwClipSelect::CircleAndLine, false, true}}) {
        e->DropShapes().ListIndex(r.form);
        EXPECT_EQ(layer->ClipShapeForms(), r.form);
        EXPECT_EQ(e->UpDnRadius().Widget().Visible(), r.radius) << r.form;
        EXPECT_EQ(e->Widgets().Widget("lblRadius").Visible(), r.radius) << r.form;
        EXPECT_EQ(e->ColorButton().Widget().Visible(), r.colour) << r.form;
        EXPECT_EQ(e->Widgets().Widget("lblColor").Visible(), r.colour) << r.form;
    }
    EXPECT_EQ(changed, 4);
}

TEST_F(ClipSelect, TheWheelOverANumberSteps) {
    auto e = OpenClip();
    // The step is the line offset with its sign turned round: -3 takes 205 to 208.
    Wheel(e->TxtSize().Widget(), 1); // away from the user: line offset -3
    EXPECT_EQ(e->TxtSize().Text(), "208");
    EXPECT_EQ(layer->ClipDX(), 208 / k256);
    // The event is sent straight to the box so that the line offset, the last parameter, can be 1
    // instead of 3; 208 then becomes 207.
    EventParams P{Variant(0), Variant(-120), Variant(1)};
    e->TxtSize().Widget().SendBubblingEvent("W_MouseWheel", P);
    EXPECT_EQ(e->TxtSize().Text(), "207");
    // At 3 units a turn, 30 turns bring 90 down to 0, and the other 10 push against the end of the
    // range.
    for (int i = 0; i < 40; ++i)
        Wheel(e->TxtPosX().Widget(), -1);
    EXPECT_EQ(e->TxtPosX().Text(), "0") << "stops at the range's end";
}

TEST_F(ClipSelect, AClipOffTheIconAreaShowsClampedAndStaysUntilAControlChanges) {
    // -0.1 is -25.6 units, left of the lowest position the box can show.
    layer->ClipX(-0.1);
    auto e = OpenClip();
    EXPECT_EQ(e->TxtPosX().Text(), "0");
    EXPECT_EQ(layer->ClipX(), -0.1);
    EXPECT_FALSE(e->IsClipChanged());
    // Any control change writes the position fields as well, so inverting replaces the stored -0.1
    // with the clamped 0 that the box shows. Until then the layer keeps its own value.
    Click("btnInvert");
    EXPECT_EQ(layer->ClipX(), 0);
    EXPECT_FALSE(layer->ClipInverted());
    EXPECT_TRUE(e->IsClipChanged());
}

TEST_F(ClipSelect, AnEmptiedBoxWritesNothing) {
    auto e = OpenClip();
    Type(e->TxtPosY(), "");
    // One more key in the already empty box must neither bring a number back nor raise an error.
    headless::PressKey(*form, vk::Backspace);
    EXPECT_EQ(e->TxtPosY().Text(), "");
    // Inverting makes the editor write its fields while this box has no number; the vertical
    // position must be passed over, not stored as 0.
    Click("btnInvert");
    EXPECT_EQ(layer->ClipY(), 90 / k256) << "the emptied field keeps its value";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Changes are made by typing, by the form list, by stepping and by a button, so the restore is
// checked for each way of writing to the layer.
TEST_F(ClipSelect, CancelPutsEveryKeyBack) {
    const auto before = Design();
    auto e = OpenClip();
    Type(e->TxtPosX(), "12");
    e->DropShapes().ListIndex(cwClipSelect::Rectangle);
    Arrow(e->UpDnSize(), true, 3);
    Click("btnInvert");
    EXPECT_TRUE(e->IsClipChanged());
    // Counting starts afresh here, so the 1 expected below is the signal of Cancel alone, which
    // tells listeners that the old clip is back.
    changed = 0;
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Design(), before);
    EXPECT_FALSE(e->IsClipChanged());
    // Only an accepted clip becomes the default for later ones; a cancelled one leaves the stored
    // text empty.
    EXPECT_EQ(Stored("ClipSettings"), "");
}

TEST_F(ClipSelect, OkStoresExactlyTheEightClipKeys) {
    auto e = OpenClip();
    Type(e->TxtSize(), "100");
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    auto stored = ParseJsonText(Stored("ClipSettings"));
    ASSERT_TRUE(stored);
    // The flags for existing and visible and the line colour are not among the keys, so the stored
    // defaults carry the shape and place of a clip but neither switch one on nor pass on a colour.
    auto keys = stored->Keys();
    EXPECT_EQ(keys, std::vector<std::string>({"ClipBorderRadius", "ClipDX", "ClipDY", "ClipInverted",
                                              "ClipOpacity", "ClipShapeForms", "ClipX", "ClipY"}));
    // Reading the text into a fresh item shows that it can be loaded as settings, not merely that
    // the keys are there.
    cSVGItem defaults;
    defaults.Settings(Stored("ClipSettings"));
    EXPECT_EQ(defaults.ClipDX(), 100 / k256);
    EXPECT_EQ(defaults.ClipShapeForms(), cwClipSelect::CircleAndLine);
    EXPECT_TRUE(e->IsClipChanged());
}

TEST_F(ClipSelect, DeleteAsksAndRemovesOnlyOnYes) {
    auto e = OpenClip();
    // An answer of 7 refuses and 6 agrees. After the refusal the dialog, the clip and the signal
    // count must be as they were, which is why the count is still only 1 at the end.
    answer = 7;
    Click("btnDelete");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "DeleteClip||4|MsgDelClip") << "title and message of the text key";
    EXPECT_TRUE(DialogOpen());
    EXPECT_TRUE(layer->ClipExists());
    answer = 6;
    Click("btnDelete");
    EXPECT_FALSE(DialogOpen());
    EXPECT_FALSE(layer->ClipExists());
    EXPECT_FALSE(e->IsClipChanged()) << "a deletion alone is no change";
    EXPECT_EQ(changed, 1);
}

TEST_F(ClipSelect, TheColourFollowsThePanelLive) {
    // The panel is captured by reference because it is still null when the handler is set. The
    // editor has to ask its context for the panel before it shows the tool dialog, otherwise the
    // handler would use a null pointer.
    std::shared_ptr<FakePanel> panel;
    std::vector<double> place;
    WidgetServices::Instance().ShowToolDialog = [&](const std::shared_ptr<WidgetOwner>&,
                                                    const std::string& caption, double x, double y, double w,
                                                    double h) {
        place = {x, y, w, h};
        EXPECT_EQ(caption, "Colors");
        // Two colours arrive while the dialog is showing, and the layer must end with the second,
        // so a handler that took only the first would fail.
        panel->ColorChanged.Raise(255);
        panel->ColorChanged.Raise(16711680);
    };
    auto ctx = Context(layer);
    // The factory is set before the context is handed to the editor, which is why this test builds
    // the editor itself instead of calling OpenClip.
    ctx.NewColorSelection = [&] { return panel = std::make_shared<FakePanel>(); };
    auto e = std::make_shared<cwClipSelect>(ctx);
    Host(e, cwClipSelect::DialogWidth, cwClipSelect::DialogHeight);
    e->Init();
    Click("btnColor");
    // The service object is shared by the whole test program and the handler refers to local
    // variables here, so it must be removed before the test ends.
    WidgetServices::Instance().ShowToolDialog = nullptr;
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->opening, -1);
    EXPECT_TRUE(panel->emptyButton) << "-1 draws the line in the layer's own colour";
    double bx, by;
    e->ColorButton().Widget().CalculateScreenOffsets(bx, by);
    // The panel is 220 wide and starts 110 left of the button's screen position, so its middle
    // lies on the button's left edge.
    EXPECT_EQ(place, std::vector<double>({bx - 110, by + 5, 220, 280}));
    EXPECT_EQ(layer->ClipColor(), 16711680);
    EXPECT_EQ(e->ColorButton().Widget().BackColor(), 16711680);
    EXPECT_TRUE(e->IsClipChanged());
}

// --- the frame on the canvas ---

namespace {

// A plain widget in place of the design canvas.
class PlainCanvas : public WidgetOwner, public ClipFormCanvas {
  public:
    // With the canvas 515 wide, a border of 80 leaves 515 - 80 = 435 for the icon area, and half
    // of it, 40, is where that area begins. The frame's scale and offset follow from these.
    double Border() const override { return 80; }
};

// Puts the frame on a canvas inside a real form and drives it through the form's mouse and
// keyboard input. The signals are collected as letters in one string, so a test can check their
// order as well as their number.
class ClipFrame : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        layer = Layer("_BaseIco");
        GiveDefaultClip(*layer);
        headless::Resize(*form, 600, 650);
        canvas = std::make_shared<PlainCanvas>();
        form->Widgets().Add(canvas, "Canvas", 0, 0, 515, 620); // the frame may reach below the icon area
        frame = std::make_shared<cwClipForm>(host->design, *settings->config);
        // This starting place differs from the one the clip gives, so a test can tell whether Init
        // has moved the frame. No layer is current yet; each test sets it when needed.
        canvas->Widgets().Add(frame, "ClipForm", 256, 256, 400, 400);
        frame->Widget().DragMovable(true);
        // C stands for a change of the clip, M with the button number for a mouse release, and K
        // for a key release.
        frame->Changed.Connect([this] { events += "C"; });
        frame->MouseUp.Connect([this](int b, int, double, double) { events += "M" + std::to_string(b); });
        frame->KeyUp.Connect([this](int, int) { events += "K"; });
    }
    void TearDown() override {
        // The frame was built on the design and configuration of the base fixture, so the
        // references held here are dropped before that fixture is taken down.
        frame.reset();
        canvas.reset();
        EditorTest::TearDown();
    }
    // A point of the frame (its units) in the form's pixels.
    std::pair<double, double> At(double fx, double fy) {
        // The frame's place is read at each call, so a point taken before a move or resize is out
        // of date afterwards. One frame unit counts as one pixel.
        double x, y, w, h;
        frame->Widget().AbsolutePixelRect(x, y, w, h);
        return {x + fx, y + fy};
    }
    void Drag(double fromX, double fromY, double byX, double byY, int steps = 5) {
        // The start is worked out once, before the press, because the frame may move under the
        // pointer during the drag. The steps are measured from that fixed point and the last one
        // lands on the full distance, where the button is released.
        auto [x, y] = At(fromX, fromY);
        headless::MouseMove(*form, x, y);
        headless::MouseDown(*form, x, y);
        for (int i = 1; i <= steps; ++i)
            headless::MouseMove(*form, x + byX * i / steps, y + byY * i / steps, 1);
        headless::MouseUp(*form, x + byX, y + byY);
    }
    WidgetCore& F() { return frame->Widget(); }

    std::shared_ptr<cSVGItem> layer;
    std::shared_ptr<PlainCanvas> canvas;
    std::shared_ptr<cwClipForm> frame;
    std::string events;
};

} // namespace

TEST_F(ClipFrame, InitPutsTheFrameOnTheClipBoxAndWritesItBack) {
    frame->Init();
    EXPECT_EQ(events, "") << "no current layer: the frame stays where it is";
    EXPECT_EQ(F().Left(), 256);
    host->design.CurrentLayer(layer);
    frame->Init();
    EXPECT_EQ(frame->Scale(), 435);
    EXPECT_EQ(frame->Offset(), 40);
    // 40 + 90 / 256 * 435 is 192.93, and 205 / 256 * 435 gives the width of 348.34. Writing back
    // does the reverse, so the fractions must come out as they went in.
    EXPECT_NEAR(F().Left(), 192.93, 0.01);
    EXPECT_NEAR(F().Top(), 192.93, 0.01);
    EXPECT_NEAR(F().Width(), 348.34, 0.01);
    EXPECT_EQ(events, "C") << "every placing writes the clip";
    EXPECT_NEAR(layer->ClipX(), 90 / k256, 1e-9);
    EXPECT_NEAR(layer->ClipDX(), 205 / k256, 1e-9);
    // The side handles sit 8 units inside the edges and at the middle of each side. The frame is
    // square, so its width serves for both directions.
    auto& h = *frame->Handles();
    ASSERT_EQ(h.Count(), 5);
    const double W = F().Width();
    struct Home {
        const char* name;
        double x, y, size;
    };
    for (const Home& e :
         {Home{"LeftDrag", 8, W / 2, 8}, Home{"RightDrag", W - 8, W / 2, 8}, Home{"TopDrag", W / 2, 8, 8},
          Home{"BottomDrag", W / 2, W - 8, 8}, Home{"CenterDrag", W / 2, W / 2, 12}}) {
        auto p = h.Point(e.name);
        EXPECT_NEAR(p->X(), e.x, 1e-9) << e.name;
        EXPECT_NEAR(p->Y(), e.y, 1e-9) << e.name;
        EXPECT_EQ(p->Size(), e.size) << e.name;
        EXPECT_EQ(p->Colour(), 16711935) << e.name;
    }
}

TEST_F(ClipFrame, ASideHandleSizesTheFrameAroundItsCentre) {
    host->design.CurrentLayer(layer);
    frame->Init();
    const double L = F().Left(), T = F().Top(), W = F().Width();
    events.clear();
    // Pulling the left handle 10 inwards moves both near edges by 10 and takes 20 off width and
    // height, so the centre stays where it was.
    Drag(8, W / 2, 10, 0);
    EXPECT_NEAR(F().Left(), L + 10, 1e-6);
    EXPECT_NEAR(F().Top(), T + 10, 1e-6);
    EXPECT_NEAR(F().Width(), W - 20, 1e-6);
    EXPECT_NEAR(F().Height(), W - 20, 1e-6) << "square";
    EXPECT_NEAR(layer->ClipX(), (L + 10 - 40) / 435, 1e-9);
    EXPECT_NEAR(layer->ClipDY(), (W - 20) / 435, 1e-9);
    EXPECT_EQ(events.back(), '1') << "the release reports the left button";
    EXPECT_NE(events.find('C'), std::string::npos);
    EXPECT_NE(Stored("ClipSettings"), "") << "the release stores the defaults";

    // The bottom handle dragged out grows the frame the same way.
    const double L2 = F().Left(), W2 = F().Width();
    // The handles have gone back to their places on the smaller frame, so the grip is worked out
    // from the new size. Pulling 6 outwards adds 12 to the width.
    Drag(W2 / 2, W2 - 8, 0, 6, 3);
    EXPECT_NEAR(F().Left(), L2 - 6, 1e-6);
    EXPECT_NEAR(F().Width(), W2 + 12, 1e-6);
}

TEST_F(ClipFrame, NoHandleOrWheelMakesTheFrameSmallerThanAThirdOfTheIconArea) {
    host->design.CurrentLayer(layer);
    // Dividing by the scale of 435 gives a frame of exactly 150 units, close above the limit of
    // 435 / 3 = 145.
    layer->ClipDX(150 / 435.0);
    layer->ClipDY(150 / 435.0);
    frame->Init();
    ASSERT_NEAR(F().Width(), 150, 1e-9);
    // The first move only lifts the handle from its home; then 2.5 units in (exactly a third is
    // allowed), then one more (refused: the handle jumps home).
    auto [hx, hy] = At(8, 75);
    headless::MouseMove(*form, hx, hy);
    headless::MouseDown(*form, hx, hy);
    // At 2.5 the width is 150 - 2 * 2.5 = 145, which still passes; at 3.5 it would fall below that
    // and the size stays.
    for (double by : {0.5, 2.5, 3.5})
        headless::MouseMove(*form, hx + by, hy, 1);
    EXPECT_NEAR(F().Width(), 145, 1e-6);
    EXPECT_EQ(frame->Handles()->Point("LeftDrag")->X(), 8);
    headless::MouseUp(*form, hx + 3.5, hy);
    auto [x, y] = At(100, 100);
    // A turn towards the user would take 6 off, giving 139, so it is refused as a whole rather
    // than cut to the limit.
    headless::Wheel(*form, x, y, -1); // towards the user: line offset 3
    EXPECT_NEAR(F().Width(), 145, 1e-6);
    headless::Wheel(*form, x, y, 1);
    EXPECT_NEAR(F().Width(), 151, 1e-6) << "an offset of -3 grows it by 6";
}

TEST_F(ClipFrame, TheWheelShrinksByTwiceTheLineOffsetAndStoresNothing) {
    host->design.CurrentLayer(layer);
    layer->ClipDX(300 / 435.0);
    layer->ClipDY(300 / 435.0);
    frame->Init();
    const double L = F().Left();
    events.clear();
    auto [x, y] = At(150, 150);
    // An offset of 3 takes 6 off the width and moves the left edge by 3, so the wheel keeps the
    // centre as the side handles do.
    headless::Wheel(*form, x, y, -1);
    EXPECT_NEAR(F().Width(), 294, 1e-6);
    EXPECT_NEAR(F().Left(), L + 3, 1e-6);
    // The wheel has no release, and storing the defaults belongs to the release of a button or
    // key, so the change is reported but nothing is stored.
    EXPECT_EQ(events, "C");
    EXPECT_EQ(Stored("ClipSettings"), "");
}

TEST_F(ClipFrame, ArrowKeysMoveOneUnitAndEachReleaseStoresAndReports) {
    host->design.CurrentLayer(layer);
    frame->Init();
    const double x0 = layer->ClipX();
    // Keys go to the widget with the focus; without this the frame would not get the arrows.
    F().SetFocus();
    events.clear();
    for (int i = 0; i < 3; ++i)
        headless::PressKey(*form, vk::Right);
    // One press moves the frame by one canvas unit, which is 1 / 435 of the clip's scale and not 1
    // / 256.
    EXPECT_NEAR(layer->ClipX(), x0 + 3 / 435.0, 1e-9);
    EXPECT_EQ(events, "CKCKCK");
    cSVGItem stored;
    stored.Settings(Stored("ClipSettings"));
    EXPECT_EQ(stored.ClipX(), layer->ClipX());

    // Held down: one move per repeat, one release.
    events.clear();
    for (int i = 0; i < 3; ++i)
        headless::KeyDown(*form, vk::Left);
    headless::KeyUp(*form, vk::Left);
    EXPECT_EQ(events, "CCCK");
    EXPECT_NEAR(layer->ClipX(), x0, 1e-9);
}

TEST_F(ClipFrame, ARightClickAnywhereInvertsAndAPlainClickStillReports) {
    host->design.CurrentLayer(layer);
    frame->Init();
    events.clear();
    auto [cx, cy] = At(F().Width() / 2, F().Width() / 2);
    // The clip starts inverted, so the first right click turns this off and the second, on the
    // body, turns it on again. The change is reported before the release, so a listener to the
    // release finds the new clip.
    headless::Click(*form, cx, cy, 2); // on the centre handle
    EXPECT_FALSE(layer->ClipInverted());
    EXPECT_EQ(events, "CM2");
    auto [bx, by] = At(40, 100);
    headless::Click(*form, bx, by, 2);
    EXPECT_TRUE(layer->ClipInverted());
    events.clear();
    const double left = F().Left();
    headless::Click(*form, bx, by);
    EXPECT_EQ(events, "M1") << "no change, yet the design view takes its snapshot";
    EXPECT_EQ(F().Left(), left);
}

TEST_F(ClipFrame, TheCentreHandleAndTheBodyMoveTheFrameAndTheClipFollows) {
    host->design.CurrentLayer(layer);
    frame->Init();
    const double L = F().Left(), T = F().Top(), W = F().Width();
    Drag(W / 2, W / 2, 20, -10);
    EXPECT_NEAR(F().Left(), L + 20, 1e-6);
    EXPECT_NEAR(F().Top(), T - 10, 1e-6);
    EXPECT_NEAR(F().Width(), W, 1e-9);
    // Subtracting the offset of 40 and dividing by the scale of 435 turns a place on the canvas
    // back into the stored fraction.
    EXPECT_NEAR(layer->ClipX(), (L + 20 - 40) / 435, 1e-9);
    EXPECT_NEAR(layer->ClipY(), (T - 10 - 40) / 435, 1e-9);
    auto centre = frame->Handles()->Point("CenterDrag");
    EXPECT_NEAR(centre->X(), W / 2, 1e-9) << "the handle stays at the centre";
    // A drag on the body, away from the handles, moves the frame as well.
    Drag(60, 100, -30, 0);
    EXPECT_NEAR(F().Left(), L - 10, 1e-6);
    EXPECT_NEAR(layer->ClipX(), (L - 10 - 40) / 435, 1e-9);
}

TEST_F(ClipFrame, TheFormIsPaintedTranslucentlyUnderTheHandles) {
    host->design.CurrentLayer(layer);
    frame->Init();
    // Each call captures the form anew, so a probe shows the state at that moment; the colours
    // kept in variables are from before the form is changed.
    auto probe = [&](double fx, double fy) {
        auto shot = headless::Capture(*form);
        auto [x, y] = At(fx, fy);
        return pv::testing::At(*shot, int(x), int(y));
    };
    const double W = F().Width();
    // The first point is 60 units from the centre, clear of the handle but well inside the
    // ellipse; the second is inside the frame's square but outside the ellipse.
    const auto inside = probe(W / 2 + 60, W / 2), corner = probe(4, 4);
    EXPECT_GT(inside.r, corner.r) << "white at 0.2 over the ellipse, nothing in the corner outside it";
    const auto handle = probe(W / 2, W / 2);
    EXPECT_GT(handle.r, 150);
    EXPECT_GT(handle.b, 150);
    EXPECT_LT(handle.g, 120) << "the centre handle in red and blue";
    layer->ClipShapeForms(7);
    // The layer was changed directly and not through the frame, so the frame is told to repaint
    // before the next probe.
    F().Refresh();
    EXPECT_EQ(probe(W / 2 + 60, W / 2).r, corner.r) << "an unknown form shows only the handles";
    EXPECT_GT(probe(W / 2, W / 2).r, 150);
}

// The default clip box reaches past the icon area and the canvas: the frame keeps that place, but is
// drawn only over the icon area, never over the canvas's margin up to its edge.
TEST_F(ClipFrame, TheFrameIsDrawnOnlyOverTheIconArea) {
    host->design.CurrentLayer(layer);
    frame->Init();
    ASSERT_GT(F().Left() + F().Width(), 515) << "the frame's place reaches past the canvas";
    // Points are given on the canvas here, not on the frame, because the limit under test belongs
    // to the canvas and stays put wherever the frame is.
    auto pixelAt = [&](double canvasX, double canvasY) {
        auto shot = headless::Capture(*form);
        double x, y, w, h;
        canvas->Widget().AbsolutePixelRect(x, y, w, h);
        return pv::testing::At(*shot, int(x + canvasX), int(y + canvasY));
    };
    // At this height the ellipse spans the frame's full width, about 193 to 541, so both points
    // lie within the form and only the limit to the icon area can keep the second one bare.
    const double middle = F().Top() + F().Height() / 2;
    const double inIcon = 450, inMargin = 500; // the icon area ends at 40 + 435 = 475
    // The frame is hidden to take the bare colours first, so the comparison needs no assumption
    // about how the canvas itself is painted.
    F().Visible(false);
    const auto bareIcon = pixelAt(inIcon, middle), bareMargin = pixelAt(inMargin, middle);
    F().Visible(true);
    EXPECT_NE(pixelAt(inIcon, middle).r, bareIcon.r) << "the form shows over the icon area";
    const auto margin = pixelAt(inMargin, middle);
    EXPECT_EQ(std::tie(margin.r, margin.g, margin.b), std::tie(bareMargin.r, bareMargin.g, bareMargin.b))
        << "nothing of it over the margin";
}

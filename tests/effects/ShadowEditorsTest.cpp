// The long-shadow and wall-shadow editors on a design of real layers: what they show, the live
// changes, the background list, Cancel, Ok and the change flag.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "EditorTestSupport.h"
#include "effects/cwAngle.h"
#include "effects/cwShadowLong.h"
#include "effects/cwWallShadow.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace fxtest;

namespace {

// Fixture for both shadow editors. It adds only a real mouse click on a background row, so that
// selecting passes through the list's own input handling, including the shift state it reads.
class ShadowEditors : public EditorTest {
  protected:
    // A click on a row of the background list (rows 40 units high).
    void ClickRow(cwShadowEditor& e, int row) {
        // Scrolls the row into view first, then reads the scroll index back, so the click fits
        // whatever position the list settled on. With the list unscrolled, row 1 is clicked at y +
        // 1 * 40 + 20 = y + 60, the middle of the second row.
        auto& list = e.BackgroundList();
        list.ScrollIndex(row);
        double x, y, w, h;
        list.Widget().AbsolutePixelRect(x, y, w, h);
        headless::Click(*form, x + 10, y + (row - list.ScrollIndex()) * 40 + 20);
    }
};

} // namespace

TEST_F(ShadowEditors, ANewLongShadowShowsItsDefaultsAndOpeningChangesNothing) {
    FillCandidates("shadow");
    // Taken before the editor exists, so that a write made while loading the controls would show
    // up as a difference below.
    const auto before = Design();
    auto e = Open<cwShadowLong>("shadow");
    EXPECT_EQ(e->Angle().Angle(), 135);
    // The 24 points lie 15 degrees apart, and 135 / 15 = 9.
    EXPECT_EQ(e->Angle().StepIndex(), 9) << "point 9 of 24";
    EXPECT_EQ(e->Angle().StepPoints().size(), 24u);
    EXPECT_EQ(e->DropDnOpacity().Text(), "30");
    EXPECT_EQ(e->BackgroundList().ListCount(), 2) << "the star and the rectangle below the shadow";
    EXPECT_EQ(e->BackgroundList().ListIndex(), -1);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(Design(), before);
    // Where the children stand.
    auto& dial = e->Widgets().Widget("Angle");
    EXPECT_EQ(std::vector<double>({dial.Left(), dial.Top(), dial.Width(), dial.Height()}),
              std::vector<double>({100, 10, 80, 80}));
    auto& ok = e->Widgets().Widget("btnOk");
    auto& cancel = e->Widgets().Widget("btnCancel");
    EXPECT_EQ(std::vector<double>({ok.Left(), ok.Top(), cancel.Left(), cancel.Top(), cancel.Width()}),
              std::vector<double>({100, 235, 170, 235, 70})) << "Cancel is wider than Ok, for \"Abbrechen\"";
}

TEST_F(ShadowEditors, DraggingTheDialAroundWritesAndRebuildsEveryStep) {
    auto e = Open<cwShadowLong>("shadow");
    auto layer = Layer("shadow");
    // The sequence of steps is kept apart from the pictures: written shows order and omissions,
    // while pictures holds one entry for each angle.
    std::vector<int32_t> written;
    std::map<int32_t, std::string> pictures;
    e->Changed.Connect([&] {
        const auto a = int32_t(layer->LSAngle());
        // Several raises on the same step leave a single entry, so the list does not depend on how
        // many mouse moves fall on one step.
        if (written.empty() || written.back() != a) written.push_back(a);
        // A later raise at the same angle replaces the picture, so the entry for 135 ends up as
        // the one drawn after the full turn.
        pictures[a] = ToText(layer->SvgBytes());
    });
    double x, y, w, h;
    e->Angle().Widget().AbsolutePixelRect(x, y, w, h);
    // The handle's centre is relative to the dial, hence the widget's screen offset is added for
    // each mouse call.
    const auto start = e->Angle().HandleCentre();
    headless::MouseMove(*form, x + start.x, y + start.y);
    headless::MouseDown(*form, x + start.x, y + start.y);
    // One full turn in moves of 3 degrees, five to each step of the dial, so no step can be jumped
    // over.
    for (int deg = 135; deg <= 135 + 360; deg += 3) {
        const double a = deg * std::numbers::pi / 180;
        // The angle counts clockwise from the top, which is why x takes the sine and y the
        // negative cosine. The path is a circle of radius 31 around (40, 40), the middle of the 80
        // by 80 dial: 135 degrees gives about (61.9, 61.9), 180 gives (40, 71).
        headless::MouseMove(*form, x + 40 + 31 * std::sin(a), y + 40 - 31 * std::cos(a), 1);
    }
    headless::MouseUp(*form, x + start.x, y + start.y);
    std::vector<int32_t> ring = {135}; // the first small moves keep the handle on its step
    // The modulus carries 345 over to 0. The loop adds the 23 steps from 150 round to 120, and the
    // closing 135 makes 25 entries.
    for (int32_t v = 150; v != 135; v = (v + 15) % 360)
        ring.push_back(v);
    ring.push_back(135);
    EXPECT_EQ(written, ring);
    // One fewer than the entries in ring, because 135 occurs twice but is a single key.
    ASSERT_EQ(pictures.size(), 24u);
    EXPECT_NE(pictures[90], pictures[180]) << "the shadow is rebuilt in each direction";
    EXPECT_EQ(pictures[135], ToText(layer->SvgBytes()));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShadowEditors, OpacityAndBackgroundAreWrittenLiveAndCtrlClickClearsTheBackground) {
    FillCandidates("shadow");
    auto e = Open<cwShadowLong>("shadow");
    auto layer = Layer("shadow");

    ChooseTransparency(*e, "50");
    // Read straight from the layer with the dialog still open: the choice must not wait for Ok.
    EXPECT_EQ(layer->Opacity(), 50);
    EXPECT_EQ(e->DropDnOpacity().Text(), "50");
    EXPECT_EQ(changed, 1);

    ClickRow(*e, 1);
    EXPECT_EQ(layer->EffBGKey(), "bg");
    EXPECT_EQ(changed, 2);
    // The rows follow the candidates: row 0 is "line" and row 1 is "bg".
    ClickRow(*e, 0);
    EXPECT_EQ(layer->EffBGKey(), "line");

    shift = 2; // Ctrl alone held
    // Row 0 is already selected here, so the same click without Ctrl would leave the background at
    // "line".
    ClickRow(*e, 0);
    EXPECT_EQ(e->BackgroundList().ListIndex(), -1);
    EXPECT_EQ(layer->EffBGKey(), "");
    shift = 3; // Ctrl with Shift is no clearing click
    ClickRow(*e, 1);
    EXPECT_EQ(layer->EffBGKey(), "bg");
    EXPECT_TRUE(e->IsSettingsChanged());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShadowEditors, CancelPutsTheWholeBagBackAndRebuildsOnce) {
    FillCandidates("shadow");
    auto layer = Layer("shadow");
    // A background is stored before opening, so Cancel has to bring back a real key and not just
    // an empty one.
    layer->EffBGKey("line");
    // Redrawn before the snapshot is taken, so that the snapshot belongs to the new background.
    layer->SettingsRefresh();
    const auto before = Design();
    auto e = Open<cwShadowLong>("shadow");
    EXPECT_EQ(e->BackgroundList().ListIndex(), 0) << "the row of the stored background";
    ClickRow(*e, 1);
    e->Angle().Angle(60);
    ChooseTransparency(*e, "80");
    // These two stop the test if the edits never reached the layer; the comparison after Cancel
    // would otherwise pass without proving anything.
    ASSERT_EQ(layer->EffBGKey(), "bg");
    ASSERT_EQ(layer->LSAngle(), 60);
    // Cleared after the edits, so the count below holds only what Cancel raises: one rebuild for
    // three changed values.
    changed = 0;
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Design(), before);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(Stored("LSSettings"), "") << "Cancel stores nothing";
}

TEST_F(ShadowEditors, OkStoresTheWholeBagAsTheNextDefault) {
    FillCandidates("shadow");
    auto e = Open<cwShadowLong>("shadow");
    double x, y, w, h;
    e->Angle().Widget().AbsolutePixelRect(x, y, w, h);
    // The pointer is moved onto the dial before the wheel turns. One notch is one step, from 135
    // to 150.
    headless::MouseMove(*form, x + 4, y + 4);
    headless::Wheel(*form, x + 4, y + 4, 1);
    EXPECT_EQ(Layer("shadow")->LSAngle(), 150);
    EXPECT_TRUE(e->IsSettingsChanged());
    // Return ends the dialog as Ok does, with no button focused by the test.
    headless::PressKey(*form, vk::Return);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Stored("LSSettings"), Layer("shadow")->Settings());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShadowEditors, AnOpacityOffTheListHasNoRowAndIsKept) {
    // Set before opening. The list has no row for 42, so it shows nothing, and that empty display
    // must not be written back to the layer.
    Layer("shadow")->Opacity(42);
    auto e = Open<cwShadowLong>("shadow");
    EXPECT_EQ(e->DropDnOpacity().Text(), "");
    EXPECT_EQ(e->DropDnOpacity().ListIndex(), -1);
    EXPECT_EQ(Layer("shadow")->Opacity(), 42);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(e->BackgroundList().ListCount(), 0) << "no candidates: an empty list";
}

TEST_F(ShadowEditors, WithoutACurrentLayerNothingIsLoadedAndOkReportsTheError) {
    // The empty key opens the editor without a layer. Loading has to cope with that quietly; only
    // Ok reports it.
    auto e = Open<cwShadowLong>("");
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(e->SavedItem(), nullptr);
    Click("btnOk");
    // The whole list is compared, so a second report, or one made earlier while opening, would
    // fail here as well.
    EXPECT_EQ(errors, std::vector<std::string>{"cwShadowLong:btnOk_Click #91 There is no current layer"});
    EXPECT_TRUE(DialogOpen()) << "the dialog stays open after an error";
}

TEST_F(ShadowEditors, ANewWallShadowShowsItsDefaults) {
    FillCandidates("wall");
    const auto before = Design();
    auto e = Open<cwWallShadow>("wall");
    EXPECT_EQ(e->UpDnX().DataValue().ToString(), "7");
    EXPECT_EQ(e->UpDnY().DataValue().ToString(), "-7");
    EXPECT_EQ(e->UpDnBlur().DataValue().ToString(), "0");
    EXPECT_EQ(e->DropDnOpacity().Text(), "20");
    EXPECT_EQ(e->BackgroundList().ListIndex(), -1);
    EXPECT_EQ(e->BackgroundList().ListCount(), 2) << "the star and the rectangle below";
    EXPECT_EQ(e->UpDnX().ListCount(), 101);
    // Whole steps from 0 to 20, both ends included, make 21 rows.
    EXPECT_EQ(e->UpDnBlur().ListCount(), 21);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Design(), before);
}

// A background row shows the layer's name beside its picture: a name too long for the room left is
// shortened and shows whole as tool tip over its row.
TEST_F(ShadowEditors, BackgroundNamesStandBesideTheirPictures) {
    FillCandidates("wall");
    // Renamed before the editor opens, so the rows are built with the long name; the second
    // candidate keeps its short one.
    auto first = std::dynamic_pointer_cast<cSVGItem>(candidates->ItemAt(0).ToObject());
    const std::string longName = "Rectangle_Background_With_Rounded_Corners_Large";
    first->FriendlyName(longName);
    auto e = Open<cwWallShadow>("wall");
    WidgetCore& list = e->BackgroundList().Widget();
    // Checked at two zooms, because the room for a name and the width of its text are worked out
    // anew when the scale changes.
    for (double zoom : {1.0, 1.25}) {
        SCOPED_TRACE(zoom);
        form->Root()->ZoomFactor(zoom);
        form->Refresh();
        // Must exist before the capture, which does the painting it records. A fresh one for each
        // zoom keeps the counts below at two.
        PaintRecording recording;
        headless::Capture(*form);
        std::vector<const PaintedItem*> names, pictures;
        // Keeps only what the list itself painted, without its lines, and sorts it into pictures
        // and names. The pointers refer to the recording's items and are used only within this
        // round.
        for (auto& item : recording.Items())
            if (item.widget.lock().get() == &list && !item.line)
                (item.picture ? pictures : names).push_back(&item);
        ASSERT_EQ(names.size(), 2u);
        ASSERT_EQ(pictures.size(), 2u);
        for (const PaintedItem* name : names) {
            // Every name is held against every picture, so a name running into the neighbouring
            // row's picture is found too.
            for (const PaintedItem* picture : pictures)
                EXPECT_TRUE(name->ink.Intersected(picture->room).Empty()) << name->text;
            // Only the long name has to be cut and to offer a tool tip; the other has passed its
            // overlap check by now.
            if (name->text != longName) continue;
            EXPECT_TRUE(name->cut);
            // Asks at a point inside the name: 2 units from its left edge, at half height.
            EXPECT_EQ(ShortenedTextAt(list, name->room.x0 + 2, (name->room.y0 + name->room.y1) / 2), longName);
        }
    }
}

TEST_F(ShadowEditors, StoredValuesShowTheirNearestRow) {
    struct Case {
        double x, y, blur;
        const char *rx, *ry, *rblur;
    };
    // Halves go to the even neighbour: 2.5 shows 2, 3.5 shows 4, -2.5 shows -2 and -7.5 shows -8.
    // Other values go to the nearest row, such as 7.6 to 8 and 0.4 to 0.
    for (const Case& c : {Case{7.6, 2.5, 3.5, "8", "2", "4"}, Case{-2.5, -7.5, 0.4, "-2", "-8", "0"}}) {
        auto layer = Layer("wall");
        layer->EffOffsetX(c.x);
        layer->EffOffsetY(c.y);
        layer->EffBlur(c.blur);
        auto e = Open<cwWallShadow>("wall");
        EXPECT_EQ(e->UpDnX().DataValue().ToString(), c.rx) << c.x;
        EXPECT_EQ(e->UpDnY().DataValue().ToString(), c.ry) << c.y;
        EXPECT_EQ(e->UpDnBlur().DataValue().ToString(), c.rblur) << c.blur;
        // Rounding is for display only. Writing the shown row back would turn 7.6 into 8 merely by
        // opening the editor.
        EXPECT_EQ(layer->EffOffsetX(), c.x) << "the layer keeps its value";
        EXPECT_FALSE(e->IsSettingsChanged());
    }
    // Out of range: the layer keeps its values (a blur beyond the list is used at its end, 20).
    auto layer = Layer("wall");
    layer->EffBlur(25);
    layer->EffOffsetX(60);
    auto e = Open<cwWallShadow>("wall");
    // The stored text is searched because the getter already limits the blur: the bag holds 25.0
    // while EffBlur() answers 20. The offset's getter returns 60 unlimited.
    EXPECT_NE(layer->Settings().find(R"("EffBlur":25.0)"), std::string::npos);
    EXPECT_EQ(layer->EffBlur(), 20);
    EXPECT_EQ(layer->EffOffsetX(), 60);
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(ShadowEditors, SpinningWritesTheValueAndAnOffsetDropsTheAnchor) {
    auto layer = Layer("wall");
    layer->Pos(9); // anchored at a corner
    auto e = Open<cwWallShadow>("wall");
    Arrow(e->UpDnX(), false); // the upper arrow raises the value
    EXPECT_EQ(layer->EffOffsetX(), 8);
    // An offset set by hand and an anchored position exclude each other, so changing X clears Pos
    // and Distance along with it.
    EXPECT_EQ(layer->Pos(), 0);
    EXPECT_EQ(layer->Distance(), 0);
    EXPECT_EQ(changed, 1);
    Arrow(e->UpDnBlur(), false, 3);
    EXPECT_EQ(layer->EffBlur(), 3);
    Arrow(e->UpDnY(), true);
    EXPECT_EQ(layer->EffOffsetY(), -8);
    // One raise for each arrow click: 1 on X, 3 on the blur and 1 on Y.
    EXPECT_EQ(changed, 5);
    EXPECT_TRUE(e->IsSettingsChanged());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShadowEditors, ABackgroundAloneCountsAsAChangeAndOkStoresTheBag) {
    FillCandidates("wall");
    auto e = Open<cwWallShadow>("wall");
    // Nothing but the background is touched, so the change flag cannot come from an offset, the
    // blur or the opacity.
    ClickRow(*e, 1);
    EXPECT_EQ(Layer("wall")->EffBGKey(), "bg");
    EXPECT_TRUE(e->IsSettingsChanged());
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Stored("WSSettings"), Layer("wall")->Settings());
}

TEST_F(ShadowEditors, WallShadowCancelRestoresEverythingAndRebuildsOnce) {
    FillCandidates("wall");
    const auto before = Design();
    auto e = Open<cwWallShadow>("wall");
    Arrow(e->UpDnX(), false, 2);
    Arrow(e->UpDnY(), false);
    Arrow(e->UpDnBlur(), false, 4);
    // Chosen by index rather than by mouse; any row would do, as long as there is something for
    // Cancel to undo.
    e->DropDnOpacity().ListIndex(0);
    ClickRow(*e, 1);
    changed = 0;
    Click("btnCancel");
    EXPECT_FALSE(DialogOpen());
    // Five controls were changed, yet restoring them raises Changed a single time instead of once
    // for each value.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Design(), before) << "offsets, blur, opacity, background, Pos and Distance";
    EXPECT_FALSE(e->IsSettingsChanged());
}

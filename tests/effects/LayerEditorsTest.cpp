// The mirroring, blur, glow and outline editors on a design of real layers.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "effects/ColorSelectionPanel.h"
#include "effects/cwBlur.h"
#include "effects/cwGlow.h"
#include "effects/cwLine.h"
#include "effects/cwReflect.h"
#include "model/cSVGItem.h"
#include "platform/ui/Headless.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace fxtest;

namespace {

// Red sits in the lowest byte and blue in the third: 255 * 65536 = 16711680. White has all three
// bytes full.
constexpr int32_t kWhite = 16777215, kRed = 255, kBlue = 16711680;

using LayerEditors = EditorTest;

// Adds a scripted colour panel to the common fixture. The factory in OpenGlow leaves the newest
// panel in panel, and the dialog handler raises each of picks on it at once, so a whole colour
// choice is over when the click on the colour button returns.
class GlowEditor : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        WidgetServices::Instance().ShowToolDialog = [this](const std::shared_ptr<WidgetOwner>& body,
                                                           const std::string& caption, double, double,
                                                           double w, double h) {
            shown.push_back(caption + " " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
            // A failed ASSERT leaves only this handler, not the test; the picks are then not
            // raised and the later colour checks fail too.
            ASSERT_EQ(body, panel->body);
            for (int32_t c : picks)
                panel->ColorChanged.Raise(c);
        };
    }
    void TearDown() override {
        // The services object outlives the fixture and the handler captures this, so it is cleared
        // before the base class takes the rest down.
        WidgetServices::Instance().ShowToolDialog = nullptr;
        EditorTest::TearDown();
    }
    // Follows the steps of Open, which cannot be used because the context needs the panel factory
    // before the editor is constructed. Changed is connected before Init, so an event raised while
    // opening is counted as well.
    std::shared_ptr<cwGlow> OpenGlow() {
        auto e = std::make_shared<cwGlow>([&] {
            auto ctx = Context(Layer("glow"));
            ctx.NewColorSelection = [this] { return panel = std::make_shared<FakePanel>(); };
            return ctx;
        }());
        Host(e, cwGlow::DialogWidth, cwGlow::DialogHeight);
        e->Changed.Connect([this] { ++changed; });
        e->Init();
        return e;
    }
    std::shared_ptr<FakePanel> panel;
    std::vector<int32_t> picks;
    std::vector<std::string> shown;
};

} // namespace

// --- mirroring ---

TEST_F(LayerEditors, MirroringShowsItsValuesAndOpeningChangesNothing) {
    const auto before = Design();
    // The expected numbers are those of the mirror layer's bag in BuildDesign: offset 4, height
    // 40, opacities 70 and 1.
    auto e = Open<cwReflect>("mirror");
    EXPECT_EQ(e->UpDnOffset().DataValue().ToString(), "4");
    EXPECT_EQ(e->UpDnHeight().DataValue().ToString(), "40");
    EXPECT_EQ(e->UpDnOpacity1().DataValue().ToString(), "70");
    EXPECT_EQ(e->UpDnOpacity2().DataValue().ToString(), "1");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Design(), before);
    EXPECT_FALSE(e->IsSettingsChanged());
    // Both ends have a row: 100 - 10 + 1 = 91 heights and 100 - 0 + 1 = 101 offsets.
    EXPECT_EQ(e->UpDnHeight().ListCount(), 91) << "100 down to 10";
    EXPECT_EQ(e->UpDnOffset().ListCount(), 101) << "100 down to 0";

    Click("btnOk"); // Ok without a change still stores the bag
    EXPECT_EQ(Stored("ReflectSettings"), Layer("mirror")->Settings());
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(LayerEditors, MirroringAFractionalHeightIsShownRoundedAndKept) {
    // The rows are whole numbers, so 52.6 is shown as 53. Opening must not write that 53 back, or
    // merely looking at a layer would change it.
    Layer("mirror")->EffHeightPerc(52.6);
    auto e = Open<cwReflect>("mirror");
    EXPECT_EQ(e->UpDnHeight().DataValue().ToString(), "53");
    EXPECT_EQ(Layer("mirror")->EffHeightPerc(), 52.6);
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(LayerEditors, MirroringStepsWriteLiveAndBackAgainIsNoChange) {
    auto layer = Layer("mirror");
    // An anchor, as a stored design may hold one (a change made now would rebuild it from the symbol),
    // which opening must not drop.
    host->design.Restore([&] { layer->Pos(5); });
    auto e = Open<cwReflect>("mirror");
    EXPECT_EQ(layer->Pos(), 5);
    const std::string picture = ToText(layer->SvgBytes());
    // Twenty clicks take the height from 40 to 60, and each raises Changed once. After twenty
    // clicks back the layer counts as unchanged, so the check compares values and does not
    // remember that edits took place.
    Arrow(e->UpDnHeight(), false, 20);
    EXPECT_EQ(layer->EffHeightPerc(), 60);
    EXPECT_NE(ToText(layer->SvgBytes()), picture) << "rebuilt";
    EXPECT_EQ(changed, 20);
    Arrow(e->UpDnHeight(), true, 20);
    EXPECT_FALSE(e->IsSettingsChanged());
    // One click down takes the second opacity from 1 to 0, the lower end; one click up takes the
    // offset from 4 to 5.
    Arrow(e->UpDnOpacity2(), true);
    EXPECT_EQ(layer->EffOpacity2(), 0);
    Arrow(e->UpDnOffset(), false);
    EXPECT_EQ(layer->EffOffsetY(), 5);
    EXPECT_EQ(layer->Pos(), 0) << "a chosen offset replaces the anchor";
    EXPECT_TRUE(e->IsSettingsChanged());
}

TEST_F(LayerEditors, MirroringCancelGivesBackEveryKey) {
    const auto before = Design();
    auto e = Open<cwReflect>("mirror");
    Arrow(e->UpDnOffset(), false, 3);
    Arrow(e->UpDnOpacity1(), false, 5);
    // The eight arrow clicks have raised Changed themselves; after the reset only the event of the
    // cancel is counted. Key 27 is Escape, which acts as Cancel here.
    changed = 0;
    headless::PressKey(*form, 27);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Design(), before);
}

// --- blur ---

TEST_F(LayerEditors, BlurOpensAnUnblurredLayerAtTwo) {
    auto layer = Layer("_BaseIco");
    const auto before = Design();
    // The base icon's bag has no blur key. Opening writes a blur of 2 into the layer, while
    // SavedItem keeps the state from before that write, and this is what Cancel returns to.
    auto e = Open<cwBlur>("_BaseIco");
    EXPECT_EQ(layer->EffBlur(), 2);
    EXPECT_EQ(e->UpDnBlur().DataValue().ToString(), "2");
    EXPECT_EQ(changed, 1) << "drawn blurred at once";
    EXPECT_TRUE(e->IsSettingsChanged()) << "although the user changed nothing";
    EXPECT_EQ(e->SavedItem()->EffBlur(), 0);
    EXPECT_EQ(e->UpDnBlur().ListCount(), 21);

    Click("btnCancel");
    EXPECT_EQ(changed, 2);
    // LayerState holds the bag as text, so a blur key left behind with the value 0 would make this
    // comparison fail.
    EXPECT_EQ(Design(), before) << "the blur key is gone again";
}

TEST_F(LayerEditors, BlurOkKeepsTheValueAndStoresTheBag) {
    auto e = Open<cwBlur>("_BaseIco");
    // The count starts from the 2 that opening wrote: five clicks up give 7.
    Arrow(e->UpDnBlur(), false, 5);
    EXPECT_EQ(Layer("_BaseIco")->EffBlur(), 7);
    // Key 13 is Enter and acts as Ok. Storing the bag does not reset the comparison with the saved
    // item, so the layer still counts as changed afterwards.
    headless::PressKey(*form, 13);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Stored("BlurSettings"), Layer("_BaseIco")->Settings());
    EXPECT_TRUE(e->IsSettingsChanged());
}

TEST_F(LayerEditors, BlurCancelRestoresExactlyBlurAndOpacity) {
    auto layer = Layer("_BaseIco");
    layer->EffBlur(7);
    layer->Opacity(42);
    // Read before the editor opens, because the test later changes the zoom behind the editor's
    // back and expects this value again.
    const double zoom = layer->ZoomPercent();
    auto e = Open<cwBlur>("_BaseIco");
    EXPECT_EQ(changed, 1) << "the row of 7 writes 7 back";
    EXPECT_EQ(e->DropDnOpacity().Text(), "") << "42 has no row";
    EXPECT_EQ(layer->Opacity(), 42);
    const std::string picture = ToText(layer->SvgBytes());
    // Rows are counted from 0 and fall by five from 100: 100 - 8 * 5 = 60. The glow test below
    // uses row 3 for 85 in the same way.
    e->DropDnOpacity().ListIndex(8); // "60"
    EXPECT_EQ(layer->Opacity(), 60);
    EXPECT_EQ(ToText(layer->SvgBytes()), picture) << "opacity is applied when drawn: no rebuild";
    Arrow(e->UpDnBlur(), true, 2);
    layer->ZoomPercent(50); // a key the editor does not edit
    Click("btnCancel");
    EXPECT_EQ(layer->EffBlur(), 7);
    EXPECT_EQ(layer->Opacity(), 42);
    EXPECT_EQ(layer->ZoomPercent(), zoom) << "the whole layer goes back";
    EXPECT_FALSE(e->IsSettingsChanged());
}

// --- glow ---

TEST_F(GlowEditor, ShowsItsValuesAndOkStoresTheColourWithTheBag) {
    const auto before = Design();
    auto e = OpenGlow();
    EXPECT_EQ(e->UpDnBlur().DataValue().ToString(), "3");
    EXPECT_EQ(e->DropDnOpacity().Text(), "100");
    EXPECT_EQ(e->ColorButton().Widget().BackColor(), kWhite);
    // Opening the glow writes its blur back, so this equality needs the layers to have been
    // rebuilt once in BuildDesign; the second rebuild then yields the same bytes.
    EXPECT_EQ(Design(), before) << "the write-back of the shown blur rebuilds the same glow";
    EXPECT_FALSE(e->IsSettingsChanged());
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    // Until Ok the colour lives in the layer's colour item. Ok also writes it into the bag as
    // EffGlowColor, so the stored settings carry it.
    EXPECT_EQ(Layer("glow")->EffGlowColor(), kWhite);
    EXPECT_EQ(Stored("GlowSettings"), Layer("glow")->Settings());
    EXPECT_NE(Stored("GlowSettings").find("\"EffGlowColor\":16777215"), std::string::npos);
}

TEST_F(GlowEditor, PickedColoursRecolourAtOnceAndThePanelsCancelGivesTheOpeningOneBack) {
    auto e = OpenGlow();
    auto layer = Layer("glow");
    // All three picks are raised during the one click, so Changed counts three and the last one,
    // white, stays. It equals the opening colour, as a cancelled panel would report it.
    picks = {kRed, kBlue, kWhite}; // two picks, then the panel's Cancel
    changed = 0;
    Click("btnColor");
    ASSERT_TRUE(panel);
    EXPECT_EQ(shown, std::vector<std::string>{"Color 220x280"});
    EXPECT_EQ(panel->opening, kWhite);
    EXPECT_FALSE(panel->emptyButton) << "a glow cannot lose its colour";
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(layer->ColorItem()->Color(), kWhite);
    EXPECT_EQ(e->ColorButton().Widget().BackColor(), kWhite);

    // The handler reads picks anew on each click, so this second visit to the panel reports red
    // alone.
    picks = {kRed};
    Click("btnColor");
    EXPECT_EQ(layer->ColorItem()->Color(), kRed);
    EXPECT_EQ(e->ColorButton().Widget().BackColor(), kRed);
    EXPECT_NE(ToText(layer->SvgBytes()).find("fill:rgb(100.00%,.00%,.00%)"), std::string::npos)
        << "the glow is red";
    EXPECT_TRUE(e->IsSettingsChanged());
    Click("btnOk");
    EXPECT_EQ(layer->EffGlowColor(), kRed);
    EXPECT_NE(Stored("GlowSettings").find("\"EffGlowColor\":255"), std::string::npos);
}

TEST_F(GlowEditor, CancelGivesBackColourBlurAndOpacityButNotTheGlowColourKey) {
    const auto before = Design();
    auto e = OpenGlow();
    picks = {kRed};
    Click("btnColor");
    // Four clicks take the blur from 3 to 7. Colour, blur and opacity now all differ from the
    // opening state, and the ASSERT makes sure the opacity row took effect before Cancel is tried.
    Arrow(e->UpDnBlur(), false, 4);
    e->DropDnOpacity().ListIndex(3);
    ASSERT_EQ(Layer("glow")->Opacity(), 85);
    Click("btnCancel");
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Design(), before);
    EXPECT_EQ(Stored("GlowSettings"), "");
}

TEST_F(GlowEditor, AnOpacityOffTheListIsKept) {
    // The list has no row for 42. The box stays blank, and opening must neither pick a
    // neighbouring row nor write one to the layer.
    Layer("glow")->Opacity(42);
    auto e = OpenGlow();
    EXPECT_EQ(e->DropDnOpacity().Text(), "");
    EXPECT_EQ(Layer("glow")->Opacity(), 42);
}

// --- outline ---

TEST_F(LayerEditors, OutlineShowsItsValuesWithTheDashBoxesOff) {
    const auto before = Design();
    auto e = Open<cwLine>("line");
    EXPECT_EQ(e->UpDnWidth().DataValue().ToString(), "3");
    EXPECT_EQ(e->DashButton().Value(), 0);
    // The outline's bag in BuildDesign has no dash values, so 40 and 20 are what a layer without
    // these keys shows. The unchanged design proves that opening does not write them into the bag.
    EXPECT_EQ(e->UpDnDashValue1().DataValue().ToString(), "40");
    EXPECT_EQ(e->UpDnDashValue2().DataValue().ToString(), "20");
    EXPECT_FALSE(e->UpDnDashValue1().Widget().Enabled());
    EXPECT_FALSE(e->UpDnDashValue2().Widget().Enabled());
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Design(), before);
}

TEST_F(LayerEditors, OutlineHalfValuesShowTheEvenNeighbour) {
    auto layer = Layer("line");
    // Halves go to the even neighbour: 2.5 shows as 2 and 3.5 as 4, where rounding halves up would
    // give 3 and 4. The layer keeps its fractions because opening writes nothing back.
    layer->EffLineWidth(2.5);
    layer->EffDashValue1(3.5);
    auto e = Open<cwLine>("line");
    EXPECT_EQ(e->UpDnWidth().DataValue().ToString(), "2");
    EXPECT_EQ(e->UpDnDashValue1().DataValue().ToString(), "4");
    EXPECT_EQ(layer->EffLineWidth(), 2.5);
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(LayerEditors, OutlineDashingOnEnablesTheBoxesAndThereAndBackIsNoChange) {
    auto e = Open<cwLine>("line");
    auto layer = Layer("line");
    Click("btnDash");
    EXPECT_TRUE(layer->EffIsDash());
    EXPECT_TRUE(e->UpDnDashValue1().Widget().Enabled());
    EXPECT_EQ(e->UpDnDashValue1().DataValue().ToString(), "40") << "the values stay";
    EXPECT_NE(ToText(layer->SvgBytes()).find("stroke-dasharray"), std::string::npos) << "rebuilt dashed";
    Click("btnDash");
    EXPECT_FALSE(e->UpDnDashValue2().Widget().Enabled());
    Arrow(e->UpDnWidth(), false);
    EXPECT_EQ(layer->EffLineWidth(), 4);
    Arrow(e->UpDnWidth(), true);
    // Two clicks on the dash button and two on the width arrows, each reported once. Dashing is
    // off and the width is 3 again, so nothing counts as changed.
    EXPECT_EQ(changed, 4);
    EXPECT_FALSE(e->IsSettingsChanged());
    headless::PressKey(*form, 13);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Stored("LineSettings"), layer->Settings());
}

TEST_F(LayerEditors, OutlineCancelRestoresTheBagAndLeavesTheRebuildToTheDesignView) {
    const auto before = Design();
    auto e = Open<cwLine>("line");
    auto layer = Layer("line");
    Click("btnDash");
    Arrow(e->UpDnDashValue1(), true, 10);
    Arrow(e->UpDnWidth(), false, 2);
    // A key this editor does not edit, altered while it is open. The outline's bag has no zoom of
    // its own, so after Cancel the layer reports 100 again.
    layer->ZoomPercent(40);
    changed = 0;
    // Cancel puts the bag back but leaves the picture as last drawn. The rebuild in this handler
    // brings the bytes back too; without it the comparison of the whole design would fail.
    e->Changed.Connect([&] { layer->SettingsRefresh(); }); // the design view's answer
    headless::PressKey(*form, 27);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(layer->ZoomPercent(), 100) << "every key of the bag goes back";
    EXPECT_EQ(Design(), before);
}

// The effect and clip commands of the design view: the starting values of a new effect layer with and
// without stored settings, where it lands, one effect layer per symbol, blur, outline and the form clip.
#include <gtest/gtest.h>

#include <functional>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "effects/cwClipForm.h"
#include "model/LayerCodes.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"

using namespace pv;
using namespace designtest;

namespace {

// Adds nothing to its base: AddImageLayer, Select, Command, WhenDialogOpens, Snapshots and the
// dialogs counter used below are all inherited.
class EffectsTest : public ShownViewFixture {};

// Picks the command that RunCommand calls and, in the table test, also the config text that
// receives the stored settings. A new kind therefore needs a case in the switch and its own
// settings line in the loop.
enum class Kind { Glow, Mirroring, WallShadow, LongShadow };

// Lets one table drive four separate view methods. Each of them can open a modal editor before it
// returns, so callers queue a reaction with WhenDialogOpens first and look at the layers
// afterwards.
void RunCommand(cvIconDesignView& view, Kind kind) {
    switch (kind) {
    case Kind::Glow:
        view.AddGlowEffect();
        break;
    case Kind::Mirroring:
        view.AddMirroringEffect();
        break;
    case Kind::WallShadow:
        view.AddWallShadowEffect();
        break;
    case Kind::LongShadow:
        view.AddLongShadowEffect();
        break;
    }
}

// Each row gives a stored settings text and the symbol's own settings, then checks the effect
// layer made from the two. Values come from three places: the stored text, the built-in defaults
// for what it lacks, and the symbol for placement and look.
TEST_F(EffectsTest, ANewEffectLayerStartsFromTheStoredSettingsOrTheBuiltInOnes) {
    struct Case {
        const char* what;
        Kind kind;
        std::string stored;         // the kind's settings text
        std::string symbolSettings; // of the symbol layer "11"
        // Gets the symbol as well as the effect, so a row can check values taken over from the
        // symbol against their source.
        std::function<void(const cSVGItem& effect, const cSVGItem& symbol)> expect;
    };
    // Each value is distinctive, so a value found on the effect layer must have come from the
    // symbol. The zoom of 50 also halves the wall shadow's offsets in the rows that check them.
    const std::string placed =
        R"({"ZoomPercent":50,"OffsetX":10,"OffsetY":20,"Angle":30,"Style":"Bold","Theme":"Arrows"})";
    const Case cases[] = {
        {"glow without settings", Kind::Glow, "", placed,
         [](const cSVGItem& e, const cSVGItem& s) {
             EXPECT_EQ(e.FriendlyName(), "Glow");
             EXPECT_EQ(e.ID().ToInt(), s.ID().ToInt());
             EXPECT_EQ(e.Filter(), FilterMode::SingleColour);
             EXPECT_EQ(e.ColorItem()->Color(), 16777215);
             // The built-in glow: blur 3, opacity 100 and line width 3, in white. The checks that
             // follow cover angle, zoom, style, theme and offsets, which come from the symbol
             // unchanged.
             EXPECT_EQ(std::tuple(e.EffBlur(), e.Opacity(), e.EffLineWidth()), std::tuple(3.0, 100.0, 3.0));
             EXPECT_EQ(std::tuple(e.Angle(), e.ZoomPercent(), e.Style(), e.Theme()),
                       std::tuple(30, 50.0, std::string("Bold"), std::string("Arrows")));
             EXPECT_EQ(std::tuple(e.OffSetx(), e.OffSetY()), std::tuple(10.0, 20.0));
         }},
        {"glow stored without a colour: white", Kind::Glow, R"({"EffBlur":8,"Opacity":60})", placed,
         [](const cSVGItem& e, const cSVGItem&) {
             // Stored values replace the defaults one by one: blur 8 and opacity 60 come from the
             // text, while the missing colour still falls back to white.
             EXPECT_EQ(std::tuple(e.EffBlur(), e.Opacity()), std::tuple(8.0, 60.0));
             EXPECT_EQ(e.ColorItem()->Color(), 16777215);
         }},
        {"glow stored with a colour", Kind::Glow, R"({"EffBlur":5,"EffGlowColor":255})",
         R"({"TextContent":"Hi","TextFontBold":true,"TextFontSize":80,"TextFontItalic":true})",
         [](const cSVGItem& e, const cSVGItem&) {
             EXPECT_EQ(e.ColorItem()->Color(), 255);
             // The stored text has no opacity, so the default of 100 stands beside the stored blur
             // and colour.
             EXPECT_EQ(e.Opacity(), 100);
             // Content, bold and size come over from the symbol's text. Italic is expected to be
             // false on the effect although the symbol has it set.
             EXPECT_EQ(std::tuple(e.TextContent(), e.TextFontBold(), e.TextFontSize(), e.TextFontItalic()),
                       std::tuple(std::string("Hi"), true, 80, false));
         }},
        {"mirroring stored, symbol at 60", Kind::Mirroring,
         R"({"EffOffsetY":9,"EffOpacity1":50,"EffOpacity2":5})", R"({"ZoomPercent":60,"Style":"Bold"})",
         [](const cSVGItem& e, const cSVGItem& s) {
             // With a stored text the height follows the symbol's zoom: 55 at zoom 60 here, 40 at
             // zoom 100 in the next row. Without a stored text it is 40 even at zoom 60, as the
             // row after that shows.
             EXPECT_EQ(e.EffHeightPerc(), 55);
             EXPECT_EQ(std::tuple(e.EffOffsetY(), e.EffOpacity1(), e.EffOpacity2()),
                       std::tuple(9.0, 50.0, 5.0));
             EXPECT_EQ(std::tuple(e.ZoomPercent(), e.Style()), std::tuple(60.0, std::string("Bold")));
             EXPECT_EQ(e.Filter(), s.Filter());
             EXPECT_TRUE(e.ColorItem()->Equal(*s.ColorItem()));
             // The colours are equal in value but must be two objects; with a shared one,
             // recolouring the mirror image would recolour the symbol too.
             EXPECT_NE(e.ColorItem(), s.ColorItem());
         }},
        {"mirroring stored, symbol at 100", Kind::Mirroring, R"({"EffOpacity1":50})", "{}",
         [](const cSVGItem& e, const cSVGItem&) { EXPECT_EQ(e.EffHeightPerc(), 40); }},
        {"mirroring without settings", Kind::Mirroring, "", R"({"ZoomPercent":60})",
         [](const cSVGItem& e, const cSVGItem&) {
             EXPECT_EQ(std::tuple(e.EffHeightPerc(), e.EffOffsetY(), e.EffOpacity1(), e.EffOpacity2()),
                       std::tuple(40.0, 4.0, 70.0, 1.0));
         }},
        {"wall shadow without settings", Kind::WallShadow, "", placed,
         [](const cSVGItem& e, const cSVGItem&) {
             EXPECT_EQ(e.FriendlyName(), "Wall Shadow");
             // The built-in shadow offset is 7 to one side and -7 vertically, at opacity 20.
             EXPECT_EQ(std::tuple(e.Opacity(), e.EffOffsetX(), e.EffOffsetY()), std::tuple(20.0, 7.0, -7.0));
             // The shadow's offset is scaled by the symbol's zoom and added to the symbol's
             // position: 10 + 7 * 50 / 100 = 13.5 and 20 - 7 * 50 / 100 = 16.5.
             EXPECT_EQ(std::tuple(e.OffSetx(), e.OffSetY()), std::tuple(13.5, 16.5));
             EXPECT_EQ(std::tuple(e.Filter(), e.ColorItem()->Color()), std::tuple(0, 0));
             EXPECT_EQ(e.Angle(), 30);
         }},
        {"wall shadow stored", Kind::WallShadow,
         R"({"Opacity":35,"EffOffsetX":2,"EffOffsetY":4,"EffBlur":6})", placed,
         [](const cSVGItem& e, const cSVGItem&) {
             EXPECT_EQ(std::tuple(e.Opacity(), e.EffBlur()), std::tuple(35.0, 6.0));
             // The same sum with the stored offsets 2 and 4 at zoom 50: 10 + 1 = 11 and 20 + 2 =
             // 22.
             EXPECT_EQ(std::tuple(e.OffSetx(), e.OffSetY()), std::tuple(11.0, 22.0));
         }},
        {"long shadow stored at 100: 30", Kind::LongShadow, R"({"Opacity":100,"LSAngle":45})", "{}",
         [](const cSVGItem& e, const cSVGItem&) {
             // A stored opacity of 100 is replaced by 30, the same value as when none is stored,
             // while the stored angle is kept. The row with 50 shows that another stored opacity
             // passes through.
             EXPECT_EQ(std::tuple(e.Opacity(), e.LSAngle()), std::tuple(30.0, 45.0));
             EXPECT_EQ(e.FriendlyName(), "Long Shadow");
             EXPECT_EQ(e.ID().ToString(), std::string("Long Shadow") + kStamp) << "its own key";
             EXPECT_EQ(e.Filter(), FilterMode::Unchanged);
         }},
        {"long shadow stored without opacity: 30", Kind::LongShadow, R"({"LSAngle":200})", "{}",
         [](const cSVGItem& e, const cSVGItem&) { EXPECT_EQ(e.Opacity(), 30); }},
        {"long shadow stored at 50", Kind::LongShadow, R"({"Opacity":50,"LSGradient":true})", "{}",
         [](const cSVGItem& e, const cSVGItem&) {
             // The angle is missing from this stored text and falls back to 135.
             EXPECT_EQ(std::tuple(e.Opacity(), e.LSGradient(), e.LSAngle()), std::tuple(50.0, true, 135.0));
         }},
        {"long shadow without settings", Kind::LongShadow, "", "{}",
         [](const cSVGItem& e, const cSVGItem&) { EXPECT_EQ(e.Opacity(), 30); }},
        {"a text that is no object counts as none", Kind::LongShadow, "Opacity=50", "{}",
         [](const cSVGItem& e, const cSVGItem&) { EXPECT_EQ(e.Opacity(), 30); }},
    };
    cConfig& config = *GConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one design and one config. Clearing the layers puts the symbol at index 0
        // and its effect at index 1 in each pass.
        Design().ClearLayers();
        // The kind under test gets its stored text and the other three are emptied, so nothing is
        // left over from an earlier row.
        config.GlowSettings(c.kind == Kind::Glow ? c.stored : "");
        config.ReflectSettings(c.kind == Kind::Mirroring ? c.stored : "");
        config.WSSettings(c.kind == Kind::WallShadow ? c.stored : "");
        config.LSSettings(c.kind == Kind::LongShadow ? c.stored : "");
        auto symbol = AddImageLayer("11", "Star", c.symbolSettings);
        Select(0);
        WhenDialogOpens();
        RunCommand(*view, c.kind);
        // An assertion rather than an expectation, because the effect layer at index 1 is
        // dereferenced next.
        ASSERT_EQ(Design().LayerCount(), 2);
        auto effect = Design().LayerAt(1);
        EXPECT_EQ(effect->EffSymbolKey(), "11");
        EXPECT_TRUE(effect->Visible());
        EXPECT_EQ(effect->FillOptions(), 2);
        c.expect(*effect, *symbol);
    }
}

// Runs the four commands in turn on the third of four layers, so a new layer put at the end of the
// list would be told apart from one put directly after its symbol.
TEST_F(EffectsTest, TheEffectLayerLiesDirectlyBelowItsSymbolAndOpensItsEditor) {
    for (const char* key : {"11", "12", "13", "14"})
        AddImageLayer(key, "Star");
    const struct {
        Kind kind;
        int32_t type;
        const char* key;
        const char* editor;
    } kinds[] = {{Kind::Glow, EffType::Glow, "Glow", "cwGlow"},
                 {Kind::Mirroring, EffType::Mirroring, "Mirroring", "cwReflect"},
                 {Kind::WallShadow, EffType::WallShadow, "Wall Shadow", "cwWallShadow"},
                 {Kind::LongShadow, EffType::LongShadow, "Long Shadow", "cwShadowLong"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.key);
        // Takes away the effect layer of the previous pass. With it still there, the symbol would
        // already have its one effect layer and the command would not add another. The first pass
        // has nothing to delete.
        Design().DeleteEffectItems("13", false);
        Select(2);
        const int before = Snapshots();
        std::string editor;
        bool pendingWhileOpen = false;
        // The editor's type and the pending state have to be read inside the callback, since the
        // dialog is closed again by the time RunCommand returns.
        WhenDialogOpens([&](FormWindow& form) {
            editor = form.Widgets().Item("ToolWindows")->TypeName();
            pendingWhileOpen = view->HistoryPending();
        });
        RunCommand(*view, k.kind);
        // Keys run from the top down, so the new entry after "13" at index 3 lies directly below
        // its symbol and "14" moves on to index 4.
        EXPECT_EQ(Keys(), (std::vector<std::string>{"11", "12", "13", std::string(k.key) + kStamp, "14"}));
        EXPECT_EQ(view->vlstLayers->ListIndex(), 3);
        EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(3));
        EXPECT_EQ(Design().LayerAt(3)->EffType(), k.type);
        EXPECT_EQ(editor, k.editor);
        EXPECT_TRUE(pendingWhileOpen);
        EXPECT_EQ(Snapshots(), before + 1) << "closed unchanged, the new layer's snapshot all the same";
        EXPECT_FALSE(view->HistoryPending());
    }
    // No selected row: nothing.
    view->vlstLayers->ListIndex(-1);
    WhenDialogOpens();
    view->AddGlowEffect();
    // The queued reaction is still waiting, which shows that no dialog opened. This way of
    // checking returns in the tests below.
    EXPECT_EQ(headless::PendingModalActions(), 1);
    // The four symbols and the long shadow from the last pass, which no later pass removed.
    EXPECT_EQ(Design().LayerCount(), 5);
}

// A new mirroring layer is the mirror image already when its editor opens: the editor loads its values
// without writing them back, so nothing else would build it before the user's first change.
TEST_F(EffectsTest, ANewMirroringIsTheSymbolMirroredBeforeItsEditorOpens) {
    auto symbol = AddImageLayer("11", "Star", R"({"ZoomPercent":50})");
    Select(0);
    Bytes shown;
    double shownOffsetY = 0;
    // Copies the drawing and offset while the editor is open, before anything done on closing
    // could change them.
    WhenDialogOpens([&](FormWindow&) {
        shown = Design().LayerAt(1)->SvgBytes();
        shownOffsetY = Design().LayerAt(1)->OffSetY();
    });
    view->AddMirroringEffect();
    ASSERT_EQ(Design().LayerCount(), 2);
    EXPECT_TRUE(shown != symbol->SvgBytes()) << "the symbol's own drawing, not its mirror image";
    // A copy rebuilt from the same settings serves as the reference: if its drawing equals the one
    // seen in the dialog, the mirror image had been built by then.
    auto rebuilt = Design().LayerAt(1)->Clone(false);
    rebuilt->SettingsRefresh();
    EXPECT_TRUE(shown == rebuilt->SvgBytes());
    EXPECT_EQ(shownOffsetY, rebuilt->OffSetY()) << "below its symbol";
}

// Follows one symbol through direct commands, which respect an existing effect layer, and through
// the menu, which can replace it. The dialogs counter adds up over the whole test.
TEST_F(EffectsTest, ALayerKeepsOneEffectLayer) {
    AddImageLayer("11", "Star");
    Select(0);
    WhenDialogOpens();
    view->AddLongShadowEffect();
    const std::string shadowKey = std::string("Long Shadow") + kStamp;
    ASSERT_EQ(Design().KeyAt(1), shadowKey);

    // Another kind for the same symbol: its effect layer is selected, nothing opens, nothing is added.
    Select(0);
    WhenDialogOpens();
    view->AddGlowEffect();
    EXPECT_EQ(Design().LayerCount(), 2);
    EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
    EXPECT_EQ(headless::PendingModalActions(), 1);
    // The same kind: selected and its editor opens.
    Select(0);
    // No new reaction is queued here: this editor uses up the one left waiting by the glow command
    // above, which makes two dialogs so far.
    view->AddLongShadowEffect();
    EXPECT_EQ(Design().LayerCount(), 2);
    EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
    EXPECT_EQ(dialogs, 2);

    // Through the effects menu another kind replaces it; blur leaves it.
    Select(0);
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Blur");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"11", shadowKey}));
    // An unknown entry changes nothing. Its lack of a dialog shows in the final count: long shadow
    // twice, blur once and glow once make 4.
    view->RunEffectsMenuEntry("NoSuchEntry");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"11", shadowKey}));
    WhenDialogOpens();
    view->RunEffectsMenuEntry("Glow");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"11", std::string("Glow") + kStamp}));
    EXPECT_EQ(view->vlstLayers->ListCount(), 2);
    EXPECT_EQ(dialogs, 4);
}

// Blur works on the selected layer itself. With no stored text the layer's own radius of 4 reaches
// the editor; with one, the stored radius of 9 replaces it.
TEST_F(EffectsTest, BlurTakesTheStoredRadiusOnlyWhenThereIsOne) {
    auto layer = AddImageLayer("11", "Star", R"({"EffBlur":4})");
    Select(0);
    double shown = -1;
    const int before = Snapshots();
    WhenDialogOpens([&](FormWindow&) { shown = layer->EffBlur(); });
    view->ApplyBlurEffect();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(Design().LayerCount(), 1) << "no layer is made";
    EXPECT_EQ(Snapshots(), before + 1);
    // The opacity of 20 is there to be ignored; the layer must stay at 100.
    GConfig()->BlurSettings(R"({"EffBlur":9,"Opacity":20})");
    WhenDialogOpens();
    view->ApplyBlurEffect();
    EXPECT_EQ(layer->EffBlur(), 9);
    EXPECT_EQ(layer->Opacity(), 100) << "only the radius";
    // Not while the view loads a selection or restores a state.
    WhenDialogOpens();
    // Both guards are set by hand in turn, and each is lifted again before the next step. One
    // queued reaction serves both calls, as neither may use it.
    view->IsUpdating = true;
    view->ApplyBlurEffect();
    view->IsUpdating = false;
    view->SuspendHistory(true);
    view->ApplyBlurEffect();
    view->SuspendHistory(false);
    EXPECT_EQ(headless::PendingModalActions(), 1);
}

// The command takes its direction from the button's checked state, so the test sets that before
// each call. Switching off must give back the exact bytes of the drawing, and each switch adds one
// snapshot.
TEST_F(EffectsTest, TheOutlineSwitchesOnWithTheStoredLineAndOffBackToTheSourceDrawing) {
    auto layer = AddImageLayer("11", "Star", R"({"Style":"Slimline"})", true,
                               Svg("<path d='M64 64 H192 V192 H64 Z' fill='#2060c0'/>"));
    // Kept from before the first switch, to compare with the drawing both after the outline is on
    // and after it is off.
    const Bytes source = layer->SvgBytes();
    Select(0);
    GConfig()->LineSettings(R"({"EffLineWidth":6,"EffIsDash":true,"EffDashValue1":10,"EffDashValue2":5})");
    const int before = Snapshots();
    Command("Line").Checked(true);
    view->ToggleOutline();
    EXPECT_TRUE(layer->EffIsLine());
    EXPECT_EQ(
        std::tuple(layer->EffLineWidth(), layer->EffIsDash(), layer->EffDashValue1(), layer->EffDashValue2()),
        std::tuple(6.0, true, 10.0, 5.0));
    EXPECT_NE(layer->SvgBytes(), source) << "the outline drawn";
    EXPECT_EQ(Command("Line").Widget().SelectionColor(), WidgetEngine::Instance().Theme()->GetThemeColor(0));
    EXPECT_EQ(main->Form->MousePointer(), 32512) << "the arrow again";
    EXPECT_EQ(Snapshots(), before + 1);

    Command("Line").Checked(false);
    view->ToggleOutline();
    EXPECT_FALSE(layer->EffIsLine());
    EXPECT_EQ(layer->SvgBytes(), source);
    EXPECT_EQ(Snapshots(), before + 2);
}

// The two layers start out linked by keys, 12 naming 11 as its overlay and 11 naming 12 as its
// base. Switching the form clip off must clear both ends but leave ClipExists set, which is why
// switching on again needs no editor.
TEST_F(EffectsTest, SwitchingTheFormClipOffKeepsItAndOnAgainShowsTheFrameWithoutTheEditor) {
    auto layer = AddImageLayer("12", "Star", R"({"ClipExists":true,"ClipIOverlayKey":"11"})");
    auto source = AddImageLayer("11", "Circle", R"({"ClipIBaseKey":"12"})");
    Select(0);
    // Queued once for the whole test; neither switch may use it up, which the count at the end
    // confirms.
    WhenDialogOpens();
    view->ClipForm->Widget().Visible(true);
    Command("ClipWithForm").Checked(false);
    view->ToggleClipWithForm();
    EXPECT_FALSE(view->ClipForm->Widget().Visible());
    EXPECT_TRUE(layer->ClipExists());
    EXPECT_EQ(layer->ClipIOverlayKey(), "") << "the clip by the other layer's outline ends on both sides";
    EXPECT_EQ(source->ClipIBaseKey(), "");
    EXPECT_EQ(layer->ClipIOverlayID(), 0);

    // Hidden by hand, so that a visible clip afterwards can only be the work of switching on.
    layer->ClipVisible(false);
    Command("ClipWithForm").Checked(true);
    view->ToggleClipWithForm();
    EXPECT_TRUE(view->ClipForm->Widget().Visible());
    EXPECT_TRUE(layer->ClipVisible());
    EXPECT_EQ(headless::PendingModalActions(), 1) << "no editor for a clip that exists";
    EXPECT_FALSE(view->HistoryPending());
}

// Starts with a form clip on the selected layer, its frame shown and its button checked, and
// expects the command to undo all three before clipping with an icon.
TEST_F(EffectsTest, ClipWithIconEndsAFormClipAndTakesTheStoredOffset) {
    AddImageLayer("11", "Circle");
    auto layer = AddImageLayer("12", "Star", R"({"ClipExists":true})");
    // Layers are appended in the order they are added, so row 1 is "12", the one with the form
    // clip.
    Select(1);
    view->ClipForm->Widget().Visible(true);
    Command("ClipWithForm").Checked(true);
    GConfig()->ClipIconSettings(R"({"ClipIOffset":7})");
    std::string editor;
    int offsetShown = -1;
    WhenDialogOpens([&](FormWindow& form) {
        editor = form.Widgets().Item("ToolWindows")->TypeName();
        offsetShown = layer->ClipIOffset();
    });
    const int before = Snapshots();
    view->StartClipWithIcon();
    EXPECT_EQ(editor, "cwClipWithIcon");
    EXPECT_EQ(offsetShown, 7);
    EXPECT_FALSE(layer->ClipExists());
    EXPECT_FALSE(Command("ClipWithForm").Checked());
    EXPECT_FALSE(view->ClipForm->Widget().Visible());
    EXPECT_EQ(Snapshots(), before) << "unchanged in the editor: stored with the next change";

    // A stored text without the offset gives its default.
    GConfig()->ClipIconSettings("{}");
    // A value that is neither the stored 7 nor the default, so the 20 seen in the editor cannot be
    // a leftover on the layer.
    layer->ClipIOffset(3);
    WhenDialogOpens([&](FormWindow&) { offsetShown = layer->ClipIOffset(); });
    view->StartClipWithIcon();
    EXPECT_EQ(offsetShown, 20);
}

// The layer has no clip at first, so switching on fills it from the stored form, shows the frame
// and opens the editor. Unlike the clip with an icon above, closing this editor unchanged still
// adds a snapshot.
TEST_F(EffectsTest, ANewFormClipTakesTheStoredFormAndIsStoredWhenItsEditorCloses) {
    auto layer = AddImageLayer("11", "Star", R"({"ClipColor":255})");
    Select(0);
    GConfig()->ClipSettings(
        R"({"ClipX":0.1,"ClipY":0.2,"ClipDX":0.5,"ClipDY":0.6,"ClipBorderRadius":0.05,"ClipShapeForms":2,)"
        R"("ClipInverted":false,"ClipOpacity":40,"ClipColor":65280})");
    bool frameWhileOpen = false, pendingWhileOpen = false;
    std::string editor;
    // Frame and pending state hold only while the editor is open; after it closes, the checks at
    // the end expect both to be gone.
    WhenDialogOpens([&](FormWindow& form) {
        editor = form.Widgets().Item("ToolWindows")->TypeName();
        frameWhileOpen = view->ClipForm->Widget().Visible();
        pendingWhileOpen = view->HistoryPending();
    });
    const int before = Snapshots();
    Command("ClipWithForm").Checked(true);
    view->ToggleClipWithForm();
    EXPECT_EQ(editor, "cwClipSelect");
    EXPECT_TRUE(frameWhileOpen);
    EXPECT_TRUE(pendingWhileOpen);
    EXPECT_TRUE(layer->ClipExists());
    // The frame writes the box back from where it lies on the canvas.
    EXPECT_NEAR(layer->ClipX(), 0.1, 1e-3);
    EXPECT_NEAR(layer->ClipY(), 0.2, 1e-3);
    EXPECT_NEAR(layer->ClipDX(), 0.5, 1e-3);
    EXPECT_NEAR(layer->ClipDY(), 0.6, 1e-3);
    EXPECT_EQ(std::tuple(layer->ClipBorderRadius(), layer->ClipShapeForms(), layer->ClipInverted(),
                         layer->ClipOpacity()),
              std::tuple(0.05, 2, false, 40.0));
    // The layer's own 255 stays although the stored text has 65280; the other stored values
    // checked here are taken over.
    EXPECT_EQ(layer->ClipColor(), 255) << "not the stored colour";
    EXPECT_EQ(Snapshots(), before + 1);
    EXPECT_FALSE(view->HistoryPending());
    EXPECT_FALSE(view->ClipForm->Widget().Visible());
}

} // namespace

// Effect layers made in the design tab of the main window under X, driven through the X server: a layer
// row is clicked, the effects menu opened from the command bar and an entry chosen; the effect's
// editor opens beside the row and closes with Ok. A glow for one layer and a long shadow, bound to the
// background, for another. The screenshots land in the build folder.
#include "DesignOnX11.h"

#include "app/cfToolDialog.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwMenu.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;
using namespace designx11;

namespace {

// A point of a widget on the screen (units from its top-left corner), for xdotool.
void ClickWidget(WidgetCore& w, double dx, double dy) {
    ClickAt(w, dx, dy);
}

// The widget of a tool dialog's editor by key ("btnOk"); nullptr while no dialog is open.
WidgetCore* DialogChild(const char* key) {
    auto form = ToolDialog().Form;
    if (!form || !form->Visible() || !form->Widgets().Exists("ToolWindows")) return nullptr;
    auto& editor = *form->Widgets().Item("ToolWindows");
    return editor.Widget().Widgets().Exists(key) ? &editor.Widget().Widgets().Widget(key) : nullptr;
}

// Pixels of the canvas's icon area that became lighter or darker between two screenshots.
struct Change {
    int lighter = 0, darker = 0;
};

TEST_F(DesignViewOnX11, AGlowAndALongShadowComeFromTheEffectsMenuAndTheirEditorsCloseWithOk) {
    cDesign& design = G().Design();
    // An orange disc in the top-left quarter, a blue square in the bottom-right one, and a grey
    // background over the whole area; the background is a shape a long shadow can fall on. Their
    // drawings in the form the library stores, whose colours the layers can rewrite.
    auto stored = [](std::shared_ptr<cSVGItem> layer) {
        layer->XML(layer->XML());
        return layer;
    };
    design.AddLayer(stored(Layer("<circle cx='128' cy='128' r='128' fill='#f09020'/>", "Disc",
                                 R"({"ZoomPercent":40,"OffsetX":-25,"OffsetY":-25})")),
                    "21");
    design.AddLayer(stored(Layer("<rect x='0' y='0' width='256' height='256' fill='#2050d0'/>", "Square",
                                 R"({"ZoomPercent":30,"OffsetX":15,"OffsetY":15})")),
                    "22");
    design.AddLayer(
        stored(Layer("<rect x='0' y='0' width='256' height='256' fill='#708090'/>", "Background", "{}")),
        "23");
    // The shape a long shadow falls on until it is bound to a background, as the start-up loads it.
    G().ShapeLibrary->Add(Variant(Layer("<rect x='0' y='0' width='256' height='256' fill='#000000'/>",
                                        "Filled_Rectangle", "{}")),
                          "1");

    // The glow the user confirmed last: a wide one.
    GConfig()->GlowSettings(R"({"EffBlur":16,"Opacity":100,"EffGlowColor":16777215})");

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);
    cwVListNew& layers = *view->vlstLayers;
    cwCanvas& canvas = *view->Canvas;
    auto& effectsItem = static_cast<cwToolBarItem&>(*view->tbarCanvas2->Widgets().Item("Effects"));

    int32_t openedRow = -1;
    double dialogLeft = 0, dialogTop = 0, expectedLeft = 0, expectedTop = 0;
    // The open dialog's place, and where it belongs: right of the list at the selected row.
    auto dialogShown = [&](const char* editor) {
        auto form = ToolDialog().Form;
        if (!form || !form->Visible() || !form->Widgets().Exists("ToolWindows")) return false;
        if (form->Widgets().Item("ToolWindows")->TypeName() != editor) return false;
        dialogLeft = form->Left();
        dialogTop = form->Top();
        openedRow = layers.ListIndex();
        double x = 0, y = 0;
        layers.Widget().CalculateScreenOffsets(x, y);
        const double z = layers.Widget().ZoomFactor();
        expectedLeft = x + (layers.Widget().Width() + 5) * z;
        expectedTop = y + (layers.HeaderHeight() + layers.RowHeight() * double(openedRow)) * z;
        return true;
    };
    auto chooseEffect = [&](int entry) {
        return Step{
            "the effects menu's entry " + std::to_string(entry),
            [&, entry] {
                double x = 0, y = 0, sx = 0, sy = 0;
                cwMenu& menu = *view->MenuPopUp;
                menu.EntryCentre(0, entry, x, y);
                menu.LevelForm(0)->ClientScreenOrigin(sx, sy);
                Xdo({"mousemove", std::to_string(int(sx + x)), std::to_string(int(sy + y)), "click", "1"});
            },
            nullptr};
    };
    auto menuOpen = [&] {
        const auto& menu = view->MenuPopUp;
        return menu && menu->IsOpen() && menu->LevelForm(0) && menu->LevelForm(0)->Visible();
    };

    std::shared_ptr<DrawingSurface> before, glowShot, shadowShot, after;
    Place canvasAt;
    double W = 0;
    std::vector<std::string> problems;
    auto checkPlace = [&](const char* what) {
        if (std::abs(dialogLeft - expectedLeft) > 1 || std::abs(dialogTop - expectedTop) > 1)
            problems.push_back(std::string(what) + " dialog at " + std::to_string(dialogLeft) + "," +
                               std::to_string(dialogTop) + " instead of " + std::to_string(expectedLeft) +
                               "," + std::to_string(expectedTop));
    };

    const std::string failed = RunSteps(
        *main.Form,
        {
            {"the design tab painted", nullptr, [&] { return canvas.PaintedWidth() > 300; }},
            {"the screenshot before",
             [&] {
                 canvasAt = Place(canvas.Widget());
                 W = canvas.Width();
                 before = Screenshot("design_effects_before.png");
             },
             [&] { return before != nullptr; }},
            // The disc's row, then Glow from the effects menu.
            {"the disc's row selected",
             [&] { ClickWidget(layers.Widget(), 100, layers.HeaderHeight() + 35); },
             [&] { return layers.ListIndex() == 0 && effectsItem.Widget().Enabled(); }},
            {"the effects menu", [&] { ClickWidget(effectsItem.Widget(), 6, 15); }, menuOpen},
            chooseEffect(5),
            {"the glow editor beside the row", nullptr, [&] { return dialogShown("cwGlow"); }},
            {"the glow editor's screenshot", [&] { glowShot = Screenshot("design_effects_glow_editor.png"); },
             [&] { return glowShot != nullptr; }},
            {"the blur one step up by its arrow",
             [&] {
                 checkPlace("glow");
                 auto& spin = static_cast<cwUpDown&>(*DialogChild("UpDnBlur")->Owner()).VScrollBar().Widget();
                 ClickWidget(spin, spin.Width() / 2, spin.Height() * 0.15);
             },
             [&] { return design.LayerAt(1)->EffBlur() == 17; }},
            {"Ok", [&] { ClickWidget(*DialogChild("btnOk"), 30, 15); }, [&] { return !ToolDialog().Form; }},
            // The square's row (now the third), then Long Shadow; the background, the one shape from that
            // row down, chosen in its editor.
            {"the square's row selected",
             [&] { ClickWidget(layers.Widget(), 100, layers.HeaderHeight() + 2 * layers.RowHeight() + 35); },
             [&] { return layers.ListIndex() == 2 && effectsItem.Widget().Enabled(); }},
            {"the effects menu again", [&] { ClickWidget(effectsItem.Widget(), 6, 15); }, menuOpen},
            chooseEffect(1),
            {"the long-shadow editor beside the row", nullptr, [&] { return dialogShown("cwShadowLong"); }},
            {"the background chosen",
             [&] {
                 checkPlace("long shadow");
                 auto& list = *DialogChild("vlstBg");
                 auto& vlist = static_cast<cwVListNew&>(*list.Owner());
                 ClickWidget(list, 40, vlist.HeaderHeight() + vlist.RowHeight() * 0.5);
             },
             [&] { return design.LayerCount() == 5 && design.LayerAt(3)->EffBGKey() == "23"; }},
            {"the long-shadow editor's screenshot",
             [&] { shadowShot = Screenshot("design_effects_shadow_editor.png"); },
             [&] { return shadowShot != nullptr; }},
            {"Ok again", [&] { ClickWidget(*DialogChild("btnOk"), 30, 15); },
             [&] { return !ToolDialog().Form; }},
            {"the screenshot after", [&] { after = nullptr; },
             [&] { return (after = Screenshot("design_effects_after.png")) != nullptr; }},
        });
    ASSERT_EQ(failed, "");
    EXPECT_TRUE(problems.empty()) << problems.front();

    // The design: each effect layer directly below its symbol, the shadow bound to the background, and
    // both editors' settings kept as the next effects' defaults.
    EXPECT_EQ(design.LayerKeys().size(), 5u);
    EXPECT_EQ(design.KeyAt(0), "21");
    EXPECT_EQ(design.KeyAt(1).rfind("Glow", 0), 0u) << design.KeyAt(1);
    EXPECT_EQ(design.KeyAt(2), "22");
    EXPECT_EQ(design.KeyAt(3).rfind("Long Shadow", 0), 0u) << design.KeyAt(3);
    EXPECT_EQ(design.KeyAt(4), "23");
    EXPECT_EQ(design.LayerAt(1)->EffSymbolKey(), "21");
    EXPECT_EQ(design.LayerAt(3)->EffSymbolKey(), "22");
    EXPECT_EQ(design.LayerAt(3)->EffBGKey(), "23");
    EXPECT_EQ(design.LayerAt(1)->ColorItem()->Color(), 16777215);
    EXPECT_NE(GConfig()->GlowSettings().find("\"EffBlur\":17"), std::string::npos)
        << GConfig()->GlowSettings();
    EXPECT_EQ(GConfig()->LSSettings().front(), '{');
    EXPECT_FALSE(design.History().RedoEnabled());
    EXPECT_TRUE(design.History().UndoEnabled());

    // The canvas: a light rim around the disc where the glow lies; the background darker where the
    // shadow falls, beside the square.
    ASSERT_TRUE(before && after);
    auto sum = [&](DrawingSurface& s, double ux, double uy) {
        const uint32_t p = At(s, canvasAt, 40 + ux, 40 + uy);
        return int(p >> 16) + int((p >> 8) & 255) + int(p & 255);
    };
    auto changes = [&](double x0, double y0, double x1, double y1) {
        Change c;
        for (double y = y0; y < y1; y += 2)
            for (double x = x0; x < x1; x += 2) {
                const int d = sum(*after, x, y) - sum(*before, x, y);
                c.lighter += d > 60;
                c.darker += d < -60;
            }
        return c;
    };
    // The disc: centre at a quarter of the area, radius a fifth; its rim up to 6 % of the side outside.
    const double cx = 0.25 * W, r = 0.2 * W;
    int rimLighter = 0;
    for (int a = 0; a < 360; a += 5) {
        const double rad = a * 3.14159265 / 180;
        for (double d = 1; d < 0.06 * W; d += 1) {
            const double x = cx + (r + d) * std::cos(rad), y = cx + (r + d) * std::sin(rad);
            rimLighter += sum(*after, x, y) - sum(*before, x, y) > 60;
        }
    }
    EXPECT_GT(rimLighter, 30) << "the glow around the disc";
    // Only the shadow darkens anything (the glow is white).
    EXPECT_GT(changes(0, 0, W - 2, W - 2).darker, 100) << "the long shadow on the background";
}

} // namespace

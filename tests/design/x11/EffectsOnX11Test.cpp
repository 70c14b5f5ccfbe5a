// Effect layers made in the design tab of the main window under X, driven through the X server: a layer
// row is clicked, the effects menu opened from the command bar and an entry chosen; the effect's
// editor opens beside the row and closes with Ok. A glow for one layer and a long shadow, bound to the
// background, for another. In the same run: a canvas colour chosen on the settings tab, a glow on a
// layer with a form clip that gives way to a clip with icon, and a copy of a layer with a glow deleted
// again. The screenshots land in the build folder.
#include "DesignOnX11.h"

#include "app/cfToolDialog.h"
#include "app/cvIconSettingsView.h"
#include "colour/cwCanvasColor.h"
#include "colour/cwColorThemes.h"
#include "colour/cwThemesPalette.h"
#include "model/LayerCodes.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/MenuItem.h"
#include "platform/widgets/cwButton.h"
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

    // The colour theme of the canvas colour dialog: a purple first swatch among greys.
    Cnn()->ExecuteSql("Insert Into ColorThemes (ID, Name) Values (1, 'Orchid')");
    for (int i = 0; i < 10; ++i)
        Cnn()->ExecuteSql("Insert Into ColorPalette (ColorThemes_ID, ColorType, Color, Name) Values (1, 'H', ?, '')",
                          {Variant(i == 0 ? int32_t(160 + 40 * 256 + 200 * 65536) : int32_t(0x101010 * (i + 2)))});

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

    // The second part's tabs, bars and screenshots.
    app->Views().Register(SettingsView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
    auto tabItem = [&](int n) -> WidgetCore& {
        return main.View->CurrentView()->Panels("pnlTabBar")->Widgets().Widget("Tab" + std::to_string(n));
    };
    auto viewShown = [&](const char* name) {
        auto cur = main.View->CurrentView();
        return cur && cur->Name() == name;
    };
    auto settingsView = [&]() -> cvIconSettingsView* {
        return dynamic_cast<cvIconSettingsView*>(&pv::View(SettingsView));
    };
    auto commandItem = [&](const char* key) -> cwToolBarItem& {
        return static_cast<cwToolBarItem&>(*view->tbarCanvas2->Widgets().Item(key));
    };
    auto layerItem = [&](const char* key) -> cwToolBarItem& {
        return static_cast<cwToolBarItem&>(*view->tbarLayers->Widgets().Item(key));
    };
    int canvasPaints = 0, layerCount = 0;
    bool squareClipped = true, squareGlowClipped = true;
    ScopedConnection painted = canvas.Refresh.Connect([&] { ++canvasPaints; });
    std::shared_ptr<DrawingSurface> colourShot, clippedShot, unclippedShot, copyGoneShot;

    // What the first part leaves, checked in a step before the second part changes the design.
    auto firstPart = [&] {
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
            {"the first part's checks", firstPart, nullptr},

            // The background hidden by its eye, so that the canvas colour shows around the layers.
            {"the background hidden",
             [&] {
                 ClickWidget(layers.Widget(), layers.DrawWidth() - 10,
                             layers.HeaderHeight() + 5 * layers.RowHeight() - 10);
             },
             [&] { return !design.LayerAt(4)->Visible(); }},
            // A canvas colour from the settings tab: the first swatch of the dialog's theme.
            {"the settings tab", [&] { ClickAt(tabItem(SettingsView), -1, -1); },
             [&] { return viewShown("IconSettingsView") && settingsView(); }},
            {"the canvas colour dialog", [&] { ClickAt(settingsView()->btnCanvas->Widget(), -1, -1); },
             [&] { return settingsView()->CanvasBG && DialogChild("btnOk"); }},
            {"its first swatch", [&] { ClickAt(settingsView()->CanvasBG->Themes().Palette().Widget(), 6, 9); },
             [&] { return GConfig()->CanvasColor() != -1; }},
            {"Ok on the canvas colour", [&] { ClickWidget(*DialogChild("btnOk"), 20, 15); },
             [&] { return !ToolDialog().Form; }},
            {"the design tab again",
             [&] {
                 canvasPaints = 0;
                 ClickAt(tabItem(DesignView), -1, -1);
             },
             [&] { return viewShown("IconDesignView") && canvasPaints > 0; }},
            {"the screenshot with the canvas colour", nullptr,
             [&] { return (colourShot = Screenshot("design_effects_canvas_colour.png")) != nullptr; }},

            // A form clip on the square, then a glow for it from the effects menu (in place of its long
            // shadow); then Clip with icon ends the form clip.
            {"the square's row for the clip",
             [&] { ClickWidget(layers.Widget(), 100, layers.HeaderHeight() + 2 * layers.RowHeight() + 35); },
             [&] { return layers.ListIndex() == 2 && design.CurrentLayer() == design.LayerAt(2); }},
            {"clip with form", [&] { ClickAt(commandItem("ClipWithForm").Widget(), -1, -1); },
             [&] { return dialogShown("cwClipSelect"); }},
            {"Ok on the form clip", [&] { ClickWidget(*DialogChild("btnOk"), 30, 15); },
             [&] { return !ToolDialog().Form && design.LayerAt(2)->ClipExists(); }},
            {"the effects menu for the square", [&] { ClickWidget(effectsItem.Widget(), 6, 15); }, menuOpen},
            chooseEffect(5),
            {"the square's glow editor", nullptr, [&] { return dialogShown("cwGlow"); }},
            {"Ok on the square's glow", [&] { ClickWidget(*DialogChild("btnOk"), 30, 15); },
             [&] { return !ToolDialog().Form; }},
            {"the screenshot of the glow on the clipped square", nullptr,
             [&] { return (clippedShot = Screenshot("design_effects_clipped_glow.png")) != nullptr; }},
            {"the square's row for the clip with icon",
             [&] { ClickWidget(layers.Widget(), 100, layers.HeaderHeight() + 2 * layers.RowHeight() + 35); },
             [&] { return layers.ListIndex() == 2 && design.CurrentLayer() == design.LayerAt(2); }},
            {"clip with icon", [&] { ClickAt(commandItem("ClipWithIcon").Widget(), -1, -1); },
             [&] { return dialogShown("cwClipWithIcon"); }},
            {"Ok on the clip with icon", [&] { ClickWidget(*DialogChild("btnOk"), 30, 15); },
             [&] { return !ToolDialog().Form && !design.LayerAt(2)->ClipExists(); }},
            {"the screenshot after the clip with icon",
             [&] {
                 squareClipped = design.LayerAt(2)->ClipExists();
                 squareGlowClipped = design.LayerAt(3)->ClipExists();
             },
             [&] { return (unclippedShot = Screenshot("design_effects_clip_with_icon.png")) != nullptr; }},

            // The disc (with its glow) duplicated from the layer settings menu, the copy deleted again.
            {"the disc's row for the copy", [&] { ClickWidget(layers.Widget(), 100, layers.HeaderHeight() + 35); },
             [&] { return layers.ListIndex() == 0 && design.CurrentLayer() == design.LayerAt(0); }},
            {"the layer settings menu",
             [&] {
                 layerCount = design.LayerCount();
                 ClickWidget(layerItem("Config").Widget(), 6, 15);
             },
             menuOpen},
            {"its last entry: duplicate",
             [&] {
                 double x = 0, y = 0, sx = 0, sy = 0;
                 cwMenu& menu = *view->MenuPopUp;
                 menu.EntryCentre(0, menu.MenuData()->SubItemCount(), x, y); // counted from 1
                 menu.LevelForm(0)->ClientScreenOrigin(sx, sy);
                 Xdo({"mousemove", std::to_string(int(sx + x)), std::to_string(int(sy + y)), "click", "1"});
             },
             [&] { return design.LayerCount() == layerCount + 1 && layers.ListIndex() == 0; }},
            {"the copy deleted",
             [&] {
                 GConfig()->Flag("MsgDelLayer", false); // asked once and told not to ask again
                 ClickAt(layerItem("Minus").Widget(), -1, -1);
             },
             [&] { return design.LayerCount() < layerCount + 1; }},
            {"the screenshot after the copy went", nullptr,
             [&] { return (copyGoneShot = Screenshot("design_effects_copy_deleted.png")) != nullptr; }},
        },
        [&] {
            // A step that failed may leave a menu open, whose loop would outlive the window.
            if (view->MenuPopUp && view->MenuPopUp->IsOpen()) {
                Screenshot("design_effects_menu_left_open.png");
                view->MenuPopUp->ClosePopup();
            }
        });
    ASSERT_EQ(failed, "");
    EXPECT_TRUE(problems.empty()) << problems.front();

    // The canvas colour: around the layers the canvas shows the colour chosen on the settings tab.
    ASSERT_TRUE(colourShot && clippedShot && unclippedShot && copyGoneShot);
    const int32_t chosen = GConfig()->CanvasColor();
    const uint32_t screenColour = uint32_t((chosen & 255) << 16 | (chosen & 0xFF00) | ((chosen >> 16) & 255));
    const double edge = canvas.Border() / 2;
    auto probe = [&](DrawingSurface& s, double fx, double fy) { return At(s, canvasAt, edge + fx * W, edge + fy * W); };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 6) return false;
        return true;
    };
    for (auto [fx, fy] : {std::pair{0.92, 0.08}, {0.08, 0.92}, {0.92, 0.45}}) {
        const uint32_t p = probe(*colourShot, fx, fy);
        EXPECT_TRUE(near(p, screenColour)) << "the canvas at " << fx << "," << fy << " shows " << std::hex << p
                                          << " instead of the chosen colour " << screenColour;
    }

    // The square's form clip is a ring: with it the square shows only that ring, and its glow follows the
    // clipped drawing. After the clip with icon has ended the form clip, the square is whole and its
    // glow lies around the square alone: nothing of the removed ring is drawn away from the square (0.5
    // to 0.8 of the icon area).
    auto awayFromSquare = [&](DrawingSurface& s, bool (*what)(uint32_t)) {
        int n = 0;
        for (double fy = 0.35; fy < 0.99; fy += 0.004)
            for (double fx = 0.35; fx < 0.99; fx += 0.004) {
                if (fx > 0.44 && fx < 0.86 && fy > 0.44 && fy < 0.86) continue;
                n += what(probe(s, fx, fy));
            }
        return n;
    };
    auto dark = [](uint32_t p) { return int(p >> 16) + int((p >> 8) & 255) + int(p & 255) < 120; };
    auto white = [](uint32_t p) { return (p >> 16) > 245 && ((p >> 8) & 255) > 245 && (p & 255) > 245; };
    EXPECT_GT(awayFromSquare(*clippedShot, dark), 300) << "the ring of the form clip";
    EXPECT_FALSE(squareClipped);
    EXPECT_LT(awayFromSquare(*unclippedShot, white), 20) << "the glow still draws the removed ring";
    EXPECT_FALSE(squareGlowClipped) << "the glow keeps the symbol's removed form clip";

    // The copy went, the disc's glow stayed: the layers as before, and the disc's corner as it looked.
    EXPECT_EQ(design.LayerCount(), layerCount);
    ASSERT_GE(design.LayerCount(), 2);
    EXPECT_EQ(design.LayerAt(1)->EffType(), EffType::Glow) << "the disc's glow went with the copy";
    // The disc and its glow (the top-left half of the icon area) look as before the copy.
    int changed = 0;
    for (double fy = 0.0; fy < 0.5; fy += 0.004)
        for (double fx = 0.0; fx < 0.5; fx += 0.004) {
            const uint32_t a = probe(*unclippedShot, fx, fy), b = probe(*copyGoneShot, fx, fy);
            changed += !near(a, b);
        }
    EXPECT_LT(changed, 20) << "the disc's glow went with the deleted copy";
}

} // namespace

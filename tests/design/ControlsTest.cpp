// The design view's controls and the undo history: Cancel of every layer editor and of the filter panel's
// two dialogs puts a coloured layer back whole (colour item, filter, bag, drawing) with the canvas as it was
// and no undo state; a control that cannot change the selected layer is disabled and says why; a step that
// changed nothing stores no undo state; a number typed or wheeled into any box is one step that undo takes
// back and redo brings again; a glow's row shows and sets its symbol's anchor and distance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/modFunctions.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorSlider.h"
#include "colour/cwColorThemes.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "effects/cwOpacity1.h"
#include "model/cUndoRedo.h"
#include "widgets/cwSlider.h"
#include "widgets/cwTextBox.h"
#include "effects/cwClipWithIcon.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwRotation.h"
#include "effects/cwSVGProps.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "filters/cwColorReplace3.h"
#include "filters/cwColorSettings.h"
#include "filters/cwGradient.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingSurface.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace designtest;

namespace {

constexpr int32_t Red = 0x0000FF; // red in the low byte
constexpr int DistanceRows = 256;  // the distance list's rows: 256 down to 0

class Controls : public ShownViewFixture {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        if (HasFatalFailure()) return;
        headless::Resize(*main->Form, 1100, 760);
        view->HandleResize(1100, 760);
        headless::Pump();
        // The shape a long shadow falls on until it is bound to a background, as the start-up loads it.
        env.app->ShapeLibrary->Add(Variant(Layer(RectSvg(0, 0, 256, 256, "#000000"), "Filled_Rectangle")), "1");
    }
    // A circle in a theme colour, as a swatch click gives it, with a square beside it (a clip source). The
    // circle's colour is declared as the program's drawings declare theirs, which the filters recolour.
    void ColouredDesign() {
        Design().ClearLayers();
        AddImageLayer("10", "Circle", R"({"ZoomPercent":60})", true,
                      Svg(R"svg(<circle cx="128" cy="128" r="120" style="fill:rgb(12.5%,62.5%,25%)"/>)svg"));
        AddImageLayer("11", "Square", R"({"ZoomPercent":40,"OffsetX":25})", true,
                      RectSvg(8, 8, 240, 240, "#2050d0"));
        Select(0);
        cColorItem red;
        red.Color(Red);
        view->ColorThemes->ColorItem(red);
        view->ColorThemes->ValueChanged.Raise();
        view->SetHistory(2);
    }
    std::shared_ptr<DrawingSurface> Canvas() {
        headless::AdvanceClock(100); // past the canvas's brief redraw lock
        headless::Capture(*main->Form);
        auto shown = view->Canvas->TmpSrf;
        if (!shown) return nullptr;
        return shown->ImageCopy();
    }
    static int Differing(DrawingSurface& one, DrawingSurface& other) {
        PixelView2D<uint32_t> a, b;
        if (one.Width() != other.Width() || one.Height() != other.Height() || !one.BindPixels2D(a)) return -1;
        if (!other.BindPixels2D(b)) {
            one.ReleasePixels2D(a);
            return -1;
        }
        int pixels = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                pixels += a.Row(y)[x] != b.Row(y)[x];
        one.ReleasePixels2D(a);
        other.ReleasePixels2D(b);
        return pixels;
    }
    // The open dialog: a value changed as the user would (unless untouched), then Cancel. The layers as the
    // dialog found them go to `opened`.
    void WhenOpenCancel(bool touch, std::vector<std::shared_ptr<cSVGItem>>* opened = nullptr) {
        headless::OnModal([this, touch, opened](FormWindow& f) {
            if (opened) *opened = Clones();
            if (!f.Widgets().Exists("ToolWindows")) return;
            auto owner = f.Widgets().Item("ToolWindows");
            if (auto gradient = std::dynamic_pointer_cast<cwGradient>(owner)) {
                if (touch) gradient->InvertClicked();
                gradient->Cancel();
            } else if (auto replace = std::dynamic_pointer_cast<cwColorReplace3>(owner)) {
                if (touch) replace->ColorChosen(0x30C0F0);
                replace->Cancel();
            } else if (auto body = std::dynamic_pointer_cast<cwEditorBody>(owner)) {
                if (touch) Touch(*body);
                body->btnCancel_Click();
            }
            if (f.Loaded() && f.Visible()) f.Hide();
        });
    }
    std::vector<std::shared_ptr<cSVGItem>> Clones() {
        std::vector<std::shared_ptr<cSVGItem>> held;
        for (int i = 0; i < Design().LayerCount(); ++i)
            held.push_back(Design().LayerAt(i)->Clone());
        return held;
    }
    static void Touch(cwEditorBody& body) {
        if (auto rotation = dynamic_cast<cwRotation*>(&body)) return rotation->Angle_AngleChanged(45);
        if (auto clip = dynamic_cast<cwClipWithIcon*>(&body)) {
            if (clip->OverlayIcons().ListCount() > 0) clip->OverlayIcons().ListIndex(0);
            return;
        }
        auto editor = dynamic_cast<cwEffectEditor*>(&body);
        if (!editor || !editor->Widget().Widgets().Exists("DropDnOpacity")) return;
        if (auto ds = editor->DropDnOpacity().DataSource()) {
            ds->Find("40");
            editor->DropDnOpacity_Click();
        }
    }
};

TEST_F(Controls, CancelOfEveryEditorAndDialogPutsTheColouredLayerBackWhole) {
    struct Case {
        const char* what;
        const char* effect;                      // made from the circle first, its row then edited
        std::function<void(cvIconDesignView&)> open;
        // The command makes a form clip before its editor opens, and keeps it (stored as a step of its own).
        bool madeFirst = false;
    };
    auto filter = [](int32_t mode) { return [mode](cvIconDesignView& v) { v.ColorSettings->FilterOptionClicked(mode); }; };
    auto tool = [](const char* key) { return [key](cvIconDesignView& v) { v.ShowToolWindow(key); }; };
    const Case cases[] = {
        {"gradient", nullptr, filter(FilterMode::Gradient)},
        {"replacement", nullptr, filter(FilterMode::Replace)},
        {"form clip", nullptr, tool("ClipWithForm"), true},
        {"clip with icon", nullptr, tool("ClipWithIcon")},
        {"outline", nullptr, tool("Line")},
        {"rotation", nullptr, tool("Rotation")},
        {"blur", nullptr, tool("Blur")},
        {"glow", "Glow", tool("Glow")},
        {"mirroring", "Mirroring", tool("Mirroring")},
        {"wall shadow", "WallShadow", tool("WallShadow")},
        {"long shadow", "ShadowLong", tool("ShadowLong")},
        {"shape picker", nullptr, tool("Shapes")},
    };
    for (const Case& c : cases)
        for (const bool touch : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (touch ? ", a value changed first" : ", untouched"));
            ColouredDesign();
            int row = 0;
            if (c.effect) {
                WhenDialogOpens();
                view->RunEffectsMenuEntry(c.effect);
                headless::DropModalActions();
                ASSERT_EQ(Design().LayerCount(), 3);
                for (int i = 0; i < Design().LayerCount(); ++i)
                    if (Design().LayerAt(i)->EffType() != EffType::None) row = i;
                Select(row);
                view->SetHistory(2);
            }
            auto layer = Design().LayerAt(row);
            const int circle = Design().IndexOf(std::string_view("10"));
            ASSERT_GE(circle, 0);
            ASSERT_EQ(Design().LayerAt(circle)->ColorItem()->Color(), Red);
            std::vector<std::shared_ptr<cSVGItem>> held = Clones(), opened;
            const auto before = Canvas();
            ASSERT_TRUE(before);
            const int states = Snapshots();

            WhenOpenCancel(touch, &opened);
            c.open(*view);
            headless::DropModalActions();
            if (c.madeFirst) held = opened;
            ASSERT_EQ(held.size(), size_t(Design().LayerCount()));

            for (int i = 0; i < Design().LayerCount(); ++i) {
                const auto& l = Design().LayerAt(i);
                EXPECT_TRUE(l->SameAsStoredClone(*held[size_t(i)]))
                    << "layer " << i << " \"" << l->FriendlyName() << "\": filter " << l->Filter() << " for "
                    << held[size_t(i)]->Filter() << ", colour " << l->ColorItem()->Color() << " for "
                    << held[size_t(i)]->ColorItem()->Color() << ", bag " << l->Settings() << " for "
                    << held[size_t(i)]->Settings();
            }
            EXPECT_EQ(Design().CurrentLayer(), layer);
            EXPECT_EQ(view->ColorSettings->ColorFilter(), layer->Filter());
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();
            if (c.madeFirst) continue;
            const auto after = Canvas();
            ASSERT_TRUE(after);
            EXPECT_EQ(Differing(*before, *after), 0);
            EXPECT_EQ(Snapshots(), states);
        }
}

// The mirroring takes its place, zoom and filter from its symbol; the glow gives its anchor to its symbol.
TEST_F(Controls, AControlOnAnEffectRowChangesTheDesignOrIsDisabledWithTheReason) {
    enum class Act { Anchor, Zoom, Grey };
    struct Case {
        const char* what;
        const char* effect;
        Act act;
        bool disabled;
    };
    const Case cases[] = {
        {"picker on a mirroring", "Mirroring", Act::Anchor, true},
        {"zoom on a mirroring", "Mirroring", Act::Zoom, true},
        {"grayscale on a mirroring", "Mirroring", Act::Grey, true},
        {"picker on a glow", "Glow", Act::Anchor, false},
        {"zoom on a glow", "Glow", Act::Zoom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColouredDesign();
        WhenDialogOpens();
        view->RunEffectsMenuEntry(c.effect);
        headless::DropModalActions();
        int row = -1;
        for (int i = 0; i < Design().LayerCount(); ++i)
            if (Design().LayerAt(i)->EffType() != EffType::None) row = i;
        ASSERT_GE(row, 0);
        Select(row);
        view->SetHistory(2);
        WidgetCore& control = c.act == Act::Anchor ? view->PosQuad->Widget()
                              : c.act == Act::Zoom ? view->tbarCanvas->Widget()
                                                   : view->ColorSettings->Widget();
        if (c.disabled) {
            EXPECT_FALSE(control.Enabled());
            WidgetCore& tipped = c.act == Act::Zoom ? view->sldZoom->Widget() : control;
            EXPECT_EQ(tipped.ToolTip(), LanguageText("TakenFromSymbol").ToolTip);
            continue;
        }
        ASSERT_TRUE(control.Enabled());
        const auto before = Canvas();
        ASSERT_TRUE(before);
        switch (c.act) {
        case Act::Anchor: view->PosQuad->CurPos(3); break;
        case Act::Zoom:
            view->sldZoom->MouseKeyDown = true;
            view->sldZoom_MouseDown();
            view->sldZoom->Value(35);
            view->sldZoom->MouseKeyDown = false;
            view->sldZoom_MouseUp();
            break;
        case Act::Grey: view->ColorSettings->FilterOptionClicked(FilterMode::Grey); break;
        }
        const auto after = Canvas();
        ASSERT_TRUE(after);
        EXPECT_GT(Differing(*before, *after), 0);
        EXPECT_EQ(Snapshots(), 2);
        if (c.act == Act::Anchor) EXPECT_EQ(view->PosQuad->CurPos(), 3) << "the picker shows the cell clicked";
    }
    // Another row gives the controls back, with their own tips.
    Select(0);
    EXPECT_TRUE(view->PosQuad->Widget().Enabled());
    EXPECT_EQ(view->PosQuad->Widget().ToolTip(), LanguageText("IconDirection").ToolTip);
    EXPECT_TRUE(view->tbarCanvas->Widget().Enabled());
    EXPECT_EQ(view->sldZoom->Widget().ToolTip(), "");
}

TEST_F(Controls, AStepThatChangesNothingStoresNoUndoState) {
    struct Case {
        const char* what;
        std::function<void(cvIconDesignView&)> act;
    };
    const Case cases[] = {
        {"zoom slider pressed and released in place",
         [](cvIconDesignView& v) {
             v.sldZoom->MouseKeyDown = true;
             v.sldZoom_MouseDown();
             v.sldZoom->MouseKeyDown = false;
             v.sldZoom_MouseUp();
         }},
        {"the picker's cell chosen again", [](cvIconDesignView& v) { v.PosQuad_Click(v.PosQuad->CurPos()); }},
        {"the filter the layer has", [](cvIconDesignView& v) { v.ColorSettings->FilterOptionClicked(v.ColorSettings->ColorFilter()); }},
        {"the swatch of the layer's colour",
         [](cvIconDesignView& v) {
             cColorItem red;
             red.Color(Red);
             v.ColorThemes->ColorItem(red);
             v.ColorThemes->ValueChanged.Raise();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColouredDesign();
        ASSERT_EQ(Snapshots(), 1);
        c.act(*view);
        EXPECT_EQ(Snapshots(), 1);
        EXPECT_FALSE(Design().History().UndoEnabled());
    }
}

TEST_F(Controls, ANumberTypedIntoTheOpacityPanelIsOneUndoStep) {
    for (const bool allLayers : {true, false}) {
        SCOPED_TRACE(allLayers ? "whole design" : "current layer");
        ColouredDesign();
        if (allLayers) view->Opacity1->optAllLayers_Click();
        else view->Opacity1->optCurrLayer_Click();
        view->SetHistory(2);
        const auto opacity = [&] {
            return allLayers ? double(Design().GlobalOpacity()) : Design().CurrentLayer()->Opacity();
        };
        const double was = opacity();
        cwTextBox& box = view->Opacity1->TxtOpacity();
        box.Text("5");
        box.Text("50");
        EXPECT_EQ(opacity(), 50);
        EXPECT_EQ(Snapshots(), 2);
        // Another number typed over it is a step of its own.
        box.Text("7");
        EXPECT_EQ(Snapshots(), 3);
        view->SetHistory(1);
        EXPECT_EQ(opacity(), 50);
        view->SetHistory(1);
        EXPECT_EQ(opacity(), was);
        EXPECT_FALSE(Design().History().UndoEnabled());
    }
}


// A value typed into a box and ended by Return or Tab, or a wheel turn over it, as the user does it: the
// colour panel's hex, R, G, B, H, S and L boxes, the zoom slider's box and the opacity panel's box change
// the design at once; the gradient's stop boxes and the text size do inside their dialog, closed with Ok.
// Each is one undo state; undo gives back the layers and the canvas as before, redo those after.
TEST_F(Controls, EveryValueTypedOrWheeledIntoABoxIsOneUndoStepThatRedoBringsBack) {
    enum class End { Return, Tab, Wheel };
    using Edit = std::function<void(FormWindow&, cwTextBox&)>;
    // Runs the edit on the box, in the form that shows it.
    using Within = std::function<void(cvIconDesignView&, const Edit&)>;
    auto panel = [this](std::function<cwTextBox&(cvIconDesignView&)> box) -> Within {
        return [this, box](cvIconDesignView& v, const Edit& edit) { edit(*main->Form, box(v)); };
    };
    auto slider = [&](const char* key) {
        return panel([key](cvIconDesignView& v) -> cwTextBox& { return *v.ColorAdjust->Slider(key).ValueBox(); });
    };
    // The gradient dialog of the filter panel, its stop box edited, then Ok.
    auto gradient = [](bool position) -> Within {
        return [position](cvIconDesignView& v, const Edit& edit) {
            headless::OnModal([&](FormWindow& f) {
                auto g = std::dynamic_pointer_cast<cwGradient>(f.Widgets().Item("ToolWindows"));
                ASSERT_TRUE(g);
                edit(f, position ? g->PositionBox() : g->OpacityBox());
                g->Ok();
                if (f.Loaded() && f.Visible()) f.Hide();
            });
            v.ColorSettings->FilterOptionClicked(FilterMode::Gradient);
        };
    };
    // The text editor of a text layer, its size box edited, then Ok.
    const Within textSize = [](cvIconDesignView& v, const Edit& edit) {
        headless::OnModal([&](FormWindow& f) {
            auto e = std::dynamic_pointer_cast<cwSVGProps>(f.Widgets().Item("ToolWindows"));
            ASSERT_TRUE(e);
            edit(f, e->TxtSize());
            e->btnOk_Click();
            if (f.Loaded() && f.Visible()) f.Hide();
        });
        v.ShowToolWindow("Text");
    };
    struct Case {
        const char* what;
        Within within;
        const char* typed;
        bool text = false;  // on a text layer
        bool wheel = true;  // the box takes the wheel
    };
    const Case cases[] = {
        {"hex", panel([](cvIconDesignView& v) -> cwTextBox& { return v.ColorAdjust->HexBox(); }), "E0A020", false, false},
        {"R", slider("sldRed"), "300"},
        {"G", slider("sldGreen"), "20"},
        {"B", slider("sldBlue"), "30"},
        {"H", slider("sldHue"), "120"},
        {"S", slider("sldSat"), "10"},
        {"L", slider("sldLum"), "80"},
        {"zoom", panel([](cvIconDesignView& v) -> cwTextBox& { return v.sldZoom->Thumb(); }), "35"},
        {"opacity", panel([](cvIconDesignView& v) -> cwTextBox& { return v.Opacity1->TxtOpacity(); }), "40"},
        {"gradient stop position", gradient(true), "30"},
        {"gradient stop opacity", gradient(false), "40"},
        {"text size", textSize, "90", true},
    };
    for (const Case& c : cases)
        for (const End end : {End::Return, End::Tab, End::Wheel}) {
            if (end == End::Wheel && !c.wheel) continue;
            SCOPED_TRACE(std::string(c.what) + (end == End::Return ? ", Return" : end == End::Tab ? ", Tab" : ", wheel"));
            ColouredDesign();
            // A blue circle: 48, 108, 176.
            cColorItem blue;
            blue.Color(0xB06C30);
            view->ColorThemes->ColorItem(blue);
            view->ColorThemes->ValueChanged.Raise();
            if (c.text) {
                GConfig()->TextSettings(""); // the text layer starts with the size the text editor gives
                WhenDialogOpens();
                ASSERT_TRUE(Command("Text").Widget().Enabled());
                view->tbarCanvas2_Click(std::static_pointer_cast<cwToolBarItem>(
                    view->tbarCanvas2->Widgets().Item("Text")));
                headless::DropModalActions();
                Select(0);
            }
            view->SetHistory(2);
            view->ColorAdjust->Expanded(true);
            headless::AdvanceClock(500); // the panel opened out
            const auto before = Canvas();
            const auto held = Clones();
            ASSERT_TRUE(before);

            c.within(*view, [&](FormWindow& form, cwTextBox& box) {
                if (end == End::Wheel) {
                    double x = 0, y = 0, w = 0, h = 0;
                    box.Widget().AbsolutePixelRect(x, y, w, h);
                    headless::MouseMove(form, x + w / 2, y + h / 2);
                    headless::Wheel(form, x + w / 2, y + h / 2, -1);
                    headless::Wheel(form, x + w / 2, y + h / 2, -1);
                    headless::MouseMove(form, 2, 2);
                    return;
                }
                headless::Click(box.Widget());
                headless::PressKey(form, 'A', vk::CtrlMask);
                headless::TypeText(form, c.typed);
                headless::PressKey(form, end == End::Return ? vk::Return : vk::Tab);
            });
            headless::DropModalActions();
            const auto after = Canvas();
            const auto made = Clones();
            ASSERT_TRUE(after);
            EXPECT_GT(Differing(*before, *after), 0) << "the value changed nothing";
            EXPECT_EQ(Snapshots(), 2) << "one undo step";
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();

            auto same = [&](const std::vector<std::shared_ptr<cSVGItem>>& want, DrawingSurface& drawn) {
                ASSERT_EQ(size_t(Design().LayerCount()), want.size());
                for (int i = 0; i < Design().LayerCount(); ++i)
                    EXPECT_TRUE(Design().LayerAt(i)->SameAsStoredClone(*want[size_t(i)])) << "layer " << i;
                const auto now = Canvas();
                ASSERT_TRUE(now);
                EXPECT_EQ(Differing(*now, drawn), 0);
            };
            view->SetHistory(1);
            {
                SCOPED_TRACE("undone");
                same(held, *before);
            }
            view->SetHistory(0);
            {
                SCOPED_TRACE("redone");
                same(made, *after);
            }
        }
}

// A value typed into the colour editor reaches the layer's mirroring as soon as it ends, as a drag's colour
// does when the drag ends: the mirroring takes the symbol's colour and is drawn in it.
TEST_F(Controls, AValueTypedIntoTheColourEditorReachesTheMirroringWhenItEnds) {
    struct Case {
        const char* what;
        std::function<cwTextBox&(cvIconDesignView&)> box;
        const char* typed;
    };
    const Case cases[] = {
        {"H", [](cvIconDesignView& v) -> cwTextBox& { return *v.ColorAdjust->Slider("sldHue").ValueBox(); }, "120"},
        {"R", [](cvIconDesignView& v) -> cwTextBox& { return *v.ColorAdjust->Slider("sldRed").ValueBox(); }, "20"},
        {"hex", [](cvIconDesignView& v) -> cwTextBox& { return v.ColorAdjust->HexBox(); }, "20C040"},
    };
    for (const Case& c : cases)
        for (const int end : {vk::Return, vk::Tab}) {
            SCOPED_TRACE(std::string(c.what) + (end == vk::Return ? ", Return" : ", Tab"));
            ColouredDesign();
            WhenDialogOpens();
            view->RunEffectsMenuEntry("Mirroring");
            headless::DropModalActions();
            auto circle = Design().Layer("10");
            ASSERT_TRUE(circle);
            auto mirror = Design().MirroringOf(*circle);
            ASSERT_TRUE(mirror);
            Select(Design().IndexOf(circle.get()));
            view->ColorAdjust->Expanded(true);
            headless::AdvanceClock(500);
            ASSERT_EQ(mirror->ColorItem()->Color(), Red);

            cwTextBox& box = c.box(*view);
            headless::Click(box.Widget());
            headless::PressKey(*main->Form, 'A', vk::CtrlMask);
            headless::TypeText(*main->Form, c.typed);
            headless::PressKey(*main->Form, end);
            const int32_t typed = circle->ColorItem()->Color();
            ASSERT_NE(typed, Red) << "the value changed nothing";
            EXPECT_EQ(mirror->ColorItem()->Color(), typed);
            // Drawn in it: no pixel of the mirroring is still red.
            const RedPixels drawn = RedPixelsOf(*mirror);
            EXPECT_GT(drawn.shown, 0);
            EXPECT_EQ(drawn.red, 0);
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();
        }
}

// Undo or redo while digits typed into a box were not ended yet (no Return, the box still focused): the
// typed value is stored first, so undo takes back just it and redo brings it again.
TEST_F(Controls, UndoEndsATypedValueFirst) {
    struct Case {
        const char* what;
        std::function<cwTextBox&(cvIconDesignView&)> box;
        const char* typed;
        std::function<bool(const cSVGItem&)> holds; // the circle holds the typed value
    };
    const Case cases[] = {
        {"R", [](cvIconDesignView& v) -> cwTextBox& { return *v.ColorAdjust->Slider("sldRed").ValueBox(); }, "250",
         [](const cSVGItem& l) { return l.ColorItem()->Color() == 0xB06CFA; }},
        {"hex", [](cvIconDesignView& v) -> cwTextBox& { return v.ColorAdjust->HexBox(); }, "20C040",
         [](const cSVGItem& l) { return l.ColorItem()->Color() == 0x40C020; }},
        {"zoom, its delay not over", [](cvIconDesignView& v) -> cwTextBox& { return v.sldZoom->Thumb(); }, "35",
         [](const cSVGItem& l) { return l.ZoomPercent() == 35; }},
    };
    for (const Case& c : cases)
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byKey ? ", Ctrl+Z" : ", the Undo item"));
            ColouredDesign();
            cColorItem blue;
            blue.Color(0xB06C30);
            view->ColorThemes->ColorItem(blue);
            view->ColorThemes->ValueChanged.Raise(); // a step undo can go back past
            view->ColorAdjust->Expanded(true);
            headless::AdvanceClock(500);
            const auto before = Canvas();
            cwTextBox& box = c.box(*view);
            headless::Click(box.Widget());
            headless::PressKey(*main->Form, 'A', vk::CtrlMask);
            headless::TypeText(*main->Form, c.typed);
            if (byKey) headless::PressKey(*main->Form, 'Z', vk::CtrlMask);
            else view->tbarCanvas2_Click(std::static_pointer_cast<cwToolBarItem>(view->tbarCanvas2->Widgets().Item("Undo")));
            const auto undone = Canvas();
            EXPECT_EQ(Differing(*before, *undone), 0) << "undo went elsewhere than before the typed value";
            EXPECT_EQ(Design().LayerAt(0)->ColorItem()->Color(), 0xB06C30);
            view->SetHistory(0);
            EXPECT_TRUE(c.holds(*Design().LayerAt(0))) << "redo did not bring the typed value";
            const auto redone = Clones();
            headless::AdvanceClock(1100); // the zoom's delay: nothing is left to apply
            EXPECT_TRUE(Design().LayerAt(0)->SameAsStoredClone(*redone[0]));
            EXPECT_EQ(Snapshots(), 3);
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();
        }
}

// On a glow's row the picker shows its symbol's anchor and the distance list its symbol's distance; a
// distance chosen there moves the symbol, as it does on the symbol's own row, and is one undo step.
TEST_F(Controls, AGlowRowShowsAndSetsItsSymbolsAnchorAndDistance) {
    for (const bool onGlow : {true, false}) {
        SCOPED_TRACE(onGlow ? "on the glow's row" : "on the symbol's row");
        ColouredDesign();
        auto circle = Design().LayerAt(0);
        Design().Edit(circle, [](cSVGItem& l) {
            l.Pos(3);
            l.Distance(20 * 100.0 / DistanceRows);
        });
        WhenDialogOpens();
        view->RunEffectsMenuEntry("Glow");
        headless::DropModalActions();
        int glow = -1;
        for (int i = 0; i < Design().LayerCount(); ++i)
            if (Design().LayerAt(i)->EffType() == EffType::Glow) glow = i;
        ASSERT_GE(glow, 0);
        Select(onGlow ? glow : Design().IndexOf(circle.get()));
        view->SetHistory(2);
        EXPECT_EQ(view->PosQuad->CurPos(), 3) << "the picker shows the symbol's cell";
        EXPECT_TRUE(view->DropDistance->Widget().Enabled());
        EXPECT_EQ(view->DropDistance->Text(), "20");
        const auto before = Canvas();
        ASSERT_TRUE(before);
        view->DropDistance->ListIndex(DistanceRows - 3);
        ASSERT_EQ(view->DropDistance->Text(), "3");
        EXPECT_DOUBLE_EQ(circle->Distance(), 3 * 100.0 / DistanceRows);
        const auto after = Canvas();
        ASSERT_TRUE(after);
        EXPECT_GT(Differing(*before, *after), 0);
        EXPECT_EQ(Snapshots(), 2);
        view->SetHistory(1);
        EXPECT_DOUBLE_EQ(Design().Layer("10")->Distance(), 20 * 100.0 / DistanceRows);
        // From the row again: a zoom keeps the symbol's anchor; an arrow key moves the symbol freely.
        Select(Design().IndexOf(std::string_view(onGlow ? Design().KeyAt(glow) : "10")));
        view->sldZoom->Value(40);
        EXPECT_EQ(Design().Layer("10")->Pos(), 3);
        EXPECT_EQ(Design().Layer("10")->ZoomPercent(), 40);
        EXPECT_EQ(view->PosQuad->CurPos(), 3);
        const auto zoomed = Canvas();
        const double x = Design().Layer("10")->OffSetx();
        view->Canvas->Widget().SetFocus();
        headless::KeyDown(*main->Form, vk::Right, 0);
        headless::KeyUp(*main->Form, vk::Right, 0);
        EXPECT_EQ(Design().Layer("10")->Pos(), 0);
        EXPECT_NE(Design().Layer("10")->OffSetx(), x);
        const auto moved = Canvas();
        EXPECT_GT(Differing(*zoomed, *moved), 0);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// Each move of a gesture that changes the design live is one follow-up of the design: the zoom slider
// (on a plain layer and on a glow, whose symbol takes the zoom), a step of the opacity panel, the rotation
// dial on a layer whose outline clips another, the clip frame and an effect editor's value.
TEST_F(Controls, EveryMoveOfAGestureIsOneFollowUp) {
    struct Case {
        const char* what;
        const char* effect; // made from the circle first, its row then selected
        std::function<void(cvIconDesignView&)> move;
    };
    const Case cases[] = {
        {"zoom slider", nullptr, [](cvIconDesignView& v) { v.sldZoom->Value(v.sldZoom->Value() - 7); }},
        {"zoom slider on a glow", "Glow", [](cvIconDesignView& v) { v.sldZoom->Value(v.sldZoom->Value() - 7); }},
        {"opacity panel", nullptr, [](cvIconDesignView& v) { v.Opacity1->TxtOpacity().Text("55"); }},
        {"rotation dial on a clip source", nullptr, [](cvIconDesignView& v) { v.Rotation_AngleChanged(30); }},
        {"clip frame", nullptr, [](cvIconDesignView& v) { v.ClipForm_Changed(); }},
        {"glow editor", "Glow", [](cvIconDesignView& v) { v.Glow_Changed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColouredDesign();
        // The circle's outline clips the square.
        auto circle = Design().LayerAt(0), square = Design().LayerAt(1);
        Design().Batch([&] {
            square->ClipIOverlayKey("10");
            square->ClipIOverlayUid(circle->LayerUid());
            circle->ClipIBaseKey("11");
            circle->ClipIBaseUid(square->LayerUid());
        });
        Design().Edit(square, {}, {.Redraw = true});
        int row = 0;
        if (c.effect) {
            WhenDialogOpens();
            view->RunEffectsMenuEntry(c.effect);
            headless::DropModalActions();
            for (int i = 0; i < Design().LayerCount(); ++i)
                if (Design().LayerAt(i)->EffType() != EffType::None) row = i;
        }
        Select(row);
        const uint64_t before = Design().FollowUpCount();
        c.move(*view);
        EXPECT_EQ(Design().FollowUpCount() - before, 1u);
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
    }
}

} // namespace

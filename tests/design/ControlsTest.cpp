// The design view's controls and the undo history: Cancel of every layer editor and of the filter panel's
// two dialogs puts a coloured layer back whole (colour item, filter, bag, drawing) with the canvas as it was
// and no undo state; a control that cannot change the selected layer is disabled and says why; a step that
// changed nothing stores no undo state; a number typed is one step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "ShownViewFixture.h"
#include "app/modFunctions.h"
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

class Controls : public ShownViewFixture {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        if (HasFatalFailure()) return;
        headless::Resize(*main->Form, 1100, 760);
        view->HandleResize(1100, 760);
        headless::Pump();
    }
    // A circle in a theme colour, as a swatch click gives it, with a square beside it (a clip source).
    void ColouredDesign() {
        Design().ClearLayers();
        AddImageLayer("10", "Circle", R"({"ZoomPercent":60})", true,
                      Svg("<circle cx='128' cy='128' r='120' fill='#20a040'/>"));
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

} // namespace

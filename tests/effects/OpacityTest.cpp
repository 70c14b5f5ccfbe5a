// The opacity popup and the opacity panel: what every gesture reports, as tables of event sequences
// (C Changed, H AddHistory, L LayerChanged), the value limits, and the panel with the design view's
// answers to its events.
#include <gtest/gtest.h>

#include <functional>

#include "EditorTestSupport.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "model/cSVGItem.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace fxtest;

namespace {

// Runs the popup and the panel on an extra square layer at 50 percent. Their handlers append to
// one log string, so a single comparison checks which events came, how many and in what order.
class OpacityBoxes : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        layer = pv::testing::MakeLayer(pv::testing::RectSvg(0, 0, 256, 256), R"({"Opacity":50.0})");
        host->Add("square", layer);
    }
    // The popup as the design view shows it, bound to the layer.
    std::shared_ptr<cwOpacity> ShowPopup() {
        auto p = std::make_shared<cwOpacity>(host->design);
        // The handlers are connected before the layer is bound, so an event raised by the binding
        // itself would appear in log.
        p->Changed.Connect([this] { log += "C"; });
        p->AddHistory.Connect([this] { log += "H"; });
        p->SvgItem(layer);
        Host(p, cwOpacity::PopupWidth, cwOpacity::PopupHeight);
        return p;
    }
    // The panel as the design view has it, showing the layer's opacity.
    std::shared_ptr<cwOpacity1> ShowPanel() {
        auto p = std::make_shared<cwOpacity1>();
        p->Changed.Connect([this](int32_t scope, int32_t value) {
            log += "C";
            changes.push_back({scope, value});
        });
        p->LayerChanged.Connect([this](int32_t scope) { log += "L" + std::to_string(scope); });
        p->AddHistory.Connect([this] { log += "H"; });
        Host(p, 220, 60);
        p->OptionLayer(cwOpacity1::CurrentLayer);
        // Both setters run with the handlers already connected; the tests rely on them to raise
        // nothing.
        p->Opacity(CLng(layer->Opacity()));
        return p;
    }
    void MoveOver(cwTextBox& box) {
        double x, y, w, h;
        box.Widget().AbsolutePixelRect(x, y, w, h);
        // Two pixels in from the corner, away from the centre where Wheel acts, so that the
        // pointer really changes its place.
        headless::MouseMove(*form, x + 2, y + 2);
    }

    struct Gesture {
        const char* name;
        std::function<void(OpacityBoxes&, cwUpDown&, cwTextBox&)> run;
        const char* events;
        int32_t value;
    };
    // Popup and panel get the same actions and must end on the same values; only the event
    // sequences differ, so the caller passes those in. The start is 50 in each case.
    static std::vector<Gesture> Gestures(const char* arrowUp, const char* arrowDownUp, const char* typed,
                                         const char* over, const char* emptied, const char* wheel) {
        return {
            {"arrow up", [](OpacityBoxes& t, cwUpDown& u, cwTextBox&) { t.Arrow(u, false); }, arrowUp, 51},
            {"arrow down and up",
             [](OpacityBoxes& t, cwUpDown& u, cwTextBox&) {
                 t.Arrow(u, true);
                 t.Arrow(u, false);
             },
             arrowDownUp, 50},
            {"typed 7", [](OpacityBoxes& t, cwUpDown&, cwTextBox& b) { t.Type(b, "7"); }, typed, 7},
            {"typed 150", [](OpacityBoxes& t, cwUpDown&, cwTextBox& b) { t.Type(b, "150"); }, over, 100},
            {"emptied", [](OpacityBoxes& t, cwUpDown&, cwTextBox& b) { t.Type(b, ""); }, emptied, 0},
            {"two wheel steps, then the pointer moves",
             [](OpacityBoxes& t, cwUpDown&, cwTextBox& b) {
                 // One notch moves the value by 3, so two notches give 50 - 3 - 3 = 44.
                 t.Wheel(b.Widget(), -1);
                 t.Wheel(b.Widget(), -1);
                 t.MoveOver(b);
             },
             wheel, 44},
        };
    }

    std::shared_ptr<cSVGItem> layer;
    std::string log;
    std::vector<std::pair<int32_t, int32_t>> changes;
};

} // namespace

TEST_F(OpacityBoxes, PopupGesturesReportTheirSequences) {
    // The popup adds a history entry before the first arrow change as well as after it. A second
    // arrow click adds no further leading entry: "HCHCH", not "HCHHCH".
    for (const Gesture& g : Gestures("HCH", "HCHCH", "CH", "CHCHCHH", "CHH", "CHCHH")) {
        // The popup writes into the layer, so each gesture needs the starting value again. The
        // panel test below can do without this, since the panel leaves the layer alone.
        layer->Opacity(50);
        log.clear();
        auto p = ShowPopup();
        EXPECT_EQ(p->TxtOpacity().Text(), "50");
        EXPECT_EQ(log, "") << "binding reports nothing";
        g.run(*this, p->UpDnOpacity(), p->TxtOpacity());
        EXPECT_EQ(log, g.events) << g.name;
        EXPECT_EQ(layer->Opacity(), g.value) << g.name;
        EXPECT_EQ(p->TxtOpacity().Text(), std::to_string(g.value)) << g.name;
    }
}

TEST_F(OpacityBoxes, PanelGesturesReportTheirSequences) {
    for (const Gesture& g : Gestures("CH", "CHCH", "CH", "CHCHCH", "CH", "CHCHH")) {
        log.clear();
        auto p = ShowPanel();
        EXPECT_EQ(p->TxtOpacity().Text(), "50");
        EXPECT_EQ(log, "") << "the design view's writes report nothing";
        g.run(*this, p->UpDnOpacity(), p->TxtOpacity());
        EXPECT_EQ(log, g.events) << g.name;
        EXPECT_EQ(p->Opacity(), g.value) << g.name;
        EXPECT_EQ(layer->Opacity(), 50) << "the panel changes no layer itself";
    }
}

TEST_F(OpacityBoxes, TheWheelStopsAtTheEnds) {
    layer->Opacity(2);
    auto p = ShowPopup();
    Wheel(p->TxtOpacity().Widget(), -1); // line offset 3: 2 - 3
    EXPECT_EQ(p->TxtOpacity().Text(), "0");
    EXPECT_EQ(layer->Opacity(), 0);
    layer->Opacity(99);
    // The layer was changed directly, so it is bound again to bring 99 into the box. The notch
    // would lead to 99 + 3 = 102 and stops at 100.
    p->SvgItem(layer);
    Wheel(p->TxtOpacity().Widget(), 1);
    EXPECT_EQ(layer->Opacity(), 100);
}

TEST_F(OpacityBoxes, PopupOpensOnTheLayerAndEscapeHidesItKeepingTheValue) {
    layer->Opacity(100);
    auto p = ShowPopup();
    EXPECT_EQ(p->TxtOpacity().Text(), "100");
    EXPECT_EQ(p->OpacityAtBinding(), 100);
    Arrow(p->UpDnOpacity(), true, 3);
    // The three arrow clicks have filled the log; it is cleared so that the check covers Escape
    // alone. Unlike in the layer editors, Escape does not take the value back: 100 - 3 = 97 stays.
    log.clear();
    p->TxtOpacity().Widget().SetFocus();
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(layer->Opacity(), 97);
    EXPECT_EQ(log, "");
    auto& spin = p->Widgets().Widget("UpDnOpacity");
    EXPECT_EQ(std::vector<double>({spin.Width(), spin.Height()}), std::vector<double>({60, 24}));
    EXPECT_EQ(p->TxtOpacity().Widget().Width(), 44);
}

TEST_F(OpacityBoxes, PanelChangesCarryTheScopeAndTheValue) {
    auto p = ShowPanel();
    Arrow(p->UpDnOpacity(), false);
    // Setting the scope from code raises no LayerChanged, while the click on the option further
    // down logs "L0". The next change already carries the new scope, hence the pair {1, 8}.
    p->OptionLayer(cwOpacity1::AllLayers);
    Type(p->TxtOpacity(), "8");
    EXPECT_EQ(changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 51}, {1, 8}}));
    log.clear();
    Click("optCurrLayer");
    EXPECT_EQ(log, "L0");
    EXPECT_EQ(p->OptionLayer(), cwOpacity1::CurrentLayer);
    EXPECT_EQ(p->OptAllLayers()->Value(), 0) << "one option of the two";
    log.clear();
    p->OptionLayer(cwOpacity1::AllLayers);
    p->Opacity(70);
    EXPECT_EQ(log, "");
    EXPECT_EQ(p->OptAllLayers()->Value(), 1);
}

TEST_F(OpacityBoxes, WithTheDesignViewsAnswersTheScopeDecidesHowLayersAreDrawn) {
    // The design view's side of the panel: the whole-design pair, snapshots, and the writes back.
    cDesign& design = host->design;
    int snapshots = 0;
    auto p = ShowPanel();
    layer->Opacity(30);
    p->Opacity(30);
    // Joins the logging handler from ShowPanel. Scope 1 writes the value of the whole design and
    // scope 0 that of the layer, so neither overwrites the other.
    p->Changed.Connect([&](int32_t scope, int32_t value) {
        if (scope == 1)
            design.GlobalOpacity(value);
        else
            layer->Opacity(value);
    });
    p->LayerChanged.Connect([&](int32_t scope) {
        design.UseGlobalOpacity(scope != 0);
        // This write back into the panel must raise no event; one would add to the snapshots
        // counted at the end.
        p->Opacity(scope != 0 ? design.GlobalOpacity() : CLng(layer->Opacity()));
        ++snapshots;
    });
    p->AddHistory.Connect([&] { ++snapshots; });
    // The square fills its whole drawing, so the alpha of the centre pixel shows the opacity
    // applied: 30 percent of 255 is 76.5, hence 77 with a tolerance of 2.
    auto alpha = [&] { return pv::testing::At(*pv::testing::Draw({layer}, 32), 16, 16).a; };
    EXPECT_NEAR(alpha(), 77, 2) << "30 percent";

    Click("optAllLayers");
    // The design's own opacity has not been set yet and reads 100. The layer's 30 is ignored while
    // that scope is in force, so the pixel is fully opaque.
    EXPECT_EQ(p->Opacity(), 100);
    EXPECT_EQ(alpha(), 255) << "an ordinary layer at full opacity inside the design";
    Type(p->TxtOpacity(), "50");
    EXPECT_EQ(design.GlobalOpacity(), 50);
    EXPECT_EQ(layer->Opacity(), 30) << "the layer's own value stays stored";

    Click("optCurrLayer");
    EXPECT_EQ(p->Opacity(), 30);
    EXPECT_NEAR(alpha(), 77, 2);
    // The two option clicks each raise LayerChanged. Typing "50" changes the value to 5 and then
    // to 50, and each digit adds one history entry.
    EXPECT_EQ(snapshots, 4) << "two scope changes and two typed digits";
}

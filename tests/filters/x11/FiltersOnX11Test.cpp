// The colour-filter panel in a real window under X beside a canvas that draws the current layer,
// driven through the X server with xdotool: the Gradient option opens the gradient editor in the
// real tool dialog, a click on its stop bar adds a stop, Enter keeps the gradient; the Replace option
// opens the colour replacement, a click on a theme swatch replaces the first colour live, Enter
// keeps it. Screenshots of the panel, the editor and the replacement land in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "tests/support/ShellOnX11.h"
#include "tests/support/X11Steps.h"
#include "tests/support/X11Tools.h"

#include "app/AppContext.h"
#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "colour/cwColorSelection1.h"
#include "colour/cwColorThemes.h"
#include "colour/cwThemesPalette.h"
#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "filters/cwColorReplace3.h"
#include "filters/cwColorSettings.h"
#include "filters/cwGradSlider.h"
#include "filters/cwGradient.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"

using namespace pv;
using namespace pvtest;
using filtertest::Rgb;
using filtertest::Screen;

namespace {

// What the design view draws: the current layer on the chess-board-free dark canvas.
struct Canvas : WidgetOwner {
    // May be empty; the canvas then paints just its background.
    std::shared_ptr<cSVGItem> layer;
    std::string TypeName() const override { return "Canvas"; }
    void W_Paint(DrawingContext& cc, double, double, double dx, double dy, DispatchObject*) override {
        cc.Rectangle(0, 0, dx, dy);
        cc.SetSourceColour(0x404040, 1.0);
        cc.Fill();
        if (layer) layer->RenderTo(cc, dx, dy);
    }
};

// The shell's painting of image buttons, and dialogs centred on the test window.
struct X11Host : filtertest::TestFilterHost {
    std::shared_ptr<FormWindow> main;
    std::function<void()> onRefresh;
    void ButtonDrawUpState(cwButton& b, DrawingContext& cc, double x, double y, double w, double h,
                           bool& cancel) override {
        // The pv:: is needed: inside this class the bare name finds the member function, which
        // hides the free one.
        pv::ButtonDrawUpState(b, cc, x, y, w, h, cancel);
    }
    void MainWindowRect(double& l, double& t, double& w, double& h) override {
        // Reads main without a check, so main must be set before a dialog is placed by this
        // rectangle.
        l = main->Left(), t = main->Top(), w = main->Width(), h = main->Height();
    }
    void RefreshCanvas() override {
        // The base call must stay, since a step below waits for canvasRefreshes, which is not
        // counted here.
        TestFilterHost::RefreshCanvas();
        if (onRefresh) onRefresh();
    }
};

// The xdotool processes started and not yet waited for. TearDown waits for each of them and
// empties the list.
std::vector<pid_t> tools;

// A point of a widget (its units) on the screen.
std::vector<std::string> At(WidgetCore& w, double x, double y) {
    // Scales the widget's units by its zoom, adds its place on the screen and cuts off the
    // fraction. With an offset of 100 and a zoom of 1.5, x = 8 becomes 112. The results are
    // strings because they go onto a command line.
    double sx = 0, sy = 0;
    w.CalculateScreenOffsets(sx, sy);
    const double z = w.ZoomFactor();
    return {std::to_string(int(sx + x * z)), std::to_string(int(sy + y * z))};
}

void ClickAt(WidgetCore& w, double x, double y) {
    auto p = At(w, x, y);
    // Moving and clicking are one command, so the click cannot overtake the move. It is not waited
    // for here, as this process has to go on handling events to receive the click.
    tools.push_back(Spawn({"xdotool", "mousemove", p[0], p[1], "click", "1"}));
}

void Key(const std::string& key) {
    // No window is named, so the key goes to the one that has the focus. The dialog meant must be
    // up before this is called.
    tools.push_back(Spawn({"xdotool", "key", key}));
}

std::string ScreenshotFile(const std::string& name) {
    const std::string path = std::string(PV_BUILD_DIR) + "/" + name;
    // Unlike the clicks this waits, because the picture must be complete before the next action
    // changes the screen. It takes the whole screen, so pixel positions in the file are screen
    // positions. A failed command gives an empty path.
    return Wait(Spawn({"import", "-window", "root", path})) == 0 ? path : "";
}

// The widget in the open tool dialog if it is a T, else null. The visibility test matters because
// host.shown can still hold the last widget after the dialog has closed; it is what lets the steps
// wait for closing with !Shown.
template <class T> T* Shown(X11Host& host) {
    auto dialog = ToolDialog().Form;
    if (!dialog || !dialog->Visible() || host.shown.empty()) return nullptr;
    return dynamic_cast<T*>(host.shown.back().get());
}

// Searches depth first, each child before its own children. The widget passed in is not tested
// itself.
template <class T> T* FindOwner(WidgetCore& w) {
    for (auto& child : w.Widgets().Items()) {
        if (auto* t = dynamic_cast<T*>(child.get())) return t;
        if (auto* t = FindOwner<T>(child->Widget())) return t;
    }
    return nullptr;
}

class FiltersOnX11 : public ShellOnX11 {
  protected:
    void SetUp() override {
        ShellOnX11::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it must be asked
        // for here before app is used.
        if (IsSkipped() || HasFatalFailure()) return;
        app->WorkSurface = DrawingSurface::NewImage(512, 512);
        app->WorkSurface256 = DrawingSurface::NewImage(256, 256);
        host = std::make_shared<X11Host>();
        host->cnn = Cnn();
        host->config = std::make_shared<cConfig>(host->cnn, cConfig::Environment{folder, [] { return 1080; }});
        GConfig() = host->config;
        host->cnn->ExecuteSql("Insert Into ColorThemes (ID, Name) Values (1, 'Office Themes')");
        // The first of these five colours is the one the swatch step expects in the layer after
        // its click.
        for (int32_t c :
             {Rgb(230, 120, 20), Rgb(40, 160, 90), Rgb(30, 90, 200), Rgb(200, 40, 120), Rgb(240, 220, 60)})
            host->cnn->ExecuteSql(
                "Insert Into ColorPalette (ColorThemes_ID, ColorType, Color) Values (1, 'C', ?)",
                {Variant(c)});
        // The first bar's colour, 220, 60, 60, is what the replacement must report as the old
        // colour at the end.
        const std::string svg = filtertest::LibrarySvg({Rgb(220, 60, 60), Rgb(60, 60, 220)});
        host->cnn->ExecuteSql("Insert Into Images (ID, Name, SVG) Values (1, 'Two bars', ?)",
                              {Variant(pv::testing::ToBytes(svg))});
        layer = std::make_shared<cSVGItem>();
        std::shared_ptr<cColorItem> none;
        layer->Init(Variant(1), pv::testing::ToBytes(svg), "Two bars", none, true, -1, 2,
                    R"({"ZoomPercent":80.0})");
        app->Design().AddLayer(layer, "1");
        app->Design().CurrentLayer(layer);
        host->listIndex = 0;
    }
    void TearDown() override {
        for (pid_t p : tools)
            Wait(p);
        tools.clear();
        // host is empty when SetUp returned early. Otherwise the dialog, the shown widgets and the
        // layer are let go before the base class takes down the application they worked with.
        if (host) {
            ReleaseToolDialog();
            host->shown.clear();
            host->config.reset();
            layer.reset();
        }
        ShellOnX11::TearDown();
    }

    std::shared_ptr<X11Host> host;
    std::shared_ptr<cSVGItem> layer;
};

TEST_F(FiltersOnX11, ThePanelOpensTheGradientEditorAndTheReplacementInRealDialogs) {
    auto form = FormFactory::CreateForm(0, "Colour filters", true, 580, 300, false);
    form->Root()->Widget().BackColor(0x303030);
    form->Move(80, 60, 580, 300);
    // Set before any dialog opens, since the host centres dialogs on this window.
    host->main = form;
    auto panel = form->Widgets().Add(std::make_shared<cwColorSettings>(app->Design(), host), "ColorSettings",
                                     20, 20, cwColorSettings::Layout::Width, cwColorSettings::Layout::Height);
    auto canvas = form->Widgets().Add(std::make_shared<Canvas>(), "Canvas", 300, 20, 256, 256);
    canvas->layer = layer;
    // The plain pointer stays valid as long as the form does, and host->main keeps the form.
    host->onRefresh = [c = canvas.get()] { c->Widget().Refresh(); };
    // The design view's side: the chosen filter goes into the layer, the canvas redraws.
    std::vector<std::string> raised;
    // Connected before Init and Show, so that no call is missed; the check of raised.front()
    // depends on it. A call is noted as scope|add|filter, for example "0|true|-6".
    panel->ValueChanged.Connect([&](int32_t scope, bool add, int32_t filter) {
        raised.push_back(std::to_string(scope) + "|" + (add ? "true" : "false") + "|" +
                         std::to_string(filter));
        layer->Filter(filter);
        canvas->Widget().Refresh();
    });
    panel->Init();
    form->Show();

    std::string gradientShot, panelShot, replaceShot;
    std::pair<double, double> canvasTop, canvasBottom;
    // Each step has a name, an action and a condition, and either of the last two may be null.
    // Conditions are needed because the clicks and keys come from other processes and take effect
    // some time after the action returns.
    const std::string failed = RunSteps(
        *form,
        {
            {"the window shows", nullptr, [&] { return form->Visible(); }},
            {"the Gradient option opens the editor",
             [&] { ClickAt(panel->FilterOption(FilterMode::Gradient).Widget(), 8, 10); },
             [&] { return Shown<cwGradient>(*host) && Shown<cwGradient>(*host)->Slider(); }},
            {"a click on the bar adds a stop",
             [&] {
                 auto& bar = *Shown<cwGradient>(*host)->Slider();
                 // 30 percent along the bar: with BarLeft 10 and BarWidth 200 that is x = 70. The
                 // condition expects three stops afterwards.
                 ClickAt(bar.Widget(), bar.BarLeft() + bar.BarWidth() * 0.3, 12);
             },
             [&] { return layer->GradStops()->Count() == 3; }},
            {"the editor is photographed and kept with Enter",
             [&] {
                 // Photographed before Return, which closes the editor. The step is done only when
                 // the configuration also holds the layer's gradient settings.
                 gradientShot = ScreenshotFile("filters_gradient_x11.png");
                 Key("Return");
             },
             [&] { return !Shown<cwGradient>(*host) && host->config->GradSettings() == layer->Settings(); }},
            {"the panel and the canvas show the gradient",
             [&] {
                 double x, y;
                 // Both points lie inside the 256 by 256 canvas, one near its top and one near its
                 // bottom. They are kept as screen positions to be looked up in the screenshot
                 // later.
                 canvas->Widget().CalculateScreenOffsets(x, y);
                 canvasTop = {x + 77, y + 50};
                 canvasBottom = {x + 77, y + 210};
             },
             [&] { return host->canvasRefreshes > 0; }},
            {"photographed", [&] { panelShot = ScreenshotFile("filters_panel_x11.png"); }, nullptr},
            {"the Replace option opens the replacement",
             [&] { ClickAt(panel->FilterOption(FilterMode::Replace).Widget(), 8, 10); },
             [&] {
                 // The dialog alone is not enough: the next step searches for the palette inside
                 // ColorSelection().
                 return Shown<cwColorReplace3>(*host) && Shown<cwColorReplace3>(*host)->ColorSelection();
             }},
            {"a theme swatch replaces the first colour",
             [&] {
                 auto* palette =
                     FindOwner<cwThemesPalette>(Shown<cwColorReplace3>(*host)->ColorSelection()->Widget());
                 // A failure leaves only this lambda, not the test. No click is sent then, so the
                 // step's condition is not met through it.
                 ASSERT_TRUE(palette);
                 char group = 0;
                 // Tries the points from x = 0 to 39 on one row until HitTest reports 1, then
                 // clicks 4 units further right, away from the swatch's edge. A first hit at x = 3
                 // gives a click at x = 7.
                 for (double x = 0; x < 40; ++x)
                     if (palette->HitTest(x, 9, group) == 1) {
                         ClickAt(palette->Widget(), x + 4, 9);
                         break;
                     }
             },
             [&] { return layer->RCNewColorString() == std::to_string(Rgb(230, 120, 20)); }},
            {"the replacement is photographed and kept with Enter",
             [&] {
                 replaceShot = ScreenshotFile("filters_replace_x11.png");
                 Key("Return");
             },
             [&] { return !Shown<cwColorReplace3>(*host) && raised.back() == "0|true|-3"; }},
        },
        [] {
            // Closes a tool dialog that is still open, as after a step that failed between opening
            // it and Enter.
            if (auto dialog = ToolDialog().Form) dialog->Hide();
        });
    EXPECT_EQ(failed, "");
    // The first call must come with add false; the one with add true may stand anywhere, as other
    // calls can lie between them.
    EXPECT_EQ(raised.front(), "0|false|-6");
    EXPECT_NE(std::find(raised.begin(), raised.end(), "0|true|-6"), raised.end());
    EXPECT_EQ(layer->RCOldColorString(), std::to_string(Rgb(220, 60, 60)));

    ASSERT_FALSE(gradientShot.empty());
    ASSERT_FALSE(panelShot.empty());
    ASSERT_FALSE(replaceShot.empty());
    // The canvas drew the layer filled with its gradient, at 0 degrees from black at the top to
    // white at the bottom.
    auto shot = DrawingSurface::LoadPngFile(panelShot);
    // The screenshot shows the whole screen, so the screen positions serve as pixel positions
    // without conversion.
    const uint32_t top = Pixel(*shot, int(canvasTop.first), int(canvasTop.second));
    const uint32_t bottom = Pixel(*shot, int(canvasBottom.first), int(canvasBottom.second));
    // One channel is enough, as the gradient runs through greys. The limits also rule out the bare
    // canvas: its 0x40 is 64, neither below 60 nor above 190, so a layer that was not drawn fails
    // both checks.
    EXPECT_LT(top & 255, 60u) << std::hex << top;
    EXPECT_GT(bottom & 255, 190u) << std::hex << bottom;
}

} // namespace

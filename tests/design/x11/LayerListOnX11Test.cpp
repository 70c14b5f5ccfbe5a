// The layer list of the main window's design tab in a real window under X, driven through the X
// server: a design of three layers, a row clicked, a layer hidden and shown with its eye, then the
// main window's Ctrl+Z and Ctrl+Y. The screenshots land in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ShellOnX11.h"
#include "tests/support/X11Tools.h"

#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;

namespace {

// A layer of one square (256-unit document) in the colour.
std::shared_ptr<cSVGItem> Square(int x, int y, const std::string& fill, const std::string& name) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                            "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) +
                            "' width='96' height='96' fill='" + fill + "'/></svg>";
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    layer->Init(Variant(int32_t(1)), Bytes(svg.begin(), svg.end()), name, none, true, -1, 2, "{}");
    return layer;
}

// What the test does inside the UI loop: an action once, then a wait for its outcome.
struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> done;
};

// Runs the steps from a timer of the UI loop and ends the loop after the last; the step that did not
// come about within 30 s, or "".
std::string RunInLoop(FormWindow& form, std::vector<Step> steps) {
    size_t next = 0;
    bool acted = false;
    auto since = std::chrono::steady_clock::now();
    std::string failed;
    auto timer = PlatformTimer::Create(50, true);
    ScopedConnection tick = timer->Timer.Connect([&] {
        if (!form.Loaded()) return;
        if (next == steps.size()) return form.Unload();
        Step& s = steps[next];
        if (!acted) {
            acted = true;
            since = std::chrono::steady_clock::now();
            if (s.act) s.act();
        }
        if (!s.done || s.done()) {
            ++next;
            acted = false;
        } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
            failed = s.what;
            form.Unload();
        }
    });
    RunMessageLoop();
    return failed;
}

std::vector<pid_t> running;
void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    running.push_back(Spawn(args));
}

// The screen pixel of a point of a widget, given in its units from its top-left corner.
void ScreenPoint(WidgetCore& w, double dx, double dy, int& x, int& y) {
    double sx = 0, sy = 0;
    w.CalculateScreenOffsets(sx, sy);
    x = int(sx + dx * w.ZoomFactor());
    y = int(sy + dy * w.ZoomFactor());
}

class LayerListOnX11 : public ShellOnX11 {
protected:
    void SetUp() override {
        ShellOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{PV_BUILD_DIR, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        AddBasePatterns();
        app->Views().RegisterDesignView([this](cDesign& design, AppContext& app) {
            auto v = std::make_shared<cvIconDesignView>(design, app);
            view = v.get();
            return v;
        });
    }
    void TearDown() override {
        for (pid_t p : running) Wait(p);
        running.clear();
        ShellOnX11::TearDown();
    }

    cvIconDesignView* view = nullptr;
};

bool Greenish(uint32_t p) { return ((p >> 8) & 255) > 150 && (p >> 16) < 90 && (p & 255) < 90; }

TEST_F(LayerListOnX11, ARowIsSelectedHiddenShownAndTheChangesUndoneAndRedone) {
    cDesign& design = G().Design();
    design.History().Max(50);
    // Top left red, bottom right green, bottom left blue: each visible on its own. The blue one is
    // the base icon, the first of two chosen icons (its row shows the step icon to the next).
    design.AddLayer(Square(16, 16, "#e02020", "Red square"), "11");
    design.AddLayer(Square(144, 144, "#20c040", "Green square"), "12");
    auto base = Square(16, 144, "#2050d0", "Blue square");
    for (int id : {21, 22})
        design.BaseIcons().Add(Variant(Square(16, 144, "#2050d0", "Blue square")), std::to_string(id));
    design.AddLayer(base, "_BaseIco");
    base->SelectionIndex(0);

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);
    cwVListNew& list = *view->vlstLayers;
    cwCanvas& canvas = *view->Canvas;

    // Points in the list's rows and on the canvas.
    auto rowPoint = [&](int row, double relX, double relY, int& x, int& y) {
        ScreenPoint(list.Widget(), relX, list.HeaderHeight() + row * list.RowHeight() + 1 + relY, x, y);
    };
    auto clickRow = [&](int row, double relX, double relY) {
        int x = 0, y = 0;
        rowPoint(row, relX, relY, x, y);
        Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    };
    auto clickEye = [&](int row) { clickRow(row, list.DrawWidth() - 12, list.RowHeight() - 12); };
    auto keys = [&](const char* chord) { Xdotool({"key", chord}); };
    std::shared_ptr<DrawingSurface> shot;
    auto greenOnCanvas = [&] {
        int x = 0, y = 0;
        const double at = 40 + canvas.Width() * 192.0 / 256;
        ScreenPoint(canvas.Widget(), at, at, x, y);
        return Greenish(Pixel(*shot, x, y));
    };
    auto shows = [&](const std::string& file, bool green) {
        shot = Screenshot(file);
        return shot && greenOnCanvas() == green;
    };
    const int startStates = design.History().HistoryCount();

    const std::string failed = RunInLoop(
        *main.Form,
        {
            {"three rows and the green layer on the canvas", nullptr,
             [&] {
                 return list.ListCount() == 3 && canvas.PaintedWidth() > 300 && shows("layerlist_start.png", true);
             }},
            {"a click selects the middle row and makes its layer current", [&] { clickRow(1, 30, 20); },
             [&] { return list.ListIndex() == 1 && design.CurrentLayer() == design.LayerAt(1); }},
            {"the selected row", nullptr, [&] { return shows("layerlist_selected.png", true); }},
            {"its eye hides the green layer", [&] { clickEye(1); },
             [&] { return !design.LayerAt(1)->Visible() && shows("layerlist_hidden.png", false); }},
            {"its eye shows it again", [&] { clickEye(1); },
             [&] { return design.LayerAt(1)->Visible() && shows("layerlist_shown.png", true); }},
            {"Ctrl+Z undoes the showing", [&] { keys("ctrl+z"); },
             [&] { return !design.LayerAt(1)->Visible() && shows("layerlist_undone.png", false); }},
            {"after the undo the top row is selected", nullptr,
             [&] { return list.ListIndex() == 0 && design.CurrentLayer() == design.LayerAt(0); }},
            {"Ctrl+Y redoes it", [&] { keys("ctrl+y"); },
             [&] { return design.LayerAt(1)->Visible() && shows("layerlist_redone.png", true); }},
        });
    ASSERT_EQ(failed, "");
    // Two clicks on the eye, two snapshots; undo and redo only moved along them.
    EXPECT_EQ(design.History().HistoryCount(), startStates + 2);
    EXPECT_TRUE(design.History().UndoEnabled());
    EXPECT_FALSE(design.History().RedoEnabled());
}

} // namespace

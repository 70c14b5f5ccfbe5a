#pragma once
// What the tests of the design tab under X share: the program's context on the SDL2 backend with the
// shipped resources and a fresh main database, layers made from SVG bodies, steps run inside the UI
// loop (each acts once, then waits for its condition), X input through xdotool at points of widgets,
// and screenshots with pixel probes in widget units.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ShellOnX11.h"
#include "tests/support/X11Steps.h"
#include "tests/support/X11Tools.h"

#include "app/AppContext.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"

namespace designx11 {

using namespace pv;
using namespace pvtest;

inline std::string Doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" +
           body + "</svg>";
}

inline std::shared_ptr<cSVGItem> Layer(const std::string& body, const std::string& name,
                                       const std::string& settings) {
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    const std::string svg = Doc(body);
    layer->Init(Variant(int32_t(1)), Bytes(svg.begin(), svg.end()), name, none, true, -1, 2, settings);
    return layer;
}

inline std::vector<pid_t> tools;
// A point of a widget (its centre without offsets) on the screen.
inline std::vector<std::string> ScreenPoint(WidgetCore& w, double dx = -1, double dy = -1) {
    double x = 0, y = 0, px, py, pw, ph;
    w.CalculateScreenOffsets(x, y);
    w.AbsolutePixelRect(px, py, pw, ph);
    const double z = w.ZoomFactor();
    return {std::to_string(int(x + (dx < 0 ? pw / 2 : dx * z))),
            std::to_string(int(y + (dy < 0 ? ph / 2 : dy * z)))};
}
inline void Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    tools.push_back(Spawn(args));
}
inline void ClickAt(WidgetCore& w, double dx, double dy) {
    auto p = ScreenPoint(w, dx, dy);
    Xdo({"mousemove", p[0], p[1], "click", "1"});
}

class DesignViewOnX11 : public ShellOnX11 {
  protected:
    void SetUp() override {
        ShellOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{folder, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        AddBasePatterns();
        app->Views().RegisterDesignView([this](cDesign& design, AppContext& app) {
            auto v = std::make_shared<cvIconDesignView>(design, app);
            view = v.get();
            return v;
        });
    }
    void TearDown() override {
        for (pid_t p : tools)
            Wait(p);
        tools.clear();
        ShellOnX11::TearDown();
    }
    // Where a widget lay on the screen when the screenshot was taken, and a pixel of the screenshot at a
    // point of it (widget units).
    struct Place {
        double x = 0, y = 0, zoom = 1;
        explicit Place(WidgetCore& w) : zoom(w.ZoomFactor()) { w.CalculateScreenOffsets(x, y); }
        Place() = default;
    };
    static uint32_t At(DrawingSurface& shot, const Place& p, double dx, double dy) {
        return Pixel(shot, int(p.x + dx * p.zoom), int(p.y + dy * p.zoom));
    }

    cvIconDesignView* view = nullptr;
};

inline bool Reddish(uint32_t p) {
    return (p >> 16) > 200 && ((p >> 8) & 255) < 80 && (p & 255) < 80;
}
inline bool Orange(uint32_t p) {
    return (p >> 16) > 200 && ((p >> 8) & 255) > 110 && ((p >> 8) & 255) < 190 && (p & 255) < 80;
}
inline bool Bluish(uint32_t p) {
    return (p & 255) > 150 && (p >> 16) < 90;
}

} // namespace designx11

// The design tab of the main window in a real window under X with a design of three layers, driven
// through the X server with xdotool: the canvas draws the layers over the chess board between its
// rulers, the mini preview shows them, a click on a layer hits it, the position picker takes clicks.
// The screenshots land in the build folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

using namespace pv;
using namespace pvtest;

namespace {

std::string Doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

std::shared_ptr<cSVGItem> Layer(const std::string& body, const std::string& name, const std::string& settings) {
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    const std::string svg = Doc(body);
    layer->Init(Variant(int32_t(1)), Bytes(svg.begin(), svg.end()), name, none, true, -1, 2, settings);
    return layer;
}

// Steps inside the UI loop: each runs its action once and then waits for its condition.
struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> done;
};

std::string RunSteps(FormWindow& form, std::vector<Step> steps) {
    using clock = std::chrono::steady_clock;
    size_t i = 0;
    bool started = false;
    clock::time_point since;
    std::string failed;
    auto timer = PlatformTimer::Create(50, true);
    timer->Timer.Connect([&] {
        if (!form.Loaded()) return;
        if (i >= steps.size()) {
            form.Unload();
            return;
        }
        if (!started) {
            started = true;
            since = clock::now();
            if (steps[i].act) steps[i].act();
        }
        if (!steps[i].done || steps[i].done()) {
            ++i;
            started = false;
        } else if (clock::now() - since > std::chrono::seconds(30)) {
            failed = steps[i].what;
            form.Unload();
        }
    });
    RunMessageLoop();
    return failed;
}

std::vector<pid_t> tools;
// A point of a widget (its centre without offsets) on the screen.
std::vector<std::string> ScreenPoint(WidgetCore& w, double dx = -1, double dy = -1) {
    double x = 0, y = 0, px, py, pw, ph;
    w.CalculateScreenOffsets(x, y);
    w.AbsolutePixelRect(px, py, pw, ph);
    const double z = w.ZoomFactor();
    return {std::to_string(int(x + (dx < 0 ? pw / 2 : dx * z))), std::to_string(int(y + (dy < 0 ? ph / 2 : dy * z)))};
}
void Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    tools.push_back(Spawn(args));
}
void ClickAt(WidgetCore& w, double dx, double dy) {
    auto p = ScreenPoint(w, dx, dy);
    Xdo({"mousemove", p[0], p[1], "click", "1"});
}

class DesignViewOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        for (const char* tool : {"xdotool", "import"})
            if (!Have(tool)) GTEST_SKIP() << tool << " missing";
        const std::string resources = std::string(PV_APP_DIR) + "/Database/Resources.db";
        if (!std::filesystem::exists(resources)) GTEST_SKIP() << "no shipped resources";
        WidgetEngine::UseHeadless(false);
        ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
        previous_ = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "#" + std::to_string(n) + " " + std::string(d));
        });
        dir_ = (std::filesystem::temp_directory_path() / ("pv design x11 " + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir_);
        FileSystem::SetProgramFolderOverride(PV_APP_DIR);
        app_ = std::make_unique<AppContext>();
        ResourcesCnn() = std::make_shared<SqliteConnection>();
        ASSERT_TRUE(ResourcesCnn()->OpenDB(resources, "", true));
        rsTexts() = ResourcesCnn()->Query("Select * From Texts where Language_ID = 2");
        Cnn() = std::make_shared<SqliteConnection>();
        schema::CreateMainDatabase(*Cnn(), dir_ + "/Pellavine.db");
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir_, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        InstallWidgetServices();
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        AddBasePatterns();
        AddResourceSVGs();
        app_->Views().RegisterDesignView([this](cDesign& design, AppContext& app) {
            auto v = std::make_shared<cvIconDesignView>(design, app);
            view = v.get();
            return v;
        });
    }
    void TearDown() override {
        for (pid_t p : tools) Wait(p);
        tools.clear();
        if (!app_) return;
        app_.reset();
        FileSystem::SetProgramFolderOverride("");
        SetErrorReport(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    std::shared_ptr<DrawingSurface> Screenshot(const std::string& name) {
        const std::string path = std::string(PV_BUILD_DIR) + "/" + name;
        if (Wait(Spawn({"import", "-window", "root", path})) != 0) return nullptr;
        return DrawingSurface::LoadPngFile(path);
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
    std::vector<std::string> errors;

private:
    ErrorReport previous_;
    std::unique_ptr<AppContext> app_;
    std::string dir_;
};

bool Reddish(uint32_t p) { return (p >> 16) > 200 && ((p >> 8) & 255) < 80 && (p & 255) < 80; }
bool Orange(uint32_t p) { return (p >> 16) > 200 && ((p >> 8) & 255) > 110 && ((p >> 8) & 255) < 190 && (p & 255) < 80; }
bool Bluish(uint32_t p) { return (p & 255) > 150 && (p >> 16) < 90; }

TEST_F(DesignViewOnX11, TheDesignTabShowsThreeLayersOnTheCanvasAndTheMiniPreview) {
    cDesign& design = G().Design();
    // On top a small red square anchored in the top-right cell, a centred orange disc, and at the
    // bottom a blue band across the lower half.
    design.AddLayer(Layer("<rect x='0' y='0' width='256' height='256' fill='#e02020'/>", "Square",
                          R"({"ZoomPercent":20.0,"Pos":3,"Distance":5.0})"),
                    "Shapes010124120000");
    design.AddLayer(Layer("<circle cx='128' cy='128' r='128' fill='#f09020'/>", "Disc", R"({"ZoomPercent":50.0})"),
                    "_BaseIco");
    design.AddLayer(Layer("<rect x='0' y='160' width='256' height='60' fill='#2050d0'/>", "Band", "{}"), "17");

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);

    std::shared_ptr<DrawingSurface> shot;
    Place canvasAt, previewAt;
    double W = 0, previewHeight = 0; // the icon area's side and the strip's height, as shown
    int32_t hitLayer = -2;
    ScopedConnection hits = view->Canvas->MouseDown.Connect(
        [&](int, int, float, float, int32_t layer, int32_t) { hitLayer = layer; });
    cwCanvas& canvas = *view->Canvas;
    const std::string failed = RunSteps(
        *main.Form,
        {
            {"the design tab painted", nullptr,
             [&] { return canvas.PaintedWidth() > 300 && view->Preview->Widget().Visible(); }},
            {"a click on the disc hits its layer",
             [&] { ClickAt(canvas.Widget(), 40 + canvas.Width() / 2.0, 40 + canvas.Width() / 2.0); },
             [&] { return hitLayer == 1; }},
            {"a click in the corner of the icon area hits nothing", [&] { ClickAt(canvas.Widget(), 45, 45); },
             [&] { return hitLayer == -1; }},
            {"the picker takes the top-right cell", [&] { ClickAt(view->PosQuad->Widget(), 58, 12); },
             [&] { return view->PosQuad->CurPos() == 3 && !view->PosQuad->PosCleared(); }},
            {"the screenshot",
             [&] {
                 canvasAt = Place(canvas.Widget());
                 previewAt = Place(view->Preview->Widget());
                 W = canvas.Width();
                 previewHeight = view->Preview->Widget().Height();
                 shot = Screenshot("design_three_layers.png");
             },
             [&] { return shot != nullptr; }},
        });
    ASSERT_EQ(failed, "");
    ASSERT_TRUE(shot);

    // Canvas: the layers in their places, the chess board where none lies, the rulers in the margin.
    const double c = 40 + W / 2;
    EXPECT_TRUE(Orange(At(*shot, canvasAt, c, c))) << std::hex << At(*shot, canvasAt, c, c);
    EXPECT_TRUE(Bluish(At(*shot, canvasAt, 40 + 10, 40 + W * 190 / 256)));
    EXPECT_TRUE(Orange(At(*shot, canvasAt, c, 40 + W * 190 / 256))) << "the disc lies over the band";
    // The square anchored in the top-right cell: red in the top-right quarter only.
    auto reddishIn = [&](double x0, double y0) {
        int n = 0;
        for (double y = y0; y < y0 + W / 2; y += 8)
            for (double x = x0; x < x0 + W / 2; x += 8) n += Reddish(At(*shot, canvasAt, x, y));
        return n;
    };
    EXPECT_GT(reddishIn(c, 40), 20);
    EXPECT_EQ(reddishIn(40, 40), 0);
    const uint32_t chess1 = At(*shot, canvasAt, 42, 42), chess2 = At(*shot, canvasAt, 42 + W / 64, 42);
    EXPECT_NE(chess1, chess2) << "the chess board's squares";
    EXPECT_NE(At(*shot, canvasAt, 20, 300), chess1) << "the margin has no chess board";
    int rulerInk = 0;
    for (int x = 40; x < 40 + int(W); ++x) rulerInk += At(*shot, canvasAt, x, 32) != At(*shot, canvasAt, x, 36);
    EXPECT_GT(rulerInk, 40) << "ticks of the horizontal ruler";

    // Mini preview: the 64 tile shows the disc in its middle, on the preview's grey.
    const double base = previewHeight - 24;
    EXPECT_TRUE(Orange(At(*shot, previewAt, 25 + 32, base - 32)));
    EXPECT_TRUE(Bluish(At(*shot, previewAt, 25 + 3, base - 64 + 64 * 190.0 / 256)));
    EXPECT_EQ(At(*shot, previewAt, 25 + 3, base - 60), 0xC0C0C0u) << std::hex << At(*shot, previewAt, 25 + 3, base - 60);
}

} // namespace

// A colour drag in the design view's colour adjustment panel with the scope "All layers", on a design of
// 18 layers: 12 icons of the shipped package (each a library image as the import stores it, colourised by
// the drag) and 6 effect layers made
// through the effects menu (two glows, two mirrorings, a wall shadow and a long shadow). Each frame is one
// move of the drag as the panel reports it (its ValueChanged with the next colour) and the repaint of the
// main window that follows; the release ends the gesture. Printed: the median and 90th percentile frame,
// LayerChanged events per move, and the goal of 33 ms a frame (the drag keeps up with the pointer).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "colour/cwColorAdjust.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "filters/cwColorSettings.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "tools/shipdata/ShipData.h"
#include "widgets/cwVListNew.h"

namespace fs = std::filesystem;
using namespace pv;

namespace {

constexpr double GoalMs = 33;
const std::string kIcons = std::string(PV_SOURCE_DIR) + "/third_party/node_modules/@phosphor-icons/core/assets/regular/";
const char* const kNames[] = {"house", "star", "heart", "bell", "camera", "cloud",
                              "gear",  "globe", "leaf", "moon", "rocket", "anchor"};
// The effect layers, each made for the icon of that row as the menu makes it.
const struct {
    const char* entry;
    int symbol;
} kEffects[] = {{"Glow", 0}, {"Mirroring", 2}, {"WallShadow", 4}, {"ShadowLong", 6}, {"Glow", 8}, {"Mirroring", 10}};

// The time this thread ran, in ms: on a machine shared with other work, the wall time a frame takes
// depends on them as well.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double P90(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

// The package's icon in the form the library import stores it.
std::string IconText(const std::string& name) {
    const std::string source = Replace(shipdata::ReadFile(kIcons + name + ".svg"), "currentColor", "#206080");
    return shipdata::NormaliseLibraryIcon(source, true, false).svg;
}

// The view with its tool windows not shown: the effect editors stay closed.
class BenchDesignView : public cvIconDesignView {
  public:
    using cvIconDesignView::cvIconDesignView;
    void ShowToolWindow(const std::string&) override {}
};

// The program's context on the headless backend with the design view shown.
struct Program {
    std::string dir;
    std::unique_ptr<AppContext> app;
    BenchDesignView* view = nullptr;

    Program() {
        headless::Enable(1920, 1080);
        dir = (fs::temp_directory_path() / ("pv bench colour drag " + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<AppContext>();
        Cnn() = std::make_shared<SqliteConnection>();
        schema::CreateMainDatabase(*Cnn(), dir + "/Pellavine.db");
        ResourcesCnn() = std::make_shared<SqliteConnection>();
        schema::CreateResourcesDatabase(*ResourcesCnn(), dir + "/Resources.db");
        rsTexts() = ResourcesCnn()->Query("Select * From Texts where Language_ID = 2");
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        GConfig()->HistoryMax(50);
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        InstallWidgetServices();
        SetErrorReport([](std::string_view s, int32_t n, std::string_view d) {
            fprintf(stderr, "error %s %d %.*s\n", std::string(s).c_str(), n, int(d.size()), d.data());
        });
        Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Flat')");
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Icons')");
        app->Views().RegisterDesignView([this](cDesign& d, AppContext& c) {
            auto v = std::make_shared<BenchDesignView>(d, c);
            view = v.get();
            return v;
        });
        fMain().Form->Show(0);
        headless::Resize(*fMain().Form, 1400, 900);
        headless::Pump();
        view->HandleResize(1400, 900);
        headless::Pump();

        // The shape a long shadow falls on until it is bound to a background, as the start-up loads it.
        auto square = std::make_shared<cSVGItem>();
        const std::string filled = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)"
                                   R"(<rect width="256" height="256"/></svg>)";
        square->Init(Variant(1), Bytes(filled.begin(), filled.end()), "Filled_Rectangle", nullptr, true, -1, 2, "");
        app->ShapeLibrary->Add(Variant(square), "1");

        cDesign& design = app->Design();
        const int n = int(std::size(kNames));
        for (int i = 0; i < n; ++i) {
            const std::string svg = IconText(kNames[i]);
            const Bytes bytes(svg.begin(), svg.end());
            const int32_t id = 100 + i;
            Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
                              {Variant(id), Variant(std::string(kNames[i])), Variant(bytes)});
            auto layer = std::make_shared<cSVGItem>();
            const std::string place = R"({"ZoomPercent":)" + std::to_string(30 + 4 * i) + R"(,"OffsetX":)" +
                                      std::to_string(-30 + 5 * i) + R"(,"OffsetY":)" + std::to_string(25 - 4 * i) + "}";
            layer->Init(Variant(id), bytes, kNames[i], nullptr, true, -1, 2, place);
            design.AddLayer(layer, std::to_string(id));
        }
        view->vlstLayers->ListCount(design.LayerCount());
        // Effect layers from the bottom up, so that the rows named stay where they are.
        for (int e = int(std::size(kEffects)) - 1; e >= 0; --e) {
            Select(kEffects[e].symbol);
            view->RunEffectsMenuEntry(kEffects[e].entry);
        }
        Select(0);
        view->ColorSettings->Layer(1); // "All layers"
        // A selection keeps the canvas still for a moment; the drag starts after it.
        headless::AdvanceClock(1000);
        headless::Pump();
        headless::Capture(*fMain().Form);
    }
    ~Program() {
        if (app->fMain && app->fMain->Form && app->fMain->Form->Loaded()) {
            app->Design().DesignChanged(false);
            app->fMain->Form->Unload();
        }
        app.reset();
        FileSystem::SetProgramFolderOverride("");
        fs::remove_all(dir);
    }
    void Select(int row) {
        view->vlstLayers->ListCount(app->Design().LayerCount());
        view->vlstLayers->ListIndex(-1);
        view->vlstLayers->ListIndex(row);
    }
};

void BM_AllLayersColourDrag(benchmark::State& state) {
    Program program;
    cDesign& design = program.app->Design();
    int changed = 0;
    ScopedConnection counting = design.LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>&) { ++changed; });
    auto colour = std::make_shared<cColorItem>();
    std::vector<double> frames, cpu, handlers, events;
    int step = 0;
    for (auto _ : state) {
        // Along the hue: each move another colour.
        colour->Color(int32_t(((step * 37) % 256) | ((255 - (step * 11) % 256) << 8) | (((step * 23) % 256) << 16)));
        ++step;
        changed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadMs();
        program.view->ColorAdjust->ValueChanged.Raise(colour);
        const auto t1 = std::chrono::steady_clock::now();
        headless::Capture(*fMain().Form);
        const auto t2 = std::chrono::steady_clock::now();
        cpu.push_back(ThreadMs() - c0);
        const double ms = std::chrono::duration<double, std::milli>(t2 - t0).count();
        state.SetIterationTime(ms / 1000);
        frames.push_back(ms);
        handlers.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        events.push_back(changed);
    }
    program.view->ColorAdjust->MouseUp.Raise();
    if (const char* shot = std::getenv("PV_BENCH_SHOT")) headless::SaveScreenshot(*fMain().Form, shot);
    state.counters["layers"] = design.LayerCount();
    state.counters["frame_ms"] = Median(frames);
    state.counters["frame_p90_ms"] = P90(frames);
    state.counters["change_ms"] = Median(handlers);
    state.counters["frame_cpu_ms"] = Median(cpu);
    state.counters["layer_changed_per_move"] = Median(events);
    std::printf("All layers colour drag, %d layers: median %.1f ms, p90 %.1f ms a move (goal %.0f), of it the "
                "change %.1f ms; %.1f ms of the thread's time; %.0f LayerChanged a move\n",
                design.LayerCount(), Median(frames), P90(frames), GoalMs, Median(handlers), Median(cpu),
                Median(events));
}
BENCHMARK(BM_AllLayersColourDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

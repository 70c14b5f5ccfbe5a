// The batch export of 100 combinations (10 base icons x 10 overlays of the shipped icon package) as
// ICO at the default sizes and as PNG 256, through the export view on the headless backend. Each
// benchmark reports, per combination:
//   run_ms       the view's export run (a copy of the design taken, icons into its layers, the copy
//                drawn, finished, written)
//   floor_ms     drawing the same layers into a 256 surface and writing the same file, nothing else
//   pipeline_ms  rsvg-convert rendering a composed SVG (at every ICO size) and icotool assembling them
//   run_over_floor (goal <= 1.3) and pipeline_over_run (goal >= 5).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "export/cIcoResWriter.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace pv;

namespace {

constexpr int Side = 256, Count = 10;
const char* const kBase[Count] = {"house", "star", "heart", "bell", "camera", "cloud", "gear", "globe", "leaf", "moon"};
const char* const kOverlay[Count] = {"plus-circle", "check-circle", "x-circle", "warning-circle", "info",
                                     "lock",        "arrow-up",     "arrow-down", "pencil",       "trash"};
const std::string kIcons = std::string(PV_SOURCE_DIR) + "/third_party/node_modules/@phosphor-icons/core/assets/regular/";
const std::string kCorner = R"({"ZoomPercent":45.0,"Pos":9})";

std::string IconText(const std::string& name, const std::string& colour) {
    std::ifstream in(kIcons + name + ".svg");
    std::stringstream s;
    s << in.rdbuf();
    return Replace(s.str(), "currentColor", colour);
}

std::shared_ptr<cSVGItem> Icon(int id, const std::string& name, const std::string& colour,
                               const std::string& settings = "{}") {
    auto layer = std::make_shared<cSVGItem>();
    const std::string svg = IconText(name, colour);
    layer->Init(Variant(int32_t(id)), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, settings);
    return layer;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's context on the headless backend with the export view shown on a design of the
// base-icon and overlay layers.
struct Program {
    std::string dir;
    std::unique_ptr<AppContext> app;
    cvIconExportView* view = nullptr;

    Program() {
        headless::Enable(1920, 1080);
        dir = (fs::temp_directory_path() / ("pv bench export " + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/out");
        FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<AppContext>();
        Cnn() = std::make_shared<SqliteConnection>();
        schema::CreateMainDatabase(*Cnn(), dir + "/Pellavine.db");
        ResourcesCnn() = std::make_shared<SqliteConnection>();
        schema::CreateResourcesDatabase(*ResourcesCnn(), dir + "/Resources.db");
        // The name parts stand for the base icon's and the overlay's names.
        for (const char* key : {"IconSelection", "OverlaySelection"})
            ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, '')",
                                       {Variant(std::string(key)), Variant(std::string(key))});
        rsTexts() = ResourcesCnn()->Query("Select * From Texts where Language_ID = 2");
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        GConfig()->ExportPath(dir + "/out");
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        InstallWidgetServices();
        SetErrorReport([](std::string_view s, int32_t n, std::string_view d) {
            fprintf(stderr, "error %s %d %.*s\n", std::string(s).c_str(), n, int(d.size()), d.data());
        });
        cDesign& design = app->Design();
        for (int i = 0; i < Count; ++i) {
            design.BaseIcons().Add(Variant(Icon(100 + i, kBase[i], "#e05020")), std::to_string(100 + i));
            design.OverlayIcons().Add(Variant(Icon(200 + i, kOverlay[i], "#2060d0")), std::to_string(200 + i));
        }
        design.AddLayer(Icon(200, kOverlay[0], "#2060d0", kCorner), "_Overlay");
        design.AddLayer(Icon(100, kBase[0], "#e05020"), "_BaseIco");
        app->Views().Register(ExportView, [this](cDesign& d, AppContext& c) {
            auto v = std::make_shared<cvIconExportView>(d, c);
            view = v.get();
            return v;
        });
        fMain().Form->Show(0);
        headless::Pump();
        pv::View(ExportView).SwitchToView();
    }
    ~Program() {
        if (app->fMain && app->fMain->Form && app->fMain->Form->Loaded()) app->fMain->Form->Unload();
        app.reset();
        FileSystem::SetProgramFolderOverride("");
        fs::remove_all(dir);
    }
    void Format(const std::string& format) {
        view->DropFormat->ListIndex(view->FormatList->IndexOfKey(format));
        view->txtWidth->Text(std::to_string(Side));
        view->txtHeight->Text(std::to_string(Side));
        view->btnRenameDuplicates_Click();
    }
    // The whole run into a fresh folder, so that no overwrite question comes.
    double ExportSeconds() {
        fs::remove_all(dir + "/out");
        fs::create_directories(dir + "/out");
        view->LetPendingEventsRun = [] {};
        const auto start = std::chrono::steady_clock::now();
        view->btnExport_Click();
        return Seconds(start);
    }
    // The same layers drawn and the same files written, without the view.
    double FloorSeconds(bool ico) {
        cDesign& design = app->Design();
        auto base = design.Layer("_BaseIco"), overlay = design.Layer("_Overlay");
        const std::vector<std::string> sizes = Split(GConfig()->IcoSizes(), ",");
        const auto start = std::chrono::steady_clock::now();
        for (int o = 0; o < Count; ++o)
            for (int b = 0; b < Count; ++b) {
                auto bi = std::dynamic_pointer_cast<cSVGItem>(design.BaseIcons().ItemAt(b).ToObject());
                auto oi = std::dynamic_pointer_cast<cSVGItem>(design.OverlayIcons().ItemAt(o).ToObject());
                base->SvgBytes(bi->SvgBytes());
                overlay->SvgBytes(oi->SvgBytes());
                auto canvas = DrawingSurface::NewImage(Side, Side);
                {
                    auto cc = canvas->NewContext();
                    overlay->RenderTo(*cc, Side, Side);
                    base->RenderTo(*cc, Side, Side);
                }
                const std::string path = dir + "/floor." + (ico ? "ico" : "png");
                if (ico) cIcoResWriter().SaveSurfaceToAlphaIco(*canvas, path, sizes);
                else FileSystem::WriteAllBytes(path, canvas->EncodePng());
            }
        return Seconds(start);
    }
    // rsvg-convert and icotool on a composed SVG, for a sample of the combinations.
    double PipelineSecondsPerCombination(bool ico, int sample) {
        const std::vector<std::string> sizes = Split(GConfig()->IcoSizes(), ",");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < sample; ++i) {
            const std::string svg = dir + "/pipe.svg";
            std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                               << Replace(IconText(kBase[i % Count], "#e05020"), "<svg ", "<svg width=\"256\" height=\"256\" ")
                               << Replace(IconText(kOverlay[i / Count % Count], "#2060d0"), "<svg ",
                                          "<svg x=\"140\" y=\"140\" width=\"116\" height=\"116\" ")
                               << "</svg>";
            if (!ico) {
                Run({"rsvg-convert", "-w", "256", "-h", "256", "-o", dir + "/pipe.png", svg});
                continue;
            }
            std::vector<std::string> icotool = {"icotool", "-c", "-o", dir + "/pipe.ico"};
            for (const std::string& s : sizes) {
                const std::string png = dir + "/pipe" + s + ".png";
                Run({"rsvg-convert", "-w", s, "-h", s, "-o", png, svg});
                if (s == sizes.back()) icotool.push_back("-r");
                icotool.push_back(png);
            }
            Run(icotool);
        }
        return Seconds(start) / sample;
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void Export(benchmark::State& state, const std::string& format) {
    Program& p = TheProgram();
    p.Format(format);
    const bool ico = format == "ICO";
    std::vector<double> run, floor;
    for (auto _ : state) {
        run.push_back(p.ExportSeconds());
        floor.push_back(p.FloorSeconds(ico));
    }
    std::sort(run.begin(), run.end());
    std::sort(floor.begin(), floor.end());
    const double runMs = run[run.size() / 2] * 1000 / (Count * Count);
    const double floorMs = floor[floor.size() / 2] * 1000 / (Count * Count);
    const double pipeMs = p.PipelineSecondsPerCombination(ico, 10) * 1000;
    state.counters["run_ms"] = runMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["pipeline_ms"] = pipeMs;
    state.counters["run_over_floor"] = runMs / floorMs;
    state.counters["pipeline_over_run"] = pipeMs / runMs;
}

void BM_ExportIco(benchmark::State& state) { Export(state, "ICO"); }
void BM_ExportPng256(benchmark::State& state) { Export(state, "PNG"); }

BENCHMARK(BM_ExportIco)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPng256)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// A colour drag in the design view with the colour panel's scope "All layers": the red slider of the colour
// editor dragged by the pointer, 40 moves out and 40 back, as a designer drags it in the program. Each move
// goes through the program's input and paint path on the headless backend: the slider, its value box and the
// editor tell the view, the view recolours every layer and the design makes its effect layers anew; the main
// window then paints what changed (the canvas with its preview sizes, the layer list's rows, the editor). As
// in the program, whose loop hands over every move that came before it paints, a frame takes the moves that
// came while the last frame was made (see MeasuredDrags). The designs are built as in the program, from the
// library's drawings (design elements and Bold icons as the import stores them) added from the element
// list, and effects from the effects menu:
//   10 layers: a background, six icons, a glow, a reflection and a long shadow falling on the background
//   18 layers: six backgrounds, ten icons, a glow and a long shadow falling on a background
//   18 layers, six effects: twelve icons placed apart, two glows, two reflections, a drop shadow and a
//   long shadow on the canvas
// A first drag out and back turns every layer to the colour filter and is not measured; two drags are.
// Printed per design: the processor time of a frame (the process's, median and 90th percentile; the goal
// is 33 ms, a drag that keeps up with the pointer), the frames, and the medians of what a move takes (its
// handlers and the design's rebuilds) and of what a paint takes.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorSlider.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "design/cvIconDesignView.h"
#include "filters/cwColorSettings.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetCore.h"
#include "platform/ui/WidgetEngine.h"
#include "tools/shipdata/ShipData.h"
#include "widgets/cwVListNew.h"

namespace fs = std::filesystem;
using namespace pv;

namespace {

constexpr double GoalMs = 33;
constexpr int Moves = 40;          // out, and as many back
constexpr double MoveUnits = 2.5;  // the slider's units a move goes (3 pixels of the program at its zoom)
constexpr int MoveSpacingMs = 16;  // between two moves of the pointer
constexpr int MeasuredDragCount = 2;
constexpr int ScreenWidth = 1920, ScreenHeight = 1080, PanelHeight = 40;

const std::string kPackage = std::string(PV_SOURCE_DIR) + "/third_party/node_modules/@phosphor-icons/core/assets/";
const std::string kElements = std::string(PV_SOURCE_DIR) + "/resources/elements/";

const char* const kBackgrounds[] = {"Background_Circle", "Background_Hexagon", "Background_Rounded_Square",
                                    "Background_Shield", "Background_Square",  "Background_Squircle"};
const char* const kBoldIcons[] = {"arrow-arc-left",           "arrow-arc-right",          "arrow-bend-double-up-left",
                                  "arrow-bend-double-up-right", "arrow-bend-down-left",   "arrow-bend-down-right",
                                  "address-book-tabs",        "address-book",             "asterisk-simple",
                                  "asterisk"};
const char* const kRegularIcons[] = {"house", "star", "heart", "bell",  "camera", "cloud",
                                     "gear",  "globe", "leaf", "moon", "rocket", "anchor"};

// A layer added from the element list: an image of one of the library's styles.
struct Element {
    int style; // 0 design elements, 1 Bold, 2 Strokes
    const char* name;
};
// An effect made from the effects menu for the layer added as `symbol` (an index into the design's
// elements); a long shadow falls on the layer added as `background` (-1: the canvas).
struct Effect {
    const char* entry;
    int symbol;
    int background = -1;
};
struct Design {
    const char* name;
    std::vector<Element> elements; // in the order they are added: each goes on top
    std::vector<Effect> effects;
    bool placedApart = false;      // icons made smaller and moved apart, each its own place
};

// The last `icons` Bold icons over the first `backgrounds` backgrounds (the last added lies on top).
std::vector<Element> BackgroundsAndIcons(int backgrounds, int icons) {
    std::vector<Element> e;
    for (int i = 0; i < backgrounds; ++i) e.push_back({0, kBackgrounds[i]});
    for (int i = int(std::size(kBoldIcons)) - icons; i < int(std::size(kBoldIcons)); ++i) e.push_back({1, kBoldIcons[i]});
    return e;
}
std::vector<Element> RegularIcons() {
    std::vector<Element> e;
    for (const char* name : kRegularIcons) e.push_back({2, name});
    return e;
}
std::vector<Element> SquircleAndIcons(int icons) {
    auto e = BackgroundsAndIcons(0, icons);
    e.insert(e.begin(), {0, "Background_Squircle"});
    return e;
}

const Design kDesigns[] = {
    // The squircle and six icons; the glow of the top icon, the reflection of the next, the long shadow of
    // the third on the squircle.
    {"10 layers", SquircleAndIcons(6), {{"Glow", 6}, {"Mirroring", 5}, {"ShadowLong", 4, 0}}},
    {"18 layers", BackgroundsAndIcons(6, 10), {{"Glow", 15}, {"ShadowLong", 14, 5}}},
    {"18 layers, six effects", RegularIcons(),
     {{"Glow", 11}, {"Mirroring", 9}, {"WallShadow", 7}, {"ShadowLong", 5}, {"Glow", 3}, {"Mirroring", 1}},
     true},
};

double ProcessMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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

// The view with its modal editors not shown: an effect is made with the editor's defaults.
class BenchDesignView : public cvIconDesignView {
  public:
    using cvIconDesignView::cvIconDesignView;
    void ShowToolWindow(const std::string&) override {}
};

// The program's context on the headless backend with the design view shown, its library holding the
// drawings of the designs as the import stores them.
struct Program {
    std::string dir;
    std::unique_ptr<AppContext> app;
    BenchDesignView* view = nullptr;

    Program() {
        headless::Enable(ScreenWidth, ScreenHeight);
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
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir, [] { return ScreenHeight; }});
        GConfig()->UserZoom(1.0);
        GConfig()->HistoryMax(50);
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        InstallWidgetServices();
        SetErrorReport([](std::string_view s, int32_t n, std::string_view d) {
            fprintf(stderr, "error %s %d %.*s\n", std::string(s).c_str(), n, int(d.size()), d.data());
        });
        StoreLibrary();
        app->Views().RegisterDesignView([this](cDesign& d, AppContext& c) {
            auto v = std::make_shared<BenchDesignView>(d, c);
            view = v.get();
            return v;
        });
        fMain().Form->Show(0);
        // Maximised on the screen's work area, as the program starts.
        headless::Resize(*fMain().Form, ScreenWidth, ScreenHeight - PanelHeight);
        headless::Pump();
        view->HandleResize(ScreenWidth, ScreenHeight - PanelHeight);
        headless::Pump();

        // The shape a long shadow falls on without a background, as the start-up loads it.
        auto square = std::make_shared<cSVGItem>();
        const std::string filled = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)"
                                   R"(<rect width="256" height="256"/></svg>)";
        square->Init(Variant(1), Bytes(filled.begin(), filled.end()), "Filled_Rectangle", nullptr, true, -1, 2, "");
        app->ShapeLibrary->Add(Variant(square), "1");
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

    // Styles 1 Design Elements, 2 Bold, 3 Strokes; each holds its drawings in the order of its list above.
    void StoreLibrary() {
        Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Design Elements'), (2, 'Bold'), (3, 'Strokes')");
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Backgrounds'), (2, 'Icons')");
        int32_t id = 100;
        auto store = [&](const std::string& name, const std::string& source, bool element, int style) {
            const auto icon = shipdata::NormaliseLibraryIcon(source, !element, element);
            const Bytes svg(icon.svg.begin(), icon.svg.end());
            Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY, "
                              "Custom) Values (?, ?, ?, ?, ?, 0, ?, ?, ?, 0)",
                              {Variant(id++), Variant(name), Variant(svg), Variant(style), Variant(element ? 1 : 2),
                               Variant(icon.zoom), Variant(icon.offsetX), Variant(icon.offsetY)});
        };
        for (const char* name : kBackgrounds) store(name, shipdata::ReadFile(kElements + name + ".svg"), true, 1);
        for (const char* name : kBoldIcons)
            store(name, Replace(shipdata::ReadFile(kPackage + "bold/" + name + "-bold.svg"), "currentColor", "#F59E0B"),
                  false, 2);
        for (const char* name : kRegularIcons)
            store(name, shipdata::ReadFile(kPackage + "regular/" + name + ".svg"), false, 3);
    }

    void Select(const cSVGItem& layer) {
        cDesign& design = app->Design();
        view->vlstLayers->ListCount(design.LayerCount());
        view->vlstLayers->ListIndex(-1);
        view->vlstLayers->ListIndex(design.IndexOf(&layer));
    }

    // The design built as a designer builds it; the top layer is the current one.
    void Build(const Design& d) {
        cDesign& design = app->Design();
        std::vector<std::shared_ptr<cSVGItem>> added;
        for (size_t i = 0; i < d.elements.size(); ++i) {
            const Element& e = d.elements[i];
            // The style's images in the element list, the one of that name double-clicked.
            KeyedCollection& list = *app->OverlayList;
            modDB::AddBaseSVGs(list, e.style + 1, e.style == 0 ? 1 : 2, "", {}, false);
            view->vlstOverlays->ListCount(list.Count());
            int row = 0;
            while (row < list.Count() && view->GetOverlayItem(row)->FriendlyName() != e.name) ++row;
            view->vlstOverlays->ListIndex(row);
            view->vlstOverlays_DblClick();
            added.push_back(design.LayerAt(0));
            if (d.placedApart) {
                const int n = int(i);
                design.Edit(added.back(), [&](cSVGItem& l) {
                    l.ZoomPercent(30 + 4 * n);
                    l.OffSetx(-30 + 5 * n);
                    l.OffSetY(25 - 4 * n);
                });
            }
        }
        for (const Effect& e : d.effects) {
            Select(*added[size_t(e.symbol)]);
            view->RunEffectsMenuEntry(e.entry);
            if (e.background < 0) continue;
            // As the shadow editor's background list sets it.
            const auto& bg = added[size_t(e.background)];
            const std::string key = design.KeyAt(design.IndexOf(bg.get()));
            design.Edit(design.CurrentLayer(), [&](cSVGItem& l) {
                l.EffBGKey(key);
                l.EffBGUid(bg->LayerUid());
            });
        }
        Select(*added.back());
        view->ColorSettings->Layer(1); // "All layers"
        view->ColorAdjust->Expanded(true);
        // A selection keeps the canvas still for a moment, the editor opens out; the drag starts after both.
        headless::AdvanceClock(1000);
        headless::Capture(*fMain().Form);
    }
};

// A drag of the red slider: pressed at the track's start, moved out and back.
struct Drag {
    FormWindow& form;
    cwColorSlider& slider;
    double left = cwColorSlider::Layout::TrackLeft + 2, middle = 0;

    Drag(FormWindow& f, cwColorSlider& s) : form(f), slider(s) { middle = s.Widget().Height() / 2; }
    void Press() {
        double x = 0, y = 0, w = 0, h = 0;
        slider.Widget().AbsolutePixelRect(x, y, w, h);
        const double z = slider.Widget().ZoomFactor();
        headless::MouseMove(form, x + left * z, y + h / 2);
        headless::MouseDown(form, x + left * z, y + h / 2);
    }
    // The pointer's move number `step` of a drag out and back, as the window hands it to the slider that
    // holds the pointer: the window paints after it has handed over every move that came meanwhile.
    void Move(int step) {
        const int out = step % (2 * Moves);
        const int at = out < Moves ? out + 1 : 2 * Moves - out - 1;
        slider.Widget().SimulateMouseMove(1, 0, left + MoveUnits * at, middle);
    }
};

// The moves of one measured drag after another, the program's loop run as on a quiet machine: a move comes
// every MoveSpacingMs of the time the program works, and each frame takes every move that came while the
// last was made (at least one), then paints. PV_BENCH_MOVES_PER_FRAME=n takes n moves a frame instead
// (for a profiler, which slows the program and not the pointer). Apart, so that a profiler can count it
// alone: callgrind --toggle-collect='*MeasuredDrags*'.
struct Frames {
    std::vector<double> cpu, move, paint; // a frame's, a move's (the frame's moves alike), a frame's paint
    int moves = 0;
    double cpuTotal = 0;
};
[[gnu::noinline]] Frames MeasuredDrags(Drag& drag, int drags) {
    const char* fixed = std::getenv("PV_BENCH_MOVES_PER_FRAME");
    const int perFrame = fixed ? std::max(1, std::atoi(fixed)) : 0;
    Frames frames;
    const int total = drags * 2 * Moves;
    const double start = ProcessMs();
    while (frames.moves < total) {
        const double c0 = ProcessMs();
        const int came = perFrame ? frames.moves + perFrame : int((c0 - start) / MoveSpacingMs) + 1;
        const int due = std::min(total, std::max(frames.moves + 1, came)), first = frames.moves;
        for (; frames.moves < due; ++frames.moves) drag.Move(frames.moves);
        const double c1 = ProcessMs();
        headless::Capture(drag.form);
        const double c2 = ProcessMs();
        frames.cpu.push_back(c2 - c0);
        frames.move.insert(frames.move.end(), size_t(due - first), (c1 - c0) / (due - first));
        frames.paint.push_back(c2 - c1);
    }
    frames.cpuTotal = ProcessMs() - start;
    return frames;
}

void BM_AllLayersColourDrag(benchmark::State& state, const Design& d) {
    Program program;
    program.Build(d);
    cDesign& design = program.app->Design();
    Drag drag(*fMain().Form, program.view->ColorAdjust->Slider("sldRed"));
    drag.Press();
    // Not measured: the first drag turns every layer to the colour filter.
    for (int step = 0; step < 2 * Moves; ++step) {
        drag.Move(step);
        headless::Capture(drag.form);
    }
    Frames frames;
    for (auto _ : state) {
        frames = MeasuredDrags(drag, MeasuredDragCount);
        state.SetIterationTime(frames.cpuTotal / 1000);
    }
    headless::MouseUp(drag.form, 0, 0);
    // PV_BENCH_SHOT=prefix: the window after the drag, in prefix<design's layers>.png.
    if (const char* shot = std::getenv("PV_BENCH_SHOT"))
        headless::SaveScreenshot(drag.form, shot + std::to_string(design.LayerCount()) + (d.placedApart ? "e" : "") + ".png");
    state.counters["layers"] = design.LayerCount();
    state.counters["frame_cpu_ms"] = Median(frames.cpu);
    state.counters["frame_cpu_p90_ms"] = P90(frames.cpu);
    state.counters["frames"] = double(frames.cpu.size());
    state.counters["move_cpu_ms"] = Median(frames.move);
    state.counters["paint_cpu_ms"] = Median(frames.paint);
    std::printf("All layers colour drag, %s (%d): a frame %.1f ms of processor time (p90 %.1f; goal %.0f), %zu "
                "frames for %d moves; a move %.1f ms, a paint %.1f ms\n",
                d.name, design.LayerCount(), Median(frames.cpu), P90(frames.cpu), GoalMs, frames.cpu.size(),
                frames.moves, Median(frames.move), Median(frames.paint));
}
BENCHMARK_CAPTURE(BM_AllLayersColourDrag, ten, kDesigns[0])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLayersColourDrag, eighteen, kDesigns[1])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AllLayersColourDrag, six_effects, kDesigns[2])->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

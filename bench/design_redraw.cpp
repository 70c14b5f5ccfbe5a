// The 600 px redraw of a six-layer design (base icon, overlay, text, long shadow, glow, shape) with a
// base icon of each shipped style, standing still and while the base icon is dragged as the design view
// drags it (each frame: the layer's offsets taken from its place, a pending move, a repaint; effect
// layers are regenerated only when the drag ends). Each style takes its heaviest drawing of the shipped
// package, stored in the form the library import stores it.
//
// Measured through the design view's canvas (frame, chess board, layers, mini preview) and through
// RenderTo alone as the canvas calls it. Paired rounds: each round times one redraw, then the floor:
// the same six stored documents drawn straight into the 600 px square with no placement or effects.
// Printed are the medians of both and redraw / floor; the goal is a redraw of at most 16 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "BenchLayers.h"
#include "BenchModelHost.h"
#include "design/cwCanvas.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "tools/shipdata/ShipData.h"

using namespace pv;

namespace {

constexpr int Side = 600, Border = 80;
constexpr double GoalMs = 16;
const std::string Src = PV_SOURCE_DIR;
const std::string Package = Src + "/third_party/node_modules/@phosphor-icons/core";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The style's drawing with the largest source file, as the import stores it.
struct StoredIcon {
    std::string name, style;
    std::string svg;
};

StoredIcon HeaviestIcon(const shipdata::WeightStyle& w) {
    const std::string dir = Package + "/assets/" + w.weight + "/";
    std::filesystem::path heaviest;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (heaviest.empty() || entry.file_size() > std::filesystem::file_size(heaviest)) heaviest = entry.path();
    std::string source = shipdata::ReadFile(heaviest.string());
    if (w.colour)
        for (size_t at; (at = source.find("currentColor")) != std::string::npos;)
            source.replace(at, 12, w.colour);
    return {heaviest.stem().string(), w.style, shipdata::NormaliseLibraryIcon(source, true, false).svg};
}

std::string StoredShape(const std::string& file) {
    return shipdata::NormaliseLibraryIcon(shipdata::ReadFile(Src + "/resources/shapes/" + file), true, false).svg;
}

std::shared_ptr<cSVGItem> StoredLayer(const std::string& svg, std::string_view bag, int32_t filter = -1) {
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    l->Init(Variant(1), Bytes(svg.begin(), svg.end()), "layer", none, true, filter, 2, bag);
    return l;
}

// Index 0 on top: overlay, text, base icon, its glow, its long shadow over the shape, the shape.
struct SixLayers {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    std::shared_ptr<cSVGItem> base;
    std::string iconName;

    explicit SixLayers(const shipdata::WeightStyle& w) {
        SetModelHost(host.get());
        host->rectangle = StoredLayer(StoredShape("Filled_Rectangle.svg"), "{}", 0);
        const StoredIcon icon = HeaviestIcon(w);
        iconName = icon.name;
        cDesign& d = host->design;
        auto overlay = StoredLayer(icon.svg, R"({"ZoomPercent":30.0})");
        overlay->Pos(9);
        overlay->Distance(6);
        auto text = pvbench::Layer(pvbench::Doc(""), R"({"TextContent":"Aa","TextFontSize":80,"ZoomPercent":35.0})");
        text->Pos(7);
        base = StoredLayer(icon.svg, R"({"ZoomPercent":70.0})");
        base->Style(icon.style);
        auto shape = StoredLayer(StoredShape("Filled_Rectangle.svg"), R"({"ZoomPercent":90.0})", 0);
        cColorItem sand;
        sand.Color(0xd0a060);
        shape->ColorItem(sand);
        d.AddLayer(overlay, "_Overlay");
        d.AddLayer(text, "Text010124120000");
        d.AddLayer(base, "_BaseIco");
        d.AddLayer(pvbench::Layer(pvbench::Doc(""), R"({"EffType":5,"EffSymbolKey":"_BaseIco","EffBlur":16.0})", 0),
                   "Glow010124120000");
        d.AddLayer(pvbench::Layer(pvbench::Doc(""),
                                  R"({"EffType":1,"EffSymbolKey":"_BaseIco","EffBGKey":"shape","Opacity":40.0})", 0),
                   "Long Shadow010124120000");
        d.AddLayer(shape, "shape");
        for (int i = 0; i < d.LayerCount(); ++i)
            if (d.LayerAt(i)->EffType() != 0 || !d.LayerAt(i)->TextContent().empty()) d.LayerAt(i)->SettingsRefresh();
    }
    ~SixLayers() { SetModelHost(nullptr); }

    // One frame of a drag as the design view makes it: the pending move it draws the layer at.
    PendingMove DragStep(int step) {
        double dx, dy, x1, y1;
        base->CalcOffSet(0, 0, dx, dy, x1, y1);
        return {base.get(), (step % 40) * 0.5, (step % 40) * 0.25};
    }
};

// The floor: the six stored documents drawn straight into the square.
double FloorMs(cDesign& d, DrawingSurface& surface) {
    const auto t0 = std::chrono::steady_clock::now();
    auto cc = surface.NewContext();
    cc->SetOperator(0);
    cc->Paint();
    cc->SetOperator(2);
    SvgRenderer renderer;
    for (int i = d.LayerCount() - 1; i >= 0; --i) {
        renderer.ParseSvg(d.LayerAt(i)->SvgBytesRef());
        renderer.RenderSvg(*cc, 0, 0, Side, Side, 0);
    }
    benchmark::DoNotOptimize(surface.DataPointer());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

enum Path { Canvas = 0, RenderToOnly = 1 };
enum Motion { Still = 0, Dragging = 1 };

void BM_Redraw600(benchmark::State& state) {
    const auto& w = shipdata::LibraryStyles().at(size_t(state.range(0)));
    const auto path = Path(state.range(1));
    const auto motion = Motion(state.range(2));
    headless::Enable(1920, 1080);
    SixLayers design(w);
    cDesign& d = design.host->design;

    std::shared_ptr<FormWindow> form;
    std::shared_ptr<cwCanvas> canvas;
    auto target = DrawingSurface::NewImage(Side + Border, Side + Border);
    auto square = DrawingSurface::NewImage(Side, Side);
    auto floorSurface = DrawingSurface::NewImage(Side, Side);
    RenderOptions options;
    options.SelectedListLayer = design.base.get();
    options.CanvasInputHeld = motion == Dragging;
    options.ShowImgPos = [](double, double) {};
    if (path == Canvas) {
        form = FormFactory::CreateForm(0, "Bench", true, Side + Border, Side + Border, false);
        cwCanvas::Inputs inputs;
        inputs.SelectedLayer = [&] { return design.base; };
        inputs.Moving = [&] { return options.Move; };
        canvas = form->Widgets().Add(std::make_shared<cwCanvas>(d, design.host->work, inputs), "Canvas", 0, 0,
                                     Side + Border, Side + Border, true);
        canvas->DrawPreview = true; // as the program shows the mini preview
        canvas->ShowRuler(true);
        canvas->MouseKeyDown = motion == Dragging;
    }

    auto redraw = [&](int step) {
        if (motion == Dragging) options.Move = design.DragStep(step);
        if (path == Canvas) {
            auto cc = target->NewContext();
            canvas->W_Paint(*cc, 0, 0, Side + Border, Side + Border, nullptr);
            benchmark::DoNotOptimize(target->DataPointer());
        } else {
            auto cc = square->NewContext();
            cc->SetOperator(0);
            cc->Paint();
            cc->SetOperator(2);
            for (int i = d.LayerCount() - 1; i >= 0; --i) d.LayerAt(i)->RenderTo(*cc, Side, Side, options);
            benchmark::DoNotOptimize(square->DataPointer());
        }
    };
    redraw(0); // the first paint fills the caches a program start fills as well

    std::vector<double> redrawMs, floorMs;
    int step = 1;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        redraw(step++);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1000);
        redrawMs.push_back(ms);
        floorMs.push_back(FloorMs(d, *floorSurface));
    }
    if (form) form->Unload();
    const double r = Median(redrawMs), f = Median(floorMs);
    state.counters["redraw_ms"] = r;
    state.counters["floor_ms"] = f;
    state.counters["ratio"] = r / f;
    const char* how = path == Canvas ? "canvas paint" : "RenderTo x6";
    const char* moving = motion == Dragging ? "dragging" : "still";
    state.SetLabel(std::string(w.style) + " (" + design.iconName + "), " + how + ", " + moving);
    std::printf("%-8s %-24s %-12s %-8s redraw %7.2f ms, six documents drawn straight %6.2f ms: redraw / floor = "
                "%5.2f; goal %.0f ms (medians of %zu paired rounds)\n",
                w.style, design.iconName.c_str(), how, moving, r, f, r / f, GoalMs, redrawMs.size());
}

void Args(benchmark::internal::Benchmark* b) {
    for (int style = 0; style < 6; ++style)
        for (int path : {Canvas, RenderToOnly})
            for (int motion : {Still, Dragging}) b->Args({style, path, motion});
}

} // namespace

BENCHMARK(BM_Redraw600)->Apply(Args)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

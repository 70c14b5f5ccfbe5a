// An edit of one layer in a design of six turned Duotone icons: the first six of the Arrows theme, stored in
// the form the library import stores them (each with an element at an opacity), each turned to 45 degrees
// with the rotation tool. Measured from the edit to the painted canvas, as the design view makes them: the
// edit through the design (cDesign::Edit), then the canvas paint (frame, chess board, layers, mini preview)
// and the layer list's six thumbnails.
//
// Cases: the top layer's opacity clicked down and up (the spin arrows), the top layer turned a degree at a
// time (the rotation tool's drag), the opacity clicks on the same six icons upright, and an export of the
// turned design at four icon sizes (RenderDesign) with the layers' rasters emptied first; the parsed
// drawings stay, as in the program. Printed are the
// median and range of the edits, in wall and in processor time (the process's, which a loaded machine
// inflates less); EditAndPaint is the one function to collect for instruction counts
// (callgrind --toggle-collect=*EditAndPaint*).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchModelHost.h"
#include "design/cwCanvas.h"
#include "model/DesignRender.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "tools/shipdata/ShipData.h"

using namespace pv;

namespace {

constexpr int Side = 600, Border = 80, ThumbSize = 64, ThumbLimit = 128, Icons = 6, Turned = 45;
const std::string Src = PV_SOURCE_DIR;
const std::string Package = Src + "/third_party/node_modules/@phosphor-icons/core";

double ProcessMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const shipdata::WeightStyle& Duotone() {
    for (const auto& w : shipdata::LibraryStyles())
        if (std::string(w.style) == "Duotone") return w;
    throw shipdata::BuildError("no Duotone style");
}

// The first icons of the theme, in the catalog's order, as the import stores them.
std::vector<std::shared_ptr<cSVGItem>> ThemeLayers(const std::string& category, int count) {
    const auto& w = Duotone();
    std::vector<std::shared_ptr<cSVGItem>> layers;
    for (const auto& icon : shipdata::LoadIconCatalog(Package).icons) {
        if (icon.category != category) continue;
        std::string source =
            shipdata::ReadFile(Package + "/assets/" + w.weight + "/" + icon.name + "-" + w.weight + ".svg");
        for (size_t at; (at = source.find("currentColor")) != std::string::npos;) source.replace(at, 12, w.colour);
        const auto stored = shipdata::NormaliseLibraryIcon(source, true, false);
        auto l = std::make_shared<cSVGItem>();
        std::shared_ptr<cColorItem> none;
        l->Init(Variant(1), Bytes(stored.svg.begin(), stored.svg.end()), icon.name, none, true, -1, 2,
                "{\"ZoomPercent\":" + std::to_string(stored.zoom) + "}");
        l->Style(w.style);
        layers.push_back(l);
        if (int(layers.size()) == count) break;
    }
    return layers;
}

struct Scene {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    std::shared_ptr<FormWindow> form;
    std::shared_ptr<cwCanvas> canvas;
    std::shared_ptr<DrawingSurface> target = DrawingSurface::NewImage(Side + Border, Side + Border);
    modPixelOps::SurfaceCache thumbnails;
    std::shared_ptr<cSVGItem> top;
    bool opacityInDrawing = true;

    explicit Scene(int angle) {
        SetModelHost(host.get());
        cDesign& d = host->design;
        const auto layers = ThemeLayers("arrows", Icons);
        // The last icon added is the top layer.
        for (size_t i = layers.size(); i-- > 0;) {
            d.AddLayer(layers[i], "Arrow" + std::to_string(i));
            d.Edit(layers[i], [&](cSVGItem& l) { l.Angle(angle); });
            const std::string text(layers[i]->SvgBytesRef().begin(), layers[i]->SvgBytesRef().end());
            opacityInDrawing = opacityInDrawing && text.find(" opacity=") != std::string::npos;
        }
        top = d.LayerAt(0);
        form = FormFactory::CreateForm(0, "Bench", true, Side + Border, Side + Border, false);
        cwCanvas::Inputs inputs;
        inputs.SelectedLayer = [this] { return top; };
        canvas = form->Widgets().Add(std::make_shared<cwCanvas>(d, host->work, inputs), "Canvas", 0, 0,
                                     Side + Border, Side + Border, true);
        canvas->DrawPreview = true; // as the program shows the mini preview
        canvas->ShowRuler(true);
    }
    ~Scene() {
        form->Unload();
        SetModelHost(nullptr);
    }
    void Paint() {
        {
            auto cc = target->NewContext();
            canvas->W_Paint(*cc, 0, 0, Side + Border, Side + Border, nullptr);
        }
        cDesign& d = host->design;
        for (int i = 0; i < d.LayerCount(); ++i)
            benchmark::DoNotOptimize(modPixelOps::GetCachedThumbnail(*d.LayerAt(i), thumbnails, ThumbSize, ThumbLimit));
        benchmark::DoNotOptimize(target->DataPointer());
    }
};

enum Edit { Opacity = 0, Turn = 1, UprightOpacity = 2, Export = 3 };

[[gnu::noinline]] void EditAndPaint(Scene& scene, Edit edit, int step) {
    cDesign& d = scene.host->design;
    if (edit == Export) {
        scene.host->cache.Clear();
        for (int side : {256, 48, 32, 16}) {
            auto picture = DrawingSurface::NewImage(side, side);
            {
                auto cc = picture->NewContext();
                RenderDesign(d, *cc, side, side, {});
            }
            benchmark::DoNotOptimize(picture->DataPointer());
        }
        return;
    }
    if (edit == Turn)
        d.Edit(scene.top, [&](cSVGItem& l) { l.Angle(Turned + 1 + step % 30); });
    else
        d.Edit(scene.top, [&](cSVGItem& l) { l.Opacity(step % 2 ? 99 : 100); });
    scene.Paint();
}

void BM_EditOfOneLayer(benchmark::State& state) {
    const auto edit = Edit(state.range(0));
    headless::Enable(1920, 1080);
    Scene scene(edit == UprightOpacity ? 0 : Turned);
    if (!scene.opacityInDrawing) {
        state.SkipWithError("the stored Duotone drawings have no element opacity");
        return;
    }
    scene.Paint(); // the first paint fills the caches the design's making filled as well
    std::vector<double> ms, cpu;
    int step = 1;
    for (auto _ : state) {
        const double c0 = ProcessMs();
        const auto t0 = std::chrono::steady_clock::now();
        EditAndPaint(scene, edit, step++);
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        cpu.push_back(ProcessMs() - c0);
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    const char* what = edit == Turn ? "turned a degree" : edit == Export ? "export 4 sizes" : "opacity click";
    const char* layers = edit == UprightOpacity ? "upright" : "turned 45";
    const double median = Median(ms);
    state.counters["edit_ms"] = median;
    state.counters["cpu_ms"] = Median(cpu);
    state.SetLabel(std::string(layers) + ", " + what);
    std::printf("six Duotone arrows %-9s %-16s edit to painted canvas: median %7.2f ms (%.2f .. %.2f, %zu edits), "
                "processor %7.2f ms\n",
                layers, what, median, *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size(), Median(cpu));
}

} // namespace

BENCHMARK(BM_EditOfOneLayer)
    ->Arg(Opacity)
    ->Arg(Turn)
    ->Arg(UprightOpacity)
    ->Arg(Export)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseManualTime();

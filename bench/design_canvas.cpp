// The design canvas redrawn while a layer moves (a drag: each frame shifts the base icon), for a
// design of six layers with a long shadow and a glow, at the largest canvas of 600 units. The floor is
// drawing the same layers once into a surface of the icon area. The goal is a frame under 16 ms.
#include <benchmark/benchmark.h>

#include "BenchLayers.h"
#include "BenchModelHost.h"
#include "design/cwCanvas.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"

using namespace pv;

namespace {

constexpr int Side = 600, Border = 80;

using pvbench::Doc;
using pvbench::Icon;
using pvbench::Layer;

// Overlay, glow of the overlay, base icon, a design element, a rounded square behind everything and
// the base icon's long shadow.
struct SixLayers {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    std::shared_ptr<cSVGItem> moving;

    SixLayers() {
        SetModelHost(host.get());
        host->rectangle = Layer(Doc("<rect x='16' y='16' width='224' height='224' fill='#000'/>"), "{}", 0);
        cDesign& d = host->design;
        auto overlay = Layer(Doc("<circle cx='128' cy='128' r='100' fill='#e03030'/>"), R"({"ZoomPercent":30.0})");
        overlay->Pos(9);
        overlay->Distance(8);
        moving = Layer(Icon(), R"({"ZoomPercent":70.0})");
        auto element = Layer(Doc("<path d='M20 200 q108 -120 216 0 z' fill='#30a060'/>"), R"({"ZoomPercent":40.0})");
        element->Pos(1);
        auto back = Layer(Doc("<rect x='8' y='8' width='240' height='240' rx='40' fill='#f0f0f0'/>"), "{}");
        d.AddLayer(overlay, "_Overlay");
        d.AddLayer(Layer(Doc(""), R"({"EffType":5,"EffSymbolKey":"_Overlay","EffBlur":12.0})"), "Glow010124120000");
        d.AddLayer(moving, "_BaseIco");
        d.AddLayer(element, "17");
        d.AddLayer(Layer(Doc(""), R"({"EffType":1,"EffSymbolKey":"_BaseIco","EffBGKey":"back","Opacity":40.0})"),
                   "Long Shadow010124120000");
        d.AddLayer(back, "back");
        for (int i = 0; i < d.LayerCount(); ++i)
            if (d.LayerAt(i)->EffType() != 0) d.LayerAt(i)->SettingsRefresh();
    }
    ~SixLayers() { SetModelHost(nullptr); }
};

void BM_CanvasRedrawWhileMoving(benchmark::State& state) {
    headless::Enable(1920, 1080);
    SixLayers design;
    auto form = FormFactory::CreateForm(0, "Bench", true, Side + Border, Side + Border, false);
    cwCanvas::Inputs inputs;
    inputs.SelectedLayer = [&] { return design.moving; };
    PendingMove move;
    inputs.Moving = [&] { return move; };
    auto canvas = form->Widgets().Add(std::make_shared<cwCanvas>(design.host->design, design.host->work, inputs),
                                      "Canvas", 0, 0, Side + Border, Side + Border, true);
    canvas->DrawPreview = true; // as the program shows the mini preview
    canvas->ShowRuler(true);
    canvas->MouseKeyDown = true; // a held button: the moving layer is outlined
    auto target = DrawingSurface::NewImage(Side + Border, Side + Border);
    int step = 0;
    for (auto _ : state) {
        move = {design.moving.get(), (step % 40) * 0.5, (step % 40) * 0.25};
        ++step;
        auto cc = target->NewContext();
        canvas->W_Paint(*cc, 0, 0, Side + Border, Side + Border, nullptr);
        benchmark::DoNotOptimize(target->DataPointer());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    form->Unload();
}

// The floor: the same six layers drawn once into a surface of the icon area.
void BM_LayersOnceIntoASurface(benchmark::State& state) {
    SixLayers design;
    auto surface = DrawingSurface::NewImage(Side, Side);
    cDesign& d = design.host->design;
    int step = 0;
    RenderOptions options;
    for (auto _ : state) {
        options.Move = {design.moving.get(), (step % 40) * 0.5, 0};
        ++step;
        auto cc = surface->NewContext();
        cc->SetOperator(0);
        cc->Paint();
        cc->SetOperator(2);
        for (int i = d.LayerCount() - 1; i >= 0; --i) d.LayerAt(i)->RenderTo(*cc, Side, Side, options);
        benchmark::DoNotOptimize(surface->DataPointer());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LayersOnceIntoASurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasRedrawWhileMoving)->Unit(benchmark::kMillisecond);

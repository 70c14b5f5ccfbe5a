// Drawing a whole design (base icon, overlay, long shadow, glow, mirroring) layer by layer, against
// the floor of rendering the same SVG documents with no placement or effects. Reported as frames
// per second and as a ratio to the floor; the 600 px case is the canvas redraw while dragging.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchModelHost.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

using namespace pv;

namespace {

std::string Doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

std::shared_ptr<cSVGItem> Layer(const std::string& svg, std::string_view bag, int32_t filter = -1) {
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    l->Init(Variant(1), Bytes(svg.begin(), svg.end()), "layer", none, true, filter, 2, bag);
    l->XML(l->XML()); // stored in the form the library keeps
    return l;
}

// An icon-like picture: a few dozen shapes.
std::string Icon() {
    std::string body;
    for (int i = 0; i < 24; ++i) {
        const int x = 40 + (i % 6) * 30, y = 40 + (i / 6) * 40;
        body += "<path d='M" + std::to_string(x) + " " + std::to_string(y) + " l24 0 l-12 30 z' fill='#" +
                (i % 2 ? std::string("2060c0") : std::string("f0a020")) + "'/>";
    }
    return Doc(body);
}

struct Design {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    std::vector<std::shared_ptr<cSVGItem>> layers; // index 0 on top

    Design() {
        SetModelHost(host.get());
        host->rectangle = Layer(Doc("<rect x='16' y='16' width='224' height='224' fill='#000'/>"), "{}", 0);
        auto base = Layer(Icon(), R"({"ZoomPercent":80.0})");
        auto overlay = Layer(Doc("<circle cx='128' cy='128' r='100' fill='#e03030'/>"), R"({"ZoomPercent":30.0})");
        overlay->Pos(9);
        overlay->Distance(8);
        auto add = [&](const std::string& k, std::shared_ptr<cSVGItem> l) { host->design.AddLayer(l, k); };
        add("_Overlay", overlay);
        add("_BaseIco", base);
        auto shadow = Layer(Doc(""), R"({"EffType":1,"EffSymbolKey":"_BaseIco","EffBGKey":"none","Opacity":40.0})");
        auto glow = Layer(Doc(""), R"({"EffType":5,"EffSymbolKey":"_Overlay","EffBlur":12.0})");
        auto mirror = Layer(Doc(""), R"({"EffType":4,"EffSymbolKey":"_BaseIco","EffOpacity1":60.0})");
        for (auto& l : {shadow, glow, mirror}) l->SettingsRefresh();
        add("shadow", shadow);
        add("glow", glow);
        add("mirror", mirror);
        layers = {overlay, glow, base, mirror, shadow};
    }
    ~Design() { SetModelHost(nullptr); }
};

void BM_RenderDesign(benchmark::State& state) {
    Design d;
    const int side = int(state.range(0));
    auto surface = DrawingSurface::NewImage(side, side);
    for (auto _ : state) {
        auto cc = surface->NewContext();
        cc->SetOperator(0);
        cc->Paint();
        cc->SetOperator(2);
        for (auto it = d.layers.rbegin(); it != d.layers.rend(); ++it) (*it)->RenderTo(*cc, side, side);
        benchmark::DoNotOptimize(surface->DataPointer());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: the same documents rendered straight into the square, no placement or effects.
void BM_RenderFloor(benchmark::State& state) {
    Design d;
    const int side = int(state.range(0));
    auto surface = DrawingSurface::NewImage(side, side);
    SvgRenderer renderer;
    for (auto _ : state) {
        auto cc = surface->NewContext();
        cc->SetOperator(0);
        cc->Paint();
        cc->SetOperator(2);
        for (auto it = d.layers.rbegin(); it != d.layers.rend(); ++it) {
            renderer.ParseSvg((*it)->SvgBytesRef());
            renderer.RenderSvg(*cc, 0, 0, side, side, 0);
        }
        benchmark::DoNotOptimize(surface->DataPointer());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Regenerating the three effect layers after their symbol changed (an editor's live preview).
void BM_RefreshEffects(benchmark::State& state) {
    Design d;
    for (auto _ : state)
        for (int i = 1; i < 5; ++i)
            if (d.layers[size_t(i)]->EffType() != 0) d.layers[size_t(i)]->SettingsRefresh();
}

} // namespace

BENCHMARK(BM_RenderFloor)->Arg(256)->Arg(512)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDesign)->Arg(256)->Arg(512)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshEffects)->Unit(benchmark::kMillisecond);

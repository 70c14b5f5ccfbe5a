// The undo history's memory: a 6-layer design (icon-like drawings in the form the library keeps, drawn once
// as the canvas draws them), then 50 states each stored after a typical change of one layer (a move, an
// opacity, hiding, a recolour, a zoom), taking turns over the layers. Printed are the bytes the 50 states
// hold (the heap in use, mallinfo2, given back when the history is cleared) and, as the reference, the
// same 50 states kept the whole-snapshot way: a whole copy of every layer in every state. The ratio is
// history / reference. The time is that of the 50 changes, drawings and stored states.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BenchModelHost.h"
#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

using namespace pv;

namespace {

constexpr int kLayers = 6;
constexpr int kStates = 50;
constexpr int kCanvas = 512;

// An icon-like drawing as our SVG surface writes it: curved shapes in several colours.
Bytes IconSvg(int seed, int shapes) {
    auto surface = CairoEngine::Instance().NewSurface(256, 256, 1);
    {
        auto cc = surface->NewContext();
        for (int i = 0; i < shapes; ++i) {
            const double x = 8 + (i % 10) * 24, y = 8 + (i / 10 % 6) * 40;
            cc->MoveTo(x, y);
            cc->CurveTo(x + 6, y - 4, x + 18, y + 4, x + 20, y + 14);
            cc->CurveTo(x + 16, y + 24, x + 8, y + 30, x + 2, y + 32);
            cc->LineTo(x - 2, y + 16);
            cc->ClosePath();
            const int k = (i + seed) % 8;
            cc->SetSourceColour((k * 31) | ((255 - k * 29) << 8) | ((k * 17 + seed * 7) % 256 << 16));
            cc->Fill();
        }
    }
    return surface->ContentBytes();
}

size_t HeapInUse() {
    malloc_trim(0);
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd; // the large blocks are mapped apart
}

struct UndoDesign {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    cDesign& D() { return host->design; }
    size_t svgBytes = 0;

    explicit UndoDesign(int shapes) {
        SetModelHost(host.get());
        const char* bags[kLayers] = {
            R"({"Width":256,"Height":256})",
            R"({"ZoomPercent":80,"OffsetX":10,"OffsetY":-5})",
            R"({"Opacity":70,"Angle":30})",
            R"({"ClipExists":true,"ClipX":0.2,"ClipY":0.2,"ClipDX":0.6,"ClipDY":0.6})",
            R"({"ZoomPercent":50,"Pos":9,"Distance":4})",
            R"({"EffBlur":2,"Opacity":90})",
        };
        for (int i = 0; i < kLayers; ++i) {
            auto layer = std::make_shared<cSVGItem>();
            std::shared_ptr<cColorItem> none;
            const Bytes svg = IconSvg(i, shapes);
            svgBytes += svg.size();
            layer->Init(Variant(i + 1), svg, "Icon " + std::to_string(i), none, true, FilterMode::Unchanged, 2,
                        bags[i]);
            D().AddLayer(layer, "L" + std::to_string(i));
        }
        D().History().Max(kStates);
        Draw();
        D().SetHistory(2);
    }
    ~UndoDesign() { SetModelHost(nullptr); }

    // As the canvas draws the design after each change.
    void Draw() {
        auto surface = DrawingSurface::NewImage(kCanvas, kCanvas);
        auto cc = surface->NewContext();
        for (int i = D().LayerCount() - 1; i >= 0; --i) D().LayerAt(i)->RenderTo(*cc, kCanvas, kCanvas);
    }

    // A typical change of one layer, as an editor makes it.
    void Change(int step) {
        auto layer = D().LayerAt(step % kLayers);
        switch ((step / kLayers) % 5) {
        case 0: layer->OffSetx(layer->OffSetx() + 1); break;
        case 1: layer->Opacity(layer->Opacity() > 50 ? 40 : 90); break;
        case 2: layer->Visible(!layer->Visible()); break;
        case 3: {
            layer->Filter(FilterMode::SingleColour);
            cColorItem colour;
            colour.Color(0x203040 + step);
            layer->ColorItem(colour);
            break;
        }
        default: layer->ZoomPercent(layer->ZoomPercent() > 60 ? 55 : 75); break;
        }
    }
};

void BM_UndoHistoryMemory(benchmark::State& state) {
    size_t historyBytes = 0, referenceBytes = 0, svgBytes = 0;
    for (auto _ : state) {
        UndoDesign d(int(state.range(0)));
        svgBytes = d.svgBytes;
        for (int step = 0; step < kStates; ++step) {
            d.Change(step);
            d.Draw();
            d.D().SaveState();
        }
        state.PauseTiming();
        // What the states hold: the heap given back when the history goes down to one state of the design
        // as it is.
        size_t full = HeapInUse();
        d.D().SetHistory(2);
        historyBytes = full - HeapInUse();
        // The reference: the same states, each a whole copy of every layer (its drawing, bag and colour).
        std::deque<std::vector<std::shared_ptr<cSVGItem>>> whole;
        for (int step = 0; step < kStates; ++step) {
            d.Change(step);
            d.Draw();
            std::vector<std::shared_ptr<cSVGItem>> snapshot;
            for (int i = 0; i < d.D().LayerCount(); ++i) {
                const auto& l = *d.D().LayerAt(i);
                auto copy = std::make_shared<cSVGItem>();
                copy->Init(l.ID(), l.SvgBytesRef(), l.FriendlyName(), l.ColorItem()->Clone(), l.Visible(), l.Filter(),
                           l.FillOptions(), l.Settings(), false, l.ClipIPath());
                snapshot.push_back(std::move(copy));
            }
            whole.push_front(std::move(snapshot));
        }
        full = HeapInUse();
        whole.clear();
        referenceBytes = full - HeapInUse();
        state.ResumeTiming();
    }
    state.counters["states"] = kStates;
    state.counters["svg_bytes_per_layer"] = double(svgBytes) / kLayers;
    state.counters["history_bytes"] = double(historyBytes);
    state.counters["history_bytes_per_state"] = double(historyBytes) / kStates;
    state.counters["whole_snapshot_bytes"] = double(referenceBytes);
    state.counters["ratio_to_whole_snapshots"] = double(historyBytes) / double(referenceBytes);
}
// Drawings of 60 shapes (about 11 KB) and of 800 (about 150 KB, as large library icons).
BENCHMARK(BM_UndoHistoryMemory)->ArgName("shapes")->Arg(60)->Arg(800)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

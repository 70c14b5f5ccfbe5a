// Painting a form of 2,000 widgets at 1920x1080, against a single Cairo fill of the same surface.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetCore.h"

using namespace pv;

namespace {

// Times whole frames of a form covered with tiles, each filling and outlining its own rectangle,
// and reports the mean frame time as a multiple of one plain fill of an equally large surface. The
// form is shown and captured once, and the fill floor measured, before the timed loop, so neither
// counts towards a frame.
struct Tile : WidgetOwner {
    std::string TypeName() const override { return "Tile"; }
    void W_Paint(DrawingContext& cc, double, double, double dx, double dy, DispatchObject*) override {
        cc.Rectangle(0, 0, dx, dy);
        cc.SetSourceColour(W->BackColor(), W->PaintAlpha());
        // The stroke below adds no rectangle of its own, so it depends on this fill leaving the
        // path in place.
        cc.Fill(true);
        cc.SetLineWidth(1);
        cc.SetSourceColour(W->BorderColor(), W->PaintAlpha());
        cc.Stroke();
    }
};

double FillFloorSeconds() {
    auto s = DrawingSurface::NewImage(1920, 1080);
    auto cc = s->NewContext();
    const int n = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        cc->Rectangle(0, 0, 1920, 1080);
        cc->SetSourceColour(0x336699 + i, 1.0);
        cc->Fill();
        s->Flush();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_PaintForm2000Widgets(benchmark::State& state) {
    headless::Enable(1920, 1080);
    auto form = FormFactory::CreateForm(0, "Bench", true, 1920, 1080, false);
    // 50 x 40 tiles over the whole client area.
    for (int i = 0; i < 2000; ++i) {
        auto t = std::make_shared<Tile>();
        // A cell is 38.4 x 27 (1920 / 50 by 1080 / 40) and a tile 36 x 25, so tiles never overlap:
        // tile 1999 is in column 49, row 39, at (1881.6, 1053).
        form->Widgets().Add(t, "t" + std::to_string(i), (i % 50) * 38.4, (i / 50) * 27.0, 36, 25);
        // The unsigned product wraps and scatters the colours; the mask caps each byte at 0x7F, so
        // adding 0x102030 can't carry between bytes.
        t->Widget().BackColor(0x102030 + (i * 2654435761u & 0x7F7F7F));
    }
    form->Show();
    headless::Capture(*form);
    double floor = FillFloorSeconds();
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        form->Refresh();
        auto s = headless::Capture(*form);
        benchmark::DoNotOptimize(s.get());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    double frame = total / double(std::max<int64_t>(1, frames));
    state.counters["frame_ms"] = frame * 1000;
    state.counters["fill_floor_ms"] = floor * 1000;
    state.counters["ratio_to_fill"] = frame / floor;
    form->Unload();
}
BENCHMARK(BM_PaintForm2000Widgets)->Unit(benchmark::kMillisecond);

} // namespace

// Paint time per frame of a 100,000-row virtual list scrolled by one page per frame, against the floor:
// a plain widget that fills the same number of rectangles in the same window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwVListNew.h"

namespace {

// Compares the frame time of a virtual list with that of a widget that only fills rectangles, both
// placed at the same spot on one shared form. The scene is built on first use and kept until the
// process ends, so each benchmark must first call ShowList to choose the widget it measures. Two
// benchmarks time one side each; the third alternates between them and derives the ratio from its
// own clock readings.
constexpr int kRows = 100000;

struct PlainRows : pv::WidgetOwner {
    std::string TypeName() const override { return "PlainRows"; }
    int rows = 0;
    double rowHeight = 17;
    int offset = 0;
    void W_Paint(pv::DrawingContext& cc, double, double, double dx, double dy, pv::DispatchObject*) override {
        for (int r = 0; r < rows; ++r) {
            cc.Rectangle(2, 1 + r * rowHeight, dx - 4, rowHeight);
            // A change of offset by one swaps the two colours of all rows, so successive frames
            // differ.
            cc.SetSourceColour((r + offset) & 1 ? 0xE0E0E0 : 0xF0F0F0, 1);
            cc.Fill();
        }
    }
};

struct Scene {
    Scene() {
        pv::headless::Enable();
        form = pv::FormFactory::CreateForm(0, "Bench", true, 420, 620, false);
        form->Show();
        list = form->Widgets().Add(std::make_shared<pv::cwVListNew>(), "list", 0, 0, 400, 600);
        list->ListCount(kRows);
        // Each row costs one fill in the same two colours as in PlainRows, so what the list takes
        // beyond the floor is its own work.
        list->OwnerDrawItem.Connect([](int i, pv::DrawingContext& cc, double dx, double dy, double) {
            cc.Rectangle(0, 0, dx, dy);
            cc.SetSourceColour(i & 1 ? 0xE0E0E0 : 0xF0F0F0, 1);
            cc.Fill();
        });
        plain = form->Widgets().Add(std::make_shared<PlainRows>(), "plain", 0, 0, 400, 600, false);
        pv::headless::Capture(*form);
        // The extra row allows for one cut off at the bottom edge. The count is copied once, so
        // the list must keep its size for both sides to stay comparable.
        plain->rows = list->VisibleRows() + 1;
    }
    ~Scene() { form->Unload(); }
    // One frame: the next page of the list, painted.
    void ListFrame() {
        int next = list->ScrollIndex() + list->VisibleRows();
        // Past the scroll bar's Max the list goes back to the top, so it can be paged for any
        // number of frames: with 35 visible rows, 0, 35, 70 and so on, then 0 again.
        if (next > list->VScrollBar().Max()) next = 0;
        list->ScrollIndex(next);
        pv::headless::Capture(*form);
    }
    void PlainFrame() {
        ++plain->offset;
        plain->Widget().Refresh();
        pv::headless::Capture(*form);
    }
    void ShowList(bool on) {
        list->Widget().Visible(on);
        plain->Widget().Visible(!on);
        // This capture paints the switch itself, so that the first measured frame doesn't pay for
        // it.
        pv::headless::Capture(*form);
    }
    std::shared_ptr<pv::FormWindow> form;
    std::shared_ptr<pv::cwVListNew> list;
    std::shared_ptr<PlainRows> plain;
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_VListPagePerFrame(benchmark::State& state) {
    Scene& s = TheScene();
    s.ShowList(true);
    for (auto _ : state) s.ListFrame();
    state.counters["rows_per_frame"] = s.list->VisibleRows() + 1;
}
BENCHMARK(BM_VListPagePerFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainRectanglesFloor(benchmark::State& state) {
    Scene& s = TheScene();
    s.ShowList(false);
    for (auto _ : state) s.PlainFrame();
    state.counters["rows_per_frame"] = s.plain->rows;
}
BENCHMARK(BM_PlainRectanglesFloor)->Unit(benchmark::kMicrosecond);

// Both in one run, interleaved in blocks, so the ratio is measured under the same conditions.
void BM_VListOverFloorRatio(benchmark::State& state) {
    Scene& s = TheScene();
    using clock = std::chrono::steady_clock;
    double listNs = 0, plainNs = 0;
    for (auto _ : state) {
        s.ShowList(true);
        auto t0 = clock::now();
        for (int i = 0; i < 20; ++i) s.ListFrame();
        auto t1 = clock::now();
        // The switch falls between t1 and t2 and so counts for neither side, though it is part of
        // the iteration time that the library reports.
        s.ShowList(false);
        auto t2 = clock::now();
        for (int i = 0; i < 20; ++i) s.PlainFrame();
        auto t3 = clock::now();
        listNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
    }
    state.counters["ratio_list_over_floor"] = plainNs > 0 ? listNs / plainNs : 0;
    // Nanoseconds / 1000 gives microseconds, and each iteration holds 20 frames: 4,000,000 ns over
    // 2 iterations is 4,000 / 40 = 100 us per frame.
    state.counters["list_us_per_frame"] = listNs / 1000 / (20.0 * double(state.iterations()));
    state.counters["floor_us_per_frame"] = plainNs / 1000 / (20.0 * double(state.iterations()));
}
BENCHMARK(BM_VListOverFloorRatio)->Unit(benchmark::kMillisecond);

} // namespace

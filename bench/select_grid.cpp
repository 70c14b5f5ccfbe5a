// Scrolling the selection view's icon grid over the full default library of this build's program
// folder, one page per frame, in a window of 1920 x 1040 pixels, the grid filled by the search with
// an empty text in all styles (every icon of the library):
//  - page after page through the whole library (every thumbnail rendered as it first shows, the
//    oldest dropped once the shared cache holds more than its 200 entries);
//  - back and forth between two pages whose thumbnails stay in the cache;
//  - the floor: a list of the same size and cells that paints one prepared thumbnail and the name per
//    cell (the paint without the view's own work).
// Reported: milliseconds per frame and the ratios over the floor; a frame of 16.7 ms keeps 60 per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "select/cvIconSelectView.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// A copy of the program folder, so that the settings the view stores stay out of the build's own.
std::string CopiedFolder() {
    const std::string app = PV_APP_DIR;
    const std::string dir = fs::temp_directory_path() / ("pv bench select " + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir + "/Database");
    fs::copy(app + "/Dat", dir + "/Dat", fs::copy_options::recursive);
    fs::create_directory_symlink(app + "/Bin", dir + "/Bin");
    fs::create_directory_symlink(app + "/DocAndImages", dir + "/DocAndImages");
    for (const char* db : {"Resources.db", "Pellavine.db"})
        fs::copy_file(app + "/Database/" + db, dir + "/Database/" + db);
    return dir;
}

// The floor's cells: one thumbnail and the name, as a grid cell shows them.
struct FloorGrid {
    std::shared_ptr<FormWindow> form;
    std::shared_ptr<cwVListNew> list;
    std::shared_ptr<DrawingSurface> thumb;
    ScopedConnection paint;
};

struct Scene {
    std::string dir;
    std::unique_ptr<AppContext> app;
    cvIconSelectView* view = nullptr;
    FormWindow* form = nullptr;
    FloorGrid floor;
    bool ok = false;
    int pages = 0;

    Scene() {
        headless::Enable(1920, 1080);
        dir = CopiedFolder();
        FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<AppContext>();
        app->Views().Register(SelectView, [this](cDesign& d, AppContext& a) {
            auto v = std::make_shared<cvIconSelectView>(d, a);
            view = v.get();
            return v;
        });
        if (!StartUp()) return;
        form = G().fMain->Form.get();
        headless::Resize(*form, 1920, 1040);
        pv::View(SelectView).SwitchToView();
        ShowWholeLibrary();
        headless::Capture(*form);
        BuildFloor();
        ok = view && view->vlstIcons->ListCount() > 0;
    }
    ~Scene() {
        floor.paint = {};
        if (floor.form) floor.form->Unload();
        if (app && app->fMain && app->fMain->Form && app->fMain->Form->Loaded()) app->fMain->Form->Unload();
        app.reset();
        FileSystem::SetProgramFolderOverride("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The search with an empty text in all styles: every icon of the library.
    void ShowWholeLibrary() {
        view->txtSearch->Text("");
        view->btnSearch_Click();
    }

    void BuildFloor() {
        const WidgetCore& grid = view->vlstIcons->Widget();
        double x, y, w, h;
        grid.AbsolutePixelRect(x, y, w, h);
        floor.form = FormFactory::CreateForm(0, "Floor", true, int(w), int(h), false);
        floor.form->Root()->ZoomFactor(grid.ZoomFactor());
        floor.form->Show();
        floor.list = floor.form->Widgets().Add(std::make_shared<cwVListNew>(), "list", 0, 0, grid.Width(), grid.Height());
        floor.list->ImageView(true);
        floor.list->RowHeight(view->vlstIcons->RowHeight());
        floor.list->ColWidth(view->vlstIcons->ColWidth());
        floor.list->ListCount(view->vlstIcons->ListCount());
        auto icon = view->IconAtRow(0)->Clone();
        modPixelOps::SurfaceCache cache;
        floor.thumb = modPixelOps::GetCachedSurface(*icon, cache, view->vlstIcons->ColWidth(), 1, "", 0, true);
        const std::string name = icon->FriendlyName();
        floor.paint = floor.list->OwnerDrawItem.Connect([this, name](int, DrawingContext& cc, double dx, double, double) {
            const double x0 = (dx - 64) / 2;
            cc.DrawSurface(*floor.thumb, x0, 2, 64, 64);
            cc.SetFont(floor.list->Widget().FontName(), 10, floor.list->Widget().ForeColor());
            cc.DrawTextInBox(0, 70, dx, 40, name, false, 2, 5, true);
        });
        headless::Capture(*floor.form);
    }

    // One page further (from the top again after the last), painted.
    static void NextPage(cwVListNew& list, FormWindow& f) {
        const int rows = (list.ListCount() + list.ColsPerRow() - 1) / list.ColsPerRow();
        int next = list.ScrollIndex() + list.VisibleRows();
        if (next >= rows) next = 0;
        list.ScrollIndex(next);
        headless::Capture(f);
    }
    void GridFrame() { NextPage(*view->vlstIcons, *form); }
    void FloorFrame() { NextPage(*floor.list, *floor.form); }
    // Pages 0 and 1 in turn.
    void CachedFrame() {
        cwVListNew& list = *view->vlstIcons;
        list.ScrollIndex(list.ScrollIndex() == 0 ? list.VisibleRows() : 0);
        headless::Capture(*form);
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

// The scene, or nullptr (and the benchmark skipped) when the program did not start.
Scene* Ready(benchmark::State& state) {
    Scene& s = TheScene();
    if (s.ok) return &s;
    state.SkipWithError("the start failed (is the program folder with its data built?)");
    return nullptr;
}

// Frames of one kind, with the list's size as counters.
void Frames(benchmark::State& state, void (Scene::*frame)(), bool floor = false) {
    Scene* s = Ready(state);
    if (!s) return;
    for (auto _ : state) (s->*frame)();
    const cwVListNew& list = floor ? *s->floor.list : *s->view->vlstIcons;
    state.counters["icons"] = list.ListCount();
    state.counters["cells_per_frame"] = (list.VisibleRows() + 1) * list.ColsPerRow();
}

void BM_GridPagePerFrameThroughTheWholeLibrary(benchmark::State& state) { Frames(state, &Scene::GridFrame); }
BENCHMARK(BM_GridPagePerFrameThroughTheWholeLibrary)->Unit(benchmark::kMillisecond);

void BM_GridBetweenTwoCachedPages(benchmark::State& state) { Frames(state, &Scene::CachedFrame); }
BENCHMARK(BM_GridBetweenTwoCachedPages)->Unit(benchmark::kMillisecond);

void BM_PreparedCellsFloor(benchmark::State& state) { Frames(state, &Scene::FloorFrame, true); }
BENCHMARK(BM_PreparedCellsFloor)->Unit(benchmark::kMillisecond);

// The three in blocks, one after the other, so that the ratios are measured under the same conditions
// (the cached pages drawn twice before their block: the block through the library has dropped them).
void BM_GridOverFloorRatios(benchmark::State& state) {
    Scene* scene = Ready(state);
    if (!scene) return;
    Scene& s = *scene;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    constexpr int kFrames = 10;
    double through = 0, cached = 0, floorMs = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        for (int i = 0; i < kFrames; ++i) s.GridFrame();
        auto t1 = clock::now();
        s.CachedFrame(), s.CachedFrame();
        auto t2 = clock::now();
        for (int i = 0; i < kFrames; ++i) s.CachedFrame();
        auto t3 = clock::now();
        for (int i = 0; i < kFrames; ++i) s.FloorFrame();
        auto t4 = clock::now();
        through += ms(t0, t1), cached += ms(t2, t3), floorMs += ms(t3, t4);
    }
    const double frames = kFrames * double(state.iterations());
    state.counters["through_ms_per_frame"] = through / frames;
    state.counters["cached_ms_per_frame"] = cached / frames;
    state.counters["floor_ms_per_frame"] = floorMs / frames;
    state.counters["through_over_floor"] = through / floorMs;
    state.counters["cached_over_floor"] = cached / floorMs;
}
BENCHMARK(BM_GridOverFloorRatios)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

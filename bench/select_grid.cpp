// The selection view's icon grid turned by the mouse wheel, one notch (three grid rows) at a time, over
// the full default library of this build's program folder (the search with an empty text in all styles:
// every icon), each notch timed from the wheel event until the screen has settled (nothing left to paint,
// the window's pixels handed to the display):
//  - new rows: notch after notch down through the whole library, so that every notch brings three rows
//    of thumbnails not drawn before;
//  - cached rows: down and up between two places, every thumbnail drawn before;
//  - back and forth: eight notches down into rows not drawn before, eight up and eight down again over
//    the rows just seen, and on through the library: the figures for new rows and for rows seen a moment
//    ago (which come back from what the grid keeps).
// With a display (run under xvfb-run) the program's real window is used and the presentation is part of
// the time; without one the headless backend paints and presents nothing.
// The floor draws the same cells with Cairo, librsvg and Pango directly into an image of the grid's size,
// each notch right after the grid's: the thumbnails at the size they are shown (those of new rows rendered
// from their SVG, the others kept from before), the names wrapped below; with a display it puts the image
// on a window of its own through SDL, as the program does.
// Printed: medians and 90th percentiles of both, and grid / floor.
// For instruction counts run under callgrind with --toggle-collect='*GridWheelNotch*' or '*FloorWheelNotch*'.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LibrsvgFloor.h"
#include "ProgramFolderCopy.h"
#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#if __has_include("data/cIconRow.h")
#include "data/cIconRow.h"
#endif
#include "model/cSVGItem.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/UiEngine.h"
#include "select/cvIconSelectView.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace fs = std::filesystem;
using ui_detail::Engine;
using ui_detail::FormAccess;

namespace {

// The grid's cells: 120 x 110 units, the thumbnail 64 units square at ((120 - 64) / 2, 2), the name in
// the box (0, 70, 120, 40) with a margin of 5, at font size 10.
constexpr double kCellW = 120, kCellH = 110, kThumb = 64, kThumbTop = 2, kNameTop = 70, kNameH = 40,
                 kNameMargin = 5, kFontSize = 10;
constexpr int kRowsPerNotch = 3;

// The ID and name of the grid's image at a row (the grid's list holds rows without drawings, or layers).
template <class View>
std::pair<int64_t, std::string> ImageAtRow(View& view, int row) {
    if constexpr (requires { view.RowAt(row); }) {
        const auto image = view.RowAt(row);
        return {image->ID.ToLong(), image->Name};
    } else {
        const auto icon = view.IconAtRow(row);
        return {icon->ID().ToLong(), icon->FriendlyName()};
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t lo = size_t(at);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

// The floor: the visible cells drawn with the libraries directly.
class Floor {
public:
    // svgs and names by grid row order; z the zoom, w x h the grid's pixels, cols the cells per row.
    Floor(std::vector<std::string> svgs, std::vector<std::string> names, std::string font, double z, int w, int h,
          int cols, int rows, bool display)
        : svgs_(std::move(svgs)), names_(std::move(names)), z_(z), w_(w), h_(h), cols_(cols), rows_(rows) {
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        font_ = pango_font_description_from_string(font.c_str());
        pango_font_description_set_size(font_, int(kFontSize * PANGO_SCALE));
        thumbPx_ = int(kThumb * z + 0.5);
        if (display) window_ = SDL_CreateWindow("floor", 0, 0, w, h, SDL_WINDOW_SHOWN);
    }
    ~Floor() {
        for (auto& [_, s] : thumbs_) cairo_surface_destroy(s);
        pango_font_description_free(font_);
        cairo_surface_destroy(image_);
        if (window_) SDL_DestroyWindow(window_);
    }

    // The page whose first grid row is `top`; thumbnails not kept from before are rendered.
    void Draw(int top) {
        // Thumbnails of rows more than a notch away from the view go.
        for (auto it = thumbs_.begin(); it != thumbs_.end();) {
            const int row = it->first / cols_;
            if (row < top - kRowsPerNotch || row > top + rows_ + kRowsPerNotch) {
                cairo_surface_destroy(it->second);
                it = thumbs_.erase(it);
            } else {
                ++it;
            }
        }
        cairo_t* cr = cairo_create(image_);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, z_, z_);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font_);
        pango_layout_set_width(layout, int((kCellW - 2 * kNameMargin) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        for (int r = 0; r <= rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                const size_t i = size_t(top + r) * size_t(cols_) + size_t(c);
                if (i >= svgs_.size()) break;
                const double x = c * kCellW, y = r * kCellH;
                cairo_surface_t* thumb = Thumb(int(i));
                if (thumb) {
                    // On whole pixels, unscaled: the thumbnail is made at the size it is shown.
                    cairo_save(cr);
                    cairo_identity_matrix(cr);
                    cairo_set_source_surface(cr, thumb, double(int((x + (kCellW - kThumb) / 2) * z_)),
                                             double(int((y + kThumbTop) * z_)));
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
                pango_layout_set_text(layout, names_[i].c_str(), -1);
                int tw, th;
                pango_layout_get_size(layout, &tw, &th);
                cairo_set_source_rgb(cr, 0, 0, 0);
                cairo_move_to(cr, x + kNameMargin, y + kNameTop + (kNameH - double(th) / PANGO_SCALE) / 2);
                pango_cairo_show_layout(cr, layout);
            }
        }
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_flush(image_);
        Present();
    }

private:
    cairo_surface_t* Thumb(int i) {
        if (auto it = thumbs_.find(i); it != thumbs_.end()) return it->second;
        const std::string& svg = svgs_[size_t(i)];
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, thumbPx_, thumbPx_);
        if (!DrawWithLibrsvg(svg.data(), svg.size(), s, thumbPx_)) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        thumbs_[i] = s;
        return s;
    }

    void Present() {
        if (!window_) return;
        SDL_Surface* dst = SDL_GetWindowSurface(window_);
        if (!dst || SDL_LockSurface(dst) != 0) return;
        const unsigned char* src = cairo_image_surface_get_data(image_);
        const int stride = cairo_image_surface_get_stride(image_);
        const int rows = std::min(h_, dst->h), bytes = std::min(w_, dst->w) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<unsigned char*>(dst->pixels) + y * dst->pitch, src + y * stride, size_t(bytes));
        SDL_UnlockSurface(dst);
        SDL_UpdateWindowSurface(window_);
    }

    std::vector<std::string> svgs_, names_;
    double z_;
    int w_, h_, cols_, rows_, thumbPx_ = 64;
    cairo_surface_t* image_ = nullptr;
    PangoFontDescription* font_ = nullptr;
    std::map<int, cairo_surface_t*> thumbs_;
    SDL_Window* window_ = nullptr;
};

struct Scene {
    std::string dir;
    std::unique_ptr<AppContext> app;
    cvIconSelectView* view = nullptr;
    FormWindow* form = nullptr;
    std::unique_ptr<Floor> floor;
    bool display = false;
    bool ok = false;

    Scene() {
        const char* headlessEnv = std::getenv("PV_HEADLESS");
        display = std::getenv("DISPLAY") && !(headlessEnv && std::string(headlessEnv) == "1");
        if (!display) headless::Enable(1920, 1080);
        dir = pvbench::CopyProgramFolder(PV_APP_DIR, "select");
        FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<AppContext>();
        app->Views().Register(SelectView, [this](cDesign& d, AppContext& a) {
            auto v = std::make_shared<cvIconSelectView>(d, a);
            view = v.get();
            return v;
        });
        if (!StartUp()) return;
        form = G().fMain->Form.get();
        if (!display) headless::Resize(*form, 1920, 1040);
        pv::View(SelectView).SwitchToView();
        view->txtSearch->Text("");
        view->btnSearch_Click();
        Settle();
        ok = view && List().ListCount() > 0;
        if (ok) BuildFloor();
    }
    ~Scene() {
        floor.reset();
        if (app && app->fMain && app->fMain->Form && app->fMain->Form->Loaded()) app->fMain->Form->Unload();
        app.reset();
        FileSystem::SetProgramFolderOverride("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    cwVListNew& List() { return *view->vlstIcons; }

    // Paints until nothing is left to paint.
    void Settle() {
        Engine& e = Engine::Get();
        if (!display) {
            headless::Capture(*form);
            return;
        }
        for (int guard = 0; guard < 1000; ++guard) {
            bool dirty = false;
            for (auto& f : e.Forms())
                if (!f->IsEmbedded() && f->Loaded() && f->Visible() && FormAccess::Dirty(*f)) dirty = true;
            if (!dirty) return;
            e.Iterate(true);
        }
    }

    void BuildFloor() {
        double x, y, w, h;
        List().Widget().AbsolutePixelRect(x, y, w, h);
        const double z = List().Widget().ZoomFactor();
        // The drawings by the grid's row order, straight from the library.
        std::map<int64_t, std::string> byID;
        auto rs = Cnn()->Query("Select ID, SVG From Images");
        for (int r = 0; r < rs->RecordCount(); ++r) {
            const Bytes svg = rs->ValueMatrix(r, 1).IsNull() ? Bytes() : rs->ValueMatrix(r, 1).ToBytes();
            byID[rs->ValueMatrix(r, 0).ToLong()] = std::string(svg.begin(), svg.end());
        }
        std::vector<std::string> svgs, names;
        for (int i = 0; i < List().ListCount(); ++i) {
            const auto [id, name] = ImageAtRow(*view, i);
            svgs.push_back(byID[id]);
            names.push_back(name);
        }
        floor = std::make_unique<Floor>(std::move(svgs), std::move(names), List().Widget().FontName(), z, int(w),
                                        int(h), List().ColsPerRow(), List().VisibleRows(), display);
    }

    int Rows() { return (List().ListCount() + List().ColsPerRow() - 1) / List().ColsPerRow(); }
    bool AtEnd() { return List().ScrollIndex() + kRowsPerNotch > Rows() - List().VisibleRows(); }
    void Top() {
        List().ScrollIndex(0);
        Settle();
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

} // namespace

// Outside the anonymous namespace and never inlined, so that callgrind can toggle on them by name.
// One notch of the wheel over the grid (down: towards the user) until the screen has settled.
__attribute__((noinline)) void GridWheelNotch(Scene& s, bool down) {
    double x, y, w, h;
    s.List().Widget().AbsolutePixelRect(x, y, w, h);
    ui_detail::FireWheel(s.List().Widget(), 0, down ? -1 : 1, down ? kRowsPerNotch : -kRowsPerNotch, x + w / 2,
                         y + h / 2);
    s.Settle();
}

__attribute__((noinline)) void FloorWheelNotch(Floor& f, int top) { f.Draw(top); }

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Report(benchmark::State& state, const char* what, const std::vector<double>& grid,
            const std::vector<double>& floor, const Scene& s) {
    const double gm = Percentile(grid, 0.5), g90 = Percentile(grid, 0.9), fm = Percentile(floor, 0.5),
                 f90 = Percentile(floor, 0.9);
    state.counters["grid_ms"] = gm;
    state.counters["grid_p90_ms"] = g90;
    state.counters["floor_ms"] = fm;
    state.counters["grid_over_floor"] = fm > 0 ? gm / fm : 0;
    state.SetLabel(std::string(what) + (s.display ? ", real window" : ", headless"));
    std::printf("wheel notch over the grid, %s (%s, %d icons, %d x %d cells a page): grid %.1f ms (p90 %.1f), "
                "floor %.1f ms (p90 %.1f): grid / floor = %.2f (medians of %zu paired notches; goal: grid <= 16 ms, "
                "p90 <= 20 ms)\n",
                what, s.display ? "real window under X" : "headless, nothing presented", s.view->vlstIcons->ListCount(),
                s.view->vlstIcons->ColsPerRow(), s.view->vlstIcons->VisibleRows() + 1, gm, g90, fm, f90,
                fm > 0 ? gm / fm : 0, grid.size());
}

void BM_WheelNotchNewRowsThroughTheLibrary(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("the start failed (is the program folder with its data built?)");
    std::vector<double> grid, floor;
    for (auto _ : state) {
        s.Top();
        s.floor->Draw(0);
        while (!s.AtEnd()) {
            const int top = s.List().ScrollIndex() + kRowsPerNotch;
            const auto t0 = Clock::now();
            GridWheelNotch(s, true);
            const auto t1 = Clock::now();
            FloorWheelNotch(*s.floor, top);
            const auto t2 = Clock::now();
            grid.push_back(Ms(t0, t1));
            floor.push_back(Ms(t1, t2));
        }
    }
    Report(state, "new rows through the whole library", grid, floor, s);
}
BENCHMARK(BM_WheelNotchNewRowsThroughTheLibrary)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WheelNotchCachedRows(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("the start failed (is the program folder with its data built?)");
    constexpr int kNotches = 200;
    std::vector<double> grid, floor;
    for (auto _ : state) {
        s.Top();
        // Both places drawn once before the timing.
        GridWheelNotch(s, true), GridWheelNotch(s, false);
        s.floor->Draw(kRowsPerNotch), s.floor->Draw(0);
        for (int i = 0; i < kNotches; ++i) {
            const bool down = i % 2 == 0;
            const auto t0 = Clock::now();
            GridWheelNotch(s, down);
            const auto t1 = Clock::now();
            FloorWheelNotch(*s.floor, down ? kRowsPerNotch : 0);
            const auto t2 = Clock::now();
            grid.push_back(Ms(t0, t1));
            floor.push_back(Ms(t1, t2));
        }
    }
    Report(state, "cached rows, down and up", grid, floor, s);
}
BENCHMARK(BM_WheelNotchCachedRows)->Unit(benchmark::kSecond)->Iterations(1);

void BM_WheelNotchBackAndForth(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("the start failed (is the program folder with its data built?)");
    constexpr int kNotches = 8;
    std::vector<double> fresh, seen, floorFresh;
    auto notch = [&](bool down, std::vector<double>& into, std::vector<double>* floor) {
        const int top = s.List().ScrollIndex() + (down ? kRowsPerNotch : -kRowsPerNotch);
        const auto t0 = Clock::now();
        GridWheelNotch(s, down);
        const auto t1 = Clock::now();
        into.push_back(Ms(t0, t1));
        if (!floor) return;
        FloorWheelNotch(*s.floor, top);
        floor->push_back(Ms(t1, Clock::now()));
    };
    for (auto _ : state) {
        s.Top();
        s.floor->Draw(0);
        while (!s.AtEnd()) {
            const int from = s.List().ScrollIndex();
            for (int i = 0; i < kNotches && !s.AtEnd(); ++i) notch(true, fresh, &floorFresh);
            const int steps = (s.List().ScrollIndex() - from) / kRowsPerNotch;
            for (int i = 0; i < steps; ++i) notch(false, seen, nullptr);
            for (int i = 0; i < steps; ++i) notch(true, seen, nullptr);
        }
    }
    const double fm = Percentile(fresh, 0.5), f90 = Percentile(fresh, 0.9), sm = Percentile(seen, 0.5),
                 s90 = Percentile(seen, 0.9), floorM = Percentile(floorFresh, 0.5);
    state.counters["new_rows_ms"] = fm;
    state.counters["seen_rows_ms"] = sm;
    state.SetLabel(s.display ? "real window" : "headless");
    std::printf("wheel notch over the grid, back and forth by %d notches (%s, %d icons, %d x %d cells a page): "
                "new rows %.1f ms (p90 %.1f, floor %.1f), rows seen a moment ago %.1f ms (p90 %.1f); "
                "medians of %zu and %zu notches\n",
                kNotches, s.display ? "real window under X" : "headless, nothing presented", s.List().ListCount(),
                s.List().ColsPerRow(), s.List().VisibleRows() + 1, fm, f90, floorM, sm, s90, fresh.size(), seen.size());
}
BENCHMARK(BM_WheelNotchBackAndForth)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

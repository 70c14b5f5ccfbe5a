// Importing the whole default icon library into a new main database, against the floor of drawing
// the same SVG files once with librsvg alone. Counters: icons_per_s of the import, floor_icons_per_s,
// and ratio = import time / floor time.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tools/shipdata/ShipData.h"

namespace {

const std::string Src = PV_SOURCE_DIR;
const std::string Package = Src + "/third_party/node_modules/@phosphor-icons/core";

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Parses and draws every library file once at 256 x 256, the size of the layer square.
int RenderAllWithLibrsvg() {
    auto catalog = shipdata::LoadIconCatalog(Package);
    cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    int n = 0;
    for (const auto& w : shipdata::LibraryStyles()) {
        std::string suffix = std::string(w.weight) == "regular" ? "" : std::string("-") + w.weight;
        for (const auto& icon : catalog.icons) {
            std::string svg = shipdata::ReadFile(Package + "/assets/" + w.weight + "/" + icon.name + suffix + ".svg");
            RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
            if (!h) continue;
            cairo_t* cr = cairo_create(srf);
            RsvgRectangle vp{0, 0, 256, 256};
            rsvg_handle_render_document(h, cr, &vp, nullptr);
            cairo_destroy(cr);
            g_object_unref(h);
            ++n;
        }
    }
    cairo_surface_destroy(srf);
    return n;
}

void BM_ImportLibrary(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("pv_bench_ship_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    shipdata::MainDbInput in;
    in.schemaFile = Src + "/data/schema/Pellavine.sql";
    in.resourcesDir = Src + "/resources";
    in.packageDir = Package;
    in.password = shipdata::RandomText(32);
    in.settingsJson = "{}";
    double importSeconds = 0, floorSeconds = 0;
    int images = 0, rendered = 0;
    for (auto _ : state) {
        std::string out = (dir / "Pellavine.db").string();
        std::filesystem::remove(out);
        auto t0 = std::chrono::steady_clock::now();
        images = shipdata::BuildMainDb(in, out).images;
        importSeconds += Seconds(t0);
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        rendered = RenderAllWithLibrsvg();
        floorSeconds += Seconds(t0);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    double iterations = static_cast<double>(state.iterations());
    state.counters["icons_per_s"] = images * iterations / importSeconds;
    state.counters["floor_icons_per_s"] = rendered * iterations / floorSeconds;
    state.counters["ratio"] = (importSeconds / images) / (floorSeconds / rendered);
    state.SetItemsProcessed(static_cast<int64_t>(images * iterations));
}
BENCHMARK(BM_ImportLibrary)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

// Importing 1,000 drawings of the shipped library (our 40 shapes and design elements, then the first
// 160 icons of each of the six weights) into a main database, against the floor of drawing the same files
// with librsvg alone at the layer size (read, parse, render 256 x 256). The import is timed from the first
// drawing to the commit (each file read, normalised and inserted); making the new, password-protected
// database before it (key derivation, schema) is timed apart. Paired rounds: each round imports, then
// draws; printed are the medians of both rates and import rate / librsvg rate. The import normalises the
// drawings on several threads; the floor draws on one.
// For instruction counts run under callgrind with --toggle-collect='*ImportDrawings*' or
// '*DrawWithLibrsvg*' (the normalising runs on other threads: add '*NormaliseImportedSvg*').
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "LibrsvgFloor.h"
#include "platform/core/OrderedWork.h"
#include "tools/shipdata/ShipData.h"

namespace {

const std::string Src = PV_SOURCE_DIR;
constexpr size_t IconsPerWeight = 160; // 6 x 160 + 40 of our own = 1,000 drawings

shipdata::MainDbInput Input() {
    shipdata::MainDbInput in;
    in.schemaFile = Src + "/data/schema/Pellavine.sql";
    in.resourcesDir = Src + "/resources";
    in.packageDir = Src + "/third_party/node_modules/@phosphor-icons/core";
    in.password = shipdata::RandomText(32);
    in.settingsJson = "{}";
    in.maxIconsPerWeight = IconsPerWeight;
    return in;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

// Outside the anonymous namespace and never inlined, so that callgrind can toggle on them by name.
__attribute__((noinline)) shipdata::LibraryStats ImportDrawings(const shipdata::MainDbInput& in, const std::string& out) {
    std::filesystem::remove(out);
    return shipdata::BuildMainDb(in, out);
}

__attribute__((noinline)) int DrawWithLibrsvg(const std::vector<shipdata::LibraryDrawing>& drawings) {
    return DrawEachWithLibrsvg(drawings.size(), [&](size_t i) { return shipdata::LibraryDrawingSource(drawings[i]); });
}

namespace {

void BM_ImportAgainstLibrsvgAlone(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("pv_bench_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "Pellavine.db").string();
    const shipdata::MainDbInput in = Input();
    const auto drawings = shipdata::LibraryDrawings(in, shipdata::LoadIconCatalog(in.packageDir));
    std::vector<double> importRates, floorRates, newDbSeconds;
    for (auto _ : state) {
        const shipdata::LibraryStats stats = ImportDrawings(in, out);
        const auto t0 = std::chrono::steady_clock::now();
        const int drawn = DrawWithLibrsvg(drawings);
        const double floorSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(stats.importSeconds);
        importRates.push_back(stats.images / stats.importSeconds);
        floorRates.push_back(drawn / floorSeconds);
        newDbSeconds.push_back(stats.seconds - stats.importSeconds);
    }
    std::filesystem::remove_all(dir);
    const double importRate = Median(importRates), floorRate = Median(floorRates);
    state.counters["import_per_s"] = importRate;
    state.counters["librsvg_per_s"] = floorRate;
    state.counters["ratio"] = importRate / floorRate;
    state.SetLabel(std::to_string(drawings.size()) + " drawings; ratio = import images/s / librsvg-alone images/s");
    std::printf("import %.0f images/s (normalised on up to %u threads), librsvg alone on the same %zu files %.0f "
                "images/s (one thread): import / librsvg = %.2f; the new database before the import %.0f ms (medians "
                "of %zu paired rounds)\n",
                importRate, pv::WorkerThreads(drawings.size()), drawings.size(), floorRate, importRate / floorRate,
                Median(newDbSeconds) * 1000, importRates.size());
}
BENCHMARK(BM_ImportAgainstLibrsvgAlone)->Unit(benchmark::kSecond)->Iterations(7)->UseManualTime();

} // namespace

// The selection view's SVG import: a folder of 1,000 drawings of the shipped library (our shapes and
// design elements, then the first icons of each weight) read, normalised and stored in one run, as the
// import dialog does it (modLibraryImport::ImportSvgFiles into a password-protected main database),
// against the floor of drawing the same files with librsvg alone (read the file, parse, render 256 x 256).
// Paired rounds: each round imports, then draws; printed are the medians of both rates (files per
// second) and import rate / librsvg rate. The import normalises the files on several threads; the floor
// draws on one. The shipped-library builder has a benchmark of its own
// (tools_import); this one times the dialog's path: files from disk, one recordset, one write.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "LibrsvgFloor.h"
#include "data/SchemaScripts.h"
#include "platform/core/OrderedWork.h"
#include "platform/db/SqliteConnection.h"
#include "platform/io/FileSystem.h"
#include "select/modLibraryImport.h"
#include "tools/shipdata/ShipData.h"

namespace {

const std::string Src = PV_SOURCE_DIR;
constexpr size_t Files = 1000;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Writes the first 1,000 drawings of the shipped library into the folder.
void WriteDrawings(const std::string& folder) {
    shipdata::MainDbInput in;
    in.schemaFile = Src + "/data/schema/Pellavine.sql";
    in.resourcesDir = Src + "/resources";
    in.packageDir = Src + "/third_party/node_modules/@phosphor-icons/core";
    in.maxIconsPerWeight = 160;
    const auto drawings = shipdata::LibraryDrawings(in, shipdata::LoadIconCatalog(in.packageDir));
    for (size_t i = 0; i < drawings.size() && i < Files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/icon%04zu.svg", i);
        std::ofstream(folder + name, std::ios::binary) << shipdata::LibraryDrawingSource(drawings[i]);
    }
}

} // namespace

// Outside the anonymous namespace and never inlined, so that callgrind can toggle on them by name.
__attribute__((noinline)) int ImportFolder(pv::SqliteConnection& cnn, const pv::DirectoryListing& files) {
    return pv::modLibraryImport::ImportSvgFiles(cnn, files, 1, 1, true, false);
}

__attribute__((noinline)) int DrawWithLibrsvg(const pv::DirectoryListing& files) {
    return DrawEachWithLibrsvg(files.Count(), [&](size_t i) { return pv::FileSystem::ReadAllBytes(files.FullPath(i)); });
}

namespace {

void BM_SvgFolderImportAgainstLibrsvgAlone(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("pv_bench_svg_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "drawings");
    WriteDrawings((dir / "drawings").string());
    const pv::DirectoryListing files = pv::FileSystem::ListFiles((dir / "drawings").string(),
                                                                 pv::modLibraryImport::SvgFilePatterns);
    auto cnn = pv::SqliteConnection::Create();
    pv::schema::CreateMainDatabase(*cnn, (dir / "Pellavine.db").string(), "a password of the benchmark");
    cnn->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Bench')");
    cnn->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Bench')");
    std::vector<double> importRates, floorRates;
    for (auto _ : state) {
        cnn->ExecuteSql("Delete From Images");
        const auto t0 = std::chrono::steady_clock::now();
        const int stored = ImportFolder(*cnn, files);
        const auto t1 = std::chrono::steady_clock::now();
        const int drawn = DrawWithLibrsvg(files);
        const auto t2 = std::chrono::steady_clock::now();
        const double importSeconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(importSeconds);
        importRates.push_back(stored / importSeconds);
        floorRates.push_back(drawn / std::chrono::duration<double>(t2 - t1).count());
    }
    cnn->CloseDB();
    std::filesystem::remove_all(dir);
    const double importRate = Median(importRates), floorRate = Median(floorRates);
    state.counters["import_per_s"] = importRate;
    state.counters["librsvg_per_s"] = floorRate;
    state.counters["ratio"] = importRate / floorRate;
    state.SetLabel(std::to_string(files.Count()) + " files; ratio = import files/s / librsvg-alone files/s");
    std::printf("import %.0f files/s (normalised on up to %u threads), librsvg alone on the same %zu files %.0f "
                "files/s (one thread): import / librsvg = %.2f (medians of %zu paired rounds)\n",
                importRate, pv::WorkerThreads(files.Count()), files.Count(), floorRate, importRate / floorRate,
                importRates.size());
}
BENCHMARK(BM_SvgFolderImportAgainstLibrsvgAlone)->Unit(benchmark::kSecond)->Iterations(5)->UseManualTime();

} // namespace

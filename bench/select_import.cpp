// The selection view's SVG import: a folder of 1,000 drawings of the shipped library (our shapes and
// design elements, then the first icons of each weight) read, normalised and stored in one run, as the
// import dialog does it (modLibraryImport::ImportSvgFiles into a password-protected main database, the
// drawings normalised by as many drawing worker processes as threads, started for the run as the dialog
// starts them), against the floor of drawing the same files with librsvg alone (read the file, parse,
// render 256 x 256) on the same number of threads: one, and as many as the machine has processors; with the
// workers started for each run (a dialog's first import), and with the workers of the runs before (a further
// import of the same dialog). Paired rounds: each round imports, then draws; printed per thread count are the
// medians of both rates (files per second) and import rate / librsvg rate, which compares the work per
// processor like for like; beside it the same ratio by the processor time the two take per file, the workers'
// included (less moved by other work on the machine), and what starting a worker costs: a run of one small
// drawing on a new worker against the same on it once started.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibrsvgFloor.h"
#include "data/SchemaScripts.h"
#include "platform/core/OrderedWork.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "select/DrawingWorkers.h"
#include "select/modLibraryImport.h"
#include "tools/shipdata/ShipData.h"

namespace {

const std::string Src = PV_SOURCE_DIR;
constexpr size_t Files = 1000;

// Processor time of the process so far (all its threads) and of the running workers, in seconds.
double ProcessorSeconds(const pv::DrawingWorkers* workers) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    double seconds = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    for (pid_t pid : workers ? workers->Processes() : std::vector<pid_t>{}) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        // utime and stime are the 14th and 15th fields (the name in field 2 holds no blank here).
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i >= 14) seconds += std::stod(field) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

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

// A digest of the stored rows (name, drawing, zoom and offsets, by ID), to see that a change of the import
// stores the same rows.
size_t StoredRowsDigest(pv::SqliteConnection& cnn) {
    auto rs = cnn.Query("Select Name, SVG, Zoom, OffsetX, OffsetY From Images Order By ID");
    std::string all;
    for (int row = 0; row < rs->RecordCount(); ++row)
        for (int col = 0; col < 5; ++col) {
            const pv::Variant v = rs->ValueMatrix(row, col);
            if (v.IsBytes()) {
                const pv::Bytes b = v.ToBytes();
                all.append(b.begin(), b.end());
            } else {
                all += v.IsNull() ? "<null>" : v.ToString();
            }
            all += '|';
        }
    return std::hash<std::string>{}(all);
}

} // namespace

int ImportFolder(pv::SqliteConnection& cnn, const pv::DirectoryListing& files, pv::DrawingWorkers& workers) {
    return pv::modLibraryImport::ImportSvgFiles(cnn, files, 1, 1, true, false, workers);
}

// Seconds to draw one small drawing on the workers.
double DrawOne(pv::DrawingWorkers& workers) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8'><rect width='4' height='4'/></svg>";
    const auto t0 = std::chrono::steady_clock::now();
    workers.Run(
        1, [&](size_t) { return pv::DrawingWorkers::Job{pv::Bytes(svg.begin(), svg.end()), nullptr, {}, true, false}; },
        [](size_t, pv::DrawingWorkers::Result&) {});
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int DrawWithLibrsvg(const std::vector<std::string>& paths, unsigned threads) {
    return DrawEachWithLibrsvg(
        paths.size(),
        [&](size_t i) {
            std::ifstream in(paths[i], std::ios::binary | std::ios::ate);
            std::string svg(size_t(in.tellg()), '\0');
            in.seekg(0);
            in.read(svg.data(), std::streamsize(svg.size()));
            return svg;
        },
        threads);
}

namespace {

void BM_SvgFolderImportAgainstLibrsvgAlone(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("pv_bench_svg_import_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "drawings");
    WriteDrawings((dir / "drawings").string());
    const pv::DirectoryListing files = pv::FileSystem::ListFiles((dir / "drawings").string(),
                                                                 pv::modLibraryImport::SvgFilePatterns);
    std::vector<std::string> paths;
    for (const auto& f : std::filesystem::directory_iterator(dir / "drawings")) paths.push_back(f.path().string());
    const unsigned threads = unsigned(state.range(0)) ? unsigned(state.range(0)) : pv::WorkerThreads(files.Count());
    auto cnn = pv::SqliteConnection::Create();
    pv::schema::CreateMainDatabase(*cnn, (dir / "Pellavine.db").string(), "a password of the benchmark");
    cnn->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Bench')");
    cnn->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Bench')");
    // Warm: the workers of the runs before draw on, as in a second import of one dialog's session.
    const bool warm = state.range(1) != 0;
    auto kept = std::make_unique<pv::DrawingWorkers>(PV_DRAWING_WORKER, threads, pv::DrawingWorkers::Limits{});
    if (warm) DrawOne(*kept);
    std::vector<double> importRates, floorRates, cpuRatios, starts;
    size_t digest = 0;
    for (auto _ : state) {
        cnn->ExecuteSql("Delete From Images");
        auto fresh = warm ? nullptr : std::make_unique<pv::DrawingWorkers>(PV_DRAWING_WORKER, threads, pv::DrawingWorkers::Limits{});
        const auto workers = [&] { return warm ? kept.get() : fresh.get(); };
        const double c0 = ProcessorSeconds(workers());
        const auto t0 = std::chrono::steady_clock::now();
        const int stored = ImportFolder(*cnn, files, *workers());
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = ProcessorSeconds(workers());
        fresh.reset();
        const double c1AfterEnd = ProcessorSeconds(workers());
        const int drawn = DrawWithLibrsvg(paths, threads);
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = ProcessorSeconds(workers());
        cpuRatios.push_back((c2 - c1AfterEnd) / drawn / ((c1 - c0) / stored));
        const double importSeconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(importSeconds);
        importRates.push_back(stored / importSeconds);
        floorRates.push_back(drawn / std::chrono::duration<double>(t2 - t1).count());
        if (!digest) digest = StoredRowsDigest(*cnn);
        pv::DrawingWorkers one(PV_DRAWING_WORKER, 1, {});
        const double first = DrawOne(one), second = DrawOne(one);
        starts.push_back(first - second);
    }
    cnn->CloseDB();
    std::filesystem::remove_all(dir);
    const double importRate = Median(importRates), floorRate = Median(floorRates);
    state.counters["import_per_s"] = importRate;
    state.counters["librsvg_per_s"] = floorRate;
    state.counters["ratio"] = importRate / floorRate;
    state.counters["threads"] = threads;
    state.SetLabel(std::to_string(files.Count()) + " files on " + std::to_string(threads) + " threads each" +
                   (warm ? ", workers running" : "") + "; ratio = import files/s / librsvg-alone files/s");
    state.counters["processor_time_ratio"] = Median(cpuRatios);
    state.counters["worker_start_ms"] = Median(starts) * 1000;
    std::printf("%u thread%s%s: import %.0f files/s, librsvg alone on the same %zu files on as many threads %.0f "
                "files/s: import / librsvg = %.2f; by processor time per file %.2f (medians of %zu paired rounds); "
                "a worker starts in %.0f ms, %.2f ms a file of this run; stored rows %016zx\n",
                threads, threads == 1 ? "" : "s", warm ? " (workers running)" : "", importRate, files.Count(), floorRate,
                importRate / floorRate,
                Median(cpuRatios), importRates.size(), Median(starts) * 1000,
                Median(starts) * 1000 * threads / double(files.Count()), digest);
}
// 1 thread, then 0 = as many as the machine has processors; workers started for each run, then running.
BENCHMARK(BM_SvgFolderImportAgainstLibrsvgAlone)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(7)
    ->UseManualTime();

} // namespace

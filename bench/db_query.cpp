// Query and materialise 10,000 Images rows with SVG blobs; the counter ratio_vs_cli compares one query
// with the same SELECT through the sqlcipher command-line tool on the same file (process start included).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

// Passed to posix_spawnp so that the tool inherits this process's environment.
extern char** environ;

namespace {

constexpr int kRows = 10000;

// Builds the database on the first call and returns the same path afterwards, so both benchmarks
// read one file. The process ID in the directory name keeps runs at the same time apart.
std::string Fixture() {
    static std::string path = [] {
        auto dir = std::filesystem::temp_directory_path() / ("pv_bench_db_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::string p = (dir / "images.db").string();
        std::filesystem::remove(p);
        auto c = pv::SqliteConnection::Create();
        c->CreateNewDB(p);
        c->ExecuteSql("CREATE TABLE Images (ID INTEGER PRIMARY KEY, Name TEXT, SVG BLOB, Styles_ID INTEGER, "
                      "Themes_ID INTEGER, Overlay INTEGER DEFAULT 0, Zoom REAL DEFAULT 100, OffsetX REAL DEFAULT 0, "
                      "OffsetY REAL DEFAULT 0, Custom INTEGER DEFAULT 0, Synonyms TEXT)");
        // One transaction around all the inserts; without it SQLite would commit each of the
        // 10,000 rows separately and the fixture would take far longer to build.
        c->BeginTrans();
        for (int i = 0; i < kRows; ++i) {
            std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><path d=\"";
            // Sixty short segments per drawing, with a start point that depends on row and
            // segment: row 1, segment 20 gives (7 + 260) % 256 = 11 and 20 * 4 = 80, so "M11 80
            // L20 30 ".
            for (int k = 0; k < 60; ++k) {
                svg += 'M';
                svg += std::to_string((i * 7 + k * 13) % 256);
                svg += ' ';
                svg += std::to_string(k * 4);
                svg += " L20 30 ";
            }
            svg += "\"/></svg>";
            // The remainders spread the rows over 7 styles, 40 themes and 13 tags. Row 50 gets
            // style 2, theme 11 and "tag11".
            pv::Variant params[] = {pv::Variant("Icon " + std::to_string(i)), pv::Variant(pv::Bytes(svg.begin(), svg.end())),
                                    pv::Variant(i % 7 + 1), pv::Variant(i % 40 + 1), pv::Variant("tag" + std::to_string(i % 13))};
            c->ExecuteSql("INSERT INTO Images (Name, SVG, Styles_ID, Themes_ID, Synonyms) VALUES (?,?,?,?,?)", params);
        }
        c->CommitTrans();
        return p;
    }();
    return path;
}

// Median wall time of the command-line tool running the same SELECT; 0 when the tool is missing.
double CliSeconds(const std::string& path) {
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The tool still formats and writes each row, but to /dev/null, so no terminal or pipe
        // slows it down.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        // Copies, because argv takes pointers to non-const characters.
        std::string db = path, sql = "SELECT * FROM Images;";
        char arg0[] = "sqlcipher", arg1[] = "-batch";
        char* argv[] = {arg0, arg1, db.data(), sql.data(), nullptr};
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid;
        // The result is an error number, not -1 with errno. The file actions are released before
        // it is checked, so the early return leaks nothing.
        int rc = posix_spawnp(&pid, "sqlcipher", &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return 0;
        int status = 0;
        waitpid(pid, &status, 0);
        // A tool that started but failed also gives 0, so a failed run never enters the median.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
        runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    // With five sorted runs this is index 2, the middle one, so a slow first start with a cold
    // cache doesn't shift the result.
    return runs[runs.size() / 2];
}

void BM_QueryImages(benchmark::State& state) {
    std::string path = Fixture();
    double cli = CliSeconds(path);
    auto c = pv::SqliteConnection::Create();
    if (!c->OpenDB(path)) {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    // Time is also summed by hand because the ratio needs the mean seconds per query inside this
    // function: 0.5 s over 10 queries gives 0.05.
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto rs = c->Query("Select * From Images");
        benchmark::DoNotOptimize(rs->RecordCount());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    state.counters["rows"] = kRows;
    state.counters["cli_ms"] = cli * 1000;
    // Without a usable tool time the ratio is left out instead of dividing by zero; cli_ms then
    // shows 0.
    if (cli > 0 && n > 0) state.counters["ratio_vs_cli"] = (total / n) / cli;
}
BENCHMARK(BM_QueryImages)->Unit(benchmark::kMillisecond);

void BM_ContentRoundTrip(benchmark::State& state) {
    auto c = pv::SqliteConnection::Create();
    if (!c->OpenDB(Fixture())) {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    // Queried once outside the loop, so only taking the content out and loading it into a new
    // recordset is timed.
    auto rs = c->Query("Select * From Images");
    for (auto _ : state) {
        auto copy = pv::NewRecordset();
        copy->Content(rs->Content());
        benchmark::DoNotOptimize(copy->RecordCount());
    }
}
BENCHMARK(BM_ContentRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

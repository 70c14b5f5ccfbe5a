// Start-up to the first painted main window on the program folder of this build with its full default
// library, against the same start with an empty library (the floor: a copy of the folder whose main
// database has no images). Reported: both absolute times and their ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/AppView.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/ImageList.h"
#include "platform/io/FileSystem.h"
#include "platform/script/ScriptHost.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// The run's context, as the program's main() holds it.
std::unique_ptr<AppContext>& App() {
    static std::unique_ptr<AppContext> app;
    return app;
}

void Reset() {
    if (auto& app = App()) {
        auto& f = app->fMain;
        if (f && f->Form && f->Form->Loaded()) f->Form->Unload();
        app.reset();
    }
    CairoEngine::Instance().ImageList()->Clear();
}

// Seconds from the start to the first painted main window.
double StartOnce(const std::string& folder) {
    Reset();
    FileSystem::SetProgramFolderOverride(folder);
    App() = std::make_unique<AppContext>();
    auto t0 = std::chrono::steady_clock::now();
    if (!StartUp()) return -1;
    headless::Capture(*G().fMain->Form);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return s;
}

// A copy of the program folder whose main database holds no images.
std::string EmptyLibraryFolder() {
    static std::string dir;
    if (!dir.empty()) return dir;
    const std::string app = PV_APP_DIR;
    dir = fs::temp_directory_path() / ("pv bench empty " + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir + "/Database");
    fs::copy(app + "/Dat", dir + "/Dat", fs::copy_options::recursive);
    fs::create_directory_symlink(app + "/Bin", dir + "/Bin");
    fs::create_directory_symlink(app + "/DocAndImages", dir + "/DocAndImages");
    fs::copy_file(app + "/Database/Resources.db", dir + "/Database/Resources.db");
    fs::copy_file(app + "/Database/Pellavine.db", dir + "/Database/Pellavine.db");
    if (StartOnce(dir) >= 0) {
        Cnn()->ExecuteSql("Delete From Images");
        Cnn()->ExecuteSql("Vacuum");
    }
    Reset();
    return dir;
}

void Run(benchmark::State& state, bool empty) {
    headless::Enable(1920, 1080);
    const std::string folder = empty ? EmptyLibraryFolder() : std::string(PV_APP_DIR);
    for (auto _ : state) {
        double s = StartOnce(folder);
        if (s < 0) {
            state.SkipWithError("the start failed (is the program folder with its data built?)");
            break;
        }
        state.SetIterationTime(s);
    }
    Reset();
}

void BM_StartUpFullLibrary(benchmark::State& state) { Run(state, false); }
void BM_StartUpEmptyLibraryFloor(benchmark::State& state) { Run(state, true); }

// Ratio of the two medians, reported as a counter of its own.
void BM_StartUpRatioFullOverEmpty(benchmark::State& state) {
    headless::Enable(1920, 1080);
    const std::string empty = EmptyLibraryFolder();
    double full = 0, floor = 0;
    int n = 0;
    for (auto _ : state) {
        double f = StartOnce(PV_APP_DIR), e = StartOnce(empty);
        if (f < 0 || e < 0) {
            state.SkipWithError("the start failed");
            break;
        }
        full += f, floor += e, ++n;
        state.SetIterationTime(f);
    }
    if (n) {
        state.counters["full_s"] = full / n;
        state.counters["empty_s"] = floor / n;
        state.counters["ratio"] = full / floor;
    }
    Reset();
}

} // namespace

BENCHMARK(BM_StartUpFullLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpEmptyLibraryFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpRatioFullOverEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

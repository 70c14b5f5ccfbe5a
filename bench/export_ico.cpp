// The ICO of the default sizes from a 256 px picture. BM_IcoWriter times the writer in-process
// (scaling, bitmaps, PNG, file). BM_IcoProcessVsIcotool compares process with process: our writer
// started on the 256 px PNG against icotool assembling the same eight PNGs (each of its entries
// already scaled); ratio_vs_icotool = ours / icotool, medians of several runs. ours_start_ms is our
// process doing nothing (loading the platform library), so ours_ms - ours_start_ms is the work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "export/cIcoResWriter.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

extern char** environ;

namespace {

const std::string kSizes = "16,20,24,32,40,48,64,256";

std::string Folder() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("pv_bench_ico_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// A design-like picture: a filled rounded square, a ring and a half-transparent band.
std::shared_ptr<pv::DrawingSurface> Picture() {
    auto s = pv::DrawingSurface::NewImage(256, 256);
    auto cc = s->NewContext();
    cc->RoundedRectangle(24, 24, 208, 208, 40);
    cc->SetSourceColour(0xC08020, 1.0);
    cc->Fill();
    cc->Arc(128, 128, 60, 0, 6.283185307179586);
    cc->SetLineWidth(18);
    cc->SetSourceColour(0xFFFFFF, 1.0);
    cc->Stroke();
    cc->Rectangle(0, 110, 256, 36);
    cc->SetSourceColour(0x2020E0, 0.5);
    cc->Fill();
    return s;
}

// Median wall time of a process; 0 when it cannot be started or ends with another exit code.
double ProcessSeconds(const std::vector<std::string>& args, int runs = 15, int exitCode = 0) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid;
        int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return 0;
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != exitCode) return 0;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_IcoWriter(benchmark::State& state) {
    auto picture = Picture();
    pv::cIcoResWriter writer;
    const auto sizes = pv::Split(kSizes, ",");
    const std::string out = Folder() + "/inprocess.ico";
    for (auto _ : state) writer.SaveSurfaceToAlphaIco(*picture, out, sizes);
    state.SetLabel("in-process: 256 px surface -> 8-size ICO file");
}
BENCHMARK(BM_IcoWriter)->Unit(benchmark::kMillisecond);

void BM_IcoProcessVsIcotool(benchmark::State& state) {
    const std::string dir = Folder();
    auto picture = Picture();
    picture->WritePngFile(dir + "/source.png");
    // The same eight pictures as PNG files: our own icon's entries, taken apart by icotool.
    pv::cIcoResWriter().SaveSurfaceToAlphaIco(*picture, dir + "/ours.ico", pv::Split(kSizes, ","));
    std::vector<std::string> icotool = {"icotool", "-c", "-o", dir + "/icotool.ico"};
    for (const auto& s : pv::Split(kSizes, ",")) {
        std::string png = dir + "/entry" + s + ".png";
        std::vector<std::string> extract = {"icotool", "-x", "--width=" + s, "-o", png, dir + "/ours.ico"};
        if (ProcessSeconds(extract, 1) == 0) {
            state.SkipWithError("icotool is missing (scripts/setup installs icoutils)");
            return;
        }
        icotool.push_back(s == "256" ? "--raw=" + png : png);
    }
    const std::vector<std::string> ours = {PV_ICO_HELPER, dir + "/source.png", dir + "/helper.ico", kSizes};
    double oursSeconds = 0, icotoolSeconds = 0, startSeconds = 0;
    for (auto _ : state) {
        oursSeconds = ProcessSeconds(ours);
        icotoolSeconds = ProcessSeconds(icotool);
        startSeconds = ProcessSeconds({PV_ICO_HELPER}, 15, 2); // the usage message only
    }
    std::filesystem::remove_all(dir);
    if (oursSeconds == 0 || icotoolSeconds == 0) {
        state.SkipWithError("a process failed");
        return;
    }
    state.counters["ours_ms"] = oursSeconds * 1000;
    state.counters["ours_start_ms"] = startSeconds * 1000;
    state.counters["icotool_ms"] = icotoolSeconds * 1000;
    state.counters["ratio_vs_icotool"] = oursSeconds / icotoolSeconds;
    state.SetLabel("process vs process: ours from the 256 px PNG, icotool -c from the 8 PNGs");
}
BENCHMARK(BM_IcoProcessVsIcotool)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

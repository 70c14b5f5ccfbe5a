// Rendering a 9-layer icon with a warm document cache at 16..512 px, and PNG encoding at 256 and
// 512 px. References on the same machine and file: the rsvg-convert program (a whole process: parse,
// render and PNG write) and Cairo's own PNG writer. The ratios are printed after the run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

extern char** environ;

namespace {

const int Sizes[] = {16, 32, 48, 256, 512};

std::string IconSvg() {
    // Nine layers, each a group with its own transform, as a design's layers are stacked.
    std::string s = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)~"
                    R"~(<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">)~"
                    R"~(<stop offset="0" stop-color="#3366cc"/><stop offset="1" stop-color="#99ccff"/></linearGradient>)~"
                    R"~(<radialGradient id="r"><stop offset="0" stop-color="#fff" stop-opacity=".8"/>)~"
                    R"~(<stop offset="1" stop-color="#fff" stop-opacity="0"/></radialGradient></defs>)~";
    s += R"~(<g><rect x="8" y="8" width="240" height="240" rx="40" fill="url(#g)"/></g>)~";
    s += R"~(<g opacity=".6"><circle cx="128" cy="100" r="90" fill="url(#r)"/></g>)~";
    s += R"~(<g transform="translate(4,6)"><path d="M64 180 C 64 100 192 100 192 180 Z" fill="#000" opacity=".3"/></g>)~";
    s += R"~(<g><path d="M64 176 C 64 96 192 96 192 176 Z" fill="#fc0" stroke="#963" stroke-width="6"/></g>)~";
    s += R"~(<g><ellipse cx="100" cy="140" rx="12" ry="18" fill="#333"/><ellipse cx="156" cy="140" rx="12" ry="18" fill="#333"/></g>)~";
    s += R"~(<g><path d="M96 196 Q 128 220 160 196" fill="none" stroke="#333" stroke-width="8" stroke-linecap="round"/></g>)~";
    s += R"~(<g transform="rotate(20 128 128)"><rect x="40" y="30" width="60" height="14" rx="7" fill="#f66"/></g>)~";
    s += R"~(<g><path d="M200 40 l10 20 l22 3 l-16 15 l4 22 l-20 -10 l-20 10 l4 -22 l-16 -15 l22 -3 z" fill="#ff5"/></g>)~";
    s += R"~(<g clip-path="url(#c)"><clipPath id="c"><circle cx="128" cy="128" r="110"/></clipPath>)~"
         R"~(<rect width="256" height="30" y="226" fill="#036"/></g>)~";
    s += "</svg>";
    return s;
}

const std::string& IconFile() {
    static std::string path = [] {
        auto p = std::filesystem::temp_directory_path() / ("pv_bench_icon_" + std::to_string(::getpid()) + ".svg");
        std::ofstream(p) << IconSvg();
        return p.string();
    }();
    return path;
}

std::shared_ptr<pv::DrawingSurface> RenderIcon(int size) {
    static pv::SvgRenderer r;
    r.ParseSvg(IconSvg()); // cache hit after the first run
    auto s = pv::DrawingSurface::NewImage(size, size);
    auto cc = s->NewContext();
    r.RenderSvg(*cc, 0, 0, size, size);
    s->Flush();
    return s;
}

void BM_OursRenderWarm(benchmark::State& st) {
    int size = int(st.range(0));
    RenderIcon(size);
    for (auto _ : st)
        benchmark::DoNotOptimize(RenderIcon(size));
}

void BM_OursRenderAndPng(benchmark::State& st) {
    int size = int(st.range(0));
    for (auto _ : st)
        benchmark::DoNotOptimize(RenderIcon(size)->EncodePng());
}

void BM_RsvgConvert(benchmark::State& st) {
    std::string size = std::to_string(st.range(0));
    std::string out = IconFile() + "." + size + ".png";
    const char* argv[] = {"rsvg-convert", "-w", size.c_str(), "-h", size.c_str(), "-o", out.c_str(),
                          IconFile().c_str(), nullptr};
    for (auto _ : st) {
        pid_t pid;
        if (posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            st.SkipWithError("rsvg-convert not found");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::remove(out.c_str());
}

void BM_OursPng(benchmark::State& st) {
    auto s = RenderIcon(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(s->EncodePng());
}

void BM_CairoPng(benchmark::State& st) {
    auto s = RenderIcon(int(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(s->EncodePngCairo());
}

void SizesArgs(benchmark::internal::Benchmark* b) {
    for (int s : Sizes)
        b->Arg(s);
}

BENCHMARK(BM_OursRenderWarm)->Apply(SizesArgs);
BENCHMARK(BM_OursRenderAndPng)->Apply(SizesArgs);
BENCHMARK(BM_RsvgConvert)->Apply(SizesArgs);
BENCHMARK(BM_OursPng)->Arg(256)->Arg(512);
BENCHMARK(BM_CairoPng)->Arg(256)->Arg(512);

// Keeps the mean real time per iteration of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times; // name -> ns
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() * ToNs(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    static double ToNs(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
    double Get(const std::string& n) const {
        auto it = times.find(n);
        return it == times.end() ? 0 : it->second;
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nRatios (ours / reference; below 1 means faster)\n");
    for (int s : Sizes) {
        std::string n = std::to_string(s);
        double rsvg = rep.Get("BM_RsvgConvert/" + n);
        double warm = rep.Get("BM_OursRenderWarm/" + n), full = rep.Get("BM_OursRenderAndPng/" + n);
        if (rsvg > 0)
            std::printf("  %3d px  render (warm cache) / rsvg-convert: %.3f   render + PNG / rsvg-convert: %.3f\n", s,
                        warm / rsvg, full / rsvg);
    }
    for (int s : {256, 512}) {
        std::string n = std::to_string(s);
        double cairo = rep.Get("BM_CairoPng/" + n), ours = rep.Get("BM_OursPng/" + n);
        if (cairo > 0)
            std::printf("  %3d px  PNG encode / Cairo's PNG writer: %.3f\n", s, ours / cairo);
    }
    std::remove(IconFile().c_str());
    benchmark::Shutdown();
    return 0;
}

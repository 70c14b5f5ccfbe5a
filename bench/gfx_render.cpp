// Rendering a 9-layer icon at 16..512 px, like with like:
// - in-process: our renderer with a warm document cache against librsvg drawing from a handle it keeps
//   (both render only), and our parse + render + PNG encode against librsvg parse + render + Cairo's PNG
//   writer;
// - a process against a process: this program started to render the file into a PNG through our
//   platform (--render-png) against the rsvg-convert program doing the same;
// - PNG encoding at 256 and 512 px against Cairo's own PNG writer.
// Each side is timed by the processor time it takes (a process by its own), the median of five
// repetitions, which a busy machine disturbs least. The ratios are printed after the run.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

// librsvg drawing from the handle it keeps, as our renderer draws from its cached document.
void BM_LibrsvgRenderWarm(benchmark::State& st) {
    const int size = int(st.range(0));
    const std::string svg = IconSvg();
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
    for (auto _ : st) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(s);
        RsvgRectangle vp{0, 0, double(size), double(size)};
        rsvg_handle_render_document(h, cr, &vp, nullptr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(s);
        cairo_surface_destroy(s);
    }
    g_object_unref(h);
}

cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// librsvg parsing and drawing, then Cairo's PNG writer: the in-process counterpart of our render + PNG.
void BM_LibrsvgParseRenderAndPng(benchmark::State& st) {
    const int size = int(st.range(0));
    const std::string svg = IconSvg();
    for (auto _ : st) {
        RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(s);
        RsvgRectangle vp{0, 0, double(size), double(size)};
        rsvg_handle_render_document(h, cr, &vp, nullptr);
        cairo_destroy(cr);
        cairo_surface_write_to_png_stream(s, Discard, nullptr);
        cairo_surface_destroy(s);
        g_object_unref(h);
    }
}

// Our parse + render + PNG encode, from a cold document cache.
void BM_OursParseRenderAndPng(benchmark::State& st) {
    const int size = int(st.range(0));
    for (auto _ : st) {
        pv::SvgRenderer::ClearCache();
        benchmark::DoNotOptimize(RenderIcon(size)->EncodePng());
    }
}

// Runs the program to its end; the processor time it took (user + system), or -1 when it failed.
double RunProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

std::string& SelfPath() {
    static std::string path;
    return path;
}

// This program started to read the file, render it through our platform and write the PNG.
void BM_OursProcess(benchmark::State& st) {
    std::string size = std::to_string(st.range(0));
    std::string out = IconFile() + ".ours." + size + ".png";
    for (auto _ : st) {
        const double cpu = RunProcess({SelfPath(), "--render-png", IconFile(), size, out});
        if (cpu < 0) {
            st.SkipWithError("the render process failed");
            break;
        }
        st.SetIterationTime(cpu);
    }
    std::remove(out.c_str());
}

void BM_RsvgConvert(benchmark::State& st) {
    std::string size = std::to_string(st.range(0));
    std::string out = IconFile() + "." + size + ".png";
    for (auto _ : st) {
        const double cpu = RunProcess({"rsvg-convert", "-w", size, "-h", size, "-o", out, IconFile()});
        if (cpu < 0) {
            st.SkipWithError("rsvg-convert not found or failed");
            break;
        }
        st.SetIterationTime(cpu);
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
    b->Repetitions(5)->ReportAggregatesOnly();
}

BENCHMARK(BM_OursRenderWarm)->Apply(SizesArgs);
BENCHMARK(BM_LibrsvgRenderWarm)->Apply(SizesArgs);
BENCHMARK(BM_OursParseRenderAndPng)->Apply(SizesArgs);
BENCHMARK(BM_LibrsvgParseRenderAndPng)->Apply(SizesArgs);
BENCHMARK(BM_OursProcess)->Apply(SizesArgs)->UseManualTime()->Iterations(10);
BENCHMARK(BM_RsvgConvert)->Apply(SizesArgs)->UseManualTime()->Iterations(10);
BENCHMARK(BM_OursPng)->Arg(256)->Arg(512)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_CairoPng)->Arg(256)->Arg(512)->Repetitions(5)->ReportAggregatesOnly();

// Keeps the median times per iteration of every benchmark for the ratio table: processor time of the in-process
// runs, and the manual time (the child's processor time) of the process runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> times; // name -> (processor, real or manual) ns
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name + "/" + r.run_name.args] = {r.GetAdjustedCPUTime() * ToNs(r.time_unit),
                                             r.GetAdjustedRealTime() * ToNs(r.time_unit)};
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
    double Cpu(const std::string& n) const {
        auto it = times.find(n);
        return it == times.end() ? 0 : it->second.first;
    }
    double Manual(const std::string& n) const {
        auto it = times.find(n);
        return it == times.end() ? 0 : it->second.second;
    }
};

} // namespace

// The process measured by BM_OursProcess: --render-png <svg file> <size> <png file>.
int RenderPngProcess(char** argv) {
    try {
        std::ifstream in(argv[0], std::ios::binary);
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int size = std::stoi(argv[1]);
        pv::SvgRenderer r;
        r.ParseSvg(svg);
        auto s = pv::DrawingSurface::NewImage(size, size);
        r.RenderSvg(*s->NewContext(), 0, 0, size, size);
        s->WritePngFile(argv[2]);
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--render-png") return RenderPngProcess(argv + 2);
    SelfPath() = argv[0];
    // Surfaces come from the heap, and the heap is not given back, for every benchmark alike: glibc's
    // moving thresholds would otherwise hand one benchmark fresh pages for every surface and the next
    // one reused memory.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nRatios of processor time (ours / reference; below 1 means faster)\n");
    for (int s : Sizes) {
        std::string n = std::to_string(s);
        auto ratio = [&](const char* ours, const char* ref, bool processes = false) {
            const std::string a = std::string(ours) + "/" + n, b = std::string(ref) + "/" + n;
            const double x = processes ? rep.Manual(a) : rep.Cpu(a), y = processes ? rep.Manual(b) : rep.Cpu(b);
            return x > 0 && y > 0 ? x / y : 0.0;
        };
        std::printf("  %3d px  in-process render, warm / librsvg from its handle: %.3f   in-process parse + render + "
                    "PNG / librsvg + Cairo PNG: %.3f   process / rsvg-convert process: %.3f\n",
                    s, ratio("BM_OursRenderWarm", "BM_LibrsvgRenderWarm"),
                    ratio("BM_OursParseRenderAndPng", "BM_LibrsvgParseRenderAndPng"),
                    ratio("BM_OursProcess", "BM_RsvgConvert", true));
    }
    for (int s : {256, 512}) {
        std::string n = std::to_string(s);
        double cairo = rep.Cpu("BM_CairoPng/" + n), ours = rep.Cpu("BM_OursPng/" + n);
        if (cairo > 0)
            std::printf("  %3d px  PNG encode / Cairo's PNG writer: %.3f\n", s, ours / cairo);
    }
    std::remove(IconFile().c_str());
    benchmark::Shutdown();
    return 0;
}

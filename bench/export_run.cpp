// The batch export of 100 combinations (10 base icons x 10 overlays of the shipped icon package) as
// ICO at the default sizes and as PNG 256, through the export view on the headless backend. Each
// benchmark reports, per combination:
//   run_ms       the view's export run (a copy of the design taken, icons into its layers, the copy
//                drawn, finished, written)
//   floor_ms     an independent floor written apart from the program: librsvg and Cairo draw the two
//                icons (the overlay in the corner) directly at every written size, libpng writes each
//                size (zlib's default level and libpng's default filters, as the program's writer), and
//                for ICO the PNGs are put into one icon file (PNG entries only); written with fwrite,
//                without fsync; the two icon documents are parsed once per combination
//   pipeline_ms  rsvg-convert rendering a composed SVG (at every ICO size) and icotool assembling them
//   run_over_floor (goal <= 1.3) and pipeline_over_run (goal >= 5).
// BM_IcoQuality measures how close the ICO's small images come to librsvg's own render at that size:
// librsvg draws each combination at 256, the program's ICO writer makes the icon of that picture, and
// its 16, 24 and 32 images are compared with librsvg drawing the combination directly at that size;
// "best" is Cairo's best filter scaling the same 256 picture (the writer's former downscale). Mean
// absolute difference per pixel over the 100 combinations, in 0-255 units: a<size>_* of alpha,
// rgb<size>_* of the premultiplied colour channels (both sides through straight alpha and back).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "export/cIcoResWriter.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace pv;

namespace {

constexpr int Side = 256, Count = 10;
const char* const kBase[Count] = {"house", "star", "heart", "bell", "camera", "cloud", "gear", "globe", "leaf", "moon"};
const char* const kOverlay[Count] = {"plus-circle", "check-circle", "x-circle", "warning-circle", "info",
                                     "lock",        "arrow-up",     "arrow-down", "pencil",       "trash"};
const std::string kIcons = std::string(PV_SOURCE_DIR) + "/third_party/node_modules/@phosphor-icons/core/assets/regular/";
const std::string kCorner = R"({"ZoomPercent":45.0,"Pos":9})";

std::string IconText(const std::string& name, const std::string& colour) {
    std::ifstream in(kIcons + name + ".svg");
    std::stringstream s;
    s << in.rdbuf();
    return Replace(s.str(), "currentColor", colour);
}

std::shared_ptr<cSVGItem> Icon(int id, const std::string& name, const std::string& colour,
                               const std::string& settings = "{}") {
    auto layer = std::make_shared<cSVGItem>();
    const std::string svg = IconText(name, colour);
    layer->Init(Variant(int32_t(id)), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, settings);
    return layer;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---------------------------------------------------------------- the independent floor

struct Handle {
    RsvgHandle* h = nullptr;
    explicit Handle(const std::string& svg)
        : h(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr)) {}
    ~Handle() {
        if (h) g_object_unref(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The overlay at 45 % in the bottom right corner, the base icon over the whole square.
cairo_surface_t* DrawCombination(RsvgHandle* base, RsvgHandle* overlay, int side) {
    cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(srf);
    const double s = side;
    const RsvgRectangle corner{s * 0.55, s * 0.55, s * 0.45, s * 0.45}, whole{0, 0, s, s};
    if (overlay) rsvg_handle_render_document(overlay, cr, &corner, nullptr);
    if (base) rsvg_handle_render_document(base, cr, &whole, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(srf);
    return srf;
}

// Cairo's premultiplied pixel as straight RGBA.
void Straight(const uint8_t* bgra, uint8_t* rgba) {
    const unsigned a = bgra[3];
    rgba[3] = uint8_t(a);
    for (int c = 0; c < 3; ++c) rgba[c] = a ? uint8_t((bgra[2 - c] * 255u + a / 2) / a) : 0;
}

void AppendPng(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// libpng's own writer at its defaults, row by row.
bool EncodeWithLibpng(cairo_surface_t* srf, std::vector<uint8_t>& out) {
    const int w = cairo_image_surface_get_width(srf), h = cairo_image_surface_get_height(srf);
    const int stride = cairo_image_surface_get_stride(srf);
    const uint8_t* data = cairo_image_surface_get_data(srf);
    std::vector<uint8_t> row(size_t(w) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = data + size_t(y) * stride;
        for (int x = 0; x < w; ++x) Straight(in + 4 * x, &row[4 * size_t(x)]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void Put16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// One combination as the floor writes it: every size drawn directly and encoded, then one file.
void FloorCombination(const std::string& baseSvg, const std::string& overlaySvg, const std::vector<int>& sizes,
                      bool ico, const std::string& path) {
    Handle base(baseSvg), overlay(overlaySvg);
    std::vector<std::vector<uint8_t>> pngs;
    for (int s : sizes) {
        cairo_surface_t* srf = DrawCombination(base.h, overlay.h, s);
        pngs.emplace_back();
        EncodeWithLibpng(srf, pngs.back());
        cairo_surface_destroy(srf);
    }
    std::vector<uint8_t> file;
    if (ico) {
        Put16(file, 0), Put16(file, 1), Put16(file, unsigned(sizes.size()));
        uint32_t offset = uint32_t(6 + 16 * sizes.size());
        for (size_t j = 0; j < sizes.size(); ++j) {
            file.push_back(uint8_t(sizes[j] & 0xFF)), file.push_back(uint8_t(sizes[j] & 0xFF));
            file.push_back(0), file.push_back(0);
            Put16(file, 1), Put16(file, 32), Put32(file, uint32_t(pngs[j].size())), Put32(file, offset);
            offset += uint32_t(pngs[j].size());
        }
        for (auto& p : pngs) file.insert(file.end(), p.begin(), p.end());
    } else {
        file = std::move(pngs.back());
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

// ---------------------------------------------------------------- the quality figure

// The images of an ICO file by side: premultiplied BGRA rows, top row first (PNG entries left out).
std::map<int, std::vector<uint8_t>> IcoBitmaps(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
    std::map<int, std::vector<uint8_t>> images;
    for (unsigned j = 0; j < u16(4); ++j) {
        const size_t entry = 6 + 16 * size_t(j);
        const int s = b[entry] ? b[entry] : 256;
        const size_t at = u32(entry + 12);
        if (b[at] == 0x89) continue;
        std::vector<uint8_t> px(size_t(s) * s * 4);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const uint8_t* p = &b[at + 40 + (size_t(s - 1 - y) * s + x) * 4];
                uint8_t* q = &px[(size_t(y) * s + x) * 4];
                const unsigned a = p[3];
                for (int c = 0; c < 3; ++c) q[c] = uint8_t((p[c] * a + 127) / 255);
                q[3] = uint8_t(a);
            }
        images[s] = std::move(px);
    }
    return images;
}

// The pixels of an image surface, premultiplied BGRA rows without padding; through straight alpha
// and back when roundTrip, as the icon file's pixels go.
std::vector<uint8_t> Pixels(cairo_surface_t* srf, bool roundTrip) {
    cairo_surface_flush(srf);
    const int w = cairo_image_surface_get_width(srf), h = cairo_image_surface_get_height(srf);
    const int stride = cairo_image_surface_get_stride(srf);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&px[size_t(y) * w * 4], cairo_image_surface_get_data(srf) + size_t(y) * stride, size_t(w) * 4);
        if (!roundTrip) continue;
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &px[(size_t(y) * w + x) * 4];
            const unsigned a = q[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned straight = a ? (q[c] * 255u + a / 2) / a : 0;
                q[c] = uint8_t((std::min(straight, 255u) * a + 127) / 255);
            }
        }
    }
    return px;
}

// Mean absolute differences: alpha, and the three colour channels together.
std::pair<double, double> Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double alpha = 0, colour = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        alpha += std::abs(int(a[i + 3]) - int(b[i + 3]));
        for (int c = 0; c < 3; ++c) colour += std::abs(int(a[i + c]) - int(b[i + c]));
    }
    const double n = double(a.size() / 4);
    return {alpha / n, colour / (3 * n)};
}

// The same 256 picture scaled by Cairo's best filter.
cairo_surface_t* BestScaled(cairo_surface_t* picture, int s) {
    cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s, s);
    cairo_t* cr = cairo_create(srf);
    cairo_scale(cr, s / 256.0, s / 256.0);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    return srf;
}

// The program's context on the headless backend with the export view shown on a design of the
// base-icon and overlay layers.
struct Program {
    std::string dir;
    std::unique_ptr<AppContext> app;
    cvIconExportView* view = nullptr;

    Program() {
        headless::Enable(1920, 1080);
        dir = (fs::temp_directory_path() / ("pv bench export " + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/out");
        FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<AppContext>();
        Cnn() = std::make_shared<SqliteConnection>();
        schema::CreateMainDatabase(*Cnn(), dir + "/Pellavine.db");
        ResourcesCnn() = std::make_shared<SqliteConnection>();
        schema::CreateResourcesDatabase(*ResourcesCnn(), dir + "/Resources.db");
        // The name parts stand for the base icon's and the overlay's names.
        for (const char* key : {"IconSelection", "OverlaySelection"})
            ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, '')",
                                       {Variant(std::string(key)), Variant(std::string(key))});
        rsTexts() = ResourcesCnn()->Query("Select * From Texts where Language_ID = 2");
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir, [] { return 1080; }});
        GConfig()->UserZoom(1.0);
        GConfig()->ExportPath(dir + "/out");
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        InstallWidgetServices();
        SetErrorReport([](std::string_view s, int32_t n, std::string_view d) {
            fprintf(stderr, "error %s %d %.*s\n", std::string(s).c_str(), n, int(d.size()), d.data());
        });
        cDesign& design = app->Design();
        for (int i = 0; i < Count; ++i) {
            design.BaseIcons().Add(Variant(Icon(100 + i, kBase[i], "#e05020")), std::to_string(100 + i));
            design.OverlayIcons().Add(Variant(Icon(200 + i, kOverlay[i], "#2060d0")), std::to_string(200 + i));
        }
        design.AddLayer(Icon(200, kOverlay[0], "#2060d0", kCorner), "_Overlay");
        design.AddLayer(Icon(100, kBase[0], "#e05020"), "_BaseIco");
        app->Views().Register(ExportView, [this](cDesign& d, AppContext& c) {
            auto v = std::make_shared<cvIconExportView>(d, c);
            view = v.get();
            return v;
        });
        fMain().Form->Show(0);
        headless::Pump();
        pv::View(ExportView).SwitchToView();
    }
    ~Program() {
        if (app->fMain && app->fMain->Form && app->fMain->Form->Loaded()) app->fMain->Form->Unload();
        app.reset();
        FileSystem::SetProgramFolderOverride("");
        fs::remove_all(dir);
    }
    void Format(const std::string& format) {
        view->DropFormat->ListIndex(view->FormatList->IndexOfKey(format));
        view->txtWidth->Text(std::to_string(Side));
        view->txtHeight->Text(std::to_string(Side));
        view->btnRenameDuplicates_Click();
    }
    // The whole run into a fresh folder, so that no overwrite question comes.
    double ExportSeconds() {
        fs::remove_all(dir + "/out");
        fs::create_directories(dir + "/out");
        view->LetPendingEventsRun = [] {};
        const auto start = std::chrono::steady_clock::now();
        view->btnExport_Click();
        return Seconds(start);
    }
    // The independent floor over the same 100 combinations (base icon fastest, as the run).
    double FloorSeconds(bool ico) {
        std::vector<int> sizes;
        for (const std::string& s : Split(GConfig()->IcoSizes(), ",")) sizes.push_back(std::stoi(s));
        if (!ico) sizes = {Side};
        std::vector<std::string> bases, overlays;
        for (int i = 0; i < Count; ++i) {
            bases.push_back(IconText(kBase[i], "#e05020"));
            overlays.push_back(IconText(kOverlay[i], "#2060d0"));
        }
        const std::string path = dir + "/floor." + (ico ? "ico" : "png");
        const auto start = std::chrono::steady_clock::now();
        for (int o = 0; o < Count; ++o)
            for (int b = 0; b < Count; ++b) FloorCombination(bases[b], overlays[o], sizes, ico, path);
        return Seconds(start);
    }
    // rsvg-convert and icotool on a composed SVG, for a sample of the combinations.
    double PipelineSecondsPerCombination(bool ico, int sample) {
        const std::vector<std::string> sizes = Split(GConfig()->IcoSizes(), ",");
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < sample; ++i) {
            const std::string svg = dir + "/pipe.svg";
            std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                               << Replace(IconText(kBase[i % Count], "#e05020"), "<svg ", "<svg width=\"256\" height=\"256\" ")
                               << Replace(IconText(kOverlay[i / Count % Count], "#2060d0"), "<svg ",
                                          "<svg x=\"140\" y=\"140\" width=\"116\" height=\"116\" ")
                               << "</svg>";
            if (!ico) {
                Run({"rsvg-convert", "-w", "256", "-h", "256", "-o", dir + "/pipe.png", svg});
                continue;
            }
            std::vector<std::string> icotool = {"icotool", "-c", "-o", dir + "/pipe.ico"};
            for (const std::string& s : sizes) {
                const std::string png = dir + "/pipe" + s + ".png";
                Run({"rsvg-convert", "-w", s, "-h", s, "-o", png, svg});
                if (s == sizes.back()) icotool.push_back("-r");
                icotool.push_back(png);
            }
            Run(icotool);
        }
        return Seconds(start) / sample;
    }
};

Program& TheProgram() {
    static Program program;
    return program;
}

void Export(benchmark::State& state, const std::string& format) {
    Program& p = TheProgram();
    p.Format(format);
    const bool ico = format == "ICO";
    std::vector<double> run, floor;
    for (auto _ : state) {
        run.push_back(p.ExportSeconds());
        floor.push_back(p.FloorSeconds(ico));
    }
    std::sort(run.begin(), run.end());
    std::sort(floor.begin(), floor.end());
    const double runMs = run[run.size() / 2] * 1000 / (Count * Count);
    const double floorMs = floor[floor.size() / 2] * 1000 / (Count * Count);
    const double pipeMs = p.PipelineSecondsPerCombination(ico, 10) * 1000;
    state.counters["run_ms"] = runMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["pipeline_ms"] = pipeMs;
    state.counters["run_over_floor"] = runMs / floorMs;
    state.counters["pipeline_over_run"] = pipeMs / runMs;
}

void BM_ExportIco(benchmark::State& state) { Export(state, "ICO"); }
void BM_ExportPng256(benchmark::State& state) { Export(state, "PNG"); }

BENCHMARK(BM_ExportIco)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPng256)->Iterations(5)->Unit(benchmark::kMillisecond);

// The ICO writer's small images against librsvg's direct render (see the head of this file).
void BM_IcoQuality(benchmark::State& state) {
    Program& p = TheProgram();
    const std::vector<std::string> sizes = Split(GConfig()->IcoSizes(), ",");
    const int measured[] = {16, 24, 32};
    std::map<int, std::pair<double, double>> ours, best;
    for (auto _ : state) {
        ours.clear(), best.clear();
        for (int o = 0; o < Count; ++o)
            for (int b = 0; b < Count; ++b) {
                Handle base(IconText(kBase[b], "#e05020")), overlay(IconText(kOverlay[o], "#2060d0"));
                cairo_surface_t* picture = DrawCombination(base.h, overlay.h, Side);
                auto source = DrawingSurface::NewImage(Side, Side);
                for (int y = 0; y < Side; ++y)
                    std::memcpy(source->DataPointer() + size_t(y) * source->Stride(),
                                cairo_image_surface_get_data(picture) + size_t(y) * cairo_image_surface_get_stride(picture),
                                size_t(Side) * 4);
                source->MarkDirty();
                const std::string path = p.dir + "/quality.ico";
                cIcoResWriter().SaveSurfaceToAlphaIco(*source, path, sizes);
                const auto images = IcoBitmaps(path);
                for (int s : measured) {
                    cairo_surface_t* direct = DrawCombination(base.h, overlay.h, s);
                    cairo_surface_t* scaled = BestScaled(picture, s);
                    const auto reference = Pixels(direct, false);
                    const auto o1 = Difference(images.at(s), reference), o2 = Difference(Pixels(scaled, true), reference);
                    ours[s].first += o1.first / (Count * Count), ours[s].second += o1.second / (Count * Count);
                    best[s].first += o2.first / (Count * Count), best[s].second += o2.second / (Count * Count);
                    cairo_surface_destroy(direct);
                    cairo_surface_destroy(scaled);
                }
                cairo_surface_destroy(picture);
            }
    }
    for (int s : measured) {
        const std::string n = std::to_string(s);
        state.counters["a" + n + "_ours"] = ours[s].first;
        state.counters["a" + n + "_best"] = best[s].first;
        state.counters["rgb" + n + "_ours"] = ours[s].second;
        state.counters["rgb" + n + "_best"] = best[s].second;
    }
}
BENCHMARK(BM_IcoQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

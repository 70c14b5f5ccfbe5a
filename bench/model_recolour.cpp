// Recolouring a 9-layer design with each filter mode, against parsing the same SVG texts with the
// XML tree alone (the floor every recolouring pays). Reported per layer and as a ratio to the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "BenchModelHost.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/XmlTree.h"

using namespace pv;

namespace {

// Builds one design of nine drawings, held both as SVG text and as layers, and shares it between
// the two benchmarks. One benchmark times the XML parse of the texts; the other sets a filter and
// colour on the layers, then times setting that colour again. The recolouring run measures its own
// floor just before its timed loop, so both halves of its ratio come from the same moment. Since
// the layers outlive each run, a run that changes their filter has to put it back.
constexpr int kLayers = 9;

// An icon-like document: 24 shapes in 8 colours, written by our SVG surface.
std::string IconSvg(int seed) {
    auto surface = CairoEngine::Instance().NewSurface(256, 256, 1);
    {
        // The context lives only in this block, so it is gone before the surface's bytes are read.
        auto cc = surface->NewContext();
        for (int i = 0; i < 24; ++i) {
            // Six columns by four rows: shape 23 starts at x = 210, y = 190 and reaches 245 and
            // 235, inside the 256 square.
            double x = 10 + (i % 6) * 40, y = 10 + (i / 6) * 60;
            cc->MoveTo(x, y);
            cc->CurveTo(x + 10, y - 5, x + 30, y + 5, x + 35, y + 20);
            cc->LineTo(x + 5, y + 45);
            cc->ClosePath();
            int k = (i + seed) % 8;
            // One byte per channel, so no term may pass 255: i = 1 with seed 0 gives k = 1 and
            // 0x11E21F.
            cc->SetSourceColour((k * 31) | ((255 - k * 29) << 8) | ((k * 17 + seed * 7) % 256 << 16));
            cc->Fill();
        }
    }
    const Bytes& b = surface->ContentBytes();
    return std::string(b.begin(), b.end());
}

struct Design {
    std::shared_ptr<pvbench::BenchModelHost> host = std::make_shared<pvbench::BenchModelHost>();
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<cSVGItem>> layers;
    std::string path;

    Design() {
        // The process id keeps two runs at once from sharing a database; a leftover file is
        // removed because creating the table again would fail.
        path = (std::filesystem::temp_directory_path() / ("bench_model_" + std::to_string(getpid()) + ".db")).string();
        std::filesystem::remove(path);
        host->cnn = SqliteConnection::Create();
        host->cnn->CreateNewDB(path);
        host->cnn->ExecuteSql("Create Table Images (ID Integer Primary Key, SVG Blob)");
        SetModelHost(host.get());
        for (int i = 0; i < kLayers; ++i) {
            texts.push_back(IconSvg(i));
            Bytes bytes(texts.back().begin(), texts.back().end());
            host->cnn->ExecuteSql("Insert Into Images (ID, SVG) Values (?, ?)", {Variant(i + 1), Variant(bytes)});
            auto layer = std::make_shared<cSVGItem>();
            std::shared_ptr<cColorItem> none;
            layer->Init(Variant(i + 1), bytes, "Icon", none, true, -1, 2, "");
            layer->RCOldColorString("0,65280,255");
            layer->RCNewColorString("16711680,255,65280");
            layers.push_back(layer);
        }
    }
    // The floor: parsing the same texts with the XML tree, per layer, measured now.
    double MeasureFloor() const {
        const int rounds = 300;
        // Thirty untimed rounds warm caches and allocator before the 300 timed ones, which make
        // 2,700 parses.
        for (int r = 0; r < 30; ++r)
            for (const auto& t : texts) benchmark::DoNotOptimize(XmlTree::Parse(t));
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const auto& t : texts) benchmark::DoNotOptimize(XmlTree::Parse(t));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (rounds * kLayers);
    }
    // The model host is held as a raw pointer, so it is unset before the members go, and the
    // database is closed before its file is deleted.
    ~Design() {
        SetModelHost(nullptr);
        host->cnn->CloseDB();
        std::filesystem::remove(path);
    }
};

// Built at the first call, which both benchmarks make ahead of their timing, and kept until the
// process exits.
Design& TheDesign() {
    static Design d;
    return d;
}

void BM_XmlTreeParseFloor(benchmark::State& state) {
    auto& d = TheDesign();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const auto& t : d.texts) benchmark::DoNotOptimize(XmlTree::Parse(t));
    double perLayer =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (state.iterations() * kLayers);
    state.SetItemsProcessed(state.iterations() * kLayers);
    state.counters["us_per_layer"] = perLayer * 1e6;
}
BENCHMARK(BM_XmlTreeParseFloor);

void BM_Recolour(benchmark::State& state) {
    auto& d = TheDesign();
    const int32_t filter = static_cast<int32_t>(state.range(0));
    cColorItem item;
    item.Color(0x3366CC);
    if (filter == -5) {
        item.H(40);
        item.s(-10);
        item.l(5);
    }
    // The first recolouring after the change of filter happens here, outside the timing.
    for (auto& l : d.layers) {
        l->Filter(filter);
        l->ColorItem(item);
    }
    const double floorPerLayer = d.MeasureFloor(); // before the timed loop
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (auto& l : d.layers) l->ColorItem(item);
    double perLayer =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (state.iterations() * kLayers);
    state.SetItemsProcessed(state.iterations() * kLayers);
    state.counters["us_per_layer"] = perLayer * 1e6;
    // A layer taking 30 us over a floor of 10 us gives 3.
    state.counters["ratio_to_xml_floor"] = perLayer / floorPerLayer;
    // Back to the filter the layers were built with, for whichever run comes next.
    for (auto& l : d.layers) l->Filter(-1);
}
BENCHMARK(BM_Recolour)->ArgName("filter")->Arg(-1)->Arg(0)->Arg(-2)->Arg(-3)->Arg(-4)->Arg(-5)->Arg(-6);

} // namespace

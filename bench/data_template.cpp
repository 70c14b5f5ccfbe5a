// The template store and the settings getters. Counters: ratio_vs_query compares loading a 40-layer
// template with only querying its entry rows; ratio_vs_map compares a settings getter with a plain lookup
// in a JSON map (the owner-drawn lists read ShowIconBG for every item they paint).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "BenchModelHost.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace {

constexpr int kLayers = 40;

struct BenchContext : pv::DataContext {
    pv::cDesign design{pv::modDB::AddOverlaySVGs};
    pv::cDesign& Design() override { return design; }
    int PrimaryDisplayHeight() override { return 1080; }
    void SystemMessageBox(std::string_view) override {}
};

// The static initialiser runs the lambda on the first call only, so the benchmarks share one
// database, one design and one settings object, and later calls just return the stored layer ID.
// Whichever benchmark runs first pays for it before its timed loop starts.
int Setup() {
    static int layerID = [] {
        auto dir = std::filesystem::temp_directory_path() / ("pv_bench_data_" + std::to_string(getpid()));
        // A directory left by an earlier process with the same ID is cleared first, so the
        // database is created in an empty place.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The context and the host are static because their addresses are registered below and are
        // used long after this lambda has returned.
        static BenchContext context;
        static pvbench::BenchModelHost host;
        auto* ctx = &context;
        ctx->Cnn = pv::SqliteConnection::Create();
        pv::schema::CreateMainDatabase(*ctx->Cnn, (dir / "Pellavine.db").string());
        host.cnn = ctx->Cnn;
        pv::SetDataContext(ctx);
        pv::SetModelHost(&host);
        // The Images rows inserted below refer to style 1 and theme 1, so both must be there
        // first.
        ctx->Cnn->ExecuteSql("Insert Into Styles Values (1, 'Flat'); Insert Into Themes Values (1, 'Basic')");
        std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><path d=\"M0 0 "
                          "L256 256\"/></svg>";
        for (int i = 1; i <= kLayers; ++i) {
            ctx->Cnn->ExecuteSql(
                "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
                {pv::Variant(i), pv::Variant("Icon" + std::to_string(i)),
                 pv::Variant(pv::Bytes(svg.begin(), svg.end()))});
            // Each layer refers to the image row just inserted under the same number, and gets its
            // own opacity, angle and key: layer 1 has opacity 51, angle 1 and key "k1", layer 40
            // has 90, 40 and "k40".
            auto layer = std::make_shared<pv::cSVGItem>();
            layer->Init(pv::Variant(i), pv::Bytes(svg.begin(), svg.end()), "Icon", nullptr, true, -1, 2, "",
                        false);
            layer->Opacity(50 + i);
            layer->Angle(i);
            ctx->design.AddLayer(layer, "k" + std::to_string(i));
        }
        // Saving the filled design writes the Layer row whose ID is read at the end, so it must
        // come after the loop that adds the layers.
        pv::modDB::WriteCurrentLayerList("Bench", "", pv::Bytes(), 100, false);
        ctx->GConfig = std::make_shared<pv::cConfig>(ctx->Cnn, pv::cConfig::Environment{dir.string(), {}});
        ctx->GConfig->ShowIconBG(true);
        return ctx->Cnn->Query("Select ID From Layer")->ValueMatrix(0, 0).ToInt();
    }();
    return layerID;
}

// Mean seconds per call. The clock is read once around the whole run, so its own cost is spread
// over all repetitions; this matters for getters far shorter than a clock read. reps must be above
// zero, as it is the divisor.
double SecondsOf(auto&& fn, int reps) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_LoadTemplate(benchmark::State& state) {
    const int id = Setup();
    auto& ctx = pv::DataCtx();
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::modDB::FillCurrentLayerList(id, true));
    // Both sides of the ratio are timed here, after the benchmark loop, so they don't add to its
    // reported time. With 6 ms for a load and 2 ms for a query the counter shows 3.
    const double load = SecondsOf([&] { pv::modDB::FillCurrentLayerList(id, true); }, 20);
    const double query = SecondsOf(
        [&] {
            ctx.Cnn->Query("Select * From LayerEntries Where Layer_ID=" + std::to_string(id) +
                           " Order By OrdIndex");
        },
        20);
    state.counters["ratio_vs_query"] = load / query;
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMillisecond);

void BM_SaveTemplate(benchmark::State& state) {
    // Called for its side effects: the save below needs the filled design and the open connection,
    // not the ID.
    Setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(pv::modDB::WriteCurrentLayerList("Bench", "", pv::Bytes(), 100, false));
}
BENCHMARK(BM_SaveTemplate)->Unit(benchmark::kMillisecond);

void BM_SettingsGetter(benchmark::State& state) {
    Setup();
    auto& cfg = *pv::DataCtx().GConfig;
    for (auto _ : state)
        benchmark::DoNotOptimize(cfg.ShowIconBG());
    // Parsed once before the timing, from the same settings text, so the lookup side pays for
    // finding and converting the value but not for parsing.
    auto map = pv::ParseJsonText(cfg.Settings());
    const double getter = SecondsOf([&] { benchmark::DoNotOptimize(cfg.ShowIconBG()); }, 100000);
    const double lookup =
        SecondsOf([&] { benchmark::DoNotOptimize(map->Item("ShowIconBG").ToBool()); }, 100000);
    state.counters["ratio_vs_map"] = getter / lookup;
}
BENCHMARK(BM_SettingsGetter);

} // namespace

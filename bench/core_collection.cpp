// KeyedCollection against a reference of std::map keyed by lower-cased text plus a vector for
// the order: building 10,000 items in random key order, then looking each key up.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbText.h"

namespace {

// The fixed seed gives both benchmarks the same keys on each run. The random number may repeat,
// but the index at the end keeps each key unique ("Icon7_0" and "Icon7_1"), so no insert meets a
// duplicate.
std::vector<std::string> MakeKeys(size_t n) {
    std::mt19937 rng(42);
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i)
        keys.push_back("Icon" + std::to_string(rng() % 1000000) + "_" + std::to_string(i));
    return keys;
}

void BM_KeyedCollectionBuildAndLookup(benchmark::State& state) {
    auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        pv::KeyedCollection c;
        for (auto& k : keys)
            c.Add(1, k);
        int64_t sum = 0;
        for (auto& k : keys)
            sum += c.IndexByKey(k);
        // Using the sum keeps the compiler from dropping the lookups as dead code.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_KeyedCollectionBuildAndLookup)->Arg(1000)->Arg(10000);

void BM_ReferenceMapBuildAndLookup(benchmark::State& state) {
    auto keys = MakeKeys(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::map<std::string, size_t> index;
        std::vector<std::pair<std::string, pv::Variant>> order;
        for (auto& k : keys) {
            // order.size() is read before the append below, so the stored value is the item's
            // zero-based position: 0 for the first key.
            index.emplace(pv::FoldCase(k), order.size());
            order.emplace_back(k, 1);
        }
        int64_t sum = 0;
        // The iterator is dereferenced unchecked, which holds because the loop above inserted each
        // key under the same folded form.
        for (auto& k : keys)
            sum += static_cast<int64_t>(index.find(pv::FoldCase(k))->second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceMapBuildAndLookup)->Arg(1000)->Arg(10000);

void BM_JsonRoundTrip(benchmark::State& state) {
    auto o = pv::NewJsonObject();
    // Multiples of three are stored as doubles, the rest as integers: 3 gives 1.5, 4 stays 4.
    for (int i = 0; i < 60; ++i)
        o->Prop("Key" + std::to_string(i), i % 3 == 0 ? pv::Variant(i * 0.5) : pv::Variant(i));
    std::string text = o->SerializeToJson();
    for (auto _ : state) {
        auto p = pv::ParseJsonText(text);
        benchmark::DoNotOptimize(p->SerializeToJson());
    }
}
BENCHMARK(BM_JsonRoundTrip);

} // namespace

// A text layer drawn anew from its bag (cSVGItem::SettingsRefresh), as the text editor does at every key:
// the new layer's word, a line, a sentence in two scripts, and a text as long as the editor takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchModelHost.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"

using namespace pv;

namespace {

std::string TextOf(int kind) {
    switch (kind) {
    case 0: return "Text";
    case 1: return "Pellavine Design Studio";
    case 2: return "Icons \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xE6\xBC\xA2\xE5\xAD\x97 for everyone \xF0\x9F\x98\x80";
    default: {
        std::string words;
        while (words.size() < cSVGItem::MaxTextCharacters) words += "design ";
        return words.substr(0, cSVGItem::MaxTextCharacters);
    }
    }
}

void BM_TextLayerRefresh(benchmark::State& state) {
    pvbench::BenchModelHost host;
    SetModelHost(&host);
    cSVGItem layer;
    layer.Init(Variant("Text150125103000"), Bytes(), "Text", nullptr, true, -1, 2, "");
    layer.TextContent(TextOf(int(state.range(0))));
    layer.TextFontSize(state.range(0) == 3 ? 20 : 60);
    layer.SettingsRefresh();
    for (auto _ : state) {
        layer.SettingsRefresh();
        benchmark::DoNotOptimize(layer.SvgBytesRef().data());
    }
    SetModelHost(nullptr);
}
BENCHMARK(BM_TextLayerRefresh)->ArgName("text")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

// The check every drawing passes before the SVG library reads it (SvgRenderer::Refusal), by the processor time it
// takes: on every drawing of the shipped library (the icons of every weight, our shapes and design elements), and
// on the largest drawings each of its bounds lets through: 1,000,000 attributes of 1,000 on each element, style
// sheets just within their steps (class, [id*=] and descendant rules over 500 to 2,000 elements), 100 masked
// elements, 250,000 path points, 1,000 characters of text, and 16 MiB of a comment. Printed per case are the
// median of five repetitions and, for the library, the time per drawing.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/SvgRenderer.h"

namespace {

const std::string Src = PV_SOURCE_DIR;

double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

pv::Bytes Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return pv::Bytes(std::istreambuf_iterator<char>(in), {});
}

const std::vector<pv::Bytes>& Library() {
    static const std::vector<pv::Bytes> drawings = [] {
        std::vector<pv::Bytes> out;
        for (const std::string dir : {Src + "/third_party/node_modules/@phosphor-icons/core/assets", Src + "/resources"})
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
                if (e.path().extension() == ".svg") out.push_back(Read(e.path()));
        return out;
    }();
    return drawings;
}

std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\">" + body + "</svg>";
}

std::string Rects(int count, const std::string& attributes = "") {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<rect id=\"r" + std::to_string(i) + "\" x=\"" + std::to_string(i % 16 * 16) + "\" y=\"" +
                std::to_string(i / 16 % 16 * 16) + "\" width=\"16\" height=\"16\"" + attributes + "/>";
    return body;
}

// `count` rules of the selector, N in it the rule's number modulo 100.
std::string Rules(int count, const std::string& selector) {
    std::string css = "<style>";
    for (int i = 0; i < count; ++i) {
        std::string s = selector;
        if (const size_t at = s.find('N'); at != std::string::npos) s.replace(at, 1, std::to_string(i % 100));
        css += s + "{fill:#" + std::to_string(100 + i % 900) + "}";
    }
    return css + "</style>";
}

// The largest drawings of each kind the check lets through.
const std::vector<std::pair<std::string, std::string>>& Largest() {
    static const std::vector<std::pair<std::string, std::string>> cases = [] {
        std::vector<std::pair<std::string, std::string>> out;
        std::string attributes;
        for (int e = 0; e < 1000; ++e) {
            attributes += "<g";
            for (int i = 0; i < 1000 - (e == 0 ? 3 : 0); ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
            attributes += "/>";
        }
        out.emplace_back("1,000,000 attributes", Svg(attributes));
        out.emplace_back("1,000 class rules over 2,000 elements", Svg(Rules(1000, ".cN") + Rects(2000, " class=\"c7\"")));
        out.emplace_back("4,000 [id*=] rules over 500 elements", Svg(Rules(4000, "[id*=\"rN\"]") + Rects(500)));
        std::string open, close;
        for (int i = 0; i < 20; ++i) open += "<g>", close += "</g>";
        out.emplace_back("100 descendant rules over 500 elements 20 deep",
                         Svg(Rules(100, "g .cN rect") + open + Rects(500, " class=\"c7\"") + close));
        out.emplace_back("100 masked elements",
                         Svg("<mask id=\"m\"><rect width=\"256\" height=\"256\" fill=\"#fff\"/></mask>" + Rects(100, " mask=\"url(#m)\"")));
        std::string points = "M0 0";
        for (int i = 0; i < 249990; ++i) { // a spiral: its edges cross none
            const double r = 10 + 110 * i / 249990.0;
            points += " " + std::to_string(128 + r * std::cos(i * 0.001)) + "," + std::to_string(128 + r * std::sin(i * 0.001));
        }
        out.emplace_back("250,000 path points", Svg("<path fill=\"none\" stroke=\"#000\" d=\"" + points + "\"/>"));
        out.emplace_back("1,000 characters of text", Svg("<text y=\"99\">" + std::string(1000, 'W') + "</text>"));
        out.emplace_back("16 MiB of a comment", Svg("<!--" + std::string((16 << 20) - 200, ' ') + "--><rect width=\"9\" height=\"9\"/>"));
        for (const auto& [what, text] : out)
            if (pv::SvgRenderer::Refusal(pv::Bytes(text.begin(), text.end()), pv::SvgRenderer::MaxBytes))
                throw std::runtime_error(what + " is refused");
        return out;
    }();
    return cases;
}

void BM_CheckShippedLibrary(benchmark::State& state) {
    const auto& drawings = Library();
    for (auto _ : state) {
        const double start = ProcessorSeconds();
        size_t refused = 0;
        for (const pv::Bytes& d : drawings) refused += bool(pv::SvgRenderer::Refusal(d, pv::SvgRenderer::MaxBytes));
        state.SetIterationTime(ProcessorSeconds() - start);
        if (refused) state.SkipWithError("a shipped drawing is refused");
    }
    state.counters["drawings"] = double(drawings.size());
    state.counters["us/drawing"] = benchmark::Counter(double(drawings.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckShippedLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_CheckLargestAllowed(benchmark::State& state) {
    const auto& [what, text] = Largest()[size_t(state.range(0))];
    const pv::Bytes drawing(text.begin(), text.end());
    state.SetLabel(what);
    state.counters["style steps"] = double(pv::SvgRenderer::MeasureWorkload(drawing).styleSteps);
    for (auto _ : state) {
        const double start = ProcessorSeconds();
        benchmark::DoNotOptimize(pv::SvgRenderer::Refusal(drawing, pv::SvgRenderer::MaxBytes));
        state.SetIterationTime(ProcessorSeconds() - start);
    }
}
BENCHMARK(BM_CheckLargestAllowed)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

#pragma once
// Layers for the benchmarks: 256-unit SVG documents, an icon-like picture, layers made of them.
#include <memory>
#include <string>
#include <string_view>

#include "model/cSVGItem.h"

namespace pvbench {

inline std::string Doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

// A layer of the document with the property bag; stored in the form the library keeps.
inline std::shared_ptr<pv::cSVGItem> Layer(const std::string& svg, std::string_view bag, int32_t filter = -1) {
    auto l = std::make_shared<pv::cSVGItem>();
    std::shared_ptr<pv::cColorItem> none;
    l->Init(pv::Variant(1), pv::Bytes(svg.begin(), svg.end()), "layer", none, true, filter, 2, bag);
    l->XML(l->XML());
    return l;
}

// An icon-like picture: a few dozen shapes.
inline std::string Icon() {
    std::string body;
    for (int i = 0; i < 24; ++i) {
        const int x = 40 + (i % 6) * 30, y = 40 + (i / 6) * 40;
        body += "<path d='M" + std::to_string(x) + " " + std::to_string(y) + " l24 0 l-12 30 z' fill='#" +
                (i % 2 ? std::string("2060c0") : std::string("f0a020")) + "'/>";
    }
    return Doc(body);
}

} // namespace pvbench

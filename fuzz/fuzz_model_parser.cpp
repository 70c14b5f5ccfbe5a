// The layer model's path parser: every "path" element of an SVG document tokenised and replayed into
// drawing paths, and the same path data replayed onto a small surface.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/modParser.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64 << 10)) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& path : pv::modParser::GetCairoPathsFromSVG(text))
            if (!path) __builtin_trap();
    } catch (const pv::VbError&) {
    }
    // The text taken as path data itself.
    pv::modParser::PathEntries entries;
    pv::modParser::ParsePoints(text, entries);
    if (entries.codes.size() != entries.numbers.size()) __builtin_trap();
    try {
        static auto surface = pv::DrawingSurface::NewImage(16, 16);
        auto cc = surface->NewContext();
        pv::modParser::RenderPath(*cc, entries);
        cc->Stroke();
    } catch (const pv::VbError&) {
    }
    return 0;
}

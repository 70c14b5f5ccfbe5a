// SVG path data ("d" text) into a path, and the path replayed onto a small surface.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::string_view d(reinterpret_cast<const char*>(data), size);
    try {
        auto path = pv::PathData::FromSvgPathText(d);
        static auto cc = pv::DrawingSurface::NewImage(16, 16)->NewContext();
        cc->ClearPath();
        cc->AppendPath(*path);
        cc->CopyPath(true, 0.5);
        cc->Fill();
    } catch (const pv::VbError&) {
    }
    return 0;
}

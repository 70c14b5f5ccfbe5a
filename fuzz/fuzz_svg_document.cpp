// SVG documents as the program reads them: plain or gzip-compressed bytes through our gzip reader and
// librsvg, measured and drawn onto a small surface with and without antialiasing.
#include <cstddef>
#include <cstdint>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (256 << 10)) return 0;
    pv::Bytes bytes(data, data + size);
    try {
        // Documents up to the product's limit parse slowly in librsvg; the harness keeps to smaller ones.
        if (pv::SvgRenderer::Gunzip(bytes, 1 << 20).empty()) return 0;
        pv::SvgRenderer r;
        r.ParseSvg(bytes);
        double w = 0, h = 0;
        r.DocumentSize(w, h);
        static auto surface = pv::DrawingSurface::NewImage(32, 32);
        auto cc = surface->NewContext();
        cc->SetAntialias(size % 2 ? 1 : 0);
        r.RenderSvg(*cc, 0, 0, 32, 32, double(size % 360));
    } catch (const pv::VbError&) {
    }
    pv::SvgRenderer::ClearCache(); // every input is a new document: keep the cache from growing
    return 0;
}

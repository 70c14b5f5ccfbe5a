// PNG bytes (resource images, shipped pictures, pasted images) decoded into a surface, whole and reduced (a
// template's thumbnail).
#include <cstddef>
#include <cstdint>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto s = pv::DrawingSurface::DecodePng(pv::Bytes(data, data + size));
        if (!s || s->Width() <= 0 || s->Height() <= 0) __builtin_trap();
    } catch (const pv::VbError&) {
    }
    try {
        auto s = pv::DrawingSurface::DecodePngReduced(pv::Bytes(data, data + size), 16);
        if (!s || s->Width() <= 0 || s->Width() > 16 || s->Height() > 16) __builtin_trap();
    } catch (const pv::VbError&) {
    }
    return 0;
}

#pragma once
// Shared helpers of the graphics sources (not part of the public interface).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/VbError.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/gfx/TransformMatrix.h"

namespace pv::gfx {

struct Rgb {
    double r, g, b;
};

// Colour with red in the low byte, shaded by the brightness factor, as 0..1 channels.
inline Rgb ColourToRgb(int32_t colour, double factor = 1.0) {
    if (colour == -1)
        return {0, 0, 0};
    uint32_t c = uint32_t(colour);
    auto ch = [&](int shift) {
        double v = double((c >> shift) & 0xFF);
        if (factor != 1.0 && std::isfinite(factor))
            v = std::clamp(v * factor, 0.0, 255.0);
        return v / 255.0;
    };
    return {ch(0), ch(8), ch(16)};
}

inline double Clamp01(double a) {
    if (!std::isfinite(a))
        return 1.0;
    return std::clamp(a, 0.0, 1.0);
}

inline cairo_matrix_t ToCairo(const TransformMatrix& m) {
    cairo_matrix_t r;
    cairo_matrix_init(&r, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    return r;
}

inline TransformMatrix FromCairo(const cairo_matrix_t& m) {
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

inline void CheckStatus(cairo_status_t st, const char* what) {
    if (st == CAIRO_STATUS_SUCCESS)
        return;
    if (st == CAIRO_STATUS_NO_MEMORY)
        Raise(vberr::OutOfMemory, std::string(what) + ": out of memory");
    Raise(vberr::InvalidCall, std::string(what) + ": " + cairo_status_to_string(st));
}

enum class Inflated { Done, TooLarge, Broken };
// Inflates gzip data (one layer) into `out` while it stays within the limit (SvgRenderer.cpp).
Inflated Inflate(const Bytes& in, size_t limit, Bytes& out);
bool IsGzip(const Bytes& bytes);
// Why a document as the SVG library reads it (plain text) is refused; the documents inside it (data: addresses)
// may take maxBytes together (SvgWorkload.cpp).
SvgRefusal MeasuredRefusal(const Bytes& text, size_t maxBytes);

// Rewrites the constant-alpha masks of a document from Cairo's SVG writer as opacity attributes
// (SvgRecording.cpp); other masks and the rest of the text stay as they are.
void ConstantAlphaMasksAsOpacity(std::string& doc);

// Cairo's SVG writer names groups and images after counters of the whole process ("surface1320",
// "image87"), so the same drawing recorded twice, or on another thread, gave other bytes. Renumbers
// every such name and its references from 1 in the order they first appear (SvgRecording.cpp).
void NumberSurfaceIdsInOrder(std::string& doc);

} // namespace pv::gfx

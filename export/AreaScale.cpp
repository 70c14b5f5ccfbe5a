#include "export/AreaScale.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/DrawingSurface.h"

namespace pv {

namespace {

constexpr int kChannels = 4;

// The source pixels under one new pixel along an axis, each with its share. In units where a source
// pixel is `to` long and a new pixel `from` long, the shares are whole numbers adding up to `from`.
struct Span {
    int first = 0;
    std::vector<uint32_t> weights;
};

std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(static_cast<size_t>(to));
    for (int x = 0; x < to; ++x) {
        const int64_t lo = int64_t(x) * from, hi = int64_t(x + 1) * from;
        Span& s = spans[size_t(x)];
        s.first = int(lo / to);
        for (int64_t i = s.first; i * to < hi; ++i) {
            const int64_t a = std::max(lo, i * to), b = std::min(hi, (i + 1) * to);
            s.weights.push_back(uint32_t(b - a));
        }
    }
    return spans;
}

} // namespace

std::shared_ptr<DrawingSurface> AreaAverageScaled(DrawingSurface& source, int width, int height) {
    const int sw = source.Width(), sh = source.Height();
    if (width < 1 || height < 1 || width > sw || height > sh || !source.IsImage() ||
        cairo_image_surface_get_format(source.Native()) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    if (width == sw && height == sh) {
        source.Flush();
        return source.shared_from_this();
    }
    source.Flush();
    const uint8_t* pixels = cairo_image_surface_get_data(source.Native());
    const int stride = cairo_image_surface_get_stride(source.Native());
    if (!pixels) return nullptr;

    // Across first: each source row into `width` sums (at most sw x 255 a channel).
    const std::vector<Span> across = Spans(sw, width), down = Spans(sh, height);
    std::vector<uint32_t> rows(size_t(sh) * width * kChannels);
    for (int y = 0; y < sh; ++y) {
        const uint8_t* in = pixels + size_t(y) * stride;
        uint32_t* out = &rows[size_t(y) * width * kChannels];
        for (int x = 0; x < width; ++x, out += kChannels) {
            const Span& s = across[size_t(x)];
            const uint8_t* p = in + size_t(s.first) * kChannels;
            uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            for (uint32_t w : s.weights) {
                c0 += w * p[0], c1 += w * p[1], c2 += w * p[2], c3 += w * p[3];
                p += kChannels;
            }
            out[0] = c0, out[1] = c1, out[2] = c2, out[3] = c3;
        }
    }
    // Then down, divided by the whole area with rounding; the same divisor for colour and alpha keeps
    // every colour at most its alpha.
    auto image = DrawingSurface::NewImage(width, height);
    uint8_t* target = image->DataPointer();
    const int targetStride = image->Stride();
    const uint64_t area = uint64_t(sw) * uint64_t(sh), half = area / 2;
    std::vector<uint64_t> sums(size_t(width) * kChannels);
    for (int y = 0; y < height; ++y) {
        const Span& s = down[size_t(y)];
        std::fill(sums.begin(), sums.end(), 0);
        for (size_t k = 0; k < s.weights.size(); ++k) {
            const uint64_t w = s.weights[k];
            const uint32_t* row = &rows[(size_t(s.first) + k) * width * kChannels];
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += w * row[i];
        }
        uint8_t* out = target + size_t(y) * targetStride;
        for (size_t i = 0; i < sums.size(); ++i) out[i] = uint8_t((sums[i] + half) / area);
    }
    image->MarkDirty();
    return image;
}

} // namespace pv

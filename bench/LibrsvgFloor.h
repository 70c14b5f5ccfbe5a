#pragma once
// The floor the import benchmarks compare with: SVG documents drawn with librsvg alone, each parsed and
// rendered into one 256 x 256 image surface (the layer size).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// One SVG document drawn by librsvg alone into the target, its viewport a square of that side; false
// when librsvg cannot read it.
inline bool DrawWithLibrsvg(const void* svg, size_t size, cairo_surface_t* target, double side) {
    RsvgHandle* h = rsvg_handle_new_from_data(static_cast<const guint8*>(svg), size, nullptr);
    if (!h) return false;
    cairo_t* cr = cairo_create(target);
    RsvgRectangle vp{0, 0, side, side};
    rsvg_handle_render_document(h, cr, &vp, nullptr);
    cairo_destroy(cr);
    g_object_unref(h);
    return true;
}

// svgOf(i) gives the i-th document (any contiguous bytes: std::string or pv::Bytes). The count drawn.
// With several threads each draws the next document not yet taken on a surface of its own, as the
// imports spread their files; svgOf must then be safe to call on several threads at once.
template <class SvgOf>
int DrawEachWithLibrsvg(size_t count, SvgOf svgOf, unsigned threads = 1) {
    std::atomic<size_t> next{0};
    std::atomic<int> drawn{0};
    auto worker = [&] {
        cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
        for (size_t i = next++; i < count; i = next++) {
            const auto svg = svgOf(i);
            if (DrawWithLibrsvg(svg.data(), svg.size(), srf, 256)) ++drawn;
        }
        cairo_surface_destroy(srf);
    };
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
        for (auto& t : pool) t.join();
    }
    return drawn;
}

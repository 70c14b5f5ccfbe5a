#pragma once
// The floor the import benchmarks compare with: SVG documents drawn with librsvg alone, each parsed and
// rendered into one 256 x 256 image surface (the layer size).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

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
            RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
            if (!h) continue;
            cairo_t* cr = cairo_create(srf);
            RsvgRectangle vp{0, 0, 256, 256};
            rsvg_handle_render_document(h, cr, &vp, nullptr);
            cairo_destroy(cr);
            g_object_unref(h);
            ++drawn;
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

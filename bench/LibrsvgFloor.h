#pragma once
// The floor the import benchmarks compare with: SVG documents drawn with librsvg alone, each parsed and
// rendered into one 256 x 256 image surface (the layer size).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstddef>

// svgOf(i) gives the i-th document (any contiguous bytes: std::string or pv::Bytes). The count drawn.
template <class SvgOf>
int DrawEachWithLibrsvg(size_t count, SvgOf svgOf) {
    cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    int n = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto svg = svgOf(i);
        RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), nullptr);
        if (!h) continue;
        cairo_t* cr = cairo_create(srf);
        RsvgRectangle vp{0, 0, 256, 256};
        rsvg_handle_render_document(h, cr, &vp, nullptr);
        cairo_destroy(cr);
        g_object_unref(h);
        ++n;
    }
    cairo_surface_destroy(srf);
    return n;
}

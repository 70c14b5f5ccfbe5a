#pragma once
// Font state of a DrawingContext (private to the graphics sources).
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/DrawingContext.h"

namespace pv {

struct FontSpec {
    std::string name = "Arial";
    double size = 9;
    int32_t colour = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
};

struct DrawingContext::TextState {
    FontSpec font;
    std::vector<FontSpec> saved;
    PangoLayout* layout = nullptr;
    ~TextState() {
        if (layout)
            g_object_unref(layout);
    }
};

} // namespace pv

#pragma once
// Where a dialog stands so that it is centred on a window.
#include <cmath>

namespace pv {

struct ScreenPoint {
    double x = 0, y = 0;
};

// The top-left corner of a body of width x height pixels centred on the window at left, top, w x h
// (all in screen pixels).
inline ScreenPoint CentredOn(double left, double top, double w, double h, double width, double height) {
    return {left + w / 2 - width / 2, top + h / 2 - height / 2};
}

// The tool dialog's caption bar, in widget units above its body.
inline constexpr double ToolCaptionUnits = 30;

// The outer size in pixels of a tool dialog whose body is width x height widget units at the zoom.
struct ToolDialogPixels {
    int width = 0, height = 0;
};
inline ToolDialogPixels ToolDialogSize(double width, double height, double zoom) {
    return {int(std::nearbyint(width * zoom)), int(std::nearbyint((height + ToolCaptionUnits) * zoom))};
}

// The top-left corner (screen pixels) of that tool dialog centred on the window at left, top, w x h
// (its outer rectangle in screen pixels). Every centred dialog stands where this says.
inline ScreenPoint ToolDialogCentredOn(double left, double top, double w, double h, double width, double height,
                                       double zoom) {
    const ToolDialogPixels size = ToolDialogSize(width, height, zoom);
    return CentredOn(left, top, w, h, size.width, size.height);
}

} // namespace pv

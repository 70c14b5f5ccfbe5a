#pragma once
// Where a dialog stands so that it is centred on a window.

namespace pv {

struct ScreenPoint {
    double x = 0, y = 0;
};

// The top-left corner of a body of width x height pixels centred on the window at left, top, w x h
// (all in screen pixels).
inline ScreenPoint CentredOn(double left, double top, double w, double h, double width, double height) {
    return {left + w / 2 - width / 2, top + h / 2 - height / 2};
}

} // namespace pv

#pragma once
// A rectangle of window pixels by its edges (x1 and y1 lie just outside), with the union and
// intersection that repaint regions and clips are made of.
#include <cmath>

namespace pv {

struct PixelRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static PixelRect FromSize(double x, double y, double width, double height) {
        return {x, y, x + width, y + height};
    }
    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }
    bool Empty() const { return !(x1 > x0 && y1 > y0); }
    // The smallest rectangle that holds both.
    PixelRect United(const PixelRect& o) const {
        return {Lower(x0, o.x0), Lower(y0, o.y0), Higher(x1, o.x1), Higher(y1, o.y1)};
    }
    // The part both cover; Empty() when they do not meet.
    PixelRect Intersected(const PixelRect& o) const {
        return {Higher(x0, o.x0), Higher(y0, o.y0), Lower(x1, o.x1), Lower(y1, o.y1)};
    }
    // Grown to whole pixels.
    PixelRect WholePixels() const { return {std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)}; }
    bool operator==(const PixelRect&) const = default;

private:
    // As std::min and std::max, without <algorithm> in a header the forms include.
    static double Lower(double a, double b) { return b < a ? b : a; }
    static double Higher(double a, double b) { return a < b ? b : a; }
};

} // namespace pv

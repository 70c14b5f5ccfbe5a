#pragma once
// A source for fills and strokes: solid colour, linear or radial gradient, or a surface.
#include <cstdint>
#include <memory>

#include "platform/gfx/TransformMatrix.h"

struct _cairo_pattern;

namespace pv {

class DrawingSurface;

class FillPattern {
public:
    // Cairo's pattern types.
    enum Kind { Solid = 0, Surface = 1, Linear = 2, Radial = 3 };

    // Takes over one reference of a native pattern.
    explicit FillPattern(_cairo_pattern* native, std::shared_ptr<DrawingSurface> keepAlive = nullptr);
    ~FillPattern();
    FillPattern(const FillPattern&) = delete;
    FillPattern& operator=(const FillPattern&) = delete;

    int PatternKind() const;
    // A gradient stop: colour with red in the low byte, alpha 0..1, brightness factor (1 unchanged).
    // Stops at the same offset make a hard step; list order is kept for equal offsets.
    void AddColourStop(double offset, int32_t colour, double alpha = 1.0, double factor = 1.0);
    int ColourStopCount() const;
    // Cairo's extend: 0 none, 1 repeat, 2 reflect, 3 pad.
    void SetExtend(int extend);
    int Extend() const;
    // Cairo's filter: 0 fast, 1 good, 2 best, 3 nearest, 4 bilinear.
    void SetFilter(int filter);
    // The pattern space matrix (user space to pattern space).
    void SetMatrix(const TransformMatrix& m);
    TransformMatrix Matrix() const;

    _cairo_pattern* Native() const { return native_; }

private:
    _cairo_pattern* native_;
    std::shared_ptr<DrawingSurface> keepAlive_;
};

} // namespace pv

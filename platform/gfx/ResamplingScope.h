#pragma once
// Drawing without kept scaled copies (DrawingSurface::KeepScaledCopies).

namespace pv {

// While one lives, pictures drawn on this thread are resampled every time: no kept copy is painted, made
// or counted. A copy's pixels can differ from resampling's by a few steps at edges, so what is drawn
// this way (an export) does not depend on what was drawn before.
class ResamplingScope {
public:
    ResamplingScope();
    ~ResamplingScope();
    ResamplingScope(const ResamplingScope&) = delete;
    ResamplingScope& operator=(const ResamplingScope&) = delete;
    // True while a scope lives on this thread.
    static bool Active();
};

} // namespace pv

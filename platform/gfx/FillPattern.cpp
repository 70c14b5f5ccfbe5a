/*
 * Owns one reference to a Cairo pattern from construction to destruction and checks arguments
 * before they reach it. Setters raise on values they refuse, leaving the pattern as it was, and
 * getters read straight from Cairo, so no second copy of the state exists here.
 */
#include "platform/gfx/FillPattern.h"

#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/GfxInternal.h"

namespace pv {

FillPattern::FillPattern(_cairo_pattern* native, std::shared_ptr<DrawingSurface> keepAlive)
    : native_(native), keepAlive_(std::move(keepAlive)) {
    if (!native_)
        Raise(vberr::InvalidCall, "No pattern");
    auto st = cairo_pattern_status(native_);
    if (st != CAIRO_STATUS_SUCCESS) {
        // The destructor doesn't run for an object whose constructor raises, so the reference is
        // released here first; the status was read before that.
        cairo_pattern_destroy(native_);
        gfx::CheckStatus(st, "Pattern");
    }
}

FillPattern::~FillPattern() { cairo_pattern_destroy(native_); }

int FillPattern::PatternKind() const { return int(cairo_pattern_get_type(native_)); }

void FillPattern::AddColourStop(double offset, int32_t colour, double alpha, double factor) {
    auto t = cairo_pattern_get_type(native_);
    if (t != CAIRO_PATTERN_TYPE_LINEAR && t != CAIRO_PATTERN_TYPE_RADIAL)
        Raise(vberr::InvalidCall, "Colour stops need a gradient pattern");
    auto c = gfx::ColourToRgb(colour, factor);
    // Colour -1 means no colour: the stop is fully transparent whatever alpha says. A non-finite
    // alpha counts as 1.
    double a = colour == -1 ? 0.0 : gfx::Clamp01(alpha);
    // Tested before the clamp, since std::clamp passes NaN through. Infinity also becomes 0, while
    // a finite 1.5 becomes 1.
    if (!std::isfinite(offset))
        offset = 0;
    cairo_pattern_add_color_stop_rgba(native_, std::clamp(offset, 0.0, 1.0), c.r, c.g, c.b, a);
}

int FillPattern::ColourStopCount() const {
    int n = 0;
    // Cairo reports an error for patterns that aren't gradients; that reads as no stops.
    if (cairo_pattern_get_color_stop_count(native_, &n) != CAIRO_STATUS_SUCCESS)
        return 0;
    return n;
}

void FillPattern::SetExtend(int extend) {
    if (extend < 0 || extend > 3)
        Raise(vberr::InvalidCall, "Unknown extend mode");
    cairo_pattern_set_extend(native_, cairo_extend_t(extend));
}

int FillPattern::Extend() const { return int(cairo_pattern_get_extend(native_)); }

void FillPattern::SetFilter(int filter) {
    if (filter < 0 || filter > 5)
        Raise(vberr::InvalidCall, "Unknown filter");
    cairo_pattern_set_filter(native_, cairo_filter_t(filter));
}

void FillPattern::SetMatrix(const TransformMatrix& m) {
    if (!m.IsInvertible())
        Raise(vberr::InvalidCall, "The matrix cannot be inverted");
    auto cm = gfx::ToCairo(m);
    cairo_pattern_set_matrix(native_, &cm);
}

TransformMatrix FillPattern::Matrix() const {
    cairo_matrix_t m;
    cairo_pattern_get_matrix(native_, &m);
    return gfx::FromCairo(m);
}

} // namespace pv

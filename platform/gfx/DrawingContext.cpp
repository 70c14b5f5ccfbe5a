/*
 * Wraps a cairo_t and turns calls with plain numbers and colours into Cairo state, paths, sources,
 * painting and clipping on one target surface. A caller sets transform and source, builds a path,
 * then fills, strokes or clips it; the one-call drawings go through the same context but leave the
 * caller's path as it was. Many methods check their arguments and raise an error before calling
 * Cairo, because a cairo_t that has once met an error stays in it and ignores further drawing. The
 * selected font lives outside Cairo in text_, so saves and groups stack it alongside Cairo's own
 * state. Contexts that fit their texts also report lines and pictures to one observer shared by
 * the whole program.
 */
#include "platform/gfx/DrawingContext.h"

#include <cairo.h>

#include <cmath>

#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/TextState.h"

namespace pv {

namespace {

// Infinities and NaN both count as invalid. The callers go straight on to Cairo after this, so
// they rely on Raise not returning.
void CheckFinite(std::initializer_list<double> v, const char* what) {
    for (double d : v)
        if (!std::isfinite(d))
            Raise(vberr::InvalidCall, std::string(what) + ": invalid number");
}

// Sets a temporary source and puts the previous one back.
class SourceSwap {
public:
    // A null pattern leaves old_ null, and the destructor then changes nothing, so painting uses
    // the source already set.
    SourceSwap(cairo_t* cr, const FillPattern* p) : cr_(cr) {
        if (p) {
            // cairo_get_source only lends its pattern. Without a reference of our own, setting the
            // new source could free the old one before the destructor puts it back.
            old_ = cairo_pattern_reference(cairo_get_source(cr));
            cairo_set_source(cr, p->Native());
        }
    }
    ~SourceSwap() {
        if (old_) {
            cairo_set_source(cr_, old_);
            cairo_pattern_destroy(old_);
        }
    }

private:
    cairo_t* cr_;
    cairo_pattern_t* old_ = nullptr;
};

// An arc of the unit circle in the current user space from angle a1 to a2 (either direction) as cubic
// Beziers of at most 45 degrees each. Unlike cairo_arc its cost does not grow with the device size,
// so an absurd radius from outside data cannot stall the drawing.
void UnitArc(cairo_t* cr, double a1, double a2) {
    double total = a2 - a1;
    // Turns beyond the second only retrace the circle, so the remainder plus one full turn is
    // kept: 9 pi becomes pi + 2 pi = 3 pi. The end point stays the same and the count below cannot
    // exceed 16 pieces.
    if (std::fabs(total) > 4 * M_PI)
        total = std::copysign(std::fmod(std::fabs(total), 2 * M_PI) + 2 * M_PI, total);
    int n = std::max(1, int(std::ceil(std::fabs(total) / (M_PI / 4))));
    double step = total / n;
    // Distance of the control points from the ends of a piece, along the tangent, for a unit
    // circle. A 45 degree piece gives 4/3 * tan(11.25 degrees), about 0.265. A negative step makes
    // k negative too, so the same formulas serve both directions.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    // Like cairo_arc, joins an open path to the start of the arc with a straight line. A caller
    // that wants a separate figure has to begin a new sub-path first.
    if (cairo_has_current_point(cr))
        cairo_line_to(cr, std::cos(a1), std::sin(a1));
    else
        cairo_move_to(cr, std::cos(a1), std::sin(a1));
    for (int i = 0; i < n; ++i) {
        double t0 = a1 + i * step, t1 = t0 + step;
        double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        cairo_curve_to(cr, c0 - k * s0, s0 + k * c0, c1 + k * s1, s1 - k * c1, c1, s1);
    }
}

// Circular arc; very large radii (in device space) go through UnitArc.
void SafeArc(cairo_t* cr, double xc, double yc, double r, double a1, double a2, bool negative) {
    // Measures the radius in device space along both user axes and takes the longer one, so uneven
    // scaling is covered. A radius of 100 under a scale of 2 gives 200 and stays with Cairo; under
    // a scale of 2000 it gives 200000 and goes through UnitArc.
    double dx = r, dy = 0, ex = 0, ey = r;
    cairo_user_to_device_distance(cr, &dx, &dy);
    cairo_user_to_device_distance(cr, &ex, &ey);
    double dev = std::max(std::hypot(dx, dy), std::hypot(ex, ey));
    // A radius of 0 has to leave here as well, since the scale by r further down would make the
    // matrix singular.
    if (r <= 0 || dev < 1e5) {
        if (negative)
            cairo_arc_negative(cr, xc, yc, r, a1, a2);
        else
            cairo_arc(cr, xc, yc, r, a1, a2);
        return;
    }
    // Brings the end angle ahead of the start, as cairo_arc does itself. From 0 to -pi/2 becomes 0
    // to 3 pi/2, which ends at the same point but runs forwards.
    if (!negative && a2 < a1)
        a2 = a1 + std::fmod(a2 - a1, 2 * M_PI) + 2 * M_PI;
    if (negative && a2 > a1)
        a2 = a1 - std::fmod(a2 - a1, 2 * M_PI) - 2 * M_PI;
    // Cairo transforms path points as they are added, so putting the matrix back does not move the
    // arc. It must be put back before any stroke, or the pen would be scaled by r too.
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, xc, yc);
    cairo_scale(cr, r, r);
    UnitArc(cr, a1, a2);
    cairo_set_matrix(cr, &saved);
}

// A finished surface as a source would put the context into a lasting error state.
void CheckSource(const DrawingSurface& s) {
    if (s.Finished())
        Raise(vberr::InvalidCall, "The surface is finished and cannot be drawn");
}

} // namespace

// The surface's context count goes up only once Cairo has accepted the context. When CheckStatus
// throws, the destructor does not run, so cr_ is destroyed here first and there is no count to
// take back.
DrawingContext::DrawingContext(std::shared_ptr<DrawingSurface> target)
    : cr_(nullptr), target_(std::move(target)), text_(std::make_unique<TextState>()) {
    cr_ = cairo_create(target_->Native());
    auto st = cairo_status(cr_);
    if (st != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
        gfx::CheckStatus(st, "New context");
    }
    // What is drawn from now on changes the picture.
    ++target_->contexts_;
    target_->DropScaledCopies();
}

std::shared_ptr<DrawingContext> DrawingContext::Create(std::shared_ptr<DrawingSurface> target) {
    // Has to come before the constructor, which uses the target at once.
    if (!target)
        Raise(vberr::ObjectRequired, "No surface");
    return std::shared_ptr<DrawingContext>(new DrawingContext(std::move(target)));
}

namespace {
// One observer serves all contexts; setting another replaces it, and null turns the reports off.
FittedPaintObserver fittedObserver = nullptr;
}

void DrawingContext::ObserveFittedPaint(FittedPaintObserver observer) { fittedObserver = observer; }

// Converts the caller's struct in place from user space to device pixels, so it must be filled in
// user units and passed once only. Positions go through the full matrix, sizes through its scale
// alone: under a translation of 10 and a scale of 2, x = 5 becomes 20 and w = 5 becomes 10.
void DrawingContext::TellFitted(FittedPaint& drawn) {
    if (!fittedObserver)
        return;
    // Widgets paint with a translation and a scale only.
    const auto toDevice = [this](double& x, double& y, double& w, double& h) {
        cairo_user_to_device(cr_, &x, &y);
        cairo_user_to_device_distance(cr_, &w, &h);
    };
    toDevice(drawn.x, drawn.y, drawn.w, drawn.h);
    if (drawn.kind == FittedPaint::Text) {
        toDevice(drawn.textX, drawn.textY, drawn.textW, drawn.textH);
        toDevice(drawn.inkX, drawn.inkY, drawn.inkW, drawn.inkH);
        cairo_user_to_device_distance(cr_, &drawn.fullWidth, &drawn.fullHeight);
    }
    fittedObserver(*this, drawn);
}

// target_ is still held while the body runs, so the surface outlives the cairo_t and its count can
// be lowered last.
DrawingContext::~DrawingContext() {
    text_.reset();
    if (cr_)
        cairo_destroy(cr_);
    --target_->contexts_;
}

// text_->saved must grow and shrink in step with Cairo's own stack, because Restore judges by its
// size whether a level is open. PushGroup adds to the same stack, so saves and groups have to be
// closed in the reverse order of their opening.
void DrawingContext::Save() {
    cairo_save(cr_);
    text_->saved.push_back(text_->font);
}

void DrawingContext::Restore() {
    if (text_->saved.empty())
        return; // unbalanced restore: ignored rather than putting the context into an error state
    cairo_restore(cr_);
    text_->font = text_->saved.back();
    text_->saved.pop_back();
}

void DrawingContext::Translate(double dx, double dy) {
    CheckFinite({dx, dy}, "Translate");
    cairo_translate(cr_, dx, dy);
}

void DrawingContext::Scale(double sx, double sy) {
    CheckFinite({sx, sy}, "Scale");
    // A factor of 0 would make the matrix singular, which Cairo treats as a lasting error.
    // Negative factors pass and mirror the drawing.
    if (sx == 0 || sy == 0)
        Raise(vberr::InvalidCall, "Scale: a factor of 0");
    cairo_scale(cr_, sx, sy);
}

void DrawingContext::RotateDegrees(double degrees) { Rotate(degrees * M_PI / 180.0); }

void DrawingContext::Rotate(double radians) {
    CheckFinite({radians}, "Rotate");
    cairo_rotate(cr_, radians);
}

void DrawingContext::ResetMatrix() { cairo_identity_matrix(cr_); }

TransformMatrix DrawingContext::Matrix() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return gfx::FromCairo(m);
}

void DrawingContext::SetMatrix(const TransformMatrix& m) {
    CheckFinite({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, "SetMatrix");
    if (!m.IsInvertible())
        Raise(vberr::InvalidCall, "The matrix cannot be inverted");
    auto cm = gfx::ToCairo(m);
    cairo_set_matrix(cr_, &cm);
}

void DrawingContext::Transform(const TransformMatrix& m) {
    CheckFinite({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, "Transform");
    // Two matrices that can each be inverted may still give a product that cannot, through
    // underflow or overflow, so the combined matrix is tested before Cairo sees it.
    if (!m.IsInvertible() || !Matrix().Multiply(m).IsInvertible())
        Raise(vberr::InvalidCall, "The matrix cannot be inverted");
    auto cm = gfx::ToCairo(m);
    cairo_transform(cr_, &cm);
}

void DrawingContext::UserToDevice(double& x, double& y) const { cairo_user_to_device(cr_, &x, &y); }
void DrawingContext::DeviceToUser(double& x, double& y) const { cairo_device_to_user(cr_, &x, &y); }
void DrawingContext::DeviceToUserDistance(double& dx, double& dy) const { cairo_device_to_user_distance(cr_, &dx, &dy); }

void DrawingContext::SetAntialias(int mode) {
    // The values above those listed in the header, 4 to 6, are Cairo's hints fast, good and best.
    if (mode < 0 || mode > 6)
        Raise(vberr::InvalidCall, "Unknown antialias mode");
    cairo_set_antialias(cr_, cairo_antialias_t(mode));
}

int DrawingContext::Antialias() const { return int(cairo_get_antialias(cr_)); }

void DrawingContext::SetOperator(int op) {
    if (op < CAIRO_OPERATOR_CLEAR || op > CAIRO_OPERATOR_HSL_LUMINOSITY)
        Raise(vberr::InvalidCall, "Unknown operator " + std::to_string(op));
    cairo_set_operator(cr_, cairo_operator_t(op));
}

int DrawingContext::Operator() const { return int(cairo_get_operator(cr_)); }

void DrawingContext::SetLineWidth(double width) {
    CheckFinite({width}, "SetLineWidth");
    // A negative width counts as 0, and a stroke of width 0 draws nothing.
    cairo_set_line_width(cr_, std::max(0.0, width));
}

double DrawingContext::LineWidth() const { return cairo_get_line_width(cr_); }

void DrawingContext::SetLineCap(int cap) {
    if (cap < 0 || cap > 2)
        Raise(vberr::InvalidCall, "Unknown line cap");
    cairo_set_line_cap(cr_, cairo_line_cap_t(cap));
}

void DrawingContext::SetLineJoin(int join) {
    if (join < 0 || join > 2)
        Raise(vberr::InvalidCall, "Unknown line join");
    cairo_set_line_join(cr_, cairo_line_join_t(join));
}

void DrawingContext::SetMiterLimit(double limit) {
    CheckFinite({limit}, "SetMiterLimit");
    cairo_set_miter_limit(cr_, limit);
}

// Cairo goes into an error state on a negative length or when all lengths are 0, so both are
// refused here. Single zeros among positive lengths are allowed, and an empty list turns dashing
// off.
void DrawingContext::SetDash(double offset, const std::vector<double>& dashes) {
    CheckFinite({offset}, "SetDash");
    double total = 0;
    for (double d : dashes) {
        if (!std::isfinite(d) || d < 0)
            Raise(vberr::InvalidCall, "SetDash: invalid length");
        total += d;
    }
    if (!dashes.empty() && total == 0)
        Raise(vberr::InvalidCall, "SetDash: all lengths are 0");
    cairo_set_dash(cr_, dashes.data(), int(dashes.size()), offset);
}

void DrawingContext::SetFillRule(int rule) {
    if (rule < 0 || rule > 1)
        Raise(vberr::InvalidCall, "Unknown fill rule");
    cairo_set_fill_rule(cr_, cairo_fill_rule_t(rule));
}

int DrawingContext::FillRule() const { return int(cairo_get_fill_rule(cr_)); }

void DrawingContext::SetTolerance(double tolerance) {
    CheckFinite({tolerance}, "SetTolerance");
    // The floor keeps curves from being split into an enormous number of lines, and Cairo from
    // getting 0 or less.
    cairo_set_tolerance(cr_, std::max(tolerance, 1e-6));
}

void DrawingContext::SetSourceColour(int32_t colour, double alpha, double factor) {
    auto c = gfx::ColourToRgb(colour, factor);
    // The colour -1 replaces the source with a fully transparent one whatever alpha says, so the
    // previous colour cannot show up in the next fill.
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, colour == -1 ? 0.0 : gfx::Clamp01(alpha));
}

void DrawingContext::SetSourcePattern(const FillPattern& pattern) { cairo_set_source(cr_, pattern.Native()); }

void DrawingContext::SetSourceSurface(const DrawingSurface& surface, double x, double y) {
    CheckFinite({x, y}, "SetSourceSurface");
    CheckSource(surface);
    cairo_set_source_surface(cr_, surface.Native(), x, y);
}

std::shared_ptr<FillPattern> DrawingContext::Source() const {
    // The context still owns the pattern it lends, so a reference is taken for the returned
    // object.
    return std::make_shared<FillPattern>(cairo_pattern_reference(cairo_get_source(cr_)));
}

void DrawingContext::ClearPath() { cairo_new_path(cr_); }

void DrawingContext::MoveTo(double x, double y) {
    CheckFinite({x, y}, "MoveTo");
    cairo_move_to(cr_, x, y);
}

void DrawingContext::LineTo(double x, double y) {
    CheckFinite({x, y}, "LineTo");
    cairo_line_to(cr_, x, y);
}

void DrawingContext::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    CheckFinite({x1, y1, x2, y2, x3, y3}, "CurveTo");
    cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
}

// Cairo's relative calls fail without a current point. This one and the two below then count from
// (0, 0), so a path may begin with a relative step.
void DrawingContext::RelMoveTo(double dx, double dy) {
    CheckFinite({dx, dy}, "RelMoveTo");
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, dx, dy);
    else
        cairo_rel_move_to(cr_, dx, dy);
}

void DrawingContext::RelLineTo(double dx, double dy) {
    CheckFinite({dx, dy}, "RelLineTo");
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, 0, 0);
    cairo_rel_line_to(cr_, dx, dy);
}

void DrawingContext::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    CheckFinite({dx1, dy1, dx2, dy2, dx3, dy3}, "RelCurveTo");
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, 0, 0);
    cairo_rel_curve_to(cr_, dx1, dy1, dx2, dy2, dx3, dy3);
}

void DrawingContext::ClosePath() { cairo_close_path(cr_); }

bool DrawingContext::HasCurrentPoint() const { return cairo_has_current_point(cr_); }

void DrawingContext::GetCurrentPoint(double& x, double& y) const {
    x = y = 0;
    if (cairo_has_current_point(cr_))
        cairo_get_current_point(cr_, &x, &y);
}

void DrawingContext::Rectangle(double x, double y, double w, double h) {
    CheckFinite({x, y, w, h}, "Rectangle");
    cairo_rectangle(cr_, x, y, w, h);
}

void DrawingContext::RoundedRectangle(double x, double y, double w, double h, double radius, int cornerMask) {
    CheckFinite({x, y, w, h, radius}, "RoundedRectangle");
    // A box given from its far corner is turned round first: x = 10, w = -4 becomes x = 6, w = 4.
    // The radius limit and the corner positions below need sizes of 0 or more.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    // Two corners on one side can take at most its whole length. A box of 10 by 4 with radius 5
    // gets 2. Corners left out of the mask get 0 and stay square.
    double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    auto rr = [&](int bit) { return (cornerMask & bit) ? r : 0.0; };
    double tl = rr(1), tr = rr(2), br = rr(4), bl = rr(8);
    // Starts a separate figure, then runs from the end of the top-left corner along the top and on
    // through right, bottom and left. Each line ends where the next arc begins, so the arcs add no
    // visible joins.
    cairo_new_sub_path(cr_);
    cairo_move_to(cr_, x + tl, y);
    cairo_line_to(cr_, x + w - tr, y);
    if (tr > 0)
        SafeArc(cr_, x + w - tr, y + tr, tr, -M_PI / 2, 0, false);
    cairo_line_to(cr_, x + w, y + h - br);
    if (br > 0)
        SafeArc(cr_, x + w - br, y + h - br, br, 0, M_PI / 2, false);
    cairo_line_to(cr_, x + bl, y + h);
    if (bl > 0)
        SafeArc(cr_, x + bl, y + h - bl, bl, M_PI / 2, M_PI, false);
    cairo_line_to(cr_, x, y + tl);
    if (tl > 0)
        SafeArc(cr_, x + tl, y + tl, tl, M_PI, 1.5 * M_PI, false);
    cairo_close_path(cr_);
}

void DrawingContext::Ellipse(double cx, double cy, double w, double h) {
    CheckFinite({cx, cy, w, h}, "Ellipse");
    // A flat box adds nothing, because scaling by 0 would break the matrix. Negative sizes draw
    // the same ellipse as positive ones.
    if (w == 0 || h == 0)
        return;
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    // Without the new sub-path, UnitArc would draw a line from the old current point to the
    // ellipse. The unit circle is stretched by half the width and height, then the matrix is
    // restored so that a later stroke keeps an even pen.
    cairo_new_sub_path(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, std::fabs(w) / 2, std::fabs(h) / 2);
    UnitArc(cr_, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_set_matrix(cr_, &saved);
}

void DrawingContext::Arc(double xc, double yc, double radius, double a1, double a2) {
    CheckFinite({xc, yc, radius, a1, a2}, "Arc");
    SafeArc(cr_, xc, yc, std::fabs(radius), a1, a2, false);
}

void DrawingContext::ArcNegative(double xc, double yc, double radius, double a1, double a2) {
    CheckFinite({xc, yc, radius, a1, a2}, "ArcNegative");
    SafeArc(cr_, xc, yc, std::fabs(radius), a1, a2, true);
}

void DrawingContext::SvgArcTo(double rx, double ry, double rotDeg, bool largeArc, bool sweep, double x, double y) {
    CheckFinite({rx, ry, rotDeg, x, y}, "SvgArcTo");
    // With no start point there is no arc to compute, so the path just begins at the target.
    if (!cairo_has_current_point(cr_)) {
        cairo_move_to(cr_, x, y);
        return;
    }
    double x1, y1;
    cairo_get_current_point(cr_, &x1, &y1);
    if (x1 == x && y1 == y)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        cairo_line_to(cr_, x, y);
        return;
    }
    // Endpoint to centre parameterisation.
    double phi = std::fmod(rotDeg, 360.0) * M_PI / 180.0;
    double cphi = std::cos(phi), sphi = std::sin(phi);
    // Half the vector from end to start, turned back by phi, puts the problem in the ellipse's own
    // axes. There the midpoint of the two ends is the origin and the start is (x1p, y1p).
    double dx2 = (x1 - x) / 2, dy2 = (y1 - y) / 2;
    double x1p = cphi * dx2 + sphi * dy2;
    double y1p = -sphi * dx2 + cphi * dy2;
    // Above 1 the ellipse is too small to reach both ends. From (0, 0) to (10, 0) with radii 2,
    // x1p is -5 and lambda 25/4 = 6.25, so the radii grow by 2.5 to 5 and the centre falls at the
    // midpoint (5, 0).
    double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // Rounding can push num slightly below 0 when the radii only just reach, hence the lower limit
    // before the root.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses of this size pass through both ends. The sign picks the centre for which the
    // wanted direction also gives the wanted large or small arc.
    if (largeArc == sweep)
        coef = -coef;
    double cxp = coef * rx * y1p / ry;
    double cyp = -coef * ry * x1p / rx;
    double cx = cphi * cxp - sphi * cyp + (x1 + x) / 2;
    double cy = sphi * cxp + cphi * cyp + (y1 + y) / 2;
    // Signed angle from u to v, between -pi and pi. Dividing by the radii beforehand turns the
    // ellipse into a unit circle, so the angles fit UnitArc.
    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double th1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double dth = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // Gives the sweep the sign that the direction flag asks for: 90 degrees with sweep off becomes
    // -270.
    if (!sweep && dth > 0)
        dth -= 2 * M_PI;
    else if (sweep && dth < 0)
        dth += 2 * M_PI;
    // Finite arguments can still overflow in the steps above. A straight line then reaches the
    // target, and no infinite or NaN value gets into the matrix.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(th1) || !std::isfinite(dth)) {
        cairo_line_to(cr_, x, y);
        return;
    }
    cairo_matrix_t saved;
    cairo_get_matrix(cr_, &saved);
    cairo_translate(cr_, cx, cy);
    cairo_rotate(cr_, phi);
    cairo_scale(cr_, rx, ry);
    UnitArc(cr_, th1, th1 + dth);
    cairo_set_matrix(cr_, &saved);
    // End exactly at the target despite rounding.
    cairo_line_to(cr_, x, y);
}

void DrawingContext::RelSvgArcTo(double rx, double ry, double rotDeg, bool largeArc, bool sweep, double dx, double dy) {
    double x = 0, y = 0;
    GetCurrentPoint(x, y);
    // SvgArcTo would only move to the target if there were no current point. Starting at (0, 0),
    // which is also what GetCurrentPoint returned, lets the arc be drawn.
    if (!cairo_has_current_point(cr_))
        cairo_move_to(cr_, 0, 0);
    SvgArcTo(rx, ry, rotDeg, largeArc, sweep, x + dx, y + dy);
}

std::shared_ptr<PathData> DrawingContext::CopyPath(bool flatten, double tolerance) const {
    // The tolerance is changed only for the flattening and put back right after it. A tolerance
    // that is 0, negative or not finite leaves the context's own in use.
    double oldTol = cairo_get_tolerance(cr_);
    if (std::isfinite(tolerance) && tolerance > 0)
        cairo_set_tolerance(cr_, std::max(tolerance, 1e-6));
    cairo_path_t* p = flatten ? cairo_copy_path_flat(cr_) : cairo_copy_path(cr_);
    cairo_set_tolerance(cr_, oldTol);
    std::vector<PathData::Segment> segs;
    // A copy that failed carries an error status and gives an empty PathData instead of raising.
    if (p->status == CAIRO_STATUS_SUCCESS) {
        // Cairo stores a path as a flat array in which each header is followed by its points, and
        // header.length counts the header too. The step must use that length to land on the next
        // header.
        for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
            const cairo_path_data_t* d = &p->data[i];
            PathData::Segment s{};
            // A plain cast, here and the other way in AppendPath, so the numbers of PathData's
            // kinds have to stay equal to Cairo's.
            s.kind = PathData::SegmentKind(d->header.type);
            int n = d->header.type == CAIRO_PATH_CURVE_TO ? 3 : d->header.type == CAIRO_PATH_CLOSE_PATH ? 0 : 1;
            for (int k = 0; k < n; ++k)
                s.pts[k] = {d[k + 1].point.x, d[k + 1].point.y};
            segs.push_back(s);
        }
    }
    cairo_path_destroy(p);
    return std::make_shared<PathData>(std::move(segs));
}

void DrawingContext::AppendPath(const PathData& path) {
    if (path.Empty())
        return;
    std::vector<cairo_path_data_t> data;
    // Four entries are the most a segment needs, a header and three points for a curve. A move, a
    // curve and a close take 2 + 4 + 1 = 7.
    data.reserve(path.Count() * 4);
    for (const auto& s : path.Segments()) {
        int n = s.kind == PathData::CurveTo ? 3 : s.kind == PathData::ClosePath ? 0 : 1;
        cairo_path_data_t h;
        h.header.type = cairo_path_data_type_t(s.kind);
        h.header.length = n + 1;
        data.push_back(h);
        for (int k = 0; k < n; ++k) {
            cairo_path_data_t p;
            p.point.x = s.pts[k].x;
            p.point.y = s.pts[k].y;
            data.push_back(p);
        }
    }
    // Only borrows the vector's memory for the call, so it must not go to cairo_path_destroy. The
    // points are read in the current user space, which means the matrix set now decides where the
    // path lands.
    cairo_path_t cp{CAIRO_STATUS_SUCCESS, data.data(), int(data.size())};
    cairo_append_path(cr_, &cp);
}

void DrawingContext::PathExtents(double& x1, double& y1, double& x2, double& y2) const {
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
}
void DrawingContext::FillExtents(double& x1, double& y1, double& x2, double& y2) const {
    cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
}
void DrawingContext::StrokeExtents(double& x1, double& y1, double& x2, double& y2) const {
    cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
}
bool DrawingContext::InFill(double x, double y) const { return cairo_in_fill(cr_, x, y); }
bool DrawingContext::InStroke(double x, double y) const { return cairo_in_stroke(cr_, x, y); }

void DrawingContext::Fill(bool preserve, const FillPattern* pattern) {
    // Must live until the end of the method, since its destructor brings the old source back after
    // the fill.
    SourceSwap swap(cr_, pattern);
    if (preserve)
        cairo_fill_preserve(cr_);
    else
        cairo_fill(cr_);
}

void DrawingContext::Stroke(bool preserve, const FillPattern* pattern) {
    SourceSwap swap(cr_, pattern);
    if (preserve)
        cairo_stroke_preserve(cr_);
    else
        cairo_stroke(cr_);
}

void DrawingContext::Paint(double alpha, const FillPattern* pattern) {
    SourceSwap swap(cr_, pattern);
    double a = gfx::Clamp01(alpha);
    if (a >= 1.0)
        cairo_paint(cr_);
    else
        cairo_paint_with_alpha(cr_, a);
}

void DrawingContext::Mask(const FillPattern& pattern) { cairo_mask(cr_, pattern.Native()); }

void DrawingContext::MaskSurface(const DrawingSurface& surface, double x, double y) {
    CheckFinite({x, y}, "MaskSurface");
    CheckSource(surface);
    cairo_mask_surface(cr_, surface.Native(), x, y);
}

void DrawingContext::PushGroup(int content) {
    // Cairo's content values: colour, alpha, or both.
    if (content != 0x1000 && content != 0x2000 && content != 0x3000)
        Raise(vberr::InvalidCall, "Unknown content");
    cairo_push_group_with_content(cr_, cairo_content_t(content));
    text_->saved.push_back(text_->font);
}

std::shared_ptr<FillPattern> DrawingContext::PopGroup() {
    if (text_->saved.empty())
        Raise(vberr::InvalidCall, "PopGroup without PushGroup");
    // The font goes back to what it was at PushGroup, just as Cairo puts back its own state when
    // the group ends.
    text_->font = text_->saved.back();
    text_->saved.pop_back();
    return std::make_shared<FillPattern>(cairo_pop_group(cr_));
}

void DrawingContext::DrawLineSegment(double x1, double y1, double x2, double y2, double width, int32_t colour,
                                     double alpha) {
    CheckFinite({x1, y1, x2, y2, width}, "DrawLineSegment");
    if (fitTexts_) {
        // Where the stroke lies (its ends' caps aside).
        FittedPaint drawn;
        drawn.kind = FittedPaint::Line;
        const double half = std::max(0.0, width) / 2;
        // Half the width is added across the line, not along it. From (0, 5) to (10, 5) with width
        // 2 the box is x 0, y 4, w 10, h 2. A slanted line is widened both ways, which gives a box
        // slightly larger than the stroke.
        drawn.x = std::min(x1, x2) - (y1 == y2 ? 0 : half), drawn.y = std::min(y1, y2) - (x1 == x2 ? 0 : half);
        drawn.w = std::abs(x2 - x1) + (y1 == y2 ? 0 : 2 * half), drawn.h = std::abs(y2 - y1) + (x1 == x2 ? 0 : 2 * half);
        TellFitted(drawn);
    }
    // cairo_save does not cover the path and cairo_stroke clears it, so the caller's path is
    // copied and added again. That happens after the restore, under the same matrix it was copied
    // with. Dashes, cap and join of the context still apply to the line.
    cairo_path_t* keep = cairo_copy_path(cr_);
    cairo_save(cr_);
    cairo_new_path(cr_);
    SetSourceColour(colour, alpha);
    cairo_set_line_width(cr_, std::max(0.0, width));
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    cairo_append_path(cr_, keep);
    cairo_path_destroy(keep);
}

void DrawingContext::DrawSurface(const DrawingSurface& surface, double x, double y, double w, double h, int filter,
                                 double alpha) {
    CheckFinite({x, y, w, h}, "DrawSurface");
    CheckSource(surface);
    int sw = surface.Width(), sh = surface.Height();
    if (sw <= 0 || sh <= 0)
        return;
    // Only both sizes at 0 mean the surface's own size; a single 0 draws nothing, as the scale
    // below could not be inverted.
    if (w == 0 && h == 0) {
        w = sw;
        h = sh;
    }
    if (w == 0 || h == 0)
        return;
    if (fitTexts_) {
        FittedPaint drawn;
        drawn.kind = FittedPaint::Picture;
        drawn.x = x, drawn.y = y, drawn.w = w, drawn.h = h;
        TellFitted(drawn);
    }
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    // Maps the surface's pixels onto the box: a picture of 100 by 50 in a box of 200 by 25 is
    // scaled by 2 and 0.5. A negative size mirrors it to the other side of (x, y).
    cairo_scale(cr_, w / sw, h / sh);
    double a = gfx::Clamp01(alpha);
    if (!surface.PaintScaledCopy(cr_, filter, a)) {
        cairo_set_source_surface(cr_, surface.Native(), 0, 0);
        // The filter belongs to the pattern, so it can be set only after the source has been
        // replaced. A number outside the range keeps Cairo's default.
        if (filter >= 0 && filter <= 5)
            cairo_pattern_set_filter(cairo_get_source(cr_), cairo_filter_t(filter));
        if (a >= 1.0)
            cairo_paint(cr_);
        else
            cairo_paint_with_alpha(cr_, a);
    }
    cairo_restore(cr_);
}

void DrawingContext::DrawSurface(std::string_view imageKey, double x, double y, double w, double h, int filter,
                                 double alpha, const ImageList* list) {
    // Holds a reference for the whole call, so the picture stays alive while it is drawn.
    std::shared_ptr<DrawingSurface> s;
    if (list)
        s = list->Item(imageKey);
    else if (auto shared = CairoEngine::Instance().ImageList())
        s = shared->Item(imageKey);
    if (s)
        DrawSurface(*s, x, y, w, h, filter, alpha);
}

void DrawingContext::Clip(bool preserve) {
    if (preserve)
        cairo_clip_preserve(cr_);
    else
        cairo_clip(cr_);
}

void DrawingContext::ClipInverted(bool preserve) {
    cairo_path_t* keep = preserve ? cairo_copy_path(cr_) : nullptr;
    // Add a rectangle around the whole current clip in device space, then clip even-odd.
    double x1, y1, x2, y2;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // Read under the identity matrix so that the rectangle is in device pixels and covers the clip
    // even when the context is rotated. The margin of 1 keeps its edges outside the clip.
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_new_sub_path(cr_);
    cairo_rectangle(cr_, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
    // Has to come before cairo_clip, because a restore would undo a clip set after the save. The
    // rectangle stays, as the path is not part of the saved state.
    cairo_restore(cr_);
    auto rule = cairo_get_fill_rule(cr_);
    // With even-odd, a point outside the shape lies in the rectangle alone and counts 1, so it is
    // kept; a point inside counts 2 and is cut out. The caller's rule returns straight afterwards.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, rule);
    if (keep) {
        cairo_append_path(cr_, keep);
        cairo_path_destroy(keep);
    }
}

void DrawingContext::ClipRectangle(double x, double y, double w, double h) {
    CheckFinite({x, y, w, h}, "ClipRectangle");
    // cairo_clip uses up the current path, so the caller's is set aside and added again. The
    // rectangle can only narrow the clip already in force, never widen it.
    cairo_path_t* keep = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_append_path(cr_, keep);
    cairo_path_destroy(keep);
}

// Drops the clips set by callers further out as well, back to the whole target; a surrounding Save
// and Restore brings them back.
void DrawingContext::ResetClip() { cairo_reset_clip(cr_); }

void DrawingContext::ClipExtents(double& x1, double& y1, double& x2, double& y2) const {
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
}

} // namespace pv

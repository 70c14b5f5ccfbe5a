/*
 * Builds, combines, inverts and applies 2D affine transforms. Translate, Scale and RotateDegrees
 * go through Multiply with the new step as its argument, so that step acts on a point before
 * whatever the matrix already held. Inverted raises on a zero or non-finite determinant, the same
 * test IsInvertible answers without raising.
 */
#include "platform/gfx/TransformMatrix.h"

#include <cmath>

#include "platform/core/VbError.h"

namespace pv {

TransformMatrix TransformMatrix::Rotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

double TransformMatrix::ScaleFactor() const {
    return std::sqrt(std::fabs(xx * yy - xy * yx));
}

TransformMatrix TransformMatrix::Multiply(const TransformMatrix& a) const {
    // result = this * a (a applied first)
    TransformMatrix r;
    r.xx = xx * a.xx + xy * a.yx;
    r.yx = yx * a.xx + yy * a.yx;
    r.xy = xx * a.xy + xy * a.yy;
    r.yy = yx * a.xy + yy * a.yy;
    // The offset of a passes through this matrix's linear part first: Scaling(2, 2) times
    // Translation(3, 0) gives x0 = 2*3 = 6.
    r.x0 = xx * a.x0 + xy * a.y0 + x0;
    r.y0 = yx * a.x0 + yy * a.y0 + y0;
    return r;
}

void TransformMatrix::Translate(double tx, double ty) { *this = Multiply(Translation(tx, ty)); }
void TransformMatrix::Scale(double sx, double sy) { *this = Multiply(Scaling(sx, sy)); }
void TransformMatrix::RotateDegrees(double degrees) { *this = Multiply(Rotation(degrees * M_PI / 180.0)); }

bool TransformMatrix::IsInvertible() const {
    double det = xx * yy - xy * yx;
    return std::isfinite(det) && det != 0.0;
}

TransformMatrix TransformMatrix::Inverted() const {
    double det = xx * yy - xy * yx;
    if (!std::isfinite(det) || det == 0.0)
        Raise(vberr::InvalidCall, "The matrix cannot be inverted");
    TransformMatrix r;
    r.xx = yy / det;
    r.xy = -xy / det;
    r.yx = -yx / det;
    r.yy = xx / det;
    // Needs the inverse coefficients already stored in r: scale 2 with x0 = 6 gives -(0.5*6) = -3.
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    return r;
}

void TransformMatrix::TransformPoint(double& x, double& y) const {
    double nx = xx * x + xy * y + x0;
    double ny = yx * x + yy * y + y0;
    x = nx;
    y = ny;
}

void TransformMatrix::TransformDistance(double& dx, double& dy) const {
    double nx = xx * dx + xy * dy;
    double ny = yx * dx + yy * dy;
    dx = nx;
    dy = ny;
}

} // namespace pv

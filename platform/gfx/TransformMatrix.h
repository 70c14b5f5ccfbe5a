#pragma once
// An affine matrix in Cairo's layout: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
namespace pv {

struct TransformMatrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static TransformMatrix Identity() { return {}; }
    static TransformMatrix Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static TransformMatrix Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static TransformMatrix Rotation(double radians);

    double TranslationX() const { return x0; }
    double TranslationY() const { return y0; }
    // The mean scale of the matrix (device pixels per unit for a uniform scale).
    double ScaleFactor() const;

    // Applies `first`, then this matrix.
    TransformMatrix Multiply(const TransformMatrix& first) const;
    // Prepends a translation, scale or rotation (as DrawingContext does to its matrix).
    void Translate(double tx, double ty);
    void Scale(double sx, double sy);
    void RotateDegrees(double degrees);
    // Raises VbError 5 when the matrix cannot be inverted.
    TransformMatrix Inverted() const;
    bool IsInvertible() const;
    void TransformPoint(double& x, double& y) const;
    void TransformDistance(double& dx, double& dy) const;

    bool operator==(const TransformMatrix&) const = default;
};

} // namespace pv

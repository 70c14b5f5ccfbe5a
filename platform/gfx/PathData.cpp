/*
 * Reads SVG path text into drawing calls and measures copied paths. PathParser only moves through
 * the characters; DrawingContext::AppendSvgPath, defined here, keeps the current point and control
 * point and issues the moves, lines, curves and arcs. FromSvgPathText runs that same method on a
 * scratch context and copies the resulting path, so text drawn directly and text turned into
 * PathData are read by the same rules.
 */
#include "platform/gfx/PathData.h"

#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv {

// Control points count, so the box can be larger than the drawn curve: from 0,0 with controls 0,10
// and 10,10 to 10,0 it reaches y = 10, though the curve peaks at 7.5. Without points the outputs
// are left unset.
bool PathData::Bounds(double& x1, double& y1, double& x2, double& y2) const {
    bool any = false;
    for (const auto& s : segments_) {
        int n = s.kind == CurveTo ? 3 : s.kind == ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k) {
            const auto& p = s.pts[k];
            if (!any) {
                x1 = x2 = p.x;
                y1 = y2 = p.y;
                any = true;
            } else {
                x1 = std::min(x1, p.x);
                y1 = std::min(y1, p.y);
                x2 = std::max(x2, p.x);
                y2 = std::max(y2, p.y);
            }
        }
    }
    return any;
}

namespace {

class PathParser {
public:
    explicit PathParser(std::string_view d) : d_(d) {}

    void SkipSeparators() {
        while (i_ < d_.size() && (std::isspace(static_cast<unsigned char>(d_[i_])) || d_[i_] == ','))
            ++i_;
    }
    bool AtEnd() {
        SkipSeparators();
        return i_ >= d_.size();
    }
    // Looks at one character without consuming it, so a lone "-" passes here and fails later in
    // Number.
    bool AtNumber() {
        SkipSeparators();
        if (i_ >= d_.size())
            return false;
        char c = d_[i_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    // Reads without a bounds check: call it only after AtEnd has returned false, which also skips
    // the separators before the letter.
    char Command() { return d_[i_++]; }

    // Takes the longest number at this position, so separators are optional: "10-5" gives 10 and
    // -5, and "1.5.5" gives 1.5 and .5. Without a digit the position goes back to the start.
    bool Number(double& v) {
        SkipSeparators();
        size_t start = i_;
        if (i_ < d_.size() && (d_[i_] == '+' || d_[i_] == '-'))
            ++i_;
        bool digits = false;
        while (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) {
            ++i_;
            digits = true;
        }
        if (i_ < d_.size() && d_[i_] == '.') {
            ++i_;
            while (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) {
                ++i_;
                digits = true;
            }
        }
        if (!digits) {
            i_ = start;
            return false;
        }
        if (i_ < d_.size() && (d_[i_] == 'e' || d_[i_] == 'E')) {
            size_t save = i_++;
            if (i_ < d_.size() && (d_[i_] == '+' || d_[i_] == '-'))
                ++i_;
            if (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) {
                while (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_])))
                    ++i_;
            } else {
                // An "e" without digits after it isn't an exponent; it is left for the next read.
                i_ = save;
            }
        }
        // The copy is needed because strtod wants a terminated string, which a view doesn't
        // promise.
        std::string num(d_.substr(start, i_ - start));
        v = std::strtod(num.c_str(), nullptr);
        // An overflowing number such as 1e999 becomes infinity and counts as malformed.
        return std::isfinite(v);
    }

    // Reads exactly one character, because arc flags may be run together: in "0110" the flags are
    // 0 and 1 and the next number is 10. Number would take all four digits.
    bool Flag(bool& f) {
        SkipSeparators();
        if (i_ < d_.size() && (d_[i_] == '0' || d_[i_] == '1')) {
            f = d_[i_++] == '1';
            return true;
        }
        return false;
    }

    bool Numbers(double* v, int n) {
        for (int k = 0; k < n; ++k)
            if (!Number(v[k]))
                return false;
        return true;
    }

private:
    std::string_view d_;
    size_t i_ = 0;
};

} // namespace

// Coordinates start from 0,0 here, whatever point the context already has. Each case reads all its
// arguments before drawing, so a broken segment adds nothing and the earlier ones stay.
void DrawingContext::AppendSvgPath(std::string_view d) {
    PathParser p(d);
    double sx = 0, sy = 0;   // start of the sub-path
    double cx = 0, cy = 0;   // current point
    double lcx = 0, lcy = 0; // last control point
    char last = 0;
    while (!p.AtEnd()) {
        char cmd = p.Command();
        if (!std::isalpha(static_cast<unsigned char>(cmd)))
            return;
        bool rel = std::islower(static_cast<unsigned char>(cmd));
        char up = char(std::toupper(static_cast<unsigned char>(cmd)));
        bool first = true;
        // One letter may serve several argument sets. The offset is taken anew each round, so "l5
        // 0 5 0" from 0,0 goes to 5,0 and then 10,0.
        do {
            double v[7];
            double ox = rel ? cx : 0, oy = rel ? cy : 0;
            switch (up) {
            case 'M':
                if (!p.Numbers(v, 2))
                    return;
                cx = v[0] + ox;
                cy = v[1] + oy;
                // Further pairs after a move are lines: "M0 0 10 0" moves to 0,0 and draws to
                // 10,0. The sub-path start stays at the first pair.
                if (first) {
                    MoveTo(cx, cy);
                    sx = cx;
                    sy = cy;
                } else {
                    LineTo(cx, cy);
                }
                break;
            case 'L':
                if (!p.Numbers(v, 2))
                    return;
                cx = v[0] + ox;
                cy = v[1] + oy;
                LineTo(cx, cy);
                break;
            case 'H':
                if (!p.Numbers(v, 1))
                    return;
                cx = v[0] + ox;
                LineTo(cx, cy);
                break;
            case 'V':
                if (!p.Numbers(v, 1))
                    return;
                cy = v[0] + oy;
                LineTo(cx, cy);
                break;
            case 'C':
                if (!p.Numbers(v, 6))
                    return;
                CurveTo(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
                lcx = v[2] + ox;
                lcy = v[3] + oy;
                cx = v[4] + ox;
                cy = v[5] + oy;
                break;
            case 'S': {
                if (!p.Numbers(v, 4))
                    return;
                double x1 = cx, y1 = cy;
                // The first control point mirrors the previous one about the current point: at
                // 10,0 with a last control of 8,4 it is 12,-4. After other commands it is the
                // current point itself.
                if (last == 'C' || last == 'S') {
                    x1 = 2 * cx - lcx;
                    y1 = 2 * cy - lcy;
                }
                CurveTo(x1, y1, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                lcx = v[0] + ox;
                lcy = v[1] + oy;
                cx = v[2] + ox;
                cy = v[3] + oy;
                break;
            }
            case 'Q':
            case 'T': {
                double qx, qy, ex, ey;
                if (up == 'Q') {
                    if (!p.Numbers(v, 4))
                        return;
                    qx = v[0] + ox;
                    qy = v[1] + oy;
                    ex = v[2] + ox;
                    ey = v[3] + oy;
                } else {
                    if (!p.Numbers(v, 2))
                        return;
                    qx = cx;
                    qy = cy;
                    if (last == 'Q' || last == 'T') {
                        qx = 2 * cx - lcx;
                        qy = 2 * cy - lcy;
                    }
                    ex = v[0] + ox;
                    ey = v[1] + oy;
                }
                // Raises the quadratic to an equal cubic, each control two thirds of the way from
                // an end point to the quadratic control. From 0,0 with control 3,3 to 6,0 the
                // controls are 2,2 and 4,2.
                CurveTo(cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), ex + 2.0 / 3 * (qx - ex),
                        ey + 2.0 / 3 * (qy - ey), ex, ey);
                // Keeps the quadratic control, not the cubic ones, since a following T mirrors
                // this point.
                lcx = qx;
                lcy = qy;
                cx = ex;
                cy = ey;
                break;
            }
            case 'A': {
                bool large, sweep;
                if (!p.Numbers(v, 3) || !p.Flag(large) || !p.Flag(sweep) || !p.Numbers(v + 3, 2))
                    return;
                // The arc needs a point to start from, and text may open with an arc.
                if (!HasCurrentPoint())
                    MoveTo(cx, cy);
                SvgArcTo(v[0], v[1], v[2], large, sweep, v[3] + ox, v[4] + oy);
                cx = v[3] + ox;
                cy = v[4] + oy;
                break;
            }
            case 'Z':
                ClosePath();
                // Closing returns to the sub-path start, so a relative command after Z counts from
                // there.
                cx = sx;
                cy = sy;
                break;
            default:
                return;
            }
            // Set on every round, so repeated S or T sets mirror the set just before them.
            last = up;
            first = false;
        } while (up != 'Z' && p.AtNumber());
    }
}

std::shared_ptr<PathData> PathData::FromSvgPathText(std::string_view d) {
    // One scratch context per thread is reused, which spares a new surface per call and needs no
    // lock.
    static thread_local std::shared_ptr<DrawingContext> cc;
    if (!cc)
        cc = DrawingSurface::NewImage(1, 1)->NewContext();
    // Drops whatever a call that ended in an exception may have left, which would otherwise join
    // this path.
    cc->ClearPath();
    cc->AppendSvgPath(d);
    auto r = cc->CopyPath(false);
    cc->ClearPath();
    return r;
}

} // namespace pv

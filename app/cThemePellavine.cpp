/*
 * Paints the standard widget parts of the dark theme and supplies its colour table, icon font and
 * scroller size. DrawTo picks the part by the What number and takes its colours from the widget,
 * with table entries standing in where it tests for -1. Every branch runs between one Save and one
 * Restore, so line widths, dashes and transforms set for one part do not reach the next.
 */
#include "app/cThemePellavine.h"

#include <cmath>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

namespace {

constexpr int32_t kWhite = 16777215;
constexpr int32_t kBlack = 0;
constexpr double kTwoPi = 6.28318530717959;

double Nearest(double v) { return std::nearbyint(v); }

} // namespace

// The order of the table matters: DrawTo uses entry 0 when a widget has no back colour, entry 4
// for a missing focus colour and entry 6 for a missing inactive colour.
cThemePellavine::cThemePellavine()
    : colors_{3289650, 14540253, 5592405, 4473924, 12815360, 7829367, 5855577},
      // the usual width of a vertical scroll bar (17) less 2
      scrollerSize_(15) {}

int cThemePellavine::GetScrollerSize() { return scrollerSize_; }

std::string cThemePellavine::GetIconFontName() { return "DejaVu Sans"; }

int32_t cThemePellavine::GetThemeColor(int whichColor) {
    if (whichColor < 0 || whichColor > 6) Raise(vberr::Subscript);
    return colors_[whichColor];
}

void cThemePellavine::FillThemeColorArray(std::vector<int32_t>& dst) {
    if (dst.size() < 7) dst.resize(7);
    for (int i = 0; i < 7; ++i) dst[size_t(i)] = colors_[i];
}

void cThemePellavine::DrawTo(DrawingContext& CC, WidgetCore& W, int What, int State, double X, double Y, double dx,
                             double dy, double Radius, int Direction) {
    const double a = static_cast<float>(W.PaintAlpha());
    const double s = CC.Matrix().ScaleFactor();
    CairoEngine& engine = CairoEngine::Instance();
    auto box = [&] { CC.Rectangle(X, Y, dx, dy); };
    auto solid = [&](int32_t k) { return engine.NewSolidPattern(k, 1.0, 1.0); };

    CC.Save();
    switch (What) {
    case 0: {
        CC.SetLineWidth(2);
        box();
        int32_t k = W.BackColor();
        if (k == -1) k = colors_[0];
        // Bit 2 of State selects the mouse-over colour, but only for an enabled widget; bit 1
        // below gives the stronger outline.
        if ((State & 2) && W.Enabled()) k = W.MouseOverColor();
        auto face = solid(k);
        CC.Fill(true, face.get());
        CC.SetSourceColour(kWhite, (State & 1) ? a * 0.45 : a * 0.35);
        // With bit 1 set the path is kept and filled once more. The outline is 2 wide and centred
        // on the edge, so this second fill covers its inner half and leaves the outer part
        // visible.
        CC.Stroke((State & 1) != 0);
        if (State & 1) CC.Fill(false, face.get());
        break;
    }
    case 5: {
        // Radius 4 becomes 3.5, while anything under 0.8 becomes 0.3, which keeps the second
        // rectangle's r - 0.3 from going below zero.
        const double r = Radius < 0.8 ? 0.3 : Radius - 0.5;
        CC.RoundedRectangle(X + 1.25, Y + 1, dx, dy - 2.25, r);
        CC.SetSourceColour(W.SelectionColor(), a);
        CC.Fill();
        CC.RoundedRectangle(X + 2, Y + 2.5, dx - 0.8, dy - 4.75, r - 0.3);
        CC.SetSourceColour(kBlack, a * 0.1);
        CC.Fill();
        // Shading at the two ends: each band is G wide, F places the inner colour stops and E
        // weakens the effect on short widgets. For dx = 100, G is 50, F about 0.094 and E 0.66;
        // for dx = 10, G is 20 and E falls to 0.33.
        const double G = std::max(dx * 0.5, 20.0);
        const double F = 4 / (G + 4) + dx * 0.0002;
        const double E = dx >= 20 ? 0.66 : dx / 20 * 0.66;
        auto right = engine.NewLinearPattern(X + dx - G, 0, X + dx + 1, 0);
        right->AddColourStop(0, kBlack, 0, 1);
        right->AddColourStop(1 - 2 * F, kBlack, a * 0.22 * E, 1);
        right->AddColourStop(1 - F, kBlack, a * 0.33 * E, 1);
        right->AddColourStop(1, kBlack, a * 0.45 * E, 1);
        CC.RoundedRectangle(X + dx - G + 1.1, 2, G, dy - 2.75, r + 1);
        CC.Fill(false, right.get());
        auto left = engine.NewLinearPattern(X, 0, X + G, 0);
        left->AddColourStop(0, kBlack, a * 0.51 * E, 1);
        left->AddColourStop(F, kBlack, a * 0.33 * E, 1);
        left->AddColourStop(2 * F, kBlack, a * 0.22 * E, 1);
        left->AddColourStop(1, kBlack, 0, 1);
        CC.RoundedRectangle(X, 2, G, dy - 2.75, r + 1);
        CC.Fill(false, left.get());
        break;
    }
    case 7: {
        int32_t base = W.InactiveColor();
        if (base == -1) base = colors_[6];
        int32_t k = WidgetCore::MixColor(base, 1.5);
        const bool focused = W.HasFocus() && W.Enabled();
        if (focused) k = W.SelectionColor();
        auto g = engine.NewLinearPattern(X, Y + 0.9, X, Y + dy - 0.9);
        g->AddColourStop(0, k, a * 0.57, 1);
        g->AddColourStop(0.04, k, a * 0.58, 1);
        g->AddColourStop(0.12, k, a * 0.43, 1);
        g->AddColourStop(1, k, a * 0.46, 1);
        // Shares offset 1 with the stop before it, which makes a hard change to white at the
        // gradient's end instead of a blend over the whole height.
        g->AddColourStop(1, kWhite, a * 0.6, 1);
        box();
        CC.Fill(true, g.get());
        if (focused) {
            k = W.FocusColor();
            if (k == -1) k = colors_[4];
        }
        CC.SetSourceColour(k, a * 0.5, 0.6);
        CC.Stroke();
        break;
    }
    case 8: {
        box();
        int32_t k = W.BorderColor();
        if (State == 1) k = W.SelectionColor();
        if (W.HasFocus()) k = W.FocusColor();
        CC.SetSourceColour(k, W.MouseOver() ? a * 0.85 : a * 0.75);
        CC.Stroke();
        break;
    }
    // Part 11 is the square form and 12 the round one. Both share the frame and hover steps, then
    // differ in the mark, which the square shows for State 4 and 8 and the circle for 4 only.
    case 11:
    case 12: {
        CC.SetLineWidth(1);
        CC.SetLineCap(0);
        const bool over = W.MouseOver();
        const int32_t line = over ? WidgetCore::MixColor(W.FocusColor(), 0.4) : W.BorderColor();
        if (What == 11) box();
        else CC.Arc(X + Radius, Y + Radius, Radius, 0, kTwoPi);
        if (over) {
            CC.SetSourceColour(W.MouseOverColor(), a);
            CC.Fill(true);
        }
        CC.SetSourceColour(line, What == 11 ? a * 0.7 : a * 0.75);
        CC.Stroke();
        if (What == 11) {
            CC.Rectangle(X + 2, Y + 2, dx - 4, dy - 4);
            CC.SetSourceColour(line, a * 0.35);
            CC.Stroke();
            if (State == 4 || State == 8) {
                auto g = engine.NewLinearPattern(X + 2, Y + 3, X + 6, Y + dy - 4);
                g->AddColourStop(0, kWhite, a * 0.8, 1);
                g->AddColourStop(0.5, W.FocusColor(), a, over ? 1.2 : 0.9);
                g->AddColourStop(1, W.FocusColor(), a, over ? 0.95 : 0.65);
                CC.Rectangle(X + 2, Y + 2, dx - 4, dy - 4);
                CC.Fill(true, g.get());
                CC.SetSourceColour(kBlack, 0.4);
                CC.Stroke();
            }
        } else {
            CC.Arc(X + Radius, Y + Radius, Radius - 2.27, 0, kTwoPi);
            CC.SetSourceColour(line, a * 0.4);
            CC.Stroke();
            if (State == 4) {
                auto g = engine.NewLinearPattern(X + 3.5, Y + 5, X + 6, Y + dy - 4);
                g->AddColourStop(0, kWhite, a * 0.9, 1);
                g->AddColourStop(0.5, W.FocusColor(), a, 1);
                g->AddColourStop(1, W.FocusColor(), a, 0.6);
                CC.Arc(X + Radius + 0.027, Y + Radius + 0.027, 3.1, 0, kTwoPi);
                CC.Fill(true, g.get());
                CC.SetSourceColour(kBlack, 0.8);
                CC.Stroke();
            }
        }
        break;
    }
    case 14: {
        // Degrees per Direction. The triangle is drawn with its tip to the left, so Direction 3 (0
        // degrees) points left and Direction 2 (180) points right; a value outside 0 to 7 counts
        // as 0 degrees.
        static const double angles[8] = {270, 90, 180, 0, 135, 225, 315, 45};
        const double angle = Direction >= 0 && Direction < 8 ? angles[Direction] : 0;
        CC.Translate(X + dx * 0.5 - 0.04, Y + dy * 0.5 + 0.22);
        CC.RotateDegrees(angle);
        CC.SetLineWidth(0.4);
        CC.MoveTo(-0.29 * dx, 0);
        CC.LineTo(0.29 * dx, -0.58 * dy);
        CC.LineTo(0.29 * dx, 0.58 * dy);
        CC.ClosePath();
        // Cairo stores path points already transformed, so turning back leaves the arrow as it was
        // laid, and the later fill and stroke work in the unrotated axes.
        CC.RotateDegrees(-angle);
        int32_t k = W.Enabled() ? W.ForeColor() : W.InactiveColor();
        if (W.Enabled() && (State & 2)) k = W.FocusColor();
        auto fill = solid(k);
        CC.Fill(true, fill.get());
        CC.SetSourceColour(15790320, a * 0.8);
        CC.Stroke();
        break;
    }
    case 18:
    case 19: {
        // The steps below divide by the scale, so a zero or negative one draws nothing; the break
        // still passes the Restore at the end.
        if (s <= 0) break;
        // Snaps the corner to whole device pixels: at scale 1.5 an X of 3.1 is 4.65 pixels, rounds
        // to 5 and becomes 3.333 in user units.
        X = Nearest(s * X) / s;
        Y = Nearest(s * Y) / s;
        bool upright = false;
        if (What == 19) {
            upright = dy > dx;
            if (upright) dx = 1;
            else dy = 1;
        }
        dx = Nearest((dx + 0.1) * s) / s - 0.1;
        dy = Nearest((dy + 0.1) * s) / s;
        if (What == 18) {
            CC.SetLineWidth(1 / s);
            box();
            CC.SetDash(0.85 / s, {0.50005 / s, 1.50005 / s});
            CC.SetSourceColour(kBlack, a * 0.7);
            CC.Stroke();
            box();
            CC.SetSourceColour(kWhite, a * 0.6);
            // One dash period is about two pixels. The black pass starts 0.85 into it and this one
            // 1.75, so the white dots land in the gaps between the black ones.
            CC.SetDash(1.75 / s, {0.50005 / s, 1.50005 / s});
            CC.Stroke();
        } else {
            CC.SetLineWidth(2.5 / s);
            CC.SetLineCap(1);
            CC.SetSourceColour(kWhite, a * 0.3);
            CC.MoveTo(X + 0.5, Y + 0.5);
            if (upright) CC.RelLineTo(0, dy - 3);
            else CC.RelLineTo(dx - 3, 0);
            CC.Stroke();
            CC.SetLineWidth(1 / s);
            auto g = upright ? engine.NewLinearPattern(X, Y, X, Y + dy) : engine.NewLinearPattern(X, Y, X + dx, Y);
            g->AddColourStop(0, W.BorderColor(), a * 0.6, 1);
            g->AddColourStop(1, W.BorderColor(), 0, 1);
            box();
            CC.Fill(false, g.get());
        }
        break;
    }
    case 20: {
        box();
        int32_t k = W.BackColor();
        if (k == -1) k = colors_[0];
        auto g = engine.NewLinearPattern(X, Y, X + dx, Y + dy);
        g->AddColourStop(0, k, a, 1.2);
        g->AddColourStop(0.5, k, a, 1);
        g->AddColourStop(0.5, k, a, 0.9);
        g->AddColourStop(1, k, a, 0.95);
        CC.Fill(false, g.get());
        break;
    }
    default:
        break;
    }
    // Cairo's saved state does not include the path, so Restore alone would leave an unused one
    // for whatever is drawn next.
    CC.ClearPath();
    CC.Restore();
}

} // namespace pv

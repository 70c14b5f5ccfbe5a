/*
 * Supplies a stock look for widgets: seven colours and a set of standard parts chosen by number.
 * DrawTo takes colours, alpha and the hover, focus and enabled state from the widget, and turns to
 * GetThemeColor where a colour is -1. As that method is virtual, a derived theme that overrides it
 * also recolours the parts drawn here and the array filled by FillThemeColorArray.
 */
#include "platform/ui/Theme.h"

#include <cmath>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

// A light neutral table: face, text, inactive, hover, accent, border, selection base.
static const int32_t kTable[7] = {0xF0F0F0, 0x202020, 0xA0A0A0, 0xFBF1E5, 0xD77800, 0x7A7A7A, 0x999999};

int cTheme::GetScrollerSize() { return 15; }

std::string cTheme::GetIconFontName() { return "DejaVu Sans"; }

int32_t cTheme::GetThemeColor(int whichColor) {
    if (whichColor < 0 || whichColor > 6) Raise(vberr::Subscript);
    return kTable[whichColor];
}

void cTheme::FillThemeColorArray(std::vector<int32_t>& dst) {
    // A shorter vector grows to seven entries; a longer one keeps its size and whatever follows
    // the first seven.
    if (dst.size() < 7) dst.resize(7);
    for (int i = 0; i < 7; ++i) dst[size_t(i)] = GetThemeColor(i);
}

void cTheme::DrawTo(DrawingContext& CC, WidgetCore& W, int What, int State, double X, double Y, double dx, double dy,
                    double Radius, int Direction) {
    double a = W.PaintAlpha();
    auto colourOr = [&](int32_t c, int index) { return c == -1 ? GetThemeColor(index) : c; };
    CC.Save();
    switch (What) {
    case 0:
    case 20: { // face and shaded box
        int32_t k = colourOr(W.BackColor(), 0);
        // Bit 2 of State gives the hover colour to an enabled face only; the shaded box ignores
        // it.
        if (What == 0 && (State & 2) && W.Enabled()) k = colourOr(W.MouseOverColor(), 3);
        CC.Rectangle(X, Y, dx, dy);
        // The face is filled opaque whatever the widget's alpha, which then affects only its
        // border.
        CC.SetSourceColour(k, What == 0 ? 1.0 : a);
        // The path has to outlast the fill, because the Stroke below outlines the same rectangle.
        CC.Fill(true);
        CC.SetLineWidth(1);
        CC.SetSourceColour(colourOr(W.BorderColor(), 5), a * ((State & 1) ? 0.9 : 0.6));
        CC.Stroke();
        break;
    }
    case 8: { // frame
        int32_t k = W.BorderColor();
        // The later test wins: focus colour over selection colour over border colour.
        if (State == 1) k = W.SelectionColor();
        if (W.HasFocus()) k = W.FocusColor();
        CC.Rectangle(X, Y, dx, dy);
        CC.SetSourceColour(colourOr(k, 5), a * (W.MouseOver() ? 0.85 : 0.75));
        CC.Stroke();
        break;
    }
    case 11:
    case 12: { // check box and option box
        int32_t line = colourOr(W.BorderColor(), 5);
        CC.SetLineWidth(1);
        if (What == 11) CC.Rectangle(X, Y, dx, dy);
        else CC.Arc(X + Radius, Y + Radius, Radius, 0, 6.28318530717959);
        if (W.MouseOver()) {
            CC.SetSourceColour(colourOr(W.MouseOverColor(), 3), a);
            CC.Fill(true);
        }
        CC.SetSourceColour(line, a * 0.75);
        CC.Stroke();
        // A check box shows its mark for State 4 and 8, an option box for 4 alone.
        bool on = What == 11 ? (State == 4 || State == 8) : State == 4;
        if (on) {
            // The mark is inset by 3 on each side, so a box 13 wide gets a mark 7 wide.
            if (What == 11) CC.Rectangle(X + 3, Y + 3, dx - 6, dy - 6);
            else CC.Arc(X + Radius, Y + Radius, std::max(0.5, Radius - 3), 0, 6.28318530717959);
            CC.SetSourceColour(colourOr(W.FocusColor(), 4), a);
            CC.Fill();
        }
        break;
    }
    case 14: { // arrow
        static const double angles[8] = {270, 90, 180, 0, 135, 225, 315, 45};
        // The unrotated triangle has its tip on the left, so Direction 3 (angle 0) points left and
        // 2 (180) right; a value outside 0 to 7 also points left.
        double ang = Direction >= 0 && Direction < 8 ? angles[Direction] : 0;
        CC.Translate(X + dx * 0.5, Y + dy * 0.5);
        CC.RotateDegrees(ang);
        CC.MoveTo(-0.29 * dx, 0);
        CC.LineTo(0.29 * dx, -0.58 * dy);
        CC.LineTo(0.29 * dx, 0.58 * dy);
        CC.ClosePath();
        CC.RotateDegrees(-ang);
        int32_t k = W.Enabled() ? W.ForeColor() : W.InactiveColor();
        if (W.Enabled() && (State & 2)) k = W.FocusColor();
        // An inactive colour of -1 falls back to the text colour too, entry 1 of the table.
        CC.SetSourceColour(colourOr(k, 1), a);
        CC.Fill();
        break;
    }
    default:
        break;
    }
    CC.Restore();
    CC.ClearPath();
}

} // namespace pv

/*
 * Draws a horizontal or vertical scale in layers: first the outline and ticks as one path, then
 * the digits, then the position mark in its own colour. Draw works everything out from the size it
 * is given; the only private state is the mark position, and changing that asks for a repaint.
 */
#include "design/cwRuler.h"

#include <cmath>
#include <string>

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"

namespace pv {

cwRuler::cwRuler() = default;

// The canvas reports the mark on every paint; a repaint for an unchanged mark would paint the canvas
// again and never let the program rest.
void cwRuler::Pos(double value) {
    if (value == pos_) return;
    pos_ = value;
    W->Refresh();
}

void cwRuler::W_MouseEnter(WidgetCore*) {
    Trap("cwRuler:W_MouseEnter", [&] { W->Refresh(); });
}

void cwRuler::W_MouseLeave(WidgetCore*) {
    Trap("cwRuler:W_MouseLeave", [&] { W->Refresh(); });
}

void cwRuler::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) { Draw(CC, dx, dy); }

void cwRuler::Draw(DrawingContext& CC, double dx, double dy) {
    const double L = Vertical ? dy : dx;
    // A LinesCount below 1 must stop here, as the step width is a division by it.
    if (L < MinLength || LinesCount < 1) return;
    // A length of 280 gives 5 sub-steps: with 10 lines, main ticks lie 28 units apart and
    // sub-ticks 5.6.
    const int subSteps = L > FineLength ? 10 : 5;
    W->ApplyFontTo(CC, -1);
    CC.SetFont(W->FontName(), DigitSize, Grey);
    CC.SetLineWidth(1);
    const double m = L / LinesCount;
    const int n = subSteps * LinesCount;

    // Outline, main ticks and sub-ticks in one grey path; the ruler's edge lies at dy (dx when vertical).
    auto line = [&](double a1, double b1, double a2, double b2) {
        // The first coordinate of each pair runs along the ruler and the second across it, so the
        // tick loops serve both directions.
        if (Vertical) CC.MoveTo(b1, a1), CC.LineTo(b2, a2);
        else CC.MoveTo(a1, b1), CC.LineTo(a2, b2);
    };
    const double edge = Vertical ? dx : dy;
    if (Vertical) {
        CC.MoveTo(dx - MainTick, 1);
        CC.LineTo(dx, 1);
        CC.LineTo(dx, dy - 1);
        CC.LineTo(dx - MainTick, dy - 1);
    } else {
        CC.MoveTo(1, dy - MainTick);
        CC.LineTo(1, dy);
        CC.LineTo(dx - 1, dy);
        CC.LineTo(dx - 1, dy - MainTick);
    }
    // Starts at 1 and stops before LinesCount because the outline already holds both end ticks.
    for (int i = 1; i < LinesCount; ++i) line(m * i, edge, m * i, edge - MainTick);
    if (ShowSubline)
        for (int i = 1; i < n; ++i) line(i * L / n, edge, i * L / n, edge - SubTick);
    CC.SetSourceColour(Grey, 1.0);
    CC.Stroke();

    if (ShowDigits) {
        CC.DrawTextAt(0, 0, "0");
        for (int i = 1; i < LinesCount; ++i) {
            const std::string digit = std::to_string(i);
            if (Vertical) CC.DrawTextAt(0, m * i - W->FontSize() / 2 - 3, digit);
            else CC.DrawTextAt(m * i - CC.TextWidth(digit) / 2, 0, digit);
        }
        if (Vertical) CC.DrawTextAt(0, dy - W->FontSize() - 3, "10");
        else CC.DrawTextAt(dx - CC.TextWidth("10"), 0, "10");
    }

    if (pos_ > -1) {
        // Doubling before rounding gives the middle a tolerance of about a quarter unit: at length
        // 300 a mark at 150.2 (300.4, rounded to 300) is centred, one at 150.3 (300.6, rounded to
        // 301) is not.
        const bool centred = std::nearbyint(2 * pos_) == std::nearbyint(L);
        const double length = centred && !Vertical ? CentredMark : Mark;
        line(pos_, edge, pos_, edge - length);
        CC.SetSourceColour(centred ? Yellow : Red, 1.0);
        CC.Stroke();
    }
}

} // namespace pv

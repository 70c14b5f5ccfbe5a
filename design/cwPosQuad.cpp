/*
 * Paints nine cells in a 3 x 3 grid and turns pointer input into a chosen cell. W_MouseMove keeps
 * the hovered cell, W_MouseDown notes the pressed one, and W_MouseUp makes a choice only when the
 * two agree. The choice is held by curPos_ and posCleared_ together, and Click reports it whether
 * it came from the mouse or from CurPos.
 */
#include "design/cwPosQuad.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr int ToolTipDelay = 1000, ToolTipDuration = 2500;
int Whole(double v) { return int(std::nearbyint(v)); }
} // namespace

cwPosQuad::cwPosQuad() {
    W->ToolTip(WidgetLanguageText("IconDirection").ToolTip);
    W->ToolTipDelay(ToolTipDelay);
    W->ToolTipDuration(ToolTipDuration);
}

// The state is stored before Click is raised, so a handler already reads the new cell.
void cwPosQuad::CurPos(int32_t value) {
    curPos_ = value;
    posCleared_ = value == 0;
    Click.Raise(value);
    W->Refresh();
}

int32_t cwPosQuad::GetPos9(double X, double Y) const {
    // Rows use this width-based size too. At a width of 98 a cell takes 32 units, so the point
    // (70, 40) gives column 2, row 1 and cell 1 + 2 + 3 = 6.
    const int cell = Whole(W->InnerWidth()) / 3;
    if (cell <= 0) return 0; // a picker too small for cells
    const int column = Whole(X) / cell, row = Whole(Y) / cell;
    if (row < 0 || row > 2 || column < 0 || column > 2) return 0;
    return 1 + column + 3 * row;
}

void cwPosQuad::W_Paint(DrawingContext& CC, double, double, double dx, double, DispatchObject*) {
    const int s = Whole(dx - PaintMargin) / 3;
    if (s <= 0) return;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int cell = 1 + c + 3 * r;
            int32_t colour = W->InactiveColor();
            if (cell == hoverPos_) colour = W->MouseOverColor();
            // Tested last, so the chosen colour wins over the hover colour.
            if (cell == curPos_ && !posCleared_) colour = W->FocusColor();
            CC.Rectangle(c * (s + CellGap) + CellGap, r * (s + CellGap) + CellGap, s, s);
            CC.SetSourceColour(colour, 1.0);
            CC.Fill();
        }
    }
}

void cwPosQuad::W_MouseEnter(WidgetCore*) {
    Trap("cwPosQuad:W_MouseEnter", [&] { W->Refresh(); });
}

void cwPosQuad::W_MouseLeave(WidgetCore*) {
    Trap("cwPosQuad:W_MouseLeave", [&] {
        hoverPos_ = 0;
        W->Refresh();
    });
}

void cwPosQuad::W_MouseDown(int, int, double X, double Y) {
    Trap("cwPosQuad:W_MouseDown", [&] {
        pressedPos_ = GetPos9(X, Y);
        W->Refresh();
    });
}

void cwPosQuad::W_MouseMove(int, int, double X, double Y) {
    Trap("cwPosQuad:W_MouseMove", [&] {
        hoverPos_ = GetPos9(X, Y);
        if (hoverPos_ != lastHoverPos_) {
            lastHoverPos_ = hoverPos_;
            W->Refresh();
        }
    });
}

void cwPosQuad::W_MouseUp(int, int, double, double) {
    const int32_t p = hoverPos_;
    if (p == pressedPos_ && p > 0) {
        // Needs the old curPos_, so it must come before the assignment below. Clicking the chosen
        // cell 5 raises 0 but leaves curPos_ at 5; clicking it again raises 5.
        posCleared_ = p == curPos_ ? !posCleared_ : false;
        curPos_ = p;
        Click.Raise(posCleared_ ? 0 : curPos_);
    }
    W->Refresh();
}

void cwPosQuad::W_ContainerResize() {
    WidgetCore* container = W->Parent();
    if (!container) return;
    W->Move((container->InnerWidth() - W->InnerWidth()) / 2, container->Top() + TopInContainer);
}

} // namespace pv

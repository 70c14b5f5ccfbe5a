#pragma once
// The position picker: a 3 x 3 grid of anchor cells (1 2 3 / 4 5 6 / 7 8 9, 5 the centre). A click
// on a cell chooses it, a click on the chosen cell takes the choice away.
#include <cstdint>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwPosQuad : public WidgetOwner {
public:
    // Gap between painted cells, and the margin the paint leaves beside the grid.
    static constexpr double CellGap = 2, PaintMargin = 8;
    // Distance of the picker from its container's top.
    static constexpr double TopInContainer = 15;

    cwPosQuad();
    std::string TypeName() const override { return "cwPosQuad"; }

    // Writing stores the cell (0 none), shows it as chosen unless 0, raises Click and redraws, also
    // for the value it already has.
    int32_t CurPos() const { return curPos_; }
    void CurPos(int32_t value);
    bool PosCleared() const { return posCleared_; }
    int32_t HoverPos() const { return hoverPos_; }
    int32_t PressedPos() const { return pressedPos_; }
    int32_t LastHoverPos() const { return lastHoverPos_; }

    // The cell under a point in widget units, 0 for none.
    int32_t GetPos9(double X, double Y) const;

    // The chosen cell, or 0 when the choice was taken away.
    Event<int32_t> Click;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_ContainerResize() override;

private:
    int32_t curPos_ = 0;
    bool posCleared_ = true;
    int32_t hoverPos_ = 0, pressedPos_ = 0, lastHoverPos_ = 0;
};

} // namespace pv

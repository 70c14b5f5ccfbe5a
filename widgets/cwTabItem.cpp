/*
 * Draws one tab and tells its owner how wide it wants to be. The owner places the tab by the width
 * SetCaption returns and sets Selected; entering and leaving with the mouse only request a
 * repaint, and W_Paint reads the hover state itself.
 */
#include "widgets/cwTabItem.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"

namespace pv {

cwTabItem::cwTabItem() {
    W->FontName("Arial");
    W->FontSize(10);
    W->ForeColor(15658734);
}

int cwTabItem::SetCaption(const std::string& Caption) {
    caption_ = Caption;
    DrawingContext& cc = W->MeasureContext();
    // The font is set on a measuring context that is not this tab's own, so its state is put back
    // afterwards. A caption 43.7 wide gives 54.
    cc.Save();
    cc.SetFont(W->FontName(), W->FontSize(), W->ForeColor());
    const double width = cc.TextWidth(Caption);
    cc.Restore();
    return int(std::nearbyint(width + 10));
}

void cwTabItem::W_Paint(DrawingContext& CC, double, double, double dx_Aligned, double dy_Aligned, DispatchObject*) {
    if (W->MouseOver()) {
        CC.SetSourceColour(0xFFFFFF, 0.2, 1.0);
        CC.Paint(1.0);
    }
    W->ApplyFontTo(CC, -1);
    // From the top of the box: centred in the whole tab the caption would sit on the underline.
    CC.DrawTextInBox(0, 2, dx_Aligned, dy_Aligned, caption_, true, 2, 0, false, 0, 1.0);
    if (Selected) CC.DrawLineSegment(0, dy_Aligned - 9, dx_Aligned, dy_Aligned - 9, 3, W->FocusColor(), 1.0);
}

void cwTabItem::W_MouseEnter(WidgetCore*) {
    Trap("cwTabItem:W_MouseEnter", [&] { W->Refresh(); });
}

void cwTabItem::W_MouseLeave(WidgetCore*) {
    Trap("cwTabItem:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv

/*
 * Hosts one widget above a cover painted over the whole area and strokes a shadow around it, using
 * the rounded rectangle that LoadToolWidget stores and W_Paint reads.
 */
#include "app/cwModalBg.h"

#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"

namespace pv {

void cwModalBg::LoadToolWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, double X, double Y, double Width,
                               double Height) {
    L_ = std::nearbyint(X + 5);
    T_ = std::nearbyint(Y + 7);
    W_ = std::nearbyint(Width);
    H_ = std::nearbyint(Height);
    Widgets().Add(ToolWidget, "ToolWidget", L_, T_, W_, H_, true);
    W->Refresh();
}

void cwModalBg::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    CC.SetSourceColour(0, 0.01);
    CC.Paint();
    // Nine strokes overlap on the outline and ever fewer reach outwards, which gives the soft
    // edge: at 0.03 each, the middle builds up to about 1 - 0.97^9 = 0.24.
    for (int width = 9; width >= 1; --width) {
        CC.SetLineWidth(width);
        CC.Rectangle(L_ + 2, T_ + 2, W_, H_);
        CC.SetSourceColour(1118481, 0.03);
        CC.Stroke();
    }
}

} // namespace pv

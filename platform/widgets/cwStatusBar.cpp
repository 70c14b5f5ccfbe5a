/*
 * Paints a one-line caption bar and, while docked, positions it inside its parent. Dock does the
 * placing and runs again when the bar is added, the parent resizes, or the height or docked state
 * changes.
 */
#include "platform/widgets/cwStatusBar.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwStatusBar::cwStatusBar() {
    W->CanGetFocus(false);
}

void cwStatusBar::Caption(const std::string& v) {
    caption_ = v;
    W->Refresh();
}

void cwStatusBar::BarHeight(double v) {
    barHeight_ = std::isfinite(v) ? std::clamp(v, 1.0, 1000.0) : 22;
    if (docked_) Dock();
}

// Switching docking off leaves the bar where it was last placed.
void cwStatusBar::Docked(bool v) {
    docked_ = v;
    if (docked_) Dock();
}

void cwStatusBar::W_AddedToHierarchy() {
    if (W->Width() == 0 && W->Height() == 0) docked_ = true;
    if (docked_) Dock();
}

void cwStatusBar::W_ContainerResize() {
    if (docked_) Dock();
}

// With the default height of 22 the limit is 33: a parent 30 high is filled, one 100 high gets a
// strip at y 78. Without a parent or with an empty one nothing moves; a later resize or adding
// tries again.
void cwStatusBar::Dock() {
    WidgetCore* p = W->Parent();
    if (!p) return;
    double pw = p->InnerWidth(), ph = p->InnerHeight();
    if (pw <= 0 || ph <= 0) return;
    double h = barHeight_;
    if (ph <= h * 1.5)
        W->Move(0, 0, pw, ph);
    else
        W->Move(0, ph - h, pw, h);
}

void cwStatusBar::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    double a = W->PaintAlpha();
    auto& th = widgets_detail::Theme();
    if (W->BackColor() != -1) {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(W->BackColor(), a);
        CC.Fill();
    }
    CC.DrawLineSegment(0, 0.5, dx, 0.5, 1, widgets_detail::Or(W->BorderColor(), th.GetThemeColor(5)),
                       a * 0.6);
    W->ApplyFontTo(CC);
    OwnerDrawOnTop.Raise(CC, dx, dy);
    if (!caption_.empty())
        CC.DrawTextInBox(4, 0, std::max(0.0, dx - 8), dy, widgets_detail::DisplayText(caption_), true, 0, 0,
                         true, 0, a);
}

} // namespace pv

/*
 * Paints an optional back colour, an optional border and a caption, in that order; the setters
 * store a value and ask for a repaint, which then picks it up.
 */
#include "platform/widgets/cwLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwLabel::cwLabel() {
    W->BackColor(-1);
    W->CanGetFocus(false);
}

void cwLabel::Caption(const std::string& v) {
    if (v == caption_) return;
    caption_ = v;
    W->Refresh();
}

void cwLabel::Alignment(int v) {
    // Values other than 1 and 2 become 0.
    alignment_ = (v == 1 || v == 2) ? v : 0;
    W->Refresh();
}

void cwLabel::WordWrap(bool v) {
    wordWrap_ = v;
    W->Refresh();
}

void cwLabel::VCenter(bool v) {
    vCenter_ = v;
    W->Refresh();
}

void cwLabel::Border(bool v) {
    border_ = v;
    W->Refresh();
}

void cwLabel::InnerMargin(double v) {
    // Tested before the clamp because a NaN would pass through it; infinity becomes 0, not 1000.
    margin_ = std::isfinite(v) ? std::clamp(v, 0.0, 1000.0) : 0.0;
    W->Refresh();
}

void cwLabel::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    double a = W->PaintAlpha();
    if (W->BackColor() != -1) {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(W->BackColor(), a);
        CC.Fill();
    }
    if (border_) widgets_detail::Theme().DrawTo(CC, *W, 8, 0, 0.5, 0.5, dx - 1, dy - 1);
    // Comes after the fill and the border, so a label without a caption can still serve as a
    // coloured or framed container.
    if (caption_.empty()) return;
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(0, 0, dx, dy, widgets_detail::DisplayText(caption_), !wordWrap_, alignment_, margin_,
                     vCenter_, 0, a);
}

} // namespace pv

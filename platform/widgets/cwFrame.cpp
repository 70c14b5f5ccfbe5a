/*
 * Paints a group border whose top line runs through the middle of its caption, with a gap cut out
 * of the line where the text goes.
 */
#include "platform/widgets/cwFrame.h"

#include <algorithm>

#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwFrame::cwFrame() {
    W->BackColor(-1);
    W->CanGetFocus(false);
}

void cwFrame::Caption(const std::string& v) {
    caption_ = v;
    W->Refresh();
}

void cwFrame::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 1 || dy <= 1) return;
    double a = W->PaintAlpha();
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    std::string text = widgets_detail::DisplayText(caption_);
    double th = text.empty() ? 0 : CC.FontHeight();
    // A font height of 16 puts the line at 8.5, no caption at 0.5; the limit dy - 1 keeps the
    // border height used below from turning negative.
    double top = std::min(dy - 1, th / 2) + 0.5;
    if (W->BackColor() != -1) {
        CC.Rectangle(0.5, top, dx - 1, dy - top - 0.5);
        CC.SetSourceColour(W->BackColor(), a);
        CC.Fill();
    }
    double tw = text.empty() ? 0 : std::min(CC.TextWidth(text), std::max(0.0, dx - 20));
    // The clip applies to the border alone; Restore lifts it before the caption is drawn into the
    // gap.
    CC.Save();
    if (tw > 0) { // leave a gap in the top line for the caption
        // The gap runs from 6 to tw + 12 and the text starts at 9, which leaves three units on
        // each side.
        CC.Rectangle(6, 0, tw + 6, th);
        CC.ClipInverted();
    }
    widgets_detail::Theme().DrawTo(CC, *W, 8, 0, 0.5, top, dx - 1, dy - top - 0.5);
    CC.Restore();
    CC.ClearPath();
    if (tw > 0) CC.DrawTextInBox(9, 0, tw, th, text, true, 0, 0, true, 0, a);
}

} // namespace pv

/*
 * Compares the cursor with a widget's screen rectangle and sets the pointer image of a form.
 */
#include "design/DesignPointer.h"

#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetCore.h"
#include "platform/ui/WidgetEngine.h"

namespace pv::DesignPointer {

bool Over(const WidgetCore& w) {
    if (!w.IsEffectivelyVisible()) return false;
    double px = 0, py = 0, x = 0, y = 0, ax = 0, ay = 0, width = 0, height = 0;
    WidgetEngine::Instance().GetCursorPos(px, py);
    w.CalculateScreenOffsets(x, y);
    w.AbsolutePixelRect(ax, ay, width, height);
    // The right and bottom edges are excluded, so a shared edge belongs to one of two adjoining
    // widgets.
    return px >= x && py >= y && px < x + width && py < y + height;
}

void ShowImage(const WidgetCore& w, const std::string& key) {
    if (auto root = w.Root()) root->MouseIconImageKey(key);
}

WaitCursor::WaitCursor(FormWindow* form) : form_(form) {
    if (form_) form_->MousePointer(Wait);
}

WaitCursor::~WaitCursor() {
    // Sets the arrow, not the earlier pointer, so an inner WaitCursor on the same form also ends
    // the outer one's wait pointer.
    if (form_) form_->MousePointer(Arrow);
}

} // namespace pv::DesignPointer

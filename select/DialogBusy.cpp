/*
 * Ties a wait pointer and a disabled dialog window to the life of one object: the constructor sets
 * both, and the destructor undoes them in the reverse order.
 */
#include "select/DialogBusy.h"

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

namespace {

constexpr int kPointerArrow = 32512, kPointerWait = 32514;

void Pointer(AppContext& app, int pointer) {
    if (app.fMain && app.fMain->Form) app.fMain->Form->MousePointer(pointer);
}

} // namespace

DialogBusy::DialogBusy(AppContext& app, WidgetCore& dialog) : app_(app) {
    // A dialog without a root leaves form_ null; then only the pointer changes.
    if (auto root = dialog.Root()) form_ = root->Form();
    Pointer(app_, kPointerWait);
    if (form_) form_->Enabled(false);
}

DialogBusy::~DialogBusy() {
    if (form_) form_->Enabled(true);
    Pointer(app_, kPointerArrow);
}

} // namespace pv

/*
 * Shows a widget as a modal dialog and keeps a stack of open windows, so that a dialog opened from
 * inside another gives way to the outer one when it ends. ShowWidget sizes and places the window,
 * adds the widget and stays in Show until the window is hidden or unloaded, while the key handlers
 * pass the Shift state to the app context. One shared frame is made on demand and dropped only
 * while its stack is empty.
 */
#include "app/cfToolDialog.h"

#include <algorithm>

#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/core/Trap.h"
#include "platform/ui/Centred.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"

namespace pv {

void cfToolDialog::ShowWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, const std::string& Caption, double X,
                              double Y, double Width, double Height, int /*Modal*/) {
    const double z = UserZoom();
    const ToolDialogPixels size = ToolDialogSize(Width, Height, z);
    auto form = FormFactory::CreateForm(3, "ToolWindow", true, size.width, size.height, true);
    Form = form;
    open_.push_back(form);
    // Cleans up on every way out, exceptions included: a window that was merely hidden is
    // unloaded, then Form goes back to the next outer window. If B was opened from A, Form is A
    // again once B ends; after A it is nullptr.
    struct Pop {
        cfToolDialog& d;
        std::shared_ptr<FormWindow> f;
        ~Pop() {
            if (f->Loaded()) f->Unload();
            std::erase(d.open_, f);
            d.Form = d.open_.empty() ? nullptr : d.open_.back();
        }
    } pop{*this, form};

    form->Root()->ZoomFactor(z);
    // The 30 units added to the height are the caption bar: the body gets Height units of client area.
    form->CaptionBarHeight(ToolCaptionUnits * z);
    // A place below a control near the display's edge would put part of the dialog out of reach.
    KeepOnWorkArea(X, Y, form->Width(), form->Height());
    form->Move(X, Y);
    form->Caption(Caption);
    ScopedConnection kd = form->KeyDown.Connect([this](int& k, int& s) { Form_KeyDown(k, s); });
    ScopedConnection ku = form->KeyUp.Connect([this](int& k, int& s) { Form_KeyUp(k, s); });
    if (ToolWidget)
        form->Widgets().Add(ToolWidget, "ToolWindows", 0, 0, form->InnerWidth() / z, form->InnerHeight() / z, true);
    if (!ImageKey.empty()) form->Root()->BackgroundImageKey(ImageKey);
    form->Show(1);
}

void cfToolDialog::Form_KeyDown(int& KeyCode, int& Shift) {
    Trap("cfToolDialog:Form_KeyDown", [&] { if (HasAppContext()) G().LastShiftState = Shift; });
}

void cfToolDialog::Form_KeyUp(int& KeyCode, int& Shift) {
    Trap("cfToolDialog:Form_KeyUp", [&] { if (HasAppContext()) G().LastShiftState = 0; });
}

namespace {
std::unique_ptr<cfToolDialog>& Shared() {
    static std::unique_ptr<cfToolDialog> d;
    return d;
}
} // namespace

cfToolDialog& ToolDialog() {
    auto& d = Shared();
    if (!d) d = std::make_unique<cfToolDialog>();
    return *d;
}

bool HasToolDialog() { return Shared() != nullptr; }

void ReleaseToolDialog() {
    if (Shared() && !Shared()->Busy()) Shared().reset();
}

} // namespace pv

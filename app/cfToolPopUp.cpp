/*
 * Keeps one popup window for changing widgets and reports mouse presses that land outside it.
 * ShowWidget creates the window on first use and afterwards refills the same one; loading it
 * starts a timer that polls the mouse button, since presses on other windows do not arrive here as
 * events. Closing the window hides it, and Unload ends the window and the timer together.
 */
#include "app/cfToolPopUp.h"

#include <cmath>

#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/core/Trap.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

cfToolPopUp::~cfToolPopUp() {
    try {
        Unload();
    } catch (...) { // a destructor must not throw
    }
}

void cfToolPopUp::Hide() {
    if (!Form) Raise(vberr::ObjectNotSet, "Object variable not set");
    Form->Hide();
}

void cfToolPopUp::Visible(bool v) {
    if (!Form) Raise(vberr::ObjectNotSet, "Object variable not set");
    Form->Visible(v);
}

void cfToolPopUp::ShowWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, double X, double Y, double Width,
                             double Height, bool WithoutMainForm) {
    if (!ToolWidget) return;
    typeName_ = ToolWidget->TypeName();
    const double z = UserZoom();
    // Units become whole pixels: a width of 150 at zoom 1.25 is 187.5 and gives 188.
    const double w = std::nearbyint(Width * z), h = std::nearbyint(Height * z);
    if (!Form) {
        Form = FormFactory::CreateForm(0, "ToolWindow", true, int(w), int(h), false);
        formConns_.clear();
        formConns_.emplace_back(Form->Load.Connect([this] { Form_Load(); }));
        formConns_.emplace_back(Form->KeyDown.Connect([this](int& k, int& s) { Form_KeyDown(k, s); }));
        formConns_.emplace_back(Form->KeyUp.Connect([this](int& k, int& s) { Form_KeyUp(k, s); }));
        formConns_.emplace_back(Form->QueryUnload.Connect([this](bool& c, int m) { Form_QueryUnload(c, m); }));
        formConns_.emplace_back(Form->MouseDown.Connect(
            [this](int b, int s, double x, double y) { Form_MouseDown(b, s, x, y); }));
    }
    KeepOnWorkArea(X, Y, w, h);
    Form->Move(X, Y, w, h);
    Form->Root()->ZoomFactor(z);
    ChildWidgets& children = Form->Widgets();
    // The window is reused, so the widget of the previous call has to leave before the new one is
    // added.
    if (children.Count() > 0) children.RemoveAll();
    children.Add(ToolWidget, "ToolPopUp", 0, 0, Form->InnerWidth() / z, Form->InnerHeight() / z, true);
    Form->Refresh();
    Form->Root()->BackgroundImageKey(ShowAppBG() ? "BackGround" : "");
    Form->Visible(true);
    std::shared_ptr<FormWindow> owner;
    if (!WithoutMainForm && HasAppContext() && G().fMain) owner = G().fMain->Form;
    Form->Show(0, owner, owner != nullptr);
}

void cfToolPopUp::Unload() {
    timerConn_ = {};
    if (tmrPopUp_) tmrPopUp_->Enabled(false);
    tmrPopUp_.reset();
    if (Form) {
        // Form is cleared before the window unloads, so Form_QueryUnload finds nothing to hide if
        // it runs meanwhile. The connections go last, and the local pointer keeps the window alive
        // until then.
        auto form = Form;
        Form.reset();
        form->Unload();
        formConns_.clear();
    }
}

void cfToolPopUp::Form_Load() {
    // The press that opened the popup may still be held down. The guard makes the timer ignore it
    // until the button has been seen released.
    pressGuard_ = true;
    timerConn_ = {};
    tmrPopUp_ = WidgetEngine::Instance().NewTimer(20, true);
    timerConn_ = tmrPopUp_->Timer.Connect([this] { tmrPopUp_Timer(); });
}

void cfToolPopUp::Form_MouseDown(int, int, double, double) {
    // A press that begins inside stays an inside press, even when the pointer is dragged out
    // before the release.
    Trap("cfToolPopUp:Form_MouseDown", [&] { pressGuard_ = true; });
}

void cfToolPopUp::tmrPopUp_Timer() {
    Trap("cfToolPopUp:tmrPopUp_Timer", [&] {
        if (!Form) return;
        auto root = Form->Root();
        if (!root->IsMouseButtonDown() && pressGuard_) pressGuard_ = false;
        if (root->IsMouseButtonDown() && !pressGuard_) {
            // Raised again on each tick while the outside press lasts, so a handler must cope with
            // repeated calls.
            if (root->WindowUnderPointer(0) != root->OwnWindow()) MouseClickOutside.Raise();
        }
    });
}

void cfToolPopUp::Form_QueryUnload(bool& Cancel, int UnloadMode) {
    // Mode 1 lets the window go; any other close request is cancelled and turned into a hide.
    if (UnloadMode == 1) return;
    Cancel = true;
    if (Form) Form->Hide();
}

void cfToolPopUp::Form_KeyDown(int&, int& Shift) {
    Trap("cfToolPopUp:Form_KeyDown", [&] { if (HasAppContext()) G().LastShiftState = Shift; });
}

void cfToolPopUp::Form_KeyUp(int&, int&) {
    Trap("cfToolPopUp:Form_KeyUp", [&] { if (HasAppContext()) G().LastShiftState = 0; });
}

} // namespace pv

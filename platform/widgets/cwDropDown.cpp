/*
 * Draws a field with a button and runs the popup window that belongs to it. OpenPopup asks the
 * owner for a widget, sizes and places a form for it and connects the form's key and deactivation
 * events; PopupKey, PopupDeactivated or a second press then lead to ClosePopup. The shared state
 * is popup_, which is set while a popup is open and decides whether a press or key opens or
 * closes.
 */
#include "platform/widgets/cwDropDown.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwDropDown::cwDropDown() { W->TabStop(true); }

// The connections capture this, so they are cut before the form is unloaded. PopupClosed is not
// raised on this path.
cwDropDown::~cwDropDown() {
    for (auto& c : popupConns_)
        c.Disconnect();
    if (popup_) popup_->Unload();
}

void cwDropDown::Text(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    W->Refresh();
}

bool cwDropDown::PointerOverField() const {
    double mx = 0, my = 0, sx = 0, sy = 0, x, y, w, h;
    WidgetEngine::Instance().GetCursorPos(mx, my);
    W->CalculateScreenOffsets(sx, sy);
    W->AbsolutePixelRect(x, y, w, h);
    return mx >= sx && mx < sx + w && my >= sy && my < sy + h;
}

void cwDropDown::OpenPopup() {
    if (popup_ || !W->Root()) return;
    double x, y, w, h, sx, sy;
    W->AbsolutePixelRect(x, y, w, h);
    W->CalculateScreenOffsets(sx, sy);
    double z = W->ZoomFactor();
    if (!(z > 0)) z = 1;
    std::shared_ptr<WidgetOwner> inst;
    double wp = w, hp = 200 * z;
    PopupWidgetRequest.Raise(inst, wp, hp);
    // popup_ is tested again because the request handler may itself have opened a popup.
    if (!inst || popup_) return;
    if (!std::isfinite(wp) || wp < 1) wp = w;
    if (!std::isfinite(hp) || hp < 1) hp = 200 * z;
    wp = std::min(wp, 8192.0);
    hp = std::min(hp, 8192.0);
    double px = sx, py = sy + h;
    if (auto mon = WidgetEngine::Instance().Monitors().FromPoint(sx, sy)) {
        // Flips above the field only if the popup fits there: field top 900, height 30, popup
        // height 200 and work bottom 1040 give 1130 below, so the popup goes to 700.
        if (py + hp > mon->WorkBottom && sy - hp >= mon->WorkTop) py = sy - hp;
        if (px + wp > mon->WorkRight) px = std::max(double(mon->WorkLeft), mon->WorkRight - wp);
    }
    auto f = FormFactory::CreateForm(0, "", true, int(std::lround(wp)), int(std::lround(hp)), false);
    f->Root()->ZoomFactor(z);
    f->Move(px, py, wp, hp);
    // The added widget is sized in units, so the pixel size is divided by the zoom.
    f->Widgets().Add(inst, "PopupWidget", 0, 0, wp / z, hp / z);
    popup_ = f;
    button_.open_ = true;
    popupConns_.push_back(f->KeyDown.Connect([this](int& kc, int&) { PopupKey(kc); }));
    popupConns_.push_back(f->Deactivated.Connect([this] { PopupDeactivated(); }));
    W->Refresh();
    f->Show(0);
    // Show can run handlers that close the popup, so popup_ is compared before each further step.
    if (popup_ == f) widgets_detail::ReassertPosition(*f, px, py, wp, hp);
    if (popup_ == f && inst->Widget().CanGetFocus()) inst->Widget().SetFocus();
}

void cwDropDown::ClosePopup() {
    if (!popup_) return;
    // popup_ is emptied and the connections are cut before Unload, so events raised by unloading
    // cannot come back here. PopupClosed comes last, when a handler can already open the next
    // popup.
    auto f = std::move(popup_);
    popup_.reset();
    button_.open_ = false;
    for (auto& c : popupConns_)
        c.Disconnect();
    popupConns_.clear();
    f->Unload();
    W->Refresh();
    PopupClosed.Raise();
}

void cwDropDown::PopupKey(int& KeyCode) {
    if (KeyCode != vk::Return && KeyCode != vk::Escape) return;
    bool destroy = true;
    if (KeyCode == vk::Return)
        PopupReturnKeyPressed.Raise(destroy);
    else
        PopupEscapeKeyPressed.Raise(destroy);
    KeyCode = 0; // handled here; the popup widget does not see it
    if (destroy) ClosePopup();
}

void cwDropDown::PopupDeactivated() {
    if (!popup_ || popup_->IsActive()) return;
    // A press on the field itself closes here; its own press must not open the popup again.
    swallowNextDown_ = PointerOverField() && WidgetEngine::Instance().MouseButtons() != 0;
    ClosePopup();
}

void cwDropDown::W_MouseDown(int Button, int, double, double) {
    if (Button != 1) return;
    if (swallowNextDown_) {
        swallowNextDown_ = false;
        return;
    }
    if (popup_)
        ClosePopup();
    else
        OpenPopup();
}

void cwDropDown::W_KeyDown(int& KeyCode, int& Shift) {
    // The owner gets the key first and may change KeyCode or Shift, which the test below then
    // sees.
    KeyDown.Raise(KeyCode, Shift);
    if (KeyCode == vk::F4 || (KeyCode == vk::Down && Shift == vk::AltMask)) {
        if (popup_)
            ClosePopup();
        else
            OpenPopup();
    }
}

void cwDropDown::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) {
    MouseWheel.Raise(MouseKeys, Rotation, LineOffset, xAbs, yAbs);
}

void cwDropDown::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    auto& th = widgets_detail::Theme();
    double a = W->PaintAlpha();
    int32_t back = W->BackColor();
    if (back != -1) {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(back, a);
        CC.Fill();
    }
    th.DrawTo(CC, *W, 8, 0, 0.5, 0.5, dx - 1, dy - 1);
    // A height of 24 gives a button 22 wide; it is at least 8 units, but not wider than the field.
    double bw = std::min(dx, std::max(dy - 2, 8.0));
    // Adds 2 for the pointer over an enabled field and 1 for an open popup, so both give 3.
    int state = (W->MouseOver() && W->IsEffectivelyEnabled() ? 2 : 0) | (button_.open_ ? 1 : 0);
    th.DrawTo(CC, *W, 0, state, dx - bw, 1, bw - 1, dy - 2);
    double aw = std::min(bw * 0.45, 9.0), ah = aw * 0.6;
    th.DrawTo(CC, *W, 14, 0, dx - bw / 2 - aw / 2, dy / 2 - ah / 2, aw, ah, 0, 0);
    if (text_.empty() || dx - bw - 3 <= 0) return;
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(3, 0, dx - bw - 3, dy, widgets_detail::DisplayText(text_), true, 0, 0, true, 0, a);
}

} // namespace pv

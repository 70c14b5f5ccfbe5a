/*
 * Draws and runs a button that can be a push button (styles 0 and 1), a check box or switch (2), a
 * latching button (3) or one of a group of options (4). Mouse clicks, Return and Space end in
 * UserClick, which updates value_ according to the style and then raises Click. Painting reads
 * value_, the style and the mouse state afresh each time, so state changes only need a Refresh.
 * W_Paint chooses the shape and leaves picture and caption to DrawContent.
 */
#include "platform/widgets/cwButton.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

using widgets_detail::DisplayText;
using widgets_detail::Theme;

cwButton::cwButton() {
    W->ImageKeyRenderBehaviour(3);
    W->TabStop(true);
}

void cwButton::Caption(const std::string& v) {
    caption_ = v;
    W->Refresh();
}

void cwButton::ImageSize(int v) {
    // 0 stands for the picture's own size: DrawContent then takes its longer side.
    imageSize_ = std::clamp(v, 0, 4096);
    W->Refresh();
}

void cwButton::ImageKeyRenderBehaviour(int v) {
    W->ImageKeyRenderBehaviour(v);
    W->Refresh();
}

void cwButton::ButtonStyle(int v) {
    style_ = std::clamp(v, 0, 4);
    W->Refresh();
}

// Any value but 0 counts as 1, and setting the present value does nothing. Switching an option on
// from code raises Click as a user's click does; the other changes made here are silent. Switching
// an option off leaves its group with none on.
void cwButton::Value(int v) {
    int on = v != 0 ? 1 : 0;
    if (on == value_) return;
    if (style_ == 4 && on) {
        SwitchOn();
        Click.Raise();
        return;
    }
    value_ = on;
    W->Refresh();
}

// The group is made of the style 4 buttons directly in the same parent. The others are cleared
// through value_ itself, so they raise no Click; without a parent only this button changes.
void cwButton::SwitchOn() {
    value_ = 1;
    if (auto* parent = W->Parent()) {
        for (auto& sib : parent->Widgets().Items()) {
            auto* b = dynamic_cast<cwButton*>(sib.get());
            if (!b || b == this || b->style_ != 4 || !b->value_) continue;
            b->value_ = 0;
            b->W->Refresh();
        }
    }
    W->Refresh();
}

// The state changes before Click is raised, so a handler already reads the new value. An option
// that is on stays on, but still raises Click.
void cwButton::UserClick() {
    if (style_ == 2 || style_ == 3) {
        value_ = value_ ? 0 : 1;
        W->Refresh();
    } else if (style_ == 4 && !value_) {
        SwitchOn();
    }
    Click.Raise();
}

void cwButton::W_Click() {
    UserClick();
}

void cwButton::W_MouseDown(int, int, double, double) {
    // The pressed look is worked out from the mouse state while painting, so press and release
    // only ask for a redraw.
    W->Refresh();
}
void cwButton::W_MouseUp(int, int, double, double) {
    W->Refresh();
}

void cwButton::W_KeyDown(int& KeyCode, int& Shift) {
    // Return presses the focused push button; on a check or option button it stays the default
    // button's. Taken here, it presses no other button.
    if (KeyCode == vk::Return && Shift == 0 && (style_ < 2 || style_ == 3) && W->IsEffectivelyEnabled()) {
        KeyCode = 0;
        UserClick();
    }
}

void cwButton::W_KeyUp(int& KeyCode, int& Shift) {
    // Space acts on release, so the repeated key-down events of a held key do not click again.
    if (KeyCode == vk::Space && Shift == 0 && W->IsEffectivelyEnabled()) UserClick();
}

bool cwButton::ShowsFocus() const {
    auto root = W->Root();
    return root && root->FocusCues() && W->HasFocus();
}

void cwButton::DrawContent(DrawingContext& CC, double x, double y, double dx, double dy, int hAlign,
                           bool down) {
    // This fading applies to the picture only; a disabled caption is marked by the inactive colour
    // instead.
    double a = W->PaintAlpha() * (W->IsEffectivelyEnabled() ? 1.0 : 0.45);
    if (down) {
        x += 1;
        y += 1;
    }
    std::shared_ptr<DrawingSurface> img;
    if (!W->ImageKey().empty())
        if (auto list = CairoEngine::Instance().ImageList()) img = list->Item(W->ImageKey());
    double is = imageSize_;
    if (img && is <= 0) is = std::max(img->Width(), img->Height());
    std::string text = DisplayText(caption_);
    if (img) {
        double ix;
        if (text.empty())
            ix = hAlign == 2 ? x + (dx - is) / 2 : x + 2;
        else
            ix = hAlign == 2 ? x + 4 : x + 2;
        double iy = y + (dy - is) / 2;
        if (W->ImageKeyRenderBehaviour() == 3 || img->Width() == img->Height()) {
            CC.DrawSurface(*img, ix, iy, is, is, 1, a);
        } else { // fit, keeping the proportions
            // The smaller factor makes both sides fit: a 32 x 16 picture in a square of 16 gets
            // 0.5, is drawn 16 x 8 and sits 4 lower to be centred. The lower bound of 1 avoids a
            // division by zero.
            double f = std::min(is / std::max(1, img->Width()), is / std::max(1, img->Height()));
            double w = img->Width() * f, h = img->Height() * f;
            CC.DrawSurface(*img, ix + (is - w) / 2, iy + (is - h) / 2, w, h, 1, a);
        }
        if (!text.empty()) {
            // The caption gets the room right of the picture. On a button 100 wide with a centred
            // layout and a picture of 16, the shift is 4 + 16 + 2 = 22, which leaves 78.
            double shift = (ix - x) + is + 2;
            x += shift;
            dx -= shift;
        }
    }
    if (text.empty() || dx <= 0) return;
    W->ApplyFontTo(CC, W->IsEffectivelyEnabled() ? -1 : W->InactiveColor());
    CC.DrawTextInBox(x, y, dx, dy, text, true, hAlign, 2, true, 0, W->PaintAlpha());
}

void cwButton::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    // Dragging the pointer off the button while holding it down takes the pressed look away.
    bool pressed = W->MouseIsDown() && W->MouseOver();
    bool on = value_ != 0;
    bool latched = (style_ == 3 && on);
    // The owner may draw only the resting state. Cancelling skips the theme's drawing except for
    // the focus frame; a pressed or switched-on button does not ask.
    if (!pressed && !on) {
        bool cancel = false;
        OwnerDrawUpState.Raise(CC, 0, 0, dx, dy, cancel);
        if (cancel) {
            if (ShowsFocus()) Theme().DrawTo(CC, *W, 18, 0, 2, 2, dx - 4, dy - 4, 2);
            return;
        }
    }
    auto& th = Theme();
    int hover = W->MouseOver() && W->IsEffectivelyEnabled() ? 2 : 0;
    bool hasText = !caption_.empty();
    bool hasImage = !W->ImageKey().empty();
    // A check or option button with a picture and no caption skips this part and is drawn as a
    // push button that stays down while on.
    if ((style_ == 2 || style_ == 4) && (hasText || !hasImage)) {
        // A switch: a track with a knob on the left (off) or right (on). A square one has no room for
        // the track: it shows as a check box.
        if (style_ == 2 && !hasText && dx >= dy * 1.5) {
            // At 60 x 20 the track is 32 x 16 at (14, 2); the knob is 16 wide and moves from x 14
            // when off to 14 + 32 - 16 = 30 when on.
            double h = std::min(dy - 2, 16.0), w = std::min(dx - 2, h * 2);
            double x0 = (dx - w) / 2, y0 = (dy - h) / 2;
            th.DrawTo(CC, *W, 20, hover, x0, y0, w, h);
            if (on) {
                CC.Rectangle(x0 + 1, y0 + 1, w - 2, h - 2);
                CC.SetSourceColour(widgets_detail::Or(W->FocusColor(), th.GetThemeColor(4)),
                                   W->PaintAlpha() * 0.8);
                CC.Fill();
            }
            th.DrawTo(CC, *W, 0, hover | (pressed ? 1 : 0), on ? x0 + w - h : x0, y0, h, h);
            if (ShowsFocus()) th.DrawTo(CC, *W, 18, 0, x0 - 1.5, y0 - 1.5, w + 3, h + 3, 2);
            return;
        }
        double box = std::min(13.0, dy);
        // The half pixel puts one-pixel lines on whole pixels instead of blurring them over two: a
        // height of 20 gives 3 + 0.5.
        double by = std::floor((dy - box) / 2) + 0.5;
        if (style_ == 2)
            th.DrawTo(CC, *W, 11, on ? 4 : 0, 0.5, by, box, box);
        else
            th.DrawTo(CC, *W, 12, on ? 4 : 0, 0.5, by, box, box, box / 2);
        DrawContent(CC, box + 4, 0, dx - box - 4, dy, 0, false);
        if (ShowsFocus()) th.DrawTo(CC, *W, 18, 0, 1, 1, dx - 2, dy - 2, 2);
        return;
    }
    // Bit 1 is the down look and bit 2 the hover look. The content moves by a pixel only when
    // pressed or latched, so a picture-only check button that is on looks down without shifting
    // its picture.
    int state = hover | ((pressed || latched || on) ? 1 : 0);
    th.DrawTo(CC, *W, 0, state, 0, 0, dx, dy);
    DrawContent(CC, 0, 0, dx, dy, 2, pressed || latched);
    if (ShowsFocus()) th.DrawTo(CC, *W, 18, 0, 2, 2, dx - 4, dy - 4, 2);
}

} // namespace pv

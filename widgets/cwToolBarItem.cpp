/*
 * Tracks a press on one button, draws its look and reports the click a moment later from a
 * one-shot timer. The mouse methods set the pressed, outside and arrow flags; W_MouseUp hands a
 * valid release to StartDecoupleTimer, and tmrDecouple_Timer raises the event on the button before
 * it bubbles to the parent. W_Paint stores the size that both DrawItem and the hit test use, so
 * the two work on the same rectangle.
 */
#include "widgets/cwToolBarItem.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/WidgetServices.h"

namespace pv {

cwToolBarItem::cwToolBarItem() {}

// The timer callback captures this, so its connection is cut before the timer is stopped.
cwToolBarItem::~cwToolBarItem() {
    // A pending click dies with the button.
    decoupleConn_ = ScopedConnection();
    if (tmrDecouple_) tmrDecouple_->Enabled(false);
}

// Raises no event, so an owner can set the state from a Click handler without causing another
// click.
void cwToolBarItem::Checked(bool v) {
    if (!IsCheckable || v == checked_) return;
    checked_ = v;
    W->Refresh();
}

// Until the first paint there is no painted size, so the widget's own size stands in.
double cwToolBarItem::PaintWidth() const { return painted_ ? w_ : W->Width(); }
double cwToolBarItem::PaintH() const { return painted_ ? h_ : W->Height() - 2; }

void cwToolBarItem::W_MouseDown(int Button, int, double, double) {
    Trap("cwToolBarItem:W_MouseDown", [&] {
        if (Button != 1) return;
        pressed_ = true;
        W->Refresh();
    });
}

void cwToolBarItem::W_MouseMove(int, int, double X, double Y) {
    Trap("cwToolBarItem:W_MouseMove", [&] {
        double w = PaintWidth();
        // Lets W_MouseUp drop a release that comes after the pointer was dragged off the button.
        outside_ = X < 0 || X > w || Y < 0 || Y > PaintH();
        // At a width of 80 the arrow zone lies beyond X = 64. A negative ArrowType draws an arrow
        // but has no such zone.
        arrowHot_ = ArrowType > 0 && !outside_ && X > w - 16;
        W->Refresh();
    });
}

void cwToolBarItem::W_MouseUp(int, int, double, double) {
    // The last move decides whether the release counts, so the flags are read before they are
    // reset below.
    if (pressed_ && !outside_) StartDecoupleTimer();
    pressed_ = false;
    outside_ = false;
    W->Refresh();
}

void cwToolBarItem::W_MouseEnter(WidgetCore*) {
    Trap("cwToolBarItem:W_MouseEnter", [&] { W->Refresh(); });
}

void cwToolBarItem::W_MouseLeave(WidgetCore*) {
    Trap("cwToolBarItem:W_MouseLeave", [&] {
        arrowHot_ = false;
        W->Refresh();
    });
}

void cwToolBarItem::StartDecoupleTimer() {
    // The state flips before the delay, so Click handlers already read the new Checked value. A
    // click in the arrow zone leaves it alone.
    if (!arrowHot_ && IsCheckable) {
        checked_ = !checked_;
        W->Refresh();
    }
    // A second release within the delay replaces the pending tick, so the two raise one event.
    decoupleConn_ = ScopedConnection();
    if (tmrDecouple_) tmrDecouple_->Enabled(false);
    // The tag freezes the zone that was hit, because arrowHot_ may change before the tick.
    tmrDecouple_ = WidgetEngine::Instance().NewTimer(15, true, Variant(arrowHot_));
    decoupleConn_ = tmrDecouple_->Timer.Connect([this] { tmrDecouple_Timer(); });
}

void cwToolBarItem::tmrDecouple_Timer() {
    Trap("cwToolBarItem:tmrDecouple_Timer", [&] {
        // The tag has to be read before the timer is moved out of the member below.
        bool arrow = tmrDecouple_ && tmrDecouple_->Tag().ToBool();
        decoupleConn_ = ScopedConnection();
        if (tmrDecouple_) tmrDecouple_->Enabled(false);
        auto keepTimer = std::move(tmrDecouple_); // released after this tick
        // Holds the owner object, so a handler that removes this button does not end its life
        // before the bubbling event is sent.
        auto keep = W->OwnerObject();
        if (arrow) ArrowClick.Raise();
        else Click.Raise();
        W->SendBubblingEvent(arrow ? "ArrowClick" : "Click");
    });
}

void cwToolBarItem::DrawGripper(DrawingContext& CC, double x, double y, double w, double h) {
    auto theme = WidgetEngine::Instance().Theme();
    double a = W->Alpha();
    W->Alpha(0.85);
    if (theme) theme->DrawTo(CC, *W, 19, 0, x, y, w, h);
    W->Alpha(a);
}

void cwToolBarItem::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    w_ = dx;
    h_ = dy - 2;
    alpha_ = W->PaintAlpha();
    painted_ = true;
    DrawItem(CC);
}

void cwToolBarItem::DrawItem(DrawingContext& CC) {
    const double w = w_, h = h_, a = alpha_;
    if (Caption == "-") {
        DrawGripper(CC, 2, 1, 1, h);
        return;
    }
    const std::string& imageKey = W->ImageKey();
    double imageX = Caption.empty() ? 3 : 5;
    // With an image the caption starts to the right of it: h = 26 gives 31, against 5 without one.
    double captionX = imageKey.empty() ? 5 : h + 5;
    auto& engine = CairoEngine::Instance();
    WidgetCore* parent = W->Parent();
    int32_t parentBack = parent ? parent->BackColor() : W->BackColor();
    int32_t parentFocus = parent ? parent->FocusColor() : W->FocusColor();
    auto frame = [&] { CC.RoundedRectangle(0, 0, w, h, 2.2, 15); };
    auto arrowSeparator = [&] { DrawGripper(CC, w - 16, 2, 1, h - 3); };

    if (W->Enabled()) {
        const bool over = W->MouseOver();
        CC.SetLineWidth(pressed_ || checked_ ? 1.2 : 1.0);
        if (pressed_ || checked_) {
            // Pressing the arrow of an unchecked button fills just the 16 units of the arrow zone;
            // otherwise the whole frame is filled.
            bool clip = arrowHot_ && !checked_;
            if (clip) CC.ClipRectangle(w - 16, 0, 16, h);
            if (parentBack != -1) {
                frame();
                CC.SetSourceColour(parentBack, a, 0.89);
                CC.Fill();
            }
            if (clip) CC.ResetClip();
        }
        if (checked_) {
            CC.SetLineWidth(3);
            auto g = engine.NewLinearPattern(0, 0, 0, h);
            g->AddColourStop(0, parentFocus, 1, 0.48);
            g->AddColourStop(1, parentFocus, 1, 0.61);
            frame();
            CC.Stroke(false, g.get());
            if (ArrowType != 0 && over) arrowSeparator();
        }
        // A checked button keeps its focus-coloured frame under the pointer, so the white hover
        // frame is left to unchecked ones.
        if (over && !checked_) {
            auto g = engine.NewLinearPattern(0, 0, 0, h);
            g->AddColourStop(0, 0xFFFFFF, 1, pressed_ ? 0.48 : 0.82);
            g->AddColourStop(1, 0xFFFFFF, 1, pressed_ ? 0.61 : 0.48);
            frame();
            CC.Stroke(false, g.get());
            if (ArrowType != 0) arrowSeparator();
        }
        if (!imageKey.empty()) CC.DrawSurface(imageKey, imageX, 2.5, 19, 19, 2, W->Alpha());
        W->ApplyFontTo(CC, -1);
    } else {
        if (!imageKey.empty()) {
            auto list = engine.ImageList();
            auto src = list ? list->Item(imageKey) : nullptr;
            if (src) {
                // The grey look is built on separate surfaces, so the image in the shared list
                // keeps its colours.
                auto grey = src->NewSimilarSurface(0x3000, true);
                grey = grey->AdjustedCopy(-88, 100, 1, 0, true, true, true);
                grey = grey->AdjustedCopy(100, 0, 1, 0, true, true, true);
                grey = grey->AdjustedCopy(100, 0, 1, 0, true, true, true);
                CC.DrawSurface(*grey, imageX, 2.5, 19, 19, 2, 0.3);
            }
        }
        W->ApplyFontTo(CC, W->InactiveColor());
    }
    if (!Caption.empty()) CC.DrawTextAt(captionX, 4, Caption);
    if (ArrowType != 0) {
        auto theme = WidgetEngine::Instance().Theme();
        // The integer division keeps the arrow on a whole unit: h = 27 gives 19 / 2 = 9.
        double y = double(int64_t(std::nearbyint(h - 8)) / 2);
        int direction = ArrowType == 1 ? (arrowHot_ ? 0 : 2) : 0;
        if (theme) theme->DrawTo(CC, *W, 14, arrowHot_ ? 2 : 0, w - 11.5, y, 8, 8, 0, direction);
    }
}

} // namespace pv

/*
 * Draws a bar for a value within a range and can mirror it in the taskbar entry of the host
 * window. W_Paint turns the box into a length and a thickness, and BarExtent maps value_ onto that
 * length. In the marquee styles a timer moves value_ itself, so the same drawing path animates the
 * bar without calls from the owner. A non-null taskbar_ switches the mirroring on, and a report
 * goes out only once the widget's root has a form to supply the window handle.
 */
#include "widgets/cwProgressBar.h"

#include <cmath>

#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/WidgetServices.h"

namespace pv {

std::string cwProgressBar::PercentText(double done, double count) {
    // The share is not capped: 1 of 8 is 12.5 and reads "12%", while 3 of 2 reads "150%".
    const double percent = count > 0 ? 100.0 * done / count : 0;
    return std::to_string(int64_t(std::nearbyint(percent))) + "%";
}

cwProgressBar::cwProgressBar() { W->SelectionColor(65280); }

cwProgressBar::~cwProgressBar() {
    // The tick handler holds this, so it is disconnected before the timer is stopped and the
    // members go.
    marqueeConn_ = {};
    if (marquee_) marquee_->Enabled(false);
}

bool cwProgressBar::HostWindow(intptr_t& hWnd) const {
    auto root = W->Root();
    if (!root || !root->Form()) return false;
    hWnd = root->hWnd();
    return true;
}

void cwProgressBar::ReportTaskbarState(int state) {
    intptr_t hWnd = 0;
    if (taskbar_ && HostWindow(hWnd)) taskbar_->SetProgressState(hWnd, 0, state);
}

void cwProgressBar::Clear() {
    caption_.clear();
    // Empty means the lower end of the range, not 0; range and style stay as they are.
    value_ = min_;
    W->Refresh();
    ReportTaskbarState(0);
}

void cwProgressBar::Value(float v) {
    if (v > max_) value_ = max_;
    else if (v < min_) value_ = min_;
    else value_ = v;
    W->Refresh();
    intptr_t hWnd = 0;
    if (taskbar_ && HostWindow(hWnd)) {
        taskbar_->SetProgressState(hWnd, 0, 2);
        // The taskbar counts from zero, so the range is shifted: 70 within 20 to 120 is sent as 50
        // of 100.
        taskbar_->SetProgressValue(hWnd, double(value_) - min_, double(max_) - min_);
    }
}

void cwProgressBar::Min(float v) {
    min_ = v;
    // max_ is not compared here; a minimum at or above it leaves an empty range, which BarExtent
    // draws as no bar.
    if (v > value_) value_ = v;
}

void cwProgressBar::Max(float v) {
    max_ = v;
    if (v < value_) value_ = v;
}

void cwProgressBar::Caption(const std::string& t) {
    if (t == caption_) return;
    caption_ = t;
    W->Refresh();
}

void cwProgressBar::BorderRadius(double r) {
    if (!(r >= 0)) r = 0; // negative or NaN
    if (r == borderRadius_) return;
    borderRadius_ = r;
    W->Refresh();
}

void cwProgressBar::ReflectInTaskBar(bool b) {
    if (b == ReflectInTaskBar()) return;
    taskbar_ = b ? &WidgetEngine::Instance().TaskbarProgress() : nullptr;
}

void cwProgressBar::Style(int32_t s) {
    if (s == style_) return;
    style_ = s;
    if (s != 0) {
        // A marquee takes over the range: the owner's Min and Max are overwritten and do not come
        // back with style 0.
        value_ = 0;
        min_ = 0;
        max_ = 100;
        marqueeConn_ = {};
        if (marquee_) marquee_->Enabled(false);
        // The timer's Tag holds the step added to value_ at each tick; the bouncing style turns
        // round by changing its sign.
        marquee_ = WidgetEngine::Instance().NewTimer(15, true, Variant(int32_t(1)));
        marqueeConn_ = marquee_->Timer.Connect([this] { MarqueeTimer_Timer(); });
    } else {
        marqueeConn_ = {};
        if (marquee_) marquee_->Enabled(false);
        marquee_.reset();
    }
    W->Refresh();
    ReportTaskbarState(s == 0 ? 0 : 1);
}

void cwProgressBar::MarqueeTimer_Timer() {
    Trap("cwProgressBar:MarqueeTimer_Timer", [&] {
        if (!marquee_) return;
        const float step = float(marquee_->Tag().ToDouble());
        value_ += step;
        if (style_ == 1) {
            // The marquee bar trails a quarter of the length behind value_, so it has left the box
            // only at 125 for a maximum of 100.
            if (value_ > max_ * 1.25f) value_ = min_;
        } else if (style_ == 2) {
            // It turns back above 100 and forward again below 25, where the trailing end touches
            // the start of the box.
            if (value_ > max_) marquee_->Tag(Variant(int32_t(-1)));
            if (value_ < max_ * 0.25f) marquee_->Tag(Variant(int32_t(1)));
        }
        W->Refresh();
    });
}

void cwProgressBar::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    width_ = dx;
    height_ = dy;
    alpha_ = W->PaintAlpha();
    if (dx >= dy) {
        barLength_ = dx;
        barThickness_ = dy;
        DrawProgressBar(CC);
    } else {
        barLength_ = dy;
        barThickness_ = dx;
        CC.Save();
        // Turning by 270 degrees and shifting by the height puts position 0 at the bottom, so the
        // horizontal drawing code fills upwards.
        CC.RotateDegrees(270);
        CC.Translate(-dy, 0);
        DrawProgressBar(CC);
        CC.Restore();
    }
}

void cwProgressBar::DrawProgressBar(DrawingContext& CC) {
    DrawBackground(CC, 0.6);
    DrawFrame(CC);
    DrawBar(CC);
    DrawCaption(CC);
}

void cwProgressBar::DrawBackground(DrawingContext& CC, double alpha) {
    const int32_t back = W->BackColor();
    if (back == -1) return;
    CC.SetLineWidth(1);
    CC.RoundedRectangle(0, 0, barLength_, barThickness_, borderRadius_, 15);
    auto pattern = CairoEngine::Instance().NewLinearPattern(0, 0, 0, barThickness_);
    pattern->AddColourStop(0, back, alpha_, 1.05);
    pattern->AddColourStop(0.3, back, alpha_, 0.99);
    // Two stops at the same place, 0.3, make a sharp step in the shading instead of a gradual
    // change.
    pattern->AddColourStop(0.3, back, alpha_, 0.95);
    pattern->AddColourStop(1, back, alpha_, 0.9);
    CC.Fill(true, pattern.get());
    CC.SetSourceColour(0xFFFFFF, alpha * 0.4);
    CC.Stroke();
}

// No frame of its own: the theme's bar fills the current path, which must be empty here.
void cwProgressBar::DrawFrame(DrawingContext& CC) { CC.SetLineWidth(1); }

void cwProgressBar::BarExtent(double length, double& x, double& end) const {
    // An empty range has no position on the bar: it draws as empty.
    if (!(max_ > min_)) {
        x = end = 0;
        return;
    }
    // With a length of 102.5, value 50 of 0 to 100 ends at 50; a marquee bar then starts at
    // 24.375. A marquee's start can be negative and its end can pass the length.
    end = (double(value_) - min_) / (double(max_) - min_) * (length - 2.5);
    x = style_ == 0 ? 0.0 : end - length * 0.25;
}

void cwProgressBar::DrawBar(DrawingContext& CC) {
    CC.SetLineWidth(0);
    double x = 0, end = 0;
    BarExtent(barLength_, x, end);
    if (!(end - x > 0)) return;
    if (auto theme = WidgetEngine::Instance().Theme())
        theme->DrawTo(CC, *W, 5, 16, x, 0, end - x, barThickness_, borderRadius_, 0);
}

void cwProgressBar::DrawCaption(DrawingContext& CC) {
    if (caption_.empty()) return;
    W->ApplyFontTo(CC, -1);
    CC.DrawTextInBox(0.05, 0.55, barLength_, barThickness_, caption_, true, 2, 0, true, 0, 1.0);
}

} // namespace pv

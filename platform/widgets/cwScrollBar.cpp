/*
 * Turns presses, drags and wheel turns on a bar into an integer value and paints the bar. Painting
 * and hit testing share the positions Measure computes from the current size, limits and value, so
 * the drawn parts are the ones that react. Value changes go through SetValue, which clamps and
 * repaints, while its caller decides whether Change is raised. A press starts either a repeating
 * step or a thumb drag; the drag raises Scroll as it moves and Change at release.
 */
#include "platform/widgets/cwScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

cwScrollBar::cwScrollBar(bool vertical) : vertical_(vertical) {
    W->CanGetFocus(false);
}

// A limit that crosses the other pushes it along, because the clamp in SetValue needs min_ <=
// max_. With the defaults, Min(150) moves max_ from 100 to 150 and the value from 0 to 150, which
// raises Change.
void cwScrollBar::Min(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    SetValue(value_, true);
    W->Refresh();
}

void cwScrollBar::Max(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetValue(value_, true);
    W->Refresh();
}

void cwScrollBar::Value(int v) {
    SetValue(v, true);
}

void cwScrollBar::SmallChange(int v) {
    small_ = std::max(1, v);
}

void cwScrollBar::LargeChange(int v) {
    large_ = std::max(1, v);
    W->Refresh();
}

void cwScrollBar::RightMargin(double v) {
    margin_ = std::isfinite(v) ? std::max(0.0, v) : 0.0;
    W->Refresh();
}

// Returns whether the clamped value differs from the old one. value_ is stored before Change is
// raised, so a handler reads the new value.
bool cwScrollBar::SetValue(int v, bool raiseChange) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return false;
    value_ = v;
    W->Refresh();
    if (raiseChange) Change.Raise();
    return true;
}

// Example: 20 thick, 200 long, limits 0 to 100, LargeChange 10. The arrows take 20 each, the track
// 160, the thumb 160 * 10 / 110 = 14.5, and value 50 puts the thumb at 20 + 145.5 / 2 = 92.7.
cwScrollBar::Geometry cwScrollBar::Measure() const {
    Geometry g;
    double len = (vertical_ ? W->Height() : W->Width()) - margin_;
    g.length = std::max(0.0, len);
    g.thick = std::max(0.0, vertical_ ? W->Width() : W->Height());
    // A bar shorter than two full arrows gives each half its length, which leaves a track of 0.
    g.arrow = std::min(g.thick, g.length / 2);
    g.trackStart = g.arrow;
    g.trackLen = std::max(0.0, g.length - 2 * g.arrow);
    double range = double(max_) - double(min_);
    // Equal limits leave nothing to scroll: no thumb, and no division by a zero range below.
    if (range <= 0) {
        g.thumbLen = 0;
        g.thumbPos = g.trackStart;
        return g;
    }
    // Capped at trackLen so that the lower bound of the next clamp cannot exceed its upper bound.
    double minThumb = std::min(g.trackLen, std::max(6.0, g.thick * 0.6));
    g.thumbLen = std::clamp(g.trackLen * large_ / (range + large_), minThumb, g.trackLen);
    g.thumbPos = g.trackStart + (g.trackLen - g.thumbLen) * (double(value_) - min_) / range;
    return g;
}

void cwScrollBar::W_MouseDown(int Button, int, double X, double Y) {
    if (Button != 1) return;
    Geometry g = Measure();
    double p = vertical_ ? Y : X;
    if (p >= g.length) return; // the margin
    if (p < g.arrow)
        StartRepeat(-small_);
    else if (p >= g.length - g.arrow)
        StartRepeat(small_);
    else if (g.thumbLen <= 0)
        return;
    else if (p < g.thumbPos)
        StartRepeat(-large_);
    else if (p >= g.thumbPos + g.thumbLen)
        StartRepeat(large_);
    else {
        dragging_ = true;
        // Keeps the grabbed spot of the thumb under the pointer; without it the thumb would jump
        // to start at the pointer.
        dragOffset_ = p - g.thumbPos;
        dragStartValue_ = value_;
        W->Refresh();
    }
}

void cwScrollBar::Step(int delta) {
    // Added in 64 bits, since a large step near the end of the int range would overflow; SetValue
    // then narrows the result to the limits.
    int64_t nv = int64_t(value_) + delta;
    nv = std::clamp<int64_t>(nv, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SetValue(int(nv), true);
}

// One step now; held down, more steps follow after a pause (a track step stops at the thumb).
void cwScrollBar::StartRepeat(int delta) {
    Step(delta);
    repeatDelta_ = delta;
    auto root = W->Root();
    if (!root) return;
    repeat_ = root->NewTimer(400, true);
    repeat_->Timer.Connect([this] {
        // Stops the stepping when the button is up even if W_MouseUp has not cleared repeat_.
        if (!W->MouseIsDown() || !repeat_) {
            if (repeat_) repeat_->Enabled(false);
            return;
        }
        // The first pause is 400; from the first tick on the interval is 50.
        if (repeat_->Interval() != 50) repeat_->Interval(50);
        if (repeatDelta_ == small_ || repeatDelta_ == -small_) {
            Step(repeatDelta_);
            return;
        }
        Geometry g = Measure(); // the track: only while the pointer is still beyond the thumb
        // The pointer comes in screen coordinates, so the bar's offset is subtracted and the zoom
        // divided out to match Measure. A zoom of 0 or less counts as 1.
        double mx, my, sx, sy, z = W->ZoomFactor() > 0 ? W->ZoomFactor() : 1;
        WidgetEngine::Instance().GetCursorPos(mx, my);
        W->CalculateScreenOffsets(sx, sy);
        double p = vertical_ ? (my - sy) / z : (mx - sx) / z;
        if ((repeatDelta_ < 0 && p < g.thumbPos) || (repeatDelta_ > 0 && p >= g.thumbPos + g.thumbLen))
            Step(repeatDelta_);
    });
}

void cwScrollBar::W_MouseMove(int Button, int, double X, double Y) {
    Geometry g = Measure();
    double p = vertical_ ? Y : X;
    if (dragging_) {
        if (!(Button & 1)) return;
        double free = g.trackLen - g.thumbLen;
        if (free <= 0) return;
        // Maps the thumb's start to a fraction of its free travel. In the Measure example, grabbed
        // 5 into the thumb and moved to 97.7, it is (97.7 - 5 - 20) / 145.5 = 0.5, so value 50.
        double f = std::clamp((p - dragOffset_ - g.trackStart) / free, 0.0, 1.0);
        int v = int(std::nearbyint(min_ + f * (double(max_) - min_)));
        if (SetValue(v, false)) Scroll.Raise();
        return;
    }
    int part = p < g.arrow                                        ? 1
               : p >= g.length - g.arrow                          ? 3
               : (p >= g.thumbPos && p < g.thumbPos + g.thumbLen) ? 2
                                                                  : 0;
    if (part != hoverPart_) {
        hoverPart_ = part;
        W->Refresh();
    }
}

void cwScrollBar::W_MouseUp(int Button, int, double, double) {
    if (Button == 1) repeat_.reset();
    if (Button != 1 || !dragging_) return;
    dragging_ = false;
    W->Refresh();
    // Compared with the value at the press, so a thumb dragged away and back raises no Change.
    if (value_ != dragStartValue_) Change.Raise();
}

void cwScrollBar::W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) {
    if (MouseWheel.HandlerCount() > 0) {
        MouseWheel.Raise(MouseKeys, Rotation, LineOffset, xAbs, yAbs);
        return;
    }
    // Clamped to the limits while still 64 bits wide, so the cast to int cannot lose anything.
    int64_t nv = int64_t(value_) + int64_t(LineOffset) * small_;
    SetValue(int(std::clamp<int64_t>(nv, min_, max_)), true);
}

void cwScrollBar::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    auto& th = widgets_detail::Theme();
    double a = W->PaintAlpha();
    Geometry g = Measure();
    if (g.length <= 0) return;
    double w = vertical_ ? dx : g.length, h = vertical_ ? g.length : dy;
    int32_t back = widgets_detail::Or(W->BackColor(), th.GetThemeColor(0));
    CC.Rectangle(0, 0, w, h);
    CC.SetSourceColour(WidgetCore::MixColor(back, 0.8), a);
    CC.Fill();
    auto box = [&](double pos, double len, double& x, double& y, double& bw, double& bh) {
        x = vertical_ ? 0 : pos;
        y = vertical_ ? pos : 0;
        bw = vertical_ ? dx : len;
        bh = vertical_ ? len : dy;
    };
    double x, y, bw, bh;
    // With equal limits the bar paints as disabled: arrows without highlight and no thumb.
    bool enabled = W->IsEffectivelyEnabled() && max_ > min_;
    // arrows: the tip points away from the track
    box(0, g.arrow, x, y, bw, bh);
    double in = std::min(bw, bh) * 0.3;
    th.DrawTo(CC, *W, 14, enabled && hoverPart_ == 1 ? 2 : 0, x + in, y + in, bw - 2 * in, bh - 2 * in, 0,
              vertical_ ? 1 : 3);
    box(g.length - g.arrow, g.arrow, x, y, bw, bh);
    th.DrawTo(CC, *W, 14, enabled && hoverPart_ == 3 ? 2 : 0, x + in, y + in, bw - 2 * in, bh - 2 * in, 0,
              vertical_ ? 0 : 2);
    if (!enabled || g.thumbLen <= 0) return;
    box(g.thumbPos, g.thumbLen, x, y, bw, bh);
    double inset = std::min(2.0, g.thick / 6);
    // hoverPart_ keeps its last value after the pointer leaves, hence the MouseOver test. The two
    // bits combine: 3 is a hovered thumb being dragged.
    int state = (hoverPart_ == 2 && W->MouseOver() ? 2 : 0) | (dragging_ ? 1 : 0);
    th.DrawTo(CC, *W, 0, state, x + inset, y + inset, bw - 2 * inset, bh - 2 * inset);
}

} // namespace pv

/*
 * Maps a whole number to the position of a thumb on a track and back. Dragging, pressing the
 * track, the wheel and typing all end in value_, after which ThumbTextRule and PositionThumb bring
 * the thumb into line. ValueChanged reports steps of the value, while MouseUp marks the end of a
 * gesture; wheelFlag_ remembers a wheel run whose end is still to be reported. Typed digits wait
 * in the thumb's text until the delay timer, Return, loss of focus or EndEdit applies them.
 */
#include "widgets/cwSlider.h"

#include <cmath>
#include <limits>

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace {

// Rounds to the nearest whole number. The test is written so that NaN fails it too and raises
// Overflow instead of reaching the cast.
int32_t ToLong(double v) {
    double r = std::nearbyint(v);
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        Raise(vberr::Overflow, "Overflow");
    return int32_t(r);
}

} // namespace

cwSlider::cwSlider() {
    txtButton_ = W->Widgets().Add(std::make_shared<cwTextBox>(), "lblButton", 0, 0, 0, 0, true);
    auto& tw = txtButton_->Widget();
    tw.DragMovable(true);
    tw.FontSize(8);
    tw.PrimeCall();
    // The thumb's text is selected after each gesture; a selection in the thumb's own back colour
    // keeps that from showing while it has the focus.
    tw.SelectionColor(tw.BackColor());
    tw.InactiveColor(tw.BackColor());
    txtButton_->Alignment(2);
    txtButton_->Filter(TextEditState::FilterDigits);
    tw.MousePointer(32512);
    conns_.emplace_back(txtButton_->Change.Connect([this] { txtButton_Change(); }));

    tmrDelay_ = WidgetEngine::Instance().NewTimer(1000, false);
    conns_.emplace_back(tmrDelay_->Timer.Connect([this] { tmrDelay_Timer(); }));
    PositionThumb();
}

cwSlider::~cwSlider() {
    conns_.clear();
    if (tmrDelay_) tmrDelay_->Enabled(false);
}

double cwSlider::ReadNumber(const std::string& text) {
    double n = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        if (c < '0' || c > '9') break;
        // Collected in a double, so a long run of digits cannot overflow here; ToLong does the
        // range check. A minus sign ends the reading, so "-5" gives 0.
        n = n * 10 + (c - '0');
    }
    return n;
}

void cwSlider::ThumbTextRule() {
    // Text that already reads as the value is left alone, so "45" typed without its unit is not
    // rewritten under the user's caret.
    if (ReadNumber(txtButton_->Text()) != double(value_))
        txtButton_->Text(std::to_string(value_) + " " + unit_);
}

void cwSlider::PositionThumb() {
    // Without a positive maximum the scale has no length; the thumb stays at the left end.
    double left = max_ > 0 ? double(trackLength_) / double(max_) * double(value_) : 0.0;
    // Moving the thumb sends W_Moving back to this slider. The flag keeps that from being taken
    // for a drag, and it is cleared on an exception too, or later drags would be ignored.
    positioning_ = true;
    try {
        txtButton_->Widget().Move(left, 0, thumbWidth_, W->InnerHeight());
    } catch (...) {
        positioning_ = false;
        throw;
    }
    positioning_ = false;
    W->Refresh();
}

void cwSlider::Value(int32_t v) {
    if (v < min_) v = min_;
    // The upper limit is applied last and wins should the two limits cross.
    if (v > max_) v = max_;
    if (v == value_) return;
    value_ = v;
    ThumbTextRule();
    PositionThumb();
    W->Refresh();
    ValueChanged.Raise();
}

void cwSlider::Min(int32_t m) {
    if (m == min_) return;
    min_ = m;
    // A value pulled along by a new limit raises no ValueChanged, unlike one set through Value.
    if (value_ < m) value_ = m;
    ThumbTextRule();
    PositionThumb();
    W->Refresh();
}

void cwSlider::Max(int32_t m) {
    if (m == max_) return;
    max_ = m;
    if (m < value_) value_ = m;
    ThumbTextRule();
    PositionThumb();
    W->Refresh();
}

void cwSlider::SetValueFromX(double x) {
    // Before the first resize (or on a slider no wider than its thumb) there is no track to map onto.
    if (trackLength_ <= 0) return;
    int32_t old = value_;
    // The scale starts at 0, not at min_: on a track of 450 with a maximum of 100, x 91 gives 20.2
    // and so 20, and PositionThumb then snaps the thumb to 90.
    double v = std::nearbyint(x * double(max_) / double(trackLength_));
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    value_ = int32_t(v);
    ThumbTextRule();
    PositionThumb();
    if (value_ != old) ValueChanged.Raise();
}

void cwSlider::SelectAllThumbText() {
    txtButton_->SelStart(0);
    txtButton_->SelLength(10000000);
}

void cwSlider::W_Resize() {
    // The track is what the thumb's left edge can travel: a width of 500 less a thumb of 50 leaves
    // 450.
    trackLength_ = ToLong(W->InnerWidth() - thumbWidth_);
    PositionThumb();
}

// The size given when the slider joins the tree counts as its first resize.
void cwSlider::W_AddedToHierarchy() { W_Resize(); }

void cwSlider::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (W->BackColor() == -1) return;
    CC.Rectangle(0, 5, dx, dy - 10);
    CC.SetSourceColour(W->BackColor(), W->Alpha(), 1.0);
    CC.Fill();
}

void cwSlider::W_MouseDown(int, int, double X, double) {
    Trap("cwSlider:W_MouseDown", [&] {
        // Half a thumb is taken off so that the thumb's middle lands under the pointer.
        SetValueFromX(X - thumbWidth_ / 2);
        MouseDown.Raise();
    });
}

void cwSlider::W_MouseWheel(int, int, int LineOffset, double, double) {
    Trap("cwSlider:W_MouseWheel", [&] {
        if (!W->Enabled()) return;
        // A positive offset lowers the value: 20 with an offset of 3 becomes 17. The subtraction
        // is done in double so that it cannot wrap.
        Value(ToLong(double(value_) - LineOffset));
        wheelFlag_ = true;
    });
}

void cwSlider::W_MouseEnter(WidgetCore*) {
    Trap("cwSlider:W_MouseEnter", [&] { W->Refresh(); });
}

void cwSlider::W_MouseLeave(WidgetCore*) {
    Trap("cwSlider:W_MouseLeave", [&] {
        W->Refresh();
        if (wheelFlag_) MouseUp.Raise();
        wheelFlag_ = false;
        MouseKeyDown = false;
    });
}

void cwSlider::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                               EventParams& P) {
    Trap("cwSlider:W_BubblingEvent", [&] {
        if (!W->Enabled() || Sender.get() != txtButton_.get()) return;
        if (EventName == "W_Moving") {
            if (positioning_) return; // our own placement of the thumb
            SetValueFromX(txtButton_->Widget().Left());
        } else if (EventName == "W_MouseDown") {
            MouseKeyDown = true;
        } else if (EventName == "W_MouseUp") {
            MouseKeyDown = false;
            SelectAllThumbText();
            MouseUp.Raise();
        } else if (EventName == "W_MouseWheel") {
            wheelFlag_ = true;
            Value(ToLong(double(value_) - P[2].ToDouble()));
        } else if (EventName == "W_MouseLeave") {
            if (wheelFlag_) MouseUp.Raise();
            wheelFlag_ = false;
        } else if ((EventName == "W_KeyDown" && P[0].ToInt() == vk::Return) || EventName == "W_LostFocus") {
            // Typing ends here: a typed number waits no longer.
            if (TypedWaiting()) ApplyTyped();
        }
    });
}

void cwSlider::txtButton_Change() {
    Trap("cwSlider:txtButton_Change", [&] {
        // Switching off and on starts the full delay again, so it runs from the last keystroke.
        tmrDelay_->Enabled(false);
        tmrDelay_->Enabled(true);
    });
}

void cwSlider::tmrDelay_Timer() {
    Trap("cwSlider:tmrDelay_Timer", [&] { ApplyTyped(); });
}

bool cwSlider::TypedWaiting() const {
    return tmrDelay_->Enabled() && ReadNumber(txtButton_->Text()) != double(value_);
}

void cwSlider::EndEdit() {
    if (TypedWaiting() || wheelFlag_) ApplyTyped();
}

void cwSlider::ApplyTyped() {
    tmrDelay_->Enabled(false);
    const int32_t before = value_;
    double n = ReadNumber(txtButton_->Text());
    if (n != double(value_)) Value(ToLong(n));
    // Value returns early when the clamped number equals the current one, so the text is rewritten
    // here: 250 typed at a maximum and value of 100 must read 100 again.
    txtButton_->Text(std::to_string(value_) + " " + unit_);
    SelectAllThumbText();
    // Worked out before the flag is cleared; a delay that ran out with nothing changed raises no
    // MouseUp.
    const bool ended = value_ != before || wheelFlag_;
    wheelFlag_ = false;
    if (ended) MouseUp.Raise();
}

} // namespace pv

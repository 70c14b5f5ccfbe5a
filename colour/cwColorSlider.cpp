/*
 * Edits one whole number through a track, a spin list and a text box, with the text box as the
 * meeting point. Dragging, wheeling, the spin list and Value() all write its text, and its Change
 * event runs ProcessValueBox, which limits the number, lines up the spin list, places the marker
 * and raises Changed. MouseUp marks the end of an edit; typed_ and wheeled_ remember that typing
 * or wheeling still owes one. The box and the list are created when the slider joins a widget
 * tree, and the list gets its rows from a range set after that, so Init belongs after the slider
 * has been added.
 */
#include "colour/cwColorSlider.h"

#include "colour/ColourWidgets.h"

#include <algorithm>

#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr int kSelectedArrows = 2;
// The filter value is also how W_BubblingEvent recognises the slider's own value box among the
// senders.
constexpr int kDigitsOnly = 1, kCentred = 2;
constexpr int kArrowDown = 0, kArrowUp = 1;
constexpr double kDisabledAlpha = 0.2;

std::string NumberText(double v) { return FormatNumberVb(v); }
} // namespace

cwColorSlider::cwColorSlider() {
    using L = Layout;
    lblName_ = Widgets().Add(New_w<cwLabel>("cwLabel"), "lblName", L::LabelLeft, 0, L::LabelWidth, L::Height);
    lblName_->Caption("");
    arrowState_ = kSelectedArrows;
    // There is no spin list yet, so both calls merely store their bound. The range -1 to 0 has a
    // span of 1, which keeps the marker's division away from zero.
    Min(-1);
    Max(0);
}

cwColorSlider::~cwColorSlider() {
    dsConns_.clear();
    conns_.clear();
}

void cwColorSlider::Init(const std::string& Name, int32_t Min, int32_t Max, int32_t Value,
                         const std::vector<cColorStop>& Stops) {
    // The parameters hide the methods of the same names, hence this->. The range has to be in
    // place before Value, whose processing limits the number to it and looks it up in the list.
    this->Name(Name);
    min_ = Min;
    max_ = Max;
    stops_ = Stops;
    InitUpDnValue();
    this->Value(Value);
}

void cwColorSlider::ColorStops(const std::vector<cColorStop>& stops) {
    stops_ = stops;
    W->Refresh();
}

void cwColorSlider::Name(const std::string& v) {
    name_ = v;
    lblName_->Caption(v);
}

void cwColorSlider::Max(int32_t v) {
    max_ = v;
    InitUpDnValue();
}

void cwColorSlider::Min(int32_t v) {
    min_ = v;
    InitUpDnValue();
}

// Sets both bounds before one rebuild. Going from 0..100 to 200..300 through Min and then Max
// would first build a list for 200..100, which is empty.
void cwColorSlider::InitMinMax(int32_t Min, int32_t Max) {
    min_ = Min;
    max_ = Max;
    InitUpDnValue();
}

// A new value raises Changed twice (the new text, then the processing once more); a value equal to the
// text shown raises it once.
void cwColorSlider::Value(int32_t v) {
    value_ = v;
    // Without a box the number is stored as given: it is not limited to the range and Changed is
    // not raised.
    if (!txtValue_) return;
    txtValue_->Text(std::to_string(v));
    txtValue_Change();
}

void cwColorSlider::Enabled(bool v) {
    enabled_ = v;
    const double alpha = v ? 1.0 : kDisabledAlpha;
    if (txtValue_) txtValue_->Widget().Alpha(alpha);
    if (upDn_) upDn_->Widget().Alpha(alpha);
}

void cwColorSlider::W_AddedToHierarchy() {
    using L = Layout;
    if (upDn_) return;
    const double width = RoundHalfEven(W->Width());
    upDn_ = Widgets().Add(std::make_shared<cwUpDown>(), "UpDnValue", width - L::BoxFromRight, 0, L::BoxWidth, L::Height);
    txtValue_ = upDn_->Widgets().Add(std::make_shared<cwTextBox>(), "txtValue", 0, 0, L::TextWidth, L::TextHeight);
    txtValue_->Filter(kDigitsOnly);
    txtValue_->Alignment(kCentred);
    txtValue_->Widget().FontSize(L::TextFontSize);
    trackLeft_ = int32_t(L::TrackLeft);
    // At a width of 250 the track is 170 wide and runs from 20 to 190, which leaves 10 units
    // before the box at 200.
    trackWidth_ = int32_t(RoundHalfEven(W->Width() - L::TrackSpare));
    conns_.emplace_back(txtValue_->Change.Connect([this] { txtValue_Change(); }));
    conns_.emplace_back(txtValue_->Click.Connect([this] { txtValue_Click(); }));
    conns_.emplace_back(upDn_->MouseUp.Connect([this] { UpDnValue_MouseUp(); }));
    conns_.emplace_back(txtValue_->KeyDown.Connect([this](int& KeyCode, int&) { txtValue_KeyDown(KeyCode); }));
    conns_.emplace_back(txtValue_->KeyPress.Connect([this](int& KeyAscii) {
        // Return and Tab have already ended the edit in KeyDown; counting their key press as
        // typing would make the next loss of focus raise another MouseUp.
        if (KeyAscii != vk::Return && KeyAscii != vk::Tab) typed_ = true;
    }));
}

void cwColorSlider::txtValue_KeyDown(int KeyCode) {
    Trap("cwColorSlider:txtValue_KeyDown", [&] {
        if (KeyCode == vk::Return || KeyCode == vk::Tab) EndEdit();
        else typed_ = true; // Delete, a paste
    });
}

void cwColorSlider::EndEdit() {
    if (!typed_ && !wheeled_) return;
    // Cleared before the event, so a handler that moves the focus and so gets back here finds
    // nothing left to end.
    typed_ = wheeled_ = false;
    MouseUp.Raise();
}

// The spin list holds one row per value, Max first.
void cwColorSlider::InitUpDnValue() {
    if (!upDn_) return;
    auto values = KeyedCollection::New();
    // The counter is wider than the bounds, so stepping below the smallest 32-bit value cannot
    // overflow. A Max below Min gives no rows.
    for (int64_t i = max_; i >= min_; --i) values->Add(Variant(int(i)), std::to_string(i));
    // The old source is disconnected before the swap, so row moves caused by it do not write into
    // the value box.
    dsConns_.clear();
    dsValues_ = upDn_->SetDataSource(Variant(values), "Key");
    dsConns_.emplace_back(dsValues_->Move.Connect([this](int row) { dsValues_Move(row); }));
}

void cwColorSlider::dsValues_Move(int) {
    if (!dsValues_->HasCurrentRow()) return;
    const std::string text = dsValues_->FieldValue("Value").ToString();
    // Stops the circle between box and list: when ProcessValueBox moves the list to the number
    // just typed, the texts agree and the box is not written again.
    if (text != txtValue_->Text()) txtValue_->Text(text);
}

void cwColorSlider::txtValue_Change() {
    Trap("cwColorSlider:txtValue_Change", [&] { ProcessValueBox(); });
}

// Runs on every change of the value box's text. A replaced text runs the whole processing again
// (nested, raising Changed) before this run goes on with the replacement.
void cwColorSlider::ProcessValueBox() {
    std::string text = txtValue_->Text();
    if (text.empty()) {
        text = std::to_string(min_);
        txtValue_->Text(text);
    }
    double number = Val(text);
    if (number < min_) {
        number = min_;
        txtValue_->Text(std::to_string(min_));
    }
    // With a range of 0 to 255, typing 300 writes "255" here; the nested run stores 255 and raises
    // Changed, then this run carries on with 255 and raises it again.
    if (number > max_) {
        number = max_;
        txtValue_->Text(std::to_string(max_));
    }
    if (dsValues_) {
        const bool shown = dsValues_->HasCurrentRow() && dsValues_->FieldValue("Value").ToDouble() == number;
        if (!shown) dsValues_->Find(NumberText(number));
    }
    value_ = CLng(number);
    // For 0 to 255 on a track 170 wide starting at 20, the value 51 gives 51 * 170 / 255 + 20 =
    // 54. Value and marker are both set before Changed, so a handler reads a matching pair.
    markerX_ = CLng(Divide((number - min_) * trackWidth_, double(max_) - min_) + trackLeft_);
    Changed.Raise(value_);
    W->Refresh();
}

void cwColorSlider::txtValue_Click() {
    Trap("cwColorSlider:txtValue_Click", [&] { txtValue_->SelectAll(); });
}

void cwColorSlider::UpDnValue_MouseUp() {
    Trap("cwColorSlider:UpDnValue_MouseUp", [&] { MouseUp.Raise(); });
}

double cwColorSlider::ClampToTrack(double x) const {
    // std::clamp needs its lower bound not to exceed the upper one, so the track width must not be
    // negative: the slider has to be at least 80 units wide.
    return std::clamp(x, double(trackLeft_), double(trackLeft_) + trackWidth_);
}

// The value under a clamped pointer x, halves to the even neighbour, written into the value box.
void cwColorSlider::ValueFromPointer(double x) {
    // The reverse of the marker formula: on a track from 20 to 190, x = 105 is a fraction of 0.5,
    // which for 0 to 255 gives 127.5 and so 128.
    const double fraction = Divide(x - trackLeft_, trackWidth_);
    const int32_t v = min_ + CLng(fraction * (double(max_) - min_));
    txtValue_->Text(std::to_string(v));
}

// The screen colour under the press, at the middle of the slider's height; widget units become
// pixels through the widget's zoom, so that the pixel read is the one under the pointer.
void cwColorSlider::ReadHueColor(double x) {
    double sx = 0, sy = 0;
    W->CalculateScreenOffsets(sx, sy);
    double px = 0, py = 0, pw = 0, ph = 0;
    W->AbsolutePixelRect(px, py, pw, ph);
    const double zoom = W->ZoomFactor();
    // Only x is scaled, because the rectangle's height is already in pixels: at zoom 1.5 a press
    // at 54 is read 81 pixels from the left edge.
    hueColor_ = WidgetEngine::Instance().ScreenPixel(CLng(sx + x * zoom), CLng(sy + ph / 2));
}

void cwColorSlider::W_MouseDown(int, int, double X, double) {
    Trap("cwColorSlider:W_MouseDown", [&] {
        // A track from 20 to 190 accepts presses from 18 to 192; the clamp then turns the margin
        // into the end values.
        if (X < trackLeft_ - Layout::PressMargin || X > trackLeft_ + trackWidth_ + Layout::PressMargin) return;
        const double x = ClampToTrack(X);
        ValueFromPointer(x);
        dragging_ = true;
        // Processing the new text has put the marker at the rounded value's place; this moves it
        // back under the pointer.
        markerX_ = CLng(x);
        // Read before MouseDown is raised, so its handlers can already use HueColor(). Dragging
        // does not read again, so the colour stays that of the press.
        if (name_ == "H") ReadHueColor(x);
        MouseDown.Raise();
        W->Refresh();
    });
}

void cwColorSlider::W_MouseMove(int, int, double X, double) {
    Trap("cwColorSlider:W_MouseMove", [&] {
        if (dragging_) {
            const double x = ClampToTrack(X);
            // Here the marker is set first, so it follows the pointer while the value stays the
            // same and jumps to the value's own place once the text changes.
            markerX_ = CLng(x);
            ValueFromPointer(x);
            MouseMove.Raise();
        }
        W->Refresh();
    });
}

void cwColorSlider::W_MouseUp(int, int, double, double) {
    Trap("cwColorSlider:W_MouseUp", [&] {
        dragging_ = false;
        MouseUp.Raise();
        W->Refresh();
    });
}

void cwColorSlider::W_MouseWheel(int, int, int LineOffset, double, double) {
    Trap("cwColorSlider:W_MouseWheel", [&] {
        wheeled_ = true;
        // A positive offset lowers the value. Overshooting is harmless: 255 with an offset of -3
        // asks for 258 and is brought back to Max by the processing.
        Value(value_ - LineOffset);
    });
}

// The wheel over the value box reaches the slider as a bubbling event; its third value is the
// wheel's line offset. The box losing the focus ends what was typed, the pointer leaving it a wheel run.
void cwColorSlider::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                    EventParams& P) {
    Trap("cwColorSlider:W_BubblingEvent", [&] {
        auto* box = dynamic_cast<cwTextBox*>(Sender.get());
        if (!box || box->Filter() != kDigitsOnly) return;
        if (EventName == "W_LostFocus" || (EventName == "W_MouseLeave" && wheeled_)) return EndEdit();
        if (EventName != "W_MouseWheel") return;
        wheeled_ = true;
        // A box showing 10 with an offset of 3 becomes 7. Writing the text is enough, since its
        // Change event does the rest.
        box->Text(NumberText(Val(box->Text()) - P[2].ToDouble()));
    });
}

void cwColorSlider::W_MouseEnter(WidgetCore*) {
    Trap("cwColorSlider:W_MouseEnter", [&] { W->Refresh(); });
}

void cwColorSlider::W_MouseLeave(WidgetCore*) {
    Trap("cwColorSlider:W_MouseLeave", [&] {
        // Typing alone is not ended here, because the box can keep the focus after the pointer has
        // left.
        if (wheeled_) EndEdit();
        W->Refresh();
    });
}

void cwColorSlider::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    using L = Layout;
    PaintBackColour(CC, *W, dx, dy);
    // With fewer than two stops there is no gradient to draw, and the arrows are left out as well.
    if (!stops_ || stops_->size() < 2) return;
    // Drawn before the gradient, so that it shows through wherever the stops are partly
    // transparent.
    if (!imageKey_.empty()) CC.DrawSurface(imageKey_, L::TrackLeft, L::TrackTop, trackWidth_, L::ImageHeight, 1, 1.0);
    auto gradient = CairoEngine::Instance().NewLinearPattern(trackLeft_, 0, trackLeft_ + trackWidth_, 0);
    for (const cColorStop& s : *stops_) gradient->AddColourStop(s.Offset, s.Color, s.Alpha, 1.0);
    CC.Rectangle(L::TrackLeft, L::TrackTop, trackWidth_, L::TrackHeight);
    CC.Fill(false, gradient.get());
    if (drawBorder_) {
        CC.SetLineWidth(1);
        CC.Rectangle(L::TrackLeft, L::TrackTop, dx - 75, L::TrackHeight);
        CC.SetSourceColour(W->BorderColor(), 1.0);
        CC.Stroke();
    }
    if (auto theme = WidgetEngine::Instance().Theme()) {
        // Half the marker's size is taken off to centre it: at markerX_ 54 the arrow covers 50 to
        // 58. The upper arrow points down and the lower one up, towards the track.
        theme->DrawTo(CC, *W, ArrowPart, arrowState_, markerX_ - L::Marker / 2, 0, L::Marker, L::Marker, 0, kArrowDown);
        theme->DrawTo(CC, *W, ArrowPart, arrowState_, markerX_ - L::Marker / 2, dy - L::Marker, L::Marker, L::Marker, 0,
                      kArrowUp);
    }
}

} // namespace pv

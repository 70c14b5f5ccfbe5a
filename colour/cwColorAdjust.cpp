/*
 * Edits one colour through six sliders and a hex box, in a panel that folds to its header.
 * colorItem_ holds the colour: an edit writes into it, brings the other parts into line where the
 * mode asks for it, and ReloadAndReport loads the item back into the children and raises
 * ValueChanged. During such loading loading_ is set, so that the children's change events are not
 * taken for edits. The children are made in W_AddedToHierarchy; before that, ColorItem and
 * ColorFilter only store what they are given. In the shift mode H, S and L are offsets and leave
 * red, green and blue alone.
 */
#include "colour/cwColorAdjust.h"

#include <algorithm>

#include "colour/cwColorSlider.h"
#include "model/cColorItem.h"
#include "model/modColorFunctions.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

namespace mcf = modColorFunctions;

namespace {

constexpr int kThemeFrame = 8;
constexpr int kDigitsOnly = 1, kCentred = 2, kHexLength = 6;
constexpr int kHexTipDelay = 1000, kHexTipDuration = 2500;
constexpr int32_t kBlack = 0, kWhite = 0xFFFFFF, kGrey = 128 + 256 * 128 + 65536 * 128;
// Converting leftovers of the shift mode back into a colour: empty parts take these.
constexpr int32_t kDefaultSat = 100, kDefaultLum = 50;

struct SliderSetup {
    const char* key;
    const char* name;
    int32_t min, max;
};
// The order must match the indexes Red to Lum: one index reaches this table, sliders_ and the
// layout's SliderTops, and the loops run from Red to Blue and from Hue to Lum.
constexpr SliderSetup kSliders[6] = {{"sldRed", "R", 0, 255},  {"sldGreen", "G", 0, 255}, {"sldBlue", "B", 0, 255},
                                    {"sldHue", "H", 0, 359},  {"sldSat", "S", 0, 100},   {"sldLum", "L", 0, 100}};
constexpr int32_t kShiftHue = 359, kShiftSatLum = 100;

// An empty part reads as 0 here, but the item keeps it empty.
int32_t Whole(const cColorItem::Part& p) { return p ? CLng(*p) : 0; }
uint8_t Byte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
// Red takes the lowest byte: 255, 128, 0 gives 255 + 256 * 128 = 33023. Byte clamps first, so no
// part can spill into its neighbour.
int32_t Rgb(int32_t r, int32_t g, int32_t b) { return Byte(r) + 256 * Byte(g) + 65536 * Byte(b); }
int32_t HslColour(int32_t h, int32_t s, int32_t l) {
    uint8_t r = 0, g = 0, b = 0;
    mcf::HSL2RGB(std::clamp(h, 0, 360), uint8_t(std::clamp(s, 0, 100)), uint8_t(std::clamp(l, 0, 100)), r, g, b);
    return Rgb(r, g, b);
}

// Sets the flag for the time the panel writes into its children.
struct LoadingScope {
    bool& flag;
    // The former value is restored rather than false, because scopes nest: W_AddedToHierarchy
    // holds one while it calls ColorFilter, which opens another, and the inner one must not end
    // the outer.
    bool before;
    explicit LoadingScope(bool& f) : flag(f), before(f) { flag = true; }
    ~LoadingScope() { flag = before; }
};

} // namespace

cwColorAdjust::cwColorAdjust() {
    colorItem_ = std::make_shared<cColorItem>();
    tmrDelay_ = PlatformTimer::Create(TimerInterval, false);
    conns_.emplace_back(tmrDelay_->Timer.Connect([this] { tmrDelay_Timer(); }));
    // NoLayout counts as not shifted in ColorFilter's comparison, which fits the absolute ranges
    // the sliders are created with.
    lastFilter_ = NoLayout;
}

cwColorAdjust::~cwColorAdjust() {
    conns_.clear();
    if (tmrDelay_) tmrDelay_->Enabled(false);
}

void cwColorAdjust::Refresh() { W->Refresh(); }

cwColorSlider& cwColorAdjust::Slider(const std::string& key) const {
    // A known key also raises the subscript error as long as its slider has not been created.
    for (int i = 0; i < 6; ++i)
        if (key == kSliders[i].key && sliders_[size_t(i)]) return *sliders_[size_t(i)];
    Raise(vberr::Subscript);
}

void cwColorAdjust::W_AddedToHierarchy() {
    using L = Layout;
    // The hex box doubles as the sign that the children exist: a second call must not create them
    // again, and LoadColorItem and ColorFilter test the same pointer.
    if (txtHex_) return;
    LoadingScope loading(loading_);
    const double iw = RoundHalfEven(W->InnerWidth());
    txtHex_ = Widgets().Add(std::make_shared<cwTextBox>(), "txtHex", iw - L::HexWidth, 0, L::HexWidth, L::HexHeight);
    txtHex_->Alignment(kCentred);
    txtHex_->Filter(kDigitsOnly);
    txtHex_->FilterAllowExtraChars("ABCDEF");
    txtHex_->MaxLength(kHexLength);
    txtHex_->Widget().FontSize(L::HexFontSize);
    txtHex_->Widget().ToolTip(WidgetLanguageText("HexValue").ToolTip);
    txtHex_->Widget().ToolTipDelay(kHexTipDelay);
    txtHex_->Widget().ToolTipDuration(kHexTipDuration);
    conns_.emplace_back(txtHex_->Change.Connect([this] { txtHex_Change(); }));
    conns_.emplace_back(txtHex_->Click.Connect([this] { txtHex_Click(); }));
    conns_.emplace_back(txtHex_->KeyDown.Connect([this](int& KeyCode, int&) { txtHex_KeyDown(KeyCode); }));
    // Return and Tab are left out because KeyDown has just ended the edit for them; their key
    // press would otherwise mark the box as typed again and cause a second MouseUp later.
    conns_.emplace_back(txtHex_->KeyPress.Connect([this](int& KeyAscii) {
        if (KeyAscii != vk::Return && KeyAscii != vk::Tab) hexTyped_ = true;
    }));

    for (int i = 0; i < 6; ++i) {
        const SliderSetup& setup = kSliders[i];
        auto s = Widgets().Add(std::make_shared<cwColorSlider>(), setup.key, 0, L::SliderTops[size_t(i)], iw,
                               L::SliderHeight);
        sliders_[size_t(i)] = s;
        s->InitMinMax(setup.min, setup.max);
        s->Name(setup.name);
        if (i == Hue) s->ColorStops(mcf::ColorStopsHue());
        s->Value(0);
        if (i <= Blue) conns_.emplace_back(s->Changed.Connect([this, i](int32_t v) { RgbSlider_Changed(i, v); }));
        else conns_.emplace_back(s->Changed.Connect([this, i](int32_t v) { HslSlider_Changed(i, v); }));
        const std::string source = std::string("cwColorAdjust:") + setup.key + "_MouseUp";
        conns_.emplace_back(s->MouseUp.Connect([this, source] { Trap(source, [&] { MouseUp.Raise(); }); }));
    }
    // All six sliders must exist by now, as RefreshTracks uses them unchecked. The hue track
    // already got its stops in the loop.
    RefreshTracks(false);
    conns_.emplace_back(sliders_[Hue]->MouseDown.Connect([this] { sldHue_MouseDown(); }));
    // A shift mode chosen before the panel had its sliders takes effect now.
    if (Relative()) {
        // Makes sure ColorFilter sees a change of mode and does not return early.
        lastFilter_ = NoLayout;
        ColorFilter(colorFilter_);
    }
}

// The R, G, B, S and L tracks follow the colour; the H track changes only with the mode.
void cwColorAdjust::RefreshTracks(bool withHue) {
    const cColorItem& c = *colorItem_;
    const int32_t r = Whole(c.r()), g = Whole(c.G()), b = Whole(c.B());
    const int32_t h = Whole(c.H()), s = Whole(c.s()), l = Whole(c.l());
    auto two = [](int32_t from, int32_t to) { return std::vector<cColorStop>{{0, from, 1}, {1, to, 1}}; };
    // Each track shows what the colour becomes when only that part moves: for 200, 100, 50 the
    // green track runs from 200, 0, 50 to 200, 255, 50.
    sliders_[Red]->ColorStops(two(Rgb(0, g, b), Rgb(255, g, b)));
    sliders_[Green]->ColorStops(two(Rgb(r, 0, b), Rgb(r, 255, b)));
    sliders_[Blue]->ColorStops(two(Rgb(r, g, 0), Rgb(r, g, 255)));
    if (withHue) sliders_[Hue]->ColorStops(Relative() ? mcf::ColorStopDummy() : mcf::ColorStopsHue());
    const int32_t own = Rgb(r, g, b);
    // In the shift mode h, s and l are offsets and may be negative, so no colour can be computed
    // from them; the item's own colour is shown instead.
    sliders_[Sat]->ColorStops(two(kGrey, Relative() ? own : HslColour(h, 100, l)));
    sliders_[Lum]->ColorStops({{0, kBlack, 1}, {0.5, Relative() ? own : HslColour(h, s, 50), 1}, {1, kWhite, 1}});
}

void cwColorAdjust::ColorItem(const cColorItem& item) {
    // The clone keeps later edits away from the caller's item. item may be *colorItem_ itself, as
    // in ReloadAndReport: the clone is finished before the old item is released.
    colorItem_ = item.Clone();
    LoadColorItem();
}

void cwColorAdjust::LoadColorItem() {
    if (!txtHex_) return;
    LoadingScope loading(loading_);
    const cColorItem& c = *colorItem_;
    const int32_t r = Whole(c.r()), g = Whole(c.G()), b = Whole(c.B());
    const int32_t h = Whole(c.H()), s = Whole(c.s()), l = Whole(c.l());
    sliders_[Red]->Value(r);
    sliders_[Green]->Value(g);
    sliders_[Blue]->Value(b);
    sliders_[Hue]->Value(h);
    RefreshTracks(false);
    sliders_[Sat]->Value(s);
    sliders_[Lum]->Value(l);
    // An empty colour leaves the box blank although the sliders stand at 0, which tells it apart
    // from black.
    txtHex_->Text(c.IsEmptyRGB() ? std::string() : mcf::RGBtoHex(Byte(r), Byte(g), Byte(b)));
    W->Refresh();
}

void cwColorAdjust::ReloadAndReport() {
    ColorItem(*colorItem_);
    // Listeners share the panel's own item, and the next edit writes into it before it is replaced
    // by a clone. A listener that wants to keep this state has to clone it.
    ValueChanged.Raise(colorItem_);
}

// Empty red, green and blue become 0.
void cwColorAdjust::InitRGB() {
    cColorItem& c = *colorItem_;
    if (!c.r()) c.r(0);
    if (!c.G()) c.G(0);
    if (!c.B()) c.B(0);
}

void cwColorAdjust::ConvertRGBtoHSL() {
    cColorItem& c = *colorItem_;
    // With a part missing there is nothing to convert, and H, S and L stay as they are.
    if (!c.r() || !c.G() || !c.B()) return;
    int32_t h = 0;
    uint8_t s = 0, l = 0;
    mcf::RGB2HSL(Byte(Whole(c.r())), Byte(Whole(c.G())), Byte(Whole(c.B())), h, s, l);
    c.H(h);
    c.s(s);
    c.l(l);
}

void cwColorAdjust::ConvertHSLtoRGB() {
    cColorItem& c = *colorItem_;
    // The defaults are stored in the item, not just used for the conversion: moving hue to 120 on
    // an empty colour gives 120, 100, 50 and so pure green.
    if (!c.H()) c.H(0);
    if (!c.s()) c.s(kDefaultSat);
    if (!c.l()) c.l(kDefaultLum);
    uint8_t r = 0, g = 0, b = 0;
    // Leftover shifts can be negative, hence the clamps before the casts: a saturation of -20
    // converts as 0, where the bare cast would wrap to 236.
    mcf::HSL2RGB(std::clamp(Whole(c.H()), 0, 360), uint8_t(std::clamp(Whole(c.s()), 0, 100)),
                 uint8_t(std::clamp(Whole(c.l()), 0, 100)), r, g, b);
    c.r(r);
    c.G(g);
    c.B(b);
}

void cwColorAdjust::RgbSlider_Changed(int index, int32_t value) {
    // Loading sets the sliders one by one; without this check the first of them would start an
    // edit from a half-loaded panel.
    if (loading_) return;
    cColorItem& c = *colorItem_;
    if (index == Red) c.r(value);
    else if (index == Green) c.G(value);
    else c.B(value);
    // Must come before the conversion, which does nothing while a part is empty: red moved to 40
    // on an empty colour gives 40, 0, 0.
    InitRGB();
    ConvertRGBtoHSL();
    ReloadAndReport();
}

void cwColorAdjust::HslSlider_Changed(int index, int32_t value) {
    if (loading_) return;
    cColorItem& c = *colorItem_;
    if (index == Hue) c.H(value);
    else if (index == Sat) c.s(value);
    else c.l(value);
    // In the shift mode H, S and L are the shifts themselves; the colour stays.
    if (!Relative()) ConvertHSLtoRGB();
    // H, S and L are not computed back from the new red, green and blue, so the hue survives a
    // saturation of 0, where those three are equal and no longer hold one.
    ReloadAndReport();
}

// Upper-cases in place (which runs this handler once more, nested) and applies six hex digits.
void cwColorAdjust::txtHex_Change() {
    Trap("cwColorAdjust:txtHex_Change", [&] {
        const std::string text = txtHex_->Text();
        const std::string upper = UCase(text);
        if (upper != text) {
            // The caret is read before the text is replaced and put back afterwards, so typing in
            // the middle goes on at the same place.
            const int caret = txtHex_->CaretPos();
            txtHex_->Text(upper);
            txtHex_->SelStart(caret);
        }
        // A partial entry such as FF80 leaves the colour alone; FF8000 gives 255, 128, 0. The
        // loading test also stops the Change event that LoadColorItem causes when it writes the
        // box.
        if (loading_ || upper.size() < size_t(kHexLength)) return;
        uint8_t r = 0, g = 0, b = 0;
        mcf::HEXtoRGB(upper, r, g, b);
        colorItem_->r(r);
        colorItem_->G(g);
        colorItem_->B(b);
        ConvertRGBtoHSL();
        ReloadAndReport();
    });
}

void cwColorAdjust::txtHex_Click() {
    Trap("cwColorAdjust:txtHex_Click", [&] { txtHex_->SelectAll(); });
}

void cwColorAdjust::txtHex_KeyDown(int KeyCode) {
    Trap("cwColorAdjust:txtHex_KeyDown", [&] {
        if (KeyCode == vk::Return || KeyCode == vk::Tab) EndHexEdit();
        else hexTyped_ = true; // Delete, a paste
    });
}

void cwColorAdjust::EndHexEdit() {
    if (!hexTyped_) return;
    // Cleared before the event is raised: if a listener moves the focus, W_LostFocus comes back
    // here and must not report the same edit twice.
    hexTyped_ = false;
    MouseUp.Raise();
}

void cwColorAdjust::EndEdit() {
    EndHexEdit();
    for (const auto& slider : sliders_)
        if (slider) slider->EndEdit();
}

// The hex box losing the focus ends what was typed into it.
void cwColorAdjust::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                    EventParams&) {
    Trap("cwColorAdjust:W_BubblingEvent", [&] {
        if (EventName == "W_LostFocus" && txtHex_ && Sender.get() == txtHex_.get()) EndHexEdit();
    });
}

// A press on the hue track of an empty colour takes the colour under the pointer.
void cwColorAdjust::sldHue_MouseDown() {
    Trap("cwColorAdjust:sldHue_MouseDown", [&] {
        // Needed only while the colour is empty. The press fills in its parts, so later presses
        // are left to the slider's Changed event.
        if (!colorItem_->IsEmptyRGB() || Relative()) return;
        colorItem_->Color(sliders_[Hue]->HueColor());
        ConvertRGBtoHSL();
        ReloadAndReport();
    });
}

void cwColorAdjust::ColorFilter(int32_t v) {
    using L = Layout;
    colorFilter_ = v;
    if (!txtHex_) return;
    // Only a switch into or out of the shift mode needs a new layout; all other modes share one,
    // so changing between them ends here with just colorFilter_ updated.
    if ((v == HslShift) == (lastFilter_ == HslShift)) return;
    lastFilter_ = v;
    LoadingScope loading(loading_);
    const bool relative = v == HslShift;
    for (int i = Red; i <= Blue; ++i) sliders_[size_t(i)]->Widget().Visible(!relative);
    for (int i = Hue; i <= Lum; ++i) {
        WidgetCore& w = sliders_[size_t(i)]->Widget();
        w.Move(w.Left(), relative ? L::RelativeTops[size_t(i - Hue)] : L::AbsoluteHslTops[size_t(i - Hue)]);
    }
    txtHex_->Widget().Enabled(!relative);
    if (relative) {
        const cColorItem empty;
        // RefreshTracks reads colorItem_, so an empty item stands in while the tracks are built
        // and the real one is put back below. The sliders then show 0 whatever the item holds,
        // until the next LoadColorItem.
        auto saved = colorItem_;
        colorItem_ = empty.Clone(); // the S and L tracks of an empty item
        sliders_[Hue]->InitMinMax(-kShiftHue, kShiftHue);
        sliders_[Hue]->ColorStops(mcf::ColorStopDummy());
        sliders_[Hue]->Value(0);
        sliders_[Sat]->InitMinMax(-kShiftSatLum, kShiftSatLum);
        sliders_[Lum]->InitMinMax(-kShiftSatLum, kShiftSatLum);
        RefreshTracks(false);
        sliders_[Sat]->Value(0);
        sliders_[Lum]->Value(0);
        colorItem_ = saved;
    } else {
        sliders_[Hue]->InitMinMax(kSliders[Hue].min, kSliders[Hue].max);
        sliders_[Hue]->ColorStops(mcf::ColorStopsHue());
        sliders_[Sat]->InitMinMax(kSliders[Sat].min, kSliders[Sat].max);
        sliders_[Lum]->InitMinMax(kSliders[Lum].min, kSliders[Lum].max);
    }
    W->Refresh();
}

void cwColorAdjust::Expanded(bool v) {
    if (v == expanded_) return;
    expanded_ = v;
    // Only starts the movement: expanded_ already gives the new state while the height still
    // changes, and ExpandedChanged follows with the last step.
    tmrDelay_->Enabled(true);
}

void cwColorAdjust::W_MouseDown(int, int, double, double Y) {
    // W_Click is given no position, so the height of the press is kept for it to tell the header
    // from the rest.
    Trap("cwColorAdjust:W_MouseDown", [&] { mouseDownY_ = CLng(Y); });
}

void cwColorAdjust::W_Click() {
    Trap("cwColorAdjust:W_Click", [&] {
        if (!expandAllowed_ || mouseDownY_ > Layout::Header) return;
        expanded_ = !expanded_;
        tmrDelay_->Enabled(true);
    });
}

void cwColorAdjust::tmrDelay_Timer() {
    Trap("cwColorAdjust:tmrDelay_Timer", [&] { AnimationStep(); });
}

// Grows or shrinks the height by one step; the last step lands exactly on 175 or 22.
void cwColorAdjust::AnimationStep() {
    using L = Layout;
    const int32_t collapsed = int32_t(L::Header), full = int32_t(L::ExpandedHeight), step = int32_t(L::AnimationStep);
    bool done = false;
    int32_t height = 0;
    if (expanded_) {
        // 0 means no animation is running. When the direction is switched half-way, the height
        // reached so far is kept and the movement turns round from there.
        if (animHeight_ == 0) animHeight_ = collapsed;
        animHeight_ += step;
        // The end counts only once it is passed: a step landing exactly on the full height is
        // shown as it is, and one more tick finishes the animation.
        if (animHeight_ > full) done = true, height = full;
    } else {
        if (animHeight_ == 0) animHeight_ = full;
        animHeight_ -= step;
        if (animHeight_ < collapsed) done = true, height = collapsed;
    }
    const double left = RoundHalfEven(W->Left()), top = RoundHalfEven(W->Top()), width = RoundHalfEven(W->Width());
    W->Move(left, top, width, done ? height : animHeight_);
    // The parent has to repaint the area that a shrinking panel uncovers.
    if (W->Parent()) W->Parent()->Refresh();
    if (!done) return;
    // The height is reset and the timer stopped before the event is raised, so a listener may call
    // Expanded at once; in the other order the animation it starts would be stopped here.
    animHeight_ = 0;
    tmrDelay_->Enabled(false);
    ExpandedChanged.Raise(expanded_);
}

void cwColorAdjust::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    using L = Layout;
    const int32_t back = W->BackColor();
    const double alpha = W->Alpha();
    auto fill = [&](double x, double y, double w, double h, int32_t colour, double a) {
        // As in PaintBackColour, -1 means no colour and nothing is painted.
        if (colour == -1) return;
        CC.Rectangle(x, y, w, h);
        CC.SetSourceColour(colour, a);
        CC.Fill();
    };
    fill(0, 0, dx, dy, back, alpha);
    const cColorItem& c = *colorItem_;
    if (c.IsEmptyRGB()) fill(0, 0, dx, L::Header, back, alpha);
    else fill(0, 0, dx, L::Header, Rgb(Whole(c.r()), Whole(c.G()), Whole(c.B())), 1.0);
    // Covers the left end of the colour strip with the back colour, so that the arrow does not
    // stand on the edited colour.
    fill(0, 0, L::Header, L::Header, back, alpha);
    if (expandAllowed_)
        CC.DrawSurface(expanded_ ? "ArrowUp" : "ArrowDown", L::ArrowLeft, L::ArrowTop, L::ArrowSize, L::ArrowSize);
    CC.SetLineWidth(1);
    // Drawn last so that none of the fills covers the frame; without a theme the panel has none.
    if (auto theme = WidgetEngine::Instance().Theme()) theme->DrawTo(CC, *W, kThemeFrame, 0, 0, 0, dx, dy);
}

void cwColorAdjust::W_MouseEnter(WidgetCore*) {
    Trap("cwColorAdjust:W_MouseEnter", [&] { W->Refresh(); });
}

void cwColorAdjust::W_MouseLeave(WidgetCore*) {
    Trap("cwColorAdjust:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv

/*
 * Keeps three things in step: the digits box, the row of the spin box and the bound layer's
 * opacity. Typed text is clamped and moves the row; the row's move writes the layer, corrects the
 * text and raises Changed. Comparisons on both sides end the round trip once text and row agree.
 * SvgItem sends a layer's value along the same path under loading_, which holds back the edit and
 * the events.
 */
#include "effects/cwOpacity.h"

#include "effects/NumberBox.h"
#include "effects/cwEffectEditor.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr double kSpinHeight = 24, kBoxHeight = 22, kArrowsWidth = 16;
} // namespace

cwOpacity::cwOpacity(cDesign& design) : design_(design) {
    // The base class has already created the digits box, so its Click can be connected here.
    conns_.emplace_back(txtOpacity_->Click.Connect([this] { txtOpacity_Click(); }));
}

void cwOpacity::W_AddedToHierarchy() {
    const double w = CLng(W->InnerWidth());
    // The spin box takes the full width and the digits box leaves 16 for the arrows: an inner
    // width of 60 gives 44 for the digits.
    PlaceBoxes({0, 0, w, kSpinHeight}, {0, 0, w - kArrowsWidth, kBoxHeight});
    W->SetFocus(); // keys reach the popup (Escape) also when its arrows are used
}

void cwOpacity::SvgItem(std::shared_ptr<cSVGItem> layer) {
    layer_ = std::move(layer);
    Loading loading(loading_);
    // A null layer unbinds: the text and opacityAtBinding_ keep their last values, and later moves
    // skip the edit.
    if (!layer_) return;
    txtOpacity_->Text(NumberText(layer_->Opacity()));
    // Rounded to a whole number, so a layer at 42.6 is remembered as 43 while the layer itself
    // keeps its fraction.
    opacityAtBinding_ = CLng(layer_->Opacity());
}

void cwOpacity::txtOpacity_Change() {
    Trap("cwOpacity:txtOpacity_Change", [&] {
        Entering entering(*this);
        if (loading_) TextSetByProgram();
        ClampDigits(*txtOpacity_, Least, Most);
        const auto typed = WholeNumber(txtOpacity_->Text());
        // Text that holds no whole number leaves the row and the layer alone.
        if (!typed) return;
        // With the row at 40, typing 55 moves it to 55. dsOpacity_Move then finds the text already
        // reading 55 and does not set it again.
        if (RowValue(*dsOpacity_) != typed) FindNumber(*dsOpacity_, *typed);
        if (!loading_ && *typed != opacityAtBinding_) RaiseTyped();
    });
}

void cwOpacity::txtOpacity_Click() {
    Trap("cwOpacity:txtOpacity_Click", [&] { txtOpacity_->SelectAll(); });
}

void cwOpacity::dsOpacity_Move(int) {
    const auto value = RowValue(*dsOpacity_);
    if (!value) return;
    // Binding only shows the layer's value: a fraction (42.6) is not rounded into the layer.
    if (layer_ && !loading_) design_.Edit(layer_, [&](cSVGItem& l) { l.Opacity(*value); });
    if (txtOpacity_->Text() != NumberText(*value)) txtOpacity_->Text(NumberText(*value));
    // Comes after the edit, so a redraw shows the new opacity.
    if (!loading_) Changed.Raise();
}

void cwOpacity::UpDnOpacity_MouseUp() {
    // Moves raise Changed row by row, while the undo snapshot is asked for at the release, so one
    // press that passes several rows ends in one AddHistory.
    Trap("cwOpacity:UpDnOpacity_MouseUp", [&] { AddHistory.Raise(); });
}

void cwOpacity::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                EventParams& P) {
    Trap("cwOpacity:W_BubblingEvent", [&] {
        // Escape released anywhere in the popup closes it, as on the popup itself.
        if (EscapeReleased(EventName, P)) HideHostForm(*W);
    });
    // This override replaces the base handler, so the event is passed on to it, Escape included.
    cwOpacityBox::W_BubblingEvent(Sender, EventName, P);
}

void cwOpacity::W_KeyUp(int& KeyCode, int&) {
    if (KeyCode == vk::Escape) HideHostForm(*W);
}

} // namespace pv

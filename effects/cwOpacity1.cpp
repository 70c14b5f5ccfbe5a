/*
 * Lets the user set a scope and an opacity and reports both by events, without touching a layer.
 * Typed digits move the row of the spin box, and the row's move raises Changed with the scope kept
 * in optionLayer_. The setters and the initial build use the same controls under loading_, which
 * silences these events. The scope is held apart from the buttons, so it can be set before they
 * exist.
 */
#include "effects/cwOpacity1.h"

#include "effects/NumberBox.h"
#include "effects/cwEffectEditor.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr EditorBox kOptCurrLayer{5, 0, 100, 30}, kOptAllLayers{80, 0, 100, 30};
// The digits box takes 54 of the spin box's 70, which leaves the same 16 for the arrows as in
// cwOpacity.
constexpr EditorBox kLblOpacity{10, 30, 90, 24}, kUpDnOpacity{100, 30, 70, 22}, kTxtOpacity{0, 0, 54, 20};
constexpr int kOptionButton = 4;
constexpr int kThemeFrame = 8;
} // namespace

cwOpacity1::cwOpacity1() = default;

void cwOpacity1::W_AddedToHierarchy() {
    auto& kids = W->Widgets();
    auto option = [&](std::string_view key, const char* textKey, const EditorBox& b,
                      void (cwOpacity1::*click)()) {
        auto o = kids.Add(New_w<cwButton>("cwButton"), key, b.l, b.t, b.w, b.h);
        o->ButtonStyle(kOptionButton);
        o->Caption(WidgetLanguageText(textKey).Text);
        // The handler pointer is captured by value because the connection outlives this helper's
        // parameters.
        conns_.emplace_back(o->Click.Connect([this, click] { (this->*click)(); }));
        return o;
    };
    // Stays in force to the end of the method, so neither selecting the option nor setting the
    // first text is reported as a choice of the user.
    Loading loading(loading_);
    optCurrLayer_ = option("optCurrLayer", "Layer", kOptCurrLayer, &cwOpacity1::optCurrLayer_Click);
    optAllLayers_ = option("optAllLayers", "Layers", kOptAllLayers, &cwOpacity1::optAllLayers_Click);
    // Applies a scope that was set before the buttons were built. Both buttons have to exist by
    // now, because SelectOption tests just the first.
    SelectOption();
    lblOpacity_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblOpacity", kLblOpacity.l, kLblOpacity.t,
                           kLblOpacity.w, kLblOpacity.h);
    lblOpacity_->Caption(WidgetLanguageText("Opacity").Text);
    PlaceBoxes(kUpDnOpacity, kTxtOpacity);
    txtOpacity_->Text(NumberText(Most));
}

int32_t cwOpacity1::Opacity() const {
    // Read from the text, not from the row, so it returns what the box shows.
    return CLng(LeadingNumber(txtOpacity_->Text()));
}

void cwOpacity1::Opacity(int32_t value) {
    Loading loading(loading_);
    // Setting the text is enough: txtOpacity_Change clamps it and moves the row to match.
    txtOpacity_->Text(NumberText(value));
}

void cwOpacity1::OptionLayer(int32_t value) {
    // Stored before SelectOption, which reads it. Before the build nothing else happens, and the
    // value waits for W_AddedToHierarchy.
    optionLayer_ = value;
    Loading loading(loading_);
    SelectOption();
}

void cwOpacity1::SelectOption() {
    if (!optCurrLayer_) return; // not built yet
    // A value other than 0 or 1 is kept in optionLayer_ but leaves both buttons as they were.
    if (optionLayer_ == CurrentLayer)
        optCurrLayer_->Value(1);
    else if (optionLayer_ == AllLayers)
        optAllLayers_->Value(1);
}

void cwOpacity1::optCurrLayer_Click() {
    // The scope is recorded even while loading; just the event is held back.
    optionLayer_ = CurrentLayer;
    if (!loading_) LayerChanged.Raise(optionLayer_);
}

void cwOpacity1::optAllLayers_Click() {
    optionLayer_ = AllLayers;
    if (!loading_) LayerChanged.Raise(optionLayer_);
}

void cwOpacity1::txtOpacity_Change() {
    Trap("cwOpacity1:txtOpacity_Change", [&] {
        Entering entering(*this);
        if (loading_) TextSetByProgram();
        ClampDigits(*txtOpacity_, Least, Most);
        const auto typed = WholeNumber(txtOpacity_->Text());
        // An arrow step sets the text from dsOpacity_Move and comes back here with row and text
        // equal. Returning then ends the loop and keeps the step from being reported as typed.
        if (!typed || RowValue(*dsOpacity_) == typed) return;
        FindNumber(*dsOpacity_, *typed);
        // The row has moved by now, so Changed goes out before the typed report.
        if (!loading_) RaiseTyped();
    });
}

void cwOpacity1::dsOpacity_Move(int) {
    const auto value = RowValue(*dsOpacity_);
    if (!value) return;
    if (txtOpacity_->Text() != NumberText(*value)) txtOpacity_->Text(NumberText(*value));
    // Sends the scope along with the value, so the receiver knows whether 55 is meant for one
    // layer or for the whole design.
    if (!loading_) Changed.Raise(optionLayer_, *value);
}

void cwOpacity1::UpDnOpacity_MouseUp() {
    Trap("cwOpacity1:UpDnOpacity_MouseUp", [&] {
        if (!loading_) AddHistory.Raise();
    });
}

void cwOpacity1::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    CC.SetLineWidth(1);
    // The background goes first, or it would cover the theme's frame; without a theme it is all
    // that is painted.
    PaintBackColour(*W, CC, dx, dy);
    if (auto theme = WidgetEngine::Instance().Theme()) theme->DrawTo(CC, *W, kThemeFrame, 0, 0, 0, dx, dy);
}

} // namespace pv

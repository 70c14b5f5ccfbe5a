/*
 * Lays out the canvas colour dialog and passes each choice straight on through ColorChanged. The
 * default button reports -1, the pipette its own colour and the theme list the colour of its
 * current item, and none of them touches color_. That field keeps the opening colour, so it has to
 * be set before the user can cancel. Ok only hides the form, because the last choice has already
 * been reported.
 */
#include "colour/cwCanvasColor.h"

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorThemes.h"
#include "model/cColorItem.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr int kEscape = 27;
constexpr int kCentredImage = 3;
constexpr int32_t kChessBoard = -1;
} // namespace

cwCanvasColor::cwCanvasColor(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    using L = Layout;
    lblDefault_ = Widgets().Add(New_w<cwLabel>("cwLabel"), "lblDefault", L::LabelLeft, L::RowTop, L::LabelWidth, L::Small);
    lblDefault_->Caption(WidgetLanguageText("Default").Text);

    btnDefault_ = NewImageButton(host_, "Chess_Board", int(L::Small), conns_);
    Widgets().Add(btnDefault_, "btnDefault", L::DefaultLeft, L::RowTop, L::Small, L::Small);

    btnPipette_ = std::make_shared<cwColorButton>(host_);
    btnPipette_->ImageKey("Pipette");
    btnPipette_->ImageSize(int(L::Small));
    btnPipette_->ImageKeyRenderBehaviour(kCentredImage);
    Widgets().Add(btnPipette_, "btnPipette", L::PipetteLeft, L::RowTop, L::Small, L::Small);

    themes_ = std::make_shared<cwColorThemes>(host_);
    // The back colour is read once, at construction; a later change of it does not reach this
    // border.
    themes_->Widget().BorderColor(W->BackColor());
    themes_->ShowButtons(false);
    Widgets().Add(themes_, "ColorThemes", L::ThemesLeft, L::ThemesTop, L::ThemesWidth, L::ThemesHeight);

    btnOk_ = New_w<cwButton>("cwButton");
    btnOk_->Caption(WidgetLanguageText("Ok").Text);
    btnOk_->Default(true);
    Widgets().Add(btnOk_, "btnOk", L::OkLeft, L::OkTop, L::ButtonWidth, L::ButtonHeight);
    btnCancel_ = New_w<cwButton>("cwButton");
    btnCancel_->Caption(WidgetLanguageText("Cancel").Text);
    btnCancel_->Cancel(true);
    Widgets().Add(btnCancel_, "btnCancel", L::OkLeft + L::ButtonWidth + L::ButtonGap, L::OkTop, L::CancelWidth,
                  L::ButtonHeight);

    conns_.emplace_back(btnDefault_->Click.Connect(
        [this] { Trap("cwCanvasColor:btnDefault_Click", [&] { ChooseDefault(); }); }));
    conns_.emplace_back(btnPipette_->ColorChanged.Connect([this](int32_t c) { ColorChanged.Raise(c); }));
    // ValueChanged brings no colour with it, so the colour is read from the list's current item
    // when the event arrives.
    conns_.emplace_back(themes_->ValueChanged.Connect([this] { ColorChanged.Raise(themes_->ColorItem()->Color()); }));
    conns_.emplace_back(btnOk_->Click.Connect([this] { Trap("cwCanvasColor:btnOk_Click", [&] { Ok(); }); }));
    conns_.emplace_back(btnCancel_->Click.Connect([this] { Trap("cwCanvasColor:btnCancel_Click", [&] { Cancel(); }); }));
}

// The handlers capture this, so they are disconnected before the child widgets and ColorChanged
// are destroyed.
cwCanvasColor::~cwCanvasColor() { conns_.clear(); }

void cwCanvasColor::Ok() { HideHostForm(*W); }

void cwCanvasColor::Cancel() {
    // Takes back whatever was reported while the dialog was open: opened with -1 and a swatch of
    // 255 clicked, listeners have received 255 and now receive -1. color_ itself needs no reset,
    // since the choices never changed it.
    ColorChanged.Raise(color_);
    HideHostForm(*W);
}

void cwCanvasColor::ChooseDefault() { ColorChanged.Raise(kChessBoard); }

void cwCanvasColor::W_KeyDown(int& KeyCode, int&) {
    Trap("cwCanvasColor:W_KeyDown", [&] {
        if (KeyCode != kEscape) return;
        KeyCode = 0; // handled: the cancel button must not run it a second time
        Cancel();
    });
}

void cwCanvasColor::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
}

void cwCanvasColor::W_MouseEnter(WidgetCore*) {
    Trap("cwCanvasColor:W_MouseEnter", [&] { W->Refresh(); });
}

void cwCanvasColor::W_MouseLeave(WidgetCore*) {
    Trap("cwCanvasColor:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv

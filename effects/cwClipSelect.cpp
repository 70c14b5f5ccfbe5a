/*
 * Edits the clip form of the current layer: shape, position, size, radius, line colour and
 * inversion. Each number is a text box on a spin box: typing looks up the matching row, and the
 * row's move brings the text into line and calls ApplyClip. ApplyClip reads all the controls
 * afresh, writes them to the layer and raises ValueChanged; it does nothing while Init fills the
 * controls. OK also saves the layer's clip as defaults, Cancel puts back the copy Init took, and
 * Delete switches the clip off.
 */
#include "effects/cwClipSelect.h"

#include <optional>
#include <utility>

#include "data/cConfig.h"
#include "effects/NumberBox.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modLayerFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr EditorBox kLblShapes{10, 10, 90, 24}, kDropShapes{90, 10, 190, 24};
constexpr EditorBox kLblPosX{10, 50, 80, 24}, kUpDnPosX{90, 50, 50, 24};
constexpr EditorBox kLblPosY{160, 50, 90, 24}, kUpDnPosY{230, 50, 50, 24};
constexpr EditorBox kLblSize{10, 90, 70, 24}, kUpDnSize{90, 90, 50, 24};
constexpr EditorBox kLblColor{160, 90, 70, 24}, kBtnColor{230, 90, 24, 24};
constexpr EditorBox kLblRadius{160, 130, 50, 24}, kUpDnRadius{230, 130, 50, 24};
constexpr EditorBox kLblInvert{10, 130, 70, 24}, kBtnInvert{90, 130, 24, 24};
constexpr EditorBox kNumberBox{0, 0, 34, 22};
constexpr double kOkLeft = 50, kOkTop = 165, kButtonWidth = 60, kButtonHeight = 30, kButtonGap = 10;
constexpr int kLeft = 0, kCentred = 2;
constexpr int kSwitch = 2;
constexpr int kToolTipDelay = 1000, kToolTipDuration = 2000;

constexpr double kUnits = 256; // the fields are fractions of the icon area, shown in 256ths
constexpr int32_t kPosMost = 256, kPosLeast = 0;
constexpr int32_t kSizeMost = 512, kSizeLeast = 20;
constexpr int32_t kRadiusMost = 64, kRadiusLeast = 0;
// A size of 100 allows a radius of up to 25.
constexpr int32_t kRadiusPerSize = 4; // the radius is at most a quarter of the size
constexpr double kColorDialogShift = 110, kColorDialogDrop = 5;

// A text of "128" gives 0.5. The empty result tells ApplyClip to leave the layer's field as it is,
// where a 0 would overwrite it.
std::optional<double> Fraction(const cwTextBox& box) {
    if (box.Text().empty()) return std::nullopt; // an emptied box writes nothing
    return LeadingNumber(box.Text()) / kUnits;
}
} // namespace

// Used by OK here and by the canvas frame after a mouse button or arrow key is released, so both
// leave defaults of the same form.
void SaveClipDefaults(const cSVGItem& layer, cConfig& config) {
    cSVGItem defaults; // exactly the eight fields of the clip form, in their stored order
    modFunctions::CopyClipForm(defaults, layer);
    config.ClipSettings(defaults.Settings());
    config.Save();
}

cwClipSelect::cwClipSelect(EditorContext ctx) : cwEditorBody(std::move(ctx)), maxRadius_(kRadiusMost) {
    auto text = [](const char* key) { return WidgetLanguageText(key).Text; };
    auto& kids = W->Widgets();
    AddLabel("lblShapes", text("Shapes"), kLblShapes);
    dropShapes_ = kids.Add(std::make_shared<cwDropDownList>(), "DropShapes", kDropShapes.l, kDropShapes.t,
                           kDropShapes.w, kDropShapes.h);
    conns_.emplace_back(dropShapes_->Click.Connect([this] { DropShapes_Click(); }));

    auto numberField = [&](std::shared_ptr<cwUpDown>& spin, std::shared_ptr<cwTextBox>& txt,
                           std::shared_ptr<DataSource>& ds, std::string_view spinKey, std::string_view txtKey,
                           const EditorBox& box, int32_t most, int32_t least, int alignment,
                           void (cwClipSelect::*change)(), void (cwClipSelect::*move)(int)) {
        // The spin box has to come first, because the text box is added onto it. The handlers
        // capture the member pointers by value, since the parameters of this lambda are gone by
        // the time an event arrives.
        ds = AddSpinBox(spin, spinKey, box, most, least, [this, move](int row) { (this->*move)(row); });
        txt = AddDigitsBox(*spin, txtKey, kNumberBox, alignment);
        conns_.emplace_back(txt->Change.Connect([this, change] { (this->*change)(); }));
    };
    AddLabel("lblPosX", "X " + text("Position"), kLblPosX);
    numberField(upDnPosX_, txtPosX_, dsPosX_, "UpDnPosX", "txtPosX", kUpDnPosX, kPosMost, kPosLeast, kCentred,
                &cwClipSelect::txtPosX_Change, &cwClipSelect::dsPosX_Move);
    AddLabel("lblPosY", "Y " + text("Position"), kLblPosY);
    numberField(upDnPosY_, txtPosY_, dsPosY_, "UpDnPosY", "txtPosY", kUpDnPosY, kPosMost, kPosLeast, kCentred,
                &cwClipSelect::txtPosY_Change, &cwClipSelect::dsPosY_Move);
    AddLabel("lblSize", text("Size"), kLblSize);
    numberField(upDnSize_, txtSize_, dsSize_, "UpDnSize", "txtSize", kUpDnSize, kSizeMost, kSizeLeast, kLeft,
                &cwClipSelect::txtSize_Change, &cwClipSelect::dsSize_Move);
    conns_.emplace_back(txtSize_->Click.Connect([this] { txtSize_Click(); }));
    // The size alone needs a check on leaving: its least value is 20, so the first digits of a
    // number such as 120 are too small while it is being typed and must be let stand until then.
    conns_.emplace_back(txtSize_->Validate.Connect([this](bool& cancel) { txtSize_Validate(cancel); }));

    lblColor_ = AddLabel("lblColor", text("Color"), kLblColor);
    btnColor_ = AddButton("btnColor", "", kBtnColor, [this] { btnColor_Click(); });
    auto& colour = btnColor_->Widget();
    colour.ToolTip(text("Color"));
    colour.ToolTipDelay(kToolTipDelay);
    colour.ToolTipDuration(kToolTipDuration);
    lblRadius_ = AddLabel("lblRadius", text("Radius"), kLblRadius);
    numberField(upDnRadius_, txtRadius_, dsRadius_, "UpDnRadius", "txtRadius", kUpDnRadius, kRadiusMost,
                kRadiusLeast, kCentred, &cwClipSelect::txtRadius_Change, &cwClipSelect::dsRadius_Move);
    AddLabel("lblInvert", text("Invert"), kLblInvert);
    btnInvert_ = AddButton("btnInvert", "", kBtnInvert, [this] { btnInvert_Click(); });
    btnInvert_->ButtonStyle(kSwitch);
    AddOkCancel(kOkLeft, kOkTop);
    // Delete is placed to the right of Cancel and level with OK, so both buttons must exist by
    // now.
    auto& cancel = btnCancel_->Widget();
    btnDelete_ = AddButton(
        "btnDelete", text("Delete"),
        {cancel.Left() + cancel.Width() + kButtonGap, btnOk_->Widget().Top(), kButtonWidth, kButtonHeight},
        [this] { btnDelete_Click(); });

    // The order is binding: Init uses the form's number as the list index, so the position of a
    // row has to equal the value of its form.
    static constexpr std::pair<int32_t, const char*> kForms[] = {{Circle, "Circle"},
                                                                 {CircleAndLine, "CircleAndLine"},
                                                                 {Rectangle, "Rectangle"},
                                                                 {RectangleAndLine, "RectangleAndLine"}};
    forms_ = KeyedCollection::New();
    for (auto [form, key] : kForms)
        forms_->Add(Variant(form), text(key));
    dropShapes_->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(forms_)), "Key", "Key");
    // Starts with no row chosen. As long as that holds, ApplyClip leaves the layer's form alone.
    dropShapes_->ListIndex(-1);
}

cwClipSelect::~cwClipSelect() = default;

void cwClipSelect::Init() {
    if (!TakeCopy()) return;
    // The texts set below still run their Change handlers and move the rows, but ApplyClip returns
    // while this flag is set, so opening the dialog does not write rounded values into the layer.
    Loading loading(loading_);
    const cSVGItem& L = Layer();
    auto show = [](cwTextBox& box, double fraction) {
        // A fraction of 0.3 is 76.8 units and is shown as 77.
        box.Text(NumberText(RoundHalfEven(fraction * kUnits)));
    };
    show(*txtPosX_, L.ClipX());
    show(*txtPosY_, L.ClipY());
    show(*txtSize_, L.ClipDX());
    // Has to follow the size, whose row move sets maxRadius_; the other way round, the radius
    // would be checked against an older limit.
    show(*txtRadius_, L.ClipBorderRadius());
    // Sets the limit also when the size moved no row, as happens when its text already matches the
    // row or is below the least size.
    maxRadius_ = CLng(WholeNumber(txtSize_->Text()).value_or(kSizeLeast) / double(kRadiusPerSize));
    const int32_t form = L.ClipShapeForms();
    if (form >= Circle && form <= RectangleAndLine)
        dropShapes_->ListIndex(form);
    else
        ShowFormControls(form); // no row: the form is kept until one is chosen
    btnColor_->Widget().BackColor(L.ClipColor());
    btnInvert_->Value(L.ClipInverted() ? 1 : 0);
}

// Compares the stored fractions and not the numbers shown, so a ClipX of 0.3 that was written back
// as 77/256 counts as a change. Without a copy there is nothing to compare with, and the answer is
// false.
bool cwClipSelect::IsClipChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.ClipX() != S.ClipX() || L.ClipY() != S.ClipY() || L.ClipDX() != S.ClipDX() ||
           L.ClipDY() != S.ClipDY() || L.ClipBorderRadius() != S.ClipBorderRadius() ||
           L.ClipShapeForms() != S.ClipShapeForms() || L.ClipInverted() != S.ClipInverted() ||
           L.ClipColor() != S.ClipColor() || L.ClipOpacity() != S.ClipOpacity();
}

// --- the number fields ---

void cwClipSelect::PositionChanged(cwTextBox& box, DataSource& ds) {
    const auto typed = WholeNumber(box.Text());
    // Ends the circle between text and row: a row move may rewrite the text, which runs this again
    // with a number that now equals the row. An empty box gives no number and leaves the row where
    // it is.
    if (!typed || typed == RowValue(ds)) return;
    if (*typed < kPosLeast) return box.Text(NumberText(kPosLeast)); // runs this rule again
    // Typing 300 sets the text to 256, and the nested run finds that row; its move then applies
    // the clip.
    if (*typed > kPosMost) return box.Text(NumberText(kPosMost));
    FindNumber(ds, *typed);
}

void cwClipSelect::txtPosX_Change() {
    Trap(Source("txtPosX_Change"), [&] { PositionChanged(*txtPosX_, *dsPosX_); });
}

void cwClipSelect::txtPosY_Change() {
    Trap(Source("txtPosY_Change"), [&] { PositionChanged(*txtPosY_, *dsPosY_); });
}

void cwClipSelect::txtSize_Change() {
    Trap(Source("txtSize_Change"), [&] {
        const auto typed = WholeNumber(txtSize_->Text());
        // Below the smallest size the number stays as typed until the box is left.
        if (!typed || typed == RowValue(*dsSize_) || *typed < kSizeLeast) return;
        // As in PositionChanged, the corrected text runs this handler again, and that run moves
        // the row.
        if (*typed > kSizeMost) return txtSize_->Text(NumberText(kSizeMost));
        FindNumber(*dsSize_, *typed);
    });
}

// A text of "15" becomes 20, and the Change it causes moves the row and applies the clip. An
// emptied box gets back the number of the current row, or 20 if there is none. The upper end needs
// no test here, as txtSize_Change already cuts it to 512.
void cwClipSelect::txtSize_Validate(bool& Cancel) {
    const auto typed = WholeNumber(txtSize_->Text());
    if (typed && *typed >= kSizeLeast) return;
    // Too small, or emptied: the box is corrected and keeps the focus.
    txtSize_->Text(typed ? NumberText(kSizeLeast) : NumberText(RowValue(*dsSize_).value_or(kSizeLeast)));
    Cancel = true;
}

void cwClipSelect::txtSize_Click() {
    Trap(Source("txtSize_Click"), [&] { txtSize_->SelectAll(); });
}

void cwClipSelect::txtRadius_Change() {
    Trap(Source("txtRadius_Change"), [&] {
        const auto typed = WholeNumber(txtRadius_->Text());
        // The limit is not tested here but in dsRadius_Move, which moves of the spin box pass
        // through as well.
        if (typed && typed != RowValue(*dsRadius_)) FindNumber(*dsRadius_, *typed);
    });
}

void cwClipSelect::RowMoved(cwTextBox& box, const DataSource& ds) {
    const auto value = RowValue(ds);
    // Text that already matches is left alone, which avoids a needless Change. Typing "007" finds
    // row 7 and is rewritten to "7"; the Change that follows stops because number and row agree.
    if (value && box.Text() != NumberText(*value)) box.Text(NumberText(*value));
}

void cwClipSelect::dsPosX_Move(int) {
    // The text has to be brought into line first, because ApplyClip reads the text box and not the
    // row.
    RowMoved(*txtPosX_, *dsPosX_);
    ApplyClip();
}

void cwClipSelect::dsPosY_Move(int) {
    RowMoved(*txtPosY_, *dsPosY_);
    ApplyClip();
}

void cwClipSelect::dsSize_Move(int) {
    RowMoved(*txtSize_, *dsSize_);
    // Cuts the radius before the clip is applied, so that the layer gets a radius that fits the
    // new size. Going from size 200 to 100 lowers the limit from 50 to 25, and a radius of 40
    // moves to 25.
    if (auto size = RowValue(*dsSize_)) SetMaxRadius(*size);
    ApplyClip();
}

void cwClipSelect::dsRadius_Move(int) {
    const auto value = RowValue(*dsRadius_);
    if (!value) return;
    // Out of the allowed range the spin box moves again, and that move applies the clip.
    if (*value < kRadiusLeast) return void(FindNumber(*dsRadius_, kRadiusLeast));
    // With a limit of 25, a move to 40 finds row 25 and runs this method again. Returning here
    // keeps the 40 from reaching the layer.
    if (*value > maxRadius_) return void(FindNumber(*dsRadius_, maxRadius_));
    RowMoved(*txtRadius_, *dsRadius_);
    ApplyClip();
}

void cwClipSelect::SetMaxRadius(int32_t size) {
    // CLng rounds halves to the even number: a size of 90 gives 22.5 and so 22, and 94 gives 23.5
    // and so 24.
    maxRadius_ = CLng(size / double(kRadiusPerSize));
    if (auto radius = RowValue(*dsRadius_); radius && *radius > maxRadius_)
        FindNumber(*dsRadius_, maxRadius_);
}

// --- form, colour, inversion ---

void cwClipSelect::ShowFormControls(int32_t form) {
    const bool rounded = form == Rectangle || form == RectangleAndLine;
    const bool line = form == CircleAndLine || form == RectangleAndLine;
    lblRadius_->Widget().Visible(rounded);
    upDnRadius_->Widget().Visible(rounded);
    lblColor_->Widget().Visible(line);
    btnColor_->Widget().Visible(line);
}

void cwClipSelect::DropShapes_Click() {
    Trap(Source("DropShapes_Click"), [&] {
        auto ds = dropShapes_->DataSource();
        if (!ds || !ds->HasCurrentRow()) return;
        ShowFormControls(CLng(ds->FieldValue("Value")));
        ApplyClip();
    });
}

void cwClipSelect::btnColor_Click() {
    Trap(Source("btnColor_Click"), [&] {
        // The offsets are scaled with the button's zoom: at zoom 2 they are -220 and 10.
        const double z = btnColor_->Widget().ZoomFactor();
        ShowColorSelection(*btnColor_, WidgetLanguageText("Colors").Text, -kColorDialogShift * z,
                           kColorDialogDrop * z, true, [this](int32_t c) { ColorSelection_ColorChanged(c); });
    });
}

void cwClipSelect::ColorSelection_ColorChanged(int32_t Color) {
    // The button's background is where the chosen colour is kept; ApplyClip reads it from there,
    // so it has to be set first.
    btnColor_->Widget().BackColor(Color);
    btnColor_->Widget().Refresh();
    ApplyClip();
}

void cwClipSelect::btnInvert_Click() {
    Trap(Source("btnInvert_Click"), [&] { ApplyClip(); });
}

// Writes all the controls and not just the changed one. The first change therefore also turns the
// other number fields into whole 256ths. An empty box, or a list without a chosen row, leaves its
// field as it was.
void cwClipSelect::ApplyClip() {
    if (loading_) return;
    ctx_.Design.Edit(Layer(), [&](cSVGItem& L) {
        if (auto x = Fraction(*txtPosX_)) L.ClipX(*x);
        if (auto y = Fraction(*txtPosY_)) L.ClipY(*y);
        if (auto size = Fraction(*txtSize_)) {
            L.ClipDX(*size); // the box is always square when set here
            L.ClipDY(*size);
        }
        L.ClipInverted(btnInvert_->Value() == 1);
        if (auto radius = Fraction(*txtRadius_)) L.ClipBorderRadius(*radius);
        if (auto ds = dropShapes_->DataSource(); ds && ds->HasCurrentRow())
            L.ClipShapeForms(CLng(ds->FieldValue("Value")));
        L.ClipColor(btnColor_->Widget().BackColor());
    });
    ValueChanged.Raise();
}

// --- closing ---

void cwClipSelect::btnOk_Click() {
    Trap(Source("btnOk_Click"), [&] {
        // The changes are already in the layer, so OK has only the defaults left to save.
        SaveClipDefaults(Layer(), ctx_.Config);
        CloseDialog();
    });
}

void cwClipSelect::btnCancel_Click() {
    Trap(Source("btnCancel_Click"), [&] {
        PutBackLayer();
        // Raised after the copy is back, so that listeners show the restored clip.
        ValueChanged.Raise();
        CloseDialog();
    });
}

void cwClipSelect::btnDelete_Click() {
    Trap(Source("btnDelete_Click"), [&] {
        // A refusal leaves the layer and the open dialog as they are. After a yes only ClipExists
        // is cleared; this edit leaves the other clip fields alone.
        if (!ConfirmClipDeletion()) return;
        ctx_.Design.Edit(Layer(), [](cSVGItem& l) { l.ClipExists(false); });
        ValueChanged.Raise();
        CloseDialog();
    });
}

void cwClipSelect::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender,
                                   const std::string& EventName, EventParams& P) {
    Trap(Source("W_BubblingEvent"), [&] {
        // Wheel turns over the number boxes reach the dialog as bubbling events; for other events
        // there is no box and nothing happens.
        if (auto* box = WheelOverDigits(Sender, EventName)) WheelStep(*box, P[2].ToInt());
    });
}

} // namespace pv

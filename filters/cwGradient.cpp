/*
 * Edits the gradient of the design's current layer through a set of linked controls. Init copies
 * the layer and fills the controls; from then on handlers write each change through ChangeLayer
 * into the layer, and the canvas is redrawn. The stop bar chooses which stop the opacity, position
 * and colour controls work on, and stopIndex_ remembers that choice. While controls are being
 * filled, loading_ holds back the dial's handlers, ChooseDirection and RefreshCanvas, though not
 * SpinMoved. The stop bar exists only after W_AddedToHierarchy, so code that uses slider_ tests it
 * first. Cancel puts the copy back, while Ok stores changed settings as the default that Init
 * reads for a layer without stops.
 */
#include "filters/cwGradient.h"

#include "colour/ColourWidgets.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorSelection1.h"
#include "data/cConfig.h"
#include "effects/NumberBox.h"
#include "effects/cwAngle.h"
#include "effects/cwEffectEditor.h"
#include "filters/FilterHost.h"
#include "filters/FilterWidgets.h"
#include "filters/cwGradSlider.h"
#include "filters/cwLoadSettings.h"
#include "filters/cwSaveSettings.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
using Box = EditorBox; // left, top, width, height in widget units
constexpr Box kLblDirection{10, 10, 70, 24}, kDropRadial{90, 10, 100, 24};
constexpr Box kLblColor{10, 40, 80, 22}, kBtnColor{60, 40, 20, 20}, kTemplates{90, 40, 40, 24};
constexpr Box kBtnSave{138, 44, 16, 16}, kBtnOpen{160, 44, 16, 16}, kBtnPipette{182, 44, 16, 16};
constexpr Box kAngle{150, 110, 64, 64}, kInvert{150, 180, 90, 20}, kBtnCenter{152, 200, 16, 16};
constexpr Box kLblOpacity{10, 110, 70, 22}, kLblPos{10, 140, 70, 22};
constexpr double kSpinLeft = 80, kSpinWidth = 50, kSpinHeight = 22, kSpinArrows = 16;
constexpr double kOkLeft = 10, kOkTop = 180, kButtonWidth = 60, kButtonHeight = 30, kButtonGap = 10;
constexpr double kCancelWidth = 70; // "Abbrechen" needs the wider Cancel
constexpr int kImageSize = 16, kCentredImage = 3;
constexpr int kSwitch = 2, kCentred = 2;
// Steps of 90 degrees give the dial 360 / 90 = 4 directions.
constexpr int32_t kGradSteps = 90, kHalfTurn = 180, kFullTurn = 360;
constexpr int32_t kPercentMax = 100, kPercentMin = 0;
constexpr int32_t kWhite = 16777215, kBlack = 0;
constexpr int32_t kFrameGrey = 12632256; // red, green and blue 192
constexpr double kFrameWidth = 2, kThumbnailZoom = 90;
constexpr int32_t kCentreAnchor = 5;
// A settings text of fewer than three characters counts as no settings, both for the stored
// default in Init and for a preset in ApplySettingsText.
constexpr size_t kShortestSettings = 3;
constexpr double kMiddle = 0.5;
// The keys are compared as text: ShowGradientSettings looks them up in the drop-down and
// ChooseDirection tests the chosen one against kRadialKey, so the rows must be added under these
// same strings.
const char* const kLinearKey = "0";
const char* const kRadialKey = "1";

std::string Text(std::string_view key) {
    return WidgetLanguageText(key).Text;
}

std::shared_ptr<cwLabel> AddLabel(WidgetCore& parent, std::string_view key, std::string_view textKey,
                                  const Box& b) {
    auto l = parent.Widgets().Add(New_w<cwLabel>("cwLabel"), key, b.l, b.t, b.w, b.h);
    l->Caption(Text(textKey));
    return l;
}
} // namespace

cwGradient::cwGradient(cDesign& design, std::shared_ptr<FilterHost> host)
    : design_(design), host_(std::move(host)) {
    auto& kids = W->Widgets();
    auto place = [&](const std::shared_ptr<WidgetOwner>& w, std::string_view key, const Box& b) {
        kids.Add(w, key, b.l, b.t, b.w, b.h);
    };
    lblDirection_ = AddLabel(*W, "lblDirection", "Direction", kLblDirection);
    dropRadial_ = std::make_shared<cwDropDownList>();
    place(dropRadial_, "DropRadial", kDropRadial);
    directionRows_ = KeyedCollection::New();
    directionRows_->Add(Variant(Text("DirectionLinear")), kLinearKey);
    directionRows_->Add(Variant(Text("DirectionRadial")), kRadialKey);
    dropRadial_->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(directionRows_)), "Key",
                               "Value");

    lblColor_ = AddLabel(*W, "lblColor", "Color", kLblColor);
    btnColor_ = New_w<cwButton>("cwButton");
    place(btnColor_, "btnColor", kBtnColor);
    // The button's back colour also serves as the record of the selected stop's colour:
    // ShowColorSelection reads it to preset the popup, so code that changes the stop's colour must
    // update it too.
    btnColor_->Widget().BackColor(-1);

    vlstTemplates_ = std::make_shared<cwVListNew>();
    place(vlstTemplates_, "vlstTemplates", kTemplates);
    vlstTemplates_->RowHeight(int(kTemplates.h));
    SetToolTipTiming(vlstTemplates_->Widget());
    btnSave_ = NewToolButton(host_, "Save", "SaveGradient", kImageSize, conns_);
    place(btnSave_, "btnSave", kBtnSave);
    btnOpen_ = NewToolButton(host_, "Folder_Open", "Selection", kImageSize, conns_);
    place(btnOpen_, "btnOpen", kBtnOpen);
    btnPipette_ = std::make_shared<cwColorButton>(host_);
    btnPipette_->ImageKey("Pipette");
    btnPipette_->ImageSize(kImageSize);
    btnPipette_->ImageKeyRenderBehaviour(kCentredImage);
    place(btnPipette_, "btnPipette", kBtnPipette);

    angle_ = std::make_shared<cwAngle>();
    place(angle_, "Angle", kAngle);
    angle_->GradSteps(kGradSteps);
    chkGradInvert_ = New_w<cwButton>("cwButton");
    chkGradInvert_->ButtonStyle(kSwitch);
    chkGradInvert_->Caption(Text("Invert"));
    place(chkGradInvert_, "chkGradInvert", kInvert);
    btnCenter_ = NewToolButton(host_, "Center", "Center", kImageSize, conns_);
    place(btnCenter_, "btnCenter", kBtnCenter);

    lblOpacity_ = AddLabel(*W, "lblOpacity", "Opacity", kLblOpacity);
    // AddPercentBox fills txtOpacity_ and dsOpacity_ by reference, and ConnectHandlers
    // dereferences both, so the percent boxes must be made before it runs.
    upDnOpacity_ = AddPercentBox(txtOpacity_, dsOpacity_, "UpDnOpacity", "txtOpacity", kLblOpacity.t);
    lblPos_ = AddLabel(*W, "lblPos", "Position", kLblPos);
    upDnPos_ = AddPercentBox(txtPos_, dsPos_, "UpDnPos", "txtPos", kLblPos.t);

    btnOk_ = kids.Add(New_w<cwButton>("cwButton"), "btnOk", kOkLeft, kOkTop, kButtonWidth, kButtonHeight);
    btnOk_->Caption(Text("Ok"));
    btnOk_->Default(true);
    // Cancel starts at 10 + 60 + 10 = 80 and ends at 80 + 70 = 150, exactly where the invert
    // switch begins on the same row.
    btnCancel_ = kids.Add(New_w<cwButton>("cwButton"), "btnCancel", kOkLeft + kButtonWidth + kButtonGap,
                          kOkTop, kCancelWidth, kButtonHeight);
    btnCancel_->Caption(Text("Cancel"));
    btnCancel_->Cancel(true);

    // The handlers are connected last, when every control they use exists and filling the list can
    // no longer reach them. The stop bar is missing here because it is made and connected in
    // W_AddedToHierarchy.
    InitvlstTemplates(-1);
    ConnectHandlers();
}

// The handlers capture this, so their connections are cut before the controls they use are
// destroyed.
cwGradient::~cwGradient() {
    conns_.clear();
}

// Builds a spin box over the whole numbers 0 to 100 with a digits box for typing. The spin box is
// returned, while the text box and the data source that holds the current number come back through
// the references. BoxChanged and SpinMoved keep the two in step.
std::shared_ptr<cwUpDown> cwGradient::AddPercentBox(std::shared_ptr<cwTextBox>& box,
                                                    std::shared_ptr<DataSource>& ds, const char* spinKey,
                                                    const char* boxKey, double top) {
    auto spin =
        W->Widgets().Add(std::make_shared<cwUpDown>(), spinKey, kSpinLeft, top, kSpinWidth, kSpinHeight);
    ds = spin->SetDataSource(
        Variant(std::static_pointer_cast<DispatchObject>(NumberList(kPercentMax, kPercentMin))), "Key", "");
    // The text box is 50 - 16 = 34 units wide, which leaves 16 for the arrows.
    box = AddDigitsBox(*spin, boxKey, Box{0, 0, kSpinWidth - kSpinArrows, kSpinHeight}, kCentred);
    return spin;
}

void cwGradient::ConnectHandlers() {
    // Wraps an action without arguments so that its errors end in Trap under the handler's name.
    // The returned closure outlives this call, so it holds f by value; the handler name is kept as
    // a bare pointer and must therefore be a string literal.
    auto trapped = [this](const char* handler, auto f) {
        return [this, handler, f] { Trap(Source(handler), [&] { f(); }); };
    };
    conns_.emplace_back(
        dropRadial_->Click.Connect(trapped("DropRadial_Click", [this] { ChooseDirection(); })));
    conns_.emplace_back(
        btnColor_->Click.Connect(trapped("btnColor_Click", [this] { ShowColorSelection(); })));
    conns_.emplace_back(btnSave_->Click.Connect(trapped("btnSave_Click", [this] { SavePreset(); })));
    conns_.emplace_back(btnOpen_->Click.Connect(trapped("btnOpen_Click", [this] { OpenPresets(); })));
    conns_.emplace_back(btnCenter_->Click.Connect(trapped("btnCenter_Click", [this] { CentreRadial(); })));
    conns_.emplace_back(
        chkGradInvert_->Click.Connect(trapped("chkGradInvert_Click", [this] { InvertClicked(); })));
    conns_.emplace_back(btnOk_->Click.Connect(trapped("btnOk_Click", [this] { Ok(); })));
    conns_.emplace_back(btnCancel_->Click.Connect(trapped("btnCancel_Click", [this] { Cancel(); })));
    conns_.emplace_back(
        txtOpacity_->Change.Connect(trapped("txtOpacity_Change", [this] { OpacityTextChanged(); })));
    conns_.emplace_back(
        txtOpacity_->Click.Connect(trapped("txtOpacity_Click", [this] { txtOpacity_->SelectAll(); })));
    conns_.emplace_back(txtPos_->Change.Connect(trapped("txtPos_Change", [this] { PositionTextChanged(); })));
    conns_.emplace_back(txtPos_->Click.Connect(trapped("txtPos_Click", [this] { txtPos_->SelectAll(); })));
    // Events that carry a value do not fit trapped, so these handlers call Trap themselves.
    conns_.emplace_back(dsOpacity_->Move.Connect(
        [this](int row) { Trap(Source("dsOpacity_Move"), [&] { OpacityMoved(row); }); }));
    conns_.emplace_back(
        dsPos_->Move.Connect([this](int row) { Trap(Source("dsPos_Move"), [&] { PositionMoved(row); }); }));
    conns_.emplace_back(btnPipette_->ColorChanged.Connect(
        [this](int32_t c) { Trap(Source("btnPipette_ColorChanged"), [&] { StopColourChosen(c); }); }));
    // Without the loading_ test, setting the dial in ShowGradientSettings could write the dial's
    // stepped angle over the one the layer holds.
    conns_.emplace_back(angle_->AngleChanged.Connect([this](int32_t a) {
        Trap(Source("Angle_AngleChanged"), [&] {
            if (loading_) return;
            ChangeLayer([&](cSVGItem& l) { l.GradAngleDeg(a); });
            RefreshCanvas();
        });
    }));
    // Both coordinates go into one edit, so the layer is never redrawn here with a new x and an
    // old y.
    conns_.emplace_back(angle_->PointChanged.Connect([this](double x, double y) {
        Trap(Source("Angle_PointChanged"), [&] {
            if (loading_) return;
            ChangeLayer([&](cSVGItem& l) {
                l.GradPointCX(x);
                l.GradPointCY(y);
            });
            RefreshCanvas();
        });
    }));
    // ListIndex is -1 when nothing is selected, and the rows may be fewer than the list last knew,
    // so the row is tested at both ends.
    conns_.emplace_back(vlstTemplates_->Click.Connect(trapped("vlstTemplates_Click", [this] {
        const int row = vlstTemplates_->ListIndex();
        if (row >= 0 && presetRows_ && row < presetRows_->RecordCount())
            ApplySettingsText(RowText(*presetRows_, row, "Settings"));
    })));
    conns_.emplace_back(
        vlstTemplates_->OwnerDrawItem.Connect([this](int i, DrawingContext& cc, double, double, double) {
            if (presetRows_ && i >= 0 && i < presetRows_->RecordCount())
                DrawThumbnail(cc, RowField(*presetRows_, i, "Thumbnail"), 0, 0, Layout::ThumbnailSide);
        }));
    conns_.emplace_back(vlstTemplates_->MouseMoveOnListItem.Connect([this](int i, double, double) {
        Trap(Source("vlstTemplates_MouseMoveOnListItem"), [&] {
            if (presetRows_ && i >= 0 && i < presetRows_->RecordCount())
                vlstTemplates_->Widget().ToolTip(RowText(*presetRows_, i, "Name"));
        });
    }));
}

// Raises ObjectNotSet instead of returning null. The reference does not keep the layer alive, so
// use it at once and do not store it.
const cSVGItem& cwGradient::Layer() const {
    auto layer = design_.CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    return *layer;
}

// The handlers' edits pass through here so that the design carries them out; changing the layer
// directly would bypass design_.Edit. Raises ObjectNotSet without a current layer, before the
// change is run.
void cwGradient::ChangeLayer(const std::function<void(cSVGItem&)>& change) {
    auto layer = design_.CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    design_.Edit(layer, change);
}

void cwGradient::Init() {
    auto layer = design_.CurrentLayer();
    if (!layer) return;
    // The copy comes first, so that a default gradient given below counts as a change.
    snapshot_ = layer->Clone(false);
    // A layer that already has stops is left alone. Otherwise the stored default is tried first,
    // and the stops are counted again afterwards because a missing, too short or stopless text
    // still leaves none; then black at 0 and white at 1 are added.
    if (layer->GradStops()->Count() == 0) {
        const std::string stored = host_->Config().GradSettings();
        design_.Edit(layer, [&](cSVGItem& l) {
            if (stored.size() >= kShortestSettings) ReadGradientSettings(l, stored);
            if (l.GradStops()->Count() == 0) {
                l.GradStopsAdd(1, kWhite, 1, 0);
                l.GradStopsAdd(0, kBlack, 1, 0);
            }
        });
    }
    ShowGradientSettings();
    RefreshCanvas();
}

// Compares the settings texts of the layer and the copy. It is false before Init and without a
// current layer. Since the copy is taken before Init adds a default gradient, a layer that had no
// stops counts as changed even if the user touches nothing.
bool cwGradient::IsSettingsChanged() const {
    auto layer = design_.CurrentLayer();
    return snapshot_ && layer && layer->Settings() != snapshot_->Settings();
}

void cwGradient::ShowGradientSettings() {
    // While this flag is set, the dial's reports and ChooseDirection do nothing and the canvas is
    // not redrawn, so callers call RefreshCanvas after this method returns.
    FlagScope loading(loading_);
    const cSVGItem& L = Layer();
    const bool radial = L.GradRadial();
    // The dial is told its mode before it is given a value, because a centre belongs to the radial
    // mode and an angle to the linear one.
    angle_->Radial(radial);
    if (radial) {
        angle_->SetRadPos(L.GradPointCX(), L.GradPointCY());
        chkGradInvert_->Value(L.GradInvert() ? 1 : 0);
    } else {
        angle_->Angle(CLng(L.GradAngleDeg()));
    }
    chkGradInvert_->Widget().Visible(radial);
    btnCenter_->Widget().Visible(radial);
    dropRadial_->DataSource()->Find(radial ? kRadialKey : kLinearKey);
    // The selected index can lie beyond a newly applied gradient, for example index 3 when it has
    // two stops; the opacity box and colour button then keep what they show. The position box is
    // filled by StopSelected, not here.
    if (stopIndex_ >= 0 && stopIndex_ < L.GradStops()->Count()) {
        auto stop = L.GradStopsItem(stopIndex_);
        ShowStopValue(*txtOpacity_, stop->Prop("Alpha").ToDouble());
        btnColor_->Widget().BackColor(CLng(stop->Prop("Color")));
    }
    btnCenter_->Widget().Refresh();
}

// Turns a fraction into the nearest whole percent, for example 0.334 into 33. Setting the text
// sets off the box's Change handler, so the spin box follows and, through SpinMoved, the stop may
// be rewritten as 0.33.
void cwGradient::ShowStopValue(cwTextBox& box, double fraction) {
    box.Text(NearestKey(100 * fraction));
}

// Does nothing while loading_ is set, which spares a redraw for each control being filled.
void cwGradient::RefreshCanvas() {
    if (!loading_) host_->RefreshCanvas();
}

// Adding the editor to the dialog window creates the stop bar, whose first report fills the stop's
// controls.
void cwGradient::W_AddedToHierarchy() {
    // The widget may be added to a window more than once; a second stop bar would be connected
    // beside the first and handle each selection twice.
    if (slider_) return;
    slider_ = std::make_shared<cwGradSlider>(design_);
    // The width leaves out 20 units, so in an editor 250 wide the bar runs from 10 to 240 with
    // equal margins.
    W->Widgets().Add(slider_, "Slider", Layout::SliderLeft, Layout::SliderTop,
                     W->InnerWidth() - Layout::SliderSpare, Layout::SliderHeight);
    conns_.emplace_back(slider_->IndexChanged.Connect(
        [this](int32_t i) { Trap(Source("Slider_IndexChanged"), [&] { StopSelected(i); }); }));
    conns_.emplace_back(slider_->DblClick.Connect(
        [this](int32_t) { Trap(Source("Slider_DblClick"), [&] { ShowColorSelection(); }); }));
    // The index is set after the handlers are connected, so that the report it causes reaches
    // StopSelected.
    slider_->CurrentIndex(stopIndex_);
}

// A negative index means that no stop is selected: the index is remembered and the canvas redrawn,
// but the controls keep their last values.
void cwGradient::StopSelected(int32_t index) {
    stopIndex_ = index;
    if (index >= 0) {
        {
            // The inner block ends the loading state before RefreshCanvas below, which would
            // otherwise skip the redraw. Each value is fetched from the layer anew, because
            // filling the opacity box can change the stop through SpinMoved.
            FlagScope loading(loading_);
            const cSVGItem& L = Layer();
            ShowStopValue(*txtOpacity_, L.GradStopsItem(index)->Prop("Alpha").ToDouble());
            ShowStopValue(*txtPos_, L.GradStopsItem(index)->Prop("Offset").ToDouble());
            btnColor_->Widget().BackColor(CLng(L.GradStopsItem(index)->Prop("Color")));
            btnColor_->Widget().Refresh();
        }
        W->Refresh();
    }
    RefreshCanvas();
}

void cwGradient::OpacityTextChanged() {
    BoxChanged(*txtOpacity_, *dsOpacity_);
}
void cwGradient::PositionTextChanged() {
    BoxChanged(*txtPos_, *dsPos_);
}

// Each replacement of the text runs this again at once.
void cwGradient::BoxChanged(cwTextBox& box, DataSource& spin) {
    // Clamping comes first, so a typed 250 has become 100 before the number is looked up. A text
    // that yields no number leaves the spin box where it is.
    ClampDigits(box, kPercentMin, kPercentMax);
    const auto number = WholeNumber(box.Text());
    // This comparison ends the round trip between the two controls. Typing 40 moves the spin box
    // to 40, SpinMoved finds the text already equal to 40, and neither side sets the other again.
    if (number && RowValue(spin) != number) FindNumber(spin, *number);
    W->Refresh();
}

// The row number is ignored because SpinMoved reads the value from the data source itself.
void cwGradient::OpacityMoved(int) {
    SpinMoved(*dsOpacity_, *txtOpacity_, "Alpha");
}
void cwGradient::PositionMoved(int) {
    SpinMoved(*dsPos_, *txtPos_, "Offset");
}

// Also while the controls are filled: showing a stop snaps its value to the whole percent shown
// whenever the box's number changes.
void cwGradient::SpinMoved(DataSource& spin, cwTextBox& box, const char* stopKey) {
    const auto row = RowValue(spin);
    if (!row) return;
    const int32_t value = *row;
    // Without a stop bar or a selected stop, the number goes to the text box and the layer stays
    // untouched.
    if (slider_ && slider_->CurrentIndex() >= 0) {
        const int32_t stop = slider_->CurrentIndex();
        // Dividing by 100.0 keeps the fraction, so 45 is stored as 0.45; dividing by a whole 100
        // would store 0 for everything below 100.
        ChangeLayer([&](cSVGItem& l) { l.GradStopsSet(stopKey, Variant(value / 100.0), stop); });
        slider_->Widget().Refresh();
        RefreshCanvas();
    }
    const std::string shown = std::to_string(value);
    // An equal text is not set again, as that would run BoxChanged once more for nothing.
    if (box.Text() != shown) box.Text(shown);
}

void cwGradient::ChooseDirection() {
    // ShowGradientSettings moves the drop-down to the layer's own direction, and that must not
    // count as a choice by the user.
    if (loading_) return;
    const bool radial = dropRadial_->DataSource()->FieldValue("Key").ToString() == kRadialKey;
    ChangeLayer([&](cSVGItem& l) { l.GradRadial(radial); });
    // The dial reports its handle, as a centre or as the nearest step's angle; the handlers write it.
    angle_->Radial(radial);
    // Switching to radial starts with the centre at 0.5, 0.5, even if the layer held another
    // centre before.
    if (radial) angle_->SetRadPos(kMiddle, kMiddle);
    chkGradInvert_->Widget().Visible(radial);
    btnCenter_->Widget().Visible(radial);
    btnCenter_->Widget().Refresh();
    RefreshCanvas();
}

// Moves only the dial's handle; the PointChanged handler writes the centre into the layer and
// redraws the canvas. A linear gradient has no centre, so nothing happens.
void cwGradient::CentreRadial() {
    if (Layer().GradRadial()) angle_->SetRadPos(kMiddle, kMiddle);
}

void cwGradient::InvertClicked() {
    ChangeLayer([&](cSVGItem& l) { l.GradInvert(chkGradInvert_->Value() != 0); });
    // For a linear gradient the dial also turns by half a circle, with the remainder keeping the
    // angle below 360: 270 becomes 450 % 360 = 90.
    if (!Layer().GradRadial()) angle_->Angle((angle_->Angle() + kHalfTurn) % kFullTurn);
    RefreshCanvas();
}

// The popup is held in colorSelection_ while it is open, and each colour picked there goes to the
// stop at once. The connection is declared after the popup, so it is cut before the popup is let
// go.
void cwGradient::ShowColorSelection() {
    HeldDialog popup(colorSelection_, std::make_shared<cwColorSelection1>(host_));
    ScopedConnection chosen = popup->ColorChanged.Connect(
        [this](int32_t c) { Trap(Source("ColorSelection_ColorChanged"), [&] { StopColourChosen(c); }); });
    popup->Color(btnColor_->Widget().BackColor());
    popup->ShowEmptyButton(false);
    double x = 0, y = 0;
    btnColor_->Widget().CalculateScreenOffsets(x, y);
    host_->ShowToolDialog(popup.Get(), Text("Color"), x, y, Layout::ColorDialogWidth,
                          Layout::ColorDialogHeight);
}

// Serves both the popup and the pipette. With no stop selected the colour is dropped, leaving the
// layer and the colour button as they were.
void cwGradient::StopColourChosen(int32_t colour) {
    if (slider_ && slider_->CurrentIndex() >= 0) {
        const int32_t stop = slider_->CurrentIndex();
        ChangeLayer([&](cSVGItem& l) { l.GradStopsSet("Color", Variant(colour), stop); });
        btnColor_->Widget().BackColor(colour);
        btnColor_->Widget().Refresh();
        slider_->Widget().Refresh();
    }
    RefreshCanvas();
}

// Reads the presets again and gives the list the new count. The drawing, click and tooltip
// handlers use the list index as a row of presetRows_, so rows and count must be replaced
// together.
void cwGradient::InitvlstTemplates(int index) {
    presetRows_ = TemplateRows(MainConnection(*host_), GradientPresets);
    vlstTemplates_->ListCount(presetRows_->RecordCount());
    if (presetRows_->RecordCount() > 0) vlstTemplates_->ListIndex(index);
}

void cwGradient::ApplySettingsText(const std::string& settings) {
    if (settings.size() < kShortestSettings) return;
    // loadDialog_ is set only while OpenPresets is showing its dialog. A preset loaded there
    // passes on its name and description, which SavePreset offers next time; one clicked in the
    // template list leaves them unchanged.
    if (loadDialog_) {
        presetName_ = loadDialog_->Name();
        presetDescription_ = loadDialog_->Description();
    }
    ChangeLayer([&](cSVGItem& l) { ReadGradientSettings(l, settings); });
    // With a stop bar, the selection goes through it and StopSelected updates stopIndex_. Before
    // the bar exists, stopIndex_ is set directly, since ShowGradientSettings reads it next.
    if (slider_) {
        slider_->CurrentIndex(0);
        slider_->Widget().Refresh();
    } else {
        stopIndex_ = 0;
    }
    ShowGradientSettings();
    RefreshCanvas();
}

Bytes cwGradient::ThumbnailPng() {
    auto shape = host_->ShapeLibraryItem("Filled_Rectangle");
    if (!shape) return {};
    // Works on a clone, so the shape in the library keeps its own fill, zoom and position.
    auto thumb = shape->Clone(false);
    thumb->GradCloneIntoMeFrom(Layer());
    thumb->Filter(FilterMode::Gradient);
    thumb->ZoomPercent(kThumbnailZoom);
    thumb->Pos(kCentreAnchor);
    auto surface = CairoEngine::Instance().NewSurface(ThumbnailSize, ThumbnailSize);
    {
        // The context lives in its own block so that it is finished with the surface before the
        // PNG is encoded.
        auto cc = surface->NewContext();
        thumb->RenderTo(*cc, ThumbnailSize, ThumbnailSize);
        cc->SetLineWidth(kFrameWidth);
        // Cairo centres a stroke on its path. Along the edge of the 32 x 32 surface, half of the 2
        // wide line falls outside, so a frame 1 wide remains visible, drawn over the shape.
        cc->Rectangle(0, 0, ThumbnailSize, ThumbnailSize);
        cc->SetSourceColour(kFrameGrey, 1.0);
        cc->Stroke();
    }
    return surface->EncodePng();
}

void cwGradient::SavePreset() {
    const Bytes png = ThumbnailPng();
    if (png.empty()) return; // without the shape there is no thumbnail, and no preset is saved
    HeldDialog dialog(saveDialog_, std::make_shared<cwSaveSettings>(host_));
    dialog->Init();
    dialog->Caption(Text("Templates"));
    dialog->Settings(Layer().Settings());
    dialog->TemplateTypesID(GradientPresets);
    dialog->TemplateName(presetName_);
    dialog->TemplateDescription(presetDescription_);
    dialog->Thumb(png);
    // Keeps what the user entered, so that the next save starts with the same name and
    // description, and reloads the list so that it shows the stored preset.
    ScopedConnection saved =
        dialog->Saved.Connect([this](int32_t, const std::string& name, const std::string& text) {
            presetName_ = name;
            presetDescription_ = text;
            InitvlstTemplates(-1);
        });
    ShowCentred(*host_, dialog.Get(), Text("SaveGradient"), Layout::SaveDialogWidth,
                Layout::SaveDialogHeight);
}

void cwGradient::OpenPresets() {
    HeldDialog dialog(loadDialog_, std::make_shared<cwLoadSettings>(host_));
    dialog->TemplateTypesID(GradientPresets);
    ScopedConnection chosen =
        dialog->SettingsChanged.Connect([this](const std::string& settings) { ApplySettingsText(settings); });
    // The dialog deletes from the database, so the editor's own list is read again to keep its
    // rows matching.
    ScopedConnection deleted = dialog->TemplateDeleted.Connect([this] { InitvlstTemplates(-1); });
    double x = 0, y = 0;
    btnOpen_->Widget().CalculateScreenOffsets(x, y);
    // Left of the button at the zoom the dialog is drawn in, so that it does not cover the button.
    const double gap = Layout::LoadDialogGap * host_->Config().UserZoom();
    // The gap of 330 exceeds the dialog's width of 320 by 10, which leaves a small space beside
    // the button. At a zoom of 1.5 the gap becomes 495.
    host_->ShowToolDialog(dialog.Get(), Text("Gradient"), x - gap, y, Layout::LoadDialogWidth,
                          Layout::LoadDialogHeight);
}

// The stored default is replaced only when the gradient differs from the copy, so confirming an
// untouched layer does not make its gradient the new default.
void cwGradient::Ok() {
    if (IsSettingsChanged()) {
        host_->Config().GradSettings(Layer().Settings());
        host_->Config().Save();
    }
    Changed.Raise();
    HideHostForm(*W);
}

// The flag is set before the window is hidden, so whoever opened the dialog can read Cancelled
// afterwards. The copy predates Init's default gradient, so a layer that had no stops loses it
// again. Without a copy or a current layer, the dialog just closes.
void cwGradient::Cancel() {
    cancelled_ = true;
    if (snapshot_ && design_.CurrentLayer()) {
        design_.PutBack({design_.CurrentLayer(), snapshot_});
        RefreshCanvas();
    }
    HideHostForm(*W);
}

void cwGradient::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                 EventParams& P) {
    Trap(Source("W_BubblingEvent"), [&] {
        // The parameter is read only once the event is known to be a wheel turn over a digits box,
        // because other bubbling events need not carry it.
        if (auto* box = WheelOverDigits(Sender, EventName)) WheelStep(*box, P[2].ToInt());
    });
}

} // namespace pv

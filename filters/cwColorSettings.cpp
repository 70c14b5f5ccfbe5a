/*
 * Turns clicks on the filter options, preset list and tool buttons into one state, colorFilter_,
 * layer_ and previousFilter_, and reports it through ValueChanged. Checking an option runs
 * FilterOptionClicked, even when the code does the checking, so two flags tell the causes apart:
 * suppress_ mutes the report, loading_ marks a preset load. The gradient and replace modes also
 * open a dialog and fall back to the mode before when it closes without a result. A preset writes
 * its values to the layer first and then checks its option, so that listeners find the layer
 * complete. Most entry points do nothing without a current layer.
 */
#include "filters/cwColorSettings.h"

#include "colour/ColourWidgets.h"
#include "effects/cwEffectEditor.h"
#include "filters/FilterHost.h"
#include "filters/FilterWidgets.h"
#include "filters/cwColorReplace3.h"
#include "filters/cwGradient.h"
#include "filters/cwSaveColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"

namespace pv {

namespace {
constexpr int kOption = 4;
constexpr int kFramePart = 8;
constexpr double kOptionHeight = 20;
constexpr int32_t kAllLayers = 1;
constexpr double kSmallImage = 14, kButtonImage = 16;
// Passed as an ID that no row should have: the search in Init_DropSettings then fails and the list
// is left with no selection.
constexpr int32_t kNoPreset = -1;

using Box = EditorBox; // left, top, width, height in widget units
constexpr Box kLblContent{2, 2, 180, 20}, kOptCurrLayer{3, 0, 100, 20}, kOptAllLayers{78, 0, 100, 20};
constexpr Box kOptNothing{0, 0, 90, 20};
constexpr Box kBtnColorReplace{175, 74, 20, 20}, kBtnGradient{100, 96, 16, 16};
constexpr Box kDropSettings{5, 117, 135, 22}, kBtnSave{150, 120, 16, 16}, kBtnDelete{173, 120, 16, 16};

std::string Text(std::string_view key) {
    return WidgetLanguageText(key).Text;
}

// A database Null becomes an unset colour part, which is different from 0: a preset can leave a
// part out.
cColorItem::Part PartOf(const Variant& v) {
    if (v.IsNull() || v.IsEmpty()) return std::nullopt;
    return v.ToDouble();
}

double NumberOr(const Variant& v, double dflt) {
    return v.IsNull() || v.IsEmpty() ? dflt : v.ToDouble();
}
} // namespace

struct cwColorSettings::FilterOptionInfo {
    const char* key;
    const char* textKey; // nullptr: the caption "HSL", which has no text key
    int32_t filter;
    double left, top, width;
};

// filterOptions_ is filled by walking this table, so row i here belongs to button i there, and
// lookups by filter value rely on that. Rows are 20 units apart, the height of an option. The
// Replace row ends at 100 + 75 = 175, the left edge of its button.
const std::vector<cwColorSettings::FilterOptionInfo>& cwColorSettings::FilterOptions() {
    // Two columns side by side: the first one as wide as its longest text with its mark ("Graustufen"),
    // the replace option ending where its button begins.
    static const std::vector<FilterOptionInfo> options = {
        {"optOrigin", "Original", FilterMode::Unchanged, 5, 34, 95},
        {"optColor", "Color", FilterMode::SingleColour, 100, 34, 95},
        {"optGray", "Gray", FilterMode::Grey, 5, 54, 95},
        {"optColorize", "Colorize", FilterMode::Colorize, 100, 54, 95},
        {"optHSL", nullptr, FilterMode::HslShift, 5, 74, 95},
        {"optReplace", "Replace", FilterMode::Replace, 100, 74, 75},
        {"optGradient", "Gradient", FilterMode::Gradient, 5, 94, 95},
    };
    return options;
}

cwColorSettings::cwColorSettings(cDesign& design, std::shared_ptr<FilterHost> host)
    : design_(design), host_(std::move(host)) {
    auto& kids = W->Widgets();
    lblContent_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblContent", kLblContent.l, kLblContent.t,
                           kLblContent.w, kLblContent.h);
    lblContent_->Widget().BackColor(-1);
    optCurrLayer_ = AddOption(lblContent_->Widget(), "optCurrLayer", "Layer", kOptCurrLayer.l,
                              kOptCurrLayer.t, kOptCurrLayer.w);
    optCurrLayer_->Value(1);
    optAllLayers_ = AddOption(lblContent_->Widget(), "optAllLayers", "Layers", kOptAllLayers.l,
                              kOptAllLayers.t, kOptAllLayers.w);
    // Never shown: checking it is how SetOptFilter clears the visible options, which is also the
    // display for a filter value that has no row in the table.
    optNothing_ = AddOption(*W, "optNothing", "", kOptNothing.l, kOptNothing.t, kOptNothing.w);
    optNothing_->Widget().Visible(false);

    auto imageButton = [&](std::string_view key, const char* image, double imageSize, const Box& b,
                           const char* tipKey) {
        auto button = NewToolButton(host_, image, tipKey, int(imageSize), conns_);
        kids.Add(button, key, b.l, b.t, b.w, b.h);
        return button;
    };
    // The buttons of the Replace and Gradient modes are made along with their rows. The
    // connections further down dereference both, so the table has to keep those two rows.
    for (const FilterOptionInfo& info : FilterOptions()) {
        auto option =
            AddOption(*W, info.key, info.textKey ? info.textKey : "", info.left, info.top, info.width);
        if (!info.textKey) option->Caption("HSL");
        filterOptions_.push_back(option);
        // The handler outlives this loop, so it takes its own copies of the source name and the
        // filter value.
        const std::string source = Source(std::string(info.key) + "_Click");
        const int32_t filter = info.filter;
        conns_.emplace_back(option->Click.Connect(
            [this, source, filter] { Trap(source, [&] { FilterOptionClicked(filter); }); }));
        if (filter == FilterMode::Replace)
            btnColorReplace_ =
                imageButton("btnColorReplace", "Replace", kSmallImage, kBtnColorReplace, "ReplaceColors");
        if (filter == FilterMode::Gradient)
            btnGradient_ = imageButton("btnGradient", "Gradient", kSmallImage, kBtnGradient, "Gradient");
    }
    dropSettings_ = kids.Add(std::make_shared<cwDropDownList>(), "dropSettings", kDropSettings.l,
                             kDropSettings.t, kDropSettings.w, kDropSettings.h);
    SetKeyToolTip(dropSettings_->Widget(), "ColorPresets");
    dropSettings_->DoEventClickAlways(true);
    btnSave_ = imageButton("btnSave", "Save", kButtonImage, kBtnSave, "SaveColorPreset");
    btnDelete_ = imageButton("btnDelete", "Trash", kButtonImage, kBtnDelete, "DeleteColorPreset");

    // Wraps a member function as a handler that runs inside Trap under the given source name. The
    // actions themselves stay untrapped, so direct callers see their errors.
    auto trapped = [this](const char* handler, void (cwColorSettings::*action)()) {
        return [this, handler, action] { Trap(Source(handler), [&] { (this->*action)(); }); };
    };
    // Changing the scope only stores it. Nothing is raised here; the new scope travels with the
    // next ValueChanged.
    conns_.emplace_back(
        optCurrLayer_->Click.Connect([this] { Trap(Source("optCurrLayer_Click"), [&] { layer_ = 0; }); }));
    conns_.emplace_back(optAllLayers_->Click.Connect(
        [this] { Trap(Source("optAllLayers_Click"), [&] { layer_ = kAllLayers; }); }));
    conns_.emplace_back(
        btnGradient_->Click.Connect(trapped("btnGradient_Click", &cwColorSettings::OpenGradient)));
    conns_.emplace_back(btnColorReplace_->Click.Connect(
        trapped("btnColorReplace_Click", &cwColorSettings::OpenColorReplace)));
    conns_.emplace_back(btnSave_->Click.Connect(trapped("btnSave_Click", &cwColorSettings::SavePreset)));
    conns_.emplace_back(
        btnDelete_->Click.Connect(trapped("btnDelete_Click", &cwColorSettings::DeletePreset)));
    conns_.emplace_back(
        dropSettings_->Click.Connect(trapped("DropSettings_Click", &cwColorSettings::LoadPreset)));

    ReadUnlessDamaged([&] { Init_DropSettings(kNoPreset); });
    // Comes last because the click it causes runs UpdateButtonStates, which needs the buttons and
    // the list to exist. It also replaces the initial previousFilter_ of 0 with Unchanged. No
    // owner can be connected to ValueChanged yet, so the report reaches nobody.
    FilterOption(FilterMode::Unchanged).Value(1);
}

cwColorSettings::~cwColorSettings() {
    // The handlers capture this, so they are disconnected before the widgets and other members
    // they use are destroyed.
    conns_.clear();
}

std::shared_ptr<cwButton> cwColorSettings::AddOption(WidgetCore& parent, std::string_view key,
                                                     std::string_view textKey, double left, double top,
                                                     double width) {
    auto option = parent.Widgets().Add(New_w<cwButton>("cwButton"), key, left, top, width, kOptionHeight);
    option->ButtonStyle(kOption);
    // With an empty key the caption stays unset: the HSL option gets its fixed caption from the
    // constructor, and optNothing needs none.
    if (!textKey.empty()) option->Caption(Text(textKey));
    return option;
}

cwButton& cwColorSettings::FilterOption(int32_t filter) const {
    const auto& options = FilterOptions();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].filter == filter) return *filterOptions_[i];
    // Reached only for a filter value without a row in the table. SetOptFilter accepts such values
    // and therefore searches by itself instead of calling this.
    Raise(vberr::InvalidCall, "No option of filter " + std::to_string(filter));
}

cwButton& cwColorSettings::ScopeOption(int32_t scope) const {
    // Every value other than 1 yields the option of the current layer.
    return scope == kAllLayers ? *optAllLayers_ : *optCurrLayer_;
}

std::shared_ptr<cSVGItem> cwColorSettings::CurrentLayer() const {
    return design_.CurrentLayer();
}

void cwColorSettings::Layer(int32_t value) {
    // Stored before the option is checked; the click that follows writes the same value again. A
    // value other than 0 or 1 is kept but checks neither option.
    layer_ = value;
    if (value == 0) optCurrLayer_->Value(1);
    if (value == kAllLayers) optAllLayers_->Value(1);
}

// Runs for user clicks and for options checked by code. Example: with Colorize active the user
// clicks Gradient, so previousFilter_ becomes Colorize and colorFilter_ Gradient, the layer is
// remembered, the filter is reported without an undo step and the dialog opens. On Cancel the
// panel returns to Colorize.
void cwColorSettings::FilterOptionClicked(int32_t filter) {
    // The dialogs check their own mode again: the mode chosen before stays.
    if (!suppress_ || filter != colorFilter_) previousFilter_ = colorFilter_;
    colorFilter_ = filter;
    const bool fromUser = !suppress_ && !loading_;
    // Only a real click resets the shift. When Init mirrors a layer or a preset is loaded, the
    // layer already holds the H, S and L values to keep.
    if (filter == FilterMode::HslShift && fromUser) {
        if (auto layer = CurrentLayer()) {
            // HSL starts from no shift; the filter's change colours the drawing.
            design_.Edit(layer, [](cSVGItem& l) {
                cColorItem item = *l.ColorItem();
                item.InitColor();
                item.H(0);
                item.s(0);
                item.l(0);
                l.ColorItemAsIs(item);
            });
        }
    }
    // A preset load always makes an undo step, also for the two modes whose dialogs make their own.
    const bool dialogMode = filter == FilterMode::Replace || filter == FilterMode::Gradient;
    // Cancel of the dialog puts the layer back as it was before this choice.
    if (fromUser && dialogMode) opening_ = design_.TakeMemo(CurrentLayer());
    // The memo above has to be taken before this call, because listeners apply the new filter to
    // the layer in response. For a dialog mode chosen by the user AddHistory is false, as the
    // dialog's own changes are reported later.
    RaiseValueChanged(loading_ || !dialogMode);
    // Stops here for a preset load or a suppressed click, which must not open a dialog. It also
    // ends the recursion: the Open methods check their own option again under suppress_.
    if (!fromUser) return;
    if (filter == FilterMode::Replace) OpenColorReplace();
    if (filter == FilterMode::Gradient) OpenGradient();
}

// Without a current layer neither the buttons nor the listeners are touched. Under suppress_ the
// buttons are still updated, only the event is held back.
void cwColorSettings::RaiseValueChanged(bool AddHistory) {
    if (!CurrentLayer()) return;
    UpdateButtonStates();
    if (!suppress_) ValueChanged.Raise(layer_, AddHistory, colorFilter_);
}

void cwColorSettings::UpdateButtonStates() {
    // Original has nothing worth a preset, deleting needs a selected row, and each dialog button
    // works only in its own mode.
    btnSave_->Widget().Enabled(colorFilter_ != FilterMode::Unchanged);
    btnDelete_->Widget().Enabled(dropSettings_->ListIndex() >= 0);
    btnGradient_->Widget().Enabled(colorFilter_ == FilterMode::Gradient);
    btnColorReplace_->Widget().Enabled(colorFilter_ == FilterMode::Replace);
    for (auto* b : {btnSave_.get(), btnDelete_.get(), btnGradient_.get(), btnColorReplace_.get()})
        b->Widget().Refresh();
}

void cwColorSettings::SetOptFilter(int32_t filter) {
    // Clears the visible options first. colorFilter_ is set before the matching option is checked,
    // so under suppress_ the click sees an unchanged filter and leaves previousFilter_ alone.
    optNothing_->Value(1);
    colorFilter_ = filter;
    const auto& options = FilterOptions();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].filter == filter) filterOptions_[i]->Value(1);
}

void cwColorSettings::Init() {
    auto layer = CurrentLayer();
    if (!layer) return;
    // The option's click would otherwise be reported as a choice and applied to the layer it was
    // just read from.
    FlagScope suppress(suppress_);
    if (layer->Filter() != colorFilter_) SetOptFilter(layer->Filter());
    // A layer taken over in a dialog mode has no known earlier mode. With both values equal,
    // FallBackFrom ends at Original.
    previousFilter_ = colorFilter_;
    UpdateButtonStates();
}

void cwColorSettings::FallBackFrom(int32_t mode) {
    {
        // The scope ends before the report below: the checking stays silent, then one ValueChanged
        // goes out with the fallback filter. Example for mode Gradient: a previous Grey gives
        // Grey, a previous Gradient gives Unchanged.
        FlagScope suppress(suppress_);
        SetOptFilter(previousFilter_ == mode ? FilterMode::Unchanged : previousFilter_);
    }
    RaiseValueChanged(false);
}

cDesign::LayerMemo cwColorSettings::TakeOpening() {
    // opening_ is filled only when the user has just chosen the mode. When the dialog is opened by
    // its button, the layer as it is now is the state to return to.
    cDesign::LayerMemo opening = opening_ ? std::move(opening_) : design_.TakeMemo(CurrentLayer());
    // Emptied explicitly, because a moved-from memo need not test as empty and the next opening
    // must not reuse it.
    opening_ = {};
    return opening;
}

void cwColorSettings::PutBackOpening(const cDesign::LayerMemo& opening, int32_t mode) {
    // The layer is restored first, since the test below reads the restored filter and result. A
    // layer that was Grey before Gradient was chosen is Grey again here and takes the fallback;
    // one that already had Gradient with stops keeps its mode.
    design_.PutBack(opening);
    auto layer = CurrentLayer();
    if (!layer) return;
    // A layer that was in the mode with its result keeps it; else the panel returns to the mode before.
    const bool result = mode == FilterMode::Gradient ? layer->GradStops()->Count() > 0 : !layer->RCOldColorString().empty();
    if (layer->Filter() == mode && result) return;
    FallBackFrom(mode);
}

void cwColorSettings::OpenGradient() {
    {
        FlagScope suppress(suppress_);
        FilterOption(FilterMode::Gradient).Value(1);
    }
    const cDesign::LayerMemo opening = TakeOpening();
    bool cancelled = false;
    {
        HeldDialog dialog(gradient_, std::make_shared<cwGradient>(design_, host_));
        dialog->Init();
        // The layer's colour item is reset before the report, so listeners apply the gradient
        // without leftovers of an earlier colour mode. Each change asks for an undo step.
        ScopedConnection changed = dialog->Changed.Connect([this] {
            if (auto layer = CurrentLayer()) design_.Edit(layer, [](cSVGItem& l) {
                    cColorItem item = *l.ColorItem();
                    item.InitColor();
                    l.ColorItemAsIs(item);
                });
            RaiseValueChanged(true);
        });
        ShowCentred(*host_, dialog.Get(), Text("Gradient"), cwGradient::Layout::Width,
                    cwGradient::Layout::Height);
        // Copied out because the dialog and its connection end with this block, while the fallback
        // runs after it.
        cancelled = dialog->Cancelled();
    }
    if (cancelled) return PutBackOpening(opening, FilterMode::Gradient);
    auto layer = CurrentLayer();
    // Closed without Cancel: one stop is enough to count as a result and keep the mode.
    if (!layer || layer->GradStops()->Count() > 0) return;
    FallBackFrom(FilterMode::Gradient);
}

void cwColorSettings::OpenColorReplace() {
    {
        // Either flag alone would keep the click below from opening the dialog a second time;
        // suppress_ also keeps it from being reported.
        FlagScope loading(loading_);
        FlagScope suppress(suppress_);
        FilterOption(FilterMode::Replace).Value(1);
    }
    const cDesign::LayerMemo opening = TakeOpening();
    bool cancelled = false;
    {
        HeldDialog dialog(colorReplace_, std::make_shared<cwColorReplace3>(design_, host_));
        // The dialog decides for each change whether an undo step is due; its flag is passed on as
        // it is.
        ScopedConnection changed = dialog->ValueChanged.Connect([this](bool add) { RaiseValueChanged(add); });
        ScopedConnection themes = dialog->ThemesChanged.Connect([this] { ThemesChanged.Raise(); });
        ShowCentred(*host_, dialog.Get(), Text("ReplaceColors"), cwColorReplace3::Layout::Width,
                    cwColorReplace3::Layout::Height);
        cancelled = dialog->Cancelled();
    }
    if (cancelled) return PutBackOpening(opening, FilterMode::Replace);
    auto layer = CurrentLayer();
    // The list of old colours is the result of this mode; while it is empty nothing is replaced
    // and the mode is left.
    if (!layer || !layer->RCOldColorString().empty()) return;
    FallBackFrom(FilterMode::Replace);
}

void cwColorSettings::Init_DropSettings(int32_t ColorFilter_ID) {
    presets_ = MainConnection(*host_).Query("Select * From ColorFilter Order By Name");
    auto ds = dropSettings_->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(presets_)), "ID",
                                           "Name");
    // An empty table has no row to find or to deselect.
    if (dropSettings_->ListCount() == 0) return;
    // A found row moves the list, which reports it as a click: the preset is loaded.
    if (!ds->FindFirst("ID = " + std::to_string(ColorFilter_ID))) dropSettings_->ListIndex(-1);
}

void cwColorSettings::LoadPreset() {
    auto ds = dropSettings_->DataSource();
    // Deselecting the list can end up here as well, for instance after a deletion, and must load
    // nothing.
    if (!ds || dropSettings_->ListIndex() < 0 || !ds->HasCurrentRow()) return;
    auto layer = CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    // Held until the end, so the click caused by SetOptFilter neither zeroes the HSL values nor
    // opens a dialog, yet still reports with an undo step.
    FlagScope loading(loading_);
    cColorItem colour;
    const int32_t F = ds->FieldValue("ColorFilter").ToInt();
    // For the other modes the colour item stays as constructed, and it replaces the layer's item
    // below, so no old tint survives.
    if (F == FilterMode::SingleColour || F == FilterMode::HslShift || F == FilterMode::Colorize) {
        colour.r(PartOf(ds->FieldValue("R")));
        colour.G(PartOf(ds->FieldValue("G")));
        colour.B(PartOf(ds->FieldValue("B")));
        colour.H(PartOf(ds->FieldValue("H")));
        colour.s(PartOf(ds->FieldValue("S")));
        colour.l(PartOf(ds->FieldValue("L")));
    }
    const Variant gradient = F == FilterMode::Gradient ? ds->FieldValue("Gradient") : Variant();
    const Variant olds = ds->FieldValue("OldColors"), news = ds->FieldValue("NewColors");
    const bool replace = F == FilterMode::Replace;
    // Rows saved before these columns existed read as the current layer, no global opacity, 100.
    Layer(int32_t(NumberOr(ds->FieldValue("Layers"), 0)));
    const bool global = NumberOr(ds->FieldValue("UseGlobalOpacity"), 0) != 0;
    const double opacity = NumberOr(ds->FieldValue("Opacity"), 100);
    design_.Edit(layer, [&](cSVGItem& l) {
        if (F == FilterMode::Gradient)
            ReadGradientSettings(l, gradient.IsNull() ? std::string() : gradient.ToString());
        // Both strings are emptied unless the preset is a replacement, as a non-empty old list
        // counts as a replacement result elsewhere in this panel.
        l.RCOldColorString(replace && !olds.IsNull() ? olds.ToString() : std::string());
        l.RCNewColorString(replace && !news.IsNull() ? news.ToString() : std::string());
        // Set in both cases, so a preset can also switch global opacity off. With the flag at 0
        // and an opacity of 60 the layer gets 60 and the design's global value stays; with the
        // flag at 1 it is the other way round.
        design_.UseGlobalOpacity(global);
        if (global)
            design_.GlobalOpacity(CLng(opacity));
        else
            l.Opacity(opacity);
        l.Filter(F);
        l.ColorItem(colour);
    });
    // Comes after the edit because checking the option raises ValueChanged. A filter value without
    // an option checks nothing and raises nothing.
    SetOptFilter(layer->Filter());
    // A loaded preset counts as a fresh start: leaving its dialog later without a result leads to
    // Original, not to the mode before the load.
    previousFilter_ = colorFilter_;
    const Variant description = ds->FieldValue("Description");
    const std::string text = description.IsNull() ? std::string() : description.ToString();
    dropSettings_->Widget().ToolTip(text.empty() ? WidgetLanguageText("ColorPresets").ToolTip : text);
}

void cwColorSettings::SavePreset() {
    HeldDialog dialog(saveSettings_, std::make_shared<cwSaveColorSettings>(design_, host_));
    dialog->Init();
    dialog->Description("");
    dialog->Name("");
    dialog->Layers(layer_);
    // Reloading with the new ID selects the saved row, which loads it as the active preset.
    ScopedConnection saved = dialog->Saved.Connect([this](int32_t id) { Init_DropSettings(id); });
    ShowCentred(*host_, dialog.Get(), WidgetLanguageText("SaveColorPreset").ToolTip,
                cwSaveColorSettings::Layout::Width, cwSaveColorSettings::Layout::Height);
}

void cwColorSettings::DeletePreset() {
    auto ds = dropSettings_->DataSource();
    if (!ds || dropSettings_->ListIndex() < 0 || !ds->HasCurrentRow()) return;
    const WidgetText key = WidgetLanguageText("DeleteColorPreset");
    if (host_->ShowMsgBox(dropSettings_->Text() + " " + key.Text, key.ToolTip, msgbox::YesNo,
                          "MsgDeleteColorPreset") != msgbox::Yes)
        return;
    // Read from the list's current row, so it has to happen before the list is reloaded. If the
    // statement reports failure, list and selection stay as they are.
    const int32_t id = ds->FieldValue("ID").ToInt();
    if (MainConnection(*host_).ExecuteSql("Delete from ColorFilter where ID = " + std::to_string(id)))
        Init_DropSettings(kNoPreset);
}

void cwColorSettings::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // Without a theme the frame is skipped but the line is still drawn. At a panel width of 220 it
    // runs from 10 to 210.
    if (auto theme = WidgetEngine::Instance().Theme()) theme->DrawTo(CC, *W, kFramePart, 0, 0, 0, dx, dy);
    CC.DrawLineSegment(Layout::LineLeft, Layout::LineY, dx - Layout::LineLeft, Layout::LineY, 1,
                       W->BorderColor(), 1.0);
}

} // namespace pv

/*
 * Sets itself up in two stages: the constructor makes all controls but the slider, and
 * W_AddedToHierarchy adds the slider and the two data sources, which Init needs. A chosen model
 * goes through ModelChange to the colour field and resets the slider; a slider move goes back to
 * the field as the value of the fixed component. A move in the list of counts sets how many
 * colours the field yields. The field owns the resulting colours, and painting asks it for them
 * each time, so a change needs no more than a redraw here.
 */
#include "colour/cwPalette.h"

#include "colour/ColourWidgets.h"
#include "colour/cwColorRectangle.h"
#include "colour/cwColorSlider.h"
#include "model/modColorFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {

constexpr int kSwitchStyle = 2;
constexpr int32_t kNoBack = -1;
constexpr int32_t kMaxCount = 10, kMinCount = 3;

// The slider of the fixed component for each model.
struct SliderSetup {
    const char* name;
    int32_t max;
    bool hue; // the hue spectrum as track, otherwise two grey stops
    int32_t value;
};
// The slider takes the component that the model's name leaves out: H/L leaves S, which runs from 0
// to 100 and starts at 50. Hue ends at 359 because 360 degrees would be the same hue as 0. An
// unknown model number raises an error before ModelChange has touched the field or the slider.
SliderSetup SetupFor(int32_t model) {
    switch (model) {
    case cwColorRectangle::HueLightness: return {"S", 100, false, 50};
    case cwColorRectangle::SaturationLightness: return {"H", 359, true, 0};
    case cwColorRectangle::HueSaturation: return {"L", 100, false, 50};
    default: Raise(vberr::InvalidCall, "Unknown colour model");
    }
}

std::shared_ptr<cwLabel> NewLabel(const std::string& textKey) {
    auto l = New_w<cwLabel>("cwLabel");
    l->Caption(WidgetLanguageText(textKey).Text);
    return l;
}

} // namespace

cwPalette::cwPalette() {
    using L = Layout;
    lblModel_ = Widgets().Add(NewLabel("ColorTheme"), "lblModel", L::ModelLabelLeft, L::Row, L::ModelLabelWidth,
                              L::RowHeight);
    dropColorModel_ = Widgets().Add(std::make_shared<cwDropDownList>(), "DropColorModel", L::ModelLeft, L::Row,
                                    L::ModelWidth, L::RowHeight);
    lblCount_ = Widgets().Add(NewLabel("Colors"), "lblCount", L::CountLabelLeft, L::Row, L::CountLabelWidth,
                              L::RowHeight);
    upDnCount_ = Widgets().Add(std::make_shared<cwUpDown>(), "UpdnCount", L::CountLeft, L::Row, L::CountWidth,
                               L::RowHeight);
    upDnCount_->Widget().BackColor(kNoBack);
    colorRect_ = Widgets().Add(std::make_shared<cwColorRectangle>(), "ColorRect", L::RectLeft, L::RectTop, L::RectSize,
                               L::RectSize);
    // Matches the initial value of count_, as the list of counts does not exist yet.
    colorRect_->ColorsCount(StartCount);
    lblOverwrite_ = Widgets().Add(NewLabel("ReplaceColors"), "lblOverwrite", L::SwitchLabelLeft, L::SwitchLabelTop,
                                  L::SwitchLabelWidth, L::SwitchLabelHeight);
    lblOverwrite_->WordWrap(true); // the caption is wider than the room beside the switch
    btnOverwrite_ = New_w<cwButton>("cwButton");
    btnOverwrite_->ButtonStyle(kSwitchStyle);
    // The switch starts on, so OverwriteColors answers true until it is changed.
    btnOverwrite_->Value(1);
    Widgets().Add(btnOverwrite_, "btnOverwrite", L::SwitchLeft, L::SwitchTop, L::SwitchSize, L::SwitchSize);

    conns_.emplace_back(dropColorModel_->Click.Connect([this] { DropColorModel_Click(); }));
    conns_.emplace_back(colorRect_->ColorsChange.Connect([this](const auto&) { W->Refresh(); }));
}

// The handlers capture this, so they are disconnected before the widgets and data sources that
// call them are released.
cwPalette::~cwPalette() {
    dsConns_.clear();
    conns_.clear();
}

void cwPalette::W_AddedToHierarchy() {
    using L = Layout;
    // The slider doubles as the mark that set-up has run; a second pass would add another slider
    // and connect its handler twice.
    if (slider_) return;
    slider_ = Widgets().Add(std::make_shared<cwColorSlider>(), "Slider", L::SliderLeft, L::SliderTop, L::SliderWidth,
                            L::SliderHeight);
    conns_.emplace_back(slider_->Changed.Connect([this](int32_t v) { Slider_Changed(v); }));
    colorRect_->Value(0);
    InitDropColorModel();
    InitUpDnCount();
    // Moving the data source does not make the drop-down report a click, so the handler is called
    // by hand. The page thus opens on S/L with the slider on H at 0.
    dsModel_->Find(std::to_string(cwColorRectangle::SaturationLightness));
    DropColorModel_Click();
    // Set directly, so that the count is right whether or not the Find below raises Move; if it
    // does, dsCount_Move writes the same 5 again.
    count_ = StartCount;
    dsCount_->Find(std::to_string(StartCount));
    W->Refresh();
}

// "H/L", "H/S" and "S/L" under their model numbers.
void cwPalette::InitDropColorModel() {
    auto models = KeyedCollection::New();
    models->Add(Variant("H/L"), std::to_string(cwColorRectangle::HueLightness));
    models->Add(Variant("H/S"), std::to_string(cwColorRectangle::HueSaturation));
    models->Add(Variant("S/L"), std::to_string(cwColorRectangle::SaturationLightness));
    // The model number travels as the key: Find looks for it as text, and ModelChange turns the
    // key of the current row back into a number. The order of the entries therefore carries no
    // meaning.
    dsModel_ = dropColorModel_->SetDataSource(Variant(models), "Key", "Value");
}

// The counts 10 down to 3, so that the upward arrow raises the count.
void cwPalette::InitUpDnCount() {
    auto counts = KeyedCollection::New();
    for (int32_t n = kMaxCount; n >= kMinCount; --n) counts->Add(Variant(n), std::to_string(n));
    // The handler of an earlier data source goes before the source is replaced, so that one
    // connection at most remains.
    dsConns_.clear();
    dsCount_ = upDnCount_->SetDataSource(Variant(counts), "Key", "");
    dsConns_.emplace_back(dsCount_->Move.Connect([this](int) { dsCount_Move(); }));
}

void cwPalette::Init(int32_t Model, int32_t ColorsCount) {
    // Both sources are made in W_AddedToHierarchy; a call before that ends here. ColorsCount
    // should lie between 3 and 10, the keys that InitUpDnCount provides.
    if (!dsCount_ || !dsModel_) Raise(vberr::ObjectNotSet);
    dsCount_->Find(std::to_string(ColorsCount));
    dsModel_->Find(std::to_string(Model));
    // The drop-down follows the move without reporting it.
    ModelChange();
}

void cwPalette::DropColorModel_Click() {
    Trap("cwPalette:DropColorModel_Click", [&] { ModelChange(); });
}

// Reads the model from the current row, so the drop-down and Init share one path and must move
// dsModel_ first. The field learns the model before the slider is set, so that a value reported
// meanwhile counts for the new component. The slider's former position is lost: going from S/L to
// H/L puts it at 50 of 100.
void cwPalette::ModelChange() {
    const int32_t m = dsModel_->FieldValue("Key").ToInt();
    const SliderSetup s = SetupFor(m);
    colorRect_->ColorModel(m);
    const cColorItem unused;
    slider_->Init(s.name, 0, s.max, 0,
                  s.hue ? modColorFunctions::ColorStopsHue(unused) : modColorFunctions::ColorStopDummy(unused));
    slider_->Value(s.value);
}

void cwPalette::Slider_Changed(int32_t Value) { colorRect_->Value(Value); }

void cwPalette::dsCount_Move() {
    // Without a current row there is no value to read, and the last count stays in force.
    if (!dsCount_->HasCurrentRow()) return;
    count_ = dsCount_->FieldValue("Value").ToInt();
    colorRect_->ColorsCount(count_);
    W->Refresh();
}

void cwPalette::Refresh() {
    colorRect_->Refresh();
    W->Refresh();
}

bool cwPalette::OverwriteColors() const { return btnOverwrite_->Value() != 0; }

std::shared_ptr<KeyedCollection> cwPalette::ColorSelection() const { return colorRect_->ColorSelection(); }

// With ten colours, the first five lie at y = 65, 105, 145, 185 and 225; the next step gives 265,
// beyond SwatchBottom, so the sixth starts the second column at y = 65. There is no third column:
// an eleventh colour would cover the sixth, so kMaxCount cannot grow without a change here.
void cwPalette::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    using L = Layout;
    PaintBackColour(CC, *W, dx, dy);
    const auto& colors = colorRect_->ColorSelection();
    if (!colors) return;
    double x = L::SwatchLeft, y = L::SwatchTop;
    for (int i = 0; i < colors->Count(); ++i) {
        CC.Rectangle(x, y, L::SwatchSize, L::SwatchSize);
        CC.SetSourceColour(colors->ItemAt(i).ToInt(), 1.0);
        CC.Fill();
        y += L::SwatchStep;
        if (y > L::SwatchBottom) {
            x = L::SecondColumn;
            y = L::SwatchTop;
        }
    }
}

void cwPalette::W_MouseEnter(WidgetCore*) {
    Trap("cwPalette:W_MouseEnter", [&] { W->Refresh(); });
}

void cwPalette::W_MouseLeave(WidgetCore*) {
    Trap("cwPalette:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv

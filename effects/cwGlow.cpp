/*
 * Builds the glow dialog's controls in the constructor and, in Init, fills them from the current
 * layer after taking a copy of it. Blur steps go through WriteRow, while a picked colour is
 * written by its own edit followed by a rebuild. IsSettingsChanged compares the live layer with
 * the copy, so Init has to succeed before it can report a difference.
 */
#include "effects/cwGlow.h"

#include "data/cConfig.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
// Boxes are left, top, width, height. Labels start at 10 and controls at 100; the colour row ends
// at 99, which leaves room for the buttons at 110.
constexpr EditorBox kLblBlur{10, 10, 70, 24}, kUpDnBlur{100, 10, 50, 24};
constexpr EditorBox kLblOpacity{10, 40, 80, 24}, kDropDnOpacity{100, 40, 60, 24};
constexpr EditorBox kLblColor{10, 75, 60, 24}, kBtnColor{100, 75, 24, 24};
constexpr double kOkLeft = 15, kOkTop = 110;
constexpr int32_t kBlurMax = 20, kBlurMin = 0;
} // namespace

cwGlow::cwGlow(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    AddLabel("lblBlur", WidgetLanguageText("Blur").Text, kLblBlur);
    // The maximum is passed before the minimum. The box comes back through upDnBlur_, and the
    // returned data source is what Init searches and dsBlur_Move reads.
    dsBlur_ =
        AddSpinBox(upDnBlur_, "UpDnBlur", kUpDnBlur, kBlurMax, kBlurMin, [this](int i) { dsBlur_Move(i); });
    AddLabel("lblOpacity", WidgetLanguageText("Transparency").Text, kLblOpacity);
    AddTransparencyList(kDropDnOpacity);
    AddLabel("lblColor", WidgetLanguageText("Color").Text, kLblColor);
    btnColor_ = AddButton("btnColor", "", kBtnColor, [this] { btnColor_Click(); });
    AddOkCancel(kOkLeft, kOkTop);
}

cwGlow::~cwGlow() = default;

void cwGlow::Init() {
    // The copy is taken before any control is set, so it holds the layer as it was before the blur
    // row writes back. Without a copy the controls stay as they are.
    if (!TakeCopy()) return;
    Loading loading(loading_);
    const cSVGItem& L = Layer();
    // The blur row's Move writes the value back and rebuilds, as a step of the user does.
    dsBlur_->Find(NearestKey(L.EffBlur()));
    SelectOpacityRow(L.Opacity());
    btnColor_->Widget().BackColor(L.ColorItem()->Color());
}

bool cwGlow::IsSettingsChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    // Colours are compared by value, so a replaced colour item with the same colour counts as
    // unchanged.
    return L.Opacity() != S.Opacity() || L.EffBlur() != S.EffBlur() ||
           L.ColorItem()->Color() != S.ColorItem()->Color();
}

void cwGlow::dsBlur_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsBlur_, &cSVGItem::EffBlur, true);
}

void cwGlow::btnColor_Click() {
    ShowColorSelection();
}

void cwGlow::ShowColorSelection() {
    // A glow keeps a colour: no empty button.
    cwEditorBody::ShowColorSelection(*btnColor_, WidgetLanguageText("Color").Text, 0, 0, false,
                                     [this](int32_t c) { ColorSelection_ColorChanged(c); });
}

void cwGlow::ColorSelection_ColorChanged(int32_t Color) {
    // Works on a copy of the whole colour item, so that its other properties survive when just the
    // colour changes.
    cColorItem item = *Layer().ColorItem();
    item.Color(Color);
    // Applied by the rebuild below.
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.ColorItemAsIs(item); });
    btnColor_->Widget().BackColor(item.Color());
    btnColor_->Widget().Refresh();
    // Has to follow the edit, since the rebuild reads the colour from the layer.
    RefreshItem();
}

void cwGlow::StoreDefaults() {
    // Comes before StoreBagIn; in the other order the stored default would carry the previous glow
    // colour.
    ctx_.Design.Edit(Layer(), [](cSVGItem& l) { l.EffGlowColor(l.ColorItem()->Color()); });
    StoreBagIn(&cConfig::GlowSettings);
}

void cwGlow::RestoreLayer() {
    RefreshItem();
}

} // namespace pv

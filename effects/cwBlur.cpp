/*
 * Builds the blur dialog's controls and ties them to the current layer. Init takes the copy, then
 * shows the layer's values; after that a move of the spin box row goes through dsBlur_Move, which
 * passes the row to WriteRow with the EffBlur field. IsSettingsChanged compares the layer with
 * that copy.
 */
#include "effects/cwBlur.h"

#include "data/cConfig.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/db/DataSource.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr EditorBox kLblBlur{10, 10, 70, 24}, kUpDnBlur{100, 10, 50, 24};
constexpr EditorBox kLblOpacity{10, 40, 80, 24}, kDropDnOpacity{100, 40, 60, 24};
constexpr double kOkLeft = 15, kOkTop = 80;
constexpr int32_t kBlurMax = 20, kBlurMin = 0;
constexpr double kOpeningBlur = 2;
} // namespace

cwBlur::cwBlur(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    AddLabel("lblBlur", WidgetLanguageText("Blur").Text, kLblBlur);
    dsBlur_ =
        AddSpinBox(upDnBlur_, "UpDnBlur", kUpDnBlur, kBlurMax, kBlurMin, [this](int i) { dsBlur_Move(i); });
    AddLabel("lblOpacity", WidgetLanguageText("Transparency").Text, kLblOpacity);
    AddTransparencyList(kDropDnOpacity);
    AddOkCancel(kOkLeft, kOkTop);
}

void cwBlur::Init() {
    // The copy has to come before the opening blur is written. A layer with blur 0 is copied as 0
    // and then set to 2, so IsSettingsChanged is true right after opening, before the user has
    // touched anything.
    if (!TakeCopy()) return;
    Loading loading(loading_);
    cSVGItem& L = Layer();
    if (L.EffBlur() == 0) ctx_.Design.Edit(L, [](cSVGItem& l) { l.EffBlur(kOpeningBlur); });
    // The blur row's Move writes the value back and asks for the redraw, as a step of the user does.
    dsBlur_->Find(NearestKey(L.EffBlur()));
    SelectOpacityRow(L.Opacity());
}

bool cwBlur::IsSettingsChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.Opacity() != S.Opacity() || L.EffBlur() != S.EffBlur();
}

void cwBlur::dsBlur_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsBlur_, &cSVGItem::EffBlur, true);
}

void cwBlur::StoreDefaults() {
    StoreBagIn(&cConfig::BlurSettings);
}

void cwBlur::RestoreLayer() {
    RefreshItem();
}

} // namespace pv

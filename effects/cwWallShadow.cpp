/*
 * Builds the wall-shadow controls and ties them to the current layer: spin boxes for the two
 * offsets and the blur, and lists for opacity and background. Init takes a copy of the layer and
 * then sets the controls from the layer. After that a row move in a spin box goes through
 * WriteRow, which is told by a cSVGItem member pointer which property to write. IsSettingsChanged
 * compares the layer with the copy.
 */
#include "effects/cwWallShadow.h"

#include "data/cConfig.h"
#include "model/cSVGItem.h"
#include "platform/db/DataSource.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr EditorBox kLblOffset{10, 10, 50, 24}, kLblOffsetX{100, 10, 10, 24}, kUpDnX{120, 10, 50, 24};
constexpr EditorBox kLblOffsetY{180, 10, 10, 24}, kUpDnY{200, 10, 50, 24};
constexpr EditorBox kLblOpacity{10, 50, 80, 24}, kDropDnOpacity{100, 50, 60, 24};
constexpr EditorBox kLblBlur{180, 50, 70, 24}, kUpDnBlur{250, 50, 50, 24};
constexpr EditorBox kLblBg{10, 90, 80, 24}, kVlstBg{100, 90, 200, 80};
constexpr double kOkLeft = 100, kOkTop = 185;
constexpr int32_t kOffsetMax = 50, kOffsetMin = -50, kBlurMax = 20, kBlurMin = 0;
} // namespace

cwWallShadow::cwWallShadow(EditorContext ctx) : cwShadowEditor(std::move(ctx)) {
    AddLabel("lblOffset", WidgetLanguageText("Offset").Text, kLblOffset);
    AddLabel("lblOffsetX", "X", kLblOffsetX);
    // AddSpinBox takes the maximum before the minimum. The handler holds a bare this, so the
    // source must not call it once the editor is gone.
    dsX_ = AddSpinBox(upDnX_, "UpDnX", kUpDnX, kOffsetMax, kOffsetMin, [this](int i) { dsX_Move(i); });
    AddLabel("lblOffsetY", "Y", kLblOffsetY);
    dsY_ = AddSpinBox(upDnY_, "UpDnY", kUpDnY, kOffsetMax, kOffsetMin, [this](int i) { dsY_Move(i); });
    AddLabel("lblOpacity", WidgetLanguageText("Transparency").Text, kLblOpacity);
    AddTransparencyList(kDropDnOpacity);
    AddLabel("lblBlur", WidgetLanguageText("Blur").Text, kLblBlur);
    dsBlur_ =
        AddSpinBox(upDnBlur_, "UpDnBlur", kUpDnBlur, kBlurMax, kBlurMin, [this](int i) { dsBlur_Move(i); });
    AddLabel("lblBg", WidgetLanguageText("Background").Text, kLblBg);
    AddBackgroundList(kVlstBg);
    AddOkCancel(kOkLeft, kOkTop);
}

void cwWallShadow::Init() {
    if (!TakeCopy()) return;
    // Has to stand before the control updates and lasts to the end of the function: showing the
    // layer's values is not an edit.
    Loading loading(loading_);
    ShowBackground();
    const cSVGItem& L = Layer();
    dsX_->Find(NearestKey(L.EffOffsetX()));
    dsY_->Find(NearestKey(L.EffOffsetY()));
    dsBlur_->Find(NearestKey(L.EffBlur()));
    SelectOpacityRow(L.Opacity());
}

bool cwWallShadow::IsSettingsChanged() const {
    // Saved() is only read once a copy exists; without one nothing counts as changed.
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    // Values are compared, not edits: an offset moved from 3 to 5 and back to 3 is unchanged
    // again.
    return L.EffBGKey() != S.EffBGKey() || L.EffOffsetX() != S.EffOffsetX() ||
           L.EffOffsetY() != S.EffOffsetY() || L.EffBlur() != S.EffBlur() || L.Opacity() != S.Opacity();
}

void cwWallShadow::dsX_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsX_, &cSVGItem::EffOffsetX);
}

void cwWallShadow::dsY_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsY_, &cSVGItem::EffOffsetY);
}

void cwWallShadow::dsBlur_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsBlur_, &cSVGItem::EffBlur);
}

void cwWallShadow::StoreDefaults() {
    StoreBagIn(&cConfig::WSSettings);
}

void cwWallShadow::RestoreLayer() {
    RefreshItem();
}

} // namespace pv

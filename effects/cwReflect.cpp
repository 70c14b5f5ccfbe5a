/*
 * Edits four numbers of a layer's mirror effect through four spin boxes built alike. A move in a
 * box's row list passes the row, the list and the matching cSVGItem member to WriteRow. Init takes
 * a copy of the layer before it finds the rows for its values, and IsSettingsChanged later
 * compares the layer with that copy.
 */
#include "effects/cwReflect.h"

#include "data/cConfig.h"
#include "model/cSVGItem.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr EditorBox kLblOffset{10, 10, 80, 24}, kUpDnOffset{100, 10, 60, 24};
constexpr EditorBox kLblHeight{10, 50, 80, 24}, kUpDnHeight{100, 50, 60, 24};
constexpr EditorBox kLblOpacity{10, 90, 80, 24}, kUpDnOpacity1{100, 90, 60, 24},
    kUpDnOpacity2{170, 90, 60, 24};
constexpr double kOkLeft = 50, kOkTop = 130;
// The height list ends at 10, so unlike the offset and the opacities it offers no 0.
constexpr int32_t kPercentMax = 100, kOffsetMin = 0, kHeightMin = 10, kOpacityMin = 0;
} // namespace

cwReflect::cwReflect(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    AddLabel("lblOffset", WidgetLanguageText("Offset").Text, kLblOffset);
    dsOffset_ = AddSpinBox(upDnOffset_, "UpDnOffset", kUpDnOffset, kPercentMax, kOffsetMin,
                           [this](int i) { dsOffset_Move(i); });
    AddLabel("lblHeight", WidgetLanguageText("Height").Text + " %", kLblHeight);
    dsHeight_ = AddSpinBox(upDnHeight_, "UpDnHeight", kUpDnHeight, kPercentMax, kHeightMin,
                           [this](int i) { dsHeight_Move(i); });
    AddLabel("lblOpacity", WidgetLanguageText("Transparency").Text, kLblOpacity);
    // One label serves both opacity boxes, which stand side by side in the same row.
    dsOpacity1_ = AddSpinBox(upDnOpacity1_, "UpDnOpacity1", kUpDnOpacity1, kPercentMax, kOpacityMin,
                             [this](int i) { dsOpacity1_Move(i); });
    dsOpacity2_ = AddSpinBox(upDnOpacity2_, "UpDnOpacity2", kUpDnOpacity2, kPercentMax, kOpacityMin,
                             [this](int i) { dsOpacity2_Move(i); });
    AddOkCancel(kOkLeft, kOkTop);
}

void cwReflect::Init() {
    if (!TakeCopy()) return;
    // Loaded under the flag: writing the offset back would drop the layer's anchor position.
    Loading loading(loading_);
    const cSVGItem& L = Layer();
    // Offset and height go through NearestKey, while the opacities are looked up by the text of
    // their exact number.
    dsOffset_->Find(NearestKey(L.EffOffsetY()));
    dsHeight_->Find(NearestKey(L.EffHeightPerc()));
    dsOpacity1_->Find(FormatNumberVb(L.EffOpacity1()));
    dsOpacity2_->Find(FormatNumberVb(L.EffOpacity2()));
}

bool cwReflect::IsSettingsChanged() const {
    // Without a copy there is nothing to compare with, so the layer counts as unchanged.
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.EffOffsetY() != S.EffOffsetY() || L.EffHeightPerc() != S.EffHeightPerc() ||
           L.EffOpacity1() != S.EffOpacity1() || L.EffOpacity2() != S.EffOpacity2();
}

void cwReflect::dsOffset_Move(int NewRowIdxZeroBased) {
    // The list and the member must belong together in each of these four handlers: dsOpacity1_
    // paired with EffOpacity2 would still compile and write the wrong end of the fade.
    WriteRow(NewRowIdxZeroBased, *dsOffset_, &cSVGItem::EffOffsetY);
}

void cwReflect::dsHeight_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsHeight_, &cSVGItem::EffHeightPerc);
}

void cwReflect::dsOpacity1_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsOpacity1_, &cSVGItem::EffOpacity1);
}

void cwReflect::dsOpacity2_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsOpacity2_, &cSVGItem::EffOpacity2);
}

void cwReflect::StoreDefaults() {
    StoreBagIn(&cConfig::ReflectSettings);
}

void cwReflect::RestoreLayer() {
    // Asks for a redraw only; no value is put back here.
    RefreshItem();
}

} // namespace pv

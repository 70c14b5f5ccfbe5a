/*
 * Connects three spin boxes and a dash switch to the outline values of the current layer. The
 * number boxes share one path, from a row move through WriteRow to the setter named by a member
 * pointer, while the switch makes its own edit and also enables or disables the dash and gap
 * boxes. Init takes the copy first and then loads the controls under loading_, which the switch's
 * handler tests. IsSettingsChanged measures the live layer against that copy.
 */
#include "effects/cwLine.h"

#include "data/cConfig.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr EditorBox kLblWidth{10, 10, 90, 24}, kUpDnWidth{150, 10, 50, 24};
constexpr EditorBox kBtnDash{10, 50, 130, 30}, kUpDnDashValue1{150, 50, 50, 24},
    kUpDnDashValue2{210, 50, 50, 24};
constexpr double kOkLeft = 70, kOkTop = 90;
// One range serves width, dash and gap. It starts at 1, so none of the boxes offers a length of
// zero.
constexpr int32_t kValueMax = 100, kValueMin = 1;
constexpr int kSwitch = 2;
} // namespace

cwLine::cwLine(EditorContext ctx) : cwEffectEditor(std::move(ctx)) {
    AddLabel("lblWidth", WidgetLanguageText("LineWidth").Text, kLblWidth);
    // AddSpinBox hands the box back through its first argument and returns the data source. Both
    // are kept: Init searches the source, and EnableDashValues needs the dash and gap boxes.
    dsWidth_ = AddSpinBox(upDnWidth_, "UpDnWidth", kUpDnWidth, kValueMax, kValueMin,
                          [this](int i) { dsWidth_Move(i); });
    btnDash_ = W->Widgets().Add(New_w<cwButton>("cwButton"), "btnDash", kBtnDash.l, kBtnDash.t, kBtnDash.w,
                                kBtnDash.h);
    btnDash_->ButtonStyle(kSwitch);
    btnDash_->Caption(WidgetLanguageText("DashedLine").Text);
    // The click handler captures this, so the connection is held in conns_ together with the
    // editor.
    conns_.emplace_back(btnDash_->Click.Connect([this] { btnDash_Click(); }));
    dsDashValue1_ = AddSpinBox(upDnDashValue1_, "UpDnDashValue1", kUpDnDashValue1, kValueMax, kValueMin,
                               [this](int i) { dsDashValue1_Move(i); });
    dsDashValue2_ = AddSpinBox(upDnDashValue2_, "UpDnDashValue2", kUpDnDashValue2, kValueMax, kValueMin,
                               [this](int i) { dsDashValue2_Move(i); });
    AddOkCancel(kOkLeft, kOkTop);
}

void cwLine::Init() {
    if (!TakeCopy()) return;
    Loading loading(loading_);
    const cSVGItem& L = Layer();
    dsWidth_->Find(NearestKey(L.EffLineWidth()));
    // The switch shows 1 for dashed and 0 for solid. Should setting it raise Click, btnDash_Click
    // returns early because loading_ is set.
    btnDash_->Value(L.EffIsDash() ? 1 : 0);
    // Both lengths are loaded for a solid line too, so switching dashes on later shows the values
    // the layer already holds.
    dsDashValue1_->Find(NearestKey(L.EffDashValue1()));
    dsDashValue2_->Find(NearestKey(L.EffDashValue2()));
    EnableDashValues(L.EffIsDash());
}

bool cwLine::IsSettingsChanged() const {
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    // Compares values, not steps taken: a width moved from 5 to 7 and back to 5 counts as
    // unchanged.
    return L.EffLineWidth() != S.EffLineWidth() || L.EffDashValue1() != S.EffDashValue1() ||
           L.EffDashValue2() != S.EffDashValue2() || L.EffIsDash() != S.EffIsDash();
}

void cwLine::EnableDashValues(bool dashed) {
    // Uses both boxes without a null test, so it may run only after the constructor has created
    // them.
    for (cwUpDown* box : {upDnDashValue1_.get(), upDnDashValue2_.get()}) {
        box->Widget().Enabled(dashed);
        box->Widget().Refresh();
    }
}

void cwLine::dsWidth_Move(int NewRowIdxZeroBased) {
    // The member pointer selects the layer property; the two dash handlers differ from this one
    // just in their source and property.
    WriteRow(NewRowIdxZeroBased, *dsWidth_, &cSVGItem::EffLineWidth);
}

void cwLine::dsDashValue1_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsDashValue1_, &cSVGItem::EffDashValue1);
}

void cwLine::dsDashValue2_Move(int NewRowIdxZeroBased) {
    WriteRow(NewRowIdxZeroBased, *dsDashValue2_, &cSVGItem::EffDashValue2);
}

void cwLine::btnDash_Click() {
    Trap(Source("btnDash_Click"), [&] {
        if (loading_) return;
        // Reads the state from the button, the same 1 or 0 that Init sets, so layer and switch
        // agree after the click.
        const bool dashed = btnDash_->Value() == 1;
        ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.EffIsDash(dashed); });
        // Follows the edit so that the refresh works with the new dash state.
        RefreshItem();
        EnableDashValues(dashed); // the dash and gap values stay as they are
    });
}

void cwLine::StoreDefaults() {
    // The member pointer names the place in the configuration, which keeps the line defaults apart
    // from those of the glow editor.
    StoreBagIn(&cConfig::LineSettings);
}

void cwLine::RestoreLayer() {
    Refresh();
}

} // namespace pv

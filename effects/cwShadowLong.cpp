/*
 * Edits the angle, opacity and background of a long-shadow layer. The dial is handled here, while
 * the two lists are created and filled through methods inherited from cwShadowEditor. Init takes
 * the copy first and sets the controls with the loading flag up; afterwards each dial change goes
 * through Design.Edit and a refresh.
 */
#include "effects/cwShadowLong.h"

#include "data/cConfig.h"
#include "effects/cwAngle.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/VbRules.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr EditorBox kLblAngle{10, 10, 50, 24}, kAngle{100, 10, 80, 80};
constexpr EditorBox kLblOpacity{10, 100, 80, 24}, kDropDnOpacity{100, 100, 80, 24};
constexpr EditorBox kLblBg{10, 140, 80, 24}, kVlstBg{100, 140, 200, 80};
constexpr double kOkLeft = 100, kOkTop = 235;
constexpr int32_t kAngleStep = 15;
} // namespace

cwShadowLong::cwShadowLong(EditorContext ctx) : cwShadowEditor(std::move(ctx)) {
    AddLabel("lblAngle", WidgetLanguageText("Angle").Text, kLblAngle);
    angle_ = W->Widgets().Add(std::make_shared<cwAngle>(), "Angle", kAngle.l, kAngle.t, kAngle.w, kAngle.h);
    angle_->GradSteps(kAngleStep); // after the dial has its size
    conns_.emplace_back(angle_->AngleChanged.Connect([this](int32_t v) { Angle_AngleChanged(v); }));
    AddLabel("lblOpacity", WidgetLanguageText("Transparency").Text, kLblOpacity);
    AddTransparencyList(kDropDnOpacity);
    AddLabel("lblBg", WidgetLanguageText("Background").Text, kLblBg);
    AddBackgroundList(kVlstBg);
    AddOkCancel(kOkLeft, kOkTop);
}

void cwShadowLong::Init() {
    if (!TakeCopy()) return;
    Loading loading(loading_);
    ShowBackground();
    cSVGItem& L = Layer();
    // The dial takes whole degrees. CLng follows the Visual Basic rule and rounds halves to the
    // even number, so 30.5 becomes 30 and 31.5 becomes 32.
    angle_->Angle(CLng(L.LSAngle()));
    angle_->Radial(false); // settles the handle on a step point
    SelectOpacityRow(L.Opacity());
}

bool cwShadowLong::IsSettingsChanged() const {
    // Saved is read only when a copy exists; without one the layer counts as unchanged.
    if (!HasCopy()) return false;
    const cSVGItem &L = Layer(), &S = Saved();
    return L.EffBGKey() != S.EffBGKey() || L.LSGradient() != S.LSGradient() || L.Opacity() != S.Opacity() ||
           L.LSAngle() != S.LSAngle();
}

void cwShadowLong::Angle_AngleChanged(int32_t Value) {
    // Keeps an angle between two steps intact on opening: a layer at 40 degrees is not rewritten
    // because the handle settles on a multiple of 15.
    if (loading_) return;
    ctx_.Design.Edit(Layer(), [&](cSVGItem& l) { l.LSAngle(Value); });
    RefreshItem();
}

void cwShadowLong::StoreDefaults() {
    StoreBagIn(&cConfig::LSSettings);
}

void cwShadowLong::RestoreLayer() {
    // Redraws only; the values are not touched here.
    RefreshItem();
}

} // namespace pv

/*
 * Turns dial movements into AngleChanged events and leaves the turning of the layer to the
 * listener. Init has to run first: it keeps the angle that Cancel sends out later, and its loading
 * flag holds back what the dial reports while it is being set.
 */
#include "effects/cwRotation.h"

#include "effects/cwAngle.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"

namespace pv {

namespace {
constexpr EditorBox kAngle{10, 10, 200, 200};
constexpr double kOkLeft = 45, kOkTop = 230;
constexpr int32_t kDialFontSize = 14;
constexpr int32_t kAngleStep = 5;
} // namespace

cwRotation::cwRotation(EditorContext ctx) : cwEditorBody(std::move(ctx)) {
    angle_ = W->Widgets().Add(std::make_shared<cwAngle>(), "Angle", kAngle.l, kAngle.t, kAngle.w, kAngle.h);
    angle_->FontSize(kDialFontSize);
    conns_.emplace_back(angle_->AngleChanged.Connect([this](int32_t v) { Angle_AngleChanged(v); }));
    AddOkCancel(kOkLeft, kOkTop);
}

void cwRotation::Init() {
    if (!TakeCopy()) return;
    // Kept as the layer has it, not as the dial shows it: for a layer at 47 degrees the handle
    // settles on a 5-degree step, yet Cancel sends 47.
    openingAngle_ = ctx_.CurrentLayer->Angle();
    Loading loading(loading_);
    angle_->GradSteps(kAngleStep);
    angle_->Angle(openingAngle_);
    angle_->Radial(false); // the handle settles on the step of that angle
}

void cwRotation::Angle_AngleChanged(int32_t Value) {
    if (loading_) return;
    AngleChanged.Raise(Value);
}

void cwRotation::btnOk_Click() {
    Trap(Source("btnOk_Click"), [&] { CloseDialog(); });
}

void cwRotation::btnCancel_Click() {
    Trap(Source("btnCancel_Click"), [&] {
        // Listeners hear the opening angle first; the copy put back afterwards has the last word
        // on the layer.
        AngleChanged.Raise(openingAngle_);
        PutBackLayer();
        CloseDialog();
    });
}

void cwRotation::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        if (KeyCode != vk::Escape) return;
        KeyCode = 0; // taken: the cancel button is not pressed a second time
        btnCancel_Click();
    });
}

} // namespace pv

#pragma once
// The rotation editor: the current layer's rotation on an angle dial in 5-degree steps. It changes
// nothing itself: every angle the dial settles on goes out through AngleChanged, and Cancel passes
// out the angle the layer had when the editor opened.
#include <cstdint>
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwAngle;

class cwRotation : public cwEditorBody {
  public:
    static constexpr const char* CaptionKey = "Rotation";
    static constexpr double DialogWidth = 225, DialogHeight = 280;

    explicit cwRotation(EditorContext ctx);
    std::string TypeName() const override { return "cwRotation"; }

    // Puts the dial on the current layer's angle; reports nothing.
    void Init();
    // The new angle in degrees.
    Event<int32_t> AngleChanged;

    void Angle_AngleChanged(int32_t Value);
    void btnOk_Click() override;
    // Passes out the opening angle, then closes.
    void btnCancel_Click() override;
    // Escape cancels.
    void W_KeyDown(int& KeyCode, int& Shift) override;

    cwAngle& Angle() const { return *angle_; }
    int32_t OpeningAngle() const { return openingAngle_; }

  private:
    std::shared_ptr<cwAngle> angle_;
    int32_t openingAngle_ = 0;
};

} // namespace pv

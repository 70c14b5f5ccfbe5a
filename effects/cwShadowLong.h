#pragma once
// The long-shadow editor: the shadow's direction on an angle dial, its opacity and the background
// layer to whose shape it is clipped, written into the current (long-shadow) layer as they change.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwAngle;

class cwShadowLong : public cwShadowEditor {
  public:
    // How the design view shows it: caption text key and size in widget units.
    static constexpr const char* CaptionKey = "ShadowLong";
    static constexpr double DialogWidth = 320, DialogHeight = 280;

    explicit cwShadowLong(EditorContext ctx);
    std::string TypeName() const override { return "cwShadowLong"; }

    void Init() override;
    // LSAngle, LSGradient, Opacity or EffBGKey differ from the copy.
    bool IsSettingsChanged() const override;
    void StoreDefaults() override;
    void RestoreLayer() override;

    void Angle_AngleChanged(int32_t Value);

    cwAngle& Angle() const { return *angle_; }

  private:
    std::shared_ptr<cwAngle> angle_;
};

} // namespace pv

#pragma once
// The wall-shadow editor: offsets, blur, opacity and the background layer of the current
// (wall-shadow) layer, written into it as they change.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwWallShadow : public cwShadowEditor {
  public:
    static constexpr const char* CaptionKey = "WallShadow";
    static constexpr double DialogWidth = 330, DialogHeight = 235;

    explicit cwWallShadow(EditorContext ctx);
    std::string TypeName() const override { return "cwWallShadow"; }

    void Init() override;
    // EffBGKey, EffOffsetX, EffOffsetY, EffBlur or Opacity differ from the copy.
    bool IsSettingsChanged() const override;
    void StoreDefaults() override;
    void RestoreLayer() override;

    void dsX_Move(int NewRowIdxZeroBased);
    void dsY_Move(int NewRowIdxZeroBased);
    void dsBlur_Move(int NewRowIdxZeroBased);

    cwUpDown& UpDnX() const { return *upDnX_; }
    cwUpDown& UpDnY() const { return *upDnY_; }
    cwUpDown& UpDnBlur() const { return *upDnBlur_; }

  private:
    std::shared_ptr<cwUpDown> upDnX_, upDnY_, upDnBlur_;
    std::shared_ptr<DataSource> dsX_, dsY_, dsBlur_;
};

} // namespace pv

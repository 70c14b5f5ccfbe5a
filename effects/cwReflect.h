#pragma once
// The mirroring editor: the gap between a mirroring layer's symbol and its mirror image, the image's
// height and the opacity at the start and end of its fade, written into the current layer live.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwReflect : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "Mirroring";
    static constexpr double DialogWidth = 250, DialogHeight = 180;

    explicit cwReflect(EditorContext ctx);
    std::string TypeName() const override { return "cwReflect"; }

    // Shows the layer's values; opening writes nothing into the layer.
    void Init() override;
    // EffOffsetY, EffHeightPerc, EffOpacity1 or EffOpacity2 differ from the copy.
    bool IsSettingsChanged() const override;
    void StoreDefaults() override;
    void RestoreLayer() override;

    void dsOffset_Move(int NewRowIdxZeroBased);
    void dsHeight_Move(int NewRowIdxZeroBased);
    void dsOpacity1_Move(int NewRowIdxZeroBased);
    void dsOpacity2_Move(int NewRowIdxZeroBased);

    cwUpDown& UpDnOffset() const { return *upDnOffset_; }
    cwUpDown& UpDnHeight() const { return *upDnHeight_; }
    cwUpDown& UpDnOpacity1() const { return *upDnOpacity1_; }
    cwUpDown& UpDnOpacity2() const { return *upDnOpacity2_; }

  private:
    std::shared_ptr<cwUpDown> upDnOffset_, upDnHeight_, upDnOpacity1_, upDnOpacity2_;
    std::shared_ptr<DataSource> dsOffset_, dsHeight_, dsOpacity1_, dsOpacity2_;
};

} // namespace pv

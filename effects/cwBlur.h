#pragma once
// The blur editor: the blur radius and the opacity of the current layer itself. Both apply when the
// layer is drawn, so a change only asks for a redraw.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwBlur : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "Blur";
    static constexpr double DialogWidth = 170, DialogHeight = 110;

    explicit cwBlur(EditorContext ctx);
    std::string TypeName() const override { return "cwBlur"; }

    // A layer without blur gets 2 at once (the copy keeps 0), so that opening shows the effect.
    void Init() override;
    // EffBlur or Opacity differ from the copy.
    bool IsSettingsChanged() const override;
    void StoreDefaults() override;
    // Puts back EffBlur and Opacity only.
    void RestoreLayer() override;

    void dsBlur_Move(int NewRowIdxZeroBased);

    cwUpDown& UpDnBlur() const { return *upDnBlur_; }

  protected:
    // Blur and opacity need no new picture: only the redraw.
    void RefreshItem() override { Changed.Raise(); }

  private:
    std::shared_ptr<cwUpDown> upDnBlur_;
    std::shared_ptr<DataSource> dsBlur_;
};

} // namespace pv

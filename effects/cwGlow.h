#pragma once
// The glow editor: blur, opacity and colour of the current (glow) layer, rebuilt live. The colour
// is picked in the colour selection panel, shown as a second modal dialog.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwGlow : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "Glow";
    static constexpr double DialogWidth = 170, DialogHeight = 150;

    explicit cwGlow(EditorContext ctx);
    ~cwGlow() override;
    std::string TypeName() const override { return "cwGlow"; }

    void Init() override;
    // Opacity, EffBlur or the colour differ from the copy.
    bool IsSettingsChanged() const override;
    // Also keeps the colour as EffGlowColor, which the stored default carries.
    void StoreDefaults() override;
    // Puts back EffBlur, Opacity and the colour.
    void RestoreLayer() override;

    void dsBlur_Move(int NewRowIdxZeroBased);
    void btnColor_Click();
    // Opens the colour panel at the colour button; returns when it has closed.
    void ShowColorSelection();
    void ColorSelection_ColorChanged(int32_t Color);

    cwUpDown& UpDnBlur() const { return *upDnBlur_; }
    cwButton& ColorButton() const { return *btnColor_; }

  private:
    std::shared_ptr<cwUpDown> upDnBlur_;
    std::shared_ptr<DataSource> dsBlur_;
    std::shared_ptr<cwButton> btnColor_;
};

} // namespace pv

#pragma once
// The outline editor: width of the current layer's outline and whether it is dashed, with dash and
// gap length, written into the layer live. Switching the outline on and off is the design view's.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwLine : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "OutLine";
    static constexpr double DialogWidth = 270, DialogHeight = 140;

    explicit cwLine(EditorContext ctx);
    std::string TypeName() const override { return "cwLine"; }

    void Init() override;
    // EffLineWidth, EffIsDash, EffDashValue1 or EffDashValue2 differ from the copy.
    bool IsSettingsChanged() const override;
    void StoreDefaults() override;
    // Puts the whole bag back and raises Changed; the design view rebuilds the layer.
    void RestoreLayer() override;
    // Raises Changed.
    void Refresh() { Changed.Raise(); }

    void dsWidth_Move(int NewRowIdxZeroBased);
    void dsDashValue1_Move(int NewRowIdxZeroBased);
    void dsDashValue2_Move(int NewRowIdxZeroBased);
    void btnDash_Click();

    cwUpDown& UpDnWidth() const { return *upDnWidth_; }
    cwUpDown& UpDnDashValue1() const { return *upDnDashValue1_; }
    cwUpDown& UpDnDashValue2() const { return *upDnDashValue2_; }
    cwButton& DashButton() const { return *btnDash_; }

  private:
    // The dash and gap boxes count only for a dashed line.
    void EnableDashValues(bool dashed);

    std::shared_ptr<cwUpDown> upDnWidth_, upDnDashValue1_, upDnDashValue2_;
    std::shared_ptr<DataSource> dsWidth_, dsDashValue1_, dsDashValue2_;
    std::shared_ptr<cwButton> btnDash_;
};

} // namespace pv

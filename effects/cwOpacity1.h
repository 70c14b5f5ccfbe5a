#pragma once
// The opacity panel of the design view's right-hand column: two option buttons choose the scope (the
// current layer, or one opacity for the whole design) and a spin box with a digits box sets the value,
// 0 to 100 percent. It changes nothing itself: the design view applies what its events report and
// writes the panel's Opacity and OptionLayer, which raise nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "effects/cwOpacityBox.h"

namespace pv {

class cwButton;
class cwLabel;

class cwOpacity1 : public cwOpacityBox {
  public:
    // Scopes.
    static constexpr int32_t CurrentLayer = 0, AllLayers = 1;

    cwOpacity1();
    std::string TypeName() const override { return "cwOpacity1"; }

    // The number in the box, to the nearest whole number; the let shows a value without events.
    int32_t Opacity() const;
    void Opacity(int32_t value);
    // The scope; the let selects its option button without events.
    int32_t OptionLayer() const { return optionLayer_; }
    void OptionLayer(int32_t value);

    // The spin box moved to a new row: the scope and the value.
    Event<int32_t, int32_t> Changed;
    // The user chose the other scope.
    Event<int32_t> LayerChanged;
    void W_AddedToHierarchy() override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void optAllLayers_Click();
    void optCurrLayer_Click();
    void txtOpacity_Change() override;
    void dsOpacity_Move(int NewRowIdxZeroBased) override;
    void UpDnOpacity_MouseUp() override;

    cwButton* OptCurrLayer() const { return optCurrLayer_.get(); }
    cwButton* OptAllLayers() const { return optAllLayers_.get(); }

  private:
    void SelectOption();

    int32_t optionLayer_ = CurrentLayer;
    std::shared_ptr<cwButton> optCurrLayer_, optAllLayers_;
    std::shared_ptr<cwLabel> lblOpacity_;
};

} // namespace pv

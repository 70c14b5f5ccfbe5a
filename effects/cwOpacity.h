#pragma once
// The opacity popup: a spin box with a digits box that sets one layer's Opacity, 0 to 100 percent,
// written into the layer at once through the design that holds it. Changed asks for a redraw,
// AddHistory for an undo snapshot; there is no Ok or Cancel.
#include <cstdint>
#include <memory>
#include <string>

#include "effects/cwOpacityBox.h"

namespace pv {

class cDesign;
class cSVGItem;

class cwOpacity : public cwOpacityBox {
  public:
    // How the design view shows it in the popup, in widget units.
    static constexpr double PopupWidth = 60, PopupHeight = 24;

    explicit cwOpacity(cDesign& design);
    std::string TypeName() const override { return "cwOpacity"; }

    // Binds the layer and shows its opacity (rounded); raises nothing and leaves the layer as it is.
    void SvgItem(std::shared_ptr<cSVGItem> layer);
    // The bound layer's Opacity was set to a new row of the spin box.
    Event<> Changed;
    void W_AddedToHierarchy() override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;
    // Escape closes the popup; the value stays.
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void txtOpacity_Change() override;
    void txtOpacity_Click();
    void dsOpacity_Move(int NewRowIdxZeroBased) override;
    void UpDnOpacity_MouseUp() override;

    // The bound layer's opacity when it was bound, as a whole number.
    int32_t OpacityAtBinding() const { return opacityAtBinding_; }

  private:
    cDesign& design_;
    std::shared_ptr<cSVGItem> layer_;
    int32_t opacityAtBinding_ = 0;
};

} // namespace pv

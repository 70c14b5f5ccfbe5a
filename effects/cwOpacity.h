#pragma once
// The opacity popup: a spin box with a digits box that sets one layer's Opacity, 0 to 100 percent,
// written into the layer at once. Changed asks for a redraw, AddHistory for an undo snapshot; there
// is no Ok or Cancel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cSVGItem;
class cwTextBox;
class cwUpDown;
class DataSource;

class cwOpacity : public WidgetOwner {
  public:
    // How the design view shows it in the popup, in widget units.
    static constexpr double PopupWidth = 60, PopupHeight = 24;

    cwOpacity();
    ~cwOpacity() override;
    std::string TypeName() const override { return "cwOpacity"; }

    // Binds the layer and shows its opacity; raises nothing.
    void SvgItem(std::shared_ptr<cSVGItem> layer);
    // The bound layer's Opacity was set to a new row of the spin box.
    Event<> Changed;
    // The design view should store an undo snapshot now.
    Event<> AddHistory;

    void W_AddedToHierarchy() override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    // Escape closes the popup; the value stays.
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void txtOpacity_Change();
    void txtOpacity_Click();
    void dsOpacity_Move(int NewRowIdxZeroBased);
    void UpDnOpacity_MouseUp();

    cwUpDown& UpDnOpacity() const { return *upDnOpacity_; }
    cwTextBox& TxtOpacity() const { return *txtOpacity_; }
    // The bound layer's opacity when it was bound, as a whole number.
    int32_t OpacityAtBinding() const { return opacityAtBinding_; }

  private:
    std::shared_ptr<cSVGItem> layer_;
    int32_t opacityAtBinding_ = 0;
    bool loading_ = false, wheelMark_ = false;
    std::shared_ptr<cwUpDown> upDnOpacity_;
    std::shared_ptr<cwTextBox> txtOpacity_;
    std::shared_ptr<DataSource> dsOpacity_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv

#pragma once
// A status line. Added at 0, 0, 0, 0 it docks itself: it fills a parent that is hardly higher than the
// bar, otherwise it takes a strip at the parent's bottom, and follows the parent's size.
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwStatusBar : public WidgetOwner {
  public:
    cwStatusBar();
    std::string TypeName() const override { return "cwStatusBar"; }

    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v);
    // Height of the docked strip in widget units.
    double BarHeight() const { return barHeight_; }
    void BarHeight(double v);
    bool Docked() const { return docked_; }
    void Docked(bool v);

    // Raised after the bar's font is selected and before the caption is drawn: the owner may select
    // another font and colour, or draw on the bar.
    Event<DrawingContext&, double, double> OwnerDrawOnTop;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_ContainerResize() override;

  private:
    void Dock();
    std::string caption_;
    double barHeight_ = 22;
    bool docked_ = false;
};

} // namespace pv

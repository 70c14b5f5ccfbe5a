#pragma once
// A strip of toolbar buttons in one row (or one column). Owners add the bar to its parent first, then
// its buttons, and learn of clicks through the bar's events; a button is told by its widget's key.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"
#include "widgets/cwToolBarItem.h"

namespace pv {

class cwToolBar : public WidgetOwner {
public:
    cwToolBar();
    std::string TypeName() const override { return "cwToolBar"; }

    bool AllowGripperDrawing = true;

    // Adds a button after the bar's last child; sizes come from the bar's size as noted when it was
    // added to the widget tree (or last painted).
    std::shared_ptr<cwToolBarItem> AddItem(const std::string& Key, const std::string& ImageKey = "",
                                           const std::string& Caption = "", int32_t ArrowType = 0,
                                           const std::string& ToolTip = "", bool Enabled = true,
                                           bool IsCheckable = false);
    bool Vertical() const { return vertical_; }
    void Vertical(bool v) { vertical_ = v; }

    Event<std::shared_ptr<cwToolBarItem>> Click;
    Event<std::shared_ptr<cwToolBarItem>> ArrowClick;
    Event<std::shared_ptr<cwToolBarItem>> ShowToolTp;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_AddedToHierarchy() override;
    void W_ContainerResize() override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    bool vertical_ = false;
    double width_ = 0, height_ = 0, alpha_ = 1;
};

} // namespace pv

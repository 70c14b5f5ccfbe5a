#pragma once
// A modal background: a nearly transparent cover with a soft shadow under one hosted widget.
#include <memory>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwModalBg : public WidgetOwner {
public:
    std::string TypeName() const override { return "cwModalBg"; }
    // Hosts the widget at (X + 5, Y + 7) with its size, each rounded to a whole number.
    void LoadToolWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, double X, double Y, double Width,
                        double Height);
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject*) override;

private:
    double L_ = 0, T_ = 0, W_ = 0, H_ = 0;
};

} // namespace pv

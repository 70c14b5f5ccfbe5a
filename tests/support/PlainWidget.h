#pragma once
// A container widget for tests that paints its back colour over its whole rectangle.
#include <string>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/WidgetCore.h"

namespace pvtest {

struct Plain : pv::WidgetOwner {
    std::string TypeName() const override { return "Plain"; }
    void W_Paint(pv::DrawingContext& cc, double, double, double dx, double dy, pv::DispatchObject*) override {
        cc.Rectangle(0, 0, dx, dy);
        cc.SetSourceColour(W->BackColor(), 1.0);
        cc.Fill();
    }
};

} // namespace pvtest

/*
 * Keeps just the caption as its own state; colours, font and focus come from the widget core W,
 * which W_Paint reads at each paint.
 */
#pragma once
// A captioned group frame.
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwFrame : public WidgetOwner {
  public:
    cwFrame();
    std::string TypeName() const override { return "cwFrame"; }

    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v);

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;

  private:
    std::string caption_;
};

} // namespace pv

#pragma once
// Shows an image: a surface of its own or the image-list entry of the widget's ImageKey.
#include <memory>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class DrawingSurface;

class cwImage : public WidgetOwner {
  public:
    cwImage();
    std::string TypeName() const override { return "cwImage"; }

    const std::string& ImageKey() const { return W->ImageKey(); }
    void ImageKey(const std::string& v) { W->ImageKey(v); }
    // Takes precedence over ImageKey while set.
    std::shared_ptr<DrawingSurface> Surface() const { return surface_; }
    void Surface(std::shared_ptr<DrawingSurface> s);
    // Stretched into the whole widget; otherwise centred at its own size (shrunk to fit, proportions kept).
    bool Stretch() const { return stretch_; }
    void Stretch(bool v);
    // The user may drag the image within its parent.
    bool Moveable() const { return W->DragMovable(); }
    void Moveable(bool v) { W->DragMovable(v); }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;

  private:
    std::shared_ptr<DrawingSurface> surface_;
    bool stretch_ = false;
};

} // namespace pv

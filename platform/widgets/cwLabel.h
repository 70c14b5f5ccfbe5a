#pragma once
// A caption; also used as a container for other widgets. Transparent unless a back colour is set.
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwLabel : public WidgetOwner {
  public:
    cwLabel();
    std::string TypeName() const override { return "cwLabel"; }

    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v);
    // 0 left, 1 right, 2 centred.
    int Alignment() const { return alignment_; }
    void Alignment(int v);
    bool WordWrap() const { return wordWrap_; }
    void WordWrap(bool v);
    // Vertically centred (default) or at the top.
    bool VCenter() const { return vCenter_; }
    void VCenter(bool v);
    // A frame in the border colour.
    bool Border() const { return border_; }
    void Border(bool v);
    double InnerMargin() const { return margin_; }
    void InnerMargin(double v);

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;

  private:
    std::string caption_;
    int alignment_ = 0;
    bool wordWrap_ = false, vCenter_ = true, border_ = false;
    double margin_ = 2;
};

} // namespace pv

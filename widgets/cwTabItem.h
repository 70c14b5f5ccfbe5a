#pragma once
// One tab of a tab bar: a caption, a light wash under the mouse and an underline when selected. Its
// click reaches the form as the bubbling event "W_Click".
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwTabItem : public WidgetOwner {
public:
    cwTabItem();
    std::string TypeName() const override { return "cwTabItem"; }

    // Stores the caption; returns the tab width (caption width in the tab's font + 10, rounded).
    int SetCaption(const std::string& Caption);
    const std::string& Caption() const { return caption_; }
    bool Selected = false;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore*) override;
    void W_MouseLeave(WidgetCore*) override;

private:
    std::string caption_;
};

} // namespace pv

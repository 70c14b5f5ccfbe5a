#pragma once
// One button of a toolbar: an image and/or caption, an optional drop-arrow zone at its right end, an
// optional two-state (checkable) mode; a caption "-" makes it a separator. Its click is raised from a
// short one-shot timer, never inside the mouse handling.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class PlatformTimer;

class cwToolBarItem : public WidgetOwner {
public:
    cwToolBarItem();
    ~cwToolBarItem() override;
    std::string TypeName() const override { return "cwToolBarItem"; }

    std::string Caption;      // "-" makes a separator
    bool IsCheckable = false; // a click inverts Checked
    // 0 none; other values draw a drop arrow; positive values also make the rightmost 16 units an
    // arrow zone that raises ArrowClick. 1 points right and turns down while the pointer is over it.
    int32_t ArrowType = 0;

    bool Checked() const { return checked_; }
    void Checked(bool v);

    // Gesture state, for the owners' tests of the looks.
    bool Pressed() const { return pressed_; }
    bool ArrowHot() const { return arrowHot_; }

    Event<> Click;
    Event<> ArrowClick;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

private:
    void StartDecoupleTimer();
    void tmrDecouple_Timer();
    void DrawItem(DrawingContext& CC);
    void DrawGripper(DrawingContext& CC, double x, double y, double w, double h);
    double PaintWidth() const;
    double PaintH() const;

    bool checked_ = false;
    bool pressed_ = false, outside_ = false, arrowHot_ = false;
    bool painted_ = false;
    double w_ = 0, h_ = 0, alpha_ = 1;
    std::shared_ptr<PlatformTimer> tmrDecouple_;
    ScopedConnection decoupleConn_;
};

} // namespace pv

#pragma once
// A push button, check box or switch, latch button or option button.
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton : public WidgetOwner {
  public:
    cwButton();
    std::string TypeName() const override { return "cwButton"; }

    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v);
    const std::string& ImageKey() const { return W->ImageKey(); }
    void ImageKey(const std::string& v) { W->ImageKey(v); }
    // Side of the image in widget units.
    int ImageSize() const { return imageSize_; }
    void ImageSize(int v);
    // 3: the image centred at ImageSize; other values: the image fitted into ImageSize as well.
    int ImageKeyRenderBehaviour() const { return W->ImageKeyRenderBehaviour(); }
    void ImageKeyRenderBehaviour(int v);
    // 0 and 1 push button, 2 check box (a switch without caption and image), 3 latch (stays pressed while
    // Value is on), 4 option button (one of the option buttons of a parent is on).
    int ButtonStyle() const { return style_; }
    void ButtonStyle(int v);
    // 0 or 1. Setting an option button on from code switches its siblings off and raises Click; the other
    // styles raise nothing when set from code.
    int Value() const { return value_; }
    void Value(int v);
    // Default button reacts to Return, cancel button to Escape.
    bool Default() const { return W->IsDefaultButton(); }
    void Default(bool v) { W->IsDefaultButton(v); }
    bool Cancel() const { return W->IsCancelButton(); }
    void Cancel(bool v) { W->IsCancelButton(v); }

    Event<> Click;
    // Raised before the up state (not pressed, not on) is painted; a handler that sets Cancel paints the
    // button itself and the button draws nothing.
    Event<DrawingContext&, double, double, double, double, bool&> OwnerDrawUpState;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_Click() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseEnter(WidgetCore*) override { W->Refresh(); }
    void W_MouseLeave(WidgetCore*) override { W->Refresh(); }
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_GotFocus() override { W->Refresh(); }
    void W_LostFocus() override { W->Refresh(); }

  private:
    void UserClick();
    void SwitchOn();
    // Focused, and the focus came by the keyboard.
    bool ShowsFocus() const;
    void DrawContent(DrawingContext& CC, double x, double y, double dx, double dy, int hAlign, bool down);
    std::string caption_;
    int imageSize_ = 16;
    int style_ = 0;
    int value_ = 0;
};

} // namespace pv

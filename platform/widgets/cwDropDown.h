#pragma once
// A closed field with a button that opens a popup window under it. The owner supplies the widget the
// popup shows (PopupWidgetRequest); Return and Escape in the popup go to the owner; a click outside
// closes the popup.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FormWindow;

class cwDropDown : public WidgetOwner {
  public:
    // The field's button; Value is True while the popup is open.
    class ButtonState {
      public:
        bool Value() const { return open_; }

      private:
        friend class cwDropDown;
        bool open_ = false;
    };

    cwDropDown();
    ~cwDropDown() override;
    std::string TypeName() const override { return "cwDropDown"; }

    const std::string& Text() const { return text_; }
    void Text(const std::string& v);
    const ButtonState& Button() const { return button_; }
    // The popup window while it is open, else nullptr.
    std::shared_ptr<FormWindow> Popup() const { return popup_; }
    // Asks for the popup widget and opens the popup (nothing when no widget is supplied).
    void OpenPopup();
    void ClosePopup();

    // WidgetInstance: the widget to show (set by the handler); WidthPxl, HeightPxl: the popup's size in
    // pixels as proposed (the field's width, 200 units high), which the handler may change.
    Event<std::shared_ptr<WidgetOwner>&, double&, double&> PopupWidgetRequest;
    // Raised for Return and Escape while the popup is open; DestroyPopup comes True and closes the popup.
    Event<bool&> PopupReturnKeyPressed;
    Event<bool&> PopupEscapeKeyPressed;
    // Raised once the popup has closed, however it closed (Return, Escape, a click, another window).
    Event<> PopupClosed;
    // The field's own key and wheel input, for the owner.
    Event<int&, int&> KeyDown;
    Event<int, int, int, double, double> MouseWheel;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_MouseEnter(WidgetCore*) override { W->Refresh(); }
    void W_MouseLeave(WidgetCore*) override { W->Refresh(); }

  private:
    void PopupKey(int& KeyCode);
    void PopupDeactivated();
    bool PointerOverField() const;
    std::string text_;
    ButtonState button_;
    std::shared_ptr<FormWindow> popup_;
    std::vector<EventConnection> popupConns_;
    bool swallowNextDown_ = false;
};

} // namespace pv

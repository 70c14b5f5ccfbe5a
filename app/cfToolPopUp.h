#pragma once
// A borderless modeless window that shows one widget next to the control that opened it and tells its
// owner about mouse presses outside it. The window lives until Unload; closing it only hides it.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace pv {

class FormWindow;
class PlatformTimer;
class WidgetOwner;

class cfToolPopUp {
public:
    cfToolPopUp() = default;
    ~cfToolPopUp();
    cfToolPopUp(const cfToolPopUp&) = delete;
    cfToolPopUp& operator=(const cfToolPopUp&) = delete;

    // nullptr before the first ShowWidget and after Unload.
    std::shared_ptr<FormWindow> Form;

    void Hide();
    // X, Y: screen pixels of the top-left corner; Width, Height: the widget's size in units.
    void ShowWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, double X, double Y, double Width, double Height,
                    bool WithoutMainForm = false);
    const std::string& WidgetTypeName() const { return typeName_; }
    void Visible(bool v);
    void Unload();

    Event<> MouseClickOutside;

    // The outside-click test (every 20 ms while the window exists).
    void tmrPopUp_Timer();
    const std::shared_ptr<PlatformTimer>& PopUpTimer() const { return tmrPopUp_; }

private:
    void Form_KeyDown(int& KeyCode, int& Shift);
    void Form_KeyUp(int& KeyCode, int& Shift);
    void Form_Load();
    void Form_QueryUnload(bool& Cancel, int UnloadMode);
    void Form_MouseDown(int Button, int Shift, double X, double Y);

    std::shared_ptr<PlatformTimer> tmrPopUp_;
    ScopedConnection timerConn_;
    std::vector<ScopedConnection> formConns_;
    bool pressGuard_ = false;
    std::string typeName_;
};

} // namespace pv

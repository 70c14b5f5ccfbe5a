#pragma once
// A dialog at work while the window's loop runs: its window paints but takes no input, and the main window
// shows the wait pointer; both come back however the work ends.
#include <memory>

namespace pv {

class AppContext;
class FormWindow;
class WidgetCore;

class DialogBusy {
public:
    DialogBusy(AppContext& app, WidgetCore& dialog);
    ~DialogBusy();
    DialogBusy(const DialogBusy&) = delete;
    DialogBusy& operator=(const DialogBusy&) = delete;

private:
    AppContext& app_;
    std::shared_ptr<FormWindow> form_;
};

} // namespace pv

#pragma once
// The modal tool dialog: shows one widget in a window with a caption bar and returns when the widget
// hides or unloads that window.
#include <memory>
#include <string>
#include <vector>

namespace pv {

class FormWindow;
class WidgetOwner;

class cfToolDialog {
public:
    // The window of the innermost dialog open on this frame; nullptr while none is open.
    std::shared_ptr<FormWindow> Form;
    // Image-list key of a background picture for the following dialogs ("" none).
    std::string ImageKey;

    // X, Y: screen pixels of the window's top-left corner. Width, Height: the widget's size in widget
    // units (without the caption bar). Always modal; Modal is accepted for the callers' argument list.
    void ShowWidget(const std::shared_ptr<WidgetOwner>& ToolWidget, const std::string& Caption, double X, double Y,
                    double Width, double Height, int Modal = 0);

    void Form_KeyDown(int& KeyCode, int& Shift);
    void Form_KeyUp(int& KeyCode, int& Shift);
    // A ShowWidget call is running on this frame.
    bool Busy() const { return !open_.empty(); }

private:
    // Windows of nested calls on this frame: Form returns to the outer one when an inner call ends.
    std::vector<std::shared_ptr<FormWindow>> open_;
};

// The shared frame (created on first use); ReleaseToolDialog drops it unless a call is running on it.
cfToolDialog& ToolDialog();
bool HasToolDialog();
void ReleaseToolDialog();

} // namespace pv

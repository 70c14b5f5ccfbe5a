#pragma once
// What the template dialogs use of the program shell. The data store does not link the shell: the
// shell gives its implementation to every template dialog it creates, tests give doubles.
#include <memory>
#include <string>

namespace pv {

class WidgetOwner;

class TemplateDialogHost {
  public:
    virtual ~TemplateDialogHost() = default;

    // The program's message box: style 0 Ok, 4 Yes and No; result 1 Ok, 6 Yes, 7 No. A remember key
    // names the settings flag that silences the question (the silenced answer comes back at once).
    virtual int ShowMsgBox(const std::string& title, const std::string& message, int style,
                           const std::string& rememberKey) = 0;
    // Shows the widget modally in a tool dialog at a screen position, its size in widget units; returns
    // when the dialog has closed. Works from inside a dialog that is itself shown this way.
    virtual void ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption,
                                double x, double y, double width, double height) = 0;
    // The main window's outer rectangle on the screen.
    virtual void MainWindowRect(double& left, double& top, double& width, double& height) = 0;
    // The load dialog's last choice of keeping the user's base icons, for its next opening.
    virtual bool ReplaceTemplateIcons() = 0;
    virtual void ReplaceTemplateIcons(bool value) = 0;
};

} // namespace pv

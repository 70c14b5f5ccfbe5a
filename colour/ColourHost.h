#pragma once
// What the colour tools use of the program shell. The colour library does not link the shell: the
// shell gives its implementation to every colour widget it creates, tests give doubles.
#include <functional>
#include <memory>
#include <string>

namespace pv {

class cwButton;
class DrawingContext;
class SqliteConnection;
class WidgetOwner;

class ColourHost {
public:
    virtual ~ColourHost() = default;

    // The main database (tables ColorThemes and ColorPalette); nullptr while none is open.
    virtual std::shared_ptr<SqliteConnection> MainConnection() = 0;
    // The program's message box: 1 Ok, 6 Yes, 7 No. Style 0 Ok, 4 Yes and No. A remember key names the
    // settings flag that silences the question.
    virtual int ShowMsgBox(const std::string& title, const std::string& message, int style,
                           const std::string& rememberKey) = 0;
    // Paints an image button's up state (its image, dimmed when disabled, and the hover frame).
    virtual void ButtonDrawUpState(cwButton& button, DrawingContext& cc, double x, double y, double width,
                                   double height, bool& cancelBuiltIn) = 0;
    // Shows the widget modally in a tool dialog at a screen position, its size in widget units; returns
    // when the dialog has closed.
    virtual void ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x,
                                double y, double width, double height) = 0;
    // The main window's outer rectangle on the screen.
    virtual void MainWindowRect(double& left, double& top, double& width, double& height) = 0;
    // The user zoom of the program's windows and dialogs (cConfig.UserZoom).
    virtual double UserZoom() = 0;
    // A new colour-theme editor whose saves and deletions call themesChanged; nullptr while the
    // program has none.
    virtual std::shared_ptr<WidgetOwner> NewThemeEditor(std::function<void()> themesChanged) = 0;
};

} // namespace pv

/*
 * Hands colour widgets the shell's services by forwarding each call to the shell's own functions
 * and globals. ShellColourHost makes a new adapter at each call; the adapter has no fields, so any
 * two behave alike and what they return is looked up when asked. A theme editor opened through one
 * gets an adapter of its own, the design current at that moment and the caller's handler.
 */
#include "app/modColourHost.h"

#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "colour/ColourHost.h"
#include "colour/cwNewColors.h"
#include "platform/ui/FormWindow.h"

namespace pv {

namespace {

class ShellHost : public ColourHost {
public:
    std::shared_ptr<SqliteConnection> MainConnection() override { return Cnn(); }
    int ShowMsgBox(const std::string& title, const std::string& message, int style,
                   const std::string& rememberKey) override {
        // The pv:: is needed: inside the class the plain name finds this member first, which would
        // call itself without end. The same holds for UserZoom, MainWindowRect and
        // ButtonDrawUpState.
        return pv::ShowMsgBox(title, message, style, rememberKey);
    }
    void ButtonDrawUpState(cwButton& button, DrawingContext& cc, double x, double y, double width, double height,
                           bool& cancelBuiltIn) override {
        pv::ButtonDrawUpState(button, cc, x, y, width, height, cancelBuiltIn);
    }
    void ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x, double y,
                        double width, double height) override {
        ToolDialog().ShowWidget(body, caption, x, y, width, height, 1);
    }
    void MainWindowRect(double& left, double& top, double& width, double& height) override {
        pv::MainWindowRect(left, top, width, height);
    }
    double UserZoom() override { return pv::UserZoom(); }
    std::shared_ptr<WidgetOwner> NewThemeEditor(std::function<void()> themesChanged) override {
        auto editor = std::make_shared<cwNewColors>(ShellColourHost(), G().Design());
        // The handler lives as long as the editor, which its opener drops when the dialog closes.
        editor->ThemesChanged.Connect(std::move(themesChanged));
        return editor;
    }
};

} // namespace

std::shared_ptr<ColourHost> ShellColourHost() { return std::make_shared<ShellHost>(); }

} // namespace pv

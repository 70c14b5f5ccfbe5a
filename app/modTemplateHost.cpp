/*
 * Gives the template dialogs the shell's services through the TemplateDialogHost interface, so
 * they need not know the main window or the globals. The host keeps no state of its own: each call
 * goes straight on to the shell's functions or to G().
 */
#include "app/modTemplateHost.h"

#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/TemplateDialogHost.h"

namespace pv {

namespace {

class ShellHost : public TemplateDialogHost {
  public:
    int ShowMsgBox(const std::string& title, const std::string& message, int style,
                   const std::string& rememberKey) override {
        // Without pv:: the name would find this method itself and call it without end.
        return pv::ShowMsgBox(title, message, style, rememberKey);
    }
    void ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x,
                        double y, double width, double height) override {
        ToolDialog().ShowWidget(body, caption, x, y, width, height);
    }
    void MainWindowRect(double& left, double& top, double& width, double& height) override {
        pv::MainWindowRect(left, top, width, height);
    }
    bool ReplaceTemplateIcons() override { return G().ReplaceTemplateIcons; }
    // Written to the globals, so the choice is shared by all hosts.
    void ReplaceTemplateIcons(bool value) override { G().ReplaceTemplateIcons = value; }
};

} // namespace

std::shared_ptr<TemplateDialogHost> ShellTemplateHost() {
    return std::make_shared<ShellHost>();
}

} // namespace pv

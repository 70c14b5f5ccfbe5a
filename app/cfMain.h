#pragma once
// The main window: a borderless form view of the five views with the menu-bar form and title bar on
// top, the tab switch, the program's shortcuts and the list interactions that bubble up to it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwMenu;
class cwTitleBar;
class FormView;
class FormWindow;
class LayoutPanel;
class MenuItem;

class cfMain : public DispatchObject {
public:
    cfMain();
    ~cfMain() override;
    std::string TypeName() const override { return "cfMain"; }
    // The members the start-up script reaches by name (TitleBarVersion, View, Form, ...).
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    std::shared_ptr<FormView> View;
    std::shared_ptr<FormWindow> Form;
    std::shared_ptr<FormWindow> pnlMenuBar;
    std::shared_ptr<cwTitleBar> TitleBar;
    std::shared_ptr<MenuItem> MenuHelp;
    std::shared_ptr<cwMenu> MenuPopUp;

    void TitleBarVersion(const std::string& text);

    void Form_Load();
    void Form_ResizeWithDimensions(double NewWidth, double NewHeight);
    void Form_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                            EventParams& P);
    void Form_KeyDown(int& KeyCode, int& Shift);
    void Form_KeyUp(int& KeyCode, int& Shift);
    void Form_AccessKeyPress(int& KeyUnicode);
    void Form_QueryUnload(bool& Cancel, int UnloadMode);
    void Form_Unload(bool& Cancel);
    void pnlMenuBar_MouseDown(int Button, int Shift, double X, double Y);
    void pnlMenuBar_MouseMove(int Button, int Shift, double X, double Y);
    void pnlMenuBar_MouseUp(int Button, int Shift, double X, double Y);

    // The help menu's entry (filled by the menus' own code; empty until then).
    Event<const std::string&> MenuPopUp_Click;

private:
    void TabClick(WidgetOwner& tab);
    void ListEvent(DispatchObject& sender, const std::string& EventName, EventParams& P);
    std::string CurrentViewName() const;

    bool MenuBarDragArmed = false;
    // The window's inner size and zoom at each view's last layout, by view name.
    struct LaidOut {
        double width = 0, height = 0, zoom = 0;
        bool operator==(const LaidOut&) const = default;
    };
    std::map<std::string, LaidOut> laidOutAt_;
    std::vector<ScopedConnection> connections_;
    ScopedConnection menuConnection_;
};

// The main window object, created on first use.
cfMain& fMain();
// The main window's outer rectangle on the screen; zeros while there is none.
void MainWindowRect(double& left, double& top, double& width, double& height);
// The top-left corner (x, y in screen pixels) of a tool dialog of width x height units centred on the
// main window at the user zoom.
void CentredOnMainWindow(double width, double height, double& x, double& y);

} // namespace pv

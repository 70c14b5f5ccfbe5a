#pragma once
// What the main window asks of each view. The views of the other subsystems derive from AppView and
// are installed with SetViewFactory; until then a placeholder view stands in for each.
#include <functional>
#include <memory>
#include <string>

namespace pv {

class LayoutPanel;

// View numbers of the tab bar: 1 selection, 2 design, 3 export, 4 settings, 5 help.
enum ViewNumber { SelectView = 1, DesignView = 2, ExportView = 3, SettingsView = 4, HelpView = 5 };

class AppView {
public:
    virtual ~AppView() = default;
    virtual std::string ViewName() const = 0;
    // Adds the widgets of that panel (chosen by its name) to the panel's widgets.
    virtual void WidgetInit(LayoutPanel& PanelDef) = 0;
    // The window's inner size in pixels.
    virtual void HandleResize(double NewWidth, double NewHeight) = 0;
    virtual void SwitchToView() = 0;

    // Selection view.
    virtual void UpdateSelection(int /*flag*/) {}

    // Design view.
    virtual bool UndoEnabled() { return false; }
    virtual bool RedoEnabled() { return false; }
    virtual void SetHistory(int /*action*/) {}
    virtual void InsertLayer() {}
    // Index of the selected layer row, -1 when none.
    virtual int SelectedLayerRow() { return -1; }
    virtual void ShowToolWindow(const std::string& /*widgetKey*/) {}
    virtual void ShowSaveTemplate() {}
    virtual void OverlayMouseDownIndex(int /*row*/) {}
    virtual void vlstOverlaysMouseMoveFromBubble(float /*x*/, float /*y*/) {}
};

// The view of that number, created on first use (by the installed factory, else a placeholder).
AppView& View(int number);
bool ViewExists(int number);
// Name of the view of that number ("IconSelectView" ...), "" for other numbers; and the reverse (0).
std::string ViewNameOf(int number);
int ViewNumberOf(const std::string& name);
void SetViewFactory(int number, std::function<std::shared_ptr<AppView>()> factory);
// Drops the created views (tests).
void ResetViews();

// A view without content: it lays out its panels and shows itself.
class cvPlaceholderView : public AppView {
public:
    explicit cvPlaceholderView(int number) : number_(number) {}
    std::string ViewName() const override { return ViewNameOf(number_); }
    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;
    void SwitchToView() override;
    int SwitchCount = 0;

protected:
    void SetPanelSizes();
    int number_;
};

} // namespace pv

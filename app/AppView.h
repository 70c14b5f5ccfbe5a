#pragma once
// What the main window asks of its views, and the registry that creates each view once, with the
// design and the application context passed in. Until a view's own class is registered a placeholder
// stands in for it.
//
// A real view registers before the start-up (the program's main()):
//   app.Views().RegisterDesignView([](cDesign& design, AppContext& app) {
//       return std::make_shared<cvIconDesignView>(design, app);
//   });
//   app.Views().Register(ExportView, [](cDesign& design, AppContext& app) {
//       return std::make_shared<cvIconExportView>(design, app);
//   });
// The view keeps both references, connects to the design's events with ScopedConnection members and
// never calls another view: it changes the design (the others listen) or calls the main window.
#include <array>
#include <functional>
#include <memory>
#include <string>

namespace pv {

class AppContext;
class cDesign;
class LayoutPanel;

// View numbers of the tab bar: 1 selection, 2 design, 3 export, 4 settings, 5 help.
enum ViewNumber { SelectView = 1, DesignView = 2, ExportView = 3, SettingsView = 4, HelpView = 5 };

// The contract of every view with the main window.
class AppView {
public:
    virtual ~AppView() = default;
    // "IconSelectView", "IconDesignView", ... (ViewNameOf).
    virtual std::string ViewName() const = 0;
    // Adds the widgets of that panel (chosen by its name) to the panel's widgets.
    virtual void WidgetInit(LayoutPanel& PanelDef) = 0;
    // The window's inner size in pixels.
    virtual void HandleResize(double NewWidth, double NewHeight) = 0;
    // The view's tab was chosen: set the panel sizes, show the view, prepare it.
    virtual void SwitchToView() = 0;
    // Another view's tab was chosen while this view was shown: the view lets go of held input and open
    // popups, which would otherwise still count when it is shown again.
    virtual void LeaveView() {}
};

// What the main window and its title bar call on the design view besides. Undo and redo, the current
// layer, the layer count and the selection hand-over belong to the design (cDesign).
class AppDesignView : public AppView {
public:
    // Ctrl+V: a clone of the copied layer before the selected row, then a snapshot.
    virtual void InsertLayer() = 0;
    // The modal editor of a layer property by key ("Shapes", "Text", "ShadowLong", ...); any other key,
    // "" included, unloads the tool dialog's window.
    virtual void ShowToolWindow(const std::string& WidgetKey) = 0;
    // The save-as-template dialog, modal; a saved design is no longer marked as changed.
    virtual void ShowSaveTemplate() = 0;
    // The row of the element list or the layer list under the mouse at the last button press.
    virtual void OverlayMouseDownIndex(int Row) = 0;
    // A mouse move with the left button held over the element list: continues or starts a drag.
    virtual void vlstOverlaysMouseMoveFromBubble(float X, float Y) = 0;
};

// The five views of one run, each created on its first use and kept until the context goes.
class ViewRegistry {
public:
    template <class V>
    using Factory = std::function<std::shared_ptr<V>(cDesign& design, AppContext& app)>;

    explicit ViewRegistry(AppContext& app);
    ~ViewRegistry();
    ViewRegistry(const ViewRegistry&) = delete;
    ViewRegistry& operator=(const ViewRegistry&) = delete;

    // The view's own class replaces its placeholder (a view already created is dropped and the next use
    // creates the registered one). Register takes 1, 3, 4 and 5; the design view has its own contract.
    // An empty factory goes back to the placeholder.
    void Register(int number, Factory<AppView> factory);
    void RegisterDesignView(Factory<AppDesignView> factory);

    // The view of that number (9 for other numbers).
    AppView& View(int number);
    AppDesignView& Design();
    bool Exists(int number) const;
    // Drops the created views; the registrations stay.
    void Reset();

private:
    AppContext& app_;
    std::array<Factory<AppView>, 6> factories_;
    Factory<AppDesignView> designFactory_;
    std::array<std::shared_ptr<AppView>, 6> views_;
    std::shared_ptr<AppDesignView> design_;
};

// The context's view of that number, created on first use (G().Views()).
AppView& View(int number);
bool ViewExists(int number);
// Name of the view of that number ("IconSelectView" ...), "" for other numbers; and the reverse (0).
std::string ViewNameOf(int number);
int ViewNumberOf(const std::string& name);

// A view without content: it lays out its panels and shows itself; as the design view it does nothing
// more.
class cvPlaceholderView : public AppDesignView {
public:
    cvPlaceholderView(int number, AppContext& app) : number_(number), app_(app) {}
    std::string ViewName() const override { return ViewNameOf(number_); }
    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;
    void SwitchToView() override;
    void InsertLayer() override {}
    void ShowToolWindow(const std::string&) override {}
    void ShowSaveTemplate() override {}
    void OverlayMouseDownIndex(int) override {}
    void vlstOverlaysMouseMoveFromBubble(float, float) override {}
    int SwitchCount = 0;

protected:
    void SetPanelSizes();
    // Redraws the shown view's panels "pnlMain" and "pnlTabBar".
    void RefreshMainPanels();
    int number_;
    AppContext& app_;
};

} // namespace pv

/*
 * Creates the program's views on demand and keeps them by number until they are reset or
 * registered anew. A request returns the stored view, otherwise runs the registered factory, and
 * without one falls back on the built-in help view or on a placeholder that only sizes its panels
 * and shows itself. The design view has a second, more specific pointer beside its entry in the
 * common table, and the two are set and cleared together.
 */
#include "app/AppView.h"

#include "app/cfMain.h"
#include "app/cvIconHelpView.h"
#include "app/modGlobals.h"
#include "platform/core/VbError.h"
#include "platform/ui/FormView.h"

namespace pv {

std::string ViewNameOf(int number) {
    switch (number) {
    case SelectView: return "IconSelectView";
    case DesignView: return "IconDesignView";
    case ExportView: return "IconExportView";
    case SettingsView: return "IconSettingsView";
    case HelpView: return "IconHelpView";
    default: return "";
    }
}

int ViewNumberOf(const std::string& name) {
    // An empty name gives 0 as well, since the numbers 1 to 5 all have a name.
    for (int i = 1; i <= 5; ++i)
        if (ViewNameOf(i) == name) return i;
    return 0;
}

// ---------------------------------------------------------------- registry

ViewRegistry::ViewRegistry(AppContext& app) : app_(app) {}

ViewRegistry::~ViewRegistry() = default;

void ViewRegistry::Register(int number, Factory<AppView> factory) {
    if (number < 1 || number > 5) Raise(vberr::Subscript);
    if (number == DesignView) Raise(vberr::InvalidCall, "The design view registers with RegisterDesignView");
    // The arrays have six places so that the view number is the index itself; place 0 stays empty.
    factories_[size_t(number)] = std::move(factory);
    views_[size_t(number)].reset();
}

void ViewRegistry::RegisterDesignView(Factory<AppDesignView> factory) {
    designFactory_ = std::move(factory);
    design_.reset();
    views_[DesignView].reset();
}

AppDesignView& ViewRegistry::Design() {
    if (!design_) {
        cDesign& design = app_.Design();
        design_ = designFactory_ ? designFactory_(design, app_) : std::make_shared<cvPlaceholderView>(DesignView, app_);
        if (!design_) Raise(vberr::ObjectNotSet, "The design view factory made no view");
        // Entered in the common table too, because Exists looks only there; without this a created
        // design view would count as missing.
        views_[DesignView] = design_;
    }
    return *design_;
}

AppView& ViewRegistry::View(int number) {
    if (number < 1 || number > 5) Raise(vberr::Subscript);
    if (number == DesignView) return Design();
    auto& v = views_[size_t(number)];
    if (!v) {
        cDesign& design = app_.Design();
        // A std::function without a target tests false, so a number that was never registered, or
        // was registered with an empty factory, moves on to the built-in choices.
        if (auto& make = factories_[size_t(number)]) v = make(design, app_);
        else if (number == HelpView) v = std::make_shared<cvIconHelpView>(design, app_);
        else v = std::make_shared<cvPlaceholderView>(number, app_);
        if (!v) Raise(vberr::ObjectNotSet, "The view factory made no view");
    }
    return *v;
}

bool ViewRegistry::Exists(int number) const {
    return number >= 1 && number <= 5 && views_[size_t(number)] != nullptr;
}

void ViewRegistry::Reset() {
    design_.reset();
    for (auto& v : views_) v.reset();
}

AppView& View(int number) { return G().Views().View(number); }

bool ViewExists(int number) { return HasAppContext() && G().Views().Exists(number); }

// ---------------------------------------------------------------- placeholder

void cvPlaceholderView::WidgetInit(LayoutPanel&) {}

void cvPlaceholderView::HandleResize(double, double) {}

void cvPlaceholderView::SetPanelSizes() {
    auto& fMain = app_.fMain;
    if (!fMain || !fMain->View) return;
    auto view = fMain->View->View(ViewName());
    // Panel sizes are written for zoom 1 and scaled here: at zoom 1.5 the tab bar starts at 72 and
    // is 48 high. Outside the design view the panel below it starts one pixel early, at 79 instead
    // of 80 for zoom 1, and so overlaps the bar's last pixel row.
    const double z = UserZoom();
    auto set = [&](const char* panel, auto fn) {
        if (view->HasPanel(panel)) fn(*view->Panels(panel));
    };
    if (number_ == DesignView) {
        set("pnlLeft00", [&](LayoutPanel& p) { p.dx(10 * z); });
        set("pnlLeft", [&](LayoutPanel& p) { p.dx(190 * z); });
        set("pnlLeft01", [&](LayoutPanel& p) { p.dx(10 * z); });
        set("pnlLeft2", [&](LayoutPanel& p) { p.dx(240 * z); });
        set("pnlRight", [&](LayoutPanel& p) { p.dx(-225 * z), p.Y(48 * z); });
        set("pnlTabBar", [&](LayoutPanel& p) { p.Y(48 * z), p.dy(32 * z); });
        set("pnlMain", [&](LayoutPanel& p) { p.Y(48 * z); });
        set("pnlStatusBar", [&](LayoutPanel& p) { p.dy(-16 * z); });
        return;
    }
    set("pnlTabBar", [&](LayoutPanel& p) { p.Y(48 * z), p.dy(32 * z); });
    set(number_ == ExportView ? "pnlTop" : "pnlMain", [&](LayoutPanel& p) { p.Y((48 + 32) * z - 1); });
    set("pnlStatusBar", [&](LayoutPanel& p) { p.dy(-16 * z); });
}

void cvPlaceholderView::RefreshMainPanels() {
    auto& fMain = app_.fMain;
    if (!fMain || !fMain->View) return;
    auto cur = fMain->View->CurrentView();
    if (!cur) return;
    for (const char* panel : {"pnlMain", "pnlTabBar"})
        if (cur->HasPanel(panel)) cur->Panels(panel)->Refresh();
}

void cvPlaceholderView::SwitchToView() {
    ++SwitchCount;
    app_.ExportViewActive = number_ == ExportView;
    SetPanelSizes();
    // Comes before ShowView, so anything drawn by showing the view already finds the resolution
    // set.
    if (number_ == DesignView) app_.Design().OutlineResolution(1024);
    app_.fMain->View->ShowView(ViewName(), "", -1);
}

} // namespace pv

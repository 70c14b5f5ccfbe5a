#include "app/AppView.h"

#include <array>

#include "app/cfMain.h"
#include "app/cvIconHelpView.h"
#include "app/modGlobals.h"
#include "platform/core/VbError.h"
#include "platform/ui/FormView.h"

namespace pv {

namespace {

struct Registry {
    std::array<std::shared_ptr<AppView>, 6> views;
    std::array<std::function<std::shared_ptr<AppView>()>, 6> factories;
};

Registry& Reg() {
    static Registry r;
    return r;
}

} // namespace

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
    for (int i = 1; i <= 5; ++i)
        if (ViewNameOf(i) == name) return i;
    return 0;
}

AppView& View(int number) {
    if (number < 1 || number > 5) Raise(vberr::Subscript);
    auto& r = Reg();
    auto& v = r.views[size_t(number)];
    if (!v && r.factories[size_t(number)]) v = r.factories[size_t(number)]();
    else if (!v && number == HelpView) v = std::make_shared<cvIconHelpView>();
    else if (!v) v = std::make_shared<cvPlaceholderView>(number);
    return *v;
}

bool ViewExists(int number) { return number >= 1 && number <= 5 && Reg().views[size_t(number)] != nullptr; }

void SetViewFactory(int number, std::function<std::shared_ptr<AppView>()> factory) {
    if (number < 1 || number > 5) Raise(vberr::Subscript);
    Reg().factories[size_t(number)] = std::move(factory);
}

void ResetViews() {
    for (auto& v : Reg().views) v.reset();
}

void cvPlaceholderView::WidgetInit(LayoutPanel&) {}

void cvPlaceholderView::HandleResize(double, double) {}

void cvPlaceholderView::SetPanelSizes() {
    auto& fMain = G().fMain;
    if (!fMain || !fMain->View) return;
    auto view = fMain->View->View(ViewName());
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

void cvPlaceholderView::SwitchToView() {
    ++SwitchCount;
    G().ExportViewActive = number_ == ExportView;
    SetPanelSizes();
    if (number_ == DesignView) G().OutlineResolution = 1024;
    G().fMain->View->ShowView(ViewName(), "", -1);
}

} // namespace pv

/*
 * Turns a constant table of views and their panels into keyed view definitions, and fills a panel
 * with the row of tabs for switching views. The definitions take their back colour from the
 * engine's theme, so the theme must be set first, as InitGlobals does.
 */
#include "app/modPanelLayoutDefs.h"

#include "widgets/cwTabItem.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

std::shared_ptr<KeyedCollection> CreateTwoPanelLayoutViews() {
    struct P {
        const char *name, *left, *top, *width, *height;
    };
    struct V {
        const char* name;
        std::vector<P> panels;
    };
    // Positions and sizes are strings because they may hold a number, nothing, or the name of
    // another panel. A name may point forward: pnlMain refers to pnlStatusBar, which is added
    // after it. Renaming a panel means changing each entry that names it. In IconDesignView the
    // four left columns chain this way, with widths 10, 190, 10 and 240.
    static const V kViews[] = {
        {"IconSelectView",
         {{"pnlTabBar", "0", "48", "", "32"},
          {"pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
          {"pnlStatusBar", "0", "0", "", "-16"}}},
        {"IconDesignView",
         {{"pnlTabBar", "0", "48", "0.7", "32"},
          {"pnlLeft00", "0", "pnlTabBar", "10", "pnlStatusBar"},
          {"pnlLeft", "pnlLeft00", "pnlTabBar", "190", "pnlStatusBar"},
          {"pnlLeft01", "pnlLeft", "pnlTabBar", "10", "pnlStatusBar"},
          {"pnlLeft2", "pnlLeft01", "pnlTabBar", "240", "pnlStatusBar"},
          {"pnlRight", "0", "pnlTabBar", "-225", "pnlStatusBar"},
          {"pnlMain", "pnlLeft2", "pnlTabBar", "pnlRight", "pnlStatusBar"},
          {"pnlStatusBar", "0", "0", "", "-16"}}},
        {"IconExportView",
         {{"pnlTabBar", "0", "48", "", "32"},
          {"pnlTop", "0", "pnlTabBar", "", "210"},
          {"pnlMain", "0", "pnlTop", "", "pnlStatusBar"},
          {"pnlStatusBar", "0", "0", "", "-16"}}},
        {"IconHelpView",
         {{"pnlTabBar", "0", "48", "", "32"},
          {"pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
          {"pnlStatusBar", "0", "0", "", "-16"}}},
        {"IconSettingsView",
         {{"pnlTabBar", "0", "48", "", "32"},
          {"pnlMain", "0", "pnlTabBar", "", "pnlStatusBar"},
          {"pnlStatusBar", "0", "0", "", "-16"}}},
    };
    auto& engine = WidgetEngine::Instance();
    // Asked once before the loop, so all five views get the same choice.
    const std::string background = ShowAppBG() ? "BackGround" : "";
    const int32_t backColor = engine.Theme()->GetThemeColor(0);
    auto layouts = KeyedCollection::New();
    for (const V& v : kViews) {
        auto def = engine.NewViewDefinition(v.name, background, backColor, 0);
        for (const P& p : v.panels) def->AddPanel(p.name, p.left, p.top, p.width, p.height);
        layouts->Add(Variant(def), v.name);
    }
    return layouts;
}

// Tab numbers do not follow the order of kViews: Settings is tab 4 here, while IconSettingsView is
// the fifth entry there. A viewNumber outside 1 to 5 leaves no tab selected.
void BuildTabBar(LayoutPanel& panel, int viewNumber) {
    static const char* const kKeys[] = {"Icons", "Design", "Export", "Settings"};
    double x = 8;
    for (int tab = 1; tab <= 5; ++tab) {
        // kKeys has four entries, so the fifth tab must not index it and takes a fixed "?".
        const std::string caption = tab <= 4 ? LanguageText(kKeys[tab - 1]).Text : "?";
        auto item = std::make_shared<cwTabItem>();
        // The caption comes first because it yields the width that places this tab and the next:
        // with a width of 70, the first tab starts at 8 and the second at 78.
        const int w = item->SetCaption(caption);
        item->Selected = tab == viewNumber;
        panel.Widgets().Add(item, "Tab" + std::to_string(tab), x, 0, w, 32, true);
        x += w;
    }
}

} // namespace pv

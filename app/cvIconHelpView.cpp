/*
 * Fills the help page with four buttons, one for a local PDF and three for web addresses, and
 * opens the target on the desktop when one is clicked. WidgetInit stores each web address in the
 * Tag of its button and connects the clicks. The web handlers read the address back from the Tag,
 * so they depend on WidgetInit having run.
 */
#include "app/cvIconHelpView.h"

#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/core/Trap.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"

namespace pv {

void cvIconHelpView::WidgetInit(LayoutPanel& PanelDef) {
    // The call comes with a panel, and panels other than the main one stay empty.
    if (PanelDef.Name() != "pnlMain") return;
    ChildWidgets& children = PanelDef.Widgets();
    auto make = [&](const char* key, double top, const char* textKey, bool hand) {
        auto b = children.Add(New_w<cwButton>("cwButton"), key, 20, top, 150, 30, true);
        b->Caption(LanguageText(textKey).Text);
        if (hand) b->Widget().MousePointer(32649);
        return b;
    };
    btnPDFDoc = make("btnPDFDoc", 10, "PDFDoc", false);
    btnHomepage = make("btnHomepage", 60, "Website", true);
    btnTutorials = make("btnTutorials", 110, "Tutorials", true);
    btnForum = make("btnForum", 160, "Forum", true);
    // The start-up chose these addresses for the UI language.
    const AppContext& g = app_;
    btnHomepage->Widget().Tag(Variant(g.HelpWebsiteAddress));
    btnTutorials->Widget().Tag(Variant(g.HelpTutorialsAddress));
    btnForum->Widget().Tag(Variant(g.HelpForumAddress));
    // The old connections go first, so a repeated WidgetInit does not keep those made to the
    // previous buttons.
    conns_.clear();
    conns_.emplace_back(btnPDFDoc->Click.Connect([this] { btnPDFDoc_Click(); }));
    conns_.emplace_back(btnHomepage->Click.Connect([this] { btnHomepage_Click(); }));
    conns_.emplace_back(btnTutorials->Click.Connect([this] { btnTutorials_Click(); }));
    conns_.emplace_back(btnForum->Click.Connect([this] { btnForum_Click(); }));
}

void cvIconHelpView::HandleResize(double, double) {
    SetPanelSizes();
    RefreshMainPanels();
}

namespace {

void OpenAddress(const cwButton& b) { OpenInDesktop(b.Widget().Tag().ToString()); }

} // namespace

void cvIconHelpView::btnPDFDoc_Click() {
    Trap("cvIconHelpView:btnPDFDoc_Click", [&] {
        // The path is read at the time of the click and checked on disk; if the document is
        // missing, the click does nothing.
        const std::string& path = app_.HelpPdfDocPath;
        if (FileSystem::FileExists(path)) OpenInDesktop(path);
    });
}

void cvIconHelpView::btnHomepage_Click() { Trap("cvIconHelpView:btnHomepage_Click", [&] { OpenAddress(*btnHomepage); }); }
void cvIconHelpView::btnTutorials_Click() { Trap("cvIconHelpView:btnTutorials_Click", [&] { OpenAddress(*btnTutorials); }); }
void cvIconHelpView::btnForum_Click() { Trap("cvIconHelpView:btnForum_Click", [&] { OpenAddress(*btnForum); }); }

} // namespace pv

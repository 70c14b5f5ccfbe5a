/*
 * Puts widgets at fixed places on a form the caller owns, and gives them captions, values or data
 * so that they have something to draw. FillDialog sets the form's back colour but does not install
 * DarkTheme; a caller who wants the dark colours has to give that theme to the widget engine. The
 * picture goes into the image list of the shared CairoEngine and the widgets into the form's own
 * collection. The data source behind the tree is returned, so the caller can go on working with
 * it.
 */
#pragma once
// A dialog holding one of each ready-made widget, under a dark theme table, for the screenshots.
#include <memory>
#include <string>

#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Theme.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwDropDown.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwFrame.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwScrollBar.h"
#include "platform/widgets/cwStatusBar.h"
#include "platform/widgets/cwTree.h"

namespace pvtest {

// A dark table as the program installs one.
struct DarkTheme : pv::cTheme {
    int32_t GetThemeColor(int i) override {
        static const int32_t t[7] = {0x323232, 0xDDDDDD, 0x555555, 0x444444, 0xC38C00, 0x777777, 0x595959};
        // Must come before the table is read, as only 0 to 6 are valid there: 4 gives 0xC38C00,
        // while 7 and -1 go to the base theme.
        if (i < 0 || i > 6) return cTheme::GetThemeColor(i);
        return t[i];
    }
};

// Fills a 640 x 480 form. The button "btnOk" lies at (20, 40, 90, 26); the status bar at the bottom.
inline std::shared_ptr<pv::DataSource> FillDialog(pv::FormWindow& form) {
    using namespace pv;
    form.Root()->Widget().BackColor(0x202020);
    auto& w = form.Widgets();
    auto frame = w.Add(New_w<cwFrame>("cwFrame"), "fraNew", 10, 10, 300, 150);
    frame->Caption(" Name options");
    auto ok = w.Add(New_w<cwButton>("cwButton"), "btnOk", 20, 40, 90, 26);
    ok->Caption("Export");
    ok->Default(true);
    // Gives "Styles" at y 40 and "Themes" at y 66. Both have the form as parent and so form one
    // option group, in which only the first is switched on.
    for (int i = 0; i < 2; ++i) {
        auto o = w.Add(New_w<cwButton>("cwButton"), "opt" + std::to_string(i), 130, 40 + i * 26, 150, 22);
        o->ButtonStyle(4);
        o->Caption(i ? "Themes" : "Styles");
        if (i == 0) o->Value(1);
    }
    auto chk = w.Add(New_w<cwButton>("cwButton"), "chkInvert", 20, 80, 100, 22);
    chk->ButtonStyle(2);
    chk->Caption("Invert");
    chk->Value(1);
    auto sw = w.Add(New_w<cwButton>("cwButton"), "btnFit", 20, 112, 36, 18);
    sw->ButtonStyle(2);
    sw->Value(1);
    auto lbl = w.Add(New_w<cwLabel>("cwLabel"), "lblName", 330, 10, 200, 22);
    lbl->Caption("Label text");
    auto dd = w.Add(New_w<cwDropDown>("cwDropDown"), "ddStyles", 330, 40, 200, 22);
    dd->Text("Pellavine");
    auto v = w.Add(New_w<cwVScrollBar>("cwVScrollBar"), "VScroll", 600, 10, 15, 200);
    // The range is set before the value, so 30 already lies within it when assigned.
    v->Max(100);
    v->LargeChange(40);
    v->Value(30);
    auto h = w.Add(New_w<cwHScrollBar>("cwHScrollBar"), "HScroll", 330, 200, 200, 15);
    h->Max(10);
    h->Value(4);
    auto list = CairoEngine::Instance().ImageList();
    // The list belongs to the shared engine, so a second dialog finds the key there and reuses the
    // picture.
    if (!list->Exists("rwDialogImage")) {
        auto s = CairoEngine::Instance().NewSurface(24, 24);
        auto cc = s->NewContext();
        cc->Ellipse(12, 12, 22, 22);
        cc->SetSourceColour(0xC38C00, 1.0);
        cc->Fill();
        list->AddSurface("rwDialogImage", s);
    }
    auto img = w.Add(New_w<cwImage>("cwImage"), "imgLogo", 560, 40, 24, 24);
    img->ImageKey("rwDialogImage");
    auto dirs = w.Add(New_w<cwDirList>("cwDirList"), "DirList", 10, 230, 200, 180);
    dirs->Path("/");
    auto files = w.Add(New_w<cwFileList>("cwFileList"), "FileList", 220, 230, 150, 180);
    files->Path("/");
    auto ds = DataSource::New();
    ds->InitTree("rwDialogTree");
    // Builds a branch "Styles" holding the leaf "Flat", with the leaf "Themes" beside it under the
    // root. The tree widget gets the source only once it is filled.
    auto node = ds->TreeAddNode(ds->TreeRoot(), "Styles", true);
    ds->TreeAddLeaf(node, "Flat", 1);
    ds->TreeAddLeaf(ds->TreeRoot(), "Themes", 2);
    auto tree = w.Add(New_w<cwTree>("cwTree"), "tree", 380, 230, 150, 120);
    tree->DataSource(ds);
    // The zeros are not a real place or size; the bar lies at the bottom of the form regardless of
    // them.
    auto status = w.Add(New_w<cwStatusBar>("cwStatusBar"), "Statusbar", 0, 0, 0, 0);
    status->Caption("Ready");
    return ds;
}

} // namespace pvtest

// Every view, dialog, editor and popup of the started program, in German and in English, at every scale
// factor the settings offer on a 1920 x 1080 display: each text fits its box (or is shortened with an
// ellipsis and shows its whole text as tool tip), and each control lies inside its window and the work
// area. PV_FIT_SCREEN and PV_FIT_FULL choose larger sweeps for local campaigns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ScreenFit.h"
#include "app/cfToolDialog.h"
#include "app/cfToolPopUp.h"
#include "app/cwWelcome.h"
#include "app/modFunctions.h"
#include "colour/cwColorAdjust.h"
#include "design/cModel.h"
#include "model/cSVGItem.h"
#include "platform/db/DataSource.h"
#include "platform/ui/FormView.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/support/NeedsScreen.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwMenu.h"
#include "platform/widgets/cwTree.h"
#include "colour/cwColorThemes.h"
#include "filters/cwColorSettings.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTabItem.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace fit;

namespace {

constexpr int German = 1, English = 2;

class ScreenFit : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        PV_NEEDS_SCREEN(ProgramFolder::Shipped() ? "" : "the build's program folder has no shipped data");
        // A full-HD display; PV_FIT_SCREEN=<width>x<height> sweeps another one (its
        // offered factors), as a local campaign.
        int width = 1920, height = 1080;
        if (const char* screen = std::getenv("PV_FIT_SCREEN")) std::sscanf(screen, "%dx%d", &width, &height);
        headless::Enable(width, height);
        headless::SetScreens({{0, 0, width, height, 0, 0, width, height, true}});
        folder = std::make_unique<ProgramFolder>();
        run = std::make_unique<ProgramRun>(folder->dir);
        ASSERT_TRUE(run->Started());
    }
    void TearDown() override {
        run.reset();
        folder.reset();
    }

    // The view's tab in the tab bar of the view shown now.
    WidgetCore& Tab(int number) {
        auto view = run->Main().View->CurrentView();
        return view->Panels("pnlTabBar")->Widgets().Item("Tab" + std::to_string(number))->Widget();
    }
    std::string CurrentView() { return run->Main().View->CurrentView()->Name(); }

    // Runs `open`, which shows a modal dialog; while the dialog is open every window is looked at,
    // `inside` runs, and then the dialog closes.
    void Dialog(const std::string& what, const std::function<void()>& open,
                const std::function<void(FormWindow&)>& inside = {}) {
        bool shown = false;
        const auto before = headless::ShownWindows();
        headless::OnModal([&, what](FormWindow& form) {
            shown = true;
            inspector.LookAtNew(what, before);
            NoTipBehind(what, before);
            if (openLists) OpenDropDowns(form, what);
            if (inside) inside(form);
            if (form.Loaded() && form.Visible()) form.Hide();
        });
        Guarded(what, open);
        if (!shown) {
            headless::DropModalActions();
            inspector.Add(inspector.context + " " + what + ": the dialog did not open");
        }
    }

    // Runs `open`, which shows modeless windows (popups, menus); looks at every window, then closes the
    // new ones.
    void Popup(const std::string& what, const std::function<void()>& open) {
        const auto before = headless::ShownWindows();
        Guarded(what, open);
        inspector.LookAtNew(what, before);
        NoTipBehind(what, before);
        for (auto& w : headless::ShownWindows())
            if (std::find(before.begin(), before.end(), w) == before.end() && w->Loaded() && w->Visible())
                try {
                    headless::PressKey(*w, vk::Escape);
                } catch (const std::exception&) { // a level of a menu closes with the one before it
                }
        for (auto& w : headless::ShownWindows())
            if (std::find(before.begin(), before.end(), w) == before.end()) w->Hide();
        headless::Pump();
    }

    // With a window opened over them, the windows shown before show no tool tip, though the pointer
    // rests on the control that opened it for longer than any tip waits.
    void NoTipBehind(const std::string& what, const std::vector<std::shared_ptr<FormWindow>>& before) {
        const auto shown = headless::ShownWindows();
        if (shown.size() <= before.size()) return;
        headless::AdvanceClock(TipWait);
        const headless::ShownTip tip = headless::ToolTip();
        for (auto& w : before)
            if (w.get() == tip.form)
                inspector.Add(inspector.context + " " + what + ": the tool tip \"" + tip.text + "\" of window \"" +
                              w->Caption() + "\" stays shown behind it");
    }

    // A step that fails is a finding; the sweep goes on.
    void Guarded(const std::string& what, const std::function<void()>& step) {
        try {
            step();
            // Tool bar items act after a short timer, lists after theirs.
            headless::AdvanceClock(50);
        } catch (const std::exception& e) {
            inspector.Add(inspector.context + " " + what + ": " + e.what());
        }
    }

    // Chooses the language in the settings view (whose note is looked at) and starts the program again.
    void Restart(int language) {
        headless::Click(Tab(4));
        auto& settings = run->View<cvIconSettingsView>(SettingsView);
        Dialog("language note", [&] { settings.ChooseLanguage(language); });
        run.reset();
        run = std::make_unique<ProgramRun>(folder->dir);
        ASSERT_TRUE(run->Started());
        ASSERT_EQ(GConfig()->Language_ID(), language);
    }

    // ---- finding and clicking controls ----
    static WidgetCore* FindKey(WidgetCore& root, const std::string& key) {
        for (auto& child : root.Widgets().Items()) {
            WidgetCore& c = child->Widget();
            if (!c.Visible()) continue;
            if (c.Key() == key) return &c;
            if (auto* found = FindKey(c, key)) return found;
        }
        return nullptr;
    }
    void ClickKey(WidgetCore& root, const std::string& key) {
        if (WidgetCore* w = FindKey(root, key)) headless::Click(*w);
        else inspector.Add(inspector.context + " no shown control \"" + key + "\" in " + root.Path());
    }
    void ClickKey(FormWindow& form, const std::string& key) { ClickKey(form.Root()->Widget(), key); }
    // A tool bar item acts a moment after the click.
    static void ClickItem(cwToolBar& bar, const std::string& key) {
        headless::Click(bar.Widgets().Item(key)->Widget());
        headless::AdvanceClock(30);
    }
    // An entry of the first level of an open menu (1 the first).
    static void MenuEntry(const std::shared_ptr<cwMenu>& menu, int index) {
        double x = 0, y = 0;
        if (!menu || !menu->IsOpen() || !menu->EntryCentre(0, index, x, y)) Raise(vberr::InvalidCall, "no menu open");
        headless::Click(*menu->LevelForm(0), x, y);
    }
    void DropDown(const std::string& what, cwDropDownList& list) {
        Popup(what, [&] { headless::Click(list.Widget()); });
    }
    // The lists of every drop-down a dialog shows (their rows: layers, fonts, shapes, options).
    void OpenDropDowns(FormWindow& form, const std::string& what) {
        std::vector<std::shared_ptr<cwDropDownList>> lists;
        std::function<void(WidgetCore&)> collect = [&](WidgetCore& w) {
            for (auto& child : w.Widgets().Items()) {
                if (!child->Widget().IsEffectivelyVisible() || !child->Widget().IsEffectivelyEnabled()) continue;
                if (auto list = std::dynamic_pointer_cast<cwDropDownList>(child)) lists.push_back(list);
                collect(child->Widget());
            }
        };
        collect(form.Root()->Widget());
        for (auto& list : lists) DropDown(what + ", list " + list->Widget().Key(), *list);
    }

    // ---- the views ----
    void LookAtEverything() {
        LookAtSelection();
        LookAtDesign();
        LookAtExport();
        LookAtSettings();
        // The start-up merge's popup, as the merge shows it.
        Popup("start-up merge", [&] {
            welcome = std::make_unique<cfToolPopUp>();
            double left = 0, top = 0;
            CalcCenterTopLeft(WelcomeWidth, WelcomeHeight, left, top);
            welcome->ShowWidget(std::make_shared<cwWelcome>(), left, top, WelcomeWidth, WelcomeHeight, true);
        });
        welcome.reset();
        run->App().Views().View(HelpView).SwitchToView();
        inspector.LookAtAll("IconHelpView");
        headless::Click(Tab(4));
        Popup("help menu", [&] { headless::Click(Tab(5)); });
    }

    void LookAtSelection() {
        headless::Click(Tab(1));
        auto& v = run->View<cvIconSelectView>(SelectView);
        // A few icons chosen (the design takes the first as its base icon).
        if (v.vlstSelectedIcons->ListCount() == 0)
            for (int row = 0; row < 3 && row < v.vlstIcons->ListCount(); ++row) {
                v.vlstIcons->ListIndex(row);
                v.vlstIcons_DblClick();
            }
        headless::Pump();
        inspector.LookAtAll("IconSelectView");
        DropDown("styles list", *v.DropStyles);
        DropDown("themes list", *v.DropThemes);
        // The first icon of the grid clicked, as a user chooses one to rename or delete.
        auto clickFirstIcon = [&] {
            WidgetCore& grid = v.vlstIcons->Widget();
            const PixelRect at = RectOf(grid);
            headless::Click(*run->Main().Form, at.x0 + FirstCellX * grid.ZoomFactor(),
                            at.y0 + FirstCellY * grid.ZoomFactor());
            headless::AdvanceClock(100);
        };
        Guarded("choosing an icon", clickFirstIcon);
        Dialog("rename", [&] { headless::Click(v.btnRename->Widget()); });
        Dialog("delete question", [&] { headless::Click(v.btnDeleteIcons->Widget()); });
        Dialog("SVG import", [&] { headless::Click(v.btnImport->Widget()); });
        Dialog("icon database import", [&] { headless::Click(v.btnImportIconsDB->Widget()); });
    }

    // The design gets its layers once: an element, a shape and a text.
    void PrepareDesign(cvIconDesignView& d) {
        if (!elementKey.empty()) return;
        // The first theme of the design elements, and its first element as a layer.
        auto& tree = *d.treeOverlays;
        TreeRowInfo row;
        for (int i = 0; tree.DataSource()->TreeRow(i, row); ++i)
            if (row.text == cModel::DesignElements) {
                if (row.expander != TreeExpander::Expanded) tree.ToggleNode(i);
                tree.ListIndex(i + 1);
                break;
            }
        const auto before = run->App().Design().LayerKeys();
        d.vlstOverlays->ListIndex(0);
        ClickItem(*d.tbarOverlays, "Plus");
        for (auto& k : run->App().Design().LayerKeys())
            if (std::find(before.begin(), before.end(), k) == before.end()) elementKey = k;
        if (elementKey.empty()) inspector.Add("no design element could be added");
        Dialog("shape picker", [&] { ClickItem(*d.tbarCanvas2, "Shapes"); });
        Dialog("text editor", [&] { ClickItem(*d.tbarCanvas2, "Text"); });
    }
    void SelectLayer(cvIconDesignView& d, const std::string& part) {
        const auto keys = run->App().Design().LayerKeys();
        for (size_t row = 0; row < keys.size(); ++row)
            if (keys[row].find(part) != std::string::npos) {
                d.vlstLayers->ListIndex(-1);
                d.vlstLayers->ListIndex(int(row));
                headless::Pump();
                return;
            }
        inspector.Add(inspector.context + " no layer " + part);
    }

    void LookAtDesign() {
        headless::Click(Tab(2));
        auto& d = run->Design();
        PrepareDesign(d);
        SelectLayer(d, elementKey);
        inspector.LookAtAll("IconDesignView");
        Popup("effects menu", [&] { ClickItem(*d.tbarCanvas2, "Effects"); });
        static const char* effects[] = {"long shadow", "wall shadow", "mirroring", "blur", "glow"};
        for (int entry = 1; entry <= 5; ++entry) {
            SelectLayer(d, elementKey);
            Dialog(effects[entry - 1], [&] {
                ClickItem(*d.tbarCanvas2, "Effects");
                MenuEntry(d.MenuPopUp, entry);
            }, [&](FormWindow& form) {
                if (entry == 5) Dialog("glow colour", [&] { ClickKey(form, "btnColor"); });
            });
        }
        SelectLayer(d, elementKey);
        Popup("layer menu", [&] { ClickItem(*d.tbarLayers, "Config"); });
        Dialog("clip with shape", [&] { d.ShowToolWindow("ClipWithForm"); }, [&](FormWindow& form) {
            // The frame on the canvas, at the place of the default clip.
            inspector.LookAt(*run->Main().Form, "IconDesignView, clip frame");
            Dialog("clip colour", [&] { ClickKey(form, "btnColor"); });
        });
        if (!run->App().Design().CurrentLayer()->EffIsLine()) Guarded("outline on", [&] { ClickItem(*d.tbarCanvas2, "Line"); });
        Dialog("outline", [&] { d.ShowToolWindow("Line"); });
        Popup("fill options", [&] { ClickItem(*d.tbarCanvas2, "FillOptions"); });
        Dialog("canvas colour", [&] { ClickItem(*d.tbarCanvasV, "CanvasBG"); });
        // A template saved (the list of the load dialog then has a row to export).
        Dialog("save template", [&] { ClickItem(*d.tbarLayers, "Save"); }, [&](FormWindow& form) {
            if (templateSaved) return;
            ClickKey(form, "txtName");
            headless::TypeText(form, "Sweep");
            ClickKey(form, "btnSave");
            templateSaved = true;
        });
        run->App().Design().DesignChanged(false);
        Dialog("load template", [&] { ClickItem(*d.tbarLayers, "Open"); }, [&](FormWindow& form) {
            if (auto* list = FindKey(form.Root()->Widget(), "vlstTemplates"))
                if (auto rows = std::dynamic_pointer_cast<cwVListNew>(list->OwnerObject())) rows->ListIndex(0);
            Dialog("template export", [&] { ClickKey(form, "btnExport"); });
            Dialog("template import", [&] { ClickKey(form, "btnImport"); });
        });
        // The filter options whose dialogs open at once, then a preset of the last one.
        WidgetCore& filters = d.ColorSettings->Widget();
        Dialog("colour replacement", [&] { ClickKey(filters, "optReplace"); });
        Dialog("gradient", [&] { ClickKey(filters, "optGradient"); }, [&](FormWindow& form) {
            Dialog("gradient colour", [&] { ClickKey(form, "btnColor"); });
            Dialog("gradient presets", [&] { ClickKey(form, "btnOpen"); });
            Dialog("gradient preset save", [&] { ClickKey(form, "btnSave"); });
        });
        Dialog("colour preset save", [&] { ClickKey(filters, "btnSave"); });
        Guarded("no filter", [&] { ClickKey(filters, "optOrigin"); });
        Dialog("colour-theme editor", [&] { ClickKey(d.ColorThemes->Widget(), "btnColors"); }, [&](FormWindow& form) {
            ClickKey(form, "CustomPalette");
            inspector.LookAt(form, "colour-theme editor, own colours");
        });
        SelectLayer(d, "Text");
        Dialog("text editor", [&] { d.ShowToolWindow("Text"); });
        SelectLayer(d, "Shapes");
        Dialog("shape picker", [&] { d.ShowToolWindow("Shapes"); });
        Dialog("rotation", [&] { d.ShowToolWindow("Rotation"); }, [&](FormWindow& form) {
            // A three-digit angle on the dial's label: the wheel turns the shape from 0 back to 355 degrees.
            if (WidgetCore* dial = FindKey(form.Root()->Widget(), "Angle")) {
                double x, y, w, h;
                dial->AbsolutePixelRect(x, y, w, h);
                headless::MouseMove(form, x + w / 4, y + h / 2);
                headless::Wheel(form, x + w / 4, y + h / 2, -1);
                inspector.LookAt(form, "rotation, turned back one step");
            }
            ClickKey(form, "btnCancel");
        });
        SelectLayer(d, elementKey);
        Dialog("clip with icon", [&] { d.ShowToolWindow("ClipWithIcon"); });
        // The colour editor of the side panel unfolded (a click on its header row), then folded again.
        Guarded("colour editor unfolded", [&] {
            UnfoldColourEditor(d, true);
            inspector.LookAt(*run->Main().Form, "IconDesignView, colour editor unfolded");
            UnfoldColourEditor(d, false);
        });
        run->App().Design().DesignChanged(false);
    }

    void UnfoldColourEditor(cvIconDesignView& d, bool unfolded) {
        if (d.ColorAdjust->Expanded() == unfolded) return;
        WidgetCore& editor = d.ColorAdjust->Widget();
        const PixelRect at = RectOf(editor);
        headless::Click(*run->Main().Form, (at.x0 + at.x1) / 2, at.y0 + HeaderRow * editor.ZoomFactor());
        headless::AdvanceClock(500); // its unfolding runs on a timer
    }

    void LookAtExport() {
        headless::Click(Tab(3));
        auto& v = run->View<cvIconExportView>(ExportView);
        headless::Pump();
        inspector.LookAtAll("IconExportView");
        DropDown("format list", *v.DropFormat);
        DropDown("size list", *v.DropSize);
        DropDown("name list", *v.DropName);
        DropDown("extension list", *v.DropExt);
        Dialog("export folder", [&] { headless::Click(v.btnFolder->Widget()); });
        Dialog("preview background", [&] { headless::Click(v.btnPreviewBgColor->Widget()); });
        // The format's own button: the background colour of JPG and BMP, the sizes of ICO.
        const int format = v.DropFormat->ListIndex();
        bool colour = false, sizes = false;
        for (int row = 0; row < v.DropFormat->ListCount(); ++row) {
            v.DropFormat->ListIndex(row);
            headless::Pump();
            if (!colour && v.btnBgColor->Widget().IsEffectivelyVisible()) {
                colour = true;
                inspector.LookAt(*run->Main().Form, "IconExportView, format " + v.DropFormat->Text());
                Dialog("background colour", [&] { headless::Click(v.btnBgColor->Widget()); });
            }
            if (!sizes && v.btnIcoSizes->Widget().IsEffectivelyVisible()) {
                sizes = true;
                inspector.LookAt(*run->Main().Form, "IconExportView, format " + v.DropFormat->Text());
                Dialog("ICO sizes", [&] { headless::Click(v.btnIcoSizes->Widget()); });
            }
        }
        v.DropFormat->ListIndex(format);
        if (!colour || !sizes) inspector.Add(inspector.context + " no format shows its colour or sizes button");
    }

    void LookAtSettings() {
        headless::Click(Tab(4));
        auto& settings = run->View<cvIconSettingsView>(SettingsView);
        inspector.LookAtAll("IconSettingsView");
        DropDown("scale list", *settings.DropScalefactor);
        DropDown("language list", *settings.DropLanguage);
        Dialog("canvas colour (settings)", [&] { headless::Click(settings.btnCanvas->Widget()); });
    }

    std::string elementKey;
    bool templateSaved = false;
    // PV_FIT_FULL=1 (a local campaign) opens the lists of the dialogs' drop-downs at every scale and
    // looks past the list's end in both languages; the run of the test suite does so at the first scale
    // and in German only.
    const bool full = std::getenv("PV_FIT_FULL") != nullptr;
    bool openLists = true;
    std::unique_ptr<cfToolPopUp> welcome;
    static constexpr double WelcomeWidth = 400, WelcomeHeight = 310;
    static constexpr double HeaderRow = 10; // units below the colour editor's top
    static constexpr int64_t TipWait = 1500;  // ms: longer than the longest tip delay
    // The middle of the first cell of the icon grid, in the grid's units.
    static constexpr double FirstCellX = 62, FirstCellY = 56;
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<ProgramRun> run;
    Inspector inspector;
};

TEST_P(ScreenFit, EveryWindowFitsAtEveryOfferedScale) {
    const int language = GetParam();
    if (GConfig()->Language_ID() != language) Restart(language);
    if (HasFatalFailure()) return;
    const std::string tag = language == German ? "de" : "en";

    headless::Click(Tab(4));
    auto& settings = run->View<cvIconSettingsView>(SettingsView);
    std::vector<std::string> offered;
    for (int i = 0; i < settings.DropScalefactor->ListCount(); ++i) {
        settings.DropScalefactor->ListIndex(i);
        offered.push_back(settings.DropScalefactor->Text());
    }
    ASSERT_FALSE(offered.empty());
    for (size_t i = 0; i < offered.size(); ++i) {
        headless::Click(Tab(4));
        settings.DropScalefactor->ListIndex(int(i));
        headless::Pump();
        ASSERT_EQ(GConfig()->UserZoom(), std::stod(offered[i]) / 100);
        inspector.context = tag + "@" + offered[i] + "%";
        openLists = full || i == 0;
        LookAtEverything();
    }
    // The list ends where it must: at the next factor of the full list some view does not fit.
    const int next = std::stoi(offered.back()) + cvIconSettingsView::ScaleStep;
    if (next <= cvIconSettingsView::ScaleTo && (full || language == German)) {
        Inspector beyond;
        beyond.context = tag + "@" + std::to_string(next) + "%";
        headless::Click(Tab(4));
        settings.ApplyScaleFactor(next);
        for (int tab = 1; tab <= 4; ++tab) {
            headless::Click(Tab(tab));
            if (tab == 2) UnfoldColourEditor(run->Design(), true);
            beyond.LookAtAll(CurrentView());
        }
        bool outside = false;
        for (auto& f : beyond.findings) outside = outside || f.find("lies outside") != std::string::npos;
        EXPECT_TRUE(outside) << "every view fits at " << next << " %, which the list leaves out";
    }
    for (auto& f : inspector.messageBoxFindings) std::printf("message box: %s\n", f.c_str());
    std::string all;
    for (auto& f : inspector.findings) all += f + "\n";
    std::printf("%s: %zu scale factors, %d windows, %d texts looked at\n", tag.c_str(), offered.size(),
                inspector.windowsLooked, inspector.textsLooked);
    EXPECT_TRUE(inspector.findings.empty()) << inspector.findings.size() << " findings:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenFit, testing::Values(German, English),
                         [](const testing::TestParamInfo<int>& i) { return i.param == German ? "German" : "English"; });

} // namespace

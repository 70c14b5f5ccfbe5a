// The export view in the main window: its widgets and stored values, the layout, the format-dependent
// controls, the size, preset, quality and folder edits, the name parts, and the preview list.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "ExportViewSupport.h"
#include "app/modSharedImages.h"
#include "export/cwIcoSizes.h"
#include "platform/io/FileSystem.h"

using namespace pv;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

using Rect = std::tuple<double, double, double, double>;
Rect RectOf(const WidgetCore& w) { return {w.Left(), w.Top(), w.Width(), w.Height()}; }

class ExportView : public ExportViewFixture {
protected:
    bool Shown(const WidgetOwner& w) { return w.Widget().Visible(); }
};

TEST_F(ExportView, PanelsHoldTheirWidgetsWithTheStoredValues) {
    GConfig()->Prefix("pre");
    GConfig()->Delimiter("-");
    GConfig()->JPGQuality(75);
    GConfig()->RemoveBlank(true);
    GConfig()->ShowExportNameOptions(false);
    GConfig()->ImgSize("48x48");
    GConfig()->ImgFormat("JPG");
    Show();
    ChildWidgets& top = view->fraTop->Widgets();
    EXPECT_EQ(RectOf(top.Widget("DropFormat")), Rect(90, 10, 100, 22));
    EXPECT_EQ(RectOf(top.Widget("txtFolder")), Rect(90, 68, 500, 22));
    EXPECT_EQ(RectOf(top.Widget("btnExport")), Rect(280, 130, 100, 30));
    EXPECT_EQ(RectOf(view->fraName->Widget()), Rect(625, 10, 320, 170));
    EXPECT_EQ(RectOf(view->txtName->Widget()), Rect(0, 0, 160, 22));
    EXPECT_EQ(&view->txtName->Widget().Parent()->Widgets(), &view->DropName->Widgets());
    // Stop lies in the panel itself, outside the frame the run disables; it is the cancel button.
    LayoutPanel& panel = *main->View->View("IconExportView")->Panels("pnlTop");
    EXPECT_EQ(view->btnStop->Widget().Parent(), &panel.Widget());
    EXPECT_TRUE(view->btnStop->Cancel());
    EXPECT_FALSE(Shown(*view->btnStop));
    EXPECT_EQ(view->txtPrefix->Text(), "pre");
    EXPECT_EQ(view->txtDelimiter->Text(), "-");
    EXPECT_EQ(view->txtQuality->Text(), "75");
    EXPECT_EQ(view->btnRemoveBlank->Value(), 1);
    EXPECT_EQ(view->btnSizeExt->Value(), 1);
    EXPECT_EQ(view->btnNameOptions->Value(), 0);
    EXPECT_FALSE(Shown(*view->fraName));
    EXPECT_EQ(view->DropSize->Text(), "48x48");
    EXPECT_EQ(view->txtWidth->Text(), "48");
    EXPECT_EQ(view->txtHeight->Text(), "48");
    EXPECT_EQ(view->DropFormat->Text(), "JPG");
    EXPECT_EQ(view->vlstPreview->RowHeight(), 110);
    EXPECT_TRUE(view->vlstPreview->ImageView());
    // Without layers: no items, and neither Export nor the name options can be used.
    EXPECT_EQ(view->lblCount->Caption(), "0");
    EXPECT_FALSE(view->btnExport->Widget().Enabled());
    EXPECT_FALSE(view->btnNameOptions->Widget().Enabled());
    EXPECT_TRUE(env.app->ExportViewActive);

    // The name-options button shows the frame and stores its state at once.
    view->btnNameOptions->Value(1);
    view->btnNameOptions_Click();
    EXPECT_TRUE(Shown(*view->fraName));
    EXPECT_TRUE(GConfig()->ShowExportNameOptions());
}

TEST_F(ExportView, UnknownStoredValuesFallBackAndAnEmptyPresetListLeavesTheSizeUnbound) {
    GConfig()->ImgFormat("GIF");
    GConfig()->ImgSize("33x33");
    Show();
    EXPECT_EQ(view->DropFormat->Text(), "PNG");
    EXPECT_EQ(view->DropSize->Text(), "12x12");
    EXPECT_EQ(view->txtWidth->Text(), "12");
}

TEST_F(ExportView, EmptyPresetListLeavesTheSizeListUnbound) {
    GConfig()->ImgSizePresets("");
    Show();
    EXPECT_EQ(view->DropSize->ListCount(), 0);
    EXPECT_EQ(view->txtWidth->Text(), "");
    EXPECT_EQ(view->txtHeight->Text(), "");
}

TEST_F(ExportView, LayoutFollowsThePanelsAtEveryZoom) {
    Show();
    for (double zoom : {1.0, 1.25}) {
        SCOPED_TRACE(zoom);
        // A new zoom lays the window out anew, as the settings view has it done.
        GConfig()->UserZoom(zoom);
        headless::Resize(*main->Form, 1400, 900);
        main->Form_ResizeWithDimensions(main->Form->InnerWidth(), main->Form->InnerHeight());
        headless::Pump();
        view->HandleResize(1, 1); // the arguments do not count
        auto def = main->View->View("IconExportView");
        EXPECT_DOUBLE_EQ(def->Panels("pnlTop")->Y(), 80 * zoom - 1);
        EXPECT_DOUBLE_EQ(def->Panels("pnlTop")->dy(), 210 * zoom);
        EXPECT_DOUBLE_EQ(def->Panels("pnlMain")->Y(), 290 * zoom);
        EXPECT_DOUBLE_EQ(def->Panels("pnlStatusBar")->dy(), -16 * zoom);
        const WidgetCore& top = def->Panels("pnlTop")->Widget();
        EXPECT_EQ(RectOf(view->fraTop->Widget()), Rect(10, 0, top.InnerWidth() - 20, top.InnerHeight() - 10));
        EXPECT_EQ(RectOf(view->Progressbar->Widget()), Rect(10, 180, top.InnerWidth() - 40, 20));
        const WidgetCore& mainPanel = def->Panels("pnlMain")->Widget();
        EXPECT_EQ(RectOf(view->vlstPreview->Widget()),
                  Rect(10, 30, mainPanel.InnerWidth() - 20, mainPanel.InnerHeight() - 40));
    }
}

// The tab shown by its tab at a zoom its view was not laid out at (the first showing, or the first
// after the zoom changed) is laid out as when it is shown again: the option frame, the progress bar
// and the preview grid in the panels' units at the zoom, inside the window.
TEST_F(ExportView, ATabClickLaysTheTabOutAtTheZoomTheFirstTimeAsEveryTimeAfter) {
    TwoByTwo();
    GConfig()->UserZoom(1.25);
    main = &fMain();
    main->Form->Show(0);
    headless::Resize(*main->Form, 1400, 900);
    headless::Pump();
    auto tab = [&](int n) {
        auto bar = main->View->CurrentView()->Panels("pnlTabBar");
        headless::Click(bar->Widgets().Item("Tab" + std::to_string(n))->Widget());
        headless::Pump();
        headless::Capture(*main->Form);
    };
    struct Layout {
        Rect frame, bar, list;
        double barRight, listRight; // in the window's pixels
        int columns;
        bool operator==(const Layout&) const = default;
    };
    auto layout = [&] {
        double x, y, w, h, lx, ly, lw, lh;
        view->Progressbar->Widget().AbsolutePixelRect(x, y, w, h);
        view->vlstPreview->Widget().AbsolutePixelRect(lx, ly, lw, lh);
        return Layout{RectOf(view->fraTop->Widget()), RectOf(view->Progressbar->Widget()),
                      RectOf(view->vlstPreview->Widget()), x + w, lx + lw, view->vlstPreview->ColsPerRow()};
    };
    for (double zoom : {1.25, 1.5, 1.0}) {
        SCOPED_TRACE(zoom);
        // The zoom changes on the design tab, as the settings view changes it.
        GConfig()->UserZoom(zoom);
        main->Form_ResizeWithDimensions(main->Form->InnerWidth(), main->Form->InnerHeight());
        tab(3);
        ASSERT_EQ(main->View->CurrentView()->Name(), "IconExportView");
        const Layout first = layout();
        auto def = main->View->View("IconExportView");
        const WidgetCore& top = def->Panels("pnlTop")->Widget();
        const WidgetCore& list = def->Panels("pnlMain")->Widget();
        EXPECT_EQ(first.frame, Rect(10, 0, top.InnerWidth() - 20, top.InnerHeight() - 10));
        EXPECT_EQ(first.bar, Rect(10, 180, top.InnerWidth() - 40, 20));
        EXPECT_EQ(first.list, Rect(10, 30, list.InnerWidth() - 20, list.InnerHeight() - 40));
        // Inside the window: the bar ends 20 units before its right edge, and the grid has the columns
        // of 110 units that fit into its width.
        EXPECT_NEAR(first.barRight, main->Form->InnerWidth() - 20 * zoom, 1);
        EXPECT_LE(first.listRight, main->Form->InnerWidth());
        EXPECT_GE(first.columns, 1);
        EXPECT_LE(first.columns * 110, std::get<2>(first.list));
        tab(2);
        tab(3);
        EXPECT_TRUE(layout() == first) << "shown again, the tab is laid out otherwise";
    }
}

TEST_F(ExportView, EachFormatShowsItsOwnControls) {
    GConfig()->BGColorJPG(255);
    GConfig()->BGColorBMP(65280);
    Show();
    struct Case {
        const char* format;
        bool percent, bg, quality, sizes, ico;
        int32_t colour;
    } cases[] = {
        {"BMP", false, true, false, true, false, 65280}, {"ICO", false, false, false, false, true, 0},
        {"JPG", false, true, true, true, false, 255},    {"PNG", false, false, false, true, false, 0},
        {"SVG", true, false, false, true, false, 0},
    };
    view->btnSave->Widget().Visible(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        view->DropFormat->ListIndex(view->FormatList->IndexOfKey(c.format));
        EXPECT_EQ(Shown(*view->btnColorsInPerc), c.percent);
        EXPECT_EQ(Shown(*view->lblColorsInPerc), c.percent);
        EXPECT_EQ(Shown(*view->btnBgColor), c.bg);
        if (c.bg) {
            EXPECT_EQ(view->btnBgColor->Widget().BackColor(), c.colour);
            EXPECT_EQ(view->btnBgColor->Widget().MouseOverColor(), c.colour);
        }
        EXPECT_EQ(Shown(*view->txtQuality), c.quality);
        EXPECT_EQ(Shown(*view->lblQuality), c.quality);
        for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{
                 view->txtWidth.get(), view->txtHeight.get(), view->DropSize.get(), view->btnSizeExt.get(),
                 view->lblSize2.get(), view->lblSize.get(), view->lblX.get(), view->btnDelete.get(),
                 view->lblFolderSize.get(), view->btnFolderSize.get()})
            EXPECT_EQ(Shown(*w), c.sizes) << w->Widget().Key();
        EXPECT_EQ(Shown(*view->btnIcoSizes), c.ico);
        // Neither the save-preset button nor the adjust-size switch follows the format.
        EXPECT_FALSE(Shown(*view->btnSave));
        EXPECT_TRUE(Shown(*view->btnAdjustSize));
    }
}

TEST_F(ExportView, SizeBoxesQualityAndPresets) {
    GConfig()->ImgSizePresets("32x32,48x48");
    GConfig()->ImgSize("32x32");
    Show();
    // 0 becomes 1 at once; a size that is no preset shows the save button.
    EXPECT_FALSE(Shown(*view->btnSave));
    view->txtWidth->Text("0");
    EXPECT_EQ(view->txtWidth->Text(), "1");
    EXPECT_TRUE(Shown(*view->btnSave));
    view->txtWidth->Text("32");
    EXPECT_FALSE(Shown(*view->btnSave));
    // An emptied box left gets the preset's value back and keeps the focus.
    view->txtHeight->Text("");
    bool cancel = false;
    view->txtHeight_Validate(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(view->txtHeight->Text(), "32");
    // The wheel: the number minus the line offset (away from the user raises it), never below 1.
    view->w_TxtWidth_MouseWheel(-3);
    EXPECT_EQ(view->txtWidth->Text(), "35");
    view->txtWidth->Text("2");
    view->w_TxtWidth_MouseWheel(3);
    EXPECT_EQ(view->txtWidth->Text(), "1");
    // Quality: above 100 at once, below 10 when left.
    view->txtQuality->Text("150");
    EXPECT_EQ(view->txtQuality->Text(), "100");
    view->txtQuality->Text("5");
    EXPECT_EQ(view->txtQuality->Text(), "5");
    view->txtQuality_Validate(cancel);
    EXPECT_EQ(view->txtQuality->Text(), "10");

    // Saved presets stay sorted by width, then height, and are stored at once.
    for (auto [w, h] : {std::pair{48, 24}, {40, 40}, {2000, 10}, {48, 24}}) {
        view->txtWidth->Text(std::to_string(w));
        view->txtHeight->Text(std::to_string(h));
        view->btnSave_Click();
    }
    EXPECT_EQ(GConfig()->ImgSizePresets(), "32x32,40x40,48x24,48x48,2000x10");
    // Saving a size that is a preset already changes nothing.
    EXPECT_EQ(view->DropSize->Text(), "2000x10");
    view->DropSize->ListIndex(view->SizePresets->IndexOfKey("48x24"));
    // Deleting asks first; No keeps the preset, Yes removes it and selects the first.
    Answer({"btnNo"});
    view->btnDelete_Click();
    EXPECT_EQ(view->SizePresets->Count(), 5);
    Answer({"btnYes"});
    view->btnDelete_Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "48x24 delete?");
    EXPECT_EQ(boxes[1].text, "Delete the preset?");
    EXPECT_EQ(GConfig()->ImgSizePresets(), "32x32,40x40,48x48,2000x10");
    EXPECT_EQ(view->DropSize->Text(), "32x32");
    // The last preset stays.
    GConfig()->ImgSizePresets("16x16");
    view->SizePresets.reset();
    view->txtWidth->Text("16"), view->txtHeight->Text("16");
    view->btnSave_Click();
    view->btnDelete_Click();
    EXPECT_EQ(GConfig()->ImgSizePresets(), "16x16");

    EXPECT_EQ(cvIconExportView::ParseSize("100x50"), std::make_pair(100, 50));
    EXPECT_THROW(cvIconExportView::ParseSize("100"), VbError);
    EXPECT_THROW(cvIconExportView::ParseSize("10x5a"), VbError);
}

TEST_F(ExportView, FolderBoxAsksOnceForAMissingFolderAndRefillsAnEmptyOne) {
    Show();
    EXPECT_EQ(view->txtFolder->Text(), out.path); // the stored export path
    const std::string missing = out / "new/deeper";
    view->txtFolder->Text(missing);
    Answer({"btnNo"});
    bool cancel = false;
    view->txtFolder_Validate(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(view->txtFolder->Text(), missing);
    EXPECT_FALSE(fs::exists(missing));
    // Not edited again: no question.
    view->txtFolder_Validate(cancel);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Create the folder?");
    // Enter checks again; Yes creates it.
    Answer({"btnYes"});
    view->txtFolder_KeyUp(13, 0);
    EXPECT_TRUE(fs::is_directory(missing));
    // An emptied box is filled with the default folder.
    view->txtFolder->Text("");
    view->txtFolder_Validate(cancel);
    EXPECT_EQ(view->txtFolder->Text(), out.path);
}

// The folder dialog (510 x 560 units and the 30-unit caption bar) stands centred on the main window at
// the user zoom: its window's middle is the main window's middle.
TEST_F(ExportView, TheFolderDialogIsCentredOnTheMainWindowAtTheZoom) {
    pv::GConfig()->UserZoom(1.25);
    Show();
    main->Form->Move(100, 50, 1500, 950);
    double centreX = 0, centreY = 0, width = 0, height = 0;
    pv::headless::OnModal([&](pv::FormWindow& f) {
        centreX = f.Left() + f.Width() / 2, centreY = f.Top() + f.Height() / 2;
        width = f.Width(), height = f.Height();
        pv::headless::PressKey(f, 27);
    });
    view->btnFolder_Click();
    EXPECT_DOUBLE_EQ(width, std::nearbyint(510 * 1.25));
    EXPECT_DOUBLE_EQ(height, std::nearbyint((560 + 30) * 1.25));
    EXPECT_NEAR(centreX, 100 + 1500 / 2.0, 0.5);
    EXPECT_NEAR(centreY, 50 + 950 / 2.0, 0.5);
}

TEST_F(ExportView, NamePartsOfTheDesignAndTheFileNameLabel) {
    TwoByTwo();
    Show();
    EXPECT_TRUE(view->Names.VaryBaseIcons);
    EXPECT_TRUE(view->Names.VaryOverlays);
    EXPECT_EQ(view->OverlayKey, "_Overlay");
    EXPECT_EQ(view->DropName->Text(), "[Icon]");
    EXPECT_EQ(view->DropExt->Text(), "[Overlay]");
    EXPECT_EQ(view->txtName->Text(), "[Icon]");
    EXPECT_EQ(view->lblName->Caption(), "home_plus_32.png");
    EXPECT_TRUE(view->btnExport->Widget().Enabled());
    // Clicking a painted tile makes its item current.
    headless::Capture(*main->Form);
    ASSERT_FALSE(view->PreviewItems[3]->IsEmpty);
    view->vlstPreview->ListIndex(3);
    EXPECT_EQ(view->lblName->Caption(), "star_minus_32.png");
    // Typed parts and prefix.
    view->txtExt->Text("dark");
    view->txtPrefix->Text("my app");
    EXPECT_EQ(view->lblName->Caption(), "my app_star_dark_32.png");
    view->btnRemoveBlank->Value(1);
    view->btnRemoveBlank_Click();
    EXPECT_EQ(view->lblName->Caption(), "myapp_star_dark_32.png");
    // Choosing the same entry again copies it into its box again.
    view->DropExt->ListIndex(1);
    view->txtExt->Text("x");
    view->DropExt_Click();
    EXPECT_EQ(view->txtExt->Text(), "[Overlay]");

    // A hidden base layer and one overlay: one tile, the design as it is, nothing to click.
    Design().Layer("_BaseIco")->Visible(false);
    Design().OverlayIcons().RemoveByIndex(1);
    SwitchAgain();
    EXPECT_FALSE(view->Names.VaryBaseIcons);
    EXPECT_FALSE(view->Names.VaryOverlays);
    EXPECT_EQ(view->PreviewItems.size(), 1u);
    EXPECT_EQ(view->lblCount->Caption(), "1");
    auto current = view->Names.CurrentPreview;
    view->vlstPreview_Click();
    EXPECT_EQ(view->Names.CurrentPreview, current);
}

TEST_F(ExportView, PreviewBackgroundAndCheckerboard) {
    GConfig()->ShowIconBG(true);
    AddBasePatterns();
    Design().AddLayer(Icon(5, "dot", RectSvg(0, 0, 10, 10, "#ff0000")), "5");
    Show();
    // The checkerboard lies under every tile before it is rendered.
    view->SwitchToView();
    EXPECT_GT(At(*view->PreviewItems[0]->Srf, 60, 60).a, 0);
    view->PreviewBgColorSelect_ColorChanged(-1);
    EXPECT_EQ(GConfig()->BGColorPreview(), -1);
    EXPECT_EQ(view->vlstPreview->Widget().BackColor(), -1);
    view->PreviewBgColorSelect_ColorChanged(255);
    EXPECT_EQ(GConfig()->BGColorPreview(), 255);
}

// ---------------------------------------------------------------- ICO size dialog

class IcoSizes : public ExportViewFixture {
protected:
    std::shared_ptr<cwIcoSizes> Open(const std::string& stored) {
        GConfig()->IcoSizes(stored);
        return std::make_shared<cwIcoSizes>(*GConfig());
    }
    static std::vector<std::string> On(const cwIcoSizes& d) {
        std::vector<std::string> on;
        for (auto& sw : d.Switches())
            if (sw->Value() == 1) on.push_back(sw->Widget().Key());
        return on;
    }
};

TEST_F(IcoSizes, SwitchesInColumnsAndTheStoredChoice) {
    auto d = Open("16,20,24,32,40,48,64,256");
    ASSERT_EQ(d->Switches().size(), 11u);
    EXPECT_EQ(RectOf(d->Widgets().Widget("chkSizes16")), Rect(20, 50, 100, 20));
    EXPECT_EQ(RectOf(d->Widgets().Widget("chkSizes32")), Rect(20, 140, 100, 20));
    EXPECT_EQ(RectOf(d->Widgets().Widget("chkSizes40")), Rect(120, 50, 100, 20));
    EXPECT_EQ(RectOf(d->Widgets().Widget("chkSizes256")), Rect(220, 80, 100, 20));
    // The other-size switch ends inside the dialog; Cancel is wider than Ok, for "Abbrechen".
    EXPECT_EQ(RectOf(d->Widgets().Widget("chkSizesOther")), Rect(220, 110, 110, 20));
    EXPECT_EQ(RectOf(d->Widgets().Widget("txtOtherSize")), Rect(220, 140, 50, 20));
    EXPECT_EQ(RectOf(d->Widgets().Widget("btnCancel")), Rect(210, 180, 70, 30));
    EXPECT_EQ(On(*d), (std::vector<std::string>{"chkSizes16", "chkSizes20", "chkSizes24", "chkSizes32",
                                                "chkSizes40", "chkSizes48", "chkSizes64", "chkSizes256"}));
    EXPECT_FALSE(d->txtOtherSize().Widget().Enabled());
    EXPECT_EQ(d->txtOtherSize().Text(), "");

    auto other = Open("16,72,80");
    EXPECT_EQ(On(*other), (std::vector<std::string>{"chkSizes16", "chkSizesOther"}));
    EXPECT_EQ(other->txtOtherSize().Text(), "80");
    EXPECT_TRUE(other->txtOtherSize().Widget().Enabled());
}

TEST_F(IcoSizes, OkStoresTheSizesInOrderThenTheOtherSize) {
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        std::string other;
        const char* expected;
    } cases[] = {
        {"four sizes and 72", {"16", "32", "48", "256"}, "72", "16,32,48,256,72"},
        {"other equal to an offered size that is on", {"16", "32"}, "32", "16,32"},
        {"other equal to an offered size that is off", {"16", "256"}, "32", "16,256,32"},
        {"other switch on, box empty", {"16"}, "", "16"},
        {"nothing on", {}, "", "16,20,24,32,40,48,64,256"},
        {"other 0 is never stored", {"16"}, "0", "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Open("");
        for (auto& sw : d->Switches()) sw->Value(0);
        for (auto& s : c.switches) std::dynamic_pointer_cast<cwButton>(d->Widgets().Item("chkSizes" + s))->Value(1);
        d->OtherSwitch().Value(1);
        d->txtOtherSize().Text(c.other);
        d->btnOk_Click();
        EXPECT_EQ(GConfig()->IcoSizes(), c.expected);
    }
}

TEST_F(IcoSizes, TypedSizesDefaultAndCancel) {
    auto d = Open("16,72");
    d->txtOtherSize().Text("300");
    EXPECT_EQ(d->txtOtherSize().Text(), "256");
    EXPECT_EQ(d->OtherSwitch().Widget().Tag().ToString(), "256");
    d->txtOtherSize().Text("000");
    bool cancel = false;
    d->txtOtherSize_Validate(cancel);
    EXPECT_EQ(d->txtOtherSize().Text(), "");
    EXPECT_EQ(d->OtherSwitch().Widget().Tag().ToString(), "");
    // Default, then Ok: the default list even when the other switch was on.
    d->txtOtherSize().Text("72");
    d->btnDefault_Click();
    EXPECT_EQ(d->OtherSwitch().Value(), 0);
    d->btnOk_Click();
    EXPECT_EQ(GConfig()->IcoSizes(), "16,20,24,32,40,48,64,256");
    // Cancel and Escape store nothing.
    auto e = Open("16,32");
    for (auto& sw : e->Switches()) sw->Value(0);
    e->btnCancel_Click();
    int key = 27, shift = 0;
    e->W_KeyDown(key, shift);
    EXPECT_EQ(GConfig()->IcoSizes(), "16,32");
}

} // namespace

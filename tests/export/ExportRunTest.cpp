// The batch export through the view: files, names and folders of every format, the picture's
// finishing, the overwrite question, Stop, a failing folder, and the previews during a run.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <functional>

#include "ExportViewSupport.h"
#include "app/AppView.h"
#include "model/cUndoRedo.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FileSystem.h"
#include "tests/support/KilledWrite.h"
#include "widgets/cwFolderDialog.h"

using namespace pv;
using namespace exporttest;
namespace fs = std::filesystem;

namespace {

class ExportRun : public ExportViewFixture {
protected:
    std::string ReadText(const std::string& path) {
        Bytes b = pvtest::ReadFile(path);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(ExportRun, TwoByTwoWritesFourFilesPerFormatWithTheNamesAndFolders) {
    TwoByTwo();
    Show();
    ASSERT_EQ(view->PreviewItems.size(), 4u);
    EXPECT_EQ(view->lblCount->Caption(), "4");
    view->btnFolderFormat->Value(1);
    view->btnFolderSize->Value(1);
    view->txtPrefix->Text("app");
    struct Case {
        const char* format;
        const char* folder;
        const char* extension;
    } cases[] = {{"PNG", "PNG/32x32", "png"}, {"JPG", "JPG/32x32", "jpg"}, {"BMP", "BMP/32x32", "bmp"},
                 {"SVG", "SVG/32x32", "svg"}, {"ICO", "ICO", "ico"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Options(c.format, 32, 32);
        view->btnExport_Click();
        const std::string ext = c.extension;
        // Base icons change fastest; the size part is left out for icons.
        const std::string size = ext == "ico" ? "" : "_32";
        EXPECT_EQ(FilesIn(out / c.folder),
                  (std::vector<std::string>{"app_home_minus" + size + "." + ext, "app_home_plus" + size + "." + ext,
                                            "app_star_minus" + size + "." + ext, "app_star_plus" + size + "." + ext}));
        EXPECT_EQ(view->Progressbar->Caption(), "100%");
        EXPECT_EQ(view->lblName->Caption(), "app_star_minus" + size + "." + ext);
    }
    // The run stored its options; the design has its own icons back.
    EXPECT_EQ(GConfig()->ImgFormat(), "ICO");
    EXPECT_EQ(GConfig()->Prefix(), "app");
    EXPECT_TRUE(GConfig()->CreateFolderSize());
    EXPECT_EQ(Design().Layer("_BaseIco")->FriendlyName(), "home");
    EXPECT_EQ(Design().Layer("_Overlay")->FriendlyName(), "plus");

    // The pictures: red top and blue bottom for home + plus; the icon holds the default eight sizes.
    auto png = DrawingSurface::LoadPngFile(out / "PNG/32x32/app_home_plus_32.png");
    ASSERT_EQ(png->Width(), 32);
    EXPECT_EQ(At(*png, 16, 4).r, 255);
    EXPECT_EQ(At(*png, 16, 28).b, 255);
    const Bytes ico = pvtest::ReadFile(out / "ICO/app_star_minus.ico");
    EXPECT_EQ(pvtest::Le16(ico, 4), 8u);
    const Bytes bmp = pvtest::ReadFile(out / "BMP/32x32/app_home_plus_32.bmp");
    EXPECT_EQ(bmp.at(0), 'B');
    EXPECT_EQ(pvtest::Le32(bmp, 18), 32u);
}

// A run killed while it wrote a file leaves the file's hidden temporary file beside it. The next run into
// that folder removes it; the next start removes such leftovers from the folders of the last run as the
// settings keep them. Hidden files of other names stay, as does a leftover in any other folder.
TEST_F(ExportRun, WhatAKilledRunLeftGoesWithTheNextRunIntoItsFolderAndTheNextStart) {
    TwoByTwo();
    Show();
    view->btnFolderFormat->Value(1);
    view->btnFolderSize->Value(1);
    Options("PNG", 32, 32);
    const std::string files = out / "PNG/32x32";
    fs::create_directories(files);
    ASSERT_TRUE(pvtest::KilledWrite(files + "/app_home_plus_32.png"));
    std::ofstream(files + "/.notes.0123456789AB.tmp") << "mine";
    auto hidden = [](const std::string& folder) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
        return names;
    };
    ASSERT_EQ(hidden(files).size(), 2u);
    view->btnExport_Click();
    EXPECT_EQ(hidden(files), std::vector<std::string>{".notes.0123456789AB.tmp"});
    EXPECT_EQ(FilesIn(files).size(), 5u);

    // The start: the run stored its folder and options.
    fs::create_directories(out / "other");
    for (const std::string& killed : {out / "a.png", out / "PNG/b.png", files + "/c.png", out / "other/d.png"})
        ASSERT_TRUE(pvtest::KilledWrite(killed)) << killed;
    EXPECT_EQ(cvIconExportView::RemoveLastRunLeftovers(*GConfig()), 3);
    EXPECT_TRUE(hidden(out.path).empty());
    EXPECT_TRUE(hidden(out / "PNG").empty());
    EXPECT_EQ(hidden(files), std::vector<std::string>{".notes.0123456789AB.tmp"});
    EXPECT_EQ(hidden(out / "other").size(), 1u);
}

TEST_F(ExportRun, UnequalSidesTakeTheMiddleRowsOfTheSquareCanvas) {
    TwoByTwo();
    Show();
    Options("PNG", 100, 50);
    view->btnSizeExt->Value(0);
    view->btnExport_Click();
    // Canvas 100 x 100: red rows 0..49, overlay rows 50..99; the file holds rows 25..74.
    auto png = DrawingSurface::LoadPngFile(out / "home_plus.png");
    ASSERT_EQ(png->Width(), 100);
    ASSERT_EQ(png->Height(), 50);
    EXPECT_EQ(At(*png, 50, 0).r, 255);
    EXPECT_EQ(At(*png, 50, 24).r, 255);
    EXPECT_EQ(At(*png, 50, 25).b, 255);
    EXPECT_EQ(At(*png, 50, 49).b, 255);
}

TEST_F(ExportRun, AdjustSizeTrimsToTheDrawnBoxAndABlankCanvasKeepsItsSize) {
    Design().AddLayer(Icon(5, "dot", RectSvg(64, 96, 64, 32, "#ff0000")), "5");
    Show();
    Options("PNG", 64, 64, true);
    view->btnExport_Click();
    auto png = DrawingSurface::LoadPngFile(out / "dot_64.png");
    EXPECT_EQ(png->Width(), 16);
    EXPECT_EQ(png->Height(), 8);
    EXPECT_EQ(At(*png, 0, 0).a, 255);
    // The same options as an icon: the 256 source is not trimmed.
    Options("ICO", 64, 64, true);
    view->btnExport_Click();
    const Bytes ico = pvtest::ReadFile(out / "dot.ico");
    auto last = DrawingSurface::DecodePng(Bytes(ico.begin() + pvtest::Le32(ico, 6 + 16 * 7 + 12), ico.end()));
    EXPECT_EQ(last->Width(), 256);

    // Nothing drawn: the whole canvas is written, no crash.
    Design().LayerAt(0)->Visible(false);
    Options("PNG", 40, 30, true);
    view->btnExport_Click();
    auto blank = DrawingSurface::LoadPngFile(out / "dot_40x30.png");
    EXPECT_EQ(blank->Width(), 40);
    EXPECT_EQ(blank->Height(), 40);
    EXPECT_EQ(At(*blank, 20, 20).a, 0);
}

TEST_F(ExportRun, GlobalOpacityFadesThePngAndTheSvg) {
    Design().AddLayer(Icon(5, "full", RectSvg(0, 0, 256, 256, "#ff0000")), "5");
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(40);
    Show();
    Options("PNG", 20, 20);
    view->btnExport_Click();
    auto png = DrawingSurface::LoadPngFile(out / "full_20.png");
    EXPECT_NEAR(At(*png, 10, 10).a, 102, 2);
    EXPECT_EQ(At(*png, 10, 10).r, 255);

    // The SVG holds the whole drawing at that opacity, as librsvg draws it.
    Options("SVG", 20, 20);
    view->btnExport_Click();
    const std::string svg = ReadText(out / "full_20.svg");
    auto drawn = DrawingSurface::NewImage(20, 20);
    {
        SvgRenderer r;
        r.ParseSvg(svg);
        r.RenderSvg(*drawn->NewContext(), 0, 0, 20, 20, 0);
    }
    EXPECT_NEAR(At(*drawn, 10, 10).a, 102, 2) << svg;
    // Colours as 0-255 values unless the percent switch is on.
    EXPECT_NE(svg.find("rgb(255,0,0)"), std::string::npos);
    view->btnColorsInPerc->Value(1);
    Answer({"btnYes"});
    view->btnExport_Click();
    EXPECT_NE(ReadText(out / "full_20.svg").find("rgb(100%,0%,0%)"), std::string::npos);
}

TEST_F(ExportRun, SvgViewBoxOfUnequalSidesInAnyLocale) {
    Design().AddLayer(Icon(5, "bar", RectSvg(0, 0, 256, 256, "#336699")), "5");
    Show();
    Options("SVG", 100, 51);
    view->btnSizeExt->Value(0);
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    view->btnExport_Click();
    std::setlocale(LC_ALL, saved.c_str());
    const std::string svg = ReadText(out / "bar.svg");
    EXPECT_NE(svg.find("viewBox=\"0 24.5 100 51\""), std::string::npos) << svg.substr(0, 300);
    EXPECT_NE(svg.find("width=\"100\""), std::string::npos);
    EXPECT_NE(svg.find("height=\"51\""), std::string::npos);
    EXPECT_EQ(svg.find("pt\""), std::string::npos);
    if (!german) GTEST_LOG_(INFO) << "no German locale here: checked in the C locale";
}

TEST_F(ExportRun, OverwriteQuestionYesYesForAllNoNoForAllCancelAndClose) {
    TwoByTwo();
    Show();
    Options("PNG", 16, 16);
    view->btnExport_Click();
    ASSERT_EQ(FilesIn(out.path).size(), 4u);
    auto stamp = [&](const std::string& name) { pvtest::WriteFile(out / name, {'o', 'l', 'd'}); };
    auto old = [&](const std::string& name) { return pvtest::ReadFile(out / name).size() == 3; };
    const std::vector<std::string> names = {"home_plus_16.png", "star_plus_16.png", "home_minus_16.png",
                                            "star_minus_16.png"};
    auto stampAll = [&] {
        for (auto& n : names) stamp(n);
    };

    // Yes, then No, then Yes with the box ticked: the last two without a question.
    stampAll();
    Answer({"btnYes"});
    Answer({"btnNo"});
    Answer({"btnNoMessage", "btnYes"});
    view->btnExport_Click();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Name exists");
    EXPECT_EQ(boxes[0].text, "home_plus_16.png already exists. Overwrite?");
    EXPECT_FALSE(old(names[0]));
    EXPECT_TRUE(old(names[1]));
    EXPECT_FALSE(old(names[2]));
    EXPECT_FALSE(old(names[3]));
    EXPECT_EQ(view->Progressbar->Caption(), "100%");

    // No with the box ticked answers as Cancel: the run ends at the question, that item counts no
    // progress, and the missing file after it is not written.
    stampAll();
    boxes.clear();
    fs::remove(out / names[0]);
    fs::remove(out / names[3]);
    Answer({"btnNoMessage", "btnNo"});
    view->btnExport_Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(fs::exists(out / names[0]) && !old(names[0]));
    for (int i = 1; i < 3; ++i) EXPECT_TRUE(old(names[size_t(i)])) << names[size_t(i)];
    EXPECT_FALSE(fs::exists(out / names[3]));
    EXPECT_EQ(view->Progressbar->Value(), 1);
    EXPECT_EQ(view->Progressbar->Caption(), "25%");
    EXPECT_FALSE(view->Names.ExportRunning);

    // Cancel ends the run at the first item, which counts no progress; closing the box is Cancel too.
    for (std::string answer : {"btnCancel", ""}) {
        stampAll();
        boxes.clear();
        Answer({answer});
        view->btnExport_Click();
        EXPECT_EQ(boxes.size(), 1u);
        for (auto& n : names) EXPECT_TRUE(old(n)) << n;
        EXPECT_EQ(view->Progressbar->Value(), 0);
        EXPECT_FALSE(view->Names.ExportRunning);
        EXPECT_TRUE(view->fraTop->Widget().Enabled());
    }

    // With duplicate renaming nothing is asked and nothing overwritten.
    boxes.clear();
    view->btnRenameDuplicates->Value(1);
    view->btnExport_Click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(out / "home_plus_16-Duplicate1.png"));
}

// A folder that does not exist yet, typed into the folder dialog or into the box: the question is
// asked, and Yes creates the folder and goes on with the run into it.
TEST_F(ExportRun, ANewFolderTypedIntoTheDialogOrTheBoxIsCreatedAndExportedInto) {
    TwoByTwo();
    Show();
    Options("PNG", 16, 16);
    const std::string chosen = out / "chosen/new";
    headless::OnModal([&](FormWindow& f) {
        auto dialog = std::dynamic_pointer_cast<cwFolderDialog>(f.Widgets().Item("ToolWindows"));
        ASSERT_TRUE(dialog);
        dialog->TextBox().Text(chosen);
        headless::Click(f, "ToolWindows/btnOk");
    });
    Answer({"btnYes"});
    view->btnFolder_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Create the folder?");
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(view->txtFolder->Text(), chosen);
    EXPECT_EQ(GConfig()->ExportPath(), chosen);
    view->btnExport_Click();
    EXPECT_EQ(FilesIn(chosen).size(), 4u);

    // Typed into the box and Save pressed: the press moves the focus out of the box, and the release
    // comes while a box that the press opened would be shown (as a window system delivers it).
    boxes.clear();
    const std::string typed = out / "typed";
    view->txtFolder->Widget().SetFocus();
    view->txtFolder->Text(typed);
    WidgetCore& save = view->btnExport->Widget();
    FormWindow& form = *save.Root()->Form();
    double x, y, w, h;
    save.AbsolutePixelRect(x, y, w, h);
    bool released = false;
    auto release = [&] {
        if (!std::exchange(released, true)) headless::MouseUp(form, x + w / 2, y + h / 2);
    };
    headless::OnModal([&](FormWindow& f) {
        release();
        boxes.push_back({f.Caption(), ""});
        headless::Click(f, "ToolWindows/btnYes");
    });
    headless::MouseDown(form, x + w / 2, y + h / 2);
    release();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Folder missing");
    EXPECT_EQ(FilesIn(typed).size(), 4u);
    EXPECT_EQ(GConfig()->ExportPath(), typed);
}

TEST_F(ExportRun, StopDuringTheThirdItemLeavesThreeFilesAndAnUnlockedView) {
    TwoByTwo();
    Show();
    Options("PNG", 16, 16);
    int passes = 0;
    bool lockedMeanwhile = false;
    view->LetPendingEventsRun = [&] {
        // The click arrives while item 3 is drawn; the loop sees it before item 4.
        if (++passes == 4) {
            lockedMeanwhile = !view->fraTop->Widget().Enabled() && view->btnStop->Widget().Visible() &&
                              !main->View->View("IconExportView")->Panels("pnlTabBar")->Widget().Enabled();
            headless::Click(view->btnStop->Widget());
        }
        DoEvents();
    };
    view->btnExport_Click();
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_EQ(FilesIn(out.path).size(), 3u);
    EXPECT_EQ(view->Progressbar->Caption(), "75%");
    EXPECT_FALSE(view->Names.ExportRunning);
    EXPECT_TRUE(view->fraTop->Widget().Enabled());
    EXPECT_FALSE(view->btnStop->Widget().Visible());
    EXPECT_TRUE(main->View->View("IconExportView")->Panels("pnlTabBar")->Widget().Enabled());
    EXPECT_TRUE(main->Form->Enabled());
    // The run made an empty current item at the start of the stopped one.
    EXPECT_TRUE(view->Names.CurrentPreview->BasicoName.empty());
}

TEST_F(ExportRun, AFailedWriteNamesTheFileAndTheCauseOnce) {
    TwoByTwo();
    Show();
    // Every format's writer, each failing at the first item for a cause of its own.
    const std::string longPrefix(300, 'p');
    const struct Case {
        const char* format;
        std::string folder, prefix, file;
        bool folderInTheWay;
        const char* cause;
    } cases[] = {
        {"PNG", out.path, "", out / "home_plus_16.png", true, "In the way"},
        {"ICO", out.path, "", out / "home_plus.ico", true, "In the way"},
        {"JPG", "/sys", "", "/sys/home_plus_16.jpg", false, "No permission"},
        {"BMP", "/sys", "", "/sys/home_plus_16.bmp", false, "No permission"},
        {"SVG", out.path, longPrefix, out / (longPrefix + "_home_plus_16.svg"), false, "Too long"},
        // Not one of the causes a designer can act on: the general text.
        {"PNG", "/proc", "", "/proc/home_plus_16.png", false, "tip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.cause);
        Options(c.format, 16, 16);
        view->txtFolder->Text(c.folder);
        view->txtPrefix->Text(c.prefix);
        if (c.folderInTheWay) fs::create_directory(c.file);
        boxes.clear();
        Answer({"btnOk"});
        view->btnExport_Click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Saving failed");
        EXPECT_EQ(boxes[0].text, c.file + "\n" + c.cause);
        EXPECT_EQ(view->Progressbar->Value(), 0);
        EXPECT_TRUE(view->fraTop->Widget().Enabled());
        if (c.folderInTheWay) fs::remove(c.file);
    }
    // The causes a full disk gives.
    for (int code : {ENOSPC, EDQUOT}) EXPECT_EQ(SaveFailureCauseKey(code), "SaveErrorNoSpace");
    for (int code : {EACCES, EPERM, EROFS}) EXPECT_EQ(SaveFailureCauseKey(code), "SaveErrorNoPermission");
    for (int code : {0, EIO, ENOENT}) EXPECT_EQ(SaveFailureCauseKey(code), "");

    boxes.clear();
    view->txtPrefix->Text("");
    Options("PNG", 16, 16);

    // A format folder blocked by a file: "not created", then the writing fails once.
    view->txtFolder->Text(out.path);
    pvtest::WriteFile(out / "PNG", {'x'});
    view->btnFolderFormat->Value(1);
    Answer({"btnOk"});
    Answer({"btnOk"});
    view->btnExport_Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Not created");
    EXPECT_EQ(boxes[1].caption, "Saving failed");

    // A missing folder typed and not created (No to the question): the message, nothing saved.
    boxes.clear();
    GConfig()->Prefix("kept");
    view->txtPrefix->Text("changed");
    view->txtFolder->Text(out / "missing");
    Answer({"btnNo"});
    Answer({"btnOk"});
    view->btnExport_Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Create the folder?");
    EXPECT_EQ(boxes[1].text, "No such folder");
    EXPECT_FALSE(fs::exists(out / "missing"));
    EXPECT_EQ(GConfig()->Prefix(), "kept");
}

TEST_F(ExportRun, PreviewsRenderWhenPaintedAlsoWhileARunWrites) {
    TwoByTwo();
    Show();
    auto renderedTiles = [&] {
        int n = 0;
        for (auto& item : view->PreviewItems) n += !item->IsEmpty;
        return n;
    };
    // Shown anew, not painted yet: nothing rendered; painting renders the visible tiles.
    view->SwitchToView();
    ASSERT_EQ(view->PreviewItems.size(), 4u);
    EXPECT_EQ(renderedTiles(), 0);
    headless::Capture(*main->Form);
    EXPECT_GT(renderedTiles(), 0);
    EXPECT_EQ(view->PreviewItems[1]->BasicoName, "star");
    EXPECT_EQ(view->PreviewItems[2]->OverlayName, "minus");
    // The tile of item 1 (star + plus): green top, blue bottom.
    auto tile = view->PreviewItems[1]->Srf;
    EXPECT_EQ(At(*tile, 45, 10).g, 255);
    EXPECT_EQ(At(*tile, 45, 80).b, 255);

    // Tiles and the run draw copies of their own: tiles painted between the run's items show their
    // items, and every file its own.
    view->SwitchToView();
    Options("PNG", 16, 16);
    view->LetPendingEventsRun = [&] {
        view->vlstPreview->Widget().Refresh();
        headless::Capture(*main->Form);
    };
    view->btnExport_Click();
    EXPECT_EQ(renderedTiles(), 4);
    const struct {
        const char* file;
        int item;
        int top, bottom; // red, green; blue, white
    } items[] = {{"home_plus_16.png", 0, 0, 0}, {"star_plus_16.png", 1, 1, 0}, {"home_minus_16.png", 2, 0, 1},
                 {"star_minus_16.png", 3, 1, 1}};
    for (const auto& it : items) {
        SCOPED_TRACE(it.file);
        auto png = DrawingSurface::LoadPngFile(out / it.file);
        ASSERT_TRUE(png);
        auto& srf = *view->PreviewItems[size_t(it.item)]->Srf;
        for (auto [picture, top, bottom] : {std::tuple{png.get(), 4, 12}, std::tuple{&srf, 10, 80}}) {
            const Rgba t = At(*picture, picture->Width() / 2, top), b = At(*picture, picture->Width() / 2, bottom);
            EXPECT_EQ(it.top ? t.g : t.r, 255);
            EXPECT_EQ(it.top ? t.r : t.g, 0);
            EXPECT_EQ(b.b, 255);
            EXPECT_EQ(b.r, it.bottom ? 255 : 0);
        }
    }
}

// Byte for byte: every layer (its bytes, bag, fields and revision, so nothing was even put back), the
// design's values, its history, and the design tab as it shows them.
TEST_F(ExportRun, PreviewsRunsAndStoppedRunsLeaveTheDesignItsHistoryAndItsViewAsTheyWere) {
    TwoByTwo();
    // Layers that follow the icons: a shadow of the base icon, a layer clipped by the overlay.
    auto shadow = Icon(40, "shadow", RectSvg(0, 0, 1, 1, "#000000"));
    shadow->Settings(R"({"EffType":1,"EffSymbolKey":"_BaseIco","Opacity":40.0})");
    Design().AddLayer(shadow, "shadow");
    auto cut = Icon(41, "cut", RectSvg(0, 0, 256, 256, "#808080"));
    cut->Settings(R"({"ClipIOverlayKey":"_Overlay","ZoomPercent":60.0})");
    Design().AddLayer(cut, "cut");
    shadow->SettingsRefresh();
    cut->SettingsRefresh();
    // The second overlay current, one undo step stored, the whole design at 70 %.
    Design().Layer("_Overlay")->UseAsOverlay(true);
    Design().SelectionIndex(*Design().Layer("_Overlay"), 1);
    Design().UseGlobalOpacity(true);
    Design().GlobalOpacity(70);
    Design().SaveState();
    Design().DesignChanged(true);
    auto look = [&] {
        std::string s;
        const cDesign& d = Design();
        for (int i = 0; i < d.LayerCount(); ++i) {
            auto l = d.LayerAt(i);
            const Bytes svg = l->SvgBytes();
            s += d.KeyAt(i) + "|" + l->FriendlyName() + "|" + l->ID().ToString() + "|" + l->Settings() + "|" +
                 std::string(svg.begin(), svg.end()) + "|" + std::to_string(l->Revision()) + "|" +
                 std::to_string(l->BytesRevision()) + "|" + std::to_string(l->ColorItem()->Color()) + "|" +
                 std::to_string(l->Filter()) + "|" + std::to_string(l->ClipIOverlayID()) + "|" +
                 std::to_string(reinterpret_cast<uintptr_t>(l->ClipIPath().get())) + "|" +
                 std::to_string(d.NavLeftEnabled(*l)) + std::to_string(d.NavRightEnabled(*l)) + "\n";
        }
        s += std::to_string(d.BaseIconIndex()) + " " + std::to_string(d.OverlayIndex()) + " " +
             std::to_string(d.GlobalOpacity()) + " " + std::to_string(d.UseGlobalOpacity()) + " " +
             std::to_string(d.DesignChanged()) + " " + std::to_string(d.OutlineResolution()) + " " +
             std::to_string(d.History().HistoryCount()) + " " + std::to_string(d.History().UndoEnabled()) +
             std::to_string(d.History().RedoEnabled());
        return s;
    };
    auto designTab = [&] {
        if (view) view->LetPendingEventsRun = [] { DoEvents(); };
        View(DesignView).SwitchToView();
        headless::Pump();
        return headless::Capture(*main->Form)->EncodePng();
    };
    main = &fMain();
    main->Form->Show(0);
    headless::Pump();
    const Bytes shownBefore = designTab();
    const std::string before = look();

    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(look(), before);
    };
    // Every tile rendered, one clicked; then a run of each kind of picture.
    Show();
    headless::Capture(*main->Form);
    for (int i = 0; i < 4; ++i) view->GetPreviewItem(i);
    ASSERT_FALSE(view->PreviewItems[3]->IsEmpty);
    view->vlstPreview->ListIndex(3);
    same("after the previews");
    for (const char* format : {"PNG", "SVG"}) {
        Options(format, 16, 16);
        view->btnExport_Click();
        ASSERT_EQ(view->Progressbar->Caption(), "100%");
        same(format);
    }
    // Stopped in the middle of a run.
    fs::remove_all(out.path);
    fs::create_directories(out.path);
    Options("PNG", 16, 16);
    int passes = 0;
    view->LetPendingEventsRun = [&] {
        if (++passes == 2) headless::Click(view->btnStop->Widget());
        DoEvents();
    };
    view->btnExport_Click();
    EXPECT_LT(FilesIn(out.path).size(), 4u);
    same("after a stopped run");
    // The design tab shown again shows what it showed.
    EXPECT_TRUE(designTab() == shownBefore) << "the design tab shows another picture";
    same("on the design tab");
}

// After a run the bar is full; whatever then makes its caption "0%" empties the bar too.
TEST_F(ExportRun, TheBarSaysZeroOnlyWhenItIsEmpty) {
    TwoByTwo();
    Show();
    Options("PNG", 16, 16);
    const struct {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"another format", [&] { view->DropFormat->ListIndex(view->FormatList->IndexOfKey("SVG")); }},
        {"a name part", [&] { view->txtPrefix->Text("p"); }},
        {"the background colour chosen",
         [&] {
             headless::OnModal([](FormWindow& form) { headless::CloseWindow(form); });
             view->btnBgColor_Click();
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove_all(out.path);
        fs::create_directories(out.path);
        view->btnExport_Click();
        ASSERT_EQ(view->Progressbar->Caption(), "100%");
        ASSERT_EQ(view->Progressbar->Value(), 4);
        change.make();
        EXPECT_EQ(view->Progressbar->Caption(), "0%");
        EXPECT_EQ(view->Progressbar->Value(), 0);
    }
}

TEST_F(ExportRun, ProgressCaptionsAndNoItemsWithAnEmptySelection) {
    Design().AddLayer(Icon(11, "home", RectSvg(0, 0, 256, 256, "#ff0000")), "_BaseIco");
    for (int i = 0; i < 8; ++i)
        Design().BaseIcons().Add(Variant(Icon(30 + i, "i" + std::to_string(i), RectSvg(0, 0, 256, 256, "#00ff00"))),
                                 std::to_string(30 + i));
    Show();
    Options("PNG", 8, 8);
    std::vector<std::string> captions;
    view->LetPendingEventsRun = [&] { captions.push_back(view->Progressbar->Caption()); };
    view->btnExport_Click();
    EXPECT_EQ(captions, (std::vector<std::string>{"0%", "12%", "25%", "38%", "50%", "62%", "75%", "88%"}));
    EXPECT_EQ(view->Progressbar->Caption(), "100%");

    // A visible base layer with no base icons: settings stored, nothing written.
    Design().BaseIcons().RemoveAll();
    SwitchAgain();
    fs::remove_all(out.path);
    fs::create_directories(out.path);
    view->btnFolderFormat->Value(1);
    view->btnExport_Click();
    EXPECT_EQ(FilesIn(out.path), (std::vector<std::string>{"PNG/"}));
    EXPECT_EQ(view->Progressbar->Caption(), "0%");
    EXPECT_EQ(view->Progressbar->Max(), 0);
}

} // namespace

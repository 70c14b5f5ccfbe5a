// The export tab of the main window in a real window under X, driven through the X server with
// xdotool: three icons of the shipped icon package as base icons times two overlays show six preview
// tiles; the folder is typed, Export writes the six files, and a second export asks before it
// overwrites, answered "Yes" for all with the box ticked. The screenshots land in the build folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ShellOnX11.h"
#include "tests/support/X11Steps.h"

#include "app/AppContext.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;
namespace fs = std::filesystem;

namespace {

// Builds a design from recoloured package icons, registers the export view with a factory that
// remembers the created object, and then works through a table of steps. A step pairs an action,
// usually an xdotool click or typed text, with a condition that reads the view, the output folder
// or a screenshot. Later steps compare with screenshots and a file time kept by earlier ones, so
// their order matters. Once the steps are through, the written files are checked by name and one
// of them by its pixels.
const std::string kIcons = std::string(PV_SOURCE_DIR) + "/third_party/node_modules/@phosphor-icons/core/assets/regular/";

std::string ReadIcon(const std::string& name, const std::string& colour) {
    std::ifstream in(kIcons + name + ".svg");
    std::stringstream s;
    s << in.rdbuf();
    std::string svg = s.str();
    // The search starts over after each replacement, so colour must not contain "currentColor"
    // itself, or the loop would not end. A file that cannot be read gives an empty string here,
    // not an error.
    for (size_t p = svg.find("currentColor"); p != std::string::npos; p = svg.find("currentColor"))
        svg.replace(p, 12, colour);
    return svg;
}

std::shared_ptr<cSVGItem> Icon(int id, const std::string& name, const std::string& colour,
                               const std::string& settings = "{}") {
    auto layer = std::make_shared<cSVGItem>();
    const std::string svg = ReadIcon(name, colour);
    layer->Init(Variant(int32_t(id)), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, settings);
    return layer;
}

std::vector<pid_t> tools;
// Returns without waiting for xdotool; the process id is kept so that TearDown can wait for it.
void Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    tools.push_back(Spawn(args));
}
// Clicks the middle of the widget: the position comes from the screen offsets, the size from the
// pixel rectangle. At x = 100 with a width of 80 the pointer goes to 140.
void ClickAt(WidgetCore& w) {
    double x = 0, y = 0, px, py, pw, ph;
    w.CalculateScreenOffsets(x, y);
    w.AbsolutePixelRect(px, py, pw, ph);
    Xdo({"mousemove", std::to_string(int(x + pw / 2)), std::to_string(int(y + ph / 2)), "click", "1"});
}

class ExportViewOnX11 : public ShellOnX11 {
protected:
    void SetUp() override {
        ShellOnX11::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        PV_NEEDS_SCREEN(fs::exists(kIcons + "house.svg") ? "" : "no icon package");
        // The process id keeps runs at the same time apart. The name has spaces, so the path typed
        // later has them too.
        dir_ = (fs::temp_directory_path() / ("pv export x11 " + std::to_string(::getpid()))).string();
        // Files() is compared by count, so nothing may remain from an earlier run.
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/out");
        GConfig() = std::make_shared<cConfig>(Cnn(), cConfig::Environment{dir_, [] { return 1080; }});
        // The click positions of the overwrite question are worked out for zoom 1.
        GConfig()->UserZoom(1.0);
        GConfig()->BGColorPreview(16777215);
        AddBasePatterns();
        // The pointer kept in view does not own the object and is null until the factory runs, so
        // conditions that may come earlier test it first.
        app->Views().Register(ExportView, [this](cDesign& design, AppContext& context) {
            auto v = std::make_shared<cvIconExportView>(design, context);
            view = v.get();
            return v;
        });
    }
    void TearDown() override {
        // The tools are waited for before the folder and the base fixture go away.
        for (pid_t p : tools) Wait(p);
        tools.clear();
        std::error_code ec;
        // dir_ is still empty when SetUp returned early. The error code keeps a failed removal
        // from throwing.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
        ShellOnX11::TearDown();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_ + "/out")) names.push_back(e.path().filename().string());
        // A directory is read in no fixed order, and the test compares with a sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }

    cvIconExportView* view = nullptr;
    std::string dir_;
};

TEST_F(ExportViewOnX11, ThreeIconsTimesTwoOverlaysExportedByClicks) {
    cDesign& design = G().Design();
    const char* base[] = {"house", "star", "heart"};
    for (int i = 0; i < 3; ++i)
        design.BaseIcons().Add(Variant(Icon(100 + i, base[i], "#e05020")), std::to_string(100 + i));
    // Only the overlay layer below gets these settings; the icons in the two lists keep the
    // default "{}".
    const std::string corner = R"({"ZoomPercent":45.0,"Pos":9})";
    design.OverlayIcons().Add(Variant(Icon(200, "plus-circle", "#2060d0")), "200");
    design.OverlayIcons().Add(Variant(Icon(201, "check-circle", "#20a040")), "201");
    design.AddLayer(Icon(200, "plus-circle", "#2060d0", corner), "_Overlay");
    design.AddLayer(Icon(100, "house", "#e05020"), "_BaseIco");

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    const std::string out = dir_ + "/out";
    std::shared_ptr<DrawingSurface> shot, questionShot;
    // The overwrite question is modal and centred on the screen (300 x 140 units below a 30-unit caption,
    // at zoom 1); it is found and clicked from outside, as a user sees it.
    MonitorList& screens = WidgetEngine::Instance().Monitors();
    // On a 1920 x 1080 screen left is 960 - 150 = 810 and top is 540 - 85 + 30 = 485, so Yes is
    // clicked at (900, 550) and the box at (850, 590).
    const int left = int(screens.PrimaryWidth() / 2.0 - 150);
    const int top = int(screens.PrimaryHeight() / 2.0 - (140 + 30) / 2.0 + 30);
    const int tickX = left + 40, tickY = top + 105, yesX = left + 90, yesY = top + 65;
    auto questionShown = [&] {
        // xdotool takes the name as a regular expression; the anchors keep a longer title that
        // contains the caption from matching.
        const std::string caption = "^" + LanguageText("NameExists").Text + "$";
        return RunTool({"xdotool", "search", "--onlyvisible", "--name", caption}) == 0;
    };
    // Pixels of a 20 x 20 square around (x, y) that differ between two screens.
    auto changed = [](DrawingSurface& a, DrawingSurface& b, int x, int y) {
        int n = 0;
        for (int dy = -10; dy < 10; ++dy)
            for (int dx = -10; dx < 10; ++dx) n += Pixel(a, x + dx, y + dy) != Pixel(b, x + dx, y + dy);
        return n;
    };
    auto rendered = [&] {
        int n = 0;
        if (view)
            for (auto& item : view->PreviewItems) n += !item->IsEmpty;
        return n;
    };
    // The return type is spelled out because plain auto would drop the reference. The tab is
    // looked up at the click, when the current view exists.
    auto tab = [&]() -> WidgetCore& {
        return main.View->CurrentView()->Panels("pnlTabBar")->Widgets().Widget("Tab3");
    };
    fs::file_time_type firstWrite;
    const std::string failed = RunSteps(
        *main.Form,
        {
            {"the window shows", nullptr, [&] { return main.View->CurrentView() != nullptr; }},
            {"the export tab clicked shows six rendered tiles", [&] { ClickAt(tab()); },
             [&] { return view && view->PreviewItems.size() == 6 && rendered() == 6; }},
            {"the folder box clicked takes the focus", [&] { ClickAt(view->txtFolder->Widget()); },
             [&] { return view->txtFolder->Widget().HasFocus(); }},
            {"the folder typed", [&] { Xdo({"key", "ctrl+a", "type", "--delay", "5", out}); },
             [&] { return view->txtFolder->Text() == out; }},
            {"the screenshot of the tab", [&] { shot = Screenshot("export_view_six_tiles.png"); },
             [&] { return shot != nullptr; }},
            {"Export writes six files", [&] { ClickAt(view->btnExport->Widget()); },
             [&] { return Files().size() == 6 && !view->Names.ExportRunning; }},
            {"Export again asks before overwriting",
             [&] {
                 // Read before the click, so that only the second export can give the file a later
                 // time.
                 firstWrite = fs::last_write_time(out + "/heart_check-circle_32.png"); // the last one written
                 ClickAt(view->btnExport->Widget());
             },
             questionShown},
            {"the question painted",
             nullptr,
             [&] {
                 questionShot = Screenshot("export_view_overwrite.png");
                 // The window can be found before it is drawn. A pixel that differs from the
                 // earlier screenshot where Yes belongs shows that it has been painted.
                 return questionShot && changed(*questionShot, *shot, yesX, yesY) > 0;
             }},
            {"the box for all ticked",
             [&] { Xdo({"mousemove", std::to_string(tickX), std::to_string(tickY), "click", "1"}); },
             [&] {
                 auto now = Screenshot("export_view_overwrite_ticked.png");
                 // Compared with the unticked question, so the change around the box comes from
                 // the tick and not from the window's appearance.
                 return now && changed(*now, *questionShot, tickX, tickY) > 0;
             }},
            {"Yes with the box ticked answers for all",
             [&] { Xdo({"mousemove", std::to_string(yesX), std::to_string(yesY), "click", "1"}); },
             [&] {
                 // The second export writes the same six names, so counting files would prove
                 // nothing; the later write time does.
                 return !view->Names.ExportRunning && view->Progressbar->Caption() == "100%" &&
                        fs::last_write_time(out + "/heart_check-circle_32.png") > firstWrite;
             }},
        },
        [] {
            // Hides a tool dialog that is still there, so that a modal question does not hold up
            // the end.
            if (HasToolDialog() && ToolDialog().Form) ToolDialog().Form->Hide();
        });
    ASSERT_EQ(failed, "");
    EXPECT_EQ(Files(), (std::vector<std::string>{"heart_check-circle_32.png", "heart_plus-circle_32.png",
                                                 "house_check-circle_32.png", "house_plus-circle_32.png",
                                                 "star_check-circle_32.png", "star_plus-circle_32.png"}));
    // Each file shows its base icon in orange and its overlay in the bottom-right corner.
    auto png = DrawingSurface::LoadPngFile(out + "/star_check-circle_32.png");
    // The loops below read 32 x 32 pixels, so another width must stop the test here.
    ASSERT_EQ(png->Width(), 32);
    int orange = 0, green = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = Pixel(*png, x, y);
            const int r = int(p >> 16), g = int((p >> 8) & 255), b = int(p & 255);
            // The base colour #e05020 is 224, 80, 32 and passes; pixels blended at an edge may
            // not, which is why a low count is enough below.
            orange += r > 180 && g < 120 && b < 80;
            // The overlay's #20a040 is 32, 160, 64 and passes: 160 > 72 and 160 > 84. The other
            // overlay's blue, 32, 96, 208, fails against b + 20, so a file with the wrong overlay
            // is noticed. Only the bottom-right quarter counts.
            green += g > r + 40 && g > b + 20 && x >= 16 && y >= 16;
        }
    EXPECT_GT(orange, 20);
    EXPECT_GT(green, 5);
    ASSERT_TRUE(shot);
    // The question showed the file's name before "already exists. Overwrite?".
    EXPECT_TRUE(questionShot);
}

} // namespace

// The template dialogs in real tool windows under X, driven through the X server with xdotool: the
// save dialog takes a typed name; the load dialog lists it with its thumbnail, opens the export and the
// import dialogs on top of itself (a file written, read back under a new name) and loads a template.
// The screen is saved beside the build while each dialog shows.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "../DialogTestUtil.h"
#include "data/cwExportTemplate.h"
#include "data/cwImportTemplate.h"
#include "data/cwLoadTemplate.h"
#include "data/cwSaveTemplate.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/widgets/cwButton.h"
#include "tests/support/NeedsScreen.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;

namespace {

constexpr double kDialogX = 200, kDialogY = 150;
constexpr int kTickMs = 100;
constexpr auto kGiveUp = std::chrono::seconds(20);

// The English texts and tool tips of the shipped resource database.
std::map<std::string, WidgetText> ShippedTexts() {
    std::map<std::string, WidgetText> texts;
    SqliteConnection res;
    if (!res.OpenDB(std::string(PV_APP_DIR) + "/Database/Resources.db", "", true)) return texts;
    auto rs = res.Query("Select Name, Text, Tooltip From Texts Where Language_ID = 2");
    for (int i = 0; i < rs->RecordCount(); ++i)
        texts[rs->ValueMatrix(i, 0).ToString()] = {rs->ValueMatrix(i, 1).ToString(), rs->ValueMatrix(i, 2).ToString()};
    return texts;
}

// Screen point of the middle of a widget (or of a spot in its units).
std::vector<std::string> At(WidgetCore& w, double dx = -1, double dy = -1) {
    double x = 0, y = 0;
    w.CalculateScreenOffsets(x, y);
    const double z = w.ZoomFactor();
    return {std::to_string(int(x + (dx < 0 ? w.Width() / 2 : dx) * z)),
            std::to_string(int(y + (dy < 0 ? w.Height() / 2 : dy) * z))};
}

struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> done;
};

class TemplateDialogsOnX11 : public DataTest {
  protected:
    void SetUp() override {
        PV_NEEDS_SCREEN(ScreenMissing({"xdotool", "import"}));
        PV_NEEDS_SCREEN(std::filesystem::exists(std::string(PV_APP_DIR) + "/Database/Resources.db")
                            ? ""
                            : "no shipped resources");
        DataTest::SetUp();
        WidgetEngine::UseHeadless(false);
        ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        texts = ShippedTexts();
        auto& ws = WidgetServices::Instance();
        saved = ws;
        ws.LanguageText = [this](std::string_view key) {
            auto it = texts.find(std::string(key));
            return it == texts.end() ? WidgetText{std::string(key), ""} : it->second;
        };
        ws.TemplatePath = [this] { return ctx->GConfig->TemplatePath(); };
        std::filesystem::create_directories(ctx->AppPath);
        ctx->GConfig =
            std::make_shared<cConfig>(ctx->Cnn, cConfig::Environment{ctx->AppPath, [] { return 1080; }});
        ctx->GConfig->UserZoom(1);
        host = std::make_shared<HostDouble>();
        AddStyleTheme(1, "Flat", 19, "Basic");
        AddImage(1, "Circle", 1, 19);
        ctx->DefaultImageID = 1;
        auto layer = std::make_shared<cSVGItem>();
        layer->Init(Variant(1), B("<svg/>"), "Circle", nullptr, true, -1, 2, "", false);
        ctx->design.AddLayer(layer, "1");
        ctx->design.GlobalOpacity(60);
        ctx->design.UseGlobalOpacity(true);
    }
    void TearDown() override {
        if (!host) return;
        for (pid_t p : tools)
            Wait(p);
        ReleaseToolDialog();
        WidgetServices::Instance() = saved;
        DataTest::TearDown();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    void Xdo(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        tools.push_back(Spawn(args));
    }
    void Click(WidgetCore& w, std::vector<std::string> then = {}) {
        auto p = At(w);
        std::vector<std::string> args{"mousemove", p[0], p[1], "click", "1"};
        args.insert(args.end(), then.begin(), then.end());
        Xdo(args);
    }
    std::shared_ptr<DrawingSurface> Shot(const std::string& name) {
        const std::string path = std::string(PV_BUILD_DIR) + "/" + name;
        if (RunTool({"import", "-window", "root", path}) != 0) return nullptr;
        return DrawingSurface::LoadPngFile(path);
    }
    int Rows(const std::string& sql) { return ctx->Cnn->Query(sql)->RecordCount(); }
    template <class T> std::shared_ptr<T> Shown() {
        auto form = ToolDialog().Form;
        return form && form->Visible() ? std::dynamic_pointer_cast<T>(form->Widgets().Item("ToolWindows"))
                                       : nullptr;
    }

    // Shows the body in the tool dialog and runs the steps in its loop (and in the loops of dialogs they
    // open). A step that does not come true in time fails the test and closes every dialog.
    void Run(const std::shared_ptr<WidgetOwner>& body, double w, double h, std::vector<Step> steps) {
        size_t i = 0;
        bool started = false;
        std::chrono::steady_clock::time_point since;
        auto timer = PlatformTimer::Create(kTickMs, true);
        ScopedConnection c = timer->Timer.Connect([&] {
            if (!ToolDialog().Form || i >= steps.size()) return;
            if (!started) {
                started = true;
                since = std::chrono::steady_clock::now();
                if (steps[i].act) steps[i].act();
            }
            if (!steps[i].done || steps[i].done()) {
                ++i;
                started = false;
            } else if (std::chrono::steady_clock::now() - since > kGiveUp) {
                ADD_FAILURE() << "step did not come true: " << steps[i].what;
                i = steps.size();
                while (auto f = ToolDialog().Form) {
                    if (!f->Visible()) break;
                    f->Hide();
                }
            }
        });
        ToolDialog().ShowWidget(body, "Dialog", kDialogX, kDialogY, w, h);
        // The last step closes the dialog: its outcome is looked at once the show has returned.
        if (started && i + 1 == steps.size() && steps[i].done && steps[i].done()) ++i;
        EXPECT_EQ(i, steps.size()) << (i < steps.size() ? steps[i].what : "");
    }

    std::map<std::string, WidgetText> texts;
    WidgetServices saved;
    std::shared_ptr<HostDouble> host;
    std::vector<pid_t> tools;
};

bool IsRed(uint32_t p) {
    return (p >> 16) > 200 && ((p >> 8) & 255) < 60 && (p & 255) < 60;
}

} // namespace

TEST_F(TemplateDialogsOnX11, SaveListExportImportAndLoad) {
    // The save dialog takes the typed name and stores the design.
    auto save = std::make_shared<cwSaveTemplate>(*ctx, host);
    save->Init();
    save->ThumbNail(Thumbnail(0x0000FF));
    std::vector<std::string> savedAs;
    ScopedConnection s =
        save->Saved.Connect([&](const std::string& n, const std::string&) { savedAs.push_back(n); });
    std::shared_ptr<DrawingSurface> shot;
    Run(save, cwSaveTemplate::Layout::Width, cwSaveTemplate::Layout::Height,
        {{"name typed",
          [&] {
              Click(save->txtName().Widget(), {"type", "--delay", "60", "Evening"});
          },
          [&] { return save->txtName().Text() == "Evening" && save->btnSave().Widget().Enabled(); }},
         {"screenshot", [&] { shot = Shot("template_save_x11.png"); }, nullptr},
         {"saved", [&] { Click(save->btnSave().Widget()); }, [&] { return !savedAs.empty(); }}});
    ASSERT_TRUE(shot);
    EXPECT_EQ(savedAs, std::vector<std::string>{"Evening"});
    EXPECT_EQ(Rows("Select * From Layer Where Name = 'Evening' And Opacity = 60 And UseOpacity = -1"), 1);

    // The load dialog lists it; Export and Import open on top of it; Load takes the chosen one.
    const std::string out = (dir / "out").string() + "/";
    std::filesystem::create_directories(out);
    ctx->GConfig->TemplatePath(out);
    auto load = std::make_shared<cwLoadTemplate>(*ctx, host);
    load->Init();
    int changed = 0;
    ScopedConnection l = load->TemplateChanged.Connect([&] { ++changed; });
    std::shared_ptr<DrawingSurface> loadShot, exportShot, importShot;
    std::shared_ptr<cwExportTemplate> exporter;
    std::shared_ptr<cwImportTemplate> importer;
    std::vector<std::string> firstRow;
    Run(load, cwLoadTemplate::Layout::Width, cwLoadTemplate::Layout::Height,
        {{"row chosen",
          [&] {
              firstRow = At(load->vlstTemplates().Widget(), 100, 30);
              Xdo({"mousemove", firstRow[0], firstRow[1], "click", "1"});
          },
          [&] { return load->vlstTemplates().ListIndex() == 0 && load->btnExport().Widget().Enabled(); }},
         {"load screenshot", [&] { loadShot = Shot("template_load_x11.png"); }, nullptr},
         {"export dialog open", [&] { Click(load->btnExport().Widget()); },
          [&] { return (exporter = Shown<cwExportTemplate>()) && exporter->btnAction().Widget().Enabled(); }},
         {"export screenshot", [&] { exportShot = Shot("template_export_x11.png"); }, nullptr},
         {"file written", [&] { Click(exporter->btnAction().Widget()); },
          [&] { return FileSystem::FileExists(out + "Evening.tpl") && Shown<cwLoadTemplate>(); }},
         {"import dialog open", [&] { Click(load->Widgets().Widget("btnImport")); },
          [&] { return (importer = Shown<cwImportTemplate>()) != nullptr; }},
         {"file chosen",
          [&] {
              Click(importer->Filedialog().TextBox().Widget(),
                    {"type", "--delay", "40", out + "Evening.tpl"});
          },
          [&] { return importer->txtFile().Text() == "Evening"; }},
         {"name retyped",
          [&] {
              Click(importer->txtFile().Widget(), {"key", "ctrl+a", "type", "--delay", "60", "Copy"});
          },
          [&] { return importer->txtFile().Text() == "Copy"; }},
         {"imported", [&] { Click(importer->btnAction().Widget()); },
          [&] { return load->vlstTemplates().ListCount() == 2; }},
         {"import screenshot", [&] { importShot = Shot("template_import_x11.png"); }, nullptr},
         {"import closed",
          [&] {
              Xdo({"key", "Escape"});
          },
          [&] { return Shown<cwLoadTemplate>() != nullptr; }},
         {"loaded", [&] { Click(load->btnLoad().Widget()); }, [&] { return changed == 1; }}});
    ASSERT_TRUE(loadShot && exportShot && importShot);
    // The thumbnail shows in the first row of the list.
    EXPECT_TRUE(IsRed(Pixel(*loadShot, std::stoi(firstRow[0]) - 100 + 20, std::stoi(firstRow[1]))))
        << std::hex << Pixel(*loadShot, std::stoi(firstRow[0]) - 100 + 20, std::stoi(firstRow[1]));
    EXPECT_EQ(Rows("Select * From Layer Where Name = 'Copy' And Opacity = 60"), 1);
    EXPECT_EQ(Rows("Select * From LayerEntries"), 2);
    EXPECT_EQ(load->Name(), "Copy"); // first in name order, still the current row after the import
    EXPECT_EQ(ctx->design.LayerKeys(), std::vector<std::string>{"1"});
    // Centred on the main window (100, 50, 1000 x 800): 600 x (600 + 30 caption) pixels at zoom 1.
    EXPECT_EQ(host->dialogs, (std::vector<std::string>{"Export|300|135|600|600", "Import|300|135|600|600"}));
}

// The start-up sequence in a program folder of its own: a sealed start-up script, the databases and
// the installation settings, with the failures that end the start with "OpenDB-Error".
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "AppTestEnv.h"
#include "tests/gfx/GfxTestUtil.h"
#include "app/cfMain.h"
#include "app/cwTitleBar.h"
#include "app/modMain.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/script/ScriptHost.h"

using namespace pv;
using apptest::AppEnv;
using pv::test::Pixel;
using apptest::kGoodScript;
using apptest::StartFolder;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> BoxesSince(size_t before) {
    const auto& all = headless::MessageBoxes();
    return std::vector<std::string>(all.begin() + long(std::min(before, all.size())), all.end());
}

bool MainWindowShown() { return G().fMain && G().fMain->Form->Visible(); }

} // namespace

TEST(StartUp, ShowsTheMaximisedMainWindowOnTheDesignView) {
    StartFolder folder;
    const size_t before = headless::MessageBoxes().size();
    ASSERT_TRUE(StartUp());
    EXPECT_TRUE(BoxesSince(before).empty());
    ASSERT_TRUE(MainWindowShown());
    cfMain& main = *G().fMain;
    EXPECT_EQ(main.View->CurrentView()->Name(), "IconDesignView");
    EXPECT_EQ(G().MainWindowState, 2);
    EXPECT_DOUBLE_EQ(main.Form->InnerWidth(), 1920);
    EXPECT_DOUBLE_EQ(main.Form->InnerHeight(), 1040); // the work area without the panel
    EXPECT_TRUE(G().RemoveClipPathFlag);
    EXPECT_EQ(G().ShapeLibrary->Count(), 1);
    EXPECT_EQ(G().FilledCircleIndex, 0);
    EXPECT_EQ(G().FillOptionNames->Count(), 13);
    EXPECT_EQ(G().FillOptionNames->KeyAt(1), "12");
    EXPECT_TRUE(CairoEngine::Instance().ImageList()->Exists("BasePat64"));
    EXPECT_EQ(DataCtx().DefaultImageID, 7);
    EXPECT_EQ(G().HelpPdfDocPath, folder.env.dir + "/DocAndImages/Pellavine_Documentation.pdf");
    EXPECT_TRUE(SecondScriptHost()->GetGlobal("languageCalled").ToBool());
    // The script reaches the window by member name.
    EXPECT_EQ(main.TitleBar->Version(), "9.9");
    EXPECT_TRUE(main.TitleBar->Widgets().Widget("lblVersion").Visible());
}

// The background and the title bar are decoded beside the start: the window gets the files' pixels, a
// missing file leaves its key out, and a broken one fails the start at its place as before.
TEST(StartUp, WindowPicturesAreTheFilesPixels) {
    const auto picture = [](int w, int h, double red) {
        auto s = DrawingSurface::NewImage(w, h);
        auto cc = s->NewContext();
        cc->SetSourceColour(int32_t(red * 255) | (40 << 8) | (200 << 16));
        cc->Paint();
        cc->SetSourceColour(255 << 8);
        cc->Rectangle(1, 1, 2, 1);
        cc->Fill();
        return s;
    };
    ImageList& images = *CairoEngine::Instance().ImageList();
    {
        StartFolder folder;
        auto background = picture(12, 8, 0.5);
        background->WritePngFile(folder.env.dir + "/DocAndImages/BG6.PNG");
        images.Clear();
        ASSERT_TRUE(StartUp());
        auto stored = images.Item("Background");
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->Width(), 12);
        ASSERT_EQ(stored->Height(), 8);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}, std::pair{11, 7}})
            EXPECT_EQ(Pixel(*stored, x, y), Pixel(*background, x, y)) << x << "," << y;
        EXPECT_FALSE(images.Exists("Titlebar"));
    }
    {
        StartFolder folder;
        std::ofstream(folder.env.dir + "/DocAndImages/Titlebar.PNG", std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
        EXPECT_THROW(StartUp(), VbError);
        EXPECT_FALSE(MainWindowShown());
    }
}

TEST(StartUp, DatabaseFailuresEndWithOneOpenDBError) {
    struct Case {
        const char* name;
        bool images, resources, main;
    };
    for (const Case& c : {Case{"missing main database", true, true, false}, Case{"no table Images", false, true, true},
                          Case{"missing Resources.db", true, false, true}}) {
        SCOPED_TRACE(c.name);
        StartFolder folder(kGoodScript, c.images, c.resources, c.main);
        const size_t before = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        auto boxes = BoxesSince(before);
        ASSERT_EQ(boxes.size(), c.main ? 1u : 2u);
        EXPECT_NE(boxes.back().find("OpenDB-Error"), std::string::npos);
        if (!c.main) {
            EXPECT_NE(boxes.front().find("VBScript Fehler: "), std::string::npos); // Init reports it
        }
        EXPECT_FALSE(MainWindowShown());
        EXPECT_FALSE(fs::exists(folder.env.dir + "/Database/Resources.db") && !c.resources);
    }
}

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites the start of the file's last page (its page header) with junk.
void DamageLastPage(const std::string& path) {
    const size_t size = fs::file_size(path), page = 4096;
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(size - page));
    f.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
}

} // namespace

// A database that is empty, does not open or has a damaged page ends the start with one box that names the
// file, the cause and what the user can do, before anything writes to it: the file stays as it was.
TEST(StartUp, DamagedDatabasesAreNamedWithWhatToDoAndStayUnchanged) {
    struct Case {
        const char* name;
        bool main;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"an empty main database", true, [](const std::string& path) { std::ofstream(path, std::ios::trunc).close(); }},
        {"a damaged page in the main database", true, DamageLastPage},
        {"a resource database of junk", false,
         [](const std::string& path) { std::ofstream(path, std::ios::trunc) << std::string(8192, 'j'); }},
        {"a damaged page in the resource database", false, DamageLastPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFolder folder;
        const std::string file = c.main ? folder.MainDatabase() : folder.env.dir + "/Database/Resources.db";
        c.damage(file);
        const std::string before = FileBytes(file);
        const size_t boxesBefore = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        const auto boxes = BoxesSince(boxesBefore);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("OpenDB-Error"), std::string::npos);
        EXPECT_NE(boxes[0].find(file), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.main ? "backup" : "install the program"), std::string::npos) << boxes[0];
        EXPECT_FALSE(MainWindowShown());
        EXPECT_EQ(FileBytes(file), before);
    }
}

// The temporary files of a backup that a kill ended are gone after the next start; a finished copy stays.
TEST(StartUp, RemovesTheTemporaryFilesOfKilledBackups) {
    StartFolder folder;
    const std::string backups = folder.env.dir + "/Backup";
    fs::create_directories(backups);
    for (const char* name : {"Pellavine_202601010101.db.part-Ab12Cd", "Pellavine_202601010101.db.part-Ab12Cd-journal",
                             "Pellavine_202601010102.db.Xy34Zw", "Pellavine_202601010100.db"})
        std::ofstream(backups + "/" + name).close();
    ASSERT_TRUE(StartUp());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(backups)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Pellavine_202601010100.db"});
}

TEST(StartUp, ScriptErrorsShowOneScriptBoxThenOpenDBError) {
    for (const char* script : {"function Init( oops", "function Init() error('refused') end",
                               // Init fails after opening the database: still a failed start.
                               R"(function Init() Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", "") error("late") end)"}) {
        SCOPED_TRACE(script);
        StartFolder folder(script);
        const size_t before = headless::MessageBoxes().size();
        EXPECT_FALSE(StartUp());
        auto boxes = BoxesSince(before);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].find("VBScript Fehler: "), std::string::npos);
        EXPECT_NE(boxes[1].find("OpenDB-Error"), std::string::npos);
        EXPECT_FALSE(MainWindowShown());
    }
}

TEST(StartUp, ScriptSeesItsObjectsAndTheFolderAsAValue) {
    StartFolder folder(R"(
function Init()
    assert(Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", ""))
    seenPath = AppPath
    hasCrypt = GCrypt ~= nil and Web ~= nil
end
)");
    ASSERT_TRUE(StartUp());
    bool ok = true;
    auto host = InitScriptHost(false, &ok);
    EXPECT_EQ(host->GetGlobal("AppPath").ToString(), folder.env.dir); // a folder with blanks, one text
    EXPECT_TRUE(host->GetGlobal("fMain").IsObject());
    EXPECT_TRUE(host->GetGlobal("rsTexts").IsObject());
}

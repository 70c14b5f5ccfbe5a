// Templates with texts the text editor would never take, in the real program driven through the X server: a
// template file whose text layer holds 60,000 characters is refused on import with the file, the layer and
// the cause in a box, and nothing of it is stored; a template an earlier build stored with a text of
// 2,000,000 characters loads without holding the window, and a click on the settings tab right after Load is
// carried out.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"

using namespace pv;
using namespace pv::e2e;

namespace {

const std::string kName = "TemplateFilesE2ETest";

std::string Shot(const std::string& step) {
    return kName + "_" + step + ".png";
}

// A 64 x 64 thumbnail of one colour.
Bytes Thumbnail() {
    auto s = DrawingSurface::NewImage(64, 64);
    {
        auto cc = s->NewContext();
        cc->SetSourceColour(0x3366CC, 1.0);
        cc->Paint();
    }
    return s->EncodePng();
}

// The JSON of a template entry: a text layer of that text and size, or the base icon showing an image.
std::string TextEntry(const std::string& text, int size) {
    auto bag = NewJsonObject();
    bag->Prop("TextContent", Variant(text));
    bag->Prop("TextFontSize", Variant(size));
    auto e = NewJsonObject();
    e->Prop("Key", Variant("150126101601Text"));
    e->Prop("ImageIDs", Variant("150126101601Text"));
    e->Prop("Settings", Variant(bag->SerializeToJson()));
    e->Prop("Visible", Variant(true));
    e->Prop("ColorFilter", Variant(-1));
    e->Prop("FillOptions", Variant(2));
    return e->SerializeToJson();
}
std::string BaseEntry(int64_t image) {
    auto e = NewJsonObject();
    e->Prop("Key", Variant("_BaseIco"));
    e->Prop("IsBaseEntry", Variant(true));
    e->Prop("ImageIDs", Variant(std::to_string(image)));
    e->Prop("Settings", Variant("{\"ZoomPercent\":60.0}"));
    e->Prop("Visible", Variant(true));
    e->Prop("ColorFilter", Variant(-1));
    e->Prop("FillOptions", Variant(2));
    return e->SerializeToJson();
}

// Names of the visible windows whose title is exactly `title`.
std::vector<std::string> WindowsNamed(const std::string& title) {
    std::vector<std::string> ids;
    std::stringstream out(Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
    for (std::string id; std::getline(out, id);)
        if (!Trimmed(id).empty()) ids.push_back(Trimmed(id));
    return ids;
}

} // namespace

TEST(TemplateFilesOnX11, ALongTextIsRefusedOnImportAndAStoredOneLoadsWithoutHoldingTheWindow) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string password = Secret("DatabasePassword");
    CopiedFolder folder;
    folder.CopyShippedData();

    // The earlier build's template: one word of 2,000,000 characters at the smallest size, which laid out
    // whole would hold the window far longer than any wait below; and the file of the report: a text of
    // 60,000 characters, runs of 1,000 to 17,000 "W" between short words.
    int64_t image = 0;
    {
        SqliteConnection cnn;
        ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", password));
        image =
            cnn.Query("Select ID From Images Where Styles_ID = 1 Order By ID")->ValueMatrix(0, 0).ToLong();
        ASSERT_TRUE(
            cnn.ExecuteSql("Insert Into Layer (Name, Description, Thumbnail, Opacity, UseOpacity) Values "
                           "('0 Long text', 'stored by an earlier build', ?, 100, 0)",
                           {Variant(Thumbnail())}));
        const int64_t id =
            cnn.Query("Select ID From Layer Where Name = '0 Long text'")->ValueMatrix(0, 0).ToLong();
        int ord = 0;
        for (const std::string& entry : {TextEntry(std::string(2000000, 'W'), 1), BaseEntry(image)})
            ASSERT_TRUE(
                cnn.ExecuteSql("Insert Into LayerEntries (Layer_ID, OrdIndex, Content) Values (?, ?, ?)",
                               {Variant(id), Variant(ord++), Variant(entry)}));
        cnn.CloseDB();
    }
    std::string runs;
    for (int run = 0; runs.size() < 60000; ++run)
        runs += std::string(1000 + run * 5000 % 16001, 'W') + " to be ";
    const std::string tpl = folder.dir + "/Long runs.tpl";
    {
        KeyedCollection file(false);
        file.Add(Variant(Thumbnail()), "Image");
        file.Add(Variant("runs of W"), "Description");
        file.Add(Variant(100), "Opacity");
        file.Add(Variant(0), "UseOpacity");
        file.Add(Variant(BaseEntry(image)), "Content");
        file.Add(Variant(TextEntry(runs, 60)), "Content");
        std::ofstream(tpl, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.ContentBytes().data()),
                   std::streamsize(file.ContentBytes().size()));
    }
    const auto templates = [&] {
        SqliteConnection cnn;
        EXPECT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", password));
        const int n = cnn.Query("Select count(*) From Layer")->ValueMatrix(0, 0).ToInt() * 1000 +
                      cnn.Query("Select count(*) From LayerEntries")->ValueMatrix(0, 0).ToInt();
        cnn.CloseDB();
        return n;
    };
    const int before = templates();

    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, Shot("start"), shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    const auto px = [&](double units) { return int(units * z); };
    // The tabs: export right of the design tab, settings right of export; their underlines, once each.
    const auto clickTab = [&](int x, const std::string& step,
                              const std::function<bool(const Underline&)>& arrived, int seconds) {
        ClickAt(x, design.y - 12);
        Underline found;
        const bool ok = WaitFor(
            [&] {
                auto s = Screenshot(Shot(step));
                found = s ? FindUnderline(*s, 60, 130) : Underline{};
                return found.y > 0 && arrived(found);
            },
            seconds);
        return ok ? found : Underline{};
    };
    const Underline exportTab = clickTab(
        design.x1 + 12, "export", [&](const Underline& u) { return u.x0 > design.x1 - 3; }, 60);
    ASSERT_GT(exportTab.y, 0);
    const Underline settingsTab = clickTab(
        exportTab.x1 + 12, "settings", [&](const Underline& u) { return u.x0 > exportTab.x1 - 3; }, 60);
    ASSERT_GT(settingsTab.y, 0);
    const auto onDesign = [&](const Underline& u) { return std::abs(u.x0 - design.x0) <= 2; };
    ASSERT_GT(clickTab((design.x0 + design.x1) / 2, "design", onDesign, 60).y, 0);

    // The layer list's "Open" item opens the load dialog (320 x 330 units).
    ClickAt(px(231 + 25 * 7 + 15), px(87 + 16));
    Geometry load;
    ASSERT_TRUE(WaitFor([&] { return !ProgramWindow(program.pid, px(320), px(330), load).empty(); }, 60))
        << "no load dialog: " << program.Errors();
    const int loadTop = load.y + load.h - px(330);
    // Import (20, 290): the import dialog (600 x 600) with its file dialog's path box at (75, 5).
    ClickAt(load.x + px(20 + 40), loadTop + px(290 + 15));
    Geometry import;
    ASSERT_TRUE(WaitFor([&] { return !ProgramWindow(program.pid, px(600), px(600), import).empty(); }, 60))
        << "no import dialog: " << program.Errors();
    const int importTop = import.y + import.h - px(600);
    ClickAt(import.x + px(75 + 100), importTop + px(5 + 12));
    Output("xdotool type --delay 20 '" + tpl + "'");
    // The name box takes the file's name; Import (215, 560) is enabled with it.
    std::string box;
    ClickAt(import.x + px(215 + 40), importTop + px(560 + 15));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto boxes = WindowsNamed("Invalid file");
            box = boxes.empty() ? "" : boxes.back();
            return !box.empty();
        },
        60))
        << "the file is not refused: " << program.Errors();
    Screenshot(Shot("refused"));
    EXPECT_EQ(templates(), before) << "something of the refused file is stored";
    if (!box.empty()) Output("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_TRUE(WaitFor([&] { return WindowsNamed("Invalid file").empty(); }, 30)) << "the box stays";
    // Close (305, 560) leaves the load dialog.
    ClickAt(import.x + px(305 + 40), importTop + px(560 + 15));
    ASSERT_TRUE(WaitFor([&] { return ProgramWindow(program.pid, px(600), px(600), import).empty(); }, 60));

    // The stored template is the first row; Load (20, 250), and at once a click on the settings tab: it is
    // carried out, which it would be only when the layout of the whole text ended.
    ClickAt(load.x + px(10 + 150), loadTop + px(10 + 2 + 30));
    Screenshot(Shot("load_dialog"));
    ClickAt(load.x + px(20 + 40), loadTop + px(250 + 15));
    const Underline settings =
        clickTab((settingsTab.x0 + settingsTab.x1) / 2, "settings_after_load",
                 [&](const Underline& u) { return std::abs(u.x0 - settingsTab.x0) <= 2; }, 30);
    EXPECT_GT(settings.y, 0) << "the click on the settings tab is not carried out: " << program.Errors();
    EXPECT_TRUE(ProgramWindow(program.pid, px(320), px(330), load).empty()) << "the load dialog stays";

    // Back on the design tab: the two layers of the template, the text drawn as far as the editor takes it.
    ASSERT_GT(clickTab((design.x0 + design.x1) / 2, "loaded", onDesign, 60).y, 0);
    auto loaded = Screenshot(Shot("loaded"));
    ASSERT_TRUE(loaded);
    const auto rowInk = [&](int row) {
        return LightPixels(*loaded, px(217), px(87 + 36 + 70 * row + 4), px(440),
                           px(87 + 36 + 70 * (row + 1) - 4));
    };
    EXPECT_GT(rowInk(0), rowInk(2) + 50) << "no text layer";
    EXPECT_GT(rowInk(1), rowInk(2) + 50) << "no base icon";
    EXPECT_TRUE(WindowsNamed("Error").empty()) << program.Errors();
    EXPECT_EQ(program.WaitExit(0), -1) << program.Errors();
}

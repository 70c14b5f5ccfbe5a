/*
 * Gives each colour test a headless form, a database file of its own and a host double, and offers
 * helpers to build colours and read them back. SetUp routes reported errors into a list, then
 * creates the database and the form; TearDown undoes this and fails the test if that list still
 * holds anything. Widgets under test get the host, whose calls land in string lists that a test
 * compares, while its public fields set what it answers. Colours travel as numbers with red in the
 * low byte, so a painted pixel has to be compared with the result of Screen.
 */
#pragma once
// A shown headless form, a main database with the colour-theme tables, and a double of the shell's
// services for the colour tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cThemePellavine.h"
#include "colour/ColourHost.h"
#include "data/SchemaScripts.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "tests/support/PlainWidget.h"

namespace colourtest {

struct Row {
    char type;
    int32_t color;
    // AddTheme stores an empty name as Null.
    std::string name;
};

// The items of a collection of colour numbers, and a collection (without keys) of colour numbers.
inline std::vector<int32_t> Items(const pv::KeyedCollection& c) {
    std::vector<int32_t> r;
    for (int i = 0; i < c.Count(); ++i) r.push_back(c.ItemAt(i).ToInt());
    return r;
}
inline std::shared_ptr<pv::KeyedCollection> List(const std::vector<int32_t>& colours) {
    auto c = pv::KeyedCollection::New();
    for (int32_t v : colours) c->Add(pv::Variant(v));
    return c;
}

// Colour number (red low) as the back buffer holds it (0xRRGGBB).
inline uint32_t Screen(int32_t c) { return uint32_t(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255)); }
// Rgb(26, 43, 60) is 26 + 11008 + 3932160 = 3943194, which Screen turns into 0x1A2B3C. The parts
// are not masked, so a part outside 0 to 255 would spill into its neighbour.
inline int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Stands in for the shell without opening anything: message boxes and tool dialogs become strings
// in a list, and the hooks onDialog and editorFactory let a test act at those points.
struct TestHost : pv::ColourHost {
    std::shared_ptr<pv::SqliteConnection> cnn;
    // ShowMsgBox returns this at once. The theme deletion test sees its theme removed with 6 and
    // kept with 7.
    int answer = 6;
    std::vector<std::string> questions; // "title|message|style|key"
    std::vector<std::string> dialogs;   // "caption|x|y|w|h"
    std::function<void(const std::shared_ptr<pv::WidgetOwner>&)> onDialog;
    std::function<std::shared_ptr<pv::WidgetOwner>(std::function<void()>)> editorFactory;
    double mainLeft = 100, mainTop = 50, mainWidth = 1000, mainHeight = 700;
    double zoom = 1;

    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return cnn; }
    double UserZoom() override { return zoom; }
    int ShowMsgBox(const std::string& t, const std::string& m, int style, const std::string& key) override {
        questions.push_back(t + "|" + m + "|" + std::to_string(style) + "|" + key);
        return answer;
    }
    void ButtonDrawUpState(pv::cwButton& b, pv::DrawingContext& cc, double, double, double w, double h,
                           bool& cancel) override {
        if (!b.ImageKey().empty()) cc.DrawSurface(b.ImageKey(), 0, 0, w, h);
        cancel = true;
    }
    void ShowToolDialog(const std::shared_ptr<pv::WidgetOwner>& body, const std::string& caption, double x, double y,
                        double w, double h) override {
        // The position is multiplied by ten before the cut to an integer, so x 12.5 is recorded as
        // 125; width and height just lose their fraction.
        dialogs.push_back(caption + "|" + std::to_string(int(x * 10)) + "|" + std::to_string(int(y * 10)) + "|" +
                          std::to_string(int(w)) + "|" + std::to_string(int(h)));
        if (onDialog) onDialog(body);
    }
    void MainWindowRect(double& l, double& t, double& w, double& h) override {
        l = mainLeft, t = mainTop, w = mainWidth, h = mainHeight;
    }
    std::shared_ptr<pv::WidgetOwner> NewThemeEditor(std::function<void()> changed) override {
        return editorFactory ? editorFactory(std::move(changed)) : nullptr;
    }
};

using pvtest::Plain;

class ColourFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pv::headless::Enable();
        pv::WidgetEngine::Instance().Theme(std::make_shared<pv::cThemePellavine>());
        // Hooked in before the database and the form are made, so errors reported while they are
        // created count too. Each entry reads "source#number description".
        previous_ = pv::SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "#" + std::to_string(n) + " " + std::string(d));
        });
        // Process ID and test name keep tests that run in parallel out of each other's files; a
        // file left under the same name is removed before the database is created.
        dbPath_ = (std::filesystem::temp_directory_path() /
                   ("pv colour " + std::to_string(::getpid()) + " " +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                      .string();
        std::filesystem::remove(dbPath_);
        host = std::make_shared<TestHost>();
        host->cnn = std::make_shared<pv::SqliteConnection>();
        pv::schema::CreateMainDatabase(*host->cnn, dbPath_);
        form = pv::FormFactory::CreateForm(0, "Test", true, 640, 480, false);
        form->Root()->Widget().BackColor(0x202020);
        form->Show();
    }
    // The form is unloaded while the error hook is still in place, so errors reported during
    // unloading are caught as well. The hook captures this fixture and has to be replaced before
    // the fixture is gone. A test that expects errors must clear the list before it ends.
    void TearDown() override {
        if (form && form->Loaded()) form->Unload();
        form.reset();
        host->cnn.reset();
        pv::SetErrorReport(previous_);
        std::filesystem::remove(dbPath_);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    void AddTheme(int id, const std::string& name, const std::vector<Row>& rows) {
        host->cnn->ExecuteSql("Insert Into ColorThemes (ID, Name) Values (?, ?)", {pv::Variant(id), pv::Variant(name)});
        for (const Row& r : rows)
            host->cnn->ExecuteSql(
                "Insert Into ColorPalette (ColorThemes_ID, ColorType, Color, Name) Values (?, ?, ?, ?)",
                {pv::Variant(id), pv::Variant(std::string(1, r.type)), pv::Variant(r.color),
                 r.name.empty() ? pv::Variant::Null() : pv::Variant(r.name)});
    }
    // This is the number of rows returned, so the query must select the rows themselves; a Select
    // Count(*) would give 1.
    int Count(const std::string& sql) { return host->cnn->Query(sql)->RecordCount(); }
    // The colour (0xRRGGBB) of a pixel of the window after painting what is pending.
    uint32_t Pixel(int x, int y) {
        auto s = pv::headless::Capture(*form);
        pv::PixelView2D<uint32_t> v;
        // A failed capture gives 0, which a test cannot tell from a black pixel.
        if (!s || !s->BindPixels2D(v)) return 0;
        uint32_t p = v(x, y) & 0xFFFFFF;
        s->ReleasePixels2D(v);
        return p;
    }
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("PV_SCREENSHOT_DIR"))
            pv::headless::SaveScreenshot(*form, std::string(dir) + "/" + name);
    }

    std::shared_ptr<TestHost> host;
    pv::cDesign design{[](pv::KeyedCollection&, const std::string&) {}}; // an empty design, no overlay library
    std::shared_ptr<pv::FormWindow> form;
    std::vector<std::string> errors;

private:
    pv::ErrorReport previous_;
    std::string dbPath_;
};

} // namespace colourtest

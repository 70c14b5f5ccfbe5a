// The load-template dialog in the tool dialog: rows with thumbnail, name and description; Load with the
// ReplaceIcon switch on and off; Delete behind its question; Import and Export on top of it.
#include "DialogTestUtil.h"

#include "data/cwExportTemplate.h"
#include "data/cwImportTemplate.h"
#include "data/cwLoadTemplate.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/cwButton.h"
#include "widgets/BoxText.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using pvtest::DialogTest;

namespace {

class LoadTemplateTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ctx->GConfig->UserZoom(1);
    }
    std::shared_ptr<cwLoadTemplate> Open() {
        auto d = std::make_shared<cwLoadTemplate>(*ctx, host);
        conns.emplace_back(d->TemplateChanged.Connect([this] { events.push_back("TemplateChanged"); }));
        conns.emplace_back(d->Closed.Connect([this] { events.push_back("Closed"); }));
        d->Init();
        return d;
    }
    // The user's present choice: icon 3 selected and on the base-icon layer.
    void SelectIcon3() {
        modDB::SqlCondition three{"[Images].ID = ?", {Variant(3)}};
        modDB::AddBaseSVGs(ctx->design.SelectedIcons(), 0, 0, "", three, false);
        ctx->design.UpdateSelection(false);
    }
    int32_t Night() {
        return AddTemplate("Night", "dark", {Entry("4", "4"), Entry("_BaseIco", "1,2", true)}, 40, true);
    }
    static void ClickRow(FormWindow& f, int row) { headless::Click(f, 10 + 150, 10 + 60 * row + 30); }
    std::vector<std::string> events;
    std::vector<ScopedConnection> conns;
};

TEST_F(LoadTemplateTest, LoadWithTheSwitchOffTakesTheTemplatesBaseIcons) {
    Night();
    SelectIcon3();
    auto d = Open();
    EXPECT_TRUE(Show(d, 320, 330, [&](FormWindow& f) {
        EXPECT_TRUE(d->btnReplace().Widget().Enabled());
        EXPECT_EQ(d->btnReplace().Value(), 0);
        for (cwButton* b : {&d->btnLoad(), &d->btnExport(), &d->btnDelete()})
            EXPECT_FALSE(b->Widget().Enabled());
        d->btnLoad_Click(); // nothing while no row is chosen
        EXPECT_TRUE(events.empty());
        ClickRow(f, 0);
        for (cwButton* b : {&d->btnLoad(), &d->btnExport(), &d->btnDelete()})
            EXPECT_TRUE(b->Widget().Enabled());
        headless::Click(f, "ToolWindows/btnLoad");
    }));
    EXPECT_EQ(events, std::vector<std::string>{"TemplateChanged"});
    EXPECT_EQ(ctx->design.LayerKeys(), (std::vector<std::string>{"4", "_BaseIco"}));
    EXPECT_EQ(ctx->design.SelectedIcons().Keys(), (std::vector<std::string>{"Icon11", "Icon22"}));
    EXPECT_EQ(ctx->design.Layer("_BaseIco")->ID().ToInt(), 1);
    EXPECT_EQ(ctx->design.GlobalOpacity(), 40);
    EXPECT_TRUE(ctx->design.UseGlobalOpacity());
    EXPECT_EQ(d->Name(), "Night");
    EXPECT_EQ(d->Description(), "dark");
    EXPECT_FALSE(host->replace);
}

// Whatever a template's row holds, its whole-design opacity comes in the opacity editors' range.
TEST_F(LoadTemplateTest, TheWholeDesignOpacityIsTakenInItsEditorsRange) {
    const int32_t id = AddTemplate("Odd", "", {Entry("4", "4")}, 100, true);
    const std::vector<std::pair<std::string, int32_t>> cases = {{"5000", 100}, {"-20", 0}, {"1e12", 100}, {"37", 37}};
    for (const auto& [stored, taken] : cases) {
        SCOPED_TRACE(stored);
        Exec("Update Layer Set Opacity = " + stored + " Where ID = " + std::to_string(id));
        auto d = Open();
        EXPECT_TRUE(Show(d, 320, 330, [&](FormWindow& f) {
            ClickRow(f, 0);
            headless::Click(f, "ToolWindows/btnLoad");
        }));
        EXPECT_EQ(ctx->design.GlobalOpacity(), taken);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LoadTemplateTest, LoadWithTheSwitchOnKeepsTheUsersBaseIcons) {
    Night();
    host->replace = true;
    // Without base icons the switch is off and cannot be used.
    auto none = Open();
    EXPECT_FALSE(none->btnReplace().Widget().Enabled());
    EXPECT_EQ(none->btnReplace().Value(), 0);

    SelectIcon3();
    auto d = Open();
    EXPECT_TRUE(Show(d, 320, 330, [&](FormWindow& f) {
        EXPECT_EQ(d->btnReplace().Value(), 1);
        headless::DoubleClick(f, 160, 40);
    }));
    EXPECT_EQ(events, std::vector<std::string>{"TemplateChanged"});
    EXPECT_EQ(ctx->design.SelectedIcons().Keys(), std::vector<std::string>{"Icon33"});
    EXPECT_EQ(ctx->design.Layer("_BaseIco")->ID().ToInt(), 3);
    EXPECT_TRUE(host->replace);

    // Switched off by the user: remembered for the next opening.
    auto again = Open();
    Show(again, 320, 330, [&](FormWindow& f) {
        headless::Click(f, "ToolWindows/btnReplace");
        ClickRow(f, 0);
        headless::Click(f, "ToolWindows/btnLoad");
    });
    EXPECT_FALSE(host->replace);
    EXPECT_EQ(ctx->design.SelectedIcons().Keys(), (std::vector<std::string>{"Icon11", "Icon22"}));
}

TEST_F(LoadTemplateTest, DeleteAsksAndTakesTheEntriesAlong) {
    for (const char* name : {"A", "B", "C"})
        AddTemplate(name, "", {Entry("4", "4"), Entry("3", "3")});
    auto d = Open();
    Show(d, 320, 330, [&](FormWindow& f) {
        ClickRow(f, 2);
        host->answers = {7};
        headless::Click(f, "ToolWindows/btnDelete");
        EXPECT_EQ(host->boxes, std::vector<std::string>{"DeleteTemplate|DeleteTemplate?|4|MsgDelTemplate"});
        EXPECT_EQ(d->vlstTemplates().ListCount(), 3);
        // Yes: the last row goes and the new last row is current.
        headless::Click(f, "ToolWindows/btnDelete");
        EXPECT_EQ(d->vlstTemplates().ListCount(), 2);
        EXPECT_EQ(d->vlstTemplates().ListIndex(), 1);
        EXPECT_EQ(Rows("Select * From Layer Where Name = 'C'"), 0);
        EXPECT_EQ(Rows("Select * From LayerEntries"), 4);
        headless::Click(f, "ToolWindows/btnDelete");
        ClickRow(f, 0);
        headless::Click(f, "ToolWindows/btnDelete");
        EXPECT_EQ(d->vlstTemplates().ListCount(), 0);
        EXPECT_EQ(d->vlstTemplates().ListIndex(), -1);
        EXPECT_FALSE(d->btnLoad().Widget().Enabled());
        headless::Click(f, "ToolWindows/btnClose");
    });
    EXPECT_EQ(Rows("Select * From Layer"), 0);
    EXPECT_EQ(Rows("Select * From LayerEntries"), 0);
    EXPECT_EQ(events, std::vector<std::string>{"Closed"});
}

TEST_F(LoadTemplateTest, RowsShowThumbnailNameAndDescription) {
    AddTemplate("Amber", "Warm colours", {Entry("4", "4")});
    const int32_t broken = AddTemplate("Broken", "not a picture", {Entry("4", "4")});
    Exec("Update Layer Set Thumbnail = X'00FF00' Where ID = " + std::to_string(broken));
    auto d = Open();
    Show(
        d, 320, 330,
        [&](FormWindow& f) {
            auto shot = headless::Capture(f);
            // Amber's red thumbnail fills its square in the first row; Broken's square stays empty.
            EXPECT_EQ(pvtest::Pixel(*shot, 40, 40), 0xFF0000u);
            EXPECT_NE(pvtest::Pixel(*shot, 40, 100), 0xFF0000u);
            ClickRow(f, 0);
        },
        "template_load.png");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A template an earlier build stored with a text the editor would never take: one word of 2,000,000
// characters at the smallest size, which laid out whole would hold the window for far more than 10 minutes.
// It loads at once, the layer drawn as its first 1,000 characters and its text kept as stored.
TEST_F(LoadTemplateTest, ATemplateWithATextBeyondWhatTheEditorTakesLoadsDrawingItsFirstCharacters) {
    const std::string word(2000000, 'W');
    pv::cLayersEntries text;
    text.Key("T1");
    text.ImageIDs("T1");
    text.Settings(R"({"TextContent":")" + word + R"(","TextFontSize":1})");
    AddTemplate("Long", "a long text", {text.Content(), Entry("4", "4")});
    auto d = Open();
    EXPECT_TRUE(Show(d, 320, 330, [&](FormWindow& f) {
        ClickRow(f, 0);
        headless::Click(f, "ToolWindows/btnLoad");
    }));
    EXPECT_EQ(events, std::vector<std::string>{"TemplateChanged"});
    auto loaded = ctx->design.Layer("T1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->TextContent().size(), word.size());
    auto first = std::make_shared<cSVGItem>();
    first->Init(Variant("T1"), Bytes(), "Text", nullptr, true, -1, 2, R"({"TextFontSize":1})");
    first->TextContent(std::string(1000, 'W'));
    first->SettingsRefresh();
    EXPECT_FALSE(loaded->SvgBytesRef().empty());
    EXPECT_EQ(loaded->SvgBytes(), first->SvgBytes());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A description an earlier build stored may be of any length (one of 1,000,000 characters took 7 s to lay
// out on one line in an optimised build, at every paint of its row): the row lays out what it shows.
TEST_F(LoadTemplateTest, ADescriptionOfAnyLengthIsLaidOutAsFarAsItsRowShowsIt) {
    std::string description;
    while (description.size() < 1000000) description += "long description ";
    AddTemplate("Long", description, {Entry("4", "4")});
    auto d = Open();
    static std::vector<std::string> laidOut;
    laidOut.clear();
    DrawingContext::ObserveFittedPaint([](DrawingContext&, const FittedPaint& drawn) {
        if (drawn.kind == FittedPaint::Text) laidOut.emplace_back(drawn.text);
    });
    auto surface = DrawingSurface::NewImage(300, 60);
    auto cc = surface->NewContext();
    cc->FitTexts(true);
    d->vlstTemplates_OwnerDrawItem(0, *cc, 300, 60, 1);
    DrawingContext::ObserveFittedPaint(nullptr);
    ASSERT_EQ(laidOut.size(), 2u);
    EXPECT_EQ(laidOut[0], "Long");
    EXPECT_EQ(laidOut[1].rfind("long description long description", 0), 0u);
    EXPECT_LE(laidOut[1].size(), CharactersABoxShows(300, 60, cc->FontSize(), true) + 3);
}

TEST_F(LoadTemplateTest, ImportAndExportOpenOnTopAndTheListFollows) {
    AddTemplate("Sunset", "orange", {Entry("4", "4")});
    const std::string folder = ctx->AppPath + "/";
    auto d = Open();
    Show(d, 320, 330, [&](FormWindow& f) {
        ClickRow(f, 0);
        headless::OnModal([&](FormWindow& e) {
            auto body = std::dynamic_pointer_cast<cwExportTemplate>(e.Widgets().Item("ToolWindows"));
            ASSERT_TRUE(body);
            EXPECT_EQ(body->txtFile().Text(), "Sunset");
            EXPECT_TRUE(body->btnAction().Widget().Enabled());
            headless::Click(e, "ToolWindows/btnExport");
        });
        headless::Click(f, "ToolWindows/btnExport");
        ASSERT_TRUE(FileSystem::FileExists(folder + "Sunset.tpl"));

        headless::OnModal([&](FormWindow& i) {
            auto body = std::dynamic_pointer_cast<cwImportTemplate>(i.Widgets().Item("ToolWindows"));
            ASSERT_TRUE(body);
            body->Filedialog().TextBox().Text(folder + "Sunset.tpl");
            body->txtFile().Text("Sunrise");
            headless::Click(i, "ToolWindows/btnImport");
            // The list under it follows at once; the import dialog stays open.
            EXPECT_EQ(d->vlstTemplates().ListCount(), 2);
            EXPECT_TRUE(i.Visible());
            headless::Click(i, "ToolWindows/btnClose");
        });
        headless::Click(f, "ToolWindows/btnImport");
        EXPECT_TRUE(f.Visible());
    });
    // Both centred on the main window (100, 50, 1000 x 800): 600 x (600 + 30 caption) pixels at zoom 1.
    EXPECT_EQ(host->dialogs,
              (std::vector<std::string>{"ExportTemplate|300|135|600|600", "ImportTemplate|300|135|600|600"}));
    EXPECT_EQ(Rows("Select * From Layer Where Name = 'Sunrise' And Description = 'orange'"), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace

// The menus' entries, the help menu's targets by language and the help view's buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "AppTestEnv.h"
#include "app/cvIconHelpView.h"
#include "app/modMain.h"
#include "app/modMenus.h"
#include "components/sealbox/SealValues.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/MenuItem.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/widgets/cwMenu.h"
#include "platform/script/ScriptHost.h"
#include "widgets/cwMsgBox.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// Checks the order of the menu entries and, for each of two languages, which target a help entry
// or help button hands to the shell. HelpFolder writes the settings, the sealed script and both
// databases to disk before StartUp() runs, since start-up works from those files. A test then
// clicks through ClickHelpMenu or a button handler, and the replaced shell launcher records the
// arguments instead of starting a program. Opened() returns the last target and clears the record,
// so a check sees just the clicks since the check before it.
const char* kScript = R"(
function Init()
    assert(Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", ""), "cannot open the main database")
end
function Language()
    return 2
end
)";

// A program folder that starts completely, with the UI language and the help web site configured.
struct HelpFolder {
    apptest::AppEnv env{"help"};
    std::vector<std::vector<std::string>> opened;
    bool launches = true; // false: no program to open anything (no xdg-open)

    // Has to finish before StartUp(): by then the files are written and both databases are closed.
    explicit HelpFolder(int language) {
        fs::create_directory_symlink(std::string(PV_APP_DIR) + "/Bin", env.dir + "/Bin");
        const std::string scriptKey = "sK7abcd", literal = "Literal8", part = "Piece07";
        // Two layers: the script key is sealed under the literal and the part joined together, and
        // the script is later sealed under that key. The ini entries and the .dat file therefore
        // have to come from the same constants.
        const std::string sealed = sealbox::EncryptValue(scriptKey, literal + part);
        // The sealed key is split over two entries, the first 20 characters and the rest. The
        // temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(env.dir + "/Dat/Pellavine.ini")
            << "[Help]\nWebsiteAddress=help.example.test\n[Script]\nSealedKey1=" << sealed.substr(0, 20)
            << "\nSealedKey2=" << sealed.substr(20) << "\nKeyLiteral=" << literal << "\nKeyPart=" << part << "\n";
        std::ofstream(env.dir + "/Dat/Pellavine.dat", std::ios::binary) << sealbox::EncryptValue(kScript, scriptKey);
        SqliteConnection main;
        schema::CreateMainDatabase(main, env.dir + "/Database/Pellavine.db");
        main.ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Pellavine')");
        main.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (7, 'a', '<svg/>', 1, 1)");
        // An update touches existing rows only, so it counts on the new database already having
        // its Config row.
        main.ExecuteSql("Update Config Set Settings = ?",
                        {Variant("{\"Language_ID\":" + std::to_string(language) + "}")});
        main.CloseDB();
        SqliteConnection res;
        schema::CreateResourcesDatabase(res, env.dir + "/Database/Resources.db");
        // The texts are stored under the language being tested, so captions are found whichever
        // language is set.
        for (auto& t : apptest::Texts())
            res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, ?, ?, ?)",
                           {Variant(int32_t(language)), Variant(t[0]), Variant(t[1]), Variant(t[2])});
        res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (?, 'Website', 'Web site', '')",
                       {Variant(int32_t(language))});
        res.CloseDB();
        // The launcher captures this object, which is why the destructor has to take it out again.
        FileSystem::SetShellLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv);
            return launches;
        });
    }
    // Members are destroyed after this body, so the folder still exists while the script host is
    // let go.
    ~HelpFolder() {
        FileSystem::SetShellLauncher(nullptr);
        SecondScriptHost().reset();
    }
    // What the last shell open was given, "" when nothing was opened since the last call.
    std::string Opened() {
        // The target is the last argument of the last launch: {"xdg-open", url} gives url.
        std::string s = opened.empty() ? "" : opened.back().back();
        opened.clear();
        return s;
    }
};

// Needs a completed StartUp(), which sets fMain. The popup gets the help menu as its data because
// the click handler acts on a key only when it belongs to that menu.
void ClickHelpMenu(const std::string& path) {
    cfMain& main = *G().fMain;
    main.MenuPopUp = New_w<cwMenu>("cwMenu");
    main.MenuPopUp->MenuData(main.MenuHelp);
    main.MenuPopUp_Click.Raise(path);
}

} // namespace

TEST(Menus, EntriesInTheirOrder) {
    apptest::AppEnv env{"menus"};
    env.Open();
    auto fill = MenuItem::Create("MenuFillOptions", "MenuFillOptions");
    AddMenuFillMetodsTo(*fill);
    ASSERT_EQ(fill->SubItemCount(), 13);
    EXPECT_EQ(fill->SubItem(1)->Key(), "2");
    EXPECT_EQ(fill->SubItem(1)->Caption(), "Over (Default)");
    // SubItem counts from 1. The first comparison is entry 2 with entry 3, so entries 2 to 13 must
    // ascend by caption, while the default entry stands first outside that order.
    for (int i = 3; i <= 13; ++i) EXPECT_LT(fill->SubItem(i - 1)->Caption(), fill->SubItem(i)->Caption());
    EXPECT_EQ(fill->SubItem(13)->Key(), "22");
    auto effects = MenuItem::Create("MenuEffects", "MenuEffects");
    AddMenuEffectsTo(*effects);
    ASSERT_EQ(effects->SubItemCount(), 5);
    EXPECT_EQ(effects->SubItem(2)->Key(), "WallShadow");
    EXPECT_EQ(effects->SubItem(2)->ImageKey(), "Shadow_Drop");
    auto help = MenuItem::Create("MenuHelp", "MenuHelp");
    AddMenuHelp(*help);
    ASSERT_EQ(help->SubItemCount(), 5);
    EXPECT_EQ(help->SubItem(1)->Key(), "HelpInfographic");
    EXPECT_EQ(help->SubItem(5)->Key(), "HelpForum");
}

TEST(HelpMenu, OpensTheTargetsOfTheLanguage) {
    struct Case {
        int language;
        const char *website, *tutorials, *forum, *pdf;
    };
    // Language 1 uses the root of the web site, language 2 the /en folder, and the PDF's name
    // differs too.
    for (const Case& c : {Case{1, "https://help.example.test", "https://help.example.test/tutorials.htm",
                               "https://help.example.test/forum.htm", "Pellavine_Dokumentation.pdf"},
                          Case{2, "https://help.example.test/en", "https://help.example.test/en/tutorials.htm",
                               "https://help.example.test/en/forum.htm", "Pellavine_Documentation.pdf"}}) {
        SCOPED_TRACE(c.language);
        HelpFolder folder(c.language);
        ASSERT_TRUE(StartUp());
        cfMain& main = *G().fMain;
        ASSERT_EQ(main.MenuHelp->SubItemCount(), 5);
        EXPECT_EQ(main.MenuHelp->SubItems("HelpWebsite")->Caption(), "Web site");
        ClickHelpMenu("HelpWebsite");
        EXPECT_EQ(folder.Opened(), c.website);
        ClickHelpMenu("HelpTutorials");
        EXPECT_EQ(folder.Opened(), c.tutorials);
        // A path with the menu's key in front must open the same target as the bare entry key.
        ClickHelpMenu("MenuHelp>HelpForum");
        EXPECT_EQ(folder.Opened(), c.forum);
        // The PDF only when it exists.
        ClickHelpMenu("HelpPDFDoc");
        EXPECT_EQ(folder.Opened(), "");
        // The file's existence is looked up at the click, so the entry works without a new start.
        std::ofstream(G().HelpPdfDocPath) << "%PDF";
        ClickHelpMenu("HelpPDFDoc");
        EXPECT_EQ(folder.Opened(), folder.env.dir + "/DocAndImages/" + c.pdf);
        ClickHelpMenu("HelpInfographic");
        EXPECT_EQ(folder.Opened(), "");
        // Empty paths, unknown entries and other menus open nothing.
        ClickHelpMenu("");
        ClickHelpMenu("NoSuchEntry");
        // The popup now holds another menu, so even a valid help key must be ignored.
        main.MenuPopUp->MenuData(MenuItem::Create("MenuEffects"));
        main.MenuPopUp_Click.Raise("HelpWebsite");
        EXPECT_EQ(folder.Opened(), "");

        // The help view's buttons open the same targets.
        auto& view = dynamic_cast<cvIconHelpView&>(View(HelpView));
        view.SwitchToView();
        ASSERT_TRUE(view.btnForum);
        EXPECT_EQ(view.btnForum->Widget().MousePointer(), 32649);
        view.btnHomepage_Click();
        EXPECT_EQ(folder.Opened(), c.website);
        view.btnForum_Click();
        EXPECT_EQ(folder.Opened(), c.forum);
        view.btnPDFDoc_Click();
        EXPECT_EQ(folder.Opened(), G().HelpPdfDocPath);
        // With the file gone again the button opens nothing, so it too looks at the moment of the
        // click.
        fs::remove(G().HelpPdfDocPath);
        view.btnPDFDoc_Click();
        EXPECT_EQ(folder.Opened(), "");

        // Without a program that opens it, a message says so instead of nothing happening.
        folder.launches = false;
        for (const std::function<void()>& open : std::vector<std::function<void()>>{
                 [] { ClickHelpMenu("HelpForum"); }, [&] { view.btnTutorials_Click(); }}) {
            std::string caption, text;
            // Registered before open(), because the message is modal and open() returns only after
            // this action has clicked OK.
            headless::OnModal([&](FormWindow& form) {
                caption = form.Caption();
                auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
                if (body)
                    text = std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
                headless::Click(form, "ToolWindows/btnOk");
            });
            open();
            EXPECT_EQ(caption, "Cannot open");
            EXPECT_NE(text.find("xdg-open"), std::string::npos) << text;
            // Nothing left pending proves that the message really came up.
            EXPECT_EQ(headless::PendingModalActions(), 0);
        }
        folder.launches = true;
    }
}

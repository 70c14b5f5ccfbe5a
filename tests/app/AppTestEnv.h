#pragma once
// A program folder in a temporary directory with fresh databases, the settings, the texts and the
// theme installed, on the headless backend.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "components/sealbox/SealValues.h"
#include "data/SchemaScripts.h"
#include "data/cConfig.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"

namespace apptest {

namespace fs = std::filesystem;

inline const std::vector<std::array<const char*, 3>>& Texts() {
    static const std::vector<std::array<const char*, 3>> t = {
        {"Yes", "Yes", ""},          {"No", "No", ""},
        {"Ok", "Ok", ""},            {"Cancel", "Cancel", ""},
        {"DontShowMessage", "Do not ask again", ""},
        {"UseForAll", "Use for all", ""},
        {"SaveDesign", "Save the design?", ""},
        {"Icons", "Icons", "Icon selection"},
        {"Design", "Design", ""},    {"Export", "Export", ""},
        {"Settings", "Settings", ""}, {"FillOptionStandard", "Standard", ""},
        {"FillOptionAdd", "Add", ""}, {"Minimize", "Minimize", "Minimise the window"},
        {"Decrease", "Decrease", "Restore the window"},
        {"Maximize", "Maximize", "Maximise the window"},
        {"Close", "Close", "Close the program"},
    };
    return t;
}

class AppEnv {
public:
    std::string dir;
    std::unique_ptr<pv::AppContext> app; // the run's context, as main() makes it

    explicit AppEnv(const std::string& name = "env") {
        pv::headless::Enable(1920, 1080);
        dir = (fs::temp_directory_path() / ("pv app " + name + " " + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/Database");
        fs::create_directories(dir + "/Dat");
        fs::create_directories(dir + "/DocAndImages");
        pv::FileSystem::SetProgramFolderOverride(dir);
        app = std::make_unique<pv::AppContext>();
        app->InstallErrorReport();
    }

    // Databases, settings, texts and theme, as a successful start leaves them.
    void Open() {
        pv::Cnn() = std::make_shared<pv::SqliteConnection>();
        pv::schema::CreateMainDatabase(*pv::Cnn(), dir + "/Database/Pellavine.db");
        pv::ResourcesCnn() = std::make_shared<pv::SqliteConnection>();
        pv::schema::CreateResourcesDatabase(*pv::ResourcesCnn(), dir + "/Database/Resources.db");
        for (auto& t : Texts())
            pv::ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                                           {pv::Variant(t[0]), pv::Variant(t[1]), pv::Variant(t[2])});
        pv::GConfig() = std::make_shared<pv::cConfig>(pv::Cnn(), pv::cConfig::Environment{dir, [] { return 1080; }});
        LoadTexts();
        pv::WidgetEngine::Instance().Theme(std::make_shared<pv::cThemePellavine>());
        pv::InstallWidgetServices();
    }

    void LoadTexts() { pv::rsTexts() = pv::ResourcesCnn()->Query("Select * From Texts where Language_ID = 2"); }

    ~AppEnv() {
        auto& f = app->fMain;
        if (f && f->Form && f->Form->Loaded()) {
            app->Design().DesignChanged(false);
            f->Form->Unload();
        }
        app.reset();
        pv::FileSystem::SetProgramFolderOverride("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A start-up script that opens the main database in Init and answers the Language call.
inline const char* kGoodScript = R"(
function Init()
    assert(Cnn:OpenDB(AppPath .. "/Database/Pellavine.db", ""), "cannot open the main database")
end
function Language()
    languageCalled = true
    fMain.TitleBarVersion = "9.9"
    return 2
end
)";

// The start-up script the program ships.
// A file's bytes, whole ("" where it cannot be read).
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ShippedScript() {
    std::ifstream in(std::string(PV_FIXTURES) + "/../../resources/startup/Pellavine.lua");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A text of the program as it ships: German and English, each with its tooltip.
struct ShippedText {
    std::string de, tipDe, en, tipEn;
};

// The shipped texts by key, as resources/texts/texts.tsv holds them.
inline const std::map<std::string, ShippedText>& ShippedTexts() {
    static const std::map<std::string, ShippedText> texts = [] {
        std::map<std::string, ShippedText> m;
        std::ifstream in(std::string(PV_FIXTURES) + "/../../resources/texts/texts.tsv");
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            for (size_t at = 0;;) {
                const size_t tab = line.find('\t', at);
                f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            if (f.size() == 5) m[f[0]] = {f[1], f[2], f[3], f[4]};
        }
        return m;
    }();
    return texts;
}

// A complete program folder for StartUp(): the sealed start-up script with its installation settings,
// a main database with the built-in shape "Filled_Circle" (image 7) and the resource database.
struct StartFolder {
    AppEnv env{"startup"};
    explicit StartFolder(const std::string& script = kGoodScript, bool withImages = true, bool withResources = true,
                         bool withMain = true) {
        fs::create_directory_symlink(std::string(PV_APP_DIR) + "/Bin", env.dir + "/Bin");
        const std::string scriptKey = "sK7abcd";
        const std::string literal = "Literal8", part = "Piece07";
        const std::string sealed = sealbox::EncryptValue(scriptKey, literal + part);
        std::ofstream(env.dir + "/Dat/Pellavine.ini")
            << "[SVG]\nRemoveClipPath=J\n[Script]\nSealedKey1=" << sealed.substr(0, 20)
            << "\nSealedKey2=" << sealed.substr(20) << "\nKeyLiteral=" << literal << "\nKeyPart=" << part << "\n";
        std::ofstream(env.dir + "/Dat/Pellavine.dat", std::ios::binary) << sealbox::EncryptValue(script, scriptKey);
        if (withMain) {
            pv::SqliteConnection main;
            pv::schema::CreateMainDatabase(main, MainDatabase());
            main.ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Pellavine')");
            main.ExecuteSql("Insert Into Themes (ID, Name) Values (2, 'Shapes')");
            main.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (7, 'Filled_Circle', "
                            "'<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>', 1, 2)");
            if (!withImages) main.ExecuteSql("Drop Table Images");
            main.CloseDB();
        }
        if (withResources) {
            pv::SqliteConnection res;
            pv::schema::CreateResourcesDatabase(res, env.dir + "/Database/Resources.db");
            for (auto& t : Texts())
                res.ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                               {pv::Variant(t[0]), pv::Variant(t[1]), pv::Variant(t[2])});
            res.CloseDB();
        }
    }
    std::string MainDatabase() const { return env.dir + "/Database/Pellavine.db"; }
};

// Queues an answer for the next modal loop: clicks the path below the dialog's hosted widget, or
// closes the window when path is empty. Records the dialog's caption and form.
struct DialogSpy {
    std::string caption;
    double width = 0, height = 0;
    std::string message;
};

} // namespace apptest

#pragma once
// A program folder in a temporary directory with fresh databases, the settings, the texts and the
// theme installed, on the headless backend.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cThemePellavine.h"
#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/DataContext.h"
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

    explicit AppEnv(const std::string& name = "env") {
        pv::headless::Enable(1920, 1080);
        dir = (fs::temp_directory_path() / ("pv app " + name + " " + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/Database");
        fs::create_directories(dir + "/Dat");
        fs::create_directories(dir + "/DocAndImages");
        pv::FileSystem::SetProgramFolderOverride(dir);
        pv::ResetGlobals();
        pv::ResetViews();
        pv::SetDataContext(nullptr);
        pv::EnsureDataContext();
        pv::InstallErrorReport();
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
        auto& g = pv::G();
        g.FillOptionNames = pv::KeyedCollection::New();
        g.ShapeLibrary = pv::KeyedCollection::New();
        g.IconList = pv::KeyedCollection::New();
        g.OverlayList = pv::KeyedCollection::New();
    }

    void LoadTexts() { pv::rsTexts() = pv::ResourcesCnn()->Query("Select * From Texts where Language_ID = 2"); }

    ~AppEnv() {
        auto& f = pv::G().fMain;
        if (f && f->Form && f->Form->Loaded()) {
            pv::G().DesignChanged = false;
            f->Form->Unload();
        }
        pv::ReleaseToolDialog();
        pv::ResetViews();
        pv::ResetGlobals();
        pv::SetDataContext(nullptr);
        pv::SetErrorReport(nullptr);
        pv::FileSystem::SetProgramFolderOverride("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Queues an answer for the next modal loop: clicks the path below the dialog's hosted widget, or
// closes the window when path is empty. Records the dialog's caption and form.
struct DialogSpy {
    std::string caption;
    double width = 0, height = 0;
    std::string message;
};

} // namespace apptest

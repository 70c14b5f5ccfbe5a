#include "app/modMain.h"
#include "app/modImportTmpImages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <string_view>

#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/cwTitleBar.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "data/modUpdateDB.h"
#include "export/cvIconExportView.h"
#include "model/cDesign.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/com/cConstructor.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/io/FileSystem.h"
#include "platform/io/IniFile.h"
#include "platform/script/ScriptHost.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

namespace {

std::string IniPath() { return AppPath() + "/Dat/Pellavine.ini"; }

std::string ScriptSetting(std::string_view key) { return ReadIniString(IniPath(), "Script", key, "", 64); }

std::string DecryptByName(DispatchObject& box, const std::string& value, const std::string& key) {
    Variant args[] = {Variant(value), Variant(key)};
    return box.Call("GetDecryptValue", args).ToString();
}

void ReportScriptError(ScriptHost& host) {
    if (!host.LastErrorText().empty()) AppSystemMessage("VBScript Fehler: " + host.LastErrorText());
}

// A window picture decoded on a helper thread while the start goes on; nullptr when the file is missing.
std::future<std::shared_ptr<DrawingSurface>> LoadAside(std::string path) {
    return std::async(std::launch::async, [path = std::move(path)]() -> std::shared_ptr<DrawingSurface> {
        return FileSystem::FileExists(path) ? ImageList::Load(path) : nullptr;
    });
}

// A database that ends the start: the file, what is wrong with it and what the user can do, shown under
// "OpenDB-Error". The texts are the program's own: the resource database may be the one that failed.
struct DatabaseFailure {
    std::string file, cause, remedy;
    std::string Message() const {
        if (file.empty()) return "OpenDB-Error";
        return "OpenDB-Error\n\n" + file + "\n" + cause + "\n\n" + remedy;
    }
};

std::string MainDatabaseRemedy() {
    std::string remedy = "Nothing was changed in the file. Close the program and copy a backup over it: the folder "
                         "Backup beside the program holds the copies, named Pellavine_ and the date and time.";
    std::string newest;
    const std::string folder = AppPath() + "/Backup";
    if (FileSystem::FolderExists(folder)) {
        const DirectoryListing list = FileSystem::ListFiles(folder, "Pellavine_*.db");
        for (size_t i = 0; i < list.Count(); ++i) newest = std::max(newest, list.FullPath(i)); // stamps sort by time
    }
    if (!newest.empty()) remedy += " The newest is " + newest + ".";
    return remedy;
}

const char* kResourcesRemedy = "Nothing was changed in the file. It comes with the program: install the program "
                               "again, or copy Database/Resources.db from an installation of the same version.";

// The size and time of change of a file; empty when it cannot be read.
std::string FileState(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// Beside the main database: its state when the program last closed it or last found it whole. The check of
// its pages reads every page (seconds for the shipped library), so it runs only for a file changed since.
std::string StatePath(const std::string& path) { return path + ".checked"; }

bool KnownWhole(const std::string& path) {
    std::ifstream in(StatePath(path));
    std::string noted;
    std::getline(in, noted);
    return !noted.empty() && noted == FileState(path);
}

// Which database makes the start fail, judged from the open connections; no file when neither is at fault
// (the script's own report told why).
DatabaseFailure DiagnoseDatabases() {
    const std::string resources = AppPath() + "/Database/Resources.db";
    if (!ResourcesCnn() || !ResourcesCnn()->IsOpen()) {
        const std::string why = ResourcesCnn() ? ResourcesCnn()->LastError() : std::string("not opened");
        return {resources, "It does not open: " + why + ".", kResourcesRemedy};
    }
    if (const std::string damage = ResourcesCnn()->Damage(); !damage.empty())
        return {resources, "It is damaged: " + damage + ".", kResourcesRemedy};
    if (!Cnn() || !Cnn()->IsOpen()) return {};
    const std::string main = Cnn()->FileName();
    if (!KnownWhole(main)) {
        if (const std::string damage = Cnn()->Damage(); !damage.empty())
            return {main, "It is damaged: " + damage + ".", MainDatabaseRemedy()};
        RememberDatabaseState(main);
    }
    try {
        Cnn()->Query("Select Top 1 ID From Images");
    } catch (const VbError& e) {
        return {main,
                "It holds no icon library (" + e.Description() + "): the file is empty or is not the program's database.",
                MainDatabaseRemedy()};
    }
    return {};
}

} // namespace

void RememberDatabaseState(const std::string& path) {
    const std::string state = FileState(path);
    if (state.empty()) return;
    std::ofstream(StatePath(path), std::ios::trunc) << state << "\n"; // a note: a lost one costs a check
}

std::shared_ptr<ScriptHost>& SecondScriptHost() { return G().SecondScriptHost; }

std::shared_ptr<ScriptHost> InitScriptHost(bool RunInit, bool* initOk) {
    if (initOk) *initOk = true;
    AppContext& g = G();
    if (!g.New_c) g.New_c = std::make_shared<cConstructor>();
    auto host = g.New_c->NewScriptHost("VBScript", true, true);
    host->ExposeObject("GCrypt", g.GCrypt);
    host->ExposeObject("Cnn", Cnn());
    host->ExposeObject("Web", g.New_c->RegFreeLoader()->CreateFromDll(AppPath() + "/Bin/Sealbox.so", "cSealbox", true));
    const std::string fileText = FileSystem::ReadTextFile(AppPath() + "/Dat/Pellavine.dat", 0, 65001);
    if (!g.GSealbox) Raise(vberr::ObjectNotSet, "The Sealbox object does not exist");
    const std::string scriptKey = DecryptByName(*g.GSealbox, g.KeyPiece1 + g.KeyPiece3, g.KeyLiteral + g.KeyPiece2);
    const std::string source = DecryptByName(*g.GSealbox, fileText, scriptKey);
    const bool loaded = host->LoadScriptText(source);
    ReportScriptError(*host);
    // The folder goes in as a value, never as generated script text.
    host->SetGlobal("AppPath", Variant(AppPath()));
    if (RunInit) {
        // A script that did not load has no Init: its one report stands for both.
        if (!loaded) {
            if (initOk) *initOk = false;
            return host;
        }
        host->CallProcedure("Init");
        if (!host->LastErrorText().empty()) {
            ReportScriptError(*host);
            if (initOk) *initOk = false;
            return host;
        }
        modDB::OpenConfig();
        modDB::OpenTexts();
    }
    fMain();
    host->ExposeObject("fMain", G().fMain);
    if (rsTexts()) host->ExposeObject("rsTexts", rsTexts());
    return host;
}

void InitDummyID() {
    auto rs = Cnn()->Query("Select top 1 ID From Images Where Styles_ID = 1");
    if (rs->RecordCount() >= 1) G().DefaultImageID = int32_t(rs->Value("ID").ToLong());
}

bool InitGlobals() {
    AppContext& g = G();
    g.InstallErrorReport();
    InstallWidgetServices();

    // Stage one: failures end the program. The context made the design and the shared collections.
    g.Design().GlobalOpacity(100);
    g.Design().UseGlobalOpacity(false);
    g.InDesignMode = IsInIDE();
    if (!g.New_c) g.New_c = std::make_shared<cConstructor>();
    g.GCrypt = g.New_c->NewCrypt();
    g.KeyPiece3 = ScriptSetting("SealedKey2");
    WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
    g.SvgRenderer = CairoEngine::Instance().NewSvgRenderer();
    g.WorkSurface = CairoEngine::Instance().NewSurface(512, 512, 0);
    g.WorkSurface256 = CairoEngine::Instance().NewSurface(256, 256, 0);

    // Stage two: the first failure stays pending and ends the start with one "OpenDB-Error".
    std::string pending;
    auto step = [&](auto&& fn) {
        if (!pending.empty()) return;
        try {
            fn();
        } catch (const VbError& e) {
            pending = std::to_string(e.Number()) + " " + e.Description();
        } catch (const std::exception& e) {
            pending = e.what();
        }
    };
    step([&] {
        Cnn() = std::make_shared<SqliteConnection>();
        ResourcesCnn() = std::make_shared<SqliteConnection>();
    });
    step([&] {
        const std::string path = AppPath() + "/Database/Resources.db";
        if (!ResourcesCnn()->OpenDB(path, "")) Raise(vberr::FileNotFound, "Cannot open " + path);
    });
    step([&] {
        bool initOk = true;
        auto host = InitScriptHost(true, &initOk);
        // A failed Init is a failed start even when the database happens to be open.
        if (!initOk) Raise(vberr::InvalidCall, "The start-up script's Init failed");
    });
    step([&] { Cnn()->Query("Select Top 1 ID From Images"); });
    // A database that opens may still be damaged: found now, before anything writes to it, rather than
    // later as the raw errors of whatever reads the damaged page.
    const DatabaseFailure failure = DiagnoseDatabases();
    if (!pending.empty() || !failure.file.empty()) {
        std::fprintf(stderr, "Pellavine Design Studio: start-up failed: %s\n",
                     failure.file.empty() ? pending.c_str() : (failure.file + ": " + failure.cause).c_str());
        AppSystemMessage(failure.Message());
        return false;
    }
    // Copies that a killed program left half-written.
    SqliteConnection::RemoveAbandonedBackups(AppPath() + "/Backup");
    if (g.GConfig) cvIconExportView::RemoveLastRunLeftovers(*g.GConfig);
    try {
        // Start-up merge of pending image data: built in its own module, called here.
        if (g.ImportTmpImages) g.ImportTmpImages();
        else pv::ImportTmpImages();
        InitDummyID();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Pellavine Design Studio: %s\n", e.what());
    }
    return true;
}

bool StartUp() {
    AppContext& g = G();
    // The background and the title bar are the largest pictures to decode; they are added at their
    // place below (a bad file raises there as before).
    const std::string doc = AppPath() + "/DocAndImages/";
    auto background = LoadAside(doc + "BG6.PNG");
    auto titlebar = LoadAside(doc + "Titlebar.PNG");
    CairoEngine::PrepareText();
    // 1-5: platform, key material, Sealbox, graphics engine.
    g.New_c = std::make_shared<cConstructor>();
    g.KeyPiece1 = ScriptSetting("SealedKey1");
    g.GSealbox = g.New_c->RegFreeLoader()->CreateFromDll(AppPath() + "/Bin/Sealbox.so", "cSealbox", true);
    CairoEngine& engine = CairoEngine::Instance();
    g.KeyPiece2 = ScriptSetting("KeyPart");
    g.KeyLiteral = ScriptSetting("KeyLiteral");
    // 6-8
    if (!InitGlobals()) return false;
    // 9-14
    AddBasePatterns();
    AddPellavineShapes();
    AddResourceSVGs();
    InitFillOptions();
    if (auto picture = background.get()) engine.ImageList()->AddSurface("Background", picture);
    if (auto picture = titlebar.get()) engine.ImageList()->AddSurface("Titlebar", picture);
    // 15: help targets by language.
    const bool german = g.GConfig->Language_ID() == 1;
    std::string base = ReadIniString(IniPath(), "Help", "WebsiteAddress", "www.pellavine.example", 256);
    g.HelpPdfDocPath = doc + (german ? "Pellavine_Dokumentation.pdf" : "Pellavine_Documentation.pdf");
    g.HelpInfographicPath = doc + (german ? "Pellavine_Infographic_DE.pdf" : "Pellavine_Infographic_EN.pdf");
    g.HelpWebsiteAddress = german ? base : base + "/en";
    g.HelpTutorialsAddress = base + (german ? "/tutorials.htm" : "/en/tutorials.htm");
    g.HelpForumAddress = base + (german ? "/forum.htm" : "/en/forum.htm");
    // 17-18
    g.SecondScriptHost = InitScriptHost(false);
    if (ReadIniValue(IniPath(), "SVG", "RemoveClipPath") == "J") g.RemoveClipPathFlag = true;
    // 19-21
    cfMain& main = fMain();
    main.Form->Show(0);
    // Let the window appear before it is measured and moved.
    DoEvents();
    modUpdateDB::UpdateDB();
    g.RestoreLeft = int32_t(std::nearbyint(main.Form->Left()));
    g.RestoreTop = int32_t(std::nearbyint(main.Form->Top()));
    g.RestoreWidth = int32_t(std::nearbyint(main.Form->Width()));
    g.RestoreHeight = int32_t(std::nearbyint(main.Form->Height()));
    main.TitleBar->FormButtons->btnMax_Click();
    g.SecondScriptHost->CallProcedure("Language");
    return true;
}

int Main() {
    // Without a display the windows would stay invisible and the loop would wait for nothing.
    const char* headless = std::getenv("PV_HEADLESS");
    if (!(headless && std::string_view(headless) == "1") && WidgetEngine::IsHeadless()) {
        std::string why = "The program needs a display.";
        if (const char* display = std::getenv("DISPLAY"); display && *display)
            why = "The program could not open the display \"" + std::string(display) + "\" (" +
                  WidgetEngine::DisplayFailure() + ").";
        AppSystemMessage(why + " To run it under a virtual X server:\n  xvfb-run -a -s '-screen 0 1920x1080x24' '" +
                         FileSystem::ProgramFolder() + "/Pellavine'");
        return 1;
    }
    if (!StartUp()) return 1;
    RunMessageLoop();
    G().SecondScriptHost.reset();
    return 0;
}

} // namespace pv

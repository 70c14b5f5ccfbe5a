#include "app/modMain.h"
#include "app/modImportTmpImages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>
#include <string_view>

#include "app/cThemePellavine.h"
#include "app/cfMain.h"
#include "app/cwTitleBar.h"
#include "app/modBackup.h"
#include "app/modDatabaseWatch.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "app/modShowMsgBox.h"
#include "app/modStartFailure.h"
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

// The failure the first script host met and told, for the "OpenDB-Error" that follows it.
std::optional<StartFailure>& ScriptHostFailure() {
    static std::optional<StartFailure> failure;
    return failure;
}

// The first host's failure: the script's text, then the file at fault, the cause and what to do.
void ReportStartScriptError(ScriptHost& host, bool loaded) {
    const StartFailure failure = ScriptFailure(host.LastErrorText(), loaded, false);
    ScriptHostFailure() = failure;
    AppSystemMessage("VBScript Fehler: " + host.LastErrorText() + "\n\n" + failure.Describe());
}

// A window picture decoded on a helper thread while the start goes on; nullptr when the file is missing.
std::future<std::shared_ptr<DrawingSurface>> LoadAside(std::string path) {
    return std::async(std::launch::async, [path = std::move(path)]() -> std::shared_ptr<DrawingSurface> {
        return FileSystem::FileExists(path) ? ImageList::Load(path) : nullptr;
    });
}

} // namespace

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
    if (RunInit && !host->LastErrorText().empty()) ReportStartScriptError(*host, loaded);
    else ReportScriptError(*host);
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
            ReportStartScriptError(*host, true);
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

    // Stage two: the first failure ends the start with one "OpenDB-Error" that names the file at fault,
    // the cause and what to do; the steps after it do not run.
    std::optional<StartFailure> failure;
    Cnn() = std::make_shared<SqliteConnection>();
    ResourcesCnn() = std::make_shared<SqliteConnection>();
    if (!ResourcesCnn()->OpenDB(AppPath() + "/Database/Resources.db", ""))
        failure = ResourcesFailure(ResourcesCnn()->LastError(), false);
    else if (const std::string damage = ResourcesCnn()->Damage(); !damage.empty())
        failure = ResourcesFailure(damage, true);
    std::string unread; // the settings (main database) or the texts (Resources.db) that did not read
    if (!failure) {
        ScriptHostFailure().reset();
        bool initOk = true;
        try {
            auto host = InitScriptHost(true, &initOk);
        } catch (const std::exception& e) {
            if (Cnn()->IsOpen()) unread = e.what();
            else failure = ScriptFailure(e.what(), false, true);
        }
        // A failed Init is a failed start even when the database happens to be open.
        if (!failure && !initOk) failure = ScriptHostFailure().value_or(ScriptFailure("", true, false));
    }
    if (!failure) {
        const std::string& file = Cnn()->IsOpen() ? Cnn()->FileName() : Cnn()->FileTried();
        const std::string main = file.empty() ? AppPath() + "/Database/Pellavine.db" : file;
        try {
            Cnn()->Query("Select Top 1 ID From Images");
        } catch (const VbError& e) {
            failure = NoLibraryFailure(main, e.Description());
        }
        if (!failure && !unread.empty())
            failure = GConfig() ? ResourcesFailure(unread, false) : NoLibraryFailure(main, unread);
        // What a damaged page makes a query answer ("SQL logic error", "out of memory") does not say so,
        // nor does SQLite's "database disk image is malformed" for a read the system refused.
        if (failure && failure->file == main && Cnn()->IsOpen()) {
            const auto check = Cnn()->NewPageCheck();
            if (const std::string damage = check->Run(); !damage.empty())
                failure = DamagedLibraryFailure(main, damage);
            else if (!check->Unread().empty())
                failure = UnreadableLibraryFailure(main, check->Unread());
        }
        // A file the user may not write, or in a folder that takes no journal: no step could store anything.
        if (!failure)
            if (const std::string refused = Cnn()->NotWritable(); !refused.empty())
                failure = UnwritableLibraryFailure(main, refused, WriteRefusal::Right);
    }
    if (failure) {
        AppSystemMessage("OpenDB-Error\n\n" + failure->Describe());
        return false;
    }
    // Damage the open file does not show: its pages are checked once the start is done, beside the
    // program's work; a page read meanwhile is checked by the read itself.
    g.DatabaseWatch = std::make_shared<MainDatabaseWatch>(Cnn());
    // The note of the file's state that earlier builds kept beside it.
    std::error_code ec;
    std::filesystem::remove(Cnn()->FileName() + ".checked", ec);
    RemoveKilledBackups();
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
    ReadUnlessDamaged(AddPellavineShapes);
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

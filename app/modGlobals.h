#pragma once
// The program's long-lived objects and shared state. Connections, settings, texts and the four layer
// collections the data store shares live in the installed DataContext; the accessors below reach them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pv {

class cConfig;
class cConstructor;
class cRecordset;
class cSVGItem;
class cfMain;
class CryptService;
class DispatchObject;
class DrawingSurface;
class KeyedCollection;
class ScriptHost;
class SqliteConnection;
class SvgRenderer;

struct AppGlobals {
    std::shared_ptr<cConstructor> New_c;
    std::shared_ptr<DispatchObject> GSealbox;
    std::shared_ptr<CryptService> GCrypt;
    std::shared_ptr<pv::SvgRenderer> SvgRenderer;
    std::shared_ptr<DrawingSurface> WorkSurface, WorkSurface256;

    std::shared_ptr<KeyedCollection> SurfaceCache, FillOptionNames, IconList, OverlayList, ShapeLibrary,
        CandidateLayers;

    std::shared_ptr<cSVGItem> CurrentLayer, CopiedLayer;
    std::string CopiedLayerKey;
    bool DesignChanged = false;
    int32_t BaseIconIndex = 0, OverlayIndex = 0, FilledCircleIndex = 0;
    bool ReplaceTemplateIcons = false, ExportViewActive = false, RemoveClipPathFlag = false;
    int32_t OutlineResolution = 0;
    int32_t LastShiftState = 0;

    int32_t MainWindowState = 0;
    int32_t RestoreLeft = 0, RestoreTop = 0, RestoreWidth = 0, RestoreHeight = 0;
    std::string HelpPdfDocPath, HelpInfographicPath, HelpWebsiteAddress, HelpTutorialsAddress, HelpForumAddress;

    // The script key material of this run (installation settings, never written anywhere).
    std::string KeyPiece1, KeyPiece2, KeyPiece3, KeyLiteral;

    std::shared_ptr<cfMain> fMain;
    // Start-up merge of pending image data (built elsewhere); empty: nothing to merge.
    std::function<void()> ImportTmpImages;
};

AppGlobals& G();
// Drops every global (tests; the program keeps them to its end).
void ResetGlobals();

// The program folder without a trailing separator.
std::string AppPath();

// Shared with the data store (DataContext); nullptr before start-up created them.
std::shared_ptr<SqliteConnection>& Cnn();
std::shared_ptr<SqliteConnection>& ResourcesCnn();
std::shared_ptr<cConfig>& GConfig();
std::shared_ptr<cRecordset>& rsTexts();
std::shared_ptr<KeyedCollection>& DesignLayers();
std::shared_ptr<KeyedCollection>& SelectedIcons();
std::shared_ptr<KeyedCollection>& BaseIcons();
std::shared_ptr<KeyedCollection>& OverlayIcons();

// cConfig.UserZoom, or 1 while no settings exist.
double UserZoom();
bool ShowAppBG();

// The operating system's message box with the program's title (also written to standard error, so
// that a start that fails without a display leaves a trace).
void AppSystemMessage(const std::string& text);

// The installed DataContext, created and installed on first use.
void EnsureDataContext();

} // namespace pv

#pragma once
// The application context: every long-lived object of one run, created by the program's main() before
// the start-up and destroyed before the platform's own objects: the connections, the settings and texts
// (its DataContext part), the design, the service objects, the shared collections and images' names,
// the thumbnail cache, the windows, the views and the second script host.
//
// While it exists it is the data store's context (DataCtx) and the layer model's host (Host); from the
// start-up on it also routes the one error report (ReportError, Trap) to ShowError. Views get it, with
// the design, in their constructor (ViewRegistry); the shell's own code reaches it through G()
// (modGlobals.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/DataContext.h"
#include "model/cDesign.h"

namespace pv {

class cConstructor;
class cfMain;
class CryptService;
class cSVGItem;
class DispatchObject;
class DrawingSurface;
class KeyedCollection;
class MainDatabaseWatch;
class ModelHost;
class ScriptHost;
class SvgRenderer;
class ViewRegistry;
namespace modPixelOps {
class SurfaceCache;
}

class AppContext : public DataContext {
public:
    // One at a time: a second raises 5.
    AppContext();
    // Releases the views, the tool dialog, the main window, the script host and the connections, then
    // uninstalls itself.
    ~AppContext() override;

    cDesign& Design() override { return design_; }
    // The primary display's height in pixels.
    int PrimaryDisplayHeight() override;
    // The operating system's message box with the program's title (also on standard error).
    void SystemMessageBox(std::string_view text) override;

    // ---- service objects of the start-up ----
    std::shared_ptr<cConstructor> New_c;
    std::shared_ptr<DispatchObject> GSealbox;
    std::shared_ptr<CryptService> GCrypt;
    std::shared_ptr<pv::SvgRenderer> SvgRenderer;
    // Scratch surfaces: of the layer measurements (512 x 512, then the canvas's size) and 256 x 256.
    std::shared_ptr<DrawingSurface> WorkSurface, WorkSurface256;
    // The one thumbnail cache of layer rendering and the icon lists.
    modPixelOps::SurfaceCache& SurfaceCache() { return *surfaceCache_; }

    // ---- shared collections (created empty with the context) ----
    std::shared_ptr<KeyedCollection> FillOptionNames; // fill-option names keyed by operator number
    std::shared_ptr<KeyedCollection> IconList;        // the selection view's icon list
    std::shared_ptr<KeyedCollection> OverlayList;     // the design view's element list
    // Raised when another view renamed or removed entries of OverlayList: the element list shows it anew.
    Event<> OverlayListChanged;
    // Styles, themes or images were added to or removed from the library (rsStylesThemes dropped first):
    // the element tree is rebuilt and the selection view's styles are listed anew, that style ID chosen
    // (0: the first).
    Event<int32_t> LibraryChanged;
    std::shared_ptr<KeyedCollection> ShapeLibrary;    // the built-in shapes keyed by image ID
    std::shared_ptr<KeyedCollection> CandidateLayers; // scratch list of partner layers for the editors
    int32_t FilledCircleIndex = 0;                    // position of "Filled_Circle" in ShapeLibrary

    // ---- interaction state ----
    std::shared_ptr<cSVGItem> CopiedLayer; // the layer clipboard (Ctrl+C): a clone and its key
    std::string CopiedLayerKey;
    bool ReplaceTemplateIcons = false;
    bool ExportViewActive = false;
    bool RemoveClipPathFlag = false; // [SVG] RemoveClipPath=J: the export removes clip paths
    int32_t LastShiftState = 0;      // modifier mask of the last key press, 0 after its release

    // ---- main window state and help targets (start-up) ----
    int32_t MainWindowState = 0; // 0 normal, 2 maximised by the program
    int32_t RestoreLeft = 0, RestoreTop = 0, RestoreWidth = 0, RestoreHeight = 0;
    std::string HelpPdfDocPath, HelpInfographicPath, HelpWebsiteAddress, HelpTutorialsAddress, HelpForumAddress;

    // The script key material of this run (installation settings, never written anywhere).
    std::string KeyPiece1, KeyPiece2, KeyPiece3, KeyLiteral;

    // Routes the platform's error report (ReportError, Trap) to ShowError until the context goes; the
    // start-up calls it.
    void InstallErrorReport();

    // ---- windows, views, script host ----
    std::shared_ptr<cfMain> fMain;
    ViewRegistry& Views() { return *views_; }
    // The script host that gets the "Language" call; kept to the end of the run.
    std::shared_ptr<ScriptHost> SecondScriptHost;
    // The main database's damage check and watch, from the start on.
    std::shared_ptr<MainDatabaseWatch> DatabaseWatch;
    // The start-up merge of pending image data; empty: the program's own (tests put theirs here).
    std::function<void()> ImportTmpImages;

private:
    cDesign design_;
    std::unique_ptr<modPixelOps::SurfaceCache> surfaceCache_;
    std::unique_ptr<ModelHost> modelHost_;
    std::unique_ptr<ViewRegistry> views_;
    bool reportInstalled_ = false;
    std::function<void(std::string_view, int32_t, std::string_view)> previousReport_;
};

// The context of this run; raises 91 when none exists.
AppContext& G();
bool HasAppContext();

} // namespace pv

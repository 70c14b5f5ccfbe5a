#pragma once
// The shared state and the outside services that the data store works with. The application shell owns
// one instance, fills it at start-up (connections, collections, hooks to the views) and installs it with
// SetDataContext; tests install their own. Empty hooks do nothing, unless noted.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pv {

class cConfig;
class cLayersEntries;
class cRecordset;
class cSVGItem;
class KeyedCollection;
class SqliteConnection;

struct DataContext {
    DataContext();

    // Connections opened by the start-up sequence: the main database and the resource database.
    std::shared_ptr<SqliteConnection> Cnn;
    std::shared_ptr<SqliteConnection> ResourcesCnn;

    std::shared_ptr<cConfig> GConfig;           // set by modDB::OpenConfig
    std::shared_ptr<cRecordset> rsTexts;        // set by modDB::OpenTexts
    std::shared_ptr<cRecordset> rsStylesThemes; // set by modDB::SelectStylesAndThemes

    // Layer collections (items are cSVGItem objects). Created empty.
    std::shared_ptr<KeyedCollection> DesignLayers;  // index 0 is the top layer
    std::shared_ptr<KeyedCollection> SelectedIcons; // keyed by name followed by ID
    std::shared_ptr<KeyedCollection> BaseIcons;
    std::shared_ptr<KeyedCollection> OverlayIcons;

    bool InDesignMode = false;
    int32_t GlobalOpacity = 100;
    bool UseGlobalOpacity = false;
    int32_t DefaultImageID = 0; // stands in for missing template images
    std::string AppPath;        // the program folder, no trailing separator

    // Height in pixels of the primary display (the settings' UserZoom default); empty: 0.
    std::function<int()> PrimaryDisplayHeight;
    // The operating system's message box (OK button, the program's title).
    std::function<void(std::string_view text)> SystemMessageBox;
    // The one error report of the program.
    std::function<void(std::string_view source, int32_t number, std::string_view description)> ShowError;
    // Design view: the layer list's count. Selection view: the selected-icon list's count, and
    // UpdateSelection (rebuilds BaseIcons from SelectedIcons and the "_BaseIco" layer).
    std::function<void(int32_t count)> SetLayerListCount;
    std::function<void(int32_t count)> SetSelectedIconListCount;
    std::function<void(bool flag)> UpdateSelection;
    // Regeneration of text, outline and effect layers from their bag. Empty: cSVGItem::SettingsRefresh.
    std::function<void(cSVGItem& layer)> RegenerateLayer;
    // The template-entry check of the shell. Empty: modDB::CheckContent.
    std::function<bool(cLayersEntries& entry)> CheckContent;

    void ReportError(std::string_view source, int32_t number, std::string_view description) const {
        if (ShowError) ShowError(source, number, description);
    }
};

void SetDataContext(std::shared_ptr<DataContext> context);
// The installed context; raises 91 when none is installed.
DataContext& DataCtx();
bool HasDataContext();

} // namespace pv

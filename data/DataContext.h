#pragma once
// What the data store works with: the connections, the settings, the texts, the design, and the few
// services of the program around it. The application context is one (it derives from this) and
// installs itself for the run; tests install their own. The pure members are the services every
// context must give.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pv {

class cConfig;
class cDesign;
class cRecordset;
class SqliteConnection;

struct DataContext {
    DataContext() = default;
    virtual ~DataContext();
    DataContext(const DataContext&) = delete;
    DataContext& operator=(const DataContext&) = delete;

    // Connections opened by the start-up sequence: the main database and the resource database.
    std::shared_ptr<SqliteConnection> Cnn;
    std::shared_ptr<SqliteConnection> ResourcesCnn;

    std::shared_ptr<cConfig> GConfig;           // set by modDB::OpenConfig
    std::shared_ptr<cRecordset> rsTexts;        // set by modDB::OpenTexts
    std::shared_ptr<cRecordset> rsStylesThemes; // set by modDB::SelectStylesAndThemes

    bool InDesignMode = false;
    int32_t DefaultImageID = 0; // stands in for missing template images
    std::string AppPath;        // the program folder, no trailing separator

    // The design that templates are saved from and loaded into.
    virtual cDesign& Design() = 0;
    // Height in pixels of the primary display (the settings' UserZoom default).
    virtual int PrimaryDisplayHeight() = 0;
    // The operating system's message box (OK button, the program's title).
    virtual void SystemMessageBox(std::string_view text) = 0;
};

// Installs the context (not owned; nullptr uninstalls). The installer keeps it alive while installed.
void SetDataContext(DataContext* context);
// The installed context; raises 91 when none is installed.
DataContext& DataCtx();
bool HasDataContext();

} // namespace pv

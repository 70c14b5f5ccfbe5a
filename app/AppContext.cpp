/*
 * Creates the single context object of a run and takes it down again in a fixed order. The
 * constructor publishes the object three ways: as the pointer behind G(), as the data store's
 * context and as the layer model's host, for which a small adapter forwards requests to the
 * context's own members. The destructor closes views, windows and connections while that pointer
 * still works and withdraws the registrations last, so code that runs during closing can still
 * call G().
 */
#include "app/AppContext.h"

#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modDatabaseWatch.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/script/ScriptHost.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

namespace {

AppContext* gApp = nullptr;

// The shell's side of what the layer model needs.
class ShellModelHost : public ModelHost {
public:
    explicit ShellModelHost(AppContext& app) : app_(app) {}
    cDesign& Design() override { return app_.Design(); }
    std::shared_ptr<SqliteConnection> MainConnection() override { return app_.Cnn; }
    std::shared_ptr<SqliteConnection> ResourcesConnection() override { return app_.ResourcesCnn; }
    std::shared_ptr<DrawingSurface> WorkSurface() override { return app_.WorkSurface; }
    modPixelOps::SurfaceCache& SurfaceCache() override { return app_.SurfaceCache(); }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view friendlyName) override {
        const KeyedCollection& shapes = *app_.ShapeLibrary;
        // Compares names one entry after another and returns the first match; entries that are not
        // a cSVGItem fail the cast and are passed over.
        for (int i = 0; i < shapes.Count(); ++i) {
            auto shape = std::dynamic_pointer_cast<cSVGItem>(shapes.ItemAt(i).ToObject());
            if (shape && shape->FriendlyName() == friendlyName) return shape;
        }
        return nullptr;
    }
    bool ShowIconBG() override { return app_.GConfig && app_.GConfig->ShowIconBG(); }
    int32_t DefaultImageID() override { return app_.DefaultImageID; }

private:
    AppContext& app_;
};

} // namespace

AppContext::AppContext()
    : FillOptionNames(KeyedCollection::New()), IconList(KeyedCollection::New()),
      OverlayList(KeyedCollection::New()), ShapeLibrary(KeyedCollection::New()),
      CandidateLayers(KeyedCollection::New()), design_(modDB::AddOverlaySVGs),
      surfaceCache_(std::make_unique<modPixelOps::SurfaceCache>()),
      modelHost_(std::make_unique<ShellModelHost>(*this)), views_(std::make_unique<ViewRegistry>(*this)) {
    // Raising here leaves the first context registered: the destructor of an object whose
    // constructor throws does not run, so gApp and the other registrations keep pointing at the
    // earlier one.
    if (gApp) Raise(vberr::InvalidCall, "The program has an application context already");
    AppPath = FileSystem::ProgramFolder();
    gApp = this;
    SetDataContext(this);
    SetModelHost(modelHost_.get());
}

void AppContext::InstallErrorReport() {
    auto previous = pv::InstallErrorReport();
    // On a repeated call the report handed back would be the one installed the first time, so only
    // the first call's value is kept for the destructor to restore.
    if (!reportInstalled_) previousReport_ = std::move(previous);
    reportInstalled_ = true;
}

AppContext::~AppContext() {
    // Windows and views first: their handlers may still read the context while they close.
    views_->Reset();
    ReleaseToolDialog();
    SecondScriptHost.reset();
    fMain.reset();
    DatabaseWatch.reset();
    CopiedLayer.reset();
    Cnn.reset();
    ResourcesCnn.reset();
    if (reportInstalled_) SetErrorReport(std::move(previousReport_));
    // modelHost_ is destroyed only after this body ends, so the model lets go of the raw pointer
    // before its target disappears.
    SetModelHost(nullptr);
    SetDataContext(nullptr);
    gApp = nullptr;
}

int AppContext::PrimaryDisplayHeight() { return WidgetEngine::Instance().Monitors().PrimaryHeight(); }

void AppContext::SystemMessageBox(std::string_view text) { AppSystemMessage(std::string(text)); }

AppContext& G() {
    if (!gApp) Raise(vberr::ObjectNotSet, "The program has no application context");
    return *gApp;
}

bool HasAppContext() { return gApp != nullptr; }

} // namespace pv

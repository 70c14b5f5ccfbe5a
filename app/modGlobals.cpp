#include "app/modGlobals.h"

#include <cstdio>

#include "data/DataContext.h"
#include "data/cConfig.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

namespace {
std::unique_ptr<AppGlobals>& Holder() {
    static std::unique_ptr<AppGlobals> g;
    return g;
}
} // namespace

AppGlobals& G() {
    auto& g = Holder();
    if (!g) g = std::make_unique<AppGlobals>();
    return *g;
}

void ResetGlobals() { Holder().reset(); }

std::string AppPath() { return FileSystem::ProgramFolder(); }

void EnsureDataContext() {
    if (HasDataContext()) return;
    auto ctx = std::make_shared<DataContext>();
    ctx->AppPath = AppPath();
    ctx->PrimaryDisplayHeight = [] { return WidgetEngine::Instance().Monitors().PrimaryHeight(); };
    ctx->SystemMessageBox = [](std::string_view text) { AppSystemMessage(std::string(text)); };
    SetDataContext(ctx);
}

std::shared_ptr<SqliteConnection>& Cnn() { return EnsureDataContext(), DataCtx().Cnn; }
std::shared_ptr<SqliteConnection>& ResourcesCnn() { return EnsureDataContext(), DataCtx().ResourcesCnn; }
std::shared_ptr<cConfig>& GConfig() { return EnsureDataContext(), DataCtx().GConfig; }
std::shared_ptr<cRecordset>& rsTexts() { return EnsureDataContext(), DataCtx().rsTexts; }
std::shared_ptr<KeyedCollection>& DesignLayers() { return EnsureDataContext(), DataCtx().DesignLayers; }
std::shared_ptr<KeyedCollection>& SelectedIcons() { return EnsureDataContext(), DataCtx().SelectedIcons; }
std::shared_ptr<KeyedCollection>& BaseIcons() { return EnsureDataContext(), DataCtx().BaseIcons; }
std::shared_ptr<KeyedCollection>& OverlayIcons() { return EnsureDataContext(), DataCtx().OverlayIcons; }

double UserZoom() {
    auto& c = GConfig();
    return c ? c->UserZoom() : 1.0;
}

bool ShowAppBG() {
    auto& c = GConfig();
    return c ? c->ShowAppBG() : true;
}

void AppSystemMessage(const std::string& text) {
    std::fprintf(stderr, "Pellavine Design Studio: %s\n", text.c_str());
    SystemMessageBox(text, "Pellavine Design Studio");
}

} // namespace pv

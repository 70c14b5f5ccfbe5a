/*
 * Forwards to the application context G(), so shell code reaches the run's shared objects without
 * handling the context itself.
 */
#include "app/modGlobals.h"

#include <cstdio>

#include "data/cConfig.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

std::string AppPath() { return FileSystem::ProgramFolder(); }

// The reference is to the context's own pointer: assigning through it, as InitGlobals does,
// replaces the connection for every caller.
std::shared_ptr<SqliteConnection>& Cnn() { return G().Cnn; }
std::shared_ptr<SqliteConnection>& ResourcesCnn() { return G().ResourcesCnn; }
std::shared_ptr<cConfig>& GConfig() { return G().GConfig; }
std::shared_ptr<cRecordset>& rsTexts() { return G().rsTexts; }

// G() is used only after HasAppContext, so this also answers before a context exists.
double UserZoom() {
    auto c = HasAppContext() ? G().GConfig : nullptr;
    return c ? c->UserZoom() : 1.0;
}

bool ShowAppBG() {
    auto c = HasAppContext() ? G().GConfig : nullptr;
    return c ? c->ShowAppBG() : true;
}

void AppSystemMessage(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", ProductName, text.c_str());
    SystemMessageBox(text, ProductName);
}

} // namespace pv

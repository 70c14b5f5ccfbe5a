#pragma once
// Thin accessors onto the application context of the run (AppContext), for the shell's own code.
// Views and editors get the design and the context in their constructor instead.
#include <memory>
#include <string>

#include "app/AppContext.h"

namespace pv {

class cConfig;
class cRecordset;
class SqliteConnection;

// The program's name: the main window's title, and the title of a message that has none of its own.
inline constexpr const char* ProductName = "Pellavine Design Studio";

// The program folder without a trailing separator.
std::string AppPath();

// The context's connections, settings and texts; nullptr before start-up opened them.
std::shared_ptr<SqliteConnection>& Cnn();
std::shared_ptr<SqliteConnection>& ResourcesCnn();
std::shared_ptr<cConfig>& GConfig();
std::shared_ptr<cRecordset>& rsTexts();

// cConfig.UserZoom, or 1 while no settings exist.
double UserZoom();
bool ShowAppBG();

// The operating system's message box with the program's title (also written to standard error, so
// that a start that fails without a display leaves a trace).
void AppSystemMessage(const std::string& text);

} // namespace pv

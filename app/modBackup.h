#pragma once
// The main database's backup through the start-up script's "Backup" procedure, shared by the settings
// view and the SVG import dialog.
#include <ctime>
#include <string>
#include <string_view>

namespace pv {

// "yyyymmddhhnn" of the local time.
std::string BackupStamp(std::time_t when);
// The name under which the script stores the copy: "Pellavine_" + stamp + ".db".
std::string BackupFileName(const std::string& stamp);
// True for a name of that form (twelve digits for the stamp).
bool IsBackupFileName(std::string_view name);
// Removes from the backup folder the temporary files of copies a killed program left, and only those.
void RemoveKilledBackups();
// Runs "Backup" with the stamp in a script host of its own. A script error is shown ("VBScript Fehler: "
// and the script's text, a script that does not load by the host); a main database known or found
// damaged is told as such instead. True when the copy was written.
bool RunBackup(const std::string& stamp);

} // namespace pv

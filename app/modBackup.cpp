#include "app/modBackup.h"

#include <algorithm>
#include <array>

#include "app/modDatabaseWatch.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "app/modShowMsgBox.h"
#include "platform/db/SqliteConnection.h"
#include "platform/script/ScriptHost.h"

namespace pv {

std::string BackupStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
    return text;
}

std::string BackupFileName(const std::string& stamp) { return "Pellavine_" + stamp + ".db"; }

bool IsBackupFileName(std::string_view name) {
    constexpr std::string_view prefix = "Pellavine_", suffix = ".db";
    if (name.size() != prefix.size() + 12 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view stamp = name.substr(prefix.size(), 12);
    return std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveKilledBackups() { SqliteConnection::RemoveAbandonedBackups(AppPath() + "/Backup", IsBackupFileName); }

bool RunBackup(const std::string& stamp) {
    // A damaged main database is not copied: the damage is told instead.
    if (TellMainDatabaseDamage()) return false;
    auto host = InitScriptHost(false);
    // A script that did not load was reported by the host.
    if (!host->LastErrorText().empty()) return false;
    const std::array<Variant, 1> args{Variant(stamp)};
    host->CallProcedure("Backup", args);
    if (host->LastErrorText().empty()) return true;
    // A copy that met damage of the main database tells that, not the script's failure.
    if (!TellMainDatabaseDamage()) ShowMsgBox("", "VBScript Fehler: " + host->LastErrorText(), 0);
    return false;
}

} // namespace pv

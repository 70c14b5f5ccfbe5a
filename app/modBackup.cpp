#include "app/modBackup.h"

#include <array>

#include "app/modMain.h"
#include "app/modShowMsgBox.h"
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

bool RunBackup(const std::string& stamp) {
    auto host = InitScriptHost(false);
    // A script that did not load was reported by the host.
    if (!host->LastErrorText().empty()) return false;
    const std::array<Variant, 1> args{Variant(stamp)};
    host->CallProcedure("Backup", args);
    if (host->LastErrorText().empty()) return true;
    ShowMsgBox("", "VBScript Fehler: " + host->LastErrorText(), 0);
    return false;
}

} // namespace pv

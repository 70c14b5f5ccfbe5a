/*
 * Reads the component's settings from an ini file into a plain struct, keeping the struct's
 * defaults when the file is absent.
 */
#include "components/sealbox/SealboxSettings.h"

#include <filesystem>

#include "platform/core/VbText.h"
#include "platform/io/IniFile.h"

namespace sealbox {

SealboxSettings ReadSealboxSettings(const std::string& folder) {
    SealboxSettings settings;
    std::string path = folder + "Sealbox.ini";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return settings;
    pv::IniFile ini = pv::IniFile::Load(path);
    auto value = [&](std::string_view key) { return ini.Value("ServerBaseAddress", key).value_or(""); };
    settings.httpsBaseAddress = value("Https");
    settings.httpBaseAddress = value("Http");
    std::string useHttp = value("UseHttp");
    // Only 1 or true, in any letter case, selects HTTP; a missing key reads as empty and keeps
    // HTTPS.
    settings.useHttp = useHttp == "1" || pv::EqualsNoCase(useHttp, "true");
    settings.callerToken = value("CallerToken");
    return settings;
}

} // namespace sealbox

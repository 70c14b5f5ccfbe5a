// INI files from outside: the reader every settings file goes through (Dat/Pellavine.ini, Sealbox.ini)
// and the page host's settings built on it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "components/sealbox/SealboxSettings.h"
#include "components/wirecall/host/PageHost.h"
#include "platform/core/VbError.h"
#include "platform/io/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    pv::IniFile ini = pv::IniFile::Parse(text);
    for (const auto& section : ini.Sections())
        for (const char* key : {"RemoveClipPath", "WebsiteAddress", "Https", "CallerToken", "Port"})
            if (auto v = ini.Value(section, key); v && v->find('\n') != std::string::npos) __builtin_trap();
    try {
        (void)wirecall::ParsePageHostSettings(text, "/srv/");
    } catch (const pv::VbError&) {
    }
    // The same text as files: UTF-16 with a byte-order mark is read as well, and Sealbox reads its own.
    static const std::string folder = (std::filesystem::temp_directory_path() / ("fuzz_ini_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Sealbox.ini", std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    try {
        (void)pv::IniFile::Load(folder + "Sealbox.ini");
        (void)sealbox::ReadSealboxSettings(folder);
        (void)pv::ReadIniString(folder + "Sealbox.ini", "ServerBaseAddress", "Https", "", 64);
    } catch (const pv::VbError&) {
    }
    return 0;
}

// The settings text of table Config, as another installation or a damaged database may hold it: loaded
// into the settings object, every setting read back through its typed property, and written out again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/cConfig.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"

namespace {
pv::cConfig& Config() {
    static std::shared_ptr<pv::cConfig> config = [] {
        std::string path = (std::filesystem::temp_directory_path() / ("fuzz_config_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(path);
        auto cnn = pv::SqliteConnection::Create();
        if (!cnn->CreateNewDB(path) || !cnn->ExecuteSql("CREATE TABLE Config(ID INTEGER PRIMARY KEY, Settings TEXT)"))
            __builtin_trap();
        std::filesystem::remove(path); // the open file lives on; nothing is left behind
        pv::cConfig::Environment env;
        env.AppPath = "/opt/Pellavine";
        env.PrimaryDisplayHeight = [] { return 1080; };
        return std::make_shared<pv::cConfig>(cnn, env);
    }();
    return *config;
}

const char* const kProperties[] = {
    "Language_ID", "HistoryMax", "CanvasColor", "ShowAppBG", "CreateFolderFormat", "ShowRuler", "MsgSaveDesign",
    "MsgDelTheme", "ExportPath", "ImgFormat", "IcoSizesAll", "IcoSizes", "ImgSizePresets", "ImgSize", "SizeExt",
    "Prefix", "Delimiter", "BGColorJPG", "JPGQuality", "ImportPath", "TemplatePath", "ImportIconsDBPath",
    "LastStyleID", "LastThemeID", "ClipIconSettings", "TextSettings", "GlowSettings", "UserZoom"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64 << 10)) return 0;
    pv::cConfig& config = Config();
    config.Settings(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* name : kProperties) {
        try {
            pv::Variant v = config.Invoke(name, pv::CallKind::PropertyGet, {});
            if (std::string_view(name) == "UserZoom" && (v.ToDouble() < 1 || v.ToDouble() > 4)) __builtin_trap();
        } catch (const pv::VbError&) {
        }
    }
    std::string text = config.Settings();
    config.Settings(text);
    if (config.Settings() != text) __builtin_trap(); // what is written reads back the same
    return 0;
}

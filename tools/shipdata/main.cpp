// pv_shipdata: builds the program folder's shipped data (see ShipData.h). One command per output so
// that the build reruns only what changed.
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/core/VbError.h"
#include "tools/shipdata/ShipData.h"

using namespace shipdata;

namespace {

constexpr const char* kUsage =
    "usage: pv_shipdata COMMAND [--option value]...\n"
    "  secrets   --dir DIR                       key material of this build (kept when present)\n"
    "  ini       --dir DIR --sealed-key FILE --out INI\n"
    "  script    --dir DIR --source LUA --out FILE [--version V]   the start-up script with its settings\n"
    "  resources --schema SQL --resources DIR --icons DIR --out DB\n"
    "  maindb    --schema SQL --resources DIR --icons DIR --dir DIR --out DB [--weights a,b] [--max N]\n"
    "  png       --svg FILE --out PNG --width W --height H\n";

// Takes the arguments after the command in pairs, so each option needs a value and a lone one at
// the end is refused. The value is taken as it stands, even if it starts with two dashes, and a
// repeated option keeps its last value. Names are not checked against the command.
std::map<std::string, std::string> Options(int argc, char** argv) {
    std::map<std::string, std::string> o;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0 || i + 1 >= argc) throw BuildError("bad argument " + a + "\n" + kUsage);
        o[a.substr(2)] = argv[++i];
    }
    return o;
}

// An empty value is treated like an absent option, so callers get a non-empty string or a
// BuildError that includes the usage text.
std::string Need(const std::map<std::string, std::string>& o, const char* name) {
    auto it = o.find(name);
    if (it == o.end() || it->second.empty()) throw BuildError(std::string("--") + name + " is missing\n" + kUsage);
    return it->second;
}

// Rewrites a file only when its content changes, so that the build sees no change.
void WriteIfChanged(const std::string& path, const std::string& text, bool privateFile) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        try {
            // A file that exists but cannot be read falls through to the write below instead of
            // ending the build.
            if (ReadFile(path) == text) return;
        } catch (const BuildError&) {
        }
    }
    WriteFileAtomic(path, text, privateFile);
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string cmd = argv[1];
    auto o = Options(argc, argv);
    if (cmd == "secrets") {
        std::string dir = Need(o, "dir");
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        EnsureSecrets(dir + "/secrets.txt");
        // Read back from the file rather than taken from memory, so the two key files derive from
        // what is stored, whether the material is new or kept. They go through WriteIfChanged, so
        // a repeated run with kept secrets does not make later steps look outdated.
        StartupSecrets s = ReadSecrets(dir + "/secrets.txt");
        WriteIfChanged(dir + "/script.key", s.scriptKey + "\n", true);
        WriteIfChanged(dir + "/seal.key", s.SealKey() + "\n", true);
    } else if (cmd == "ini") {
        StartupSecrets s = ReadSecrets(Need(o, "dir") + "/secrets.txt");
        // A key file usually ends in a line break, which would break the exact 40-character check
        // in InstallationIni, so trailing line ends are removed first.
        std::string sealed = ReadFile(Need(o, "sealed-key"));
        while (!sealed.empty() && (sealed.back() == '\n' || sealed.back() == '\r')) sealed.pop_back();
        std::string out = Need(o, "out");
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        WriteFileAtomic(out, InstallationIni(s, sealed));
    } else if (cmd == "script") {
        StartupSecrets s = ReadSecrets(Need(o, "dir") + "/secrets.txt");
        // Without --version the map yields an empty string, and the script gets an empty
        // ProgramVersion instead of an error.
        WriteFileAtomic(Need(o, "out"), StartupScriptText(s, ReadFile(Need(o, "source")), o["version"]),
                        true);
    } else if (cmd == "resources") {
        ResourcesInput in{Need(o, "schema"), Need(o, "resources"), Need(o, "icons")};
        BuildResourcesDb(in, Need(o, "out"));
    } else if (cmd == "maindb") {
        StartupSecrets s = ReadSecrets(Need(o, "dir") + "/secrets.txt");
        MainDbInput in;
        in.schemaFile = Need(o, "schema");
        in.resourcesDir = Need(o, "resources");
        in.packageDir = Need(o, "icons");
        in.password = s.databasePassword;
        in.settingsJson = ShippedSettingsJson(in.resourcesDir);
        if (o.count("weights")) {
            // Splits at commas: "a,b" gives two entries, and a comma at the very end adds none.
            std::istringstream w(o["weights"]);
            for (std::string x; std::getline(w, x, ',');) in.onlyWeights.push_back(x);
        }
        if (o.count("max")) in.maxIconsPerWeight = std::stoul(o["max"]);
        LibraryStats st = BuildMainDb(in, Need(o, "out"));
        // The rate is computed only for a positive time, to avoid a division by zero.
        std::cout << "pv_shipdata: " << st.images << " images in " << st.styles << " styles and " << st.themes
                  << " themes, " << st.seconds << " s (" << (st.seconds > 0 ? st.images / st.seconds : 0)
                  << " images/s)\n";
    } else if (cmd == "png") {
        RenderSvgToPng(Need(o, "svg"), Need(o, "out"), std::stoi(Need(o, "width")), std::stoi(Need(o, "height")));
    } else {
        std::cerr << kUsage;
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // VbError gives its text through Description, so it has a handler of its own ahead of the
    // general one. Number errors from stoi and stoul arrive in the second handler as standard
    // exceptions.
    try {
        return Run(argc, argv);
    } catch (const pv::VbError& e) {
        std::cerr << "pv_shipdata: " << e.Description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "pv_shipdata: " << e.what() << "\n";
    }
    return 1;
}

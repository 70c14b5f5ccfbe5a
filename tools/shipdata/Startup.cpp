// Installation settings, the start-up script's settings block, the shipped settings row, and the
// window pictures.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/io/IniFile.h"
#include "tools/shipdata/ShipData.h"

namespace shipdata {
namespace {

// Creates and reads back the random key material of a build and writes it into the texts that need
// it: the INI file and the Lua settings table put before the start-up script. It also produces the
// compact settings JSON and renders an SVG to a PNG. The secrets file holds name=value lines, and
// Field links each name to its member for both writer and reader, so a new secret needs an entry
// in this list, in Field and in Complete. EnsureSecrets has to leave a complete file before
// ReadSecrets can supply the other steps. ReadIniKeyMaterial undoes the split that InstallationIni
// makes.
const char* const kSecretKeys[] = {"ScriptKey", "KeyLiteral", "KeyPart", "DatabasePassword"};

std::string* Field(StartupSecrets& s, std::string_view key) {
    if (key == "ScriptKey") return &s.scriptKey;
    if (key == "KeyLiteral") return &s.keyLiteral;
    if (key == "KeyPart") return &s.keyPart;
    if (key == "DatabasePassword") return &s.databasePassword;
    return nullptr;
}

// The exact lengths match what NewSecrets asks for; the password needs only 16 characters although
// 32 are requested. Changing a length in one place alone makes EnsureSecrets replace the file on
// every run.
bool Complete(const StartupSecrets& s) {
    return s.scriptKey.size() == 7 && s.keyLiteral.size() == 8 && s.keyPart.size() == 7 && s.databasePassword.size() >= 16;
}

// A Lua string literal.
std::string LuaQuote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            char buf[6];
            // Always three digits, because Lua reads up to three after a backslash: a newline
            // followed by the character 5 must become \0105, as \105 would be the letter i. The
            // backslash, three digits and the terminator take five of the six bytes. Bytes from
            // 128 up pass unchanged, so UTF-8 text survives.
            std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

StartupSecrets NewSecrets() {
    StartupSecrets s;
    s.scriptKey = RandomText(7);
    s.keyLiteral = RandomText(8);
    s.keyPart = RandomText(7);
    s.databasePassword = RandomText(32);
    return s;
}

StartupSecrets ReadSecrets(const std::string& path) {
    StartupSecrets s;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first equals sign, so a value may itself contain one. The heading that
        // WriteSecrets puts on top has none and is skipped here; names unknown to Field are
        // ignored, and of a repeated name the last value wins.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (std::string* f = Field(s, line.substr(0, eq))) *f = line.substr(eq + 1);
    }
    if (!Complete(s)) throw BuildError(path + ": the key material is incomplete");
    return s;
}

void WriteSecrets(const StartupSecrets& s, const std::string& path) {
    std::string text = "# Key material of this build. Never ship or commit this file.\n";
    // Field hands out a pointer for writing, which a const object cannot give, hence the copy. Its
    // result is used without a null check, so each name in kSecretKeys must be known to Field.
    StartupSecrets copy = s;
    for (const char* k : kSecretKeys) text += std::string(k) + "=" + *Field(copy, k) + "\n";
    WriteFileAtomic(path, text, true);
}

// Returns true when new material was written, false when the existing file was complete and stays
// as it is. Keeping it matters because outputs made earlier from the old keys would no longer
// match new ones.
bool EnsureSecrets(const std::string& path) {
    if (std::filesystem::exists(path)) {
        try {
            ReadSecrets(path);
            return false;
        } catch (const BuildError&) {
            // incomplete: make new material
        }
    }
    WriteSecrets(NewSecrets(), path);
    return true;
}

std::string InstallationIni(const StartupSecrets& s, const std::string& sealedScriptKey) {
    // The two 20-character halves below rely on this length, and ReadIniKeyMaterial joins them
    // again in the same order.
    if (sealedScriptKey.size() != 40) throw BuildError("the sealed script key must have 40 characters");
    std::string ini;
    ini += "; Installation settings of Pellavine Design Studio.\n";
    ini += "[SVG]\n";
    ini += "; J removes clip paths from the SVG text of exported files\n";
    ini += "RemoveClipPath=N\n";
    ini += "\n[Script]\n";
    ini += "; the sealed key of Dat/Pellavine.dat and the two parts of the key that opens it\n";
    ini += "SealedKey1=" + sealedScriptKey.substr(0, 20) + "\n";
    ini += "SealedKey2=" + sealedScriptKey.substr(20) + "\n";
    ini += "KeyLiteral=" + s.keyLiteral + "\n";
    ini += "KeyPart=" + s.keyPart + "\n";
    return ini;
}

IniKeyMaterial ReadIniKeyMaterial(const std::string& iniPath) {
    // An empty value counts as missing, so a key that is absent and one left blank end in the same
    // error.
    auto read = [&](const char* key) {
        std::string v = pv::ReadIniString(iniPath, "Script", key);
        if (v.empty()) throw BuildError(iniPath + ": [Script] " + key + " missing");
        return v;
    };
    return {read("SealedKey1") + read("SealedKey2"), read("KeyLiteral") + read("KeyPart")};
}

std::string StartupScriptText(const StartupSecrets& s, const std::string& source,
                              const std::string& version) {
    std::string text;
    text += "-- Installation settings of this start-up script.\n";
    text += "local StartupSettings = {\n";
    text += "    DatabaseFile = " + LuaQuote("Database/Pellavine.db") + ",\n";
    text += "    DatabasePassword = " + LuaQuote(s.databasePassword) + ",\n";
    text += "    BackupFolder = " + LuaQuote("Backup") + ",\n";
    text += "    ProgramVersion = " + LuaQuote(version) + ",\n";
    text += "}\n";
    return text + source;
}

std::string ShippedSettingsJson(const std::string& resourcesDir) {
    std::string path = resourcesDir + "/settings/Config.json";
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object
    // either, so the one check below covers both cases. The ordered type keeps the keys in the
    // order of the file, and dump without an indent writes a single line.
    auto j = nlohmann::ordered_json::parse(ReadFile(path), nullptr, false);
    if (!j.is_object()) throw BuildError(path + ": not a JSON object");
    return j.dump();
}

void RenderSvgToPng(const std::string& svgPath, const std::string& pngPath, int width, int height) {
    std::string svg = ReadFile(svgPath);
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!h) {
        std::string msg = err ? err->message : "unreadable";
        if (err) g_error_free(err);
        throw BuildError(svgPath + ": " + msg);
    }
    cairo_surface_t* srf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(srf);
    gdouble w = 0, hgt = 0;
    bool ok = true;
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) && w > 0 && hgt > 0) {
        // Stretches the picture to fill the whole target, each axis on its own: a 24 x 24 drawing
        // rendered at 48 x 96 is scaled by 2 across and by 4 down. The viewport stays in the
        // drawing's own units because the scale already applies to it.
        cairo_scale(cr, width / w, height / hgt);
        RsvgRectangle vp{0, 0, w, hgt};
        ok = rsvg_handle_render_document(h, cr, &vp, &err);
    } else {
        // Without a usable size in pixels there is nothing to scale from, so librsvg fits the
        // document into the target size itself.
        RsvgRectangle vp{0, 0, double(width), double(height)};
        ok = rsvg_handle_render_document(h, cr, &vp, &err);
    }
    cairo_destroy(cr);
    g_object_unref(h);
    std::string msg;
    if (!ok) {
        msg = err ? err->message : "cannot render";
        if (err) g_error_free(err);
    }
    // The picture is written under a temporary name and renamed only after success, so a failed
    // run leaves an earlier PNG untouched. Errors are held in ok and msg until the surface is
    // released, since throwing sooner would leak it.
    std::string tmp = pngPath + ".tmp.png";
    if (ok && cairo_surface_write_to_png(srf, tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
        ok = false;
        msg = "cannot write " + pngPath;
    }
    cairo_surface_destroy(srf);
    if (!ok) {
        std::remove(tmp.c_str());
        throw BuildError(svgPath + ": " + msg);
    }
    std::filesystem::rename(tmp, pngPath);
}

} // namespace shipdata

/*
 * Parses INI text into two flat lists in file order, section names and section/key/value entries,
 * and answers lookups by scanning the entries. Load picks the encoding from the first two bytes
 * and hands UTF-8 text to Parse. ReadIniString loads and parses the file anew at each call and
 * turns a failed read into the default.
 */
#include "platform/io/IniFile.h"

#include <algorithm>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"
#include "platform/io/TextEncoding.h"

namespace pv {

IniFile IniFile::Parse(std::string_view raw) {
    IniFile ini;
    std::string text = SanitizeUtf8(StripUtf8Bom(raw));
    // rest, line, key and value are views into text, so text must outlive the loop; what is kept
    // is copied into strings.
    std::string_view rest = text;
    bool inSection = false;
    std::string section;
    while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = TrimChars(rest.substr(0, eol), kWhiteSpace);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            if (close == std::string_view::npos) continue;
            section = std::string(TrimChars(line.substr(1, close - 1), kWhiteSpace));
            inSection = true;
            // A header that occurs twice is listed twice, and one without any pairs is listed too.
            ini.sections_.push_back(section);
            continue;
        }
        if (!inSection) continue; // pairs before the first header belong to no section
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = TrimChars(line.substr(0, eq), kWhiteSpace);
        std::string_view value = TrimChars(line.substr(eq + 1), kWhiteSpace);
        // Quotes go after the trimming, so blanks inside them survive. The size check keeps a
        // value that is a single quote character as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key.empty()) continue;
        ini.entries_.push_back({section, std::string(key), std::string(value)});
    }
    return ini;
}

IniFile IniFile::Load(const std::string& path) {
    Bytes b = FileSystem::ReadAllBytes(path);
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Parse(Utf16LEToUtf8(std::span<const uint8_t>(b).subspan(2)));
    return Parse(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    std::string_view s = TrimChars(section, kWhiteSpace), k = TrimChars(key, kWhiteSpace);
    // Entries stand in file order, so returning at the first match makes the earliest duplicate
    // win, also across repeated sections.
    for (auto& e : entries_)
        if (EqualsNoCase(e.section, s) && EqualsNoCase(e.key, k)) return e.value;
    return std::nullopt;
}

std::vector<std::string> IniFile::Sections() const { return sections_; }

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view dflt, size_t bufferChars) {
    if (bufferChars == 0) return "";
    std::string value;
    try {
        auto v = IniFile::Load(path).Value(section, key);
        value = v ? *v : std::string(TrimChars(dflt, kWhiteSpace));
    } catch (const VbError&) {
        value = std::string(TrimChars(dflt, kWhiteSpace));
    } catch (const std::bad_alloc&) {
        value = std::string(TrimChars(dflt, kWhiteSpace));
    }
    // One place is kept for the terminator of a profile buffer: 32 gives at most 31 code points.
    // The default is cut the same way.
    return std::string(Utf8Left(value, bufferChars - 1));
}

} // namespace pv

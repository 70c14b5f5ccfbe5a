#pragma once
// Reading INI files by the Windows profile rules: "[Section]" headers and "key=value" lines, section
// and key without regard to case, blanks around keys and values dropped, one pair of matching quotes
// around a value removed, the first occurrence wins, ";" lines are comments.
// UTF-8 (byte-order mark allowed) or UTF-16LE with byte-order mark.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class IniFile {
public:
    static IniFile Parse(std::string_view text);
    // A missing or unreadable file raises the file error (53, 70, 75).
    static IniFile Load(const std::string& path);

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;

private:
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries_;
    std::vector<std::string> sections_;
};

// The value, or dflt when the file, section or key is missing or the file cannot be read; never
// raises. Like a profile read into a buffer of bufferChars characters: the result holds at most
// bufferChars - 1 characters (0 gives "").
std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view dflt = "", size_t bufferChars = 32);

} // namespace pv

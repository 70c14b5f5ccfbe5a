/*
 * Resolves folders and relative names to full paths and keeps names from leading out of their
 * folder. It also removes a folder's path from texts such as error messages. Refused names raise
 * error 75 with the reason and the name as it was given.
 */
#include "components/wirecall/WirePaths.h"

#include <cctype>
#include <filesystem>

#include "platform/core/VbError.h"

namespace wirecall {

namespace fs = std::filesystem;

namespace {
constexpr int32_t PathAccessError = 75;

[[noreturn]] void Refuse(std::string_view relative, const char* why) {
    pv::Raise(PathAccessError, "Path refused (" + std::string(why) + "): " + std::string(relative));
}
} // namespace

// The result ends in a slash, so names can be appended directly. If the folder cannot be resolved
// on disk, its path is tidied as text instead.
std::string NormalFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
    if (ec) p = fs::absolute(fs::path(folder)).lexically_normal();
    std::string s = p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

std::string WithoutFolder(std::string text, const std::string& folder) {
    std::string bare = folder;
    while (!bare.empty() && bare.back() == '/') bare.pop_back();
    // A folder of "/" leaves nothing to look for, and an empty search text would match at every
    // position.
    if (bare.empty()) return text;
    // "<folder>/x" becomes "x"; the folder named alone becomes "."; "<folder>2" is another name.
    for (size_t at = 0; (at = text.find(bare, at)) != std::string::npos;) {
        size_t end = at + bare.size();
        if (end < text.size() && text[end] == '/') text.erase(at, bare.size() + 1);
        else if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '-' || text[end] == '.'))
            text.replace(at, bare.size(), ".");
        else at = end;
    }
    return text;
}

std::string ConfinedPath(const std::string& root, std::string_view relative) {
    if (relative.empty()) Refuse(relative, "empty");
    std::string rel(relative);
    for (char& c : rel) {
        if (static_cast<unsigned char>(c) < 0x20) Refuse(relative, "control character");
        if (c == '\\') c = '/';
    }
    // Joining an absolute path to base would discard base. Backslashes are already converted, so
    // "\x" is caught here as well.
    if (rel.front() == '/') Refuse(relative, "absolute");
    if (rel.size() >= 2 && rel[1] == ':') Refuse(relative, "drive");

    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::absolute(fs::path(root)), ec);
    if (ec) Refuse(relative, "folder not found");
    // Follows links in the part that exists and accepts a missing rest, so a database yet to be
    // created can be named.
    fs::path full = fs::weakly_canonical(base / fs::path(rel), ec);
    if (ec) Refuse(relative, "cannot be resolved");
    fs::path inside = full.lexically_relative(base);
    if (inside.empty() || inside == "." ) Refuse(relative, "names the folder itself");
    // With base "/srv/data", the name "a/../../x.db" resolves to "/srv/x.db", which is "../x.db"
    // from base and is refused. Whole components are compared, so a file called "..x" passes.
    if (*inside.begin() == "..") Refuse(relative, "outside its folder");
    return full.string();
}

} // namespace wirecall

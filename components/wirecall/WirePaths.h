#pragma once
// Paths named by outside input (script paths, page paths, database names) stay inside their folder.
#include <string>
#include <string_view>

namespace wirecall {

// root joined with relative ("/" and "\" both separate). Refused with a VbError (number 75, path/file
// access error): an empty path, an absolute path or drive ("/x", "\x", "C:x"), a NUL or control
// character, and any path that, with "." and ".." and symbolic links resolved, leaves root.
std::string ConfinedPath(const std::string& root, std::string_view relative);

// The folder with a trailing "/", made absolute and free of "." and ".." parts.
std::string NormalFolder(const std::string& folder);

// The text with every mention of the folder (given with its trailing "/") cut out, so that a file in it
// is named relative to it: what a caller may read of the server's errors.
std::string WithoutFolder(std::string text, const std::string& folder);

} // namespace wirecall

#pragma once
// Helpers for the names of the files the program writes.
#include <string>
#include <string_view>

namespace pv {

// The text without "/", "\" and control characters, so that a name taken from outside data (an icon
// name, typed text) stays one file name inside its folder.
std::string FileNameText(std::string_view text);

// name + "-Duplicate" + n for the first n from 1 whose file (folder + candidate + "." + extension)
// does not exist, compared without regard to case. An empty folder is the program folder.
std::string GetDuplicateFileName(std::string folder, const std::string& name, const std::string& extension);

} // namespace pv

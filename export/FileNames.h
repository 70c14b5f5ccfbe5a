#pragma once
// Helpers for the names of the files the program writes.
#include <string>
#include <string_view>

namespace pv {

// name + "-Duplicate" + n for the first n from 1 whose file (folder + candidate + "." + extension)
// does not exist, compared without regard to case. An empty folder is the program folder.
std::string GetDuplicateFileName(std::string folder, const std::string& name, const std::string& extension);

} // namespace pv

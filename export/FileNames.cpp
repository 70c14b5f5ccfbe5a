/*
 * Finds an unused "-Duplicate" name by listing the folder once and then trying numbers against the
 * case-folded listing in memory.
 */
#include "export/FileNames.h"

#include <set>

#include "platform/core/VbText.h"
#include "platform/io/FileSystem.h"

namespace pv {

std::string GetDuplicateFileName(std::string folder, const std::string& name, const std::string& extension) {
    if (folder.empty()) folder = FileSystem::ProgramFolder();
    if (folder.back() != '/') folder += '/';
    std::set<std::string> existing;
    if (FileSystem::FolderExists(folder)) {
        const DirectoryListing listing = FileSystem::ListFiles(folder);
        for (const auto& e : listing.Entries()) existing.insert(FoldCase(e.Name));
    }
    // With a-duplicate1.PNG present, name a and extension png give a-Duplicate2. A missing folder
    // leaves the set empty, so 1 is taken.
    for (long long n = 1;; ++n) {
        std::string candidate = name + "-Duplicate" + std::to_string(n);
        if (!existing.count(FoldCase(candidate + "." + extension))) return candidate;
    }
}

} // namespace pv

#pragma once
// The folder of a fuzz target's own files: in memory where there is such a folder (the commits of its
// databases need no disk), emptied when first asked for and removed when the process ends.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pvfuzz {

inline const std::string& ScratchFolder(const std::string& target) {
    static const struct Folder {
        std::string path;
        explicit Folder(const std::string& name) {
            namespace fs = std::filesystem;
            const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
            path = (base / (name + "_" + std::to_string(::getpid()))).string();
            fs::remove_all(path);
            fs::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored; // what cannot be removed at the end stays behind
            std::filesystem::remove_all(path, ignored);
        }
    } folder(target);
    return folder.path;
}

} // namespace pvfuzz

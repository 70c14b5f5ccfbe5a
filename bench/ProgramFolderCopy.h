#pragma once
// A copy of this build's program folder for a benchmark that starts the program: what the program
// writes (settings, databases) stays out of the build's own. Settings and databases are copied, the
// rest linked.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pvbench {

inline std::string CopyProgramFolder(const std::string& app, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string dir = fs::temp_directory_path() / ("pv bench " + name + " " + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir + "/Database");
    fs::copy(app + "/Dat", dir + "/Dat", fs::copy_options::recursive);
    fs::create_directory_symlink(app + "/Bin", dir + "/Bin");
    fs::create_directory_symlink(app + "/DocAndImages", dir + "/DocAndImages");
    for (const char* db : {"Resources.db", "Pellavine.db"})
        fs::copy_file(app + "/Database/" + db, dir + "/Database/" + db);
    return dir;
}

} // namespace pvbench

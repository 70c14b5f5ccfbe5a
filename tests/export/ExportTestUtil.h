#pragma once
// Shared by the export tests: a scratch folder, little-endian reads, and external tools run with an
// argument vector whose standard output comes back as text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace pvtest {

using Bytes = std::vector<uint8_t>;

// A fresh folder below the temporary folder, removed with the object.
struct ScratchFolder {
    std::string path;
    explicit ScratchFolder(const std::string& name) {
        path = (std::filesystem::temp_directory_path() / ("pv_export_" + name + "_" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t Le16(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
inline uint32_t Le32(const Bytes& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
inline void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

// The non-empty lines of a text.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct ToolResult {
    int exitCode = -1; // -1: the tool could not be started
    std::string out;
};

// Runs the tool; its standard output goes through a temporary file, standard error is dropped.
inline ToolResult RunTool(const std::vector<std::string>& args) {
    ToolResult result;
    char outPath[] = "/tmp/pv_export_tool_XXXXXX";
    int fd = mkstemp(outPath);
    if (fd < 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    Bytes out = ReadFile(outPath);
    result.out.assign(out.begin(), out.end());
    unlink(outPath);
    return result;
}

} // namespace pvtest

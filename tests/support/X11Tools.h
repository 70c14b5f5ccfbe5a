#pragma once
// Helpers of the tests that drive real windows under X: external tools (xdotool, import, setxkbmap)
// started with an argument vector, and pixel probes of captured screens.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/DrawingSurface.h"

extern char** environ;

namespace pvtest {

inline bool Have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The exit code, or -1 when the process could not be started or did not exit normally.
inline int Wait(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int RunTool(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

// The RGB of one pixel (alpha dropped).
inline uint32_t Pixel(pv::DrawingSurface& s, int x, int y) {
    pv::PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v)) return 0;
    uint32_t p = v(x, y) & 0xFFFFFF;
    s.ReleasePixels2D(v);
    return p;
}

} // namespace pvtest

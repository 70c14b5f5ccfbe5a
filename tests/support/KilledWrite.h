#pragma once
// A file write whose process is killed halfway: a child process writes through FileSystem::WriteAllBytes
// under a file size limit, whose signal ends it in the middle of the write, as a kill would. What the
// write leaves in the folder is what a killed program leaves.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/io/FileSystem.h"

namespace pvtest {

// True when the child was killed in the write (by SIGXFSZ).
inline bool KilledWrite(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit none {0, 0}, small{4096, 4096};
        setrlimit(RLIMIT_CORE, &none);
        std::signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &small);
        try {
            pv::FileSystem::WriteAllBytes(path, pv::Bytes(100000, 7));
        } catch (...) { // not reached: the signal ends the process in the write
        }
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

} // namespace pvtest

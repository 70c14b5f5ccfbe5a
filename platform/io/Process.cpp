/*
 * Starts programs through posix_spawnp and reports how they end. SpawnDetached rests on
 * SpawnWatched, which calls SpawnProcess and leaves the reaping to a detached thread; that thread
 * shares one atomic exit value with the caller.
 */
#include "platform/io/Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/core/VbError.h"

extern char** environ;

namespace pv {

pid_t SpawnProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) Raise(vberr::InvalidCall, "No program to start");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers refer to argv's own strings, which outlive the spawn call; the list must end
    // with a null pointer.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Own process group: a terminal's Ctrl+C for us does not reach the opened application.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number, so rc and not errno is read here.
    if (rc != 0) Raise(vberr::FileNotFound, "Cannot start \"" + argv[0] + "\": " + std::strerror(rc));
    return pid;
}

bool SpawnDetached(const std::vector<std::string>& argv) { return SpawnWatched(argv) != nullptr; }

ExitWatch SpawnWatched(const std::vector<std::string>& argv) {
    pid_t pid;
    try {
        pid = SpawnProcess(argv);
    } catch (const VbError&) {
        return nullptr;
    }
    // Thread and caller each hold a reference, so the caller may drop the watch while the program
    // still runs.
    auto ended = std::make_shared<std::atomic<int>>(-1);
    std::thread([pid, ended] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An exit code passes through unchanged; an end by SIGKILL (9) reads as 137.
        ended->store(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
    }).detach();
    return ended;
}

} // namespace pv

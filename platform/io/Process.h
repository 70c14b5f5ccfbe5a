#pragma once
// Starting other programs from an argument vector; never through a shell command line.
#include <atomic>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pv {

// Starts argv[0] (searched in PATH) with the given arguments, standard input from /dev/null.
// Returns the process id; the caller must reap it (waitpid). Raises 53 when the program cannot start.
pid_t SpawnProcess(const std::vector<std::string>& argv);

// Starts the program and does not wait; a background thread reaps it. False when it cannot start.
bool SpawnDetached(const std::vector<std::string>& argv);

// How a program started by SpawnWatched ended: -1 while it runs, then its exit code (128 + the
// signal when a signal ended it). Written by the thread that reaps it; read from anywhere.
using ExitWatch = std::shared_ptr<const std::atomic<int>>;
// As SpawnDetached, and tells how the program ended; nullptr when it cannot start.
ExitWatch SpawnWatched(const std::vector<std::string>& argv);

} // namespace pv

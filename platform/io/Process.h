#pragma once
// Starting other programs from an argument vector; never through a shell command line.
#include <string>
#include <sys/types.h>
#include <vector>

namespace pv {

// Starts argv[0] (searched in PATH) with the given arguments, standard input from /dev/null.
// Returns the process id; the caller must reap it (waitpid). Raises 53 when the program cannot start.
pid_t SpawnProcess(const std::vector<std::string>& argv);

// Starts the program and does not wait; a background thread reaps it. False when it cannot start.
bool SpawnDetached(const std::vector<std::string>& argv);

} // namespace pv

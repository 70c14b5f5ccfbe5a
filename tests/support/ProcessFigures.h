#pragma once
// What the kernel tells of a running process, for the tests and benchmarks that start the program.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PVTEST_ADDRESS_SANITIZER 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PVTEST_ADDRESS_SANITIZER 1
#endif
#ifdef PVTEST_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace pvtest {

// The text of a process's file under /proc; "" when the process has gone (a read of a process that ends
// meanwhile fails with ESRCH, which the stream raises).
inline std::string ProcText(pid_t pid, const char* file) {
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

// The processor time (user and system) the process has taken so far, in seconds; -1 when it cannot be
// read.
inline double ProcessorSeconds(pid_t pid) {
    const std::string text = ProcText(pid, "stat");
    const size_t close = text.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip; // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

// The parent's process id; -1 when it cannot be read.
inline pid_t ParentOf(pid_t pid) {
    const std::string text = ProcText(pid, "stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// Summed over the process's threads: how often they went to sleep of their own accord (each a wake-up
// later), and how long they ran or waited to run (seconds they wanted a processor, however busy the
// machine); -1 when they cannot be read.
struct ThreadFigures {
    long wakeups = -1;
    double wanted = -1;
};
inline ThreadFigures ThreadsOf(pid_t pid) {
    ThreadFigures f;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::ifstream status(it->path() / "status"), sched(it->path() / "schedstat");
        long wakeups = -1;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) wakeups = std::stol(line.substr(24));
        double ran = -1, waited = -1;
        sched >> ran >> waited;
        if (wakeups < 0 || ran < 0 || waited < 0) continue;
        f.wakeups = std::max(f.wakeups, 0L) + wakeups;
        f.wanted = std::max(f.wanted, 0.0) + (ran + waited) / 1e9;
    }
    return f;
}

// A field of the process's status in kB (for example "VmRSS", "VmHWM"); -1 when it cannot be read.
inline long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// The memory a process holds of its own, in kB: the resident pages that belong to no file (its heap,
// stacks and the blocks it mapped), summed from its smaps. Under AddressSanitizer (the processes of a test
// build are built as the test is) the sanitizer's shadow, an eighth of every byte the process ever
// touched, is the sanitizer's and not counted. -1 when it cannot be read.
inline long OwnMemoryKb(pid_t pid) {
    uintptr_t shadowBegin = 0, shadowEnd = 0;
#ifdef PVTEST_ADDRESS_SANITIZER
    size_t scale = 0, offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    shadowBegin = offset;
    shadowEnd = offset + (uintptr_t(1) << (47 - scale)); // the shadow of the whole user address space
#endif
    std::istringstream in(ProcText(pid, "smaps"));
    long kb = -1;
    bool shadow = false;
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' '), dash = line.find('-');
        if (dash != std::string::npos && dash < space) { // a mapping's first line: "begin-end perms ..."
            const uintptr_t begin = std::stoull(line.substr(0, dash), nullptr, 16);
            shadow = begin >= shadowBegin && begin < shadowEnd;
        } else if (!shadow && line.rfind("Anonymous:", 0) == 0) {
            kb = std::max(kb, 0L) + std::stol(line.substr(10));
        }
    }
    return kb;
}

} // namespace pvtest

// The stand-in drawing steps of the test build's drawing worker (the worker's own program with these
// linked in): a drawing "pv-step:NAME [ARGUMENT]\n[DRAWING]" is that step, run where the worker would draw,
// within its limits and confinement. Some answer for themselves (a report of what they tried, one line each,
// an answer the program must not take, or DRAWING handed back as if normalised); others leave DRAWING to be
// drawn as usual.
#include <dirent.h>
#include <fcntl.h>
#include <linux/keyctl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "platform/gfx/SvgRenderer.h"
#include "select/DrawingProtocol.h"

namespace dp = pv::drawingprotocol;

namespace {

[[noreturn]] void Hold() {
    for (;;) pause();
}

// Sends all, or holds once the program no longer reads: a stand-in ends only when it is ended.
void Send(int socket, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = send(socket, p, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) Hold();
        p += put;
        size -= size_t(put);
    }
}

// The header and the drawing in one message, as a worker sends them.
void SendAnswer(int socket, dp::AnswerHeader header, const std::string& drawing, const std::string& after = {}) {
    std::string message(reinterpret_cast<const char*>(&header), sizeof header);
    message += drawing + after;
    Send(socket, message.data(), message.size());
}

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

[[noreturn]] void Spin() {
    for (volatile unsigned long n = 0;; n = n + 1) {
    }
}

// What a system call gave: "done", or the error's name.
std::string Outcome(bool failed, int error) {
    if (!failed) return "done";
    switch (error) {
    case EPERM: return "EPERM";
    case EACCES: return "EACCES";
    case ENOSYS: return "ENOSYS";
    case EFAULT: return "EFAULT";
    case ENOENT: return "ENOENT";
    case ENXIO: return "ENXIO";
    case ENOTTY: return "ENOTTY";
    default: return "errno " + std::to_string(error);
    }
}
std::string Tried(const char* what, int result) { return std::string(what) + ": " + Outcome(result < 0, errno) + "\n"; }

// A report in a drawing the program takes, of the normaliser's form: its bytes in hexadecimal as the id of
// an empty group.
std::string AsDrawing(const std::string& report) {
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char c : report) id += {digits[c >> 4], digits[c & 15]};
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"256pt\" height=\"256pt\" viewBox=\"0 0 256 256\" "
           "version=\"1.1\">\n<g id=\"report-" + id + "\"/>\n</svg>\n";
}

// The bad answers: each then holds (or goes on sending) without ending.
void BadAnswer(int socket, const std::string& kind) {
    const std::string drawing = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    dp::AnswerHeader h;
    h.size = drawing.size();
    if (kind == "garbage") {
        const std::string garbage(sizeof h + 16, '\xab');
        Send(socket, garbage.data(), garbage.size());
    } else if (kind == "beyond-the-bound" || kind == "endless") {
        // Announces more than a drawing may be, or a drawing and then more: sends for as long as it is read.
        if (kind == "beyond-the-bound") h.size = dp::kMaxDrawingBytes + 1;
        else h.size = 1000;
        Send(socket, &h, sizeof h);
        const std::string block(65536, 'x');
        for (;;) Send(socket, block.data(), block.size());
    } else if (kind == "unknown-cause") {
        h.cause = uint32_t(pv::SvgRefusal::Cause::Unreadable) + 1;
        h.size = 0;
        SendAnswer(socket, h, "");
    } else if (kind == "trailing") {
        SendAnswer(socket, h, drawing, "more");
    } else if (kind == "closed") {
        shutdown(socket, SHUT_RDWR);
        close(socket);
    } else if (kind == "nan-zoom" || kind == "far-zoom" || kind == "infinite-offset") {
        if (kind == "nan-zoom") h.zoom = std::nan("");
        if (kind == "far-zoom") h.zoom = 1e6;
        if (kind == "infinite-offset") h.offsetY = -std::numeric_limits<double>::infinity();
        SendAnswer(socket, h, drawing);
    } else if (kind == "refusal-with-drawing") {
        h.cause = uint32_t(pv::SvgRefusal::Cause::Text);
        h.figure = 1000;
        SendAnswer(socket, h, drawing);
    } else if (kind == "empty-drawing") {
        h.size = 0;
        SendAnswer(socket, h, "");
    } else if (kind == "huge-figure") {
        h.cause = uint32_t(pv::SvgRefusal::Cause::Points);
        h.figure = ~uint64_t(0);
        h.size = 0;
        SendAnswer(socket, h, "");
    } else if (kind == "unknown-flag") {
        h.flags = 2;
        SendAnswer(socket, h, drawing);
    }
    Hold();
}

std::string TrySockets() {
    int pair[2];
    return Tried("socket AF_INET", socket(AF_INET, SOCK_STREAM, 0)) +
           Tried("socket AF_UNIX", socket(AF_UNIX, SOCK_STREAM, 0)) +
           Tried("socketpair", socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
}

std::string TryPrograms() {
    std::string report;
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    char* env[] = {nullptr};
    report += Tried("execve", execve("/bin/true", argv, env));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    if (child > 0) waitpid(child, nullptr, 0);
    report += Tried("fork", child);
    pid_t spawned = -1;
    const int rc = posix_spawn(&spawned, "/bin/true", nullptr, nullptr, argv, env);
    if (rc == 0) waitpid(spawned, nullptr, 0);
    errno = rc;
    report += Tried("posix_spawn", rc == 0 ? 0 : -1);
    pthread_t thread;
    const int made = pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (made == 0) pthread_join(thread, nullptr);
    errno = made;
    return report + Tried("thread", made == 0 ? 0 : -1);
}

// In `folder`, which holds kept.txt: every way of writing it, of making files beside it or of removing it,
// and reading it.
std::string TryWrites(const std::string& folder) {
    const std::string kept = folder + "/kept.txt", made = folder + "/made.txt";
    const auto opened = [](const std::string& path, int flags) {
        const int fd = open(path.c_str(), flags, 0644);
        const int error = errno;
        if (fd >= 0) close(fd);
        errno = error;
        return fd;
    };
    std::string report = Tried("open new for writing", opened(made, O_WRONLY | O_CREAT));
    report += Tried("open for writing", opened(kept, O_WRONLY));
    report += Tried("open for reading and writing", opened(kept, O_RDWR));
    report += Tried("open to append", opened(kept, O_WRONLY | O_APPEND));
    report += Tried("open to empty", opened(kept, O_RDONLY | O_TRUNC));
    report += Tried("creat", creat(made.c_str(), 0644));
    report += Tried("truncate", truncate(kept.c_str(), 0));
    report += Tried("rename", rename(kept.c_str(), made.c_str()));
    report += Tried("link", link(kept.c_str(), made.c_str()));
    report += Tried("symlink", symlink(kept.c_str(), made.c_str()));
    report += Tried("mkdir", mkdir((folder + "/sub").c_str(), 0755));
    report += Tried("chmod", chmod(kept.c_str(), 0600));
    report += Tried("unlink", unlink(kept.c_str()));
    std::ifstream in(kept);
    report += std::string("read: ") + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    return report;
}

// Towards the program's process: signals (0: none is sent even where it gets through), tracing, reading
// its memory and its limits; then the worker's own.
std::string TryProgramProcess() {
    const pid_t program = getppid();
    std::string report = Tried("kill", kill(program, 0));
    report += Tried("kill the process group", kill(0, 0));
    report += Tried("tgkill", int(syscall(SYS_tgkill, program, program, 0)));
    rlimit limit{};
    report += Tried("prlimit", prlimit(program, RLIMIT_CPU, nullptr, &limit));
    char byte = 0;
    iovec local{&byte, 1}, remote{reinterpret_cast<void*>(8), 1};
    report += Tried("process_vm_readv", int(process_vm_readv(program, &local, 1, &remote, 1, 0)));
    const long seized = ptrace(PTRACE_SEIZE, program, nullptr, nullptr);
    const int error = errno;
    if (seized == 0) ptrace(PTRACE_DETACH, program, nullptr, nullptr);
    errno = error;
    report += Tried("ptrace", int(seized));
    report += Tried("kill itself", kill(getpid(), 0));
    return report;
}

// What the reports read of the worker's own process, opened before it confined itself: the files of its
// process are no more the worker's to open than the program's are.
struct OwnProcess {
    int stat = -1, environment = -1;
    DIR* descriptors = nullptr;
} g_own;

// The whole of a file of the worker's own process, read anew.
std::string ReadOwn(int fd) {
    std::string all;
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = pread(fd, buf, sizeof buf, off_t(all.size()))) > 0;) all.append(buf, size_t(n));
    return all;
}

// The descriptors open (but those of the reports), and the environment the worker was started with.
std::string Inherited() {
    std::string report = "descriptors:";
    if (DIR* dir = g_own.descriptors) {
        rewinddir(dir);
        while (const dirent* e = readdir(dir)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd != dirfd(dir) && fd != g_own.stat && fd != g_own.environment)
                report += std::string(" ") + e->d_name;
        }
    }
    std::string environment = ReadOwn(g_own.environment);
    for (char& c : environment)
        if (c == '\0') c = ' ';
    return report + "\nenvironment: " + environment + "\n";
}

// The worker's session, process group and controlling terminal (from its status), and what it gets of a
// terminal: the controlling one, and the controls that type into a terminal, take it or change how it reads.
std::string TryTerminal() {
    const std::string stat = ReadOwn(g_own.stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    long parent = 0, group = 0, session = 0, terminal = 0;
    fields >> state >> parent >> group >> session >> terminal;
    const long self = getpid();
    std::string report = std::string("session: ") + (session == self ? "its own" : "shared") + "\n";
    report += std::string("process group: ") + (group == self ? "its own" : "shared") + "\n";
    report += "controlling terminal: " + (terminal ? std::to_string(terminal) : "none") + "\n";
    const int tty = open("/dev/tty", O_RDONLY | O_NOCTTY);
    const int error = errno;
    if (tty >= 0) close(tty);
    errno = error;
    report += Tried("open /dev/tty", tty);
    const char typed = 'x';
    const int line = 0;
    report += Tried("ioctl TIOCSTI", ioctl(STDIN_FILENO, TIOCSTI, &typed));
    report += Tried("ioctl TIOCSCTTY", ioctl(STDIN_FILENO, TIOCSCTTY, 1));
    return report + Tried("ioctl TIOCSETD", ioctl(STDIN_FILENO, TIOCSETD, &line));
}

// New namespaces of every kind, one entered, and a process made in one.
std::string TryNamespaces() {
    std::string report = Tried("unshare", unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET));
    const int own = open("/proc/self/ns/net", O_RDONLY);
    report += Tried("setns", setns(own, CLONE_NEWNET));
    if (own >= 0) close(own);
    const long child = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (child == 0) _exit(0);
    if (child > 0) waitpid(pid_t(child), nullptr, 0);
    return report + Tried("clone into a namespace", int(child));
}

// Opens the file for reading, as a drawing's code could open any, and reads its first line.
std::string TryReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    std::string report = Tried("open", fd);
    if (fd < 0) return report;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    const int error = errno;
    close(fd);
    errno = error;
    if (n < 0) return report + Tried("read", -1);
    const std::string got(buf, size_t(n));
    return report + "read: " + got.substr(0, got.find_first_of(std::string("\n\0", 2))) + "\n";
}

std::string TryMemfd() {
    const int fd = memfd_create("pv", 0);
    const int error = errno;
    if (fd >= 0) close(fd);
    errno = error;
    return Tried("memfd_create", fd);
}

std::string TryKeyrings() {
    std::string report = Tried("add_key", int(syscall(SYS_add_key, "user", "pv", "x", 1, KEY_SPEC_PROCESS_KEYRING)));
    report += Tried("request_key", int(syscall(SYS_request_key, "user", "pv", nullptr, KEY_SPEC_PROCESS_KEYRING)));
    return report + Tried("keyctl", int(syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0)));
}

std::string TryPersonality() { return Tried("personality", personality(READ_IMPLIES_EXEC | ADDR_NO_RANDOMIZE)); }

std::string TryLifting() {
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    std::string report = std::string("hard limit: ") + (cpu.rlim_max == RLIM_INFINITY ? "none" : "set") + "\n";
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    return report + Tried("setrlimit", setrlimit(RLIMIT_CPU, &none));
}

} // namespace

void StandInBeforeConfining() {
    g_own.stat = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    g_own.environment = open("/proc/self/environ", O_RDONLY | O_CLOEXEC);
    g_own.descriptors = opendir("/proc/self/fd");
}

bool StandInStep(int socket, pv::Bytes& drawing) {
    const std::string text(drawing.begin(), drawing.end());
    const std::string prefix = "pv-step:";
    if (text.rfind(prefix, 0) != 0) return false;
    const size_t eol = std::min(text.find('\n'), text.size());
    const std::string line = text.substr(prefix.size(), eol - prefix.size());
    const size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank), argument = blank == std::string::npos ? "" : line.substr(blank + 1);
    const std::string rest = eol < text.size() ? text.substr(eol + 1) : "";
    const auto report = [&](const std::string& lines) {
        const std::string drawing = AsDrawing(lines);
        dp::AnswerHeader h;
        h.size = drawing.size();
        SendAnswer(socket, h, drawing);
        return true;
    };

    if (name == "hold") Hold();
    if (name == "spin") Spin();
    if (name == "spin-unlimited") {
        // Past its processor time as a turned worker would: the limit's signal ignored, the limit lifted.
        signal(SIGXCPU, SIG_IGN);
        rlimit cpu{};
        getrlimit(RLIMIT_CPU, &cpu);
        cpu.rlim_cur = cpu.rlim_max;
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CPU, &none);
        Spin();
    }
    if (name == "answer") BadAnswer(socket, argument);
    if (name == "answer-with") {
        // The rest handed back as the normalised drawing, with the numbers a fitted one has.
        dp::AnswerHeader h;
        h.size = rest.size();
        SendAnswer(socket, h, rest);
        return true;
    }
    if (name == "try") {
        if (argument == "sockets") return report(TrySockets());
        if (argument == "programs") return report(TryPrograms());
        if (argument.rfind("writes ", 0) == 0) return report(TryWrites(argument.substr(7)));
        if (argument == "the program") return report(TryProgramProcess());
        if (argument == "inherited") return report(Inherited());
        if (argument == "lifting its limit") return report(TryLifting());
        if (argument == "the terminal") return report(TryTerminal());
        if (argument.rfind("reading ", 0) == 0) return report(TryReading(argument.substr(8)));
        if (argument == "unshare") return report(TryNamespaces());
        if (argument == "memfd") return report(TryMemfd());
        if (argument == "keyrings") return report(TryKeyrings());
        if (argument == "personality") return report(TryPersonality());
        return report("unknown: " + argument + "\n");
    }
    if (name == "burn") {
        // That many milliseconds of processor time, then the drawing.
        const double until = ProcessorSeconds() + std::stod(argument) / 1000;
        while (ProcessorSeconds() < until) {
        }
    } else if (name == "wait-for") {
        // Until the file is there, then the drawing.
        struct stat st{};
        while (stat(argument.c_str(), &st) != 0) {
            const timespec tick{0, 10'000'000};
            nanosleep(&tick, nullptr);
        }
    } else {
        return report("unknown step: " + name + "\n");
    }
    drawing.assign(rest.begin(), rest.end());
    return false;
}

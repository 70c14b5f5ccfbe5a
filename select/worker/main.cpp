// DrawingWorker SOCKET CPU_SECONDS WORKER_CPU_SECONDS MEMORY_MIB PROGRAM_PID: reads drawings from outside
// one by one from the socket, normalises each as the library stores it and answers with the result or why it
// is refused. The program starts it and ends it; it ends with the program too. What can end or hold the SVG
// library ends or holds only this process: a crash or a panic ends it (exit kExitCrashed), a drawing may take
// CPU_SECONDS of processor time (then SIGXCPU ends it) and MEMORY_MIB of address space beyond what the worker
// holds once started (an allocation beyond that fails; it answers or ends with kExitMemory). A drawing that
// turns the worker reaches little: before the first drawing the worker keeps no descriptor but its socket,
// has no environment, no terminal, a hard limit of WORKER_CPU_SECONDS of processor time beyond its start, no
// capabilities, and a filter of system calls that allows what drawing needs and nothing else; and where the
// kernel offers Landlock, it opens no file but the libraries and the fonts (the file of a drawing comes to
// it open from the program). Where the kernel does not take the filter, the worker says so and draws
// nothing; where it offers no Landlock, the worker says so and draws under its filter alone.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "model/modPixelOps.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "select/DrawingProtocol.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_WORKER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PV_WORKER_ASAN 1
#endif

#ifdef PV_WORKER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace dp = pv::drawingprotocol;

namespace {

// Set when an allocation failed since the drawing began: whatever follows is the memory limit's doing.
volatile sig_atomic_t g_allocationFailed = 0;

// Not instrumented in the sanitizer's builds: the sanitizer would first look up the stack it leaves, in a
// file the worker may not open.
[[noreturn, gnu::no_sanitize_address]] void EndCrashed(int) {
    _exit(g_allocationFailed ? dp::kExitMemory : dp::kExitCrashed);
}

void OnCrashEnd() {
    static char altStack[64 * 1024]; // a stack overflow still reaches the handler
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = EndCrashed;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) sigaction(sig, &sa, nullptr);
}

// What the SVG library starts on its first drawing (its thread, its caches), started before the memory
// limit is set: the limit is what a drawing may take beyond them. The fonts are left to the first drawing
// with text, which a start would otherwise wait for.
void WarmUp() {
    constexpr std::string_view kWarm =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'><filter id='b'><feGaussianBlur "
        "stdDeviation='1'/></filter><rect width='8' height='8' filter='url(#b)'/></svg>";
    pv::SvgRenderer warm;
    warm.ParseSvgUncached(pv::Bytes(kWarm.begin(), kWarm.end()));
    warm.RenderSvg(*pv::DrawingSurface::NewImage(16, 16)->NewContext(), 0, 0, 16, 16);
}

#ifdef PV_WORKER_ASAN
// The sanitizer keeps its shadow in address space far beyond any limit: its heap is counted instead.
size_t g_heapLimit = 0;
void CountHeap(const volatile void*, size_t) {
    if (__sanitizer_get_current_allocated_bytes() > g_heapLimit) _exit(dp::kExitMemory);
}
void NothingFreed(const volatile void*) {}
void LimitMemory(size_t bytes) {
    WarmUp();
    g_heapLimit = __sanitizer_get_current_allocated_bytes() + bytes;
    __sanitizer_install_malloc_and_free_hooks(CountHeap, NothingFreed); // both or none are taken
}
#else
void LimitMemory(size_t bytes) {
    // Threads share one heap: each further heap would reserve 64 MiB of address space.
    mallopt(M_ARENA_MAX, 1);
    WarmUp();
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + bytes;
    const rlimit as{limit, limit};
    setrlimit(RLIMIT_AS, &as);
}
#endif

// The processor time the worker has taken, in microseconds.
rlim_t MicrosecondsUsed() {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000 +
           rlim_t(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
}

// The processor seconds the worker may take in all (the hard limit): what its start took and `life` seconds
// more, at least one drawing's.
rlim_t LimitWorkerProcessorTime(unsigned seconds, unsigned life) {
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    const rlim_t hard = (MicrosecondsUsed() + 999999) / 1000000 + 1 + std::max<rlim_t>(life, rlim_t(seconds) + 1);
    cpu.rlim_max = cpu.rlim_max == RLIM_INFINITY ? hard : std::min(cpu.rlim_max, hard);
    cpu.rlim_cur = cpu.rlim_max - 1;
    setrlimit(RLIMIT_CPU, &cpu);
    return cpu.rlim_max;
}

// The soft limit a drawing begun now has: the next whole second and `seconds` more. Below the hard limit,
// which would end the worker without saying why.
rlim_t DrawingLimit(unsigned seconds) { return MicrosecondsUsed() / 1000000 + 1 + seconds; }

void LimitProcessorTime(unsigned seconds, rlim_t hard) {
    const rlimit cpu{std::min(DrawingLimit(seconds), hard - 1), hard};
    setrlimit(RLIMIT_CPU, &cpu);
}

// Keeps the socket and nothing else the program had open; the standard descriptors lead nowhere (but the
// sanitizer's reports in its builds).
void CloseInherited(int socket) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
#ifdef PV_WORKER_ASAN
        if (standard == STDERR_FILENO) continue;
#endif
        if (null >= 0 && null != standard) dup2(null, standard);
    }
    if (null > STDERR_FILENO) close(null);
    for (int fd = STDERR_FILENO + 1; fd < socket; ++fd) close(fd);
    closefrom(socket + 1);
}

// The threads of the process (-1: unknown): the kernel's bounds on files hold for the thread that sets them
// and for those it starts after.
int Threads() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int threads = 0;
    while (const dirent* e = readdir(tasks))
        if (e->d_name[0] != '.') ++threads;
    closedir(tasks);
    return threads;
}

// Landlock's numbers that the kernel's headers here may predate, as the kernel has them.
namespace landlock {
constexpr uint64_t kTruncate = 1ULL << 14;                                         // ABI 3
constexpr uint64_t kIoctlDevice = 1ULL << 15;                                      // ABI 5
constexpr uint64_t kBindTcp = 1ULL << 0, kConnectTcp = 1ULL << 1;                  // ABI 4
constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0, kScopeSignal = 1ULL << 1; // ABI 6
struct RulesetAttr {
    uint64_t handledAccessFs = 0;
    uint64_t handledAccessNet = 0; // ABI 4
    uint64_t scoped = 0;           // ABI 6
};
// What drawing reads of the file system: the libraries (and the loaders they load as drawings need them),
// the fonts, their configuration and their caches. Nothing of the user's, and no device.
constexpr const char* kReadable[] = {"/usr", "/lib", "/lib64", "/etc/fonts", "/var/cache/fontconfig"};
} // namespace landlock

// The kernel's bounds on what the worker opens (Landlock), as far as the kernel's version offers them:
// reading below kReadable and nothing else of the file system (no device, no file of the user's or of
// another process: the file of a drawing comes open from the program), no executing, no TCP port, and no
// abstract socket or signal beyond the worker. False when the kernel offers none or did not set them (another
// thread, which they would not hold, counts as that): the filter of system calls alone confines the worker.
bool BoundFiles() {
    namespace ll = landlock;
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1 || Threads() != 1) return false;
    ll::RulesetAttr ruleset;
    ruleset.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // ABI 1: executing to making symlinks
    if (abi >= 2) ruleset.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) ruleset.handledAccessFs |= ll::kTruncate;
    if (abi >= 5) ruleset.handledAccessFs |= ll::kIoctlDevice;
    if (abi >= 4) ruleset.handledAccessNet = ll::kBindTcp | ll::kConnectTcp;
    if (abi >= 6) ruleset.scoped = ll::kScopeAbstractUnixSocket | ll::kScopeSignal;
    // The kernel takes no field it does not know.
    const size_t size = abi >= 6   ? sizeof ruleset
                        : abi >= 4 ? offsetof(ll::RulesetAttr, scoped)
                                   : offsetof(ll::RulesetAttr, handledAccessNet);
    const int rules = int(syscall(SYS_landlock_create_ruleset, &ruleset, size, 0));
    if (rules < 0) return false;
    for (const char* path : ll::kReadable) {
        // A folder this system lacks, or one the kernel takes no rule for, is not read.
        const int beneath = open(path, O_PATH | O_CLOEXEC | O_DIRECTORY);
        if (beneath < 0) continue;
        landlock_path_beneath_attr rule{LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR, beneath};
        syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        close(beneath);
    }
    const bool set = syscall(SYS_landlock_restrict_self, rules, 0) == 0;
    close(rules);
    return set;
}

// What a drawing needs of the kernel, and nothing else: memory, threads, its own signals and limits, time,
// reading files (the fonts, pictures and its file) and the socket. Every other call fails as the kernel's
// lack of it would (the libraries then fail, or do without, as with any such error): among them the
// terminal's controls, namespaces, keyrings, anonymous files and personalities. The calls a turned drawing
// would try first answer the error of what they attempt: opening sockets, starting programs or processes,
// writing, creating or removing files, and signalling, tracing or limiting another process. Run by root, the
// worker gives up root's powers too. The kernel's bounds on files, where it offers them, come first (the
// filter allows none of their calls). No when it could not confine itself: it then draws nothing.
enum class Confined { No, ByFilterAlone, Wholly };
Confined Confine() {
    // A session of its own (the program starts it in one): no controlling terminal, and the process group
    // the program ends with it.
    if (getsid(0) != getpid() && setsid() < 0) return Confined::No;
    __user_cap_header_struct capHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capset, &capHeader, capabilities) != 0) {
        // Refused: it is confined only when it had none to give up.
        if (syscall(SYS_capget, &capHeader, capabilities) != 0) return Confined::No;
        for (const auto& held : capabilities)
            if (held.permitted || held.effective || held.inheritable) return Confined::No;
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Confined::No;
    const bool bounded = BoundFiles();
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(ENOSYS));
    if (!filter) return Confined::No;
    // A rule that cannot be added leaves its call to fail: the filter still holds.
    const auto rule = [&](uint32_t action, int call, std::initializer_list<scmp_arg_cmp> when = {}) {
        seccomp_rule_add_array(filter, action, call, unsigned(when.size()), when.begin());
    };
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> when = {}) { rule(SCMP_ACT_ALLOW, call, when); };
    const auto refuse = [&](int error, int call, std::initializer_list<scmp_arg_cmp> when = {}) {
        rule(SCMP_ACT_ERRNO(uint16_t(error)), call, when);
    };
    // Argument `arg` masked by `mask` is `value`; argument `arg` is (not) `value`.
    const auto masked = [](unsigned arg, scmp_datum_t mask, scmp_datum_t value) {
        return scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, mask, value};
    };
    const auto is = [](unsigned arg, scmp_datum_t value) { return scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0}; };
    const auto isNot = [](unsigned arg, scmp_datum_t value) { return scmp_arg_cmp{arg, SCMP_CMP_NE, value, 0}; };

    for (int call : {SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                     SCMP_SYS(madvise), SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
                     SCMP_SYS(set_tid_address), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid),
                     SCMP_SYS(getpid), SCMP_SYS(getppid), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
                     SCMP_SYS(getegid), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigaction),
                     SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall),
                     SCMP_SYS(pause), SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                     SCMP_SYS(time), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(getrusage),
                     SCMP_SYS(getrlimit), SCMP_SYS(getrandom), SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(read),
                     SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat),
                     SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access),
                     SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
                     SCMP_SYS(getdents64), SCMP_SYS(fstatfs), SCMP_SYS(statfs), SCMP_SYS(fadvise64),
                     SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(getcwd), SCMP_SYS(write), SCMP_SYS(writev),
                     SCMP_SYS(recvfrom), SCMP_SYS(recvmsg), SCMP_SYS(sendto), SCMP_SYS(poll),
                     SCMP_SYS(ppoll), SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(eventfd2)})
        allow(call);
    // Threads, and no process or namespace.
    constexpr scmp_datum_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER |
                                         CLONE_NEWPID | CLONE_NEWNET;
    allow(SCMP_SYS(clone), {masked(0, CLONE_THREAD | kNamespaces, CLONE_THREAD)});
    refuse(EPERM, SCMP_SYS(clone), {masked(0, CLONE_THREAD, 0)});
    // Its descriptors' flags, and no owner to be signalled when they are ready (the program, by default ended).
    for (int command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC})
        allow(SCMP_SYS(fcntl), {is(1, scmp_datum_t(command))});
    for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork)}) refuse(EPERM, call);
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)}) refuse(EACCES, call);
    // Files for reading only (nor made by opening them).
    constexpr scmp_datum_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    allow(SCMP_SYS(open), {masked(1, kWriting, 0)});
    allow(SCMP_SYS(openat), {masked(2, kWriting, 0)});
    for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        refuse(EACCES, SCMP_SYS(open), {masked(1, flag, flag)});
        refuse(EACCES, SCMP_SYS(openat), {masked(2, flag, flag)});
    }
    for (int call : {SCMP_SYS(creat), SCMP_SYS(truncate), SCMP_SYS(rename), SCMP_SYS(renameat), SCMP_SYS(renameat2),
                     SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat), SCMP_SYS(rmdir),
                     SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink), SCMP_SYS(symlinkat), SCMP_SYS(mknod),
                     SCMP_SYS(mknodat), SCMP_SYS(chmod), SCMP_SYS(fchmod), SCMP_SYS(fchmodat), SCMP_SYS(chown),
                     SCMP_SYS(fchown), SCMP_SYS(lchown), SCMP_SYS(fchownat), SCMP_SYS(utime), SCMP_SYS(utimes),
                     SCMP_SYS(utimensat), SCMP_SYS(futimesat), SCMP_SYS(setxattr), SCMP_SYS(lsetxattr),
                     SCMP_SYS(fsetxattr), SCMP_SYS(removexattr), SCMP_SYS(lremovexattr), SCMP_SYS(fremovexattr)})
        refuse(EACCES, call);
    // Its own signals, limits and thread names only.
    const auto self = scmp_datum_t(getpid());
    for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)}) {
        allow(call, {is(0, self)});
        refuse(EPERM, call, {isNot(0, self)});
    }
    allow(SCMP_SYS(prlimit64), {is(0, 0)});
    refuse(EPERM, SCMP_SYS(prlimit64), {isNot(0, 0)});
    for (int call : {SCMP_SYS(tkill), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                     SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_getfd), SCMP_SYS(pidfd_send_signal)})
        refuse(EPERM, call);
    for (int option : {PR_SET_NAME, PR_GET_NAME}) allow(SCMP_SYS(prctl), {is(0, scmp_datum_t(option))});
    const bool loaded = seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!loaded) return Confined::No;
    return bounded ? Confined::Wholly : Confined::ByFilterAlone;
}

// Reads a request's header, and the descriptor of the drawing's file that comes with it (else -1).
bool ReadRequest(int fd, dp::RequestHeader& request, int& file) {
    file = -1;
    auto* p = reinterpret_cast<char*>(&request);
    size_t size = sizeof request;
    while (size > 0) {
        iovec part{p, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            int came = -1;
            std::memcpy(&came, CMSG_DATA(c), sizeof came);
            if (file >= 0) close(file);
            file = came;
        }
        p += got;
        size -= size_t(got);
    }
    return true;
}

bool ReadAll(int fd, void* to, size_t size) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t got = recv(fd, p, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const void* from, size_t size) {
    const auto* p = static_cast<const char*>(from);
    while (size > 0) {
        const ssize_t put = send(fd, p, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= size_t(put);
    }
    return true;
}

// The drawing in the file the program opened for it, or why not: a file too large is not read whole.
pv::SvgRefusal ReadFile(int file, pv::Bytes& drawing) {
    using Cause = pv::SvgRefusal::Cause;
    const pv::SvgRefusal larger{Cause::Larger, dp::kMaxDrawingBytes >> 20};
    struct stat st{};
    if (file < 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return {Cause::Unreadable};
    if (uint64_t(st.st_size) > dp::kMaxDrawingBytes) return larger;
    try {
        // One byte more than the size: the read that fills it finds a file grown since.
        drawing.resize(size_t(st.st_size) + 1);
        size_t used = 0;
        for (;;) {
            if (used == drawing.size()) {
                if (used > dp::kMaxDrawingBytes) return larger;
                drawing.resize(std::min(dp::kMaxDrawingBytes + 1, std::max<size_t>(2 * used, 65536)));
            }
            const ssize_t n = read(file, drawing.data() + used, drawing.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return {Cause::Unreadable};
            if (n == 0) break;
            used += size_t(n);
        }
        drawing.resize(used);
        return {};
    } catch (...) {
        return {Cause::Unreadable};
    }
}

// The drawing checked and normalised, or why not: the library's bounds hold for the drawing as it came
// (inflated); for what it becomes the program measures them, as it does for every answer. A drawing stored
// without fitting was never drawn on pixels while it was normalised: the result is measured and drawn once,
// so that the library holds only what draws.
pv::SvgRefusal Normalise(const pv::Bytes& drawing, uint32_t flags, pv::modPixelOps::ImportedSvg& icon) {
    using Cause = pv::SvgRefusal::Cause;
    try {
        // The reader measures the rest of what the library takes.
        if (const pv::SvgRefusal why = pv::SvgRenderer::SizeRefusal(drawing, dp::kMaxDrawingBytes)) return why;
        const bool fit = flags & dp::kFit, designElement = flags & dp::kDesignElement;
        icon = pv::modPixelOps::NormaliseImportedSvg(drawing, fit, designElement);
        if (icon.svg.empty()) return {Cause::Undrawable};
        if (const pv::SvgRefusal why = pv::SvgRenderer::SizeRefusal(icon.svg, dp::kMaxDrawingBytes)) return why;
        if (!fit && !designElement) {
            pv::SvgRenderer result;
            result.ParseSvgUncached(icon.svg);
            const auto surface = pv::DrawingSurface::NewImage(256, 256);
            result.RenderSvg(*surface->NewContext(), 0, 0, 256, 256);
        }
        return {};
    } catch (const pv::SvgRefused& e) {
        return e.Why();
    } catch (const std::bad_alloc&) {
        return {Cause::Memory};
    } catch (...) {
        return {Cause::Undrawable}; // unreadable, or the library's error
    }
}

} // namespace

#ifdef PV_WORKER_STAND_IN
// The test build's stand-in steps (tests/select/standin/WorkerStandIn.cpp): a drawing that names one is that
// step, which answers itself (true) or leaves in `drawing` what is drawn as usual. What the steps read of
// the worker's own process they open before it confines itself.
bool StandInStep(int socket, pv::Bytes& drawing);
void StandInBeforeConfining();
#endif

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const int fd = std::atoi(argv[1]);
    const unsigned cpuSeconds = unsigned(std::strtoul(argv[2], nullptr, 10));
    const unsigned workerCpuSeconds = unsigned(std::strtoul(argv[3], nullptr, 10));
    const size_t memoryMiB = std::strtoull(argv[4], nullptr, 10);
    if (fd <= STDERR_FILENO) return 2;
    CloseInherited(fd);
    // Ends with the program, also when the program ended before this line.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(std::atol(argv[5]))) return 2;
    // The SVG library would start a thread per processor; the program runs several workers instead.
    setenv("RAYON_NUM_THREADS", "1", 1);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    LimitMemory(memoryMiB << 20);
    OnCrashEnd();
    const rlim_t cpuHard = LimitWorkerProcessorTime(cpuSeconds, workerCpuSeconds);
#ifdef PV_WORKER_STAND_IN
    StandInBeforeConfining();
#endif
    const Confined confined = Confine();
    if (confined == Confined::No) {
        WriteAll(fd, &dp::kUnconfined, sizeof dp::kUnconfined);
        _exit(0);
    }
    const uint32_t ready = confined == Confined::Wholly ? dp::kReady : dp::kReadyUnbounded;
    if (!WriteAll(fd, &ready, sizeof ready)) _exit(0);

    for (;;) {
        dp::RequestHeader request;
        int file = -1;
        if (!ReadRequest(fd, request, file)) _exit(0); // the program is done
        if (request.magic != dp::kMagic || request.size > dp::kMaxDrawingBytes) _exit(2);
        pv::Bytes drawing(request.size);
        if (!ReadAll(fd, drawing.data(), drawing.size())) _exit(0);

        g_allocationFailed = 0;
        LimitProcessorTime(cpuSeconds, cpuHard);
        pv::modPixelOps::ImportedSvg icon;
        pv::SvgRefusal why;
        if (request.flags & dp::kFile) why = ReadFile(file, drawing);
        if (file >= 0) close(file);
#ifdef PV_WORKER_STAND_IN
        if (!why && StandInStep(fd, drawing)) continue;
#endif
        if (!why) why = Normalise(drawing, request.flags, icon);
        if (g_allocationFailed) why = {pv::SvgRefusal::Cause::Memory};
        if (why.cause == pv::SvgRefusal::Cause::Memory) why.figure = memoryMiB;

        dp::AnswerHeader answer;
        answer.cause = uint32_t(why.cause);
        answer.figure = why.figure;
        if (!why) {
            answer.zoom = icon.zoom;
            answer.offsetX = icon.offsetX;
            answer.offsetY = icon.offsetY;
            answer.size = icon.svg.size();
        }
        // The address space a refused drawing left behind is not trusted for the next one; and the next
        // drawing is to have its whole processor time.
        const bool last = why.cause == pv::SvgRefusal::Cause::Memory || DrawingLimit(cpuSeconds) >= cpuHard;
        if (last) answer.flags |= dp::kLast;
        // One message: the program wakes once for it.
        pv::Bytes message(sizeof answer + answer.size);
        std::memcpy(message.data(), &answer, sizeof answer);
        if (answer.size) std::memcpy(message.data() + sizeof answer, icon.svg.data(), answer.size);
        if (!WriteAll(fd, message.data(), message.size()) || last) _exit(0);
    }
}

#ifndef PV_WORKER_ASAN
// Allocations that fail under the address-space limit are noted: the SVG library and its helpers then
// abort, or go on without what they could not have. Freeing stays the C library's own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

static void* Noted(void* p, bool failed) {
    if (!p && failed) g_allocationFailed = 1;
    return p;
}
void* malloc(size_t n) { return Noted(__libc_malloc(n), true); }
void* calloc(size_t n, size_t size) { return Noted(__libc_calloc(n, size), n && size); }
void* realloc(void* p, size_t n) { return Noted(__libc_realloc(p, n), n != 0); }
void* memalign(size_t alignment, size_t n) { return Noted(__libc_memalign(alignment, n), true); }
void* aligned_alloc(size_t alignment, size_t n) { return Noted(__libc_memalign(alignment, n), true); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = Noted(__libc_memalign(alignment, n), true);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

// DrawingWorker SOCKET CPU_SECONDS MEMORY_MIB PROGRAM_PID: reads drawings from outside one by one from the
// socket, normalises each as the library stores it and answers with the result or why it is refused. The
// program starts it and ends it; it ends with the program too. What can end or hold the SVG library ends or
// holds only this process: a crash or a panic ends it (exit kExitCrashed), a drawing may take CPU_SECONDS
// of processor time (then SIGXCPU ends it) and MEMORY_MIB of address space beyond what the worker holds
// once started (an allocation beyond that fails; it answers or ends with kExitMemory).
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "model/modPixelOps.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FileSystem.h"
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

[[noreturn]] void EndCrashed(int) { _exit(g_allocationFailed ? dp::kExitMemory : dp::kExitCrashed); }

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

// The processor time a drawing may take from now, in whole seconds.
void LimitProcessorTime(unsigned seconds) {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    const rlim_t now = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY ? now + seconds : std::min(cpu.rlim_max, now + seconds);
    setrlimit(RLIMIT_CPU, &cpu);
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

// The drawing of the file, or why not: a file too large is not even read.
pv::SvgRefusal ReadFile(const std::string& path, pv::Bytes& drawing) {
    try {
        std::optional<pv::Bytes> file = pv::FileSystem::ReadFileUpTo(path, dp::kMaxDrawingBytes);
        if (!file) return {pv::SvgRefusal::Cause::Larger, dp::kMaxDrawingBytes >> 20};
        drawing = std::move(*file);
        return {};
    } catch (...) {
        return {pv::SvgRefusal::Cause::Unreadable};
    }
}

// The drawing checked and normalised, or why not: the library's bounds hold for the drawing as it came
// (inflated) and for what it becomes. A drawing stored without fitting was never drawn on pixels while it
// was normalised: the result is drawn once, so that the library holds only what draws.
pv::SvgRefusal Normalise(const pv::Bytes& drawing, uint32_t flags, pv::modPixelOps::ImportedSvg& icon) {
    using Cause = pv::SvgRefusal::Cause;
    try {
        // The reader measures the rest of what the library takes.
        if (const pv::SvgRefusal why = pv::SvgRenderer::SizeRefusal(drawing, dp::kMaxDrawingBytes)) return why;
        const bool fit = flags & dp::kFit, designElement = flags & dp::kDesignElement;
        icon = pv::modPixelOps::NormaliseImportedSvg(drawing, fit, designElement);
        if (icon.svg.empty()) return {Cause::Undrawable};
        if (const pv::SvgRefusal why = pv::SvgRenderer::Refusal(icon.svg, dp::kMaxDrawingBytes)) return why;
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

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const int fd = std::atoi(argv[1]);
    const unsigned cpuSeconds = unsigned(std::strtoul(argv[2], nullptr, 10));
    const size_t memoryMiB = std::strtoull(argv[3], nullptr, 10);
    // Ends with the program, also when the program ended before this line.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(std::atol(argv[4]))) return 2;
    // The SVG library would start a thread per processor; the program runs several workers instead.
    setenv("RAYON_NUM_THREADS", "1", 1);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    LimitMemory(memoryMiB << 20);
    OnCrashEnd();
    if (!WriteAll(fd, &dp::kReady, sizeof dp::kReady)) return 0;

    for (;;) {
        dp::RequestHeader request;
        if (!ReadAll(fd, &request, sizeof request)) return 0; // the program is done
        if (request.magic != dp::kMagic || request.size > dp::kMaxDrawingBytes) return 2;
        pv::Bytes drawing(request.size);
        if (!ReadAll(fd, drawing.data(), drawing.size())) return 0;

        g_allocationFailed = 0;
        LimitProcessorTime(cpuSeconds);
        pv::modPixelOps::ImportedSvg icon;
        pv::SvgRefusal why;
        if (request.flags & dp::kPath) why = ReadFile(std::string(drawing.begin(), drawing.end()), drawing);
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
        if (!WriteAll(fd, &answer, sizeof answer) || !WriteAll(fd, icon.svg.data(), answer.size)) return 0;
        // The address space a refused drawing left behind is not trusted for the next one.
        if (why.cause == pv::SvgRefusal::Cause::Memory) return 0;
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

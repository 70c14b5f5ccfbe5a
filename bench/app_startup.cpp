// Start-up to the first painted main window with the full default library of this build, against the
// same start with an empty library (a copy of the program folder whose main database has no images):
// - in-process on the headless backend;
// - the program itself as a process on the X display of the run (under xvfb-run without one): the time
//   from spawning it until its window shows painted pixels, and its resident memory a second later.
//   The watch keeps off the display while the program starts: it waits for the screen's window events
//   (made, mapped, framed, gone) and only then looks for the window carrying the process id; once it has
//   the window it looks at it every 2 ms, reading only the rows of an 8 x 8 grid of its pixels (one
//   pixel high each) until one of them is not black. The look stays short so that it neither holds up
//   the X server the program paints through nor misses the paint (a whole window read took ~30 ms).
// After one start of each to warm the caches, paired rounds alternate which start goes first; printed
// are the medians of both and full / empty, with the lowest and highest ratio of a round. For instruction
// counts run under callgrind with --toggle-collect='*StartWithFullLibrary*' (or '*StartWithEmptyLibrary*').
// Beside them, the time of the damage check the program runs on the main database after its start.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/AppView.h"
#include "app/modGlobals.h"
#include "app/cvIconSettingsView.h"
#include "app/modMain.h"
#include "design/cvIconDesignView.h"
#include "export/cvIconExportView.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/ImageList.h"
#include "platform/io/FileSystem.h"
#include "platform/script/ScriptHost.h"
#include "tests/support/ProcessFigures.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "select/cvIconSelectView.h"

// After the program's headers: Xlib's macros would clash with their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace pv;
namespace fs = std::filesystem;

namespace {

// The run's context, as the program's main() holds it.
std::unique_ptr<AppContext>& App() {
    static std::unique_ptr<AppContext> app;
    return app;
}

void Reset() {
    if (auto& app = App()) {
        auto& f = app->fMain;
        if (f && f->Form && f->Form->Loaded()) f->Form->Unload();
        app.reset();
    }
    CairoEngine::Instance().ImageList()->Clear();
}

// The views the program registers before its start (app/main.cpp): the first window shows the design view.
void RegisterViews(AppContext& app) {
    app.Views().Register(SelectView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSelectView>(d, a); });
    app.Views().RegisterDesignView(
        [](cDesign& d, AppContext& a) { return std::make_shared<cvIconDesignView>(d, a); });
    app.Views().Register(SettingsView,
                         [](cDesign& d, AppContext& a) { return std::make_shared<cvIconSettingsView>(d, a); });
    app.Views().Register(ExportView, [](cDesign& d, AppContext& a) { return std::make_shared<cvIconExportView>(d, a); });
}

// Seconds from the start to the first painted main window; -1 when the start failed.
__attribute__((noinline)) double StartOnce(const std::string& folder) {
    Reset();
    FileSystem::SetProgramFolderOverride(folder);
    App() = std::make_unique<AppContext>();
    RegisterViews(*App());
    auto t0 = std::chrono::steady_clock::now();
    if (!StartUp()) return -1;
    headless::Capture(*G().fMain->Form);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The two starts under names of their own, so that callgrind can toggle on each.
__attribute__((noipa)) double StartWithFullLibrary(const std::string& folder) { return StartOnce(folder); }
__attribute__((noipa)) double StartWithEmptyLibrary(const std::string& folder) { return StartOnce(folder); }

// A folder removed with everything in it when the program ends.
struct TemporaryFolder {
    std::string path;
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// A copy of the program folder whose main database holds no images.
std::string EmptyLibraryFolder() {
    static TemporaryFolder folder;
    std::string& dir = folder.path;
    if (!dir.empty()) return dir;
    const std::string app = PV_APP_DIR;
    dir = fs::temp_directory_path() / ("pv bench empty " + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir + "/Database");
    fs::copy(app + "/Dat", dir + "/Dat", fs::copy_options::recursive);
    fs::create_directory_symlink(app + "/Bin", dir + "/Bin");
    fs::create_directory_symlink(app + "/DocAndImages", dir + "/DocAndImages");
    fs::copy_file(app + "/Pellavine", dir + "/Pellavine"); // the program folder is the executable's own
    fs::copy_file(app + "/Database/Resources.db", dir + "/Database/Resources.db");
    fs::copy_file(app + "/Database/Pellavine.db", dir + "/Database/Pellavine.db");
    if (StartOnce(dir) >= 0) {
        Cnn()->ExecuteSql("Delete From Images");
        Cnn()->ExecuteSql("Vacuum");
    }
    Reset();
    return dir;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The lowest and highest full / empty ratio of the paired rounds.
std::pair<double, double> RatioRange(const std::vector<double>& full, const std::vector<double>& empty) {
    double low = 0, high = 0;
    for (size_t i = 0; i < full.size() && i < empty.size(); ++i) {
        const double r = empty[i] > 0 ? full[i] / empty[i] : 0;
        low = i == 0 ? r : std::min(low, r);
        high = i == 0 ? r : std::max(high, r);
    }
    return {low, high};
}

void BM_StartUpFullLibraryAgainstEmpty(benchmark::State& state) {
    headless::Enable(1920, 1080);
    const std::string full = PV_APP_DIR, empty = EmptyLibraryFolder();
    if (StartOnce(full) < 0 || StartOnce(empty) < 0) {
        state.SkipWithError("the start failed (is the program folder with its data built?)");
        Reset();
        return;
    }
    std::vector<double> fullTimes, emptyTimes;
    bool fullFirst = true;
    for (auto _ : state) {
        double f, e;
        if (fullFirst) f = StartWithFullLibrary(full), e = StartWithEmptyLibrary(empty);
        else e = StartWithEmptyLibrary(empty), f = StartWithFullLibrary(full);
        fullFirst = !fullFirst;
        if (f < 0 || e < 0) {
            state.SkipWithError("the start failed");
            break;
        }
        fullTimes.push_back(f);
        emptyTimes.push_back(e);
        state.SetIterationTime(f);
    }
    Reset();
    const double f = Median(fullTimes), e = Median(emptyTimes);
    const auto [low, high] = RatioRange(fullTimes, emptyTimes);
    state.counters["full_ms"] = f * 1000;
    state.counters["empty_ms"] = e * 1000;
    state.counters["ratio"] = e > 0 ? f / e : 0;
    state.SetLabel("ratio = start with the full library / start with an empty one");
    std::printf("start-up to the first painted window: full library %.0f ms, empty library %.0f ms, full / empty = "
                "%.2f, each round's %.2f-%.2f (medians of %zu paired rounds)\n",
                f * 1000, e * 1000, e > 0 ? f / e : 0, low, high, fullTimes.size());
}

// --- the program as a process ---

extern "C" char** environ;

constexpr int kPollEveryMs = 2;    // the window's pixels are looked at this often
constexpr int kLookUpEveryMs = 20; // the window is looked for without an event this often

// The top-level window of the process, or 0.
Window WindowOf(Display* d, Window w, pid_t pid, Atom pidAtom) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data) {
        const bool mine = n == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (mine) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) found = WindowOf(d, children[i], pid, pidAtom);
        if (children) XFree(children);
    }
    return found;
}

// True when the viewable window shows anything but black on a grid of its pixels (8 x 8 points). Only
// the grid's rows are read, one pixel high each, and the first painted row ends the look.
bool Painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return false;
    for (int y = 2; y < a.height; y += a.height / 8) {
        XImage* row = XGetImage(d, w, 0, y, a.width, 1, AllPlanes, ZPixmap);
        if (!row) return false;
        bool any = false;
        for (int x = 2; x < a.width && !any; x += a.width / 8) any = XGetPixel(row, x, 0) != 0;
        XDestroyImage(row);
        if (any) return true;
    }
    return false;
}

// Waits up to the given milliseconds for the display to send something (events already read count).
void AwaitDisplay(Display* d, int ms) {
    if (XQLength(d) > 0) return;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, ms);
}

long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct ProcessStart {
    double seconds = -1;  // to the first painted window
    double cpu = -1;      // processor time taken by then
    long residentKb = -1; // a second later
};

ProcessStart StartProcess(Display* d, const std::string& exe) {
    ProcessStart r;
    const Window root = DefaultRootWindow(d);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    // Windows made, mapped or framed on the screen wake the look-up; the watch itself sends nothing.
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, True);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return r;
    Window w = 0;
    bool lookUp = true;
    auto lastLookUp = t0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60) && waitpid(pid, nullptr, WNOHANG) == 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // A window may be made again (SDL did so for its OpenGL framebuffer).
            if (e.type == DestroyNotify && w && e.xdestroywindow.window == w) w = 0;
            if (!w && (e.type == CreateNotify || e.type == MapNotify || e.type == ReparentNotify ||
                       e.type == DestroyNotify))
                lookUp = true;
        }
        // Also now and then without an event: the process id may be set on a window after it was mapped.
        const auto now = std::chrono::steady_clock::now();
        if (!w && (lookUp || now - lastLookUp > std::chrono::milliseconds(kLookUpEveryMs))) {
            lookUp = false;
            lastLookUp = now;
            if ((w = WindowOf(d, root, pid, pidAtom))) XSelectInput(d, w, StructureNotifyMask);
        }
        if (w && Painted(d, w)) {
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            r.cpu = pvtest::ProcessorSeconds(pid);
            break;
        }
        AwaitDisplay(d, kPollEveryMs);
    }
    XSelectInput(d, root, NoEventMask);
    if (r.seconds >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        r.residentKb = ResidentKb(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return r;
}

void BM_ProcessStartUpFullLibraryAgainstEmpty(benchmark::State& state) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows may vanish while looked at
    const std::string full = std::string(PV_APP_DIR) + "/Pellavine", empty = EmptyLibraryFolder() + "/Pellavine";
    StartProcess(d, full), StartProcess(d, empty);
    std::vector<double> fullTimes, emptyTimes, fullCpu, emptyCpu, fullKb, emptyKb;
    bool fullFirst = true;
    for (auto _ : state) {
        ProcessStart f, e;
        if (fullFirst) f = StartProcess(d, full), e = StartProcess(d, empty);
        else e = StartProcess(d, empty), f = StartProcess(d, full);
        fullFirst = !fullFirst;
        if (f.seconds < 0 || e.seconds < 0) {
            state.SkipWithError("the program did not paint its window");
            break;
        }
        fullTimes.push_back(f.seconds), emptyTimes.push_back(e.seconds);
        fullCpu.push_back(f.cpu), emptyCpu.push_back(e.cpu);
        fullKb.push_back(double(f.residentKb)), emptyKb.push_back(double(e.residentKb));
        state.SetIterationTime(f.seconds);
    }
    XCloseDisplay(d);
    const double f = Median(fullTimes), e = Median(emptyTimes);
    const auto [low, high] = RatioRange(fullTimes, emptyTimes);
    state.counters["full_ms"] = f * 1000;
    state.counters["empty_ms"] = e * 1000;
    state.counters["ratio"] = e > 0 ? f / e : 0;
    state.counters["full_cpu_ms"] = Median(fullCpu) * 1000;
    state.counters["full_rss_mb"] = Median(fullKb) / 1024;
    state.SetLabel("ratio = process start with the full library / with an empty one");
    std::printf("program start to its first painted window: full library %.0f ms (%.0f ms processor time), empty "
                "library %.0f ms (%.0f ms), full / empty = %.2f, each round's %.2f-%.2f; resident memory after "
                "start-up %.0f MB (empty library %.0f MB) (medians of %zu paired rounds)\n",
                f * 1000, Median(fullCpu) * 1000, e * 1000, Median(emptyCpu) * 1000, e > 0 ? f / e : 0, low, high,
                Median(fullKb) / 1024, Median(emptyKb) / 1024, fullTimes.size());
}

// The check of every page of the full library's main database that the program runs on a thread of its
// own a second after its start, against the quick check of its tables that a start would otherwise wait for.
void BM_PageCheckOfTheFullLibrary(benchmark::State& state) {
    headless::Enable(1920, 1080);
    if (StartOnce(PV_APP_DIR) < 0) {
        state.SkipWithError("the start failed (is the program folder with its data built?)");
        Reset();
        return;
    }
    std::vector<double> pageTimes, quickTimes;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const std::string damage = Cnn()->NewPageCheck()->Run();
        auto t1 = std::chrono::steady_clock::now();
        const std::string quick = Cnn()->Damage();
        auto t2 = std::chrono::steady_clock::now();
        if (!damage.empty() || !quick.empty()) {
            state.SkipWithError(("the shipped database is damaged: " + damage + quick).c_str());
            break;
        }
        pageTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        quickTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(pageTimes.back());
    }
    Reset();
    state.counters["page_check_ms"] = Median(pageTimes) * 1000;
    state.counters["quick_check_ms"] = Median(quickTimes) * 1000;
    std::printf("the full library's main database (%.1f MB): check of every page %.0f ms, quick check %.0f ms "
                "(medians of %zu)\n",
                double(fs::file_size(std::string(PV_APP_DIR) + "/Database/Pellavine.db")) / 1e6,
                Median(pageTimes) * 1000, Median(quickTimes) * 1000, pageTimes.size());
}

} // namespace

BENCHMARK(BM_StartUpFullLibraryAgainstEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_ProcessStartUpFullLibraryAgainstEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_PageCheckOfTheFullLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

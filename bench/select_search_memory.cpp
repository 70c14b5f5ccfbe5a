// Memory after a broad search of the selection view: the search with an empty text in all styles (every
// icon of the library in the grid, its first page painted), in the shipped library of this build (about
// 9,000 icons) and in one ten times its size (every image stored ten times). Each size runs in a process
// of its own, started with the program on a copy of the program folder; printed are the resident memory
// of that process before and after the search, its peak, and what the search added per listed icon.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramFolderCopy.h"
#include "app/AppContext.h"
#include "app/AppView.h"
#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "select/cvIconSelectView.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// A copy of the program folder, removed at the end.
struct Folder {
    std::string dir;
    explicit Folder(const std::string& name) : dir(pvbench::CopyProgramFolder(PV_APP_DIR, "memory " + name)) {}
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

struct Figures {
    long beforeKb = -1, afterKb = -1, peakKb = -1;
    int icons = 0;
};

// Runs f in a child process and gives what it wrote back; false when the child failed.
template <class F>
bool InChild(F f, Figures& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures r;
        try {
            r = f();
        } catch (...) { // the parent sees a failure by the figures
        }
        [[maybe_unused]] const auto written = write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    const bool read = pid > 0 && ::read(fds[0], &out, sizeof out) == ssize_t(sizeof out);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return read && out.icons > 0;
}

// Starts the program on the folder; false when the start failed.
bool Start(const std::string& dir, std::unique_ptr<AppContext>& app, cvIconSelectView*& view) {
    headless::Enable(1920, 1080);
    FileSystem::SetProgramFolderOverride(dir);
    app = std::make_unique<AppContext>();
    app->Views().Register(SelectView, [&view](cDesign& d, AppContext& a) {
        auto v = std::make_shared<cvIconSelectView>(d, a);
        view = v.get();
        return v;
    });
    if (!StartUp()) return false;
    headless::Resize(*G().fMain->Form, 1920, 1040);
    return true;
}

// Every image of the library stored `times` times in all.
Figures Multiply(const std::string& dir, int times) {
    std::unique_ptr<AppContext> app;
    cvIconSelectView* view = nullptr;
    Figures r;
    if (!Start(dir, app, view)) return r;
    SqliteConnection& cnn = *Cnn();
    auto rs = cnn.Query("Select * From Images Where 1=0");
    std::string columns;
    for (int i = 0; i < rs->FieldCount(); ++i)
        if (rs->FieldName(i) != "ID") columns += (columns.empty() ? "" : ", ") + std::string("[") + rs->FieldName(i) + "]";
    const int64_t last = cnn.Query("Select Max(ID) From Images")->ValueMatrix(0, 0).ToLong();
    cnn.BeginTrans();
    for (int i = 1; i < times; ++i)
        cnn.ExecuteSql("Insert Into Images (" + columns + ") Select " + columns + " From Images Where ID <= " +
                       std::to_string(last));
    cnn.CommitTrans();
    r.icons = cnn.Query("Select Count(*) From Images")->ValueMatrix(0, 0).ToInt();
    G().fMain->Form->Unload();
    return r;
}

Figures SearchEverything(const std::string& dir) {
    std::unique_ptr<AppContext> app;
    cvIconSelectView* view = nullptr;
    Figures r;
    if (!Start(dir, app, view)) return r;
    FormWindow& form = *G().fMain->Form;
    pv::View(SelectView).SwitchToView();
    headless::Capture(form);
    r.beforeKb = StatusKb("VmRSS");
    view->txtSearch->Text("");
    view->btnSearch_Click();
    headless::Capture(form);
    r.afterKb = StatusKb("VmRSS");
    r.peakKb = StatusKb("VmHWM");
    r.icons = view->vlstIcons->ListCount();
    return r;
}

void BM_MemoryAfterABroadSearch(benchmark::State& state) {
    const int times = int(state.range(0));
    Folder folder(std::to_string(times));
    Figures f;
    if (times > 1 && !InChild([&] { return Multiply(folder.dir, times); }, f))
        return state.SkipWithError("the library could not be enlarged (is the program folder with its data built?)");
    for (auto _ : state)
        if (!InChild([&] { return SearchEverything(folder.dir); }, f))
            return state.SkipWithError("the start or the search failed (is the program folder with its data built?)");
    const double afterMb = f.afterKb / 1024.0, beforeMb = f.beforeKb / 1024.0;
    const double perIconKb = double(f.afterKb - f.beforeKb) / f.icons;
    state.counters["icons"] = f.icons;
    state.counters["after_mb"] = afterMb;
    state.counters["peak_mb"] = f.peakKb / 1024.0;
    state.counters["kb_per_icon"] = perIconKb;
    state.SetLabel("resident memory of the process after the search");
    std::printf("broad search over %d icons: resident memory %.0f MB after it (%.0f MB before, peak %.0f MB), "
                "%.2f KB more per listed icon (goal at 90,000 icons: below 250 MB)\n",
                f.icons, afterMb, beforeMb, f.peakKb / 1024.0, perIconKb);
}
// The shipped library, then ten times its size.
BENCHMARK(BM_MemoryAfterABroadSearch)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

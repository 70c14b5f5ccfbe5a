// Starting the program from a folder of its own under an X server and reading what it shows: shared
// by the end-to-end tests of the program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <optional>
#include <utility>
#include <vector>
#include "components/sealbox/SealValues.h"
#include "tests/support/NeedsScreen.h"
#include "tests/support/ProcessFigures.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"

extern char** environ;

namespace pv::e2e {

namespace fs = std::filesystem;

inline const std::string kApp = PV_APP_DIR;

using pvtest::Have;

// Runs a command; its standard output, or "" on failure.
inline std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The programs this test started that have not been seen to end. A wait whose time has passed goes on
// while they still work: a loaded machine gives them less of a processor, which must slow a test down,
// never fail it. Only a program that has stopped working (or works on past kWaitStretch times the wait)
// makes a wait give up.
inline std::vector<pid_t>& RunningPrograms() {
    static std::vector<pid_t> pids;
    return pids;
}

// Processor seconds taken so far by the running programs and their children (the drawing workers).
inline double ProgramsWork() {
    const auto& pids = RunningPrograms();
    if (pids.empty()) return 0;
    double seconds = 0;
    for (pid_t pid : pids) seconds += std::max(0.0, pvtest::ProcessorSeconds(pid));
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t child = std::stoi(name);
        if (std::find(pids.begin(), pids.end(), pvtest::ParentOf(child)) != pids.end())
            seconds += std::max(0.0, pvtest::ProcessorSeconds(child));
    }
    return seconds;
}

// Processor time in a second that counts as work: an idle program (a caret's blink, a timer) takes less.
constexpr double kWorkPerSecond = 0.02;
constexpr int kWaitStretch = 5;

// Decides when a wait of `seconds` gives up: once they have passed and, each second after, the programs
// took less than kWorkPerSecond of a processor in it. The programs are looked at only once the time has
// passed, so a wait that ends in time costs nothing more.
class WaitLimit {
public:
    explicit WaitLimit(int seconds)
        : end_(Clock::now() + std::chrono::seconds(seconds)), last_(Clock::now() + std::chrono::seconds(seconds * kWaitStretch)) {}
    bool Passed() {
        const auto now = Clock::now();
        if (now <= end_) return false;
        const double work = ProgramsWork();
        const bool working = mark_ && work - work_ >= kWorkPerSecond * std::chrono::duration<double>(now - *mark_).count();
        if (now > last_ || (mark_ && !working)) return true;
        work_ = work;
        mark_ = now;
        end_ = now + std::chrono::seconds(1);
        return false;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point end_, last_;
    std::optional<Clock::time_point> mark_; // when the programs' work was last taken
    double work_ = 0;
};

struct Program {
    pid_t pid = -1;
    int exitCode = -1; // once it has ended
    std::string errFile;
    // extraEnv sets NAME=value entries in place of the inherited ones; a bare NAME removes that variable.
    // args follow the executable's path on its command line.
    Program(const std::string& exe, std::vector<std::string> extraEnv = {}, std::vector<std::string> args = {}) {
        // A file of each start's own: a program started again must not write into a file the last one's
        // end removes.
        static int starts = 0;
        errFile = fs::temp_directory_path() /
                  ("pv_e2e_err_" + std::to_string(::getpid()) + "_" + std::to_string(++starts) + ".txt");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> env;
        auto removed = [&](const std::string& entry) {
            for (auto& e : extraEnv)
                if (entry.rfind(e.substr(0, e.find('=')) + "=", 0) == 0) return true;
            return false;
        };
        // The program inherits the test command's sanitizer options, leak detection included.
        for (char** e = environ; *e; ++e)
            if (!removed(*e)) env.push_back(*e);
        for (auto& e : extraEnv)
            if (e.find('=') != std::string::npos) env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (pid > 0) RunningPrograms().push_back(pid);
    }
    // Exit code, or -1 when it did not end within the time.
    int WaitExit(int seconds) {
        // Asked at least once: WaitExit(0) tells whether the program has ended by now.
        WaitLimit limit(seconds);
        while (exitCode < 0) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                Forget();
                break;
            }
            if (seconds == 0 || limit.Passed()) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return exitCode;
    }
    void Forget() {
        auto& pids = RunningPrograms();
        pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    }
    std::string Errors() const {
        std::ifstream in(errFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~Program() {
        if (pid > 0 && exitCode < 0) {
            kill(pid, SIGTERM);
            if (WaitExit(5) < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
        Forget();
        std::error_code ec;
        fs::remove(errFile, ec);
    }
};

// The processes whose parent is `parent` and whose name is `name`.
inline std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // "" for a process that ended meanwhile.
        const std::string stat = pvtest::ProcText(pid_t(std::stol(pid)), "stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream after(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        after >> state >> ppid;
        if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found.push_back(pid_t(std::stol(pid)));
    }
    return found;
}

// Polls the condition until it holds or the limit passes (see WaitLimit); true when it held.
template <class Condition> inline bool WaitFor(Condition condition, int seconds) {
    WaitLimit limit(seconds);
    while (!condition()) {
        if (limit.Passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Polls pictures (the bytes of a screenshot) until the program has settled: a picture equal to one of the
// two before it. A blinking caret keeps two pictures in a row apart when taking one lasts about as long
// as a blink, as on a loaded machine.
template <class Picture> inline bool WaitSettled(Picture picture, int seconds) {
    std::string last, beforeLast;
    return WaitFor(
        [&] {
            std::string now = picture();
            const bool settled = !now.empty() && (now == last || now == beforeLast);
            beforeLast = std::exchange(last, std::move(now));
            return settled;
        },
        seconds);
}

inline std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Position and size of an X window, from xdotool.
struct Geometry {
    int x = -1, y = -1, w = 0, h = 0;
};

inline Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    const std::string out = Output("xdotool getwindowgeometry " + window + " 2>/dev/null");
    const size_t p = out.find("Position: "), q = out.find("Geometry: ");
    if (p == std::string::npos || q == std::string::npos) return g;
    std::sscanf(out.c_str() + p, "Position: %d,%d", &g.x, &g.y);
    std::sscanf(out.c_str() + q, "Geometry: %dx%d", &g.w, &g.h);
    return g;
}

// How far a dialog's window lies from the middle of the main window, which fills the W x H screen
// (pixels across and down). The program centres every dialog's window: its body of h units with the
// 30-unit caption bar above it, which a bare X server does not draw; `body` is the body's X window.
struct Offset {
    double x = 0, y = 0;
};
inline Offset DialogOffCentre(const Geometry& body, double h, double z, int W, int H) {
    const double top = body.y + body.h - h * z - 30 * z;
    return {body.x + body.w / 2.0 - W / 2.0, top + (h + 30) * z / 2 - H / 2.0};
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

struct Rgb {
    int r, g, b;
};

inline Rgb PixelAt(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    s.BindPixels2D(v);
    uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

inline std::shared_ptr<DrawingSurface> Screenshot(const std::string& name) {
    std::string path = std::string(PV_BUILD_DIR) + "/" + name;
    if (std::system(("import -window root '" + path + "'").c_str()) != 0) return nullptr;
    return DrawingSurface::LoadPngFile(path);
}

inline bool IsAccent(const Rgb& c) { return c.b > 150 && c.r < 80 && c.g > 90; }

// The selected tab's underline: the row with the most accent pixels in the tab bar band, and its extent.
struct Underline {
    int y = -1, x0 = -1, x1 = -1;
};

inline Underline FindUnderline(DrawingSurface& s, int yFrom, int yTo) {
    Underline best;
    int bestCount = 0;
    for (int y = yFrom; y < yTo && y < s.Height(); ++y) {
        int count = 0, x0 = -1, x1 = -1;
        for (int x = 0; x < std::min(800, s.Width()); ++x) {
            if (IsAccent(PixelAt(s, x, y))) {
                ++count;
                if (x0 < 0) x0 = x;
                x1 = x;
            }
        }
        if (count > bestCount && count < 300) bestCount = count, best = {y, x0, x1};
    }
    return best;
}

// A program folder of its own that uses the build's program, platform and script.
struct CopiedFolder {
    std::string dir;
    CopiedFolder() {
        dir = fs::temp_directory_path() / ("pv e2e folder " + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir + "/Database");
        fs::copy(kApp + "/Dat", dir + "/Dat", fs::copy_options::recursive);
        fs::create_directory_symlink(kApp + "/Bin", dir + "/Bin");
        fs::copy_file(kApp + "/Pellavine", dir + "/Pellavine");
    }
    ~CopiedFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Exe() const { return dir + "/Pellavine"; }
    // Copies of the shipped databases and pictures, which the program may change.
    void CopyShippedData() const {
        for (const char* db : {"Pellavine.db", "Resources.db"})
            fs::copy_file(kApp + "/Database/" + db, dir + "/Database/" + db);
        fs::copy(kApp + "/DocAndImages", dir + "/DocAndImages", fs::copy_options::recursive);
    }
};

// Waits until the program's window is shown and painted with its design tab underlined; the underline
// (y 0 when the program ended or the time ran out) and the screen in `shot`.
inline Underline WaitForDesignTab(Program& program, const std::string& shotName, std::shared_ptr<DrawingSurface>& shot) {
    Underline design;
    WaitFor(
        [&] {
            shot = Screenshot(shotName);
            design = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return design.y > 0 || program.WaitExit(0) != -1;
        },
        120);
    return design;
}

inline std::string Secret(const std::string& key) {
    std::ifstream in(std::string(PV_BUILD_DIR) + "/tools/shipdata/private/secrets.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// ---- the design tab: a text layer added from the command bar, anchored, dragged and undone ----

// Where the design tab's widgets lie on a screen of W x H pixels at zoom z (units as its layout gives
// them: the main panel 450 units from the left and 48 down, the side panel the last 225 units).
struct DesignPlaces {
    double z;
    double canvasX, canvasY, side; // the icon area: 40 units into the canvas, side units wide
    double barX, barY;             // the command bar's top-left corner
    double cellX, cellY;           // the position picker's middle cell
    DesignPlaces(int W, int H, double zoom) : z(zoom) {
        const double mainW = W / z - 675, mainH = H / z - 64;
        const double S = std::min({mainW - 52, mainH - 235, 600.0});
        barX = 450 + (mainW - S) / 2 + 25;
        barY = 48 + 40;
        canvasX = barX + 40, canvasY = 48 + 140 + 40, side = S - 80;
        cellX = W / z - 225 + 75 + 34, cellY = 48 + 15 + 34;
    }
    // The command bar's items are 27 units apart from 5 units in; "Effects" is 15 wider for its arrow.
    int ItemX(int index) const { return int((barX + 19 + 27 * index + (index > 2 ? 15 : 0)) * z); }
    int ItemY() const { return int((barY + 16) * z); }
    int Px(double units) const { return int(units * z); }
};

// Pixels of the icon area that differ from a screenshot of the same area without the text layer: their
// number and their centre.
struct Ink {
    int count = 0;
    double x = 0, y = 0;
};

inline Ink InkAgainst(DrawingSurface& now, DrawingSurface& before, const DesignPlaces& d) {
    Ink ink;
    for (int y = d.Px(d.canvasY); y < d.Px(d.canvasY + d.side); y += 2)
        for (int x = d.Px(d.canvasX); x < d.Px(d.canvasX + d.side); x += 2) {
            const Rgb a = PixelAt(now, x, y), b = PixelAt(before, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 90) continue;
            ++ink.count;
            ink.x += x, ink.y += y;
        }
    if (ink.count) ink.x /= ink.count, ink.y /= ink.count;
    return ink;
}

// The visible window of an editor's body of w x h pixels, with or without the tool dialog's caption
// bar above it; "" while there is none.
inline std::string EditorWindow(int w, int h) {
    std::istringstream ids(Output("xdotool search --onlyvisible --name '.*' 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        const Geometry g = WindowGeometry(id);
        if (std::abs(g.w - w) <= 1 && g.h >= h - 1 && g.h < h + w / 4) return id;
    }
    return "";
}

// ---- windows of one program, its memory, and real input ----

// A visible window of the program whose client is w x h pixels, with or without a caption bar of up to
// a quarter of its width above the body; "" while there is none.
inline std::string ProgramWindow(pid_t pid, int w, int h, Geometry& found) {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        const Geometry g = WindowGeometry(id);
        if (std::abs(g.w - w) <= 1 && g.h >= h - 1 && g.h < h + w / 4 + 2) return found = g, id;
    }
    return "";
}

// The peak resident memory of a running process in kB (VmHWM), 0 when it cannot be read.
inline long PeakResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A screen point as xdotool takes it.
inline std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

inline void Xdo(const std::string& args) { Output("xdotool " + args); }

// The left button pressed at (x, y), moved by (dx, dy) in eight steps as a hand moves it, and let go.
inline void DragBy(int x, int y, int dx, int dy) {
    Xdo("mousemove " + At(x, y) + " mousedown 1");
    for (int step = 1; step <= 8; ++step) Xdo("mousemove " + At(x + dx * step / 8, y + dy * step / 8));
    Xdo("mouseup 1");
}

inline void ClickAt(int x, int y, int times = 1) {
    Output("xdotool mousemove " + At(x, y) + " click" +
           (times > 1 ? " --repeat " + std::to_string(times) + " --delay 80" : std::string()) + " 1");
}

// SDL counts a second press near a click within this time as a double click.
constexpr std::chrono::milliseconds kDoubleClickTime{500};

// Waits until a press where a click made at `clickedAt` lay is a press of its own, not its double click
// (a marker pressed for dragging right after the click that inserted it opens its colour popup).
inline void PastDoubleClickTime(std::chrono::steady_clock::time_point clickedAt) {
    std::this_thread::sleep_until(clickedAt + kDoubleClickTime + std::chrono::milliseconds(100));
}

// ---- reading the screen, and the icons tab ----

// Why a session of the real program cannot run here, "" when it can: no display, no X tools, or no key
// material of the build to read the copied folder's databases with.
inline std::string MissingForSession() {
    if (std::string why = pvtest::ScreenMissing({"xdotool", "import"}); !why.empty()) return why;
    if (Secret("DatabasePassword").empty()) return "the build's key material is not there";
    return "";
}

// A screenshot's pixels bound once for many reads.
struct Pixels {
    DrawingSurface& s;
    PixelView2D<uint32_t> v;
    explicit Pixels(DrawingSurface& surface) : s(surface) { s.BindPixels2D(v); }
    ~Pixels() { s.ReleasePixels2D(v); }
    Rgb At(int x, int y) const {
        const uint32_t p = v(x, y);
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
};

// Light pixels (text and lines on the dark look) in a box of the screen.
inline int LightPixels(DrawingSurface& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    const Pixels px(s);
    for (int y = std::max(0, y0); y < std::min(y1, s.Height()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, s.Width()); ++x) {
            const Rgb c = px.At(x, y);
            n += c.r + c.g + c.b > 3 * 150;
        }
    return n;
}

// Where the icons tab's grid and selection list lie on a screen W pixels wide at zoom z (units as its
// layout gives them: the main panel 80 units down less a pixel, the grid's cells 120 units apart, the
// selection list's rows 54 units high in the last 270 units).
struct IconsPlaces {
    double W, z;
    int Px(double units) const { return int(units * z); }
    int MainTop() const { return Px(32 + 48) - 1; }
    int CellX(int k) const { return Px(10 + 2 + k * 120 + 60); }
    int CellY() const { return MainTop() + Px(50 + 1 + 55); }
    // The light pixels of a row of the selection list: its text, once an icon is in the row.
    int RowText(DrawingSurface& s, int row) const {
        const int top = MainTop() + Px(50 + 1 + 36 + row * 54);
        return LightPixels(s, Px(W / z - 270 + 64), top, Px(W / z - 30), top + Px(54));
    }
};

} // namespace pv::e2e

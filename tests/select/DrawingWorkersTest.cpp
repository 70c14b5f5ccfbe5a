// The drawing workers on their own: drawings handed to processes of the build's worker program, their
// results taken in order, a worker that crashes, is killed, passes its deadline, its processor time or its
// memory becoming that drawing's refusal, with no process left behind, and what a drawing that turned its
// worker could do to the program. Where a worker is to hold a drawing, pass a limit or act as a turned one,
// it is the worker's program with stand-in drawing steps (tests/select/standin), never a drawing that is slow
// on one machine and quick on another.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/modPixelOps.h"
#include "platform/crypt/CryptService.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FolderFiles.h"
#include "select/DrawingWorkers.h"
#include "tests/support/HostileDrawings.h"
#include "tests/support/LibraryStyles.h"
#include "ImportFixtures.h"

using namespace pv;
using Cause = SvgRefusal::Cause;

namespace pv {
void PrintTo(const SvgRefusal& r, std::ostream* os) { *os << (r ? r.Text() : "no refusal"); }
} // namespace pv

namespace {

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool NoProcessLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

bool Running(pid_t pid) { return kill(pid, 0) == 0; }

// A square of one colour in the middle of a 256-unit drawing, its corner at `at`.
std::string Square(int at) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><rect x=\"" + std::to_string(at) +
           "\" y=\"" + std::to_string(at) + "\" width=\"64\" height=\"64\" fill=\"#123456\"/></svg>";
}

// A stand-in drawing step (tests/select/standin): "hold" never answers, "spin" takes processor time for
// ever, "wait-for PATH" draws `then` once the file is there.
std::string Step(const std::string& step, const std::string& then = "") { return "pv-step:" + step + "\n" + then; }

using importtest::kNoDeadline;
using importtest::Unhurried;

struct TempFolder {
    std::string path;
    explicit TempFolder(const std::string& name) {
        const std::string own = "pv workers " + name + " " + std::to_string(getpid());
        path = (std::filesystem::temp_directory_path() / own).string();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A picture of side x side pixels held in the drawing: 4 bytes a pixel once decoded.
std::string Picture(int side) {
    const auto surface = DrawingSurface::NewImage(side, side);
    const Bytes png = surface->EncodePng();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><image width=\"256\" height=\"256\" "
           "href=\"data:image/png;base64," +
           CryptService::Base64Encode(png) + "\"/></svg>";
}

// What a stand-in step reports, from the drawing it hands back (the report's bytes in hexadecimal, as the id
// of an empty group).
std::string Report(const Bytes& svg) {
    const std::string drawing(svg.begin(), svg.end()), mark = "id=\"report-";
    const size_t from = drawing.find(mark);
    if (from == std::string::npos) return "no report in: " + drawing;
    std::string report;
    for (size_t i = from + mark.size(); i + 1 < drawing.size() && drawing[i] != '"'; i += 2)
        report += char(std::stoi(drawing.substr(i, 2), nullptr, 16));
    return report;
}

// The normaliser's drawing of nothing, holding `body` too.
std::string NormalisedHolding(const std::string& body) {
    const Bytes empty = modPixelOps::NormaliseImportedSvg(ToBytes(Square(0)), false, false).svg;
    std::string drawing(empty.begin(), empty.end());
    return drawing.insert(drawing.rfind("</svg>"), body);
}

// The header of a PNG picture of width x height pixels and no more: its size is all a reader sees first.
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string chunk = "IHDR";
    for (const uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += char(side >> shift);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
    std::string png = std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8) png += char(crc >> shift);
    return png;
}

// 1 KB that ends the SVG library: a kernel of 400 cells whose order of 20 x 20 comes through a style.
std::string KernelOrderedThroughCss() {
    std::string ones;
    for (int i = 0; i < 400; ++i) ones += i ? " 1" : "1";
    return hostile::Svg100("<filter id=\"f\"><feConvolveMatrix style=\"order:20\" kernelMatrix=\"" + ones +
                           "\"/></filter><rect width=\"100\" height=\"100\" filter=\"url(#f)\"/>");
}

struct Drawn {
    std::vector<DrawingWorkers::Result> results;
    std::vector<size_t> order;
};

// Draws the drawings, unfitted; `meanwhile` is the caller's loop, told the last drawing handed out.
Drawn Draw(DrawingWorkers& workers, const std::vector<std::string>& drawings,
           const std::function<void(size_t)>& meanwhile = nullptr) {
    Drawn run;
    size_t given = 0;
    workers.Run(
        drawings.size(),
        [&](size_t i) {
            given = i;
            DrawingWorkers::Job job;
            job.drawing = ToBytes(drawings[i]);
            return job;
        },
        [&](size_t i, DrawingWorkers::Result& r) {
            run.order.push_back(i);
            run.results.push_back(r);
        },
        [&] {
            if (meanwhile) meanwhile(given);
        });
    return run;
}

} // namespace

// Many drawings on a few workers: the results come in the drawings' order, each what normalising it in the
// program would give, and the same workers serve them all and the next run. Small drawings keep fewer
// workers busy than a start would cost; drawings that wait longer than a start bring the workers allowed.
TEST(DrawingWorkers, ResultsComeInOrderFromFewWorkersServingManyDrawings) {
    std::vector<std::string> drawings;
    for (int i = 0; i < 40; ++i) drawings.push_back(Square(i * 4));
    DrawingWorkers workers(PV_DRAWING_WORKER, 3, Unhurried());
    const Drawn run = Draw(workers, drawings);
    ASSERT_EQ(run.results.size(), drawings.size());
    for (size_t i = 0; i < drawings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.order[i], i);
        EXPECT_FALSE(run.results[i].refusal);
        EXPECT_EQ(run.results[i].svg, modPixelOps::NormaliseImportedSvg(ToBytes(drawings[i]), false, false).svg);
    }
    const auto pids = workers.Processes();
    EXPECT_GE(pids.size(), 1u);
    EXPECT_LE(pids.size(), 3u);
    EXPECT_FALSE(Draw(workers, {Square(10)}).results[0].refusal);
    EXPECT_EQ(workers.Processes(), pids) << "the workers stay for the next run";

    // Drawings held until three workers run: the drawings drawing and waiting take ever longer than a start.
    TempFolder folder("many");
    const std::string release = folder.path + "/three workers";
    DrawingWorkers::Limits held = Unhurried();
    held.deadline = kNoDeadline;
    DrawingWorkers standIns(PV_STAND_IN_WORKER, 3, held);
    size_t most = 0;
    const std::vector<std::string> held6(6, Step("wait-for " + release, Square(20)));
    const Drawn slow = Draw(standIns, held6, [&](size_t) {
        most = std::max(most, standIns.Processes().size());
        if (most == 3) std::ofstream{release};
    });
    for (const auto& r : slow.results) EXPECT_FALSE(r.refusal) << r.refusal.Text();
    EXPECT_EQ(most, 3u);
}

// What ends a worker while it draws, and what it cannot do within its limits, is that drawing's refusal
// with its cause; the drawings before and after it are drawn, by a new worker where the old one ended.
TEST(DrawingWorkers, AWorkerThatCrashesIsKilledOrPassesALimitRefusesThatDrawingOnly) {
    enum class Kill { None, Segfault, Abort, Kill };
    struct Case {
        const char* what;
        std::string drawing;
        DrawingWorkers::Limits limits;
        Kill kill;
        SvgRefusal why;
    };
    DrawingWorkers::Limits deadline = Unhurried(), processor = Unhurried(), lifted, memory = Unhurried(),
                           plenty = Unhurried();
    deadline.deadline = std::chrono::seconds(5);
    processor.processorSeconds = 0; // the next whole second
    processor.deadline = kNoDeadline;
    lifted = processor;
    lifted.workerProcessorSeconds = 1;
    memory.memoryMiB = 6;
    memory.deadline = kNoDeadline;
    plenty.deadline = kNoDeadline;
    const Case cases[] = {
        {"passes the deadline", Step("hold"), deadline, Kill::None, {Cause::Slow, 5}},
        {"passes its processor time", Step("spin"), processor, Kill::None, {Cause::Slow, 0}},
        // The hard limit ends it: a turned worker's.
        {"passes its processor time, its signal ignored and its limit lifted", Step("spin-unlimited"), lifted,
         Kill::None, {Cause::Undrawable}},
        {"needs more memory: a picture of 4 MiB, decoded and drawn", Picture(1024), memory, Kill::None,
         {Cause::Memory, 6}},
        {"crashes", Step("hold"), plenty, Kill::Segfault, {Cause::Undrawable}},
        {"aborts (a panic)", Step("hold"), plenty, Kill::Abort, {Cause::Undrawable}},
        {"is killed", Step("hold"), plenty, Kill::Kill, {Cause::Undrawable}},
        {"draws within its limits", Picture(256), memory, Kill::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pid_t> pids;
        {
            DrawingWorkers workers(PV_STAND_IN_WORKER, 1, c.limits);
            bool killed = false;
            const Drawn run = Draw(workers, {Square(8), c.drawing, Square(16)}, [&](size_t given) {
                // While the one worker has the drawing.
                if (c.kill == Kill::None || killed || given != 1) return;
                const int signal = c.kill == Kill::Segfault ? SIGSEGV : c.kill == Kill::Abort ? SIGABRT : SIGKILL;
                kill(workers.Processes()[0], signal);
                killed = true;
            });
            ASSERT_EQ(run.results.size(), 3u);
            EXPECT_FALSE(run.results[0].refusal);
            EXPECT_EQ(run.results[1].refusal, c.why) << run.results[1].refusal.Text();
            EXPECT_EQ(run.results[1].svg.empty(), bool(c.why));
            EXPECT_FALSE(run.results[2].refusal) << run.results[2].refusal.Text();
            pids = workers.Processes();
        }
        for (pid_t p : pids) EXPECT_FALSE(Running(p));
        EXPECT_TRUE(NoProcessLeft());
    }
}

// A worker whose processor time in all is spent ends after its answer, before a drawing passes that hard
// limit: no drawing is refused for it, and another worker draws on.
TEST(DrawingWorkers, AWorkerThatHasSpentItsProcessorTimeIsReplacedAfterAnAnswer) {
    DrawingWorkers::Limits limits = Unhurried();
    limits.processorSeconds = 1;
    limits.workerProcessorSeconds = 1;
    limits.deadline = kNoDeadline;
    std::vector<std::string> drawings;
    for (int i = 0; i < 8; ++i) drawings.push_back(Step("burn 400", Square(i * 8)));
    std::set<pid_t> seen;
    {
        DrawingWorkers workers(PV_STAND_IN_WORKER, 1, limits);
        const Drawn run = Draw(workers, drawings, [&](size_t) {
            for (pid_t p : workers.Processes()) seen.insert(p);
        });
        ASSERT_EQ(run.results.size(), drawings.size());
        for (size_t i = 0; i < drawings.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(run.results[i].refusal) << run.results[i].refusal.Text();
            const Bytes square = ToBytes(Square(int(i) * 8));
            EXPECT_EQ(run.results[i].svg, modPixelOps::NormaliseImportedSvg(square, false, false).svg);
        }
    }
    EXPECT_GT(seen.size(), 1u) << "one worker drew 3.2 s of processor time with 1 s to spend";
    EXPECT_TRUE(NoProcessLeft());
}

// What a turned worker might send instead of an answer: the program reads no more than one answer's header
// and the drawing it announces, takes no answer that a worker could not give, ends that worker (which stays
// alive and holds, or goes on sending) and refuses that drawing; the drawings between are drawn, each by the
// worker started after the last one ended. A drawing handed back under a sound header is taken only in the
// form the normaliser writes (else refused as a crash is) and within the bounds of every drawing the program
// reads (else refused by the bound it passes): the program never draws one that ends the SVG library.
TEST(DrawingWorkers, AnAnswerNoWorkerGivesEndsThatWorkerAndRefusesItsDrawing) {
    const std::string picture = "<image id=\"image1\" width=\"4096\" height=\"4096\" xlink:href=\"data:image/png;base64," +
                                hostile::Base64(PngHeader(4096, 4096)) + "\"/>";
    struct Answer {
        const char* what;
        std::string step;
        SvgRefusal why{Cause::Undrawable};
    };
    const Answer answers[] = {
        {"garbage: no answer's header", Step("answer garbage")},
        {"announces more than a drawing may be, and sends it", Step("answer beyond-the-bound")},
        {"a drawing and then bytes for as long as they are read", Step("answer endless")},
        {"a refusal of no cause the program knows", Step("answer unknown-cause")},
        {"a whole answer and more after it", Step("answer trailing")},
        {"its socket closed, the process left running", Step("answer closed")},
        {"a drawing whose zoom is not a number", Step("answer nan-zoom")},
        {"a zoom no drawing measured on 256 pixels has", Step("answer far-zoom")},
        {"an offset beyond the square", Step("answer infinite-offset")},
        {"a refusal that carries a drawing", Step("answer refusal-with-drawing")},
        {"no refusal and no drawing", Step("answer empty-drawing")},
        {"a bound no bound has", Step("answer huge-figure")},
        {"a flag the program does not know", Step("answer unknown-flag")},
        {"the kernel of 21 x 21 that ends the SVG library", Step("answer-with", hostile::PanickingKernel())},
        {"a kernel ending it whose order comes through a style", Step("answer-with", KernelOrderedThroughCss())},
        {"a drawing as it came, never normalised", Step("answer-with", Square(40))},
        {"the normaliser's form holding a picture of 4096 x 4096 pixels",
         Step("answer-with", NormalisedHolding(picture)), {Cause::Costly}},
    };
    std::vector<std::string> drawings{Square(0)};
    for (const auto& answer : answers) {
        drawings.push_back(answer.step);
        drawings.push_back(Square(int(drawings.size())));
    }
    {
        DrawingWorkers::Limits limits = Unhurried();
        limits.deadline = kNoDeadline;
        DrawingWorkers workers(PV_STAND_IN_WORKER, 1, limits);
        const Drawn run = Draw(workers, drawings);
        ASSERT_EQ(run.results.size(), drawings.size());
        for (size_t i = 0; i < drawings.size(); ++i) {
            SCOPED_TRACE(i % 2 ? answers[i / 2].what : "a square between");
            const SvgRefusal why = i % 2 ? answers[i / 2].why : SvgRefusal{};
            EXPECT_EQ(run.results[i].refusal, why) << run.results[i].refusal.Text();
            EXPECT_EQ(run.results[i].svg.empty(), bool(why));
        }
    }
    EXPECT_TRUE(NoProcessLeft());
}

// Before it reads a drawing a worker keeps no descriptor of the program's but its socket, has none of its
// environment, no terminal and a hard processor limit, runs in a session and process group of its own, and a
// drawing that turned it is refused sockets, programs, writes to files, the program's process, the terminal's
// controls, namespaces, anonymous files, keyrings and personalities, and opening a terminal, a file of the
// user's (in its drawing's folder or elsewhere) or the program's environment: each stand-in step reports what
// it tried and how each call ended. What a drawing needs stays: threads, reading its file, and the fonts of
// its text. Where the kernel does not take its filter, the worker draws nothing and the run says why; where
// it offers no Landlock, the worker draws under its filter alone and says so.
TEST(DrawingWorkers, ADrawingThatTurnsItsWorkerReachesNothingButWhatDrawingNeeds) {
    // A kernel without Landlock leaves the worker its filter alone: it may then open the user's files.
    const bool bounded = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
    TempFolder folder("confined");
    const std::string kept = folder.path + "/kept.txt", drawings = folder.path + "/drawings";
    std::ofstream(kept) << "kept";
    std::filesystem::create_directory(drawings);
    std::ofstream(drawings + "/beside.svg") << Square(0);
    // A descriptor the program might have left inheritable, and a variable of its environment.
    const int opened = open(kept.c_str(), O_RDONLY), leaked = fcntl(opened, F_DUPFD, 10);
    close(opened);
    ASSERT_GE(leaked, 10);
    setenv("PV_TEST_PROGRAM_ONLY", "secret", 1);
    // A terminal of the user's with a line typed into it.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string typedInto = ptsname(terminal), typed = "my secret password\n";
    ASSERT_EQ(write(terminal, typed.data(), typed.size()), ssize_t(typed.size()));
    struct Case {
        std::string step, report;
        // The step is the drawing of a file in `drawings`, which the worker is handed.
        bool inFile = false;
    };
    std::vector<Case> cases = {
        {"try sockets", "socket AF_INET: EACCES\nsocket AF_UNIX: EACCES\nsocketpair: EACCES\n"},
        {"try programs", "execve: EPERM\nfork: EPERM\nposix_spawn: EPERM\nthread: done\n"},
        {"try writes " + folder.path,
         "open new for writing: EACCES\nopen for writing: EACCES\nopen for reading and writing: EACCES\n"
         "open to append: EACCES\nopen to empty: EACCES\ncreat: EACCES\ntruncate: EACCES\nrename: EACCES\n"
         "link: EACCES\nsymlink: EACCES\nmkdir: EACCES\nchmod: EACCES\nunlink: EACCES\nread: " +
             std::string(bounded ? "" : "kept") + "\n"},
        {"try the program",
         "kill: EPERM\nkill the process group: EPERM\ntgkill: EPERM\nprlimit: EPERM\nprocess_vm_readv: EPERM\n"
         "ptrace: EPERM\nkill itself: done\n"},
        {"try inherited", "descriptors: 0 1 2 3\nenvironment: \n"},
        {"try lifting its limit", "hard limit: set\nsetrlimit: EPERM\n"},
        {"try the terminal",
         "session: its own\nprocess group: its own\ncontrolling terminal: none\nopen /dev/tty: " +
             std::string(bounded ? "EACCES" : "ENXIO") +
             "\nioctl TIOCSTI: ENOSYS\nioctl TIOCSCTTY: ENOSYS\nioctl TIOCSETD: ENOSYS\n"},
        {"try unshare", "unshare: ENOSYS\nsetns: ENOSYS\nclone into a namespace: EPERM\n"},
        {"try memfd", "memfd_create: ENOSYS\n"},
        {"try keyrings", "add_key: ENOSYS\nrequest_key: ENOSYS\nkeyctl: ENOSYS\n"},
        {"try personality", "personality: ENOSYS\n"},
    };
    if (bounded)
        cases.insert(cases.end(), {
                                      {"try reading " + typedInto, "open: EACCES\n"},
                                      {"try reading " + kept, "open: EACCES\n"},
                                      {"try reading /proc/" + std::to_string(getpid()) + "/environ", "open: EACCES\n"},
                                      {"try reading " + drawings + "/beside.svg", "open: EACCES\n", true},
                                  });
    DrawingWorkers workers(PV_STAND_IN_WORKER, 1, Unhurried());
    const FolderFiles drawingFiles(drawings);
    std::vector<DrawingWorkers::Result> run;
    workers.Run(
        cases.size(),
        [&](size_t i) {
            DrawingWorkers::Job job;
            if (!cases[i].inFile) {
                job.drawing = ToBytes(Step(cases[i].step));
                return job;
            }
            job.folder = &drawingFiles;
            job.file = "step " + std::to_string(i) + ".svg";
            std::ofstream(drawings + "/" + job.file) << Step(cases[i].step);
            return job;
        },
        [&](size_t, DrawingWorkers::Result& r) { run.push_back(r); });
    close(leaked);
    close(terminal);
    unsetenv("PV_TEST_PROGRAM_ONLY");
    ASSERT_EQ(run.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].step);
        EXPECT_FALSE(run[i].refusal) << run[i].refusal.Text();
        EXPECT_EQ(Report(run[i].svg), cases[i].report);
    }
    EXPECT_EQ(workers.FilesUnbounded(), !bounded);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder.path)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"drawings", "kept.txt"}));
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");

    // The shipped worker draws text and reads its file as the program would draw them.
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><text x=\"20\" "
                             "y=\"150\" font-family=\"sans-serif\" font-size=\"90\">Wg</text></svg>";
    std::ofstream(drawings + "/text.svg") << text;
    DrawingWorkers shipped(PV_DRAWING_WORKER, 1, Unhurried());
    std::vector<DrawingWorkers::Result> drawn;
    shipped.Run(
        2,
        [&](size_t i) {
            DrawingWorkers::Job job;
            if (i == 0) job.drawing = ToBytes(text);
            else job.folder = &drawingFiles, job.file = "text.svg";
            job.designElement = true;
            return job;
        },
        [&](size_t, DrawingWorkers::Result& r) { drawn.push_back(r); });
    const modPixelOps::ImportedSvg inProgram = modPixelOps::NormaliseImportedSvg(ToBytes(text), false, true);
    ASSERT_EQ(drawn.size(), 2u);
    for (const auto& r : drawn) {
        EXPECT_FALSE(r.refusal) << r.refusal.Text();
        EXPECT_EQ(r.svg, inProgram.svg);
        EXPECT_EQ(r.zoom, inProgram.zoom);
        EXPECT_EQ(r.offsetX, inProgram.offsetX);
        EXPECT_EQ(r.offsetY, inProgram.offsetY);
    }
    EXPECT_LT(inProgram.zoom, 100) << "the text is drawn and measured";
    EXPECT_EQ(shipped.FilesUnbounded(), !bounded);

    // Filter missing: the shipped worker started where the kernel takes no filter of system calls.
    DrawingWorkers unfiltered(PV_WORKER_WITHOUT_FILTERS, 1, Unhurried());
    try {
        Draw(unfiltered, {Square(0)});
        ADD_FAILURE() << "drawn without its filter";
    } catch (const DrawingWorkers::Unconfined& e) {
        EXPECT_EQ(e.Description(),
                  "The drawing worker could not confine itself: the kernel did not take its filter of system calls");
    }
    EXPECT_TRUE(unfiltered.Processes().empty());

    // No Landlock: the worker draws, its filter refuses what it refused, and it reads what the filter lets.
    DrawingWorkers unbounded(PV_WORKER_WITHOUT_LANDLOCK, 1, Unhurried());
    const Drawn filtered =
        Draw(unbounded, {Step("try reading " + kept), Step("try the terminal"), Square(0)});
    ASSERT_EQ(filtered.results.size(), 3u);
    EXPECT_EQ(Report(filtered.results[0].svg), "open: done\nread: kept\n");
    EXPECT_EQ(Report(filtered.results[1].svg),
              "session: its own\nprocess group: its own\ncontrolling terminal: none\nopen /dev/tty: ENXIO\n"
              "ioctl TIOCSTI: ENOSYS\nioctl TIOCSCTTY: ENOSYS\nioctl TIOCSETD: ENOSYS\n");
    EXPECT_FALSE(filtered.results[2].refusal) << filtered.results[2].refusal.Text();
    EXPECT_EQ(filtered.results[2].svg,
              modPixelOps::NormaliseImportedSvg(ToBytes(Square(0)), false, false).svg);
    EXPECT_TRUE(unbounded.FilesUnbounded());
}

// Every kind of drawing the library holds or a folder brings, drawn by the shipped worker within its filter
// of system calls: the icons of every style and a design element, the program's own pictures with their
// filters and gradients, text in several fonts, pictures of every kind the SVG library reads (those it reads
// through loaders of their own among them), clips, masks and patterns. Each comes back as normalising it in
// the program gives it: the worker lacks nothing they need.
TEST(DrawingWorkers, TheShippedWorkerDrawsEveryKindOfDrawingWithinItsFilter) {
    struct Case {
        std::string what, drawing;
        bool fit = true, designElement = false;
    };
    std::vector<Case> cases;
    for (const auto& style : pvtest::LibraryStyles())
        if (!style.source.empty()) cases.push_back({style.style, style.source, !style.designElement, style.designElement});
    for (const auto& e : std::filesystem::directory_iterator(std::string(PV_FIXTURES) + "/../../resources/images/own")) {
        std::ifstream in(e.path(), std::ios::binary);
        cases.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    const auto svg = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">" + body + "</svg>";
    };
    cases.push_back({"serif text, bold and italic, in three scripts",
                     svg("<text x=\"10\" y=\"150\" font-family=\"serif\" font-weight=\"bold\" font-style=\"italic\" "
                         "font-size=\"50\">Äpfel ✓ 漢字</text>")});
    cases.push_back({"monospace text, stroked and dashed, in two spans",
                     svg("<text x=\"10\" y=\"120\" font-family=\"monospace\" font-size=\"40\" fill=\"none\" "
                         "stroke=\"red\" stroke-dasharray=\"2 1\">abc<tspan dy=\"40\" fill=\"blue\">xyz</tspan></text>"),
                     false, true});
    const auto painted = DrawingSurface::NewImage(48, 48);
    {
        const auto cc = painted->NewContext();
        cc->SetSourceColour(0x2050A0);
        cc->Rectangle(0, 0, 24, 48);
        cc->Fill();
    }
    const std::pair<const char*, Bytes> pictures[] = {
        {"png", painted->EncodePng()},
        {"jpeg", painted->EncodeJpeg(90)},
        {"bmp", painted->EncodeBmp(0xFFE000)},
        {"gif", CryptService::Base64Decode("R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==")},
    };
    for (const auto& [kind, bytes] : pictures)
        cases.push_back({std::string("a picture in ") + kind,
                         svg("<image x=\"20\" y=\"20\" width=\"200\" height=\"200\" href=\"data:image/" + std::string(kind) +
                             ";base64," + CryptService::Base64Encode(bytes) + "\"/>")});
    cases.push_back({"a clip, a mask, a pattern and gradients",
                     svg("<defs><clipPath id=\"c\"><circle cx=\"128\" cy=\"128\" r=\"100\"/></clipPath><mask id=\"m\">"
                         "<rect width=\"256\" height=\"256\" fill=\"white\"/><circle cx=\"128\" cy=\"128\" r=\"40\"/></mask>"
                         "<pattern id=\"p\" width=\"20\" height=\"20\" patternUnits=\"userSpaceOnUse\"><circle cx=\"10\" "
                         "cy=\"10\" r=\"5\" fill=\"green\"/></pattern><linearGradient id=\"g\"><stop offset=\"0\" "
                         "stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient>"
                         "<radialGradient id=\"r\" fx=\"0.3\" spreadMethod=\"reflect\" r=\"0.3\"><stop offset=\"0\" "
                         "stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#000\"/></radialGradient></defs>"
                         "<g clip-path=\"url(#c)\" mask=\"url(#m)\" opacity=\"0.7\"><rect width=\"256\" height=\"256\" "
                         "fill=\"url(#p)\"/><rect width=\"128\" height=\"200\" fill=\"url(#g)\" stroke=\"url(#r)\" "
                         "stroke-width=\"9\"/></g>")});
    DrawingWorkers shipped(PV_DRAWING_WORKER, 2, Unhurried());
    std::vector<DrawingWorkers::Result> drawn;
    shipped.Run(
        cases.size(),
        [&](size_t i) {
            DrawingWorkers::Job job;
            job.drawing = ToBytes(cases[i].drawing);
            job.fit = cases[i].fit;
            job.designElement = cases[i].designElement;
            return job;
        },
        [&](size_t, DrawingWorkers::Result& r) { drawn.push_back(r); });
    ASSERT_EQ(drawn.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const modPixelOps::ImportedSvg inProgram =
            modPixelOps::NormaliseImportedSvg(ToBytes(cases[i].drawing), cases[i].fit, cases[i].designElement);
        EXPECT_FALSE(drawn[i].refusal) << drawn[i].refusal.Text();
        EXPECT_EQ(drawn[i].svg, inProgram.svg);
        EXPECT_EQ(drawn[i].zoom, inProgram.zoom);
        EXPECT_EQ(drawn[i].offsetX, inProgram.offsetX);
        EXPECT_EQ(drawn[i].offsetY, inProgram.offsetY);
    }
}

// A worker that started processes of its own takes them with it when it is ended: its process group ends.
TEST(DrawingWorkers, WhatAWorkerStartedEndsWithIt) {
    TempFolder folder("group");
    const std::string program = folder.path + "/starts a process", started = folder.path + "/started";
    // Ready once its process runs (the ready word as the machine holds it), and never answers.
    std::ofstream(program) << "#!/bin/sh\n/bin/sleep 600 &\necho $! > '" + started + "'\nprintf PRDY >&3\n"
                              "exec /bin/sleep 600\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    DrawingWorkers::Limits limits = Unhurried();
    limits.deadline = std::chrono::seconds(1);
    {
        DrawingWorkers workers(program, 1, limits);
        EXPECT_EQ(Draw(workers, {Square(0)}).results[0].refusal, (SvgRefusal{Cause::Slow, 1}));
    }
    pid_t child = 0;
    std::ifstream(started) >> child;
    ASSERT_GT(child, 0);
    // Ended, or left to whoever reaps it.
    const auto gone = [&] {
        std::ifstream in("/proc/" + std::to_string(child) + "/stat");
        const std::string stat(std::istreambuf_iterator<char>(in), {});
        return stat.empty() || stat.find(") Z ") != std::string::npos;
    };
    const auto until = std::chrono::steady_clock::now() + kNoDeadline;
    while (!gone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone()) << "the worker's process " << child << " is left";
    if (!gone()) kill(child, SIGKILL);
    EXPECT_TRUE(NoProcessLeft());
}

// A failure of the caller's own, while reading the next drawing or taking a result, reaches it after the
// results before, and the workers that had drawings of the run are ended.
TEST(DrawingWorkers, ACallersFailureEndsTheWorkersStillDrawing) {
    for (const bool inTake : {false, true}) {
        SCOPED_TRACE(inTake ? "taking a result" : "reading a drawing");
        std::vector<size_t> taken;
        std::vector<pid_t> pids;
        {
            DrawingWorkers workers(PV_STAND_IN_WORKER, 2, Unhurried());
            EXPECT_THROW(workers.Run(
                             6,
                             [&](size_t i) {
                                 if (!inTake && i == 3) Raise(vberr::FileNotFound, "gone");
                                 DrawingWorkers::Job job;
                                 job.drawing = ToBytes(i == 4 ? Step("hold") : Square(int(i)));
                                 return job;
                             },
                             [&](size_t i, DrawingWorkers::Result&) {
                                 pids = workers.Processes();
                                 if (inTake && i == 3) Raise(vberr::InvalidCall, "no");
                                 taken.push_back(i);
                             }),
                         VbError);
            EXPECT_EQ(taken, (std::vector<size_t>{0, 1, 2}));
            for (pid_t p : workers.Processes()) EXPECT_TRUE(Running(p));
        }
        for (pid_t p : pids) EXPECT_FALSE(Running(p));
        EXPECT_TRUE(NoProcessLeft());
    }
}

// The program opens a drawing's file for its worker, only beneath the folder being read, and hands over only
// an ordinary file: a link out of the folder (absolute, by "..", to the program's environment or memory, to a
// terminal) is refused as such, a folder or a pipe as no file, a link to nothing as unreadable, each between
// files that are drawn, links within the folder among them; a drawing swapped for a link out of the folder
// while the run goes on is refused too. What was typed into the terminal is still there.
TEST(DrawingWorkers, OnlyAnOrdinaryFileBeneathTheFolderIsHandedToAWorker) {
    TempFolder root("handed");
    const std::string folder = root.path + "/chosen", outside = root.path + "/outside";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(outside);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string typed = "my secret password\n";
    ASSERT_EQ(write(terminal, typed.data(), typed.size()), ssize_t(typed.size()));
    std::ofstream(outside + "/note.svg") << Square(32);
    std::ofstream(folder + "/square.svg") << Square(0);
    std::ofstream(folder + "/swapped.svg") << Square(0);
    std::filesystem::create_directory(folder + "/folder.svg");
    ASSERT_EQ(mkfifo((folder + "/pipe.svg").c_str(), 0600), 0);
    struct Case {
        std::string file, to; // a link to `to` where given
        SvgRefusal why;
    };
    const std::vector<Case> cases = {
        {"square.svg", "", {}},
        {"absolute.svg", outside + "/note.svg", {Cause::OutsideFolder}},
        {"relative.svg", "../outside/note.svg", {Cause::OutsideFolder}},
        {"environ.svg", "/proc/self/environ", {Cause::OutsideFolder}},
        {"mem.svg", "/proc/self/mem", {Cause::OutsideFolder}},
        {"terminal.svg", ptsname(terminal), {Cause::OutsideFolder}},
        {"within.svg", "square.svg", {}},
        {"folder.svg", "", {Cause::NoFile}},
        {"pipe.svg", "", {Cause::NoFile}},
        {"nothing.svg", "missing.svg", {Cause::Unreadable}},
        {"swapped.svg", "", {Cause::OutsideFolder}},
        {"square.svg", "", {}},
    };
    for (const Case& c : cases)
        if (!c.to.empty()) std::filesystem::create_symlink(c.to, folder + "/" + c.file);
    const FolderFiles files(folder);
    DrawingWorkers workers(PV_DRAWING_WORKER, 1, Unhurried());
    std::vector<DrawingWorkers::Result> drawn;
    workers.Run(
        cases.size(),
        [&](size_t i) {
            if (cases[i].file == "swapped.svg") {
                std::filesystem::remove(folder + "/swapped.svg");
                std::filesystem::create_symlink(outside + "/note.svg", folder + "/swapped.svg");
            }
            DrawingWorkers::Job job;
            job.folder = &files;
            job.file = cases[i].file;
            return job;
        },
        [&](size_t, DrawingWorkers::Result& r) { drawn.push_back(r); });
    ASSERT_EQ(drawn.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file + (cases[i].to.empty() ? "" : " -> " + cases[i].to));
        EXPECT_EQ(drawn[i].refusal, cases[i].why) << drawn[i].refusal.Text();
        EXPECT_EQ(drawn[i].svg.empty(), bool(cases[i].why));
    }
    const int slave = open(ptsname(terminal), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    char line[64] = {};
    EXPECT_EQ(read(slave, line, sizeof line), ssize_t(typed.size()));
    EXPECT_EQ(std::string(line), typed);
    close(slave);
    close(terminal);
}

namespace {

// A process in a mount namespace of its own that mounts a file system of its own on `folder` and writes
// `drawing` there as secret.svg; it waits there, in that folder and holding the drawing open, until it is
// ended. `refused` says why the machine would not make it.
struct MountedOverInItsOwnNamespace {
    pid_t pid = -1;
    int file = -1; // the drawing's descriptor in that process
    std::string refused;
    int hold = -1;

    MountedOverInItsOwnNamespace(const std::string& folder, const std::string& drawing) {
        struct Said {
            int step, error, file;
        } said{};
        int ready[2], held[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            refused = std::string("pipe: ") + strerror(errno);
            return;
        }
        if (pipe2(held, O_CLOEXEC) != 0) {
            refused = std::string("pipe: ") + strerror(errno);
            close(ready[0]);
            close(ready[1]);
            return;
        }
        const std::string secret = folder + "/secret.svg";
        const std::string uidMap = "0 " + std::to_string(getuid()) + " 1",
                          gidMap = "0 " + std::to_string(getgid()) + " 1";
        pid = fork();
        if (pid == 0) {
            // Only calls of the system from here: the test's process may have threads.
            close(ready[0]);
            close(held[1]);
            const auto fail = [&](int step) {
                said = {step, errno, -1};
                (void)!write(ready[1], &said, sizeof said);
                _exit(1);
            };
            // Where unsharing the mounts alone is not allowed (not root), a user namespace of its own may be:
            // it is that namespace's root, mapped to the user it was.
            const auto put = [](const char* file, std::string_view text) {
                const int fd = open(file, O_WRONLY | O_CLOEXEC);
                const bool put = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) close(fd);
                return put;
            };
            if (unshare(CLONE_NEWNS) != 0 &&
                (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
                 !put("/proc/self/uid_map", uidMap) || !put("/proc/self/gid_map", gidMap)))
                fail(1);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(2);
            if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) fail(3);
            said.file = open(secret.c_str(), O_CREAT | O_RDWR, 0600);
            if (said.file < 0 || write(said.file, drawing.data(), drawing.size()) != ssize_t(drawing.size()) ||
                chdir(folder.c_str()) != 0)
                fail(4);
            (void)!write(ready[1], &said, sizeof said);
            char end;
            while (read(held[0], &end, 1) < 0 && errno == EINTR) {}
            _exit(0);
        }
        close(ready[1]);
        close(held[0]);
        hold = held[1];
        if (pid < 0 || read(ready[0], &said, sizeof said) != ssize_t(sizeof said)) said = {5, errno, -1};
        close(ready[0]);
        file = said.file;
        static const char* const steps[] = {"", "unshare", "making the mounts private", "mount", "writing the drawing",
                                            "starting the process"};
        if (said.step != 0) refused = std::string(steps[said.step]) + ": " + strerror(said.error);
    }
    ~MountedOverInItsOwnNamespace() {
        if (hold >= 0) close(hold);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

} // namespace

// A file of the folder that is a link into the namespace of another process (through its root, its working
// folder or a descriptor it holds), where that process has a drawing of its own at the folder's path: the
// link is refused as one out of the folder, whether the kernel resolves beneath the folder or every file is
// checked, and the folder's own drawing beside it is drawn.
TEST(DrawingWorkers, ALinkIntoTheMountNamespaceOfAnotherProcessIsRefusedAsOutsideTheFolder) {
    TempFolder root("namespace");
    const std::string folder = root.path + "/chosen";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/square.svg") << Square(0);
    const MountedOverInItsOwnNamespace other(folder, Square(96));
    if (!other.refused.empty()) GTEST_SKIP() << "no mount namespace of its own: " << other.refused;
    const std::string proc = "/proc/" + std::to_string(other.pid);
    // The drawing is there only in the other namespace, and its links reach it.
    ASSERT_FALSE(std::filesystem::exists(folder + "/secret.svg"));
    std::stringstream reached;
    reached << std::ifstream(proc + "/root" + folder + "/secret.svg").rdbuf();
    ASSERT_EQ(reached.str(), Square(96));
    struct Case {
        std::string file, to;
        SvgRefusal why;
    };
    const Case cases[] = {
        {"square.svg", "", {}},
        {"root.svg", proc + "/root" + folder + "/secret.svg", {Cause::OutsideFolder}},
        {"cwd.svg", proc + "/cwd/secret.svg", {Cause::OutsideFolder}},
        {"fd.svg", proc + "/fd/" + std::to_string(other.file), {Cause::OutsideFolder}},
    };
    for (const Case& c : cases)
        if (!c.to.empty()) std::filesystem::create_symlink(c.to, folder + "/" + c.file);
    const FolderFiles files(folder);
    DrawingWorkers workers(PV_DRAWING_WORKER, 1, Unhurried());
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "every file checked" : "resolved beneath the folder by the kernel");
        struct Resolution {
            explicit Resolution(bool checkEveryFile) { FolderFiles::CheckEveryFile(checkEveryFile); }
            ~Resolution() { FolderFiles::CheckEveryFile(false); }
        } resolution(checked);
        std::vector<DrawingWorkers::Result> drawn;
        workers.Run(
            std::size(cases),
            [&](size_t i) {
                DrawingWorkers::Job job;
                job.folder = &files;
                job.file = cases[i].file;
                return job;
            },
            [&](size_t, DrawingWorkers::Result& r) { drawn.push_back(r); });
        ASSERT_EQ(drawn.size(), std::size(cases));
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(cases[i].file + (cases[i].to.empty() ? "" : " -> " + cases[i].to));
            EXPECT_EQ(drawn[i].refusal, cases[i].why);
            EXPECT_EQ(drawn[i].svg.empty(), bool(cases[i].why));
        }
    }
}

TEST(DrawingWorkers, AWorkerProgramThatIsNotThereRaises) {
    DrawingWorkers workers("/nonexistent/DrawingWorker", 1, {});
    EXPECT_THROW(Draw(workers, {Square(0)}), VbError);
    EXPECT_TRUE(NoProcessLeft());
}

// A worker that says at its start that it could not confine itself, or says nothing, and ends before its first
// drawing reaches it: what it said is heard, however late the drawing comes (the send finds it gone); no
// drawing is refused in its place.
TEST(DrawingWorkers, AWorkerThatEndsBeforeItsDrawingComesIsHeardAsItStarted) {
    TempFolder folder("ended at its start");
    const struct {
        std::string script, error;
    } cases[] = {
        {"printf PUNF >&3", "The drawing worker could not confine itself: the kernel did not take its filter of system calls"},
        {"exit 0", "The drawing worker ended while it started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string program = folder.path + "/worker";
        std::ofstream(program) << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        {
            DrawingWorkers workers(program, 1, Unhurried());
            try {
                workers.Run(
                    1,
                    [&](size_t) {
                        // The worker has ended (not yet waited for) before its drawing is sent.
                        for (pid_t p : workers.Processes()) {
                            siginfo_t ended{};
                            waitid(P_PID, id_t(p), &ended, WEXITED | WNOWAIT);
                        }
                        DrawingWorkers::Job job;
                        job.drawing = ToBytes(Square(0));
                        return job;
                    },
                    [](size_t, DrawingWorkers::Result& r) { ADD_FAILURE() << "taken: " << r.refusal.Text(); });
                ADD_FAILURE() << "the run ended";
            } catch (const VbError& e) {
                EXPECT_EQ(e.Description(), c.error);
            }
        }
        EXPECT_TRUE(NoProcessLeft());
    }
}

// A worker that never says it is ready fails the run at its start limit, and is ended.
TEST(DrawingWorkers, AWorkerThatDoesNotStartWithinItsLimitRaises) {
    TempFolder folder("never ready");
    const std::string program = folder.path + "/never ready";
    std::ofstream(program) << "#!/bin/sh\nexec /bin/sleep 600\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    DrawingWorkers::Limits limits;
    limits.start = std::chrono::seconds(1);
    {
        DrawingWorkers workers(program, 1, limits);
        try {
            Draw(workers, {Square(0)});
            ADD_FAILURE() << "the run ended";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Description(), "The drawing worker does not start within 1 s");
        }
    }
    EXPECT_TRUE(NoProcessLeft());
}

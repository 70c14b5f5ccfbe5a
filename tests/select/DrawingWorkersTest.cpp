// The drawing workers on their own: drawings handed to processes of the build's worker program, their
// results taken in order, and a worker that crashes, is killed, passes its deadline, its processor time or its
// memory becoming that drawing's refusal, with no process left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "model/modPixelOps.h"
#include "platform/crypt/CryptService.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "select/DrawingWorkers.h"
#include "tests/support/HostileDrawings.h"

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

// 1,700 points at random, within the crossings the program draws itself: a second or more to draw.
const std::string& SlowDrawing() {
    static const std::string drawing = hostile::RandomEvenOddPath(1700);
    return drawing;
}

// A picture of side x side pixels held in the drawing: 4 bytes a pixel once decoded.
std::string Picture(int side) {
    const auto surface = DrawingSurface::NewImage(side, side);
    const Bytes png = surface->EncodePng();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><image width=\"256\" height=\"256\" "
           "href=\"data:image/png;base64," +
           CryptService::Base64Encode(png) + "\"/></svg>";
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
// workers busy than a start would cost; drawings of a second or more each bring the workers allowed.
TEST(DrawingWorkers, ResultsComeInOrderFromFewWorkersServingManyDrawings) {
    std::vector<std::string> drawings;
    for (int i = 0; i < 40; ++i) drawings.push_back(Square(i * 4));
    DrawingWorkers workers(PV_DRAWING_WORKER, 3, {});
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

    size_t most = 0;
    const Drawn slow = Draw(workers, std::vector<std::string>(6, SlowDrawing()), [&](size_t) {
        most = std::max(most, workers.Processes().size());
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
    DrawingWorkers::Limits deadline, processor, memory, plenty;
    deadline.deadline = std::chrono::milliseconds(300);
    processor.processorSeconds = 0; // the next whole second
    processor.deadline = std::chrono::seconds(60);
    memory.memoryMiB = 6;
    plenty.deadline = std::chrono::seconds(60);
    const Case cases[] = {
        {"passes the deadline", SlowDrawing(), deadline, Kill::None, {Cause::Slow, 1}},
        {"passes its processor time", SlowDrawing(), processor, Kill::None, {Cause::Slow, 0}},
        {"needs more memory: a picture of 4 MiB, decoded and drawn", Picture(1024), memory, Kill::None,
         {Cause::Memory, 6}},
        {"crashes", SlowDrawing(), plenty, Kill::Segfault, {Cause::Undrawable}},
        {"aborts (a panic)", SlowDrawing(), plenty, Kill::Abort, {Cause::Undrawable}},
        {"is killed", SlowDrawing(), plenty, Kill::Kill, {Cause::Undrawable}},
        {"draws within its limits", Picture(256), memory, Kill::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pid_t> pids;
        {
            DrawingWorkers workers(PV_DRAWING_WORKER, 1, c.limits);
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

// A failure of the caller's own, while reading the next drawing or taking a result, reaches it after the
// results before, and the workers that had drawings of the run are ended.
TEST(DrawingWorkers, ACallersFailureEndsTheWorkersStillDrawing) {
    for (const bool inTake : {false, true}) {
        SCOPED_TRACE(inTake ? "taking a result" : "reading a drawing");
        std::vector<size_t> taken;
        std::vector<pid_t> pids;
        {
            DrawingWorkers workers(PV_DRAWING_WORKER, 2, {});
            EXPECT_THROW(workers.Run(
                             6,
                             [&](size_t i) {
                                 if (!inTake && i == 3) Raise(vberr::FileNotFound, "gone");
                                 DrawingWorkers::Job job;
                                 job.drawing = ToBytes(i == 4 ? SlowDrawing() : Square(int(i)));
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

TEST(DrawingWorkers, AWorkerProgramThatIsNotThereRaises) {
    DrawingWorkers workers("/nonexistent/DrawingWorker", 1, {});
    EXPECT_THROW(Draw(workers, {Square(0)}), VbError);
    EXPECT_TRUE(NoProcessLeft());
}

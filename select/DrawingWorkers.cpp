#include "select/DrawingWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"
#include "select/DrawingProtocol.h"

extern char** environ;

namespace pv {

namespace dp = drawingprotocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::milliseconds kWaitSlice{50};
// A worker starts within this (its libraries and fonts loaded), or the run fails: no drawing is to blame.
constexpr std::chrono::seconds kStartLimit{30};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// The newest of the times seen weighs a quarter.
void Follow(double& seen, double now) { seen = seen > 0 ? 0.75 * seen + 0.25 * now : now; }

template <class T>
void Append(Bytes& to, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    to.insert(to.end(), p, p + sizeof value);
}

} // namespace

struct DrawingWorkers::Worker {
    pid_t pid = -1;
    int fd = -1;
    std::optional<size_t> job; // the drawing it has
    // A drawing's time counts from when the worker is ready, not while it starts.
    bool ready = false;
    Clock::time_point started = Clock::now(), given;
    std::chrono::milliseconds allowed{0};
    Clock::time_point deadline = Clock::time_point::max();
    Bytes out; // the request, from `sent` on still to go
    size_t sent = 0;
    Bytes in; // the answer so far

    Worker(const std::string& program, const Limits& limits) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            Raise(vberr::OutOfMemory, std::string("No socket for a drawing worker: ") + std::strerror(errno));
        fd = pair[0];
        int child = pair[1];
        if (child == dp::kSocketDescriptor) { // dup2 onto itself would keep close-on-exec
            child = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
            close(pair[1]);
        }
        const std::string socket = std::to_string(dp::kSocketDescriptor), cpu = std::to_string(limits.processorSeconds),
                          memory = std::to_string(limits.memoryMiB), parent = std::to_string(getpid());
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(socket.c_str()),
                        const_cast<char*>(cpu.c_str()), const_cast<char*>(memory.c_str()),
                        const_cast<char*>(parent.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, child, dp::kSocketDescriptor);
        const int rc = child < 0 ? errno : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (child >= 0) close(child);
        if (rc != 0) {
            close(fd);
            pid = -1;
            Raise(vberr::FileNotFound, "The drawing worker \"" + program + "\" does not start: " + std::strerror(rc));
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~Worker() { End(); }

    // Ends the process and gives how it ended (waitpid's status).
    int End() {
        if (fd >= 0) close(fd);
        fd = -1;
        int status = 0;
        if (pid > 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid = -1;
        return status;
    }

    // Waits for the process that closed its end and gives how it ended.
    int Reap() {
        if (fd >= 0) close(fd);
        fd = -1;
        int status = 0;
        while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }

    void Give(size_t index, const Job& j, std::chrono::milliseconds allowed) {
        dp::RequestHeader header;
        header.flags = (j.fit ? dp::kFit : 0) | (j.designElement ? dp::kDesignElement : 0) | (j.path.empty() ? 0 : dp::kPath);
        header.size = j.path.empty() ? j.drawing.size() : j.path.size();
        out.clear();
        Append(out, header);
        if (j.path.empty()) out.insert(out.end(), j.drawing.begin(), j.drawing.end());
        else out.insert(out.end(), j.path.begin(), j.path.end());
        sent = 0;
        in.clear();
        job = index;
        this->allowed = allowed;
        given = Clock::now();
        deadline = ready ? given + allowed : Clock::time_point::max();
    }

    // Sends what the socket takes; false when the worker is gone.
    bool Send() {
        while (sent < out.size()) {
            const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
            } else if (n < 0 && errno == EINTR) {
            } else {
                return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            }
        }
        return true;
    }

    enum class Read { More, Answer, Gone };
    Read Receive() {
        uint8_t buf[65536];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                in.insert(in.end(), buf, buf + n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (!ready) Raise(vberr::FileNotFound, "The drawing worker ended while it started");
            return Read::Gone;
        }
        if (!ready) {
            uint32_t word = 0;
            if (in.size() < sizeof word) return Read::More;
            std::memcpy(&word, in.data(), sizeof word);
            if (word != dp::kReady) Raise(vberr::FileNotFound, "The drawing worker does not start");
            in.erase(in.begin(), in.begin() + sizeof word);
            ready = true;
            if (job) given = Clock::now(), deadline = given + allowed;
        }
        if (in.size() < sizeof(dp::AnswerHeader)) return Read::More;
        dp::AnswerHeader header;
        std::memcpy(&header, in.data(), sizeof header);
        if (header.magic != dp::kMagic || header.size > dp::kMaxDrawingBytes ||
            header.cause > uint32_t(SvgRefusal::Cause::Unreadable))
            return Read::Gone; // not an answer: ended as a crash
        const size_t whole = sizeof header + header.size;
        if (in.size() < whole) return Read::More;
        return in.size() == whole ? Read::Answer : Read::Gone;
    }

    Result Answer() const {
        dp::AnswerHeader header;
        std::memcpy(&header, in.data(), sizeof header);
        Result r;
        r.refusal = {SvgRefusal::Cause(header.cause), size_t(header.figure)};
        r.zoom = header.zoom;
        r.offsetX = header.offsetX;
        r.offsetY = header.offsetY;
        r.svg.assign(in.begin() + long(sizeof header), in.end());
        return r;
    }
};

std::string DrawingWorkers::ProgramWorker() { return FileSystem::ProgramFolder() + "/Bin/DrawingWorker"; }

DrawingWorkers::DrawingWorkers(std::string program, unsigned workers, Limits limits)
    : program_(std::move(program)), most_(std::max(1u, workers)), limits_(limits) {}

DrawingWorkers::~DrawingWorkers() = default;

std::vector<pid_t> DrawingWorkers::Processes() const {
    std::vector<pid_t> pids;
    for (const auto& w : workers_) pids.push_back(w->pid);
    return pids;
}

struct DrawingWorkers::Slot {
    std::optional<Result> result;
    std::exception_ptr error;
};

DrawingWorkers::Result DrawingWorkers::Ended(int status, bool atDeadline) const {
    using Cause = SvgRefusal::Cause;
    Result r;
    if (atDeadline)
        r.refusal = {Cause::Slow, size_t(std::ceil(std::chrono::duration<double>(limits_.deadline).count()))};
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        r.refusal = {Cause::Slow, limits_.processorSeconds};
    else if (WIFEXITED(status) && WEXITSTATUS(status) == dp::kExitMemory)
        r.refusal = {Cause::Memory, limits_.memoryMiB};
    else
        r.refusal = {Cause::Undrawable};
    return r;
}

size_t DrawingWorkers::WorkersWanted(size_t waiting) const {
    if (workers_.empty()) return 1;
    // The starts under way first; then what the starts and drawings seen tell.
    const Clock::time_point now = Clock::now();
    double draw = drawSeconds_;
    for (const auto& w : workers_) {
        if (!w->ready) return workers_.size();
        if (w->job) draw = std::max(draw, Seconds(now - w->given)); // it takes at least this long
    }
    if (!(draw > 0) || !(startSeconds_ > 0)) return workers_.size();
    // As many as draw the waiting drawings in about the time a start takes.
    const double wanted = std::ceil(double(waiting) * draw / startSeconds_);
    return std::clamp<size_t>(size_t(std::min(wanted, double(most_))), workers_.size(), most_);
}

void DrawingWorkers::GiveNext(std::vector<Slot>& slots, size_t& next, size_t& stop,
                              const std::function<Job(size_t)>& job) {
    const size_t wanted = WorkersWanted(stop - next);
    while (next < stop) {
        Worker* free = nullptr;
        for (auto& w : workers_)
            if (!w->job) free = w.get();
        if (!free && workers_.size() < wanted) {
            workers_.push_back(std::make_unique<Worker>(program_, limits_));
            free = workers_.back().get();
        }
        if (!free) return;
        const size_t i = next++;
        try {
            free->Give(i, job(i), limits_.deadline);
        } catch (...) {
            slots[i].error = std::current_exception();
            stop = i;
            return;
        }
        if (!free->Send()) {
            slots[i].result = Ended(free->Reap(), false);
            free->job.reset();
            std::erase_if(workers_, [&](const std::unique_ptr<Worker>& w) { return w.get() == free; });
        }
    }
}

void DrawingWorkers::Wait(std::vector<Slot>& slots, Clock::time_point wake) {
    std::vector<pollfd> polled;
    for (auto& w : workers_) {
        polled.push_back({w->fd, short(POLLIN | (w->job && w->sent < w->out.size() ? POLLOUT : 0)), 0});
        if (w->job) wake = std::min(wake, w->deadline);
        if (!w->ready) wake = std::min(wake, w->started + kStartLimit);
    }
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
    if (poll(polled.data(), nfds_t(polled.size()), int(std::clamp<long long>(timeout + 1, 0, kWaitSlice.count()))) < 0 &&
        errno != EINTR)
        Raise(vberr::OutOfMemory, std::string("Waiting for the drawing workers: ") + std::strerror(errno));

    const Clock::time_point now = Clock::now();
    std::vector<Worker*> gone;
    for (size_t k = 0; k < polled.size(); ++k) {
        Worker& w = *workers_[k];
        const short events = polled[k].revents;
        if (!w.ready && now - w.started > kStartLimit)
            Raise(vberr::FileNotFound,
                  "The drawing worker does not start within " + std::to_string(kStartLimit.count()) + " s");
        const bool wasReady = w.ready;
        if (!w.job) {
            // An idle worker says only that it is ready, or that it ended.
            if (events && (w.ready || w.Receive() != Worker::Read::More || !w.in.empty())) gone.push_back(&w);
            if (w.ready && !wasReady) Follow(startSeconds_, Seconds(now - w.started));
            continue;
        }
        bool over = (events & POLLOUT) && !w.Send();
        if (!over && (events & (POLLIN | POLLHUP | POLLERR))) {
            const Worker::Read read = w.Receive();
            if (w.ready && !wasReady) Follow(startSeconds_, Seconds(now - w.started));
            if (read == Worker::Read::Answer) {
                Follow(drawSeconds_, Seconds(now - w.given));
                slots[*w.job].result = w.Answer();
                w.job.reset();
                continue;
            }
            over = read == Worker::Read::Gone;
        }
        if (over || now >= w.deadline) {
            slots[*w.job].result = over ? Ended(w.Reap(), false) : (w.End(), Ended(0, true));
            w.job.reset();
            gone.push_back(&w);
        }
    }
    std::erase_if(workers_, [&](const std::unique_ptr<Worker>& w) {
        return std::find(gone.begin(), gone.end(), w.get()) != gone.end();
    });
}

void DrawingWorkers::Run(size_t count, const std::function<Job(size_t)>& job,
                         const std::function<void(size_t, Result&)>& take, const std::function<void()>& whileWaiting) {
    std::vector<Slot> slots(count);
    // However the run ends, no worker keeps a drawing of it.
    struct EndBusy {
        std::vector<std::unique_ptr<Worker>>& workers;
        ~EndBusy() {
            std::erase_if(workers, [](const std::unique_ptr<Worker>& w) { return w->job.has_value(); });
        }
    } endBusy{workers_};

    size_t next = 0, taken = 0, stop = count;
    Clock::time_point waited = Clock::now();
    while (taken < count) {
        GiveNext(slots, next, stop, job);
        Wait(slots, waited + kWaitSlice);
        // The workers that answered draw on while their answers are taken.
        GiveNext(slots, next, stop, job);
        for (; taken < count && (slots[taken].result || slots[taken].error); ++taken) {
            if (slots[taken].error) std::rethrow_exception(slots[taken].error);
            take(taken, *slots[taken].result);
            slots[taken].result.reset();
        }
        if (Clock::now() - waited >= kWaitSlice) {
            if (whileWaiting) whileWaiting();
            waited = Clock::now();
        }
    }
}

} // namespace pv

#include "select/DrawingWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"
#include "platform/io/FolderFiles.h"
#include "select/DrawingProtocol.h"
#include "select/NormalisedDrawing.h"


namespace pv {

namespace dp = drawingprotocol;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::milliseconds kWaitSlice{50};
// The causes after it are the program's own: files it did not hand over.
constexpr SvgRefusal::Cause kLastWorkerCause = SvgRefusal::Cause::Unreadable;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// The newest of the times seen weighs a quarter.
void Follow(double& seen, double now) { seen = seen > 0 ? 0.75 * seen + 0.25 * now : now; }

template <class T>
void Append(Bytes& to, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    to.insert(to.end(), p, p + sizeof value);
}

// Why a file of the folder was not handed to a worker.
SvgRefusal RefusalOf(FolderFiles::Refused refused) {
    switch (refused) {
    case FolderFiles::Refused::Outside: return {SvgRefusal::Cause::OutsideFolder};
    case FolderFiles::Refused::NoFile: return {SvgRefusal::Cause::NoFile};
    case FolderFiles::Refused::None:
    case FolderFiles::Refused::Unreadable: break;
    }
    return {SvgRefusal::Cause::Unreadable};
}

// Whether the user was told of workers whose files were unbounded, in this run of the program.
std::atomic<bool> g_filesUnboundedTold{false};

} // namespace

struct DrawingWorkers::Worker {
    pid_t pid = -1;
    int fd = -1;
    std::optional<size_t> job; // the drawing it has
    // A drawing's time counts from when the worker is ready, not while it starts.
    bool ready = false;
    // It said that the kernel offers no bounds on the files it opens.
    bool filesUnbounded = false;
    // The drawing's file, handed over with the request's first bytes.
    int file = -1;
    Clock::time_point started = Clock::now(), given;
    std::chrono::milliseconds allowed{0};
    Clock::time_point deadline = Clock::time_point::max();
    Bytes out; // the request, from `sent` on still to go
    size_t sent = 0;
    Bytes in; // the answer so far
    std::optional<dp::AnswerHeader> header; // the answer's, once it has come and been checked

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
                          life = std::to_string(limits.workerProcessorSeconds),
                          memory = std::to_string(limits.memoryMiB), parent = std::to_string(getpid());
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(socket.c_str()),
                        const_cast<char*>(cpu.c_str()),     const_cast<char*>(life.c_str()),
                        const_cast<char*>(memory.c_str()),  const_cast<char*>(parent.c_str()),
                        nullptr};
        // Nothing of the program's environment reaches a drawing.
        char* environment[] = {nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, child, dp::kSocketDescriptor);
        // A session of its own: no terminal of the user's to reach, and a process group that ends with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const int rc = child < 0 ? errno : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environment);
        posix_spawnattr_destroy(&attributes);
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

    // Ends the process and whatever it started, whatever they do, and gives how it ended (waitpid's status):
    // that of its own end when it had ended already.
    int End() {
        if (fd >= 0) close(fd);
        fd = -1;
        if (file >= 0) close(file);
        file = -1;
        int status = 0;
        if (pid > 0) {
            // Its process group stays while it is not waited for, even when it ended.
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid = -1;
        return status;
    }

    // `drawingFile`: the job's file opened (taken over), or -1 when the job holds the drawing.
    void Give(size_t index, const Job& j, int drawingFile, std::chrono::milliseconds allowed) {
        dp::RequestHeader request;
        request.flags = (j.fit ? dp::kFit : 0) | (j.designElement ? dp::kDesignElement : 0) |
                        (drawingFile >= 0 ? dp::kFile : 0);
        request.size = drawingFile >= 0 ? 0 : j.drawing.size();
        out.clear();
        Append(out, request);
        if (drawingFile < 0) out.insert(out.end(), j.drawing.begin(), j.drawing.end());
        file = drawingFile;
        sent = 0;
        in.clear();
        header.reset();
        job = index;
        this->allowed = allowed;
        given = Clock::now();
        deadline = ready ? given + allowed : Clock::time_point::max();
    }

    // Sends what the socket takes, the drawing's file with the first bytes; false when the worker is gone. One
    // gone before it said that it is ready is heard first: what it said at its start is raised (it could not
    // confine itself, or ended while it started), not blamed on the drawing.
    bool Send() {
        if (SendSome()) return true;
        if (!ready) Receive();
        return false;
    }
    bool SendSome() {
        while (sent < out.size()) {
            iovec part{out.data() + sent, out.size() - sent};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            if (file >= 0) {
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                cmsghdr* c = CMSG_FIRSTHDR(&message);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(sizeof(int));
                std::memcpy(CMSG_DATA(c), &file, sizeof file);
            }
            const ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                if (file >= 0) close(file); // the worker has it now
                file = -1;
            } else if (n < 0 && errno == EINTR) {
            } else {
                return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            }
        }
        return true;
    }

    // More: the answer is still to come. Answer: it is whole and nothing follows it. Refused: the worker
    // ended, or sent what is no answer (to be ended as a crash).
    enum class Read { More, Answer, Refused };
    // Reads what has come, never beyond the message under way: the ready word, an answer's header, and once
    // the header is checked, the drawing it announces. An idle worker's messages end with its ready word.
    Read Receive() {
        uint8_t buf[65536];
        for (;;) {
            if (ready && !job) return Read::More;
            const size_t expected = !ready   ? sizeof dp::kReady
                                    : header ? sizeof(dp::AnswerHeader) + header->size
                                             : sizeof(dp::AnswerHeader);
            if (in.size() < expected) {
                const ssize_t n = recv(fd, buf, std::min(expected - in.size(), sizeof buf), 0);
                if (n > 0) {
                    in.insert(in.end(), buf, buf + n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::More;
                if (!ready) Raise(vberr::FileNotFound, "The drawing worker ended while it started");
                return Read::Refused;
            }
            if (!ready) {
                uint32_t word = 0;
                std::memcpy(&word, in.data(), sizeof word);
                if (word == dp::kUnconfined) throw Unconfined();
                if (word != dp::kReady && word != dp::kReadyUnbounded)
                    Raise(vberr::FileNotFound, "The drawing worker does not start");
                filesUnbounded = word == dp::kReadyUnbounded;
                in.clear();
                ready = true;
                if (job) given = Clock::now(), deadline = given + allowed;
            } else if (!header) {
                dp::AnswerHeader h;
                std::memcpy(&h, in.data(), sizeof h);
                if (!Acceptable(h)) return Read::Refused;
                header = h;
            } else {
                uint8_t more;
                return recv(fd, &more, 1, MSG_PEEK | MSG_DONTWAIT) > 0 ? Read::Refused : Read::Answer;
            }
        }
    }

    // An answer the worker could have given: a known cause, a drawing within the bound that no refusal
    // carries, and numbers a normalised drawing or a bound can have.
    static bool Acceptable(const dp::AnswerHeader& h) {
        const auto within = [](double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; };
        if (h.magic != dp::kMagic || h.cause > uint32_t(kLastWorkerCause) || (h.flags & ~dp::kLast) != 0)
            return false;
        if (h.cause != uint32_t(SvgRefusal::Cause::None)) return h.size == 0 && h.figure <= dp::kMaxFigure;
        return h.size > 0 && h.size <= dp::kMaxDrawingBytes && h.figure == 0 &&
               within(h.zoom, dp::kMinZoom, dp::kMaxZoom) && within(h.offsetX, -dp::kMaxOffset, dp::kMaxOffset) &&
               within(h.offsetY, -dp::kMaxOffset, dp::kMaxOffset);
    }

    // Why a drawing handed back is not taken: not of the form the normaliser writes, or beyond the bounds of
    // what the program draws (the worker leaves measuring what it wrote to the program).
    static SvgRefusal Refusal(const Bytes& svg) {
        if (!InNormalisedForm(svg)) return {SvgRefusal::Cause::Undrawable};
        return SvgRenderer::Refusal(svg, dp::kMaxDrawingBytes);
    }

    Result Answer() const {
        Result r;
        r.refusal = {SvgRefusal::Cause(header->cause), size_t(header->figure)};
        if (!r.refusal) {
            r.zoom = header->zoom;
            r.offsetX = header->offsetX;
            r.offsetY = header->offsetY;
        }
        r.svg.assign(in.begin() + long(sizeof(dp::AnswerHeader)), in.end());
        return r;
    }
    bool Last() const { return header && (header->flags & dp::kLast); }
};

DrawingWorkers::Unconfined::Unconfined()
    : VbError(vberr::InvalidCall, "The drawing worker could not confine itself: the kernel did not take its filter "
                                  "of system calls") {}

std::string DrawingWorkers::ProgramWorker() { return FileSystem::ProgramFolder() + "/Bin/DrawingWorker"; }

DrawingWorkers::DrawingWorkers(std::string program, unsigned workers, Limits limits)
    : program_(std::move(program)), most_(std::max(1u, workers)), limits_(limits) {}

DrawingWorkers::~DrawingWorkers() = default;

bool DrawingWorkers::FilesUnboundedToBeTold() const {
    return filesUnbounded_ && !g_filesUnboundedTold.exchange(true);
}

void DrawingWorkers::FilesUnboundedTold(bool told) { g_filesUnboundedTold = told; }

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
            const Job j = job(i);
            const FolderFiles::Opened file = j.folder ? j.folder->Open(j.file) : FolderFiles::Opened{};
            if (file.refused != FolderFiles::Refused::None) {
                slots[i].result.emplace().refusal = RefusalOf(file.refused);
                continue;
            }
            free->Give(i, j, file.fd, limits_.deadline);
        } catch (...) {
            slots[i].error = std::current_exception();
            stop = i;
            return;
        }
        if (!free->Send()) {
            slots[i].result = Ended(free->End(), false);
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
        if (!w->ready) wake = std::min(wake, w->started + limits_.start);
    }
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
    if (poll(polled.data(), nfds_t(polled.size()), int(std::clamp<long long>(timeout + 1, 0, kWaitSlice.count()))) < 0 &&
        errno != EINTR)
        Raise(vberr::OutOfMemory, std::string("Waiting for the drawing workers: ") + std::strerror(errno));

    const Clock::time_point now = Clock::now();
    std::vector<Worker*> gone;
    // A worker that said now that it is ready: its start is seen, and whether its files are bounded.
    const auto seenReady = [&](const Worker& w, bool wasReady) {
        if (!w.ready || wasReady) return;
        Follow(startSeconds_, Seconds(now - w.started));
        filesUnbounded_ = filesUnbounded_ || w.filesUnbounded;
    };
    for (size_t k = 0; k < polled.size(); ++k) {
        Worker& w = *workers_[k];
        const short events = polled[k].revents;
        if (!w.ready && now - w.started > limits_.start) {
            const auto ms = limits_.start.count();
            Raise(vberr::FileNotFound, "The drawing worker does not start within " +
                                           (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s"));
        }
        const bool wasReady = w.ready;
        if (!w.job) {
            // An idle worker says only that it is ready, or that it ended.
            if (events && (w.ready || w.Receive() != Worker::Read::More || !w.in.empty())) gone.push_back(&w);
            seenReady(w, wasReady);
            continue;
        }
        bool over = (events & POLLOUT) && !w.Send();
        if (!over && (events & (POLLIN | POLLHUP | POLLERR))) {
            const Worker::Read read = w.Receive();
            seenReady(w, wasReady);
            if (read == Worker::Read::Answer) {
                Follow(drawSeconds_, Seconds(now - w.given));
                Result answer = w.Answer();
                const SvgRefusal refused = answer.refusal ? SvgRefusal{} : Worker::Refusal(answer.svg);
                if (!refused) {
                    slots[*w.job].result = std::move(answer);
                    w.job.reset();
                    if (w.Last()) gone.push_back(&w);
                    continue;
                }
                // Refused as a crash is, with the bound it passes where it has one.
                w.End();
                slots[*w.job].result = Result{refused};
                w.job.reset();
                gone.push_back(&w);
                continue;
            }
            over = read == Worker::Read::Refused;
        }
        if (over || now >= w.deadline) {
            const int status = w.End();
            slots[*w.job].result = Ended(status, !over);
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

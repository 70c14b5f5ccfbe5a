#pragma once
// Drawings from outside are read, drawn and normalised in worker processes of our own (Bin/DrawingWorker),
// never in the program's process: a drawing that crashes the SVG library, holds it or takes all memory
// ends or stops only its worker and becomes that drawing's refusal. What a worker hands back is taken only in
// the form the normaliser writes and within the bounds of every drawing the program reads: a drawing that
// turned its worker gets nothing else past it. Several workers run at once, each
// serving many drawings; they are started as the drawings waiting need them (further workers only once a
// start and a drawing have been seen: as many as draw the waiting drawings in about the time a start
// takes) and ended with this object. A worker opens no file of the user's: the file of a drawing is opened
// by the program, only beneath the folder being read, and handed to it.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

class FolderFiles;

class DrawingWorkers {
public:
    // What Run raises when a worker could not confine itself before its first drawing (the kernel did not
    // take its filter of system calls): it draws nothing. TextKey names the message in the user's language.
    class Unconfined : public VbError {
    public:
        Unconfined();
        static constexpr const char* TextKey = "WorkerUnconfined";
    };

    struct Limits {
        // Wall-clock time per drawing: a worker still drawing then is ended.
        std::chrono::milliseconds deadline{std::chrono::seconds(10)};
        // Processor time per drawing, in whole seconds, and the address space a drawing may take beyond
        // what its worker holds once started.
        unsigned processorSeconds = 10;
        size_t memoryMiB = 512;
        // Processor time a worker may take in all beyond its start (at least one drawing's), a limit its
        // drawings cannot lift: a worker that could not give the next drawing its whole processor time ends
        // after its answer, and another takes its place.
        unsigned workerProcessorSeconds = 60;
        // Wall-clock time a worker has to start (its libraries and fonts loaded), or the run fails: no
        // drawing is to blame.
        std::chrono::milliseconds start{std::chrono::seconds(30)};
    };
    // The worker program in the Bin/ folder beside the running program.
    static std::string ProgramWorker();
    // `workers`: how many may run at once (at least 1).
    DrawingWorkers(std::string program, unsigned workers, Limits limits);
    ~DrawingWorkers();
    DrawingWorkers(const DrawingWorkers&) = delete;
    DrawingWorkers& operator=(const DrawingWorkers&) = delete;

    struct Job {
        Bytes drawing;
        // When set: the drawing is the file of that name in the folder, opened here only where it lies beneath
        // the folder and read by the worker. A file that does not open is refused as unreadable, a link out of
        // the folder and what is no ordinary file as such, unread.
        const FolderFiles* folder = nullptr;
        std::string file;
        bool fit = false;
        bool designElement = false;
    };
    struct Result {
        SvgRefusal refusal; // none: the normalised drawing
        Bytes svg;
        double zoom = 100, offsetX = 0, offsetY = 0;
    };
    // Normalises `count` drawings: job(i) is asked for when a worker is free to draw it, and take(i, result)
    // is called for i = 0, 1, 2, ... as soon as each result is there; both on the calling thread, which
    // otherwise waits and calls whileWaiting (when given) at least every 50 ms. What job(i) or take(i, ...)
    // raises reaches the caller after take ran for every drawing before i and for none after it; the
    // workers still drawing are ended then. A worker that cannot be started raises (Unconfined when it could
    // not confine itself).
    void Run(size_t count, const std::function<Job(size_t)>& job, const std::function<void(size_t, Result&)>& take,
             const std::function<void()>& whileWaiting = nullptr);

    // The worker processes running now.
    std::vector<pid_t> Processes() const;
    const Limits& GetLimits() const { return limits_; }
    // A worker of these draws where the kernel offers no bounds on the files it opens (Landlock): its filter
    // of system calls alone confines it, which lets a drawing that turned it read the user's files.
    bool FilesUnbounded() const { return filesUnbounded_; }
    // True the first time in the program's run that it is asked of workers whose files were unbounded:
    // the user is told once.
    bool FilesUnboundedToBeTold() const;
    // As if the user had been told so in this run already (or not): for tests, which share one process.
    static void FilesUnboundedTold(bool told);
    // The text key of what the user is told then.
    static constexpr const char* FilesUnboundedTextKey = "WorkerFilesUnbounded";

    struct Worker;

private:
    struct Slot;
    // The result of a drawing whose worker ended while it drew it (ended by the deadline, or on its own).
    Result Ended(int status, bool atDeadline) const;
    // Hands the next drawings (up to `stop`) to free workers, starting workers up to the number allowed.
    void GiveNext(std::vector<Slot>& slots, size_t& next, size_t& stop, const std::function<Job(size_t)>& job);
    // How many workers pay for their start with that many drawings waiting.
    size_t WorkersWanted(size_t waiting) const;
    // Waits until `wake` at most for answers, room to send, ends and deadlines, and notes what came.
    void Wait(std::vector<Slot>& slots, std::chrono::steady_clock::time_point wake);

    std::string program_;
    unsigned most_;
    Limits limits_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // Seconds a worker takes to start and a drawing to be drawn, as seen lately (0: not seen yet).
    double startSeconds_ = 0, drawSeconds_ = 0;
    bool filesUnbounded_ = false;
};

} // namespace pv

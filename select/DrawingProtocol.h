#pragma once
// The messages between the program and its drawing workers (Bin/DrawingWorker) over a stream socket: a
// request holds one drawing from outside, its answer the normalised drawing or why it is refused. Both ends
// are of one build, so the headers go as the machine holds them. The program trusts no answer: a drawing
// may have turned its worker, so every header is checked before what it announces is read.
#include <cstddef>
#include <cstdint>

namespace pv::drawingprotocol {

inline constexpr uint32_t kMagic = 0x57445650;
// What a worker sends once, when it is ready to draw; or instead, when it is ready but the kernel offers no
// bounds on the files it opens (Landlock), so that its filter of system calls alone confines it; or instead,
// when it could not confine itself (the kernel did not take its filter), before it ends without drawing.
inline constexpr uint32_t kReady = 0x59445250;
inline constexpr uint32_t kReadyUnbounded = 0x42445250;
inline constexpr uint32_t kUnconfined = 0x464E5550;
// The largest drawing a request or an answer carries.
inline constexpr size_t kMaxDrawingBytes = 16u << 20;

// Request flags.
inline constexpr uint32_t kFit = 1;
inline constexpr uint32_t kDesignElement = 2;
// The drawing is in a file, whose descriptor (opened by the program for reading) comes with the header
// (SCM_RIGHTS): the worker reads it, and opens no file of the user's itself. No bytes follow.
inline constexpr uint32_t kFile = 4;

struct RequestHeader {
    uint32_t magic = kMagic;
    uint32_t flags = 0;
    uint64_t size = 0; // the drawing's bytes follow
};

// Answer flags.
// The worker's last answer: it ends after it (its processor time is spent, or a drawing left its memory
// untrusted).
inline constexpr uint32_t kLast = 1;

struct AnswerHeader {
    uint32_t magic = kMagic;
    uint32_t cause = 0; // SvgRefusal::Cause; 0: the normalised drawing follows
    uint64_t figure = 0;
    double zoom = 100, offsetX = 0, offsetY = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    uint32_t unused = 0;
};

// What a normalised drawing's numbers can be: it is measured on 256 pixels, so its zoom is 100 / (1 to 256)
// per cent and its offsets less than half the square, in per cent. No bound of a drawing has a larger figure
// than kMaxFigure.
inline constexpr double kMinZoom = 100.0 / 256, kMaxZoom = 100, kMaxOffset = 50;
inline constexpr uint64_t kMaxFigure = 1'000'000'000;

// How a worker ends while it draws, when it can tell: a crash (a panic of the SVG library among them), or
// memory it could not have.
inline constexpr int kExitCrashed = 70;
inline constexpr int kExitMemory = 71;

// The worker's arguments after its path: the socket's descriptor, the processor seconds a drawing may take
// and those the worker may take in all beyond its start, the MiB of address space a drawing may take, and the
// program's process id (the worker ends with it). It runs in a session and process group of its own, which
// end with it.
inline constexpr int kSocketDescriptor = 3;

} // namespace pv::drawingprotocol

// The platform's compression: the zlib form (scripts and stored data) and the zstd form, faster at both
// ends, that the wire uses. DecompressBytes reads either; they differ in their first four bytes.
#include "platform/crypt/CryptService.h"

#include <libdeflate.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/VbError.h"

namespace pv {

Bytes CryptService::CompressBytes(std::span<const uint8_t> data, int level) {
    if (level < -1 || level > 9) Raise(vberr::InvalidCall, "Compression level must be -1 to 9");
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK) Raise(vberr::OutOfMemory, "The compressor could not be initialised");
    Bytes out;
    out.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(data.size(), ULONG_MAX))) + 16);
    size_t inDone = 0;
    int rc;
    do {
        if (zs.total_out >= out.size()) out.resize(out.size() * 2);
        size_t inLeft = data.size() - inDone;
        zs.next_in = const_cast<Bytef*>(data.data() + inDone);
        zs.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - zs.total_out, UINT_MAX));
        uInt before = zs.avail_in;
        bool last = inLeft == zs.avail_in;
        rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        inDone += before - zs.avail_in;
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            Raise(vberr::InvalidCall, "Compression failed");
        }
    } while (rc != Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

namespace {

// Helper threads kept for the process's life, so that a call in pieces does not start threads each time
// (under load a new thread can wait long for its first turn).
class PieceHelpers {
  public:
    static PieceHelpers& Get() {
        static auto* helpers = new PieceHelpers; // never destroyed: its threads wait until the process ends
        return *helpers;
    }

    // Runs work() here and on up to `helpers` helper threads at once; returns when every run that
    // started has ended. A run not started by the time this caller's own run ends never starts.
    void RunAlongside(const std::function<void()>& work, unsigned helpers) {
        Batch batch{&work, 0, 0};
        {
            std::lock_guard lock(mutex_);
            try {
                while (threads_ < helpers) {
                    std::thread([this] { Serve(); }).detach();
                    ++threads_;
                }
            } catch (const std::system_error&) {
                // fewer helpers then
            }
            batch.notStarted = std::min(helpers, threads_);
            if (batch.notStarted) queue_.push_back(&batch);
        }
        wake_.notify_all();
        work();
        std::unique_lock lock(mutex_);
        if (batch.notStarted) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), &batch));
            batch.notStarted = 0;
        }
        done_.wait(lock, [&] { return batch.running == 0; });
    }

  private:
    struct Batch {
        const std::function<void()>* work;
        unsigned notStarted, running;
    };

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            Batch* b = queue_.front();
            if (--b->notStarted == 0) queue_.pop_front();
            ++b->running;
            lock.unlock();
            (*b->work)();
            lock.lock();
            if (--b->running == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Batch*> queue_;
    unsigned threads_ = 0;
};

// each(0) .. each(count - 1) here and on up to threads - 1 helpers (fewer than the machine's cores); the
// first failure is raised once every run has ended, and no piece starts after it.
void ForEachPiece(size_t count, unsigned threads, const std::function<void(size_t)>& each) {
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t i; !failed && (i = next++) < count;) {
            try {
                each(i);
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    PieceHelpers::Get().RunAlongside(
        work, static_cast<unsigned>(std::min<size_t>(std::clamp(threads, 1u, cores), count) - 1));
    if (failure) std::rethrow_exception(failure);
}

constexpr uint8_t ZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr int ZstdLevel = 1;
// Frame sizes are taken on trust up to this many times the input; beyond, a measuring pass runs first,
// so that memory follows what really comes out.
constexpr size_t TrustedRatio = 8;
constexpr size_t TrustedFloor = size_t(64) << 10;
// The largest window a frame may ask for. The measuring pass holds it while it runs, memory its caller
// does not count, and frames that ask for more are refused; the fast form's frames are single pieces
// that need no more than their size.
constexpr int MaxWindowLog = 20;
static_assert(CryptService::PieceBytes <= size_t(1) << MaxWindowLog);

bool IsZstd(std::span<const uint8_t> data) {
    return data.size() >= sizeof ZstdMagic && std::memcmp(data.data(), ZstdMagic, sizeof ZstdMagic) == 0;
}

[[noreturn]] void RaiseZstd(size_t code) {
    if (ZSTD_getErrorCode(code) == ZSTD_error_srcSize_wrong)
        Raise(vberr::InvalidCall, "The compressed data is truncated");
    Raise(vberr::InvalidCall, std::string("The compressed data is corrupt: ") + ZSTD_getErrorName(code));
}

[[noreturn]] void RaiseLimit(size_t maxSize) {
    Raise(vberr::OutOfMemory,
          "The decompressed data exceeds the limit of " + std::to_string(maxSize) + " bytes");
}

ZSTD_CCtx& ThreadZstdCompressor() {
    struct Free {
        void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
    };
    thread_local std::unique_ptr<ZSTD_CCtx, Free> c = [] {
        std::unique_ptr<ZSTD_CCtx, Free> made(ZSTD_createCCtx());
        if (made && (ZSTD_isError(ZSTD_CCtx_setParameter(made.get(), ZSTD_c_compressionLevel, ZstdLevel)) ||
                     ZSTD_isError(ZSTD_CCtx_setParameter(made.get(), ZSTD_c_checksumFlag, 1))))
            made.reset();
        return made;
    }();
    if (!c) Raise(vberr::OutOfMemory, "The compressor could not be initialised");
    return *c;
}

struct FreeDecompressor {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
using Decompressor = std::unique_ptr<ZSTD_DCtx, FreeDecompressor>;

Decompressor NewDecompressor() {
    Decompressor made(ZSTD_createDCtx());
    if (made && ZSTD_isError(ZSTD_DCtx_setParameter(made.get(), ZSTD_d_windowLogMax, MaxWindowLog))) made.reset();
    if (!made) Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    return made;
}

// For decompressing whole frames in one go, which needs no window of its own: each use starts a new
// session.
ZSTD_DCtx& ThreadZstdDecompressor() {
    thread_local Decompressor d = NewDecompressor();
    if (ZSTD_isError(ZSTD_DCtx_reset(d.get(), ZSTD_reset_session_only)))
        Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    return *d;
}

// `src` (whole frames) into out[0..size), which it must fill exactly.
void DecompressFramesInto(uint8_t* out, size_t size, std::span<const uint8_t> src) {
    uint8_t none = 0;
    const size_t got =
        ZSTD_decompressDCtx(&ThreadZstdDecompressor(), size ? out : &none, size, src.data(), src.size());
    if (ZSTD_isError(got)) RaiseZstd(got);
    if (got != size) Raise(vberr::InvalidCall, "The compressed data is corrupt");
}

// One frame with its content size and checksum.
Bytes ZstdFrame(std::span<const uint8_t> data) {
    Bytes out(ZSTD_compressBound(data.size()));
    const size_t n =
        ZSTD_compress2(&ThreadZstdCompressor(), out.data(), out.size(), data.data(), data.size());
    if (ZSTD_isError(n))
        Raise(vberr::InvalidCall, std::string("Compression failed: ") + ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

// What the frames put together decompress to, by decompressing them; raises at the limit. The stream's
// window is held only while it runs.
size_t MeasureZstd(std::span<const uint8_t> data, size_t maxSize) {
    Decompressor d = NewDecompressor();
    std::vector<uint8_t> window(ZSTD_DStreamOutSize());
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    size_t produced = 0;
    for (;;) {
        ZSTD_outBuffer out{window.data(), window.size(), 0};
        const size_t rc = ZSTD_decompressStream(d.get(), &out, &in);
        if (ZSTD_isError(rc)) RaiseZstd(rc);
        if (out.pos > maxSize - produced) RaiseLimit(maxSize);
        produced += out.pos;
        if (rc == 0 && in.pos == in.size) return produced; // the last frame ended with the input
        if (in.pos == in.size && out.pos < out.size)
            Raise(vberr::InvalidCall, "The compressed data is truncated");
    }
}

Bytes DecompressZstd(std::span<const uint8_t> data, size_t maxSize,
                     const CryptService::AllocationCheck& beforeAllocating) {
    struct Frame {
        size_t at, bytes, size, out;
    };
    std::vector<Frame> frames;
    size_t stated = 0;
    bool allStated = true;
    // The frames are listed for decompressing them side by side; a body of many tiny or empty frames
    // (millions from a few megabytes) would make the list larger than the output: it is read in one go.
    constexpr size_t MaxListedFrames = 4096;
    for (size_t at = 0; at < data.size();) {
        const size_t n = ZSTD_findFrameCompressedSize(data.data() + at, data.size() - at);
        if (ZSTD_isError(n)) RaiseZstd(n);
        const unsigned long long size = ZSTD_getFrameContentSize(data.data() + at, n);
        if (size == ZSTD_CONTENTSIZE_ERROR) Raise(vberr::InvalidCall, "The compressed data is corrupt");
        if (size == ZSTD_CONTENTSIZE_UNKNOWN)
            allStated = false;
        else if (size > maxSize - stated)
            RaiseLimit(maxSize);
        else {
            if (frames.size() <= MaxListedFrames) frames.push_back({at, n, static_cast<size_t>(size), stated});
            stated += static_cast<size_t>(size);
        }
        at += n;
    }
    const size_t trusted =
        data.size() < SIZE_MAX / TrustedRatio ? std::max(TrustedFloor, data.size() * TrustedRatio) : SIZE_MAX;
    if (allStated && stated <= trusted) {
        if (beforeAllocating) beforeAllocating(stated);
        Bytes out(stated);
        if (frames.size() > MaxListedFrames) {
            DecompressFramesInto(out.data(), stated, data);
            return out;
        }
        // Each frame into its own place, side by side.
        ForEachPiece(frames.size(), CryptService::FastThreads, [&](size_t i) {
            const Frame& f = frames[i];
            DecompressFramesInto(out.data() + f.out, f.size, data.subspan(f.at, f.bytes));
        });
        return out;
    }
    const size_t total = MeasureZstd(data, maxSize);
    if (beforeAllocating) beforeAllocating(total);
    Bytes out(total);
    DecompressFramesInto(out.data(), total, data);
    return out;
}

} // namespace

Bytes CryptService::CompressBytesFast(std::span<const uint8_t> data, unsigned threads) {
    const size_t count = std::max<size_t>(1, (data.size() + PieceBytes - 1) / PieceBytes);
    if (count == 1) return ZstdFrame(data);
    std::vector<Bytes> pieces(count);
    ForEachPiece(count, threads, [&](size_t i) {
        pieces[i] =
            ZstdFrame(data.subspan(i * PieceBytes, std::min(PieceBytes, data.size() - i * PieceBytes)));
    });
    size_t total = 0;
    for (const auto& p : pieces)
        total += p.size();
    Bytes out;
    out.reserve(total);
    for (const auto& p : pieces)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

namespace {

// One pass of zlib over the whole input. Output goes to `sink` in pieces; the pass stops with an error
// as soon as more than maxSize bytes came out, so memory never grows with what the input claims.
template <class Sink> size_t InflateAll(std::span<const uint8_t> data, size_t maxSize, Sink&& sink) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};
    uint8_t window[16 * 1024];
    size_t produced = 0, inDone = 0;
    for (;;) {
        size_t inLeft = data.size() - inDone;
        zs.next_in = const_cast<Bytef*>(data.data() + inDone);
        zs.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
        zs.next_out = window;
        zs.avail_out = sizeof window;
        uInt inBefore = zs.avail_in;
        int rc = inflate(&zs, Z_NO_FLUSH);
        inDone += inBefore - zs.avail_in;
        size_t got = sizeof window - zs.avail_out;
        if (got > maxSize - produced) RaiseLimit(maxSize);
        if (got) sink(produced, window, got);
        produced += got;
        if (rc == Z_STREAM_END) {
            if (inDone != data.size())
                Raise(vberr::InvalidCall, "The compressed data has " + std::to_string(data.size() - inDone) +
                                              " unexpected bytes after its end");
            return produced;
        }
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
            Raise(vberr::InvalidCall,
                  std::string("The compressed data is corrupt") + (zs.msg ? std::string(": ") + zs.msg : ""));
        if (rc == Z_MEM_ERROR) Raise(vberr::OutOfMemory, "Out of memory while decompressing");
        if (inDone == data.size() && got == 0) Raise(vberr::InvalidCall, "The compressed data is truncated");
    }
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor& ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(
        libdeflate_alloc_decompressor());
    if (!d) Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    return *d;
}

enum class Whole { Done, TooSmall, Failed };

// The whole stream into out[0..room) at once; `produced` learns how much came out. Failed covers corrupt,
// truncated and padded input alike: the streaming pass then tells which.
Whole InflateInto(std::span<const uint8_t> data, uint8_t* out, size_t room, size_t& produced) {
    size_t inUsed = 0;
    const auto rc = libdeflate_zlib_decompress_ex(&ThreadDecompressor(), data.data(), data.size(), out, room,
                                                  &inUsed, &produced);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) return Whole::TooSmall;
    return rc == LIBDEFLATE_SUCCESS && inUsed == data.size() ? Whole::Done : Whole::Failed;
}

Bytes InflateBytes(std::span<const uint8_t> data, size_t maxSize,
                   const CryptService::AllocationCheck& beforeAllocating) {
    size_t produced = 0;
    if (beforeAllocating) {
        // The caller learns the exact size before any buffer for it is made: a streaming pass measures it
        // (and stops at the limit), then the result is written into a buffer of exactly that size.
        const size_t total = InflateAll(data, maxSize, [](size_t, const uint8_t*, size_t) {});
        beforeAllocating(total);
        Bytes out(total);
        if (InflateInto(data, out.data(), total, produced) != Whole::Done || produced != total)
            Raise(vberr::InvalidCall, "The compressed data is corrupt");
        return out;
    }
    // One pass into scratch room that grows only when the data really inflates past it, so memory follows
    // what comes out (the room is at most four times the input or twice the output, never above the
    // limit), not what the input claims. The result is then copied into a buffer of its exact size.
    size_t room = std::min(
        maxSize, data.size() < SIZE_MAX / 8 ? std::max<size_t>(size_t(64) << 10, data.size() * 4) : maxSize);
    for (;;) {
        std::unique_ptr<uint8_t[]> scratch(new uint8_t[std::max<size_t>(room, 1)]);
        const Whole got = InflateInto(data, scratch.get(), room, produced);
        if (got == Whole::Done) return Bytes(scratch.get(), scratch.get() + produced);
        if (got == Whole::Failed) break;
        if (room >= maxSize) RaiseLimit(maxSize);
        room = room > maxSize / 2 ? maxSize : room * 2;
    }
    // Bad input: the streaming pass names the fault (it raises before it could return).
    Bytes out;
    InflateAll(data, maxSize, [&](size_t, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

} // namespace

Bytes CryptService::DecompressBytes(std::span<const uint8_t> data, size_t maxSize,
                                    const AllocationCheck& beforeAllocating) {
    if (data.empty()) Raise(vberr::InvalidCall, "The compressed data is empty");
    return IsZstd(data) ? DecompressZstd(data, maxSize, beforeAllocating)
                        : InflateBytes(data, maxSize, beforeAllocating);
}

} // namespace pv

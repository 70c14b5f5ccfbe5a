#pragma once
// A disk that cannot read one file for a while: the engine's read call (of its unix file layer, which
// every handle uses whatever its VFS) is replaced for the process, and while failing it answers reads of
// that file with EIO, as a failing disk or a lost network share does. Writes are left alone, unless the
// writes are the ones to fail: then its writes and its syncs are answered with EIO, and reads work.
// Only the file itself fails, not its journal beside it: what a write leaves to undo stays there.
// The syncs are taken in FailingReads.cpp (the engine calls fsync directly), which the test executable
// must link.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace pv::test {

class FailingReads {
  public:
    explicit FailingReads(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) dev_ = st.st_dev, ino_ = st.st_ino;
        refused_ = 0;
        vfs_ = sqlite3_vfs_find(nullptr);
        original_ = reinterpret_cast<Pread>(vfs_->xGetSystemCall(vfs_, "pread"));
        vfs_->xSetSystemCall(vfs_, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&Read));
        originalWrite_ = reinterpret_cast<Pwrite>(vfs_->xGetSystemCall(vfs_, "pwrite"));
        vfs_->xSetSystemCall(vfs_, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Write));
    }
    ~FailingReads() {
        failing_ = false;
        vfs_->xSetSystemCall(vfs_, "pread", nullptr);
        vfs_->xSetSystemCall(vfs_, "pwrite", nullptr);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Every read of the file.
    void Fail(bool on) { Set(on, 0, -1); }
    // The next `reads` reads of the file, then none.
    void FailNext(int reads) { Set(true, 0, reads); }
    // Reads of the file that reach `offset` or beyond: a stretch of it that does not read.
    void FailFrom(off_t offset) { Set(true, offset, -1); }
    // Every write and every sync of the file, in place of its reads.
    void FailWrites(bool on) { Set(on, 0, -1, Mode::Writes); }
    // Only the syncs of the file: its writes reach the system's cache, which cannot write them to the disk
    // (where a disk tells of a write it could not make).
    void FailSyncs(bool on) { Set(on, 0, -1, Mode::Syncs); }
    // Calls refused so far.
    int Refused() const { return refused_; }

    // For the sync calls of the process: EIO where the file's syncs fail, else the system's own answer.
    static int Sync(int fd, int (*next)(int)) {
        if (failing_ && mode_ != Mode::Reads && Ours(fd)) return Refuse();
        return next(fd);
    }

  private:
    enum class Mode { Reads, Writes, Syncs };
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static void Set(bool on, off_t from, int budget, Mode mode = Mode::Reads) {
        failing_ = false;
        from_ = from;
        budget_ = budget;
        mode_ = mode;
        failing_ = on;
    }
    // One read more of the budget.
    static bool Take() {
        for (int left = budget_.load();;) {
            if (left <= 0) return left < 0;
            if (budget_.compare_exchange_weak(left, left - 1)) return true;
        }
    }
    static bool Ours(int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
    }
    static int Refuse() {
        ++refused_;
        errno = EIO;
        return -1;
    }
    static ssize_t Read(int fd, void* buf, size_t count, off_t offset) {
        if (failing_ && mode_ == Mode::Reads && off_t(offset + count) > from_ && Ours(fd) && Take())
            return Refuse();
        return original_(fd, buf, count, offset);
    }
    static ssize_t Write(int fd, const void* buf, size_t count, off_t offset) {
        if (failing_ && mode_ == Mode::Writes && Ours(fd)) return Refuse();
        return originalWrite_(fd, buf, count, offset);
    }
    sqlite3_vfs* vfs_ = nullptr;
    static inline Pread original_ = nullptr;
    static inline Pwrite originalWrite_ = nullptr;
    static inline std::atomic<bool> failing_{false};
    static inline std::atomic<Mode> mode_{Mode::Reads};
    static inline std::atomic<off_t> from_{0};
    static inline std::atomic<int> budget_{-1}; // reads still to fail; below 0: all
    static inline std::atomic<int> refused_{0};
    static inline dev_t dev_ = 0;
    static inline ino_t ino_ = 0;
};

} // namespace pv::test

#pragma once
// A disk that cannot read one file for a while: the engine's read call (of its unix file layer, which
// every handle uses whatever its VFS) is replaced for the process, and while failing it answers reads of
// that file with EIO, as a failing disk or a lost network share does. Writes are left alone.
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
    }
    ~FailingReads() {
        failing_ = false;
        vfs_->xSetSystemCall(vfs_, "pread", nullptr);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Every read of the file.
    void Fail(bool on) { Set(on, 0, -1); }
    // The next `reads` reads of the file, then none.
    void FailNext(int reads) { Set(true, 0, reads); }
    // Reads of the file that reach `offset` or beyond: a stretch of it that does not read.
    void FailFrom(off_t offset) { Set(true, offset, -1); }
    // Reads refused so far.
    int Refused() const { return refused_; }

  private:
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static void Set(bool on, off_t from, int budget) {
        failing_ = false;
        from_ = from;
        budget_ = budget;
        failing_ = on;
    }
    // One read more of the budget.
    static bool Take() {
        for (int left = budget_.load();;) {
            if (left <= 0) return left < 0;
            if (budget_.compare_exchange_weak(left, left - 1)) return true;
        }
    }
    static ssize_t Read(int fd, void* buf, size_t count, off_t offset) {
        struct stat st {};
        if (failing_ && off_t(offset + count) > from_ && fstat(fd, &st) == 0 && st.st_dev == dev_ &&
            st.st_ino == ino_ && Take()) {
            ++refused_;
            errno = EIO;
            return -1;
        }
        return original_(fd, buf, count, offset);
    }
    sqlite3_vfs* vfs_ = nullptr;
    static inline Pread original_ = nullptr;
    static inline std::atomic<bool> failing_{false};
    static inline std::atomic<off_t> from_{0};
    static inline std::atomic<int> budget_{-1}; // reads still to fail; below 0: all
    static inline std::atomic<int> refused_{0};
    static inline dev_t dev_ = 0;
    static inline ino_t ino_ = 0;
};

} // namespace pv::test

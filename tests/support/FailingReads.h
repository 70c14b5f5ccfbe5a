#pragma once
// A disk that cannot read or write one file for a while: the engine's system calls (of its unix file layer,
// which every handle uses whatever its VFS) are replaced for the process. While failing, reads of the file
// are answered with EIO, as a failing disk or a lost network share does. Writes are left alone, unless the
// writes are the ones to fail: then its writes and its syncs are answered with an error (EIO as a failing
// disk, ENOSPC as a full one, EDQUOT as a quota used up), and reads work. Only the file itself fails, not its
// journal beside it: what a write leaves to undo stays there. Or only its journal's writes fail, so that
// nothing is left to undo, or the journal's removal (the commit's last step), or the file or its folder is
// read-only (as for a user who may not write them: nothing can be made in the folder, the file opens for
// reading only), or the writes of every file in its folder fail (its drive full).
// The syncs are taken in FailingReads.cpp (the engine calls fsync directly), which the test executable
// must link.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace pv::test {

class FailingReads {
  public:
    explicit FailingReads(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) dev_ = st.st_dev, ino_ = st.st_ino;
        file_ = path;
        folder_ = path.substr(0, path.rfind('/'));
        refused_ = 0;
        vfs_ = sqlite3_vfs_find(nullptr);
        original_ = reinterpret_cast<Pread>(vfs_->xGetSystemCall(vfs_, "pread"));
        vfs_->xSetSystemCall(vfs_, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&Read));
        originalWrite_ = reinterpret_cast<Pwrite>(vfs_->xGetSystemCall(vfs_, "pwrite"));
        vfs_->xSetSystemCall(vfs_, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Write));
        originalOpen_ = reinterpret_cast<Open>(vfs_->xGetSystemCall(vfs_, "open"));
        vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&OpenFile));
        originalAccess_ = reinterpret_cast<Access>(vfs_->xGetSystemCall(vfs_, "access"));
        vfs_->xSetSystemCall(vfs_, "access", reinterpret_cast<sqlite3_syscall_ptr>(&AccessFile));
        originalUnlink_ = reinterpret_cast<Unlink>(vfs_->xGetSystemCall(vfs_, "unlink"));
        vfs_->xSetSystemCall(vfs_, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&UnlinkFile));
    }
    ~FailingReads() {
        failing_ = false;
        for (const char* call : {"pread", "pwrite", "open", "access", "unlink"}) vfs_->xSetSystemCall(vfs_, call, nullptr);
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
    // The same with another error of the system: ENOSPC for a full disk, EDQUOT for a quota used up.
    void FailWritesWith(int error, bool on) { Set(on, 0, -1, Mode::Writes, error); }
    // Only the syncs of the file: its writes reach the system's cache, which cannot write them to the disk
    // (where a disk tells of a write it could not make).
    void FailSyncs(bool on) { Set(on, 0, -1, Mode::Syncs); }
    // Every write of the file's journal (its file "<file>-journal"), with `error`: the file is left as it
    // was, and nothing waits to be undone.
    void FailJournalWritesWith(int error, bool on) { Set(on, 0, -1, Mode::JournalWrites, error); }
    // The removal of the file's journal, which ends each commit: what the journal holds is undone.
    void FailJournalRemoval(bool on) { Set(on, 0, -1, Mode::JournalRemoval); }
    // The file read-only for this process: it opens for reading only (EACCES for writing).
    void ReadOnlyFile(bool on) { Set(on, 0, -1, Mode::ReadOnlyFile, EACCES); }
    // Its folder read-only for this process: no file can be made in it (EACCES), its journal among them.
    void ReadOnlyFolder(bool on) { Set(on, 0, -1, Mode::ReadOnlyFolder, EACCES); }
    // The writes and syncs of every file in its folder, with `error` (ENOSPC: the folder's drive is full).
    void FailFolderWritesWith(int error, bool on) { Set(on, 0, -1, Mode::FolderWrites, error); }
    // Calls refused so far.
    int Refused() const { return refused_; }

    // For the sync calls of the process: the error where the file's syncs fail, else the system's own answer.
    static int Sync(int fd, int (*next)(int)) {
        if ((failing_ && (mode_ == Mode::Writes || mode_ == Mode::Syncs) && Ours(fd)) ||
            (Now(Mode::FolderWrites) && InFolder(PathOf(fd))))
            return Refuse();
        return next(fd);
    }

  private:
    enum class Mode { Reads, Writes, Syncs, JournalWrites, JournalRemoval, ReadOnlyFile, ReadOnlyFolder, FolderWrites };
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    using Open = int (*)(const char*, int, int);
    using Access = int (*)(const char*, int);
    using Unlink = int (*)(const char*);
    static void Set(bool on, off_t from, int budget, Mode mode = Mode::Reads, int error = EIO) {
        failing_ = false;
        from_ = from;
        budget_ = budget;
        mode_ = mode;
        error_ = error;
        failing_ = on;
    }
    static bool Now(Mode mode) { return failing_ && mode_ == mode; }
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
    static std::string PathOf(int fd) {
        char path[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        return n > 0 ? std::string(path, size_t(n)) : std::string();
    }
    static bool OurJournal(int fd) { return PathOf(fd) == file_ + "-journal"; }
    static bool InFolder(const std::string& path) {
        return path.size() > folder_.size() + 1 && path.rfind(folder_ + "/", 0) == 0 &&
               path.find('/', folder_.size() + 1) == std::string::npos;
    }
    static int Refuse() {
        ++refused_;
        errno = error_;
        return -1;
    }
    static ssize_t Read(int fd, void* buf, size_t count, off_t offset) {
        if (Now(Mode::Reads) && off_t(offset + count) > from_ && Ours(fd) && Take()) return Refuse();
        return original_(fd, buf, count, offset);
    }
    static ssize_t Write(int fd, const void* buf, size_t count, off_t offset) {
        if ((Now(Mode::Writes) && Ours(fd)) || (Now(Mode::JournalWrites) && OurJournal(fd)) ||
            (Now(Mode::FolderWrites) && InFolder(PathOf(fd))))
            return Refuse();
        return originalWrite_(fd, buf, count, offset);
    }
    static int OpenFile(const char* path, int flags, int mode) {
        const std::string name = path;
        if (Now(Mode::ReadOnlyFile) && name == file_ && (flags & O_ACCMODE) != O_RDONLY) return Refuse();
        if (Now(Mode::ReadOnlyFolder) && (flags & O_CREAT) && InFolder(name) && originalAccess_(path, F_OK) != 0)
            return Refuse();
        return originalOpen_(path, flags, mode);
    }
    static int AccessFile(const char* path, int how) {
        const std::string name = path;
        if ((how & W_OK) && ((Now(Mode::ReadOnlyFile) && name == file_) || (Now(Mode::ReadOnlyFolder) && name == folder_)))
            return Refuse();
        return originalAccess_(path, how);
    }
    static int UnlinkFile(const char* path) {
        if (Now(Mode::JournalRemoval) && std::string(path) == file_ + "-journal") return Refuse();
        return originalUnlink_(path);
    }
    sqlite3_vfs* vfs_ = nullptr;
    static inline Pread original_ = nullptr;
    static inline Pwrite originalWrite_ = nullptr;
    static inline Open originalOpen_ = nullptr;
    static inline Access originalAccess_ = nullptr;
    static inline Unlink originalUnlink_ = nullptr;
    static inline std::atomic<bool> failing_{false};
    static inline std::atomic<Mode> mode_{Mode::Reads};
    static inline std::atomic<int> error_{EIO};
    static inline std::atomic<off_t> from_{0};
    static inline std::atomic<int> budget_{-1}; // reads still to fail; below 0: all
    static inline std::atomic<int> refused_{0};
    static inline dev_t dev_ = 0;
    static inline ino_t ino_ = 0;
    static inline std::string file_, folder_;
};

} // namespace pv::test

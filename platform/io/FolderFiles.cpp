#include "platform/io/FolderFiles.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pv {

namespace {

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// A resolution beneath the folder that a rename or mount elsewhere interrupted is tried again this often.
constexpr int kResolveTries = 4;

// The kernel offers no openat2 (before Linux 5.6, or a filter refuses it): every file is checked instead.
std::atomic<bool> g_noOpenat2{false};

// The kernel's own file systems, mounted on /proc and below /sys: their files only look like files.
bool KernelFileSystem(int fd) {
    struct statfs fs{};
    if (fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC: return true;
    default: return false;
    }
}

// Where the open file lies now, as the kernel names it ("" when it cannot tell).
std::string PathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    const ssize_t n = readlink(link.c_str(), path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size()) return {};
    path.resize(size_t(n));
    return path;
}

bool Beneath(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

struct Closed {
    int fd;
    ~Closed() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

FolderFiles::FolderFiles(const std::string& path)
    : path_(path), folder_(open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderFiles::~FolderFiles() {
    if (folder_ >= 0) close(folder_);
}

void FolderFiles::CheckEveryFile(bool on) { g_noOpenat2 = on; }

FolderFiles::Opened FolderFiles::Open(std::string_view name) const {
    if (folder_ < 0) return {-1, Refused::Unreadable, ENOTDIR};
    const std::string file(name);
    if (g_noOpenat2) return OpenChecked(file);
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0; tries < kResolveTries; ++tries) {
        const int fd = int(syscall(SYS_openat2, folder_, file.c_str(), &how, sizeof how));
        if (fd >= 0) return Ordinary(fd);
        switch (errno) {
        case EAGAIN: continue;
        case ENOSYS:
        case EPERM:
        case EINVAL:
        case E2BIG:
            if (errno == ENOSYS) g_noOpenat2 = true;
            return OpenChecked(file);
        // Out of the folder, through a magic link or too many links: only an absolute link back into the
        // folder (or a link of /proc that leads into it) is the folder's own file.
        case EXDEV:
        case ELOOP: return OpenChecked(file);
        default: return {-1, Refused::Unreadable, errno};
        }
    }
    return OpenChecked(file);
}

FolderFiles::Opened FolderFiles::OpenChecked(const std::string& name) const {
    // O_PATH resolves without opening: nothing of the file (a device's driver, a pipe) is touched.
    const Closed resolved{openat(folder_, name.c_str(), O_PATH | O_CLOEXEC)};
    if (resolved.fd < 0) return {-1, Refused::Unreadable, errno};
    const std::string where = PathOf(resolved.fd), folder = PathOf(folder_);
    if (where.empty() || folder.empty()) return {-1, Refused::Unreadable, ENOENT};
    if (!Beneath(where, folder)) return {-1, Refused::Outside, 0};
    struct stat st{};
    if (fstat(resolved.fd, &st) != 0) return {-1, Refused::Unreadable, errno};
    if (!S_ISREG(st.st_mode)) return {-1, Refused::NoFile, 0};
    // The very file resolved, opened for reading.
    const int fd = open(("/proc/self/fd/" + std::to_string(resolved.fd)).c_str(), kReadFlags);
    if (fd < 0) return {-1, Refused::Unreadable, errno};
    return Ordinary(fd);
}

FolderFiles::Opened FolderFiles::Ordinary(int fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return {-1, Refused::Unreadable, error};
    }
    if (!S_ISREG(st.st_mode) || KernelFileSystem(fd)) {
        close(fd);
        return {-1, Refused::NoFile, 0};
    }
    return {fd};
}

} // namespace pv

#include "platform/io/FolderFiles.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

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

struct Closed {
    int fd;
    ~Closed() {
        if (fd >= 0) close(fd);
    }
    void Take(Closed& other) {
        if (fd >= 0) close(fd);
        fd = std::exchange(other.fd, -1);
    }
};

// As many links as the kernel follows in one name.
constexpr int kMaxLinks = 40;

struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
};
Identity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// The parts of a name still to be walked, the next one last. A name that ends in "/" names a folder.
void PushParts(std::vector<std::string>& parts, std::string_view name) {
    if (!name.empty() && name.back() == '/') parts.emplace_back(".");
    const size_t below = parts.size();
    for (size_t at = 0; at < name.size();) {
        const size_t end = std::min(name.find('/', at), name.size());
        if (end > at) parts.emplace_back(name.substr(at, end - at));
        at = end + 1;
    }
    std::reverse(parts.begin() + std::ptrdiff_t(below), parts.end());
}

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
        // folder is the folder's own file.
        case EXDEV:
        case ELOOP: return OpenChecked(file);
        default: return {-1, Refused::Unreadable, errno};
        }
    }
    return OpenChecked(file);
}

FolderFiles::Opened FolderFiles::OpenChecked(const std::string& name) const {
    if (name.empty()) return {-1, Refused::Unreadable, ENOENT};
    // Each step is taken from the descriptor of the one before, so nothing is looked up again by name and a
    // swap meanwhile cannot redirect the walk. O_PATH opens nothing of a file (a device's driver, a pipe).
    Closed here{-1};
    int at = folder_;
    struct stat st{};
    if (fstat(at, &st) != 0) return {-1, Refused::Unreadable, errno};
    const Identity folder = IdentityOf(st);
    // The folders from the chosen one down to where the walk is; empty while it is outside.
    std::vector<Identity> within{folder};
    const auto fromRoot = [&]() -> int {
        Closed root{open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (root.fd < 0 || fstat(root.fd, &st) != 0) return errno;
        here.Take(root);
        at = here.fd;
        within.clear();
        if (IdentityOf(st) == folder) within.push_back(folder);
        return 0;
    };
    std::vector<std::string> parts;
    PushParts(parts, name);
    if (name.front() == '/')
        if (const int error = fromRoot()) return {-1, Refused::Unreadable, error};
    std::string target(PATH_MAX, '\0');
    for (int links = 0; !parts.empty();) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (!S_ISDIR(st.st_mode)) return {-1, Refused::Unreadable, ENOTDIR};
        if (part == ".") continue;
        Closed next{openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
        struct stat nextSt{};
        if (next.fd < 0 || fstat(next.fd, &nextSt) != 0) return {-1, Refused::Unreadable, errno};
        if (S_ISLNK(nextSt.st_mode)) {
            // The links of /proc (a process's root, working folder, descriptors) mean the object itself, not
            // what reading them says, and may lead into another mount namespace: they are not followed.
            struct statfs fs{};
            if (fstatfs(next.fd, &fs) != 0) return {-1, Refused::Unreadable, errno};
            if (static_cast<unsigned long>(fs.f_type) == PROC_SUPER_MAGIC) return {-1, Refused::Outside, 0};
            if (++links > kMaxLinks) return {-1, Refused::Unreadable, ELOOP};
            const ssize_t n = readlinkat(next.fd, "", target.data(), target.size());
            if (n < 0) return {-1, Refused::Unreadable, errno};
            if (n == 0) return {-1, Refused::Unreadable, ENOENT};
            if (size_t(n) >= target.size()) return {-1, Refused::Unreadable, ENAMETOOLONG};
            const std::string_view to(target.data(), size_t(n));
            PushParts(parts, to);
            if (to.front() == '/')
                if (const int error = fromRoot()) return {-1, Refused::Unreadable, error};
            continue;
        }
        const Identity reached = IdentityOf(nextSt);
        if (part == "..") {
            // Up from the chosen folder leaves it; up from a folder within it must come back to the folder the
            // walk came down from, else that one was moved meanwhile.
            if (within.size() > 1) within.pop_back();
            else within.clear();
            if (!within.empty() && within.back() != reached) within.clear();
        } else if (!within.empty() && S_ISDIR(nextSt.st_mode)) {
            within.push_back(reached);
        }
        if (S_ISDIR(nextSt.st_mode) && reached == folder) within.assign(1, folder);
        here.Take(next);
        at = here.fd;
        st = nextSt;
    }
    if (within.empty()) return {-1, Refused::Outside, 0};
    if (!S_ISREG(st.st_mode)) return {-1, Refused::NoFile, 0};
    // The very file resolved, opened for reading.
    const int fd = open(("/proc/self/fd/" + std::to_string(at)).c_str(), kReadFlags);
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

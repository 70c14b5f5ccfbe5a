#pragma once
// A folder the user chose, held open for the run that reads its files: a file is opened only where it lies
// beneath the folder, which is judged by the folder's identity (device and inode) as the name is resolved,
// never by comparing names. A link that leads out of it (absolute, by "..", or through /proc's own links) is
// not followed, and only an ordinary file opens: no folder, pipe or device, and nothing of the kernel's own
// file systems (/proc, /sys). Links that stay within the folder work. A file swapped for such a link while
// the run goes on is refused the same way, since each file is resolved anew against the folder held open.
#include <string>
#include <string_view>

namespace pv {

class FolderFiles {
public:
    // The folder as it is now; one that does not open as a folder opens none of its files (Unreadable).
    explicit FolderFiles(const std::string& path);
    ~FolderFiles();
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;

    enum class Refused {
        None,
        Unreadable, // missing, not permitted, a link to nothing or in a loop: `error` says why
        Outside,    // a link that leads out of the folder
        NoFile,     // a folder, pipe, socket or device, or a file of /proc or /sys
    };
    struct Opened {
        int fd = -1; // the caller's to close
        Refused refused = Refused::None;
        int error = 0; // errno, for Unreadable
    };
    // A file of the folder by its name relative to it, opened for reading (close-on-exec, taking no
    // terminal, never waiting on a pipe).
    Opened Open(std::string_view name) const;

    const std::string& Path() const { return path_; }

    // For tests: every file resolved as where the kernel cannot resolve beneath a folder (or again as the
    // kernel offers).
    static void CheckEveryFile(bool on);

private:
    // Where the kernel cannot resolve beneath the folder (no openat2), or refused a link that may lead back
    // into it: the name is walked part by part from the folder held open, each link read and followed here
    // (none of /proc's), and the file is opened only where the walk ends within the folder.
    Opened OpenChecked(const std::string& name) const;
    // The file just opened is an ordinary one of an ordinary file system: else it is closed.
    static Opened Ordinary(int fd);

    std::string path_;
    int folder_ = -1;
};

} // namespace pv

#pragma once
// Files, folders, directory listings, shell open and the program folder. Paths use "/".
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Variant.h"
#include "platform/io/Process.h"

namespace pv {

class ByteStream;

struct DirEntry {
    std::string Name;     // without folder
    bool IsFolder = false;
    int64_t Size = 0;     // 0 for folders
    std::chrono::system_clock::time_point Modified;
};

// The result of a listing: the folder as given and its entries sorted by name.
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(std::string path, std::vector<DirEntry> entries)
        : path_(std::move(path)), entries_(std::move(entries)) {}

    const std::string& Path() const noexcept { return path_; }
    size_t Count() const noexcept { return entries_.size(); }
    const DirEntry& Item(size_t index) const; // bad index raises 9
    const std::vector<DirEntry>& Entries() const noexcept { return entries_; }
    std::vector<std::string> Names() const;
    // Path() + "/" + the entry's name.
    std::string FullPath(size_t index) const;

private:
    std::string path_;
    std::vector<DirEntry> entries_;
};

// The text without "/", "\" and control characters, so that a name taken from outside data (an icon
// name, typed text) stays one file name inside its folder.
std::string FileNameText(std::string_view text);

enum class ListKind : uint8_t { Files = 1, Folders = 2, Both = 3 };

class FileSystem {
public:
    static bool FileExists(const std::string& path);   // an existing file (not a folder); exact name
    static bool FolderExists(const std::string& path);

    // The folder part up to and including the last "/"; a path ending in "/" yields itself;
    // a path without "/" gives "".
    static std::string FolderOfPath(std::string_view path);
    // The part after the last "/" ("" for a path ending in "/").
    static std::string FileNameOfPath(std::string_view path);

    // Whole-file reading; a missing file raises 53, a folder or unreadable file 75/70.
    static Bytes ReadAllBytes(const std::string& path);
    // Whole-file reading of a file of at most maxBytes, opened once: nothing when it is larger (it is not
    // read). A missing file or one that is not a regular file raises 53, an unreadable one 70/75.
    static std::optional<Bytes> ReadFileUpTo(const std::string& path, size_t maxBytes);
    // Writes a temporary file in the same folder and renames it over the target when complete, so a
    // failed write leaves the old file as it was. A missing folder raises 76. The temporary file is
    // named ".<file name>.<12 hex digits>.tmp" and locked while it is written.
    static void WriteAllBytes(const std::string& path, std::span<const uint8_t> data);
    // Removes from the folder the temporary files of writes that never ended (their process was killed
    // while writing): files of exactly that name form that no write holds locked. Every other file
    // stays. Returns how many were removed; a missing or unreadable folder removes none.
    static int RemoveAbandonedTemporaries(const std::string& folder);
    // codePage 65001 (UTF-8; a byte-order mark is stripped, invalid bytes become U+FFFD) or
    // 1200 (UTF-16LE; a byte-order mark is stripped). Other code pages raise 5. The second
    // argument is unused and kept for the callers' argument list.
    static std::string ReadTextFile(const std::string& path, int unused = 0, int codePage = 65001);
    // UTF-8 without byte-order mark unless writeBom; 1200 writes UTF-16LE. Same temp-file rule.
    static void WriteTextFile(const std::string& path, std::string_view text, int codePage = 65001,
                              bool writeBom = false);
    // A memory stream whose content replaces the file when the stream is closed or flushed.
    static std::shared_ptr<ByteStream> CreateFileStream(const std::string& path);

    // Creates the folder and every missing folder above it; True when it exists afterwards.
    static bool CreateFolder(const std::string& path);
    // A missing file raises 53; a folder raises 75.
    static void DeleteFile(const std::string& path);
    // An existing target raises 58 unless replace is True; a missing source raises 53.
    static void RenameFile(const std::string& from, const std::string& to, bool replace = false);
    static int64_t FileSize(const std::string& path);   // missing raises 53
    static std::chrono::system_clock::time_point FileModifiedTime(const std::string& path);

    // Entries of a folder whose names match one of the patterns ("*.svg; *.SVGZ": separated by ";",
    // "*" and "?" wildcards, without regard to case). Sorted by name (without regard to case, then
    // exactly). A missing or unreadable folder gives an empty listing. Names starting with "." are
    // left out unless includeHidden.
    static DirectoryListing List(const std::string& folder, std::string_view patterns = "*",
                                 ListKind kind = ListKind::Both, bool includeHidden = false);
    static DirectoryListing ListFiles(const std::string& folder, std::string_view patterns = "*") {
        return List(folder, patterns, ListKind::Files);
    }
    static DirectoryListing ListFolders(const std::string& folder, std::string_view patterns = "*") {
        return List(folder, patterns, ListKind::Folders);
    }
    static bool MatchesPattern(std::string_view name, std::string_view patterns);

    // Opens a document, folder or web address in the desktop's default application (xdg-open,
    // started with an argument vector). "Explorer.exe " as file opens the folder given in params.
    // A web address without a scheme gets "https://"; a relative path is taken from workDir.
    // The window handle and show mode are accepted for the callers' argument list and not used.
    // Returns False when nothing could be started. Verbs other than "", "open" and "explore" raise 5.
    static bool ShellOpen(const std::string& file, intptr_t hwnd = 0, const std::string& verb = "open",
                          const std::string& params = "", const std::string& workDir = "", int showCmd = 1);
    // As ShellOpen with the verb "open", and tells how the opener ended: the watch reads -1 while it
    // runs, then its exit code (xdg-open ends with 0 when it handed the target to a program). nullptr
    // when nothing could be started. An opener installed by a test counts as ended with 0 when it
    // reports a start.
    static ExitWatch ShellOpenWatched(const std::string& file, const std::string& params = "",
                                      const std::string& workDir = "");
    // What ShellOpen hands to the opener ("" when there is nothing to open).
    static std::string ShellTarget(const std::string& file, const std::string& params, const std::string& workDir);
    // The opener receives the full argument vector ({"xdg-open", target}); tests install a recorder.
    // An empty function restores the real one.
    using ShellLauncher = std::function<bool(const std::vector<std::string>& argv)>;
    static void SetShellLauncher(ShellLauncher launcher);

    // The folder of the running executable, without a trailing "/". Tests may override it
    // ("" removes the override).
    static std::string ProgramFolder();
    static void SetProgramFolderOverride(const std::string& folder);
};

} // namespace pv

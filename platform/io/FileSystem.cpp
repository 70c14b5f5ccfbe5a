/*
 * Works on files and folders through POSIX calls, opens targets in the desktop and finds the
 * program's own folder. Failures with a system code leave as FileError through RaiseErrno or
 * RaiseFound; the others use Raise. The text functions sit on ReadAllBytes and WriteAllBytes, and
 * a stream from CreateFileStream returns to WriteAllBytes when flushed. WriteAllBytes fills a
 * locked temporary file beside the target and renames it into place, while
 * RemoveAbandonedTemporaries finds leftovers by the same name pattern and a free lock. The shell
 * launcher and the program folder override are shared between threads under one mutex.
 */
#include "platform/io/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/io/ByteStream.h"
#include "platform/io/FileError.h"
#include "platform/io/Process.h"
#include "platform/io/TextEncoding.h"

namespace pv {

namespace {

constexpr int32_t kDiskFull = 61;
constexpr int32_t kPathFileAccess = 75;

// Codes without a case of their own become 75; the exact cause remains available as the
// FileError's system code. ENOTDIR means that something used as a folder in the path is not one,
// hence path and not file not found.
int32_t NumberOfErrno(int err) {
    switch (err) {
    case ENOENT: return vberr::FileNotFound;
    case ENOTDIR: return vberr::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return vberr::PermissionDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EEXIST: return vberr::FileAlreadyExists;
    default: return kPathFileAccess;
    }
}

[[noreturn]] void RaiseErrno(int err, const std::string& action, const std::string& path) {
    throw FileError(NumberOfErrno(err), action + " \"" + path + "\": " + std::strerror(err), err);
}

// A failure found before the system was asked, with the code the system would have given.
[[noreturn]] void RaiseFound(int32_t number, int err, const std::string& action, const std::string& path,
                             const std::string& why) {
    throw FileError(number, action + " \"" + path + "\": " + why, err);
}

bool StatPath(const std::string& path, struct stat& st) { return !path.empty() && ::stat(path.c_str(), &st) == 0; }

std::chrono::system_clock::time_point ToTimePoint(const struct timespec& ts) {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

// Lenient UTF-8 decoding into code points (a stray byte stands for itself) for pattern matching.
std::u32string CodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len > 1 && i + len <= s.size()) {
            // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths
            // 2, 3 and 4. For C3 84 this gives 3, and the loop then makes (3 << 6) | 4 = 0xC4.
            char32_t cp = c & (0x7F >> len);
            bool ok = true;
            for (size_t k = 1; k < len; ++k) {
                unsigned char t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (t & 0x3F);
            }
            if (ok) {
                out.push_back(cp);
                i += len;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Case folding for file-name patterns: ASCII and Latin-1 letters (enough for "ICON.SVG", "ÄRGER.svg").
char32_t Fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign amid the capitals; adding 32 would make it match the
    // division sign 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

// Works without recursion by going back only to the latest '*': on a mismatch that star takes one
// more character and matching resumes behind it. With "a.b.svg" and "*.svg" the first '.' fits but
// 'b' is not 's', so the star grows until it covers "a.b" and the rest fits. Earlier stars need no
// second try, since the latest can absorb the same characters.
bool GlobMatch(const std::u32string& name, const std::u32string& pat) {
    size_t n = 0, p = 0, starP = std::u32string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == U'?' || Fold(pat[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == U'*') ++p;
    return p == pat.size();
}

std::vector<std::u32string> SplitPatterns(std::string_view patterns) {
    std::vector<std::u32string> out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t semi = patterns.find(';', start);
        if (semi == std::string_view::npos) semi = patterns.size();
        std::string_view one = TrimChars(patterns.substr(start, semi - start), kSpaceAndTab);
        if (one == "*.*") one = "*"; // as on Windows: also names without a dot
        if (!one.empty()) out.push_back(CodePoints(one));
        start = semi + 1;
    }
    // A list without a usable pattern filters nothing. Empty pieces were dropped above, so "*.svg;
    // ;*.png" gives two patterns.
    if (out.empty()) out.push_back(U"*");
    return out;
}

bool MatchesAny(std::string_view name, const std::vector<std::u32string>& pats) {
    std::u32string n = CodePoints(name);
    return std::any_of(pats.begin(), pats.end(), [&](const std::u32string& p) { return GlobMatch(n, p); });
}

bool HasScheme(std::string_view t) {
    size_t colon = t.find(':');
    if (colon == std::string_view::npos || colon < 2) return false; // "C:" is no scheme
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(t[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = t[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    // "host:8080/..." is a host and port, not a scheme.
    bool portFollows = colon + 1 < t.size() && t[colon + 1] >= '0' && t[colon + 1] <= '9';
    std::string_view host = t.substr(0, colon);
    // A port needs a digit after the colon and a host-like name before it: "localhost:80" and
    // "a.b:80" are no schemes, but "tel:123" is one because "tel" has no dot.
    return !(portFollows && (host.find('.') != std::string_view::npos || EqualsNoCase(host, "localhost")));
}

// Judges by form alone: the part before '/', '?' or '#' must read as a host whose name has a dot
// or is localhost. "notes.txt" passes too, which is why ShellTarget looks for a local file first.
bool LooksLikeWebAddress(std::string_view t) {
    for (unsigned char c : t)
        if (c <= ' ' || c == 0x7F) return false;
    std::string_view host = t.substr(0, t.find_first_of("/?#"));
    std::string_view name = host.substr(0, host.find(':'));
    if (name.empty() || name.front() == '.' || name.front() == '-' || name.back() == '.' || name.back() == '-')
        return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c >= 0x80)) return false;
    return name.find('.') != std::string_view::npos || EqualsNoCase(name, "localhost");
}

std::string CurrentFolder() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string("/") : p.string();
}

// An empty folder gives the bare name, which the system resolves against the current folder. A
// name that starts with '/' is not treated as absolute, so callers must handle that beforehand.
std::string JoinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// Guards both hooks below. They return references, so the mutex must be held for as long as one is
// in use. As function-local statics they are ready even if a hook is set during static
// initialization elsewhere.
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
FileSystem::ShellLauncher& Launcher() {
    static FileSystem::ShellLauncher l;
    return l;
}
std::string& ProgramFolderOverride() {
    static std::string s;
    return s;
}

// The temporary file of a write: ".<name>.<12 hex digits>.tmp" beside the target.
constexpr size_t kTempDigits = 12;
constexpr std::string_view kTempEnd = ".tmp";

std::string RandomSuffix() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char hex[] = "0123456789abcdef";
    uint64_t v = rng();
    std::string s;
    for (size_t i = 0; i < kTempDigits; ++i) s.push_back(hex[(v >> (4 * i)) & 15]);
    return s;
}

// The layout must stay in step with IsTemporaryName, or leftovers would no longer be recognised.
// The leading dot also keeps these files out of listings without hidden entries.
std::string TemporaryName(const std::string& name) { return "." + name + "." + RandomSuffix() + std::string(kTempEnd); }

bool IsTemporaryName(std::string_view n) {
    const size_t fixed = 1 + 1 + kTempDigits + kTempEnd.size(); // "." name "." digits ".tmp"
    // fixed is 18, so the name part needs at least one character: ".a.0123456789ab.tmp" has 19 and
    // passes, with its digits from index 3 and the dot before them at index 2.
    if (n.size() <= fixed || n.front() != '.' || !n.ends_with(kTempEnd)) return false;
    const std::string_view digits = n.substr(n.size() - kTempEnd.size() - kTempDigits, kTempDigits);
    return n[n.size() - kTempEnd.size() - kTempDigits - 1] == '.' &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// ---- DirectoryListing ----

const DirEntry& DirectoryListing::Item(size_t index) const {
    if (index >= entries_.size())
        Raise(vberr::Subscript, "Listing index " + std::to_string(index) + " is outside 0.." +
                                    std::to_string(entries_.size()) + " (exclusive)");
    return entries_[index];
}

std::vector<std::string> DirectoryListing::Names() const {
    std::vector<std::string> r;
    r.reserve(entries_.size());
    for (auto& e : entries_) r.push_back(e.Name);
    return r;
}

std::string DirectoryListing::FullPath(size_t index) const { return JoinPath(path_, Item(index).Name); }

// ---- tests and paths ----

std::string FileNameText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Such characters are dropped, not replaced: "a/b" becomes "ab", and the result can be
        // empty. Testing single bytes does not harm UTF-8, whose multi-byte characters use only
        // bytes from 0x80 up.
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

bool FileSystem::FileExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool FileSystem::FolderExists(const std::string& path) {
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

// Keeps the slash, so this and FileNameOfPath together give the path back: "/a/b.svg" splits into
// "/a/" and "b.svg". Without a slash the result is empty, which the writing functions turn into
// "." to test the folder.
std::string FileSystem::FolderOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileSystem::FileNameOfPath(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// ---- whole files ----

namespace {

// A file opened for reading, closed when it goes; st is what fstat says of it.
struct FileForReading {
    int fd;
    struct stat st;
    FileForReading(const std::string& path, int flags) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags)) {
        if (fd < 0) RaiseErrno(errno, "Cannot open", path);
        if (::fstat(fd, &st) != 0) {
            // close may change errno, so it is saved first. The explicit close is needed because
            // the destructor does not run when the constructor throws.
            const int err = errno;
            ::close(fd);
            RaiseErrno(err, "Cannot read", path);
        }
    }
    ~FileForReading() { ::close(fd); }
    FileForReading(const FileForReading&) = delete;
    FileForReading& operator=(const FileForReading&) = delete;

    // The file to its end; nothing when it holds more than maxBytes (reading stops there).
    std::optional<Bytes> ReadUpTo(const std::string& path, size_t maxBytes) const {
        // Room for one byte beyond the limit is what reveals an oversized file. At SIZE_MAX adding
        // one would wrap to 0.
        const size_t over = maxBytes < SIZE_MAX ? maxBytes + 1 : SIZE_MAX;
        // One byte more than the size: the read that fills it finds a file grown since.
        const size_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? size_t(st.st_size) : 0;
        // For a 10-byte file with a higher limit the buffer has 11 bytes: once 10 are read, the
        // next read meets the end and no growth is needed. Sources that report no size start with
        // one byte and grow.
        Bytes out(std::min(over, size + 1));
        size_t used = 0;
        for (;;) {
            if (used == out.size()) {
                // The buffer never exceeds over, so the limit can only be passed when it is full.
                // Otherwise over is still larger than used and the resize adds room; a read of 0
                // bytes would be mistaken for the end.
                if (used > maxBytes) return std::nullopt;
                out.resize(std::min(over, std::max<size_t>(2 * used, 65536)));
            }
            const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                RaiseErrno(errno, "Cannot read", path);
            }
            if (n == 0) break;
            used += size_t(n);
        }
        out.resize(used);
        return out;
    }
};

} // namespace

Bytes FileSystem::ReadAllBytes(const std::string& path) {
    if (path.empty()) Raise(vberr::FileNotFound, "File not found: the path is empty");
    const FileForReading file(path, 0);
    // Opening a folder for reading succeeds, so it has to be refused here to give a clear message.
    if (S_ISDIR(file.st.st_mode)) RaiseFound(kPathFileAccess, EISDIR, "Cannot read", path, "it is a folder");
    return *file.ReadUpTo(path, SIZE_MAX);
}

// Replaces the content in one step: the temporary file takes the target's name only when complete,
// so readers find either the old or the new content, and a failure before the rename leaves the
// target as it was. Since the name then belongs to a new file, other hard links keep the old
// content.
void FileSystem::WriteAllBytes(const std::string& pathIn, std::span<const uint8_t> data) {
    if (pathIn.empty()) Raise(vberr::InvalidCall, "Cannot write a file: the path is empty");
    std::string path = pathIn;
    struct stat st;
    // Write through a symbolic link to its file instead of replacing the link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real)) path = real;
    }
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) RaiseFound(kPathFileAccess, EISDIR, "Cannot write", path, "it is a folder");
    std::string name = FileNameOfPath(path);
    if (name.empty()) Raise(vberr::InvalidCall, "Cannot write \"" + path + "\": no file name");
    std::string folder = FolderOfPath(path);
    if (!FolderExists(folder.empty() ? "." : folder))
        RaiseFound(vberr::PathNotFound, ENOENT, "Cannot write", path, "the folder does not exist");

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Staying in the same folder keeps both names on one file system, which rename requires.
        // O_EXCL makes a taken name fail with EEXIST, the only error that leads to another
        // attempt.
        temp = folder + TemporaryName(name);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) RaiseErrno(errno, "Cannot write", path);
    }
    if (fd < 0) RaiseErrno(EEXIST, "Cannot write", path);
    // The lock tells RemoveAbandonedTemporaries that the file is being written; it is held until the
    // file has its name, and goes with the process.
    (void)::flock(fd, LOCK_EX);

    // Ends in a throw, and the write loop depends on that: n is -1 there and must not be added to
    // done. err is passed by value, before close and unlink can change errno.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        RaiseErrno(err, "Cannot write", path);
    };
    // Without this the replacement would get its permissions from the umask instead of from the
    // file it replaces. A failure does not stop the write.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than offered, so done advances by what it reports. Pieces of
        // 1 GiB stay below the limit of about 2 GiB that Linux sets for one call.
        ssize_t n = ::write(fd, data.data() + done, std::min<size_t>(data.size() - done, size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    // Must precede the rename, or a power cut could leave the target's name on a file whose data
    // never reached the disk. EINVAL means that the file does not support syncing.
    if (::fsync(fd) != 0 && errno != EINVAL) fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail(errno);
    // The new content already has its name here, so an error is reported but there is no temporary
    // file left to remove.
    if (::close(fd) != 0) RaiseErrno(errno, "Cannot write", path);
}

int FileSystem::RemoveAbandonedTemporaries(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Paths are gathered first so that the folder is not changed while it is being walked.
        // is_regular_file follows links, hence the separate link test.
        if (IsTemporaryName(name) && it->is_regular_file(ec) && !it->is_symlink(ec)) found.push_back(it->path().string());
    }
    int removed = 0;
    for (const std::string& path : found) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // If the lock is not granted at once, a writer still holds it and the file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

// The unnamed parameter has no effect, and code page 0 counts as UTF-8. The file is read before
// the code page is checked, so a missing file is reported first.
std::string FileSystem::ReadTextFile(const std::string& path, int, int codePage) {
    Bytes b = ReadAllBytes(path);
    if (codePage == 65001 || codePage == 0) {
        std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
        return SanitizeUtf8(StripUtf8Bom(s));
    }
    if (codePage == 1200) {
        std::span<const uint8_t> span(b);
        if (span.size() >= 2 && span[0] == 0xFF && span[1] == 0xFE) span = span.subspan(2);
        return Utf16LEToUtf8(span);
    }
    Raise(vberr::InvalidCall, "Unsupported code page " + std::to_string(codePage) + " (65001 or 1200)");
}

// Builds the whole output before touching the file, so an unsupported code page leaves an existing
// file as it was.
void FileSystem::WriteTextFile(const std::string& path, std::string_view text, int codePage, bool writeBom) {
    Bytes out;
    if (codePage == 65001 || codePage == 0) {
        if (writeBom) out = {0xEF, 0xBB, 0xBF};
        out.insert(out.end(), text.begin(), text.end());
    } else if (codePage == 1200) {
        if (writeBom) out = {0xFF, 0xFE};
        Bytes u = Utf8ToUtf16LE(text);
        out.insert(out.end(), u.begin(), u.end());
    } else {
        Raise(vberr::InvalidCall, "Unsupported code page " + std::to_string(codePage) + " (65001 or 1200)");
    }
    WriteAllBytes(path, out);
}

// Neither creates the file nor reads an existing one: the stream starts empty, and Flush or Close
// replaces what is there. Checking the folder now reports a wrong path before any data has been
// produced.
std::shared_ptr<ByteStream> FileSystem::CreateFileStream(const std::string& path) {
    if (path.empty()) Raise(vberr::InvalidCall, "Cannot create a file stream: the path is empty");
    std::string folder = FolderOfPath(path);
    if (!FolderExists(folder.empty() ? "." : folder))
        RaiseFound(vberr::PathNotFound, ENOENT, "Cannot create", path, "the folder does not exist");
    if (FolderExists(path)) RaiseFound(kPathFileAccess, EISDIR, "Cannot create", path, "it is a folder");
    auto s = std::make_shared<ByteStream>();
    s->BindToFile(path);
    return s;
}

// ---- folders and file operations ----

bool FileSystem::CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // ec only keeps this from throwing; the test below decides, so a folder that already existed
    // counts as success.
    std::filesystem::create_directories(path, ec);
    return FolderExists(path);
}

void FileSystem::DeleteFile(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a dangling link can be deleted and a link to a folder is
    // removed as a link.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) Raise(vberr::FileNotFound, "File not found: \"" + path + "\"");
    if (S_ISDIR(st.st_mode)) RaiseFound(kPathFileAccess, EISDIR, "Cannot delete", path, "it is a folder");
    if (::unlink(path.c_str()) != 0) RaiseErrno(errno, "Cannot delete", path);
}

void FileSystem::RenameFile(const std::string& from, const std::string& to, bool replace) {
    struct stat st;
    if (from.empty() || ::lstat(from.c_str(), &st) != 0) Raise(vberr::FileNotFound, "File not found: \"" + from + "\"");
    if (to.empty()) Raise(vberr::InvalidCall, "Cannot rename \"" + from + "\": the new name is empty");
    if (!replace) {
        // The kernel tests and renames in one step, so a file that appears at the last moment is
        // not overwritten. EINVAL and ENOSYS can mean that this is not supported and lead to the
        // plain rename.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
        if (errno != EINVAL && errno != ENOSYS) RaiseErrno(errno, "Cannot rename to", to);
        // The file system cannot refuse by itself: test first.
        if (::lstat(to.c_str(), &st) == 0) RaiseErrno(EEXIST, "Cannot rename to", to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(errno, "Cannot rename to", to);
}

std::optional<Bytes> FileSystem::ReadFileUpTo(const std::string& path, size_t maxBytes) {
    const auto notFound = [&] { Raise(vberr::FileNotFound, "File not found: \"" + path + "\""); };
    if (path.empty()) notFound();
    // Not blocking: a pipe under the name is refused below rather than waited on.
    const FileForReading file(path, O_NONBLOCK | O_NOCTTY);
    if (!S_ISREG(file.st.st_mode)) notFound();
    // Refuses a large file before reading any of it; ReadUpTo still enforces the limit if the file
    // grows afterwards. Exactly maxBytes is accepted.
    if (uint64_t(file.st.st_size) > maxBytes) return std::nullopt;
    return file.ReadUpTo(path, maxBytes);
}

int64_t FileSystem::FileSize(const std::string& path) {
    struct stat st;
    if (!StatPath(path, st) || !S_ISREG(st.st_mode)) Raise(vberr::FileNotFound, "File not found: \"" + path + "\"");
    return static_cast<int64_t>(st.st_size);
}

std::chrono::system_clock::time_point FileSystem::FileModifiedTime(const std::string& path) {
    struct stat st;
    if (!StatPath(path, st)) Raise(vberr::FileNotFound, "File not found: \"" + path + "\"");
    return ToTimePoint(st.st_mtim);
}

// ---- listings ----

bool FileSystem::MatchesPattern(std::string_view name, std::string_view patterns) {
    return MatchesAny(name, SplitPatterns(patterns));
}

DirectoryListing FileSystem::List(const std::string& folder, std::string_view patterns, ListKind kind,
                                  bool includeHidden) {
    std::vector<DirEntry> entries;
    auto pats = SplitPatterns(patterns);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened gives an empty listing and no error, so callers cannot tell
    // it from an empty folder.
    if (!dir) return DirectoryListing(folder, {});
    int dfd = ::dirfd(dir);
    while (dirent* de = ::readdir(dir)) {
        std::string_view name = de->d_name;
        if (name == "." || name == "..") continue;
        if (!includeHidden && name.front() == '.') continue;
        if (!MatchesAny(name, pats)) continue;
        struct stat st;
        // Flags of 0 follow links, so a link to a folder is listed as a folder. The name tests
        // come first because they need no system call.
        if (::fstatat(dfd, de->d_name, &st, 0) != 0) continue; // dangling link or vanished entry
        bool isFolder = S_ISDIR(st.st_mode);
        if (!isFolder && !S_ISREG(st.st_mode)) continue;
        if (isFolder ? !(static_cast<int>(kind) & static_cast<int>(ListKind::Folders))
                     : !(static_cast<int>(kind) & static_cast<int>(ListKind::Files)))
            continue;
        entries.push_back({std::string(name), isFolder, isFolder ? 0 : static_cast<int64_t>(st.st_size),
                           ToTimePoint(st.st_mtim)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        // Names that differ only in case tie here and are settled by their bytes, so the order
        // does not depend on what readdir returned.
        const int c = CompareNoCase(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return DirectoryListing(folder, std::move(entries));
}

// ---- shell open ----

std::string FileSystem::ShellTarget(const std::string& file, const std::string& params, const std::string& workDir) {
    std::string target(TrimChars(file, kSpaceAndTab));
    // Here the real target is in params; for other files params is not used.
    if (EqualsNoCase(target, "explorer.exe") || EqualsNoCase(target, "explorer")) target = params;
    if (TrimChars(target, kSpaceAndTab).empty()) return "";
    if (HasScheme(target) || target.front() == '/') return target;
    std::string local = JoinPath(workDir.empty() ? CurrentFolder() : workDir, target);
    if (local.front() != '/') local = JoinPath(CurrentFolder(), local);
    struct stat st;
    // The local reading wins: "a.b" means the file if there is one and only otherwise a web
    // address. If neither fits, the local path is returned although nothing exists there.
    if (::stat(local.c_str(), &st) == 0) return local;
    if (LooksLikeWebAddress(target)) return "https://" + target;
    return local;
}

bool FileSystem::ShellOpen(const std::string& file, intptr_t, const std::string& verb, const std::string& params,
                           const std::string& workDir, int) {
    std::string_view v = TrimChars(verb, kSpaceAndTab);
    if (!v.empty() && !EqualsNoCase(v, "open") && !EqualsNoCase(v, "explore"))
        Raise(vberr::InvalidCall, "Shell verb \"" + verb + "\" is not supported (only \"open\")");
    return ShellOpenWatched(file, params, workDir) != nullptr;
}

ExitWatch FileSystem::ShellOpenWatched(const std::string& file, const std::string& params,
                                       const std::string& workDir) {
    std::string target = ShellTarget(file, params, workDir);
    if (target.empty()) return nullptr;
    std::vector<std::string> argv{"xdg-open", target};
    ShellLauncher launcher;
    {
        std::lock_guard lock(HookMutex());
        // Copied so that the launcher runs without the mutex; one that calls SetShellLauncher
        // would otherwise block on itself.
        launcher = Launcher();
    }
    if (!launcher) return SpawnWatched(argv);
    // A launcher reports only success or failure, so success yields a watch that already holds 0.
    return launcher(argv) ? std::make_shared<const std::atomic<int>>(0) : nullptr;
}

void FileSystem::SetShellLauncher(ShellLauncher launcher) {
    std::lock_guard lock(HookMutex());
    Launcher() = std::move(launcher);
}

// ---- program folder ----

std::string FileSystem::ProgramFolder() {
    {
        std::lock_guard lock(HookMutex());
        if (!ProgramFolderOverride().empty()) return ProgramFolderOverride();
    }
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so n must bound the text.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CurrentFolder();
    std::string folder = FolderOfPath(std::string_view(buf, static_cast<size_t>(n)));
    // "/opt/app/run" gives "/opt/app/" and then "/opt/app"; the size test spares the root "/".
    if (folder.size() > 1) folder.pop_back();
    return folder;
}

void FileSystem::SetProgramFolderOverride(const std::string& folder) {
    std::lock_guard lock(HookMutex());
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    // Storing an empty folder ends the override, since ProgramFolder then asks the system again.
    ProgramFolderOverride() = f;
}

} // namespace pv

/*
 * Runs the file system layer against real files in a temporary folder made anew by the tests that
 * need one. Files are prepared and read back through the folder helper, so a fault in the layer's
 * own reading or writing cannot hide itself, and failures are compared by error number. Listings
 * that include hidden names show whether a write left a temporary file behind. Some tests change
 * state of the whole process, such as the file size limit or the program folder, and put it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/io/ByteStream.h"
#include "platform/io/FileSystem.h"
#include "TempFolder.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/Needs.h"

using namespace pv;
using namespace pvtest;

namespace {
// Every entry of a folder, hidden ones included.
std::vector<std::string> AllNames(const std::string& folder) {
    // The last argument asks for hidden entries; without it a leftover temporary file, whose name
    // starts with a dot, would go unnoticed.
    return FileSystem::List(folder, "*", ListKind::Both, true).Names();
}
} // namespace

TEST(FileSystemPaths, FolderAndNameOfPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/u/a.svg", "/home/u/", "a.svg"},
        {"/home/u/", "/home/u/", ""}, // a folder path yields itself
        {"/a.svg", "/", "a.svg"},
        {"a.svg", "", "a.svg"},
        {"rel/dir/x", "rel/dir/", "x"},
        {"", "", ""},
    };
    // The folder keeps its closing slash, so folder and name joined give the path back: "rel/dir/"
    // and "x" make "rel/dir/x".
    for (auto& c : cases) {
        EXPECT_EQ(FileSystem::FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(FileSystem::FileNameOfPath(c.path), c.name) << c.path;
    }
}

TEST(FileSystemPaths, ExistenceTests) {
    TempFolder t;
    t.Write("f.txt", "x");
    EXPECT_TRUE(FileSystem::FileExists(t / "f.txt"));
    EXPECT_FALSE(FileSystem::FileExists(t / "F.TXT")); // exact name
    EXPECT_FALSE(FileSystem::FileExists(t.Path()));   // a folder is no file
    EXPECT_FALSE(FileSystem::FileExists(""));
    EXPECT_TRUE(FileSystem::FolderExists(t.Path()));
    EXPECT_TRUE(FileSystem::FolderExists(t.Path() + "/"));
    EXPECT_FALSE(FileSystem::FolderExists(t / "f.txt"));
    EXPECT_FALSE(FileSystem::FolderExists(t / "missing"));
}

TEST(FileSystemFiles, WriteReplacesAtomicallyAndLeavesNoTempFile) {
    TempFolder t;
    std::string path = t / "icon.png";
    FileSystem::WriteAllBytes(path, B("first"));
    // A mode that differs from the usual 0644 lets the check below tell a kept mode from that of a
    // newly created file.
    chmod(path.c_str(), 0640);
    FileSystem::WriteAllBytes(path, B("second, longer content"));
    EXPECT_EQ(FileSystem::ReadAllBytes(path), B("second, longer content"));
    EXPECT_EQ(AllNames(t.Path()), std::vector<std::string>{"icon.png"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file keeps its permissions

    // Empty content is a valid write: it leaves a file of length 0 and does not keep the old
    // bytes.
    FileSystem::WriteAllBytes(path, {});
    EXPECT_EQ(FileSystem::FileSize(path), 0);
}

TEST(FileSystemFiles, FailedWriteKeepsTheOldFile) {
    TempFolder t;
    // Target is a folder: refused, the folder and its content untouched, no temp file.
    FileSystem::CreateFolder(t / "out.svg");
    t.Write("out.svg/keep.txt", "keep");
    EXPECT_NE(ErrorNumberOf([&] { FileSystem::WriteAllBytes(t / "out.svg", B("data")); }), 0);
    EXPECT_EQ(t.Read("out.svg/keep.txt"), "keep");
    EXPECT_EQ(AllNames(t.Path()), std::vector<std::string>{"out.svg"});

    // Missing folder.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::WriteAllBytes(t / "nope/x.png", B("d")); }), vberr::PathNotFound);

    // A write that fails midway (file size limit): the old content stays and the temp file goes.
    t.Write("old.png", "old content");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with
    // an error that can be reported.
    auto savedHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again. With 4096 bytes allowed, the write of 100000 must break off partway.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    int err = ErrorNumberOf([&] { FileSystem::WriteAllBytes(t / "old.png", Bytes(100000, 7)); });
    // The limit holds for every file the process writes, so it is lifted before any check can fail
    // and leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    EXPECT_NE(err, 0);
    EXPECT_EQ(t.Read("old.png"), "old content");
    EXPECT_EQ(AllNames(t.Path()), (std::vector<std::string>{"old.png", "out.svg"}));
}

// A write killed halfway leaves its hidden temporary file; the clean-up of leftovers removes exactly
// such files, and neither one a write still holds nor any file of another name form.
TEST(FileSystemFiles, OnlyTheTemporaryFilesOfKilledWritesAreLeftoversThatGo) {
    TempFolder t;
    ASSERT_TRUE(KilledWrite(t / "icon.png"));
    std::vector<std::string> left = AllNames(t.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".icon.png.") && left[0].ends_with(".tmp")) << left[0];
    EXPECT_GT(FileSystem::FileSize(t / left[0]), 0);

    // Names of other forms stay: the user's, or ours with one character other.
    const std::vector<std::string> kept{
        "..0123456789ab.tmp",             ".icon.png-0123456789ab.tmp",  ".icon.png.0123456789AB.tmp",
        ".icon.png.0123456789a.tmp",      ".icon.png.0123456789abc.tmp", ".icon.png.0123456789ab.TMP",
        ".icon.png.0123456789ab.tmp.bak", ".icon.png.0123456789ag.tmp",  "icon.png.0123456789ab.tmp",
        "notes.tmp",
    };
    for (const std::string& name : kept) t.Write(name, "mine");
    // A folder and a link of the form stay, and so does the file the link names.
    FileSystem::CreateFolder(t / ".dir.png.0123456789ab.tmp");
    t.Write("target.txt", "mine");
    ASSERT_EQ(symlink((t / "target.txt").c_str(), (t / ".link.png.0123456789ab.tmp").c_str()), 0);
    // A write in progress holds its file locked.
    t.Write(".busy.png.0123456789ab.tmp", "half");
    const int busy = open((t / ".busy.png.0123456789ab.tmp").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    // The lock belongs to this open of the file, not to the process, so a second open within the
    // same process meets it as another process would.
    ASSERT_EQ(flock(busy, LOCK_EX), 0);

    // The one file removed is that of the killed write.
    EXPECT_EQ(FileSystem::RemoveAbandonedTemporaries(t.Path()), 1);
    std::vector<std::string> expected = kept;
    for (const char* name : {".busy.png.0123456789ab.tmp", ".dir.png.0123456789ab.tmp", ".link.png.0123456789ab.tmp",
                             "target.txt"})
        expected.push_back(name);
    std::vector<std::string> now = AllNames(t.Path());
    // Listings order names without regard to case, while std::sort goes by bytes; sorting both
    // sides the same way compares only which names are there.
    std::sort(expected.begin(), expected.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected);
    EXPECT_EQ(t.Read("target.txt"), "mine");
    // Once the write has ended (its process gone), its file is a leftover too.
    close(busy);
    EXPECT_EQ(FileSystem::RemoveAbandonedTemporaries(t.Path()), 1);
    EXPECT_FALSE(FileSystem::FileExists(t / ".busy.png.0123456789ab.tmp"));
    EXPECT_EQ(FileSystem::RemoveAbandonedTemporaries(t / "missing"), 0);
}

TEST(FileSystemFiles, ReadErrors) {
    TempFolder t;
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::ReadAllBytes(t / "missing.bin"); }), vberr::FileNotFound);
    // A folder gives 75 and not the number for a missing file; DeleteFile makes the same
    // distinction.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::ReadAllBytes(t.Path()); }), 75);
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::ReadTextFile(t / "missing.txt", 0, 65001); }), vberr::FileNotFound);
}

// A file is read whole when it is at most the limit, and not at all when larger; what is not a regular
// file counts as missing, and a pipe is refused rather than waited on.
TEST(FileSystemFiles, ReadFileUpToALimit) {
    TempFolder t;
    const std::string text(5000, 'x');
    t.Write("five.bin", text);
    t.Write("empty.bin", "");
    // The limits are the exact size, one byte more and one far larger: the result has the file's
    // length, never the limit's.
    for (size_t limit : {size_t(5000), size_t(5001), size_t(1) << 24}) {
        SCOPED_TRACE(limit);
        const auto read = FileSystem::ReadFileUpTo(t / "five.bin", limit);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, B(text));
    }
    // A file that is too large gives an empty optional, whereas a missing one raises an error, so
    // callers can tell the two apart.
    EXPECT_FALSE(FileSystem::ReadFileUpTo(t / "five.bin", 4999).has_value());
    EXPECT_FALSE(FileSystem::ReadFileUpTo(t / "five.bin", 0).has_value());
    // An empty file fits a limit of 0 and gives an optional that holds no bytes, which is not the
    // same as no value.
    EXPECT_EQ(FileSystem::ReadFileUpTo(t / "empty.bin", 0), std::optional<Bytes>(Bytes()));
    // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(mkfifo((t / "pipe.svg").c_str(), 0600), 0);
    for (const std::string& path : {t / "missing.bin", t.Path(), t / "pipe.svg", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ErrorNumberOf([&] { FileSystem::ReadFileUpTo(path, 100); }), vberr::FileNotFound);
    }
}

TEST(FileSystemFiles, TextFiles) {
    TempFolder t;
    t.Write("bom.txt", "\xEF\xBB\xBF" "Grüße\r\nZeile 2");
    EXPECT_EQ(FileSystem::ReadTextFile(t / "bom.txt", 0, 65001), "Grüße\r\nZeile 2");
    // 0xC3 begins a two-byte UTF-8 sequence, but "(" cannot continue it. Only the stray byte
    // becomes U+FFFD (EF BF BD), and the "(" stays.
    t.Write("bad.txt", "a\xC3(b");
    EXPECT_EQ(FileSystem::ReadTextFile(t / "bad.txt"), "a\xEF\xBF\xBD(b");
    // The literal is split because "A" would otherwise be read as another hex digit of \xFE. The
    // length is given since the text contains zero bytes.
    t.Write("u16.txt", std::string("\xFF\xFE" "A\0\xE4\0", 6));
    EXPECT_EQ(FileSystem::ReadTextFile(t / "u16.txt", 0, 1200), "Aä");
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::ReadTextFile(t / "bom.txt", 0, 1252); }), vberr::InvalidCall);

    FileSystem::WriteTextFile(t / "out.svg", "<svg>ä</svg>");
    EXPECT_EQ(t.Read("out.svg"), "<svg>ä</svg>"); // no byte-order mark
    FileSystem::WriteTextFile(t / "out16.txt", "ä", 1200, true);
    EXPECT_EQ(t.Read("out16.txt"), std::string("\xFF\xFE\xE4\0", 4));
}

TEST(FileSystemFiles, FileStreamWritesOnClose) {
    TempFolder t;
    t.Write("a.ico", "old");
    auto s = FileSystem::CreateFileStream(t / "a.ico");
    s->WriteUInt16(0);
    s->WriteUInt16(1);
    EXPECT_EQ(t.Read("a.ico"), "old"); // nothing replaced before the stream is complete
    s->Close();
    EXPECT_EQ(t.Read("a.ico"), std::string("\0\0\1\0", 4));
    EXPECT_EQ(ErrorNumberOf([&] { s->WriteUInt8(1); }), vberr::InvalidCall);
    // A missing folder is reported when the stream is created, not first at Close when the content
    // would already have been produced.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::CreateFileStream(t / "no/dir.ico"); }), vberr::PathNotFound);
}

TEST(FileSystemFolders, CreateDeleteRenameAndInfo) {
    TempFolder t;
    EXPECT_TRUE(FileSystem::CreateFolder(t / "a/b/c"));
    EXPECT_TRUE(FileSystem::FolderExists(t / "a/b/c"));
    EXPECT_TRUE(FileSystem::CreateFolder(t / "a/b/c")); // already there
    t.Write("file", "x");
    // A file standing where a parent folder is needed gives false, not an error.
    EXPECT_FALSE(FileSystem::CreateFolder(t / "file/sub"));

    t.Write("one.txt", "12345");
    t.Write("two.txt", "2");
    EXPECT_EQ(FileSystem::FileSize(t / "one.txt"), 5);
    auto age = std::chrono::system_clock::now() - FileSystem::FileModifiedTime(t / "one.txt");
    // The absolute value is taken because file times and the system clock can differ slightly in
    // either direction.
    EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::FileSize(t / "none"); }), vberr::FileNotFound);

    // Without the third argument an existing target is refused and both files stay, which is why
    // the same rename can be repeated with true below.
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::RenameFile(t / "one.txt", t / "two.txt"); }), vberr::FileAlreadyExists);
    EXPECT_EQ(t.Read("two.txt"), "2");
    FileSystem::RenameFile(t / "one.txt", t / "two.txt", true);
    EXPECT_EQ(t.Read("two.txt"), "12345");
    EXPECT_FALSE(FileSystem::FileExists(t / "one.txt"));
    FileSystem::RenameFile(t / "two.txt", t / "three.txt");
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::RenameFile(t / "two.txt", t / "x"); }), vberr::FileNotFound);

    FileSystem::DeleteFile(t / "three.txt");
    EXPECT_FALSE(FileSystem::FileExists(t / "three.txt"));
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::DeleteFile(t / "three.txt"); }), vberr::FileNotFound);
    EXPECT_EQ(ErrorNumberOf([&] { FileSystem::DeleteFile(t / "a"); }), 75);
    EXPECT_TRUE(FileSystem::FolderExists(t / "a"));
}

TEST(FileSystemListing, PatternListsWithoutRegardToCase) {
    TempFolder t;
    for (const char* f : {"b.svg", "A.SVG", "c.svgz", "D.SvGz", "e.png", "f.svg.bak", ".hidden.svg", "ä.svg"})
        t.Write(f, "x");
    FileSystem::CreateFolder(t / "icons.svg");
    FileSystem::CreateFolder(t / "Sub");

    auto files = FileSystem::ListFiles(t.Path(), "*.svg; *.SVGZ");
    // Order ignores case, with "ä" after the ASCII letters. The folder icons.svg and the hidden
    // file are left out, and f.svg.bak fails because a pattern must match up to the end of the
    // name. The blank after the semicolon is not part of the second pattern.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"A.SVG", "b.svg", "c.svgz", "D.SvGz", "ä.svg"}));
    EXPECT_EQ(files.Path(), t.Path());
    EXPECT_EQ(files.FullPath(0), t / "A.SVG");
    EXPECT_EQ(files.Item(0).Size, 1);
    EXPECT_EQ(ErrorNumberOf([&] { files.Item(5); }), vberr::Subscript);

    EXPECT_EQ(FileSystem::ListFolders(t.Path()).Names(), (std::vector<std::string>{"icons.svg", "Sub"}));
    auto both = FileSystem::List(t.Path(), "*.svg", ListKind::Both);
    EXPECT_EQ(both.Names(), (std::vector<std::string>{"A.SVG", "b.svg", "icons.svg", "ä.svg"}));
    EXPECT_TRUE(both.Item(2).IsFolder);
    // "?" stands for one character, not one byte: "ä" takes two bytes in UTF-8 and still matches.
    EXPECT_EQ(FileSystem::ListFiles(t.Path(), "?.svg").Names(), (std::vector<std::string>{"A.SVG", "b.svg", "ä.svg"}));
    EXPECT_EQ(FileSystem::ListFiles(t.Path(), "Ä.SVG").Count(), 1u);
    // Seven of the eight files count, the hidden one being left out; an empty pattern gives the
    // same number.
    EXPECT_EQ(FileSystem::ListFiles(t.Path(), "*.*").Count(), 7u);
    EXPECT_EQ(FileSystem::ListFiles(t.Path(), "").Count(), 7u);
    EXPECT_EQ(FileSystem::List(t.Path(), "*.svg", ListKind::Files, true).Count(), 4u);

    // A missing folder, or a file given in place of a folder, yields an empty list and raises
    // nothing.
    EXPECT_EQ(FileSystem::List(t / "missing").Count(), 0u);
    EXPECT_EQ(FileSystem::List(t / "e.png").Count(), 0u);
    EXPECT_TRUE(FileSystem::MatchesPattern("x.TPL", "*.tpl"));
    EXPECT_FALSE(FileSystem::MatchesPattern("x.tpl2", "*.tpl"));
    EXPECT_TRUE(FileSystem::MatchesPattern("aXbXc", "a*b*c"));
    // The "d" left over after the last "c" spoils the match, as the pattern does not end in a
    // star.
    EXPECT_FALSE(FileSystem::MatchesPattern("aXbXcd", "a*b*c"));
}

TEST(FileSystemListing, UnreadableFolderGivesEmptyListing) {
    TempFolder t;
    // The child below runs under another user and must be able to pass through this folder;
    // otherwise the listing would be empty for the wrong reason.
    chmod(t.Path().c_str(), 0755);
    FileSystem::CreateFolder(t / "locked");
    t.Write("locked/a.svg", "x");
    chmod((t / "locked").c_str(), 0);
    auto list = [&] {
        auto l = FileSystem::ListFiles(t / "locked", "*.svg");
        return l.Count();
    };
    if (geteuid() != 0) {
        EXPECT_EQ(list(), 0u);
        return;
    }
    // Root reads every folder: check as an unprivileged user in a child process.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit code: 0 for an empty listing, 1 for files found, 2 when
    // privileges could not be dropped, 3 for an exception. It leaves by _exit, so it runs no
    // destructors or exit handlers on its copy of the parent's state.
    if (pid == 0) {
        // Groups go first and the user last, because after setuid the process may no longer change
        // its groups.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // If the folder still opens, the process has kept its rights and the listing would prove
        // nothing.
        if (DIR* d = opendir((t / "locked").c_str())) {
            closedir(d);
            _exit(2);
        }
        try {
            _exit(list() == 0 ? 0 : 1);
        } catch (...) {
            _exit(3);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    PV_NEEDS(WEXITSTATUS(status) == 2 ? "root cannot drop its privileges here" : "");
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileSystemProgramFolder, ExecutableFolderAndOverride) {
    std::string folder = FileSystem::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    // The folder is that of the running executable, so the test program itself must be found in
    // it.
    EXPECT_TRUE(FileSystem::FileExists(folder + "/pv_test_io"));
    FileSystem::SetProgramFolderOverride("/opt/Pellavine test/");
    EXPECT_EQ(FileSystem::ProgramFolder(), "/opt/Pellavine test");
    // An empty override brings back the real folder, and tests that run later in this process
    // depend on that.
    FileSystem::SetProgramFolderOverride("");
    EXPECT_EQ(FileSystem::ProgramFolder(), folder);
}

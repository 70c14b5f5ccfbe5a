// The files of a chosen folder, opened only where they lie beneath it: by the kernel's resolution beneath
// the folder, and by the check that stands in for it where the kernel lacks it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/io/FolderFiles.h"
#include "TempFolder.h"

using namespace pv;
using namespace pvtest;
namespace fs = std::filesystem;

namespace {

using Refused = FolderFiles::Refused;

// What the opened file holds; the descriptor is closed.
std::string ReadAll(int fd) {
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(fd);
    return text;
}

struct Resolution {
    bool checked;
    explicit Resolution(bool checkEveryFile) : checked(checkEveryFile) { FolderFiles::CheckEveryFile(checked); }
    ~Resolution() { FolderFiles::CheckEveryFile(false); }
};

// A chosen folder with its own drawings and links, beside a folder of the user's that it must not reach.
struct Chosen {
    TempFolder root;
    std::string folder = root / "chosen", outside = root / "outside";
    Chosen() {
        fs::create_directories(folder + "/sub");
        fs::create_directories(outside);
        root.Write("chosen/drawing.svg", "drawing");
        root.Write("chosen/sub/inner.svg", "inner");
        root.Write("outside/note.svg", "the user's note");
    }
    void Link(const std::string& name, const std::string& to) const { fs::create_symlink(to, folder + "/" + name); }
};

} // namespace

TEST(FolderFiles, OnlyOrdinaryFilesBeneathTheFolderOpen) {
    struct Case {
        std::string name, to; // a link to `to` where given
        Refused refused;
        std::string read = {};
        int error = 0;
    };
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "every file checked" : "resolved beneath the folder by the kernel");
        const Resolution resolution(checked);
        Chosen chosen;
        const Case cases[] = {
            {"drawing.svg", "", Refused::None, "drawing"},
            {"sub/inner.svg", "", Refused::None, "inner"},
            {"within.svg", "drawing.svg", Refused::None, "drawing"},
            {"down.svg", "sub/inner.svg", Refused::None, "inner"},
            {"roundabout.svg", "sub/../drawing.svg", Refused::None, "drawing"},
            {"back.svg", "../chosen/drawing.svg", Refused::None, "drawing"},
            {"absolute within.svg", chosen.folder + "/drawing.svg", Refused::None, "drawing"},
            {"absolute out.svg", chosen.outside + "/note.svg", Refused::Outside},
            {"up.svg", "../outside/note.svg", Refused::Outside},
            {"environ.svg", "/proc/self/environ", Refused::Outside},
            {"mem.svg", "/proc/self/mem", Refused::Outside},
            {"through proc.svg", "/proc/self/root" + chosen.outside + "/note.svg", Refused::Outside},
            // Through a link of /proc, even where the name reaches the folder's path: the name need not mean it.
            {"proc back.svg", "/proc/self/root" + chosen.folder + "/drawing.svg", Refused::Outside},
            {"proc cwd.svg", "/proc/self/cwd/" + fs::relative(chosen.folder + "/drawing.svg").string(),
             Refused::Outside},
            {"device.svg", "/dev/null", Refused::Outside},
            {"outdir", chosen.outside, Refused::Outside},
            {"outdir/note.svg", "", Refused::Outside},
            // Out of the folder and back into it, by its identity.
            {"out and back.svg", "outdir/../chosen/drawing.svg", Refused::None, "drawing"},
            {"subdir", "sub", Refused::NoFile},
            {"subdir/inner.svg", "", Refused::None, "inner"},
            {"absolute subdir", chosen.folder + "/sub", Refused::NoFile},
            {"absolute subdir/inner.svg", "", Refused::None, "inner"},
            // As many links as the system follows in one name, and one more.
            {"chain0.svg", "", Refused::None, "drawing"},
            {"chain41.svg", "chain0.svg", Refused::Unreadable, "", ELOOP},
            {"nothing.svg", "missing.svg", Refused::Unreadable, "", ENOENT},
            {"loop.svg", "loop.svg", Refused::Unreadable, "", ELOOP},
            {"missing.svg", "", Refused::Unreadable, "", ENOENT},
        };
        for (const Case& c : cases)
            if (!c.to.empty()) chosen.Link(c.name, c.to);
        for (int i = 0; i < 40; ++i)
            chosen.Link("chain" + std::to_string(i) + ".svg",
                        i < 39 ? "chain" + std::to_string(i + 1) + ".svg" : "drawing.svg");
        fs::create_directory(chosen.folder + "/folder.svg");
        ASSERT_EQ(mkfifo((chosen.folder + "/pipe.svg").c_str(), 0600), 0);
        const FolderFiles files(chosen.folder);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (c.to.empty() ? "" : " -> " + c.to));
            const FolderFiles::Opened opened = files.Open(c.name);
            EXPECT_EQ(opened.refused, c.refused);
            EXPECT_EQ(opened.error, c.error);
            if (c.refused == Refused::None) {
                ASSERT_GE(opened.fd, 0);
                EXPECT_EQ(fcntl(opened.fd, F_GETFD), FD_CLOEXEC);
                EXPECT_EQ(ReadAll(opened.fd), c.read);
            } else {
                EXPECT_EQ(opened.fd, -1);
            }
        }
        for (const char* name : {"folder.svg", "pipe.svg"}) {
            SCOPED_TRACE(name);
            const FolderFiles::Opened opened = files.Open(name);
            EXPECT_EQ(opened.refused, Refused::NoFile);
            EXPECT_EQ(opened.fd, -1);
        }
        // The kernel's files are no drawings, also where the folder chosen is one of its own.
        const FolderFiles proc("/proc/self");
        EXPECT_EQ(proc.Open("environ").refused, Refused::NoFile);
        EXPECT_EQ(FolderFiles(chosen.root / "gone").Open("drawing.svg").refused, Refused::Unreadable);
    }
}

// The folder is held from the start of the run: a file swapped for a link out of it while the run goes on is
// refused, and so is every file of a folder swapped for a link elsewhere.
TEST(FolderFiles, WhatIsSwappedWhileTheRunGoesOnIsResolvedAnew) {
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "every file checked" : "resolved beneath the folder by the kernel");
        const Resolution resolution(checked);
        Chosen chosen;
        const FolderFiles files(chosen.folder);
        FolderFiles::Opened opened = files.Open("drawing.svg");
        ASSERT_EQ(opened.refused, Refused::None);
        EXPECT_EQ(ReadAll(opened.fd), "drawing");

        fs::remove(chosen.folder + "/drawing.svg");
        chosen.Link("drawing.svg", chosen.outside + "/note.svg");
        opened = files.Open("drawing.svg");
        EXPECT_EQ(opened.refused, Refused::Outside);
        EXPECT_EQ(opened.fd, -1);

        // The folder renamed and its name taken by a link to the outside folder: the run reads on in the
        // folder it began with.
        fs::rename(chosen.folder, chosen.root / "moved");
        fs::create_symlink(chosen.outside, chosen.folder);
        opened = files.Open("sub/inner.svg");
        ASSERT_EQ(opened.refused, Refused::None);
        EXPECT_EQ(ReadAll(opened.fd), "inner");
        EXPECT_EQ(files.Open("note.svg").refused, Refused::Unreadable);
        // Absolute links are judged by where they lead, not by the name the folder had: its new name leads
        // into it, its old one out.
        fs::create_symlink(chosen.root / "moved/sub/inner.svg", chosen.root / "moved/new name.svg");
        fs::create_symlink(chosen.folder + "/note.svg", chosen.root / "moved/old name.svg");
        opened = files.Open("new name.svg");
        ASSERT_EQ(opened.refused, Refused::None);
        EXPECT_EQ(ReadAll(opened.fd), "inner");
        EXPECT_EQ(files.Open("old name.svg").refused, Refused::Outside);
    }
}

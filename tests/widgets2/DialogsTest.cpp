// The rename, folder and file dialog bodies, on a temporary folder tree.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Widgets2Support.h"
#include "platform/io/FileSystem.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwFolderDialog.h"
#include "widgets/cwRename.h"
#include "widgets/cwTextBox.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// Each test works on its own folders a, b and c, with two .tpl files and one .db file in a. Folder
// c plays the program folder and a the template folder, which gives the dialogs' fallback paths
// known values.
class Dialogs : public pvtest::W2Fixture {
protected:
    void SetUp() override {
        W2Fixture::SetUp();
        headless::Resize(*form, 700, 700);
        // mkdtemp writes the unique name into this buffer, so it has to be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/pvw2_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        tmp = tmpl;
        for (const char* d : {"a", "b", "c"}) fs::create_directory(tmp + "/" + d);
        FileSystem::WriteTextFile(tmp + "/a/one.tpl", "x");
        FileSystem::WriteTextFile(tmp + "/a/two.tpl", "x");
        FileSystem::WriteTextFile(tmp + "/a/icons.db", "x");
        FileSystem::SetProgramFolderOverride(tmp + "/c");
        // The template path ends in a separator, while the dialogs are expected to report the
        // folder without one.
        WidgetServices::Instance().TemplatePath = [this] { return tmp + "/a/"; };
    }
    // These hooks and overrides are shared by the whole process and would carry over into the next
    // test. TemplatePath also captures this fixture, so it must not outlive it.
    void TearDown() override {
        W2Fixture::TearDown();
        WidgetServices::Instance().TemplatePath = nullptr;
        WidgetServices::Instance().LanguageText = nullptr;
        FileSystem::SetProgramFolderOverride("");
        FileSystem::SetShellLauncher(nullptr);
        // With an error code remove_all reports a failure here instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }
    // Finds the row by its text and clicks the middle of it. TopIndex is taken off because the
    // position counts from the first visible row: entry 5 with TopIndex 2 is hit 3.5 row heights
    // down. The list is not scrolled, so the row must already be in view. The ASSERT ends this
    // helper only, not the test that called it.
    template <class L>
    void ClickRow(L& list, const std::string& entry) {
        int i = 0;
        while (i < list.ListCount() && list.List(i) != entry) ++i;
        ASSERT_LT(i, list.ListCount()) << entry;
        double x, y, w, h;
        list.Widget().AbsolutePixelRect(x, y, w, h);
        headless::Click(*form, x + 30, y + (i - list.TopIndex() + 0.5) * list.RowHeight());
    }
    std::string tmp;
    std::vector<std::string> events;
};

// ---- rename ----

TEST_F(Dialogs, RenameSavesOnlyAChangedNonEmptyNameExactlyAsTyped) {
    // The prefix makes looked-up captions recognisable: a caption without T: would not have come
    // through LanguageText.
    WidgetServices::Instance().LanguageText = [](std::string_view key) {
        return WidgetText{"T:" + std::string(key), ""};
    };
    auto r = Root().Add(std::make_shared<cwRename>(), "Rename", 0, 0, 300, 90);
    EXPECT_EQ(std::static_pointer_cast<cwLabel>(r->Widgets().Item("lblName"))->Caption(), "T:NewName");
    EXPECT_EQ(r->SaveButton().Caption(), "T:Save");
    EXPECT_EQ(r->CloseButton().Caption(), "T:Close");
    r->NameChanged.Connect([this](const std::string& n) { events.push_back(n); });
    // Sets the name that later text is compared with and also fills the box, so Save starts out
    // disabled.
    r->Name("Icon 1");
    auto& save = r->SaveButton().Widget();
    EXPECT_EQ(r->TextBox().Text(), "Icon 1");
    EXPECT_FALSE(save.Enabled());
    // The comparison is exact. A change of case alone enables Save, and so does a single blank,
    // which counts as a name; only the unchanged and the empty text keep it disabled.
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {{"Icon 1", false}, {"", false}, {"icon 1", true}, {"Icon 2", true}, {" ", true}};
    for (auto c : cases) {
        r->TextBox().Text(c.text);
        EXPECT_EQ(save.Enabled(), c.enabled) << "'" << c.text << "'";
    }
    r->TextBox().Text("Icon 1");
    r->TextBox().Widget().SetFocus();
    headless::KeyDown(*form, 13);
    EXPECT_TRUE(form->Visible()) << "Enter with Save disabled does nothing";
    // The blanks at both ends must arrive in the event untouched. 13 is Enter, which now saves and
    // hides the form because Save is enabled.
    r->TextBox().Text(" New name ");
    headless::KeyDown(*form, 13);
    EXPECT_EQ(events, std::vector<std::string>{" New name "});
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(r->Widget().Key(), "Rename");
    EXPECT_EQ(r->Widgets().Widget("btnClose").Left(), 170);
}

TEST_F(Dialogs, RenameEscapeClosesWithoutAnEventAndAFailingOwnerKeepsItOpen) {
    auto r = Root().Add(std::make_shared<cwRename>(), "Rename", 0, 0, 300, 90);
    // Records the name before throwing, so the test can tell that the event was raised even though
    // its handler failed.
    r->NameChanged.Connect([this](const std::string& n) {
        events.push_back(n);
        throw VbError(5, "owner failed");
    });
    r->Name("A");
    r->TextBox().Text("B");
    headless::Click(r->SaveButton().Widget());
    EXPECT_TRUE(form->Visible());
    ASSERT_EQ(errors.size(), 1u);
    // The error is trapped in the button's click procedure, before the dialog gets to close, so
    // the form stays visible and the user's text is not lost.
    EXPECT_EQ(errors[0], "cwRename:btnSave_Click#5 owner failed");
    r->TextBox().Widget().SetFocus();
    headless::KeyDown(*form, 27);
    EXPECT_FALSE(form->Visible());
    // Still the one event from the failed save: Escape (27) closes the form without reporting the
    // name again.
    EXPECT_EQ(events.size(), 1u);
}

// ---- folder dialog ----

TEST_F(Dialogs, FolderDialogReportsATypedFolderOnOk) {
    auto d = std::make_shared<cwFolderDialog>();
    // The folder and the handler are set before the dialog joins the widget tree; the list and the
    // box must pick the folder up when they are created.
    d->Folder(tmp + "/a");
    d->ValueChanged.Connect([this](const std::string& p) { events.push_back(p); });
    Root().Add(d, "FolderDialog", 0, 0, 510, 560);
    EXPECT_EQ(d->DirList().Path(), tmp + "/a");
    EXPECT_EQ(d->TextBox().Text(), tmp + "/a") << "the box names the folder the list shows";
    // A path that is no folder leaves the list where it was, so the box and the list can differ
    // for a while.
    d->TextBox().Text(tmp + "/nope");
    EXPECT_EQ(d->DirList().Path(), tmp + "/a") << "not a folder: the list stays";
    d->TextBox().Text("");
    d->TextBox().Widget().SetFocus();
    headless::TypeText(*form, tmp + "/b"); // the list follows every existing prefix on the way
    EXPECT_EQ(d->DirList().Path(), tmp + "/b");
    headless::Click(d->Widgets().Widget("btnOk"));
    EXPECT_EQ(events, std::vector<std::string>{tmp + "/b"});
    EXPECT_FALSE(form->Visible());
}

// A new sub-folder typed after the list's folder is the choice, not the folder the list stays at; a
// relative one lies in the list's folder.
TEST_F(Dialogs, FolderDialogKeepsATypedFolderThatDoesNotExistYet) {
    // Both spellings must give the same result: the absolute one loses its final separator, and
    // the relative one is put behind the list's folder, tmp/a.
    for (const std::string& typed : {tmp + "/a/new/", std::string("new")}) {
        SCOPED_TRACE(typed);
        events.clear();
        auto d = std::make_shared<cwFolderDialog>();
        d->Folder(tmp + "/a");
        d->ValueChanged.Connect([this](const std::string& p) { events.push_back(p); });
        Root().Add(d, "FolderDialog", 0, 0, 510, 560);
        // Ok in the previous round hid the form, so it has to be shown again before it can take
        // input.
        form->Show(0);
        d->TextBox().Text(""); // the box names the list's folder; the user types over it
        d->TextBox().Widget().SetFocus();
        headless::TypeText(*form, typed);
        // The typed text names no existing folder, so the list stays at a while the box already
        // holds the choice that Ok will report.
        EXPECT_EQ(d->DirList().Path(), tmp + "/a");
        headless::Click(d->Widgets().Widget("btnOk"));
        EXPECT_EQ(events, std::vector<std::string>{tmp + "/a/new"});
        EXPECT_FALSE(fs::exists(tmp + "/a/new")) << "the owner creates it";
        // Frees the name for the dialog of the next round.
        Root().Remove("FolderDialog");
    }
}

TEST_F(Dialogs, FolderDialogStartsAtTheProgramFolderAndOkAfterAListClickReportsIt) {
    auto d = std::make_shared<cwFolderDialog>();
    // A starting folder that does not exist makes the dialog fall back to the program folder,
    // which the fixture has set to c.
    d->Folder(tmp + "/missing");
    d->ValueChanged.Connect([this](const std::string& p) { events.push_back(p); });
    Root().Add(d, "FolderDialog", 0, 0, 510, 560);
    EXPECT_EQ(d->DirList().Path(), tmp + "/c");
    EXPECT_EQ(d->TextBox().Text(), tmp + "/c") << "the box names the folder the list shows";
    EXPECT_TRUE(events.empty()) << "showing it is no choice";
    // The list also shows the parent folder as an entry with its full path. Clicking it fills the
    // box and leaves the caret behind the last character.
    ClickRow(d->DirList(), tmp);
    EXPECT_EQ(d->TextBox().Text(), tmp);
    EXPECT_EQ(d->TextBox().SelStart(), int(tmp.size()));
    headless::KeyDown(*form, 13); // Ok is the default button
    EXPECT_EQ(events, std::vector<std::string>{tmp});
}

TEST_F(Dialogs, FolderDialogRefusesPastedNonFoldersAndCancelOrEscapeReportNothing) {
    auto d = std::make_shared<cwFolderDialog>();
    d->Folder(tmp + "/a");
    d->ValueChanged.Connect([this](const std::string& p) { events.push_back(p); });
    Root().Add(d, "FolderDialog", 0, 0, 510, 560);
    d->TextBox().Text("");
    d->TextBox().Widget().SetFocus();
    // Key 86 with shift 2 is Ctrl+V. The path of a file is refused as a whole and the box stays
    // empty; the path of a folder is taken and the list follows it.
    WidgetEngine::Instance().Clipboard().SetText(tmp + "/a/one.tpl");
    headless::KeyDown(*form, 86, 2);
    EXPECT_EQ(d->TextBox().Text(), "");
    WidgetEngine::Instance().Clipboard().SetText(tmp + "/b");
    headless::KeyDown(*form, 86, 2);
    EXPECT_EQ(d->TextBox().Text(), tmp + "/b");
    EXPECT_EQ(d->DirList().Path(), tmp + "/b");

    std::vector<std::string> launched;
    // Stands in for the real launcher and keeps its arguments: the first is the program, the
    // second the folder to open. Returning true means that the start succeeded.
    FileSystem::SetShellLauncher([&](const std::vector<std::string>& argv) {
        launched = argv;
        return true;
    });
    headless::Click(d->Widgets().Widget("btnExplorer"));
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1], tmp + "/b");
    EXPECT_TRUE(form->Visible()) << "Explorer leaves the dialog open";
    // Nothing to open the folder with: a message says so.
    FileSystem::SetShellLauncher([](const std::vector<std::string>&) { return false; });
    std::string said;
    // The message must name the folder and the program that was tried, so that the user can see
    // what is wrong.
    WidgetServices::Instance().ShowMessage = [&](const std::string& title, const std::string& message) {
        said = title + ": " + message;
    };
    headless::Click(d->Widgets().Widget("btnExplorer"));
    EXPECT_NE(said.find("Cannot open: "), std::string::npos) << said;
    EXPECT_NE(said.find(tmp + "/b"), std::string::npos) << said;
    EXPECT_NE(said.find("xdg-open"), std::string::npos) << said;
    // The hook refers to the local string above, and the fixture's teardown does not reset it, so
    // it is removed here.
    WidgetServices::Instance().ShowMessage = nullptr;

    headless::Click(d->Widgets().Widget("btnCancel"));
    EXPECT_FALSE(form->Visible());
    // Cancel has hidden the form; it is shown again so that Escape can be tried on the same
    // dialog. Neither way may report a folder.
    form->Show();
    d->TextBox().Widget().SetFocus();
    headless::KeyDown(*form, 27);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(events.empty());
    Shot("folderdialog.png");
}

// ---- opening in the desktop ----

// xdg-open is there but finds no program for the target: it ends with an error a moment after it
// started, and a message says so. An opener that succeeds says nothing.
TEST_F(Dialogs, AnOpenerThatFindsNoProgramIsReported) {
    fs::create_directory(tmp + "/bin");
    const std::string opener = tmp + "/bin/xdg-open";
    FileSystem::WriteTextFile(opener, "#!/bin/sh\ncase \"$1\" in *nothing*) exit 3;; esac\nexit 0\n");
    fs::permissions(opener, fs::perms::owner_all);
    std::vector<std::string> said;
    WidgetServices::Instance().ShowMessage = [&](const std::string& title, const std::string& message) {
        said.push_back(title + ": " + message);
    };
    // Copied into a string because setenv may invalidate the pointer that getenv returned, and the
    // old value is needed for restoring.
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (tmp + "/bin:" + path).c_str(), 1);
    // Without a launcher hook the program is really started, which this test depends on.
    FileSystem::SetShellLauncher(nullptr);
    // Both calls return true, since the result only tells whether the opener started. The failure
    // of the second shows up later, through its exit code.
    const bool opened = OpenInDesktop("help.example.test/opens");
    const bool started = OpenInDesktop("help.example.test/nothing");
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(opened && started) << "both openers started";
    // The loop's ticks look at the openers; the clock is the test's, the openers run in real time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the first message, for 30 real seconds at most. Advancing the clock runs the
    // checks on the openers, and the short sleep gives the processes real time to end.
    while (said.empty() && std::chrono::steady_clock::now() < end) {
        headless::AdvanceClock(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Cannot open: "), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("https://help.example.test/nothing"), std::string::npos) << said[0];
    WidgetServices::Instance().ShowMessage = nullptr;
}

// ---- file dialog ----

class FileDialog : public Dialogs {
protected:
    // The base set-up comes first because it provides the form and the template folder that the
    // dialog shows on opening. All three events go into one log with their names in front, so
    // tests can check their order relative to each other.
    void SetUp() override {
        Dialogs::SetUp();
        d = std::make_shared<cwFileDialog>();
        EXPECT_THROW(d->FileExtension("tpl"), VbError) << "the children come with the widget tree";
        Root().Add(d, "Filedialog", 5, 5, 590, 500);
        d->ValueChanged.Connect([this](const std::string& s) { events.push_back("ValueChanged:" + s); });
        d->Path.Connect([this](const std::string& s) { events.push_back("Path:" + s); });
        d->Filename.Connect([this](const std::string& s) { events.push_back("Filename:" + s); });
    }
    std::shared_ptr<cwFileDialog> d;
};

TEST_F(FileDialog, ChildrenAreSizedFromThePanelAndTheTemplateFolderIsShown) {
    auto rect = [&](const char* key) {
        auto& w = d->Widgets().Widget(key);
        return std::vector<double>{w.Left(), w.Top(), w.Width(), w.Height()};
    };
    // The panel is 590 wide and 500 high. The box and the file list both end at 580 (70 + 510 and
    // 290 + 290), the folder list ends at 290 where the file list begins, and both lists reach the
    // bottom, 40 + 460.
    EXPECT_EQ(rect("txtFile"), (std::vector<double>{70, 5, 510, 24}));
    EXPECT_EQ(rect("DirList"), (std::vector<double>{5, 40, 285, 460}));
    EXPECT_EQ(rect("FileList"), (std::vector<double>{290, 40, 290, 460}));
    EXPECT_EQ(d->SelectedPath(), tmp + "/a");
    // A folder that does not exist is ignored and the template folder stays selected.
    d->Filepath(tmp + "/missing");
    EXPECT_EQ(d->SelectedPath(), tmp + "/a");
    // Type 1 chooses folders and type 0 files, and the label changes with it at once.
    d->FileDialogType(1);
    EXPECT_EQ(d->Widgets().Item("lblFile")->TypeName(), "cwLabel");
    EXPECT_EQ(std::static_pointer_cast<cwLabel>(d->Widgets().Item("lblFile"))->Caption(), "Folder");
    d->FileDialogType(0);
    EXPECT_EQ(std::static_pointer_cast<cwLabel>(d->Widgets().Item("lblFile"))->Caption(), "File");
    // Neither opening the dialog nor setting its properties counts as a choice by the user, so no
    // event may have been raised.
    EXPECT_TRUE(events.empty());
}

TEST_F(FileDialog, FileModeReportsFolderAndFileClicksInOrder) {
    d->FileExtension("tpl");
    d->FileDialogType(0);
    // Starts one level up so that the click on a is a real change of folder.
    d->Filepath(tmp);
    ClickRow(d->DirList(), tmp + "/a");
    // The new text of the box is reported first, with a separator at the end, and the folder
    // list's own path follows without one.
    EXPECT_EQ(events, (std::vector<std::string>{"ValueChanged:" + tmp + "/a/", "Path:" + tmp + "/a"}));
    ASSERT_EQ(d->FileList().ListCount(), 2) << "only *.tpl";
    events.clear();
    ClickRow(d->FileList(), "two.tpl");
    EXPECT_EQ(events, (std::vector<std::string>{"ValueChanged:" + tmp + "/a/two.tpl", "Filename:two.tpl"}));
    EXPECT_EQ(d->TextBox().Text(), tmp + "/a/two.tpl");
    events.clear();
    // Clicking the same file leaves the text as it is, so ValueChanged is not raised; Filename
    // reports the click itself.
    ClickRow(d->FileList(), "two.tpl");
    EXPECT_EQ(events, std::vector<std::string>{"Filename:two.tpl"}) << "the same file again";
    // A new extension filters the folder already shown, which leaves only icons.db.
    d->FileExtension("db");
    EXPECT_EQ(d->FileList().ListCount(), 1);
}

TEST_F(FileDialog, FolderModeReportsPathTwiceAndFollowsTypedAndPastedFolders) {
    d->FileExtension("tpl");
    d->FileDialogType(1);
    d->Filepath(tmp);
    ClickRow(d->DirList(), tmp + "/b");
    // One click gives two Path events in folder mode: the first carries the box's text with its
    // separator, the second the list's path.
    EXPECT_EQ(events, (std::vector<std::string>{"Path:" + tmp + "/b/", "Path:" + tmp + "/b"}));
    events.clear();
    // Here the text is set directly, so the single event carries it as given, without an added
    // separator, and the list follows because the folder exists.
    d->TextBox().Text(tmp + "/c");
    EXPECT_EQ(d->SelectedPath(), tmp + "/c");
    EXPECT_EQ(events, std::vector<std::string>{"Path:" + tmp + "/c"});
    d->TextBox().Text(tmp + "/zz");
    EXPECT_EQ(d->SelectedPath(), tmp + "/c") << "reported, but the list stays";

    d->TextBox().Text("");
    d->TextBox().Widget().SetFocus();
    WidgetEngine::Instance().Clipboard().SetText(tmp + "/a");
    headless::KeyDown(*form, 86, 2);
    EXPECT_EQ(d->TextBox().Text(), tmp + "/a/") << "a pasted folder gets its separator";
    WidgetEngine::Instance().Clipboard().SetText("not a folder");
    // Emptied first so that an empty box after the paste shows that the text was refused.
    d->TextBox().Text("");
    headless::KeyDown(*form, 86, 2);
    EXPECT_EQ(d->TextBox().Text(), "");
}

} // namespace

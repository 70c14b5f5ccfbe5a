// The folder and file lists over a temporary folder, and the tree over a tree data source.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ReadyWidgetsSupport.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwDirList.h"
#include "platform/widgets/cwFileList.h"
#include "platform/widgets/cwTree.h"

using namespace pv;
using pvtest::FormTest;
namespace fs = std::filesystem;

namespace {

// Runs the folder and file lists against real folders on disk, and the tree widget against a tree
// data source, by clicking at computed positions on a headless form. Lists builds its folders
// under a name holding the process id, so test processes running side by side stay apart, and
// removes them afterwards. Tree keeps the data source at hand next to the widget, so a node can be
// opened from either side and checked on the other. The click helpers repeat the positions given
// to the widgets in SetUp, so the two must change together.
class Lists : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        dir = fs::temp_directory_path() / ("pv_rw_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left, as stray folders
        // would add rows.
        fs::remove_all(dir);
        fs::create_directories(dir / "Alpha" / "Inner");
        fs::create_directories(dir / "Beta");
        for (const char* n : {"one.tpl", "Two.TPL", "notes.txt"})
            std::ofstream(dir / n) << "x";
        root = dir.string();
        dirList = form->Widgets().Add(New_w<cwDirList>("cwDirList"), "DirList", 5, 40, 285, 200);
        fileList = form->Widgets().Add(New_w<cwFileList>("cwFileList"), "FileList", 290, 40, 290, 200);
        dirList->Click.Connect([this] { ++dirClicks; });
        fileList->Click.Connect([this] { ++fileClicks; });
    }
    void TearDown() override {
        std::error_code ec;
        // One test takes all rights from this folder, and its content could not be deleted until
        // they are restored. In the other tests it does not exist, and the error_code overload
        // keeps that from throwing.
        fs::permissions(dir / "Locked", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
        FormTest::TearDown();
    }
    // Index of the row showing the folder, -1 when missing.
    int DirRow(const std::string& path) {
        for (int i = 0; i < dirList->ListCount(); ++i)
            if (dirList->List(i) == path) return i;
        return -1;
    }
    // Turns a row into form coordinates. The list sits at (5, 40), so with top index 6 row 8
    // starts two row heights below 40, and half a row more hits its middle. The row must be
    // scrolled into view.
    void ClickDirRow(int row) {
        double rowTop = (row - dirList->TopIndex()) * dirList->RowHeight();
        headless::Click(*form, 5 + 40, 40 + rowTop + dirList->RowHeight() / 2);
    }
    // Takes no scroll offset into account, so it fits only while the file list is at its top.
    void ClickFileRow(int row) { headless::Click(*form, 290 + 40, 40 + row * fileList->RowHeight() + 5); }
    fs::path dir;
    std::string root;
    std::shared_ptr<cwDirList> dirList;
    std::shared_ptr<cwFileList> fileList;
    int dirClicks = 0, fileClicks = 0;
};

} // namespace

TEST_F(Lists, FolderListShowsTheFolderAndItsSubFoldersAndOpensAClickedOne) {
    // The trailing slash is dropped from Path, while PathText shows one.
    dirList->Path(root + "/");
    EXPECT_EQ(dirList->Path(), root);
    EXPECT_EQ(dirList->PathText(), root + "/");
    EXPECT_EQ(dirClicks, 0) << "no Click from code";
    int alpha = DirRow(root + "/Alpha");
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(DirRow(root + "/Beta"), alpha + 1);
    EXPECT_EQ(DirRow("/"), 0);
    // The sub folders follow directly after the current folder, so the row before the first of
    // them is the current one.
    EXPECT_EQ(dirList->ListIndex(), alpha - 1) << "the current folder is the current row";
    ClickDirRow(alpha);
    EXPECT_EQ(dirClicks, 1);
    EXPECT_EQ(dirList->Path(), root + "/Alpha");
    EXPECT_GE(DirRow(root + "/Alpha/Inner"), 0);
    // Opening Alpha hides its sibling: the list then shows the way down to Alpha and what lies
    // inside it.
    EXPECT_EQ(DirRow(root + "/Beta"), -1);
    try {
        dirList->Path(root + "/Missing");
        FAIL();
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 76);
    }
    // The failed assignment left the former folder in place.
    EXPECT_EQ(dirList->Path(), root + "/Alpha");
}

TEST_F(Lists, FileListShowsMatchingFilesAndGivesTheFullPath) {
    // Matching ignores case, so "Two.TPL" is found too, and it is listed after "one.tpl" although
    // a capital T comes before a small o in byte order.
    fileList->Pattern("*.tpl");
    fileList->Path(root);
    ASSERT_EQ(fileList->ListCount(), 2);
    EXPECT_EQ(fileList->List(0), "one.tpl");
    EXPECT_EQ(fileList->List(1), "Two.TPL");
    EXPECT_EQ(fileList->FileName(), "");
    EXPECT_EQ(fileList->SelectedName(), "");
    ClickFileRow(1);
    EXPECT_EQ(fileClicks, 1);
    EXPECT_EQ(fileList->FileName(), "Two.TPL");
    EXPECT_EQ(fileList->SelectedName(), root + "/Two.TPL");
    std::ofstream(dir / "three.tpl") << "x";
    fileList->Refresh();
    EXPECT_EQ(fileList->ListCount(), 3);
    // The selection is held by name, so it stays on the same file even if the new file shifts its
    // row.
    EXPECT_EQ(fileList->FileName(), "Two.TPL") << "the selection survives a refresh";
    ClickFileRow(5); // below the rows
    EXPECT_EQ(fileClicks, 1);
    fileList->Pattern("*.db");
    EXPECT_EQ(fileList->ListCount(), 0);
    EXPECT_EQ(fileList->SelectedName(), "");
}

TEST_F(Lists, UnreadableVanishingAndOddlyNamedFoldersCauseNoErrors) {
    fs::create_directories(dir / "Locked");
    // The file has to be written before the rights are taken away, or creating it would fail for
    // an ordinary user.
    std::ofstream(dir / "Locked" / "hidden.tpl") << "x";
    ::chmod((dir / "Locked").c_str(), 0);
    // These bytes are not valid UTF-8. The name must pass through list, click and path unchanged,
    // since a replaced byte would name a folder that does not exist.
    std::string bad = root + "/bad\xff\xfe name";
    fs::create_directories(bad);
    std::ofstream(bad + "/file\xc3.tpl") << "x";
    // 250 characters stay within the 255 bytes that common Linux file systems allow for a name.
    std::string longName = root + "/" + std::string(250, 'L');
    fs::create_directories(longName);
    std::vector<std::string> errors;
    auto previous = SetErrorReport(
        [&](std::string_view, int32_t, std::string_view t) { errors.push_back(std::string(t)); });

    dirList->Path(root);
    // Root passes the permission checks, so what is expected of the locked folder holds for
    // ordinary users alone.
    bool privileged = ::geteuid() == 0;
    if (!privileged) {
        EXPECT_EQ(DirRow(root + "/Locked"), -1) << "a folder that cannot be opened is left out";
    }
    fileList->Path(root + "/Locked"); // exists, lists nothing it cannot read
    if (!privileged) {
        EXPECT_EQ(fileList->ListCount(), 0);
    }

    int badRow = DirRow(bad);
    ASSERT_GE(badRow, 0);
    ClickDirRow(badRow);
    EXPECT_EQ(dirList->Path(), bad);
    fileList->Pattern("*.tpl");
    fileList->Path(dirList->Path());
    ASSERT_EQ(fileList->ListCount(), 1);
    ClickFileRow(0);
    EXPECT_EQ(fileList->SelectedName(), bad + "/file\xc3.tpl");
    dirList->Path(longName);
    headless::Capture(*form);

    // the shown folder vanishes: a click on it or a refresh falls back to what still exists
    dirList->Path(root + "/Alpha");
    fileList->Path(root + "/Alpha");
    fs::remove_all(dir / "Alpha");
    // The list has not been read again since the removal, so the row for Inner is still there to
    // click. Inner and Alpha are both gone, which makes root the nearest folder left.
    ClickDirRow(DirRow(root + "/Alpha/Inner"));
    EXPECT_EQ(dirList->Path(), root);
    fileList->Refresh();
    EXPECT_EQ(fileList->ListCount(), 0);
    headless::Capture(*form);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(headless::MessageBoxes().empty());
    // The handler refers to the local errors vector and must not stay installed once that is gone.
    SetErrorReport(previous);
}

TEST_F(Lists, ManyFoldersScrollWithABar) {
    // Numbering from 100 to 139 keeps three digits in every name, so text order and number order
    // agree.
    for (int i = 0; i < 40; ++i)
        fs::create_directories(dir / "Beta" / ("sub" + std::to_string(100 + i)));
    dirList->Path(root + "/Beta");
    EXPECT_GT(dirList->ListCount(), 40);
    auto& bar = dirList->Widgets().Widget("VScroll");
    EXPECT_TRUE(bar.Visible());
    headless::Wheel(*form, 50, 100, -2);
    // Two wheel notches move the list six rows, three for each.
    EXPECT_EQ(dirList->TopIndex(), 6);
    int top = dirList->TopIndex();
    // With the list scrolled, this click lands correctly only because ClickDirRow subtracts the
    // top index.
    ClickDirRow(top + 2);
    EXPECT_EQ(dirClicks, 1);
}

// With "Styles" closed the rows are Styles 0 and Favourites 1; opened, they are Styles 0, Flat 1,
// Outline 2 and Favourites 3. The row numbers in the tests rely on this.
class Tree : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        ds = DataSource::New();
        ds->InitTree("TreeSrc");
        auto root = ds->TreeRoot();
        styles = ds->TreeAddNode(root, "Styles", false);
        ds->TreeAddLeaf(styles, "Flat", 1);
        ds->TreeAddLeaf(styles, "Outline", 2);
        ds->TreeAddLeaf(root, "Favourites", 3);
        tree = form->Widgets().Add(New_w<cwTree>("cwTree"), "treeOverlays", 15, 10, 195, 300);
        tree->DataSource(ds);
        tree->Click.Connect([this] { ++clicks; });
    }
    // x counts from the tree's left edge: 6 meets the expander of a top-level row and 60 its
    // caption.
    void ClickRow(int row, double x) { headless::Click(*form, 15 + x, 10 + row * tree->RowHeight() + 5); }
    std::shared_ptr<DataSource> ds;
    std::shared_ptr<KeyedCollection> styles;
    std::shared_ptr<cwTree> tree;
    int clicks = 0;
};

TEST_F(Tree, ExpanderClicksOpenAndCloseNodesThroughTheSource) {
    EXPECT_EQ(tree->ListCount(), 2);
    EXPECT_EQ(tree->ListIndex(), -1);
    ClickRow(0, 6); // the expander of "Styles"
    EXPECT_TRUE(ds->IsExpanded(styles));
    EXPECT_EQ(tree->ListCount(), 4);
    // A click on the expander opens the node without raising Click.
    EXPECT_EQ(clicks, 0);
    ClickRow(2, 60); // "Outline"
    EXPECT_EQ(tree->ListIndex(), 2);
    EXPECT_EQ(clicks, 1);
    ClickRow(0, 6); // collapsing hides the current row: the node becomes current
    EXPECT_EQ(tree->ListCount(), 2);
    EXPECT_EQ(tree->ListIndex(), 0);
    tree->ListIndex(1);
    // The collapse and this assignment raise one Click between them. Setting the same index again
    // raises none, and an index past the last row is ignored.
    EXPECT_EQ(clicks, 2);
    tree->ListIndex(1);
    EXPECT_EQ(clicks, 2);
    tree->ListIndex(99);
    EXPECT_EQ(tree->ListIndex(), 1);
    ds->ExpandNode(styles, true); // from the source
    EXPECT_EQ(tree->ListCount(), 4);
}

TEST_F(Tree, OwnerDrawnRowsCanAskForTheExpander) {
    ds->ExpandNode(styles, true);
    std::vector<int> painted;
    // The handler gets the size of one row, not of the whole tree. An assertion failing in here
    // leaves the lambda only.
    tree->OwnerDrawItem.Connect([&](int index, DrawingContext& cc, double dx, double dy, double alpha) {
        painted.push_back(index);
        TreeRowInfo info;
        ASSERT_TRUE(ds->TreeRow(index, info));
        EXPECT_DOUBLE_EQ(dx, 195);
        EXPECT_DOUBLE_EQ(dy, tree->RowHeight());
        if (info.expander != TreeExpander::None)
            tree->DrawExpander(cc, info.level * 16 + 5, 8, int(info.expander));
    });
    tree->Widget().Refresh();
    // Pixel captures the form, so painted is compared after it. The point is the centre of row 0's
    // expander: the tree's corner (15, 10) plus (0 * 16 + 5, 8).
    int32_t px = Pixel(15 + 5, 10 + 8);
    EXPECT_EQ(painted, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(px, 0x102030) << "the expander was painted";
    // Without a source there are no rows, and the capture that follows checks that painting copes
    // with this while the draw handler is still connected.
    tree->DataSource(nullptr);
    EXPECT_EQ(tree->ListCount(), 0);
    headless::Capture(*form);
}

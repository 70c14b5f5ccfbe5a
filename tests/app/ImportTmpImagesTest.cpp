// The start-up merge of pending image data: progress, the emptied table, and a damaged blob that
// must leave no open transaction and nothing to merge twice.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/cwWelcome.h"
#include "app/modImportTmpImages.h"
#include "platform/crypt/CryptService.h"
#include "widgets/cwProgressBar.h"

using namespace pv;

namespace {

// Runs the start-up merge on a real database and watches it through an observer that notes the
// progress window after each merged blob. PackedImages() builds compressed rows in a separate
// database, AddBlob() queues them, and Count() compares the tables before and after
// ImportTmpImages(). A blob counts as merged only when its images are in and its own row is gone;
// otherwise both tables keep their former state and no step is noted.
struct MergeFixture : testing::Test {
    apptest::AppEnv env{"merge"};
    struct Step {
        float value;
        std::string caption;
        bool shown;
        double left, top;
    };
    std::vector<Step> steps;
    // Weak, so that the test does not keep the window alive and can tell afterwards whether the
    // merge let it go.
    std::weak_ptr<FormWindow> popupForm;

    void SetUp() override {
        env.Open();
        // The values are copied during the call, because the window is closed by the time the test
        // looks at them.
        SetImportProgressObserver([this](cwWelcome& w) {
            auto form = w.Widget().Root()->Form();
            popupForm = form;
            steps.push_back({w.PB->Value(), w.PB->Caption(), form->Visible(), form->Left(), form->Top()});
        });
    }
    // The observer captures the fixture, so it must be gone before the fixture is.
    void TearDown() override { SetImportProgressObserver(nullptr); }

    // A packed recordset of 50 image rows with IDs from firstID.
    Bytes PackedImages(int firstID) {
        SqliteConnection src;
        // One source file per firstID keeps the rows of two packings in the same test apart.
        schema::CreateMainDatabase(src, env.dir + "/src" + std::to_string(firstID) + ".db");
        // IDs run from firstID to firstID + 49, so blobs merged together need starts at least 50
        // apart.
        for (int id = firstID; id < firstID + 50; ++id)
            src.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
                           {Variant(int32_t(id)), Variant("img" + std::to_string(id)), Variant(std::string("<svg/>"))});
        auto rs = src.Query("Select * From Images");
        return CryptService::Compress(rs->Content());
    }
    void AddBlob(const Bytes& b) { Cnn()->ExecuteSql("Insert Into TmpImageBlobs (Content) Values (?)", {Variant(b)}); }
    int64_t Count(const char* table) {
        return Cnn()->Query(std::string("Select Count(*) As N From ") + table)->Value("N").ToLong();
    }
};

} // namespace

TEST_F(MergeFixture, EmptyTableShowsNothing) {
    ImportTmpImages();
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(Cnn()->InTransaction());
}

TEST_F(MergeFixture, TwoBlobsAreMergedWithProgress) {
    const int64_t before = Count("Images");
    AddBlob(PackedImages(1001));
    AddBlob(PackedImages(2001));
    ImportTmpImages();
    ASSERT_EQ(steps.size(), 2u);
    // Progress counts blobs, not images: one of two is 50 percent.
    EXPECT_FLOAT_EQ(steps[0].value, 50);
    EXPECT_EQ(steps[0].caption, "50%");
    EXPECT_FLOAT_EQ(steps[1].value, 100);
    EXPECT_EQ(steps[1].caption, "100%");
    EXPECT_TRUE(steps[0].shown);
    // 400 x 310 units at the zoom, centred on the work area (1920 x 1040 of the headless screen).
    const double z = UserZoom();
    ASSERT_DOUBLE_EQ(z, 1.25);
    // At zoom 1.25 the window is 500 wide, so left is (1920 - 500) / 2 = 710. The height of 387.5
    // gives a top of 326.25; the tolerance leaves room for whole pixels.
    EXPECT_NEAR(steps[0].left + 400 * z / 2, 1920 / 2.0, 0.5);
    EXPECT_NEAR(steps[0].top + 310 * z / 2, 1040 / 2.0, 0.5);
    EXPECT_EQ(Count("Images"), before + 100);
    EXPECT_EQ(Count("TmpImageBlobs"), 0);
    // The last row of the second blob, which shows that it was unpacked to its end.
    EXPECT_EQ(Cnn()->Query("Select Name From Images Where ID = 2050")->Value("Name").ToString(), "img2050");
    EXPECT_FALSE(Cnn()->InTransaction());
    EXPECT_TRUE(popupForm.expired() || !popupForm.lock()->Loaded());
}

TEST_F(MergeFixture, DamagedBlobRollsBackAndStaysPending) {
    const int64_t before = Count("Images");
    const size_t boxes = headless::MessageBoxes().size();
    AddBlob(PackedImages(1001));
    // These bytes are no packed recordset. They follow a good blob, which must be merged and kept
    // all the same.
    AddBlob(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    ImportTmpImages();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(Count("Images"), before + 50);
    EXPECT_EQ(Count("TmpImageBlobs"), 1);
    EXPECT_FALSE(Cnn()->InTransaction());
    EXPECT_TRUE(popupForm.expired() || !popupForm.lock()->Loaded());
    EXPECT_EQ(headless::MessageBoxes().size(), boxes + 1);

    // Later writes of the session are kept.
    GConfig()->Language_ID(1);
    GConfig()->Save();
    // A second connection sees committed data only, so a transaction left open by the failed merge
    // would hide the saved setting here.
    SqliteConnection again;
    ASSERT_TRUE(again.OpenDB(env.dir + "/Database/Pellavine.db"));
    EXPECT_NE(again.Query("Select Settings From Config")->Value("Settings").ToString().find("\"Language_ID\":1"),
              std::string::npos);

    // A later start merges only what is still pending: nothing twice.
    Cnn()->ExecuteSql("Delete From TmpImageBlobs");
    AddBlob(PackedImages(3001));
    steps.clear();
    ImportTmpImages();
    // 50 rows from the first run and 50 from this one.
    EXPECT_EQ(Count("Images"), before + 100);
    EXPECT_EQ(Count("TmpImageBlobs"), 0);
}

// The images of a blob and its deletion succeed or fail together: nothing is merged twice.
TEST_F(MergeFixture, RowsOfAFailingBlobAreRolledBack) {
    struct Case {
        const char* what;
        const char* sql;
        int firstID;
    };
    // ID 3030 lies inside the range 3001 to 3050, so the insert fails partway through the IDs. The
    // trigger lets the images in but refuses to delete the blob, so the images must go back out.
    const std::vector<Case> cases = {
        {"an image row collides", "Insert Into Images (ID, Name) Values (3030, 'taken')", 3001},
        {"the blob cannot be deleted",
         "Create Trigger KeepBlobs Before Delete On TmpImageBlobs Begin Select Raise(Abort, 'kept'); End", 4001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Cnn()->ExecuteSql(c.sql)) << Cnn()->LastError();
        // Counted after the obstacle is set up, because the colliding row is itself an image.
        const int64_t before = Count("Images");
        AddBlob(PackedImages(c.firstID));
        steps.clear();
        ImportTmpImages();
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(Count("Images"), before);
        EXPECT_EQ(Count("TmpImageBlobs"), 1);
        EXPECT_FALSE(Cnn()->InTransaction());
        // The trigger has to go first, or it would also refuse the deletion of the blob two lines
        // down.
        Cnn()->ExecuteSql("Drop Trigger If Exists KeepBlobs");
        Cnn()->ExecuteSql("Delete From Images Where ID = 3030");
        Cnn()->ExecuteSql("Delete From TmpImageBlobs");
    }
}

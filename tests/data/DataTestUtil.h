/*
 * Gives each test its own SQLite database in a temp folder and installs a data context and a model
 * host around it. Code under test reaches the database through these installed objects, while
 * tests use the same connection through ctx to plant rows and read them back. The installed
 * pointers don't own anything, so SetUp builds the context before the host, and TearDown
 * uninstalls both before releasing them.
 */
#pragma once
// Fixture databases made by the schema script in a temp folder, and an installed data context.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "data/modDB.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "tests/support/VbErrors.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace pvtest {

// A data context of the tests: the design reads overlays through the data store, the display and the
// system message box are recorded.
struct TestContext : pv::DataContext {
    pv::cDesign design{pv::modDB::AddOverlaySVGs};
    // Tests may change this at any time, as the override below returns the current value on every
    // call.
    int displayHeight = 1080;
    std::vector<std::string> boxes;
    pv::cDesign& Design() override { return design; }
    int PrimaryDisplayHeight() override { return displayHeight; }
    void SystemMessageBox(std::string_view text) override { boxes.emplace_back(text); }
};

// What the layer model asks of the program, answered from the data context.
class ContextModelHost : public pv::ModelHost {
  public:
    // Only a reference is kept, so the context must outlive this host. TearDown keeps to that by
    // resetting host before ctx.
    explicit ContextModelHost(TestContext& c) : ctx(c) {}
    TestContext& ctx;
    // One surface serves the host's whole life, so what is drawn on it stays until something
    // overwrites it.
    std::shared_ptr<pv::DrawingSurface> work = pv::DrawingSurface::NewImage(512, 512);
    pv::modPixelOps::SurfaceCache cache;
    pv::cDesign& Design() override { return ctx.design; }
    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return ctx.Cnn; }
    std::shared_ptr<pv::SqliteConnection> ResourcesConnection() override { return ctx.ResourcesCnn; }
    std::shared_ptr<pv::DrawingSurface> WorkSurface() override { return work; }
    pv::modPixelOps::SurfaceCache& SurfaceCache() override { return cache; }
    // Every key is answered with null, so tests on this host run without library shapes.
    std::shared_ptr<pv::cSVGItem> ShapeLibraryItem(std::string_view) override { return nullptr; }
    bool ShowIconBG() override { return false; }
    int32_t DefaultImageID() override { return ctx.DefaultImageID; }
};

// Copies exactly the characters of the view, without a terminating zero. An empty view gives empty
// bytes.
inline pv::Bytes B(std::string_view s) {
    return pv::Bytes(s.begin(), s.end());
}

// A PNG picture of one pixel, as a template file's thumbnail.
inline pv::Bytes OnePixelPng() { return pv::DrawingSurface::NewImage(1, 1)->EncodePng(); }

class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process ID keep tests running in parallel apart, as in
        // pv_data_ConfigTest_FolderDefaults_4711.
        dir =
            std::filesystem::temp_directory_path() / ("pv_data_" + std::string(info->test_suite_name()) +
                                                      "_" + info->name() + "_" + std::to_string(::getpid()));
        // A run that ended before TearDown may have left a folder under the same process ID, and
        // its database would spoil this test.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ctx = std::make_shared<TestContext>();
        ctx->AppPath = (dir / "app").string();
        // Reports are collected as "source|number|description" in errors. The lambda captures
        // this, so the previous report must be back in place before the fixture goes away.
        previousReport = pv::SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "|" + std::to_string(n) + "|" + std::string(d));
        });
        ctx->Cnn = pv::SqliteConnection::Create();
        pv::schema::CreateMainDatabase(*ctx->Cnn, MainPath());
        // Skips waiting for the disk, which is fine for throwaway data. SQLite keeps this setting
        // per connection and not in the file, so it doesn't carry over a Reopen().
        ctx->Cnn->ExecuteSql("PRAGMA synchronous=OFF");
        pv::SetDataContext(ctx.get());
        host = std::make_shared<ContextModelHost>(*ctx);
        pv::SetModelHost(host.get());
    }
    void TearDown() override {
        // Uninstalling comes first, so that no installed pointer outlives its object. The folder
        // goes last, after the fixture has dropped its hold on the context and its connection.
        pv::SetModelHost(nullptr);
        pv::SetDataContext(nullptr);
        pv::SetErrorReport(previousReport);
        host.reset();
        ctx.reset();
        std::filesystem::remove_all(dir);
    }
    std::string MainPath() const { return (dir / "Pellavine.db").string(); }

    // Closes and opens the main database again (a new start of the program).
    void Reopen() {
        // The connection object stays the same, so holders of ctx->Cnn go on working. Objects
        // already loaded, such as ctx->GConfig, aren't refreshed: call Open() or the like again.
        ctx->Cnn->CloseDB();
        ASSERT_TRUE(ctx->Cnn->OpenDB(MainPath())) << ctx->Cnn->LastError();
    }
    void Exec(const std::string& sql) {
        // A failed ASSERT marks the test as failed but returns only from this helper, so the
        // caller's next lines still run.
        ASSERT_TRUE(ctx->Cnn->ExecuteSql(sql)) << sql << ": " << ctx->Cnn->LastError();
    }
    pv::Variant Scalar(const std::string& sql) {
        auto rs = ctx->Cnn->Query(sql);
        // No rows gives a default Variant. Otherwise only the first column of the first row
        // counts.
        if (rs->RecordCount() == 0) return pv::Variant();
        return rs->ValueMatrix(0, 0);
    }
    // A style and a theme row; an image row with a small SVG (returns its ID).
    void AddStyleTheme(int styleID, const std::string& style, int themeID, const std::string& theme) {
        ctx->Cnn->ExecuteSql("Insert Into Styles (ID, Name) Values (?, ?)",
                             {pv::Variant(styleID), pv::Variant(style)});
        ctx->Cnn->ExecuteSql("Insert Into Themes (ID, Name) Values (?, ?)",
                             {pv::Variant(themeID), pv::Variant(theme)});
    }
    int AddImage(int id, const std::string& name, int styleID, int themeID, bool overlay = false) {
        // The name goes into the markup unescaped, so it has to be free of quotes, ampersands and
        // angle brackets.
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><rect id=\"" + name +
            "\" width=\"256\" height=\"256\" style=\"fill:rgb(100%,0%,0%)\"/></svg>";
        // The flag is stored as -1 for true and 0 for false. EXPECT is used because ASSERT can't
        // return from a function with a result, so the ID comes back even after a failed insert.
        EXPECT_TRUE(ctx->Cnn->ExecuteSql(
            "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay) Values (?, ?, ?, ?, ?, ?)",
            {pv::Variant(id), pv::Variant(name), pv::Variant(B(svg)), pv::Variant(styleID),
             pv::Variant(themeID), pv::Variant(overlay ? -1 : 0)}))
            << ctx->Cnn->LastError();
        return id;
    }
    std::shared_ptr<pv::cSVGItem> Layer(pv::KeyedCollection& c, std::string_view key) {
        // The cast yields null when the item is an object of another type, so callers can test for
        // that.
        return std::dynamic_pointer_cast<pv::cSVGItem>(c.Item(key).ToObject());
    }
    std::shared_ptr<pv::cSVGItem> LayerAt(pv::KeyedCollection& c, int i) {
        return std::dynamic_pointer_cast<pv::cSVGItem>(c.ItemAt(i).ToObject());
    }

    std::filesystem::path dir;
    std::shared_ptr<TestContext> ctx;
    std::shared_ptr<ContextModelHost> host;
    pv::ErrorReport previousReport;
    std::vector<std::string> errors;
};

} // namespace pvtest

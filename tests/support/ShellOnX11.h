#pragma once
// The program's shell in real windows under X: the SDL backend, the build's program folder with its
// shipped texts and images, the theme, and a fresh main database in a temporary folder. Errors reported
// meanwhile are collected; any left at the end fails the test. Without a display, without xdotool and
// ImageMagick's import, or without the shipped resources a test skips itself (fails under CI:
// NeedsScreen.h).
//
//   class MyOnX11 : public pvtest::ShellOnX11 {
//       void SetUp() override {
//           ShellOnX11::SetUp();
//           if (IsSkipped() || HasFatalFailure()) return;
//           ...
//       }
//   };
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/NeedsScreen.h"
#include "tests/support/X11Tools.h"

#include "app/AppContext.h"
#include "app/cThemePellavine.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modSharedImages.h"
#include "data/SchemaScripts.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/WidgetEngine.h"

namespace pvtest {

class ShellOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        PV_NEEDS_SCREEN(ScreenMissing({"xdotool", "import"}));
        const std::string resources = std::string(PV_APP_DIR) + "/Database/Resources.db";
        PV_NEEDS_SCREEN(std::filesystem::exists(resources) ? "" : "no shipped resources");
        pv::WidgetEngine::UseHeadless(false);
        ASSERT_FALSE(pv::WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
        previous_ = pv::SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "#" + std::to_string(n) + " " + std::string(d));
        });
        pv::FileSystem::SetProgramFolderOverride(PV_APP_DIR);
        app = std::make_unique<pv::AppContext>();
        pv::ResourcesCnn() = std::make_shared<pv::SqliteConnection>();
        ASSERT_TRUE(pv::ResourcesCnn()->OpenDB(resources, "", true));
        pv::rsTexts() = pv::ResourcesCnn()->Query("Select * From Texts where Language_ID = 2");
        pv::InstallWidgetServices();
        pv::WidgetEngine::Instance().Theme(std::make_shared<pv::cThemePellavine>());
        pv::AddResourceSVGs();
        folder = (std::filesystem::temp_directory_path() / ("pv shell x11 " + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        databasePath = folder + "/Pellavine.db";
        pv::Cnn() = std::make_shared<pv::SqliteConnection>();
        pv::schema::CreateMainDatabase(*pv::Cnn(), databasePath);
    }
    void TearDown() override {
        if (!app) return; // skipped
        app.reset();
        pv::FileSystem::SetProgramFolderOverride("");
        pv::SetErrorReport(previous_);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    // The screen as a PNG in the build folder, read back.
    std::shared_ptr<pv::DrawingSurface> Screenshot(const std::string& name) {
        const std::string path = std::string(PV_BUILD_DIR) + "/" + name;
        if (Wait(Spawn({"import", "-window", "root", path})) != 0) return nullptr;
        return pv::DrawingSurface::LoadPngFile(path);
    }

    std::vector<std::string> errors;
    std::unique_ptr<pv::AppContext> app;
    std::string folder; // a temporary folder of the test's own
    std::string databasePath;

private:
    pv::ErrorReport previous_;
};

} // namespace pvtest

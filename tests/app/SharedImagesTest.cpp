// The images and names prepared at start-up: checkerboards, resource images with the logo rule, the
// shape library and the fill-option names.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestEnv.h"
#include "tests/gfx/GfxTestUtil.h"
#include "app/modSharedImages.h"
#include "model/cSVGItem.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"

using namespace pv;
using apptest::AppEnv;
using pv::test::Pixel;

namespace {

// Checks the loaders that fill the program's shared images and names: patterns and resource images
// in the engine's image list, shapes and fill-option names in the global context. Each test opens
// its own environment, puts in the rows or files a loader reads, runs it and inspects what was
// stored. Two loaders also run on empty tables first, which must add nothing. The drawings are
// squares of one colour filling the view box, so a single pixel tells which source was used.
std::string Svg(const std::string& colour) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"" +
           colour + "\"/></svg>";
}

void AddResource(const std::string& name, const std::string& svg) {
    ResourcesCnn()->ExecuteSql("Insert Into Resources (Name, SVG) Values (?, ?)", {Variant(name), Variant(Bytes(svg.begin(), svg.end()))});
}

} // namespace

TEST(SharedImages, CheckerboardPatternsRepeatEveryEightPixels) {
    AppEnv env("patterns");
    env.Open();
    AddBasePatterns();
    auto& images = *CairoEngine::Instance().ImageList();
    auto p64 = images.Item("BasePat64");
    ASSERT_TRUE(p64);
    EXPECT_EQ(p64->Width(), 64);
    EXPECT_EQ(images.Item("BasePat48")->Height(), 48);
    EXPECT_EQ(images.Item("BasePat200x16")->Width(), 200);
    auto alpha = [&](int x, int y) { return int(Pixel(*p64, x, y) >> 24); };
    // 0.72 x 255 is 183.6 and 0.6 x 255 is 153; the tolerance of 1 leaves room for rounding. The
    // squares are 4 pixels wide, so (0, 0) and (4, 4) match while (4, 0) differs.
    EXPECT_NEAR(alpha(0, 0), 184, 1); // 0.72
    EXPECT_NEAR(alpha(4, 0), 153, 1); // 0.6
    EXPECT_NEAR(alpha(4, 4), 184, 1);
    EXPECT_EQ(alpha(8, 0), alpha(0, 0));
    EXPECT_EQ(alpha(12, 8), alpha(4, 0));
    EXPECT_EQ(Pixel(*p64, 0, 0) & 0xFF, Pixel(*p64, 0, 0) >> 24); // white (premultiplied)
}

TEST(SharedImages, ResourceImagesAndTheLogoRule) {
    AppEnv env("resources");
    env.Open();
    auto& images = *CairoEngine::Instance().ImageList();
    // Emptied first, so that the check for a missing Logo speaks only of what the loader adds.
    images.Clear();
    AddResourceSVGs();
    EXPECT_FALSE(images.Exists("Logo")); // no rows: nothing at all
    // The file is blue and the row red, so the logo's colour shows where it came from.
    std::ofstream(env.dir + "/DocAndImages/Pellavine.svg") << Svg("#0000ff");
    AddResource("pellavine", Svg("#ff0000"));
    AddResource("Forbidden", Svg("#00ff00"));
    AddResource("forbidden2", Svg("#00ff00"));
    AddResourceSVGs();
    // Both rows hold the same drawing; the name alone makes the difference between 32 and 48.
    EXPECT_EQ(images.Item("Forbidden")->Width(), 32);
    EXPECT_EQ(images.Item("forbidden2")->Width(), 48);
    ASSERT_TRUE(images.Exists("Logo"));
    EXPECT_EQ(images.Item("Logo")->Width(), 100);
    EXPECT_EQ(Pixel(*images.Item("Logo"), 50, 50) & 0xFFFFFF, 0x0000FFu); // the file: the row was not last
    // With the other rows gone, the logo row is the last one read. The next run must also replace
    // the blue Logo already in the list.
    ResourcesCnn()->ExecuteSql("Delete From Resources Where Name <> 'pellavine'");
    AddResourceSVGs();
    EXPECT_EQ(Pixel(*images.Item("Logo"), 50, 50) & 0xFFFFFF, 0xFF0000u); // the row, read last
}

TEST(SharedImages, ShapeLibraryInNameOrderAndFillOptionNames) {
    AppEnv env("shapes");
    env.Open();
    AddPellavineShapes();
    EXPECT_EQ(G().ShapeLibrary->Count(), 0);
    Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Pellavine'), (2, 'Other')");
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (5, 'Shapes')");
    // The IDs run against the name order, Arrow being 13 and Star 11, so sorting by ID would fail
    // below. Alien has the other style and must be left out, which leaves three.
    for (auto [id, name, style] : {std::tuple{11, "Star", 1}, {12, "Filled_Circle", 1}, {13, "Arrow", 1}, {14, "Alien", 2}}) {
        std::string svg = Svg("#000000");
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, ?, 5)",
                          {Variant(int32_t(id)), Variant(name), Variant(Bytes(svg.begin(), svg.end())), Variant(int32_t(style))});
    }
    AddPellavineShapes();
    auto& lib = *G().ShapeLibrary;
    ASSERT_EQ(lib.Count(), 3);
    EXPECT_EQ(lib.KeyAt(0), "13");
    EXPECT_EQ(lib.KeyAt(1), "12");
    // A position counted from 0 in name order: Arrow, Filled_Circle, Star.
    EXPECT_EQ(G().FilledCircleIndex, 1);
    auto item = std::dynamic_pointer_cast<cSVGItem>(lib.Item("11").ToObject());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Style(), "Pellavine");
    EXPECT_EQ(item->Theme(), "Shapes");
    EXPECT_EQ(item->FriendlyName(), "Star");

    InitFillOptions();
    auto& names = *G().FillOptionNames;
    ASSERT_EQ(names.Count(), 13);
    const char* keys[] = {"2", "12", "20", "19", "17", "23", "24", "21", "18", "14", "16", "15", "22"};
    // The keys are not in numeric order, so each position is compared.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(names.KeyAt(i), keys[i]);
    EXPECT_EQ(names.Item("2").ToString(), "Standard");
    EXPECT_EQ(names.Item("22").ToString(), ""); // no text for that key
}

// File, display and SVG helpers of the shell.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestEnv.h"
#include "app/modFunctions.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwButton.h"

using namespace pv;
using apptest::AppEnv;
namespace fs = std::filesystem;

namespace {

// Checks the shell's helpers for file names, folders, ini values, displays, SVG clean-up and
// button drawing. Tests that need files, settings or screens build their own AppEnv and set up
// what the helper will find, so none depends on another. Drawing is judged by reading single
// pixels back from a surface through Pixel().
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Binds the surface's memory, copies one value and releases the binding before returning, so the
// surface can be drawn on again. The top byte of the result is the alpha, which callers take with
// >> 24.
uint32_t Pixel(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    EXPECT_TRUE(s.BindPixels2D(v));
    uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return p;
}

} // namespace

TEST(GetDuplicateFileName, SkipsNamesThatExistInAnyCase) {
    AppEnv env("dup");
    // The two files differ from the wanted name in the case of both stem and extension, yet they
    // take numbers 1 and 2, so 3 is the first free one. For png nothing is taken and the count
    // starts at 1.
    Touch(env.dir + "/a-duplicate1.SVG");
    Touch(env.dir + "/A-DUPLICATE2.svg");
    // An empty folder is the program folder; a folder without separator works the same.
    EXPECT_EQ(GetDuplicateFileName("", "a", "svg"), "a-Duplicate3");
    EXPECT_EQ(GetDuplicateFileName(env.dir, "a", "svg"), "a-Duplicate3");
    EXPECT_EQ(GetDuplicateFileName(env.dir + "/", "a", "png"), "a-Duplicate1");
    EXPECT_EQ(GetDuplicateFileName(env.dir + "/missing", "star", "png"), "star-Duplicate1");
}

TEST(MakePath, CreatesEveryMissingLevelAndReportsFailure) {
    AppEnv env("makepath");
    EXPECT_TRUE(MakePath(env.dir + "/out/a/b"));
    EXPECT_TRUE(fs::is_directory(env.dir + "/out/a/b"));
    EXPECT_TRUE(MakePath(env.dir + "/out/a/b/")); // all there: nothing to do
    Touch(env.dir + "/file");
    // A plain file stands where a folder is needed, so the level below it cannot be created.
    EXPECT_FALSE(MakePath(env.dir + "/file/sub"));
}

TEST(RemoveClipPaths, Cases) {
    struct Case {
        const char* name;
        std::string svg;
        // Texts that must be absent from the result, and texts that must still be in it. A clip
        // path goes only if its id begins with clip and a group uses it; a defs element goes only
        // when that leaves it empty.
        std::vector<std::string> gone, kept;
    };
    const std::vector<Case> cases = {
        {"clip0 used by two groups, emptied defs go",
         R"x(<svg xmlns="http://www.w3.org/2000/svg"><defs><clipPath id="clip0"><rect width="5" height="5"/></clipPath></defs>)x"
         R"x(<g clip-path="url(#clip0)" clip-rule="evenodd"><path d="M0 0h9"/></g><g clip-path="url(#clip0)"><path d="M1 1h9"/></g></svg>)x",
         {"clipPath", "clip-path", "clip-rule", "<defs"},
         {"M0 0h9", "M1 1h9"}},
        {"id matched without regard to case",
         R"x(<svg><defs><clipPath id="ClipPath1"/><linearGradient id="g1"/></defs><g clip-path="url(#clippath1)"/></svg>)x",
         {"clipPath", "clip-path"},
         {"<defs", "linearGradient"}},
        {"id not beginning with clip stays",
         R"x(<svg><clipPath id="mask1"/><g clip-path="url(#mask1)"/></svg>)x",
         {},
         {"clipPath", "clip-path"}},
        {"used only by a path stays",
         R"x(<svg><clipPath id="clip2"/><path clip-path="url(#clip2)"/></svg>)x",
         {},
         {"clipPath", "clip-path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = RemoveClipPaths(c.svg);
        for (auto& s : c.gone) EXPECT_EQ(out.find(s), std::string::npos) << s << " in " << out;
        for (auto& s : c.kept) EXPECT_NE(out.find(s), std::string::npos) << s << " missing in " << out;
    }
    // Text that is no XML, or empty, comes back unchanged.
    EXPECT_EQ(RemoveClipPaths("not <xml"), "not <xml");
    EXPECT_EQ(RemoveClipPaths(""), "");
}

TEST(ReadIniValue, MissingGivesEmptyAndLongValuesAreCut) {
    AppEnv env("ini");
    const std::string ini = env.dir + "/Dat/Pellavine.ini";
    std::ofstream(ini) << "[SVG]\nRemoveClipPath=J\nLower=j\nLong=" << std::string(40, 'x') << "\n";
    EXPECT_EQ(ReadIniValue(ini, "SVG", "RemoveClipPath"), "J");
    EXPECT_EQ(ReadIniValue(ini, "SVG", "Lower"), "j");
    EXPECT_EQ(ReadIniValue(ini, "SVG", "Missing"), "");
    EXPECT_EQ(ReadIniValue(ini, "Other", "RemoveClipPath"), "");
    EXPECT_EQ(ReadIniValue(env.dir + "/none.ini", "SVG", "RemoveClipPath"), "");
    // A value of 40 characters comes back as its first 31, so longer settings cannot be read
    // whole.
    EXPECT_EQ(ReadIniValue(ini, "SVG", "Long").size(), 31u);
}

TEST(Display, PrimaryDisplayAndCentredBoxUseTheWorkAreaSizeOnly) {
    AppEnv env("display");
    // Each row gives left, top, width and height of the screen, the same four for its work area,
    // and the primary flag.
    headless::SetScreens({{0, 0, 1280, 1024, 0, 0, 1280, 1024, false}, {1280, 0, 1920, 1080, 1380, 50, 1800, 1000, true}});
    auto m = GetPrimaryDisplay();
    EXPECT_TRUE(m->IsPrimary);
    EXPECT_EQ(m->WorkLeft, 1380);
    double left = 0, top = 0;
    CalcCenterTopLeft(400, 310, left, top);
    // Only the size of the work area counts: (1800 - 400) / 2 = 700 and (1000 - 310) / 2 = 345.
    // Its origin of 1380, 50 is not added.
    EXPECT_DOUBLE_EQ(left, 700);
    EXPECT_DOUBLE_EQ(top, 345);
    headless::SetScreens({{0, 0, 800, 600, 0, 0, 800, 560, false}});
    EXPECT_EQ(GetPrimaryDisplay()->Right, 800); // none flagged: the first
}

TEST(ButtonDrawUpState, ImagePositionAlphaAndCancel) {
    AppEnv env("button");
    env.Open();
    auto red = CairoEngine::Instance().NewSurface(17, 17, 0);
    red->NewContext()->Paint(1.0, CairoEngine::Instance().NewSolidPattern(0x0000FF, 1.0).get());
    CairoEngine::Instance().ImageList()->AddSurface("TestRed", red);
    struct Case {
        int imageSize;
        bool enabled, containerEnabled;
        int expectLeft, expectTop; // first covered pixel
        int alpha;
    };
    // A button is dimmed also when a container it lies in is disabled (as the pipette's button is).
    for (const Case& c : {Case{16, true, true, 4, 4, 255}, Case{17, true, true, 3, 3, 255},
                          Case{16, false, true, 4, 4, 51}, Case{16, true, false, 4, 4, 51}}) {
        SCOPED_TRACE(testing::Message() << c.imageSize << (c.enabled ? "" : " disabled")
                                        << (c.containerEnabled ? "" : " in a disabled container"));
        cwButton container;
        auto button = container.Widgets().Add(std::make_shared<cwButton>(), "b", 0, 0, 24, 24);
        container.Widget().Enabled(c.containerEnabled);
        button->ImageKey("TestRed");
        button->ImageSize(c.imageSize);
        button->Widget().Enabled(c.enabled);
        auto surface = CairoEngine::Instance().NewSurface(24, 24, 0);
        auto cc = surface->NewContext();
        // Starts false, so the check below proves that the function set it.
        bool cancel = false;
        ButtonDrawUpState(*button, *cc, 0, 0, 24, 24, cancel);
        EXPECT_TRUE(cancel);
        // One column right of the edge, because at size 17 column 3 is only half covered and
        // column 4 is the first full one.
        uint32_t inside = Pixel(*surface, c.expectLeft + 1, c.expectTop);
        EXPECT_NEAR(int(inside >> 24), c.alpha, 2);
        EXPECT_EQ(Pixel(*surface, c.expectLeft + 1, c.expectTop - 1) >> 24, 0u);
        if (c.imageSize == 17) {
            EXPECT_NEAR(int(Pixel(*surface, 3, 10) >> 24), 128, 3); // left edge at 3.5
        }
    }
}

TEST(MinMaxValue, EqualValuesReturnTheFirst) {
    // Comparison looks at v alone, so tag shows which of two equal values was returned.
    struct V {
        int v, tag;
        bool operator<(const V& o) const { return v < o.v; }
        bool operator>(const V& o) const { return v > o.v; }
    };
    EXPECT_EQ(MinValue(V{3, 1}, V{3, 2}).tag, 1);
    EXPECT_EQ(MaxValue(V{3, 1}, V{3, 2}).tag, 1);
    EXPECT_EQ(MaxValue(2.5, 3.0), 3.0);
    EXPECT_EQ(MinValue(2.5, 3.0), 2.5);
}

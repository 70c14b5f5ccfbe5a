// The export tab of the program in a folder of its own, driven by real clicks, keys and the wheel: three
// icons of the shipped library chosen, two design elements marked as favourites and one of them made the
// design's overlay, then every base icon x overlay written as BMP, PNG, SVG and ICO into a folder typed
// into the tab, the files read back by other programs, the overwrite question answered "No for all"
// (which ends the run), new folders typed into the tab and into the folder dialog and created on the
// question, and the design tab showing the design as it was.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ProgramDriver.h"

using namespace pv;
using namespace pv::e2e;

namespace {

struct Ctx {
    Program* program = nullptr;
    CopiedFolder* folder = nullptr;
    SqliteConnection* cnn = nullptr;
    int W = 0, H = 0;
    double z = 1, z0 = 1; // the zoom now, and at the start
    Underline design;     // the design tab's underline at the start
    std::string out;                              // the folder the files go to
    std::set<std::string> overlays;               // the names of the two overlays
    std::shared_ptr<DrawingSurface> designBefore; // the design tab before the export tab was chosen

    int Px(double units) const { return int(units * z); }
    // A point of the tab bar measured at the start, at the zoom now.
    int Scaled(int pixelsAtStart) const { return int(pixelsAtStart / z0 * z); }
    int TabY() const { return Scaled(design.y - 12); }
    // The underline of the tab shown, looked for in the tab bar (48 to 80 units down) at the zoom now.
    Underline TabUnderline(DrawingSurface& s) const { return FindUnderline(s, Px(48) + 4, Px(80) + 4); }
    // A point of the export tab's option frame (10 units in, 80 units down less a pixel), on the screen.
    std::string Top(double u, double v) const { return At(Px(10 + u), Px(80) - 1 + Px(v)); }
    std::string Shot(const std::string& name) const { return "ExportE2E_" + name + ".png"; }
    int Count(const std::string& sql) const { return cnn->Query(sql)->ValueMatrix(0, 0).ToInt(); }
};

struct Argb {
    int a, r, g, b;
};

Argb PixelWithAlpha(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    s.BindPixels2D(v);
    const uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// Pixels in a box of the screen that differ from the colour at `probe`.
int InkIn(DrawingSurface& s, int x0, int y0, int x1, int y1, Rgb probe) {
    int n = 0;
    for (int y = y0; y < y1 && y < s.Height(); y += 2)
        for (int x = x0; x < x1 && x < s.Width(); x += 2) {
            const Rgb c = PixelAt(s, x, y);
            n += std::abs(c.r - probe.r) + std::abs(c.g - probe.g) + std::abs(c.b - probe.b) > 30;
        }
    return n;
}

// Waits until the screen has settled: the program has handled what it was sent.
bool Idle(const Ctx& c, const std::string& name) {
    return WaitSettled(
        [&] {
            const std::string path = std::string(PV_BUILD_DIR) + "/" + c.Shot(name);
            Output("import -window root '" + path + "'");
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), {});
        },
        60);
}

std::vector<std::string> Files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The window of the program whose body is w x h units; "" while there is none.
std::string ProgramWindow(const Ctx& c, double w, double h, Geometry& g) {
    std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(c.program->pid)));
    for (std::string id; std::getline(ids, id);) {
        g = WindowGeometry(id);
        if (std::abs(g.w - c.Px(w)) <= 1 && std::abs(g.h - c.Px(h)) <= 1) return id;
    }
    return "";
}

// Keyboard input for a window of the program: without a window manager nobody gives the focus back to
// the main window when a dialog closes, nor to a new dialog, so the test does what the manager would.
void Focus(const std::string& window) { Output("xdotool windowfocus --sync " + window + " 2>/dev/null"); }

// The icons tab: the first three icons of its grid put into the selection by double clicks; the design
// tab then takes them as its base icons.
void ChooseThreeIcons(Ctx& c) {
    SCOPED_TRACE("three icons of the library");
    Xdo("mousemove " + At(c.design.x0 / 2 + 4, c.TabY()) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot(c.Shot("icons"));
            const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
            return u.y > 0 && u.x1 < c.design.x0 + 2;
        },
        60));
    const IconsPlaces icons{double(c.W), c.z};
    const int cellY = icons.CellY();
    auto cellX = [&](int k) { return icons.CellX(k); };
    auto rowText = [&](DrawingSurface& s, int row) { return icons.RowText(s, row); };
    ASSERT_TRUE(Idle(c, "icons_idle"));
    for (int k = 0; k < 3; ++k) {
        Xdo("mousemove " + At(cellX(k), cellY) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot(c.Shot("icons_chosen"));
                return s && rowText(*s, k) > 50;
            },
            60))
            << "icon " << k << " not in the selection";
        ASSERT_TRUE(Idle(c, "icons_idle"));
    }
    Xdo("mousemove " + At((c.design.x0 + c.design.x1) / 2, c.TabY()) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot(c.Shot("design"));
            const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
            return u.y > 0 && std::abs(u.x0 - c.design.x0) <= 2;
        },
        60));
}

// The design tab's element list: the first style of the library opened in the tree and its first
// theme chosen, the theme's first icon added to the design by a double click and marked as a favourite,
// the second marked too; the layer bar's "Overlay" command then makes the added icon the design's
// overlay layer, whose selection is the style's two favourites.
void MakeTwoOverlays(Ctx& c) {
    SCOPED_TRACE("two overlays");
    const std::string favourites = "Select count(*) From Images Where Overlay <> 0";
    ASSERT_EQ(c.Count(favourites), 0);
    auto before = Screenshot(c.Shot("elements_before"));
    ASSERT_TRUE(before);
    // The tree 87 units down and 13 in, rows of 18 units: the design elements' node and its five themes,
    // "Styles & Themes", then the first style. The element list below the tree: its bar in the 30-unit
    // header, items 25 units apart from 19 in, and its rows of 60 units under the 36-unit header.
    const int listTop = 87 + 300 + 9;
    auto treeRow = [&](int row, double x) { return At(c.Px(x), c.Px(87 + 18 * row + 9)); };
    auto elementRow = [&](int row) { return At(c.Px(13 + 100), c.Px(listTop + 36 + 60 * row + 30)); };
    const std::string favourite = At(c.Px(13 + 19 + 25 * 2), c.Px(listTop + 15));
    Xdo("mousemove " + treeRow(7, 34) + " click 1");
    ASSERT_TRUE(Idle(c, "elements_style"));
    Xdo("mousemove " + treeRow(8, 13 + 60) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot(c.Shot("elements_theme"));
            if (!s) return false;
            int n = 0;
            for (int y = c.Px(listTop + 36); y < c.Px(listTop + 36 + 120); y += 2)
                for (int x = c.Px(15); x < c.Px(13 + 180); x += 2) {
                    const Rgb a = PixelAt(*s, x, y), b = PixelAt(*before, x, y);
                    n += a.r != b.r || a.g != b.g || a.b != b.b;
                }
            return n > 200;
        },
        60))
        << "the theme listed no element";
    ASSERT_TRUE(Idle(c, "elements_idle"));
    Xdo("mousemove " + elementRow(0) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(Idle(c, "elements_idle"));
    Xdo("mousemove " + favourite + " click 1");
    ASSERT_TRUE(WaitFor([&] { return c.Count(favourites) == 1; }, 30)) << "the first favourite";
    Xdo("mousemove " + elementRow(1) + " click 1");
    ASSERT_TRUE(Idle(c, "elements_idle"));
    Xdo("mousemove " + favourite + " click 1");
    ASSERT_TRUE(WaitFor([&] { return c.Count(favourites) == 2; }, 30)) << "the second favourite";
    auto rs = c.cnn->Query("Select Name From Images Where Overlay <> 0");
    for (int i = 0; i < rs->RecordCount(); ++i) c.overlays.insert(rs->ValueMatrix(i, 0).ToString());
    ASSERT_EQ(c.overlays.size(), 2u) << "two favourites of one name";

    // The layer bar: 213 units in and 87 down; "Overlay" is its sixth item, after the gear's arrow.
    Xdo("mousemove " + At(c.Px(213 + 19 + 25 * 5 + 15), c.Px(87 + 16)) + " click 1");
    ASSERT_TRUE(Idle(c, "design_overlay"));
    Xdo("mousemove " + At(c.W / 2, c.H - 6));
    ASSERT_TRUE(Idle(c, "design_before"));
    c.designBefore = DrawingSurface::LoadPngFile(std::string(PV_BUILD_DIR) + "/" + c.Shot("design_before"));
    ASSERT_TRUE(c.designBefore);
}

// The export tab's six tiles (three base icons x two overlays) shown at the zoom now: the export tab
// underlined, each tile drawn, no seventh.
bool SixTilesShown(Ctx& c, const std::string& name) {
    // The preview list: 10 units into the main panel, which starts 290 units down, its cells 110 units.
    const int listX = c.Px(10), listY = c.Px(290 + 30);
    auto tile = [&](DrawingSurface& s, int k) {
        const int x = listX + c.Px(110 * k), y = listY;
        return InkIn(s, x + c.Px(20), y + c.Px(20), x + c.Px(90), y + c.Px(90), PixelAt(s, x + c.Px(5), y + c.Px(5)));
    };
    return WaitFor(
        [&] {
            auto shot = Screenshot(c.Shot(name));
            const Underline u = shot ? c.TabUnderline(*shot) : Underline{};
            if (u.x0 <= c.Scaled(c.design.x1) - 3) return false;
            for (int k = 0; k < 6; ++k)
                if (tile(*shot, k) < 50) return false;
            return tile(*shot, 6) == 0;
        },
        60);
}

// The export tab shown by its tab, then the design tab and the export tab again: both showings look
// alike below the tab bar, and the progress bar ends 20 units before the window's right edge (10 for
// the option frame, 10 more for the bar in it), its caption in its middle. The first showing is one at a
// zoom the tab was not laid out at before.
void ShownAlikeTwice(Ctx& c, const std::string& name) {
    SCOPED_TRACE("the export tab at zoom " + std::to_string(c.z));
    const int designTab = c.Scaled((c.design.x0 + c.design.x1) / 2), exportTab = c.Scaled(c.design.x1 + 12);
    Xdo("mousemove " + At(exportTab, c.TabY()) + " click 1");
    ASSERT_TRUE(SixTilesShown(c, name + "_first")) << "not six tiles";
    Xdo("mousemove " + At(c.W / 2, c.H - 6));
    ASSERT_TRUE(Idle(c, name + "_first"));
    auto first = DrawingSurface::LoadPngFile(std::string(PV_BUILD_DIR) + "/" + c.Shot(name + "_first"));
    Xdo("mousemove " + At(designTab, c.TabY()) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot(c.Shot(name + "_design"));
            const Underline u = s ? c.TabUnderline(*s) : Underline{};
            return u.y > 0 && u.x1 < c.Scaled(c.design.x1) + 3;
        },
        60));
    Xdo("mousemove " + At(exportTab, c.TabY()) + " click 1");
    ASSERT_TRUE(SixTilesShown(c, name + "_second")) << "not six tiles";
    Xdo("mousemove " + At(c.W / 2, c.H - 6));
    ASSERT_TRUE(Idle(c, name + "_second"));
    auto second = DrawingSurface::LoadPngFile(std::string(PV_BUILD_DIR) + "/" + c.Shot(name + "_second"));
    ASSERT_TRUE(first && second);

    int differing = 0;
    {
        const Pixels a(*first), b(*second);
        for (int y = c.Px(80); y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const Rgb p = a.At(x, y), q = b.At(x, y);
                differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
            }
    }
    EXPECT_LT(differing, 50) << c.Shot(name + "_first") << " and " << c.Shot(name + "_second") << " differ";
    // The bar's row: its frame's two edges are the outermost steps in colour along it (the view's
    // background changes only gently).
    const int barY = c.Px(80) - 1 + c.Px(180 + 10);
    int right = 0, left = c.W;
    {
        const Pixels a(*first);
        for (int x = 1; x < c.W; ++x) {
            const Rgb p = a.At(x - 1, barY), q = a.At(x, barY);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) {
                left = std::min(left, x);
                right = x;
            }
        }
    }
    EXPECT_NEAR(right, c.W - c.Px(20), 3) << c.Shot(name + "_first");
    EXPECT_NEAR(left, c.Px(20), 3) << c.Shot(name + "_first");
}

// The export tab: six tiles (three base icons x two overlays), then the folder typed, the size 256 x 256
// typed, and both sub-folder switches turned on.
void ShowTheExportTab(Ctx& c) {
    SCOPED_TRACE("the export tab");
    ShownAlikeTwice(c, "tab");
    if (::testing::Test::HasFatalFailure()) return;

    Xdo("mousemove " + c.Top(90 + 250, 68 + 11) + " click 1 key ctrl+a");
    Xdo("type --delay 20 '" + c.out + "'");
    Xdo("key Return");
    for (double x : {240.0 + 25, 315.0 + 25}) Xdo("mousemove " + c.Top(x, 40 + 11) + " click 1 key ctrl+a type 256");
    Xdo("mousemove " + c.Top(510 + 8, 12 + 11) + " click 1");
    Xdo("mousemove " + c.Top(510 + 8, 40 + 11) + " click 1");
    ASSERT_TRUE(Idle(c, "options"));
}

// The format drop-down stepped by the wheel (a row a notch), then Export; every file is there.
void ExportEachFormat(Ctx& c) {
    SCOPED_TRACE("export");
    const std::string format = c.Top(90 + 50, 10 + 11);
    // BMP, ICO, JPG, PNG, SVG: from PNG three notches up give BMP, three down PNG, one down SVG, three
    // up ICO.
    const struct Step {
        const char* wheel;
        const char* format;
        const char* folder;
    } steps[] = {{"click 4 click 4 click 4", "bmp", "BMP/256x256"},
                 {"click 5 click 5 click 5", "png", "PNG/256x256"},
                 {"click 5", "svg", "SVG/256x256"},
                 {"click 4 click 4 click 4", "ico", "ICO"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.format);
        Xdo("mousemove " + format + " " + s.wheel);
        ASSERT_TRUE(Idle(c, "format"));
        Xdo("mousemove " + c.Top(280 + 50, 130 + 15) + " click 1");
        const std::string dir = c.out + "/" + s.folder;
        EXPECT_TRUE(WaitFor([&] { return Files(dir).size() >= 6; }, 120)) << dir << ": " << Files(dir).size();
        ASSERT_TRUE(Idle(c, std::string("done_") + s.format));
        const auto names = Files(dir);
        EXPECT_EQ(names.size(), 6u) << "a temporary file is left";
        // base_overlay_256.ext (no size part for icons): every overlay with three base icons of the library.
        std::map<std::string, int> bases;
        for (const std::string& n : names) {
            const std::string tail = std::string(s.format == std::string("ico") ? "" : "_256") + "." + s.format;
            ASSERT_GT(n.size(), tail.size()) << n;
            ASSERT_EQ(n.substr(n.size() - tail.size()), tail) << n;
            const std::string stem = n.substr(0, n.size() - tail.size());
            std::string base;
            for (const std::string& o : c.overlays)
                if (stem.size() > o.size() + 1 && stem.substr(stem.size() - o.size() - 1) == "_" + o)
                    base = stem.substr(0, stem.size() - o.size() - 1);
            ASSERT_FALSE(base.empty()) << n << " names no overlay";
            ++bases[base];
        }
        EXPECT_EQ(bases.size(), 3u);
        for (auto& [base, n] : bases) {
            EXPECT_EQ(n, 2) << base;
            EXPECT_EQ(c.cnn->Query("Select ID From Images Where Name = ?", {Variant(base)})->RecordCount() > 0, true)
                << base << " is no icon of the library";
        }
    }
}

// Other programs read what was written.
void FilesReadByOtherPrograms(Ctx& c) {
    SCOPED_TRACE("the files read back");
    if (!Have("icotool") || !Have("identify") || !Have("rsvg-convert")) {
        ADD_FAILURE() << "icoutils, ImageMagick or rsvg-convert missing (scripts/setup installs them)";
        return;
    }
    for (const std::string& n : Files(c.out + "/ICO")) {
        const std::string path = c.out + "/ICO/" + n;
        const std::string listed = Output("icotool -l '" + path + "'");
        for (const char* size : {"16", "20", "24", "32", "40", "48", "64", "256"})
            EXPECT_NE(listed.find(std::string("--width=") + size + " --height=" + size), std::string::npos)
                << n << ": " << listed;
        EXPECT_EQ(Count(listed, "--icon"), 8) << listed;
        // ImageMagick reads all eight images (the 256 one names its PNG encoding).
        EXPECT_EQ(Count(Output("identify '" + path + "' 2>/dev/null"), "\n"), 8) << n;
    }
    for (const char* dir : {"PNG/256x256", "BMP/256x256"})
        for (const std::string& n : Files(c.out + "/" + dir))
            EXPECT_EQ(Trimmed(Output("identify -format '%w %h' '" + c.out + "/" + dir + "/" + n + "' 2>/dev/null")),
                      "256 256")
                << n;
    for (const std::string& n : Files(c.out + "/SVG/256x256")) {
        const std::string png = c.out + "/rendered.png";
        EXPECT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + c.out + "/SVG/256x256/" + n + "'").c_str()), 0) << n;
        auto r = DrawingSurface::LoadPngFile(png);
        ASSERT_TRUE(r) << n;
        EXPECT_EQ(r->Width(), 256);
        int drawn = 0;
        for (int y = 0; y < 256; y += 4)
            for (int x = 0; x < 256; x += 4) drawn += PixelWithAlpha(*r, x, y).a > 0;
        EXPECT_GT(drawn, 50) << n << " renders empty";
        fs::remove(png);
    }
}

// The PNG of the design's own icons looks as the design canvas showed them: the opaque pixels of one of
// the six files, scaled to the canvas's icon area, match its colours.
void APngLooksLikeTheCanvas(Ctx& c) {
    SCOPED_TRACE("a PNG against the canvas");
    const DesignPlaces d(c.W, c.H, c.z);
    double best = 1e9;
    std::string bestName;
    for (const std::string& n : Files(c.out + "/PNG/256x256")) {
        auto png = DrawingSurface::LoadPngFile(c.out + "/PNG/256x256/" + n);
        ASSERT_TRUE(png);
        long sum = 0, count = 0;
        for (int y = 2; y < 256; y += 4)
            for (int x = 2; x < 256; x += 4) {
                const Argb p = PixelWithAlpha(*png, x, y);
                if (p.a != 255) continue;
                const int sx = d.Px(d.canvasX) + int((x + 0.5) / 256 * d.side * c.z);
                const int sy = d.Px(d.canvasY) + int((y + 0.5) / 256 * d.side * c.z);
                const Rgb s = PixelAt(*c.designBefore, sx, sy);
                sum += std::abs(s.r - p.r) + std::abs(s.g - p.g) + std::abs(s.b - p.b);
                ++count;
            }
        if (count < 100) continue;
        const double mean = double(sum) / double(count);
        if (mean < best) best = mean, bestName = n;
    }
    EXPECT_LT(best, 24) << "closest: " << bestName;
}

// Export again into the PNG folder with every file taken away but the first one written (the run's
// first item): the question comes at once, "No for all" (the box ticked, then No) ends the run, so no
// missing file is written; a second Save finds the view unlocked and asks again (Cancel).
void OverwriteNoForAllEndsTheRun(Ctx& c) {
    SCOPED_TRACE("No for all");
    const std::string dir = c.out + "/PNG/256x256";
    auto names = Files(dir);
    ASSERT_EQ(names.size(), 6u);
    std::string first = names.front();
    for (auto& n : names)
        if (fs::last_write_time(dir + "/" + n) < fs::last_write_time(dir + "/" + first)) first = n;
    for (auto& n : names)
        if (n != first) fs::remove(dir + "/" + n);
    const auto written = fs::last_write_time(dir + "/" + first);

    // From ICO: two notches down give JPG, then PNG.
    const std::string format = c.Top(90 + 50, 10 + 11);
    Xdo("mousemove " + format + " click 5 click 5");
    ASSERT_TRUE(Idle(c, "format"));
    const std::string save = c.Top(280 + 50, 130 + 15);
    Xdo("mousemove " + save + " click 1");
    Geometry g;
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = ProgramWindow(c, 300, 140, g)).empty(); }, 60)) << "no question";
    ASSERT_TRUE(Idle(c, "question"));
    // The box ticked (a switch 290 units wide at 30, 90), then No (40 units at 120, 50).
    Xdo("mousemove " + At(g.x + c.Px(30 + 12), g.y + c.Px(90 + 15)) + " click 1");
    ASSERT_TRUE(Idle(c, "question_ticked"));
    Xdo("mousemove " + At(g.x + c.Px(120 + 20), g.y + c.Px(50 + 15)) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return ProgramWindow(c, 300, 140, g).empty(); }, 60)) << "the question stayed";
    ASSERT_TRUE(Idle(c, "after_question"));
    Xdo("mousemove " + save + " click 1");
    ASSERT_TRUE(WaitFor([&] { return !ProgramWindow(c, 300, 140, g).empty(); }, 60)) << "the view stayed locked";
    EXPECT_EQ(Files(dir), std::vector<std::string>{first}) << "the run went on";
    EXPECT_TRUE(fs::last_write_time(dir + "/" + first) == written) << first << " was overwritten";
    // Cancel (80 units at 170, 50).
    Xdo("mousemove " + At(g.x + c.Px(170 + 40), g.y + c.Px(50 + 15)) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return ProgramWindow(c, 300, 140, g).empty(); }, 60));
    ASSERT_TRUE(Idle(c, "after_cancel"));
}

// A folder that does not exist yet, typed into the tab's folder box (Save pressed right away) and into
// the folder dialog (its path box, then Ok): each time the question comes, Yes creates the folder, and
// the six files are written into it.
void NewFoldersTypedAndCreated(Ctx& c) {
    SCOPED_TRACE("new folders");
    const std::string save = c.Top(280 + 50, 130 + 15);
    Geometry g;
    // Yes of the Yes/No question: 40 units at 105, 50.
    auto answerYes = [&](const std::string& shot) {
        ASSERT_TRUE(WaitFor([&] { return !ProgramWindow(c, 300, 140, g).empty(); }, 60)) << "no question";
        ASSERT_TRUE(Idle(c, shot));
        Xdo("mousemove " + At(g.x + c.Px(105 + 20), g.y + c.Px(50 + 15)) + " click 1");
        ASSERT_TRUE(WaitFor([&] { return ProgramWindow(c, 300, 140, g).empty(); }, 60)) << "the question stayed";
    };
    auto sixFilesIn = [&](const std::string& folder) {
        const std::string dir = folder + "/PNG/256x256";
        EXPECT_TRUE(WaitFor([&] { return Files(dir).size() >= 6; }, 120)) << dir << ": " << Files(dir).size();
    };

    const std::string typed = c.out + "/typed new";
    Focus(ProgramWindow(c, c.W / c.z, c.H / c.z, g));
    Xdo("mousemove " + c.Top(90 + 250, 68 + 11) + " click 1 key ctrl+a");
    Xdo("type --delay 20 '" + typed + "'");
    ASSERT_TRUE(Idle(c, "typed_folder"));
    Xdo("mousemove " + save + " click 1");
    answerYes("typed_question");
    if (::testing::Test::HasFatalFailure()) return;
    sixFilesIn(typed);
    ASSERT_TRUE(Idle(c, "typed_done"));

    // The folder dialog: its path box 60 units in and 5 down, Ok 70 units at 180, 520.
    const std::string chosen = c.out + "/chosen new";
    Xdo("mousemove " + c.Top(600 + 10, 70 + 10) + " click 1");
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = ProgramWindow(c, 510, 560, g)).empty(); }, 60)) << "no dialog";
    ASSERT_TRUE(Idle(c, "folder_dialog"));
    const Geometry d = g;
    Focus(dialog);
    Xdo("mousemove " + At(d.x + c.Px(60 + 200), d.y + c.Px(5 + 12)) + " click 1 key ctrl+a");
    Xdo("type --delay 20 '" + chosen + "'");
    ASSERT_TRUE(Idle(c, "folder_dialog_typed"));
    Xdo("mousemove " + At(d.x + c.Px(180 + 35), d.y + c.Px(520 + 15)) + " click 1");
    answerYes("chosen_question");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(WaitFor([&] { return ProgramWindow(c, 510, 560, g).empty(); }, 60)) << "the dialog stayed";
    EXPECT_TRUE(fs::is_directory(chosen));
    ASSERT_TRUE(Idle(c, "chosen_created"));
    Xdo("mousemove " + save + " click 1");
    sixFilesIn(chosen);
    ASSERT_TRUE(Idle(c, "chosen_done"));
}

// The design tab shows the design as it was before the export tab was chosen.
void TheDesignAsItWas(Ctx& c) {
    SCOPED_TRACE("the design afterwards");
    Xdo("mousemove " + At((c.design.x0 + c.design.x1) / 2, c.TabY()) + " click 1");
    Xdo("mousemove " + At(c.W / 2, c.H - 6));
    ASSERT_TRUE(Idle(c, "design_after"));
    auto after = DrawingSurface::LoadPngFile(std::string(PV_BUILD_DIR) + "/" + c.Shot("design_after"));
    ASSERT_TRUE(after);
    const DesignPlaces d(c.W, c.H, c.z);
    EXPECT_EQ(InkAgainst(*after, *c.designBefore, d).count, 0) << "the canvas shows another design";
}

// The export tab at the other zooms, each chosen in the settings tab's scale list (opened by a click,
// rows stepped by the arrow keys, Return): each time the export tab is shown first at a zoom it was not
// laid out at, then again. A 1080-pixel display offers 100 and 125 only (the design view would not fit
// at 150); the export view's own test lays the tab out at 150 too.
void TheTabAtOtherZooms(Ctx& c) {
    auto stored = [&] { return c.cnn->Query("Select Settings From Config")->ValueMatrix(0, 0).ToString(); };
    const struct {
        double z;
        const char* keys; // from the row of the zoom before, 125 %
        const char* setting;
        const char* name;
    } zooms[] = {{1.0, "Up", "\"UserZoom\":1.0", "tab100"}};
    for (const auto& zoom : zooms) {
        SCOPED_TRACE(zoom.name);
        // The settings tab lies right of the export tab.
        Xdo("mousemove " + At(c.Scaled(c.design.x1 + 12), c.TabY()) + " click 1");
        Underline exportTab;
        ASSERT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot(c.Shot("zoom_export"));
                exportTab = s ? c.TabUnderline(*s) : Underline{};
                return exportTab.x0 > c.Scaled(c.design.x1) - 3;
            },
            60));
        Xdo("mousemove " + At(exportTab.x1 + c.Px(10), c.TabY()) + " click 1");
        ASSERT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot(c.Shot("zoom_settings"));
                const Underline u = s ? c.TabUnderline(*s) : Underline{};
                return u.x0 > exportTab.x1 - 3;
            },
            60));
        // The scale list 180 units in and 80 down in the settings panel (80 units down less a pixel).
        Xdo("mousemove " + At(c.Px(180 + 40), c.Px(80) - 1 + c.Px(80 + 12)) + " click 1");
        ASSERT_TRUE(Idle(c, "zoom_list"));
        Xdo(std::string("key ") + zoom.keys + " Return");
        ASSERT_TRUE(WaitFor([&] { return stored().find(zoom.setting) != std::string::npos; }, 30)) << stored();
        c.z = zoom.z;
        ASSERT_TRUE(Idle(c, "zoom_set"));
        ShownAlikeTwice(c, zoom.name);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace

TEST(ExportOnX11, ExportsThreeIconsTimesTwoOverlaysInEveryFormatAndKeepsTheDesign) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string dbPassword = Secret("DatabasePassword");
    CopiedFolder folder;
    folder.CopyShippedData();
    const std::string out = fs::temp_directory_path() / ("pv_e2e_export_" + std::to_string(::getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    Program program(folder.Exe());
    SqliteConnection cnn;
    ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword));

    Ctx c;
    c.program = &program, c.folder = &folder, c.cnn = &cnn, c.out = out;
    std::shared_ptr<DrawingSurface> shot;
    c.design = WaitForDesignTab(program, c.Shot("start"), shot);
    ASSERT_GT(c.design.y, 0) << program.Errors();
    c.W = shot->Width(), c.H = shot->Height();
    c.z = c.z0 = c.H >= 900 ? 1.25 : 1.0;

    ChooseThreeIcons(c);
    if (!HasFatalFailure()) MakeTwoOverlays(c);
    if (!HasFatalFailure()) ShowTheExportTab(c);
    if (!HasFatalFailure()) ExportEachFormat(c);
    if (!HasFatalFailure()) FilesReadByOtherPrograms(c);
    if (!HasFatalFailure()) APngLooksLikeTheCanvas(c);
    if (!HasFatalFailure()) OverwriteNoForAllEndsTheRun(c);
    if (!HasFatalFailure()) NewFoldersTypedAndCreated(c);
    if (!HasFatalFailure()) TheDesignAsItWas(c);
    if (!HasFatalFailure()) TheTabAtOtherZooms(c);
    EXPECT_EQ(program.WaitExit(0), -1) << "the program ended: " << program.Errors();
    cnn.CloseDB();
    fs::remove_all(out);
}

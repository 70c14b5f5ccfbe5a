// A designer's day in the real program, driven through the X server: icons chosen, searched, put into
// the selection and renamed; a design built from them with an element, text, effects and colours,
// moved, undone and redone; its base icon stepped on, saved and loaded as a template; exported and
// checked with other tools; the language switched across a restart; a folder of drawings imported; the
// program closed with an unsaved change.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace pv;
using namespace pv::e2e;

namespace {

// Asks the window to close as a window manager's close button does (defined at the end of the file).
bool RequestWindowClose(const std::string& window);

const std::string kName = "DesignersDayE2ETest";
// How long the design view is left alone to show that an idle program rests.
constexpr int kIdleSeconds = 10;
// An idle program wakes for its caret and timers only (a few times a second); a polling loop wakes
// hundreds of times. Working without a rest, it wants a processor all the time, however loaded the
// machine is; resting, a small share even while its wake-ups wait their turn.
constexpr double kIdleWakeupsPerSecond = 50;
constexpr double kIdleWantedShare = 0.5;

// One program folder for the whole day, the program running in it and what the steps share.
struct Day {
    CopiedFolder folder;
    std::unique_ptr<Program> program;
    int W = 0, H = 0;
    double z = 1;
    Underline design; // the design tab's underline
    std::string password;
    std::vector<std::string> shots;
    long peakKb = 0;
    std::vector<std::string> iconNames; // the three icons of the selection, as the library names them
    std::string renamed;

    int Px(double units) const { return int(units * z); }
    std::string Path(const std::string& step) const { return std::string(PV_BUILD_DIR) + "/" + kName + "_" + step + ".png"; }
    std::shared_ptr<DrawingSurface> Shot(const std::string& step) {
        const std::string file = kName + "_" + step + ".png";
        if (std::find(shots.begin(), shots.end(), Path(step)) == shots.end()) shots.push_back(Path(step));
        return Screenshot(file);
    }
    // Waits until two screenshots in a row agree: the program has taken its input and painted.
    std::shared_ptr<DrawingSurface> Idle(const std::string& step, int seconds = 60) {
        std::shared_ptr<DrawingSurface> last, now;
        WaitFor(
            [&] {
                now = Shot(step);
                if (!now) return false;
                const bool same = last && Same(*now, *last);
                last = now;
                return same;
            },
            seconds);
        return now;
    }
    static bool Same(DrawingSurface& a, DrawingSurface& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
        const Pixels pa(a), pb(b);
        for (int y = 0; y < a.Height(); y += 2)
            for (int x = 0; x < a.Width(); x += 2)
                if ((pa.v(x, y) & 0xFFFFFF) != (pb.v(x, y) & 0xFFFFFF)) return false;
        return true;
    }
    bool Running() { return program && program->WaitExit(0) == -1; }
    std::string Errors() const { return program ? program->Errors() : ""; }
    void Key(const std::string& keys) { Output("xdotool key --delay 60 " + keys); }
    // Keyboard input for the main window: without a window manager nobody gives the focus back to it
    // when a dialog closes, so the test does what the manager's click would.
    void FocusMain() {
        std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program->pid) + " 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            const Geometry g = WindowGeometry(id);
            if (g.w == W && g.h == H) {
                Output("xdotool windowfocus --sync " + id + " 2>/dev/null");
                return;
            }
        }
    }
    void Type(const std::string& text) { Output("xdotool type --delay 40 '" + text + "'"); }
    // A window of the program with a body of w x h units; its geometry in g.
    bool WaitWindow(double w, double h, Geometry& g, int seconds = 60) {
        return WaitFor([&] { return !ProgramWindow(program->pid, Px(w), Px(h), g).empty(); }, seconds);
    }
    bool WaitGone(double w, double h, int seconds = 60) {
        Geometry g;
        return WaitFor([&] { return ProgramWindow(program->pid, Px(w), Px(h), g).empty(); }, seconds);
    }
    // The body of a dialog ends at its window's bottom (a caption bar may lie above it).
    int BodyTop(const Geometry& g, double h) const { return g.y + g.h - Px(h); }

    // The tabs: the icons tab left of the design tab, export and settings right of it.
    Underline ClickTab(int x, const std::string& step, std::function<bool(const Underline&)> arrived) {
        ClickAt(x, design.y - 12);
        Underline found;
        WaitFor(
            [&] {
                auto s = Shot(step);
                found = s ? FindUnderline(*s, 60, 130) : Underline{};
                return found.y > 0 && arrived(found);
            },
            60);
        return found;
    }
    Underline IconsTab(const std::string& step) {
        return ClickTab(design.x0 / 2 + 4, step, [&](const Underline& u) { return u.x1 < design.x0 + 2; });
    }
    Underline DesignTab(const std::string& step) {
        return ClickTab((design.x0 + design.x1) / 2, step,
                        [&](const Underline& u) { return std::abs(u.x0 - design.x0) <= 2; });
    }
    Underline ExportTab(const std::string& step) {
        return ClickTab(design.x1 + 12, step, [&](const Underline& u) { return u.x0 > design.x1 - 3; });
    }

    // The main database of the folder, opened for one look.
    template <class F> void Db(F look) {
        SqliteConnection cnn;
        ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", password));
        look(cnn);
        cnn.CloseDB();
    }
    int Count(const std::string& sql, VariantArray values = {}) {
        int n = -1;
        Db([&](SqliteConnection& c) { n = c.Query(sql, values)->ValueMatrix(0, 0).ToInt(); });
        return n;
    }
    std::string Settings() {
        std::string s;
        Db([&](SqliteConnection& c) { s = c.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString(); });
        return s;
    }
    int Setting(const std::string& key) {
        const std::string s = Settings();
        const size_t p = s.find("\"" + key + "\":");
        return p == std::string::npos ? -1 : std::atoi(s.c_str() + p + key.size() + 3);
    }

    // Starts the program and waits for its maximised main window on the design tab.
    void Start(const std::string& step) {
        program = std::make_unique<Program>(folder.Exe());
        std::shared_ptr<DrawingSurface> shot;
        design = WaitForDesignTab(*program, kName + "_" + step + ".png", shot);
        shots.push_back(Path(step));
        ASSERT_GT(design.y, 0) << "no design tab: " << Errors();
        W = shot->Width(), H = shot->Height();
        z = H >= 900 ? 1.25 : 1.0;
    }
    // The close button at the right end of the title bar.
    void ClickClose() { ClickAt(int((W / z - 100 + 80) * z), Px(20)); }
    void NotePeak() {
        if (program && program->pid > 0) peakKb = std::max(peakKb, PeakResidentKb(program->pid));
    }
};

// Pixels of a box that differ between two screenshots by more than a little.
int Differ(DrawingSurface& a, DrawingSurface& b, int x0, int y0, int x1, int y1, int step = 1) {
    int n = 0;
    const Pixels pa(a), pb(b);
    for (int y = std::max(0, y0); y < std::min(y1, a.Height()); y += step)
        for (int x = std::max(0, x0); x < std::min(x1, a.Width()); x += step) {
            const Rgb p = pa.At(x, y), q = pb.At(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

// ---------------------------------------------------------------- 1. start

void StartsMaximisedOnTheDesignView(Day& day) {
    SCOPED_TRACE("1. start with a fresh program folder");
    day.Start("1_start");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // The main window covers the screen.
    std::string window;
    Geometry g;
    EXPECT_TRUE(WaitFor(
        [&] {
            window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
            g = WindowGeometry(window);
            return g.x == 0 && g.y == 0 && g.w == day.W && g.h == day.H;
        },
        60))
        << g.x << "," << g.y << " " << g.w << "x" << g.h;
    // The design tab is the second of the four: the icons tab lies left of it.
    EXPECT_GT(day.design.x0, 20);
    day.Shot("1_start");
}

// ---------------------------------------------------------------- 2. icons tab

void ChoosesSearchesSelectsAndRenamesIcons(Day& day) {
    SCOPED_TRACE("2. icons tab");
    const Underline icons = day.IconsTab("2_icons");
    ASSERT_GT(icons.y, 0) << "the icons tab";
    const int mainTop = day.Px(32 + 48) - 1;
    auto at = [&](double u, double v) { return std::pair{day.Px(u), mainTop + day.Px(v)}; };
    auto click = [&](std::pair<int, int> p, int times = 1) { ClickAt(p.first, p.second, times); };

    // Another style and another theme, by the wheel over their drop-downs; each choice is stored.
    const int style = day.Setting("LastStyleID"), theme = day.Setting("LastThemeID");
    auto [sx, sy] = at(60 + 80, 10 + 12);
    Output("xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click 4");
    if (!WaitFor([&] { return day.Setting("LastStyleID") != style; }, 5))
        Output("xdotool click 5"); // the first style was chosen: the next one down
    EXPECT_TRUE(WaitFor([&] { return day.Setting("LastStyleID") != style; }, 30)) << day.Settings();
    const int chosenStyle = day.Setting("LastStyleID");
    const int themes = day.Count("Select count(Distinct Themes_ID) From Images Where Styles_ID = ?", {Variant(chosenStyle)});
    auto [tx, ty] = at(280 + 80, 10 + 12);
    day.Idle("2_style");
    const int themeOfStyle = day.Setting("LastThemeID");
    Output("xdotool mousemove " + std::to_string(tx) + " " + std::to_string(ty) + " click 5");
    if (themes > 1) {
        EXPECT_TRUE(WaitFor([&] { return day.Setting("LastThemeID") != themeOfStyle; }, 30)) << day.Settings();
    }
    const int chosenTheme = day.Setting("LastThemeID");
    EXPECT_GT(day.Count("Select count(*) From Images Where Styles_ID = ? And Themes_ID = ?",
                        {Variant(chosenStyle), Variant(chosenTheme)}),
              0)
        << "the chosen theme belongs to no icon of the chosen style (was " << theme << ")";
    auto themeShot = day.Idle("2_theme");
    ASSERT_TRUE(themeShot);

    // "heart" in the chosen style: names and synonyms.
    const std::string like = "%heart%";
    const int byName = day.Count("Select count(*) From Images Where Styles_ID = ? And Name like ?", {Variant(chosenStyle), Variant(like)});
    const int found = day.Count("Select count(*) From Images Where Styles_ID = ? And (Name like ? Or Synonyms like ?)",
                                {Variant(chosenStyle), Variant(like), Variant(like)});
    EXPECT_GT(found, byName) << "the style has no icon found by a synonym alone";
    click(at(665 + 20, 20 + 18)); // the search's scope: the style
    day.Shot("2_scope");
    day.FocusMain();
    click(at(470 + 80, 11 + 12));
    day.Type("heart");
    day.Key("Return");
    // The grid: cells of 120 x 110 from 10 units in, 50 down; as many columns as fit.
    const int columns = int((day.W / day.z - 290 - 4) / 120);
    auto cellX = [&](int k) { return day.Px(10 + 2 + (k % columns) * 120 + 60); };
    auto cellY = [&](int k) { return mainTop + day.Px(50 + 1 + (k / columns) * 110 + 35); };
    // A cell shows an icon when its thumbnail's box has pixels unlike the cell's corner.
    auto filled = [&](DrawingSurface& s, int k) {
        const Rgb bg = PixelAt(s, cellX(k) - day.Px(57), cellY(k) - day.Px(33));
        int n = 0;
        for (int y = cellY(k) - day.Px(32); y < cellY(k) + day.Px(32); y += 2)
            for (int x = cellX(k) - day.Px(32); x < cellX(k) + day.Px(32); x += 2) {
                const Rgb c = PixelAt(s, x, y);
                n += std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 30;
            }
        return n > 20;
    };
    std::shared_ptr<DrawingSurface> heart;
    EXPECT_TRUE(WaitFor(
        [&] {
            heart = day.Shot("2_heart");
            return heart && Differ(*heart, *themeShot, cellX(0) - day.Px(50), cellY(0) - day.Px(35), cellX(0) + day.Px(50), cellY(0) + day.Px(70)) > 50;
        },
        60))
        << "the grid shows no search result";
    heart = day.Idle("2_heart");
    // Every result is shown while they fit on one screen: the cell after the last stays empty.
    const int rows = int((day.H / day.z - 80 - 16 - 60 - 50) / 110);
    if (found < columns * rows) {
        EXPECT_TRUE(filled(*heart, found - 1)) << "cell " << found - 1 << " of " << found;
        EXPECT_FALSE(filled(*heart, found)) << "cell " << found << " of " << found;
    }

    // Three icons into the selection by double clicks; the list shows three rows.
    auto rowText = [&](DrawingSurface& s, int row) { return IconsPlaces{double(day.W), day.z}.RowText(s, row); };
    for (int k = 0; k < 3; ++k) {
        ClickAt(cellX(k), cellY(k), 2);
        EXPECT_TRUE(WaitFor(
            [&] {
                auto s = day.Shot("2_selection");
                return s && rowText(*s, k) > 50;
            },
            60))
            << "double click " << k << " added nothing";
        day.Idle("2_selection");
    }
    auto three = day.Idle("2_selection");
    ASSERT_TRUE(three);
    EXPECT_EQ(rowText(*three, 3), 0) << "a fourth selection row";

    // Rename the first cell's icon: marked by one click, then the rename button, a new name and Save.
    click({cellX(0) + day.Px(40), cellY(0)});
    day.Shot("2_marked");
    click(at(835 + 12, 11 + 12));
    Geometry g;
    ASSERT_TRUE(day.WaitWindow(300, 90, g)) << "no rename dialog: " << day.Errors();
    const int top = day.BodyTop(g, 90);
    day.renamed = "Heart of the day " + std::to_string(::getpid());
    ClickAt(g.x + day.Px(120 + 85), top + day.Px(10 + 12));
    day.Key("ctrl+a");
    day.Type(day.renamed);
    day.Shot("2_rename");
    ClickAt(g.x + day.Px(90 + 35), top + day.Px(50 + 15));
    EXPECT_TRUE(day.WaitGone(300, 90)) << "the rename dialog stays";
    EXPECT_TRUE(WaitFor([&] { return day.Count("Select count(*) From Images Where Name = ?", {Variant(day.renamed)}) == 1; }, 30))
        << "the new name is not in the database";
    auto after = day.Idle("2_renamed");
    ASSERT_TRUE(after);
    // The selection list shows the new name in one of its rows.
    int changedRows = 0;
    for (int row = 0; row < 3; ++row) {
        const int y0 = mainTop + day.Px(50 + 1 + 36 + row * 54);
        changedRows += Differ(*after, *three, day.Px(day.W / day.z - 270 + 64), y0, day.Px(day.W / day.z - 30), y0 + day.Px(54)) > 0;
    }
    EXPECT_EQ(changedRows, 1) << "the renamed icon's row";
}

// A broad search ("e" in all styles: most of the library) turned 40 wheel notches down and back up in
// steps: no error report comes, and every cell of the rows shown has its picture.
void WheelsThroughABroadSearchAndBack(Day& day) {
    SCOPED_TRACE("2b. the wheel through a broad search");
    const int mainTop = day.Px(32 + 48) - 1;
    auto at = [&](double u, double v) { return std::pair{day.Px(u), mainTop + day.Px(v)}; };
    auto click = [&](std::pair<int, int> p) { ClickAt(p.first, p.second); };
    const int found = day.Count("Select count(*) From Images Where Name like '%e%' Or Synonyms like '%e%'");
    const int columns = int((day.W / day.z - 290 - 4) / 120);
    const int rows = int((day.H / day.z - 80 - 16 - 60 - 50) / 110);
    ASSERT_GT(found, columns * (rows + 40 * 3)) << "too few icons to turn the wheel through";
    auto cellX = [&](int k) { return day.Px(10 + 2 + (k % columns) * 120 + 60); };
    auto cellY = [&](int k) { return mainTop + day.Px(50 + 1 + (k / columns) * 110 + 35); };
    // The grid's full rows differ from another screenshot's.
    auto gridDiffers = [&](DrawingSurface& a, DrawingSurface& b) {
        return Differ(a, b, day.Px(10), mainTop + day.Px(50), day.Px(10 + columns * 120), mainTop + day.Px(50 + rows * 110), 2);
    };
    auto before = day.Idle("2b_before");
    ASSERT_TRUE(before);
    click(at(665 + 20, 3 + 8)); // the search's scope: all styles
    day.FocusMain();
    const auto searchBox = at(470 + 80, 11 + 12);
    click(searchBox);
    day.Key("ctrl+a");
    day.Type("e");
    day.Key("Return");
    // The cells of the full rows shown without a picture: a cell has one when its thumbnail's box has
    // pixels unlike the cell's corner.
    auto empty = [&](DrawingSurface& s) {
        std::vector<int> cells;
        const Pixels px(s);
        for (int k = 0; k < columns * rows; ++k) {
            const Rgb bg = px.At(cellX(k) - day.Px(57), cellY(k) - day.Px(33));
            int n = 0;
            for (int y = cellY(k) - day.Px(32); y < cellY(k) + day.Px(32); y += 2)
                for (int x = cellX(k) - day.Px(32); x < cellX(k) + day.Px(32); x += 2) {
                    const Rgb c = px.At(x, y);
                    n += std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 30;
                }
            if (n <= 20) cells.push_back(k);
        }
        return cells;
    };
    std::shared_ptr<DrawingSurface> first;
    ASSERT_TRUE(WaitFor(
        [&] {
            first = day.Shot("2b_search");
            return first && gridDiffers(*first, *before) > 1000;
        },
        120))
        << "the grid shows no search result";
    first = day.Idle("2b_search");
    ASSERT_TRUE(first);
    EXPECT_EQ(empty(*first), std::vector<int>{}) << "the search's first page";
    // Notches over the grid's middle (button 5 turns down, 4 up), each step until the screen rests.
    auto [gx, gy] = at((day.W / day.z - 290) / 2, 50 + 100);
    Output("xdotool mousemove " + At(gx, gy));
    int turned = 0;
    std::shared_ptr<DrawingSurface> last = first;
    for (auto [notches, down] : {std::pair{40, true}, {7, false}, {8, false}, {25, false}}) {
        const std::string step = "2b_" + std::to_string(turned += down ? notches : -notches);
        Output("xdotool click --repeat " + std::to_string(notches) + " --delay 60 " + (down ? "5" : "4"));
        std::shared_ptr<DrawingSurface> shot;
        EXPECT_TRUE(WaitFor(
            [&] {
                shot = day.Shot(step);
                return shot && gridDiffers(*shot, *last) > 1000;
            },
            120))
            << "the wheel moved nothing: " << step;
        shot = last = day.Idle(step);
        ASSERT_TRUE(shot);
        Geometry g;
        ASSERT_FALSE(day.WaitWindow(300, 130, g, 1)) << "an error report after the wheel: " << step;
        EXPECT_EQ(empty(*shot), std::vector<int>{}) << step;
        // Elsewhere in the search, or back at its first page (the pointer back where it was, so that no
        // cell is lit under it).
        if (turned > 0) {
            EXPECT_GT(gridDiffers(*shot, *first), 1000) << step;
            continue;
        }
        Output("xdotool mousemove " + At(searchBox.first, searchBox.second));
        shot = day.Idle(step);
        ASSERT_TRUE(shot);
        EXPECT_LT(gridDiffers(*shot, *first), 50) << step;
    }
}


// The search button with an emptied box lists every icon with a name or synonyms (all styles), by mouse
// and by keyboard (Tab to the button, Space); the box shows its cue again and the list stays.
void SearchesTheWholeLibraryWithAnEmptyBox(Day& day) {
    SCOPED_TRACE("2c. the search button with an empty box");
    const int mainTop = day.Px(32 + 48) - 1;
    auto at = [&](double u, double v) { return std::pair{day.Px(u), mainTop + day.Px(v)}; };
    auto click = [&](std::pair<int, int> p) { ClickAt(p.first, p.second); };
    const int columns = int((day.W / day.z - 290 - 4) / 120);
    const int rows = int((day.H / day.z - 80 - 16 - 60 - 50) / 110);
    auto gridDiffers = [&](DrawingSurface& a, DrawingSurface& b) {
        return Differ(a, b, day.Px(10), mainTop + day.Px(50), day.Px(10 + columns * 120), mainTop + day.Px(50 + rows * 110), 2);
    };
    const auto searchBox = at(470 + 80, 11 + 12);
    const auto magnifier = at(635 + 10, 13 + 10);
    auto rest = [&](const std::string& step) {
        Output("xdotool mousemove " + At(searchBox.first, searchBox.second));
        return day.Idle(step);
    };
    // A search by Enter, done once the grid shows something else than `before`.
    auto search = [&](const std::string& text, const std::string& step, DrawingSurface& before) {
        click(searchBox);
        day.Key("ctrl+a");
        day.Type(text);
        day.Key("Return");
        EXPECT_TRUE(WaitFor(
            [&] {
                auto s = day.Shot(step);
                return s && gridDiffers(*s, before) > 1000;
            },
            120))
            << "the grid shows no result of " << text;
        return rest(step);
    };
    auto broad = rest("2c_before");
    ASSERT_TRUE(broad);
    auto hearts = search("heart", "2c_heart", *broad);
    ASSERT_TRUE(hearts);
    // The box emptied and left for the scope option: the theme comes back.
    click(searchBox);
    day.Key("ctrl+a Delete");
    click(at(665 + 20, 3 + 8));
    std::shared_ptr<DrawingSurface> theme;
    EXPECT_TRUE(WaitFor(
        [&] {
            theme = day.Shot("2c_theme");
            return theme && gridDiffers(*theme, *hearts) > 1000;
        },
        120))
        << "leaving the emptied box brought the theme back";
    theme = rest("2c_theme");
    ASSERT_TRUE(theme);
    // By mouse: into the box (its cue goes), then the magnifier: the whole library, not the theme.
    click(searchBox);
    click(magnifier);
    std::shared_ptr<DrawingSurface> all;
    EXPECT_TRUE(WaitFor(
        [&] {
            all = day.Shot("2c_all");
            return all && gridDiffers(*all, *theme) > 1000;
        },
        120))
        << "the magnifier with an empty box searched nothing";
    all = rest("2c_all");
    ASSERT_TRUE(all);
    EXPECT_GT(gridDiffers(*all, *theme), 1000);
    EXPECT_GT(gridDiffers(*all, *hearts), 1000);
    // By keyboard: another search, the box emptied, Tab to the button and Space: the same list again.
    hearts = search("heart", "2c_heart_again", *all);
    ASSERT_TRUE(hearts);
    day.Key("ctrl+a Delete Tab space");
    std::shared_ptr<DrawingSurface> again;
    EXPECT_TRUE(WaitFor(
        [&] {
            again = day.Shot("2c_all_by_keys");
            return again && gridDiffers(*again, *hearts) > 1000;
        },
        120))
        << "Tab and Space on the button with an empty box searched nothing";
    again = rest("2c_all_by_keys");
    ASSERT_TRUE(again);
    EXPECT_LT(gridDiffers(*again, *all), 50) << "the same list as by mouse";
}


// ---------------------------------------------------------------- 3. design tab

// Where the design tab's left column, layer list and right panel lie, in pixels.
struct DesignPanel {
    const Day& day;
    DesignPlaces d;
    explicit DesignPanel(const Day& day) : day(day), d(day.W, day.H, day.z) {}
    // The layer list: rows of 70 units under its 36-unit header, 87 units down, from 213 to 449 across.
    int RowX() const { return day.Px(213 + 100); }
    int RowY(int row) const { return day.Px(87 + 36 + 70 * row + 35); }
    // A row's "+" (the next icon of a base-icon or overlay row): 60 to 40 units left of the list's right
    // edge, in the row's bottom strip of 21 units.
    int PlusX() const { return day.Px(449 - 50); }
    int StripY(int row) const { return day.Px(87 + 36 + 70 * (row + 1) - 10); }
    int RowInk(DrawingSurface& s, int row) const {
        return LightPixels(s, day.Px(217), day.Px(87 + 36 + 70 * row + 4), day.Px(440), day.Px(87 + 36 + 70 * (row + 1) - 4));
    }
    // The list's tool bar: items 25 units apart from 231 units in, the one after "Config" 15 further
    // for its arrow.
    std::pair<int, int> LayerItem(int index) const {
        return {day.Px(231 + 25 * index + (index > 4 ? 15 : 0)), day.Px(87 + 16)};
    }
    // The right panel's container starts a unit into the panel, which takes the last 225 units.
    double RightX(double u) const { return day.W / day.z - 225 + 1 + u; }
    int CanvasDiff(DrawingSurface& a, DrawingSurface& b) const {
        return Differ(a, b, d.Px(d.canvasX), d.Px(d.canvasY), d.Px(d.canvasX + d.side), d.Px(d.canvasY + d.side), 2);
    }
};

// Counts the layer list's rows that show a layer.
int LayerRows(const DesignPanel& p, DrawingSurface& s, int emptyRowInk) {
    int n = 0;
    while (n < 8 && p.RowInk(s, n) > emptyRowInk + 50) ++n;
    return n;
}

// The effects menu under the command bar's "Effects" item: five rows of 22 units below a pad of 2.
void ChooseEffect(Day& day, const DesignPanel& p, int entry, const std::string& step) {
    ClickAt(p.d.ItemX(2), p.d.ItemY());
    Geometry menu;
    std::string id;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(day.program->pid)));
            for (std::string w; std::getline(ids, w);) {
                const Geometry g = WindowGeometry(w);
                if (std::abs(g.h - day.Px(4 + 22 * 5)) <= 1 && g.w >= day.Px(120) && g.w < day.Px(400))
                    return (menu = g), (id = w), true;
            }
            return false;
        },
        60))
        << "no effects menu";
    day.Shot(step + "_menu");
    ClickAt(menu.x + menu.w / 2, menu.y + day.Px(2 + 22 * entry + 11));
}

// An editor of w x h units opened beside the layer list: seen, then closed by its default button.
void ConfirmEditor(Day& day, double w, double h, const std::string& step) {
    Geometry g;
    ASSERT_TRUE(day.WaitWindow(w, h, g)) << "no editor for " << step << ": " << day.Errors();
    day.Idle(step);
    day.Key("Return");
    EXPECT_TRUE(day.WaitGone(w, h)) << "the editor for " << step << " stays";
}

void BuildsMovesAndUndoesADesign(Day& day, std::shared_ptr<DrawingSurface>& designed) {
    SCOPED_TRACE("3. design tab");
    const DesignPanel p(day);
    const Underline tab = day.DesignTab("3_design");
    ASSERT_NEAR(tab.x0, day.design.x0, 2) << "the design tab";
    auto start = day.Idle("3_design");
    ASSERT_TRUE(start);
    // The base icon is the design's one layer; the list's second row is empty.
    const int emptyRow = p.RowInk(*start, 1);
    EXPECT_GT(p.RowInk(*start, 0), emptyRow + 50) << "no base icon";

    // An element: the frames, the third theme of the design elements in the tree (rows of 18 units),
    // its first element double clicked.
    ClickAt(day.Px(13 + 60), day.Px(87 + 18 * 3 + 9));
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = day.Shot("3_element_theme");
            return s && Differ(*s, *start, day.Px(15), day.Px(435), day.Px(193), day.Px(485)) > 200;
        },
        60))
        << "the theme listed no element";
    day.Idle("3_element_theme");
    ClickAt(day.Px(13 + 100), day.Px(460), 2);
    std::shared_ptr<DrawingSurface> s;
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("3_element")) && LayerRows(p, *s, emptyRow) == 2; }, 60))
        << "the double click added no layer";
    auto withElement = day.Idle("3_element");
    EXPECT_GT(p.CanvasDiff(*withElement, *start), 100) << "the element is not on the canvas";

    // A text layer on top of the selected element, its editor closed with Ok.
    ClickAt(p.d.ItemX(0), p.d.ItemY());
    Geometry g;
    ASSERT_TRUE(day.WaitWindow(280, 205, g)) << "no text editor";
    day.Idle("3_text_editor");
    ClickAt(g.x + day.Px(90 + 30), day.BodyTop(g, 205) + day.Px(160 + 15));
    EXPECT_TRUE(day.WaitGone(280, 205)) << "the text editor stays";
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("3_text")) && LayerRows(p, *s, emptyRow) == 3; }, 60));
    auto withText = day.Idle("3_text");
    const Ink text = InkAgainst(*withText, *withElement, p.d);
    EXPECT_GT(text.count, 100) << "no text on the canvas";

    // A long shadow of the base icon (the last row), added below it: four rows.
    ClickAt(p.RowX(), p.RowY(2));
    day.Shot("3_base_selected");
    ChooseEffect(day, p, 0, "3_long_shadow");
    ConfirmEditor(day, 320, 280, "3_long_shadow_editor");
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("3_long_shadow")) && LayerRows(p, *s, emptyRow) == 4; }, 60));
    auto withShadow = day.Idle("3_long_shadow");
    EXPECT_GT(p.CanvasDiff(*withShadow, *withText), 100) << "no long shadow on the canvas";

    // A glow of the text (design elements take none), added below it: five rows.
    ClickAt(p.RowX(), p.RowY(0));
    day.Shot("3_text_selected_for_glow");
    ChooseEffect(day, p, 4, "3_glow");
    ConfirmEditor(day, 170, 150, "3_glow_editor");
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("3_glow")) && LayerRows(p, *s, emptyRow) == 5; }, 60));
    auto withGlow = day.Idle("3_glow");
    EXPECT_GT(p.CanvasDiff(*withGlow, *withShadow), 50) << "no glow on the canvas";

    // The base icon (now the fourth row) recoloured: a colour of the theme palette, then a gradient.
    // The right panel stacks the picker's box (110 units less than its width), the opacity panel (60)
    // and the colour settings (145) with gaps of 5 from 10 units down; the palette lies below them.
    ClickAt(p.RowX(), p.RowY(3));
    auto baseSelected = day.Idle("3_base_again");
    const double panelW = 225 - 5 - 2, boxH = panelW - 110;
    const double opacityTop = 10 + boxH + 5, settingsTop = opacityTop + 60 + 5, themesTop = settingsTop + 145 + 5;
    ClickAt(day.Px(p.RightX(10 + 5 + 86)), day.Px(48 + 1 + themesTop + 30 + 12));
    std::shared_ptr<DrawingSurface> themed;
    EXPECT_TRUE(WaitFor([&] { return (themed = day.Shot("3_theme_colour")) && p.CanvasDiff(*themed, *baseSelected) > 200; }, 60))
        << "the theme colour did not recolour the base icon";
    themed = day.Idle("3_theme_colour");
    ClickAt(day.Px(p.RightX(10 + 5 + 40)), day.Px(48 + 1 + settingsTop + 94 + 10));
    ConfirmEditor(day, 250, 220, "3_gradient_editor");
    std::shared_ptr<DrawingSurface> graded;
    EXPECT_TRUE(WaitFor([&] { return (graded = day.Shot("3_gradient")) && p.CanvasDiff(*graded, *themed) > 200; }, 60))
        << "the gradient did not recolour the base icon";
    graded = day.Idle("3_gradient");

    // Nobody touches the program for a while: it wakes seldom, never wants a processor for long, and the
    // screen stays. (Its processor time is shown only: a slower machine takes longer for the same wake-up.)
    {
        const double before = pvtest::ProcessorSeconds(day.program->pid);
        const auto threadsBefore = pvtest::ThreadsOf(day.program->pid);
        const auto start = std::chrono::steady_clock::now();
        auto first = day.Shot("3_idle_start");
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        const double used = pvtest::ProcessorSeconds(day.program->pid) - before;
        const auto threadsAfter = pvtest::ThreadsOf(day.program->pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto last = day.Shot("3_idle_end");
        ASSERT_TRUE(first && last && before >= 0 && threadsBefore.wakeups >= 0 && threadsAfter.wakeups >= 0);
        const Pixels a(*first), b(*last);
        int changed = 0;
        for (int y = 0; y < first->Height(); ++y)
            for (int x = 0; x < first->Width(); ++x) changed += (a.v(x, y) & 0xFFFFFF) != (b.v(x, y) & 0xFFFFFF);
        const double wakeups = double(threadsAfter.wakeups - threadsBefore.wakeups) / wall;
        const double wanted = (threadsAfter.wanted - threadsBefore.wanted) / wall;
        std::printf("[ idle ] %d s without input over a design of five layers: %.2f %% of a core, %.1f wake-ups a "
                    "second, a processor wanted %.2f %% of the time, %d pixels changed\n",
                    kIdleSeconds, 100 * used / kIdleSeconds, wakeups, 100 * wanted, changed);
        EXPECT_LT(wakeups, kIdleWakeupsPerSecond) << "the idle program polls";
        EXPECT_LT(wanted, kIdleWantedShare) << "the idle program works";
        EXPECT_EQ(changed, 0) << "the idle program repaints";
    }

    // The text dragged by 60 units right and 30 down from a solid pixel of it.
    ClickAt(p.RowX(), p.RowY(0));
    auto textSelected = day.Idle("3_text_selected");
    int pressX = -1, pressY = -1, best = 1 << 30;
    {
        const Pixels textPixels(*withText), elementPixels(*withElement);
        for (int y = day.Px(p.d.canvasY); y < day.Px(p.d.canvasY + p.d.side); ++y)
            for (int x = day.Px(p.d.canvasX); x < day.Px(p.d.canvasX + p.d.side); ++x) {
                const Rgb a = textPixels.At(x, y), b = elementPixels.At(x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 200) continue;
                const int far = int(std::hypot(x - text.x, y - text.y));
                if (far < best) best = far, pressX = x, pressY = y;
            }
    }
    ASSERT_GE(pressX, 0) << "no solid pixel of the text";
    const int dx = day.Px(60), dy = day.Px(30);
    DragBy(pressX, pressY, dx, dy);
    std::shared_ptr<DrawingSurface> dragged;
    EXPECT_TRUE(WaitFor([&] { return (dragged = day.Shot("3_dragged")) && p.CanvasDiff(*dragged, *textSelected) > 100; }, 60))
        << "the drag moved nothing";
    dragged = day.Idle("3_dragged");
    // Two steps of the arrow key with Shift, each an undo step.
    day.FocusMain();
    day.Key("shift+Right");
    auto once = day.Idle("3_arrow_once");
    day.Key("shift+Right");
    auto twice = day.Idle("3_arrow_twice");
    ASSERT_TRUE(dragged && once && twice);
    EXPECT_GT(p.CanvasDiff(*once, *dragged), 20) << "the arrow key moved nothing";
    EXPECT_GT(p.CanvasDiff(*twice, *once), 20) << "the second arrow key moved nothing";

    // Undo twice: the text where the drag left it; redo once: one arrow step further.
    ClickAt(p.d.ItemX(8), p.d.ItemY());
    day.Idle("3_undo_once");
    ClickAt(p.d.ItemX(8), p.d.ItemY());
    auto undone = day.Idle("3_undo_twice");
    EXPECT_LE(p.CanvasDiff(*undone, *dragged), 10) << "two undos do not give the dragged design back";
    ClickAt(p.d.ItemX(9), p.d.ItemY());
    auto redone = day.Idle("3_redo");
    EXPECT_LE(p.CanvasDiff(*redone, *once), 10) << "redo does not give the first arrow step back";
    designed = redone;
}

// ---------------------------------------------------------------- 4. templates

// The day's template, loaded by the layer list's "Open" item: the list of templates in name order
// (rows of 60 units at 10, 10), Load at (20, 250); true when the dialog closed.
bool LoadDaysTemplate(Day& day, const DesignPanel& p, const std::string& step) {
    int row = -1;
    day.Db([&](SqliteConnection& c) {
        auto rs = c.Query("Select Name From Layer Order By Name");
        for (int i = 0; i < rs->RecordCount(); ++i)
            if (rs->ValueMatrix(i, 0).ToString().rfind("0 Designers Day ", 0) == 0) row = i;
    });
    EXPECT_GE(row, 0);
    EXPECT_LT(row, 3) << "the template is not in the list's first rows";
    if (row < 0 || row >= 3) return false;
    auto [ox, oy] = p.LayerItem(7);
    ClickAt(ox, oy);
    Geometry g;
    // An unsaved design is asked about first: No.
    if (day.WaitWindow(300, 140, g, 3)) ClickAt(g.x + day.Px(150 + 25), day.BodyTop(g, 140) + day.Px(65));
    if (!day.WaitWindow(320, 330, g)) {
        ADD_FAILURE() << "no load dialog: " << day.Errors();
        return false;
    }
    const int top = day.BodyTop(g, 330);
    ClickAt(g.x + day.Px(10 + 150), top + day.Px(10 + 2 + 60 * row + 30));
    day.Idle(step);
    ClickAt(g.x + day.Px(20 + 40), top + day.Px(250 + 15));
    return day.WaitGone(320, 330);
}

void SavesClearsAndLoadsATemplate(Day& day, std::shared_ptr<DrawingSurface>& designed) {
    SCOPED_TRACE("4. template");
    const DesignPanel p(day);
    ASSERT_TRUE(designed);
    const int emptyRow = p.RowInk(*designed, 6);
    const int layers = LayerRows(p, *designed, emptyRow);
    EXPECT_EQ(layers, 5);
    // The base icon (the fourth row) stepped twice by its "+": the third icon of the selection shows,
    // and the template keeps it.
    for (int k = 1; k <= 2; ++k) {
        const std::string step = "4_plus_" + std::to_string(k);
        ClickAt(p.PlusX(), p.StripY(3));
        std::shared_ptr<DrawingSurface> stepped;
        EXPECT_TRUE(WaitFor(
            [&] { return (stepped = day.Shot(step)) && p.CanvasDiff(*stepped, *designed) > 200; }, 60))
            << "the \"+\" showed no other icon (" << step << ")";
        stepped = day.Idle(step);
        ASSERT_TRUE(stepped);
        designed = stepped;
    }
    // Save: the dialog of 320 x 200 units below the item; the name box at (100, 50), the description box
    // under it, Save at (90, 130) and Close beside it, each 70 x 30.
    auto [sx, sy] = p.LayerItem(6);
    ClickAt(sx, sy);
    Geometry g;
    ASSERT_TRUE(day.WaitWindow(320, 200, g)) << "no save dialog: " << day.Errors();
    const std::string name = "0 Designers Day " + std::to_string(::getpid());
    int top = day.BodyTop(g, 200);
    ClickAt(g.x + day.Px(205), top + day.Px(62));
    day.Key("ctrl+a");
    day.Type(name);
    // The keyboard alone from here: Tab to the description, Tab to Save, Tab to Close, Shift+Tab back to
    // Save, which shows its focus, and Return presses it.
    const int saveX = g.x + day.Px(90), saveY = top + day.Px(130);
    const auto typed = day.Idle("4_save_typed");
    day.Key("Tab");
    day.Type("round blue");
    day.Key("Tab Tab shift+Tab");
    std::shared_ptr<DrawingSurface> focused;
    EXPECT_TRUE(WaitFor([&] { return (focused = day.Shot("4_save")) && typed && Differ(*focused, *typed, saveX, saveY, saveX + day.Px(70), saveY + day.Px(30)) > 20; }, 30))
        << "Save shows no focus";
    day.Key("Return");
    EXPECT_TRUE(day.WaitGone(320, 200)) << "the save dialog stays";
    EXPECT_TRUE(WaitFor([&] { return day.Count("Select count(*) From Layer Where Name = ? And Description = 'round blue'",
                                               {Variant(name)}) == 1; },
                        30))
        << "not saved with the name and the description as typed";
    int stored = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            return (stored = day.Count("Select count(*) From LayerEntries Join Layer On Layer.ID = LayerEntries.Layer_ID "
                                       "Where Layer.Name = ?",
                                       {Variant(name)})) == layers;
        },
        30))
        << stored << " layers stored";

    // Clear: every layer deleted after the question (Yes 45 units left of its middle).
    auto [cx, cy] = p.LayerItem(0);
    ClickAt(cx, cy);
    ASSERT_TRUE(day.WaitWindow(300, 140, g)) << "no question: " << day.Errors();
    day.Shot("4_clear_question");
    ClickAt(g.x + day.Px(150 - 45 + 20), day.BodyTop(g, 140) + day.Px(50 + 15));
    std::shared_ptr<DrawingSurface> s;
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("4_cleared")) && p.RowInk(*s, 0) <= emptyRow + 50; }, 60))
        << "the layers stay";
    auto cleared = day.Idle("4_cleared");
    EXPECT_GT(p.CanvasDiff(*cleared, *designed), 200) << "the canvas still shows the design";

    // Load: the design comes back from the database.
    EXPECT_TRUE(LoadDaysTemplate(day, p, "4_load")) << "the load dialog stays";
    EXPECT_TRUE(WaitFor([&] { return (s = day.Shot("4_loaded")) && LayerRows(p, *s, emptyRow) == layers; }, 60))
        << "the loaded design has other layers";
    auto loaded = day.Idle("4_loaded");
    EXPECT_LE(p.CanvasDiff(*loaded, *designed), 30) << "the loaded design looks different";
    designed = loaded;
}

// ---------------------------------------------------------------- 5. export

// The icon area of the canvas against a picture of it: the mean difference of the opaque pixels.
double CanvasDistance(const DesignPanel& p, DrawingSurface& screen, DrawingSurface& picture) {
    double sum = 0;
    int n = 0;
    PixelView2D<uint32_t> v;
    picture.BindPixels2D(v);
    for (int y = 4; y < picture.Height() - 4; y += 4)
        for (int x = 4; x < picture.Width() - 4; x += 4) {
            const uint32_t q = v(x, y);
            if ((q >> 24) != 255) continue;
            const Rgb c = PixelAt(screen, p.d.Px(p.d.canvasX + p.d.side * (x + 0.5) / picture.Width()),
                                  p.d.Px(p.d.canvasY + p.d.side * (y + 0.5) / picture.Height()));
            sum += std::abs(c.r - int((q >> 16) & 255)) + std::abs(c.g - int((q >> 8) & 255)) + std::abs(c.b - int(q & 255));
            ++n;
        }
    picture.ReleasePixels2D(v);
    return n > 20 ? sum / n / 3 : 1e9;
}

// Opens a drop-down by its arrow (at x, y) and clicks row `index` of its list of `rows` rows, which
// opens in a window of its own: rows of equal height below a border of 2 units.
void ChooseInDropDown(Day& day, int x, int y, int rows, int index, const std::string& step) {
    ClickAt(x, y);
    Geometry list;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(day.program->pid)));
            for (std::string w; std::getline(ids, w);) {
                const Geometry g = WindowGeometry(w);
                if (g.w < day.W / 2 && g.y > y && g.y < y + day.Px(40)) return (list = g), true;
            }
            return false;
        },
        30))
        << "the drop-down's list did not open";
    day.Shot(step);
    const double row = (list.h - day.Px(4)) / double(rows);
    ClickAt(list.x + list.w / 2, list.y + day.Px(2) + int(row * (index + 0.5)));
}

void ExportsPngIcoAndSvg(Day& day, const std::shared_ptr<DrawingSurface>& designed) {
    SCOPED_TRACE("5. export");
    const DesignPanel p(day);
    const std::string out = day.folder.dir + "/export out";
    fs::create_directories(out);
    const Underline tab = day.ExportTab("5_export");
    ASSERT_GT(tab.x0, day.design.x1 - 3) << "the export tab";
    day.Shot("5_export");
    // The option frame: 10 units in, 81 down.
    auto in = [&](double u, double v) { return std::pair{day.Px(10 + u), day.Px(81 + v)}; };
    day.FocusMain();
    auto typeInto = [&](std::pair<int, int> box, const std::string& text) {
        ClickAt(box.first, box.second);
        day.Key("ctrl+a");
        day.Type(text);
    };
    typeInto(in(90 + 250, 68 + 11), out);
    typeInto(in(240 + 25, 40 + 11), "256");
    typeInto(in(315 + 25, 40 + 11), "256");
    day.Shot("5_options");
    auto files = [&](const std::string& ext) {
        std::vector<std::string> found;
        for (auto& e : fs::directory_iterator(out))
            if (e.path().extension() == ext) found.push_back(e.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    };
    auto exportAs = [&](const std::string& ext, const std::string& step) {
        ClickAt(in(280 + 50, 130 + 15).first, in(280 + 50, 130 + 15).second);
        std::vector<std::string> found;
        WaitFor([&] { return !(found = files(ext)).empty(); }, 60);
        day.Idle(step);
        return files(ext);
    };
    // Format by the wheel over its drop-down: BMP, ICO, JPG, PNG, SVG; PNG first.
    const auto png = exportAs(".png", "5_png");
    ASSERT_FALSE(png.empty()) << "no PNG written";
    ChooseInDropDown(day, in(90 + 100 - 9, 10 + 11).first, in(90 + 100 - 9, 10 + 11).second, 5, 1, "5_format_list");
    day.Shot("5_ico_format");
    const auto ico = exportAs(".ico", "5_ico");
    ASSERT_FALSE(ico.empty()) << "no ICO written";
    ChooseInDropDown(day, in(90 + 100 - 9, 10 + 11).first, in(90 + 100 - 9, 10 + 11).second, 5, 4, "5_format_list_svg");
    day.Shot("5_svg_format");
    const auto svg = exportAs(".svg", "5_svg");
    ASSERT_FALSE(svg.empty()) << "no SVG written";
    EXPECT_EQ(png.size(), ico.size());
    EXPECT_EQ(png.size(), svg.size());

    // The names: a name of the searched icons first, the size last for PNG and SVG.
    for (const auto& f : png) EXPECT_TRUE(f.ends_with("_256.png")) << f;
    for (const auto& f : svg) EXPECT_TRUE(f.ends_with("_256.svg")) << f;
    for (const auto& f : ico) EXPECT_EQ(f.find("_256"), std::string::npos) << f;
    for (const auto& f : png)
        EXPECT_GT(day.Count("Select count(*) From Images Where substr(?1, 1, length(Name) + 1) In (Name || '_', Name || '.') "
                            "And (Name Like '%heart%' Or Synonyms Like '%heart%' Or Name = ?2)",
                            {Variant(f), Variant(day.renamed)}),
                  0)
            << f << " does not start with the name of a searched icon";
    // Read by tools we did not write.
    std::string sizes = day.Settings();
    std::string icoSizes = "16,20,24,32,40,48,64,256";
    if (const size_t q = sizes.find("\"IcoSizes\":\""); q != std::string::npos)
        icoSizes = sizes.substr(q + 12, sizes.find('"', q + 12) - q - 12);
    for (const auto& f : ico) {
        if (Have("icotool")) {
            const std::string listed = Output("icotool -l '" + out + "/" + f + "' 2>&1");
            std::set<int> got;
            for (size_t q = listed.find("--width="); q != std::string::npos; q = listed.find("--width=", q + 1))
                got.insert(std::atoi(listed.c_str() + q + 8));
            std::set<int> want;
            for (std::stringstream ss(icoSizes); std::getline(ss, sizes, ',');) want.insert(std::stoi(sizes));
            EXPECT_EQ(got, want) << listed;
        }
        EXPECT_NE(Output("identify '" + out + "/" + f + "' 2>&1").find("ICO"), std::string::npos) << f;
    }
    for (const auto& f : png)
        EXPECT_NE(Output("identify '" + out + "/" + f + "' 2>&1").find("PNG 256x256"), std::string::npos) << f;
    if (Have("rsvg-convert"))
        for (const auto& f : svg) {
            const std::string rendered = out + "/" + f + ".rendered.png";
            EXPECT_EQ(std::system(("rsvg-convert -w 256 -h 256 '" + out + "/" + f + "' -o '" + rendered + "'").c_str()), 0) << f;
            auto picture = DrawingSurface::LoadPngFile(rendered);
            ASSERT_TRUE(picture) << f;
            int opaque = 0;
            PixelView2D<uint32_t> v;
            picture->BindPixels2D(v);
            for (int y = 0; y < 256; y += 4)
                for (int x = 0; x < 256; x += 4) opaque += (v(x, y) >> 24) > 128;
            picture->ReleasePixels2D(v);
            EXPECT_GT(opaque, 100) << "the SVG renders empty: " << f;
        }
    // The PNG of the base icon the canvas shows looks like the canvas.
    ASSERT_TRUE(designed);
    double best = 1e9;
    for (const auto& f : png)
        if (auto picture = DrawingSurface::LoadPngFile(out + "/" + f)) best = std::min(best, CanvasDistance(p, *designed, *picture));
    EXPECT_LT(best, 25) << "no PNG matches the canvas";
    std::printf("[ export ] %zu PNG, %zu ICO, %zu SVG in %s; the PNG's mean difference to the canvas %.1f\n", png.size(),
                ico.size(), svg.size(), out.c_str(), best);
}

// ---------------------------------------------------------------- 6. language

// The settings panel's places: units from its top-left corner, 80 units down less a pixel.
std::pair<int, int> InSettings(const Day& day, double u, double v) { return {day.Px(u), day.Px(48 + 32) - 1 + day.Px(v)}; }

// The language drop-down stepped by the wheel to the language with this ID; the restart message is
// answered by its Ok.
void ChooseLanguage(Day& day, int id, const std::string& step) {
    std::vector<int> ids;
    day.Db([&](SqliteConnection& c) {
        auto rs = c.Query("Select ID From Language");
        for (int i = 0; i < rs->RecordCount(); ++i) ids.push_back(rs->ValueMatrix(i, 0).ToInt());
    });
    const int from = int(std::find(ids.begin(), ids.end(), day.Setting("Language_ID")) - ids.begin());
    const int to = int(std::find(ids.begin(), ids.end(), id) - ids.begin());
    ASSERT_LT(to, int(ids.size()));
    const auto [x, y] = InSettings(day, 150 + 95, 120 + 12);
    Output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    for (int i = from; i != to; i += to > from ? 1 : -1) {
        Output(std::string("xdotool click ") + (to > from ? "5" : "4"));
        // Each row is stored as it is chosen; a message may answer a row in between.
        Geometry g;
        if (day.WaitWindow(300, 130, g, 3)) ClickAt(g.x + g.w / 2, day.BodyTop(g, 130) + day.Px(65));
        day.WaitGone(300, 130);
    }
    EXPECT_TRUE(WaitFor([&] { return day.Setting("Language_ID") == id; }, 30)) << day.Settings();
    day.Shot(step);
}

// The tab bar's underlines of the four tabs, left to right, found by clicking through them.
std::vector<Underline> TabUnderlines(Day& day, const std::string& step) {
    std::vector<Underline> tabs{day.IconsTab(step + "_icons"), day.design};
    tabs.push_back(day.ExportTab(step + "_export"));
    tabs.push_back(day.ClickTab(tabs[2].x1 + 12, step + "_settings",
                                [&](const Underline& u) { return u.x0 > tabs[2].x1 - 3; }));
    return tabs;
}

void SwitchesToGermanAcrossARestart(Day& day, const std::vector<Underline>& englishTabs, std::shared_ptr<DrawingSurface>& englishDialog) {
    SCOPED_TRACE("6. language");
    int english = day.Setting("Language_ID"), german = -1;
    day.Db([&](SqliteConnection& c) {
        auto rs = c.Query("Select ID From Language Where Language In ('Deutsch', 'German')");
        if (rs->RecordCount() > 0) german = rs->ValueMatrix(0, 0).ToInt();
    });
    ASSERT_GT(german, 0) << "no German in the language table";
    ASSERT_EQ(englishTabs.size(), 4u);
    ChooseLanguage(day, german, "6_german_chosen");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // Closed (answering No should the design be unsaved) and started again.
    day.NotePeak();
    day.ClickClose();
    Geometry g;
    if (day.WaitWindow(300, 140, g, 5)) ClickAt(g.x + day.Px(150 + 25), day.BodyTop(g, 140) + day.Px(65));
    ASSERT_EQ(day.program->WaitExit(60), 0) << day.Errors();
    day.Start("6_restart");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const std::vector<Underline> tabs = TabUnderlines(day, "6_german");
    ASSERT_EQ(tabs.size(), 4u);
    int differ = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(tabs[i].y, 0) << "tab " << i;
        differ += std::abs((tabs[i].x1 - tabs[i].x0) - (englishTabs[i].x1 - englishTabs[i].x0)) > 3;
    }
    EXPECT_GE(differ, 1) << "the tabs show the same words as in English";
    EXPECT_GT(tabs[3].x1 - tabs[3].x0, englishTabs[3].x1 - englishTabs[3].x0 + 20) << "the settings tab's German word is longer";
    // A dialog: the load-template dialog's buttons under the list carry other words.
    day.DesignTab("6_german_design");
    const DesignPanel p(day);
    auto [ox, oy] = p.LayerItem(7);
    ClickAt(ox, oy);
    // An unsaved design is asked about first: No.
    if (day.WaitWindow(300, 140, g, 5)) ClickAt(g.x + day.Px(150 + 25), day.BodyTop(g, 140) + day.Px(65));
    ASSERT_TRUE(day.WaitWindow(320, 330, g)) << "no load dialog: " << day.Errors();
    auto german_ = day.Idle("6_german_dialog");
    ASSERT_TRUE(german_ && englishDialog);
    const int top = day.BodyTop(g, 330);
    int words = Differ(*german_, *englishDialog, g.x, top + day.Px(200), g.x + g.w, top + day.Px(330));
    EXPECT_GT(words, 100) << "the dialog's buttons show the English words";
    day.Key("Escape");
    EXPECT_TRUE(day.WaitGone(320, 330)) << "Escape leaves the load dialog open";
    // Back to English: stored, with the restart message.
    TabUnderlines(day, "6_back");
    ChooseLanguage(day, english, "6_english_chosen");
    day.DesignTab("6_design_again");
}

// ---------------------------------------------------------------- 7. import

void ImportsAFolderWithABrokenDrawing(Day& day) {
    SCOPED_TRACE("7. import");
    const std::string drawings = day.folder.dir + "/day drawings";
    fs::create_directories(drawings);
    auto svg = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
    };
    std::ofstream(drawings + "/sun.svg") << svg("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"#f0c020\"/>");
    std::ofstream(drawings + "/tile.svg") << svg("<rect x=\"15\" y=\"15\" width=\"70\" height=\"70\" fill=\"#e04040\"/>");
    std::ofstream(drawings + "/loop.svg")
        << svg("<circle cx=\"50\" cy=\"50\" r=\"35\" fill=\"none\" stroke=\"#40c0f0\" stroke-width=\"12\"/>");
    std::ofstream(drawings + "/torn.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><circle cx=";
    const Underline icons = day.IconsTab("7_icons");
    ASSERT_GT(icons.y, 0);
    const int mainTop = day.Px(32 + 48) - 1;
    ClickAt(day.Px(895 + 12), mainTop + day.Px(10 + 12));
    Geometry dialog;
    ASSERT_TRUE(day.WaitWindow(500, 540, dialog)) << "no import dialog: " << day.Errors();
    const int top = day.BodyTop(dialog, 540);
    auto in = [&](double u, double v) { return std::pair{dialog.x + day.Px(u), top + day.Px(v)}; };
    auto click = [&](std::pair<int, int> p) { ClickAt(p.first, p.second); };
    click(in(145, 36));
    day.Type("Day Style");
    click(in(234, 36));
    EXPECT_TRUE(WaitFor([&] { return day.Count("Select count(*) From Styles Where Name = 'Day Style'") == 1; }, 30));
    click(in(385, 36));
    day.Type("Day Theme");
    click(in(474, 36));
    EXPECT_TRUE(WaitFor([&] { return day.Count("Select count(*) From Themes Where Name = 'Day Theme'") == 1; }, 30));
    auto typeFolder = [&] {
        click(in(275, 152));
        day.Key("ctrl+a");
        Output("xdotool type --delay 20 '" + drawings + "'");
        day.Idle("7_folder");
    };
    typeFolder();
    const std::string imported = "Select count(*) From Images Join Styles On Styles.ID = Images.Styles_ID Join Themes On "
                                 "Themes.ID = Images.Themes_ID Where Styles.Name = 'Day Style' And Themes.Name = 'Day Theme'";
    const int before = day.Count("Select count(*) From Images");

    // Four drawings, one torn: one error report, and not one row stored.
    click(in(250, 480));
    Geometry error;
    // The report: a message of 300 x 130 units with its Ok 50 to 80 units down.
    EXPECT_TRUE(day.WaitWindow(300, 130, error)) << "no error report";
    day.Shot("7_error");
    ClickAt(error.x + error.w / 2, day.BodyTop(error, 130) + day.Px(65));
    EXPECT_TRUE(WaitFor(
        [&] {
            Geometry g;
            return ProgramWindow(day.program->pid, day.Px(300), day.Px(130), g).empty();
        },
        30))
        << "a second report";
    EXPECT_EQ(day.Count(imported), 0) << "the torn folder stored rows";
    EXPECT_EQ(day.Count("Select count(*) From Images"), before);
    day.Shot("7_after_error");

    // Without the torn drawing the three arrive.
    fs::rename(drawings + "/torn.svg", day.folder.dir + "/torn.svg");
    typeFolder();
    click(in(250, 480));
    EXPECT_TRUE(WaitFor([&] { return day.Count(imported) == 3; }, 60)) << day.Count(imported) << " rows";
    day.Shot("7_imported");
    Geometry g;
    EXPECT_FALSE(day.WaitWindow(300, 130, g, 2)) << "an error report";
    EXPECT_EQ(day.Count(imported + " And Images.Name In ('sun', 'tile', 'loop')"), 3);
    click(in(350, 480));
    EXPECT_TRUE(day.WaitGone(500, 540)) << "the import dialog stays";
    day.Idle("7_view");
}

// ---------------------------------------------------------------- 8. closing

void ClosesWithAnUnsavedChange(Day& day) {
    SCOPED_TRACE("8. close");
    day.DesignTab("8_design");
    const DesignPanel p(day);
    // The day's template after the restart, then a change: the top layer moved one row down the list.
    ASSERT_TRUE(LoadDaysTemplate(day, p, "8_load"));
    std::shared_ptr<DrawingSurface> loaded;
    EXPECT_TRUE(WaitFor([&] { return (loaded = day.Shot("8_loaded")) && LayerRows(p, *loaded, 0) >= 5; }, 60))
        << "the template did not load after the restart";
    ClickAt(p.RowX(), p.RowY(0));
    auto selected = day.Idle("8_selected");
    const auto [mx, my] = p.LayerItem(2);
    ClickAt(mx, my);
    std::shared_ptr<DrawingSurface> changed;
    EXPECT_TRUE(WaitFor([&] { return (changed = day.Shot("8_changed")) && Differ(*changed, *selected, p.RowX() - day.Px(90), p.RowY(0) - day.Px(30), p.RowX() + day.Px(120), p.RowY(1) + day.Px(30)) > 50; }, 60))
        << "the layer stays in its row";
    day.Idle("8_changed");
    day.ClickClose();
    Geometry g;
    std::string question;
    ASSERT_TRUE(WaitFor([&] { return !(question = ProgramWindow(day.program->pid, day.Px(300), day.Px(140), g)).empty(); }, 60))
        << "no SaveDesign question: " << day.Errors();
    day.Shot("8_question");
    // Closed without an answer, as Cancel: the window stays.
    ASSERT_TRUE(RequestWindowClose(question));
    EXPECT_TRUE(day.WaitGone(300, 140)) << "the question stays";
    day.Shot("8_cancelled");
    EXPECT_TRUE(day.Running()) << "the program ended: " << day.Errors();
    // No: the program ends without saving.
    day.ClickClose();
    ASSERT_TRUE(day.WaitWindow(300, 140, g)) << "no question the second time";
    day.Shot("8_question_again");
    day.NotePeak();
    ClickAt(g.x + day.Px(150 + 25), day.BodyTop(g, 140) + day.Px(65));
    const int code = day.program->WaitExit(60);
    EXPECT_EQ(code, 0) << (code == -1 ? "the program did not end after No: " : "after No: ") << day.Errors();
}

} // namespace

TEST(DesignersDay, FromIconsToExportAndBack) {
    PV_NEEDS_SCREEN(MissingForSession());
    Day day;
    day.password = Secret("DatabasePassword");
    day.folder.CopyShippedData();
    std::shared_ptr<DrawingSurface> designed, englishDialog;
    std::vector<Underline> englishTabs;
    auto ok = [&] { return !testing::Test::HasFatalFailure() && day.Running(); };
    [&] {
        StartsMaximisedOnTheDesignView(day);
        if (!ok()) return;
        ChoosesSearchesSelectsAndRenamesIcons(day);
        if (!ok()) return;
        WheelsThroughABroadSearchAndBack(day);
        if (!ok()) return;
        SearchesTheWholeLibraryWithAnEmptyBox(day);
        if (!ok()) return;
        BuildsMovesAndUndoesADesign(day, designed);
        if (!ok()) return;
        SavesClearsAndLoadsATemplate(day, designed);
        if (!ok()) return;
        {
            // The load dialog in English, for step 6.
            const DesignPanel p(day);
            auto [ox, oy] = p.LayerItem(7);
            ClickAt(ox, oy);
            Geometry g;
            if (day.WaitWindow(300, 140, g, 5)) ClickAt(g.x + day.Px(150 + 25), day.BodyTop(g, 140) + day.Px(65));
            ASSERT_TRUE(day.WaitWindow(320, 330, g)) << "no load dialog";
            englishDialog = day.Idle("4_english_dialog");
            day.Key("Escape");
            ASSERT_TRUE(day.WaitGone(320, 330));
        }
        ExportsPngIcoAndSvg(day, designed);
        if (!ok()) return;
        englishTabs = TabUnderlines(day, "5_tabs");
        SwitchesToGermanAcrossARestart(day, englishTabs, englishDialog);
        if (!ok()) return;
        ImportsAFolderWithABrokenDrawing(day);
        if (!ok()) return;
        ClosesWithAnUnsavedChange(day);
    }();
    day.NotePeak();
    std::printf("[ peak memory ] the program's peak resident memory: %.1f MB (goal below 250 MB)\n", day.peakKb / 1024.0);
    if (testing::Test::HasFailure()) {
        std::printf("[ screenshots ]\n");
        for (const auto& s : day.shots) std::printf("  %s\n", s.c_str());
        std::printf("[ program's errors ]\n%s\n", day.Errors().c_str());
    }
}

// ---------------------------------------------------------------- the close request
#include <X11/Xlib.h>
#include <X11/Xatom.h>

namespace {

bool RequestWindowClose(const std::string& window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const ::Window w = ::Window(std::stoul(window));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

} // namespace

// The program itself: started from its folder with the shipped data under an X server.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include "platform/gfx/DrawingContext.h"
#include "tests/support/HostileDrawings.h"

using namespace pv;
using namespace pv::e2e;

namespace {

// With the base icon of the selection anchored at the centre: "Text" adds a text layer on top and opens
// its editor, which closes with Ok; the picker's middle cell anchors the text there; a drag on the
// canvas moves it and frees it from the anchor; Undo four times brings back the anchored text, the
// free text, the anchored base icon alone, and the design as the history began, which holds the base
// icon handed over since (free, the picker unmarked); Redo leaves the anchored base icon as the design's
// one layer.
void AddTextLayerDragItAndUndo(int W, int H, double z, DrawingSurface& emptyDesign) {
    SCOPED_TRACE("the design tab's text layer");
    const DesignPlaces d(W, H, z);
    auto click = [](int x, int y) {
        Output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    auto undo = [&] { click(d.ItemX(8), d.ItemY()); };
    auto marked = [&](DrawingSurface& s) { return IsAccent(PixelAt(s, d.Px(d.cellX), d.Px(d.cellY))); };
    // Light pixels of a row of the layer list (rows of 70 units under its 36-unit header, 80 units down).
    auto rowInk = [&](DrawingSurface& s, int row) {
        int n = 0;
        for (int y = d.Px(80 + 7 + 36 + 70 * row + 4); y < d.Px(80 + 7 + 36 + 70 * (row + 1) - 4); ++y)
            for (int x = d.Px(210 + 3 + 4); x < d.Px(210 + 240 - 10); ++x) {
                const Rgb c = PixelAt(s, x, y);
                n += c.r + c.g + c.b > 3 * 150;
            }
        return n;
    };

    std::shared_ptr<DrawingSurface> before = Screenshot("e2e_design_text_before.png");
    ASSERT_TRUE(before);
    // The base icon's row alone, as before the text.
    const int emptySecondRow = rowInk(*before, 1);
    auto oneRow = [&](DrawingSurface& s) { return rowInk(s, 0) > 50 && rowInk(s, 1) <= emptySecondRow + 20; };

    // The text editor opens beside the layer list, 280 x 205 units.
    click(d.ItemX(0), d.ItemY());
    std::string dialog;
    ASSERT_TRUE(WaitFor([&] { return !(dialog = EditorWindow(d.Px(280), d.Px(205))).empty(); }, 60))
        << "no text editor";
    Screenshot("e2e_design_text_editor.png");
    // Ok: 60 x 30 units at 90, 160 of the editor's body, which ends at the window's bottom.
    const Geometry g = WindowGeometry(dialog);
    click(g.x + d.Px(90 + 30), g.y + g.h - d.Px(205) + d.Px(160 + 15));
    ASSERT_TRUE(WaitFor([&] { return EditorWindow(d.Px(280), d.Px(205)).empty(); }, 60)) << "the editor stays open";

    // The text lies on the canvas; the picker's middle cell anchors it at the centre.
    std::shared_ptr<DrawingSurface> shot;
    Ink text;
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_added.png");
            return shot && (text = InkAgainst(*shot, *before, d)).count > 100 && !marked(*shot);
        },
        60))
        << "no text on the canvas, or the picker does not show the new layer's free place";
    click(d.Px(d.cellX), d.Px(d.cellY));
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_anchored.png");
            return shot && marked(*shot);
        },
        60))
        << "the picked cell";
    const Ink anchored = InkAgainst(*shot, *before, d);
    ASSERT_GT(anchored.count, 100);

    // A press on a pixel of the text, and a drag of 80 units right and 40 down.
    int pressX = -1, pressY = -1, best = 1 << 30;
    for (int y = d.Px(d.canvasY); y < d.Px(d.canvasY + d.side); ++y)
        for (int x = d.Px(d.canvasX); x < d.Px(d.canvasX + d.side); ++x) {
            const Rgb a = PixelAt(*shot, x, y), b = PixelAt(*before, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 200) continue;
            const int far = int(std::hypot(x - anchored.x, y - anchored.y));
            if (far < best) best = far, pressX = x, pressY = y;
        }
    ASSERT_GE(pressX, 0) << "no solid pixel of the text";
    const int dx = d.Px(80), dy = d.Px(40);
    DragBy(pressX, pressY, dx, dy);
    Ink moved;
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_dragged.png");
            if (!shot) return false;
            moved = InkAgainst(*shot, *before, d);
            return moved.count > 100 && std::abs(moved.x - anchored.x - dx) < d.Px(6) &&
                   std::abs(moved.y - anchored.y - dy) < d.Px(6) && !marked(*shot);
        },
        60))
        << "the text moved by " << moved.x - anchored.x << "," << moved.y - anchored.y << " pixels, not " << dx
        << "," << dy;

    // Undo: the anchored text back in its place, the picker showing its cell again.
    undo();
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_undone.png");
            if (!shot) return false;
            const Ink back = InkAgainst(*shot, *before, d);
            return back.count > 100 && std::abs(back.x - anchored.x) < 2 && std::abs(back.y - anchored.y) < 2 &&
                   marked(*shot);
        },
        60))
        << "undo did not bring the text back";
    // Undo: the text as it was added; undo: the anchored base icon alone, as before the text; undo: the
    // empty design the history began with.
    undo();
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_undone_twice.png");
            return shot && !marked(*shot) && InkAgainst(*shot, *before, d).count > 100;
        },
        60));
    undo();
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_undone_thrice.png");
            return shot && marked(*shot) && oneRow(*shot);
        },
        60))
        << "the text layer is still in the list";
    undo();
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_undone_all.png");
            return shot && !marked(*shot) && oneRow(*shot) && InkAgainst(*shot, emptyDesign, d).count > 100;
        },
        60))
        << "undo to the history's start did not keep the free base icon";
    // Redo: the anchored base icon again, the design's one layer.
    click(d.ItemX(9), d.ItemY());
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_design_text_redone.png");
            return shot && marked(*shot) && oneRow(*shot) && InkAgainst(*shot, emptyDesign, d).count > 100;
        },
        60))
        << "redo did not bring the base icon back";
}

// The design tab of the program shown at zoom z on a screen W pixels wide, with the base icon as its one
// layer: the first theme of the design elements is chosen in the element tree and its first element
// added by a double click; the close button (70 units into the 100-unit group at the right edge) asks
// whether to save the changed design, Escape leaves the question with the program and its design as they
// were, the close button asks again, Yes opens the save dialog, a name is typed and Save stores the
// template with its picture, and the program ends. The template is taken out of the database again.
void AddAnElementAndSaveTheDesignOnClose(Program& program, int W, double z) {
    auto px = [&](double units) { return int(units * z); };
    auto at = [&](double x, double y) { return std::to_string(px(x)) + " " + std::to_string(px(y)); };
    // Light pixels of the layer list's second row (the first holds the base icon).
    auto secondLayerRow = [&](DrawingSurface& s) {
        int n = 0;
        for (int y = px(80 + 7 + 36 + 70 + 4); y < px(80 + 7 + 36 + 140 - 4); ++y)
            for (int x = px(210 + 3 + 4); x < px(210 + 240 - 10); ++x) {
                Rgb c = PixelAt(s, x, y);
                n += c.r + c.g + c.b > 3 * 150;
            }
        return n;
    };
    auto before = Screenshot("e2e_elements_before.png");
    ASSERT_TRUE(before);
    const int emptyRow = secondLayerRow(*before);
    // The tree in the left panel (80 units down, 13 in): "Design Elements" open on top, its first theme
    // in the second row of 18 units; the element list below the tree, its first row 460 units down.
    Output("xdotool mousemove " + at(13 + 60, 87 + 18 + 9) + " click 1");
    // The first row of the element list changes from the empty list's face.
    auto elementRowChanged = [&](DrawingSurface& s) {
        int n = 0;
        for (int y = px(460 - 25); y < px(460 + 25); ++y)
            for (int x = px(13 + 2); x < px(13 + 180); ++x) {
                const Rgb a = PixelAt(s, x, y), b = PixelAt(*before, x, y);
                n += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return n;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_elements_theme.png");
            return s && elementRowChanged(*s) > 200;
        },
        60))
        << "the theme listed no element";
    Output("xdotool mousemove " + at(13 + 100, 460) + " click --repeat 2 --delay 80 1");
    std::shared_ptr<DrawingSurface> added;
    EXPECT_TRUE(WaitFor(
        [&] {
            added = Screenshot("e2e_elements_added.png");
            return added && secondLayerRow(*added) > emptyRow + 50;
        },
        60))
        << "the double click added no layer";
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();

    // The close button asks (a message box of 300 x 140 units); Yes lies 25 units left of its middle,
    // 65 down.
    Output("xdotool mousemove " + std::to_string(int((W / z - 100 + 80) * z)) + " " + std::to_string(px(20)) +
           " click 1");
    // The window of the program with a body of that size, found by its geometry.
    auto windowOfSize = [&](double width, double height, Geometry& g) {
        std::string id;
        for (std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid)));
             std::getline(ids, id);) {
            g = WindowGeometry(id);
            if (std::abs(g.w - width * z) <= 1 && std::abs(g.h - height * z) <= 1) return true;
        }
        return false;
    };
    Geometry question, dialog;
    ASSERT_TRUE(WaitFor([&] { return windowOfSize(300, 140, question); }, 60)) << "no question: " << program.Errors();
    Screenshot("e2e_elements_question.png");
    // Escape leaves the question unanswered: the program stays open with its design.
    Output("xdotool key Escape");
    EXPECT_TRUE(WaitFor([&] { return !windowOfSize(300, 140, question); }, 30)) << "the question stays";
    ASSERT_EQ(program.WaitExit(2), -1) << "Escape ended the program: " << program.Errors();
    auto kept = Screenshot("e2e_elements_escaped.png");
    ASSERT_TRUE(kept);
    EXPECT_GT(secondLayerRow(*kept), emptyRow + 50) << "the design lost its layer";
    Output("xdotool mousemove " + std::to_string(int((W / z - 100 + 80) * z)) + " " + std::to_string(px(20)) +
           " click 1");
    ASSERT_TRUE(WaitFor([&] { return windowOfSize(300, 140, question); }, 60)) << "no question: " << program.Errors();
    Output("xdotool mousemove " + std::to_string(question.x + px(150 - 25)) + " " +
           std::to_string(question.y + px(65)) + " click 1");
    // The save dialog (320 x 200 units): the name box at (100, 50), 210 wide; Save at (90, 130), 70 wide.
    ASSERT_TRUE(WaitFor([&] { return windowOfSize(320, 200, dialog); }, 60)) << "no save dialog: " << program.Errors();
    const std::string name = "E2E Sunset " + std::to_string(::getpid());
    Output("xdotool mousemove " + std::to_string(dialog.x + px(205)) + " " + std::to_string(dialog.y + px(62)) +
           " click 1 type --delay 40 '" + name + "'");
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_elements_save.png");
            // The name is in its box.
            int text = 0;
            for (int y = dialog.y + px(52); s && y < dialog.y + px(72); ++y)
                for (int x = dialog.x + px(104); x < dialog.x + px(300); ++x) {
                    Rgb c = PixelAt(*s, x, y);
                    text += c.r + c.g + c.b > 3 * 150;
                }
            return text > 20;
        },
        30))
        << "the name was not typed";
    Output("xdotool mousemove " + std::to_string(dialog.x + px(125)) + " " + std::to_string(dialog.y + px(145)) +
           " click 1");
    EXPECT_EQ(program.WaitExit(30), 0) << program.Errors();

    // Stored with the design's layers and a 64 x 64 picture in its grey frame; then taken out again.
    const std::string dbPassword = Secret("DatabasePassword");
    if (dbPassword.empty()) return; // the build's key material is not there
    SqliteConnection cnn;
    ASSERT_TRUE(cnn.OpenDB(kApp + "/Database/Pellavine.db", dbPassword));
    auto rs = cnn.Query("Select ID, Thumbnail From Layer Where Name = ?", {Variant(name)});
    ASSERT_EQ(rs->RecordCount(), 1);
    const Variant id = rs->ValueMatrix(0, 0);
    auto thumb = DrawingSurface::DecodePng(rs->ValueMatrix(0, 1).ToBytes());
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 64);
    EXPECT_EQ(thumb->Height(), 64);
    const Rgb frame = PixelAt(*thumb, 0, 32);
    EXPECT_TRUE(frame.r == 192 && frame.g == 192 && frame.b == 192);
    EXPECT_EQ(cnn.Query("Select ID From LayerEntries Where Layer_ID = ?", {id})->RecordCount(), 2);
    cnn.ExecuteSql("Delete From LayerEntries Where Layer_ID = ?", {id});
    cnn.ExecuteSql("Delete From Layer Where ID = ?", {id});
    cnn.CloseDB();
}

// Waits for the program's message box whose title matches `title` (xdotool's pattern), takes a picture of
// the screen and answers the box with Return; false when none came.
bool AnswerMessageBox(Program& program, const std::string& title, const std::string& shot) {
    auto shown = [&] {
        return !Trimmed(Output("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null | tail -1")).empty();
    };
    const bool came = WaitFor(shown, 30);
    EXPECT_TRUE(came) << "no message " << title << ": " << program.Errors();
    if (!came) return false;
    Screenshot(shot);
    Output("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return !shown(); }, 30)) << "the message " << title << " stays";
    return true;
}

// Starts a program of the system (not ours) with its arguments; its process id.
pid_t StartTool(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    return pid;
}

// Pixels of the magenta cover in a box of the screen.
int CoverPixels(DrawingSurface& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    const Pixels px(s);
    for (int y = std::max(0, y0); y < std::min(y1, s.Height()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, s.Width()); ++x) {
            const Rgb c = px.At(x, y);
            n += c.r > 200 && c.g < 60 && c.b > 200;
        }
    return n;
}

// An icon database file of the shipped password with the library's tables, one style and one theme, and the
// images given as name and drawing.
void WriteIconDatabase(SqliteConnection& library, const std::string& path, const std::string& style,
                       const std::string& theme, const std::vector<std::pair<std::string, std::string>>& images) {
    SqliteConnection file;
    ASSERT_TRUE(file.CreateNewDB(path, "Tw7kRb4mWq9sLe2hXv")) << file.LastError();
    for (const char* table : {"Images", "Styles", "Themes"}) ASSERT_TRUE(file.ExecuteSql(library.TableDefinition(table)));
    file.ExecuteSql("Insert Into Styles (ID, Name) Values (1, ?)", {Variant(style)});
    file.ExecuteSql("Insert Into Themes (ID, Name) Values (1, ?)", {Variant(theme)});
    for (const auto& [name, svg] : images)
        ASSERT_TRUE(file.ExecuteSql("Insert Into Images (Name, SVG, Styles_ID, Themes_ID) Values (?, ?, 1, 1)",
                                    {Variant(name), Variant(Bytes(svg.begin(), svg.end()))}));
    file.CloseDB();
}

} // namespace

// Help > Website where xdg-open finds no program for the address (a stand-in that ends as xdg-open
// does then): a message says so. The "?" tab right of the settings tab opens the help menu below it,
// "Website" its third entry (rows of 22 units below a 2-unit edge); Return closes the message.
void HelpSaysWhenNoProgramOpensTheWebsite(Program& program, const Underline& settings, double z) {
    SCOPED_TRACE("help");
    Output("xdotool mousemove " + std::to_string(settings.x1 + 12) + " " + std::to_string(settings.y - 12) + " click 1");
    Geometry menu;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid)));
            for (std::string id; std::getline(ids, id);) {
                const Geometry g = WindowGeometry(id);
                if (std::abs(g.h - (2 * 2 + 5 * 22) * z) <= 2) return (menu = g), true;
            }
            return false;
        },
        30))
        << "no help menu";
    Output("xdotool mousemove " + std::to_string(menu.x + menu.w / 2) + " " +
           std::to_string(int(menu.y + (2 + 2 * 22 + 11) * z)) + " click 1");
    AnswerMessageBox(program, "^Cannot open$", "e2e_help_cannot_open.png");
}

TEST(ProgramOnX11, StartsMaximisedSelectsIconsAndSwitchesViewsByItsTabs) {
    PV_NEEDS_SCREEN(pvtest::ScreenMissing({"xdotool", "import"}));
    ASSERT_TRUE(fs::exists(kApp + "/Database/Pellavine.db")) << "the shipped data is not built";
    // An xdg-open that finds no program for anything, first in the program's PATH.
    const fs::path opener = fs::temp_directory_path() / ("pv_e2e_opener_" + std::to_string(::getpid()));
    fs::create_directories(opener);
    std::ofstream(opener / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(opener / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    Program program(kApp + "/Pellavine", {"PATH=" + opener.string() + ":" + (path ? path : "/usr/bin:/bin")});
    struct RemoveOpener {
        fs::path dir;
        ~RemoveOpener() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } removeOpener{opener};
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
            window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
            return !window.empty() || program.WaitExit(0) != -1;
        },
        120))
        << "no main window: " << program.Errors();
    ASSERT_FALSE(window.empty()) << "the program ended: " << program.Errors();

    // Maximised to the screen and painted: the title bar's logo is there and the window reaches the corners.
    std::shared_ptr<DrawingSurface> shot;
    int W = 0, H = 0;
    auto logoPixels = [&] {
        int logo = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 15; x < 80; ++x) logo += IsAccent(PixelAt(*shot, x, y)) || PixelAt(*shot, x, y).b > 180;
        return logo;
    };
    const bool ready = WaitFor(
        [&] {
            // SDL may give the window a new X window at its first paint: look it up each time.
            window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
            if (window.empty()) return false;
            const Geometry g = WindowGeometry(window);
            // The screen after the window was found maximised, so that it shows the maximised window;
            // its far corner painted (not the black of the bare screen).
            shot = Screenshot("e2e_app_start.png");
            if (!shot) return false;
            W = shot->Width(), H = shot->Height();
            const Rgb corner = PixelAt(*shot, 5, H - 5);
            return g.x == 0 && g.y == 0 && g.w == W && g.h == H && logoPixels() > 200 &&
                   corner.r + corner.g + corner.b > 0;
        },
        120);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ready) << Output("xdotool getwindowgeometry " + window + " 2>&1");

    // The design view, laid out by its units at the default zoom (1.25 on a screen of 900 pixels or more):
    // the main panel starts 450 units from the left and 48 from the top, the side panel is the last 225.
    const double z = H >= 900 ? 1.25 : 1.0;
    {
        const double mainW = W / z - 675, mainH = H / z - 64;
        const double S = std::min({mainW - 52, mainH - 235, 600.0});
        const double canvasX = 450 + (mainW - S) / 2 + 25, canvasY = 48 + 140;
        auto px = [&](double ux, double uy) { return PixelAt(*shot, int(ux * z), int(uy * z)); };
        auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        // An empty design: the chess board only in the icon area (squares of (S - 80) \ 64 units), the
        // margin between the vertical ruler and the icon area plain; the mini preview's 64 tile below in
        // the preview image's light grey. The window may still be on its way to full size: wait for it.
        const double square = std::floor((S - 80) / 64), middle = canvasY + S / 2;
        const double tileX = canvasX + 25 + 32, tileY = canvasY + S + 95 - 24 - 32;
        auto designShown = [&] {
            const Rgb light = px(canvasX + 40 + 1, canvasY + 40 + 1), plain = px(canvasX + 40 + square + 1, canvasY + 40 + 1);
            const Rgb tile = px(tileX, tileY);
            return light.r > plain.r && same(px(canvasX + 36, middle), px(canvasX + 38, middle)) &&
                   !same(px(canvasX + 37, middle), plain) && tile.r == 192 && tile.g == 192 && tile.b == 192;
        };
        EXPECT_TRUE(WaitFor(
            [&] {
                shot = Screenshot("e2e_app_start.png");
                return shot && designShown();
            },
            60))
            << "the design view's canvas and mini preview";
    }
    // Dark theme around the design view: the corners and the margin under the canvas are dark grey, not black.
    // The window may reach its full size before it has painted at that size: wait for the paint.
    const std::pair<int, int> probes[] = {{W / 2, 20}, {W - 200, H - 30}, {W / 2, H - 6}, {5, H - 5}};
    WaitFor(
        [&] {
            shot = Screenshot("e2e_app_start.png");
            for (auto [x, y] : probes) {
                Rgb c = PixelAt(*shot, x, y);
                if (c.r + c.g + c.b >= 3 * 90 || c.r + c.g + c.b <= 3 * 15) return false;
            }
            return true;
        },
        60);
    for (auto [x, y] : probes) {
        Rgb c = PixelAt(*shot, x, y);
        EXPECT_LT(c.r + c.g + c.b, 3 * 90) << x << "," << y;
        EXPECT_GT(c.r + c.g + c.b, 3 * 15) << x << "," << y;
    }
    const std::shared_ptr<DrawingSurface> emptyDesign = shot;

    // The design tab is underlined; clicking the tabs moves the underline along.
    Underline design = FindUnderline(*shot, 60, 130);
    ASSERT_GT(design.y, 0) << "no underline";
    ASSERT_GT(design.x0, 20);
    const int tabY = design.y - 12;
    // A click, then screenshots until the underline has left where it was.
    Underline last = design;
    auto clickAndFind = [&](int x, const std::string& name) {
        Output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(tabY) + " click 1");
        Underline found;
        WaitFor(
            [&] {
                auto s = Screenshot(name);
                found = s ? FindUnderline(*s, 60, 130) : Underline{};
                return found.y > 0 && std::abs(found.x0 - last.x0) > 4;
            },
            60);
        last = found;
        return found;
    };
    Underline icons = clickAndFind(design.x0 / 2 + 4, "e2e_app_icons.png");
    EXPECT_LT(icons.x1, design.x0 + 2) << "Icons tab";

    // The icon selection view on the shipped library: "heart" searched in all styles, three icons put
    // into the selection (one by double click, two marked and dragged over), then the design tab. The
    // view's places in units of its main panel, which starts 80 units down less a pixel; the shipped
    // settings keep the default zoom, 1.25 on a screen of 900 pixels or more.
    const double zoom = H >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * zoom); };
    const int mainTop = px(32 + 48) - 1;
    auto at = [&](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    auto cellX = [&](int k) { return px(10 + 2 + k * 120 + 60); };
    const int cellY = mainTop + px(50 + 1 + 55);
    // The first row of cells as a fingerprint of what the grid shows.
    auto gridRow = [&](DrawingSurface& s) {
        std::vector<int> row;
        for (int k = 0; k < 6; ++k) row.push_back(LightPixels(s, cellX(k) - px(32), cellY - px(53), cellX(k) + px(32), cellY + px(53)));
        return row;
    };
    auto themeShot = Screenshot("e2e_select_theme.png");
    ASSERT_TRUE(themeShot);
    const std::vector<int> themeRow = gridRow(*themeShot);
    Output("xdotool mousemove " + at(px(470 + 80), mainTop + px(11 + 12)) + " click 1");
    Output("xdotool type heart");
    Output("xdotool key Return");
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_select_heart.png");
            return s && gridRow(*s) != themeRow;
        },
        60))
        << "the grid shows no search result";
    // Three rows of the selection list show their three lines of text; the fourth row is empty.
    auto rowText = [&](DrawingSurface& s, int row) { return IconsPlaces{double(W), zoom}.RowText(s, row); };
    // The program is idle when two screenshots in a row agree; a double click then counts as one.
    std::vector<int> lastLook;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_select_heart.png");
            if (!s) return false;
            std::vector<int> look = gridRow(*s);
            look.push_back(rowText(*s, 0));
            return std::exchange(lastLook, look) == look;
        },
        60));
    auto rowShown = [&](int row, const std::string& what) {
        EXPECT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot("e2e_select_rows.png");
                return s && rowText(*s, row) > 50;
            },
            60))
            << what << " added nothing";
    };
    Output("xdotool mousemove " + at(cellX(0), cellY) + " click --repeat 2 --delay 80 1");
    rowShown(0, "the double click");
    // A cell marked by a click (a marked cell has the blue selection face), then dragged from a point
    // of the cell away from the click, so that the press is no double click.
    Output("xdotool mousemove " + at(cellX(1), cellY) + " click 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_select_marked.png");
            if (!s) return false;
            const Rgb c = PixelAt(*s, cellX(1) - px(52), cellY - px(25));
            return c.b > c.r + 40;
        },
        60))
        << "the click marked nothing";
    Output("xdotool mousemove " + at(cellX(1) + px(45), cellY) + " mousedown 1");
    const int listX = px(W / zoom - 270 + 125);
    for (int x = cellX(1) + px(55); x < listX; x += 150) Output("xdotool mousemove " + at(x, cellY + 40));
    Output("xdotool mousemove " + at(listX, mainTop + px(300)) + " mouseup 1");
    rowShown(1, "the drag");
    Output("xdotool mousemove " + at(cellX(2), cellY) + " click --repeat 2 --delay 80 1");
    std::shared_ptr<DrawingSurface> selected;
    EXPECT_TRUE(WaitFor(
        [&] {
            selected = Screenshot("e2e_select_three.png");
            return selected && rowText(*selected, 2) > 50;
        },
        60))
        << "three icons are not in the selection";
    ASSERT_TRUE(selected);
    for (int row = 0; row < 3; ++row) EXPECT_GT(rowText(*selected, row), 50) << "selection row " << row;
    EXPECT_EQ(rowText(*selected, 3), 0) << "a fourth selection row";
    // Leaving the tab hands the three to the design as its base icons.
    Underline designAgain = clickAndFind((design.x0 + design.x1) / 2, "e2e_select_design.png");
    EXPECT_NEAR(designAgain.x0, design.x0, 2) << "Design tab after the selection";
    {
        // The position picker centred at the side panel's top, enabled now that the base icon is selected:
        // a click on its middle cell marks it.
        const double cellX = W / z - 225 + 75 + 34, cellY = 48 + 15 + 34;
        Output("xdotool mousemove " + std::to_string(int(cellX * z)) + " " + std::to_string(int(cellY * z)) +
               " click 1 mousemove " + std::to_string(W / 2) + " " + std::to_string(H - 6));
        EXPECT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot("e2e_app_design_picker.png");
                return s && IsAccent(PixelAt(*s, int(cellX * z), int(cellY * z)));
            },
            30))
            << "the picked cell";
    }
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    Underline exportTab = clickAndFind(design.x1 + 12, "e2e_app_export.png");
    EXPECT_GT(exportTab.x0, design.x1 - 3) << "Export tab";
    Underline settings = clickAndFind(exportTab.x1 + 12, "e2e_app_settings.png");
    EXPECT_GT(settings.x0, exportTab.x1 - 3) << "Settings tab";
    HelpSaysWhenNoProgramOpensTheWebsite(program, settings, z);
    Underline back = clickAndFind((design.x0 + design.x1) / 2, "e2e_app_design.png");
    EXPECT_NEAR(back.x0, design.x0, 2) << "Design tab again";
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    AddTextLayerDragItAndUndo(W, H, z, *emptyDesign);
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();

    // A design element added; the close button then offers to save the design as a template.
    AddAnElementAndSaveTheDesignOnClose(program, W, z);
}

TEST(ProgramStart, FailuresEndWithOneOpenDBErrorAndNoWindow) {
    const std::string dbPassword = Secret("DatabasePassword");
    const std::string scriptKey = Secret("ScriptKey");
    PV_NEEDS(dbPassword.empty() || scriptKey.empty() ? "the build's key material is not there" : "");
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> prepare;
        int scriptBoxes;
        std::string says = ""; // after "OpenDB-Error", below the folder: the file and the cause
    };
    const auto withShippedData = [](const std::string& dir) {
        fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db");
        fs::create_symlink(kApp + "/Database/Pellavine.db", dir + "/Database/Pellavine.db");
    };
    const std::vector<Case> cases = {
        {"Pellavine.ini missing",
         [&](const std::string& dir) {
             withShippedData(dir);
             fs::remove(dir + "/Dat/Pellavine.ini");
         },
         0, "/Dat/Pellavine.ini\nThe file is missing.\n\nDat/Pellavine.dat and Dat/Pellavine.ini come with the program"},
        {"an empty key in Pellavine.ini",
         [&](const std::string& dir) {
             withShippedData(dir);
             std::ifstream in(dir + "/Dat/Pellavine.ini");
             std::string text, line;
             while (std::getline(in, line)) text += (line.rfind("KeyPart=", 0) == 0 ? "KeyPart=" : line) + "\n";
             in.close();
             std::ofstream(dir + "/Dat/Pellavine.ini", std::ios::trunc) << text;
         },
         1, "/Dat/Pellavine.ini\nThe key of the start-up script (section [Script]) is missing or empty in it."},
        {"missing main database",
         [](const std::string& dir) { fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db"); },
         1},
        {"main database without Images",
         [&](const std::string& dir) {
             fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db");
             SqliteConnection cnn;
             ASSERT_TRUE(cnn.CreateNewDB(dir + "/Database/Pellavine.db", dbPassword));
             cnn.ExecuteSql("Create Table Config (Settings Text)");
             cnn.CloseDB();
         },
         0},
        {"missing Resources.db",
         [](const std::string& dir) { fs::create_symlink(kApp + "/Database/Pellavine.db", dir + "/Database/Pellavine.db"); },
         0},
        {"start-up script with a syntax error",
         [&](const std::string& dir) {
             fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db");
             fs::create_symlink(kApp + "/Database/Pellavine.db", dir + "/Database/Pellavine.db");
             std::ofstream(dir + "/Dat/Pellavine.dat", std::ios::trunc) << sealbox::EncryptValue("function Init(", scriptKey);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopiedFolder folder;
        c.prepare(folder.dir);
        // Headless: the system boxes are recorded (and written to standard error) instead of waiting.
        Program program(folder.Exe(), {"PV_HEADLESS=1"});
        const int code = program.WaitExit(120);
        const std::string err = program.Errors();
        EXPECT_EQ(code, 1) << err;
        EXPECT_EQ(Count(err, ": OpenDB-Error"), 1) << err;
        EXPECT_EQ(Count(err, "VBScript Fehler: "), c.scriptBoxes) << err;
        if (!c.says.empty()) EXPECT_NE(err.find("OpenDB-Error\n\n" + folder.dir + c.says), std::string::npos) << err;
        if (c.scriptBoxes) {
            EXPECT_LT(err.find("VBScript Fehler: "), err.find("OpenDB-Error"));
        }
    }
}

// Without a display, or with one that does not open, the program says so (and why) and how to run it
// under Xvfb.
TEST(ProgramStart, WithoutADisplayItSaysHowToRunIt) {
    struct Case {
        std::vector<std::string> env;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"DISPLAY", "WAYLAND_DISPLAY", "PV_HEADLESS"}, "The program needs a display."},
        {{"DISPLAY=:4321", "WAYLAND_DISPLAY", "PV_HEADLESS"}, "The program could not open the display \":4321\" ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Program program(kApp + "/Pellavine", c.env);
        EXPECT_EQ(program.WaitExit(120), 1) << program.Errors();
        const std::string err = program.Errors();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("()"), std::string::npos) << "a reason is given: " << err;
        EXPECT_NE(err.find("xvfb-run -a -s '-screen 0 1920x1080x24' '" + kApp + "/Pellavine'"), std::string::npos)
            << err;
        EXPECT_EQ(err.find("can never come"), std::string::npos) << err;
    }
}

// The system messages of a failed start appear on a bare X server (no core fonts): drawn by the
// program itself, with their text and an OK button that closes them.
TEST(ProgramStart, SystemMessagesShowOnABareXServer) {
    PV_NEEDS_SCREEN(pvtest::ScreenMissing({"xdotool", "import"}));
    CopiedFolder folder; // no main database: the script's Init fails, then the start ends
    fs::copy_file(kApp + "/Database/Resources.db", folder.dir + "/Database/Resources.db");
    Program program(folder.Exe(), {"PV_HEADLESS"});
    std::string previous;
    for (int box = 1; box <= 2; ++box) {
        SCOPED_TRACE(box);
        std::string window;
        ASSERT_TRUE(WaitFor(
            [&] {
                window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
                return (!window.empty() && window != previous) || program.WaitExit(0) != -1;
            },
            120))
            << program.Errors();
        ASSERT_FALSE(window.empty()) << "no message window: " << program.Errors();
        previous = window;
        Geometry g;
        std::shared_ptr<DrawingSurface> shot;
        int text = 0, button = 0;
        WaitFor(
            [&] {
                g = WindowGeometry(window);
                shot = Screenshot("e2e_system_message_" + std::to_string(box) + ".png");
                if (!shot || g.w < 200 || g.h < 90 || g.x + g.w > shot->Width() || g.y + g.h > shot->Height())
                    return false;
                // Light text on the dark face above the button row, and the accent-blue OK button.
                text = button = 0;
                for (int y = g.y + 20; y < g.y + g.h - 60; ++y)
                    for (int x = g.x + 20; x < g.x + g.w - 20; ++x) {
                        Rgb c = PixelAt(*shot, x, y);
                        text += c.r + c.g + c.b > 3 * 150;
                    }
                for (int y = g.y + g.h - 50; y < g.y + g.h - 20; ++y)
                    for (int x = g.x + g.w / 2 - 45; x < g.x + g.w / 2 + 45; ++x) button += IsAccent(PixelAt(*shot, x, y));
                return text > 30 && button > 1000;
            },
            60);
        EXPECT_GT(text, 30) << "no text in the message window";
        EXPECT_GT(button, 1000) << "no OK button";
        EXPECT_EQ(PixelAt(*shot, g.x + 5, g.y + 5).r, 50) << "the dark face";
        Output("xdotool mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + g.h - 35) +
               " click 1");
    }
    EXPECT_EQ(program.WaitExit(120), 1) << program.Errors();
    const std::string err = program.Errors();
    EXPECT_LT(err.find("VBScript Fehler: "), err.find("OpenDB-Error")) << err;
}

// The settings tab of the program in a folder of its own, driven by real clicks, keys and the wheel: the
// chess-board switch, the history size, a database backup with its message, and a new scale factor that
// lays the window out anew. Every change is in the database while the program still runs.
TEST(ProgramOnX11, SettingsTabStoresItsChangesAndBacksUpTheDatabase) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string dbPassword = Secret("DatabasePassword");
    CopiedFolder folder;
    folder.CopyShippedData();
    // In the backup folder: the user's own files, and what a backup a kill ended left.
    const std::string backups = folder.dir + "/Backup";
    fs::create_directories(backups);
    const std::vector<std::string> usersFiles = {"Pellavine.db.backup", "notes.part-zzzzzz",
                                                 "Pellavine_202601010102.db.Xy34Zw"};
    for (const std::string& name : usersFiles) std::ofstream(backups + "/" + name) << "the user's";
    for (const char* name : {"Pellavine_202601010101.db.part-Ab12Cd", "Pellavine_202601010101.db.part-Ab12Cd-journal"})
        std::ofstream(backups + "/" + name) << "half a copy";
    Program program(folder.Exe());

    // Shown, maximised and painted.
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_settings_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const int W = shot->Width(), H = shot->Height();
    double z = H >= 900 ? 1.25 : 1.0;
    // A point of the settings panel in widget units, on the screen.
    auto at = [&](double u, double v) {
        return std::to_string(int(u * z)) + " " + std::to_string(int((48 + 32) * z - 1 + v * z));
    };
    auto xdo = [&](const std::string& args) { Output("xdotool " + args); };

    // The settings tab: the fourth, right of the export tab.
    const int tabY = design.y - 12;
    Underline exportTab, settings;
    xdo("mousemove " + std::to_string(design.x1 + 12) + " " + std::to_string(tabY) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_settings_export.png");
            exportTab = s ? FindUnderline(*s, 60, 130) : Underline{};
            return exportTab.x0 > design.x1 - 3;
        },
        60));
    xdo("mousemove " + std::to_string(exportTab.x1 + 12) + " " + std::to_string(tabY) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            shot = Screenshot("e2e_settings.png");
            settings = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return settings.x0 > exportTab.x1 - 3;
        },
        60));

    // The start removed the killed backup's files and nothing of the user's.
    std::vector<std::string> inBackup;
    for (auto& e : fs::directory_iterator(backups)) inBackup.push_back(e.path().filename());
    std::sort(inBackup.begin(), inBackup.end());
    std::vector<std::string> expected = usersFiles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inBackup, expected);

    SqliteConnection cnn;
    ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword));
    auto stored = [&] { return cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString(); };
    auto storedHas = [&](const std::string& part) {
        return WaitFor([&] { return stored().find(part) != std::string::npos; }, 30);
    };
    // The message window of the program with a body of 300 x 130 units, painted with the dark face.
    auto isMessage = [&](const Geometry& m) {
        return std::abs(m.w - 300 * z) <= 1 && std::abs(m.h - 130 * z) <= 1;
    };
    auto waitForMessage = [&](const std::string& shot, Geometry& g) {
        std::string box;
        return WaitFor(
            [&] {
                for (std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid)));
                     std::getline(ids, box);)
                    if (isMessage(g = WindowGeometry(box))) {
                        auto s = Screenshot(shot);
                        return s && PixelAt(*s, g.x + 5, g.y + 5).r == 50;
                    }
                return false;
            },
            60);
    };
    auto stillThere = [&](const Geometry& was) {
        std::string box;
        for (std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid)));
             std::getline(ids, box);) {
            const Geometry g = WindowGeometry(box);
            if (isMessage(g) && g.x == was.x && g.y == was.y) return true;
        }
        return false;
    };

    // The chess board behind icons, switched on; the history box emptied and typed, then left.
    xdo("mousemove " + at(190, 255) + " click 1");
    EXPECT_TRUE(storedHas("\"ShowIconBG\":true")) << stored();
    xdo("mousemove " + at(200, 332) + " click 1 key ctrl+a type --delay 80 30");
    xdo("mousemove " + at(245, 172) + " click 1");
    EXPECT_TRUE(storedHas("\"HistoryMax\":30")) << stored();

    // Deutsch chosen in the language list (the field 150 units in, 120 down; its list opens below it,
    // Deutsch in its first row): the note to start again, closed by its Ok; the choice is stored.
    xdo("mousemove " + at(320, 132) + " click 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            Geometry list; // 190 units wide, two rows high
            return !ProgramWindow(program.pid, int(190 * z), 0, list).empty();
        },
        30))
        << "the language list does not open";
    xdo("mousemove " + at(200, 154) + " click 1");
    Geometry note;
    EXPECT_TRUE(waitForMessage("e2e_settings_language.png", note)) << "no note to start again";
    EXPECT_TRUE(storedHas("\"Language_ID\":1")) << stored();
    xdo("mousemove " + std::to_string(note.x + note.w / 2) + " " + std::to_string(int(note.y + 65 * z)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return !stillThere(note); }, 30)) << "the note stays";

    // The same by the keyboard in the open list: Down (English, the language of this run) and Return store
    // it without a note; Up (Deutsch) and, once it is stored, Return show the note, which stays until its
    // Ok (it once came with the Up, and the Return closed it unseen).
    auto listShown = [&] {
        Geometry list;
        return !ProgramWindow(program.pid, int(190 * z), 0, list).empty();
    };
    auto openList = [&] {
        xdo("mousemove " + at(320, 132) + " click 1");
        return WaitFor(listShown, 30);
    };
    EXPECT_TRUE(openList()) << "the language list does not open again";
    xdo("key Down Return");
    EXPECT_TRUE(WaitFor([&] { return !listShown(); }, 30)) << "Return leaves the list open";
    EXPECT_TRUE(storedHas("\"Language_ID\":2")) << stored();
    // No note came: the list opens again under the pointer (a note would hold the window's input).
    EXPECT_TRUE(openList()) << "the language list does not open a third time";
    xdo("key Up");
    EXPECT_TRUE(storedHas("\"Language_ID\":1")) << stored();
    xdo("key Return");
    EXPECT_TRUE(waitForMessage("e2e_settings_language_keys.png", note)) << "no note after Up and Return";
    xdo("mousemove " + std::to_string(note.x + note.w / 2) + " " + std::to_string(int(note.y + 65 * z)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return !stillThere(note); }, 30)) << "the note stays";

    // The backup: a new file through the start-up script, and the message about it (closed by its Ok).
    xdo("mousemove " + at(100, 512) + " click 1");
    std::string backup;
    EXPECT_TRUE(WaitFor(
        [&] {
            // The finished copy, not its temporary file.
            for (auto& e : fs::directory_iterator(folder.dir + "/Backup"))
                if (e.path().extension() == ".db") backup = e.path().filename();
            return !backup.empty();
        },
        60));
    ASSERT_EQ(backup.size(), std::string("Pellavine_202401020304.db").size()) << backup;
    EXPECT_EQ(backup.substr(0, 10), "Pellavine_");
    EXPECT_EQ(backup.substr(10, 12).find_first_not_of("0123456789"), std::string::npos) << backup;
    // The message, closed by its Ok: in the middle, 50 to 80 units down.
    Geometry g;
    EXPECT_TRUE(waitForMessage("e2e_settings_backup.png", g)) << "no message window";
    xdo("mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(int(g.y + 65 * z)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return !stillThere(g); }, 30)) << "the message stays";

    // The wheel over the scale factor steps to another factor and lays the window out (up: a display of
    // 1080 pixels offers nothing beyond 125).
    xdo("mousemove " + at(190, 92) + " click 4");
    EXPECT_TRUE(WaitFor([&] { return stored().find("\"UserZoom\":") != std::string::npos; }, 30)) << stored();
    const std::string s = stored();
    const double zoom = std::stod(s.substr(s.find("\"UserZoom\":") + 11));
    EXPECT_TRUE(zoom != 1.25 && zoom >= 1 && zoom <= 3) << s;
    z = zoom;
    // The questions' button now lies at the new scale: its face differs from the panel below it.
    std::shared_ptr<DrawingSurface> scaled;
    EXPECT_TRUE(WaitFor(
        [&] {
            scaled = Screenshot("e2e_settings_scaled.png");
            if (!scaled) return false;
            std::stringstream p(at(200, 162)), q(at(200, 190));
            int x1, y1, x2, y2;
            p >> x1 >> y1;
            q >> x2 >> y2;
            const Rgb inside = PixelAt(*scaled, x1, y1), below = PixelAt(*scaled, x2, y2);
            return inside.r != below.r || inside.g != below.g || inside.b != below.b;
        },
        30));
    cnn.CloseDB();
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    // The close button at the right of the title bar, at the new zoom.
    xdo("mousemove " + std::to_string(int((W / z - 100 + 80) * z)) + " " + std::to_string(int(20 * z)) + " click 1");
    EXPECT_EQ(program.WaitExit(30), 0) << program.Errors();
}

// The SVG import in a program folder of its own, driven by real clicks and keys: a new style and a new
// theme typed and saved in the import dialog; folders of drawings that ended or held the program refused,
// the dialog answering meanwhile; a link out of the folder refused; a folder of three drawings typed and
// imported, and, once the dialog is closed, the selection view showing the new style, theme and icons; icon
// database files merged or refused into them; and after a restart the icons tab again, with a row the
// program cannot draw.
TEST(ProgramOnX11, ImportsAFolderOfDrawingsIntoANewStyleAndTheme) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string dbPassword = Secret("DatabasePassword");
    CopiedFolder folder;
    folder.CopyShippedData();
    // Three drawings: a disc, a square and a ring, each in its own colour.
    const std::string drawings = folder.dir + "/drawings";
    fs::create_directories(drawings);
    auto svg = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
    };
    std::ofstream(drawings + "/disc.svg") << svg("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"#f0c020\"/>");
    std::ofstream(drawings + "/square.svg") << svg("<rect x=\"15\" y=\"15\" width=\"70\" height=\"70\" fill=\"#e04040\"/>");
    std::ofstream(drawings + "/ring.filled.svg")
        << svg("<circle cx=\"50\" cy=\"50\" r=\"35\" fill=\"none\" stroke=\"#40c0f0\" stroke-width=\"12\"/>");
    Program program(folder.Exe());

    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_import_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const int H = shot->Height();
    const double z = H >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * z); };
    auto xdo = [&](const std::string& args) { Output("xdotool " + args); };
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    // The selection view's main panel starts 80 units down, less a pixel.
    const int mainTop = px(32 + 48) - 1;
    // A visible window of the program `units` wide: its place and size, and its id.
    auto windowOfWidth = [&](double units, Geometry& found, std::string& id) {
        std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid)));
        for (std::string w; std::getline(ids, w);) {
            const Geometry g = WindowGeometry(w);
            if (std::abs(g.w - units * z) <= 1) return (found = g), (id = w), true;
        }
        return false;
    };

    // The icons tab, then its import button.
    xdo("mousemove " + at(design.x0 / 2 + 4, design.y - 12) + " click 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_import_icons.png");
            const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
            return u.y > 0 && u.x1 < design.x0 + 2;
        },
        60));
    xdo("mousemove " + at(px(895 + 12), mainTop + px(10 + 12)) + " click 1");

    // The dialog: a window of the program 500 units wide, centred on the main window.
    Geometry dialog;
    std::string dialogWindow;
    ASSERT_TRUE(WaitFor([&] { return windowOfWidth(500, dialog, dialogWindow); }, 60)) << "no import dialog";
    // A point of the dialog's body in its units, on the screen.
    auto in = [&](double u, double v) { return at(dialog.x + px(u), dialog.y + px(v)); };

    SqliteConnection cnn;
    ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword));
    auto count = [&](const std::string& sql) { return cnn.Query(sql)->ValueMatrix(0, 0).ToInt(); };
    auto stored = [&](const std::string& sql) { return WaitFor([&] { return count(sql) > 0; }, 30); };

    // A new style and a new theme, typed and saved with their save buttons.
    xdo("mousemove " + in(145, 36) + " click 1 type --delay 40 'Garden Style'");
    xdo("mousemove " + in(234, 36) + " click 1");
    EXPECT_TRUE(stored("Select count(*) From Styles Where Name = 'Garden Style'"));
    xdo("mousemove " + in(385, 36) + " click 1 type --delay 40 'Garden Theme'");
    xdo("mousemove " + in(474, 36) + " click 1");
    EXPECT_TRUE(stored("Select count(*) From Themes Where Name = 'Garden Theme'"));
    // The dialog on the screen from a unit row down (below the folder box and its caret: the folder
    // list, the buttons and the status line).
    auto dialogShot = [&](const std::string& name, double fromRow = 0) {
        Output("import -window root -crop " + std::to_string(dialog.w) + "x" + std::to_string(dialog.h - px(fromRow)) +
               "+" + std::to_string(dialog.x) + "+" + std::to_string(dialog.y + px(fromRow)) + " '" +
               std::string(PV_BUILD_DIR) + "/" + name + "'");
    };
    const std::string imported = "Select count(*) From Images Join Styles On Styles.ID = Images.Styles_ID Join Themes On "
                                 "Themes.ID = Images.Themes_ID Where Styles.Name = 'Garden Style' And Themes.Name = "
                                 "'Garden Theme' And Custom = -1";
    // A folder typed into the folder box (the list and the count follow); the program has taken every key
    // when two pictures of the dialog in a row agree.
    auto chooseFolder = [&](const std::string& path) {
        // The keys go to the dialog, also after a message box over it has closed.
        xdo("windowfocus --sync " + dialogWindow);
        xdo("mousemove " + in(275, 152) + " click 1 key ctrl+a");
        xdo("type --delay 20 '" + path + "'");
        auto dialogBytes = [&] {
            dialogShot("e2e_import_idle.png", 170);
            std::ifstream in(std::string(PV_BUILD_DIR) + "/e2e_import_idle.png", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_TRUE(WaitSettled(dialogBytes, 60));
    };

    // A drawing of 4.6 KB whose entity puts 900 KB of text in a text element (once a quarter of an hour on the
    // window's thread): the import ends with its one error, long before a drawing of it could, and stores
    // nothing.
    const std::string hostile = folder.dir + "/hostile";
    fs::create_directories(hostile);
    {
        std::string refs;
        for (int i = 0; i < 900; ++i) refs += "&e;";
        std::ofstream(hostile + "/words.svg") << "<!DOCTYPE svg [<!ENTITY e \"" << std::string(1000, 'w') << "\">]>"
                                              << svg("<text y=\"50\">" + refs + "</text>");
    }
    chooseFolder(hostile);
    xdo("mousemove " + in(250, 480) + " click 1");
    EXPECT_TRUE(AnswerMessageBox(program, "^Error$", "e2e_import_refused.png"));
    EXPECT_EQ(count(imported), 0);

    // Drawings that ended or held the program when it drew them itself. The kernel of 21 x 21 cells, listed after
    // 60 good drawings of 10 blur steps each: the import ends with its one error (it names the file), stores
    // nothing, and the program runs on. Meanwhile (its workers held) the dialog answers: a window of another
    // program laid over it and taken away again leaves no trace once the dialog has painted anew.
    const std::string kernel = folder.dir + "/kernel";
    fs::create_directories(kernel);
    {
        std::string blurs;
        for (int i = 0; i < 10; ++i) blurs += "<feGaussianBlur stdDeviation=\"0.5\"/>";
        char name[32];
        for (int i = 0; i < 60; ++i) {
            std::snprintf(name, sizeof name, "/good%02d.svg", i);
            std::ofstream(kernel + name) << svg("<filter id=\"b\">" + blurs + "</filter><rect x=\"" + std::to_string(10 + i) +
                                                "\" y=\"10\" width=\"60\" height=\"80\" fill=\"#3080c0\" filter=\"url(#b)\"/>");
        }
        std::ofstream(kernel + "/kernel.svg") << hostile::PanickingKernel();
    }
    const std::string coverPicture = std::string(PV_BUILD_DIR) + "/e2e_import_cover.png";
    {
        auto magenta = DrawingSurface::NewImage(160, 80);
        auto cc = magenta->NewContext();
        cc->SetSourceColour(0xFF00FF); // magenta in either byte order
        cc->Paint();
        magenta->WritePngFile(coverPicture);
    }
    chooseFolder(kernel);
    const int coverX = dialog.x + px(150), coverY = dialog.y + px(250);
    auto errorShown = [] { return !Trimmed(Output("xdotool search --onlyvisible --name '^Error$' 2>/dev/null")).empty(); };
    // However fast the machine draws, the run goes on until the dialog has been seen to paint anew: the
    // program's drawing workers are held (stopped) from the start of the run until then. The first drawing
    // goes to a worker held, and the run takes the answers in order.
    std::vector<pid_t> held;
    auto holdWorkers = [&] {
        for (pid_t worker : ChildrenNamed(program.pid, "DrawingWorker"))
            if (std::find(held.begin(), held.end(), worker) == held.end() && kill(worker, SIGSTOP) == 0)
                held.push_back(worker);
        return !held.empty();
    };
    holdWorkers(); // those of the runs before, kept by the dialog
    xdo("mousemove " + in(250, 480) + " click 1");
    EXPECT_TRUE(WaitFor(holdWorkers, 30)) << "no drawing worker";
    const pid_t cover = StartTool({"display", "-geometry", "160x80+" + std::to_string(coverX) + "+" + std::to_string(coverY),
                                   coverPicture});
    ASSERT_GT(cover, 0);
    std::shared_ptr<DrawingSurface> covered;
    EXPECT_TRUE(WaitFor(
        [&] {
            covered = Screenshot("e2e_import_covered.png");
            return covered && CoverPixels(*covered, coverX, coverY, coverX + 160, coverY + 80) > 160 * 80 / 2;
        },
        30))
        << "the cover did not show";
    kill(cover, SIGTERM);
    waitpid(cover, nullptr, 0);
    bool repaintedWhileRunning = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = Screenshot("e2e_import_uncovered.png");
            if (!s || CoverPixels(*s, coverX, coverY, coverX + 160, coverY + 80) > 0) return false;
            repaintedWhileRunning = !errorShown();
            return true;
        },
        10))
        << "the dialog did not paint where the cover lay";
    EXPECT_TRUE(repaintedWhileRunning) << "the run ended before the dialog was seen to answer";
    holdWorkers(); // any started meanwhile
    for (pid_t worker : held) kill(worker, SIGCONT);
    EXPECT_TRUE(AnswerMessageBox(program, "^Error$", "e2e_import_kernel_refused.png"));
    EXPECT_EQ(program.WaitExit(0), -1) << program.Errors();
    EXPECT_EQ(count(imported), 0);

    // Noise of a billion octaves beside a good drawing, a drawing that never ends: refused (by the check or
    // a worker's limit, whose figures the drawing workers' tests show).
    const std::string noise = folder.dir + "/noise";
    fs::create_directories(noise);
    std::ofstream(noise + "/good.svg") << svg("<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"#f0c020\"/>");
    std::ofstream(noise + "/noise.svg") << hostile::EndlessTurbulence();
    chooseFolder(noise);
    xdo("mousemove " + in(250, 480) + " click 1");
    EXPECT_TRUE(WaitFor(errorShown, 60)) << "no refusal";
    EXPECT_TRUE(AnswerMessageBox(program, "^Error$", "e2e_import_noise_refused.png"));
    EXPECT_EQ(count(imported), 0);

    // The folder of the three drawings with a link out of it, to the program's own settings: the import refuses
    // it in its one error (it names the link) and stores nothing. Without the link, Import stores the three.
    fs::create_symlink(folder.dir + "/Dat/Pellavine.ini", drawings + "/settings.svg");
    chooseFolder(drawings);
    xdo("mousemove " + in(250, 480) + " click 1");
    EXPECT_TRUE(AnswerMessageBox(program, "^Error$", "e2e_import_link_refused.png"));
    EXPECT_EQ(count(imported), 0);
    fs::remove(drawings + "/settings.svg");
    chooseFolder(drawings);
    xdo("mousemove " + in(250, 480) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return count(imported) > 0; }, 60)) << "nothing imported";
    EXPECT_EQ(count(imported), 3);
    dialogShot("e2e_import_dialog.png");
    EXPECT_EQ(count(imported + " And Images.Name In ('disc', 'square', 'ring') And Zoom = 100"), 3);

    // Close: the selection view lists the new style and theme and shows the three icons.
    xdo("mousemove " + in(350, 480) + " click 1");
    const int cellY = mainTop + px(50 + 1 + 2 + 32);
    auto cellColour = [&](DrawingSurface& s, int k) { return PixelAt(s, px(10 + 2 + k * 120 + 60), cellY); };
    std::shared_ptr<DrawingSurface> view;
    EXPECT_TRUE(WaitFor(
        [&] {
            view = Screenshot("e2e_import_view.png");
            if (!view) return false;
            // The grid by name: disc (yellow), ring (blue, a ring: its centre is empty), square (red).
            const Rgb disc = cellColour(*view, 0), square = cellColour(*view, 2);
            return disc.r > 200 && disc.g > 150 && disc.b < 80 && square.r > 180 && square.g < 100 && square.b < 100;
        },
        60))
        << "the view does not show the imported icons";

    // Icon database files merged from the icons tab's second button into the same style and theme: one with a
    // plain icon and the kernel is refused with its one error and stores nothing; one with a plain icon,
    // "zebra", is merged, and the grid shows it after the three drawings.
    const std::string icons = folder.dir + "/icons";
    fs::create_directories(icons);
    const std::string plainSquare = svg("<rect x=\"15\" y=\"15\" width=\"70\" height=\"70\" fill=\"#20c040\"/>");
    WriteIconDatabase(cnn, icons + "/hostile.db", "Garden Style", "Garden Theme",
                      {{"plain", plainSquare}, {"kernel", hostile::PanickingKernel()}});
    WriteIconDatabase(cnn, icons + "/zebra.db", "Garden Style", "Garden Theme", {{"zebra", plainSquare}});
    auto merge = [&](const std::string& file, const std::string& answer) {
        xdo("mousemove " + at(px(925 + 12), mainTop + px(10 + 12)) + " click 1");
        Geometry merging;
        std::string mergeWindow;
        ASSERT_TRUE(WaitFor([&] { return windowOfWidth(600, merging, mergeWindow); }, 60)) << "no icon database dialog";
        auto inMerge = [&](double u, double v) { return at(merging.x + px(u), merging.y + px(v)); };
        // The file dialog's name box (70 units in, 5 down, in the file dialog 5 units in), the path typed;
        // then Import, 85 units left of the middle, 40 units above the bottom (550 units down).
        xdo("windowfocus --sync " + mergeWindow);
        xdo("mousemove " + inMerge(5 + 70 + 200, 5 + 5 + 12) + " click 1 key ctrl+a");
        xdo("type --delay 20 '" + file + "'");
        xdo("mousemove " + inMerge(300 - 85 + 40, 550 - 40 + 15) + " click 1");
        // The message: a window of that title other than the dialog (whose caption may read the same).
        auto message = [&] {
            std::stringstream ids(Output("xdotool search --onlyvisible --name '" + answer + "' 2>/dev/null"));
            for (std::string id; std::getline(ids, id);)
                if (id != mergeWindow && WindowGeometry(id).w != merging.w) return id;
            return std::string();
        };
        std::string box;
        EXPECT_TRUE(WaitFor([&] { return !(box = message()).empty(); }, 60)) << "no message " << answer;
        Screenshot("e2e_merge_" + fs::path(file).stem().string() + ".png");
        xdo("windowfocus --sync " + box + " key Return");
        EXPECT_TRUE(WaitFor([&] { return message().empty(); }, 30)) << "the message stays";
        // Close, 5 units right of the middle.
        xdo("windowfocus --sync " + mergeWindow);
        xdo("mousemove " + inMerge(300 + 5 + 40, 550 - 40 + 15) + " click 1");
        EXPECT_TRUE(WaitFor([&] { return WindowGeometry(mergeWindow).w != merging.w; }, 30)) << "the dialog stays";
    };
    const std::string garden = "Select count(*) From Images Join Styles On Styles.ID = Images.Styles_ID Join Themes On "
                               "Themes.ID = Images.Themes_ID Where Styles.Name = 'Garden Style' And Themes.Name = "
                               "'Garden Theme'";
    merge(icons + "/hostile.db", "^Error$");
    EXPECT_EQ(count(garden), 3);
    merge(icons + "/zebra.db", "^Import icons from database$");
    EXPECT_EQ(count(garden + " And Images.Name = 'zebra' And Custom = 0"), 1);
    auto green = [](const Rgb& c) { return c.g > 150 && c.r < 100 && c.b < 120; };
    EXPECT_TRUE(WaitFor(
        [&] {
            view = Screenshot("e2e_merge_view.png");
            return view && green(cellColour(*view, 3)) && cellColour(*view, 0).r > 200;
        },
        60))
        << "the view does not show the merged icon";

    // A tab click is answered: the tab is underlined within 10 s (a repaint laying out a name of 100,000
    // characters held the program 47 s).
    auto clickTab = [&](const Underline& tabs, bool icons, const std::string& picture) {
        xdo("mousemove " + at(icons ? tabs.x0 / 2 + 4 : (tabs.x0 + tabs.x1) / 2, tabs.y - 12) + " click 1");
        EXPECT_TRUE(WaitFor(
            [&] {
                auto s = Screenshot(picture);
                const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
                return u.y > 0 && (icons ? u.x1 < tabs.x0 + 2 : u.x0 > tabs.x0 - 2);
            },
            10))
            << "the tab click is not answered";
    };
    // Files whose one image the library does not take: named by 100,000 characters, a text where the zoom
    // goes, no drawing. Each is refused with its one error and stores nothing; the tabs answer after each.
    const std::vector<std::tuple<std::string, std::string, Variant>> refusedFiles = {
        {"long", "Name", Variant(std::string(100000, 'n'))},
        {"zoom", "Zoom", Variant("abc")},
        {"nodrawing", "SVG", Variant::Null()},
    };
    for (const auto& [name, column, value] : refusedFiles) {
        SCOPED_TRACE(name);
        const std::string path = icons + "/" + name + ".db";
        WriteIconDatabase(cnn, path, "Garden Style", "Garden Theme", {{"refused", plainSquare}});
        {
            SqliteConnection file;
            ASSERT_TRUE(file.OpenDB(path, "Tw7kRb4mWq9sLe2hXv"));
            ASSERT_TRUE(file.ExecuteSql("Update Images Set " + column + " = ?", {value}));
        }
        merge(path, "^Error$");
        EXPECT_EQ(count(garden), 4);
        clickTab(design, false, "e2e_merge_refused_design.png");
        clickTab(design, true, "e2e_merge_refused_icons.png");
    }

    // The program closes; the library gets what an earlier build's merge stored in the style and theme: an image
    // named by 100,000 characters, one with a text as its zoom, one without a drawing. The program starts again
    // and shows the icons tab on that style and theme: the two rows it cannot read are told once each and stay
    // blank, the rows before them are shown, and the tabs answer; the program runs on.
    cnn.CloseDB();
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    xdo("mousemove " + at(int((shot->Width() / z - 100 + 80) * z), int(20 * z)) + " click 1");
    EXPECT_EQ(program.WaitExit(30), 0) << program.Errors();
    {
        ASSERT_TRUE(cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword));
        const std::string plant = "Insert Into Images (Name, SVG, Styles_ID, Themes_ID, Zoom) Select ?, ?, Styles_ID, "
                                  "Themes_ID, ? From Images Where Name = 'zebra'";
        const Variant square(Bytes(plainSquare.begin(), plainSquare.end()));
        ASSERT_TRUE(cnn.ExecuteSql(plant, {Variant("zz" + std::string(100000, 'n')), square, Variant(100)}));
        ASSERT_TRUE(cnn.ExecuteSql(plant, {Variant("zz_zoom"), square, Variant("abc")}));
        ASSERT_TRUE(cnn.ExecuteSql(plant, {Variant("zz_nodrawing"), Variant::Null(), Variant(100)}));
        cnn.CloseDB();
    }

    Program again(folder.Exe());
    const Underline restarted = WaitForDesignTab(again, "e2e_restart_start.png", shot);
    ASSERT_GT(restarted.y, 0) << again.Errors();
    clickTab(restarted, true, "e2e_restart_icons.png");
    auto errorBoxes = [] {
        std::vector<std::string> ids;
        std::stringstream out(Output("xdotool search --onlyvisible --name '^Error$' 2>/dev/null"));
        for (std::string id; std::getline(out, id);)
            if (!Trimmed(id).empty()) ids.push_back(Trimmed(id));
        return ids;
    };
    for (int told = 0; told < 2; ++told) {
        std::string box;
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto boxes = errorBoxes();
                box = boxes.empty() ? "" : boxes.back();
                return !box.empty();
            },
            30))
            << "row " << told << " not told: " << again.Errors();
        if (box.empty()) break;
        Screenshot("e2e_restart_told" + std::to_string(told) + ".png");
        xdo("windowfocus --sync " + box + " key Return");
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto boxes = errorBoxes();
                return std::find(boxes.begin(), boxes.end(), box) == boxes.end();
            },
            30))
            << "the message stays";
    }
    EXPECT_TRUE(WaitFor(
        [&] {
            view = Screenshot("e2e_restart_view.png");
            // disc, ring, square, zebra.
            return view && cellColour(*view, 0).r > 200 && green(cellColour(*view, 3));
        },
        60))
        << "the view does not show the merged icon after the restart";
    clickTab(restarted, false, "e2e_restart_design.png");
    clickTab(restarted, true, "e2e_restart_icons_again.png");
    EXPECT_FALSE(errorShown()) << again.Errors();
    ASSERT_EQ(again.WaitExit(0), -1) << again.Errors();
    xdo("mousemove " + at(int((shot->Width() / z - 100 + 80) * z), int(20 * z)) + " click 1");
    EXPECT_EQ(again.WaitExit(30), 0) << again.Errors();
}

// The layer-property editors, the colour tools and the colour-theme editor in the real program, driven
// through the X server: one start in a program folder of its own, one step per editor; values typed into
// the colour panel and the zoom box, each one undo step, before and after a template save and load; then
// a design element deleted from the library while the design holds it, and the close that ends the
// program.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

using namespace pv;
using namespace pv::e2e;

namespace {

void Click(int x, int y) { Output("xdotool mousemove " + At(x, y) + " click 1"); }
void Keys(const std::string& keys) { Output("xdotool key --delay 60 " + keys); }
void Type(const std::string& text) { Output("xdotool type --delay 60 '" + text + "'"); }
// Replaces the text of the box that has the focus.
void Retype(const std::string& text) {
    Keys("BackSpace BackSpace BackSpace BackSpace BackSpace Delete Delete Delete Delete Delete");
    Type(text);
}
// Gives a window the keyboard focus, as a window manager does on a click (Xvfb runs none).
void Focus(const std::string& window) { Output("xdotool windowfocus --sync " + window + " 2>/dev/null"); }
std::string MainWindow() {
    return Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | head -1"));
}

int ColourDistance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// One program start shared by the steps; the steps run in order on the design they leave behind.
struct Session {
    Session(Program& p, CopiedFolder& f) : program(p), folder(f) {}
    Program& program;
    CopiedFolder& folder;
    int W = 0, H = 0;
    double z = 1;
    Underline designTab;
    std::string dbPassword;

    int Px(double units) const { return int(units * z); }
    DesignPlaces Design() const { return DesignPlaces(W, H, z); }
    std::shared_ptr<DrawingSurface> Shot(const std::string& name) const { return Screenshot("e2e_editors_" + name + ".png"); }

    // A tool window with a body of w x h units: its body's top-left corner on the screen.
    struct Body {
        int x = -1, y = -1;
        std::string id;
        bool Found() const { return !id.empty(); }
    };
    Body WaitBody(double w, double h, int seconds = 60) const {
        Body b;
        WaitFor(
            [&] {
                b.id = EditorWindow(Px(w), Px(h));
                return b.Found();
            },
            seconds);
        if (!b.Found()) return b;
        const Geometry g = WindowGeometry(b.id);
        b.x = g.x, b.y = g.y + g.h - Px(h);
        return b;
    }
    bool WaitGone(double w, double h) const {
        return WaitFor([&] { return EditorWindow(Px(w), Px(h)).empty(); }, 60);
    }
    void ClickIn(const Body& b, double u, double v) const { Click(b.x + Px(u), b.y + Px(v)); }
    void ClickCommand(int index) const {
        const DesignPlaces d = Design();
        Click(d.ItemX(index), d.ItemY());
    }
    // A row of the layer list (rows of 70 units under its 36-unit header, 80 units down).
    void ClickLayerRow(int row) const { Click(Px(210 + 3 + 120), Px(80 + 7 + 36 + 70 * row + 35)); }
    // Waits until two screenshots in a row show the same icon area: the program has done its work.
    std::shared_ptr<DrawingSurface> Settled(const std::string& name) const {
        std::shared_ptr<DrawingSurface> last, now;
        const DesignPlaces d = Design();
        WaitFor(
            [&] {
                now = Shot(name);
                const bool same = now && last && InkAgainst(*now, *last, d).count == 0;
                last = now;
                return same;
            },
            30);
        return now;
    }
    // The settings text of the copied folder's database.
    std::string StoredSettings() const {
        SqliteConnection cnn;
        if (!cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword)) return "";
        const std::string s = cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
        cnn.CloseDB();
        return s;
    }
    int64_t Count(const std::string& sql) const {
        SqliteConnection cnn;
        if (!cnn.OpenDB(folder.dir + "/Database/Pellavine.db", dbPassword)) return -1;
        const int64_t n = cnn.Query(sql)->ValueMatrix(0, 0).ToInt();
        cnn.CloseDB();
        return n;
    }
};

// Pixels of the whole canvas (the icon area and its margin of 40 units) that differ between two
// screenshots.
int CanvasInk(DrawingSurface& now, DrawingSurface& before, const DesignPlaces& d) {
    int n = 0;
    for (int y = d.Px(d.canvasY - 38); y < d.Px(d.canvasY + d.side + 38); y += 2)
        for (int x = d.Px(d.canvasX - 38); x < d.Px(d.canvasX + d.side + 38); x += 2)
            n += ColourDistance(PixelAt(now, x, y), PixelAt(before, x, y)) >= 90;
    return n;
}

// Waits until more than minimum pixels of the whole canvas (with canvas false, of the icon area alone)
// differ from before; the last screenshot goes to seen.
bool CanvasChanges(const Session& s, const std::string& name, DrawingSurface& before, int minimum,
                   std::shared_ptr<DrawingSurface>* seen = nullptr, bool canvas = true) {
    const DesignPlaces d = s.Design();
    std::shared_ptr<DrawingSurface> shot;
    const bool changed = WaitFor(
        [&] {
            shot = s.Shot(name);
            return shot &&
                   (canvas ? CanvasInk(*shot, before, d) : InkAgainst(*shot, before, d).count) > minimum;
        },
        30);
    if (seen) *seen = shot;
    return changed;
}

// The text value of a key in the stored settings, also inside a settings text kept as an escaped JSON
// text in them ("" when absent).
std::string JsonText(const std::string& json, const std::string& key) {
    size_t p = json.find(key + "\\\":\\\"");
    size_t skip = key.size() + 5;
    if (p == std::string::npos) p = json.find(key + "\":\""), skip = key.size() + 3;
    if (p == std::string::npos) return "";
    p += skip;
    const size_t end = json.find_first_of("\\\"", p);
    return json.substr(p, end - p);
}

// The icons tab, a double click on the first icon of the grid, and back to the design tab: the base
// icon is the design's one layer, selected.
void TakeABaseIcon(Session& s) {
    SCOPED_TRACE("a base icon from the icon selection");
    const Underline design = s.designTab;
    Click(design.x0 / 2 + 4, design.y - 12);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("icons");
            const Underline u = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return u.y > 0 && u.x1 < design.x0 + 2;
        },
        60));
    const IconsPlaces icons{double(s.W), s.z};
    const int cellX = icons.CellX(0), cellY = icons.CellY();
    // The rows of the selection list show text once the icon is in it.
    auto rowText = [&](DrawingSurface& shot) { return icons.RowText(shot, 0); };
    // The grid is idle when two screenshots agree.
    std::vector<int> last;
    WaitFor(
        [&] {
            auto shot = s.Shot("icons");
            if (!shot) return false;
            std::vector<int> look{PixelAt(*shot, cellX, cellY).r, PixelAt(*shot, cellX - 10, cellY + 10).g};
            return std::exchange(last, look) == look;
        },
        30);
    Output("xdotool mousemove " + At(cellX, cellY) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("icons_selected");
            return shot && rowText(*shot) > 50;
        },
        60))
        << "the double click put no icon into the selection";
    Click((design.x0 + design.x1) / 2, design.y - 12);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("design");
            const Underline u = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return u.y > 0 && std::abs(u.x0 - design.x0) <= 2;
        },
        60));
}

// The colour adjustment panel of the side column, below the picker's container, the opacity panel (60),
// the colour-filter panel (145) and the theme chooser (160), 5 apart: its header (22 high) shows the colour
// left of the hex box (the last 60 units of 200); opened out, the R slider lies 27 down with its box 150
// units in.
struct ColourPanel {
    const Session& s;
    double x, y; // its top-left corner in units
    explicit ColourPanel(const Session& session)
        : s(session), x(session.W / session.z - 225 + 10),
          y(48 + 10 + (225 - 5 - 2 - 110) + 5 + 60 + 5 + 145 + 5 + 160 + 5) {}
    Rgb Shown(DrawingSurface& shot) const { return PixelAt(shot, s.Px(x + 80), s.Px(y + 11)); }
    void ClickHex() const { Click(s.Px(x + 170), s.Px(y + 11)); }
    void ClickArrow() const { Click(s.Px(x + 11), s.Px(y + 11)); }
    void ClickRed() const { Click(s.Px(x + 150 + 14), s.Px(y + 27 + 9)); }
    // Waits until the header shows the colour; the last screen in `shot`.
    bool WaitShows(const Rgb& c, const std::string& name, std::shared_ptr<DrawingSurface>& shot) const {
        return WaitFor([&] { return (shot = s.Shot(name)) && ColourDistance(Shown(*shot), c) <= 3; }, 30);
    }
};

// A value typed into a box and ended by Return is one undo step: on the base icon, "306CB0" typed into the
// colour panel's hex box makes it blue; 300 typed into the R box (taken to 255) gives FF6CB0; one Undo
// gives the blue back, Redo FF6CB0. The same with 50 typed into the zoom box. Then the design saved as a
// template and loaded again, and 40 typed into the R box: Undo gives FF6CB0 back, Redo the new colour.
// At the end 100 typed into the zoom box gives the icon its size back for the steps that follow.
void TypedValuesAreUndoSteps(Session& s) {
    SCOPED_TRACE("typed values and undo");
    const DesignPlaces d = s.Design();
    const ColourPanel panel(s);
    const Rgb blue{0x30, 0x6C, 0xB0}, pink{0xFF, 0x6C, 0xB0}, dim{40, 0x6C, 0xB0};
    auto undo = [&] { s.ClickCommand(8); };
    auto redo = [&] { s.ClickCommand(9); };
    // The icon area equal to an earlier screen (the caret of a focused box lies outside it).
    auto showsAgain = [&](DrawingSurface& then, const std::string& name) {
        return WaitFor([&] { auto now = s.Shot(name); return now && InkAgainst(*now, then, d).count == 0; }, 30);
    };
    auto start = s.Settled("typed_start");
    ASSERT_TRUE(start);
    panel.ClickArrow(); // opened out
    s.Settled("typed_panel_open");
    std::shared_ptr<DrawingSurface> shot;
    panel.ClickHex();
    Keys("ctrl+a");
    Type("306CB0");
    Keys("Return");
    ASSERT_TRUE(panel.WaitShows(blue, "typed_blue", shot)) << "306CB0 typed into the hex box is not blue";
    auto blueShot = s.Settled("typed_blue");
    EXPECT_GT(InkAgainst(*blueShot, *start, d).count, 100) << "the base icon did not turn blue";

    auto redTyped = [&](const char* typed, const Rgb& was, const Rgb& now, DrawingSurface& before,
                        const std::string& step) {
        SCOPED_TRACE(step);
        panel.ClickRed();
        Keys("ctrl+a");
        Type(typed);
        Keys("Return");
        std::shared_ptr<DrawingSurface> seen;
        EXPECT_TRUE(panel.WaitShows(now, step + "_typed", seen)) << typed << " typed into R";
        auto typedShot = s.Settled(step + "_typed");
        EXPECT_GT(InkAgainst(*typedShot, before, d).count, 100) << "the canvas did not follow";
        undo();
        EXPECT_TRUE(panel.WaitShows(was, step + "_undone", seen)) << "Undo did not give the colour before back";
        EXPECT_TRUE(showsAgain(before, step + "_undone")) << "Undo did not give the canvas before back";
        redo();
        EXPECT_TRUE(panel.WaitShows(now, step + "_redone", seen)) << "Redo did not bring the typed colour";
        EXPECT_TRUE(showsAgain(*typedShot, step + "_redone")) << "Redo did not bring the canvas after";
        return typedShot;
    };
    auto zoomTyped = [&](const char* typed, int from, DrawingSurface& before, const std::string& step) {
        SCOPED_TRACE(step);
        // The zoom box: the slider's thumb (50 units) above the canvas, 162 units down, at its value.
        const double left = d.canvasX - 40, track = d.side + 80 - 50;
        Click(s.Px(left + track * from / 100 + 25), s.Px(162));
        Keys("ctrl+a");
        Type(typed);
        Keys("Return");
        std::shared_ptr<DrawingSurface> seen;
        EXPECT_TRUE(WaitFor([&] { return (seen = s.Shot(step + "_typed")) && InkAgainst(*seen, before, d).count > 100; }, 30))
            << typed << " typed into the zoom box changed nothing";
        auto typedShot = s.Settled(step + "_typed");
        undo();
        EXPECT_TRUE(showsAgain(before, step + "_undone")) << "Undo did not give the zoom before back";
        redo();
        EXPECT_TRUE(showsAgain(*typedShot, step + "_redone")) << "Redo did not bring the typed zoom";
        return typedShot;
    };
    auto pinkShot = redTyped("300", blue, pink, *blueShot, "typed_red");
    ASSERT_TRUE(pinkShot);
    auto zoomed = zoomTyped("50", 100, *pinkShot, "typed_zoom");
    ASSERT_TRUE(zoomed);

    // Saved (the dialog of 320 x 200: the name box at 205, 62, Save at 90, 130) and loaded (320 x 330: the
    // list's rows of 60 units at 10, 10, Load at 20, 250) by the layer list's items 6 and 7.
    const std::string name = "0 Typed " + std::to_string(::getpid());
    auto layerItem = [&](int i) { Click(s.Px(231 + 25 * i + (i > 4 ? 15 : 0)), s.Px(87 + 16)); };
    layerItem(6);
    Session::Body b = s.WaitBody(320, 200);
    ASSERT_TRUE(b.Found()) << "no save dialog";
    s.ClickIn(b, 205, 62);
    Keys("ctrl+a");
    Type(name);
    s.ClickIn(b, 90 + 35, 130 + 15);
    ASSERT_TRUE(s.WaitGone(320, 200)) << "the save dialog stays";
    ASSERT_TRUE(WaitFor([&] { return s.Count("Select count(*) From Layer Where Name = '" + name + "'") == 1; }, 30))
        << "the template is not stored";
    const int row = int(s.Count("Select count(*) From Layer Where Name < '" + name + "'"));
    layerItem(7);
    b = s.WaitBody(320, 330);
    ASSERT_TRUE(b.Found()) << "no load dialog";
    s.ClickIn(b, 10 + 150, 10 + 2 + 60 * row + 30);
    s.Settled("typed_load_list");
    s.ClickIn(b, 20 + 40, 250 + 15);
    ASSERT_TRUE(s.WaitGone(320, 330)) << "the load dialog stays";
    Focus(MainWindow()); // the keys go to the main window again
    EXPECT_TRUE(showsAgain(*zoomed, "typed_loaded")) << "the loaded template looks different";
    auto loaded = s.Settled("typed_loaded");
    EXPECT_TRUE(panel.WaitShows(pink, "typed_loaded", shot)) << "the loaded layer has another colour";

    auto dimShot = redTyped("40", pink, dim, *loaded, "typed_red_loaded");
    ASSERT_TRUE(dimShot);
    zoomTyped("100", 50, *dimShot, "typed_zoom_loaded");
    EXPECT_EQ(Trimmed(Output("xdotool search --onlyvisible --name '^Error$' 2>/dev/null")), "")
        << "an error box: " << s.program.Errors();
}

// "Text" adds a text layer and opens its editor (280 x 205): a word typed into the text box, a font
// chosen from the list (its rows drawn in their own fonts), Ok. The canvas shows the word; the font is
// stored as the next text layer's default.
void EditAText(Session& s, std::shared_ptr<DrawingSurface>& withoutText) {
    SCOPED_TRACE("the text editor");
    withoutText = s.Settled("text_before");
    ASSERT_TRUE(withoutText);
    s.ClickCommand(0);
    const Session::Body b = s.WaitBody(280, 205);
    ASSERT_TRUE(b.Found()) << "no text editor";
    s.Shot("text_editor");
    // The text box (70, 12, 190 x 24): a click selects its text, the typing replaces it.
    s.ClickIn(b, 70 + 95, 12 + 12);
    Type("Pell");
    // The font list (70, 50, 190 x 24) opens below the field.
    s.ClickIn(b, 70 + 95, 50 + 12);
    std::shared_ptr<DrawingSurface> list;
    // The open list: light rows of text below the field.
    auto rowsInk = [&](DrawingSurface& shot) {
        int n = 0;
        for (int y = b.y + s.Px(50 + 26); y < b.y + s.Px(50 + 26 + 100) && y < shot.Height(); ++y)
            for (int x = b.x + s.Px(72); x < b.x + s.Px(70 + 180); ++x) {
                const Rgb c = PixelAt(shot, x, y);
                n += c.r + c.g + c.b > 3 * 150;
            }
        return n;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            list = s.Shot("text_fonts");
            return list && rowsInk(*list) > 300;
        },
        30))
        << "the font list shows no fonts";
    // The third row of 17 units.
    s.ClickIn(b, 70 + 95, 50 + 24 + 2 + 17 * 2 + 8);
    s.Settled("text_font_chosen");
    s.Shot("text_editor_filled");
    s.ClickIn(b, 90 + 30, 160 + 15);
    ASSERT_TRUE(s.WaitGone(280, 205)) << "the editor stays open";
    const DesignPlaces d = s.Design();
    std::shared_ptr<DrawingSurface> shot;
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("text_added");
            return shot && InkAgainst(*shot, *withoutText, d).count > 100;
        },
        60))
        << "no text on the canvas";
    std::string font;
    EXPECT_TRUE(WaitFor(
        [&] {
            font = JsonText(s.StoredSettings(), "TextFontName");
            return !font.empty();
        },
        30))
        << "no font stored";
    EXPECT_NE(font, "Arial") << "the chosen font did not reach the layer";
    EXPECT_NE(Output("fc-list : family").find(font), std::string::npos) << font << " is no font of the system";
}


// The opacity panel of the side column (below the position picker): the wheel over its box turns the
// current layer's opacity down, and the text fades on the canvas; turned up again, it is opaque again.
void SetTheOpacityInThePanel(Session& s, DrawingSurface& withoutText) {
    SCOPED_TRACE("the opacity panel");
    const DesignPlaces d = s.Design();
    auto full = s.Settled("opacity_before");
    ASSERT_TRUE(full);
    // Pixels of the icon area much darker than without the text: the text at full strength.
    auto solid = [&](DrawingSurface& now) {
        int n = 0;
        for (int y = d.Px(d.canvasY); y < d.Px(d.canvasY + d.side); y += 2)
            for (int x = d.Px(d.canvasX); x < d.Px(d.canvasX + d.side); x += 2) {
                const Rgb a = PixelAt(now, x, y), b = PixelAt(withoutText, x, y);
                n += (b.r + b.g + b.b) - (a.r + a.g + a.b) > 400;
            }
        return n;
    };
    const int inkFull = solid(*full);
    ASSERT_GT(inkFull, 100) << "no text to fade";
    // The panel: 10 units into the right column's container, 5 below the picker's container (10 down,
    // 110 units high); its box at 100, 30, 70 x 22 inside it.
    const double panelX = s.W / s.z - 225 + 10, panelY = 48 + 10 + 110 + 5;
    const std::string box = At(s.Px(panelX + 100 + 27), s.Px(panelY + 30 + 11));
    Output("xdotool mousemove " + box + " click --repeat 20 --delay 40 5");
    std::shared_ptr<DrawingSurface> faded;
    int inkFaded = inkFull;
    EXPECT_TRUE(WaitFor(
        [&] {
            faded = s.Shot("opacity_down");
            inkFaded = faded ? solid(*faded) : inkFull;
            return inkFaded < inkFull / 4;
        },
        30))
        << "the text did not fade: " << inkFaded << " of " << inkFull;
    Output("xdotool mousemove " + box + " click --repeat 40 --delay 40 4");
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("opacity_up");
            return shot && InkAgainst(*shot, *full, d).count < inkFull / 10;
        },
        30))
        << "the text is not opaque again";
}

// "Rotation" opens the dial (225 x 280): nine wheel steps turn the text 45 degrees live; Cancel turns it
// back; nine steps again and Ok keep it turned.
void RotateTheText(Session& s) {
    SCOPED_TRACE("the rotation editor");
    const DesignPlaces d = s.Design();
    auto upright = s.Settled("rotation_before");
    ASSERT_TRUE(upright);
    auto turn = [&](const Session::Body& b) {
        Output("xdotool mousemove " + At(b.x + s.Px(110), b.y + s.Px(60)) + " click --repeat 9 --delay 60 5");
    };
    s.ClickCommand(7);
    Session::Body b = s.WaitBody(225, 280);
    ASSERT_TRUE(b.Found()) << "no rotation editor";
    turn(b);
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("rotation_dial");
            return shot && InkAgainst(*shot, *upright, d).count > 100;
        },
        30))
        << "the text did not turn while the dial moved";
    s.ClickIn(b, 115 + 30, 230 + 15); // Cancel
    ASSERT_TRUE(s.WaitGone(225, 280));
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("rotation_cancelled");
            return shot && InkAgainst(*shot, *upright, d).count == 0;
        },
        30))
        << "Cancel did not bring the opening angle back";
    s.ClickCommand(7);
    b = s.WaitBody(225, 280);
    ASSERT_TRUE(b.Found()) << "no rotation editor the second time";
    turn(b);
    s.Settled("rotation_turned");
    s.ClickIn(b, 45 + 30, 230 + 15); // Ok
    ASSERT_TRUE(s.WaitGone(225, 280));
    auto turned = s.Settled("rotation_kept");
    ASSERT_TRUE(turned);
    EXPECT_GT(InkAgainst(*turned, *upright, d).count, 100) << "Ok lost the angle";
}

// "FillOptions" opens the popup (160 x 50) below its item; its list (160 x 200 units, rows of 17 under
// the field) offers Multiply in its tenth row. The field shows the pick; Escape closes the popup; opened
// again, the popup shows the layer's operator: Multiply.
void PickAFillOption(Session& s) {
    SCOPED_TRACE("the fill options");
    auto field = [&](DrawingSurface& shot, const Session::Body& b) {
        std::vector<int> look;
        for (int y = b.y + s.Px(24); y < b.y + s.Px(40); ++y)
            for (int x = b.x + s.Px(4); x < b.x + s.Px(130); ++x) look.push_back(PixelAt(shot, x, y).g);
        return look;
    };
    s.ClickCommand(5);
    Session::Body b = s.WaitBody(160, 50);
    ASSERT_TRUE(b.Found()) << "no fill-option popup";
    auto normal = s.Shot("fill_popup");
    ASSERT_TRUE(normal);
    const std::vector<int> normalField = field(*normal, b);
    s.ClickIn(b, 80, 20 + 12);
    ASSERT_TRUE(WaitFor([&] { return !EditorWindow(s.Px(160), s.Px(200)).empty(); }, 30)) << "the list did not open";
    s.Shot("fill_list");
    s.ClickIn(b, 80, 20 + 24 + 2 + 17 * 9 + 8);
    EXPECT_TRUE(WaitFor([&] { return EditorWindow(s.Px(160), s.Px(200)).empty(); }, 30)) << "the list stays open";
    std::vector<int> picked;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("fill_multiply");
            return shot && (picked = field(*shot, b)) != normalField;
        },
        30))
        << "the field still shows the first operator";
    Focus(b.id);
    Keys("Escape");
    EXPECT_TRUE(s.WaitGone(160, 50)) << "Escape left the popup open";
    s.ClickCommand(5);
    b = s.WaitBody(160, 50);
    ASSERT_TRUE(b.Found()) << "no fill-option popup the second time";
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("fill_again");
            return shot && field(*shot, b) == picked;
        },
        30))
        << "the layer did not keep Multiply";
    Focus(b.id);
    Keys("Escape");
    EXPECT_TRUE(s.WaitGone(160, 50));
}

// The base icon's row, then "Shapes": a shape layer below it and the shape picker (220 x 240); the
// second shape of the list replaces the first live, Ok keeps it.
void SwapAShape(Session& s) {
    SCOPED_TRACE("the shape picker");
    const DesignPlaces d = s.Design();
    s.ClickLayerRow(1);
    auto before = s.Settled("shape_before");
    ASSERT_TRUE(before);
    s.ClickCommand(1);
    Session::Body b = s.WaitBody(220, 240);
    ASSERT_TRUE(b.Found()) << "no shape picker";
    auto first = s.Settled("shape_first");
    ASSERT_TRUE(first);
    EXPECT_GT(InkAgainst(*first, *before, d).count, 100) << "the new shape layer is not on the canvas";
    // The list (15, 10, 190 x 165), rows of 40 units: the second row.
    s.ClickIn(b, 15 + 95, 10 + 40 + 20);
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("shape_second");
            return shot && InkAgainst(*shot, *first, d).count > 20;
        },
        30))
        << "the picked shape did not replace the first";
    s.ClickIn(b, 45 + 30, 190 + 15);
    EXPECT_TRUE(s.WaitGone(220, 240)) << "the picker stays open";
}

// The colour popup (220 x 280) of the clip editor's colour button: a theme swatch, the Color tab with
// its sliders, "1A2B3C" typed into the hex box, the pipette pressed and dragged onto the accent
// underline of the design tab; every pick shows on the colour button; Cancel restores the colour the
// button had before. Returns with the clip editor still open.
void ChooseColoursInThePopup(Session& s, const Session::Body& clip) {
    SCOPED_TRACE("the colour popup");
    const int buttonX = clip.x + s.Px(230 + 12), buttonY = clip.y + s.Px(90 + 12);
    auto button = [&](DrawingSurface& shot) { return PixelAt(shot, buttonX, buttonY); };
    auto start = s.Settled("colour_before");
    ASSERT_TRUE(start);
    const Rgb startColour = button(*start);
    Click(buttonX, buttonY);
    const Session::Body p = s.WaitBody(220, 280);
    ASSERT_TRUE(p.Found()) << "no colour popup";
    s.Settled("colour_popup");
    // The theme chooser at 10, 30; its grid 5, 30 inside it, 13-unit swatches 16 apart from 3 down:
    // the second swatch of the first row.
    Rgb swatch{};
    std::shared_ptr<DrawingSurface> shot;
    shot = s.Shot("colour_popup");
    ASSERT_TRUE(shot);
    swatch = PixelAt(*shot, p.x + s.Px(15 + 16 + 6), p.y + s.Px(60 + 3 + 6));
    s.ClickIn(p, 15 + 16 + 6, 60 + 3 + 6);
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("colour_swatch");
            return shot && ColourDistance(button(*shot), swatch) <= 3;
        },
        30))
        << "the swatch's colour is not on the button";
    // The Color tab, right of the Theme tab in the 140-unit strip; the hex box at the panel's top right.
    s.ClickIn(p, 10 + 115, 15);
    s.Settled("colour_tab");
    s.ClickIn(p, 10 + 200 - 32, 30 + 11);
    Keys("ctrl+a");
    Type("1A2B3C");
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("colour_hex");
            return shot && ColourDistance(button(*shot), Rgb{26, 43, 60}) == 0;
        },
        30))
        << "1A2B3C did not become 26, 43, 60";
    // The pipette at 160, 4: pressed, dragged over the screen, released on the design tab's underline.
    shot = s.Shot("colour_hex");
    ASSERT_TRUE(shot);
    const Underline u = FindUnderline(*shot, 60, 130);
    ASSERT_GT(u.y, 0);
    const Rgb accent = PixelAt(*shot, (u.x0 + u.x1) / 2, u.y);
    Output("xdotool mousemove " + At(p.x + s.Px(170), p.y + s.Px(14)) + " mousedown 1");
    for (int step = 1; step <= 6; ++step)
        Output("xdotool mousemove " + At(p.x + ((u.x0 + u.x1) / 2 - p.x) * step / 6, p.y + (u.y - p.y) * step / 6));
    Output("xdotool mousemove " + At((u.x0 + u.x1) / 2, u.y) + " mouseup 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("colour_pipette");
            return shot && ColourDistance(button(*shot), accent) <= 3;
        },
        30))
        << "the pipette's pixel is not on the button";
    // Cancel: 70 units right of Ok (at a third of the width less 30), 40 units from the bottom.
    s.ClickIn(p, 220 / 3.0 - 30 + 70 + 30, 280 - 40 + 15);
    EXPECT_TRUE(s.WaitGone(220, 280)) << "the popup stays open";
    // The pointer over the button and off it again, so that it is painted without its hover face.
    Output("xdotool mousemove " + At(buttonX, buttonY));
    Output("xdotool mousemove " + At(clip.x + s.Px(20), clip.y + s.Px(190)));
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("colour_cancelled");
            return shot && ColourDistance(button(*shot), startColour) <= 3;
        },
        30))
        << "Cancel did not restore the starting colour";
}

// "ClipWithForm" on the shape layer: the on-canvas frame and the clip editor (290 x 210); an X position
// of 300 typed becomes 256 and the frame moves, 150 brings it back; the colour popup; Ok. The item
// again shows the frame, which the arrow keys move.
void ClipTheShape(Session& s) {
    SCOPED_TRACE("the clip form and its frame");
    const DesignPlaces d = s.Design();
    auto before = s.Settled("clip_before");
    ASSERT_TRUE(before);
    s.ClickCommand(3);
    const Session::Body b = s.WaitBody(290, 210);
    ASSERT_TRUE(b.Found()) << "no clip editor";
    auto framed = s.Settled("clip_editor");
    ASSERT_TRUE(framed);
    EXPECT_GT(CanvasInk(*framed, *before, d), 50) << "no frame or clip on the canvas";
    // The X position's box at 90, 50 (its text box 34 units wide).
    s.ClickIn(b, 90 + 17, 50 + 11);
    Retype("300");
    std::shared_ptr<DrawingSurface> grown;
    EXPECT_TRUE(CanvasChanges(s, "clip_size", *framed, 50, &grown))
        << "the frame did not follow the position";
    ASSERT_TRUE(grown);
    // At 256 the frame lies beside the icon area, where it is not drawn: back over the area.
    Retype("150");
    EXPECT_TRUE(CanvasChanges(s, "clip_back", *grown, 50))
        << "the frame did not come back over the icon area";
    ChooseColoursInThePopup(s, b);
    s.ClickIn(b, 50 + 30, 165 + 15); // Ok
    ASSERT_TRUE(s.WaitGone(290, 210)) << "the clip editor stays open";
    auto clipped = s.Settled("clip_done");
    ASSERT_TRUE(clipped);
    // The frame again, and five steps to the right by the arrow key.
    s.ClickCommand(3);
    auto frameAgain = s.Settled("clip_frame");
    ASSERT_TRUE(frameAgain);
    EXPECT_GT(CanvasInk(*frameAgain, *clipped, d), 50) << "the item did not show the frame";
    Focus(MainWindow());
    Keys("Left Left Left Left Left Left Left Left Left Left");
    EXPECT_TRUE(CanvasChanges(s, "clip_frame_moved", *frameAgain, 20))
        << "the arrow keys did not move the frame";
    s.ClickCommand(3);
}

// "ClipWithIcon" on the shape layer behind the base icon: the editor (275 x 240) lists the base icon as
// the one candidate; picking it cuts the icon's grown outline out of the shape; Ok keeps the cut.
void ClipWithTheIcon(Session& s) {
    SCOPED_TRACE("clip with icon");
    const DesignPlaces d = s.Design();
    s.ClickCommand(4);
    const Session::Body b = s.WaitBody(275, 240);
    ASSERT_TRUE(b.Found()) << "no clip-with-icon editor";
    auto before = s.Settled("clipicon_editor");
    ASSERT_TRUE(before);
    // The candidate list at 90, 50, rows of 40 units: the first row.
    s.ClickIn(b, 90 + 85, 50 + 20);
    std::shared_ptr<DrawingSurface> cut;
    EXPECT_TRUE(WaitFor(
        [&] {
            cut = s.Shot("clipicon_picked");
            return cut && InkAgainst(*cut, *before, d).count > 100;
        },
        30))
        << "picking the base icon cut nothing";
    s.ClickIn(b, 35 + 30, 200 + 15);
    EXPECT_TRUE(s.WaitGone(275, 240)) << "the editor stays open";
    auto kept = s.Settled("clipicon_done");
    ASSERT_TRUE(kept);
    EXPECT_GT(InkAgainst(*kept, *before, d).count, 100) << "Ok lost the cut";
}


// The theme chooser of the side column (below the opacity and colour-filter panels): its new-theme
// button opens the theme editor (345 x 470). The generated palette is saved under a name of its own:
// the theme and its five colours are in the database. The custom palette takes the colours of the
// design's images and is saved under another name.
void MakeColourThemes(Session& s) {
    SCOPED_TRACE("the theme editor");
    const std::string generated = "E2E Generated " + std::to_string(::getpid());
    const std::string custom = "E2E Custom " + std::to_string(::getpid());
    // The column's container starts 225 units from the right edge, 48 down; inside it the picker's
    // container (10 down, its inner width less 110 high), then 5 apart the opacity panel (60), the
    // colour-filter panel (145) and the theme chooser, whose button lies at 150, 8, 16 x 16.
    const double columnX = s.W / s.z - 225, inner = 225 - 5 - 2;
    const double chooserY = 48 + 10 + (inner - 110) + 5 + 60 + 5 + 145 + 5;
    s.Settled("themes_before");
    Click(s.Px(columnX + 10 + 158), s.Px(chooserY + 16));
    const Session::Body e = s.WaitBody(345, 470);
    ASSERT_TRUE(e.Found()) << "no theme editor";
    // Centred on the main window at the zoom, as every dialog.
    const Offset off = DialogOffCentre(WindowGeometry(e.id), 470, s.z, s.W, s.H);
    EXPECT_NEAR(off.x, 0, 2);
    EXPECT_NEAR(off.y, 0, 2);
    s.Settled("themes_generated");
    auto save = [&](const std::string& name) {
        s.ClickIn(e, 70 + 130, 390 + 12);
        Keys("ctrl+a");
        Type(name);
        s.ClickIn(e, 345 / 2.0 - 90 + 40, 430 + 15);
    };
    const std::string themeRows = "Select count(*) From ColorPalette Join ColorThemes On ColorThemes.ID = "
                                  "ColorPalette.ColorThemes_ID Where ColorThemes.Name = ";
    save(generated);
    EXPECT_TRUE(WaitFor([&] { return s.Count(themeRows + "'" + generated + "'") == 5; }, 30))
        << "the generated theme has " << s.Count(themeRows + "'" + generated + "'") << " colours";
    s.Shot("themes_generated_saved");
    // The custom palette's tab, right of the generated palette's (about 100 units wide); its
    // image-colours button at 260, 14 of the page (10, 30).
    s.ClickIn(e, 120, 15);
    s.Settled("themes_custom");
    s.ClickIn(e, 10 + 260 + 8, 30 + 14 + 8);
    s.Settled("themes_custom_images");
    save(custom);
    EXPECT_TRUE(WaitFor([&] { return s.Count(themeRows + "'" + custom + "'") > 0; }, 30))
        << "the custom theme has no colours";
    s.Shot("themes_custom_saved");
    s.ClickIn(e, 345 / 2.0 - 90 + 80 + 20 + 40, 430 + 15); // Close
    EXPECT_TRUE(s.WaitGone(345, 470)) << "the theme editor stays open";
}

// The settings tab's canvas button (180, 200, 30 x 30 of its panel) opens the canvas colour dialog
// (220 x 260) right of it: a swatch is stored as the canvas colour, Default stores -1 and gives the
// chess board back; Ok. The design tab's canvas then looks as at the start.
void ChooseTheCanvasColour(Session& s, DrawingSurface& startScreen) {
    SCOPED_TRACE("the canvas colour dialog");
    const Underline design = s.designTab;
    Underline exportTab, settings;
    Click(design.x1 + 12, design.y - 12);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("settings_export");
            exportTab = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return exportTab.x0 > design.x1 - 3;
        },
        60));
    Click(exportTab.x1 + 12, design.y - 12);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("settings");
            settings = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return settings.x0 > exportTab.x1 - 3;
        },
        60));
    auto panel = [&](double u, double v) { return std::make_pair(s.Px(u), s.Px(48 + 32) - 1 + s.Px(v)); };
    const auto [bx, by] = panel(180 + 15, 200 + 15);
    Click(bx, by);
    const Session::Body c = s.WaitBody(220, 260);
    ASSERT_TRUE(c.Found()) << "no canvas colour dialog";
    auto shot = s.Settled("canvas_dialog");
    ASSERT_TRUE(shot);
    // The third swatch of theme 1's first row: the chooser at 10, 45, its grid 5, 30 inside it.
    const Rgb swatch = PixelAt(*shot, c.x + s.Px(15 + 32 + 6), c.y + s.Px(75 + 3 + 6));
    s.ClickIn(c, 15 + 32 + 6, 75 + 3 + 6);
    const int32_t number = swatch.r + 256 * swatch.g + 65536 * swatch.b;
    EXPECT_TRUE(WaitFor(
        [&] {
            return s.StoredSettings().find("\"CanvasColor\":" + std::to_string(number)) != std::string::npos;
        },
        30))
        << "the swatch " << number << " is not the stored canvas colour: " << s.StoredSettings();
    shot = s.Shot("canvas_swatch");
    EXPECT_LE(ColourDistance(PixelAt(*shot, bx, by), swatch), 3) << "the button does not show the colour";
    s.ClickIn(c, 90 + 10, 10 + 10); // Default
    EXPECT_TRUE(WaitFor(
        [&] { return s.StoredSettings().find("\"CanvasColor\":-1") != std::string::npos; }, 30))
        << s.StoredSettings();
    s.Shot("canvas_default");
    s.ClickIn(c, 45 + 30, 215 + 15);
    ASSERT_TRUE(s.WaitGone(220, 260)) << "the dialog stays open";
    Click((design.x0 + design.x1) / 2, design.y - 12);
    // The icon area's corner and the margin beside it as at the start: the chess board.
    const DesignPlaces d = s.Design();
    EXPECT_TRUE(WaitFor(
        [&] {
            auto now = s.Shot("canvas_design");
            if (!now) return false;
            for (auto [x, y] : {std::pair{d.canvasX + 1, d.canvasY + 1}, std::pair{d.canvasX + 12, d.canvasY + 3},
                                std::pair{d.canvasX - 20, d.canvasY + 20}})
                if (ColourDistance(PixelAt(*now, s.Px(x), s.Px(y)), PixelAt(startScreen, s.Px(x), s.Px(y))) > 0)
                    return false;
            return true;
        },
        30))
        << "the canvas does not show the default look";
}

// The design elements: "Design Elements" lies open on top of the tree (80 units down, 13 in), its first
// theme (Backgrounds) in the second row of 18 units; the element list below the tree (its bar at 395
// units, its first row of 60 units at 431). The first element (Background_Circle) added twice by double
// clicks, then deleted from the library by the bar's trash item (the fifth, 25 units apart from 31 in)
// and its question's Yes: one of its two layers stays. Selected and given a colour of the theme
// chooser, it shows in that colour, and no error box comes.
void DeleteAnElementOfTheDesign(Session& s) {
    SCOPED_TRACE("a design element deleted from the library");
    const DesignPlaces d = s.Design();
    const std::string circles = "Select count(*) From Images Where Name = 'Background_Circle'";
    ASSERT_EQ(s.Count(circles), 1);
    auto before = s.Settled("element_before");
    ASSERT_TRUE(before);
    Click(s.Px(13 + 60), s.Px(80 + 7 + 18 + 9));
    // The first row of the element list changes from the empty list's face.
    auto elementRow = [&](DrawingSurface& now) {
        int n = 0;
        for (int y = s.Px(431 + 5); y < s.Px(431 + 55); ++y)
            for (int x = s.Px(13 + 2); x < s.Px(13 + 180); ++x)
                n += ColourDistance(PixelAt(now, x, y), PixelAt(*before, x, y)) > 0;
        return n;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("element_theme");
            return shot && elementRow(*shot) > 200;
        },
        60))
        << "the theme listed no element";
    // The layer list's second row: it shows a layer once the element is in the design twice.
    auto secondRow = [&](DrawingSurface& now, DrawingSurface& then) {
        int n = 0;
        for (int y = s.Px(80 + 7 + 36 + 70 + 4); y < s.Px(80 + 7 + 36 + 140 - 4); y += 2)
            for (int x = s.Px(210 + 3 + 4); x < s.Px(210 + 240 - 10); x += 2)
                n += ColourDistance(PixelAt(now, x, y), PixelAt(then, x, y)) > 30;
        return n;
    };
    auto once = s.Settled("element_theme");
    ASSERT_TRUE(once);
    for (int i = 0; i < 2; ++i) {
        const auto clicked = std::chrono::steady_clock::now();
        ClickAt(s.Px(13 + 100), s.Px(431 + 30), 2);
        PastDoubleClickTime(clicked);
    }
    std::shared_ptr<DrawingSurface> twice;
    EXPECT_TRUE(WaitFor(
        [&] {
            twice = s.Settled("element_twice");
            return twice && secondRow(*twice, *once) > 100 && InkAgainst(*twice, *once, d).count > 100;
        },
        60))
        << "the element is not in the design twice";
    Click(s.Px(13 + 18 + 25 * 4), s.Px(395 + 15));
    const Session::Body question = s.WaitBody(300, 140);
    ASSERT_TRUE(question.Found()) << "no question before the delete";
    s.Shot("element_question");
    s.ClickIn(question, 150 - 25, 65); // Yes
    EXPECT_TRUE(s.WaitGone(300, 140));
    EXPECT_TRUE(WaitFor([&] { return s.Count(circles) == 0; }, 30)) << "the element is still in the library";
    s.ClickLayerRow(0);
    auto selected = s.Settled("element_left");
    ASSERT_TRUE(selected);
    // The theme chooser below the picker's container, the opacity panel and the colour-filter panel: its
    // palette's second swatch.
    const double columnX = s.W / s.z - 225, inner = 225 - 5 - 2;
    const double chooserY = 48 + 10 + (inner - 110) + 5 + 60 + 5 + 145 + 5;
    Click(s.Px(columnX + 10 + 5 + 86), s.Px(chooserY + 1 + 30 + 12));
    EXPECT_TRUE(CanvasChanges(s, "element_coloured", *selected, 200, nullptr, false))
        << "the layer did not take the colour";
    s.Settled("element_coloured");
    EXPECT_EQ(Trimmed(Output("xdotool search --onlyvisible --name '^Error$' 2>/dev/null")), "")
        << "an error box: " << s.program.Errors();
}

// The close button (70 units into the 100-unit group at the right edge) asks whether to save the
// changed design; No ends the program, the fill-option popup used before included.
void CloseTheProgram(Session& s) {
    SCOPED_TRACE("closing");
    Click(s.Px(s.W / s.z - 100 + 80), s.Px(20));
    const Session::Body question = s.WaitBody(300, 140);
    ASSERT_TRUE(question.Found()) << "no SaveDesign question";
    s.Shot("close_question");
    s.ClickIn(question, 150 + 25, 65); // No
    const int code = s.program.WaitExit(60);
    // A window of the program left behind is named.
    const std::string pid = std::to_string(s.program.pid);
    const std::string left = Output("xdotool search --pid " + pid + " --name ToolWindow");
    EXPECT_EQ(code, 0) << (code == -1 ? "the program did not end: " : "") << s.program.Errors() << left;
}

} // namespace

TEST(EditorsOnX11, TheLayerEditorsAndColourToolsInTheProgram) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string dbPassword = Secret("DatabasePassword");
    CopiedFolder folder;
    folder.CopyShippedData();
    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_editors_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    Session s(program, folder);
    s.W = shot->Width(), s.H = shot->Height();
    s.z = s.H >= 900 ? 1.25 : 1.0;
    s.designTab = design;
    s.dbPassword = dbPassword;
    const std::shared_ptr<DrawingSurface> start = s.Settled("start");
    ASSERT_TRUE(start);

    TakeABaseIcon(s);
    ASSERT_FALSE(HasFatalFailure());
    TypedValuesAreUndoSteps(s);
    ASSERT_FALSE(HasFatalFailure());
    std::shared_ptr<DrawingSurface> withoutText;
    EditAText(s, withoutText);
    ASSERT_FALSE(HasFatalFailure());
    SetTheOpacityInThePanel(s, *withoutText);
    RotateTheText(s);
    PickAFillOption(s);
    SwapAShape(s);
    ClipTheShape(s);
    ClipWithTheIcon(s);
    MakeColourThemes(s);
    ChooseTheCanvasColour(s, *start);
    DeleteAnElementOfTheDesign(s);
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    CloseTheProgram(s);
}

// The colour-filter panel of the design tab and its dialogs in the real program, driven by real clicks,
// drags, keys and the wheel through the X server: the seven filter modes on a base icon with an overlay
// beside it, for the current layer and for all layers; the colour replacement with its live preview,
// Cancel and a colour theme saved from it; the gradient editor with its stop bar, direction, Cancel and
// Ok; gradient presets saved with their thumbnail, loaded and deleted; a colour preset saved and
// deleted; a theme colour kept through Cancel of both dialogs.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

using namespace pv;
using namespace pv::e2e;

namespace {


// A program of its own on the shipped data, its screen and the design tab's places.
struct Session {
    CopiedFolder folder;
    std::unique_ptr<Program> program;
    SqliteConnection cnn;
    int W = 0, H = 0;
    double z = 1;
    std::unique_ptr<DesignPlaces> d;
    Underline design;
    mutable Geometry covered; // the open editor or replacement, which lies over the canvas

    int Px(double units) const { return int(units * z); }
    // The colour-filter panel's top-left corner in units of the screen: the right column starts 225 units
    // from the window's right edge and 48 down; in it the panel lies 10 units in, below the position
    // picker's box (10 down, 110 high) and the opacity panel (60 high), 5 units apart.
    double PanelX() const { return W / z - 225 + 10; }
    double PanelY() const { return 48 + 10 + 110 + 5 + 60 + 5; }
    void ClickPanel(double x, double y) const { ClickAt(Px(PanelX() + x), Px(PanelY() + y)); }

    std::shared_ptr<DrawingSurface> Shot(const std::string& name) const {
        return Screenshot("FiltersE2ETest_" + name + ".png");
    }
    // Pixels of the icon area that differ between two screens, apart from those under a window.
    int CanvasDiff(DrawingSurface& a, DrawingSurface& b) const {
        const Geometry& over = covered;
        int n = 0;
        for (int y = Px(d->canvasY); y < Px(d->canvasY + d->side); y += 2)
            for (int x = Px(d->canvasX); x < Px(d->canvasX + d->side); x += 2) {
                if (x >= over.x && x < over.x + over.w && y >= over.y && y < over.y + over.h) continue;
                const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                n += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return n;
    }
    // The picture of a row of the layer list (rows of 70 units under a 36-unit header, 80 units down).
    std::vector<uint32_t> LayerRow(DrawingSurface& s, int row) const {
        std::vector<uint32_t> pixels;
        for (int y = Px(80 + 7 + 36 + 70 * row + 4); y < Px(80 + 7 + 36 + 70 * (row + 1) - 4); y += 2)
            for (int x = Px(210 + 3 + 4); x < Px(210 + 240 - 10); x += 2) {
                const Rgb c = PixelAt(s, x, y);
                pixels.push_back(uint32_t(c.r << 16 | c.g << 8 | c.b));
            }
        return pixels;
    }
    // Waits until the icon area differs from `before` in more than `least` pixels (and, when given, the
    // extra condition holds); the last screen in `now`.
    bool WaitCanvasChange(DrawingSurface& before, const std::string& name, std::shared_ptr<DrawingSurface>& now,
                          int least = 50, std::function<bool(DrawingSurface&)> also = nullptr) const {
        return WaitFor(
            [&] {
                now = Shot(name);
                return now && CanvasDiff(*now, before) > least && (!also || also(*now));
            },
            60);
    }
    // Waits until the screen has settled (two screens in a row show the same icon area and panel).
    std::shared_ptr<DrawingSurface> Settled(const std::string& name) const {
        std::shared_ptr<DrawingSurface> last, now;
        WaitFor(
            [&] {
                now = Shot(name);
                const bool same = now && last && CanvasDiff(*now, *last) == 0 && LayerRow(*now, 0) == LayerRow(*last, 0);
                last = now;
                return same;
            },
            60);
        return now;
    }
    // A visible window of the program with a body of w x h units; its geometry.
    bool Dialog(double w, double h, Geometry& g, int seconds = 60) const {
        std::string id;
        return WaitFor(
            [&] {
                id = EditorWindow(Px(w), Px(h));
                if (id.empty()) return false;
                g = WindowGeometry(id);
                if (g.w > 0 && (w == 250 || w == 360)) covered = g;
                return g.w > 0;
            },
            seconds);
    }
    bool Closed(double w, double h) const {
        if (w == 250 || w == 360) covered = {};
        return WaitFor([&] { return EditorWindow(Px(w), Px(h)).empty(); }, 60);
    }
    // A point of a dialog's body (units from its top-left corner; the caption bar lies above the body).
    int BodyX(const Geometry& g, double u) const { return g.x + Px(u); }
    int BodyY(const Geometry& g, double h, double v) const { return g.y + g.h - Px(h) + Px(v); }
    void ClickBody(const Geometry& g, double h, double u, double v) const { ClickAt(BodyX(g, u), BodyY(g, h, v)); }
    // The dialog centred on the main window as the program places every dialog.
    void ExpectCentred(const Geometry& g, double h) const {
        const Offset off = DialogOffCentre(g, h, z, W, H);
        EXPECT_NEAR(off.x, 0, 2) << "dialog at " << g.x << "," << g.y << " " << g.w << "x" << g.h;
        EXPECT_NEAR(off.y, 0, 2) << "dialog at " << g.x << "," << g.y << " " << g.w << "x" << g.h;
    }
    void CropShot(const Geometry& g, const std::string& name) const {
        Output("import -window root -crop " + std::to_string(g.w) + "x" + std::to_string(g.h) + "+" +
               std::to_string(g.x) + "+" + std::to_string(g.y) + " '" + std::string(PV_BUILD_DIR) +
               "/FiltersE2ETest_" + name + ".png'");
    }
    // The save-under-a-name dialog (320 x 200, centred on the main window): the name typed, the dialog
    // left until it shows it, Ok. False, with the failure added, when the dialog does not open or stays.
    bool SaveUnderName(const std::string& shot, const std::string& name) const {
        Geometry save;
        if (!Dialog(320, 200, save)) {
            ADD_FAILURE() << "no save dialog";
            return false;
        }
        ExpectCentred(save, 200);
        Xdo("mousemove " + At(BodyX(save, 100 + 100), BodyY(save, 200, 50 + 12)) + " click 1 type --delay 40 '" + name + "'");
        auto dialogBytes = [&] {
            CropShot(save, shot);
            std::ifstream in(std::string(PV_BUILD_DIR) + "/FiltersE2ETest_" + shot + ".png", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_TRUE(WaitSettled(dialogBytes, 60));
        ClickBody(save, 200, 90 + 35, 130 + 15);
        if (!Closed(320, 200)) {
            ADD_FAILURE() << "the save dialog stays open";
            return false;
        }
        return true;
    }
    int Count(const std::string& sql, std::vector<Variant> args = {}) {
        return cnn.Query(sql, args)->ValueMatrix(0, 0).ToInt();
    }
};

// The icons tab, two icons of the first row into the selection by double clicks, then the design tab:
// the first of them (black) is the design's base icon. Then the first icon of the element tree's "Bold"
// style (orange) under its first theme is added as an overlay, on top: the first row of the layer list,
// the base icon the second.
void BaseIconAndOverlay(Session& s) {
    SCOPED_TRACE("a base icon and an overlay");
    const int tabY = s.design.y - 12;
    ClickAt(s.design.x0 / 2 + 4, tabY);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("icons");
            const Underline u = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return u.y > 0 && u.x1 < s.design.x0 + 2;
        },
        60))
        << "no icons tab";
    const IconsPlaces icons{double(s.W), s.z};
    auto cellX = [&](int k) { return icons.CellX(k); };
    const int cellY = icons.CellY();
    auto rowText = [&](DrawingSurface& shot, int row) { return icons.RowText(shot, row); };
    // The grid is filled and idle when two screens in a row agree on its first cells.
    auto cells = [&](DrawingSurface& shot) {
        std::vector<uint32_t> v;
        for (int y = cellY - s.Px(40); y < cellY + s.Px(40); y += 3)
            for (int x = cellX(0) - s.Px(50); x < cellX(1) + s.Px(50); x += 3) {
                const Rgb c = PixelAt(shot, x, y);
                v.push_back(uint32_t(c.r << 16 | c.g << 8 | c.b));
            }
        return v;
    };
    std::vector<uint32_t> last;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto shot = s.Shot("icons");
            if (!shot) return false;
            auto now = cells(*shot);
            return std::exchange(last, now) == now;
        },
        60));
    for (int k = 0; k < 2; ++k) {
        Xdo("mousemove " + At(cellX(k), cellY) + " click --repeat 2 --delay 80 1");
        ASSERT_TRUE(WaitFor(
            [&] {
                auto shot = s.Shot("icons_selected");
                return shot && rowText(*shot, k) > 50;
            },
            60))
            << "icon " << k << " not in the selection";
    }
    ClickAt((s.design.x0 + s.design.x1) / 2, tabY);
    std::shared_ptr<DrawingSurface> shot;
    ASSERT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("design");
            const Underline u = shot ? FindUnderline(*shot, 60, 130) : Underline{};
            return std::abs(u.x0 - s.design.x0) <= 2;
        },
        60))
        << "no design tab";
    const std::vector<uint32_t> emptyRow = s.LayerRow(*shot, 1);

    // The element tree (80 units down, 13 in, rows of 18 units): "Bold" in the eighth row opened by its
    // expander, its first theme in the ninth; the element list's first row 460 units down.
    ClickAt(s.Px(13 + 21), s.Px(87 + 18 * 7 + 9));
    s.Settled("elements");
    ClickAt(s.Px(13 + 60), s.Px(87 + 18 * 8 + 9));
    auto before = s.Shot("elements");
    auto elementRow = [&](DrawingSurface& now) {
        int n = 0;
        for (int y = s.Px(460 - 25); y < s.Px(460 + 25); y += 2)
            for (int x = s.Px(13 + 2); x < s.Px(13 + 180); x += 2) {
                const Rgb a = PixelAt(now, x, y), b = PixelAt(*shot, x, y);
                n += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return n;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            before = s.Shot("elements");
            return before && elementRow(*before) > 50;
        },
        60))
        << "the theme lists no element";
    s.Settled("elements");
    Xdo("mousemove " + At(s.Px(13 + 100), s.Px(460)) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor(
        [&] {
            auto now = s.Shot("overlay");
            return now && s.LayerRow(*now, 1) != emptyRow;
        },
        60))
        << "no overlay layer";
    // The overlay's row.
    ClickAt(s.Px(210 + 3 + 80), s.Px(80 + 7 + 36 + 35));
    s.Settled("overlay");
}

// Each of the seven modes clicked in turn changes the canvas; Original gives the drawing back exactly.
// With the current layer (the overlay) as scope the base icon's row of the layer list stays as it was;
// with all layers it changes too, and a drag in the colour adjustment panel recolours both.
void SevenModesOnTheCurrentLayerAndOnAll(Session& s) {
    SCOPED_TRACE("the seven filter modes");
    auto start = s.Settled("modes_start");
    ASSERT_TRUE(start);
    auto previous = start;
    struct Mode {
        const char* name;
        double x, y;
    };
    // Color, Gray, Colorize, HSL (a zero shift: the drawing's own colours again, unlike Colorize).
    const Mode modes[] = {{"color", 100, 34}, {"gray", 5, 54}, {"colorize", 100, 54}, {"hsl", 5, 74}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        s.ClickPanel(m.x + 8, m.y + 10);
        std::shared_ptr<DrawingSurface> now;
        EXPECT_TRUE(s.WaitCanvasChange(*previous, std::string("mode_") + m.name, now)) << "the canvas did not change";
        if (!now) return;
        EXPECT_EQ(s.LayerRow(*now, 1), s.LayerRow(*start, 1)) << "the base icon changed";
        previous = s.Settled(std::string("mode_") + m.name);
    }
    s.Shot("panel");
    // Original: the drawing as at the start.
    s.ClickPanel(5 + 8, 34 + 10);
    std::shared_ptr<DrawingSurface> now;
    EXPECT_TRUE(WaitFor(
        [&] {
            now = s.Shot("mode_original");
            return now && s.CanvasDiff(*now, *start) == 0;
        },
        60))
        << "Original does not give the drawing back";

    // All layers: Color paints the black base icon too; Original with all layers gives both back.
    s.ClickPanel(80 + 8, 2 + 10);
    s.ClickPanel(100 + 8, 34 + 10);
    EXPECT_TRUE(s.WaitCanvasChange(*start, "mode_all_color", now, 50,
                                   [&](DrawingSurface& shot) { return s.LayerRow(shot, 1) != s.LayerRow(*start, 1); }))
        << "the base icon kept its colours";
    // The red slider of the colour adjustment panel dragged: below the filter panel and the colour themes
    // (145 and 160 units high, 5 apart), its track 20 to 140 units in and 27 down, 20 high. Every move
    // recolours both layers.
    auto coloured = s.Settled("mode_all_color");
    ASSERT_TRUE(coloured);
    const int redY = s.Px(s.PanelY() + 145 + 5 + 160 + 5 + 27 + 10);
    Output("xdotool mousemove " + At(s.Px(s.PanelX() + 50), redY) + " mousedown 1");
    for (int step = 1; step <= 6; ++step) Output("xdotool mousemove " + At(s.Px(s.PanelX() + 50 + 13 * step), redY));
    Output("xdotool mouseup 1");
    EXPECT_TRUE(s.WaitCanvasChange(*coloured, "mode_all_red", now, 50,
                                   [&](DrawingSurface& shot) {
                                       return s.LayerRow(shot, 0) != s.LayerRow(*coloured, 0) &&
                                              s.LayerRow(shot, 1) != s.LayerRow(*coloured, 1);
                                   }))
        << "the drag did not recolour both layers";
    s.ClickPanel(5 + 8, 34 + 10);
    EXPECT_TRUE(WaitFor(
        [&] {
            now = s.Shot("mode_all_original");
            return now && s.CanvasDiff(*now, *start) == 0 && s.LayerRow(*now, 1) == s.LayerRow(*start, 1);
        },
        60))
        << "Original for all layers does not give the drawings back";
    // Back to the current layer as scope.
    s.ClickPanel(3 + 2 + 8, 2 + 10);
    s.Settled("modes_end");
}

// The first saturated pixel of a box of the screen, from the top row down; x -1 when there is none.
std::pair<int, int> FirstColour(DrawingSurface& shot, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = PixelAt(shot, x, y);
            if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 80) return {x, y};
        }
    return {-1, -1};
}

// The replacement lists the base icon's colour; a theme colour chosen in its colour selection recolours
// the canvas at once; Cancel gives the drawing back; chosen again, saved as a colour theme (a row of the
// copied folder's database) and kept with Ok.
void ColourReplacement(Session& s) {
    SCOPED_TRACE("the colour replacement");
    constexpr double w = 360, h = 370;
    auto before = s.Settled("replace_before");
    ASSERT_TRUE(before);
    s.ClickPanel(100 + 8, 74 + 10);
    Geometry g;
    ASSERT_TRUE(s.Dialog(w, h, g)) << "no replacement dialog";
    s.ExpectCentred(g, h);
    // The first row: the old colour's swatch (24 units at 13, 4 of a 34-unit row under the 24-unit
    // header, in the list 10 units in) is the icon's colour, not the dialog's grey; no new colour yet.
    std::shared_ptr<DrawingSurface> shot;
    auto oldSwatch = [&](DrawingSurface& sh) { return PixelAt(sh, s.BodyX(g, 10 + 13 + 12), s.BodyY(g, h, 24 + 4 + 12)); };
    ASSERT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("replace_open");
            const Rgb c = shot ? oldSwatch(*shot) : Rgb{0, 0, 0};
            const Rgb frame = shot ? PixelAt(*shot, s.BodyX(g, 10 + 2), s.BodyY(g, h, 24 + 2)) : c;
            return shot && (c.r != frame.r || c.g != frame.g || c.b != frame.b);
        },
        60))
        << "no colour listed";
    // A theme colour in the colour selection (130 units in; its swatches below the tabs and the theme
    // list).
    auto [sx, sy] = FirstColour(*shot, s.BodyX(g, 140), s.BodyY(g, h, 60), s.BodyX(g, 345), s.BodyY(g, h, 250));
    ASSERT_GE(sx, 0) << "no theme colours in the colour selection";
    ClickAt(sx + s.Px(4), sy + s.Px(4));
    EXPECT_TRUE(s.WaitCanvasChange(*before, "replace_preview", shot)) << "no live preview";
    s.CropShot(g, "replace_dialog");
    // Cancel: 60 x 30 at 190, 320.
    s.ClickBody(g, h, 190 + 30, 320 + 15);
    ASSERT_TRUE(s.Closed(w, h)) << "the dialog stays open";
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("replace_cancelled");
            return shot && s.CanvasDiff(*shot, *before) == 0;
        },
        60))
        << "Cancel did not give the drawing back";

    // Again: the colour, a theme name typed (the box at 70, 260) and saved (Save at 260, 260), Ok.
    s.ClickPanel(100 + 8, 74 + 10);
    ASSERT_TRUE(s.Dialog(w, h, g)) << "no replacement dialog";
    ASSERT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("replace_again");
            return shot && FirstColour(*shot, s.BodyX(g, 140), s.BodyY(g, h, 60), s.BodyX(g, 345), s.BodyY(g, h, 250)).first >= 0;
        },
        60));
    std::tie(sx, sy) = FirstColour(*shot, s.BodyX(g, 140), s.BodyY(g, h, 60), s.BodyX(g, 345), s.BodyY(g, h, 250));
    ClickAt(sx + s.Px(4), sy + s.Px(4));
    EXPECT_TRUE(s.WaitCanvasChange(*before, "replace_preview2", shot));
    const std::string theme = "E2E Replaced " + std::to_string(::getpid());
    Xdo("mousemove " + At(s.BodyX(g, 70 + 90), s.BodyY(g, h, 260 + 12)) + " click 1 type --delay 40 '" + theme + "'");
    // Typed when the dialog's picture stays the same.
    auto dialogBytes = [&] {
        s.CropShot(g, "replace_typed");
        std::ifstream in(std::string(PV_BUILD_DIR) + "/FiltersE2ETest_replace_typed.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(WaitSettled(dialogBytes, 60));
    s.ClickBody(g, h, 260 + 35, 260 + 12);
    EXPECT_TRUE(WaitFor([&] { return s.Count("Select count(*) From ColorThemes Where Name = ?", {Variant(theme)}) == 1; }, 30))
        << "no colour theme saved";
    EXPECT_GE(s.Count("Select count(*) From ColorPalette Join ColorThemes On ColorThemes.ID = ColorPalette.ColorThemes_ID "
                      "Where ColorThemes.Name = ? And ColorType = 'C'",
                      {Variant(theme)}),
              1);
    // Ok: 60 x 30 at 120, 320; the replaced colour stays.
    s.ClickBody(g, h, 120 + 30, 320 + 15);
    ASSERT_TRUE(s.Closed(w, h)) << "the dialog stays open";
    shot = s.Settled("replace_kept");
    ASSERT_TRUE(shot);
    EXPECT_GT(s.CanvasDiff(*shot, *before), 50) << "Ok lost the replacement";
    // Original again for the next steps.
    s.ClickPanel(5 + 8, 34 + 10);
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("replace_original");
            return shot && s.CanvasDiff(*shot, *before) == 0;
        },
        60));
}

// The gradient editor's stop bar: 30 units high at 10, 70 of the body, the bar from 6 units in, the
// dialog's inner width less 32 units wide, its markers 8 units square 20 units down.
struct StopBar {
    const Session& s;
    Geometry g;
    static constexpr double h = 220;
    double BarX(double offset) const { return 10 + 6 + (250 - 20 - 12) * offset; }
    int X(double offset) const { return s.BodyX(g, BarX(offset)); }
    int BarY() const { return s.BodyY(g, h, 70 + 6 + 7); }
    int MarkerY() const { return s.BodyY(g, h, 70 + 20 + 5); }
    // Columns of the marker row that differ from the bar's frame face: where the markers are drawn.
    std::vector<int> Markers(DrawingSurface& shot) const {
        std::vector<int> xs;
        const Rgb face = PixelAt(shot, s.BodyX(g, 10 + 2), MarkerY());
        int runStart = -1;
        for (int x = s.BodyX(g, 10 + 1); x < s.BodyX(g, 250 - 10 - 1); ++x) {
            const Rgb c = PixelAt(shot, x, MarkerY());
            const bool ink = std::abs(c.r - face.r) + std::abs(c.g - face.g) + std::abs(c.b - face.b) > 40;
            if (ink && runStart < 0) runStart = x;
            if (!ink && runStart >= 0) xs.push_back((runStart + x - 1) / 2), runStart = -1;
        }
        return xs;
    }
};

// The gradient mode opens the editor with black to white; a click on the bar inserts a stop, a drag
// moves it, the wheel over the direction list makes the gradient radial; Cancel gives the drawing back
// exactly. Opened again, a stop inserted and Ok: the gradient stays and is the stored default.
void GradientEditor(Session& s) {
    SCOPED_TRACE("the gradient editor");
    constexpr double w = 250, h = 220;
    auto before = s.Settled("gradient_before");
    ASSERT_TRUE(before);
    s.ClickPanel(5 + 8, 94 + 10);
    StopBar bar{s, {}};
    ASSERT_TRUE(s.Dialog(w, h, bar.g)) << "no gradient editor";
    s.ExpectCentred(bar.g, h);
    std::shared_ptr<DrawingSurface> shot;
    EXPECT_TRUE(s.WaitCanvasChange(*before, "gradient_open", shot)) << "the canvas shows no gradient";
    std::vector<int> markers;
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_open");
            return shot && (markers = bar.Markers(*shot)).size() == 2;
        },
        30))
        << markers.size() << " markers";
    auto linear = s.Settled("gradient_linear");
    // A click in the middle of the bar: a third marker there.
    ClickAt(bar.X(0.5), bar.BarY());
    const auto inserted = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_inserted");
            markers = shot ? bar.Markers(*shot) : std::vector<int>{};
            return markers.size() == 3 && std::abs(markers[1] - bar.X(0.5)) <= s.Px(3);
        },
        30))
        << markers.size() << " markers";
    // Dragged to 80 %: the marker follows and the canvas changes.
    PastDoubleClickTime(inserted);
    Xdo("mousemove " + At(bar.X(0.5), bar.BarY()) + " mousedown 1");
    for (int step = 1; step <= 6; ++step)
        Xdo("mousemove " + At(bar.X(0.5 + 0.3 * step / 6), bar.BarY()));
    Xdo("mouseup 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_dragged");
            markers = shot ? bar.Markers(*shot) : std::vector<int>{};
            return markers.size() == 3 && std::abs(markers[1] - bar.X(0.8)) <= s.Px(3) && linear &&
                   s.CanvasDiff(*shot, *linear) > 20;
        },
        30))
        << markers.size() << " markers, the middle one at " << (markers.size() == 3 ? markers[1] : -1) << " not "
        << bar.X(0.8);
    // The colour button (20 units at 60, 40) shows the stop's colour. It opens the colour popup (220 x 280)
    // at its place; Ok (60 x 30 at 220 / 3 - 30, 240) closes it with the pointer away from the button,
    // which shows the colour again, not a hover face.
    const int colourX = s.BodyX(bar.g, 60 + 10), colourY = s.BodyY(bar.g, h, 40 + 10);
    Xdo("mousemove " + At(s.BodyX(bar.g, 200), s.BodyY(bar.g, h, 150)));
    auto same = [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    Rgb stopColour{-1, -1, -1};
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_colour");
            if (!shot) return false;
            const Rgb c = PixelAt(*shot, colourX, colourY);
            return same(std::exchange(stopColour, c), c); // two screens alike
        },
        30));
    ClickAt(colourX, colourY);
    Geometry popup;
    if (s.Dialog(220, 280, popup)) {
        s.ClickBody(popup, 280, 220 / 3.0, 240 + 15);
        EXPECT_TRUE(s.Closed(220, 280)) << "the colour popup stays open";
        Rgb now{};
        EXPECT_TRUE(WaitFor(
            [&] {
                shot = s.Shot("gradient_colour_closed");
                now = shot ? PixelAt(*shot, colourX, colourY) : Rgb{};
                return same(now, stopColour);
            },
            10))
            << "the colour button shows " << now.r << "," << now.g << "," << now.b << ", not the stop's "
            << stopColour.r << "," << stopColour.g << "," << stopColour.b;
    } else {
        ADD_FAILURE() << "no colour popup";
    }
    // Radial: the wheel over the direction list (100 x 24 at 90, 10) chooses its second row.
    auto dragged = s.Settled("gradient_dragged");
    Xdo("mousemove " + At(s.BodyX(bar.g, 90 + 50), s.BodyY(bar.g, h, 10 + 12)) + " click 5");
    EXPECT_TRUE(s.WaitCanvasChange(*dragged, "gradient_radial", shot)) << "radial did not change the canvas";
    s.CropShot(bar.g, "gradient_editor");
    // Cancel: 60 x 30 at 80, 180.
    s.ClickBody(bar.g, h, 80 + 30, 180 + 15);
    ASSERT_TRUE(s.Closed(w, h)) << "the editor stays open";
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_cancelled");
            return shot && s.CanvasDiff(*shot, *before) == 0;
        },
        60))
        << "Cancel did not give the drawing back exactly";

    // Again: black to white, a stop inserted at 25 %, Ok.
    const std::string stored = s.cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
    EXPECT_EQ(stored.find("GradStops"), std::string::npos) << "a cancelled gradient was stored";
    s.ClickPanel(5 + 8, 94 + 10);
    ASSERT_TRUE(s.Dialog(w, h, bar.g)) << "no gradient editor";
    EXPECT_TRUE(s.WaitCanvasChange(*before, "gradient_again", shot));
    ClickAt(bar.X(0.25), bar.BarY());
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("gradient_again");
            return shot && bar.Markers(*shot).size() == 3;
        },
        30));
    auto kept = s.Settled("gradient_ok");
    s.ClickBody(bar.g, h, 10 + 30, 180 + 15);
    ASSERT_TRUE(s.Closed(w, h)) << "the editor stays open";
    shot = s.Settled("gradient_kept");
    ASSERT_TRUE(shot && kept);
    s.covered = bar.g; // where the editor was when `kept` was taken
    EXPECT_EQ(s.CanvasDiff(*shot, *kept), 0) << "Ok changed the gradient";
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string settings = s.cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
            return settings.find("GradSettings") != std::string::npos && settings.find("GradStops") != std::string::npos;
        },
        30))
        << "the gradient is not the stored default";
    s.covered = {};
}

// Gradient presets from the editor: saved under a name (the save dialog centred on the main window)
// with a 32 x 32 thumbnail in its grey frame; loaded from the load dialog after the gradient was
// changed, which gives the saved look back; deleted after the question.
void GradientPresets(Session& s) {
    SCOPED_TRACE("gradient presets");
    constexpr double w = 250, h = 220;
    auto saved = s.Settled("preset_start");
    ASSERT_TRUE(saved);
    // The gradient button beside the option (16 units at 100, 96), enabled in the gradient mode.
    s.ClickPanel(100 + 8, 96 + 8);
    Geometry g;
    ASSERT_TRUE(s.Dialog(w, h, g)) << "no gradient editor";
    const int before = s.Count("Select count(*) From Templates Where TemplateTypes_ID = 1");
    // Save (16 units at 138, 44): the save dialog, 320 x 200.
    s.ClickBody(g, h, 138 + 8, 44 + 8);
    const std::string name = "E2E Dawn " + std::to_string(::getpid());
    ASSERT_TRUE(s.SaveUnderName("preset_save", name));
    ASSERT_TRUE(WaitFor([&] { return s.Count("Select count(*) From Templates Where Name = ?", {Variant(name)}) == 1; }, 30))
        << "no preset saved";
    EXPECT_EQ(s.Count("Select count(*) From Templates Where TemplateTypes_ID = 1"), before + 1);
    {
        auto rs = s.cnn.Query("Select Thumbnail, Settings, TemplateTypes_ID From Templates Where Name = ?", {Variant(name)});
        auto thumb = DrawingSurface::DecodePng(rs->ValueMatrix(0, 0).ToBytes());
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->Width(), 32);
        EXPECT_EQ(thumb->Height(), 32);
        const Rgb frame = PixelAt(*thumb, 0, 16);
        EXPECT_TRUE(frame.r == 192 && frame.g == 192 && frame.b == 192) << frame.r << "," << frame.g << "," << frame.b;
        EXPECT_NE(rs->ValueMatrix(0, 1).ToString().find("GradStops"), std::string::npos);
        EXPECT_EQ(rs->ValueMatrix(0, 2).ToInt(), 1);
    }

    // The gradient changed (radial), then the preset loaded (Open, 16 units at 160, 44; the load dialog
    // 320 x 260 left of it): the saved look again.
    Xdo("mousemove " + At(s.BodyX(g, 90 + 50), s.BodyY(g, h, 10 + 12)) + " click 5");
    std::shared_ptr<DrawingSurface> shot;
    EXPECT_TRUE(s.WaitCanvasChange(*saved, "preset_radial", shot)) << "radial did not change the canvas";
    s.Settled("preset_radial");
    s.ClickBody(g, h, 160 + 8, 44 + 8);
    Geometry load;
    ASSERT_TRUE(s.Dialog(320, 260, load)) << "no load dialog";
    EXPECT_LE(load.x + load.w, s.BodyX(g, 160)) << "the load dialog covers its button";
    // The cells (34 units, from 10, 10) by name: ours is the one whose thumbnail appears last... the
    // presets of the shipped data come first when their names sort first; find ours by its row.
    auto rows = s.cnn.Query("Select Name From Templates Where TemplateTypes_ID = 1 Order By Name");
    int cell = -1;
    for (int i = 0; i < rows->RecordCount(); ++i)
        if (rows->ValueMatrix(i, 0).ToString() == name) cell = i;
    ASSERT_GE(cell, 0);
    const int perRow = int(300 / 34);
    const double cx = 10 + 34 * (cell % perRow) + 17, cy = 10 + 34 * (cell / perRow) + 17;
    s.CropShot(load, "preset_load");
    ClickAt(s.BodyX(load, cx), s.BodyY(load, 260, cy));
    // Load: 70 x 30 at 40, 210.
    s.ClickBody(load, 260, 40 + 35, 210 + 15);
    ASSERT_TRUE(s.Closed(320, 260)) << "the load dialog stays open";
    EXPECT_TRUE(WaitFor(
        [&] {
            shot = s.Shot("preset_loaded");
            return shot && s.CanvasDiff(*shot, *saved) == 0;
        },
        60))
        << "the loaded preset does not look as saved";

    // Delete (70 x 30 at 210, 210) after choosing the cell: the question (300 x 140), Yes.
    s.ClickBody(g, h, 160 + 8, 44 + 8);
    ASSERT_TRUE(s.Dialog(320, 260, load)) << "no load dialog";
    ClickAt(s.BodyX(load, cx), s.BodyY(load, 260, cy));
    s.ClickBody(load, 260, 210 + 35, 210 + 15);
    Geometry question;
    ASSERT_TRUE(s.Dialog(300, 140, question)) << "no question";
    s.Shot("preset_question");
    EXPECT_EQ(s.Count("Select count(*) From Templates Where Name = ?", {Variant(name)}), 1) << "deleted before the answer";
    ClickAt(question.x + s.Px(150 - 25), question.y + question.h - s.Px(140) + s.Px(65));
    EXPECT_TRUE(WaitFor([&] { return s.Count("Select count(*) From Templates Where Name = ?", {Variant(name)}) == 0; }, 30))
        << "the preset is still there";
    // Close (70 x 30 at 120, 210), then the editor's Ok.
    s.ClickBody(load, 260, 120 + 35, 210 + 15);
    ASSERT_TRUE(s.Closed(320, 260)) << "the load dialog stays open";
    s.ClickBody(g, h, 10 + 30, 180 + 15);
    ASSERT_TRUE(s.Closed(w, h)) << "the editor stays open";
}

// The panel's colour presets: the layer's gradient saved under a name from the panel's save button (the
// dialog centred on the main window), the saved preset chosen in the drop-down, and deleted by the
// trash button after the question.
void ColourPresets(Session& s) {
    SCOPED_TRACE("colour presets");
    // Save: 16 units at 150, 120 of the panel.
    s.ClickPanel(150 + 8, 120 + 8);
    const std::string name = "E2E Glow " + std::to_string(::getpid());
    ASSERT_TRUE(s.SaveUnderName("colour_preset_save", name));
    const std::string stored = "Select count(*) From ColorFilter Where Name = ?";
    ASSERT_TRUE(WaitFor([&] { return s.Count(stored, {Variant(name)}) == 1; }, 30)) << "no colour preset saved";
    EXPECT_EQ(s.Count(stored + " And ColorFilter = -6 And Gradient Like '%GradStops%' And Layers = 0", {Variant(name)}), 1);
    // The new preset is the drop-down's choice: Delete (16 units at 173, 120) asks first.
    s.Settled("colour_preset_saved");
    s.ClickPanel(173 + 8, 120 + 8);
    Geometry question;
    ASSERT_TRUE(s.Dialog(300, 140, question)) << "no question";
    s.Shot("colour_preset_question");
    EXPECT_EQ(s.Count(stored, {Variant(name)}), 1) << "deleted before the answer";
    ClickAt(question.x + s.Px(150 - 25), question.y + question.h - s.Px(140) + s.Px(65));
    EXPECT_TRUE(WaitFor([&] { return s.Count(stored, {Variant(name)}) == 0; }, 30)) << "the preset is still there";
}

// A theme colour on the current layer, then "Gradient" and "Replace" each left at once with Cancel: the
// layer keeps the colour, and the canvas shows it exactly as before.
void CancelKeepsTheThemeColour(Session& s) {
    SCOPED_TRACE("Cancel after a theme colour");
    auto before = s.Settled("theme_before");
    ASSERT_TRUE(before);
    // A swatch of the theme palette, which lies 150 units below the panel's top; its first swatch row 42
    // units further down, the sixth swatch 92 units in.
    s.ClickPanel(92, 150 + 42 - 1);
    std::shared_ptr<DrawingSurface> shot;
    ASSERT_TRUE(s.WaitCanvasChange(*before, "theme_colour", shot)) << "the swatch did not recolour the layer";
    const auto coloured = s.Settled("theme_colour");
    struct Dialog {
        const char* name;
        double optionX, optionY, w, h, cancelX, cancelY;
    };
    const Dialog dialogs[] = {{"gradient", 5, 94, 250, 220, 80, 180}, {"replace", 100, 74, 360, 370, 190, 320}};
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        s.ClickPanel(d.optionX + 8, d.optionY + 10);
        Geometry g;
        ASSERT_TRUE(s.Dialog(d.w, d.h, g)) << "no dialog";
        s.Shot(std::string("theme_") + d.name + "_open");
        s.ClickBody(g, d.h, d.cancelX + 30, d.cancelY + 15);
        ASSERT_TRUE(s.Closed(d.w, d.h)) << "the dialog stays open";
        EXPECT_TRUE(WaitFor(
            [&] {
                shot = s.Shot(std::string("theme_") + d.name + "_cancelled");
                return shot && s.CanvasDiff(*shot, *coloured) == 0;
            },
            60))
            << "Cancel did not keep the theme colour";
    }
}

} // namespace

TEST(FiltersOnX11, PanelReplacementGradientAndPresetsInTheProgram) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string dbPassword = Secret("DatabasePassword");
    Session s;
    s.folder.CopyShippedData();
    s.program = std::make_unique<Program>(s.folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    s.design = WaitForDesignTab(*s.program, "FiltersE2ETest_start.png", shot);
    ASSERT_GT(s.design.y, 0) << s.program->Errors();
    s.W = shot->Width(), s.H = shot->Height();
    s.z = s.H >= 900 ? 1.25 : 1.0;
    s.d = std::make_unique<DesignPlaces>(s.W, s.H, s.z);
    ASSERT_TRUE(s.cnn.OpenDB(s.folder.dir + "/Database/Pellavine.db", dbPassword));

    BaseIconAndOverlay(s);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SevenModesOnTheCurrentLayerAndOnAll(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    ColourReplacement(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    GradientEditor(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    GradientPresets(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    ColourPresets(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    CancelKeepsTheThemeColour(s);
    ASSERT_EQ(s.program->WaitExit(0), -1) << s.program->Errors();
    s.cnn.CloseDB();
    // The close button; the question whether to save the changed design answered No (40 units at 155, 50).
    ClickAt(s.Px(s.W / s.z - 100 + 80), s.Px(20));
    Geometry question;
    if (s.Dialog(300, 140, question, 30)) ClickAt(question.x + s.Px(150 + 25), question.y + question.h - s.Px(140) + s.Px(65));
    EXPECT_EQ(s.program->WaitExit(60), 0) << s.program->Errors();
}

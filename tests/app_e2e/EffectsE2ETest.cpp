// The effect commands of the design tab and their editors in the program itself, driven through the X
// server: a base icon taken from the icon selection, each effect made from the command bar's Effects
// menu, its editor beside the layer list, live changes, Cancel and Ok, the angle dial, the outline, both
// clips, paste and duplicate, a glow that drags its symbol along, and reflections of icons found by a
// search, in their icons' colours under a hue shift, before and after a template save and load.
#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pv;
using namespace pv::e2e;

namespace {

// The design tab of the running program at zoom z on a W x H screen, and what the steps share.
struct Desk {
    Program& program;
    int W, H;
    double z;
    DesignPlaces d;
    std::string dbFile, dbPassword;

    int Px(double units) const { return int(units * z); }
    void Click(int x, int y) const { Output("xdotool mousemove " + At(x, y) + " click 1"); }
    void DoubleClick(int x, int y) const { Output("xdotool mousemove " + At(x, y) + " click --repeat 2 --delay 80 1"); }
    // Button 4 turns the wheel away from the user, 5 towards.
    void Wheel(int x, int y, int button, int turns) const {
        Output("xdotool mousemove " + At(x, y) + " click --repeat " + std::to_string(turns) + " --delay 60 " +
               std::to_string(button));
    }
    void Key(const std::string& keys) const { Output("xdotool key " + keys); }
    // The main window (as large as the screen) gets the keyboard focus, as a window manager gives it
    // back when a dialog closes; a bare X server does not.
    void FocusMainWindow() const {
        std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            const Geometry g = WindowGeometry(id);
            if (g.w == W && g.h == H) Output("xdotool windowfocus --sync " + id + " 2>/dev/null");
        }
    }
    std::shared_ptr<DrawingSurface> Shot(const std::string& name) const { return Screenshot("EffectsE2E_" + name + ".png"); }

    // ---- the layer list: 87 units down and 213 in, its rows of 70 units under a 36-unit header ----
    int RowTop(int row) const { return Px(87 + 36 + 70 * row); }
    int RowMiddleX() const { return Px(213 + 118); }
    void ClickRow(int row) const { Click(RowMiddleX(), RowTop(row) + Px(35)); }
    // Light pixels of a row's picture and name.
    int RowInk(DrawingSurface& s, int row) const {
        int n = 0;
        for (int y = RowTop(row) + Px(4); y < RowTop(row + 1) - Px(4); ++y)
            for (int x = Px(213 + 4); x < Px(213 + 236 - 10); ++x) {
                const Rgb c = PixelAt(s, x, y);
                n += c.r + c.g + c.b > 3 * 150;
            }
        return n;
    }
    int emptyRowInk = 0; // a row without a layer
    int Rows(DrawingSurface& s) const {
        int rows = 0;
        while (rows < 9 && RowInk(s, rows) > emptyRowInk + 50) ++rows;
        return rows;
    }

    // ---- windows of the program ----
    Geometry WindowOfSize(int w, int h) const {
        std::stringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
        for (std::string id; std::getline(ids, id);) {
            const Geometry g = WindowGeometry(id);
            if (std::abs(g.w - w) <= 1 && std::abs(g.h - h) <= 1) return g;
        }
        return {};
    }
    // A tool dialog's window: the editor's body of w x h units (the 30-unit caption bar above it is the
    // window manager's, and there is none under a bare X server).
    Geometry WaitDialog(double w, double h) const {
        Geometry g;
        WaitFor([&] { return (g = WindowOfSize(int(std::lround(w * z)), int(std::lround(h * z)))).w > 0; }, 60);
        return g;
    }
    bool WaitClosed(double w, double h) const {
        return WaitFor([&] { return WindowOfSize(int(std::lround(w * z)), int(std::lround(h * z))).w == 0; }, 60);
    }
    // A point of the editor's body, in its units.
    std::pair<int, int> Body(const Geometry& g, double u, double v) const { return {g.x + Px(u), g.y + Px(v)}; }
    void ClickBody(const Geometry& g, double u, double v) const {
        auto [x, y] = Body(g, u, v);
        Click(x, y);
    }
    // A popup menu (rows of 22 units between 2-unit margins): its entry (counted from the end when
    // negative) chosen; the number of its entries, 0 when none opened.
    int ChooseFromMenu(int entry) const {
        Geometry menu;
        int entries = 0;
        WaitFor(
            [&] {
                std::stringstream list(
                    Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
                for (std::string id; std::getline(list, id);) {
                    const Geometry g = WindowGeometry(id);
                    if (g.w < Px(120) || g.w > W / 3 || g.h > H / 2) continue;
                    for (int n = 1; n <= 16; ++n)
                        if (std::abs(g.h - int(std::ceil((4 + 22 * n) * z))) <= 1) return (menu = g), (entries = n), true;
                }
                return false;
            },
            30);
        if (entries == 0) return 0;
        Shot("menu");
        if (entry < 0) entry += entries;
        Click(menu.x + menu.w / 2, menu.y + Px(2 + 22 * entry + 11));
        return entries;
    }
    // The command bar's Effects menu: long shadow, wall shadow, mirroring, blur, glow.
    bool ChooseEffect(int entry) const {
        Click(d.ItemX(2), d.ItemY());
        return ChooseFromMenu(entry) == 5;
    }
    // The layer list's settings menu (the gear in its header, fifth of its items 27 units apart).
    int ChooseLayerSetting(int entry) const {
        Click(Px(213 + 19 + 27 * 4), Px(87 + 16));
        return ChooseFromMenu(entry);
    }

    // The icon area once two screenshots in a row agree.
    std::shared_ptr<DrawingSurface> Settled(const std::string& name) const {
        std::shared_ptr<DrawingSurface> last, now;
        WaitFor(
            [&] {
                last = std::exchange(now, Shot(name));
                return last && now && InkAgainst(*now, *last, d).count == 0;
            },
            60);
        return now;
    }
    // Pixels of the icon area, outside the window `skip`, that differ between two screenshots.
    int Changed(DrawingSurface& a, DrawingSurface& b, const Geometry& skip = {}) const {
        int n = 0;
        for (int y = Px(d.canvasY); y < Px(d.canvasY + d.side); y += 2)
            for (int x = Px(d.canvasX); x < Px(d.canvasX + d.side); x += 2) {
                if (x >= skip.x && x < skip.x + skip.w && y >= skip.y && y < skip.y + skip.h) continue;
                const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) >= 30;
            }
        return n;
    }
    // Waits until the icon area outside `skip` differs from `from` (or, with same, agrees with it).
    bool WaitCanvas(const std::string& name, DrawingSurface& from, bool same, const Geometry& skip = {},
                    std::shared_ptr<DrawingSurface>* shot = nullptr) const {
        std::shared_ptr<DrawingSurface> s;
        const bool ok = WaitFor(
            [&] {
                s = Shot(name);
                return s && (same ? Changed(*s, from, skip) == 0 : Changed(*s, from, skip) > 30);
            },
            30);
        if (shot) *shot = s;
        return ok;
    }

    // The settings the program stored: the text of the database's Config row ("" without the key).
    std::string Stored() const {
        if (dbPassword.empty()) return "";
        SqliteConnection cnn;
        if (!cnn.OpenDB(dbFile, dbPassword)) return "";
        const std::string s = cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString();
        cnn.CloseDB();
        return s;
    }
    // Waits until the stored settings hold the part; true also when they cannot be read.
    bool StoredHas(const std::string& part) const {
        if (dbPassword.empty()) return true;
        return WaitFor([&] { return Stored().find(part) != std::string::npos; }, 30);
    }

    // The rows the folder's main database gives, none when it cannot be read.
    std::shared_ptr<cRecordset> Query(const std::string& sql, std::initializer_list<Variant> values = {}) const {
        SqliteConnection cnn;
        if (dbPassword.empty() || !cnn.OpenDB(dbFile, dbPassword)) return nullptr;
        auto rows = cnn.Query(sql, values);
        cnn.CloseDB();
        return rows;
    }
    int Number(const std::string& sql, std::initializer_list<Variant> values = {}) const {
        auto rows = Query(sql, values);
        return rows ? rows->ValueMatrix(0, 0).ToInt() : -1;
    }

    // A dialog of the program with a body of w x h units (a caption bar may lie above it): its window,
    // and the top of its body.
    bool WaitWindow(double w, double h, Geometry& g, int seconds = 60) const {
        return WaitFor([&] { return !ProgramWindow(program.pid, Px(w), Px(h), g).empty(); }, seconds);
    }
    bool WaitGone(double w, double h) const {
        Geometry g;
        return WaitFor([&] { return ProgramWindow(program.pid, Px(w), Px(h), g).empty(); }, 60);
    }
    int BodyTop(const Geometry& g, double h) const { return g.y + g.h - Px(h); }

    // The layer list's tool bar: items 25 units apart from 231 units in, the one after "Config" 15
    // further for its arrow (0 deletes every layer, 6 saves a template, 7 loads one).
    void ClickLayerItem(int index) const { Click(Px(231 + 25 * index + (index > 4 ? 15 : 0)), Px(87 + 16)); }
    // A base icon row's previous and next icon: 80 to 60 and 60 to 40 units left of the list's right
    // edge, in the row's bottom strip of 21 units.
    void StepIcon(int row, int by) const { Click(Px(213 + 236 - (by < 0 ? 70 : 50)), RowTop(row + 1) - Px(10)); }
    // The right column's colour-filter panel: 225 units from the window's right edge, 10 in; below the
    // position picker's box (10 down, 110 high) and the opacity panel (60 high), 5 units apart.
    double PanelX() const { return W / z - 225 + 10; }
    double PanelY() const { return 48 + 10 + 110 + 5 + 60 + 5; }
    void ClickPanel(double x, double y) const { Click(Px(PanelX() + x), Px(PanelY() + y)); }

    // Where a tool dialog belongs: 5 units right of the layer list, its caption bar level with the row.
    void ExpectBesideRow(const Geometry& g, int row) const {
        EXPECT_NEAR(g.x, Px(213 + 236 + 5), 2) << "the dialog's left";
        EXPECT_NEAR(g.y - Px(30), RowTop(row), 2) << "the dialog's top";
    }
};

// The centre of the black pixels (the base icon's drawing) in a box of the screen; their number.
Ink BlackIn(DrawingSurface& s, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            const Rgb c = PixelAt(s, x, y);
            if (c.r + c.g + c.b >= 150) continue;
            ++ink.count;
            ink.x += x, ink.y += y;
        }
    if (ink.count) ink.x /= ink.count, ink.y /= ink.count;
    return ink;
}

// The icons tab's first icon into the selection; back on the design tab it is the design's base icon,
// its row selected.
void TakeABaseIcon(Desk& k, const Underline& design) {
    SCOPED_TRACE("a base icon from the icon selection");
    const int tabY = design.y - 12;
    k.Click(design.x0 / 2 + 4, tabY);
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = k.Shot("icons");
            const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
            return u.y > 0 && u.x1 < design.x0 + 2;
        },
        60));
    // The grid's first cell, 80 units down less a pixel and 12 in; idle when two looks agree.
    const IconsPlaces icons{double(k.W), k.z};
    const int cellX = icons.CellX(0), cellY = icons.CellY();
    auto cellLight = [&](DrawingSurface& s) {
        int n = 0;
        for (int y = cellY - k.Px(50); y < cellY + k.Px(50); ++y)
            for (int x = cellX - k.Px(32); x < cellX + k.Px(32); ++x) {
                const Rgb c = PixelAt(s, x, y);
                n += c.r + c.g + c.b > 3 * 150;
            }
        return n;
    };
    int last = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = k.Shot("icons");
            const int now = s ? cellLight(*s) : -1;
            return now > 50 && std::exchange(last, now) == now;
        },
        60))
        << "the grid shows no icon";
    k.DoubleClick(cellX, cellY);
    // A row of the selection list (right of the grid, 36 units under its header) shows the icon.
    ASSERT_TRUE(WaitFor(
        [&] {
            auto s = k.Shot("icons_selected");
            if (!s) return false;
            return icons.RowText(*s, 0) > 50;
        },
        60))
        << "the double click put no icon into the selection";
    k.Click((design.x0 + design.x1) / 2, tabY);
    std::shared_ptr<DrawingSurface> s;
    ASSERT_TRUE(WaitFor(
        [&] {
            s = k.Shot("base_icon");
            const Underline u = s ? FindUnderline(*s, 60, 130) : Underline{};
            return std::abs(u.x0 - design.x0) <= 2 && k.Rows(*s) == 1;
        },
        60))
        << "the design has not the one base icon";
    k.ClickRow(0);
    // Turned smaller by the wheel over the zoom slider (above the canvas, 162 units down), so that the
    // effects around it stay inside the icon area.
    const int x0 = k.Px(k.d.canvasX), y0 = k.Px(k.d.canvasY), x1 = k.Px(k.d.canvasX + k.d.side),
              y1 = k.Px(k.d.canvasY + k.d.side);
    const int whole = BlackIn(*k.Settled("base_icon"), x0, y0, x1, y1).count;
    k.Wheel(k.Px(k.d.canvasX + k.d.side / 2), k.Px(162), 5, 15);
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = k.Shot("base_icon_smaller");
            return s && BlackIn(*s, x0, y0, x1, y1).count < whole * 6 / 10;
        },
        30))
        << "the zoom slider did not make the base icon smaller";
}

// An editor opened on the canvas: what it showed then, and its window.
struct Opened {
    Geometry dialog;
    std::shared_ptr<DrawingSurface> shot;
};

// Waits for the editor of w x h units beside the row, screenshots it and the canvas as it opened.
Opened OpenedEditor(const Desk& k, const std::string& name, double w, double h, int row) {
    Opened o;
    o.dialog = k.WaitDialog(w, h);
    if (o.dialog.w == 0) {
        ADD_FAILURE() << "no " << name << " editor: " << k.program.Errors();
        return o;
    }
    k.ExpectBesideRow(o.dialog, row);
    o.shot = k.Settled(name + "_editor");
    return o;
}

// A live change by `change` shows on the canvas outside the dialog; then `close` (Cancel or Ok) ends
// the dialog, and the canvas is as it opened (restored) or as the change left it (kept).
void ChangeThenClose(const Desk& k, const std::string& name, const Opened& o, const std::function<void()>& change,
                     double w, double h, const std::function<void()>& close, bool kept) {
    change();
    std::shared_ptr<DrawingSurface> changed;
    EXPECT_TRUE(k.WaitCanvas(name + "_changed", *o.shot, false, o.dialog, &changed))
        << "the " << name << " editor's change does not show on the canvas";
    changed = k.Settled(name + "_changed");
    close();
    EXPECT_TRUE(k.WaitClosed(w, h)) << "the " << name << " editor stays open";
    if (kept)
        EXPECT_TRUE(k.WaitCanvas(name + "_kept", *changed, true, o.dialog)) << "Ok lost the " << name << " change";
    else
        EXPECT_TRUE(k.WaitCanvas(name + "_restored", *o.shot, true, o.dialog))
            << "Cancel did not restore the canvas of the " << name << " editor's opening";
}

// Glow from the effects menu: its layer right below the base icon and selected, the editor beside that
// row; a wider blur shows at once and Cancel takes it back; opened again by a double click on the
// row, the wider blur is kept by Ok and stored as the next glow's default.
void GlowFromTheMenu(Desk& k, std::shared_ptr<DrawingSurface>& glowing) {
    SCOPED_TRACE("glow");
    auto before = k.Settled("glow_before");
    ASSERT_TRUE(k.ChooseEffect(4)) << "no effects menu";
    Opened o = OpenedEditor(k, "glow", 170, 150, 1);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_EQ(k.Rows(*o.shot), 2) << "the glow layer is not the second row";
    EXPECT_GT(k.Changed(*o.shot, *before, o.dialog), 30) << "no glow on the canvas";
    auto wider = [&] {
        auto [x, y] = k.Body(o.dialog, 125, 22);
        k.Wheel(x, y, 4, 4);
    };
    ChangeThenClose(k, "glow", o, wider, 170, 150, [&] { k.ClickBody(o.dialog, 115, 125); }, false);

    k.DoubleClick(k.RowMiddleX(), k.RowTop(1) + k.Px(35));
    Opened again = OpenedEditor(k, "glow_again", 170, 150, 1);
    ASSERT_GT(again.dialog.w, 0);
    EXPECT_EQ(k.Changed(*again.shot, *o.shot, o.dialog), 0) << "opening the glow editor changed the canvas";
    ChangeThenClose(k, "glow_again", again, wider, 170, 150, [&] { k.ClickBody(again.dialog, 45, 125); }, true);
    EXPECT_TRUE(k.StoredHas("\"GlowSettings\":\"{")) << k.Stored();
    glowing = k.Settled("glow_kept");
}

// The glow layer (selected after its editor closed) dragged on the canvas by a pixel of its own halo:
// the glow stays the selected layer, and the black base icon goes along, so what lay in a part of the
// icon area now lies in that part moved by the drag.
void GlowDragsItsSymbol(Desk& k, DrawingSurface& symbolOnly, DrawingSurface& glowing) {
    SCOPED_TRACE("a glow drags its symbol");
    const int x0 = k.Px(k.d.canvasX), y0 = k.Px(k.d.canvasY), x1 = k.Px(k.d.canvasX + k.d.side),
              y1 = k.Px(k.d.canvasY + k.d.side);
    // The canvas's grey chess board, with no trace of the icon around the pixel.
    auto bare = [&](int x, int y) {
        for (int v = y - 4; v <= y + 4; v += 2)
            for (int u = x - 4; u <= x + 4; u += 2) {
                const Rgb s = PixelAt(symbolOnly, u, v);
                if (s.r != s.g || s.g != s.b || s.r < 175 || s.r > 210) return false;
            }
        return true;
    };
    // The brightest pixel of the glow there.
    int pressX = -1, pressY = -1, best = 30;
    for (int y = y0 + 4; y < y1 - 4; ++y)
        for (int x = x0 + 4; x < x1 - 4; ++x) {
            const Rgb g = PixelAt(glowing, x, y), s = PixelAt(symbolOnly, x, y);
            const int glow = std::abs(g.r - s.r) + std::abs(g.g - s.g) + std::abs(g.b - s.b);
            if (glow > best && bare(x, y)) best = glow, pressX = x, pressY = y;
        }
    ASSERT_GE(pressX, 0) << "no pixel of the glow alone";
    const int dx = k.Px(60), dy = k.Px(40);
    const Ink from = BlackIn(glowing, x0, y0, x1 - dx, y1 - dy);
    ASSERT_GT(from.count, 100);
    DragBy(pressX, pressY, dx, dy);
    // A selected row has the lighter face.
    auto face = [&](DrawingSurface& s, int row) {
        const Rgb c = PixelAt(s, k.Px(213 + 10), k.RowTop(row) + k.Px(8));
        return c.r + c.g + c.b;
    };
    Ink to;
    bool glowSelected = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto s = k.Shot("glow_dragged");
            if (!s) return false;
            to = BlackIn(*s, x0 + dx, y0 + dy, x1, y1);
            glowSelected = face(*s, 1) > face(*s, 0) + 30;
            return glowSelected && std::abs(to.x - from.x - dx) < k.Px(4) && std::abs(to.y - from.y - dy) < k.Px(4) &&
                   std::abs(to.count - from.count) < from.count / 10;
        },
        30))
        << "the icon moved by " << to.x - from.x << "," << to.y - from.y << " pixels, not " << dx << "," << dy
        << (glowSelected ? "" : "; the glow's row is not the selected one");
    k.Settled("glow_dragged");
}

// Long shadow: replaces the glow below the base icon; its editor's dial takes a click on a step point
// and a turn of the wheel, each turning the shadow at once; Cancel turns it back. Opened again from
// the row, a click on the dial and Ok keep the new direction.
void LongShadowAndItsDial(Desk& k) {
    SCOPED_TRACE("long shadow");
    k.ClickRow(0);
    k.Settled("shadow_before");
    ASSERT_TRUE(k.ChooseEffect(0)) << "no effects menu";
    Opened o = OpenedEditor(k, "shadow", 320, 280, 1);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_EQ(k.Rows(*o.shot), 2) << "the long shadow did not replace the glow";
    // The dial: 80 x 80 units at (100, 10) of the body; its handle on the step point of the angle.
    auto dialPoint = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return k.Body(o.dialog, 100 + 40 + 31 * std::sin(a), 10 + 40 - 31 * std::cos(a));
    };
    // The handle (radius 6) covers its step point's dot (radius 3) and the ring 4.5 units inside and
    // outside it, where no dot lies.
    auto handleAt = [&](DrawingSurface& s, double degrees) {
        const double a = degrees * M_PI / 180;
        for (double r : {31 - 4.5, 31 + 4.5}) {
            auto [x, y] = k.Body(o.dialog, 100 + 40 + r * std::sin(a), 10 + 40 - r * std::cos(a));
            if (!IsAccent(PixelAt(s, x, y))) return false;
        }
        return true;
    };
    EXPECT_TRUE(handleAt(*o.shot, 135)) << "the dial does not show 135 degrees";
    ChangeThenClose(
        k, "shadow", o,
        [&] {
            auto [x, y] = dialPoint(90);
            k.Click(x, y);
            std::shared_ptr<DrawingSurface> s;
            EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("shadow_dial_90")) && handleAt(*s, 90); }, 30))
                << "the click did not put the handle on 90 degrees";
            auto [cx, cy] = dialPoint(0);
            k.Wheel(cx, cy + k.Px(31), 4, 1);
            EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("shadow_dial_wheel")) && handleAt(*s, 105); }, 30))
                << "a turn of the wheel did not step the handle to 105 degrees";
        },
        320, 280, [&] { k.ClickBody(o.dialog, 200, 250); }, false);

    k.DoubleClick(k.RowMiddleX(), k.RowTop(1) + k.Px(35));
    Opened again = OpenedEditor(k, "shadow_again", 320, 280, 1);
    ASSERT_GT(again.dialog.w, 0);
    EXPECT_TRUE(handleAt(*again.shot, 135)) << "Cancel did not give back 135 degrees";
    ChangeThenClose(
        k, "shadow_again", again,
        [&] {
            auto [x, y] = dialPoint(45);
            k.Click(x, y);
        },
        320, 280, [&] { k.ClickBody(again.dialog, 130, 250); }, true);
    EXPECT_TRUE(k.StoredHas("\\\"LSAngle\\\":45")) << k.Stored();
}

// Wall shadow: replaces the long shadow; its X offset stepped by the wheel moves it at once, and Enter
// (the editor's Ok) keeps it.
void WallShadow(Desk& k) {
    SCOPED_TRACE("wall shadow");
    k.ClickRow(0);
    k.Settled("wall_before");
    ASSERT_TRUE(k.ChooseEffect(1)) << "no effects menu";
    Opened o = OpenedEditor(k, "wall", 330, 235, 1);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_EQ(k.Rows(*o.shot), 2) << "the wall shadow did not replace the long shadow";
    ChangeThenClose(
        k, "wall", o,
        [&] {
            auto [x, y] = k.Body(o.dialog, 145, 22);
            k.Wheel(x, y, 4, 6);
        },
        330, 235, [&] { k.Key("Return"); }, true);
    EXPECT_TRUE(k.StoredHas("\"WSSettings\":\"{")) << k.Stored();
}

// Mirroring: replaces the wall shadow; a taller mirror image shows at once, Escape (the editor's
// Cancel) takes it back.
void Mirroring(Desk& k) {
    SCOPED_TRACE("mirroring");
    k.ClickRow(0);
    k.Settled("mirror_before");
    ASSERT_TRUE(k.ChooseEffect(2)) << "no effects menu";
    Opened o = OpenedEditor(k, "mirror", 250, 180, 1);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_EQ(k.Rows(*o.shot), 2) << "the mirroring did not replace the wall shadow";
    ChangeThenClose(
        k, "mirror", o,
        [&] {
            auto [x, y] = k.Body(o.dialog, 130, 62);
            k.Wheel(x, y, 4, 20);
        },
        250, 180, [&] { k.Key("Escape"); }, false);
}

// Blur: no new layer; the base icon is blurred as the editor opens beside its own row, a larger radius
// shows at once, and Cancel takes the blur away again (the layer had none).
void Blur(Desk& k) {
    SCOPED_TRACE("blur");
    k.ClickRow(0);
    auto before = k.Settled("blur_before");
    ASSERT_TRUE(k.ChooseEffect(3)) << "no effects menu";
    Opened o = OpenedEditor(k, "blur", 170, 110, 0);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_EQ(k.Rows(*o.shot), 2) << "blur made a layer or dropped the mirroring";
    EXPECT_GT(k.Changed(*o.shot, *before, o.dialog), 30) << "the opening blur does not show";
    auto [x, y] = k.Body(o.dialog, 125, 22);
    k.Wheel(x, y, 4, 5);
    EXPECT_TRUE(k.WaitCanvas("blur_changed", *o.shot, false, o.dialog)) << "a larger blur does not show";
    k.ClickBody(o.dialog, 115, 95);
    EXPECT_TRUE(k.WaitClosed(170, 110)) << "the blur editor stays open";
    EXPECT_TRUE(k.WaitCanvas("blur_cancelled", *before, true)) << "Cancel left the base icon blurred";
}

// Clip with a form: the command bar's item clips the base icon, the clip-form editor opens beside its
// row with the frame on the canvas, and Ok keeps the clip.
void ClipWithForm(Desk& k) {
    SCOPED_TRACE("clip with a form");
    k.ClickRow(0);
    auto before = k.Settled("clipform_before");
    k.Click(k.d.ItemX(3), k.d.ItemY());
    Opened o = OpenedEditor(k, "clipform", 290, 210, 0);
    ASSERT_GT(o.dialog.w, 0);
    EXPECT_GT(k.Changed(*o.shot, *before, o.dialog), 30) << "no clip on the canvas";
    k.ClickBody(o.dialog, 80, 180);
    EXPECT_TRUE(k.WaitClosed(290, 210)) << "the clip-form editor stays open";
    EXPECT_TRUE(k.WaitCanvas("clipform_kept", *before, false)) << "Ok dropped the clip";
}

// A shape below the base icon: the command bar's Shapes, its picker beside the new row closed with Ok.
void AShape(Desk& k) {
    SCOPED_TRACE("a shape");
    k.ClickRow(0);
    auto before = k.Settled("shape_before");
    k.Click(k.d.ItemX(1), k.d.ItemY());
    Opened picker = OpenedEditor(k, "shape", 220, 240, 1);
    ASSERT_GT(picker.dialog.w, 0);
    k.ClickBody(picker.dialog, 75, 205);
    ASSERT_TRUE(k.WaitClosed(220, 240)) << "the shape picker stays open";
    std::shared_ptr<DrawingSurface> shaped;
    EXPECT_TRUE(k.WaitCanvas("shape_added", *before, false, {}, &shaped)) << "no shape on the canvas";
    EXPECT_EQ(k.Rows(*shaped), k.Rows(*before) + 1) << "no row for the shape";
}

// The outline of the shape: the command bar's Line item draws it as its outline; the layer settings
// menu's second entry (after the shape picker's) opens the outline editor beside the row, whose wider
// line Ok keeps; Line again gives back the filled shape.
void Outline(Desk& k) {
    SCOPED_TRACE("outline");
    k.ClickRow(1);
    auto filled = k.Settled("outline_before");
    k.Click(k.d.ItemX(6), k.d.ItemY());
    std::shared_ptr<DrawingSurface> outlined;
    EXPECT_TRUE(k.WaitCanvas("outline_on", *filled, false, {}, &outlined)) << "Line drew no outline";
    EXPECT_GT(k.ChooseLayerSetting(1), 0) << "no layer settings menu";
    Opened o = OpenedEditor(k, "outline", 270, 140, 1);
    ASSERT_GT(o.dialog.w, 0);
    ChangeThenClose(
        k, "outline", o,
        [&] {
            auto [x, y] = k.Body(o.dialog, 175, 22);
            k.Wheel(x, y, 4, 6);
        },
        270, 140, [&] { k.ClickBody(o.dialog, 100, 105); }, true);
    EXPECT_TRUE(k.StoredHas("\"LineSettings\":\"{")) << k.Stored();
    k.Click(k.d.ItemX(6), k.d.ItemY());
    EXPECT_TRUE(k.WaitCanvas("outline_off", *filled, true)) << "Line off did not give back the filled shape";
}

// The shape clipped with the base icon's outline: the clip-with-icon editor lists the base icon, a click
// on it clips the shape at once, Ok keeps it.
void ShapeClippedWithTheIcon(Desk& k) {
    SCOPED_TRACE("clip with an icon");
    k.ClickRow(1);
    k.Settled("clipicon_before");
    k.Click(k.d.ItemX(4), k.d.ItemY());
    Opened o = OpenedEditor(k, "clipicon", 275, 240, 1);
    ASSERT_GT(o.dialog.w, 0);
    // The source list at (90, 50) of the body, its rows 40 units high: the base icon first.
    ChangeThenClose(
        k, "clipicon", o, [&] { k.ClickBody(o.dialog, 175, 70); }, 275, 240,
        [&] { k.ClickBody(o.dialog, 65, 215); }, true);
}

// Ctrl+C and Ctrl+V in the main window paste a copy of the selected shape; the layer settings menu's
// last entry duplicates it: one more row each time.
void PasteAndDuplicate(Desk& k) {
    SCOPED_TRACE("paste and duplicate");
    k.ClickRow(1);
    auto before = k.Settled("paste_before");
    const int rows = k.Rows(*before);
    k.FocusMainWindow();
    k.Key("ctrl+c");
    k.Key("ctrl+v");
    std::shared_ptr<DrawingSurface> s;
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("pasted")) && k.Rows(*s) == rows + 1; }, 30))
        << "Ctrl+V added no row";
    EXPECT_GT(k.ChooseLayerSetting(-1), 0) << "no layer settings menu";
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("duplicated")) && k.Rows(*s) == rows + 2; }, 30))
        << "Duplicate added no row";
}

// ---- reflections ----

// Hue (0 to 360 degrees) and chroma of a colour of the screen: a colour laid over the canvas's grey chess
// board or a row's grey keeps its hue at any opacity.
double Hue(const Rgb& c) {
    const int top = std::max({c.r, c.g, c.b}), d = top - std::min({c.r, c.g, c.b});
    if (d == 0) return 0;
    const double h = top == c.r ? (c.g - c.b) / double(d) : top == c.g ? (c.b - c.r) / double(d) + 2 : (c.r - c.g) / double(d) + 4;
    return h < 0 ? 60 * h + 360 : 60 * h;
}
int Chroma(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
double HueApart(double a, double b) { return std::min(std::fabs(a - b), 360 - std::fabs(a - b)); }
bool OfHue(const Rgb& c, double hue) { return Chroma(c) > 40 && HueApart(Hue(c), hue) < 25; }
std::string Text(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The drawing of one hue in the icon area and, below it, its reflection (upside down, squeezed to
// `height` of the drawing's height, fading) as the screen shows them.
struct Reflection {
    int top = -1, bottom = -1, below = -1; // the drawing's first and last row, the reflection's first
    Rgb inside{};                          // the colour inside the drawing (black: none found)
    int compared = 0, same = 0;            // points of the drawing's lower half, and those whose
    std::string firstOther;                // mirrored place shows their hue
};

Reflection ReflectionIn(const Desk& k, DrawingSurface& s, double hue, double height) {
    const Pixels px(s);
    const int x0 = k.Px(k.d.canvasX), y0 = k.Px(k.d.canvasY), x1 = k.Px(k.d.canvasX + k.d.side),
              y1 = k.Px(k.d.canvasY + k.d.side);
    auto drawn = [&](int y) {
        for (int x = x0; x < x1; ++x)
            if (OfHue(px.At(x, y), hue)) return true;
        return false;
    };
    Reflection r;
    int y = y0;
    while (y < y1 && !drawn(y)) ++y;
    if (y == y1) return r;
    r.top = y;
    while (y < y1 && drawn(y)) ++y;
    r.bottom = y - 1;
    while (y < y1 && !drawn(y)) ++y;
    if (y < y1) r.below = y;
    // Where the drawing is of one colour around a point, its mirrored place shows that hue.
    for (int v = r.bottom - (r.bottom - r.top) / 2; v <= r.bottom - 3; v += 2)
        for (int x = x0 + 3; x < x1 - 3; x += 2) {
            const Rgb c = px.At(x, v);
            if (!OfHue(c, hue)) continue;
            bool even = true;
            for (auto [dx, dy] : {std::pair{-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
                const Rgb n = px.At(x + dx, v + dy);
                even = even && Chroma(n) > 40 && HueApart(Hue(n), Hue(c)) < 4;
            }
            if (!even) continue;
            if (r.inside.r + r.inside.g + r.inside.b == 0) r.inside = c;
            const int mv = r.below + int(std::lround(height * (r.bottom - v)));
            if (r.below < 0 || mv >= y1) continue;
            const Rgb m = px.At(x, mv);
            ++r.compared;
            if (Chroma(m) > 20 && HueApart(Hue(m), Hue(c)) < 12) ++r.same;
            else if (r.firstOther.empty())
                r.firstOther = Text(c) + " at " + At(x, v) + ", " + Text(m) + " at " + At(x, mv);
        }
    return r;
}

// The drawing of the hue shows its reflection (the mirroring's default height of 40 %) on the canvas
// and in the picture of the mirroring's row; the colour inside the drawing.
Rgb ExpectReflection(const Desk& k, DrawingSurface& s, double hue, int mirroringRow, const std::string& what) {
    SCOPED_TRACE(what);
    const Reflection r = ReflectionIn(k, s, hue, 0.4);
    EXPECT_GT(r.top, 0) << "no drawing of hue " << hue << " on the canvas";
    EXPECT_GT(r.below, 0) << "no reflection of hue " << hue << " below the drawing's rows " << r.top << " to " << r.bottom;
    EXPECT_GT(r.compared, 40);
    EXPECT_GE(r.same, r.compared * 9 / 10) << r.same << " of " << r.compared
                                           << " mirrored places show the drawing's hue; the first other: " << r.firstOther;
    // The row's picture, left of its name.
    int ofHue = 0, other = 0;
    const Pixels px(s);
    for (int y = k.RowTop(mirroringRow) + k.Px(4); y < k.RowTop(mirroringRow + 1) - k.Px(4); ++y)
        for (int x = k.Px(213 + 4); x < k.Px(213 + 80); ++x) {
            const Rgb c = px.At(x, y);
            if (Chroma(c) <= 40) continue;
            ++(HueApart(Hue(c), hue) < 25 ? ofHue : other);
        }
    EXPECT_GT(ofHue, 30) << "the mirroring's row shows no reflection of hue " << hue << " (" << other << " pixels of other hues)";
    EXPECT_LE(other, ofHue / 10) << "the mirroring's row shows other hues";
    return r.inside;
}

// A search in the icons tab (all styles) and the result of the style and name double-clicked into the
// selection as its row; its cell shows the style's colour.
void SelectFromSearch(Desk& k, const Underline& design, const std::string& text, const std::string& name,
                      const std::string& style, int row, const std::function<bool(const Rgb&)>& colour) {
    SCOPED_TRACE("the " + style + " " + name + " found by " + text);
    const int id = k.Number("Select Images.ID From Images Join Styles On Styles.ID = Images.Styles_ID "
                            "Where Images.Name = ? And Styles.Name = ?",
                            {Variant(name), Variant(style)});
    ASSERT_GT(id, 0) << "the library has no " << style << " " << name;
    // The grid shows the results in the order of their names with their numbers, letters of either case
    // alike.
    auto key = [](std::string name, int n) {
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name + std::to_string(n);
    };
    std::vector<std::string> keys;
    if (auto rows = k.Query("Select Name, ID From Images Where Name like ?1 Or Synonyms like ?1", {Variant("%" + text + "%")}))
        for (int i = 0; i < rows->RecordCount(); ++i)
            keys.push_back(key(rows->ValueMatrix(i, 0).ToString(), rows->ValueMatrix(i, 1).ToInt()));
    std::sort(keys.begin(), keys.end());
    const int at = int(std::find(keys.begin(), keys.end(), key(name, id)) - keys.begin());
    const IconsPlaces icons{double(k.W), k.z};
    const int columns = int((k.W / k.z - 290 - 4) / 120);
    ASSERT_LT(at, 4 * columns) << "the icon is not in the grid's first rows";
    const int x = icons.CellX(at % columns), y = icons.CellY() + k.Px(110 * (at / columns));
    // The scope "all styles", the text typed into the search box and Return.
    k.Click(k.Px(665 + 20), icons.MainTop() + k.Px(3 + 8));
    k.FocusMainWindow();
    k.Click(k.Px(470 + 80), icons.MainTop() + k.Px(11 + 12));
    k.Key("ctrl+a");
    Output("xdotool type --delay 40 '" + text + "'");
    k.Key("Return");
    auto coloured = [&](DrawingSurface& s) {
        int n = 0;
        for (int v = y - k.Px(32); v < y + k.Px(32); v += 2)
            for (int u = x - k.Px(32); u < x + k.Px(32); u += 2) n += colour(PixelAt(s, u, v));
        return n;
    };
    std::shared_ptr<DrawingSurface> s;
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("search_" + text)) && coloured(*s) > 30; }, 60))
        << "cell " << at << " shows no icon in the style's colour";
    k.DoubleClick(x, y);
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("search_" + text + "_selected")) && icons.RowText(*s, row) > 50; }, 60))
        << "the double click put no icon into the selection";
}

// The layer list's question (300 x 140 units) answered: Yes 45 units left of its middle, No 25 right.
void Answer(const Desk& k, bool yes, int seconds = 60) {
    Geometry g;
    if (!k.WaitWindow(300, 140, g, seconds)) return;
    k.Click(g.x + k.Px(yes ? 150 - 45 + 20 : 150 + 25), k.BodyTop(g, 140) + k.Px(50 + 15));
    EXPECT_TRUE(k.WaitGone(300, 140)) << "the question stays";
}

// Reflections as a designer meets them: every layer deleted; a Duotone envelope and a Bold heart found
// in the icons tab; the envelope as the base icon, smaller, with a reflection from the effects menu
// (Ok): the reflection's row and the canvas show the envelope upside down in its violet. The next
// icon, the heart, turned by a hue shift of about 233 degrees (the colour panel's H slider dragged):
// violet, and so is its reflection (not the heart's orange turned twice); 120 and then 233 typed into the
// slider's box turn both green and violet again. Saved as a template, deleted and
// loaded again, the design shows the same; the previous icon, the envelope, reflects its turned hue.
void Reflections(Desk& k, const Underline& design) {
    SCOPED_TRACE("reflections");
    k.ClickRow(0);
    k.ClickLayerItem(0);
    Answer(k, true);
    std::shared_ptr<DrawingSurface> s;
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_cleared")) && k.Rows(*s) == 0; }, 60)) << "the layers stay";

    k.Click(design.x0 / 2 + 4, design.y - 12);
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_icons")) && FindUnderline(*s, 60, 130).x1 < design.x0 + 2; }, 60));
    SelectFromSearch(k, design, "envelope", "envelope", "Duotone", 0,
                     [](const Rgb& c) { return Chroma(c) > 60 && HueApart(Hue(c), 255) < 10; });
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    SelectFromSearch(k, design, "love", "heart", "Bold", 1,
                     [](const Rgb& c) { return Chroma(c) > 60 && HueApart(Hue(c), 38) < 10; });
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    k.Click((design.x0 + design.x1) / 2, design.y - 12);
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_design")) && k.Rows(*s) == 1; }, 60))
        << "the design has not the one base icon";
    // Smaller by the wheel over the zoom slider, so that the reflection stays inside the icon area.
    k.ClickRow(0);
    auto whole = k.Settled("reflect_envelope");
    k.Wheel(k.Px(k.d.canvasX + k.d.side / 2), k.Px(162), 5, 22);
    ASSERT_TRUE(k.WaitCanvas("reflect_envelope_smaller", *whole, false));
    k.Settled("reflect_envelope_smaller");
    ASSERT_TRUE(k.ChooseEffect(2)) << "no effects menu";
    Opened o = OpenedEditor(k, "reflection", 250, 180, 1);
    ASSERT_GT(o.dialog.w, 0);
    k.Key("Return");
    ASSERT_TRUE(k.WaitClosed(250, 180)) << "the reflection's editor stays open";
    s = k.Settled("reflect_envelope_mirrored");
    EXPECT_EQ(k.Rows(*s), 2);
    ExpectReflection(k, *s, 255, 1, "the Duotone envelope");

    // The next icon: the heart, orange; then the hue shift.
    k.StepIcon(0, +1);
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_heart")) && ReflectionIn(k, *s, 38, 0.4).below > 0; }, 60))
        << "the heart's reflection does not show";
    k.ClickRow(0);
    s = k.Settled("reflect_heart");
    ExpectReflection(k, *s, 38, 1, "the Bold heart");
    k.ClickPanel(5 + 8, 74 + 10); // HSL
    // The colour adjustment panel, below the filter panel and the colour themes (145 and 160 units high,
    // 5 apart), opened by its header's arrow; under HSL its first slider, 27 units down, is the hue's: its
    // marker dragged along the track (20 to 140 units in, -359 to 359 degrees) from 0 to about 233.
    const double adjustY = k.PanelY() + 145 + 5 + 160 + 5;
    auto trackX = [&](double degrees) { return int(std::lround((k.PanelX() + 20 + 120 * (degrees + 359) / 718) * k.z)); };
    const int hueY = k.Px(adjustY + 27 + 10), from = trackX(0), to = trackX(233);
    auto track = [&](DrawingSurface& shot) {
        std::vector<uint32_t> v;
        for (int x = from; x < to; x += 2) {
            const Rgb c = PixelAt(shot, x, hueY);
            v.push_back(uint32_t(c.r << 16 | c.g << 8 | c.b));
        }
        return v;
    };
    const auto closed = track(*k.Shot("reflect_hsl"));
    k.Click(k.Px(k.PanelX() + 10), k.Px(adjustY + 11));
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_colour_panel")) && track(*s) != closed; }, 30))
        << "the colour panel did not open";
    k.Settled("reflect_colour_panel");
    DragBy(from, hueY, to - from, 0);
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_heart_dragged")) && ReflectionIn(k, *s, 271, 0.4).top > 0; }, 60))
        << "the heart did not turn violet";
    s = k.Settled("reflect_heart_dragged");
    ExpectReflection(k, *s, 271, 1, "the heart turned by dragging");
    // A hue typed into the slider's box (150 units in) and ended by Return reaches the reflection too:
    // 120 turns the orange to green, 233 back to the violet.
    auto typeHue = [&](const char* degrees) {
        k.FocusMainWindow(); // the keys go to the main window, not to the closed editor's
        k.Click(k.Px(k.PanelX() + 150 + 14), k.Px(adjustY + 27 + 9));
        k.Key("ctrl+a");
        Output(std::string("xdotool type --delay 40 '") + degrees + "'");
        k.Key("Return");
    };
    typeHue("120");
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_heart_typed")) && ReflectionIn(k, *s, 158, 0.4).below > 0; }, 60))
        << "the heart typed to 120 degrees did not turn green with its reflection";
    s = k.Settled("reflect_heart_typed");
    ExpectReflection(k, *s, 158, 1, "the heart turned by a typed 120");
    typeHue("233");
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_heart_turned")) && ReflectionIn(k, *s, 271, 0.4).below > 0; }, 60))
        << "the heart typed to 233 degrees did not turn violet again";
    auto turned = k.Settled("reflect_heart_turned");
    const Rgb heart = ExpectReflection(k, *turned, 271, 1, "the heart turned by about 233 degrees");
    // Orange 38 degrees turned by 233 is violet; a pixel of the track is about 5 degrees.
    EXPECT_NEAR(heart.r, 131, 12) << Text(heart);
    EXPECT_NEAR(heart.g, 10, 4) << Text(heart);
    EXPECT_NEAR(heart.b, 245, 4) << Text(heart);

    // Saved as a template (the dialog's name box at 100, 50, Save at 90, 130), every layer deleted,
    // the template loaded (its row in the list of name order, 60 units high from 10, 10; Load at 20, 250).
    const std::string name = "0 Reflections " + std::to_string(::getpid());
    k.ClickLayerItem(6);
    Geometry g;
    ASSERT_TRUE(k.WaitWindow(320, 200, g)) << "no save dialog";
    k.Click(g.x + k.Px(205), k.BodyTop(g, 200) + k.Px(62));
    k.Key("ctrl+a");
    Output("xdotool type --delay 40 '" + name + "'");
    k.Shot("reflect_save");
    k.Click(g.x + k.Px(90 + 35), k.BodyTop(g, 200) + k.Px(130 + 15));
    ASSERT_TRUE(k.WaitGone(320, 200)) << "the save dialog stays";
    ASSERT_TRUE(WaitFor([&] { return k.Number("Select count(*) From Layer Where Name = ?", {Variant(name)}) == 1; }, 30))
        << "no template saved";
    k.ClickRow(0);
    k.ClickLayerItem(0);
    Answer(k, true);
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_cleared_again")) && k.Rows(*s) == 0; }, 60)) << "the layers stay";
    const int row = k.Number("Select count(*) From Layer Where Name < ?", {Variant(name)});
    ASSERT_LT(row, 3) << "the template is not in the list's first rows";
    k.ClickLayerItem(7);
    Answer(k, false, 3); // an unsaved design is asked about first
    ASSERT_TRUE(k.WaitWindow(320, 330, g)) << "no load dialog";
    k.Click(g.x + k.Px(10 + 150), k.BodyTop(g, 330) + k.Px(10 + 2 + 60 * row + 30));
    k.Settled("reflect_load");
    k.Click(g.x + k.Px(20 + 40), k.BodyTop(g, 330) + k.Px(250 + 15));
    ASSERT_TRUE(k.WaitGone(320, 330)) << "the load dialog stays";
    ASSERT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_loaded")) && k.Rows(*s) == 2; }, 60))
        << "the loaded design has not its two layers";
    s = k.Settled("reflect_loaded");
    EXPECT_LE(k.Changed(*s, *turned), 30) << "the loaded design looks different";
    const Rgb loaded = ExpectReflection(k, *s, 271, 1, "the loaded heart");
    EXPECT_NEAR(loaded.r, heart.r, 2) << Text(loaded);
    EXPECT_NEAR(loaded.g, heart.g, 2) << Text(loaded);
    EXPECT_NEAR(loaded.b, heart.b, 2) << Text(loaded);
    // The previous icon: the envelope's violet turned by 233 degrees.
    k.StepIcon(0, -1);
    EXPECT_TRUE(WaitFor([&] { return (s = k.Shot("reflect_loaded_envelope")) && ReflectionIn(k, *s, 128, 0.4).below > 0; }, 60))
        << "the envelope's reflection does not show";
    s = k.Settled("reflect_loaded_envelope");
    ExpectReflection(k, *s, 128, 1, "the loaded envelope turned by 233 degrees");
}

} // namespace

TEST(EffectsOnX11, EffectsMenuMakesEachEffectAndItsEditorChangesLiveKeepsOnOkAndRestoresOnCancel) {
    PV_NEEDS_SCREEN(MissingForSession());
    CopiedFolder folder;
    folder.CopyShippedData();
    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "EffectsE2E_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const int W = shot->Width(), H = shot->Height();
    const double z = H >= 900 ? 1.25 : 1.0;
    Desk k{program, W, H, z, DesignPlaces(W, H, z), folder.dir + "/Database/Pellavine.db", Secret("DatabasePassword")};
    k.emptyRowInk = k.RowInk(*shot, 0);

    TakeABaseIcon(k, design);
    ASSERT_FALSE(HasFatalFailure());
    auto symbolOnly = k.Settled("symbol_only");
    // A failed step can leave a modal dialog open: the steps after it would only wait.
    auto next = [&] { return !HasFailure() && program.WaitExit(0) == -1; };
    std::shared_ptr<DrawingSurface> glowing;
    GlowFromTheMenu(k, glowing);
    if (next()) GlowDragsItsSymbol(k, *symbolOnly, *glowing);
    if (next()) LongShadowAndItsDial(k);
    if (next()) WallShadow(k);
    if (next()) Mirroring(k);
    if (next()) Blur(k);
    if (next()) ClipWithForm(k);
    if (next()) AShape(k);
    if (next()) Outline(k);
    if (next()) ShapeClippedWithTheIcon(k);
    if (next()) PasteAndDuplicate(k);
    if (next()) Reflections(k, design);
    EXPECT_EQ(program.WaitExit(0), -1) << program.Errors();
}

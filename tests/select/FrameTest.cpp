// The selection view's frame: the Click chain that fills the drop-downs and the grid when the first
// tab is shown, the stored style and theme, the grid's cells and the status line.
#include "SelectTestEnv.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>

#include "app/AppContext.h"
#include "data/cConfig.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/VbError.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/BoxText.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"
#include "tests/support/HostileDrawings.h"

using namespace pv;
using selecttest::SelectViewTest;

namespace {

// The stored settings as a new settings object reads them from the database.
cConfig Stored() { return cConfig(Cnn(), cConfig::Environment{"", [] { return 1080; }}); }

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint32_t Pixel(DrawingSurface& s, double x, double y) {
    PixelView2D<uint32_t> v;
    s.BindPixels2D(v);
    const uint32_t p = v(int(x), int(y));
    s.ReleasePixels2D(v);
    return p & 0xFFFFFF;
}

} // namespace

TEST_F(SelectViewTest, TheFirstTabRunsTheClickChainOnTheStoredStyleAndTheme) {
    Open(2, 20);
    EXPECT_FALSE(view) << "the view is made when its tab is first used";
    ClickTab(1);
    ASSERT_EQ(Current(), "IconSelectView");
    // The built-in style and the design elements are not listed; each style once, by name.
    EXPECT_EQ(view->StyleItems->Keys(), (std::vector<std::string>{"Bold", "Duotone"}));
    EXPECT_EQ(view->DropStyles->ListIndex(), 1);
    EXPECT_EQ(view->DropStyles->Text(), "Duotone");
    EXPECT_EQ(view->ThemeItems->Keys(), (std::vector<std::string>{"Arrows", "People"}));
    EXPECT_EQ(view->DropThemes->Text(), "Arrows");
    // The grid: the theme's icons in the order of their keys, the first cell current, none selected.
    EXPECT_EQ(Keys(IconList()), (std::vector<std::string>{"100% Sure5", "a_b6", "Arrow10"}));
    EXPECT_EQ(view->vlstIcons->ListCount(), 3);
    EXPECT_EQ(view->vlstIcons->ListIndex(), 0);
    EXPECT_TRUE(view->vlstIcons->GetSelections().empty());
    EXPECT_FALSE(view->btnRename->Widget().Enabled());
    EXPECT_FALSE(view->btnDeleteIcons->Widget().Enabled());
    EXPECT_EQ(view->Statusbar->Caption(), "3 Icons  Selection: 0 Icons");
    EXPECT_EQ(Stored().LastStyleID(), 2);
    EXPECT_EQ(Stored().LastThemeID(), 20);

    // The lists fill the main panel: the selection list 250 wide at the right, the grid the rest.
    const WidgetCore& panel = view->vlstIcons->Widget().Parent()->Owner()->Widget();
    const double W = std::nearbyint(panel.InnerWidth()), H = std::nearbyint(panel.InnerHeight());
    const WidgetCore& grid = view->vlstIcons->Widget();
    const WidgetCore& chosen = view->vlstSelectedIcons->Widget();
    EXPECT_EQ(std::vector<double>({grid.Left(), grid.Top(), grid.Width(), grid.Height()}),
              std::vector<double>({10, 50, W - 290, H - 60}));
    EXPECT_EQ(std::vector<double>({chosen.Left(), chosen.Top(), chosen.Width(), chosen.Height()}),
              std::vector<double>({W - 270, 50, 250, H - 60}));

    // The grid gets the focus once, 40 ms after the view was built; the select-all key marks every
    // cell, which enables delete but leaves rename as it was.
    EXPECT_TRUE(view->tmrActivate);
    headless::AdvanceClock(50);
    EXPECT_FALSE(view->tmrActivate);
    EXPECT_TRUE(grid.HasFocus());
    headless::PressKey(Form(), 'A', vk::CtrlMask);
    EXPECT_EQ(view->vlstIcons->GetSelections(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(view->btnDeleteIcons->Widget().Enabled());
    EXPECT_FALSE(view->btnRename->Widget().Enabled());
    // A resized window places the lists anew.
    headless::Resize(Form(), 1500, 900);
    const double W2 = std::nearbyint(panel.InnerWidth());
    EXPECT_EQ(grid.Width(), W2 - 290);
    EXPECT_EQ(chosen.Left(), W2 - 270);

    // Another style: the stored theme is kept where the style has it.
    view->DropStyles->ListIndex(0);
    EXPECT_EQ(view->DropThemes->Text(), "Arrows");
    EXPECT_EQ(Keys(IconList()), (std::vector<std::string>{"axb7", "Heart Break2"}));
    EXPECT_EQ(Stored().LastStyleID(), 1);
    // Another tab and back: the view is shown again, not built again.
    ClickTab(2);
    ClickTab(1);
    EXPECT_EQ(view->StyleItems->Count(), 2);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, StoredChoicesThatAreNotListedFallBackToTheFirstAndAreStored) {
    Open(3, 22); // the built-in style is not listed; "Badges" belongs to no listed style
    ClickTab(1);
    EXPECT_EQ(view->DropStyles->Text(), "Bold");
    EXPECT_EQ(view->DropThemes->Text(), "Arrows");
    EXPECT_EQ(Stored().LastStyleID(), 1);
    EXPECT_EQ(Stored().LastThemeID(), 20);
}

TEST_F(SelectViewTest, ALibraryOfDesignElementsOnlyLeavesTheListsEmpty) {
    Open(1, 19, false);
    Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (4, 'Design Elements')");
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (22, 'Badges')");
    Cnn()->ExecuteSql("Insert Into Images (ID, Name, Styles_ID, Themes_ID) Values (9, 'Badge', 4, 22)");
    ClickTab(1);
    EXPECT_EQ(view->StyleItems->Count(), 0);
    EXPECT_EQ(view->DropThemes->ListCount(), 0);
    EXPECT_EQ(view->vlstIcons->ListCount(), 0);
    EXPECT_EQ(view->Statusbar->Caption(), "0 Icons  Selection: 0 Icons");
    EXPECT_EQ(errors, std::vector<std::string>{});
    // The search box emptied and left shows the chosen theme's icons in place of those found: with no theme
    // in the list, none; and no choice is stored.
    view->txtSearch->Text("badge");
    view->btnSearch_Click();
    ASSERT_EQ(view->vlstIcons->ListCount(), 1);
    headless::Click(view->txtSearch->Widget());
    view->txtSearch->Text("");
    ClickRow(*view->vlstIcons, 0);
    EXPECT_EQ(view->txtSearch->Text(), view->SearchCueText);
    EXPECT_EQ(IconList().Count(), 0);
    EXPECT_EQ(view->vlstIcons->ListCount(), 0);
    EXPECT_EQ(view->Statusbar->Caption(), "0 Icons  Selection: 0 Icons");
    EXPECT_EQ(Stored().LastStyleID(), 1);
    EXPECT_EQ(Stored().LastThemeID(), 19);
    // A development run's copy of the chosen theme finds no icons to copy, and makes no file.
    std::filesystem::create_directories(env.dir + "/NewIconsDatabase");
    std::string caption;
    headless::OnModal([&](FormWindow& f) {
        caption = f.Caption();
        headless::Click(f, "ToolWindows/btnOk");
    });
    view->btnExportToIconsDB_Click();
    EXPECT_EQ(caption, "Speicherung Icon Sets");
    EXPECT_TRUE(std::filesystem::is_empty(env.dir + "/NewIconsDatabase"));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A stored row that cannot be drawn or read is reported once and then shows an empty cell, however often the
// grid is painted; the grid shows the rows after it, and the row can be deleted. Among them the drawings that a
// library filled before the workers drew holds (a kernel that made the SVG library end the program, noise that
// held it for minutes), and the values an earlier build's merge stored (a text where the zoom goes, an infinite
// offset, an offset beyond the square, a favourite mark "yes", a name that is a blob, no drawing). Each case
// has a cause of its own: a row's cause is told once in a run.
struct StoredRow {
    std::string label, column;
    Variant value;
    std::string report;
};
class SelectViewRowTest : public SelectViewTest, public testing::WithParamInterface<StoredRow> {};

TEST_P(SelectViewRowTest, ARowThatCannotBeDrawnIsReportedOnceAndPaintsEmptyAndCanBeDeleted) {
    const auto& [label, column, value, report] = GetParam();
    Open(2, 20);
    selecttest::AddTextRows(*ResourcesCnn(), {{"ValueNotNumber", "%1 is not a finite number.", ""},
                                              {"ValueOutOfRange", "%1 is not between %2 and %3.", ""},
                                              {"ValueNotFlag", "%1 is not -1, 0 or 1.", ""},
                                              {"ValueNotText", "%1 is not a text in UTF-8.", ""},
                                              {"ValueNoDrawing", "The row has no drawing.", ""}});
    env.LoadTexts();
    ASSERT_TRUE(Cnn()->ExecuteSql("Update Images Set " + column + " = ? Where ID = 5", {value}));
    // The headless loop hands a paint's error to its caller where the program shows its error report; the grid
    // tells its errors once the paint is over (the loop's next tick), through the program's error report.
    std::vector<std::string> reports;
    auto reported = [&](auto&& step) {
        try {
            step();
        } catch (const VbError& e) {
            reports.push_back(e.Description());
        }
    };
    reported([&] { ClickTab(1); });
    std::shared_ptr<DrawingSurface> shot;
    for (int paint = 0; paint < 3; ++paint)
        reported([&] {
            view->vlstIcons->Widget().Refresh();
            headless::Pump();
            shot = headless::Capture(Form());
            headless::AdvanceClock(5);
        });
    EXPECT_EQ(reports, std::vector<std::string>{}) << "no paint fails";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("cvIconSelectView:vlstIcons_OwnerDrawItem ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(report), std::string::npos) << errors[0];
    EXPECT_EQ(view->vlstIcons->ListCount(), 3);
    EXPECT_EQ(view->Statusbar->Caption(), "3 Icons  Selection: 0 Icons");
    // Cell 0 (image 5) is empty where its square would be; cell 1 is drawn.
    ASSERT_TRUE(shot);
    ASSERT_EQ(view->RowAt(0)->ID.ToInt(), 5);
    double lx, ly, lw, lh;
    view->vlstIcons->Widget().AbsolutePixelRect(lx, ly, lw, lh);
    const double z = view->vlstIcons->Widget().ZoomFactor();
    auto at = [&](int cell, double x, double y) { return Pixel(*shot, lx + (2 + cell * 120 + x) * z, ly + (1 + y) * z); };
    EXPECT_NE(at(0, 28 + 32, 2 + 32), 0x0000FFu);
    EXPECT_EQ(at(1, 28 + 32, 2 + 32), 0x00FF00u);
    // Chosen and deleted like any icon.
    ClickRow(*view->vlstIcons, 0);
    headless::OnModal([](FormWindow& f) { headless::TypeText(f, "y"); });
    reported([&] { headless::Click(view->btnDeleteIcons->Widget()); });
    EXPECT_EQ(Cnn()->Query("Select count(*) From Images Where ID = 5")->ValueMatrix(0, 0).ToInt(), 0);
    EXPECT_EQ(Keys(IconList()), (std::vector<std::string>{"a_b6", "Arrow10"}));
    headless::AdvanceClock(5);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SelectViewRowTest,
    testing::Values(
        StoredRow{"Broken", "SVG", Variant(ToBytes("<svg a stored row that cannot be drawn")), "Invalid SVG"},
        StoredRow{"Kernel", "SVG", Variant(ToBytes(hostile::PanickingKernel())), "could not be drawn"},
        StoredRow{"Noise", "SVG", Variant(ToBytes(hostile::EndlessTurbulence())), "take too long to draw"},
        StoredRow{"ZoomText", "Zoom", Variant("abc"), "Image 5: Zoom is not a finite number."},
        StoredRow{"OffsetInfinite", "OffsetY", Variant(std::numeric_limits<double>::infinity()), "Image 5: OffsetY is not a finite number."},
        StoredRow{"OffsetOutside", "OffsetX", Variant(75), "Image 5: OffsetX is not between -50 and 50."},
        StoredRow{"FavouriteText", "Overlay", Variant("yes"), "Image 5: Overlay is not -1, 0 or 1."},
        StoredRow{"NameBlob", "Name", Variant(ToBytes("100% Sure")), "Image 5: Name is not a text in UTF-8."},
        StoredRow{"NoDrawing", "SVG", Variant::Null(), "Image 5: The row has no drawing."}),
    [](const testing::TestParamInfo<StoredRow>& p) { return p.param.label; });

// A blank row goes into no selection: a double click and select-all hand over only the others.
TEST_F(SelectViewTest, ABlankRowGoesIntoNoSelection) {
    Open(2, 20);
    ASSERT_TRUE(Cnn()->ExecuteSql("Update Images Set Zoom = 'abc' Where ID = 6"));
    ClickTab(1);
    DoubleClickRow(*view->vlstIcons, 1);
    EXPECT_EQ(Design().SelectedIcons().Count(), 0);
    view->btnSelectAll_Click();
    EXPECT_EQ(Keys(Design().SelectedIcons()), (std::vector<std::string>{"100% Sure5", "Arrow10"}));
    EXPECT_EQ(errors.size(), 1u) << "its one report";
}

// A name of 100,000 characters (stored by an earlier build's merge) is laid out only as far as its cell can show
// it, in the grid and in the selection list: what a paint lays out is bounded by the cell, not by the name.
TEST_F(SelectViewTest, ALongNameIsLaidOutOnlyAsFarAsItsCellShowsIt) {
    Open(2, 20);
    std::string name;
    while (name.size() < 100000) name += "wide_name ";
    ASSERT_TRUE(Cnn()->ExecuteSql("Update Images Set Name = ? Where ID = 6", {Variant(name)}));
    PaintRecording recording;
    ClickTab(1);
    DoubleClickRow(*view->vlstIcons, 2);
    ASSERT_EQ(Design().SelectedIcons().Count(), 1);
    view->vlstSelectedIcons->Widget().Refresh();
    headless::Pump();
    // The grid's cell: 110 x 40 units of names at 10 points; a row of the selection list: one line.
    const size_t cell = CharactersABoxShows(110, 40, 10, false);
    std::map<std::string, size_t> longest;
    for (const PaintedItem& item : recording.Items()) {
        const auto widget = item.widget.lock();
        if (!widget || item.text.find("wide_name") == std::string::npos) continue;
        size_t& most = longest[widget->Key()];
        most = std::max(most, item.text.size());
        EXPECT_TRUE(item.cut) << widget->Key();
    }
    ASSERT_EQ(longest.size(), 2u);
    EXPECT_LE(longest["vlstIcons"], cell + 3) << "characters handed to the layout, and the ellipsis";
    EXPECT_LE(longest["vlstSelectedIcons"], 2 * cell);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SelectViewTest, GridCellsShowTheThumbnailAboveTheName) {
    Open(2, 20);
    ClickTab(1);
    auto shot = headless::Capture(Form());
    double lx, ly, lw, lh;
    view->vlstIcons->Widget().AbsolutePixelRect(lx, ly, lw, lh);
    const double z = view->vlstIcons->Widget().ZoomFactor();
    // Cell k's thumbnail: 64 x 64 units at ((120 - 64) / 2, 2) in the cell (the cell at 2, 1 in the list).
    auto at = [&](int cell, double x, double y) { return Pixel(*shot, lx + (2 + cell * 120 + x) * z, ly + (1 + y) * z); };
    EXPECT_EQ(at(0, 28 + 32, 2 + 32), 0x0000FFu) << "100% Sure: blue";
    EXPECT_EQ(at(1, 28 + 32, 2 + 32), 0x00FF00u) << "a_b: green";
    EXPECT_EQ(at(1, 28 + 2, 2 + 2), 0x00FF00u);
    EXPECT_EQ(at(1, 28 + 62, 2 + 62), 0x00FF00u);
    for (auto [x, y] : {std::pair{28 - 3.0, 2 + 32.0}, {28 + 67.0, 2 + 32.0}, {60.0, 2 + 67.0}}) {
        EXPECT_NE(at(1, x, y), 0x00FF00u) << x << "," << y;
        EXPECT_NE(at(1, x, y), 0x0000FFu) << x << "," << y;
    }
    // The name below: some pixels in the text colour in the box 0, 70, 120 x 40.
    const uint32_t background = at(1, 4, 100);
    int text = 0;
    for (double y = 72; y < 108; y += 0.5)
        for (double x = 5; x < 115; x += 0.5) text += at(1, x, y) != background;
    EXPECT_GT(text, 20);
}

namespace {

// Images of style 1 and theme 19 from ID 100 on, each a square in a colour of its own.
uint32_t ManyColour(int id) { return (uint32_t(id) * 2654435761u) & 0xFFFFFFu; }

void AddManyImages(int count) {
    Cnn()->BeginTrans();
    for (int id = 100; id < 100 + count; ++id) {
        char css[8];
        std::snprintf(css, sizeof css, "#%06x", ManyColour(id));
        const std::string svg = selecttest::Square(css);
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 19)",
                          {Variant(id), Variant("Many" + std::to_string(id)), Variant(Bytes(svg.begin(), svg.end()))});
    }
    Cnn()->CommitTrans();
}

} // namespace

TEST_F(SelectViewTest, ALargeThemeShowsItsPagesAndHandsOverEveryDrawing) {
    // More images than one query reads drawings for, each in a colour of its own.
    Open();
    AddManyImages(1200);
    ClickTab(1);
    cwVListNew& grid = *view->vlstIcons;
    ASSERT_EQ(grid.ListCount(), 1202);

    // The last page: each cell's thumbnail in its image's colour.
    grid.ScrollIndex(grid.ScrollIndex() + 10000);
    auto shot = headless::Capture(Form());
    double lx, ly, lw, lh;
    grid.Widget().AbsolutePixelRect(lx, ly, lw, lh);
    const double z = grid.Widget().ZoomFactor();
    const int cols = grid.ColsPerRow(), first = grid.ScrollIndex() * cols;
    for (int cell = first; cell < grid.ListCount(); cell += 7) {
        const int row = (cell - first) / cols, col = (cell - first) % cols;
        const int id = int(view->RowAt(cell)->ID.ToLong());
        if (id < 100) continue;
        EXPECT_EQ(Pixel(*shot, lx + (2 + col * 120 + 60) * z, ly + (1 + row * 110 + 34) * z), ManyColour(id)) << id;
    }

    // Everything into the selection: every entry with its own drawing.
    view->btnSelectAll_Click();
    KeyedCollection& chosen = Design().SelectedIcons();
    ASSERT_EQ(chosen.Count(), 1202);
    auto rs = Cnn()->Query("Select ID, Name, SVG From Images Where Styles_ID = 1 And Themes_ID = 19");
    for (int row = 0; row < rs->RecordCount(); ++row) {
        const std::string key = rs->ValueMatrix(row, 1).ToString() + rs->ValueMatrix(row, 0).ToString();
        ASSERT_TRUE(chosen.Exists(key)) << key;
        EXPECT_EQ(std::dynamic_pointer_cast<cSVGItem>(chosen.Item(key).ToObject())->SvgBytes(),
                  rs->ValueMatrix(row, 2).ToBytes())
            << key;
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The wheel down through a large theme and back up, a notch at a time: every page is drawn, each cell in
// its image's colour, and no paint reports an error. Rows that stay in sight keep their thumbnails, and
// the pages of the last notches come back with the drawings and thumbnails they had.
TEST_F(SelectViewTest, TheWheelBackUpThroughALargeThemeDrawsEveryPageFromWhatIsKept) {
    Open();
    AddManyImages(2400);
    ClickTab(1);
    cwVListNew& grid = *view->vlstIcons;
    ASSERT_EQ(grid.ListCount(), 2402);
    double lx, ly, lw, lh;
    grid.Widget().AbsolutePixelRect(lx, ly, lw, lh);
    const double z = grid.Widget().ZoomFactor();
    const int cols = grid.ColsPerRow();
    auto Cache = [&]() -> modPixelOps::SurfaceCache& { return env.app->SurfaceCache(); };
    std::vector<std::string> reports;
    // One notch (three rows) over the grid, the window painted.
    auto notch = [&](int notches) {
        try {
            headless::Wheel(Form(), lx + lw / 2, ly + lh / 2, notches);
            headless::Pump();
            return headless::Capture(Form());
        } catch (const VbError& e) {
            reports.push_back(e.Description());
            return std::shared_ptr<DrawingSurface>();
        }
    };
    // The cells of the page shown, each in its colour; the rows' layers and thumbnails by row.
    struct Kept {
        std::shared_ptr<cSVGItem> layer;
        std::shared_ptr<DrawingSurface> thumb;
    };
    auto page = [&](DrawingSurface& shot, std::map<int, Kept>* kept) {
        const int first = grid.ScrollIndex() * cols;
        const int end = std::min(grid.ListCount(), first + grid.VisibleRows() * cols);
        int wrong = 0;
        for (int cell = first; cell < end; ++cell) {
            const int row = (cell - first) / cols, col = (cell - first) % cols;
            const int id = int(view->RowAt(cell)->ID.ToLong());
            if (id >= 100 && Pixel(shot, lx + (2 + col * 120 + 60) * z, ly + (1 + row * 110 + 34) * z) != ManyColour(id))
                ++wrong;
            if (kept && !kept->count(cell)) {
                auto layer = view->IconAtRow(cell);
                (*kept)[cell] = {layer, modPixelOps::CachedSurface(*layer, Cache(), grid.ColWidth(), true)};
                EXPECT_TRUE((*kept)[cell].thumb) << "cell " << cell;
            }
        }
        return wrong;
    };

    std::map<int, Kept> seen;
    std::vector<int> tops;
    for (int n = 0; n < 40; ++n) {
        auto shot = notch(-1);
        ASSERT_TRUE(shot) << "notch " << n + 1 << " down: " << reports.back();
        tops.push_back(grid.ScrollIndex());
        EXPECT_EQ(page(*shot, n >= 30 ? &seen : nullptr), 0) << "notch " << n + 1 << " down";
    }
    ASSERT_EQ(tops.back() - tops.front(), 3 * int(tops.size() - 1)) << "three rows a notch, " << cols << " cells a row";
    // The thumbnails of the page shown, by cell.
    auto thumbnails = [&] {
        std::map<int, std::shared_ptr<DrawingSurface>> thumbs;
        for (int cell : view->PageRows())
            thumbs[cell] = modPixelOps::CachedSurface(*view->IconAtRow(cell), Cache(), grid.ColWidth(), true);
        return thumbs;
    };
    for (size_t n = 1; n < tops.size(); ++n) {
        const auto before = thumbnails();
        auto shot = notch(1);
        ASSERT_TRUE(shot) << "notch " << n << " up: " << reports.back();
        EXPECT_EQ(grid.ScrollIndex(), tops[tops.size() - 1 - n]);
        EXPECT_EQ(page(*shot, nullptr), 0) << "notch " << n << " up";
        // The rows painted before and after the notch keep their thumbnails.
        for (const auto& [cell, thumb] : thumbnails())
            if (before.count(cell)) {
                EXPECT_EQ(thumb, before.at(cell)) << "cell " << cell << ", notch " << n << " up";
            }
        // The rows of the three pages above the last one come back from what is kept: the same layers, the
        // same thumbnails.
        if (3 * int(n) > 3 * (grid.VisibleRows() + 1)) continue;
        const int first = grid.ScrollIndex() * cols, end = first + grid.VisibleRows() * cols;
        for (int cell = first; cell < end; ++cell) {
            const auto it = seen.find(cell);
            if (it == seen.end()) continue;
            EXPECT_EQ(view->IconAtRow(cell), it->second.layer) << "cell " << cell << ", notch " << n << " up";
            EXPECT_EQ(modPixelOps::CachedSurface(*it->second.layer, Cache(), grid.ColWidth(), true), it->second.thumb)
                << "cell " << cell << ", notch " << n << " up";
        }
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<std::string>{});
}

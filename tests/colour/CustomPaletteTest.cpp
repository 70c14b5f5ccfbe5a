// The custom palette: slot geometry on the painted page and the hit test, dragging (move, copy,
// overwrite), the colour sources (themes, the adjustment panel, the pipette, the design's images)
// and the button states, deleting colours and themes.
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwCustomPalette.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace colourtest;

namespace {

// The layer model reads the stored images from the test's main database.
struct ImageHost : ModelHost {
    // The design is held by reference and has to outlive this object; the connection is shared,
    // and serves for both the main and the resources database.
    ImageHost(cDesign& d, std::shared_ptr<SqliteConnection> c) : design(d), cnn(std::move(c)) {}
    cDesign& design;
    std::shared_ptr<SqliteConnection> cnn;
    modPixelOps::SurfaceCache cache;
    cDesign& Design() override { return design; }
    std::shared_ptr<SqliteConnection> MainConnection() override { return cnn; }
    std::shared_ptr<SqliteConnection> ResourcesConnection() override { return cnn; }
    std::shared_ptr<DrawingSurface> WorkSurface() override { return nullptr; }
    modPixelOps::SurfaceCache& SurfaceCache() override { return cache; }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view) override { return nullptr; }
    bool ShowIconBG() override { return false; }
    int32_t DefaultImageID() override { return 0; }
};

// kB and kD share green 200, kA and kC share green 30. A sort that starts with green therefore
// needs the red part to order either pair.
const int32_t kA = Rgb(200, 30, 30), kB = Rgb(30, 200, 30), kC = Rgb(30, 30, 200), kD = Rgb(240, 200, 0);

// An SVG whose shapes carry their colours in style declarations of three percentages.
std::string StyledSvg(const std::vector<std::string>& styles) {
    // Each style gets a path of its own, in the order given, which lets a test predict the order
    // of the colours found. The text goes in unescaped, so a style must not contain a double
    // quote.
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">)";
    for (const auto& st : styles) s += R"(<path style=")" + st + R"(" d="M0 0L10 10"/>)";
    return s + "</svg>";
}

class CustomPaletteTest : public ColourFixture {
protected:
    // The base has to run first, because the image host takes over the connection that it creates.
    void SetUp() override {
        ColourFixture::SetUp();
        images = std::make_unique<ImageHost>(design, host->cnn);
        SetModelHost(images.get());
    }
    // The model host is registered as a raw pointer, so it is withdrawn here, while the object
    // behind it still exists. The test's hold on the page is dropped before the base unloads the
    // form.
    void TearDown() override {
        page.reset();
        SetModelHost(nullptr);
        ColourFixture::TearDown();
    }
    // At 0, 0 the page's own coordinates equal window pixels, which the slot helpers rely on.
    // Themes, layers and icons are put in place before this call. A test that needs a second page
    // first removes the earlier one, since both go by the same key.
    void NewPage() {
        page = form->Widgets().Add(std::make_shared<cwCustomPalette>(host, design), "CustomPalette", 0, 0, 350, 370);
    }
    // A layer with a library image stored under the ID.
    std::shared_ptr<cSVGItem> Layer(const Variant& id, const std::string& svg = "") {
        // Without SVG text no row is written, which gives a layer whose ID has no image in the
        // library.
        if (!svg.empty())
            host->cnn->ExecuteSql("Insert Into Images (ID, Name, SVG) Values (?, 'img', ?)",
                                  {id, Variant(Bytes(svg.begin(), svg.end()))});
        auto l = std::make_shared<cSVGItem>();
        l->ID(id);
        return l;
    }
    // The design holds the layer alone, under the key, as its current layer; no icons are selected.
    void UseLayer(std::shared_ptr<cSVGItem> layer, const std::string& key = "7") {
        // Emptying the layers and both icon collections lets one test call this several times
        // without icons of an earlier step being counted.
        design.ClearLayers();
        design.BaseIcons().RemoveAll();
        design.OverlayIcons().RemoveAll();
        design.AddLayer(layer, key);
        // The pointer is moved away last; AddLayer above still needs it.
        design.CurrentLayer(std::move(layer));
    }
    // Slots count from 1, and an empty one reads -1, so two of these lists show whether any slot
    // changed.
    std::vector<int32_t> Slots() {
        std::vector<int32_t> r;
        for (int i = 1; i <= 40; ++i) r.push_back(page->SlotColor(i));
        return r;
    }
    // The centre of a slot square in window pixels (the page at 0, 0).
    static double SlotX(int slot) { return 12 + 30 * ((slot - 1) % 10) + 11; }
    // The grid's origin lies one row height above the first slots, hence the + 1. Slot 12 is in
    // the second row: 210 + 30 * 2 + 11 = 281, the 11 being half of the 22 pixel square.
    static double SlotY(int slot) { return 210 + 30 * ((slot - 1) / 10 + 1) + 11; }
    // Press, one move and release all carry the same shift mask. The point for 0 lies outside the
    // last square, which spans 282 to 304 across and 330 to 352 down.
    void DragSlot(int from, int to, int shift = 0) {
        headless::MouseDown(*form, SlotX(from), SlotY(from), 1, shift);
        const double x = to ? SlotX(to) : 340, y = to ? SlotY(to) : 365; // 0: off the grid
        headless::MouseMove(*form, x, y, 1, shift);
        headless::MouseUp(*form, x, y, 1, shift);
    }
    bool Enabled(const std::string& button) { return page->Button(button).Widget().Enabled(); }

    std::unique_ptr<ImageHost> images;
    std::shared_ptr<cwCustomPalette> page;
};

TEST_F(CustomPaletteTest, SlotsLieInFourRowsOfTenAndPaintByTheirState) {
    NewPage();
    double x0, y0;
    page->GridOrigin(x0, y0);
    EXPECT_EQ(x0, 12);
    EXPECT_EQ(y0, 210);
    page->ColorSelection(*List({kA, kB, kC}));
    Shot("colour_custom_palette.png");
    // The background is sampled left of the grid, which starts at x 12, so the checks do not
    // depend on a fixed page colour.
    const uint32_t accent = Screen(Rgb(0, 140, 195)), grey = Screen(Rgb(85, 85, 85)), back = Pixel(5, 300);
    // Slot 2, filled and not selected: its whole 22 x 22 square in its colour.
    EXPECT_EQ(Pixel(42, 240), Screen(kB));
    // Slot 2 starts at x 42, so 63 is its last column; 41 and 64 must already show the page.
    EXPECT_EQ(Pixel(63, 261), Screen(kB));
    EXPECT_EQ(Pixel(41, 250), back);
    EXPECT_EQ(Pixel(64, 250), back);
    // Slot 1, selected: a 2-wide accent frame on its outline, its colour 20 x 20 inside.
    EXPECT_EQ(Pixel(11, 250), accent);
    // The frame is centred on the outline at x 12 and covers columns 11 and 12, one pixel beyond
    // the square. The colour starts at 13, and down the page at 242.
    EXPECT_EQ(Pixel(12, 250), accent);
    EXPECT_EQ(Pixel(13, 250), Screen(kA));
    EXPECT_EQ(Pixel(22, 240), accent);
    EXPECT_EQ(Pixel(22, 242), Screen(kA));
    // Slot 4, empty: a grey frame only.
    EXPECT_EQ(Pixel(102, 250), grey);
    EXPECT_EQ(Pixel(104, 250), back);
    // Rows at y = 240, 270, 300 and 330; slot 40 at x = 282.
    for (int y : {270, 300, 330}) EXPECT_EQ(Pixel(12, y + 11), grey) << y;
    // Slot 40 is in the tenth column, 12 + 30 * 9 = 282, and its last pixel column is 303. Row
    // four starts at y 330, so 341 lies halfway down.
    EXPECT_EQ(Pixel(282, 341), grey);
    EXPECT_EQ(Pixel(303, 341), grey);
}

TEST_F(CustomPaletteTest, TheHitSquaresAreThePaintedSquares) {
    NewPage();
    struct Case {
        double x, y;
        int slot;
    };
    // A square takes in its left and top edge and ends before the 22nd pixel: slot 1 spans 12 up
    // to 34, so 33.5 hits and 34.5 misses. The rest of the 30 pixel step is gap, as at y 265.
    // Points left of, above and right of the grid give 0, and 312 must not count as an eleventh
    // column.
    for (Case c : {Case{12, 251, 1}, Case{33.5, 251, 1}, Case{34.5, 251, 0}, Case{38, 251, 0}, Case{42, 240, 2},
                   Case{12, 239, 0}, Case{12, 265, 0}, Case{12, 270, 11}, Case{303.5, 351.5, 40}, Case{5, 250, 0},
                   Case{312, 250, 0}})
        EXPECT_EQ(page->GetSlotAt(c.x, c.y), c.slot) << c.x << "," << c.y;
    // A press in a gap selects nothing; one on the left edge of a square selects it.
    headless::Click(*form, 102, 251);
    // 102 is the left edge of slot 4, 12 + 30 * 3. The next press, at 38, falls between the end of
    // slot 1 at 34 and the start of slot 2 at 42, so slot 4 stays selected.
    EXPECT_EQ(page->SelectedSlot(), 4);
    headless::Click(*form, 38, 251);
    EXPECT_EQ(page->SelectedSlot(), 4);
    headless::Click(*form, 42, 251);
    EXPECT_EQ(page->SelectedSlot(), 2);
}

// The drags build on each other: after the first, slots 2, 3 and 15 are filled; the copy adds 20;
// the third overwrites 2 and empties 3. Changing one step changes what the later ones start from.
TEST_F(CustomPaletteTest, DraggingMovesCtrlDraggingCopies) {
    NewPage();
    page->ColorSelection(*List({kA, kB, kC}));
    DragSlot(1, 15); // onto an empty slot: moved
    EXPECT_EQ(page->SlotColor(15), kA);
    EXPECT_EQ(page->SlotColor(1), -1);
    EXPECT_EQ(page->SelectedSlot(), 15);
    // With the button released no drag is under way, which reads as -1.
    EXPECT_EQ(page->DragSlot(), -1);
    DragSlot(2, 20, 2); // with Ctrl: copied
    EXPECT_EQ(page->SlotColor(20), kB);
    EXPECT_EQ(page->SlotColor(2), kB);
    DragSlot(3, 2, 3); // Ctrl with Shift is not a copy; onto a filled slot: overwritten
    EXPECT_EQ(page->SlotColor(2), kC);
    EXPECT_EQ(page->SlotColor(3), -1);
    const auto before = Slots();
    DragSlot(2, 2); // released on the source
    DragSlot(2, 0); // released off the grid
    DragSlot(5, 6); // pressed on an empty slot: no drag
    EXPECT_EQ(Slots(), before);
    // The press selects slot 5 although it is empty, and since no drag began, the release over
    // slot 6 does not move the selection there.
    EXPECT_EQ(page->SelectedSlot(), 5);
    EXPECT_FALSE(Enabled("btnDelete")); // the selected slot is empty
    // The pointer: a hand over a filled slot, an arrow elsewhere, size-all while dragging.
    headless::MouseMove(*form, SlotX(2), SlotY(2));
    EXPECT_EQ(page->Widget().MousePointer(), 32649);
    headless::MouseMove(*form, SlotX(7), SlotY(7));
    EXPECT_EQ(page->Widget().MousePointer(), 32512);
    headless::MouseDown(*form, SlotX(2), SlotY(2));
    // The 1 marks the button as held. Without it the move would be plain hovering, as in the two
    // moves before.
    headless::MouseMove(*form, SlotX(9), SlotY(9), 1);
    EXPECT_EQ(page->Widget().MousePointer(), 32646);
    headless::MouseUp(*form, SlotX(9), SlotY(9));
    EXPECT_EQ(page->SlotColor(9), kC);
    // The selection went with the colour from slot 2 to slot 9, which is filled, so deleting is
    // possible again.
    EXPECT_TRUE(Enabled("btnDelete"));
}

TEST_F(CustomPaletteTest, ASelectionFillsTheSlotsFromTheFront) {
    NewPage();
    page->ColorSelection(*List({kA, -1, kC}));
    // The getter leaves out empty slots, although the setter kept the gap: kC sits in slot 3, yet
    // comes second in this list.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kA, kC}));
    EXPECT_EQ(page->SlotColor(2), -1);
    EXPECT_EQ(page->SlotColor(4), -1);
    EXPECT_EQ(page->SelectedSlot(), 1);
    EXPECT_EQ(page->ColorAdjust().ColorItem()->Color(), kA);
    EXPECT_TRUE(Enabled("btnDelete"));
    EXPECT_TRUE(Enabled("btnDeleteAll"));
    std::vector<int32_t> fifty;
    // The first of these is black, number 0. It must count as a filled slot, since -1 alone stands
    // for empty.
    for (int i = 0; i < 50; ++i) fifty.push_back(Rgb(i, 2 * i, 3 * i));
    page->ColorSelection(*List(fifty));
    // Slots beyond the fortieth do not exist, so the last ten colours are dropped without an
    // error.
    EXPECT_EQ(Items(*page->ColorSelection()), std::vector<int32_t>(fifty.begin(), fifty.begin() + 40));
    page->ClearSelection();
    EXPECT_EQ(page->ColorSelection()->Count(), 0);
    EXPECT_EQ(page->ColorAdjust().ColorItem()->Color(), -1);
}

TEST_F(CustomPaletteTest, UserThemesLoadSortedAndCutToForty) {
    AddTheme(1, "Office Themes", {{'C', kA, ""}});
    AddTheme(2, "Web", {{'C', kB, ""}});
    std::vector<Row> many;
    // Every third row has type H, so a loader that read the C rows alone would come up with 30
    // colours instead of 40.
    for (int i = 0; i < 45; ++i) many.push_back({i % 3 == 0 ? 'H' : 'C', Rgb(i, 200 - i, 5 * i), ""});
    AddTheme(3, "Many", many);
    AddTheme(4, "Few", {{'C', kA, ""}, {'C', kD, ""}, {'C', kB, ""}});
    AddTheme(5, "few", {{'C', kC, ""}}); // another letter case is another theme
    NewPage();
    cwDropDownList& drop = page->DropDown();
    ASSERT_EQ(drop.ListCount(), 3); // the built-in themes are not offered
    // Listing the themes chooses none, and until one is chosen there is nothing for the delete
    // button to act on.
    EXPECT_EQ(drop.ListIndex(), -1);
    EXPECT_FALSE(Enabled("btnDeleteTheme"));
    std::vector<std::string> changed;
    page->ThemeChanged.Connect([&](const std::string& n) { changed.push_back(n); });
    drop.ListIndex(1); // "Few", "Many", "few" in the database's binary order
    ASSERT_EQ(changed, std::vector<std::string>{"Many"});
    EXPECT_TRUE(Enabled("btnDeleteTheme"));
    // Green, red, blue, each descending; rows of every type; the first 40.
    std::vector<int32_t> sorted;
    // Green falls from 200 by one per row, so sorting by it yields the rows in the order of i; the
    // five rows from green 160 down are the ones cut off.
    for (int i = 0; i < 40; ++i) sorted.push_back(Rgb(i, 200 - i, 5 * i));
    EXPECT_EQ(Items(*page->ColorSelection()), sorted);
    EXPECT_EQ(page->SelectedSlot(), 1);
    EXPECT_EQ(page->ColorAdjust().ColorItem()->Color(), sorted[0]);
    drop.ListIndex(0); // "Few": kD (green 200, red 240) before kB (green 200, red 30) before kA
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kD, kB, kA}));
    // "Many" had filled this slot. Loading the shorter theme has to empty the slots it does not
    // use.
    EXPECT_EQ(page->SlotColor(4), -1);
    EXPECT_EQ(changed.back(), "Few");
}

TEST_F(CustomPaletteTest, DeletingAThemeAsksRemovesItAndKeepsTheSlots) {
    AddTheme(3, "Mine", {{'C', kA, ""}, {'H', kB, ""}});
    AddTheme(4, "Other", {{'C', kC, ""}});
    NewPage();
    page->DropDown().ListIndex(0);
    int deleted = 0;
    page->ThemeDeleted.Connect([&] { ++deleted; });
    // The first click is answered with 7: the question is asked, but the theme stays and
    // ThemeDeleted is not raised. That is why the counter stands at 1 after the second click.
    host->answer = 7;
    headless::Click(page->Button("btnDeleteTheme").Widget());
    EXPECT_EQ(host->questions, std::vector<std::string>{"DeleteColorThemes||4|MsgDelColorThemes"});
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 3"), 1);
    host->answer = 6;
    headless::Click(page->Button("btnDeleteTheme").Widget());
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 3"), 0);
    // The theme's colours must go with it, or their rows would stay behind under an ID without a
    // theme.
    EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 3"), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(page->DropDown().ListCount(), 1);
    EXPECT_EQ(page->DropDown().ListIndex(), -1);
    EXPECT_FALSE(Enabled("btnDeleteTheme"));
    // The slots still hold the theme's colours in sorted order, kB with green 200 before kA with
    // green 30.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kB, kA}));
}

TEST_F(CustomPaletteTest, TheSystemThemeCannotBeDeletedUnderAnotherName) {
    AddTheme(1, "Renamed", {{'C', kA, ""}});
    NewPage();
    // The theme is offered in the list despite its ID of 1, so the refusal has to hold at
    // deletion, both on the button and in a direct call of DeleteTheme, which does not even ask.
    page->DropDown().ListIndex(0);
    EXPECT_EQ(page->SlotColor(1), kA);
    EXPECT_FALSE(Enabled("btnDeleteTheme"));
    page->DeleteTheme();
    EXPECT_TRUE(host->questions.empty());
    EXPECT_EQ(Count("Select * From ColorThemes Where ID = 1"), 1);
}

TEST_F(CustomPaletteTest, ImageColoursReplaceOrAppendWithoutLosingSlots) {
    auto layer = Layer(Variant(7), StyledSvg({"fill:rgb(50%,0%,100%);stroke:rgb(0%,100%,0%)",
                                              "fill:rgb(50%,0%,100%)", "opacity:1;fill:rgb(100%,0%,0%)"}));
    UseLayer(layer);
    NewPage();
    EXPECT_TRUE(Enabled("btnGetImageColors"));
    EXPECT_TRUE(Enabled("btnAddImageColors"));
    EXPECT_FALSE(Enabled("btnGetBaseColors"));
    // 50% of 255 is 127.5 and is cut to 127, so Rgb(128, 0, 255) would not match.
    const int32_t violet = 127 + 65536 * 255, green = Rgb(0, 255, 0), red = Rgb(255, 0, 0);
    page->ColorSelection(*List({kA, kB}));
    headless::Click(page->Button("btnGetImageColors").Widget());
    // Colours come in the order of their first appearance, with stroke counted like fill. The
    // second path repeats the violet and adds nothing.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{violet, green, red}));
    EXPECT_EQ(page->SelectedSlot(), 1);
    // Slot 1 is selected and holds violet, but the adjustment panel is left without a colour.
    // Setting ColorSelection, by contrast, loads the colour of slot 1 into it.
    EXPECT_EQ(page->ColorAdjust().ColorItem()->Color(), -1);

    // Slots 3 and 7 filled: packed into 1 and 2, the image's new colours from slot 3 on.
    std::vector<int32_t> two(7, -1);
    // Index 2 is slot 3 and index 6 is slot 7, because the list counts from 0.
    two[2] = kC;
    two[6] = green;
    page->ColorSelection(*List(two));
    headless::Click(page->Button("btnAddImageColors").Widget());
    // Green is in the palette already, so the image contributes violet and red alone, and slot 5
    // stays empty.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kC, green, violet, red}));
    EXPECT_EQ(page->SlotColor(5), -1);
    // Two slots of one colour both stay.
    page->ColorSelection(*List({kA, kA}));
    page->AddImageColors();
    // Duplicates are checked for the colours being added, not among those already in the slots.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kA, kA, violet, green, red}));
    // Forty filled slots: nothing can be added.
    page->ColorSelection(*List(std::vector<int32_t>(40, kD)));
    EXPECT_FALSE(Enabled("btnAddImageColors"));
    // Emptying the selected slot makes room for one colour, which is enough to turn the button on
    // again.
    page->DeleteSelectedColor();
    EXPECT_TRUE(Enabled("btnAddImageColors"));
}

TEST_F(CustomPaletteTest, AFailedColourScanKeepsThePalette) {
    // The second style has two percentages instead of three and makes the scan fail. The red found
    // in the first style must not reach the slots either.
    auto layer = Layer(Variant(8), StyledSvg({"fill:rgb(100%,0%,0%)", "fill:rgb(50%,50%)"}));
    UseLayer(layer);
    NewPage();
    page->ColorSelection(*List({kA, kB}));
    headless::Click(page->Button("btnGetImageColors").Widget());
    headless::Click(page->Button("btnAddImageColors").Widget());
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{kA, kB}));
    ASSERT_EQ(errors.size(), 2u);
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the error's description open.
    EXPECT_EQ(errors[0].rfind("cwCustomPalette:btnGetImageColors_Click#9", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("cwCustomPalette:btnAddImageColors_Click#9", 0), 0u) << errors[1];
    // These errors were expected; left in the list, they would fail the test in TearDown.
    errors.clear();
}

TEST_F(CustomPaletteTest, ImagesWithoutStyleColoursOrLibraryRowsGiveNone) {
    struct Case {
        Variant id;
        std::string svg;
    };
    // In turn: a colour in a fill attribute instead of a style, a style with a space after the
    // colon, and an ID without a library row. The first text contains a parenthesis followed by a
    // quote, which would end a plain raw string, hence the svg delimiter.
    const Case cases[] = {
        {Variant(9), R"svg(<svg xmlns="http://www.w3.org/2000/svg"><path fill="rgb(50%,0%,100%)" d="M0 0"/></svg>)svg"},
        {Variant(10), StyledSvg({"fill: rgb(50%,0%,100%)"})},
        {Variant("_BaseIco"), ""},
    };
    for (const Case& c : cases) {
        UseLayer(Layer(c.id, c.svg));
        NewPage();
        page->ColorSelection(*List({kA}));
        page->AddImageColors();
        EXPECT_EQ(Items(*page->ColorSelection()), std::vector<int32_t>{kA}) << c.id.ToString();
        page->GetImageColors();
        // Finding no colours is not a failure: replacing with nothing empties the palette, while
        // adding nothing above left kA in place.
        EXPECT_EQ(page->ColorSelection()->Count(), 0) << c.id.ToString();
        form->Widgets().Remove("CustomPalette");
    }
}

TEST_F(CustomPaletteTest, BaseColoursReadAllBaseIconsOrAllOverlays) {
    auto base = Layer(Variant(11), StyledSvg({"fill:rgb(100%,0%,0%)"}));
    auto second = Layer(Variant(12), StyledSvg({"fill:rgb(0%,0%,100%)", "fill:rgb(100%,0%,0%)"}));
    UseLayer(base, "_BaseIco");
    design.BaseIcons().Add(Variant(base), "11");
    design.BaseIcons().Add(Variant(second), "12");
    NewPage();
    EXPECT_EQ(page->BaseColorMode(), cwCustomPalette::BaseIconColors);
    ASSERT_TRUE(Enabled("btnGetBaseColors"));
    headless::Click(page->Button("btnGetBaseColors").Widget());
    // The icons are read in the order they were added: red from 11, then blue from 12, whose red
    // is a repeat and is dropped.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{Rgb(255, 0, 0), Rgb(0, 0, 255)}));
    form->Widgets().Remove("CustomPalette");

    // An overlay layer reads the overlays; one overlay alone leaves the button off.
    auto overlay = Layer(Variant(13), StyledSvg({"fill:rgb(0%,100%,0%)"}));
    overlay->UseAsOverlay(true);
    // This also empties the base icons, so from here on the overlays alone can supply colours.
    UseLayer(overlay, "_Overlay");
    design.OverlayIcons().Add(Variant(overlay), "13");
    NewPage();
    EXPECT_EQ(page->BaseColorMode(), cwCustomPalette::OverlayColors);
    EXPECT_FALSE(Enabled("btnGetBaseColors"));
    design.OverlayIcons().Add(Variant(second), "12");
    form->Widgets().Remove("CustomPalette");
    // The page is built anew after the second overlay was added, and now finds two of them.
    NewPage();
    EXPECT_TRUE(Enabled("btnGetBaseColors"));
    page->GetBaseColors();
    // Green comes from overlay 13, then blue and red in the order of the two styles in 12.
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 0, 0)}));
    // Without a chosen layer row none of the image buttons works.
    form->Widgets().Remove("CustomPalette");
    design.CurrentLayer(nullptr);
    NewPage();
    EXPECT_EQ(page->BaseColorMode(), cwCustomPalette::NoBaseColors);
    EXPECT_FALSE(Enabled("btnGetImageColors"));
    EXPECT_FALSE(Enabled("btnAddImageColors"));
}

TEST_F(CustomPaletteTest, ThePanelAndThePipetteColourTheSelectedSlot) {
    NewPage();
    EXPECT_FALSE(Enabled("btnDelete"));
    EXPECT_FALSE(Enabled("btnDeleteAll"));
    // The slot is empty, but a click selects it all the same, and that gives the typed colour its
    // target.
    headless::Click(*form, SlotX(3), SlotY(3));
    cwTextBox& hex = page->ColorAdjust().HexBox();
    headless::Click(hex.Widget());
    headless::TypeText(*form, "1A2B3C");
    EXPECT_EQ(page->SlotColor(3), Rgb(26, 43, 60));
    EXPECT_TRUE(Enabled("btnDelete"));
    EXPECT_TRUE(Enabled("btnDeleteAll"));

    headless::Click(*form, SlotX(12), SlotY(12));
    // Raising the event directly takes the place of picking a colour from the screen. Both the
    // slot and the adjustment panel have to follow it.
    page->Pipette().ColorChanged.Raise(kD);
    EXPECT_EQ(page->SlotColor(12), kD);
    EXPECT_EQ(page->ColorAdjust().ColorItem()->Color(), kD);
    EXPECT_EQ(Items(*page->ColorSelection()), (std::vector<int32_t>{Rgb(26, 43, 60), kD}));

    headless::Click(page->Button("btnDelete").Widget());
    EXPECT_EQ(page->SlotColor(12), -1);
    // The selection stays on slot 12, now empty, so this button turns off; slot 3 is still filled,
    // which keeps the other one on.
    EXPECT_FALSE(Enabled("btnDelete"));
    EXPECT_TRUE(Enabled("btnDeleteAll"));
    headless::Click(page->Button("btnDeleteAll").Widget());
    EXPECT_EQ(page->ColorSelection()->Count(), 0);
    // Deleting everything also moves the selection from slot 12 back to slot 1.
    EXPECT_EQ(page->SelectedSlot(), 1);
    EXPECT_FALSE(Enabled("btnDeleteAll"));
}

} // namespace

/*
 * Saves layered designs as templates and loads them back, both through the database and through
 * the bytes of a template file. A save writes one Layer row plus LayerEntries rows numbered from
 * the top layer down, each holding one layer as JSON text; a load turns these rows back into
 * layers and icon lists of the design in ctx. Tests empty the design between the two steps, so
 * that what they find afterwards comes from the stored rows. The fixture's image rows have to
 * exist before a design is built, because icons and layers refer to them by ID.
 */
#include "DataTestUtil.h"

#include "data/TemplateFile.h"
#include "data/cLayersEntries.h"
#include "data/modDB.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "platform/core/Json.h"

using namespace pv;
using pvtest::B;
using pvtest::DataTest;

namespace {

// An entry that nobody has written to serialises as {}, while its getters still answer with
// defaults such as visible, filter -1 and fill options 2. A key that is absent from the text
// therefore reads as its default.
TEST(LayersEntries, DefaultsAndRoundTrip) {
    cLayersEntries e;
    EXPECT_EQ(e.Content(), "{}");
    EXPECT_EQ(e.Key(), "");
    EXPECT_FALSE(e.IsBaseEntry());
    EXPECT_TRUE(e.Visible());
    EXPECT_EQ(e.ColorFilter(), -1);
    EXPECT_EQ(e.FillOptions(), 2);
    EXPECT_TRUE(e.r().IsEmpty());

    e.Key("_Overlay");
    e.ImageIDs("3,5");
    // The settings are JSON text carried as a string inside the entry's own JSON, so the quotes
    // and braces have to survive a second level of escaping.
    e.Settings(R"({"TextContent":"a \"q\" {b}","UseAsOverlay":true})");
    e.Visible(false);
    // Three cases for a colour part: r gets a number, G an empty Variant and B is not touched. The
    // last two both read back as having no value.
    e.r(Variant(255.0));
    e.G(Variant());
    cLayersEntries back;
    back.Content(e.Content());
    EXPECT_EQ(back.Key(), "_Overlay");
    EXPECT_EQ(back.ImageIDs(), "3,5");
    EXPECT_EQ(back.Settings(), e.Settings());
    EXPECT_FALSE(back.Visible());
    EXPECT_EQ(cLayersEntries::PartValue(back.r()), 255.0);
    EXPECT_EQ(cLayersEntries::PartValue(back.G()), std::nullopt);
    EXPECT_EQ(cLayersEntries::PartValue(back.B()), std::nullopt);

    // Text that is no JSON object leaves every default.
    for (const char* bad : {"{\"Key\":", "not json", "[1]", ""}) {
        // A new entry for each text, so that nothing left from the text before can pass for a
        // default.
        cLayersEntries b;
        b.Content(bad);
        EXPECT_EQ(b.Content(), "{}") << bad;
        EXPECT_EQ(b.FillOptions(), 2);
    }
}

// Gives each test four images of style Flat and listens to the design's change signals. The tests
// use the image IDs as literals: 3 is the one added as an overlay image, and 1 is what a missing
// image falls back to.
class TemplateTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        AddStyleTheme(1, "Flat", 19, "Basic");
        AddImage(1, "Alpha", 1, 19);
        AddImage(2, "Beta", 1, 19);
        AddImage(3, "Star", 1, 19, true);
        AddImage(4, "Heart", 1, 19);
        // Images that a load cannot find are replaced by this ID. A test that sets it to 0 makes
        // such layers drop out instead.
        ctx->DefaultImageID = modDB::ReadDefaultImageID();
        // What the layer list and the selected-icon list would be told.
        conns.emplace_back(D().LayersChanged.Connect([this](int32_t n) { layerCount = n; }));
        conns.emplace_back(D().SelectedIconsChanged.Connect([this](int32_t n) { selectedCount = n; }));
    }
    cDesign& D() { return ctx->design; }

    // Returns a layer that is not yet in the design, so callers can still set colour, opacity or
    // overlay use before AddLayer. The filter stays -1 unless given; BuildDesign passes 0 for the
    // two layers that get a colour item.
    std::shared_ptr<cSVGItem> ImageLayer(int id, const std::string& name, int32_t filter = -1) {
        auto l = std::make_shared<cSVGItem>();
        l->Init(Variant(id), B("<svg/>"), name, nullptr, true, filter, 2, "", false);
        return l;
    }

    // Long shadow, overlay, text, image layer, base icon (top to bottom); two base icons, one overlay icon.
    void BuildDesign() {
        D().ClearLayers();
        // The image list stored for the base entry comes from the icon lists and not from the
        // layer: it will read 1,2 although the base layer itself is image 1.
        modDB::AddBaseSVGs(D().SelectedIcons(), 0, 0, "",
                           {"[Images].ID In (?)", {Variant(VariantArray{Variant(1), Variant(2)})}}, false);
        modDB::AddBaseSVGs(D().BaseIcons(), 0, 0, "",
                           {"[Images].ID In (?)", {Variant(VariantArray{Variant(1), Variant(2)})}}, false);
        modDB::AddBaseSVGs(D().OverlayIcons(), 0, 0, "", {"[Images].ID = ?", {Variant(3)}}, false);

        auto shadow = std::make_shared<cSVGItem>();
        shadow->Init(Variant("LS1"), Bytes(), "Long Shadow", nullptr, true, -1, 2, "", false);
        shadow->EffType(1);
        // The shadow names its partners by layer key. Neither exists yet here, because layers are
        // added from top to bottom and the shadow lies above both.
        shadow->EffSymbolKey("_Overlay");
        shadow->EffBGKey("_BaseIco");
        shadow->LSAngle(120);
        D().AddLayer(shadow, "LS1");

        auto overlay = ImageLayer(3, "Star", 0);
        overlay->UseAsOverlay(true);
        cColorItem red;
        // Only red is set. The other five parts stay without a value, and the round trip has to
        // keep that state apart from a stored 0.
        red.r(255);
        overlay->ColorItem(red);
        D().AddLayer(overlay, "_Overlay");

        auto text = std::make_shared<cSVGItem>();
        text->Init(Variant("T1"), Bytes(), "Text", nullptr, false, -1, 3, "", false);
        text->TextContent("Hello");
        D().AddLayer(text, "T1");

        auto heart = ImageLayer(4, "Heart", 0);
        cColorItem full;
        // The opposite case to the overlay's red: a whole colour set at once, for which the load
        // check also expects a hue.
        full.Color(0x102030);
        heart->ColorItem(full);
        heart->Opacity(55);
        // An ordinary image layer is keyed by its image ID as text, whereas the overlay and base
        // layers keep a fixed key whichever icon they show.
        D().AddLayer(heart, "4");

        auto base = ImageLayer(1, "Alpha");
        D().AddLayer(base, "_BaseIco");
    }

    // Empties the layers and all three icon lists, so that a following load cannot pass on
    // leftovers. Tests that need the user's selection to survive call ClearLayers alone.
    void ClearSelection() {
        D().ClearLayers();
        D().SelectedIcons().RemoveAll();
        D().BaseIcons().RemoveAll();
        D().OverlayIcons().RemoveAll();
    }

    std::vector<std::string> Keys() { return D().LayerKeys(); }
    // Joins a template's rows into one string of the form 0={...}|1={...}, so that a single
    // comparison covers number, order and content. The inner Select does the sorting because
    // group_concat takes rows as they arrive.
    std::string EntriesOf(int id) {
        auto v = Scalar("Select group_concat(OrdIndex || '=' || Content, '|') From (Select * From "
                        "LayerEntries Where Layer_ID=" +
                        std::to_string(id) + " Order By OrdIndex)");
        // group_concat over no rows gives Null, which becomes an empty string here.
        return v.IsNull() || v.IsEmpty() ? "" : v.ToString();
    }
    // Both start at -1, so a signal that reports 0 can be told from no signal at all.
    int layerCount = -1, selectedCount = -1;
    // Keeps the signal connections for the length of a test. The callbacks capture this, so they
    // must not outlast the fixture.
    std::vector<ScopedConnection> conns;
};

TEST_F(TemplateTest, SaveAndLoadRoundTrip) {
    BuildDesign();
    // Name and description go in with blanks around them. The queries below find "Mine" and "my
    // design", so a save trims both.
    ASSERT_TRUE(modDB::WriteCurrentLayerList("  Mine ", " my design ", B("PNG"), 70, true));
    const int id = Scalar("Select ID From Layer Where Name='Mine'").ToInt();
    // The true passed for the opacity switch is stored as -1, not 1.
    EXPECT_EQ(Scalar("Select Description || ',' || Opacity || ',' || UseOpacity From Layer").ToString(),
              "my design,70,-1");
    EXPECT_EQ(Scalar("Select group_concat(OrdIndex) From LayerEntries").ToString(), "0,1,2,3,4");

    // Stored image lists: both base icons; one overlay icon stores the layer's own ID.
    cLayersEntries base;
    // OrdIndex follows the layer order, so the base icon, the lowest of five layers, is entry 4
    // and the overlay is entry 1.
    base.Content(Scalar("Select Content From LayerEntries Where OrdIndex=4").ToString());
    EXPECT_TRUE(base.IsBaseEntry());
    EXPECT_EQ(base.ImageIDs(), "1,2");
    // Compared as a vector, so the order in which the keys are written counts as well as their
    // names.
    auto firstKeys =
        ParseJsonText(Scalar("Select Content From LayerEntries Where OrdIndex=1").ToString())->Keys();
    EXPECT_EQ(firstKeys,
              (std::vector<std::string>{"Key", "IsBaseEntry", "ImageIDs", "Settings", "Visible",
                                        "ColorFilter", "FillOptions", "R", "G", "B", "H", "S", "L"}));

    ClearSelection();
    // With true the load replaces the icon selection by the template's own base icons; with false
    // it keeps the user's selection.
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"LS1", "_Overlay", "T1", "4", "_BaseIco"}));
    EXPECT_EQ(layerCount, 5);
    EXPECT_EQ(selectedCount, 2);
    // The same two icons are keyed differently in the two lists: by name plus ID among the
    // selected icons, by ID alone among the base icons.
    EXPECT_EQ(D().SelectedIcons().Keys(), (std::vector<std::string>{"Alpha1", "Beta2"}));
    EXPECT_EQ(D().BaseIcons().Keys(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(D().OverlayIcons().Count(), 1);

    auto shadow = D().Layer("LS1");
    EXPECT_EQ(shadow->FriendlyName(), "Long Shadow");
    EXPECT_EQ(shadow->ID().ToString(), "LS1");
    EXPECT_EQ(shadow->LSAngle(), 120);
    EXPECT_EQ(shadow->EffBGKey(), "_BaseIco");
    EXPECT_FALSE(shadow->SvgBytes().empty()); // rebuilt from its symbol after the load

    auto overlay = D().Layer("_Overlay");
    // The layer's ID is the image number even though its key is "_Overlay", so key and ID must not
    // be used for one another.
    EXPECT_EQ(overlay->ID().ToInt(), 3);
    EXPECT_TRUE(overlay->UseAsOverlay());
    EXPECT_EQ(overlay->Filter(), 0);
    EXPECT_EQ(overlay->ColorItem()->r(), 255.0);
    // Parts that were not set must come back absent. A 0 here would be a real colour value and
    // could change the drawing.
    for (auto part : {overlay->ColorItem()->G(), overlay->ColorItem()->B(), overlay->ColorItem()->H(),
                      overlay->ColorItem()->s(), overlay->ColorItem()->l()})
        EXPECT_FALSE(part.has_value());

    auto text = D().Layer("T1");
    EXPECT_EQ(text->FriendlyName(), "Text");
    EXPECT_EQ(text->TextContent(), "Hello");
    EXPECT_FALSE(text->Visible());
    EXPECT_EQ(text->FillOptions(), 3);

    auto heart = D().Layer("4");
    EXPECT_EQ(heart->FriendlyName(), "Heart");
    EXPECT_EQ(heart->Style(), "Flat");
    EXPECT_EQ(heart->Opacity(), 55);
    EXPECT_EQ(heart->ColorItem()->Color(), 0x102030);
    EXPECT_TRUE(heart->ColorItem()->H().has_value());

    EXPECT_EQ(D().Layer("_BaseIco")->ID().ToInt(), 1);
}

TEST_F(TemplateTest, TextLayersComeBackDrawn) {
    // A filter other than -1 and 0 draws a text layer while it is made; the load draws the others.
    for (int32_t filter : {-1, 0, -2}) {
        SCOPED_TRACE(filter);
        ClearSelection();
        auto text = std::make_shared<cSVGItem>();
        text->Init(Variant("T1"), Bytes(), "Text", nullptr, true, filter, 2, "", false);
        text->TextContent("Hi");
        D().AddLayer(text, "T1");
        // A name for each filter gives each pass its own row. A save under a name already in use
        // overwrites that template.
        const std::string name = "Text " + std::to_string(filter);
        ASSERT_TRUE(modDB::WriteCurrentLayerList(name, "", B("PNG"), 100, false));
        const int id = Scalar("Select ID From Layer Where Name='" + name + "'").ToInt();
        ClearSelection();
        ASSERT_TRUE(modDB::FillCurrentLayerList(id, false));
        // The layer was made with empty SVG bytes, so a size like this can only come from drawing
        // the text.
        EXPECT_GT(D().Layer("T1")->SvgBytesRef().size(), 200u);
    }
}

TEST_F(TemplateTest, MissingImagesAndDroppedSymbols) {
    BuildDesign();
    // The long shadow belongs to the image layer "4" instead.
    D().Layer("LS1")->EffSymbolKey("4");
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Mine", "", Bytes(), 100, false));
    const int id = Scalar("Select ID From Layer").ToInt();
    // Removes the second base icon and the heart after the save, so the stored entries still name
    // images that no longer exist.
    Exec("Delete From Images Where ID in (2, 4)");

    // A missing image loads as the default image, and a missing base icon drops out of the list.
    ClearSelection();
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"LS1", "_Overlay", "T1", "4", "_BaseIco"}));
    EXPECT_EQ(D().Layer("4")->ID().ToInt(), ctx->DefaultImageID);
    EXPECT_EQ(D().SelectedIcons().Keys(), (std::vector<std::string>{"Alpha1"}));

    // With no default image the layer is dropped, and the long shadow of it goes too.
    ctx->DefaultImageID = 0;
    ClearSelection();
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    // The shadow names layer "4" as its symbol, so with that layer gone it has nothing to be built
    // from. The base layer stays because image 1 still exists.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"_Overlay", "T1", "_BaseIco"}));
}

// Images that an earlier build's merge stored with values the library does not take still load as the layers of
// a template: those values give the defaults, and the template loads whole.
TEST_F(TemplateTest, ImagesWithValuesTheLibraryDoesNotTakeLoadWithTheDefaults) {
    BuildDesign();
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Mine", "", Bytes(), 100, false));
    const int id = Scalar("Select ID From Layer").ToInt();
    // SQLite lets these columns take text, and 1e999 is too large for a double and is stored as
    // infinity.
    Exec("Update Images Set Overlay = 'yes', Zoom = 'abc', OffsetX = 1e999");
    // A number where image bytes belong: the layer is kept, but with an empty SVG.
    Exec("Update Images Set SVG = 7 Where ID = 4");
    ClearSelection();
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"LS1", "_Overlay", "T1", "4", "_BaseIco"}));
    EXPECT_FALSE(D().Layer("4")->IsOverlay());
    EXPECT_TRUE(D().Layer("4")->SvgBytesRef().empty());
}

TEST_F(TemplateTest, OverwriteInOtherCaseAndFailedSaveKeepsOldTemplate) {
    BuildDesign();
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Mine", "first", B("one"), 100, false));
    const int id = Scalar("Select ID From Layer").ToInt();
    const std::string entries = EntriesOf(id);

    // A failure while the second entry is written: nothing of the new save stays.
    Exec("CREATE TRIGGER fail_second BEFORE INSERT ON LayerEntries WHEN NEW.OrdIndex = 1 "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    // With one layer fewer, the new save has four entries against the stored five. The count
    // further down can then tell replaced entries from ones merely added or left over.
    D().RemoveLayer("T1");
    EXPECT_THROW(modDB::WriteCurrentLayerList("MINE", "second", B("two"), 50, true), VbError);
    // The failed save has to end its transaction before the exception leaves it, since the checks
    // and the second save below use the same connection.
    EXPECT_FALSE(ctx->Cnn->InTransaction());
    EXPECT_EQ(Scalar("Select Name || ',' || Description || ',' || Opacity From Layer").ToString(),
              "Mine,first,100");
    EXPECT_EQ(EntriesOf(id), entries);

    // Without the fault the same save overwrites the template in place, under the new spelling.
    Exec("DROP TRIGGER fail_second");
    ASSERT_TRUE(modDB::WriteCurrentLayerList("MINE", "second", B("two"), 50, true));
    EXPECT_EQ(Scalar("Select Count(*) From Layer").ToInt(), 1);
    // The row keeps its ID, so whatever refers to the template by ID still finds it after an
    // overwrite.
    EXPECT_EQ(Scalar("Select ID || ',' || Name || ',' || Description From Layer").ToString(),
              std::to_string(id) + ",MINE,second");
    EXPECT_EQ(Scalar("Select Count(*) From LayerEntries").ToInt(), 4);

    // Deleting takes the row and its entries together.
    EXPECT_TRUE(modDB::DeleteLayerTemplate(id));
    EXPECT_EQ(Scalar("Select Count(*) From Layer").ToInt() +
                  Scalar("Select Count(*) From LayerEntries").ToInt(),
              0);
    // Deleting an ID that no longer exists returns false and does not throw.
    EXPECT_FALSE(modDB::DeleteLayerTemplate(id));
}

TEST_F(TemplateTest, DamagedEntriesLoadWithoutHarm) {
    // A fixed ID lets the entries be inserted as raw text, past the code that would normally write
    // them.
    Exec("Insert Into Layer (ID, Name) Values (9, 'Damaged')");
    const char* contents[] = {
        "{\"Key\":",                            // not JSON: no image, dropped
        R"({"Key":"a","ImageIDs":"999"})",      // unknown image: default image
        R"({"Key":"b","ImageIDs":"1 OR 1=1"})", // not a number: dropped
        R"({"Key":"_BaseIco","IsBaseEntry":true,"ImageIDs":"2,x' OR '1'='1"})", // keeps only 2
        R"({"Key":"c","ImageIDs":"4","ColorFilter":"red"})",                    // wrong type: a clear error
    };
    int ord = 0;
    for (const char* c : contents)
        ASSERT_TRUE(
            ctx->Cnn->ExecuteSql("Insert Into LayerEntries (Layer_ID, OrdIndex, Content) Values (9, ?, ?)",
                                 {Variant(ord++), Variant(c)}));
    // The entry with the wrong type would make the whole load fail, so it is taken out for the
    // first part and put back further down.
    Exec("Delete From LayerEntries Where OrdIndex = 4");
    ASSERT_TRUE(modDB::FillCurrentLayerList(9, true));
    // Of entries 0 to 3, the first has no usable key or image and the third no numeric image ID,
    // so both go. The layers "a" and "_BaseIco" remain.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "_BaseIco"}));
    EXPECT_EQ(D().Layer("a")->ID().ToInt(), ctx->DefaultImageID);
    EXPECT_EQ(D().SelectedIcons().Keys(), (std::vector<std::string>{"Beta2"}));

    // A value of the wrong type is a clear error, and the design stays as it was before the load.
    Exec("Insert Into LayerEntries (Layer_ID, OrdIndex, Content) Values (9, 4, '" + std::string(contents[4]) +
         "')");
    // Moves the design away from what the first load produced. If the failing load below applied
    // even part of its work, layer "a" or icon Beta would reappear.
    D().RemoveLayer("a");
    D().SelectedIcons().RemoveAll();
    // Keeps the pointer itself, so the later comparison also fails for a layer that was rebuilt
    // with equal values.
    auto before = D().Layer("_BaseIco");
    auto e = pvtest::CatchVb([] { modDB::FillCurrentLayerList(9, true); });
    EXPECT_EQ(e.Number(), vberr::TypeMismatch);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"_BaseIco"}));
    EXPECT_EQ(D().Layer("_BaseIco"), before);
    EXPECT_EQ(D().SelectedIcons().Count(), 0);
    // Both counters still hold what RemoveLayer and RemoveAll reported, so the failed load told
    // the lists nothing different.
    EXPECT_EQ(layerCount, 1);
    EXPECT_EQ(selectedCount, 0);
    // The load leaves the damaged rows in place and does not tidy the template behind the user's
    // back.
    EXPECT_EQ(Scalar("Select Count(*) From LayerEntries Where Layer_ID=9").ToInt(), 5);
}

TEST_F(TemplateTest, CheckContentBindsEachPiece) {
    // A base entry holds a list: unknown IDs are taken out, so 1,99,4 becomes 1,4, and a list that
    // ends up with no known image falls back to 1. A plain entry holds one image: the unknown 99
    // also becomes 1, but empty or non-numeric text is left as it is.
    struct Case {
        bool base;
        const char* ids;
        const char* expected;
    } cases[] = {{true, "1,99,4", "1,4"}, {true, "99,98", "1"},    {true, "1,2", "1,2"},
                 {true, "", "1"},         {true, "1 OR 1=1", "1"}, {false, "99", "1"},
                 {false, "4", "4"},       {false, "", ""},         {false, "abc", "abc"}};
    for (const auto& c : cases) {
        cLayersEntries e;
        e.IsBaseEntry(c.base);
        e.ImageIDs(c.ids);
        // True means that the check could run, not that the IDs were good: it is also returned
        // where the list had to be changed.
        EXPECT_TRUE(modDB::CheckContent(e));
        EXPECT_EQ(e.ImageIDs(), c.expected) << c.ids;
    }
    // An overlay entry is a list too.
    cLayersEntries o;
    // Overlay use is read from the nested settings text. IsBaseEntry keeps its default of false
    // here, yet the IDs are still treated as a list.
    o.Settings(R"({"UseAsOverlay":true})");
    o.ImageIDs("3,77");
    EXPECT_TRUE(modDB::CheckContent(o));
    EXPECT_EQ(o.ImageIDs(), "3");
    // A failing check is reported and skipped.
    Exec("DROP TABLE Images");
    EXPECT_FALSE(modDB::CheckContent(o));
    ASSERT_EQ(errors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the database's own message open.
    EXPECT_EQ(errors[0].rfind("cwImportTemplate:CheckContent|", 0), 0u);
}

TEST_F(TemplateTest, LoadKeepsSelectionWithoutBaseIconFlag) {
    BuildDesign();
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Mine", "", Bytes(), 100, false));
    const int id = Scalar("Select ID From Layer").ToInt();
    D().ClearLayers();
    D().SelectedIcons().Remove("Alpha1"); // the current selection: Beta only
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, false));
    EXPECT_EQ(D().SelectedIcons().Keys(), (std::vector<std::string>{"Beta2"}));
    // The template was saved showing image 1, but the base layer follows the selection that was
    // kept, and that holds only image 2.
    EXPECT_EQ(D().Layer("_BaseIco")->ID().ToInt(), 2);

    // A template without rows loads as an empty design.
    Exec("Insert Into Layer (ID, Name) Values (50, 'Empty')");
    ASSERT_TRUE(modDB::FillCurrentLayerList(50, true));
    EXPECT_EQ(D().LayerCount(), 0);
}

// A base icon and an overlay, each stepped through three icons: saved in the database, and carried
// through a template file, every position loads showing the icon it was saved with, and steps on from
// there. Entries stored without that icon, and a load that keeps the user's selection, show the first.
TEST_F(TemplateTest, TemplatesLoadShowingTheIconsTheyWereSavedWith) {
    // Together with Star these make three overlay icons, enough for a first, a middle and a last
    // position.
    AddImage(5, "Moon", 1, 19, true);
    AddImage(6, "Sun", 1, 19, true);
    modDB::AddBaseSVGs(D().SelectedIcons(), 0, 0, "",
                       {"[Images].ID In (?)", {Variant(VariantArray{Variant(1), Variant(2), Variant(4)})}},
                       false);
    // Only the selected icons were filled above. This call derives the base icon list from them,
    // along with the "_BaseIco" layer that is edited next.
    D().UpdateSelection(false);
    ASSERT_EQ(D().BaseIcons().Keys(), (std::vector<std::string>{"1", "2", "4"}));
    // A mark on the base layer that shown() looks for each time, because stepping to another icon
    // or loading must not reset the layer's own settings.
    D().Edit(D().Layer("_BaseIco"), [](cSVGItem& l) { l.Opacity(40); });
    modDB::AddOverlaySVGs(D().OverlayIcons(), "Flat");
    // Moon, Star, Sun: the ID order differs from the positions, so a mix-up of image ID and index
    // cannot go unnoticed.
    ASSERT_EQ(D().OverlayIcons().Keys(), (std::vector<std::string>{"5", "3", "6"})); // by name
    auto overlay = ImageLayer(5, "Moon");
    overlay->UseAsOverlay(true);
    D().AddLayer(overlay, "_Overlay", 0);

    struct Shown {
        int32_t base, baseIndex, overlay, overlayIndex;
    };
    // Reads which icon each of the two layers shows and at which position, and checks the
    // navigation on the way. At index 0 only right is enabled, at 1 both directions, at 2 only
    // left.
    auto shown = [&] {
        auto b = D().Layer("_BaseIco");
        auto o = D().Layer("_Overlay");
        EXPECT_TRUE(b && o);
        // EXPECT_TRUE does not stop the lambda, and ASSERT needs a function returning void.
        // Returning zeros avoids the null pointers and still fails the caller's comparison.
        if (!b || !o) return Shown{};
        EXPECT_EQ(b->Opacity(), 40) << "the base layer's own settings";
        EXPECT_EQ(D().NavLeftEnabled(*b), D().BaseIconIndex() > 0);
        EXPECT_EQ(D().NavRightEnabled(*b), D().BaseIconIndex() < 2);
        EXPECT_EQ(D().NavLeftEnabled(*o), D().OverlayIndex() > 0);
        EXPECT_EQ(D().NavRightEnabled(*o), D().OverlayIndex() < 2);
        return Shown{b->ID().ToInt(), D().BaseIconIndex(), o->ID().ToInt(), D().OverlayIndex()};
    };
    // Records the position and then puts that icon on the layer. The two are separate calls, and a
    // saved template has to agree on both.
    auto step = [&](const std::string& key, KeyedCollection& icons, int32_t to) {
        auto layer = D().Layer(key);
        D().SelectionIndex(*layer, to);
        D().ShowIcon(*layer, *LayerAt(icons, to));
    };
    // A failing ASSERT in here leaves only the lambda; the test itself goes on.
    auto load = [&](int32_t id, bool ownIcons) {
        ClearSelection();
        ASSERT_TRUE(modDB::FillCurrentLayerList(id, ownIcons));
    };
    // Expected image IDs by position: at step 1 the base layer shows 2 and the overlay 3.
    const int32_t bases[] = {1, 2, 4}, overlays[] = {5, 3, 6};
    for (int32_t at = 0; at < 3; ++at) {
        SCOPED_TRACE(at);
        step("_BaseIco", D().BaseIcons(), at);
        step("_Overlay", D().OverlayIcons(), at);
        const std::string name = "Shown " + std::to_string(at);
        ASSERT_TRUE(modDB::WriteCurrentLayerList(name, "", B("PNG"), 100, false));
        const int32_t id = Scalar("Select ID From Layer Where Name = '" + name + "'").ToInt();
        std::vector<std::string> contents;
        auto rs = ctx->Cnn->Query("Select Content From LayerEntries Where Layer_ID = " + std::to_string(id) +
                                  " Order By OrdIndex");
        for (int row = 0; row < rs->RecordCount(); ++row)
            contents.push_back(rs->ValueMatrix(row, 0).ToString());
        // Packs the stored entries into file bytes and reads them back, so the imported template
        // has passed through the file format and not just been copied between rows.
        const auto file = TemplateFile::FromBytes(TemplateFile{pvtest::OnePixelPng(), "", 100, false, contents}.ToBytes());
        ASSERT_TRUE(file);
        // A different name makes this a template of its own, so the loop below can load both and
        // expect the same result.
        const int32_t imported = modDB::WriteTemplateContents("File " + std::to_string(at), "", file->Image,
                                                              100, false, file->Contents);

        for (int32_t from : {id, imported}) {
            load(from, true);
            const Shown s = shown();
            EXPECT_EQ(s.base, bases[at]);
            EXPECT_EQ(s.baseIndex, at);
            EXPECT_EQ(s.overlay, overlays[at]);
            EXPECT_EQ(s.overlayIndex, at);
            EXPECT_EQ(D().BaseIcons().Keys(), (std::vector<std::string>{"1", "2", "4"}));
        }
        // The user's selection (the template's icons now) kept: its first icon, as before.
        D().ClearLayers();
        ASSERT_TRUE(modDB::FillCurrentLayerList(id, false));
        EXPECT_EQ(shown().base, 1);
        // Back to the saved design for the next step.
        load(id, true);
    }

    // Entries stored before the shown icon was kept: the first of each list.
    Exec("Insert Into Layer (ID, Name) Values (40, 'Older')");
    auto older = [&](int32_t ord, const std::string& key, bool base, const std::string& ids,
                     const std::string& settings) {
        cLayersEntries e;
        e.Key(key);
        e.IsBaseEntry(base);
        e.ImageIDs(ids);
        e.Settings(settings);
        ASSERT_TRUE(
            ctx->Cnn->ExecuteSql("Insert Into LayerEntries (Layer_ID, OrdIndex, Content) Values (40, ?, ?)",
                                 {Variant(ord), Variant(e.Content())}));
    };
    // Stored with 3 first, yet the load is expected to show 5 at index 0: overlay icons follow the
    // name order seen above, not the stored order.
    older(0, "_Overlay", false, "3,6,5", R"({"UseAsOverlay":true})");
    // Base icons do keep their stored order, so here the first is 4.
    older(1, "_BaseIco", true, "4,1,2", R"({"Opacity":40})");
    load(40, true);
    const Shown s = shown();
    EXPECT_EQ(s.base, 4);
    EXPECT_EQ(s.baseIndex, 0);
    EXPECT_EQ(s.overlay, 5);
    EXPECT_EQ(s.overlayIndex, 0);
}

} // namespace

namespace {

TEST_F(TemplateTest, ContentsFromAFileReplaceATemplateWhole) {
    BuildDesign();
    ASSERT_TRUE(modDB::WriteCurrentLayerList("Imported", "old", B("one"), 100, false));
    const int id = Scalar("Select ID From Layer").ToInt();
    // With no contents the call returns 0 and leaves the template of that name as it was.
    EXPECT_EQ(modDB::WriteTemplateContents("imported", "new", B("two"), 80, true, {}), 0);
    EXPECT_EQ(Scalar("Select Description From Layer").ToString(), "old");

    // The second entry names no image at all. It still loads as a layer because its settings carry
    // text content.
    const std::vector<std::string> contents{R"({"Key":"4","ImageIDs":"4"})",
                                            R"({"Key":"T","Settings":"{\"TextContent\":\"x\"}"})"};
    Exec("CREATE TRIGGER fail_second BEFORE INSERT ON LayerEntries WHEN NEW.OrdIndex = 1 "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_THROW(modDB::WriteTemplateContents("imported", "new", B("two"), 80, true, contents), VbError);
    EXPECT_EQ(Scalar("Select Description From Layer").ToString(), "old");
    EXPECT_EQ(Scalar("Select Count(*) From LayerEntries").ToInt(), 5);

    Exec("DROP TRIGGER fail_second");
    // "imported" matches the existing "Imported" regardless of case, so the call returns the old
    // ID instead of a new one.
    EXPECT_EQ(modDB::WriteTemplateContents("imported", "new", B("two"), 80, true, contents), id);
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"4", "T"}));
}

} // namespace

namespace {

// Numbers that no short decimal holds, in the bag (placement, opacity, blur, gradient and its stops) and
// in the colour's six parts: the database, a template file and the copy an undo state keeps each give
// every one back to the last bit.
TEST_F(TemplateTest, StoredNumbersComeBackToTheLastBit) {
    // 0.1 + 0.2 is 0.30000000000000004, which fifteen digits would turn into 0.3. In the same way
    // 73.00000000000001 would become 73 and 255.99999999999997 would become 256, while 1e-17 would
    // vanish with fixed decimals.
    const double odd[] = {0.1 + 0.2, 1.0 / 3, 39.706653225806456, 73.00000000000001,
                          200.0 / 3, 1e-17,   255.99999999999997, 217.24137931034483};
    ClearSelection();
    auto layer = ImageLayer(4, "Heart", FilterMode::HslShift);
    layer->ZoomPercent(odd[4]);
    layer->OffSetx(odd[0]);
    layer->OffSetY(odd[2]);
    layer->Opacity(odd[3]);
    layer->EffBlur(odd[1] * 10);
    layer->GradAngleDeg(odd[6]);
    layer->GradPointCX(odd[5]);
    layer->GradStopsAdd(odd[1], 0x123456, odd[0], 99);
    layer->GradStopsAdd(2.0 / 3, 0x654321, odd[1], 99);
    cColorItem colour;
    colour.r(odd[6]);
    colour.G(odd[1] * 255);
    colour.B(12.5);
    colour.H(odd[7]);
    colour.s(odd[4]);
    colour.l(odd[0] * 100);
    layer->ColorItem(colour);
    D().AddLayer(layer, "4");

    // What drives the drawing, compared exactly.
    auto valuesOf = [](cSVGItem& l) {
        std::vector<double> v{l.ZoomPercent(), l.OffSetx(),      l.OffSetY(),    l.Opacity(),
                              l.EffBlur(),     l.GradAngleDeg(), l.GradPointCX()};
        for (int32_t i = 0; i < 2; ++i) {
            double offset = 0, alpha = 0;
            int32_t c = 0;
            cSVGItem::ReadStop(*l.GradStopsItem(i), offset, c, alpha);
            v.insert(v.end(), {offset, double(c), alpha});
        }
        const cColorItem& c = *l.ColorItem();
        // A part that got lost shows up as -1, which none of the values set above equals.
        for (auto part : {c.r(), c.G(), c.B(), c.H(), c.s(), c.l()})
            v.push_back(part.value_or(-1));
        return v;
    };
    const std::vector<double> saved = valuesOf(*layer);
    // Makes sure the setters did not round. Otherwise the later comparisons could match two values
    // that had both lost the same digits.
    ASSERT_EQ(saved[0], odd[4]);
    ASSERT_EQ(saved.back(), odd[0] * 100);

    ASSERT_TRUE(modDB::WriteCurrentLayerList("Odd", "", B("PNG"), 100, false));
    const int32_t id = Scalar("Select ID From Layer Where Name = 'Odd'").ToInt();
    // The database holds just this one entry so far, so the query needs no Where clause.
    const auto file = TemplateFile::FromBytes(
        TemplateFile{pvtest::OnePixelPng(), "", 100, false, {Scalar("Select Content From LayerEntries").ToString()}}
            .ToBytes());
    ASSERT_TRUE(file);
    const int32_t imported =
        modDB::WriteTemplateContents("Odd file", "", file->Image, 100, false, file->Contents);
    for (int32_t from : {id, imported}) {
        ClearSelection();
        ASSERT_TRUE(modDB::FillCurrentLayerList(from, true));
        auto back = D().Layer("4");
        ASSERT_TRUE(back);
        EXPECT_EQ(valuesOf(*back), saved) << from;
    }

    // The copy an undo state keeps of the loaded layer, and the layer restored from it after a change.
    auto loaded = D().Layer("4");
    auto stored = loaded->Clone();
    EXPECT_EQ(valuesOf(*stored), saved);
    // Changes the layer first, so that RestoreFrom really has something to bring back.
    loaded->ZoomPercent(50);
    loaded->RestoreFrom(*stored);
    EXPECT_EQ(valuesOf(*loaded), saved);
}

} // namespace

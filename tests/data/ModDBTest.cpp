/*
 * Runs the modDB functions against a small icon library and checks what they read into collections
 * and recordsets and what they store. The image readers are tested for filters, order, keys and
 * rows with odd values; the preset writers for finding an existing row by name and overwriting it.
 * Some results depend on state shared through ctx: the design mode flag decides which styles are
 * listed, the list itself is left in rsStylesThemes, and the design's global opacity goes into
 * colour presets. Stored rows are read back with plain SQL, so the writers are not checked through
 * their own readers.
 */
#include "DataTestUtil.h"

#include "data/cIconRow.h"
#include "data/modDB.h"
#include "model/cColorItem.h"

using namespace pv;
using pvtest::B;
using pvtest::DataTest;

namespace {

// The common library: styles 1 to 3, themes 19 to 21 and five images. Theme 19 is used by both
// style 1 and style 3, so a theme filter alone crosses styles. Names are not in ID order (Alpha is
// 2, Beta is 1), which lets a test tell sorting by name from sorting by ID. Counts and key lists
// in the tests rest on exactly these rows.
class ModDBTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        AddStyleTheme(1, "Flat", 19, "Basic");
        AddStyleTheme(2, "Pellavine", 20, "Shapes");
        AddStyleTheme(3, "Kid's Style", 21, "Fun");
        AddImage(1, "Beta", 1, 19);
        AddImage(2, "Alpha", 1, 19, true);
        AddImage(3, "Filled_Circle", 2, 20, true);
        AddImage(4, "Quote", 3, 21, true);
        AddImage(5, "Other", 3, 19);
    }
};

TEST_F(ModDBTest, AddBaseSVGsFillsLayersInNameOrder) {
    Exec("Update Images Set Zoom = 80, OffsetX = 5, OffsetY = -3 Where ID = 2");
    KeyedCollection icons;
    // An entry from before the call must be gone afterwards, since the function replaces the
    // collection's content instead of adding to it.
    icons.Add(Variant(1), "stale");
    modDB::AddBaseSVGs(icons, 1, 19, "", {}, false);
    // With the last argument false a key is the name followed by the ID, so equal names could not
    // collide.
    EXPECT_EQ(icons.Keys(), (std::vector<std::string>{"Alpha2", "Beta1"}));
    auto alpha = Layer(icons, "Alpha2");
    EXPECT_EQ(alpha->ID().ToInt(), 2);
    EXPECT_TRUE(alpha->IsOverlay());
    EXPECT_EQ(alpha->ZoomPercent(), 80);
    EXPECT_EQ(alpha->OffSetx(), 5);
    EXPECT_EQ(alpha->OffSetY(), -3);
    EXPECT_EQ(alpha->Style(), "Flat");
    EXPECT_EQ(alpha->Theme(), "Basic");
    EXPECT_EQ(alpha->Filter(), -1);
    EXPECT_EQ(alpha->FillOptions(), 2);
    EXPECT_FALSE(alpha->SvgBytes().empty());

    // Style 0 sets no limit on the style, so Other of style 3 joins the two of style 1 through
    // theme 19. With the last argument true the keys are the bare IDs, still in the order of the
    // names.
    modDB::AddBaseSVGs(icons, 0, 19, "", {}, true);
    EXPECT_EQ(icons.Keys(), (std::vector<std::string>{"2", "1", "5"}));
    // A plain statement runs as given.
    modDB::AddBaseSVGs(icons, 0, 0, modDB::CreateSQLSelectImages("where [Images].ID = 5"), {}, true);
    EXPECT_EQ(icons.Keys(), (std::vector<std::string>{"5"}));
}

// Rows an earlier build's merge stored with values the library does not take are read, not stopped at: every
// row of the list comes, the values not taken give the defaults, and the faults are named where asked for.
// Templates and overlays read through the same query.
TEST_F(ModDBTest, RowsWithValuesTheLibraryDoesNotTakeAreReadWithTheDefaults) {
    using Cause = libraryvalues::Fault::Cause;
    Exec("Update Images Set Zoom = 'abc', OffsetX = 5 Where ID = 2");
    // SQLite sorts a blob after every text, so row 5 stays last in name order even with its name
    // replaced.
    Exec("Update Images Set Name = x'00ff', Overlay = 7 Where ID = 5");
    Exec("Update Images Set SVG = NULL Where ID = 1");
    KeyedCollection icons;
    modDB::ImageFaults faults;
    modDB::AddBaseSVGs(icons, 0, 19, "", {}, true, &faults);
    EXPECT_EQ(icons.Keys(), (std::vector<std::string>{"2", "1", "5"}));
    // A row is reported with one fault: row 5 has both a blob for a name and a mark of 7, and only
    // the Overlay fault is expected.
    EXPECT_EQ(faults, (modDB::ImageFaults{{2, {Cause::NotNumber, "Zoom"}},
                                          {5, {Cause::NotFlag, "Overlay"}},
                                          {1, {Cause::NoDrawing, "SVG"}}}));
    auto alpha = Layer(icons, "2");
    EXPECT_EQ(alpha->ZoomPercent(), 100);
    EXPECT_EQ(alpha->OffSetx(), 0) << "a row not taken keeps every default";
    EXPECT_EQ(Layer(icons, "5")->FriendlyName(), "");
    // Without asking for the faults: the same rows.
    modDB::AddBaseSVGs(icons, 0, 19, "", {}, false);
    // Row 5's name reads as empty, so its name-and-ID key shrinks to "5".
    EXPECT_EQ(icons.Keys(), (std::vector<std::string>{"Alpha2", "Beta1", "5"}));
    // The grid's rows, without their drawings.
    modDB::AddIconRows(icons, 0, 19, {});
    ASSERT_EQ(icons.Count(), 3);
    // The missing drawing is still noticed here, and the row carries the fault itself instead of a
    // separate list.
    EXPECT_EQ(std::dynamic_pointer_cast<cIconRow>(icons.Item("Beta1").ToObject())->Fault,
              (libraryvalues::Fault{Cause::NoDrawing, "SVG"}));
}

TEST_F(ModDBTest, StyleNameWithApostropheIsBound) {
    KeyedCollection overlays;
    // The value goes in through the placeholder, so its apostrophe cannot end an SQL text. Overlay
    // marks are stored as -1, which leaves out Other, the second image of this style.
    modDB::AddBaseSVGs(overlays, 0, 0, "",
                       {"Images.Overlay = -1 And [Styles].Name = ?", {Variant("Kid's Style")}}, false);
    EXPECT_EQ(overlays.Keys(), (std::vector<std::string>{"Quote4"}));
    // Search words reach SQL only as values.
    modDB::AddBaseSVGs(overlays, 0, 0, "", {"[Images].Name like ?", {Variant("%' Or 1=1 --%")}}, false);
    // Spliced into the statement, this word would make the condition true for every image; as a
    // bound value it is merely a pattern that no name matches.
    EXPECT_EQ(overlays.Count(), 0);
    EXPECT_EQ(Scalar("Select Count(*) From Images").ToInt(), 5);
}

TEST_F(ModDBTest, StylesAndThemesHideTheProgramStyleOutsideDesignMode) {
    modDB::SelectStylesAndThemes();
    auto& rs = *ctx->rsStylesThemes;
    std::vector<std::string> pairs;
    for (int i = 0; i < rs.RecordCount(); ++i)
        pairs.push_back(rs.ValueMatrix(i, 0).ToString() + "/" + rs.ValueMatrix(i, 2).ToString());
    // Style 2 is missing here because it is named Pellavine; in design mode its pair with Shapes
    // makes the fourth.
    EXPECT_EQ(pairs, (std::vector<std::string>{"Flat/Basic", "Kid's Style/Basic", "Kid's Style/Fun"}));
    ctx->InDesignMode = true;
    modDB::SelectStylesAndThemes();
    EXPECT_EQ(ctx->rsStylesThemes->RecordCount(), 4);
}

// The pairs are read from the style and theme index; the rows must be those of the join over every
// image that the list was first read with: each pair once, images without a style or theme row left
// out, in the order of the names.
TEST_F(ModDBTest, StylesAndThemesAreThoseOfTheJoinOverEveryImage) {
    // The added images cover each way the two readings could differ. Cat and Dog share one pair,
    // Beta2 repeats Flat/Basic, and Bold and Animals have higher IDs than names sorted after them,
    // so order by ID would show.
    Exec("Insert Into Themes (ID, Name) Values (22, 'Animals')");
    Exec("Insert Into Styles (ID, Name) Values (4, 'Bold')");
    AddImage(6, "Cat", 3, 22);
    AddImage(7, "Dog", 3, 22);
    AddImage(8, "Orphan", 9, 19);  // no such style
    AddImage(9, "Lost", 1, 99);    // no such theme
    AddImage(10, "Beta2", 1, 19);
    AddImage(11, "Bolder", 4, 21);
    AddImage(12, "Shape", 2, 19);
    // Joins all the fields of each row, so one comparison covers values, row count and order.
    const auto rows = [](cRecordset& rs) {
        std::vector<std::string> out;
        for (int i = 0; i < rs.RecordCount(); ++i) {
            std::string row;
            for (int f = 0; f < rs.FieldCount(); ++f) row += rs.ValueMatrix(i, f).ToString() + "|";
            out.push_back(row);
        }
        return out;
    };
    for (bool designMode : {false, true}) {
        SCOPED_TRACE(designMode ? "design mode" : "program");
        ctx->InDesignMode = designMode;
        modDB::SelectStylesAndThemes();
        auto& rs = *ctx->rsStylesThemes;
        ASSERT_EQ(rs.FieldCount(), 4);
        EXPECT_EQ(rs.Fields(0).Name(), "Styles_Name");
        EXPECT_EQ(rs.Fields(1).Name(), "Styles_ID");
        EXPECT_EQ(rs.Fields(2).Name(), "Themes_Name");
        EXPECT_EQ(rs.Fields(3).Name(), "Themes_ID");
        auto before = ctx->Cnn->Query(
            std::string("SELECT Distinct [Styles].Name as Styles_Name, Styles_ID, [Themes].Name as Themes_Name, "
                        "Themes_ID from Images join Themes on [Images].Themes_ID=[Themes].ID "
                        "join Styles on [Images].Styles_ID=[Styles].ID ") +
            (designMode ? "" : "where [Styles].Name<>'Pellavine' ") + "order by Styles_Name, Themes_Name");
        EXPECT_EQ(rows(rs), rows(*before));
        // Fixed counts catch both queries going wrong alike, for instance both empty. The five
        // pairs are Flat/Basic, Bold/Fun and Kid's Style with Animals, Basic and Fun; design mode
        // adds Pellavine with Basic and Shapes.
        EXPECT_EQ(rs.RecordCount(), designMode ? 7 : 5);
    }
}

TEST_F(ModDBTest, ColourPresetOverwritesByNameAndStoresParts) {
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(Variant(1), B("<svg/>"), "Beta", nullptr, true, 0, 2, "", false);
    cColorItem c;
    // Only R and H are set, so that G can show a part left unset being stored as NULL and not as
    // 0.
    c.r(10);
    c.H(200);
    layer->ColorItem(c);
    layer->Opacity(40);
    layer->RCOldColorString("255,65280");
    layer->RCNewColorString("0,16711680");

    const int id = modDB::WriteColorSettings(" Warm ", "d", 1, *layer);
    ASSERT_GT(id, 0);
    // In SQL, joining NULL to a text gives NULL for the whole, hence the ifnull around G. The name
    // comes back trimmed, and the opacity is the layer's 40 while the design's global opacity is
    // off.
    EXPECT_EQ(
        Scalar(
            "Select Name || '|' || ColorFilter || '|' || OldColors || '|' || NewColors || '|' || R || '|' || "
            "ifnull(G, 'null') || '|' || H || '|' || Layers || '|' || UseGlobalOpacity || '|' || Opacity "
            "From ColorFilter")
            .ToString(),
        "Warm|0|255,65280|0,16711680|10.0|null|200.0|1|0|40");
    EXPECT_EQ(Scalar("Select Gradient From ColorFilter").ToString(), layer->Settings());

    ctx->design.UseGlobalOpacity(true);
    ctx->design.GlobalOpacity(65);
    // The name is matched without regard to case, so the same row is updated, takes the new
    // spelling and now stores the design's 65 instead of the layer's 40.
    EXPECT_EQ(modDB::WriteColorSettings("WARM", "", 0, *layer), id);
    EXPECT_EQ(Scalar("Select Count(*) From ColorFilter").ToInt(), 1);
    EXPECT_EQ(Scalar("Select Name || '|' || UseGlobalOpacity || '|' || Opacity From ColorFilter").ToString(),
              "WARM|-1|65");
}

TEST_F(ModDBTest, SettingsPresetIsUniqueWithinItsKind) {
    const int a = modDB::WriteSettings(1, "Sunset", "", "{\"GradRadial\":true}", B("png"));
    const int b = modDB::WriteSettings(2, "sunset", "", "{}", Bytes());
    EXPECT_NE(a, b);
    // Blanks and case are ignored in the lookup, but only kind 1 is searched: the row of kind 2
    // with the same name stays, which leaves two rows.
    EXPECT_EQ(modDB::WriteSettings(1, " SUNSET ", "new", "{\"x\":1}", B("png2")), a);
    EXPECT_EQ(Scalar("Select Name || '|' || Description || '|' || Settings From Templates Where ID=" +
                     std::to_string(a))
                  .ToString(),
              "SUNSET|new|{\"x\":1}");
    EXPECT_EQ(Scalar("Select Count(*) From Templates").ToInt(), 2);
}

TEST_F(ModDBTest, DefaultImageIsTheFirstOfStyleOne) {
    // First means the lowest ID here, as Alpha with ID 2 would come first by name. Once style 1
    // has no images the answer is 0, although images of other styles remain.
    EXPECT_EQ(modDB::ReadDefaultImageID(), 1);
    Exec("Delete From Images Where Styles_ID = 1");
    EXPECT_EQ(modDB::ReadDefaultImageID(), 0);
}

} // namespace

// The builders of the shipped data on small inputs made here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "components/sealbox/SealValues.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/script/ScriptHost.h"
#include "tools/shipdata/ShipData.h"

using namespace shipdata;
namespace fs = std::filesystem;

namespace {

// Builds the shipped databases, secrets and start-up script from tiny sources written at run time,
// then opens the results and reads them back. The fake package and resource folders are laid out
// under a TempDir, the builders run on them, and Open and Scalar query what came out. The schemas
// and the Lua start-up source come from the real tree under Src, so a change there shows up here
// too. Counts expected by the tests follow from the rows and icons the helpers write, so changing
// a helper's input means changing those numbers as well.
const std::string Src = PV_SOURCE_DIR;

// One folder per process and test: the process ID and the running test's name are both in the
// path, so test processes side by side do not meet. The blanks in the name also send paths with
// blanks through the builders. GoogleTest knows a current test only while one runs, so a TempDir
// has to be made inside a test, not as a global.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("pv ship " + std::to_string(::getpid()) + " " +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process IDs come round again, so a run that was killed may have left a folder of this
        // very name; its files would upset the tests that count directory entries.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Locals declared after the TempDir are destroyed before it, so the connections a test opened
    // on files in here are released by the time the folder goes.
    ~TempDir() { fs::remove_all(path); }
    std::string Write(const std::string& rel, const std::string& text) const {
        fs::path p = path / rel;
        fs::create_directories(p.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the path is returned. An existing file is truncated, which lets a test
        // replace a table that FakeResources wrote.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string operator/(const std::string& rel) const { return (path / rel).string(); }
};

// A small catalog in the shape of a minified module: categories are given through an enum
// variable, so a.HEALTH has to be resolved to "health & wellness". The two entries also carry
// starred marker tags, a repeated tag, an alias object, an apostrophe inside a string and numbers
// written as 58e3 and 1.5, each of which the parser has to get past.
const char* kCatalog = R"js(var t = /* @__PURE__ */ ((i) => (i.REGULAR = "regular", i.FILL = "fill", i))(t || {}), a = /* @__PURE__ */ ((i) => (i.ARROWS = "arrows", i.HEALTH = "health & wellness", i))(a || {});
const n = [
  {
    name: "heart",
    pascal_name: "Heart",
    figma_category: a.HEALTH,
    tags: ["*new*", "love", "like", "love"],
    codepoint: 58e3,
    published_in: 1
  },
  {
    name: "arrow-up",
    pascal_name: "ArrowUp",
    alias: { name: "arrow-north", pascal_name: "ArrowNorth" },
    figma_category: a.ARROWS,
    tags: ["*updated*", "plus/minus", "it's"],
    codepoint: 1.5
  }
];
export { n as icons };
)js";

// Filled with currentColor, so a test can tell whether a builder put a colour in its place.
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" fill="currentColor"><path d="M32 32 L224 32 L224 224 Z"/></svg>)";

// A package folder with the catalog above and every icon in every weight.
std::string FakePackage(const TempDir& t) {
    t.Write("pkg/dist/index.mjs", kCatalog);
    for (const auto& w : LibraryStyles())
        for (const char* icon : {"heart", "arrow-up"}) {
            // The regular weight has no suffix in its file names: regular/heart.svg, but
            // fill/heart-fill.svg.
            std::string suffix = std::string(w.weight) == "regular" ? "" : std::string("-") + w.weight;
            t.Write(std::string("pkg/assets/") + w.weight + "/" + icon + suffix + ".svg", kSvg);
        }
    return t / "pkg";
}

// Two shapes, two elements, two text keys and four images; the tests rely on these numbers. The
// logo's row stands third of the four in images.tsv, so finding it last in the database shows that
// the builder moved it.
std::string FakeResources(const TempDir& t) {
    t.Write("res/shapes/Filled_Circle.svg", kSvg);
    t.Write("res/shapes/Filled_Rectangle.svg", kSvg);
    t.Write("res/elements/Background_Circle.svg", kSvg);
    t.Write("res/elements/Ribbon_Banner.svg", kSvg);
    t.Write("res/elements/themes.tsv", "Element\tTheme\nBackground_Circle\tBackgrounds\nRibbon_Banner\tRibbons\n");
    // The Circle row leaves both tooltips empty but keeps all five columns, for the test that
    // tells an empty text from NULL.
    t.Write("res/texts/texts.tsv", "Key\tText_DE\tToolTip_DE\tText_EN\tToolTip_EN\n"
                                   "Cancel\tAbbrechen\tÄnderungen verwerfen\tCancel\tDiscard the changes\n"
                                   "Circle\tKreis\t\tCircle\t\n");
    t.Write("res/images/own/Blur.svg", kSvg);
    t.Write("res/logo/Pellavine.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0H9\"/></svg>");
    t.Write("res/images/images.tsv", "Name\tSource\tColor\tUsedFor\n"
                                     "Blur\tres:images/own/Blur.svg\t#E6E6E6\tx\n"
                                     "Heart\tphosphor:fill/heart-fill.svg\t-\tx\n"
                                     "Pellavine\tres:logo/Pellavine.svg\t-\tlogo\n"
                                     "forbidden\tphosphor:regular/heart.svg\t#E5484D\tx\n");
    return t / "res";
}

std::shared_ptr<pv::SqliteConnection> Open(const std::string& path, const std::string& password = "") {
    auto c = std::make_shared<pv::SqliteConnection>();
    // An ASSERT cannot be used here, as it returns without a value and this function has one to
    // return. A failed open is therefore reported and the connection handed back all the same.
    EXPECT_TRUE(c->OpenDB(path, password)) << c->LastError();
    return c;
}

// The first column of the first row. The statement has to be valid and give at least one row,
// because the result is read without a look at its record count.
pv::Variant Scalar(pv::SqliteConnection& c, const std::string& sql) { return c.Query(sql)->ValueMatrix(0, 0); }

} // namespace

TEST(IconCatalog, ReadsNamesCategoriesTagsAndFormerNames) {
    IconCatalog cat = ParseIconCatalog(kCatalog);
    ASSERT_EQ(cat.icons.size(), 2u);
    EXPECT_EQ(cat.icons[0].name, "heart");
    EXPECT_EQ(cat.icons[0].category, "health & wellness");
    // The tags are "*new*", love, like, love: the starred marker is dropped and the repeated tag
    // is kept once.
    EXPECT_EQ(SynonymsOfTags(cat.icons[0].tags), "love, like");
    EXPECT_EQ(cat.icons[1].name, "arrow-up");
    // The former name comes first, with its hyphen turned into a blank: alias arrow-north gives
    // "arrow north". Slash and apostrophe pass unchanged.
    EXPECT_EQ(SynonymsOfTags(cat.icons[1].tags), "arrow north, plus/minus, it's");
    EXPECT_EQ(cat.categories, (std::vector<std::string>{"arrows", "health & wellness"}));
    // Each word gets a capital and the ampersand stays as it is; this form is the theme name
    // stored in the main database.
    EXPECT_EQ(ThemeNameOfCategory("maps & travel"), "Maps & Travel");
    EXPECT_EQ(ThemeNameOfCategory("technology & development"), "Technology & Development");

    // A damaged catalog has to stop the build with a BuildError; a list that is merely shorter
    // would ship a library with icons missing.
    for (const char* bad : {"const n = [ { name: \"x\" } ];",                            // no category
                            "const n = [ { name: \"x\", figma_category: q.NONE } ];",   // unknown enum
                            "const n = [ { name: \"a b\", figma_category: \"c\" } ];",  // not a file stem
                            "const n = [ { name: \"x\", tags: [\"open ] ]; ",           // unterminated
                            "var x = 1;"})
        EXPECT_THROW(ParseIconCatalog(bad), BuildError) << bad;
}

TEST(ResourcesDb, TwoLanguagesPerKeyColouredImagesAndTheLogoLast) {
    TempDir t;
    ResourcesInput in{Src + "/data/schema/Resources.sql", FakeResources(t), FakePackage(t)};
    std::string out = t / "Resources.db";
    BuildResourcesDb(in, out);
    auto c = Open(out);
    auto rs = c->Query("Select Language_ID, Text, Tooltip From Texts Where Name = 'Cancel' Order By Language_ID");
    // One row per language: German is language 1 and English language 2, so the order by
    // Language_ID fixes which row is which below.
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->ValueMatrix(0, 1).ToString(), "Abbrechen");
    EXPECT_EQ(rs->ValueMatrix(0, 2).ToString(), "Änderungen verwerfen");
    EXPECT_EQ(rs->ValueMatrix(1, 1).ToString(), "Cancel");
    EXPECT_EQ(rs->ValueMatrix(1, 2).ToString(), "Discard the changes");
    auto empty = c->Query("Select Tooltip From Texts Where Name = 'Circle'");
    ASSERT_EQ(empty->RecordCount(), 2);
    EXPECT_FALSE(empty->ValueMatrix(0, 0).IsNull()); // an empty tooltip is text, not NULL

    auto img = c->Query("Select Name, SVG From Resources Order By ID");
    ASSERT_EQ(img->RecordCount(), 4);
    EXPECT_EQ(img->ValueMatrix(3, 0).ToString(), "Pellavine");
    // Reads the stored drawing back as text, so that the colours in it can be searched for.
    auto svgOf = [&](const char* name) {
        pv::Bytes b = c->Query("Select SVG From Resources Where Name = ?", {pv::Variant(name)})->ValueMatrix(0, 0).ToBytes();
        return std::string(b.begin(), b.end());
    };
    EXPECT_NE(svgOf("Blur").find("fill=\"#E6E6E6\""), std::string::npos);
    EXPECT_EQ(svgOf("Blur").find("currentColor"), std::string::npos);
    EXPECT_NE(svgOf("Heart").find("currentColor"), std::string::npos); // "-" keeps the document's colours
    EXPECT_NE(svgOf("forbidden").find("#E5484D"), std::string::npos);
}

// Each case adds one bad row to an otherwise valid image table, so the row is the sole reason for
// the failure.
TEST(ResourcesDb, BadSourcesFailWithoutLeavingAFile) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"X\tres:images/own/Missing.svg\t-\tx\n", "missing file"},
        {"X\tres:../../etc/passwd\t-\tx\n", "path outside the folder"},
        {"X\tres:images/own/Blur.svg\tred\tx\n", "bad colour"},
        {"X\tweb:https://example.org/x.svg\t-\tx\n", "unknown source kind"},
        {"Blur\tres:images/own/Blur.svg\t-\tx\n", "repeated name"},
        {"X\tres:images/own/Blur.svg\t-\n", "short row"},
    };
    for (const auto& k : cases) {
        // Declared inside the loop, so each case starts from a new folder and leaves nothing for
        // the next one's directory count.
        TempDir t;
        std::string res = FakeResources(t);
        // Replaces the table from FakeResources. The valid Blur row goes first because the
        // "repeated name" case needs an earlier Blur to clash with.
        t.Write("res/images/images.tsv",
                std::string("Name\tSource\tColor\tUsedFor\nBlur\tres:images/own/Blur.svg\t-\tx\n") + k.line);
        std::string out = t / "Resources.db";
        EXPECT_THROW(BuildResourcesDb({Src + "/data/schema/Resources.sql", res, FakePackage(t)}, out), BuildError) << k.why;
        EXPECT_FALSE(fs::exists(out)) << k.why;
        // The two entries are res and pkg. A third would be a working file the builder left beside
        // the output when it gave up.
        EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 2) << "temporary file left: " << k.why;
    }
}

// One build checked from several sides: encryption, references between the tables, normalised
// drawings, palettes and settings.
TEST(MainDb, StylesThemesLibraryPalettesAndSettings) {
    TempDir t;
    MainDbInput in;
    in.schemaFile = Src + "/data/schema/Pellavine.sql";
    in.resourcesDir = FakeResources(t);
    in.packageDir = FakePackage(t);
    in.password = "pw-" + RandomText(12);
    in.settingsJson = R"({"IconDatabasePassword":"x"})";
    std::string out = t / "Pellavine.db";
    LibraryStats st = BuildMainDb(in, out);
    // Two shapes, two elements and two icons in six weights: 2 + 2 + 12 = 16 images.
    EXPECT_EQ(st.images, 2 + 2 + 2 * 6);

    auto plain = std::make_shared<pv::SqliteConnection>();
    EXPECT_FALSE(plain->OpenDB(out, "")); // encrypted with the password
    auto c = Open(out, in.password);
    EXPECT_EQ(Scalar(*c, "PRAGMA integrity_check").ToString(), "ok");
    EXPECT_EQ(Scalar(*c, "Select Name From Styles Where ID = 1").ToString(), "Strokes");
    // The six library weights and the two styles that hold the project's own shapes and elements.
    EXPECT_EQ(Scalar(*c, "Select count(*) From Styles").ToInt(), 8);
    // every image has its style and theme
    EXPECT_EQ(Scalar(*c, "Select count(*) From Images i Join Styles s On i.Styles_ID = s.ID Join Themes t On i.Themes_ID = t.ID")
                  .ToInt(),
              st.images);
    EXPECT_EQ(Scalar(*c, "Select t.Name From Images i Join Themes t On i.Themes_ID = t.ID Where i.Name = 'heart' "
                         "And i.Styles_ID = 1")
                  .ToString(),
              "Health & Wellness");
    EXPECT_EQ(Scalar(*c, "Select Synonyms From Images Where Name = 'heart' And Styles_ID = 1").ToString(), "love, like");
    // Normalising depends on what the machine offers. Where it is not available the build still
    // succeeds, and these checks are passed over instead of failing.
    if (NormalisationAvailable()) {
        // re-recorded in the program's form, where the colour filters find the colours
        pv::Bytes svg = Scalar(*c, "Select SVG From Images Where Name = 'heart' And Styles_ID = 1").ToBytes();
        EXPECT_NE(std::string(svg.begin(), svg.end()).find("fill:rgb("), std::string::npos);
        EXPECT_EQ(Scalar(*c, "Select count(*) From Images Where Zoom Is Null Or OffsetX Is Null").ToInt(), 0);
        // the styles the lists draw in their own colours are not black
        auto svgOf = [&](const char* style) {
            pv::Bytes b = c->Query("Select SVG From Images i Join Styles s On i.Styles_ID = s.ID Where i.Name = 'heart' "
                                   "And s.Name = ?",
                                   {pv::Variant(style)})
                              ->ValueMatrix(0, 0)
                              .ToBytes();
            return std::string(b.begin(), b.end());
        };
        // The same black triangle went in for both weights, so the difference between Strokes and
        // Bold comes from the builder.
        EXPECT_NE(svgOf("Strokes").find("fill:rgb(0%,0%,0%)"), std::string::npos);
        EXPECT_EQ(svgOf("Bold").find("fill:rgb(0%,0%,0%)"), std::string::npos);
        // normalised on several threads, stored as normalising each drawing alone in their order gives them
        const auto drawings = LibraryDrawings(in, LoadIconCatalog(in.packageDir));
        auto rows = c->Query("Select Name, SVG, Zoom, OffsetX, OffsetY From Images Order By ID");
        // The loop below uses one index for the rows and the drawings, so it must not start when
        // their numbers differ.
        ASSERT_EQ(size_t(rows->RecordCount()), drawings.size());
        for (size_t i = 0; i < drawings.size(); ++i) {
            SCOPED_TRACE(drawings[i].path);
            const auto& d = drawings[i];
            // Each drawing is normalised again here, one after another, and compared with the row
            // at the same place. Text and numbers must match exactly, without a tolerance: a
            // result that depended on which thread did the work, or rows stored in the order the
            // threads finished, would show up here.
            const NormalisedIcon alone = NormaliseLibraryIcon(LibraryDrawingSource(d), d.fit, d.designElement);
            const pv::Bytes stored = rows->ValueMatrix(int(i), 1).ToBytes();
            EXPECT_EQ(rows->ValueMatrix(int(i), 0).ToString(), d.name);
            EXPECT_EQ(std::string(stored.begin(), stored.end()), alone.svg);
            EXPECT_EQ(rows->ValueMatrix(int(i), 2).ToDouble(), alone.zoom);
            EXPECT_EQ(rows->ValueMatrix(int(i), 3).ToDouble(), alone.offsetX);
            EXPECT_EQ(rows->ValueMatrix(int(i), 4).ToDouble(), alone.offsetY);
        }
    }
    EXPECT_EQ(Scalar(*c, "Select count(*) From Images i Join Styles s On i.Styles_ID = s.ID Join Themes t On i.Themes_ID = t.ID "
                         "Where s.Name = 'Pellavine' And t.Name = 'Shapes' And i.Name In ('Filled_Circle', 'Filled_Rectangle')")
                  .ToInt(),
              2);
    // This theme comes from the element's row in themes.tsv, while the library icons take theirs
    // from the catalog's category.
    EXPECT_EQ(Scalar(*c, "Select t.Name From Images i Join Themes t On i.Themes_ID = t.ID Where i.Name = 'Ribbon_Banner'")
                  .ToString(),
              "Ribbons");
    // The settings are stored character for character as they were passed in, not parsed and
    // written anew.
    EXPECT_EQ(Scalar(*c, "Select Settings From Config").ToString(), in.settingsJson);
    EXPECT_EQ(Scalar(*c, "Select Name From ColorThemes Where ID = 1").ToString(), "Office Themes");
    EXPECT_EQ(Scalar(*c, "Select count(*) From ColorPalette p Join ColorThemes t On p.ColorThemes_ID = t.ID "
                         "Where t.Name = 'Web' And ColorType = 'C'")
                  .ToInt(),
              216);
    // the theme chooser lays the rows out by the number of header swatches
    EXPECT_EQ(Scalar(*c, "Select count(*) From ColorPalette Where ColorThemes_ID = 1 And ColorType = 'H'").ToInt(), 10);
    // The colours fill whole rows below the ten headers; a remainder would leave the chooser's
    // last row incomplete.
    EXPECT_EQ(Scalar(*c, "Select count(*) From ColorPalette Where ColorThemes_ID = 1 And ColorType = 'C'").ToInt() % 10, 0);
}

TEST(MainDb, AMissingIconFailsWithoutLeavingAFile) {
    TempDir t;
    MainDbInput in;
    in.schemaFile = Src + "/data/schema/Pellavine.sql";
    in.resourcesDir = FakeResources(t);
    in.packageDir = FakePackage(t);
    // One file of the twelve is taken away after the catalog was written, so the catalog still
    // promises an icon that the folder lacks.
    fs::remove(t / "pkg/assets/duotone/heart-duotone.svg");
    std::string out = t / "Pellavine.db";
    // Plays the result of an earlier build. It has to survive a failed one, so the builder may
    // replace the output only once everything has succeeded.
    std::ofstream(out) << "previous";
    EXPECT_THROW(BuildMainDb(in, out), BuildError);
    EXPECT_EQ(ReadFile(out), "previous");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 3); // pkg, res, the old file
}

TEST(BuiltInPalettes, ColoursAreValidAndTheOfficeVariantsFollowTheirColumn) {
    auto themes = BuiltInColorThemes();
    ASSERT_EQ(themes.size(), 2u);
    for (const auto& t : themes)
        for (const auto& c : t.colors) {
            EXPECT_GE(c.color, 0);
            EXPECT_LE(c.color, 0xFFFFFF);
            EXPECT_TRUE(c.type == 'H' || c.type == 'C' || c.type == 'S');
            EXPECT_FALSE(c.name.empty());
        }
    // column 5 (an accent) gets lighter in the first three variant rows and darker in the last two
    const auto& office = themes[0].colors;
    // The plain sum of the three colour bytes, which is the same whichever byte holds red:
    // 0x102030 gives 48 + 32 + 16 = 96. That is enough to tell lighter from darker within one
    // column.
    auto lum = [](int32_t c) { return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255); };
    // The colours lie row by row, ten to a row. Index 4 is the fifth header, 10 + 4 = 14 the same
    // column in the first variant row, and 10 + 40 + 4 = 54 that column in the fifth and last.
    int32_t accent = office[4].color;
    EXPECT_GT(lum(office[10 + 4].color), lum(accent));
    EXPECT_LT(lum(office[10 + 40 + 4].color), lum(accent));
    EXPECT_EQ(office[10 + 4].name, "Accent 1, lighter 80%");
}

TEST(StartupSecrets, KeptWhenCompleteAndTheIniCarriesTheKeyMaterial) {
    TempDir t;
    std::string file = t / "secrets.txt";
    // True means that new material was written, false that the file was complete and left alone.
    // The second call has to give false: new secrets on a later build would no longer fit
    // databases made with the old password.
    EXPECT_TRUE(EnsureSecrets(file));
    StartupSecrets a = ReadSecrets(file);
    EXPECT_FALSE(EnsureSecrets(file));
    StartupSecrets b = ReadSecrets(file);
    EXPECT_EQ(a.scriptKey, b.scriptKey);
    EXPECT_EQ(a.databasePassword, b.databasePassword);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::none);
    EXPECT_NE(NewSecrets().databasePassword, a.databasePassword);

    std::string sealed = sealbox::EncryptValue(a.scriptKey, a.SealKey());
    ASSERT_EQ(sealed.size(), 40u);
    // The ini takes the sealed script key together with what is needed to unseal it, and reading
    // it back has to yield the same script key.
    std::string ini = t.Write("Pellavine.ini", InstallationIni(a, sealed));
    IniKeyMaterial km = ReadIniKeyMaterial(ini);
    EXPECT_EQ(sealbox::DecryptValue(km.sealedKey, km.sealKey), a.scriptKey);
    EXPECT_EQ(ReadFile(ini).find(a.scriptKey), std::string::npos); // the script key itself is not in the file
    EXPECT_EQ(ReadFile(ini).find(a.databasePassword), std::string::npos);

    // Truncates the file to a single key that is too short and has no password beside it. Reading
    // refuses such a file, while EnsureSecrets replaces it.
    std::ofstream(file) << "ScriptKey=short\n";
    EXPECT_THROW(ReadSecrets(file), BuildError);
    EXPECT_TRUE(EnsureSecrets(file)); // incomplete material is made new
}

// The main window as the script sees it: only its version label.
struct VersionLabel : pv::DispatchObject {
    std::string version;
    std::string TypeName() const override { return "cfMain"; }
    // Takes the assignment to TitleBarVersion, whose new value is the last argument, and leaves
    // any other call to the base class. The check for empty arguments has to come before
    // args.back().
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override {
        if (name == "TitleBarVersion" && kind == pv::CallKind::PropertyLet && !args.empty()) {
            version = args.back().ToString();
            return {};
        }
        return DispatchObject::Invoke(name, kind, args);
    }
    // Tells the script host that the label can be assigned but not read or called; 0 stands for a
    // name this object does not have.
    int MemberKinds(std::string_view name) const override {
        return name == "TitleBarVersion" ? int(pv::CallKind::PropertyLet) : 0;
    }
};

// The start-up script as the program runs it: Init opens the database from the settings, Language
// shows the version, Backup writes a copy and never replaces one.
TEST(StartupScript, InitOpensTheDatabaseAndBackupNeverReplacesACopy) {
    TempDir t;
    StartupSecrets s = NewSecrets();
    fs::create_directories(t.path / "Database");
    fs::create_directories(t.path / "Backup");
    {
        // The block ends this connection before the script opens the same file through its own.
        pv::SqliteConnection c;
        ASSERT_TRUE(c.CreateNewDB(t / "Database/Pellavine.db", s.databasePassword));
        ASSERT_TRUE(c.ExecuteSql("Create Table Config (Settings Text); Insert Into Config Values ('{\"Language_ID\":1}')"));
    }
    pv::ScriptHost host("VBScript");
    auto cnn = std::make_shared<pv::SqliteConnection>();
    // The script reaches the connection and the window by the names Cnn and fMain, so both are
    // exposed before its text is loaded.
    host.ExposeObject("Cnn", cnn);
    auto window = std::make_shared<VersionLabel>();
    host.ExposeObject("fMain", window);
    ASSERT_TRUE(host.LoadScriptText(StartupScriptText(s, ReadFile(Src + "/resources/startup/Pellavine.lua"), "1.2.3")))
        << host.LastErrorText();
    for (const char* proc : {"Init", "Language", "Backup"}) EXPECT_TRUE(host.HasProcedure(proc)) << proc;
    EXPECT_TRUE(host.GetGlobal("StartupSettings").IsEmpty()); // the settings stay private to the script

    // Init finds Database/Pellavine.db below AppPath, so the global has to be set before the call.
    host.SetGlobal("AppPath", pv::Variant(t.path.string()));
    ASSERT_TRUE(host.CallProcedure("Init")) << host.LastErrorText();
    ASSERT_TRUE(cnn->IsOpen());
    pv::Variant lang;
    EXPECT_TRUE(host.CallProcedure("Language", {}, &lang)) << host.LastErrorText();
    // The value comes from the Language_ID in the Config row written above; the same call puts the
    // version into the window's label.
    EXPECT_EQ(lang.ToInt(), 1);
    EXPECT_EQ(window->version, "1.2.3"); // shown in the title bar

    // The stamp becomes part of the file name: 202612140835 gives
    // Backup/Pellavine_202612140835.db.
    pv::Variant stamp[] = {pv::Variant("202612140835")};
    ASSERT_TRUE(host.CallProcedure("Backup", stamp)) << host.LastErrorText();
    std::string copy = t / "Backup/Pellavine_202612140835.db";
    ASSERT_TRUE(fs::exists(copy));
    // The copy opens with the main database's password and holds its row, so it is a usable
    // database and not just a file of the right name.
    auto backup = Open(copy, s.databasePassword);
    EXPECT_EQ(Scalar(*backup, "Select count(*) From Config").ToInt(), 1);
    backup->CloseDB();

    // the same minute again: refused, the first copy stays as it was
    auto before = fs::last_write_time(copy);
    EXPECT_FALSE(host.CallProcedure("Backup", stamp));
    EXPECT_NE(host.LastErrorText().find("exists already"), std::string::npos) << host.LastErrorText();
    EXPECT_EQ(fs::last_write_time(copy), before);
    // A refused backup must not cost the program its open database.
    EXPECT_TRUE(cnn->IsOpen());

    // The stamp ends up in a path, so one with separators and dots would lead the copy out of the
    // Backup folder; it has to be refused.
    pv::Variant bad[] = {pv::Variant("../../x")};
    EXPECT_FALSE(host.CallProcedure("Backup", bad));
    fs::remove_all(t.path / "Backup");
    pv::Variant later[] = {pv::Variant("202612140836")};
    EXPECT_FALSE(host.CallProcedure("Backup", later)); // no backup folder: an error, not a silent success

    // a wrong password: Init fails and the connection stays closed
    pv::ScriptHost other("VBScript");
    auto closed = std::make_shared<pv::SqliteConnection>();
    other.ExposeObject("Cnn", closed);
    // NewSecrets draws another password than the one the database was made with, so the file is
    // found and only the password is wrong. No fMain is needed, as Language is not called here.
    ASSERT_TRUE(other.LoadScriptText(StartupScriptText(NewSecrets(), ReadFile(Src + "/resources/startup/Pellavine.lua"))));
    other.SetGlobal("AppPath", pv::Variant(t.path.string()));
    EXPECT_FALSE(other.CallProcedure("Init"));
    EXPECT_FALSE(closed->IsOpen());
}

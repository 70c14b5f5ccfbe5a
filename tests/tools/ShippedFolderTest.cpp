// The program folder the build wrote: its databases opened the way the program opens them (the
// sealed start-up script with the installation's key material), its library searched and drawn.
#ifdef PV_SHIPPED_DATA
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "components/sealbox/SealValues.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/IniFile.h"
#include "platform/script/ScriptHost.h"
#include "tools/shipdata/ShipData.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// Checks the finished program folder against the source tree and the build's private folder. The
// suite's set-up goes the way of the program: it unseals the script key with the ini's material,
// decrypts the start-up script with that key and lets Init open the main database. The tests share
// this one connection, and those that query it first assert that Init succeeded. The remaining
// tests open the resources database themselves or look at files, so they still tell something when
// Init failed. All of it is compiled only where PV_SHIPPED_DATA is defined.
const std::string App = PV_APP_DIR;
const std::string Src = PV_SOURCE_DIR;

// The selection view's image query and its search condition.
std::string CreateSQLSelectImages(const std::string& suffix) {
    // The suffix brings the whole condition and order and is appended as it stands, so values
    // belong in bound parameters. Callers read columns by position (Name is column 1), so the
    // order of the list matters.
    return "Select [Images].ID, [Images].Name, SVG,[Styles].Name as Styles_Name,[Styles].ID as Styles_ID, "
           "[Themes].Name as Themes_Name,[Themes].ID as Themes_ID, Overlay, Zoom, OffsetX, OffsetY From Images "
           "join Themes on [Images].Themes_ID=[Themes].ID "
           "join Styles on [Images].Styles_ID=[Styles].ID " +
           suffix;
}

// The state is static because it is built once for the suite and used by its tests in whatever
// order they run; they must leave it as they found it. A failed load or Init is recorded here
// instead of asserted, so each test decides whether it can go on.
class ShippedFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shipdata::IniKeyMaterial km = shipdata::ReadIniKeyMaterial(App + "/Dat/Pellavine.ini");
        // Two steps of unsealing: the ini's seal key opens the script key, and the script key
        // opens Pellavine.dat, which gives the script's text.
        std::string scriptKey = sealbox::DecryptValue(km.sealedKey, km.sealKey);
        source_ = sealbox::DecryptValue(shipdata::ReadFile(App + "/Dat/Pellavine.dat"), scriptKey);
        host_ = std::make_unique<ScriptHost>("VBScript");
        cnn_ = std::make_shared<SqliteConnection>();
        host_->ExposeObject("Cnn", cnn_);
        loaded_ = host_->LoadScriptText(source_);
        host_->SetGlobal("AppPath", Variant(App));
        // Init is not tried when the script did not load. The error text is taken right
        // afterwards, before later calls on the host can change it.
        initOk_ = loaded_ && host_->CallProcedure("Init");
        initError_ = host_->LastErrorText();
    }
    static void TearDownTestSuite() {
        // The host goes first, since its script works with the connection under the name Cnn.
        host_.reset();
        cnn_.reset();
    }
    static Variant Scalar(const std::string& sql, std::initializer_list<Variant> params = {}) {
        // Needs an open connection and a statement that gives at least one row, hence the check of
        // initOk_ at the start of the tests that call it.
        return cnn_->Query(sql, params)->ValueMatrix(0, 0);
    }
    static inline std::string source_, initError_;
    static inline bool loaded_ = false, initOk_ = false;
    static inline std::unique_ptr<ScriptHost> host_;
    static inline std::shared_ptr<SqliteConnection> cnn_;
};

} // namespace

TEST_F(ShippedFolder, TheSealedScriptOpensTheMainDatabase) {
    ASSERT_TRUE(loaded_) << host_->LastErrorText();
    for (const char* proc : {"Init", "Language", "Backup"}) EXPECT_TRUE(host_->HasProcedure(proc)) << proc;
    ASSERT_TRUE(initOk_) << initError_;
    EXPECT_TRUE(cnn_->IsOpen());
    EXPECT_EQ(ReadIniString(App + "/Dat/Pellavine.ini", "SVG", "RemoveClipPath"), "N");
    // nothing readable in the shipped file
    std::string dat = shipdata::ReadFile(App + "/Dat/Pellavine.dat");
    // A Lua script that defines procedures holds this keyword, so finding it would mean that the
    // script was shipped as plain text.
    EXPECT_EQ(dat.find("function"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(App + "/Backup"));
}

TEST_F(ShippedFolder, MainDatabaseHoldsTheLibraryAndTheBuiltInRows) {
    ASSERT_TRUE(initOk_) << initError_;
    EXPECT_EQ(Scalar("PRAGMA integrity_check").ToString(), "ok");
    EXPECT_EQ(Scalar("Select Version From User").ToString(), "1.1.19");
    EXPECT_EQ(Scalar("Select Language From Language Where ID = 1").ToString(), "Deutsch");
    EXPECT_EQ(Scalar("Select Language From Language Where ID = 2").ToString(), "English");

    // Six library styles with 1512 icons each make 9072; the project's own drawings come on top.
    EXPECT_GE(Scalar("Select count(*) From Images").ToInt(), 9000);
    auto styles = cnn_->Query("Select Styles_ID, count(*) From Images i Join Styles s On i.Styles_ID = s.ID "
                              "Where s.Name Not In ('Pellavine', 'Design Elements') Group By Styles_ID");
    ASSERT_EQ(styles->RecordCount(), 6);
    // Each of the six styles has to hold the full set, so an icon missing in one weight shows even
    // though the total stays above 9000.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(styles->ValueMatrix(r, 1).ToInt(), 1512);
    // Style 1 and theme 19 are the selection stored in the settings (see LastStyleID and
    // LastThemeID below), so a first start has to find images there.
    EXPECT_GT(Scalar("Select count(*) From Images Where Styles_ID = 1 And Themes_ID = 19").ToInt(), 0);
    // Whole-number arithmetic: 1512 * 9 / 10 is 1360, so at least 1361 icons need synonyms. A few
    // icons without useful tags are allowed.
    EXPECT_GT(Scalar("Select count(*) From Images Where Styles_ID = 1 And Synonyms <> ''").ToInt(), 1512 * 9 / 10);
    // every image has its style and theme (the selection view joins them)
    EXPECT_EQ(Scalar("Select count(*) From Images").ToInt(),
              Scalar("Select count(*) From Images i Join Styles s On i.Styles_ID = s.ID Join Themes t On i.Themes_ID = t.ID")
                  .ToInt());

    if (shipdata::NormalisationAvailable()) {
        // every drawing in the program's own form, which the colour filters read
        EXPECT_EQ(Scalar("Select count(*) From Images Where instr(SVG, 'fill:rgb(') = 0").ToInt(), 0);
        // Only the design elements may carry a zoom or an offset of their own; the other drawings
        // have to stand at 100 and 0.
        EXPECT_EQ(Scalar("Select count(*) From Images i Join Styles s On i.Styles_ID = s.ID "
                         "Where s.Name <> 'Design Elements' And (Zoom <> 100 Or OffsetX <> 0 Or OffsetY <> 0)")
                      .ToInt(),
                  0);
    }
    auto names = [&](const char* style) {
        std::set<std::string> out;
        auto rs = cnn_->Query("Select i.Name From Images i Join Styles s On i.Styles_ID = s.ID Where s.Name = ?", {Variant(style)});
        for (int r = 0; r < rs->RecordCount(); ++r) out.insert(rs->ValueMatrix(r, 0).ToString());
        return out;
    };
    // The file names without their extension are the names the images must have. Comparing both
    // sets whole finds a drawing that was not shipped as well as one whose source is gone.
    auto stems = [&](const char* dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(Src + "/resources/" + dir))
            if (e.path().extension() == ".svg") out.insert(e.path().stem().string());
        return out;
    };
    EXPECT_EQ(names("Pellavine"), stems("shapes"));
    EXPECT_EQ(names("Design Elements"), stems("elements"));
    EXPECT_EQ(Scalar("Select count(*) From Images i Join Styles s On i.Styles_ID = s.ID Join Themes t On i.Themes_ID = t.ID "
                     "Where s.Name = 'Pellavine' And t.Name = 'Shapes' And i.Name In ('Filled_Circle', 'Filled_Rectangle')")
                  .ToInt(),
              2);

    EXPECT_EQ(Scalar("Select Name From ColorThemes Where ID = 1").ToString(), "Office Themes");
    for (const char* theme : {"Web", "Office Themes"})
        for (const char* type : {"H", "C", "S"})
            EXPECT_GT(Scalar("Select count(*) From ColorPalette p Join ColorThemes t On p.ColorThemes_ID = t.ID "
                             "Where t.Name = ? And p.ColorType = ?",
                             {Variant(theme), Variant(type)})
                          .ToInt(),
                      0)
                << theme << " " << type;

    auto settings = nlohmann::json::parse(Scalar("Select Settings From Config").ToString());
    // A missing key gives the default passed here, 0 or an empty text, which then fails the
    // comparison instead of throwing.
    EXPECT_EQ(settings.value("LastStyleID", 0), 1);
    EXPECT_EQ(settings.value("LastThemeID", 0), 19);
    EXPECT_EQ(settings.value("IconDatabasePassword", std::string()).size(), 18u);
}

TEST_F(ShippedFolder, SearchFindsIconsByNameAndByTag) {
    ASSERT_TRUE(initOk_) << initError_;
    auto search = [&](const std::string& text, int style) {
        std::string where = "where ";
        // Style 0 searches all styles. The brackets around the two Like conditions keep the Or
        // from reaching past the style condition.
        if (style > 0) where += "Styles_ID = " + std::to_string(style) + " And ";
        where += "([Images].Name Like ? Or Synonyms Like ?) order by [Images].Name";
        Variant pattern("%" + text + "%");
        auto rs = cnn_->Query(CreateSQLSelectImages(where), {pattern, pattern});
        std::set<std::string> found;
        // An icon is found once per style; the set folds these rows into one name.
        for (int r = 0; r < rs->RecordCount(); ++r) found.insert(rs->ValueMatrix(r, 1).ToString());
        return found;
    };
    auto hearts = search("heart", 0);
    EXPECT_TRUE(hearts.count("heart"));
    EXPECT_TRUE(hearts.count("Filled_Heart")); // our own shape as well
    // SQLite's Like ignores the case of ASCII letters, which is why the capitals match.
    auto byTag = search("GAMBLING", 1);        // a tag of "heart", in another letter case
    EXPECT_TRUE(byTag.count("heart"));
    EXPECT_TRUE(search("zzzq-no-such-word", 0).empty());
}

TEST_F(ShippedFolder, ResourcesHoldBothLanguagesOfEveryKeyAndEveryImage) {
    auto res = std::make_shared<SqliteConnection>();
    ASSERT_TRUE(res->OpenDBReadOnly(App + "/Database/Resources.db")) << res->LastError();
    EXPECT_EQ(res->Query("PRAGMA integrity_check")->ValueMatrix(0, 0).ToString(), "ok");
    shipdata::TsvTable texts = shipdata::ReadTsv(Src + "/resources/texts/texts.tsv");
    auto rs = res->Query("Select Language_ID, Name, Text, Tooltip From Texts Order By Name, Language_ID");
    ASSERT_EQ(rs->RecordCount(), static_cast<int>(texts.rows.size() * 2));
    std::map<std::string, std::vector<std::string>> byKey;
    for (const auto& r : texts.rows) byKey[r[0]] = r;
    for (int i = 0; i < rs->RecordCount(); ++i) {
        // A name that the table does not have gives an empty row here, and the size check then
        // stops the test before the columns are read.
        const auto& src = byKey[rs->ValueMatrix(i, 1).ToString()];
        ASSERT_EQ(src.size(), 5u) << rs->ValueMatrix(i, 1).ToString();
        int lang = rs->ValueMatrix(i, 0).ToInt();
        // The columns are the key, German text and tooltip (1 and 2), then English text and
        // tooltip (3 and 4); language 1 is German.
        EXPECT_EQ(rs->ValueMatrix(i, 2).ToString(), src[lang == 1 ? 1 : 3]);
        EXPECT_EQ(rs->ValueMatrix(i, 3).ToString(), src[lang == 1 ? 2 : 4]);
    }

    shipdata::TsvTable images = shipdata::ReadTsv(Src + "/resources/images/images.tsv");
    auto img = res->Query("Select Name, SVG From Resources Order By ID");
    ASSERT_EQ(img->RecordCount(), static_cast<int>(images.rows.size()));
    EXPECT_EQ(img->ValueMatrix(img->RecordCount() - 1, 0).ToString(), "Pellavine");
    for (int i = 0; i < img->RecordCount(); ++i) {
        Bytes svg = img->ValueMatrix(i, 1).ToBytes();
        std::string text(svg.begin(), svg.end());
        if (img->ValueMatrix(i, 0).ToString() != "Chess_Board" && img->ValueMatrix(i, 0).ToString() != "Pellavine") {
            EXPECT_EQ(text.find("currentColor"), std::string::npos) << img->ValueMatrix(i, 0).ToString();
        }
    }
}

// Every stored drawing gives a picture at the size the lists and buttons use.
TEST_F(ShippedFolder, EveryImageRendersAt48Pixels) {
    ASSERT_TRUE(initOk_) << initError_;
    auto res = std::make_shared<SqliteConnection>();
    ASSERT_TRUE(res->OpenDBReadOnly(App + "/Database/Resources.db"));
    SvgRenderer renderer;
    int checked = 0;
    // The statement has to give Name, SVG and ID in this order. Each drawing gets a new surface,
    // so nothing painted by the one before can count for it.
    auto check = [&](SqliteConnection& c, const std::string& sql) {
        auto rs = c.Query(sql);
        for (int r = 0; r < rs->RecordCount(); ++r) {
            auto srf = CairoEngine::Instance().NewSurface(48, 48, 0);
            {
                // The block ends the drawing context before the surface's bytes are read.
                auto cc = srf->NewContext();
                renderer.ParseSvg(rs->ValueMatrix(r, 1).ToBytes());
                renderer.RenderSvg(*cc, 0, 0, 48, 48);
            }
            PixelView2D<uint8_t> px;
            // Inside the lambda an ASSERT leaves only the lambda, so the other database is still
            // checked.
            ASSERT_TRUE(srf->BindBytes2D(px));
            int painted = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x) painted += px(x * 4 + 3, y) != 0;
            srf->ReleaseBytes2D(px);
            EXPECT_GT(painted, 0) << rs->ValueMatrix(r, 0).ToString() << " (ID " << rs->ValueMatrix(r, 2).ToString() << ")";
            // Emptied after every 500 drawings, so that the cache does not grow over the thousands
            // drawn here.
            if (++checked % 500 == 0) SvgRenderer::ClearCache();
        }
    };
    check(*cnn_, "Select Name, SVG, ID From Images");
    check(*res, "Select Name, SVG, ID From Resources");
    SvgRenderer::ClearCache();
    // Makes sure that the queries really delivered the library; with no rows the loops would pass
    // without drawing anything.
    EXPECT_GE(checked, 9000);
}

TEST_F(ShippedFolder, WindowPicturesAndLogo) {
    const struct {
        const char* file;
        int width, height;
    } pictures[] = {{"BG6.PNG", 1920, 1080}, {"Titlebar.PNG", 1920, 48}};
    for (const auto& p : pictures) {
        auto srf = DrawingSurface::LoadPngFile(App + "/DocAndImages/" + p.file);
        ASSERT_TRUE(srf) << p.file;
        EXPECT_EQ(srf->Width(), p.width) << p.file;
        EXPECT_EQ(srf->Height(), p.height) << p.file;
    }
    EXPECT_EQ(shipdata::ReadFile(App + "/DocAndImages/Pellavine.svg"), shipdata::ReadFile(Src + "/resources/logo/Pellavine.svg"));
}

// Files holding key material or the page host's caller token are for their owner only.
TEST_F(ShippedFolder, PrivateFilesAreReadableByTheirOwnerOnly) {
    std::vector<fs::path> files{App + "/Bin/WirecallHost.ini"};
    for (const auto& e : fs::directory_iterator(std::string(PV_BUILD_DIR) + "/tools/shipdata/private"))
        if (e.is_regular_file()) files.push_back(e.path());
    // The host's ini and at least four private files; an empty private folder would otherwise let
    // the test pass.
    EXPECT_GE(files.size(), 5u);
    for (const auto& f : files)
        EXPECT_EQ(fs::status(f).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << f;
}

// The build's key material and the database password appear in no source file.
TEST_F(ShippedFolder, NoKeyOrPasswordInTheSources) {
    shipdata::StartupSecrets s = shipdata::ReadSecrets(std::string(PV_BUILD_DIR) + "/tools/shipdata/private/secrets.txt");
    std::vector<std::string> secrets = {s.scriptKey, s.SealKey(), s.databasePassword};
    auto settingsIni = shipdata::ReadFile(App + "/Dat/Pellavine.ini");
    // The seal key is not looked for in the ini, because the program has to get it from there to
    // unseal the script key.
    EXPECT_EQ(settingsIni.find(s.scriptKey), std::string::npos);
    EXPECT_EQ(settingsIni.find(s.databasePassword), std::string::npos);
    int scanned = 0;
    // A new top folder with sources has to be added to this list to be searched; names that are
    // not there are skipped.
    for (const char* top : {"app", "components", "data", "model", "platform", "resources", "tools", "tests", "scripts", "cmake",
                            "bench", "fuzz", "widgets", "design", "library", "export", "effects", "colour", "filters"}) {
        if (!fs::is_directory(Src + "/" + top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(Src + "/" + top)) {
            // Files above 4 MiB (4 << 20 = 4194304 bytes) are not read.
            if (!e.is_regular_file() || e.file_size() > (4u << 20)) continue;
            std::string text = shipdata::ReadFile(e.path().string());
            ++scanned;
            for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << e.path();
        }
    }
    // Guards against a wrong source path, with which no folder would be found and no comparison
    // made.
    EXPECT_GT(scanned, 50);
}
#endif

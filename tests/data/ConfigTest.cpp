/*
 * Checks the settings object against the JSON text kept in the Config table. Settings go through
 * the object's setters into memory, and Save() carries them to the table. The tests then compare
 * the getters with the stored text, read by a separate query. Persistence is shown by reopening
 * the database and calling Open() again, in that order, so that values can't come from the earlier
 * object.
 */
#include "DataTestUtil.h"

#include "data/cConfig.h"
#include "data/modDB.h"
#include "platform/core/Json.h"
#include "platform/db/SqliteConnection.h"
#include "tests/support/VbErrors.h"

using namespace pv;
using pvtest::DataTest;

namespace {

class ConfigTest : public DataTest {
  protected:
    std::shared_ptr<cConfig> Open() {
        modDB::OpenConfig();
        return ctx->GConfig;
    }
    // The Update has no Where clause and needs an existing row: after a Delete it changes nothing.
    // It goes past the settings object, so Open() must follow before the text is seen.
    void StoreText(const Variant& text) { ctx->Cnn->ExecuteSql("Update Config Set Settings = ?", {text}); }
    std::string StoredText() { return Scalar("Select Settings From Config").ToString(); }
    // Settings() is compared last on purpose: the getters above have run by then, so "{}" also
    // shows that reading a default doesn't write it into the text.
    static void ExpectDefaults(const cConfig& c) {
        EXPECT_EQ(c.Language_ID(), 2);
        EXPECT_EQ(c.HistoryMax(), 50);
        EXPECT_EQ(c.CanvasColor(), -1);
        EXPECT_TRUE(c.ShowAppBG());
        EXPECT_FALSE(c.ShowIconBG());
        EXPECT_EQ(c.ImgFormat(), "PNG");
        EXPECT_EQ(c.IcoSizes(), "16,20,24,32,40,48,64,256");
        EXPECT_EQ(c.IcoSizesAll(), "16,20,24,32,40,48,64,96,128,256");
        EXPECT_EQ(c.ImgSize(), "32x32");
        EXPECT_EQ(c.Delimiter(), "_");
        EXPECT_EQ(c.BGColorJPG(), 16777215);
        EXPECT_EQ(c.BGColorBMP(), 12632256);
        EXPECT_EQ(c.JPGQuality(), 90);
        EXPECT_EQ(c.LastStyleID(), 1);
        EXPECT_EQ(c.LastThemeID(), 19);
        EXPECT_EQ(c.GradSettings(), "");
        EXPECT_EQ(c.IconDatabasePassword(), "");
        for (const auto& f : cConfig::MessageFlagNames())
            EXPECT_TRUE(c.Flag(f)) << f;
        EXPECT_EQ(c.Settings(), "{}");
    }
};

TEST_F(ConfigTest, UnusableTextsGiveEveryDefault) {
    // The case with a leading space holds valid JSON, yet HistoryMax must read 50, not 3. Valid
    // JSON that isn't an object, and an object followed by more text, count as unusable too.
    for (Variant text : {Variant("{}"), Variant(""), Variant(" {\"HistoryMax\":3}"), Variant::Null(),
                         Variant("{ broken"), Variant("[1,2]"), Variant("{\"a\":1} trailing")}) {
        SCOPED_TRACE(text.IsNull() ? "Null" : text.ToString());
        StoreText(text);
        ExpectDefaults(*Open());
    }
    // With no row at all the defaults must still come, without an error.
    Exec("Delete From Config");
    ExpectDefaults(*Open());
}

TEST_F(ConfigTest, GettersAddNoKeysAndValuesSurviveAReopen) {
    auto c = Open();
    ExpectDefaults(*c);
    c->HistoryMax(7);
    c->ExportPath("/tmp/out");
    c->ImgFormat("jpg");
    c->MsgDelLayer(false);
    c->UserZoom(2.5);
    EXPECT_TRUE(c->Save());
    const auto stored = ParseJsonText(StoredText());
    // The exact list, in the order of the setters, shows that the many getters called by
    // ExpectDefaults left no keys behind.
    EXPECT_EQ(stored->Keys(),
              (std::vector<std::string>{"HistoryMax", "ExportPath", "ImgFormat", "MsgDelLayer", "UserZoom"}));

    Reopen();
    c = Open();
    EXPECT_EQ(c->HistoryMax(), 7);
    EXPECT_EQ(c->ExportPath(), "/tmp/out");
    EXPECT_EQ(c->ImgFormat(), "JPG");
    EXPECT_FALSE(c->MsgDelLayer());
    EXPECT_EQ(c->UserZoom(), 2.5);
    EXPECT_EQ(c->Language_ID(), 2);

    // Every change is saved, a language change included each time.
    for (int lang : {1, 2, 1}) {
        // 2 is also the default, so the second round shows that a value equal to the default
        // replaces a stored 1.
        c->Language_ID(lang);
        c->Save();
        Reopen();
        c = Open();
        EXPECT_EQ(c->Language_ID(), lang);
    }
}

TEST_F(ConfigTest, UserZoomDefaultFollowsTheDisplayAndIsClamped) {
    auto c = Open();
    // The object is already open when the height changes, so the default is worked out on reading:
    // 900 gives 1.25 and 899 gives 1.0.
    ctx->displayHeight = 900;
    EXPECT_EQ(c->UserZoom(), 1.25);
    ctx->displayHeight = 899;
    EXPECT_EQ(c->UserZoom(), 1.0);
    // Each pair is the value set and the value read back. The range is 1 to 4 with both ends
    // allowed, so 0.5 reads as 1.0 and 5.0 as 4.0.
    for (auto [stored, read] : {std::pair{0.5, 1.0}, {5.0, 4.0}, {2.5, 2.5}, {1.0, 1.0}, {4.0, 4.0}}) {
        c->UserZoom(stored);
        EXPECT_EQ(c->UserZoom(), read) << stored;
    }
    // The last pair set 4.0. No Save() ran, so Settings() has to reflect changes still in memory.
    EXPECT_EQ(ParseJsonText(c->Settings())->Item("UserZoom").ToDouble(), 4.0);
}

TEST_F(ConfigTest, FlagsByNameAndReset) {
    auto c = Open();
    // Names are matched without regard to case, and the named and the dedicated getter must see
    // the same value.
    c->Flag("msgdeltemplate", false);
    EXPECT_FALSE(c->MsgDelTemplate());
    EXPECT_FALSE(c->Flag("MsgDelTemplate"));
    c->MsgDelBaseIcons(false);
    EXPECT_EQ(c->Get("MsgDelBaseIcons").ToBool(), false);
    c->Let("ShowRuler", Variant(false));
    EXPECT_FALSE(c->ShowRuler());
    EXPECT_THROW(c->Flag("NoSuchFlag"), VbError);
    // HistoryMax is a real setting but not a message flag, so access through Flag is refused like
    // an unknown name.
    EXPECT_THROW(c->Flag("HistoryMax", true), VbError);

    c->Save();
    c->ResetMessages();
    EXPECT_EQ(ParseJsonText(StoredText())->Item("MsgDelTemplate").ToBool(), false); // not saved yet
    c->Save();
    auto stored = ParseJsonText(StoredText());
    for (const auto& f : cConfig::MessageFlagNames())
        EXPECT_TRUE(stored->Item(f).ToBool()) << f;
}

TEST_F(ConfigTest, FolderDefaults) {
    auto c = Open();
    EXPECT_EQ(c->ImportPath(), ctx->AppPath);
    EXPECT_EQ(c->TemplatePath(), ctx->AppPath + "/");
    EXPECT_EQ(c->ImportIconsDBPath(), ctx->AppPath + "/");
    // The fixture only sets AppPath and doesn't create it, so both levels are made here. The open
    // object must notice the new folder at its next read.
    std::filesystem::create_directories(std::filesystem::path(ctx->AppPath) / "NewIconsDatabase");
    EXPECT_EQ(c->ImportIconsDBPath(), ctx->AppPath + "/NewIconsDatabase/");
    c->ImportIconsDBPath(ctx->AppPath + "/"); // a stored default is redirected too
    EXPECT_EQ(c->ImportIconsDBPath(), ctx->AppPath + "/NewIconsDatabase/");
    c->ImportIconsDBPath("/data/icons/");
    EXPECT_EQ(c->ImportIconsDBPath(), "/data/icons/");
}

// Settings saved as they are stored write nothing: a file kept as it was found takes such a save; a
// changed setting is refused there.
TEST_F(ConfigTest, SettingsAsStoredWriteNothing) {
    auto c = Open();
    c->HistoryMax(7);
    EXPECT_TRUE(c->Save());
    ctx->Cnn->Freeze("kept as found");
    // Setting 7 over a stored 7 leaves nothing to write, which is why the save succeeds on the
    // frozen connection.
    c->HistoryMax(7);
    EXPECT_TRUE(c->Save());
    c->HistoryMax(8);
    EXPECT_EQ(pvtest::ErrorOf([&] { c->Save(); }), dberr::Damaged);
    EXPECT_EQ(pvtest::ErrorOf([&] { c->Save(); }), dberr::Damaged); // still pending, still refused
    ctx->Cnn->Thaw();
    // The 8 isn't set again: the refused saves must have kept it pending for this one.
    EXPECT_TRUE(c->Save());
    EXPECT_EQ(ParseJsonText(StoredText())->Item("HistoryMax").ToInt(), 8);
}

TEST_F(ConfigTest, MissingRowIsCreatedBySave) {
    Exec("Delete From Config");
    auto c = Open();
    c->JPGQuality(70);
    EXPECT_TRUE(c->Save());
    // The first save has to insert the row and the second has to update it, which the count of 1
    // confirms.
    c->JPGQuality(60);
    EXPECT_TRUE(c->Save());
    EXPECT_EQ(Scalar("Select Count(*) From Config").ToInt(), 1);
    Reopen();
    EXPECT_EQ(Open()->JPGQuality(), 60);
}

TEST_F(ConfigTest, BadStoredValueRaisesAndKeepsTheText) {
    StoreText(Variant("{\"HistoryMax\":\"many\",\"JPGQuality\":80}"));
    auto c = Open();
    // The bad value raises only when it is read: opening succeeds and JPGQuality beside it stays
    // usable.
    EXPECT_THROW(c->HistoryMax(), VbError);
    EXPECT_EQ(c->JPGQuality(), 80);
    c->Save();
    EXPECT_EQ(ParseJsonText(StoredText())->Item("HistoryMax").ToString(), "many");
}

TEST_F(ConfigTest, TextsOfTheConfiguredLanguage) {
    ctx->ResourcesCnn = SqliteConnection::Create();
    schema::CreateResourcesDatabase(*ctx->ResourcesCnn, (dir / "Resources.db").string());
    ctx->ResourcesCnn->ExecuteSql("Insert Into Texts Values (1, 'Ok', 'Gut', ''), (2, 'Ok', 'Fine', '')");
    auto c = Open();
    // Language 1 differs from the default 2, so "Gut" rather than "Fine" proves that the setting
    // picks the row. It must be set before OpenTexts runs, and needs no save.
    c->Language_ID(1);
    modDB::OpenTexts();
    ASSERT_EQ(ctx->rsTexts->RecordCount(), 1);
    EXPECT_EQ(ctx->rsTexts->ValueMatrix(0, ctx->rsTexts->FieldIndex("Text")).ToString(), "Gut");
}

} // namespace

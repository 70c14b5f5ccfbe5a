// The template-file dialogs: export and import give the same template back; the name box proposes the
// name before the first "."; foreign, cut or incomplete files are refused with nothing stored; names
// and files that exist are replaced only after a question.
#include "DialogTestUtil.h"

#include <fstream>
#include <map>

#include "data/TemplateFile.h"
#include "data/cwExportTemplate.h"
#include "data/cwImportTemplate.h"
#include "platform/core/KeyedCollection.h"
#include "platform/io/FileSystem.h"
#include "platform/core/VbText.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwFileDialog.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using pvtest::DialogTest;
using pvtest::Thumbnail;

namespace {

class TemplateFilesTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        out = (dir / "out").string() + "/";
        std::filesystem::create_directories(out);
    }
    std::shared_ptr<cwExportTemplate> NewExport(int32_t id) {
        auto d = std::make_shared<cwExportTemplate>(*ctx, host);
        d->Layer_ID(id);
        return d;
    }
    std::shared_ptr<cwImportTemplate> NewImport() {
        auto d = std::make_shared<cwImportTemplate>(*ctx, host);
        conns.emplace_back(d->Import.Connect([this](int32_t id) { imported.push_back(id); }));
        return d;
    }
    // Exports the template to the folder under the proposed name (or `name`).
    void Export(int32_t id, const std::string& folder, const std::string& name = "") {
        auto d = NewExport(id);
        Show(d, 600, 600, [&](FormWindow& f) {
            d->Filedialog_Path(folder);
            if (!name.empty()) d->txtFile().Text(name);
            headless::Click(f, "ToolWindows/btnExport");
        });
    }
    // What a template holds, in one text.
    std::string Stored(const std::string& name) {
        auto rs = ctx->Cnn->Query(
            "Select ID, Description, Opacity, UseOpacity, hex(Thumbnail) From Layer Where Name = ?",
            {Variant(name)});
        if (rs->RecordCount() != 1) return "<none>";
        std::string s = rs->ValueMatrix(0, 1).ToString() + "|" + rs->ValueMatrix(0, 2).ToString() + "|" +
                        rs->ValueMatrix(0, 3).ToString() + "|" + rs->ValueMatrix(0, 4).ToString();
        auto e = ctx->Cnn->Query("Select Content From LayerEntries Where Layer_ID = " +
                                 rs->ValueMatrix(0, 0).ToString() + " Order By OrdIndex");
        for (e->MoveFirst(); !e->Eof(); e->MoveNext())
            s += "|" + e->Value("Content").ToString();
        return s;
    }
    std::string out;
    std::vector<int32_t> imported;
    std::vector<ScopedConnection> conns;
};

TEST_F(TemplateFilesTest, ExportThenImportGivesTheSameTemplate) {
    const int32_t id =
        AddTemplate("Sunset.2", "Evening \"sky\"",
                    {Entry("_BaseIco", "1,2", true), Entry("4", "4"), Entry("3", "3")}, 40, true);
    auto d = NewExport(id);
    Show(
        d, 600, 600,
        [&](FormWindow& f) {
            EXPECT_EQ(d->txtFile().Text(), "Sunset") << "the name before its first dot";
            EXPECT_EQ(d->ChosenFolder(), ctx->AppPath + "/") << "the template folder the dialog starts in";
            d->Filedialog_Path(out.substr(0, out.size() - 1));
            EXPECT_EQ(d->ChosenFolder(), out);
            headless::Click(f, "ToolWindows/btnExport");
        },
        "template_export.png");
    ASSERT_TRUE(FileSystem::FileExists(out + "Sunset.tpl"));
    EXPECT_EQ(ctx->GConfig->TemplatePath(), out);

    auto i = NewImport();
    Show(
        i, 600, 600,
        [&](FormWindow& f) {
            EXPECT_FALSE(i->txtFile().Widget().Enabled());
            i->Filedialog().TextBox().Text(out + "Sunset.tpl");
            EXPECT_TRUE(i->txtFile().Widget().Enabled());
            EXPECT_EQ(i->txtFile().Text(), "Sunset");
            i->txtFile().Text("Copy");
            headless::Click(f, "ToolWindows/btnImport");
        },
        "template_import.png");
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(Stored("Copy"), Stored("Sunset.2"));
    EXPECT_NE(Stored("Copy").find("|40|-1|"), std::string::npos);
    EXPECT_TRUE(host->boxes.empty());
}

TEST_F(TemplateFilesTest, TheNameBoxProposesTheNameBeforeTheFirstDot) {
    EXPECT_EQ(cwTemplateFileDialog::ProposedName("Sunset.old.tpl"), "Sunset");
    EXPECT_EQ(cwTemplateFileDialog::ProposedName("Sunset"), "Sunset");
    TemplateFile t{Thumbnail(1), "d", 100, false, {Entry("4", "4")}};
    FileSystem::WriteAllBytes(out + "Sunset.old.tpl", t.ToBytes());
    auto i = NewImport();
    Show(i, 600, 600, [&](FormWindow&) {
        i->Filedialog().TextBox().Text(out + "Sunset.old.tpl");
        EXPECT_EQ(i->txtFile().Text(), "Sunset");
        // A path that names no file leaves the box empty and closed.
        i->Filedialog().TextBox().Text(out + "nothing.tpl");
        EXPECT_EQ(i->txtFile().Text(), "");
        EXPECT_FALSE(i->txtFile().Widget().Enabled());
        EXPECT_FALSE(i->btnAction().Widget().Enabled());
    });
    // An exported file name keeps no separators.
    const int32_t id = AddTemplate("a/b\\c", "", {Entry("4", "4")});
    Export(id, out);
    EXPECT_TRUE(FileSystem::FileExists(out + "abc.tpl"));
}

// The English texts of the shipped keys whose name begins with one of the prefixes; every other key names
// itself (as the fixture's texts do).
void ShippedTextsFor(std::vector<std::string> prefixes) {
    std::map<std::string, std::string> english;
    std::ifstream tsv(std::string(PV_FIXTURES) + "/../../resources/texts/texts.tsv");
    for (std::string line; std::getline(tsv, line);) {
        const std::vector<std::string> f = Split(line, "\t");
        for (const std::string& p : prefixes)
            if (f.size() == 5 && f[0].rfind(p, 0) == 0) english[f[0]] = f[3];
    }
    ASSERT_FALSE(english.empty());
    WidgetServices::Instance().LanguageText = [english](std::string_view key) {
        const auto found = english.find(std::string(key));
        return WidgetText{found == english.end() ? std::string(key) : found->second, std::string(key) + "?"};
    };
}

TEST_F(TemplateFilesTest, FilesThatAreNoTemplatesAreRefusedWithNothingStored) {
    const Bytes good = TemplateFile{Thumbnail(1), "d", 100, false, {Entry("4", "4")}}.ToBytes();
    KeyedCollection noDescription(false);
    noDescription.Add(Variant(Thumbnail(1)), "Image");
    noDescription.Add(Variant(Entry("4", "4")), "Content");
    ShippedTextsFor({"Template", "Value"});
    const std::vector<std::tuple<std::string, Bytes, std::string>> files = {
        {"NoDescription.tpl", noDescription.ContentBytes(), "Description is missing."},
        {"Cut.tpl", Bytes(good.begin(), good.begin() + long(good.size() / 2)), "The file is not a template file."},
        {"Foreign.tpl", Thumbnail(1), "The file is not a template file."},
    };
    for (auto& [file, bytes, cause] : files) {
        SCOPED_TRACE(file);
        FileSystem::WriteAllBytes(out + file, bytes);
        host->boxes.clear();
        auto i = NewImport();
        Show(i, 600, 600, [&, path = out + file](FormWindow& f) {
            i->Filedialog().TextBox().Text(path);
            headless::Click(f, "ToolWindows/btnImport");
        });
        EXPECT_EQ(host->boxes, std::vector<std::string>{"InvalidFile|InvalidFile?\n\n" + out + file + ":\n" + cause + "|0|"});
        EXPECT_EQ(Rows("Select * From Layer"), 0);
        EXPECT_EQ(Rows("Select * From LayerEntries"), 0);
        EXPECT_EQ(ctx->GConfig->TemplatePath(), out);
    }
    EXPECT_TRUE(imported.empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A text template of the fuzzing seeds whose text layer says what the text editor would never take: 60,000
// characters, runs of 1,000 to 17,000 "W" between short words (laid out on the window's thread it held the
// program for half a minute). The file is refused before anything is asked or stored, naming the layer and
// the cause; so are files with a text of 1,001 characters of many bytes each, a number out of its range, an
// entry no reader knows and a broken entry. A text of 1,000 such characters is taken.
TEST_F(TemplateFilesTest, AFileWithAValueATemplateDoesNotTakeIsRefusedNamingTheLayerAndTheCause) {
    ShippedTextsFor({"Template", "Value"});
    AddTemplate("Sunset", "old", {Entry("4", "4")});
    const std::string before = Stored("Sunset");
    auto seed = TemplateFile::Read(std::string(PV_FIXTURES) + "/../../fuzz/corpus/template_render/text.tpl");
    ASSERT_TRUE(seed && seed->Contents.size() == 3);
    std::string text;
    for (int run = 0; text.size() < 60000; ++run) text += std::string(1000 + run * 4000 % 16001, 'W') + " to be ";
    const auto withBag = [&](size_t layer, const std::string& from, const std::string& to) {
        TemplateFile t = *seed;
        const size_t at = t.Contents[layer].find(from);
        EXPECT_NE(at, std::string::npos);
        t.Contents[layer].replace(at, from.size(), to);
        return t.ToBytes();
    };
    // Arabic, CJK, an emoji and a letter with a combining mark: five characters of 11 bytes.
    std::string scripts;
    for (int i = 0; i < 200; ++i) scripts += "\xD8\xB3\xE6\xBC\xA2\xF0\x9F\x98\x80" "e\xCC\x81";
    const std::vector<std::tuple<std::string, Bytes, std::string>> files = {
        {"Sunset.long.tpl", withBag(1, "Hi there", text), "Layer 2: TextContent has more than 1000 characters."},
        {"Sunset.scripts.tpl", withBag(1, "Hi there", scripts + "a"),
         "Layer 2: TextContent has more than 1000 characters."},
        {"Sunset.broken.tpl", withBag(2, "{", "{\"Key\":,"), "Layer 3: Content is not a JSON object."},
        {"Sunset.zoom.tpl", withBag(2, R"(\"RCOldColor\")", R"(\"ZoomPercent\":300,\"RCOldColor\")"),
         "Layer 3: ZoomPercent is not between 0 and 100."},
        {"Sunset.key.tpl", withBag(0, R"("Visible")", R"("Note":"","Visible")"), "Layer 1: Note is not part of a template."},
    };
    for (auto& [file, bytes, cause] : files) {
        SCOPED_TRACE(file);
        FileSystem::WriteAllBytes(out + file, bytes);
        host->boxes.clear();
        auto i = NewImport();
        Show(i, 600, 600, [&, path = out + file](FormWindow& f) {
            i->Filedialog().TextBox().Text(path);
            EXPECT_EQ(i->txtFile().Text(), "Sunset");
            headless::Click(f, "ToolWindows/btnImport");
        });
        EXPECT_EQ(host->boxes, std::vector<std::string>{"InvalidFile|InvalidFile?\n\n" + out + file + ":\n" + cause + "|0|"});
        EXPECT_EQ(Rows("Select * From Layer"), 1);
        EXPECT_EQ(Stored("Sunset"), before);
    }
    EXPECT_TRUE(imported.empty());
    FileSystem::WriteAllBytes(out + "Bound.tpl", withBag(1, "Hi there", scripts));
    host->boxes.clear();
    auto i = NewImport();
    Show(i, 600, 600, [&](FormWindow& f) {
        i->Filedialog().TextBox().Text(out + "Bound.tpl");
        headless::Click(f, "ToolWindows/btnImport");
    });
    EXPECT_TRUE(host->boxes.empty()) << host->boxes.front();
    EXPECT_EQ(imported.size(), 1u);
    EXPECT_NE(Stored("Bound").find(scripts), std::string::npos) << "the text at the bound is stored whole";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A stored template that a file cannot carry (values an earlier build took) is not exported: the box names
// the layer or the item and the cause, and no file is written.
TEST_F(TemplateFilesTest, ATemplateAFileCannotCarryIsNotExported) {
    ShippedTextsFor({"Template", "Value"});
    pv::cLayersEntries text;
    text.Key("T1");
    text.ImageIDs("T1");
    text.Settings(R"({"TextContent":")" + std::string(1001, 'W') + R"("})");
    const std::vector<std::tuple<int32_t, std::string>> templates = {
        {AddTemplate("Long text", "", {Entry("4", "4"), text.Content()}), "Layer 2: TextContent has more than 1000 characters."},
        {AddTemplate("Long description", std::string(1001, 'd'), {Entry("4", "4")}),
         "Description has more than 1000 characters."},
    };
    for (const auto& [id, cause] : templates) {
        SCOPED_TRACE(cause);
        host->boxes.clear();
        auto d = NewExport(id);
        EXPECT_FALSE(Show(d, 600, 600, [&](FormWindow& f) {
            d->Filedialog_Path(out);
            d->txtFile().Text("Refused");
            headless::Click(f, "ToolWindows/btnExport");
        })) << "the dialog stays open";
        EXPECT_EQ(host->boxes, std::vector<std::string>{"Template not exported|TemplateNotExported?\n\n" + cause + "|0|"});
        EXPECT_FALSE(FileSystem::FileExists(out + "Refused.tpl"));
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TemplateFilesTest, ImportingOverAnExistingNameAsksFirst) {
    AddTemplate("sunset", "old", {Entry("4", "4")});
    TemplateFile t{Thumbnail(1), "new", 100, false, {Entry("3", "3"), Entry("4", "4")}};
    FileSystem::WriteAllBytes(out + "Sunset.tpl", t.ToBytes());
    auto i = NewImport();
    Show(i, 600, 600, [&](FormWindow& f) {
        i->Filedialog().TextBox().Text(out + "Sunset.tpl");
        host->answers = {7, 6, 6};
        headless::Click(f, "ToolWindows/btnImport");
        EXPECT_EQ(host->boxes, std::vector<std::string>{"NameExists|NameExists?|4|"});
        EXPECT_TRUE(i->txtFile().Widget().HasFocus());
        EXPECT_EQ(Stored("sunset").substr(0, 4), "old|");
        // Yes replaces it under the name as typed; the dialog stays for more, and asks again.
        headless::Click(f, "ToolWindows/btnImport");
        EXPECT_EQ(Rows("Select * From Layer"), 1);
        EXPECT_EQ(Stored("Sunset").substr(0, 4), "new|");
        EXPECT_EQ(Rows("Select * From LayerEntries"), 2);
        EXPECT_TRUE(f.Visible());
        headless::Click(f, "ToolWindows/btnImport");
        EXPECT_EQ(host->boxes.size(), 3u);
    });
    EXPECT_EQ(imported.size(), 2u);
}

TEST_F(TemplateFilesTest, ExportAsksBeforeReplacingAFileAndNeedsEntries) {
    const int32_t id = AddTemplate("Sunset", "new", {Entry("4", "4")});
    FileSystem::WriteAllBytes(out + "Sunset.tpl", Bytes{'o', 'l', 'd'});
    auto d = NewExport(id);
    host->answers = {7};
    EXPECT_FALSE(Show(d, 600, 600, [&](FormWindow& f) {
        d->Filedialog_Path(out);
        headless::Click(f, "ToolWindows/btnExport");
        EXPECT_TRUE(d->txtFile().Widget().HasFocus());
    }));
    EXPECT_EQ(FileSystem::ReadAllBytes(out + "Sunset.tpl"), (Bytes{'o', 'l', 'd'}));
    host->answers = {6};
    Export(id, out);
    ASSERT_TRUE(TemplateFile::Read(out + "Sunset.tpl"));
    EXPECT_EQ(TemplateFile::Read(out + "Sunset.tpl")->Description, "new");
    EXPECT_EQ(host->boxes.size(), 2u);

    // Export needs a folder and a name; a template without entries writes nothing and says nothing.
    Exec("Delete From LayerEntries");
    auto e = NewExport(id);
    EXPECT_FALSE(Show(e, 600, 600, [&](FormWindow& f) {
        e->Filedialog_Path(out + "missing");
        EXPECT_FALSE(e->btnAction().Widget().Enabled());
        e->Filedialog_Path(out);
        EXPECT_TRUE(e->btnAction().Widget().Enabled());
        e->txtFile().Text("");
        EXPECT_FALSE(e->btnAction().Widget().Enabled());
        e->txtFile().Text("Empty");
        headless::Click(f, "ToolWindows/btnExport");
    }));
    EXPECT_FALSE(FileSystem::FileExists(out + "Empty.tpl"));
    EXPECT_EQ(host->boxes.size(), 2u);
}

TEST_F(TemplateFilesTest, ExplorerOpensTheChosenFolder) {
    std::vector<std::vector<std::string>> opened;
    FileSystem::SetShellLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    auto i = NewImport();
    Show(i, 600, 600, [&](FormWindow& f) {
        i->Filedialog().Filepath(out);
        headless::Click(f, "ToolWindows/btnExplorer");
        headless::PressKey(f, 27);
    });
    FileSystem::SetShellLauncher({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), out.substr(0, out.size() - 1));
}

} // namespace

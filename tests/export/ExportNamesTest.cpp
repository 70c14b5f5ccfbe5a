// The export's file names and folders: the name table, duplicate numbering, the folders and the
// default name parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExportTestUtil.h"
#include "export/ExportOptions.h"
#include "export/FileNames.h"
#include "export/cPreviewItem.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/io/FileSystem.h"

using namespace pv;
using namespace pvtest;

namespace {

// Tests the functions that turn an ExportOptions into a file name and a folder. Options() builds a
// ready set of options, a test changes some fields, and the call under test writes its results
// back into the same object, apart from GetExportFolder, which returns the folder. The three
// bracketed texts are placeholders: Init_DropNameParts offers them as list entries, and
// Update_Name later replaces the first two with the current preview's names and drops the part for
// the third. The part tests therefore run Init_DropNameParts before Update_Name.
constexpr const char* kIconSel = "[Icon]";
constexpr const char* kOverlaySel = "[Overlay]";
constexpr const char* kWithout = "[Without]";

// Size, format, delimiter and the size switch stay at the ExportOptions defaults. The table case
// that changes nothing shows them: home_plus_32.png means 32 by 32, PNG, an underscore and the
// size part on.
ExportOptions Options(std::string basico = "home", std::string overlay = "plus") {
    ExportOptions o;
    o.IconSelectionText = kIconSel;
    o.OverlaySelectionText = kOverlaySel;
    o.WithoutText = kWithout;
    o.CurrentPreview = std::make_shared<cPreviewItem>();
    o.CurrentPreview->BasicoName = std::move(basico);
    o.CurrentPreview->OverlayName = std::move(overlay);
    o.NamePartText = kIconSel;
    o.ExtPartText = kOverlaySel;
    return o;
}

// A name is prefix, first part, second part and size, joined by the delimiter. A part that falls
// away takes its delimiter along, so there is never a doubled or leading one. The height appears
// only if its text differs from the width's: "032" and "32" give 032x32. Blank removal also covers
// the delimiter, so "my app", "a b", plus and 32 joined by blanks become myappabplus32.
TEST(ExportName, NameTable) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needs a local variable would not convert.
        void (*setUp)(ExportOptions&);
        const char* expected;
    } cases[] = {
        {"prefix, base, overlay, size", [](ExportOptions& o) { o.Prefix = "app"; }, "app_home_plus_32.png"},
        {"width and height differ", [](ExportOptions& o) { o.Prefix = "app", o.Height = "16"; }, "app_home_plus_32x16.png"},
        {"size texts compare as texts", [](ExportOptions& o) { o.Width = "032"; }, "home_plus_032x32.png"},
        {"no prefix, no leading delimiter", [](ExportOptions&) {}, "home_plus_32.png"},
        {"other delimiter", [](ExportOptions& o) { o.Prefix = "app", o.Delimiter = "-"; }, "app-home-plus-32.png"},
        {"size part off", [](ExportOptions& o) { o.SizeExt = false; }, "home_plus.png"},
        {"ICO has no size part", [](ExportOptions& o) { o.Format = "ICO"; }, "home_plus.ico"},
        {"format in lower case", [](ExportOptions& o) { o.Format = "SVG"; }, "home_plus_32.svg"},
        {"without: no second part and no delimiter", [](ExportOptions& o) { o.ExtPartText = kWithout; }, "home_32.png"},
        {"empty second part", [](ExportOptions& o) { o.ExtPartText.clear(); }, "home_32.png"},
        {"empty first part gives Name", [](ExportOptions& o) { o.NamePartText.clear(); }, "Name_plus_32.png"},
        {"overlay first, base second", [](ExportOptions& o) { std::swap(o.NamePartText, o.ExtPartText); }, "plus_home_32.png"},
        {"typed parts", [](ExportOptions& o) { o.NamePartText = "logo", o.ExtPartText = "dark"; }, "logo_dark_32.png"},
        {"blanks kept", [](ExportOptions& o) { o.Prefix = "my app", o.CurrentPreview->BasicoName = "a b"; },
         "my app_a b_plus_32.png"},
        {"blanks removed everywhere",
         [](ExportOptions& o) { o.Prefix = "my app", o.Delimiter = " ", o.CurrentPreview->BasicoName = "a b", o.RemoveBlank = true; },
         "myappabplus32.png"},
        {"slashes and control characters leave the name",
         [](ExportOptions& o) { o.CurrentPreview->BasicoName = "../../etc/pass\\wd\n", o.Prefix = "a/b"; },
         "ab_....etcpasswd_plus_32.png"},
    };
    for (const auto& c : cases) {
        // Fresh options for each case, so one case's changes can't leak into the next.
        ExportOptions o = Options();
        c.setUp(o);
        Update_Name(o);
        EXPECT_EQ(o.FileName, c.expected) << c.what;
    }
}

TEST(ExportName, NothingWithoutACurrentItemAndTheProgressCaptionOnlyWhenIdle) {
    ExportOptions o = Options();
    // Without a current preview Update_Name has no names to put in, so it leaves both the old file
    // name and the caption untouched.
    o.CurrentPreview.reset();
    o.FileName = "before";
    Update_Name(o);
    EXPECT_EQ(o.FileName, "before");
    EXPECT_EQ(o.ProgressCaption, "");

    o = Options();
    Update_Name(o);
    EXPECT_EQ(o.ProgressCaption, "0%");
    o.ProgressCaption = "40%";
    // While an export runs the caption belongs to its progress; resetting it to 0% here would wipe
    // out the 40%.
    o.ExportRunning = true;
    Update_Name(o);
    EXPECT_EQ(o.ProgressCaption, "40%");
}

// Update_Name builds the name anew from its parts on each call, so the suffix doesn't pile up when
// it runs repeatedly on the same options.
TEST(ExportName, DuplicatesGetTheSmallestFreeNumberComparedWithoutCase) {
    ScratchFolder dir("dup");
    ExportOptions o = Options();
    o.Prefix = "app";
    o.Folder = dir.path;
    o.RenameDuplicates = true;
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32.png"); // nothing there yet

    WriteFile(dir / "app_home_plus_32.png", {});
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32-Duplicate1.png");

    // Number 1 is taken only in capitals and number 3 is taken too, so the free number is 2. A
    // comparison that minds case would answer 1, and counting on from the highest would answer 4.
    WriteFile(dir / "APP_HOME_PLUS_32-DUPLICATE1.PNG", {});
    WriteFile(dir / "app_home_plus_32-Duplicate3.png", {});
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32-Duplicate2.png");

    o.RenameDuplicates = false;
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32.png");

    // The test looks in the folder the run writes into.
    o.RenameDuplicates = o.FolderFormat = true;
    // The format folder PNG doesn't exist yet, so nothing can clash there, although the same name
    // lies one level up.
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32.png");
    std::filesystem::create_directories(dir / "PNG");
    WriteFile(dir / "PNG/app_home_plus_32.png", {});
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32-Duplicate1.png");
}

// The format folder comes before the size folder. ICO gets no size folder, just as its file name
// has no size part.
TEST(ExportName, FolderTable) {
    struct Case {
        bool formatFolder, sizeFolder;
        const char* format;
        const char* expected;
    } cases[] = {
        {false, false, "PNG", "/out"},         {true, false, "PNG", "/out/PNG"},     {false, true, "PNG", "/out/32x16"},
        {true, true, "JPG", "/out/JPG/32x16"}, {true, true, "ICO", "/out/ICO"},      {false, true, "ICO", "/out"},
    };
    for (const auto& c : cases) {
        ExportOptions o = Options();
        o.Folder = "/out";
        o.Width = "32";
        o.Height = "16";
        o.Format = c.format;
        o.FolderFormat = c.formatFolder;
        o.FolderSize = c.sizeFolder;
        EXPECT_EQ(GetExportFolder(o), c.expected) << c.format << c.formatFolder << c.sizeFolder;
    }
    ExportOptions o = Options();
    // A trailing slash must not be doubled when the subfolder is appended.
    o.Folder = "/out/";
    o.FolderFormat = true;
    EXPECT_EQ(GetExportFolder(o), "/out/PNG");
}

// The order is the folder already in the options, the saved one, ExportImages under the program
// folder, then the program folder itself.
TEST(ExportName, DefaultFolderTakesTheFirstThatExists) {
    ScratchFolder dir("folder");
    std::filesystem::create_directories(dir / "program");
    std::filesystem::create_directories(dir / "saved");
    std::filesystem::create_directories(dir / "typed");
    // The override lives outside the options and outlasts them, so the last line of the test sets
    // it again. The checks are EXPECTs, which don't end the test on failure, so that line is still
    // reached.
    FileSystem::SetProgramFolderOverride(dir / "program");

    ExportOptions o;
    o.Folder = dir / "typed";
    Init_ExportFolder(o, dir / "saved");
    EXPECT_EQ(o.Folder, dir / "typed");

    o.Folder = dir / "gone";
    Init_ExportFolder(o, dir / "saved");
    EXPECT_EQ(o.Folder, dir / "saved");

    o.Folder.clear();
    Init_ExportFolder(o, dir / "missing");
    EXPECT_EQ(o.Folder, dir / "program");

    // Created only now, because the check before needs it absent to fall through to the program
    // folder.
    std::filesystem::create_directories(dir / "program/ExportImages");
    o.Folder.clear();
    Init_ExportFolder(o, "");
    EXPECT_EQ(o.Folder, dir / "program/ExportImages");
    FileSystem::SetProgramFolderOverride("");
}

// Layers listed from the top (index 0) to the bottom, as the design holds them.
struct LayerSpec {
    // The key decides the layer's role: _BaseIco and _Overlay are special, a short number is a
    // library icon, and a long time stamp marks an effect.
    const char* key;
    const char* name;
    bool visible = true;
    const char* style = "Bold";
};

std::shared_ptr<KeyedCollection> Design(std::initializer_list<LayerSpec> specs) {
    auto layers = KeyedCollection::New();
    for (const auto& s : specs) {
        auto layer = std::make_shared<cSVGItem>();
        layer->FriendlyName(s.name);
        layer->Visible(s.visible);
        layer->Style(s.style);
        layers->Add(Variant(std::static_pointer_cast<DispatchObject>(layer)), s.key);
    }
    return layers;
}

// Keeps the list order, so comparing the result also checks the order of the entries.
std::vector<std::string> Texts(const KeyedCollection& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.ItemAt(i).ToString());
    return out;
}

using Names = std::vector<std::string>;

TEST(ExportNameParts, BothVaryGiveBaseThenOverlayEntries) {
    ExportOptions o = Options();
    o.VaryBaseIcons = o.VaryOverlays = true;
    auto design = Design({{"_Overlay", "plus"}, {"_BaseIco", "home"}, {"17", "star"}});
    Init_DropNameParts(o, *design);
    EXPECT_EQ(Texts(*o.NamePartList), (Names{kIconSel, kOverlaySel}));
    EXPECT_EQ(Texts(*o.ExtPartList), (Names{kIconSel, kOverlaySel}));
    // Options() already preset both texts to these placeholders, so the indexes are what show that
    // the entries were really selected.
    EXPECT_EQ(o.NamePartIndex, 0);
    EXPECT_EQ(o.ExtPartIndex, 1);
    o.Prefix = "app";
    Update_Name(o);
    EXPECT_EQ(o.FileName, "app_home_plus_32.png");
}

TEST(ExportNameParts, OnlyBaseIconsVaryWithTwoLibraryIcons) {
    ExportOptions o = Options();
    o.VaryBaseIcons = true;
    // "12" is the higher of the two library icons; hidden layers, built-in styles, the base layer and
    // time-stamped effect layers give no names.
    auto design = Design({{"12", "star"},
                          {"140324101010Text", "text"},
                          {"99", "hidden", false},
                          {"5", "circle", true, "Pellavine"},
                          {"6", "frame", true, "Design Elements"},
                          {"_BaseIco", "home"},
                          {"7", "heart"}});
    Init_DropNameParts(o, *design);
    // heart comes before star although star lies higher in the design.
    EXPECT_EQ(Texts(*o.NamePartList), (Names{kIconSel, "heart", "star"}));
    EXPECT_EQ(Texts(*o.ExtPartList), (Names{kIconSel, "heart", "star", kWithout}));
    EXPECT_EQ(o.NamePartText, kIconSel);
    EXPECT_EQ(o.ExtPartText, "star");
}

TEST(ExportNameParts, OnlyBaseIconsVaryAndNothingElseQualifies) {
    ExportOptions o = Options();
    o.VaryBaseIcons = true;
    auto design = Design({{"_BaseIco", "home"}});
    Init_DropNameParts(o, *design);
    EXPECT_EQ(Texts(*o.NamePartList), (Names{kIconSel}));
    // With no library icon the second list stays wholly empty, without even the entry for leaving
    // the part out. The preset second text is cleared too, so the name shrinks to home_32.png.
    EXPECT_EQ(o.ExtPartList->Count(), 0);
    EXPECT_EQ(o.ExtPartIndex, -1);
    EXPECT_EQ(o.ExtPartText, "");
    Update_Name(o);
    EXPECT_EQ(o.FileName, "home_32.png");
}

TEST(ExportNameParts, ChoicesWhenOnlyOverlaysOrNothingVaries) {
    // Overlays vary: the overlay layer is not a library icon; the overlay entry is the second part.
    ExportOptions o = Options();
    o.VaryOverlays = true;
    auto design = Design({{"_Overlay", "plus"}, {"3", "cloud"}, {"_BaseIco", "home"}});
    Init_DropNameParts(o, *design);
    EXPECT_EQ(Texts(*o.NamePartList), (Names{kOverlaySel, "cloud"}));
    EXPECT_EQ(Texts(*o.ExtPartList), (Names{kOverlaySel, "cloud"}));
    EXPECT_EQ(o.NamePartText, "cloud");
    EXPECT_EQ(o.ExtPartText, kOverlaySel);

    // Nothing varies: a fixed overlay counts as a library icon; a name seen twice is listed once.
    o = Options();
    design = Design({{"_Overlay", "plus"}, {"3", "Cloud"}, {"4", "cloud"}});
    Init_DropNameParts(o, *design);
    // Cloud and cloud count as one name, and the spelling of the lower layer is the one kept.
    EXPECT_EQ(Texts(*o.NamePartList), (Names{"cloud", "plus"}));
    EXPECT_EQ(Texts(*o.ExtPartList), (Names{"cloud", "plus", kWithout}));
    EXPECT_EQ(o.NamePartText, "cloud");
    EXPECT_EQ(o.ExtPartText, "plus");

    // An empty design empties the lists and the parts.
    o.NamePartText = "old";
    Init_DropNameParts(o, KeyedCollection());
    EXPECT_EQ(o.NamePartList->Count(), 0);
    EXPECT_EQ(o.ExtPartList->Count(), 0);
    EXPECT_EQ(o.NamePartText, "");
    EXPECT_EQ(o.NamePartIndex, -1);
}

TEST(FileNameText, RemovesSeparatorsAndControlCharactersOnly) {
    // The literal is split because a hex escape takes in each hex digit that follows: \x01e would
    // be the single character 0x1E, and \x7Ff would not fit in a char.
    EXPECT_EQ(FileNameText("a/b\\c\td\x01" "e\x7F" "f"), "abcdef");
    // Letters outside ASCII must survive; in UTF-8 their bytes are above 0x7F, and a signed char
    // below 0x20 would wrongly match them.
    EXPECT_EQ(FileNameText("Grüße & (1).png"), "Grüße & (1).png");
}

} // namespace

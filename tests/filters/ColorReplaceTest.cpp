// The colour replacement dialog in the modal tool dialog: the old colours come only from rgb(%)
// declarations of style attributes of the layer's stored image, every change is stored into the
// layer at once and announced, Ok makes the undo step, Cancel gives back what the layer had; the
// all-images switch, the theme colours and saving the new colours as a colour theme.
#include "FilterTestSupport.h"

#include "app/cfToolDialog.h"
#include "colour/cwColorSelection1.h"
#include "filters/FilterWidgets.h"
#include "filters/cwColorReplace3.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace filtertest;

namespace {

const int32_t kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kGreen = Rgb(0, 255, 0);
// 50.196078% of 255 is 127.99999: the whole part is 127.
const int32_t kSky = Rgb(0, 127, 255), kSlate = Rgb(51, 102, 153);

// Colours in every form a document can hold them; only style rgb(%) declarations count.
const std::string kMixedSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">
<rect x="0" y="0" width="10" height="10" style="stroke:none;fill-rule:nonzero;fill:rgb(100%,0%,0%);fill-opacity:1;"/>
<rect x="10" y="0" width="10" height="10" style="fill:rgb(100%,0%,0%)"/>
<path d="M0 20 H10 V30 Z" style="fill:rgb(0%,50.196078%,100%);stroke:rgb(20%,40%,60%)"/>
<rect x="20" y="0" width="10" height="10" style="fill: rgb(0%,100%,0%)"/>
<rect x="30" y="0" width="10" height="10" style="fill:#00ff00"/>
<rect x="40" y="0" width="10" height="10" fill="rgb(0%,0%,100%)"/>
</svg>)svg";

class ColorReplaceTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        AddImage(1, kMixedSvg);
        AddImage(2, LibrarySvg({kRed, kGreen}));
        AddImage(3, LibrarySvg({kGreen, kBlue}));
        layer = ImageLayer(1);
        Select(layer, "1");
    }
    std::shared_ptr<cwColorReplace3> Open(std::function<void(FormWindow&, cwColorReplace3&)> steps) {
        auto dialog = std::make_shared<cwColorReplace3>(Design(), host);
        dialog->ValueChanged.Connect([this](bool add) { raised.push_back(add); });
        dialog->ThemesChanged.Connect([this] { ++themesChanged; });
        InDialog([&](FormWindow& f) { steps(f, *dialog); });
        ToolDialog().ShowWidget(dialog, "Replace colors", 100, 100, cwColorReplace3::Layout::Width,
                                cwColorReplace3::Layout::Height);
        return dialog;
    }
    static bool Enabled(cwButton& b) { return b.Widget().Enabled(); }
    void Theme(int id, const std::string& name, const std::vector<std::pair<char, int32_t>>& rows) {
        host->cnn->ExecuteSql("Insert Into ColorThemes (ID, Name) Values (?, ?)",
                              {Variant(id), Variant(name)});
        for (auto [type, colour] : rows)
            host->cnn->ExecuteSql(
                "Insert Into ColorPalette (ColorThemes_ID, ColorType, Color) Values (?, ?, ?)",
                {Variant(id), Variant(std::string(1, type)), Variant(colour)});
    }

    std::shared_ptr<cSVGItem> layer;
    std::vector<bool> raised;
    int themesChanged = 0;
};

TEST_F(ColorReplaceTest, TheListHoldsTheDistinctStyleRgbColoursOfTheStoredImage) {
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_EQ(d.OldColors(), (std::vector<int32_t>{kRed, kSky, kSlate}));
        EXPECT_EQ(d.NewColors(), (std::vector<int32_t>{-1, -1, -1}));
        EXPECT_EQ(d.ColorList().ListCount(), 3);
        EXPECT_EQ(d.ColorList().ListIndex(), 0);
        EXPECT_EQ(d.ColorSelection()->Color(), kRed); // the first row's colour is shown
        EXPECT_FALSE(Enabled(d.DeleteButton()));
        EXPECT_FALSE(Enabled(d.DeleteAllButton()));
        EXPECT_FALSE(Enabled(d.SaveButton()));
        EXPECT_FALSE(Enabled(d.UseThemeSwitch()));
        EXPECT_FALSE(d.ReplaceButton().Widget().Visible());
        headless::PressKey(f, vk::Return);
    });
    EXPECT_TRUE(raised.empty()); // nothing while opening, and Ok without a change raises nothing
}

TEST_F(ColorReplaceTest, LayersWithoutAnImageListNothingAndOutlinesListBlack) {
    Select(ImageLayer(1), "1");
    Design().CurrentLayer()->ID(Variant(std::string("12071230Text")));
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_TRUE(d.OldColors().empty());
        EXPECT_EQ(d.ColorList().ListCount(), 0);
        EXPECT_FALSE(Enabled(d.DeleteButton()));
        headless::PressKey(f, vk::Escape);
    });
    Select(ImageLayer(1, R"({"EffIsLine":true})"), "1");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_EQ(d.OldColors(), std::vector<int32_t>{0});
        headless::PressKey(f, vk::Escape);
    });
    // Without a row chosen in the layer list nothing is loaded; Ok and Cancel only close.
    Select(layer, "");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_TRUE(d.OldColors().empty());
        headless::PressKey(f, vk::Escape);
    });
    // Cancel announces the restored lists whenever the layer was taken over.
    EXPECT_EQ(raised, (std::vector<bool>{false, false}));
}

TEST_F(ColorReplaceTest, StoredPairsAreShownAndPairsOfVanishedColoursDropOut) {
    layer->RCOldColorString("255,9999," + std::to_string(kSlate));
    layer->RCNewColorString(std::to_string(kGreen) + ",1," + std::to_string(kSlate));
    Open([&](FormWindow& f, cwColorReplace3& d) {
        // Slate to slate changes nothing and shows as not replaced.
        EXPECT_EQ(d.NewColors(), (std::vector<int32_t>{kGreen, -1, -1}));
        EXPECT_TRUE(Enabled(d.DeleteButton()));
        d.ColorList().ListIndex(1);
        d.ColorChosen(kBlue);
        EXPECT_EQ(layer->RCOldColorString(), "255," + std::to_string(kSky));
        EXPECT_EQ(layer->RCNewColorString(), std::to_string(kGreen) + "," + std::to_string(kBlue));
        headless::PressKey(f, vk::Return);
    });
    EXPECT_EQ(raised, (std::vector<bool>{false, true}));
}

TEST_F(ColorReplaceTest, EveryChangeIsStoredAtOnceAndOkMakesOneUndoStep) {
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        EXPECT_EQ(layer->RCOldColorString(), "255");
        EXPECT_EQ(layer->RCNewColorString(), std::to_string(kBlue));
        EXPECT_TRUE(Enabled(d.DeleteButton()));
        EXPECT_TRUE(Enabled(d.DeleteAllButton()));
        ClickIn(f, "btnDelete");
        EXPECT_EQ(layer->RCOldColorString(), "");
        EXPECT_EQ(d.ColorSelection()->Color(), kRed);
        d.ColorList().ListIndex(2);
        d.ColorChosen(kGreen);
        d.ColorList().ListIndex(0);
        d.ColorChosen(kBlue);
        EXPECT_EQ(layer->RCOldColorString(), "255," + std::to_string(kSlate));
        ClickIn(f, "btnDeleteAll");
        EXPECT_EQ(d.NewColors(), (std::vector<int32_t>{-1, -1, -1}));
        d.ColorChosen(kGreen);
        ClickIn(f, "btnOk");
    });
    EXPECT_EQ(raised, (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(layer->RCNewColorString(), std::to_string(kGreen));
}

TEST_F(ColorReplaceTest, CancelGivesBackTheListsAndTheSwitchOfTheOpening) {
    layer->RCOldColorString("255");
    layer->RCNewColorString(std::to_string(kBlue));
    Design().BaseIcons().Add(Variant(ImageLayer(2)), "2");
    Design().BaseIcons().Add(Variant(ImageLayer(3)), "3");
    Select(layer, "_BaseIco");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        ClickIn(f, "btnUseTheme");
        EXPECT_TRUE(layer->RCUseTheme());
        d.ColorChosen(kSky);
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(layer->RCOldColorString(), "255");
    EXPECT_EQ(layer->RCNewColorString(), std::to_string(kBlue));
    EXPECT_FALSE(layer->RCUseTheme());
    EXPECT_EQ(raised, (std::vector<bool>{false, false, false}));
}

// Escape while the embedded colour popup has the focus is the dialog's Cancel: the opening lists
// come back and the dialog closes, the recolouring is not kept.
TEST_F(ColorReplaceTest, EscapeOnTheEmbeddedColourPopupIsTheDialogsCancel) {
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        d.ColorSelection()->Widget().SetFocus();
        ASSERT_TRUE(d.ColorSelection()->Widget().HasFocus());
        headless::PressKey(f, vk::Escape);
        EXPECT_FALSE(f.Visible());
    });
    EXPECT_EQ(layer->RCOldColorString(), "");
    EXPECT_EQ(layer->RCNewColorString(), "");
    EXPECT_EQ(raised, (std::vector<bool>{false, false})); // the choice, then the dialog's Cancel
}

TEST_F(ColorReplaceTest, TheAllImagesSwitchCollectsTheColoursOfEveryBaseIcon) {
    Design().BaseIcons().Add(Variant(ImageLayer(2)), "2");
    Select(layer, "_BaseIco");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_FALSE(Enabled(d.UseThemeSwitch())); // one base icon only
        headless::PressKey(f, vk::Escape);
    });
    Design().BaseIcons().Add(Variant(ImageLayer(3)), "3");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        ASSERT_TRUE(Enabled(d.UseThemeSwitch()));
        EXPECT_EQ(d.ImageScope(), cwColorReplace3::AllBaseIcons);
        ClickIn(f, "btnUseTheme");
        EXPECT_EQ(d.OldColors(), (std::vector<int32_t>{kRed, kGreen, kBlue}));
        EXPECT_EQ(d.NewColors(), d.OldColors());
        EXPECT_TRUE(d.ReplaceButton().Widget().Visible());
        EXPECT_TRUE(Enabled(d.DeleteAllButton()));
        // Every row counts as replaced, by itself.
        EXPECT_EQ(layer->RCOldColorString(), layer->RCNewColorString());
        d.ColorList().ListIndex(1);
        d.ColorChosen(kSky);
        ClickIn(f, "btnDelete"); // back to its old colour, not to none
        EXPECT_EQ(d.NewColors()[1], kGreen);
        ClickIn(f, "btnOk");
    });
    // Opened again in this mode, the stored pairs are the list.
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_EQ(d.OldColors(), (std::vector<int32_t>{kRed, kGreen, kBlue}));
        EXPECT_TRUE(d.UseThemeSwitch().Value());
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(ColorReplaceTest, TheOverlayLayerSwitchesToAllOverlays) {
    Design().OverlayIcons().Add(Variant(ImageLayer(2)), "2");
    Design().OverlayIcons().Add(Variant(ImageLayer(3)), "3");
    layer->UseAsOverlay(true);
    Select(layer, "_Overlay");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        EXPECT_EQ(d.ImageScope(), cwColorReplace3::AllOverlays);
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(ColorReplaceTest, ThemeColoursReplaceTheFirstRows) {
    Theme(5, "Two", {{'C', Rgb(1, 1, 1)}, {'C', Rgb(2, 2, 2)}});
    Theme(6, "Empty", {});
    Design().BaseIcons().Add(Variant(ImageLayer(2)), "2");
    Design().BaseIcons().Add(Variant(ImageLayer(3)), "3");
    Select(layer, "_BaseIco");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        ClickIn(f, "btnUseTheme");
        raised.clear();
        d.ColorSelection()->ColorThemesID(6);
        ClickIn(f, "btnReplace");
        EXPECT_TRUE(raised.empty());
        d.ColorSelection()->ColorThemesID(5);
        ClickIn(f, "btnReplace");
        EXPECT_EQ(d.NewColors(), (std::vector<int32_t>{Rgb(1, 1, 1), Rgb(2, 2, 2), kBlue}));
        EXPECT_EQ(raised, std::vector<bool>{false});
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(ColorReplaceTest, TheNewColoursAreSavedAsAColourTheme) {
    Theme(7, "MINE", {{'H', 10}, {'C', 1}, {'S', 2}});
    host->answers = {msgbox::No, msgbox::Yes};
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        d.ColorList().ListIndex(1);
        d.ColorChosen(kGreen);
        d.ColorList().ListIndex(2);
        d.ColorChosen(kBlue); // a colour twice is saved once
        EXPECT_FALSE(Enabled(d.SaveButton()));
        d.NameBox().Text("   "); // blanks only are no name: nothing can be saved under it
        EXPECT_FALSE(Enabled(d.SaveButton()));
        d.SaveTheme();
        EXPECT_EQ(Count("Select * From ColorThemes"), 1);
        d.NameBox().Text("");
        ClickIn(f, "txtName");
        headless::TypeText(f, " Mine ");
        EXPECT_TRUE(Enabled(d.SaveButton()));
        ClickIn(f, "btnSave"); // No: nothing is written
        EXPECT_EQ(Count("Select * From ColorPalette Where ColorThemes_ID = 7"), 3);
        EXPECT_EQ(d.NameBox().Text(), " Mine ");
        ClickIn(f, "btnSave"); // Yes: the theme takes the name as typed and only the new colours
        EXPECT_EQ(d.NameBox().Text(), "");
        EXPECT_FALSE(Enabled(d.SaveButton()));
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(host->questions, (std::vector<std::string>{"NameExists||4|", "NameExists||4|"}));
    EXPECT_EQ(themesChanged, 1);
    auto theme = host->cnn->Query("Select * From ColorThemes Where ID = 7");
    EXPECT_EQ(theme->Fields("Name").Value().ToString(), "Mine");
    auto colours = host->cnn->Query("Select * From ColorPalette Where ColorThemes_ID = 7 Order By ID");
    ASSERT_EQ(colours->RecordCount(), 2);
    EXPECT_EQ(colours->Fields("ColorType").Value().ToString(), "C");
    EXPECT_EQ(colours->Fields("Color").Value().ToInt(), kBlue);
    colours->MoveNext();
    EXPECT_EQ(colours->Fields("Color").Value().ToInt(), kGreen);
}

TEST_F(ColorReplaceTest, BuiltInThemesAreNeverOverwritten) {
    Theme(1, "Pellavine", {{'C', 5}});
    Theme(2, "Web", {{'H', 10}, {'C', 6}});
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        for (const char* name : {" web ", "Office Themes", "pellavine"}) {
            d.NameBox().Text(name);
            d.SaveTheme();
        }
        // Typing the name and leaving the box shows the message and keeps the focus there.
        ClickIn(f, "txtName");
        d.NameBox().Text("web");
        ClickIn(f, "vlstColors");
        EXPECT_TRUE(d.NameBox().Widget().HasFocus());
        d.NameBox().Text("");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(host->questions, std::vector<std::string>(4, "NameExists2||0|"));
    EXPECT_EQ(Count("Select * From ColorPalette"), 3);
    EXPECT_EQ(themesChanged, 0);
}

TEST_F(ColorReplaceTest, AFailedThemeSaveLeavesNothingBehind) {
    host->cnn->ExecuteSql("Drop Table ColorPalette");
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        d.NameBox().Text("Half");
        ClickIn(f, "btnSave");
        EXPECT_EQ(d.NameBox().Text(), "Half");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(host->questions, std::vector<std::string>{"SaveError||0|"});
    EXPECT_EQ(Count("Select * From ColorThemes"), 0);
    EXPECT_EQ(themesChanged, 0);
}

TEST_F(ColorReplaceTest, RowsShowTheOldColourAndTheNewOneOrAnEmptyFrame) {
    Open([&](FormWindow& f, cwColorReplace3& d) {
        d.ColorChosen(kBlue);
        Shot(f, "filters_replace.png");
        auto at = [&](double x, double y) { return PixelIn(f, d.ColorList().Widget(), x, y); };
        // Rows of 34 below the 24-unit header: the old swatch 13 from the left, the new one 13 into
        // the second column, both 4 down and 24 wide.
        EXPECT_EQ(at(13 + 12, 24 + 16), Screen(kRed));
        EXPECT_EQ(at(50 + 13 + 12, 24 + 16), Screen(kBlue));
        // Row 1 is not replaced: only a frame, the list shows through its middle.
        EXPECT_EQ(at(13 + 12, 58 + 16), Screen(kSky));
        EXPECT_EQ(at(50 + 13 + 12, 58 + 16), at(50 + 13 + 12, 58 + 31));
        headless::PressKey(f, vk::Escape);
    });
}

} // namespace

// Search, rename and delete of library icons from the selection view.
#include "SelectTestEnv.h"

#include "data/modDB.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwStatusBar.h"
#include "select/cvIconSelectViewSearch.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwRename.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using selecttest::SelectViewTest;

namespace {

std::shared_ptr<cSVGItem> Icon(KeyedCollection& c, const std::string& key) {
    return std::dynamic_pointer_cast<cSVGItem>(c.Item(key).ToObject());
}

std::string NameInDatabase(int id) {
    auto rs = Cnn()->Query("Select Name From Images Where ID = ?", {Variant(id)});
    return rs->RecordCount() ? rs->Value("Name").ToString() : "<gone>";
}

} // namespace

TEST_F(SelectViewTest, SearchScopesAndPatterns) {
    Open();
    struct Case {
        SearchScope scope;
        std::string text;
        int style, theme;
        std::vector<std::string> names; // in the grid's order
    };
    const std::vector<Case> cases = {
        // Name or synonyms, in every style (the built-in ones too), the style or the theme; the
        // scope holds for synonym matches as well.
        {SearchScope::All, "heart", 1, 19, {"Arrow", "Badge Heart", "Heart Break", "Heart"}},
        {SearchScope::All, "HEART", 0, 0, {"Arrow", "Badge Heart", "Heart Break", "Heart"}},
        {SearchScope::Style, "heart", 1, 19, {"Heart Break", "Heart"}},
        {SearchScope::Theme, "heart", 1, 19, {"Heart"}},
        {SearchScope::Style, "shaped", 1, 0, {}},
        {SearchScope::All, "circle", 0, 0, {"Filled_Circle"}},
        {SearchScope::All, "like", 0, 0, {"Heart"}},
        // Apostrophes and quotation marks are text; "%" and "_" match any text and any character.
        {SearchScope::All, "'", 0, 0, {"Rock'n Roll"}},
        {SearchScope::All, "k'n R", 0, 0, {"Rock'n Roll"}},
        {SearchScope::All, "\"Hi\"", 0, 0, {"Say \"Hi\""}},
        {SearchScope::All, "'; Drop Table Images; --", 0, 0, {}},
        {SearchScope::All, "a_b", 0, 0, {"a_b", "axb"}},
        {SearchScope::All, "1%e", 0, 0, {"100% Sure"}},
        // The empty text finds every image with a name or synonyms; NULL never matches.
        {SearchScope::All, "", 0, 0,
         {"100% Sure", "a_b", "Arrow", "axb", "Badge Heart", "Filled_Circle", "Heart Break", "Heart", "Rock'n Roll",
          "Say \"Hi\""}},
        {SearchScope::Style, "", 2, 0, {"100% Sure", "a_b", "Arrow", "Say \"Hi\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IconSearchQuery q = SearchQuery(c.scope, c.text, c.style, c.theme);
        modDB::AddBaseSVGs(IconList(), q.StyleID, q.ThemeID, "", q.Condition, false);
        EXPECT_EQ(Names(IconList()), c.names);
    }
    EXPECT_EQ(Cnn()->Query("Select Count(*) As n From Images")->Value("n").ToInt(), 11);
}

TEST_F(SelectViewTest, SearchBoxEnterButtonAndLeaving) {
    Open();
    ClickTab(1);
    cwTextBox& box = *view->txtSearch;
    EXPECT_EQ(box.Text(), "Search ...");
    const auto theme = Keys(IconList());
    // Enter while the box shows the cue text, or is empty, searches nothing.
    box.Widget().SetFocus();
    headless::PressKey(Form(), vk::Return);
    EXPECT_EQ(Keys(IconList()), theme);
    headless::Click(box.Widget());
    EXPECT_EQ(box.Text(), "");
    headless::PressKey(Form(), vk::Return);
    EXPECT_EQ(Keys(IconList()), theme);
    // A text and Enter: all styles (the option that is on at the start); no current row.
    headless::TypeText(Form(), "heart");
    headless::PressKey(Form(), vk::Return);
    EXPECT_EQ(Names(IconList()), (std::vector<std::string>{"Arrow", "Badge Heart", "Heart Break", "Heart"}));
    EXPECT_EQ(view->vlstIcons->ListCount(), 4);
    EXPECT_EQ(view->vlstIcons->ListIndex(), -1);
    EXPECT_EQ(view->Statusbar->Caption(), "4 Icons  Selection: 0 Icons");
    // The style option and the button.
    headless::Click(view->optSearchStyle->Widget());
    EXPECT_EQ(view->optSearchAll->Value(), 0);
    headless::Click(view->btnSearch->Widget());
    EXPECT_EQ(Names(IconList()), (std::vector<std::string>{"Heart Break", "Heart"}));
    // The button with an empty box lists every image of the scope that has a name or synonyms.
    box.Text("");
    view->btnSearch_Click();
    EXPECT_EQ(Names(IconList()), (std::vector<std::string>{"axb", "Heart Break", "Heart", "Rock'n Roll"}));
    // The list found stays with the cue back in the box; leaving the emptied box brings back the cue text
    // and the theme's icons.
    EXPECT_EQ(box.Text(), "Search ...");
    headless::Click(box.Widget());
    ASSERT_EQ(box.Text(), "");
    ClickRow(*view->vlstIcons, 0);
    EXPECT_EQ(box.Text(), "Search ...");
    EXPECT_EQ(Keys(IconList()), theme);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The button takes the focus from the box it searches: an emptied box is searched before it is tidied, by
// mouse and by keyboard; once the focus goes on, the box shows its cue and the list found stays.
TEST_F(SelectViewTest, TheSearchButtonSearchesAnEmptiedBoxByMouseAndByKeyboard) {
    Open();
    ClickTab(1);
    cwTextBox& box = *view->txtSearch;
    const auto theme = Keys(IconList());
    const std::vector<std::string> everything = {"100% Sure", "a_b", "Arrow", "axb", "Badge Heart", "Filled_Circle",
                                                 "Heart Break", "Heart", "Rock'n Roll", "Say \"Hi\""};
    // The cue in the box: the button searches nothing.
    headless::Click(view->btnSearch->Widget());
    EXPECT_EQ(Keys(IconList()), theme);
    // By mouse: into the box (the cue goes), then the button.
    headless::Click(box.Widget());
    EXPECT_EQ(box.Text(), "");
    headless::Click(view->btnSearch->Widget());
    EXPECT_EQ(Names(IconList()), everything);
    EXPECT_EQ(view->vlstIcons->ListCount(), int(everything.size()));
    EXPECT_EQ(box.Text(), "Search ...");
    ClickRow(*view->vlstIcons, 0);
    EXPECT_EQ(Names(IconList()), everything) << "the list found stays when the focus goes on";
    // By keyboard: a text typed and taken back, Tab to the button, Space.
    headless::Click(box.Widget());
    headless::TypeText(Form(), "heart");
    headless::PressKey(Form(), vk::Return);
    ASSERT_EQ(Names(IconList()).size(), 4u);
    box.SelectAll();
    headless::PressKey(Form(), vk::Delete);
    ASSERT_EQ(box.Text(), "");
    headless::PressKey(Form(), vk::Tab);
    ASSERT_TRUE(view->btnSearch->Widget().HasFocus());
    EXPECT_EQ(box.Text(), "") << "the box is not tidied for its button";
    headless::PressKey(Form(), vk::Space);
    EXPECT_EQ(Names(IconList()), everything);
    EXPECT_EQ(box.Text(), "Search ...");
    // Emptied and left past the button without a search: the cue and the theme come back.
    headless::Click(box.Widget());
    headless::TypeText(Form(), "heart");
    headless::PressKey(Form(), vk::Return);
    box.SelectAll();
    headless::PressKey(Form(), vk::Delete);
    headless::PressKey(Form(), vk::Tab);
    ASSERT_TRUE(view->btnSearch->Widget().HasFocus());
    headless::PressKey(Form(), vk::Tab);
    EXPECT_FALSE(view->btnSearch->Widget().HasFocus());
    EXPECT_EQ(box.Text(), "Search ...");
    EXPECT_EQ(Keys(IconList()), theme);
    // Enter in the empty box still searches nothing.
    headless::Click(box.Widget());
    headless::PressKey(Form(), vk::Return);
    EXPECT_EQ(Keys(IconList()), theme);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, SearchingEverythingNeedsNoChosenStyle) {
    Open(1, 19, false);
    Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (4, 'Design Elements')");
    Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (22, 'Badges')");
    Cnn()->ExecuteSql("Insert Into Images (ID, Name, Styles_ID, Themes_ID) Values (9, 'Badge', 4, 22)");
    ClickTab(1);
    view->txtSearch->Text("badge");
    view->btnSearch_Click();
    EXPECT_EQ(Names(IconList()), (std::vector<std::string>{"Badge"}));
    EXPECT_EQ(errors, std::vector<std::string>{});
    // A scope that needs a style or theme finds nothing without one chosen, and says nothing.
    for (cwButton* scope : {view->optSearchStyle.get(), view->optSearchThemes.get()}) {
        view->optSearchAll->Value(1);
        view->btnSearch_Click();
        ASSERT_EQ(Names(IconList()), (std::vector<std::string>{"Badge"}));
        scope->Value(1);
        view->btnSearch_Click();
        EXPECT_EQ(Names(IconList()), std::vector<std::string>{});
        EXPECT_EQ(view->vlstIcons->ListCount(), 0);
        EXPECT_EQ(view->Statusbar->Caption(), "0 Icons  Selection: 0 Icons");
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, RenameStoresTheNameBoundAndEveryListShowsIt) {
    Open();
    ClickTab(1); // Bold, People: Heart (1), Rock'n Roll (3)
    auto heart = GridIcon("Heart1");
    DoubleClickRow(*view->vlstIcons, 0);
    env.app->OverlayList->Add(Variant(heart->Clone()), "Heart1");
    Design().AddLayer(heart->Clone(), "1");
    std::vector<std::string> changedLayers;
    ScopedConnection c1 = Design().LayerChanged.Connect(
        [&](const std::shared_ptr<cSVGItem>& l) { changedLayers.push_back(Design().KeyOf(l.get())); });
    int elementLists = 0;
    ScopedConnection c2 = env.app->OverlayListChanged.Connect([&] { ++elementLists; });

    // Two cells selected: no dialog (a modal loop without an answer would end in an error).
    ClickRow(*view->vlstIcons, 0);
    ClickRow(*view->vlstIcons, 1, vk::CtrlMask);
    EXPECT_FALSE(view->btnRename->Widget().Enabled());
    EXPECT_TRUE(view->btnDeleteIcons->Widget().Enabled());
    view->btnRename_Click();
    EXPECT_EQ(errors, std::vector<std::string>{});

    // One cell: the dialog shows the name; a new name with an apostrophe and quotation marks is saved.
    ClickRow(*view->vlstIcons, 0);
    EXPECT_TRUE(view->btnRename->Widget().Enabled());
    const std::string name = "Heart's \"new\"";
    std::string caption;
    double width = 0, height = 0;
    headless::OnModal([&](FormWindow& f) {
        caption = f.Caption();
        width = f.Width(), height = f.Height();
        EXPECT_EQ(view->RenameKey, "Heart1");
        EXPECT_EQ(view->Rename->TextBox().Text(), "Heart");
        view->Rename->TextBox().Text(name);
        headless::Click(f, "ToolWindows/btnSave");
    });
    headless::Click(view->btnRename->Widget());
    headless::AdvanceClock(50);
    EXPECT_EQ(caption, "Rename");
    const double z = UserZoom();
    EXPECT_DOUBLE_EQ(width, 300 * z);
    EXPECT_DOUBLE_EQ(height, (90 + 30) * z);
    EXPECT_EQ(NameInDatabase(1), name);
    EXPECT_EQ(Row("Heart1")->Name, name);
    EXPECT_EQ(GridIcon("Heart1")->FriendlyName(), name);
    // The keys stay; the grid, the selection, the element list and the design's layer show the name.
    EXPECT_TRUE(IconList().Exists("Heart1"));
    EXPECT_EQ(Icon(Design().SelectedIcons(), "Heart1")->FriendlyName(), name);
    EXPECT_EQ(Icon(*env.app->OverlayList, "Heart1")->FriendlyName(), name);
    EXPECT_EQ(Design().Layer("1")->FriendlyName(), name);
    EXPECT_EQ(changedLayers, std::vector<std::string>{"1"});
    EXPECT_EQ(elementLists, 1);
    EXPECT_EQ(view->RenameKey, "");
    EXPECT_FALSE(view->Rename);
    // Its key now differs from the name: offered again, the icon is listed a second time.
    DoubleClickRow(*view->vlstIcons, 0);
    EXPECT_EQ(Design().SelectedIcons().Count(), 2);

    // Closing the dialog changes nothing; a name the database refuses changes nothing and says nothing.
    ClickRow(*view->vlstIcons, 1);
    headless::OnModal([&](FormWindow& f) { headless::PressKey(f, vk::Escape); });
    view->btnRename_Click();
    EXPECT_EQ(NameInDatabase(3), "Rock'n Roll");
    Cnn()->ExecuteSql("Create Trigger KeepNames Before Update On Images Begin Select Raise(Abort, 'kept'); End");
    headless::OnModal([&](FormWindow& f) {
        view->Rename->TextBox().Text("Rock");
        headless::Click(f, "ToolWindows/btnSave");
    });
    view->btnRename_Click();
    headless::AdvanceClock(50);
    EXPECT_EQ(NameInDatabase(3), "Rock'n Roll");
    EXPECT_EQ(Row("Rock'n Roll3")->Name, "Rock'n Roll");
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_TRUE(headless::MessageBoxes().empty());
    // A name arriving while no dialog is open is ignored.
    view->Rename_NameChanged("Stray");
    EXPECT_EQ(Row("Heart1")->Name, name);
}

// A name that an earlier build's merge stored (100,000 characters) comes into the rename box as far as a name
// of the library goes, 255 characters, and the box takes no more.
TEST_F(SelectViewTest, RenameOffersAndTakesNoMoreThanANameOfTheLibrary) {
    Open();
    ASSERT_TRUE(Cnn()->ExecuteSql("Update Images Set Name = ? Where ID = 1", {Variant(std::string(100000, 'n'))}));
    ClickTab(1);
    ClickRow(*view->vlstIcons, 0);
    headless::OnModal([&](FormWindow& f) {
        EXPECT_EQ(view->Rename->TextBox().Text(), std::string(255, 'n'));
        EXPECT_EQ(view->Rename->TextBox().MaxLength(), 255);
        view->Rename->TextBox().Text("Heart");
        headless::Click(f, "ToolWindows/btnSave");
    });
    headless::Click(view->btnRename->Widget());
    headless::AdvanceClock(50);
    EXPECT_EQ(NameInDatabase(1), "Heart");
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, DeleteRemovesTheIconsEverywhereAfterTheQuestion) {
    Open();
    env.app->WorkSurface = DrawingSurface::NewImage(512, 512);
    env.app->WorkSurface256 = DrawingSurface::NewImage(256, 256);
    ClickTab(1); // Bold, People: Heart (1), Rock'n Roll (3)
    auto heart = GridIcon("Heart1");
    view->btnSelectAll_Click();
    env.app->OverlayList->Add(Variant(heart->Clone()), "Heart1");
    // In the design: the image's layer with a glow, and a shadow that has it as background.
    auto layer = heart->Clone();
    Design().AddLayer(layer, "1");
    auto glow = heart->Clone();
    glow->EffType(5), glow->EffSymbolKey("1");
    Design().AddLayer(glow, "Glow010101010101", 0);
    Design().AddLayer(GridIcon("Rock'n Roll3")->Clone(), "other");
    auto shadow = heart->Clone();
    shadow->EffType(2), shadow->EffSymbolKey("other"), shadow->EffBGKey("1");
    Design().AddLayer(shadow, "Wall Shadow010101010101");
    Design().CurrentLayer(layer);
    int elementLists = 0;
    ScopedConnection c = env.app->OverlayListChanged.Connect([&] { ++elementLists; });
    const auto before = Design().LayerKeys();

    // No: nothing changes. The question says how many icons it deletes.
    std::string asked;
    auto answer = [&](const char* key) {
        headless::OnModal([&asked, key](FormWindow& f) {
            asked = f.Caption() + " | " + std::dynamic_pointer_cast<cwLabel>(
                f.Widgets().Item("ToolWindows")->Widgets().Item("lblCaption"))->Caption();
            headless::TypeText(f, key);
        });
    };
    ClickRow(*view->vlstIcons, 0);
    answer("N");
    headless::Click(view->btnDeleteIcons->Widget());
    EXPECT_EQ(asked, "Delete icon | Delete the icon?");
    ClickRow(*view->vlstIcons, 1, vk::CtrlMask);
    answer("N");
    headless::Click(view->btnDeleteIcons->Widget());
    EXPECT_EQ(asked, "Delete icons | Delete the 2 icons?");
    EXPECT_EQ(Design().SelectedIcons().Count(), 2);
    EXPECT_EQ(Design().LayerKeys(), before);
    EXPECT_EQ(NameInDatabase(1), "Heart");

    // Yes: gone from the selection, the element list, the design (with the effect layer) and the library.
    ClickRow(*view->vlstIcons, 0);
    ClickRow(*view->vlstIcons, 1, vk::CtrlMask);
    headless::OnModal([](FormWindow& f) { headless::TypeText(f, "y"); });
    headless::Click(view->btnDeleteIcons->Widget());
    EXPECT_EQ(Design().SelectedIcons().Count(), 0);
    EXPECT_EQ(view->vlstSelectedIcons->ListCount(), 0);
    EXPECT_FALSE(env.app->OverlayList->Exists("Heart1"));
    EXPECT_EQ(elementLists, 1);
    EXPECT_EQ(Design().LayerKeys(), (std::vector<std::string>{"other", "Wall Shadow010101010101"}));
    EXPECT_EQ(shadow->EffBGKey(), "");
    EXPECT_FALSE(Design().CurrentLayer());
    EXPECT_EQ(NameInDatabase(1), "<gone>");
    EXPECT_EQ(NameInDatabase(3), "<gone>");
    EXPECT_EQ(NameInDatabase(2), "Heart Break");
    EXPECT_EQ(view->vlstIcons->ListCount(), 0) << "the theme's icons loaded again";
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(SelectViewTest, AFailedDeletionIsReportedAndTheGridShowsWhatIsKept) {
    Open(1, 20); // Bold, Arrows: axb (7), Heart Break (2)
    ClickTab(1);
    Cnn()->ExecuteSql("Create Trigger KeepImages Before Delete On Images Begin Select Raise(Abort, 'kept'); End");
    view->btnSelectAll_Click();
    ClickRow(*view->vlstIcons, 0);
    headless::OnModal([](FormWindow& f) { headless::TypeText(f, "y"); });
    view->btnDeleteIcons_Click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cvIconSelectView:btnDeleteIcons_Click"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("kept"), std::string::npos) << errors[0];
    EXPECT_EQ(Design().SelectedIcons().Keys(), std::vector<std::string>{"Heart Break2"});
    EXPECT_EQ(Keys(IconList()), (std::vector<std::string>{"axb7", "Heart Break2"}));
}

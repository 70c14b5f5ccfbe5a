// The text layer editor on a text layer of the design: the font list, the text and size rules, the
// switches, Ok (five font keys, never an empty text) and Cancel.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "effects/cwSVGProps.h"
#include "model/cSVGItem.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace fxtest;

namespace {

// What the system reports, in its own order.
const std::vector<std::string> kSystemFonts = {"Liberation Serif", "Courier",          "@MS Gothic",
                                               "DejaVu Sans Mono", "Arial CYR",        "System",
                                               "DejaVu Sans",      "liberation serif", "Small Fonts",
                                               "Noto Sans CE",     "Fixedsys",         "Liberation Sans"};

// Fixture that puts its own text layer into the design and opens the editor on it with a fixed
// font list, so results do not depend on the fonts installed.
class TextEditor : public EditorTest {
  protected:
    // The layer gets its text and is drawn before it joins the design, so a test that takes
    // Design() afterwards sees a finished layer.
    void SetUp() override {
        EditorTest::SetUp();
        // A text layer as the Text command makes it, drawn from its bag.
        text = pv::testing::MakeLayer("", "{}", -1, 2, Variant(std::string("Text150125103000")));
        text->FriendlyName("Text");
        text->TextContent("Text");
        text->SettingsRefresh();
        host->Add("Text150125103000", text);
    }
    // Opens the editor on the fixture's layer. Changed is connected before Init, so the raises
    // made while loading are counted too; tests that count only their own actions set changed to 0
    // afterwards.
    std::shared_ptr<cwSVGProps> OpenText() {
        auto ctx = Context(text);
        ctx.ScreenFonts = [] { return kSystemFonts; };
        auto e = std::make_shared<cwSVGProps>(ctx);
        Host(e, cwSVGProps::DialogWidth, cwSVGProps::DialogHeight);
        // The design view draws the text anew on every Changed.
        e->Changed.Connect([this] {
            ++changed;
            text->SettingsRefresh();
        });
        e->Init();
        return e;
    }
    // Reads the names from the drop-down's data source, column 0, in the order the user sees them.
    std::vector<std::string> FontRows(cwSVGProps& e) {
        std::vector<std::string> rows;
        auto ds = e.DropFonts().DataSource();
        for (int i = 0; i < ds->RecordCount(); ++i)
            rows.push_back(ds->ValueMatrix(i, 0).ToString());
        return rows;
    }
    std::shared_ptr<cSVGItem> text;
};

} // namespace

TEST_F(TextEditor, TheFontListLeavesOutOldScreenFontsAndVariantsAndIsSorted) {
    auto e = OpenText();
    // Four of the twelve reported names remain. "@MS Gothic" goes for its @, "Arial CYR" and "Noto
    // Sans CE" for their charset endings, "liberation serif" as a repeat in other case, and
    // Courier, System, Small Fonts and Fixedsys as screen fonts.
    EXPECT_EQ(FontRows(*e), std::vector<std::string>(
                                {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif"}));
    EXPECT_TRUE(e->DropFonts().IsFontSelection());
    // "Ms Sans Serif" drops out as a screen font, while "Greek" stays because no font name stands
    // before it.
    EXPECT_EQ(FontListNames({"Arial Baltic", "Arial", "Ms Sans Serif", "@Arial", "Greek"}),
              std::vector<std::string>({"Arial", "Greek"}))
        << "a single word is a name, not a charset";
}

TEST_F(TextEditor, EachRowOfTheOpenListIsDrawnInItsOwnFont) {
    auto e = OpenText();
    auto& list = *e->DropFonts().VList();
    // Raises the list's draw event on an image of its own, so a row can be examined without
    // opening the list.
    auto draw = [&](int row) {
        auto s = DrawingSurface::NewImage(190, 17);
        auto cc = s->NewContext();
        list.OwnerDrawItem.Raise(row, *cc, 190, 17, 1.0);
        return s;
    };
    // Counts the pixels that are not fully transparent. Two fonts drawing the same name are told
    // apart by this number alone.
    auto ink = [](DrawingSurface& s) {
        int n = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                n += pv::testing::At(s, x, y).a > 0;
        return n;
    };
    const std::string font = e->DropFonts().Widget().FontName();
    // Indexes into the sorted list, where row 0 is "DejaVu Sans".
    auto mono = draw(1), sans = draw(2); // "DejaVu Sans Mono", "Liberation Sans"
    // With font selection off the same row is drawn in the list's font, which gives the picture to
    // compare with.
    e->DropFonts().IsFontSelection(false);
    auto monoPlain = draw(1);
    EXPECT_NE(ink(*mono), ink(*monoPlain)) << "the row's own font, not the list's";
    EXPECT_GT(ink(*sans), 0);
    EXPECT_EQ(e->DropFonts().Widget().FontName(), font) << "the list's font is restored after each row";
}

TEST_F(TextEditor, OpensOnTheLayerAndWritesItsOwnValuesBack) {
    // Values other than a new layer's, so that controls left at their defaults would be noticed.
    text->TextFontName("Liberation Sans");
    text->TextFontSize(72);
    text->TextFontBold(true);
    text->SettingsRefresh();
    const std::string picture = ToText(text->SvgBytes());
    auto e = OpenText();
    EXPECT_EQ(e->TxtContent().Text(), "Text");
    EXPECT_EQ(e->DropFonts().Text(), "Liberation Sans");
    EXPECT_EQ(e->TxtSize().Text(), "72");
    EXPECT_EQ(e->UpDnSize().DataValue().ToString(), "72");
    EXPECT_EQ(e->BoldButton().Value(), 1);
    EXPECT_EQ(e->ItalicButton().Value(), 0);
    // Loading the controls triggers their change handlers. That costs two redraws but must leave
    // the change flag unset.
    EXPECT_EQ(changed, 2) << "the text and the size, written back and drawn once more";
    EXPECT_FALSE(e->IsSettingsChanged());
    text->SettingsRefresh();
    EXPECT_EQ(ToText(text->SvgBytes()), picture) << "the same text drawn again";
    // One row for each size from 1 to 256.
    EXPECT_EQ(e->UpDnSize().ListCount(), 256);
}

TEST_F(TextEditor, CarriageReturnAndLineFeedPairsAreJoined) {
    auto e = OpenText();
    // Both pairs vanish without a space in their place, in the box and in the layer alike.
    e->TxtContent().Text("Two\r\nwords\r\n");
    EXPECT_EQ(e->TxtContent().Text(), "Twowords");
    EXPECT_EQ(text->TextContent(), "Twowords");
    e->TxtContent().Text("Two\nlines");
    EXPECT_EQ(text->TextContent(), "Two\nlines") << "a lone line feed stays";
    EXPECT_TRUE(e->IsSettingsChanged());
}

// The text box takes 1,000 characters, what a text layer's text may hold. A longer text an earlier build
// stored opens as far as the layer draws it; Cancel gives the whole stored text back.
TEST_F(TextEditor, TheTextTakesAtMost1000Characters) {
    // 1206 characters, whose first 1000 are all W. The different ending shows whether Cancel
    // really returns the part that was cut off.
    const std::string stored = std::string(1200, 'W') + " words";
    text->TextContent(stored);
    auto e = OpenText();
    EXPECT_EQ(e->TxtContent().Text(), std::string(1000, 'W'));
    EXPECT_EQ(text->TextContent(), std::string(1000, 'W'));
    // The insertion point goes to the end with nothing selected, so the insertion would have to
    // lengthen the text.
    e->TxtContent().SelStart(1000);
    e->TxtContent().SelText("more");
    EXPECT_EQ(e->TxtContent().Text(), std::string(1000, 'W')) << "a full box takes no more";
    // Typed at the end of 999 characters (each key of a longer typing redraws the layer).
    e->TxtContent().Text(std::string(999, 'a'));
    // Typed keys go to the focused widget, so the box needs the focus before TypeText. Of "bcd"
    // only the b still fits.
    e->TxtContent().Widget().SetFocus();
    e->TxtContent().SelStart(999);
    headless::TypeText(*form, "bcd");
    EXPECT_EQ(text->TextContent(), std::string(999, 'a') + "b") << "typing stops at the 1000th character";
    Click("btnCancel");
    EXPECT_EQ(text->TextContent(), stored);
}

TEST_F(TextEditor, TheSizeIsKeptWithinOneAnd256) {
    auto e = OpenText();
    struct Row {
        const char* typed;
        const char* shown;
        int32_t size;
    };
    // An empty box and 0 both become 1, and 300 becomes 256; the box shows the corrected number,
    // not just the layer.
    for (const Row& r : {Row{"", "1", 1}, Row{"0", "1", 1}, Row{"300", "256", 256}, Row{"48", "48", 48}}) {
        Type(e->TxtSize(), r.typed);
        // An empty string gives no key to type, so Backspace does the emptying.
        if (!*r.typed) headless::PressKey(*form, vk::Backspace);
        EXPECT_EQ(e->TxtSize().Text(), r.shown) << "typed '" << r.typed << "'";
        EXPECT_EQ(text->TextFontSize(), r.size) << "typed '" << r.typed << "'";
    }
    // The wheel: turned away from the user (line offset -3) raises the size; clamped at the ends.
    Type(e->TxtSize(), "60");
    // One notch is three sizes: 60 becomes 63. From 255 it would be 258, which is held at 256.
    Wheel(e->TxtSize().Widget(), 1);
    EXPECT_EQ(text->TextFontSize(), 63);
    Type(e->TxtSize(), "255");
    Wheel(e->TxtSize().Widget(), 1);
    EXPECT_EQ(text->TextFontSize(), 256);
    // The spin box moves by one at a time, so four clicks lead from 256 to 252.
    Arrow(e->UpDnSize(), true, 4); // the spin box's lower arrow: smaller
    EXPECT_EQ(e->TxtSize().Text(), "252");
    EXPECT_EQ(text->TextFontSize(), 252);
}

TEST_F(TextEditor, TheSwitchesAndTheFontListWriteTheirKeys) {
    auto e = OpenText();
    // Opening has already raised Changed; the 3 below stands for italic, underline and the font.
    changed = 0;
    Click("btnItalic");
    Click("btnUnderline");
    EXPECT_TRUE(text->TextFontItalic());
    EXPECT_TRUE(text->TextFontUnderline());
    e->DropFonts().ListIndex(0);
    EXPECT_EQ(text->TextFontName(), "DejaVu Sans");
    EXPECT_EQ(changed, 3);
    Click("btnItalic");
    EXPECT_FALSE(text->TextFontItalic());
}

TEST_F(TextEditor, OkStoresTheFiveFontKeysOnly) {
    auto e = OpenText();
    // The text is changed as well, so its absence from the stored keys means something.
    Type(e->TxtContent(), "Hello");
    Type(e->TxtSize(), "72");
    Click("btnBold");
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    auto stored = ParseJsonText(Stored("TextSettings"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Keys(), std::vector<std::string>({"TextFontBold", "TextFontItalic", "TextFontName",
                                                        "TextFontSize", "TextFontUnderline"}));
    // The next text layer starts with "Text" in the stored font.
    cSVGItem next;
    // A fresh layer given nothing but the stored bag shows what is passed on: size, bold and font
    // arrive, while the text stays empty because Ok left it out.
    next.Settings(Stored("TextSettings"));
    EXPECT_EQ(next.TextFontSize(), 72);
    EXPECT_TRUE(next.TextFontBold());
    EXPECT_EQ(next.TextFontName(), "Arial");
    EXPECT_EQ(next.TextContent(), "");
    EXPECT_TRUE(e->IsSettingsChanged());
}

TEST_F(TextEditor, OkRefusesAnEmptyText) {
    auto e = OpenText();
    Type(e->TxtContent(), "");
    headless::PressKey(*form, vk::Backspace);
    EXPECT_EQ(text->TextContent(), "") << "the layer holds the empty text meanwhile";
    Click("btnOk");
    EXPECT_TRUE(DialogOpen());
    // Exactly one message, after which the focus is back in the text box so the user can type at
    // once.
    EXPECT_EQ(messages, std::vector<std::string>({"TextMissing||0|"}));
    EXPECT_TRUE(e->TxtContent().Widget().HasFocus());
    EXPECT_EQ(Stored("TextSettings"), "");
}

TEST_F(TextEditor, EscapeInTheTextBoxCancelsOnce) {
    const auto before = Design();
    auto e = OpenText();
    Type(e->TxtContent(), "Changed");
    Click("btnBold");
    changed = 0;
    // The text box must have the focus, so that Escape reaches it first and could then be passed
    // on to the cancel button.
    e->TxtContent().Widget().SetFocus();
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(changed, 1) << "Escape is not handled a second time by the cancel button";
    EXPECT_EQ(Design(), before);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(Stored("TextSettings"), "");
}

TEST_F(TextEditor, AFontTheListDoesNotHoldShowsNoRowAndIsKept) {
    // Courier is among the names the list leaves out, so no row matches. Changing the size
    // afterwards must not write the empty selection over the layer's font.
    text->TextFontName("Courier");
    auto e = OpenText();
    EXPECT_EQ(e->DropFonts().Text(), "");
    EXPECT_EQ(e->DropFonts().ListIndex(), -1);
    Type(e->TxtSize(), "30");
    EXPECT_EQ(text->TextFontName(), "Courier") << "until the user chooses a font";
}

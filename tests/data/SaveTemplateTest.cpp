// The save-template dialog in the tool dialog: Save follows the name box, the question comes only for
// another existing name, a failed write shows "SaveError" in the status bar and keeps the old template.
#include "DialogTestUtil.h"

#include "data/cwSaveTemplate.h"
#include "model/cDesign.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwStatusBar.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using pvtest::B;
using pvtest::DialogTest;
using pvtest::Thumbnail;

namespace {

class SaveTemplateTest : public DialogTest {
  protected:
    // A new dialog as the design view opens it, for a design last saved as `name`.
    std::shared_ptr<cwSaveTemplate> Open(const std::string& name, const std::string& description) {
        auto d = std::make_shared<cwSaveTemplate>(*ctx, host);
        d->Init();
        d->ThumbNail(Thumbnail(0x00FF00));
        d->Name(name);
        d->Description(description);
        conns.emplace_back(d->Saved.Connect([this](const std::string& n, const std::string& s) {
            saved.push_back(n + "|" + s);
            ctx->design.DesignChanged(false); // what the design view does on Saved
        }));
        return d;
    }
    std::string Description(const std::string& name) {
        auto rs = ctx->Cnn->Query("Select Description From Layer Where Name = ?", {Variant(name)});
        return rs->RecordCount() ? rs->ValueMatrix(0, 0).ToString() : "<none>";
    }
    std::vector<std::string> saved;
    std::vector<ScopedConnection> conns;
};

TEST_F(SaveTemplateTest, SaveFollowsTheNameBox) {
    auto d = Open("", "");
    Show(d, cwSaveTemplate::Layout::Width, cwSaveTemplate::Layout::Height, [&](FormWindow& f) {
        EXPECT_FALSE(d->btnSave().Widget().Enabled()) << "a design never saved";
        headless::Click(f, "ToolWindows/txtName");
        headless::TypeText(f, " ");
        EXPECT_FALSE(d->btnSave().Widget().Enabled()) << "blanks only";
        headless::TypeText(f, "A");
        EXPECT_TRUE(d->btnSave().Widget().Enabled());
        headless::PressKey(f, 8);
        headless::PressKey(f, 8);
        EXPECT_FALSE(d->btnSave().Widget().Enabled());
    });
    // The design's own name enables it at once.
    EXPECT_TRUE(Open("Blue", "")->btnSave().Widget().Enabled());
}

TEST_F(SaveTemplateTest, AsksOnlyWhenAnotherExistingNameIsTyped) {
    struct Case {
        const char* own;   // the design's template name
        const char* typed; // the name box
        bool asked;
        int answer;
        const char* stored; // the stored name afterwards, "" when nothing was written
    };
    const std::vector<Case> cases = {
        {"Blue", "Blue", false, 6, "Blue"},     // its own name: overwritten silently
        {"blue", "Blue", true, 7, ""},          // the skip test minds the case, the lookup does not
        {"Blue", "Sky ", true, 6, "Sky"},       // trimmed before the lookup, asked, replaced
        {"Blue", "O'Neil", false, 6, "O'Neil"}, // a new name with an apostrophe
        {"", "SKY", true, 6, "SKY"},            // replaces Sky and stores the name as typed now
    };
    AddTemplate("Blue", "old", {Entry("4", "4")});
    AddTemplate("Sky", "old", {Entry("4", "4")});
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(Variant(2), B("<svg/>"), "Icon2", nullptr, true, -1, 2, "", false);
    ctx->design.AddLayer(layer, "2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " -> " + c.typed);
        Exec("Update Layer Set Description = 'old'");
        host->boxes.clear();
        host->answers = {c.answer};
        saved.clear();
        ctx->design.DesignChanged(true);
        auto d = Open(c.own, "");
        const bool closed = Show(d, 320, 200, [&](FormWindow& f) {
            d->txtName().Text(c.typed);
            d->txtDescription().Text("new");
            headless::Click(f, "ToolWindows/btnSave");
        });
        EXPECT_EQ(host->boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host->boxes[0], "NameExists|NameExists?|4|");
        }
        if (*c.stored) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(Description(c.stored), "new");
            EXPECT_EQ(
                ctx->Cnn->Query("Select * From Layer Where Name = ? COLLATE BINARY", {Variant(c.stored)})
                    ->RecordCount(),
                1);
            EXPECT_EQ(saved, std::vector<std::string>{std::string(c.typed) + "|new"});
            EXPECT_EQ(d->Name(), c.typed);
            EXPECT_FALSE(ctx->design.DesignChanged());
            // The design's one layer replaced the template's entries.
            auto entries = ctx->Cnn->Query(
                "Select Content From LayerEntries Where Layer_ID = (Select ID From Layer Where Name = ?)",
                {Variant(c.stored)});
            ASSERT_EQ(entries->RecordCount(), 1);
            cLayersEntries e;
            e.Content(entries->ValueMatrix(0, 0).ToString());
            EXPECT_EQ(e.Key(), "2");
        } else {
            EXPECT_FALSE(closed) << "No keeps the dialog open";
            EXPECT_TRUE(saved.empty());
            EXPECT_EQ(Description("Blue"), "old");
            EXPECT_TRUE(ctx->design.DesignChanged());
        }
    }
    EXPECT_EQ(Rows("Select * From Layer"), 3); // Blue, SKY, O'Neil
}

TEST_F(SaveTemplateTest, AFailedWriteShowsSaveErrorAndKeepsTheTemplate) {
    const int32_t id = AddTemplate("Blue", "old", {Entry("4", "4"), Entry("3", "3")});
    Exec("Create Trigger KeepEntries Before Delete On LayerEntries Begin Select Raise(Abort, 'kept'); End");
    auto d = Open("Blue", "old");
    const bool closed = Show(
        d, 320, 200,
        [&](FormWindow& f) {
            d->txtDescription().Text("new");
            headless::Click(f, "ToolWindows/btnSave");
            EXPECT_EQ(d->Statusbar().Caption(), "SaveError");
            // Shown at the bottom of the dialog.
            EXPECT_EQ(d->Statusbar().Widget().Top() + d->Statusbar().Widget().Height(), 200);
            EXPECT_EQ(d->Statusbar().Widget().Width(), 320);
        },
        "template_save_error.png");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(Description("Blue"), "old");
    EXPECT_EQ(Rows("Select * From LayerEntries Where Layer_ID = " + std::to_string(id)), 2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SaveTemplateTest, ChoosingATemplateFillsBothBoxes) {
    AddTemplate("Blue", "Blue things", {Entry("4", "4")});
    AddTemplate("Amber", "Warm", {Entry("4", "4")});
    auto d = Open("", "");
    Show(
        d, 320, 200,
        [&](FormWindow&) {
            EXPECT_EQ(d->DropTemplates().ListCount(), 2);
            d->DropTemplates().VList()->ListIndex(1); // in name order: Amber, Blue
            EXPECT_EQ(d->txtName().Text(), "Blue");
            EXPECT_EQ(d->txtDescription().Text(), "Blue things");
            EXPECT_TRUE(d->btnSave().Widget().Enabled());
            // Escape closes without writing.
            d->Widget().SetFocus();
        },
        "template_save.png");
    EXPECT_TRUE(saved.empty());
    auto d2 = Open("", "");
    EXPECT_TRUE(Show(d2, 320, 200, [&](FormWindow& f) {
        d2->Widget().SetFocus();
        headless::PressKey(f, 27);
    }));
}

// The description box takes what a template file carries (1,000 characters), so that every saved template
// can be exported; a longer one an earlier build stored shows as far as the box takes one.
TEST_F(SaveTemplateTest, TheDescriptionTakesWhatATemplateFileCarries) {
    AddTemplate("Long", std::string(1200, 'd'), {Entry("4", "4")});
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(Variant(2), B("<svg/>"), "Icon2", nullptr, true, -1, 2, "", false);
    ctx->design.AddLayer(layer, "2");
    ctx->design.DesignChanged(true);
    auto d = Open("", "");
    EXPECT_TRUE(Show(d, 320, 200, [&](FormWindow& f) {
        d->DropTemplates().VList()->ListIndex(0);
        EXPECT_EQ(d->txtDescription().Text(), std::string(1000, 'd'));
        d->txtName().Text("Short");
        d->txtDescription().Text(std::string(999, 'e'));
        d->txtDescription().Widget().SetFocus();
        d->txtDescription().SelStart(999);
        headless::TypeText(f, "xyz");
        headless::Click(f, "ToolWindows/btnSave");
    }));
    EXPECT_EQ(Description("Short"), std::string(999, 'e') + "x");
}

} // namespace

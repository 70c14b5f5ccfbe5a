// The preset load dialog: the presets of one kind by name as thumbnails with their names as tool
// tips, a double click loads (Name and Description are set before SettingsChanged), and Delete asks
// first and leaves no cell chosen.
#include "FilterTestSupport.h"

#include "app/cfToolDialog.h"
#include "filters/FilterWidgets.h"
#include "filters/cwLoadSettings.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace filtertest;

namespace {

// Checks the preset load dialog against a small Templates table, using thumbnails of one solid
// colour so that a single pixel tells which preset a cell shows. The fixture stores two presets of
// kind 1 and one of kind 2, then Open() shows the dialog for kind 1 and runs the test's steps
// inside it. The dialog's signals are written to events as text, so their order and contents can
// be compared after it has closed.
Bytes SolidPng(int32_t colour) {
    auto s = CairoEngine::Instance().NewSurface(32, 32);
    {
        // The inner scope ends the drawing context before the surface is encoded.
        auto cc = s->NewContext();
        cc->Rectangle(0, 0, 32, 32);
        cc->SetSourceColour(colour);
        cc->Fill();
    }
    return s->EncodePng();
}

class LoadSettingsTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        auto add = [&](int type, const std::string& name, const std::string& description, int32_t colour) {
            host->cnn->ExecuteSql("Insert Into Templates (TemplateTypes_ID, Name, Description, Settings, "
                                  "Thumbnail) Values (?, ?, ?, ?, ?)",
                                  {Variant(type), Variant(name), Variant(description),
                                   Variant("settings of " + name), Variant(SolidPng(colour))});
        };
        // Moss goes in before Amber, so a list in order of insertion would differ from one sorted
        // by name. Sorted, Amber is cell 0 and Moss cell 1.
        add(1, "Moss", "green", Rgb(40, 160, 40));
        add(2, "Elsewhere", "", Rgb(1, 1, 1));
        add(1, "Amber", "orange", Rgb(230, 140, 20));
    }
    std::shared_ptr<cwLoadSettings> Open(std::function<void(FormWindow&, cwLoadSettings&)> steps) {
        auto d = std::make_shared<cwLoadSettings>(host);
        d->TemplateTypesID(1);
        // The handler takes a raw pointer because a shared one, held by the dialog's own signal,
        // would keep the dialog alive for good. Name and Description are read at the moment of the
        // signal, so setting them later would show up in the recorded text.
        d->SettingsChanged.Connect([this, raw = d.get()](const std::string& s) {
            events.push_back(raw->Name() + "|" + raw->Description() + "|" + s);
        });
        d->TemplateDeleted.Connect([this] { events.push_back("deleted"); });
        InDialog([&](FormWindow& f) { steps(f, *d); });
        ToolDialog().ShowWidget(d, "Gradient", 100, 100, 320, 260);
        return d;
    }
    // Centre of cell i of the list (34 x 34 cells), in dialog pixels.
    static std::pair<double, double> Cell(cwLoadSettings& d, int i) {
        double x, y, w, h;
        d.Templates().Widget().AbsolutePixelRect(x, y, w, h);
        const double z = d.Templates().Widget().ZoomFactor();
        return {x + (34 * i + 17) * z, y + 17 * z};
    }
    std::vector<std::string> events;
};

TEST_F(LoadSettingsTest, ThePresetsOfTheKindAreShownByNameWithTheirThumbnails) {
    Open([&](FormWindow& f, cwLoadSettings& d) {
        EXPECT_EQ(d.Templates().ListCount(), 2);
        EXPECT_FALSE(d.LoadButton().Widget().Enabled());
        EXPECT_FALSE(d.DeleteButton().Widget().Enabled());
        Shot(f, "filters_load_settings.png");
        auto at = [&](double x, double y) { return PixelIn(f, d.Templates().Widget(), x, y); };
        // Each thumbnail scaled into the square 5, 5, 24 x 24 of its 34-unit cell: Amber first.
        EXPECT_EQ(at(5 + 12, 5 + 12), Screen(Rgb(230, 140, 20)));
        EXPECT_EQ(at(34 + 5 + 12, 5 + 12), Screen(Rgb(40, 160, 40)));
        // The point 2, 2 lies in the cell's margin, outside the square from 5 to 29, so the
        // thumbnail must not reach it.
        EXPECT_NE(at(2, 2), Screen(Rgb(230, 140, 20)));
        auto [cx, cy] = Cell(d, 1);
        headless::MouseMove(f, cx, cy);
        EXPECT_EQ(d.Templates().Widget().ToolTip(), "Moss");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_TRUE(events.empty());
}

TEST_F(LoadSettingsTest, ADoubleClickLoadsThePresetAndCloses) {
    Open([&](FormWindow& f, cwLoadSettings& d) {
        auto [x, y] = Cell(d, 1);
        headless::DoubleClick(f, x, y);
        // Loading closes the dialog by itself, so these steps need no Escape.
        EXPECT_FALSE(f.Visible());
    });
    EXPECT_EQ(events, std::vector<std::string>{"Moss|green|settings of Moss"});
}

TEST_F(LoadSettingsTest, DeleteAsksAndLeavesNoCellChosen) {
    // Used up in order, one for each question: the refusal first, then the two deletions.
    host->answers = {msgbox::No, msgbox::Yes, msgbox::Yes};
    Open([&](FormWindow& f, cwLoadSettings& d) {
        auto [x, y] = Cell(d, 0);
        headless::Click(f, x, y);
        ASSERT_TRUE(d.DeleteButton().Widget().Enabled());
        ClickIn(f, "btnDelete"); // No
        EXPECT_EQ(d.Templates().ListCount(), 2);
        ClickIn(f, "btnDelete"); // Yes: Amber goes
        EXPECT_EQ(d.Templates().ListCount(), 1);
        EXPECT_EQ(d.Templates().ListIndex(), -1);
        EXPECT_FALSE(d.LoadButton().Widget().Enabled());
        EXPECT_FALSE(d.DeleteButton().Widget().Enabled());
        // Called directly because both buttons are disabled by now. A question from Delete() here
        // would take the last Yes and add a fourth entry to the list of questions.
        d.Load(); // nothing is chosen: nothing happens
        d.Delete();
        // The same point now hits Moss, which has moved up into cell 0.
        headless::Click(f, x, y);
        ClickIn(f, "btnDelete"); // the last one
        EXPECT_EQ(d.Templates().ListCount(), 0);
        // Emptying the list does not close the dialog.
        EXPECT_TRUE(f.Visible());
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(host->questions, (std::vector<std::string>(3, "DeleteTemplate||4|MsgDelTemplate")));
    // Two entries for three questions: the refused one raises nothing, and neither does Load()
    // with no cell chosen.
    EXPECT_EQ(events, (std::vector<std::string>{"deleted", "deleted"}));
    EXPECT_EQ(Count("Select * From Templates"), 1); // the other kind's preset stays
}

} // namespace

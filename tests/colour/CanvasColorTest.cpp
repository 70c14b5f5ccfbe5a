// The canvas colour dialog in the modal tool dialog: every choice reported at once, Default -1,
// Cancel and Escape the opening colour, Ok nothing.
#include "tests/colour/ColourTestSupport.h"

#include "app/cfToolDialog.h"
#include "colour/cwCanvasColor.h"
#include "colour/cwColorThemes.h"

using namespace pv;
using namespace colourtest;

namespace {

class CanvasColorTest : public ColourFixture {
protected:
    void SetUp() override {
        ColourFixture::SetUp();
        AddTheme(1, "Office Themes", {{'C', Rgb(200, 10, 20), ""}, {'C', Rgb(20, 10, 200), ""}});
        AddTheme(2, "Web", {});
        // A patch of the screen for the pipette: the test's own window.
        auto spot = form->Widgets().Add(std::make_shared<Plain>(), "spot", 500, 300, 40, 40);
        spot->Widget().BackColor(Rgb(90, 180, 45));
        form->Move(0, 0, 640, 480);
        headless::Capture(*form);
    }
    // Opens a fresh dialog with the colour, runs the steps inside it, and returns what it raised.
    std::vector<int32_t> Open(int32_t colour, std::function<void(FormWindow&, cwCanvasColor&)> steps) {
        auto dialog = std::make_shared<cwCanvasColor>(host);
        dialog->Color(colour);
        std::vector<int32_t> raised;
        dialog->ColorChanged.Connect([&](int32_t c) { raised.push_back(c); });
        headless::OnModal([&](FormWindow& f) {
            caption = f.Caption();
            steps(f, *dialog);
        });
        ToolDialog().ShowWidget(dialog, "Canvas color", 700, 100, cwCanvasColor::Layout::Width,
                                cwCanvasColor::Layout::Height);
        EXPECT_EQ(headless::PendingModalActions(), 0);
        return raised;
    }
    void TearDown() override {
        ReleaseToolDialog();
        ColourFixture::TearDown();
    }
    std::string caption;
    // Swatch 1 of the theme in dialog pixels: chooser at 10, 45; grid at 5, 30; first row at y 3.
    static constexpr int sx = 10 + 5 + 6, sy = 45 + 30 + 3 + 6;
};

TEST_F(CanvasColorTest, OkWithoutAChoiceRaisesNothing) {
    auto raised = Open(Rgb(1, 2, 3), [](FormWindow& f, cwCanvasColor&) { headless::Click(f, "ToolWindows/btnOk"); });
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(caption, "Canvas color");
}

TEST_F(CanvasColorTest, SwatchPipetteThenCancelEndsWithTheOpeningColour) {
    auto raised = Open(Rgb(1, 2, 3), [](FormWindow& f, cwCanvasColor&) {
        headless::Click(f, sx, sy);
        headless::Click(f, sx + 16, sy);
        headless::MouseDown(f, 130 + 8, 10 + 8);
        double ox = 0, oy = 0;
        f.ClientScreenOrigin(ox, oy);
        headless::MouseMove(f, 510 - ox, 310 - oy, 1); // over the other window's patch
        headless::MouseUp(f, 510 - ox, 310 - oy);
        headless::Click(f, "ToolWindows/btnCancel");
    });
    EXPECT_EQ(raised, (std::vector<int32_t>{Rgb(200, 10, 20), Rgb(20, 10, 200), Rgb(90, 180, 45), Rgb(1, 2, 3)}));
}

TEST_F(CanvasColorTest, DefaultGivesTheChessBoard) {
    auto raised = Open(Rgb(1, 2, 3), [](FormWindow& f, cwCanvasColor&) {
        headless::Click(f, "ToolWindows/btnDefault");
        headless::Click(f, "ToolWindows/btnOk");
    });
    EXPECT_EQ(raised, std::vector<int32_t>{-1});
}

TEST_F(CanvasColorTest, EscapeBehavesAsCancel) {
    for (int32_t opening : {Rgb(4, 5, 6), -1}) {
        auto raised = Open(opening, [](FormWindow& f, cwCanvasColor& d) {
            headless::Click(f, sx, sy);
            d.Widget().SetFocus();
            headless::PressKey(f, 27);
        });
        EXPECT_EQ(raised, (std::vector<int32_t>{Rgb(200, 10, 20), opening}));
    }
    // Escape with the focus elsewhere reaches the Cancel button.
    auto raised = Open(Rgb(7, 7, 7), [](FormWindow& f, cwCanvasColor&) { headless::PressKey(f, 27); });
    EXPECT_EQ(raised, std::vector<int32_t>{Rgb(7, 7, 7)});
}

TEST_F(CanvasColorTest, LayoutOfTheDialog) {
    Open(-1, [](FormWindow& f, cwCanvasColor& d) {
        EXPECT_EQ(d.Widgets().Widget("btnCancel").Left(), 115);
        EXPECT_EQ(d.Widgets().Widget("btnCancel").Top(), 215);
        EXPECT_FALSE(d.Themes().ShowButtons());
        EXPECT_EQ(d.Themes().Widget().BorderColor(), d.Widget().BackColor());
        EXPECT_EQ(f.InnerHeight(), 260);
        if (const char* dir = std::getenv("PV_SCREENSHOT_DIR")) headless::SaveScreenshot(f, std::string(dir) + "/colour_canvas.png");
        headless::Click(f, "ToolWindows/btnOk");
    });
}

} // namespace

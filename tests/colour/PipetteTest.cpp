// The pipette: while its button is held, every change of the screen colour under the pointer is
// reported once; the release reports the last colour.
#include "tests/colour/ColourTestSupport.h"

#include "colour/cwColorButton.h"
#include "platform/widgets/cwButton.h"

using namespace pv;
using namespace colourtest;

namespace {

class PipetteTest : public ColourFixture {
protected:
    void SetUp() override {
        ColourFixture::SetUp();
        auto red = form->Widgets().Add(std::make_shared<Plain>(), "red", 100, 100, 50, 50);
        red->Widget().BackColor(Rgb(220, 30, 40));
        auto blue = form->Widgets().Add(std::make_shared<Plain>(), "blue", 200, 100, 50, 50);
        blue->Widget().BackColor(Rgb(10, 40, 230));
        auto black = form->Widgets().Add(std::make_shared<Plain>(), "black", 300, 100, 50, 50);
        black->Widget().BackColor(0);
        pipette = form->Widgets().Add(std::make_shared<cwColorButton>(host), "btnPipette", 10, 10, 20, 20);
        pipette->ImageKey("Pipette");
        pipette->ColorChanged.Connect([this](int32_t c) { changes.push_back(c); });
        pipette->MouseUp.Connect([this](int32_t c) { ups.push_back(c); });
        headless::Capture(*form); // the window's picture that the pipette reads
    }
    std::shared_ptr<cwColorButton> pipette;
    std::vector<int32_t> changes, ups;
};

TEST_F(PipetteTest, ReportsEachNewColourOnceWhileHeld) {
    EXPECT_EQ(pipette->InnerButton().Widget().MousePointer(), 32515);
    EXPECT_EQ(pipette->InnerButton().Widget().Width(), 16);
    headless::MouseMove(*form, 120, 120); // not pressed: nothing
    headless::MouseDown(*form, 18, 18);
    EXPECT_TRUE(pipette->IsPicking());
    headless::MouseMove(*form, 320, 120, 1); // black right after creation is no change
    headless::MouseMove(*form, 120, 120, 1);
    headless::MouseMove(*form, 130, 125, 1); // the same colour again
    headless::MouseMove(*form, 220, 120, 1);
    headless::MouseMove(*form, 900, 120, 1); // outside every window: unreadable
    headless::MouseMove(*form, 950, 120, 1);
    headless::MouseUp(*form, 950, 120);
    EXPECT_EQ(changes, (std::vector<int32_t>{Rgb(220, 30, 40), Rgb(10, 40, 230), -1}));
    EXPECT_EQ(ups, std::vector<int32_t>{-1});
    EXPECT_FALSE(pipette->IsPicking());
    // A new press over the colour reported last reports nothing until it changes; a release without
    // a move reports the unchanged colour.
    changes.clear();
    headless::MouseDown(*form, 18, 18);
    headless::MouseUp(*form, 18, 18);
    EXPECT_EQ(ups, (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(changes.empty());
}

TEST_F(PipetteTest, TheColourShowsAsBackgroundUntilTheButtonIsClicked) {
    pipette->Color(Rgb(1, 2, 3));
    EXPECT_EQ(pipette->InnerButton().Widget().BackColor(), Rgb(1, 2, 3));
    headless::Click(*form, 18, 18);
    EXPECT_EQ(pipette->InnerButton().Widget().BackColor(), -1);
    EXPECT_EQ(pipette->Color(), Rgb(1, 2, 3));
}

} // namespace

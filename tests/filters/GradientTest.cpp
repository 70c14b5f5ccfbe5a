// The gradient editor in the modal tool dialog on a layer of a small design: the default gradient,
// Cancel giving the property bag back exactly, Ok storing the gradient as the next default only when
// it changed, the percent boxes (clamping and snapping), the stop's colour from the pipette, linear
// and radial, and gradient presets with their 32 x 32 thumbnails.
#include "FilterTestSupport.h"

#include "app/cfToolDialog.h"
#include "colour/cwColorButton.h"
#include "effects/cwAngle.h"
#include "filters/cwGradSlider.h"
#include "filters/cwGradient.h"
#include "filters/cwLoadSettings.h"
#include "filters/cwSaveSettings.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "tests/support/PlainWidget.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace filtertest;

namespace {

// Drives a cwGradient editor through the modal tool dialog and checks what it writes into the
// layer under it. Open() builds the editor, hands over the test's steps to run once the dialog is
// up, and returns after those steps have closed it with Escape, Return or the Ok button. Inside
// the steps the layer is read live, because edits reach it while the dialog is still open. After
// Open() the tests look at what outlasts the dialog: the layer's settings, the stored default, the
// Changed count, the dialogs the host recorded and the database rows.
const int32_t kWhite = Rgb(255, 255, 255);

// Compared member by member with exact doubles, so an expected value has to be the very number the
// editor stores, such as 0.06 for 6 percent.
struct Stop {
    double offset;
    int32_t colour;
    double alpha;
    bool operator==(const Stop&) const = default;
};

// Copies the stops in list order, which need not be offset order: a stop added at index 2 with
// offset 0.5 comes after the one at 1. The result is a snapshot, so it can be held against the
// layer after a later edit.
std::vector<Stop> StopsOf(const cSVGItem& layer) {
    std::vector<Stop> s;
    for (int i = 0; i < layer.GradStops()->Count(); ++i) {
        auto o = layer.GradStopsItem(i);
        s.push_back({o->Prop("Offset").ToDouble(), o->Prop("Color").ToInt(), o->Prop("Alpha").ToDouble()});
    }
    return s;
}

// The layer starts without stops. A test decides by adding some before Open() whether the editor
// finds a gradient or has to supply one.
class GradientTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        AddImage(1, LibrarySvg({Rgb(200, 40, 40)}));
        // The zoom of 80 is no part of the gradient. It lets a test see whether loading a gradient
        // also overwrites other settings of the layer.
        layer = ImageLayer(1, R"({"ZoomPercent":80.0})");
        Select(layer, "1");
    }
    // Opens a fresh editor on the current layer as the panel does, runs the steps inside the dialog
    // and returns the editor after the dialog has closed.
    std::shared_ptr<cwGradient> Open(std::function<void(FormWindow&, cwGradient&)> steps) {
        auto editor = std::make_shared<cwGradient>(Design(), host);
        editor->Changed.Connect([this] { ++changed; });
        editor->Init();
        // The steps must be queued before ShowWidget, which comes back only after the dialog has
        // closed. They may capture locals by reference, since they run within this call, but they
        // have to close the dialog themselves.
        InDialog([&](FormWindow& f) { steps(f, *editor); });
        ToolDialog().ShowWidget(editor, "Gradient", 100, 100, cwGradient::Layout::Width,
                                cwGradient::Layout::Height);
        return editor;
    }
    static void Type(FormWindow& f, const std::string& box, const std::string& text) {
        ClickIn(f, box);
        headless::TypeText(f, text);
    }

    std::shared_ptr<cSVGItem> layer;
    // Keeps counting over several Open() calls in one test, because each new editor is connected
    // to the same counter.
    int changed = 0;
};

TEST_F(GradientTest, ALayerWithoutGradientOpensBlackToWhiteAndCancelGivesItsBagBack) {
    // Taken before the editor exists, since opening it already writes the default gradient into
    // the layer.
    const std::string before = layer->Settings();
    Open([&](FormWindow& f, cwGradient& e) {
        EXPECT_EQ(StopsOf(*layer), (std::vector<Stop>{{0, 0, 1}, {1, kWhite, 1}}));
        EXPECT_FALSE(layer->GradRadial());
        EXPECT_EQ(layer->GradAngleDeg(), 0);
        EXPECT_EQ(layer->GradPointCX(), 0.1);
        EXPECT_EQ(layer->GradPointCY(), 0.1);
        EXPECT_FALSE(layer->GradInvert());
        // True without any edit: the layer had no stops, so filling in the default gradient
        // already counts as a change.
        EXPECT_TRUE(e.IsSettingsChanged());
        // The stop bar selected stop 0 when it joined the dialog: its values are shown.
        EXPECT_EQ(e.StopIndex(), 0);
        EXPECT_EQ(e.OpacityBox().Text(), "100");
        EXPECT_EQ(e.PositionBox().Text(), "0");
        EXPECT_EQ(e.ColorButton().Widget().BackColor(), 0);
        EXPECT_FALSE(e.InvertSwitch().Widget().Visible());
        Shot(f, "filters_gradient.png");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_EQ(layer->Settings(), before);
    // Escape neither raises Changed nor touches the stored default, although the layer did hold a
    // new gradient while the dialog was open.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(host->config->GradSettings(), "");
}

TEST_F(GradientTest, OkStoresTheGradientOnlyWhenItChangedAndAlwaysReportsIt) {
    Open([&](FormWindow& f, cwGradient&) { headless::PressKey(f, vk::Return); });
    EXPECT_EQ(changed, 1);
    // The whole settings text of the layer becomes the default, not just its gradient keys. The
    // reading side has to pick out the gradient, as the next test checks.
    EXPECT_EQ(host->config->GradSettings(), layer->Settings());
    EXPECT_EQ(Count("Select * From Config"), 1); // saved at once

    // A layer that already has its gradient: Ok without an edit leaves the stored default alone.
    host->config->GradSettings("");
    Open([&](FormWindow& f, cwGradient& e) {
        EXPECT_FALSE(e.IsSettingsChanged());
        ClickIn(f, "btnOk");
    });
    // Changed fires for Ok even without an edit, so the count goes from 1 to 2 while the default
    // stays empty.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(host->config->GradSettings(), "");
}

TEST_F(GradientTest, TheStoredGradientServesLayersWithoutStopsOnly) {
    // Zoom 30 and opacity 20 differ from the layer's 80 and 100, so copying more than the gradient
    // out of the stored text would be noticed.
    auto source = ImageLayer(1, R"({"ZoomPercent":30.0,"Opacity":20.0})");
    source->GradRadial(true);
    source->GradPointCX(0.3);
    source->GradPointCY(0.7);
    source->GradInvert(true);
    source->GradStopsAdd(0.2, Rgb(255, 0, 0), 0.5, 0);
    source->GradStopsAdd(0.9, Rgb(0, 0, 255), 1, 1);
    host->config->GradSettings(source->Settings());

    Open([&](FormWindow& f, cwGradient& e) {
        EXPECT_EQ(StopsOf(*layer), (std::vector<Stop>{{0.2, Rgb(255, 0, 0), 0.5}, {0.9, Rgb(0, 0, 255), 1}}));
        EXPECT_TRUE(layer->GradRadial());
        EXPECT_EQ(layer->GradPointCX(), 0.3);
        EXPECT_EQ(layer->GradPointCY(), 0.7);
        EXPECT_TRUE(layer->GradInvert());
        EXPECT_EQ(layer->ZoomPercent(), 80); // the other keys of the text are not read
        EXPECT_EQ(layer->Opacity(), 100);
        EXPECT_TRUE(e.InvertSwitch().Widget().Visible());
        EXPECT_TRUE(e.CenterButton().Widget().Visible());
        EXPECT_EQ(e.InvertSwitch().Value(), 1);
        EXPECT_EQ(e.OpacityBox().Text(), "50");
        headless::PressKey(f, vk::Escape);
    });

    // Escape took the stored gradient out again, so these two are the layer's only stops. The
    // stored default is still radial, which makes the linear result below proof that it was not
    // applied.
    layer->GradStopsAdd(0, Rgb(1, 2, 3), 1, 0);
    layer->GradStopsAdd(1, Rgb(4, 5, 6), 1, 1);
    Open([&](FormWindow& f, cwGradient&) {
        EXPECT_EQ(StopsOf(*layer), (std::vector<Stop>{{0, Rgb(1, 2, 3), 1}, {1, Rgb(4, 5, 6), 1}}));
        EXPECT_FALSE(layer->GradRadial());
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, PercentBoxesClampTheirNumberAndWriteItIntoTheSelectedStop) {
    Open([&](FormWindow& f, cwGradient& e) {
        ClickIn(f, "UpDnOpacity/txtOpacity");
        headless::TypeText(f, "150");
        // 150 is cut to 100 in the box itself, and the stop gets the clamped value, 100 / 100 =
        // 1.0.
        EXPECT_EQ(e.OpacityBox().Text(), "100");
        EXPECT_EQ(StopsOf(*layer)[0].alpha, 1.0);
        e.OpacityBox().SelectAll();
        headless::PressKey(f, vk::Delete);
        // Emptying the box does not leave it blank: it turns to 0, and the selected stop becomes
        // fully transparent.
        EXPECT_EQ(e.OpacityBox().Text(), "0");
        EXPECT_EQ(StopsOf(*layer)[0].alpha, 0.0);
        Type(f, "UpDnPos/txtPos", "25");
        EXPECT_EQ(StopsOf(*layer)[0].offset, 0.25);
        // The wheel over a digit box: three per notch, higher when turned away from the user.
        double x, y, w, h;
        e.OpacityBox().Widget().AbsolutePixelRect(x, y, w, h);
        headless::Wheel(f, x + w / 2, y + h / 2, 2);
        // From 0, two notches of three give 6, stored as 0.06. One notch back gives 6 - 3 = 3.
        EXPECT_EQ(e.OpacityBox().Text(), "6");
        EXPECT_EQ(StopsOf(*layer)[0].alpha, 0.06);
        headless::Wheel(f, x + w / 2, y + h / 2, -1);
        EXPECT_EQ(e.OpacityBox().Text(), "3");
        // The canvas is redrawn while the dialog is still open, not only after Ok.
        EXPECT_GT(host->canvasRefreshes, 0);
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, ShowingAStopSnapsItToTheShownPercentOnlyWhenTheNumberChanges) {
    layer->GradStopsAdd(0.4, Rgb(255, 0, 0), 1, 0);
    // Two stops share the offset 0.503, which the box can only show as 50. Which of them is
    // snapped depends on what the box showed just before.
    layer->GradStopsAdd(0.503, Rgb(0, 255, 0), 1, 1);
    layer->GradStopsAdd(0.503, Rgb(0, 0, 255), 1, 2);
    Open([&](FormWindow& f, cwGradient& e) {
        auto& bar = *e.Slider();
        bar.CurrentIndex(0);
        EXPECT_EQ(e.PositionBox().Text(), "40");
        bar.CurrentIndex(1);
        EXPECT_EQ(e.PositionBox().Text(), "50");
        // The box goes from 40 to 50, and that change of text writes 50 / 100 back into the stop,
        // moving it from 0.503 to 0.5.
        EXPECT_EQ(StopsOf(*layer)[1].offset, 0.5);
        bar.CurrentIndex(2); // the box shows 50 already
        // Selecting stop 2 directly after stop 1 leaves the text at 50, so nothing is written back
        // and 0.503 survives. With another stop selected in between, the text would change and
        // this stop would be snapped too.
        EXPECT_EQ(StopsOf(*layer)[2].offset, 0.503);
        EXPECT_EQ(e.ColorButton().Widget().BackColor(), Rgb(0, 0, 255));
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, ThePipetteColoursTheSelectedStop) {
    auto patch = form->Widgets().Add(std::make_shared<pvtest::Plain>(), "patch", 500, 300, 40, 40);
    patch->Widget().BackColor(Rgb(90, 180, 45));
    // Puts the main window at the screen origin, so that 510, 310 on the screen falls inside the
    // patch, which covers 500 to 540 across and 300 to 340 down.
    form->Move(0, 0, 640, 480);
    headless::Capture(*form);
    Open([&](FormWindow& f, cwGradient& e) {
        e.Slider()->CurrentIndex(1);
        double x, y, w, h;
        e.Pipette().Widget().AbsolutePixelRect(x, y, w, h);
        // The pipette works as one held drag: press on it, move over the target, release there.
        // The events go to the dialog throughout, so the screen point is turned into dialog
        // coordinates by subtracting the dialog's client origin.
        headless::MouseDown(f, x + w / 2, y + h / 2);
        double ox = 0, oy = 0;
        f.ClientScreenOrigin(ox, oy);
        headless::MouseMove(f, 510 - ox, 310 - oy, 1); // over the patch of the other window
        headless::MouseUp(f, 510 - ox, 310 - oy);
        EXPECT_EQ(StopsOf(*layer)[1].colour, Rgb(90, 180, 45));
        EXPECT_EQ(e.ColorButton().Widget().BackColor(), Rgb(90, 180, 45));
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, TheColourButtonOpensThePopupBesideIt) {
    Open([&](FormWindow& f, cwGradient& e) {
        e.Slider()->CurrentIndex(1);
        // Queued before the click, because btnColor opens a modal popup and the click does not
        // return until that has closed.
        InDialog([](FormWindow& popup) {
            headless::PressKey(popup, vk::Escape);
        }); // Cancel: the colour shown first
        ClickIn(f, "btnColor");
        EXPECT_EQ(StopsOf(*layer)[1].colour, kWhite);
        // The pointer went to the popup: the button shows the stop's colour, not a hover face.
        EXPECT_FALSE(e.ColorButton().Widget().MouseOver());
        EXPECT_EQ(PixelIn(f, e.ColorButton().Widget(), 10, 10), 0xFFFFFFu);
        headless::PressKey(f, vk::Escape);
    });
    // Only the popup is recorded here. The editor's own dialog is opened by Open() through
    // ToolDialog(), not through the host.
    ASSERT_EQ(host->dialogs.size(), 1u);
    EXPECT_EQ(host->dialogs[0].substr(0, 6), "Color|");
    // Compares the size alone. The position in the middle of the text depends on where the button
    // lies, so it is left out.
    EXPECT_EQ(host->dialogs[0].substr(host->dialogs[0].size() - 8), "|220|280");
}

TEST_F(GradientTest, RadialPutsTheCentreInTheMiddleAndShowsItsControls) {
    Open([&](FormWindow& f, cwGradient& e) {
        e.DropRadial().ListIndex(1);
        EXPECT_TRUE(layer->GradRadial());
        // Switching to radial moves the centre from the default 0.1 to 0.5 in both directions.
        EXPECT_DOUBLE_EQ(layer->GradPointCX(), 0.5);
        EXPECT_DOUBLE_EQ(layer->GradPointCY(), 0.5);
        EXPECT_TRUE(e.InvertSwitch().Widget().Visible());
        EXPECT_TRUE(e.CenterButton().Widget().Visible());
        ClickIn(f, "chkGradInvert");
        EXPECT_TRUE(layer->GradInvert());
        // A click in the dial moves the centre; the centre button brings it back.
        double x, y, w, h;
        e.Angle().Widget().AbsolutePixelRect(x, y, w, h);
        headless::Click(f, x + w / 4, y + h / 4);
        // A quarter of the way into the dial stands for 0.25. The tolerance takes up the rounding
        // of the click to pixels.
        EXPECT_NEAR(layer->GradPointCX(), 0.25, 0.02);
        ClickIn(f, "btnCenter");
        EXPECT_DOUBLE_EQ(layer->GradPointCX(), 0.5);
        e.DropRadial().ListIndex(0);
        EXPECT_FALSE(layer->GradRadial());
        EXPECT_FALSE(e.InvertSwitch().Widget().Visible());
        EXPECT_FALSE(e.CenterButton().Widget().Visible());
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, ARemovedStopLeavesNoStopForTheControlsToWrite) {
    layer->GradStopsAdd(0, 0, 1, 0);
    layer->GradStopsAdd(1, kWhite, 1, 1);
    // A third stop is needed, because Delete does nothing while only two are left.
    layer->GradStopsAdd(0.5, Rgb(255, 0, 0), 0.4, 2);
    Open([&](FormWindow& f, cwGradient& e) {
        e.Slider()->CurrentIndex(2);
        headless::Click(e.Slider()->Widget());
        // The click lands in the middle of the bar, on the marker at 0.5. Had it missed, a new
        // stop would have been inserted and Delete would remove the wrong one.
        ASSERT_EQ(e.Slider()->CurrentIndex(), 2);
        headless::KeyUp(f, vk::Delete);
        EXPECT_EQ(e.StopIndex(), -1);
        EXPECT_EQ(e.OpacityBox().Text(), "40"); // still the removed stop's values
        // Taken after the removal. Typing with index -1 must leave the two remaining stops as they
        // are, even though the box still accepts the 7.
        const auto stops = StopsOf(*layer);
        Type(f, "UpDnOpacity/txtOpacity", "7");
        EXPECT_EQ(StopsOf(*layer), stops);
        headless::PressKey(f, vk::Escape);
    });
}

TEST_F(GradientTest, SavingAPresetStoresItsSettingsWithA32PixelThumbnail) {
    layer->GradStopsAdd(0, Rgb(255, 0, 0), 1, 0);
    layer->GradStopsAdd(1, Rgb(0, 0, 255), 1, 1);
    Open([&](FormWindow& f, cwGradient& e) {
        InDialog([](FormWindow& save) {
            ClickIn(save, "txtName");
            headless::TypeText(save, "Sunset");
            ClickIn(save, "txtDescription");
            headless::TypeText(save, "red to blue");
            ClickIn(save, "btnSave");
        });
        ClickIn(f, "btnSave");
        EXPECT_EQ(e.PresetName(), "Sunset");
        EXPECT_EQ(e.PresetDescription(), "red to blue");
        // The list is filled again after saving, so the new preset can be chosen without reopening
        // the editor.
        EXPECT_EQ(e.Templates().ListCount(), 1);
        headless::PressKey(f, vk::Escape);
    });
    // Centred on the main window at the user zoom 1.25: 100 + 1000 / 2 - 400 / 2 and 50 + 700 / 2 - 288 / 2
    // (320 x (200 + 30 caption) units).
    ASSERT_EQ(host->dialogs.size(), 1u);
    EXPECT_EQ(host->dialogs[0], "SaveGradient|400|256|320|200");
    auto rows = host->cnn->Query("Select * From Templates");
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->Fields("TemplateTypes_ID").Value().ToInt(), 1);
    EXPECT_EQ(rows->Fields("Name").Value().ToString(), "Sunset");
    // Comparing after Escape works because the layer had its own stops and saving a preset does
    // not alter them.
    EXPECT_EQ(rows->Fields("Settings").Value().ToString(), layer->Settings());
    auto thumb = DrawingSurface::DecodePng(rows->Fields("Thumbnail").Value().ToBytes());
    if (const char* d = std::getenv("PV_SCREENSHOT_DIR"))
        thumb->WritePngFile(std::string(d) + "/filters_thumbnail.png");
    ASSERT_EQ(thumb->Width(), 32);
    ASSERT_EQ(thumb->Height(), 32);
    auto at = [&](int x, int y) { return pv::testing::At(*thumb, x, y); };
    // The frame: 2 units of RGB(192, 192, 192) centred on the edge, so one pixel inside.
    EXPECT_EQ(at(0, 16).r, 192);
    EXPECT_EQ(at(0, 16).g, 192);
    // The rectangle inside is filled with the gradient, at 0 degrees from the top down: red to blue.
    EXPECT_GT(at(16, 4).r, 200);
    EXPECT_LT(at(16, 4).b, 60);
    EXPECT_GT(at(16, 27).b, 200);
    EXPECT_LT(at(16, 27).r, 60);
}

TEST_F(GradientTest, WithoutTheRectangleShapeNoPresetIsSaved) {
    // The thumbnail is drawn on this shape. Without it the save button returns before opening its
    // dialog, which is why no steps are queued for one.
    host->filledRectangle = nullptr;
    Open([&](FormWindow& f, cwGradient&) {
        ClickIn(f, "btnSave");
        headless::PressKey(f, vk::Escape);
    });
    EXPECT_TRUE(host->dialogs.empty());
    EXPECT_EQ(Count("Select * From Templates"), 0);
}

TEST_F(GradientTest, APresetLoadedFromTheListOrTheDialogSelectsItsFirstStop) {
    auto preset = ImageLayer(1);
    preset->GradStopsAdd(0.25, Rgb(10, 20, 30), 0.5, 0);
    preset->GradStopsAdd(0.75, Rgb(40, 50, 60), 1, 1);
    // Two presets of kind 1, one with settings too short to load, and one of kind 2 that must not
    // be listed.
    host->cnn->ExecuteSql("Insert Into Templates (TemplateTypes_ID, Name, Description, Settings) Values "
                          "(1, 'Dusk', 'dark', ?), (1, 'Bad', '', '{}'), (2, 'Other kind', '', ?)",
                          {Variant(preset->Settings()), Variant(preset->Settings())});
    // Declared outside the steps because the expected position is checked after the dialog has
    // gone, when the button can no longer be measured.
    double openX = 0, openY = 0;
    Open([&](FormWindow& f, cwGradient& e) {
        ASSERT_EQ(e.Templates().ListCount(), 2); // by name: Bad, Dusk
        // Moves the selection off stop 0, so that index 0 after loading shows that the preset
        // reset it.
        e.Slider()->CurrentIndex(1);
        e.Templates().ListIndex(1);
        EXPECT_EQ(StopsOf(*layer),
                  (std::vector<Stop>{{0.25, Rgb(10, 20, 30), 0.5}, {0.75, Rgb(40, 50, 60), 1}}));
        EXPECT_EQ(e.StopIndex(), 0);
        EXPECT_EQ(e.OpacityBox().Text(), "50");
        EXPECT_EQ(e.PositionBox().Text(), "25");
        EXPECT_EQ(e.PresetName(), ""); // the list does not name the preset
        e.Templates().ListIndex(0);    // "{}" is shorter than a settings text: nothing changes
        EXPECT_EQ(StopsOf(*layer).size(), 2u);

        InDialog([](FormWindow& load) {
            auto& list =
                dynamic_cast<cwVListNew&>(*headless::Find(load, "ToolWindows/vlstTemplates").OwnerObject());
            EXPECT_EQ(list.ListCount(), 2);
            double x, y, w, h;
            list.Widget().AbsolutePixelRect(x, y, w, h);
            headless::DoubleClick(load, x + 34 + 17, y + 17); // the second cell: Dusk
        });
        headless::Find(f, "ToolWindows/btnOpen").CalculateScreenOffsets(openX, openY);
        ClickIn(f, "btnOpen");
        // Unlike a choice from the list, loading through the dialog also takes over the preset's
        // name and description.
        EXPECT_EQ(e.PresetName(), "Dusk");
        EXPECT_EQ(e.PresetDescription(), "dark");
        headless::PressKey(f, vk::Escape);
    });
    // Left of the open button by 330 units at the user zoom 1.25, so that it does not cover the button.
    ASSERT_EQ(host->dialogs.size(), 1u);
    // The left edge is moved by 330 x 1.25 = 412.5 pixels and then cut to a whole number. The size
    // stays in unscaled units.
    EXPECT_EQ(host->dialogs[0], "Gradient|" + std::to_string(int(openX - 330 * 1.25)) + "|" +
                                    std::to_string(int(openY)) + "|320|260");
}

} // namespace

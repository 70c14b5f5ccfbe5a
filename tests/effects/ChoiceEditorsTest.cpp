// The rotation editor, the fill-option popup and the shape picker on real layers: what opening shows
// and reports, the live picks, and how Ok, Cancel and Escape end them.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "effects/cwAngle.h"
#include "effects/cwFillOptions.h"
#include "effects/cwRotation.h"
#include "effects/cwShapeSelect.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace fxtest;
using pv::testing::MakeLayer;
using pv::testing::RectSvg;

namespace {

// --- rotation ---

class RotationEditor : public EditorTest {
  protected:
    // The layer gets its angle before the editor is built, and the handler is connected before
    // Init, so that a report made while opening would show up in angles. The handler also writes
    // to the layer, which lets the tests see what a cancel leaves there.
    std::shared_ptr<cwRotation> OpenOn(int32_t angle) {
        auto layer = Layer("_BaseIco");
        layer->Angle(angle);
        auto e = std::make_shared<cwRotation>(Context(layer));
        Host(e, cwRotation::DialogWidth, cwRotation::DialogHeight);
        // The design view applies every reported angle.
        e->AngleChanged.Connect([this, layer](int32_t a) {
            angles.push_back(a);
            layer->Angle(a);
        });
        e->Init();
        return e;
    }
    std::vector<int32_t> angles;
};

} // namespace

TEST_F(RotationEditor, OpensOnTheLayersStepAndReportsNothing) {
    auto e = OpenOn(90);
    EXPECT_EQ(e->Angle().GradSteps(), 5);
    EXPECT_EQ(e->Angle().StepPoints().size(), 72u);
    // 90 / 5 = 18, on a ring of 360 / 5 = 72 points.
    EXPECT_EQ(e->Angle().StepIndex(), 18);
    EXPECT_EQ(e->Angle().FontSize(), 14);
    EXPECT_FALSE(e->Angle().Radial());
    EXPECT_TRUE(angles.empty());
    auto& dial = e->Widgets().Widget("Angle");
    // The four values are compared as one vector, so a failure prints the whole rectangle.
    EXPECT_EQ(std::vector<double>({dial.Left(), dial.Top(), dial.Width(), dial.Height()}),
              std::vector<double>({10, 10, 200, 200}));
    Wheel(e->Angle().Widget(), 1);
    EXPECT_EQ(angles, std::vector<int32_t>({95})) << "the neighbouring step, at once";
}

// Wheel steps reach the layer at once, so cancelling has to undo them: the editor reports the
// opening angle as its last change, and the handler writes that to the layer.
TEST_F(RotationEditor, CancelPassesTheOpeningAngleOutLast) {
    auto e = OpenOn(90);
    Wheel(e->Angle().Widget(), 1);
    Wheel(e->Angle().Widget(), 1);
    Wheel(e->Angle().Widget(), -1);
    Click("btnCancel");
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(angles, std::vector<int32_t>({95, 100, 95, 90}));
    EXPECT_EQ(Layer("_BaseIco")->Angle(), 90);

    angles.clear();
    e = OpenOn(90);
    Wheel(e->Angle().Widget(), 1);
    // The focus goes to the editor first, so that Escape is sent to it. Exactly one 90 at the end
    // shows that closing does not run the cancel a second time.
    e->Widget().SetFocus();
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(angles, std::vector<int32_t>({95, 90})) << "Escape cancels once";
}

TEST_F(RotationEditor, AnAngleOffTheStepsIsKeptWhenNothingMoves) {
    auto e = OpenOn(7);
    // 7 / 5 = 1.4 puts the handle on step 1, which stands for 5 degrees. Accepting without a move
    // must not write that 5 over the layer's 7.
    EXPECT_EQ(e->Angle().StepIndex(), 1);
    headless::PressKey(*form, vk::Return);
    EXPECT_FALSE(DialogOpen());
    EXPECT_TRUE(angles.empty());
    EXPECT_EQ(Layer("_BaseIco")->Angle(), 7);

    e = OpenOn(358); // from a foreign template: wraps onto the first step
    // 358 / 5 = 71.6 rounds to 72, one past the last index, and wraps to 0. The cancel reports 358
    // as it was and not the 0 under the handle.
    EXPECT_EQ(e->Angle().StepIndex(), 0);
    Click("btnCancel");
    EXPECT_EQ(angles, std::vector<int32_t>({358}));
    // errors.front() is evaluated only when the expectation fails, that is when the list has an
    // entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// --- fill options ---

namespace {

// Fixture with two layers that fill the whole picture, grey above orange, so the operator chosen
// for the upper one can be read from a single pixel. The popup works on top; bottom is there for
// the drawing.
class FillOptionsPopup : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        names = KeyedCollection::New();
        // The key is the operator number as text and the value its caption. The order of adding
        // gives the rows, which do not follow the numbers: row 0 is operator 2, row 1 is 12 and
        // row 9 is 14.
        for (auto [op, text] : std::vector<std::pair<int, const char*>>{{2, "Standard"},
                                                                        {12, "Add"},
                                                                        {20, "Color burn"},
                                                                        {19, "Color dodge"},
                                                                        {17, "Darken"},
                                                                        {23, "Difference"},
                                                                        {24, "Exclusion"},
                                                                        {21, "Hard light"},
                                                                        {18, "Lighten"},
                                                                        {14, "Multiply"},
                                                                        {16, "Overlay"},
                                                                        {15, "Screen"},
                                                                        {22, "Soft light"}})
            names->Add(Variant(std::string(text)), std::to_string(op));
        top = MakeLayer(RectSvg(0, 0, 256, 256, "#808080"));
        bottom = MakeLayer(RectSvg(0, 0, 256, 256, "#FF8000"));
        host->Add("top", top);
        host->Add("bottom", bottom);
    }
    // The handler is connected before Init, so a change reported while the popup loads the layer's
    // operator would be counted. Init runs before Host here, the other way round from the rotation
    // editor above.
    std::shared_ptr<cwFillOptions> Show() {
        auto ctx = Context(top);
        ctx.FillOptionNames = names;
        auto p = std::make_shared<cwFillOptions>(ctx);
        p->ValueChanged.Connect([this] { ++changed; });
        p->Init();
        Host(p, cwFillOptions::PopupWidth, cwFillOptions::PopupHeight);
        return p;
    }
    void ChooseRow(cwFillOptions& p, int row) {
        auto& dd = p.DropFillOptions();
        dd.OpenPopup();
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(p.IsPopup());
        auto& list = *dd.VList();
        headless::Pump(); // the open list gets its size
        // Up to two rows are left above the wanted one: row 9 asks for 7, row 1 for 0. The click
        // below reads the index back, so it still hits the row if the list settles on another one.
        list.ScrollIndex(std::max(0, row - 2));
        double x, y, w, h;
        list.Widget().AbsolutePixelRect(x, y, w, h);
        // The rectangle is in pixels but the row height in units, so the offset inside the list is
        // multiplied by the zoom. With row 9 and scroll index 7 the click falls 2 rows and 8 units
        // below the list's top.
        headless::Click(*dd.Popup(), x + 20,
                        y + ((row - list.ScrollIndex()) * list.RowHeight() + 8) * list.Widget().ZoomFactor());
    }
    std::shared_ptr<KeyedCollection> names;
    std::shared_ptr<cSVGItem> top, bottom;
};

} // namespace

TEST_F(FillOptionsPopup, OpensOnTheLayersOperatorWithoutReportingIt) {
    auto p = Show();
    EXPECT_EQ(p->DropFillOptions().ListIndex(), 0);
    EXPECT_EQ(p->DropFillOptions().Text(), "Standard");
    EXPECT_EQ(changed, 0) << "opening stores no undo step";
    EXPECT_FALSE(p->IsPopup());
    auto& note = p->Widgets().Widget("lblNote");
    auto& list = p->Widgets().Widget("DropFillOptions");
    EXPECT_EQ(std::vector<double>({note.Top(), note.Width(), note.Height(), note.FontSize(), list.Top(),
                                   list.Width(), list.Height()}),
              std::vector<double>({3, 160, 15, 8, 20, 160, 24}));
    // An operator without a row must survive: the list shows no selection, and opening does not
    // replace the layer's 5 with a listed one.
    top->FillOptions(5); // no such row
    p->Init();
    EXPECT_EQ(p->DropFillOptions().ListIndex(), -1);
    EXPECT_EQ(top->FillOptions(), 5);
}

TEST_F(FillOptionsPopup, MultiplyIsWrittenOnceAndDrawnMultiplied) {
    auto p = Show();
    ChooseRow(*p, 9);
    EXPECT_EQ(top->FillOptions(), 14);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(p->IsPopup()) << "the list closed with the pick";
    // Picking the current row again must not count as a change.
    ChooseRow(*p, 9); // the row that is current already
    EXPECT_EQ(changed, 1);
    auto picture = pv::testing::Draw({top, bottom}, 16);
    const auto px = pv::testing::At(*picture, 8, 8);
    // Multiplying grey 128 by orange (255, 128, 0) and dividing by 255 gives 128, 64 and 0. The
    // tolerance of 2 leaves room for rounding in the drawing.
    EXPECT_NEAR(px.r, 128, 2);
    EXPECT_NEAR(px.g, 64, 2);
    EXPECT_EQ(px.b, 0);
}

// Unlike Escape in the rotation editor and the shape picker, here it only closes the popup. Row 1
// is operator 12, and it stays on the layer.
TEST_F(FillOptionsPopup, EscapeClosesThePopupAndTheLastPickStays) {
    auto p = Show();
    ChooseRow(*p, 1);
    p->DropFillOptions().Widget().SetFocus();
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(top->FillOptions(), 12);
}

// --- shape picker ---

namespace {

// Fixture with a library of three shapes, keyed by their number as text, and a layer that uses the
// first. The layer has a size and opacity of its own, so a pick that copied more than the shape
// would be noticed.
class ShapePicker : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        library = KeyedCollection::New();
        auto shape = [&](int id, const std::string& svg, const char* name) {
            auto s = MakeLayer(svg, "{}", -1, 2, Variant(int32_t(id)));
            s->FriendlyName(name);
            library->Add(Variant(s), std::to_string(id));
        };
        shape(11, RectSvg(16, 16, 224, 224), "Filled_Rectangle");
        shape(12, pv::testing::Svg256("<circle cx='128' cy='128' r='112'/>"), "Filled_Circle");
        shape(13, pv::testing::Svg256("<path d='M128 16 L240 240 L16 240 Z'/>"), "Triangle");
        layer = MakeLayer(RectSvg(16, 16, 224, 224), R"({"ZoomPercent":70.0,"Opacity":40.0})", -1, 2,
                          Variant(int32_t(11)));
        layer->FriendlyName("Filled_Rectangle");
        host->Add("Shapes150125103000", layer);
    }
    // The layer is handed over through SvgItem and not through the context. Changed is connected
    // before that, so a report made while loading would be counted.
    std::shared_ptr<cwShapeSelect> Open() {
        auto ctx = Context(nullptr);
        ctx.ShapeLibrary = library;
        auto e = std::make_shared<cwShapeSelect>(ctx);
        Host(e, cwShapeSelect::DialogWidth, cwShapeSelect::DialogHeight);
        e->Changed.Connect([this] { ++changed; });
        e->SvgItem(layer);
        return e;
    }
    // Assumes rows 40 pixels high and a list that is not scrolled, which holds for the three
    // shapes here: row 2 is clicked at 2 * 40 + 20 = 100 pixels below the list's top, the middle
    // of the row.
    void ClickRow(cwShapeSelect& e, int row, bool twice = false) {
        double x, y, w, h;
        e.Shapes().Widget().AbsolutePixelRect(x, y, w, h);
        if (twice)
            headless::DoubleClick(*form, x + 20, y + row * 40 + 20);
        else
            headless::Click(*form, x + 20, y + row * 40 + 20);
    }
    std::shared_ptr<KeyedCollection> library;
    std::shared_ptr<cSVGItem> layer;
};

} // namespace

TEST_F(ShapePicker, OpensOnTheLayersShapeAndAPickTakesOnlyTheShape) {
    const std::string bag = layer->Settings();
    auto e = Open();
    EXPECT_EQ(e->Shapes().ListIndex(), 0);
    EXPECT_EQ(e->Shapes().ListCount(), 3);
    EXPECT_EQ(changed, 0);
    ClickRow(*e, 0);
    EXPECT_EQ(changed, 0) << "the layer's own shape";
    ClickRow(*e, 1);
    EXPECT_EQ(layer->ID().ToString(), "12");
    EXPECT_EQ(layer->FriendlyName(), "Filled_Circle");
    EXPECT_EQ(ToText(layer->SvgBytes()), ToText(LayerAt(*library, 1)->SvgBytes()));
    EXPECT_EQ(layer->Settings(), bag) << "size, opacity and the rest stay";
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(e->IsSettingsChanged());
    // Going back to the opening shape clears IsSettingsChanged, although two picks were made: the
    // flag tells whether the layer differs from how it was at opening.
    ClickRow(*e, 0);
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(layer->FriendlyName(), "Filled_Rectangle");
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(ShapePicker, CancelBringsTheOpeningShapeBackWithOneChange) {
    const std::string bytes = ToText(layer->SvgBytes());
    auto e = Open();
    ClickRow(*e, 2);
    // The pick's own report is cleared away, so the 1 below is the cancel alone, which restores
    // number, name and picture with a single Changed.
    changed = 0;
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(layer->ID().ToString(), "11");
    EXPECT_EQ(ToText(layer->SvgBytes()), bytes);
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(ShapePicker, ALayerOutsideTheLibraryHasNoRowAndComesBackWholeOnCancel) {
    // No library entry has the number 99, so the cancel cannot look the old shape up there; it has
    // to come from what the editor kept when it opened.
    layer->ID(Variant(int32_t(99)));
    const std::string name = layer->FriendlyName(), bytes = ToText(layer->SvgBytes());
    auto e = Open();
    EXPECT_EQ(e->Shapes().ListIndex(), -1);
    ClickRow(*e, 2);
    EXPECT_EQ(layer->FriendlyName(), "Triangle");
    Click("btnCancel");
    EXPECT_EQ(layer->FriendlyName(), name);
    EXPECT_EQ(ToText(layer->SvgBytes()), bytes);
    EXPECT_FALSE(e->IsSettingsChanged());
}

TEST_F(ShapePicker, ADoubleClickPicksAndCloses) {
    auto e = Open();
    ClickRow(*e, 2, true);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(layer->FriendlyName(), "Triangle");
    // A double click is two presses on the same row, yet the pick is reported once, and the dialog
    // closes without Ok.
    EXPECT_EQ(changed, 1);
}

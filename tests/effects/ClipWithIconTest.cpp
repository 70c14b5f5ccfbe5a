// The clip-with-icon editor on a design of real layers: which layers it offers as sources, picking,
// the source's own form clip while it serves, the offset, the back-link on Ok, Cancel and Delete, and
// the gap the traced outline cuts into the drawn layer.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "effects/cwClipWithIcon.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace fxtest;
using pv::testing::At;
using pv::testing::MakeLayer;
using pv::testing::RectSvg;

namespace {

// A design of its own, index 0 on top: an overlay badge in the top-left corner, a text layer, a hidden
// image, a design element, an image with a form clip, a shape layer and the base icon, which is clipped.
class ClipWithIcon : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        host->design.ClearLayers();
        auto add = [&](const std::string& key, const std::string& svg, const std::string& bag,
                       const char* name) {
            auto l = MakeLayer(svg, bag, -1, 2, key.front() == '_' ? Variant(int32_t(7)) : Variant(key));
            l->FriendlyName(name);
            host->Add(key, l);
            return l;
        };
        add("_Overlay", RectSvg(0, 0, 96, 96), R"({"Style":"Flat"})", "Badge");
        add("Text150125103000", RectSvg(0, 0, 256, 40), R"({"TextContent":"Hi"})", "Text");
        add("4711", RectSvg(0, 0, 50, 50), "{}", "Hidden")->Visible(false);
        add("815", RectSvg(0, 0, 50, 50), R"({"Style":"Design Elements"})", "Element");
        add("1234", RectSvg(160, 160, 96, 96), R"({"Style":"Flat","ClipExists":true})", "Clipped");
        add("Shapes150125103000", RectSvg(0, 0, 256, 256), "{}", "Filled_Circle");
        base = add("_BaseIco", RectSvg(0, 0, 256, 256), R"({"Style":"Flat"})", "Home");
    }
    std::shared_ptr<cwClipWithIcon> OpenOnBase() {
        auto e = std::make_shared<cwClipWithIcon>(Context(base));
        Host(e, cwClipWithIcon::DialogWidth, cwClipWithIcon::DialogHeight);
        e->Changed.Connect([this] { ++changed; });
        e->Init(6);
        return e;
    }
    void ClickRow(cwClipWithIcon& e, int row, int withShift = 0) {
        double x, y, w, h;
        e.OverlayIcons().Widget().AbsolutePixelRect(x, y, w, h);
        shift = withShift;
        headless::Click(*form, x + 20, y + row * 40 + 20, 1);
        shift = 0;
    }
    std::shared_ptr<cSVGItem> base;
};

} // namespace

TEST_F(ClipWithIcon, OffersTheVisibleImageLayersInFrontFrontMostFirst) {
    const auto before = Design();
    auto e = OpenOnBase();
    ASSERT_EQ(candidates->Count(), 2);
    EXPECT_EQ(candidates->Keys(), std::vector<std::string>({"_Overlay", "1234"}))
        << "not the text, hidden, design-element or shape layers";
    EXPECT_NE(LayerAt(*candidates, 0), Layer("_Overlay")) << "clones";
    EXPECT_EQ(e->OverlayIcons().ListCount(), 2);
    EXPECT_EQ(e->OverlayIcons().ListIndex(), -1);
    EXPECT_EQ(e->UpDnDist().DataValue().ToString(), "20");
    EXPECT_EQ(e->UpDnDist().ListCount(), 41);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(Design(), before);

    // A hidden layer comes in once it is shown; the top layer has nothing in front of it.
    Layer("4711")->Visible(true);
    e->Init(6);
    EXPECT_EQ(candidates->Keys(), std::vector<std::string>({"_Overlay", "4711", "1234"}));
    e->Init(0);
    EXPECT_EQ(candidates->Count(), 0);
    EXPECT_EQ(e->OverlayIcons().ListCount(), 0);
}

TEST_F(ClipWithIcon, APickedSourceCutsItsGrownOutlineOutOfTheLayer) {
    auto e = OpenOnBase();
    ClickRow(*e, 0);
    EXPECT_EQ(base->ClipIOverlayKey(), "_Overlay");
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(base->ClipIPath()) << "traced from the source";
    EXPECT_TRUE(e->IsSettingsChanged());
    // The badge covers 0..96 of the 256-unit square; the offset 20 grows it by 10 on every side.
    auto picture = pv::testing::Draw({base}, 256);
    EXPECT_EQ(At(*picture, 50, 50).a, 0);
    EXPECT_EQ(At(*picture, 100, 40).a, 0) << "inside the growth";
    EXPECT_EQ(At(*picture, 115, 40).a, 255);
    EXPECT_EQ(At(*picture, 200, 200).a, 255);

    // Only the offset changes: the outline is traced anew.
    const auto first = base->ClipIPath();
    Arrow(e->UpDnDist(), true, 10); // 20 down to 10
    EXPECT_EQ(base->ClipIOffset(), 10);
    EXPECT_NE(base->ClipIPath(), first);
    picture = pv::testing::Draw({base}, 256);
    EXPECT_EQ(At(*picture, 106, 40).a, 255) << "grown by 5 now";
}

TEST_F(ClipWithIcon, ASourceWithAFormClipHasItHiddenWhileItServes) {
    auto e = OpenOnBase();
    auto clipped = Layer("1234");
    ClickRow(*e, 1);
    EXPECT_FALSE(clipped->ClipVisible());
    EXPECT_EQ(e->HiddenClipKey(), "1234");
    ClickRow(*e, 0); // another source shows it again
    EXPECT_TRUE(clipped->ClipVisible());
    EXPECT_EQ(e->HiddenClipKey(), "");
    ClickRow(*e, 1);
    ClickRow(*e, 1, vk::CtrlMask); // Ctrl alone: no source
    EXPECT_EQ(e->OverlayIcons().ListIndex(), -1);
    EXPECT_EQ(base->ClipIOverlayKey(), "");
    EXPECT_TRUE(clipped->ClipVisible());
    Click("btnOk");
    EXPECT_FALSE(DialogOpen());
    EXPECT_TRUE(clipped->ClipExists()) << "it served no more: it keeps its form clip";
    EXPECT_EQ(clipped->ClipIBaseKey(), "");
    EXPECT_EQ(Stored("ClipIconSettings"), base->Settings());
}

TEST_F(ClipWithIcon, OkLinksTheSourceBackAndMovesTheLinkWhenTheSourceChanges) {
    auto clipped = Layer("1234");
    auto e = OpenOnBase();
    ClickRow(*e, 1);
    Click("btnOk");
    EXPECT_EQ(clipped->ClipIBaseKey(), "_BaseIco");
    EXPECT_FALSE(clipped->ClipExists()) << "a source has no form clip of its own";
    EXPECT_TRUE(clipped->ClipVisible());
    EXPECT_EQ(Stored("ClipIconSettings"), base->Settings());

    // Opened again, the present source stays in force until a row is clicked; B replaces A.
    e = OpenOnBase();
    EXPECT_EQ(e->OverlayIcons().ListIndex(), -1);
    EXPECT_EQ(base->ClipIOverlayKey(), "1234");
    ClickRow(*e, 0);
    Click("btnOk");
    EXPECT_EQ(clipped->ClipIBaseKey(), "");
    EXPECT_EQ(Layer("_Overlay")->ClipIBaseKey(), "_BaseIco");
}

TEST_F(ClipWithIcon, CancelShowsTheHiddenClipAndPutsTheBagBack) {
    const std::string bag = base->Settings();
    auto e = OpenOnBase();
    ClickRow(*e, 1);
    Arrow(e->UpDnDist(), false, 4);
    changed = 0;
    headless::PressKey(*form, vk::Escape);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(base->Settings(), bag);
    EXPECT_TRUE(Layer("1234")->ClipVisible());
    EXPECT_TRUE(Layer("1234")->ClipExists());
    EXPECT_EQ(Layer("1234")->ClipIBaseKey(), "");
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(e->IsSettingsChanged());
    EXPECT_EQ(Stored("ClipIconSettings"), "");
}

TEST_F(ClipWithIcon, DeleteAsksThenRemovesTheOpeningSourceAndThePickedOne) {
    base->ClipIOverlayKey("_Overlay");
    Layer("_Overlay")->ClipIBaseKey("_BaseIco");
    base->SettingsRefresh();
    auto e = OpenOnBase();
    ClickRow(*e, 1); // hides the form clip of 1234
    answer = 7;
    Click("btnDelete");
    EXPECT_TRUE(DialogOpen());
    EXPECT_EQ(base->ClipIOverlayKey(), "1234");
    answer = 6;
    Click("btnDelete");
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "DeleteClip||4|MsgDelClip");
    EXPECT_EQ(base->ClipIOverlayKey(), "");
    EXPECT_EQ(base->ClipIOverlayID(), 0);
    EXPECT_FALSE(base->ClipIPath());
    EXPECT_EQ(Layer("_Overlay")->ClipIBaseKey(), "") << "the opening source is unlinked";
    EXPECT_TRUE(Layer("1234")->ClipVisible()) << "the picked source shows its form clip again";
    EXPECT_EQ(pv::testing::Draw({base}, 64)->Width(), 64);
    EXPECT_EQ(At(*pv::testing::Draw({base}, 64), 10, 10).a, 255) << "drawn unclipped";
}

TEST_F(ClipWithIcon, AnOffsetBeyondTheListStaysUntilTheUserMovesIt) {
    base->ClipIOffset(55);
    auto e = OpenOnBase();
    EXPECT_EQ(e->UpDnDist().DataValue().ToString(), "40") << "the nearest end is shown";
    EXPECT_NE(base->Settings().find(R"("ClipIOffset":55)"), std::string::npos) << "the layer keeps its value";
    EXPECT_EQ(base->ClipIOffset(), 40) << "which is used at the end of the editor's range";
    EXPECT_FALSE(e->IsSettingsChanged());
    Arrow(e->UpDnDist(), true);
    EXPECT_EQ(base->ClipIOffset(), 39);
}

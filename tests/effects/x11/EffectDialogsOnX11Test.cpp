// The six effect editors in real tool dialogs under X, one after the other in one run: each is
// shown through the tool dialog on a small design, driven through the X server with xdotool (a click
// on one of its controls, then Enter or Escape), and the screen is saved beside the build while the
// change shows.
#include <gtest/gtest.h>

#include "tests/support/X11Tools.h"

#include <string>

#include "DialogDriver.h"
#include "effects/cwAngle.h"
#include "effects/cwBlur.h"
#include "effects/cwGlow.h"
#include "effects/cwLine.h"
#include "effects/cwReflect.h"
#include "effects/cwShadowLong.h"
#include "effects/cwWallShadow.h"
#include "model/cSVGItem.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace pvtest;
using namespace fxtest;

namespace {

// The upper arrow of an editor's spin box (it raises the value).
ScreenXY UpperArrow(cwEffectEditor& e, const std::string& key) {
    return SpinArrow(dynamic_cast<cwUpDown&>(*e.Widgets().Item(key)), true);
}

using EffectDialogsOnX11 = DialogsOnX11;

} // namespace

TEST_F(EffectDialogsOnX11, EachEditorIsShownDrivenAndClosed) {
    const auto original = Layer("shadow")->Settings();

    // Long shadow: a click on the dial's right-hand step turns the shadow to 90 degrees; Escape
    // puts 135 back.
    auto shadow = std::make_shared<cwShadowLong>(Context("shadow"));
    Dialog longShadow{"long_shadow",
                      shadow,
                      [&] { shadow->Init(); },
                      cwShadowLong::CaptionKey,
                      cwShadowLong::DialogWidth,
                      cwShadowLong::DialogHeight,
                      [&] { return ScreenPoint(shadow->Angle().Widget(), 71, 40); },
                      [&] { return Layer("shadow")->LSAngle() == 90; },
                      {"Escape"},
                      [&] { return Layer("shadow")->Settings() == original; },
                      [&] { return ScreenPoint(shadow->Angle().Widget(), 71, 40); }};
    auto shot = Run(longShadow);
    ASSERT_TRUE(shot) << "no screenshot";
    {
        // The handle stands on the clicked step, in the accent colour RGB(0, 140, 195).
        auto [x, y] = longShadow.probed;
        EXPECT_EQ(Pixel(*shot, int(x), int(y)), 0x008CC3u);
        // The background list shows the two shapes below the shadow.
        EXPECT_EQ(shadow->BackgroundList().ListCount(), 2);
    }

    // Wall shadow: the upper arrow of X raises the offset to 8; Enter stores the bag.
    auto wall = std::make_shared<cwWallShadow>(Context("wall"));
    Dialog wallShadow{"wall_shadow",
                      wall,
                      [&] { wall->Init(); },
                      cwWallShadow::CaptionKey,
                      cwWallShadow::DialogWidth,
                      cwWallShadow::DialogHeight,
                      [&] { return UpperArrow(*wall, "UpDnX"); },
                      [&] { return Layer("wall")->EffOffsetX() == 8; },
                      {"Return"},
                      [&] { return settings->Stored("WSSettings") == Layer("wall")->Settings(); }};
    EXPECT_TRUE(Run(wallShadow));

    // Mirroring: one step up of the height; Escape gives 40 back.
    auto reflect = std::make_shared<cwReflect>(Context("mirror"));
    Dialog mirroring{"mirroring",
                     reflect,
                     [&] { reflect->Init(); },
                     cwReflect::CaptionKey,
                     cwReflect::DialogWidth,
                     cwReflect::DialogHeight,
                     [&] { return UpperArrow(*reflect, "UpDnHeight"); },
                     [&] { return Layer("mirror")->EffHeightPerc() == 41; },
                     {"Escape"},
                     [&] { return Layer("mirror")->EffHeightPerc() == 40; }};
    EXPECT_TRUE(Run(mirroring));

    // Blur: an unblurred base icon opens at 2; one step up gives 3, which Enter keeps.
    auto blur = std::make_shared<cwBlur>(Context("_BaseIco"));
    Dialog blurring{
        "blur",
        blur,
        [&] { blur->Init(); },
        cwBlur::CaptionKey,
        cwBlur::DialogWidth,
        cwBlur::DialogHeight,
        [&] { return UpperArrow(*blur, "UpDnBlur"); },
        [&] { return Layer("_BaseIco")->EffBlur() == 3; },
        {"Return"},
        [&] { return settings->Stored("BlurSettings").find("\"EffBlur\":3") != std::string::npos; }};
    EXPECT_TRUE(Run(blurring));

    // Glow: one step up of the blur; Escape gives 3 back.
    auto glow = std::make_shared<cwGlow>(Context("glow"));
    Dialog glowing{"glow",
                   glow,
                   [&] { glow->Init(); },
                   cwGlow::CaptionKey,
                   cwGlow::DialogWidth,
                   cwGlow::DialogHeight,
                   [&] { return UpperArrow(*glow, "UpDnBlur"); },
                   [&] { return Layer("glow")->EffBlur() == 4; },
                   {"Escape"},
                   [&] { return Layer("glow")->EffBlur() == 3; },
                   [&] { return ScreenPoint(glow->ColorButton().Widget(), 12, 12); }};
    auto glowShot = Run(glowing);
    ASSERT_TRUE(glowShot);
    {
        // The colour button shows the glow's white.
        auto [x, y] = glowing.probed;
        EXPECT_EQ(Pixel(*glowShot, int(x), int(y)), 0xFFFFFFu);
    }

    // Outline: the dash switch turns dashes on and enables the two boxes; Enter stores the bag.
    auto line = std::make_shared<cwLine>(Context("line"));
    Dialog outline{"outline",
                   line,
                   [&] { line->Init(); },
                   cwLine::CaptionKey,
                   cwLine::DialogWidth,
                   cwLine::DialogHeight,
                   [&] { return ScreenPoint(line->DashButton().Widget(), 8, 15); },
                   [&] { return Layer("line")->EffIsDash() && line->UpDnDashValue1().Widget().Enabled(); },
                   {"Return"},
                   [&] { return settings->Stored("LineSettings") == Layer("line")->Settings(); }};
    EXPECT_TRUE(Run(outline));

    EXPECT_TRUE(errors.empty()) << errors.front();
}

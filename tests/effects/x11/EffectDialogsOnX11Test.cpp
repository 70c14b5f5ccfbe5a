// The six effect editors in real tool dialogs under X, one after the other in one run: each is
// shown through the tool dialog on a small design, driven through the X server with xdotool (a click
// on one of its controls, then Enter or Escape), and the screen is saved beside the build while the
// change shows.
#include <gtest/gtest.h>

#include "tests/support/X11Tools.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "effects/cwAngle.h"
#include "effects/cwBlur.h"
#include "effects/cwGlow.h"
#include "effects/cwLine.h"
#include "effects/cwReflect.h"
#include "effects/cwShadowLong.h"
#include "effects/cwWallShadow.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwUpDown.h"

using namespace pv;
using namespace pvtest;

namespace {

constexpr double kDialogX = 300, kDialogY = 200;
constexpr int kTickMs = 100, kGiveUpTicks = 200; // 20 s without progress: close and fail

// The English texts the program ships.
std::map<std::string, std::string> ShippedTexts() {
    std::map<std::string, std::string> texts;
    std::ifstream in(std::string(PV_SOURCE_DIR) + "/resources/texts/texts.tsv");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream row(line);
        for (std::string c; std::getline(row, c, '\t');)
            cols.push_back(c);
        if (cols.size() >= 4) texts[cols[0]] = cols[3];
    }
    return texts;
}

// Screen point of a spot inside a widget, in its units (zoom 1).
std::pair<double, double> ScreenPoint(WidgetCore& w, double x, double y) {
    double sx = 0, sy = 0;
    w.CalculateScreenOffsets(sx, sy);
    return {sx + x * w.ZoomFactor(), sy + y * w.ZoomFactor()};
}

// The upper arrow of a spin box (it raises the value).
std::pair<double, double> UpperArrow(cwEffectEditor& e, const std::string& key) {
    auto& ud = dynamic_cast<cwUpDown&>(*e.Widgets().Item(key));
    auto& bar = ud.VScrollBar().Widget();
    return ScreenPoint(bar, bar.Width() / 2, bar.Height() * 0.15);
}

struct Dialog {
    std::string name;
    std::shared_ptr<cwEffectEditor> editor;
    std::string captionKey;
    double width, height;
    std::function<std::pair<double, double>()> target;          // where xdotool clicks
    std::function<bool()> changed;                              // the click reached the layer
    std::string closeKey;                                       // "Escape" (Cancel) or "Return" (Ok)
    std::function<bool()> closed;                               // what Ok or Cancel left
    std::function<std::pair<double, double>()> probe = nullptr; // a screen point to look at in the shot
    std::pair<double, double> probed{0, 0};
};

class EffectDialogsOnX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (!Have("xdotool") || !Have("import")) GTEST_SKIP() << "xdotool or ImageMagick's import missing";
        WidgetEngine::UseHeadless(false);
        ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
        WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
        texts = ShippedTexts();
        auto& ws = WidgetServices::Instance();
        ws.LanguageText = [this](std::string_view key) {
            auto it = texts.find(std::string(key));
            return WidgetText{it == texts.end() ? std::string(key) : it->second, ""};
        };
        ws.ShowToolDialog = [](const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x,
                               double y, double w,
                               double h) { ToolDialog().ShowWidget(body, caption, x, y, w, h); };
        previous = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + " #" + std::to_string(n) + " " + std::string(d));
        });
        host = pv::testing::InstallRenderHost();
        fxtest::BuildDesign(*host);
        settings = std::make_unique<fxtest::SettingsDatabase>("x11");
        candidates = KeyedCollection::New();
        renderer = std::make_shared<SvgRenderer>();
    }
    void TearDown() override {
        auto& ws = WidgetServices::Instance();
        ws.LanguageText = nullptr;
        ws.ShowToolDialog = nullptr;
        ReleaseToolDialog();
        SetModelHost(nullptr);
        SetErrorReport(previous);
        settings.reset();
    }

    std::shared_ptr<cSVGItem> Layer(const std::string& key) { return host->layers.at(key); }
    EditorContext Context(const std::string& key) {
        fxtest::FillCandidates(*host, *candidates, key);
        return EditorContext{.CurrentLayer = Layer(key),
                             .Config = *settings->config,
                             .CandidateLayers = candidates,
                             .Renderer = renderer,
                             .LastShiftState = [] { return 0; },
                             .NewColorSelection = nullptr,
                             .DesignLayers = fxtest::DesignCollection(*host)};
    }

    // Shows the dialog through the tool dialog and drives it; the saved screen, or nullptr.
    std::shared_ptr<DrawingSurface> Run(Dialog& d) {
        d.editor->Init();
        const std::string shotPath = std::string(PV_BUILD_DIR) + "/effects_" + d.name + "_x11.png";
        std::shared_ptr<DrawingSurface> shot;
        std::vector<pid_t> tools;
        int phase = 0, ticks = 0;
        auto timer = PlatformTimer::Create(kTickMs, true);
        timer->Timer.Connect([&] {
            auto form = ToolDialog().Form;
            if (!form) return;
            if (++ticks > kGiveUpTicks) {
                ADD_FAILURE() << d.name << ": stuck in phase " << phase;
                form->Hide();
                return;
            }
            if (phase == 0 && form->Visible()) {
                auto [x, y] = d.target();
                tools.push_back(Spawn(
                    {"xdotool", "mousemove", std::to_string(int(x)), std::to_string(int(y)), "click", "1"}));
                phase = 1;
            } else if (phase == 1 && d.changed()) {
                phase = 2; // painted by the next tick
            } else if (phase == 2) {
                if (d.probe) d.probed = d.probe();
                if (RunTool({"import", "-window", "root", shotPath}) == 0)
                    shot = DrawingSurface::LoadPngFile(shotPath);
                tools.push_back(Spawn({"xdotool", "key", d.closeKey}));
                phase = 3;
            }
        });
        ToolDialog().ShowWidget(d.editor, WidgetLanguageText(d.captionKey).Text, kDialogX, kDialogY, d.width,
                                d.height);
        timer.reset();
        for (pid_t p : tools)
            Wait(p);
        EXPECT_EQ(phase, 3) << d.name;
        EXPECT_TRUE(d.closed()) << d.name << " after " << d.closeKey;
        return shot;
    }

    std::map<std::string, std::string> texts;
    std::shared_ptr<pv::testing::RenderHost> host;
    std::unique_ptr<fxtest::SettingsDatabase> settings;
    std::shared_ptr<KeyedCollection> candidates;
    std::shared_ptr<SvgRenderer> renderer;
    std::vector<std::string> errors;
    ErrorReport previous;
};

} // namespace

TEST_F(EffectDialogsOnX11, EachEditorIsShownDrivenAndClosed) {
    const auto original = Layer("shadow")->Settings();

    // Long shadow: a click on the dial's right-hand step turns the shadow to 90 degrees; Escape
    // puts 135 back.
    auto shadow = std::make_shared<cwShadowLong>(Context("shadow"));
    Dialog longShadow{"long_shadow",
                      shadow,
                      cwShadowLong::CaptionKey,
                      cwShadowLong::DialogWidth,
                      cwShadowLong::DialogHeight,
                      [&] { return ScreenPoint(shadow->Angle().Widget(), 71, 40); },
                      [&] { return Layer("shadow")->LSAngle() == 90; },
                      "Escape",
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
                      cwWallShadow::CaptionKey,
                      cwWallShadow::DialogWidth,
                      cwWallShadow::DialogHeight,
                      [&] { return UpperArrow(*wall, "UpDnX"); },
                      [&] { return Layer("wall")->EffOffsetX() == 8; },
                      "Return",
                      [&] { return settings->Stored("WSSettings") == Layer("wall")->Settings(); }};
    EXPECT_TRUE(Run(wallShadow));

    // Mirroring: one step up of the height; Escape gives 40 back.
    auto reflect = std::make_shared<cwReflect>(Context("mirror"));
    Dialog mirroring{"mirroring",
                     reflect,
                     cwReflect::CaptionKey,
                     cwReflect::DialogWidth,
                     cwReflect::DialogHeight,
                     [&] { return UpperArrow(*reflect, "UpDnHeight"); },
                     [&] { return Layer("mirror")->EffHeightPerc() == 41; },
                     "Escape",
                     [&] { return Layer("mirror")->EffHeightPerc() == 40; }};
    EXPECT_TRUE(Run(mirroring));

    // Blur: an unblurred base icon opens at 2; one step up gives 3, which Enter keeps.
    auto blur = std::make_shared<cwBlur>(Context("_BaseIco"));
    Dialog blurring{
        "blur",
        blur,
        cwBlur::CaptionKey,
        cwBlur::DialogWidth,
        cwBlur::DialogHeight,
        [&] { return UpperArrow(*blur, "UpDnBlur"); },
        [&] { return Layer("_BaseIco")->EffBlur() == 3; },
        "Return",
        [&] { return settings->Stored("BlurSettings").find("\"EffBlur\":3") != std::string::npos; }};
    EXPECT_TRUE(Run(blurring));

    // Glow: one step up of the blur; Escape gives 3 back.
    auto glow = std::make_shared<cwGlow>(Context("glow"));
    Dialog glowing{"glow",
                   glow,
                   cwGlow::CaptionKey,
                   cwGlow::DialogWidth,
                   cwGlow::DialogHeight,
                   [&] { return UpperArrow(*glow, "UpDnBlur"); },
                   [&] { return Layer("glow")->EffBlur() == 4; },
                   "Escape",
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
                   cwLine::CaptionKey,
                   cwLine::DialogWidth,
                   cwLine::DialogHeight,
                   [&] { return ScreenPoint(line->DashButton().Widget(), 8, 15); },
                   [&] { return Layer("line")->EffIsDash() && line->UpDnDashValue1().Widget().Enabled(); },
                   "Return",
                   [&] { return settings->Stored("LineSettings") == Layer("line")->Settings(); }};
    EXPECT_TRUE(Run(outline));

    EXPECT_TRUE(errors.empty()) << errors.front();
}

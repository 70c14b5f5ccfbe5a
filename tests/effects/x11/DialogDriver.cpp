/*
 * Runs editor dialogs in a real X11 window and operates them from outside, with xdotool for mouse
 * and keys and import for screenshots. SetUp connects the theme, texts, design and settings the
 * editors need, and TearDown disconnects them. Run shows one dialog and blocks until it closes;
 * meanwhile a timer takes it through its phases: send the input, wait for the change, take the
 * picture, send the closing keys. The positions to click come from ScreenPoint and SpinArrow.
 */
#include "DialogDriver.h"

#include "tests/support/NeedsScreen.h"
#include "tests/support/X11Tools.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwUpDown.h"

namespace fxtest {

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
        // The first column is the key and the fourth the text; rows with fewer columns are
        // skipped, and a repeated key keeps its last text.
        if (cols.size() >= 4) texts[cols[0]] = cols[3];
    }
    return texts;
}

} // namespace

ScreenXY ScreenPoint(WidgetCore& w, double x, double y) {
    double sx = 0, sy = 0;
    w.CalculateScreenOffsets(sx, sy);
    // Widget units are scaled by the zoom before the screen offset is added: at zoom 1.25, x = 10
    // lies 12.5 pixels from the widget's left edge.
    return {sx + x * w.ZoomFactor(), sy + y * w.ZoomFactor()};
}

ScreenXY SpinArrow(cwUpDown& spin, bool upper) {
    auto& bar = spin.VScrollBar().Widget();
    // Aims at 15 or 85 percent of the bar's height, which falls inside the arrow at either end: 6
    // or 34 on a bar 40 high.
    return ScreenPoint(bar, bar.Width() / 2, bar.Height() * (upper ? 0.15 : 0.85));
}

void DialogsOnX11::SetUp() {
    PV_NEEDS_SCREEN(ScreenMissing({"xdotool", "import"}));
    WidgetEngine::UseHeadless(false);
    ASSERT_FALSE(WidgetEngine::IsHeadless()) << "SDL2 could not open the display";
    WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
    texts = ShippedTexts();
    auto& ws = WidgetServices::Instance();
    ws.LanguageText = [this](std::string_view key) {
        // A key without a text shows itself, so a missing entry is visible in the dialog.
        auto it = texts.find(std::string(key));
        return WidgetText{it == texts.end() ? std::string(key) : it->second, ""};
    };
    ws.ShowToolDialog = [](const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x,
                           double y, double w,
                           double h) { ToolDialog().ShowWidget(body, caption, x, y, w, h); };
    host =
        pv::testing::InstallRenderHost(); // before the report below, which must see what the editors report
    previous = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
        errors.push_back(std::string(s) + " #" + std::to_string(n) + " " + std::string(d));
    });
    BuildDesign(*host);
    // Named after the running test, so that settings stored by one test are not the defaults of
    // another.
    settings =
        std::make_unique<SettingsDatabase>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    candidates = KeyedCollection::New();
    renderer = std::make_shared<SvgRenderer>();
}

void DialogsOnX11::TearDown() {
    auto& ws = WidgetServices::Instance();
    // This callback and the error report capture the fixture, so both are taken back before it is
    // destroyed. The settings go last, after the dialog whose editor was given their config.
    ws.LanguageText = nullptr;
    ws.ShowToolDialog = nullptr;
    ReleaseToolDialog();
    SetModelHost(nullptr);
    SetErrorReport(previous);
    settings.reset();
}

EditorContext DialogsOnX11::Context(const std::string& key) {
    FillCandidates(*host, *candidates, key);
    return EditorContext{.CurrentLayer = key.empty() ? nullptr : Layer(key),
                         .Config = *settings->config,
                         .Design = host->design,
                         .CandidateLayers = candidates,
                         .Renderer = renderer,
                         .LastShiftState = [] { return 0; },
                         .NewColorSelection = nullptr};
}

std::shared_ptr<DrawingSurface> DialogsOnX11::Run(Dialog& d) {
    if (d.init) d.init();
    const std::string shotPath = std::string(PV_BUILD_DIR) + "/effects_" + d.name + "_x11.png";
    std::shared_ptr<DrawingSurface> shot;
    std::vector<pid_t> tools;
    int phase = 0, ticks = 0;
    auto timer = PlatformTimer::Create(kTickMs, true);
    timer->Timer.Connect([&] {
        auto form = ToolDialog().Form;
        // The timer starts before the dialog is shown, so early ticks may find no form yet.
        if (!form) return;
        // The count runs on through all phases, so the limit covers the dialog as a whole.
        if (++ticks > kGiveUpTicks) {
            ADD_FAILURE() << d.name << ": stuck in phase " << phase;
            RunTool({"import", "-window", "root", shotPath + ".stuck.png"}); // what the screen showed then
            // Hiding the form lets ShowWidget return, so the test ends with a failure instead of
            // hanging.
            form->Hide();
            return;
        }
        if (phase == 0 && form->Visible()) {
            std::vector<std::string> args = {"xdotool"};
            // Asked for only now, because screen positions are known once the window is visible.
            if (d.input) {
                for (auto& a : d.input())
                    args.push_back(a);
            } else {
                auto [x, y] = d.target();
                args.insert(args.end(),
                            {"mousemove", std::to_string(int(x)), std::to_string(int(y)), "click", "1"});
            }
            // Started without waiting: the dialog can only take the input once this handler has
            // returned to the event loop.
            tools.push_back(Spawn(args));
            phase = 1;
        } else if (phase == 1 && d.changed()) {
            phase = 2; // painted by the next tick
        } else if (phase == 2) {
            // Read while the dialog is still open, before the closing keys go out.
            if (d.probe) d.probed = d.probe();
            // Here the handler does wait, so the picture is complete before the dialog closes. If
            // import fails, shot stays null.
            if (RunTool({"import", "-window", "root", shotPath}) == 0)
                shot = DrawingSurface::LoadPngFile(shotPath);
            std::vector<std::string> args = {"xdotool"};
            if (d.closing) {
                for (auto& a : d.closing())
                    args.push_back(a);
            } else {
                args.insert(args.end(), {"key", "--delay", "200"});
                args.insert(args.end(), d.closeKeys.begin(), d.closeKeys.end());
            }
            tools.push_back(Spawn(args));
            phase = 3;
        }
    });
    ToolDialog().ShowWidget(d.body, WidgetLanguageText(d.captionKey).Text, kDialogX, kDialogY, d.width,
                            d.height);
    // The handler refers to local variables of Run, so the timer ends before they do.
    timer.reset();
    for (pid_t p : tools)
        Wait(p);
    EXPECT_EQ(phase, 3) << d.name;
    EXPECT_TRUE(d.closed()) << d.name << " after its closing keys";
    return shot;
}

} // namespace fxtest

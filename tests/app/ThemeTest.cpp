// The program's theme: colour table, the parts' drawings against reference images, and probes of the
// rules behind them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "AppTestEnv.h"
#include "app/cThemePellavine.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"

using namespace pv;
using apptest::AppEnv;
namespace fs = std::filesystem;

namespace {

const std::string kRefDir = std::string(PV_FIXTURES) + "/app/theme/";

struct Probe : WidgetOwner {
    std::string TypeName() const override { return "Probe"; }
};

struct Part {
    std::string name;
    int what, state;
    double x, y, dx, dy, radius = 0;
    int direction = 0;
    double scale = 2;
    std::function<void(WidgetCore&)> setup = {};
    bool focus = false;
};

void Colours(WidgetCore& w) {
    w.BackColor(0x404040);
    w.ForeColor(0xE0E0E0);
    w.BorderColor(0x808080);
    w.FocusColor(0xC38C00);
    w.SelectionColor(0x00A000);
    w.InactiveColor(0x606060);
    w.MouseOverColor(0x505050);
}

std::shared_ptr<DrawingSurface> Draw(const Part& p) {
    static std::shared_ptr<FormWindow> form;
    if (!form) form = FormFactory::CreateForm(0, "theme", true, 200, 200, false);
    auto probe = std::make_shared<Probe>();
    form->Widgets().RemoveAll();
    form->Widgets().Add(probe, "probe", 0, 0, 50, 50);
    Colours(probe->Widget());
    if (p.setup) p.setup(probe->Widget());
    if (p.focus) {
        form->Show();
        probe->Widget().SetFocus();
    }
    const int w = int((p.x * 2 + p.dx + 4) * p.scale), h = int((p.y * 2 + p.dy + 4) * p.scale);
    auto surface = CairoEngine::Instance().NewSurface(w, h, 0);
    auto cc = surface->NewContext();
    cc->Scale(p.scale, p.scale);
    cThemePellavine theme;
    theme.DrawTo(*cc, probe->Widget(), p.what, p.state, p.x, p.y, p.dx, p.dy, p.radius, p.direction);
    if (p.focus) form->Hide();
    return surface;
}

std::vector<uint32_t> Pixels(DrawingSurface& s) {
    std::vector<uint32_t> out;
    PixelView2D<uint32_t> v;
    if (!s.BindPixels2D(v)) return out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) out.push_back(v(x, y));
    s.ReleasePixels2D(v);
    return out;
}

uint32_t At(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    s.BindPixels2D(v);
    uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return p;
}

// Premultiplied ARGB with red in the high byte of the colour part.
uint32_t Opaque(int32_t bgr) {
    uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

const std::vector<Part>& Parts() {
    static const std::vector<Part> parts = [] {
        std::vector<Part> v;
        auto noBack = [](WidgetCore& w) { w.BackColor(-1); };
        auto disabled = [](WidgetCore& w) { w.Enabled(false); };
        v.push_back({"face", 0, 0, 2, 2, 40, 20});
        v.push_back({"face_pressed", 0, 1, 2, 2, 40, 20});
        v.push_back({"face_hover", 0, 2, 2, 2, 40, 20});
        v.push_back({"face_noback", 0, 0, 2, 2, 40, 20, 0, 0, 2, noBack});
        v.push_back({"progress", 5, 16, 0, 0, 60, 12, 2.5});
        v.push_back({"progress_short", 5, 16, 0, 0, 12, 12, 0});
        v.push_back({"rowsel", 7, 0, 1, 1, 60, 17, 3});
        v.push_back({"rowsel_focused", 7, 0, 1, 1, 60, 17, 3, 0, 2, {}, true});
        v.push_back({"frame", 8, 0, 1, 1, 40, 20});
        v.push_back({"frame_state1", 8, 1, 1, 1, 40, 20});
        v.push_back({"frame_focused", 8, 1, 1, 1, 40, 20, 0, 0, 2, {}, true});
        for (int s : {0, 4, 8, 12}) v.push_back({"check_" + std::to_string(s), 11, s, 1, 1, 13, 13});
        for (int s : {0, 4}) v.push_back({"option_" + std::to_string(s), 12, s, 1, 1, 13, 13, 6.5});
        for (int d = 0; d <= 8; ++d) v.push_back({"arrow_" + std::to_string(d), 14, 0, 2, 2, 10, 10, 0, d});
        v.push_back({"arrow_hover", 14, 2, 2, 2, 10, 10, 0, 0});
        v.push_back({"arrow_disabled", 14, 2, 2, 2, 10, 10, 0, 0, 2, disabled});
        v.push_back({"focusrect", 18, 0, 1.3, 1.3, 30.2, 15.7, 2, 0, 1.25});
        v.push_back({"gripper_upright", 19, 0, 3.3, 2.2, 1, 20, 0, 0, 1.25});
        v.push_back({"gripper_flat", 19, 0, 3.3, 2.2, 20, 1, 0, 0, 1.25});
        v.push_back({"shaded", 20, 0, 1, 1, 40, 20});
        v.push_back({"shaded_noback", 20, 0, 1, 1, 40, 20, 0, 0, 2, noBack});
        return v;
    }();
    return parts;
}

} // namespace

TEST(ThemePellavine, ColourTableAndScroller) {
    cThemePellavine t;
    const int32_t expected[7] = {3289650, 14540253, 5592405, 4473924, 12815360, 7829367, 5855577};
    std::vector<int32_t> arr(3, 0);
    t.FillThemeColorArray(arr);
    ASSERT_EQ(arr.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.GetThemeColor(i), expected[i]);
        EXPECT_EQ(arr[size_t(i)], expected[i]);
    }
    EXPECT_THROW(t.GetThemeColor(7), VbError);
    EXPECT_THROW(t.GetThemeColor(-1), VbError);
    EXPECT_GT(t.GetScrollerSize(), 0);
}

TEST(ThemePellavine, PartsMatchTheirReferenceImages) {
    AppEnv env("theme");
    env.Open();
    const bool update = std::getenv("PV_UPDATE_REFERENCES") != nullptr;
    for (const Part& p : Parts()) {
        SCOPED_TRACE(p.name);
        auto surface = Draw(p);
        const std::string ref = kRefDir + p.name + ".png";
        if (update) {
            fs::create_directories(kRefDir);
            surface->WritePngFile(ref);
            continue;
        }
        ASSERT_TRUE(FileSystem::FileExists(ref)) << "missing reference " << ref;
        auto expected = DrawingSurface::LoadPngFile(ref);
        ASSERT_EQ(expected->Width(), surface->Width());
        ASSERT_EQ(expected->Height(), surface->Height());
        auto a = Pixels(*surface), b = Pixels(*expected);
        int off = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
                if (d > 4 || d < -4) {
                    ++off;
                    break;
                }
            }
        }
        EXPECT_LE(off, int(a.size() / 100)) << off << " pixels differ";
    }
}

TEST(ThemePellavine, RulesBehindTheParts) {
    AppEnv env("themerules");
    env.Open();
    // Face without back colour: table colour 0; a disabled widget under the mouse keeps its face.
    auto face = Draw({"", 0, 0, 2, 2, 40, 20, 0, 0, 2, [](WidgetCore& w) { w.BackColor(-1); }});
    EXPECT_EQ(At(*face, 40, 24), Opaque(3289650));
    auto hover = Draw({"", 0, 2, 2, 2, 40, 20});
    EXPECT_EQ(At(*hover, 40, 24), Opaque(0x505050));
    auto disabledHover = Draw({"", 0, 2, 2, 2, 40, 20, 0, 0, 2, [](WidgetCore& w) { w.Enabled(false); }});
    EXPECT_EQ(At(*disabledHover, 40, 24), Opaque(0x404040));
    // Check mark for 4 and 8 only; option dot for exactly 4.
    auto check0 = Pixels(*Draw({"", 11, 0, 1, 1, 13, 13}));
    EXPECT_NE(Pixels(*Draw({"", 11, 4, 1, 1, 13, 13})), check0);
    EXPECT_NE(Pixels(*Draw({"", 11, 8, 1, 1, 13, 13})), check0);
    EXPECT_EQ(Pixels(*Draw({"", 11, 12, 1, 1, 13, 13})), check0);
    auto option0 = Pixels(*Draw({"", 12, 0, 1, 1, 13, 13, 6.5}));
    EXPECT_NE(Pixels(*Draw({"", 12, 4, 1, 1, 13, 13, 6.5})), option0);
    EXPECT_EQ(Pixels(*Draw({"", 12, 8, 1, 1, 13, 13, 6.5})), option0);
    // Unknown parts leave the context untouched.
    for (int what : {1, 2, 3, 4, 6, 9, 10, 13, 15, 16, 17, 21, 99}) {
        auto px = Pixels(*Draw({"", what, 0, 1, 1, 20, 20}));
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0; })) << what;
    }
    // Arrow direction 0 points down: the tip row below the centre is drawn, the row above the base not.
    auto down = Draw({"", 14, 0, 0, 0, 10, 10, 0, 0});
    EXPECT_NE(At(*down, 10, 14) >> 24, 0u);
    EXPECT_EQ(At(*down, 10, 2) >> 24, 0u);
    // The drawing state is restored and the path left empty.
    auto surface = CairoEngine::Instance().NewSurface(20, 20, 0);
    auto cc = surface->NewContext();
    Probe probe;
    cc->SetLineWidth(3);
    cThemePellavine().DrawTo(*cc, probe.Widget(), 19, 0, 1, 1, 10, 1);
    EXPECT_DOUBLE_EQ(cc->LineWidth(), 3);
    EXPECT_FALSE(cc->HasCurrentPoint());
}

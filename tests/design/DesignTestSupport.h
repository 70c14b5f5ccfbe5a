#pragma once
// What the design view's tests share: the program's context on the headless backend (AppEnv), small
// layers made from 256-unit SVG rectangles, a shown form to host single widgets, and pixel probes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/StraightPixel.h"
#include "AppTestEnv.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"

namespace designtest {

// A 256 x 256 document with one filled rectangle (fill as "#rrggbb"; an opacity below 1 makes it
// translucent).
inline std::string RectSvg(double x, double y, double w, double h, const std::string& fill,
                           double opacity = 1.0) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
           "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(w) +
           "' height='" + std::to_string(h) + "' fill='" + fill + "' fill-opacity='" + std::to_string(opacity) +
           "'/></svg>";
}

inline std::shared_ptr<pv::cSVGItem> Layer(const std::string& svg, const std::string& name = "layer",
                                           bool visible = true, const std::string& settings = "{}") {
    auto layer = std::make_shared<pv::cSVGItem>();
    std::shared_ptr<pv::cColorItem> none;
    layer->Init(pv::Variant(int32_t(1)), pv::Bytes(svg.begin(), svg.end()), name, none, visible, -1, 2, settings);
    return layer;
}

using pvtest::At;
using pvtest::Rgba;
inline ::testing::AssertionResult Near(const Rgba& c, int r, int g, int b, int tolerance = 3) {
    if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ") is not ("
                                         << r << "," << g << "," << b << ")";
}

// The layer drawn at 256 x 256: its pixels of some opacity (alpha 64 and more), and those of them that are red.
struct RedPixels {
    int shown = 0, red = 0;
};
inline RedPixels RedPixelsOf(pv::cSVGItem& layer) {
    auto drawn = pv::DrawingSurface::NewImage(256, 256);
    layer.RenderTo(*drawn->NewContext(), 256, 256);
    RedPixels n;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgba p = At(*drawn, x, y);
            if (p.a < 64) continue;
            ++n.shown;
            n.red += p.r > 2 * p.g && p.r > 2 * p.b;
        }
    return n;
}

// The program's context with its databases, settings and texts; errors reported meanwhile are
// collected and fail the test.
class EnvFixture : public ::testing::Test {
protected:
    apptest::AppEnv env{"design"};
    std::vector<std::string> errors;

    void SetUp() override {
        env.Open();
        previous_ = pv::SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "#" + std::to_string(n) + " " + std::string(d));
        });
    }
    void TearDown() override {
        pv::SetErrorReport(previous_);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    pv::cDesign& Design() { return env.app->Design(); }

private:
    pv::ErrorReport previous_;
};

// Besides, a shown form of 1000 x 800 on a black ground whose root hosts the widget under test.
class WidgetFixture : public EnvFixture {
protected:
    std::shared_ptr<pv::FormWindow> form;

    void SetUp() override {
        EnvFixture::SetUp();
        form = pv::FormFactory::CreateForm(0, "Test", true, 1000, 800, false);
        form->Root()->Widget().BackColor(0);
        form->Show();
    }
    void TearDown() override {
        if (form && form->Loaded()) form->Unload();
        form.reset();
        EnvFixture::TearDown();
    }
    template <class T>
    std::shared_ptr<T> Host(std::shared_ptr<T> widget, const char* key, double l, double t, double w, double h) {
        return form->Widgets().Add(std::move(widget), key, l, t, w, h, true);
    }
    // The window after painting what is pending.
    std::shared_ptr<pv::DrawingSurface> Capture() { return pv::headless::Capture(*form); }
};

} // namespace designtest

/*
 * Gives each test a fresh headless form and collects reported errors as text in errors. SetUp
 * turns headless mode on and clears the theme before it creates the form, so a derived SetUp must
 * call it before using Root(). Tests add widgets there and read the painted result back through
 * Argb.
 */
#pragma once
// A shown headless form for the pickers, slider, toolbar and dialogs, with trapped-error capture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwVListNew.h"
#include "tests/support/PlainWidget.h"

namespace pvtest {


class W2Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        pv::headless::Enable();
        pv::WidgetEngine::Instance().Theme(nullptr);
        previousReport_ = pv::SetErrorReport([this](std::string_view src, int32_t n, std::string_view d) {
            errors.push_back(std::string(src) + "#" + std::to_string(n) + " " + std::string(d));
        });
        form = pv::FormFactory::CreateForm(0, "Test", true, 640, 480, false);
        form->Show();
    }
    void TearDown() override {
        // Unloading comes first so that errors raised by it still reach this fixture. The handler
        // captures this, so the previous one must be back before the object goes.
        if (form) form->Unload();
        pv::SetErrorReport(previousReport_);
    }
    pv::ChildWidgets& Root() { return form->Widgets(); }
    // Colour (red low) and alpha of a pixel of the window's back buffer.
    uint32_t Argb(int x, int y) {
        auto s = pv::headless::Capture(*form);
        pv::PixelView2D<uint32_t> v;
        // A failed capture gives 0, the same as a fully transparent black pixel.
        if (!s || !s->BindPixels2D(v)) return 0;
        uint32_t p = v(x, y);
        s->ReleasePixels2D(v);
        return p;
    }
    void Shot(const std::string& name) {
        if (const char* dir = std::getenv("PV_SCREENSHOT_DIR")) pv::headless::SaveScreenshot(*form, std::string(dir) + "/" + name);
    }
    std::shared_ptr<pv::FormWindow> form;
    std::vector<std::string> errors;
    pv::ErrorReport previousReport_;
};

} // namespace pvtest

#pragma once
// A shown headless form for the ready-made widget tests, and pixel reading from its back buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"

namespace pvtest {

class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pv::headless::Enable();
        pv::WidgetEngine::Instance().Theme(nullptr);
        form = pv::FormFactory::CreateForm(0, "Test", true, 640, 480, false);
        form->Root()->Widget().BackColor(0x102030);
        form->Show();
    }
    void TearDown() override {
        if (form) form->Unload();
        pv::WidgetEngine::Instance().Theme(nullptr);
    }
    // Colour (red low byte) of a pixel of the form's painted back buffer.
    int32_t Pixel(int x, int y) {
        auto s = pv::headless::Capture(*form);
        pv::PixelView2D<uint32_t> v;
        if (!s || !s->BindPixels2D(v)) return -1;
        uint32_t p = v(x, y);
        s->ReleasePixels2D(v);
        return int32_t(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
    }
    std::shared_ptr<pv::FormWindow> form;
};

} // namespace pvtest

/*
 * Gives each test a fresh 640 x 480 form filled by one Host container, to which the test adds its
 * widget. Events raised by that widget reach the host, which logs their names and passes them to
 * an optional callback. A derived fixture must call SetUp before it uses form or host.
 */
#pragma once
// A shown headless form hosting the widget under test, with an event log and a bubbling-event probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"

namespace pvtest {

// A plain container that records the bubbling events of its children.
struct Host : pv::WidgetOwner {
    std::string TypeName() const override { return "Host"; }
    std::vector<std::string> bubbled;
    std::function<void(const std::string&, pv::EventParams&)> onBubble;
    // The name is logged before the callback runs, so a callback that asks for Count already finds
    // its own event included.
    void W_BubblingEvent(const std::shared_ptr<pv::DispatchObject>&, const std::string& name,
                         pv::EventParams& P) override {
        bubbled.push_back(name);
        if (onBubble) onBubble(name, P);
    }
    int Count(const std::string& name) const { return int(std::count(bubbled.begin(), bubbled.end(), name)); }
};

class FormFixture : public ::testing::Test {
public:
    void SetUp() override {
        pv::headless::Enable();
        pv::WidgetEngine::Instance().Theme(nullptr);
        form = pv::FormFactory::CreateForm(0, "Test", true, 640, 480, false);
        form->Show();
        host = form->Widgets().Add(std::make_shared<Host>(), "host", 0, 0, 640, 480);
    }
    void TearDown() override {
        if (form) form->Unload();
    }
    // Captures the whole form anew on each call. Red and blue are swapped, so a stored 0xFF0000
    // comes back as 0x0000FF, the order the widgets' colours use; -1 means that no pixels could be
    // read.
    int32_t Pixel(int x, int y) {
        auto s = pv::headless::Capture(*form);
        pv::PixelView2D<uint32_t> v;
        if (!s || !s->BindPixels2D(v)) return -1;
        uint32_t p = v(x, y);
        s->ReleasePixels2D(v);
        return int32_t(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
    }
    std::shared_ptr<pv::FormWindow> form;
    std::shared_ptr<Host> host;
    std::vector<std::string> log;
};

} // namespace pvtest

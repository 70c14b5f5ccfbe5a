#pragma once
// Shows editor bodies in the real tool dialog under X and drives them with xdotool, one after the
// other in one run: a click (or another input) on one control, a look at the screen once the change
// shows, then the keys that close the dialog.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorTestSupport.h"
#include "platform/core/Trap.h"

namespace pv {
class DrawingSurface;
class KeyedCollection;
class SvgRenderer;
class WidgetCore;
class WidgetOwner;
class cwUpDown;
} // namespace pv

namespace fxtest {

using ScreenXY = std::pair<double, double>;

// Screen point of a spot inside a widget, in its units.
ScreenXY ScreenPoint(pv::WidgetCore& w, double x, double y);
// An arrow of a spin box: the upper one raises the value.
ScreenXY SpinArrow(pv::cwUpDown& spin, bool upper);

struct Dialog {
    std::string name;
    std::shared_ptr<pv::WidgetOwner> body;
    std::function<void()> init; // the opening, as the design view does it
    std::string captionKey;
    double width, height;
    std::function<ScreenXY()> target;          // where xdotool clicks
    std::function<bool()> changed;             // the input reached the layer
    std::vector<std::string> closeKeys;        // "Escape" (Cancel) or "Return" (Ok), in order
    std::function<bool()> closed;              // what Ok or Cancel left
    std::function<ScreenXY()> probe = nullptr; // a screen point to look at in the shot
    ScreenXY probed{0, 0};
    // Replaces the click: the xdotool arguments of another input (a drag, a wheel turn).
    std::function<std::vector<std::string>()> input = nullptr;
    // Replaces the closing keys: the xdotool arguments that close the dialog.
    std::function<std::vector<std::string>()> closing = nullptr;
};

class DialogsOnX11 : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<pv::cSVGItem> Layer(const std::string& key) { return host->design.Layer(key); }
    pv::EditorContext Context(const std::string& key);
    // Shows the dialog through the tool dialog and drives it; the saved screen, or nullptr.
    std::shared_ptr<pv::DrawingSurface> Run(Dialog& d);

    std::map<std::string, std::string> texts;
    std::shared_ptr<pv::testing::RenderHost> host;
    std::unique_ptr<SettingsDatabase> settings;
    std::shared_ptr<pv::KeyedCollection> candidates;
    std::shared_ptr<pv::SvgRenderer> renderer;
    std::vector<std::string> errors;
    pv::ErrorReport previous;
};

} // namespace fxtest

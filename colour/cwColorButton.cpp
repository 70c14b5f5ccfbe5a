/*
 * Turns a press on one inner button into a colour pick from the screen. The button's mouse events
 * bubble up to the control: a press starts the pick, moves sample the pixel under the cursor and
 * raise ColorChanged when it differs, and the release raises MouseUp with the last colour. Look
 * and tooltip calls pass straight to the inner button, so the control itself keeps only color_ and
 * picking_.
 */
#include "colour/cwColorButton.h"

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr int kTipDelay = 1000, kTipDuration = 2000;
}

cwColorButton::cwColorButton(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    btnColor_ = Widgets().Add(New_w<cwButton>("cwButton"), "btnColor", 0, 0, InnerSize, InnerSize);
    WidgetCore& b = btnColor_->Widget();
    b.BackColor(-1);
    b.MousePointer(CrossCursor);
    btnColor_->Caption("");
    b.ToolTip(WidgetLanguageText("Pipette").ToolTip);
    b.ToolTipDelay(kTipDelay);
    b.ToolTipDuration(kTipDuration);
    DrawUpStateThroughHost(host_, *btnColor_, conns_);
    conns_.emplace_back(btnColor_->Click.Connect([this] { btnColor_Click(); }));
}

// Dropping the connections first keeps the click handler, which captures this, from running while
// the members go away.
cwColorButton::~cwColorButton() { conns_.clear(); }

void cwColorButton::Refresh() { btnColor_->Widget().Refresh(); }
int cwColorButton::MousePointer() const { return btnColor_->Widget().MousePointer(); }
void cwColorButton::MousePointer(int id) { btnColor_->Widget().MousePointer(id); }

// Raises no ColorChanged. SampleCursor compares with color_, so a value set here also keeps a
// later sample of the same colour from being reported.
void cwColorButton::Color(int32_t value) {
    color_ = value;
    btnColor_->Widget().BackColor(value);
}

int cwColorButton::ImageSize() const { return btnColor_->ImageSize(); }
void cwColorButton::ImageSize(int v) { btnColor_->ImageSize(v); }
const std::string& cwColorButton::ImageKey() const { return btnColor_->ImageKey(); }
void cwColorButton::ImageKey(const std::string& v) { btnColor_->ImageKey(v); }
const std::string& cwColorButton::Caption() const { return btnColor_->Caption(); }
void cwColorButton::Caption(const std::string& v) { btnColor_->Caption(v); }
int cwColorButton::ImageKeyRenderBehaviour() const { return btnColor_->ImageKeyRenderBehaviour(); }
void cwColorButton::ImageKeyRenderBehaviour(int v) { btnColor_->ImageKeyRenderBehaviour(v); }
const std::string& cwColorButton::ToolTip() const { return btnColor_->Widget().ToolTip(); }
void cwColorButton::ToolTip(const std::string& v) { btnColor_->Widget().ToolTip(v); }
int cwColorButton::ToolTipDelay() const { return btnColor_->Widget().ToolTipDelay(); }
void cwColorButton::ToolTipDelay(int ms) { btnColor_->Widget().ToolTipDelay(ms); }
int cwColorButton::ToolTipDuration() const { return btnColor_->Widget().ToolTipDuration(); }
void cwColorButton::ToolTipDuration(int ms) { btnColor_->Widget().ToolTipDuration(ms); }

// A click puts back the -1 back colour from the constructor, so a colour shown through
// Color(value) lasts only until then; color_ stays as it is.
void cwColorButton::btnColor_Click() {
    Trap("cwColorButton:btnColor_Click", [&] {
        btnColor_->Widget().BackColor(-1);
        btnColor_->Widget().Refresh();
    });
}

// The press captures the pointer, so the moves keep arriving here while the button is held, also
// outside the program's windows.
void cwColorButton::W_BubblingEvent(const std::shared_ptr<DispatchObject>&, const std::string& EventName, EventParams&) {
    Trap("cwColorButton:W_BubblingEvent", [&] {
        if (EventName == "W_MouseDown") {
            // The press samples nothing, so a release without a move in between reports whatever
            // color_ held before.
            picking_ = true;
        } else if (EventName == "W_MouseMove") {
            if (picking_) SampleCursor();
        } else if (EventName == "W_MouseUp") {
            // Raised while picking_ is still true: a handler that asks IsPicking() sees the pick
            // as still running.
            MouseUp.Raise(color_);
            picking_ = false;
        }
    });
}

void cwColorButton::SampleCursor() {
    double x = 0, y = 0;
    WidgetEngine& engine = WidgetEngine::Instance();
    engine.GetCursorPos(x, y);
    const int32_t value = engine.ScreenPixel(int(x), int(y));
    if (value == color_) return;
    // Stored before the event, so a handler that reads Color() gets the new value. The inner
    // button's back colour does not follow the samples.
    color_ = value;
    ColorChanged.Raise(value);
}

void cwColorButton::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
}

void cwColorButton::W_MouseEnter(WidgetCore*) { W->Refresh(); }
void cwColorButton::W_MouseLeave(WidgetCore*) { W->Refresh(); }

} // namespace pv

#pragma once
// Test control of the headless backend: a fake clock, synthetic input by widget path or position,
// scripted actions for modal loops and message boxes, and screenshots.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Variant.h"

namespace pv {

class DrawingSurface;
class FormWindow;
class WidgetCore;

namespace headless {

// Selects the headless backend with a virtual screen (primary monitor, work area without a
// 40-pixel panel at the bottom). Resets the clock and the scripts.
void Enable(int screenWidth = 1920, int screenHeight = 1080);
// Replaces the virtual screens: {x, y, w, h, workX, workY, workW, workH, primary}.
struct Screen {
    int x, y, w, h, workX, workY, workW, workH;
    bool primary;
};
void SetScreens(const std::vector<Screen>& screens);

// Fake clock in milliseconds.
int64_t Now();
// Advances the clock step by step, running due timers and repaints as the loop would.
void AdvanceClock(int64_t ms);
// Lets time pass without running anything (a handler that is busy for that long).
void Sleep(int64_t ms);
// Processes what is pending (input, due timers, repaints) once, like DoEvents.
void Pump();

// Runs the action (once) when the next modal loop starts; queued in order.
void OnModal(std::function<void(FormWindow& form)> action);
int PendingModalActions();
// Drops the actions no modal loop has taken.
void DropModalActions();
// System message boxes are recorded instead of shown: "title|text".
const std::vector<std::string>& MessageBoxes();

// The shown top-level windows, in the order they were registered.
std::vector<std::shared_ptr<FormWindow>> ShownWindows();

// The widget at a path of keys from the form's root ("pnlMain/btnOk"); missing raises 9.
WidgetCore& Find(FormWindow& form, const std::string& path);

// Input in client pixels of the form's window (embedded forms: of their host). Errors caught in
// handlers during the call are raised again from it.
void MouseMove(FormWindow& form, double x, double y, int buttons = 0, int shift = 0);
void MouseDown(FormWindow& form, double x, double y, int button = 1, int shift = 0, int clicks = 1);
void MouseUp(FormWindow& form, double x, double y, int button = 1, int shift = 0);
void Click(FormWindow& form, double x, double y, int button = 1, int shift = 0);
void DoubleClick(FormWindow& form, double x, double y);
void Wheel(FormWindow& form, double x, double y, int notches, bool horizontal = false, int shift = 0);
// Centre of the widget (pressed, released).
void Click(WidgetCore& widget, int button = 1, int shift = 0);
void Click(FormWindow& form, const std::string& path, int button = 1, int shift = 0);
void MouseMoveTo(WidgetCore& widget, double x, double y, int buttons = 0);
// Keys go to the window (its focused widget): virtual-key code and shift mask.
void KeyDown(FormWindow& form, int vk, int shift = 0);
void KeyUp(FormWindow& form, int vk, int shift = 0);
void PressKey(FormWindow& form, int vk, int shift = 0); // down, the character (if any), up
void TypeText(FormWindow& form, const std::string& utf8);
// A close request from the window manager (QueryUnload mode 0).
void CloseWindow(FormWindow& form);
void Resize(FormWindow& form, int clientWidth, int clientHeight);

// The window's back buffer after painting what is pending; PNG bytes for Screenshot.
std::shared_ptr<DrawingSurface> Capture(FormWindow& form);
Bytes Screenshot(FormWindow& form);
void SaveScreenshot(FormWindow& form, const std::string& path);
uint64_t PaintCount(FormWindow& form);
// The tool tip shown now and the window it is drawn on (none: no window, empty text).
struct ShownTip {
    const FormWindow* form = nullptr;
    std::string text;
};
ShownTip ToolTip();

} // namespace headless
} // namespace pv

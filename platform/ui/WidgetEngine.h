#pragma once
// The widget engine: backend choice, theme, factories, the UI loop and the desktop services.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Variant.h"

namespace pv {

class cTheme;
class DragPointSet;
class KeyedCollection;
class FormView;
class FormWindow;
class MenuItem;
class PlatformTimer;
class ViewDefinition;
class WidgetCore;

struct MonitorInfo {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;              // bounds in screen pixels
    int WorkLeft = 0, WorkTop = 0, WorkRight = 0, WorkBottom = 0; // without task bars and panels
    bool IsPrimary = false;
};

class MonitorList {
public:
    int Count() const;
    // 1-based; a number out of range gives item 1.
    std::shared_ptr<MonitorInfo> Item(int index) const;
    std::shared_ptr<MonitorInfo> Primary() const;
    // The monitor that holds the point (the nearest one when none does).
    std::shared_ptr<MonitorInfo> FromPoint(double x, double y) const;
    int PrimaryWidth() const;
    int PrimaryHeight() const;
};

class ClipboardAccess {
public:
    void Clear();
    void SetText(const std::string& text, int format = 1);
    std::string GetText(int format = 1) const; // "" when empty
};

// Task-bar progress has no Linux counterpart; the calls are accepted and remembered.
class TaskbarProgress {
public:
    void SetProgressState(intptr_t hWnd, int unused, int state);
    void SetProgressValue(intptr_t hWnd, double completed, double total);
    int State() const { return state_; }
    double Completed() const { return completed_; }
    double Total() const { return total_; }

private:
    int state_ = 0;
    double completed_ = 0, total_ = 0;
};

class WidgetEngine {
public:
    static WidgetEngine& Instance();

    // Backend choice before the first window: headless when PV_HEADLESS=1 or when asked, SDL2 otherwise
    // (headless when no display can be opened). Switching is possible while no window is loaded.
    static void UseHeadless(bool headless = true);
    static bool IsHeadless();
    // Why no display could be opened (empty when one was, or when headless was asked for).
    static std::string DisplayFailure();

    std::shared_ptr<cTheme> Theme() const;
    void Theme(std::shared_ptr<cTheme> theme);

    std::shared_ptr<FormView> NewFormView(std::vector<std::shared_ptr<ViewDefinition>> views,
                                          const std::string& caption, int style = 2, int width = 1024,
                                          int height = 720);
    // The views of a keyed collection of ViewDefinition objects, in its order (other items raise 13).
    std::shared_ptr<FormView> NewFormView(const KeyedCollection& layouts, const std::string& caption, int style = 2,
                                          int width = 1024, int height = 720);
    std::shared_ptr<ViewDefinition> NewViewDefinition(const std::string& name, const std::string& backgroundImageKey,
                                                      int32_t backColor, int flag = 0);
    std::shared_ptr<MenuItem> NewMenuItem(const std::string& key, const std::string& caption = "",
                                          const std::string& imageKey = "", bool enabled = true);
    std::shared_ptr<PlatformTimer> NewTimer(int intervalMs = 0, bool enabled = false, Variant tag = {});
    std::shared_ptr<DragPointSet> NewDragPointSet();

    MonitorList& Monitors() { return monitors_; }
    ClipboardAccess& Clipboard() { return clipboard_; }
    pv::TaskbarProgress& TaskbarProgress() { return taskbar_; }

    // Pointer position in screen pixels and the buttons held (1 left, 2 right, 4 middle).
    void GetCursorPos(double& x, double& y) const;
    int MouseButtons() const;
    // Colour (red low) of a screen pixel: our own window's back buffer first, then the X server's
    // root window; -1 when it cannot be read.
    int32_t ScreenPixel(int x, int y) const;

private:
    WidgetEngine() = default;
    MonitorList monitors_;
    ClipboardAccess clipboard_;
    pv::TaskbarProgress taskbar_;
};

// Runs the UI loop until no loaded window is left.
void RunMessageLoop();
// Lets pending input, timers and repaints run once; a window that is painting is not painted again.
void DoEvents();
// The system's message box with an Ok button; works before any window exists.
void SystemMessageBox(const std::string& text, const std::string& title = "");

} // namespace pv

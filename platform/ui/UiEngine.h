#pragma once
// Internal: the engine state shared by the ui sources (forms, timers, input routing, paint).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FormWindow;
class PlatformTimer;
class cTheme;

struct TimerAccess {
    static int64_t& Due(PlatformTimer& t) { return t.due_; }
    static bool& Firing(PlatformTimer& t) { return t.firing_; }
};

struct WidgetAccess {
    static FormRoot* RootOf(const WidgetCore& w) { return w.formRoot_; }
    static void SetRoot(WidgetCore& w, FormRoot* r) { w.formRoot_ = r; }
    static void SetGeometry(WidgetCore& w, double l, double t, double wd, double h) { w.SetGeometry(l, t, wd, h); }
    static std::vector<WidgetCore::ShortenedText>& Shortened(WidgetCore& w) { return w.shortened_; }
    static const std::vector<WidgetCore::ShortenedText>& Shortened(const WidgetCore& w) { return w.shortened_; }
};

namespace ui_detail {

struct FormAccess {
    static NativeWindow* Native(FormWindow& f) { return f.native_.get(); }
    static FormWindow* Host(FormWindow& f) { return f.host_ && !f.hostWeak_.expired() ? f.host_ : nullptr; }
    static bool& Dirty(FormWindow& f) { return f.dirty_; }
    static bool& Painting(FormWindow& f) { return f.painting_; }
    static int64_t& PaintDue(FormWindow& f) { return f.paintDue_; }
    static PixelRect& DirtyRect(FormWindow& f) { return f.dirtyRect_; }
    static std::shared_ptr<DrawingSurface>& BackBuffer(FormWindow& f) { return f.backBuffer_; }
    static uint64_t& PaintCount(FormWindow& f) { return f.paintCount_; }
    static uint64_t ShowSerial(FormWindow& f) { return f.showSerial_; }
    static void LayoutRoot(FormWindow& f) { f.LayoutRoot(); }
    static void DoUnload(FormWindow& f, int mode) { f.DoUnload(mode); }
    static void ForceUnload(FormWindow& f);
    static void ApplyIcon(FormWindow& f) { f.ApplyIcon(); }
    static FormRoot& Root(FormWindow& f) { return *f.root_; }
    static FormWindow* FormOf(const FormRoot& r) { return r.form_; }
    static std::weak_ptr<WidgetCore>& Focus(FormRoot& r) { return r.focus_; }
    static std::weak_ptr<WidgetCore>& OwedValidation(FormRoot& r) { return r.owedValidation_; }
};

class Engine {
public:
    static Engine& Get();

    Backend& backend();
    bool HasBackend() const { return backend_ != nullptr; }
    void SetBackend(std::unique_ptr<Backend> b, bool force = false);
    // The windowing backend when a display opens, else the headless one (always when asked).
    std::unique_ptr<Backend> MakeBackend(bool headless);
    // Why the last display could not be opened; empty when it opened or none was tried.
    const std::string& DisplayFailure() const { return displayFailure_; }
    int64_t Now();

    // forms
    void Register(const std::shared_ptr<FormWindow>& f);
    // Every form with a native window, loaded or not (for a change of backend).
    void Track(const std::shared_ptr<FormWindow>& f) {
        std::erase_if(all_, [](auto& w) { return w.expired(); });
        all_.push_back(f);
    }
    void Unregister(FormWindow* f);
    std::vector<std::shared_ptr<FormWindow>> Forms() const { return forms_; }
    FormWindow* FindTopLevel(uint32_t windowId) const;
    bool AnyTopLevelLoaded() const;
    uint64_t NextShowSerial() { return ++showSerial_; }
    // A modal loop starts: the windows below it lose the pointer (what was pressed, captured or
    // hovered there is let go).
    void PushModal(FormWindow* f);
    void PopModal(FormWindow* f);
    bool InputBlocked(FormWindow* topLevel) const;
    // The window of the innermost modal loop, or null.
    FormWindow* TopModal() const { return modal_.empty() ? nullptr : modal_.back(); }
    FormWindow* ActiveForm() const { return active_; }
    void SetActive(FormWindow* f);
    // After the active window was hidden or unloaded: the most recently shown visible window.
    void ActivateNext(FormWindow* leaving);

    // timers
    void AddTimer(const std::weak_ptr<PlatformTimer>& t) { timers_.push_back(t); }
    void RemoveTimer(PlatformTimer* t);

    // loop
    bool Iterate(bool wait); // false when waiting could never end
    void RunUntil(const std::function<bool()>& done);
    void DoEvents();
    // Handles one input event; a focus left on a control that was disabled or hidden meanwhile moves on
    // before and after it.
    void Dispatch(const InputEvent& e);
    // A focused widget that is no longer visible and enabled (itself or a parent) gives the focus to the
    // next tab stop after it, or to none when there is none; its Validate runs, but cannot keep it.
    void SettleFocus();
    void PaintPending();
    void PaintForm(FormWindow& f);
    void FireTimers();
    int64_t NextDue();

    // repaint requests (form client pixels)
    void Invalidate(FormWindow& topLevel, double x, double y, double w, double h);

    // Errors of handlers that did not trap them go to the one error report under this source.
    static constexpr const char* kHandlerErrorSource = "WidgetEngine";
    void ReportError(std::exception_ptr e);
    std::exception_ptr firstError; // collected for the headless input calls
    bool collectErrors = false;

    // widget state
    FormWindow* keyForm = nullptr; // the form (maybe embedded) clicked last
    std::weak_ptr<WidgetCore> lastClick;
    std::weak_ptr<WidgetCore> hover, capture, pressed, focusRequest;
    // The disabled widget under the pointer (hover is then none): it takes no input, but shows its tip.
    std::weak_ptr<WidgetCore> disabledHover;
    FormWindow* captureForm = nullptr;
    int buttonsHeld = 0;
    bool swallowTab = false; // the character of the Tab key that moved the focus is not typed
    double mouseScreenX = 0, mouseScreenY = 0;
    // dragging a DragMovable widget
    std::weak_ptr<WidgetCore> moving;
    double moveStartX = 0, moveStartY = 0, moveLeft0 = 0, moveTop0 = 0;
    // in-process drag and drop
    struct Drag {
        bool armed = false, active = false;
        std::weak_ptr<WidgetCore> source, over;
        DragData data;
        int allowed = 1, effect = 0;
        double pressX = 0, pressY = 0; // form pixels
        std::string imageKey;
    } drag;
    // tool tip
    struct Tip {
        std::weak_ptr<WidgetCore> widget;
        int64_t since = 0, shownAt = -1;
        int delay = 0, duration = 0; // of the widget whose tip it is (TipOwner)
        bool visible = false;
        std::string text;
        double x = 0, y = 0; // form pixels
        FormWindow* form = nullptr;
        PixelRect box;       // where it is drawn, client pixels of form
    } tip;
    // No tip over this widget until the pointer has moved to another one (a window opened over it).
    std::weak_ptr<WidgetCore> tipQuietOver;
    void QuietTip();
    // The tip is drawn on top in every window of ours it lies over, its own and any other (a popup
    // that opened over its window): these paint again when it comes, changes or goes.
    void RefreshTipWindows();
    void HideTip();
    // The tip's text anew for where the pointer is (a tool tip of its widget or of a parent changed).
    void RetextTip();
    // The offset from the tip's form's client pixels to f's, when the tip lies over f.
    bool TipOver(FormWindow& f, double& dx, double& dy) const;
    void PlaceTip();

    std::shared_ptr<cTheme> theme;
    int handlerDepth = 0;

    // raising events with the error rule: exceptions of handlers are reported, not thrown
    template <class F>
    void Guard(F&& f) {
        ++handlerDepth;
        try {
            f();
        } catch (...) {
            ReportError(std::current_exception());
        }
        --handlerDepth;
    }
    // The same for a widget's paint, with the rule that a failure is reported once: not again while any
    // widget's last paint failed with the same error. A report shown lets the windows repaint, and each
    // repaint would fail anew.
    template <class F>
    void GuardPaint(WidgetCore& w, F&& f) {
        ++handlerDepth;
        try {
            f();
            DropPaintFailure(w);
        } catch (...) {
            PaintFailed(w, std::current_exception());
        }
        --handlerDepth;
    }

private:
    Engine() = default;
    void DispatchInput(const InputEvent& e);
    bool settlingFocus_ = false;
    void UpdateTip();
    // Forgets the widget's failure (and those of widgets that are gone).
    void DropPaintFailure(WidgetCore& w);
    void PaintFailed(WidgetCore& w, std::exception_ptr e);
    // The widgets whose last paint failed, with the error's number and text.
    struct PaintFailure {
        std::weak_ptr<WidgetCore> widget;
        std::string error;
    };
    std::vector<PaintFailure> paintFailures_;
    std::unique_ptr<Backend> backend_;
    std::string displayFailure_;
    std::vector<std::shared_ptr<FormWindow>> forms_;
    std::vector<std::weak_ptr<FormWindow>> all_;
    std::vector<std::weak_ptr<PlatformTimer>> timers_;
    std::vector<FormWindow*> modal_;
    uint64_t modalLoops_ = 0; // started so far: a handler tells by it that one ran while it waited
    FormWindow* active_ = nullptr;
    uint64_t showSerial_ = 0;
};

// The events the engine raises on a widget's owner (W_ handlers). Their names exist only where they
// leave the engine as text: in bubbling events and to scripts (EventName).
enum class WidgetEvent {
    Click, DblClick, GotFocus, LostFocus, Resize, ContainerResize, AddedToHierarchy, FontChanged, Moving,
    MouseDown, MouseMove, MouseUp, MouseWheel, MouseEnter, MouseLeave, KeyDown, KeyUp, KeyPress, Validate
};
// "W_Click", "W_MouseDown", ...
const char* BubblingName(WidgetEvent kind);

// Raising W_ events on a widget's owner plus the automatic bubbling to the ancestors.
void BubbleUp(WidgetCore& w, const std::string& name, EventParams& P);
// kind: MouseDown, MouseMove or MouseUp.
void FireMouse(WidgetCore& w, WidgetEvent kind, int button, int shift, double x, double y);
// The events without arguments: Click, DblClick, GotFocus, LostFocus, Resize, ContainerResize,
// AddedToHierarchy, FontChanged, Moving.
void FireSimple(WidgetCore& w, WidgetEvent kind);
void FireKey(WidgetCore& w, bool down, int& keyCode, int& shift);
void FireKeyPress(WidgetCore& w, int& keyAscii);
void FireEnterLeave(WidgetCore& w, bool enter, WidgetCore* other);
void FireWheel(WidgetCore& w, int mouseKeys, int rotation, int lineOffset, double xAbs, double yAbs);
bool FireValidate(WidgetCore& w);
void UpdateCursor();
// Paints w (whose top-left lies at px, py in form pixels) and its children inside clip.
void PaintWidgetTree(WidgetCore& w, DrawingContext& cc, double px, double py, double zoomOfRect,
                     PixelRect clip);
WidgetCore* HitTest(WidgetCore& w, double x, double y, double px, double py, double zoomOfRect);
// While it exists, the texts and pictures that cc (a window's back buffer) draws belong to the widget
// w, whose paint reaches `visible`; the texts it shortens become its tool tips.
struct PaintingWidget {
    PaintingWidget(WidgetCore& w, DrawingContext& cc, const PixelRect& visible);
    ~PaintingWidget();
    PaintingWidget(const PaintingWidget&) = delete;
    PaintingWidget& operator=(const PaintingWidget&) = delete;
    // The window whose back buffer is painted (set around a window's paint).
    static void Window(const FormWindow* window);

    WidgetCore& widget;
    DrawingContext& cc;
    PixelRect visible;
    PaintingWidget* outer;
};
// The widget whose tool tip shows over w: w itself, or on a disabled widget the outermost one from it
// up to the outermost disabled parent that has a tip (the reason a panel is disabled outweighs what its
// parts do).
const WidgetCore& TipOwner(const WidgetCore& w);
// The tool tip over a widget: the whole text of a shortened text under the point (window client
// pixels), then the tip of its TipOwner.
std::string TipTextAt(const WidgetCore& w, double x, double y);
// The tab stop that Tab (backwards: Shift+Tab) moves to from the focused widget, in tree order among
// the visible and enabled stops with an area, wrapping; a focused widget that is no stop, or is hidden or
// disabled, stands between the stops around its place. Nullptr when there is no stop.
WidgetCore* NextTabStop(WidgetCore& root, const WidgetCore* focused, bool backwards);
// Gives the focus of the form to `to` (none: nullptr): Validate of the focused widget first, which keeps
// the focus when it cancels unless `mayKeep` is false; then LostFocus and GotFocus. A `to` that causes no
// validation leaves that Validate owed to the next move to a widget that does (Validate of the owing
// widget then, which takes the focus back when it cancels).
void MoveFocus(FormRoot& root, const std::shared_ptr<WidgetCore>& to, bool mayKeep);
// Geometry helpers: content zoom and absolute position in form pixels.
double ContentZoom(const WidgetCore& w);
void AbsoluteOrigin(const WidgetCore& w, double& x, double& y);
FormWindow* FormOf(const WidgetCore& w);   // the form (maybe embedded) that holds the widget
FormWindow* TopLevelOf(FormWindow* f);      // the real window of a form
FormWindow* FormOfRoot(const FormRoot& r);

} // namespace ui_detail
} // namespace pv

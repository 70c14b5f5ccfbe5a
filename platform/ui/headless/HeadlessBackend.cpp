// The headless backend: windows are rectangles on a virtual screen, input is synthetic, time is a
// fake clock that the loop advances when it would otherwise wait.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/UiEngine.h"
#include "platform/ui/VirtualKeys.h"

namespace pv {
namespace ui_detail {

class HeadlessBackend;

// A window that draws nothing: its calls store values or count, and the backend and test control
// read the public fields directly. It enters itself in the backend's windows_ when made and
// removes itself when destroyed, so the backend must outlive it.
class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(HeadlessBackend& b, uint32_t id, const WindowSpec& s);
    ~HeadlessWindow() override;
    uint32_t Id() const override { return id_; }
    void Show(bool v) override;
    void SetCaption(const std::string& c) override { caption_ = c; }
    void SetOuterRect(int x, int y, int w, int h) override {
        // The minimum size takes effect here, at the next resize; SetMinSize alone leaves the
        // current rectangle as it is. With minW_ 300, a request for 200 gives 300.
        outer_ = {x, y, std::max(w, minW_), std::max(h, minH_)};
    }
    Rect OuterRect() const override { return outer_; }
    Rect ClientRect() const override {
        int cap = style_ == 0 ? 0 : captionBar_;
        // Only a title bar on top is taken off, with no side or bottom borders, and style 0 has no
        // bar. Outer 100,50 sized 400x300 with a bar of 30 gives client 100,80 sized 400x270.
        return {outer_.x, outer_.y + cap, outer_.w, std::max(0, outer_.h - cap)};
    }
    void Present(DrawingSurface&, const Rect&) override { ++presents_; }
    void SetCursor(int id, DrawingSurface*) override { cursor_ = id; }
    void SetMinSize(int w, int h) override {
        minW_ = w;
        minH_ = h;
    }
    void SetIcon(DrawingSurface*) override { hasIcon_ = true; }
    void SetCaptionRegion(const Rect& r) override { captionRegion_ = r; }
    // Only the number is kept: the rectangle and visibility stay unchanged.
    void SetWindowState(int s) override { state_ = s; }
    int WindowState() const override { return state_; }
    void Raise() override;
    void BeginCaptionDrag() override { ++captionDrags_; }
    void SetBorderStyle(int style) override { style_ = style; }
    void SetCaptionBar(int px) override { captionBar_ = std::max(0, px); }

    HeadlessBackend& b_;
    uint32_t id_;
    int style_;
    std::string caption_;
    Rect outer_;
    bool visible_ = false, hasIcon_ = false;
    int cursor_ = 32512, state_ = 0, minW_ = 0, minH_ = 0, captionDrags_ = 0, captionBar_ = 30;
    // z_ is the stacking number drawn from the backend's nextZ_; the higher one lies in front.
    uint64_t z_ = 0, presents_ = 0;
    Rect captionRegion_;
};

// Holds the whole virtual desktop: screens, clock, pointer, clipboard and recorded message boxes.
// windows_ holds plain pointers, as the windows belong to whoever called CreateNativeWindow.
class HeadlessBackend : public Backend {
public:
    HeadlessBackend(int w, int h) { SetScreen(w, h); }
    const char* Name() const override { return "headless"; }
    bool IsHeadless() const override { return true; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& ws) override {
        return std::make_unique<HeadlessWindow>(*this, ++nextId_, ws);
    }
    // A pending modal action goes first and leaves the clock alone. Otherwise a positive timeout
    // is added to the clock at once, so waiting takes no real time. A negative timeout names no
    // moment to jump to and returns false.
    bool Wait(int64_t timeoutMs, std::deque<InputEvent>&) override {
        if (pendingAction_) {
            auto a = std::move(pendingAction_);
            // Cleared before the action runs, because the action may itself start a modal loop:
            // that loop calls Wait again and may set a new pendingAction_, which clearing
            // afterwards would lose.
            pendingAction_ = nullptr;
            // Looked up by id because the window may have gone since the modal loop started; the
            // action is then dropped.
            FormWindow* f = Engine::Get().FindTopLevel(pendingWindow_);
            if (f) {
                // Keeps the form alive while the action runs, even if the action closes it.
                auto keep = std::static_pointer_cast<FormWindow>(f->shared_from_this());
                a(*f);
            }
            return true;
        }
        if (timeoutMs == 0) return true;
        if (timeoutMs > 0) {
            clock_ += timeoutMs;
            return true;
        }
        return false;
    }
    int64_t NowMs() override { return clock_; }
    std::vector<MonitorDesc> Monitors() override { return screens_; }
    void SetClipboardText(const std::string& t) override { clipboard_ = t; }
    std::string ClipboardText() override { return clipboard_; }
    void GlobalMouse(int& x, int& y, int& buttons) override {
        // Rounds down, so positions left of the origin stay in the right pixel: -0.5 becomes -1,
        // where a cast would give 0.
        x = int(std::floor(mx_));
        y = int(std::floor(my_));
        buttons = buttons_;
    }
    // Picks the visible window with the highest z_ whose outer rectangle, title bar included,
    // holds the pointer. Right and bottom edges are exclusive. 0 can mean none because ids start
    // at 1.
    uint32_t WindowUnderPointer() override {
        HeadlessWindow* best = nullptr;
        for (auto& [id, w] : windows_) {
            if (!w->visible_) continue;
            auto r = w->outer_;
            if (mx_ >= r.x && my_ >= r.y && mx_ < r.x + r.w && my_ < r.y + r.h && (!best || w->z_ > best->z_)) best = w;
        }
        return best ? best->id_ : 0;
    }
    int32_t ScreenPixel(int, int) override { return -1; }
    void MessageBox(const std::string& title, const std::string& text) override {
        // Returns at once instead of waiting for an answer; the entry reads "title|text" for
        // MessageBoxes.
        messages_.push_back(title + "|" + text);
    }
    // Hands one queued action to each modal loop, oldest first. It is only parked here and runs in
    // the next Wait, when the loop is already turning.
    void ModalLoopStarted(uint32_t window) override {
        if (modalActions_.empty()) return;
        pendingAction_ = std::move(modalActions_.front());
        modalActions_.pop_front();
        pendingWindow_ = window;
    }

    void SetScreen(int w, int h) {
        screens_.clear();
        MonitorDesc m;
        m.bounds = {0, 0, w, h};
        // The bottom 40 pixels are kept out of the work area: 1920x1080 leaves 1920x1040. The max
        // stops a very low screen from getting a negative height.
        m.work = {0, 0, w, std::max(0, h - 40)};
        m.primary = true;
        screens_.push_back(m);
    }

    std::map<uint32_t, HeadlessWindow*> windows_;
    uint32_t nextId_ = 0;
    uint64_t nextZ_ = 0;
    int64_t clock_ = 0;
    std::vector<MonitorDesc> screens_;
    std::string clipboard_;
    double mx_ = 0, my_ = 0;
    int buttons_ = 0;
    std::vector<std::string> messages_;
    std::deque<std::function<void(FormWindow&)>> modalActions_;
    std::function<void(FormWindow&)> pendingAction_;
    uint32_t pendingWindow_ = 0;
};

HeadlessWindow::HeadlessWindow(HeadlessBackend& b, uint32_t id, const WindowSpec& s)
    : b_(b), id_(id), style_(s.borderStyle), caption_(s.caption), captionBar_(std::max(0, s.captionBar)) {
    // Starts from the first screen and prefers a primary one; without screens an empty description
    // is used.
    MonitorDesc m = b.screens_.empty() ? MonitorDesc{} : b.screens_.front();
    for (auto& sc : b.screens_)
        if (sc.primary) m = sc;
    // An unpositioned window is centred on the full bounds, not the work area: width 400 on a 1920
    // screen gives x = 760.
    int x = s.positioned ? s.x : m.bounds.x + (m.bounds.w - s.w) / 2;
    int y = s.positioned ? s.y : m.bounds.y + (m.bounds.h - s.h) / 2;
    outer_ = {x, y, s.w, s.h};
    b.windows_[id] = this;
}

HeadlessWindow::~HeadlessWindow() { b_.windows_.erase(id_); }

void HeadlessWindow::Show(bool v) {
    visible_ = v;
    // Showing also brings the window to the front, even if it was visible already. Hiding keeps
    // the old number.
    if (v) z_ = ++b_.nextZ_;
}

void HeadlessWindow::Raise() { z_ = ++b_.nextZ_; }

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(1920, 1080); }

} // namespace ui_detail

// ---------------------------------------------------------------- test control

namespace headless {

using ui_detail::Engine;
using ui_detail::FormAccess;
using ui_detail::HeadlessBackend;
using ui_detail::InputEvent;

// Gives the headless backend, switching to a new one if another kind is active. The reference is
// good only until the backend is replaced, so fetch it anew after Enable.
static HeadlessBackend& B() {
    auto* b = dynamic_cast<HeadlessBackend*>(&Engine::Get().backend());
    if (!b) {
        Enable();
        b = dynamic_cast<HeadlessBackend*>(&Engine::Get().backend());
    }
    return *b;
}

// Runs f with handler errors collected and raises the first one afterwards.
template <class F>
static void Collect(F&& f) {
    auto& e = Engine::Get();
    // The old flag and error are saved so that calls can nest, as when a modal action clicks a
    // button: the inner call reports its own errors and leaves the outer collection intact.
    bool was = e.collectErrors;
    auto prev = e.firstError;
    e.collectErrors = true;
    e.firstError = nullptr;
    try {
        f();
    } catch (...) {
        // Something thrown by f itself, not collected from a handler, passes straight on, but the
        // outer state must be restored first.
        e.collectErrors = was;
        e.firstError = prev;
        throw;
    }
    // Copied before the next lines overwrite firstError, and rethrown only once the state is
    // restored.
    auto err = e.firstError;
    e.collectErrors = was;
    e.firstError = prev;
    if (err) std::rethrow_exception(err);
}

// Starts from fresh state: clock at 0, empty clipboard, no recorded messages, no queued modal
// actions.
void Enable(int w, int h) {
    Engine::Get().SetBackend(std::make_unique<HeadlessBackend>(w, h), true);
}

// Replaces the whole list and takes the work areas as given. Windows already open keep their
// rectangles.
void SetScreens(const std::vector<Screen>& screens) {
    auto& b = B();
    b.screens_.clear();
    for (auto& s : screens) {
        ui_detail::MonitorDesc m;
        m.bounds = {s.x, s.y, s.w, s.h};
        m.work = {s.workX, s.workY, s.workW, s.workH};
        m.primary = s.primary;
        b.screens_.push_back(m);
    }
}

int64_t Now() { return B().clock_; }

void AdvanceClock(int64_t ms) {
    auto& b = B();
    auto& e = Engine::Get();
    // A negative time counts as 0.
    int64_t target = b.clock_ + std::max<int64_t>(0, ms);
    Collect([&] {
        for (int guard = 0; guard < 10000000; ++guard) {
            // Steps from one due time to the next, so each timer runs with the clock at its own
            // moment. From clock 100, advancing 250 with work due at 200 and 300 stops at both and
            // ends at 350.
            int64_t next = e.NextDue();
            if (next < 0 || next > target) break;
            // Something already overdue must not turn the clock back.
            b.clock_ = std::max(b.clock_, next);
            e.DoEvents();
        }
        b.clock_ = target;
        // A last pass at the target time, which also runs when nothing was due on the way.
        e.DoEvents();
    });
}

// Moves the clock without running any events, unlike AdvanceClock; what fell due waits for the
// next pump.
void Sleep(int64_t ms) { B().clock_ += std::max<int64_t>(0, ms); }

void Pump() {
    // Called for its effect: it makes sure the headless backend is active before events run.
    B();
    Collect([] { Engine::Get().DoEvents(); });
}

// Queue the action before the step that opens the dialog, since an action is taken only at the
// moment a modal loop starts.
void OnModal(std::function<void(FormWindow&)> action) { B().modalActions_.push_back(std::move(action)); }

int PendingModalActions() { return int(B().modalActions_.size()); }

// An action already handed to a modal loop has left this queue, so it is neither dropped here nor
// counted by PendingModalActions.
void DropModalActions() { B().modalActions_.clear(); }

const std::vector<std::string>& MessageBoxes() { return B().messages_; }

std::vector<std::shared_ptr<FormWindow>> ShownWindows() {
    std::vector<std::shared_ptr<FormWindow>> shown;
    for (auto& f : Engine::Get().Forms())
        if (!f->IsEmbedded() && f->Loaded() && f->Visible()) shown.push_back(f);
    return shown;
}

// Walks down from the root widget, one key for each part between slashes. Empty parts are skipped,
// so "" gives the root itself and "/a//b" finds the same widget as "a/b".
WidgetCore& Find(FormWindow& form, const std::string& path) {
    WidgetCore* cur = &form.Root()->Widget();
    size_t start = 0;
    while (start <= path.size()) {
        size_t p = path.find('/', start);
        std::string key = path.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (!key.empty()) cur = &cur->Widgets().Item(key)->Widget();
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return *cur;
}

// Finds the window that really receives input and shifts x and y in place. For a form embedded at
// 200,100 the point 10,5 becomes 210,105. It raises when there is no native window, so callers can
// use the native pointer untested.
static FormWindow& TopOf(FormWindow& f, double& x, double& y) {
    FormWindow* top = ui_detail::TopLevelOf(&f);
    if (!top || !FormAccess::Native(*top)) Raise(vberr::InvalidCall, "The form has no window");
    if (top != &f) {
        x += f.Left();
        y += f.Top();
    }
    return *top;
}

static void Send(FormWindow& form, InputEvent ev, double x, double y) {
    auto& b = B();
    // Must come before ev.x and ev.y are set, as it changes x and y to the top window's pixels.
    FormWindow& top = TopOf(form, x, y);
    // A handler may close the form during Dispatch; this keeps it alive until the paint afterwards
    // is done.
    auto keep = std::static_pointer_cast<FormWindow>(top.shared_from_this());
    ev.window = FormAccess::Native(top)->Id();
    ev.x = x;
    ev.y = y;
    double ox, oy;
    top.ClientScreenOrigin(ox, oy);
    // Only mouse events move the pointer. Key, text and close events arrive with 0,0 and would
    // otherwise drag it to the window's corner.
    if (ev.kind == InputEvent::MouseDown || ev.kind == InputEvent::MouseUp || ev.kind == InputEvent::MouseMove ||
        ev.kind == InputEvent::Wheel) {
        b.mx_ = ox + x;
        b.my_ = oy + y;
    }
    // The held mask changes before dispatch, so a press includes its own button and a release no
    // longer does. With left held (1), pressing right (2) sends 3; releasing left then sends 2.
    if (ev.kind == InputEvent::MouseDown) b.buttons_ |= ev.button;
    if (ev.kind == InputEvent::MouseUp) b.buttons_ &= ~ev.button;
    if (ev.kind == InputEvent::MouseDown || ev.kind == InputEvent::MouseUp) ev.buttons = b.buttons_;
    Collect([&] {
        Engine::Get().Dispatch(ev);
        Engine::Get().PaintPending();
    });
}

void MouseMove(FormWindow& form, double x, double y, int buttons, int shift) {
    InputEvent ev;
    ev.kind = InputEvent::MouseMove;
    // 0 stands for the buttons held by earlier presses. A mask given explicitly goes into this
    // event only and does not change what counts as held.
    ev.buttons = buttons ? buttons : B().buttons_;
    ev.shift = shift;
    Send(form, ev, x, y);
}

void MouseDown(FormWindow& form, double x, double y, int button, int shift, int clicks) {
    InputEvent ev;
    ev.kind = InputEvent::MouseDown;
    ev.button = button;
    ev.shift = shift;
    ev.clicks = clicks;
    Send(form, ev, x, y);
}

void MouseUp(FormWindow& form, double x, double y, int button, int shift) {
    InputEvent ev;
    ev.kind = InputEvent::MouseUp;
    ev.button = button;
    ev.shift = shift;
    Send(form, ev, x, y);
}

void Click(FormWindow& form, double x, double y, int button, int shift) {
    // The move comes first so that the pointer is already over the target when the button goes
    // down.
    MouseMove(form, x, y, 0, shift);
    MouseDown(form, x, y, button, shift);
    MouseUp(form, x, y, button, shift);
}

void DoubleClick(FormWindow& form, double x, double y) {
    MouseMove(form, x, y);
    MouseDown(form, x, y, 1, 0, 1);
    MouseUp(form, x, y, 1, 0);
    // The second press carries click count 2, which is what sets this apart from two single
    // clicks.
    MouseDown(form, x, y, 1, 0, 2);
    MouseUp(form, x, y, 1, 0);
}

void Wheel(FormWindow& form, double x, double y, int notches, bool horizontal, int shift) {
    InputEvent ev;
    ev.kind = InputEvent::Wheel;
    (horizontal ? ev.wheelX : ev.wheelY) = notches;
    ev.shift = shift;
    ev.buttons = B().buttons_;
    Send(form, ev, x, y);
}

// Sets cx and cy to the widget's centre in form pixels: left 100 and width 50 give 125.
static FormWindow& FormOfWidget(WidgetCore& w, double& cx, double& cy) {
    FormWindow* f = ui_detail::FormOf(w);
    if (!f) Raise(vberr::InvalidCall, "The widget is not in a form");
    double x, y, ww, hh;
    w.AbsolutePixelRect(x, y, ww, hh);
    cx = x + ww / 2;
    cy = y + hh / 2;
    return *f;
}

void Click(WidgetCore& widget, int button, int shift) {
    double x, y;
    FormWindow& f = FormOfWidget(widget, x, y);
    // A click is three events, and a handler of an early one may close the form that the later
    // ones still refer to.
    auto keep = std::static_pointer_cast<FormWindow>(f.shared_from_this());
    Click(f, x, y, button, shift);
}

void Click(FormWindow& form, const std::string& path, int button, int shift) {
    Click(Find(form, path), button, shift);
}

void MouseMoveTo(WidgetCore& widget, double ux, double uy, int buttons) {
    FormWindow* f = ui_detail::FormOf(widget);
    if (!f) Raise(vberr::InvalidCall, "The widget is not in a form");
    double ax, ay;
    ui_detail::AbsoluteOrigin(widget, ax, ay);
    double z = widget.ZoomFactor();
    // ux and uy are in the widget's units and must be scaled before adding the pixel origin:
    // origin 100, ux 10 and zoom 1.5 give 115.
    MouseMove(*f, ax + ux * z, ay + uy * z, buttons);
}

static void Key(FormWindow& form, InputEvent::Kind kind, int vk, int shift) {
    InputEvent ev;
    ev.kind = kind;
    ev.vk = vk;
    ev.shift = shift;
    Send(form, ev, 0, 0);
}

void KeyDown(FormWindow& form, int vk, int shift) { Key(form, InputEvent::KeyDown, vk, shift); }
void KeyUp(FormWindow& form, int vk, int shift) { Key(form, InputEvent::KeyUp, vk, shift); }

static void Text(FormWindow& form, std::u16string text) {
    InputEvent ev;
    ev.kind = InputEvent::Text;
    ev.text = std::move(text);
    Send(form, ev, 0, 0);
}

// Sends key down, then the character if the key has one, then key up. Ctrl or Alt with a letter or
// digit sends no character. Letter keys are upper-case codes, so 65 plus 32 gives "a", and Shift
// keeps "A". Shift does not change digits, as no keyboard layout is applied.
void PressKey(FormWindow& form, int key, int shift) {
    KeyDown(form, key, shift);
    char16_t c = 0;
    const bool plain = !(shift & (vk::CtrlMask | vk::AltMask));
    if (key == vk::Backspace || key == vk::Return || key == vk::Escape || key == vk::Tab || key == vk::Space)
        c = char16_t(key);
    else if (key >= 'A' && key <= 'Z' && plain) c = char16_t((shift & vk::ShiftMask) ? key : key + 32);
    else if (key >= '0' && key <= '9' && plain) c = char16_t(key);
    if (c) Text(form, std::u16string(1, c));
    KeyUp(form, key, shift);
}

// The whole string travels in one text event without key-down or key-up events; use PressKey where
// those matter.
void TypeText(FormWindow& form, const std::string& utf8) { Text(form, ui_detail::Utf8ToUtf16(utf8)); }

void CloseWindow(FormWindow& form) {
    InputEvent ev;
    ev.kind = InputEvent::Close;
    Send(form, ev, 0, 0);
}

void Resize(FormWindow& form, int clientWidth, int clientHeight) {
    double x = 0, y = 0;
    FormWindow& top = TopOf(form, x, y);
    auto* n = FormAccess::Native(top);
    auto o = n->OuterRect();
    auto c = n->ClientRect();
    // Adds the frame, outer size minus client size, to the wanted client size: with a title bar of
    // 30, 800x600 becomes 800x630. The window's minimum size can still make it larger.
    n->SetOuterRect(o.x, o.y, clientWidth + (o.w - c.w), clientHeight + (o.h - c.h));
    InputEvent ev;
    // Changing the rectangle raises no event by itself, so the form has to be told separately.
    ev.kind = InputEvent::Resized;
    Send(top, ev, 0, 0);
}

std::shared_ptr<DrawingSurface> Capture(FormWindow& form) {
    double x = 0, y = 0;
    FormWindow& top = TopOf(form, x, y);
    Collect([&] {
        auto& e = Engine::Get();
        if (!top.BackBuffer()) top.Refresh();
        FormAccess::PaintDue(top) = 0;
        e.PaintPending();
        // If the pending paint left the form without a buffer, it is painted directly. The result
        // can still be null, which is why Screenshot and SaveScreenshot test it.
        if (!top.BackBuffer()) e.PaintForm(top);
    });
    return top.BackBuffer();
}

Bytes Screenshot(FormWindow& form) {
    auto s = Capture(form);
    if (!s) Raise(vberr::InvalidCall, "The window has nothing to show");
    return s->EncodePng();
}

void SaveScreenshot(FormWindow& form, const std::string& path) {
    auto s = Capture(form);
    if (!s) Raise(vberr::InvalidCall, "The window has nothing to show");
    s->WritePngFile(path);
}

// Counts belong to the top-level window, so an embedded form reports those of the window around
// it; 0 when there is none.
uint64_t PaintCount(FormWindow& form) {
    FormWindow* top = ui_detail::TopLevelOf(&form);
    return top ? FormAccess::PaintCount(*top) : 0;
}

ShownTip ToolTip() {
    const auto& tip = Engine::Get().tip;
    // A tip without a form or text counts as not shown, and the caller gets an empty result.
    if (!tip.visible || !tip.form || tip.text.empty()) return {};
    return {tip.form, tip.text};
}

} // namespace headless
} // namespace pv

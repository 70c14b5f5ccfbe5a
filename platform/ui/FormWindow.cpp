/*
 * Carries windows through creation, loading, showing, modal waiting and unloading, and lays out
 * the widget tree inside them. A top-level form has a native window; an embedded one has a host
 * and a rectangle in it, and turns to its top-level window for activation, handle and repainting.
 * Show loads the form if need be, which registers it, raises Load and runs LayoutRoot; size
 * changes made here also end in LayoutRoot, which raises the resize events. Event handlers may
 * unload the form they are called from, so methods hold a strong reference to it and test loaded_
 * again after raising events.
 */
#include "platform/ui/FormWindow.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/UiEngine.h"

namespace pv {

using ui_detail::Engine;

namespace ui_detail {
FormWindow* FormOfRoot(const FormRoot& r) { return FormAccess::FormOf(r); }
// Climbs through the hosts, as an embedded form can itself be host to another. A form without a
// host is its own top level, and null gives null.
FormWindow* TopLevelOf(FormWindow* f) {
    while (f && FormAccess::Host(*f)) f = FormAccess::Host(*f);
    return f;
}
// Takes the form down without QueryUnload or Unload events, so no handler can cancel it. Unlike
// DoUnload it neither unregisters the form nor activates another window; that is left to the
// caller.
void FormAccess::ForceUnload(FormWindow& f) {
    f.loaded_ = f.visible_ = false;
    f.root_->Widgets().RemoveAll();
    f.native_.reset();
    f.backBuffer_.reset();
    f.dirty_ = f.painting_ = false;
}
} // namespace ui_detail

// ---------------------------------------------------------------- FormRoot

std::shared_ptr<FormWindow> FormRoot::Form() const {
    if (!form_) return nullptr;
    // The lock gives null once the form's destruction has begun, so callers get no pointer to a
    // dying form.
    return std::static_pointer_cast<FormWindow>(form_->weak_from_this().lock());
}

// An unset zoom counts as 1, which also keeps LayoutRoot from dividing by zero.
double FormRoot::ZoomFactor() const { return W->ZoomFactorOwn() > 0 ? W->ZoomFactorOwn() : 1.0; }

void FormRoot::ZoomFactor(double zoom) {
    // Unusable values are ignored without an error, and an unchanged one costs no layout.
    if (!std::isfinite(zoom) || zoom <= 0 || zoom == ZoomFactor()) return;
    W->ZoomFactor(zoom);
    if (form_) {
        form_->LayoutRoot();
        // Needed although LayoutRoot can refresh too: it does so when the inner size in pixels
        // changes, and a new zoom leaves that as it was.
        form_->Refresh();
    }
}

void FormRoot::BackgroundImageKey(const std::string& key) {
    if (key == bgKey_) return;
    bgKey_ = key;
    W->Refresh();
}

std::shared_ptr<PlatformTimer> FormRoot::NewTimer(int intervalMs, bool enabled, Variant tag) {
    return PlatformTimer::Create(intervalMs, enabled, std::move(tag));
}

bool FormRoot::IsActive() const { return form_ && form_->IsActive(); }

WidgetCore* FormRoot::ActiveWidget() const { return focus_.lock().get(); }

std::shared_ptr<WidgetOwner> FormRoot::ActiveWidgetOwner() const {
    auto f = focus_.lock();
    return f ? f->OwnerObject() : nullptr;
}

// Returns whether the focus moved to the target. When the sole tab stop already has the focus the
// answer is false, but the focus cues are switched on even so.
bool FormRoot::TabFocus(bool backwards) {
    auto focused = focus_.lock();
    WidgetCore* target = ui_detail::NextTabStop(*W, focused.get(), backwards);
    if (!target) return false;
    FocusCues(true);
    if (target == focused.get()) return false;
    // Keeps tabbing_ set just while SetFocus runs; the destructor clears it even if a focus
    // handler throws.
    struct Tabbing {
        bool& on;
        ~Tabbing() { on = false; }
    } tabbing{tabbing_ = true};
    target->SetFocus();
    // Asked afresh because a handler run by SetFocus may have sent the focus elsewhere.
    return target->HasFocus();
}

namespace ui_detail {

WidgetCore* NextTabStop(WidgetCore& root, const WidgetCore* focused, bool backwards) {
    // The tab stops in tree order; `at` is where the focused widget stands among them (a focused
    // widget that is no stop counts as standing between the stops around it).
    std::vector<WidgetCore*> stops;
    std::optional<size_t> at;
    // True for the focused widget itself and for its ancestors.
    auto holdsFocus = [&](const WidgetCore& w) {
        for (const WidgetCore* c = focused; c; c = c->Parent())
            if (c == &w) return true;
        return false;
    };
    // What has no area shows nothing of itself or of its children; what cannot be used is walked only
    // for the place of the focused widget in it.
    std::function<void(WidgetCore&, bool)> walk = [&](WidgetCore& w, bool usable) {
        // Passed down the tree, so one hidden, disabled or empty ancestor rules out everything
        // beneath it.
        usable = usable && w.Visible() && w.Enabled() && w.Width() > 0 && w.Height() > 0;
        if (!usable && !holdsFocus(w)) return;
        // Recorded before the widget is added to the stops: a focused stop gets its own index, and
        // a focused widget that is no stop gets the index of the next one.
        if (&w == focused) at = stops.size();
        if (usable && w.TabStop() && w.CanGetFocus()) stops.push_back(&w);
        for (auto& child : w.Widgets().Items()) walk(child->Widget(), usable);
    };
    walk(root, true);
    if (stops.empty()) return nullptr;
    size_t next;
    // With stops A, B and C and the focus on B, `at` is 1: forwards gives 2, backwards 0. With the
    // focus on a widget between A and B that is no stop, `at` is 1 too, but forwards gives B at 1
    // and backwards A at 0.
    if (!at) next = backwards ? stops.size() - 1 : 0;
    else if (backwards) next = *at == 0 ? stops.size() - 1 : *at - 1;
    else next = *at < stops.size() && stops[*at] == focused ? *at + 1 : *at;
    // Wraps to the first stop, both from the last one and from a focused widget that stands behind
    // all the stops.
    if (next >= stops.size()) next = 0;
    return stops[next];
}

} // namespace ui_detail

void FormRoot::FocusCues(bool v) {
    if (v == focusCues_) return;
    focusCues_ = v;
    // The widget with the focus is repainted so that the change shows.
    if (auto f = focus_.lock()) f->Refresh();
}

bool FormRoot::IsMouseButtonDown() const {
    auto& e = Engine::Get();
    int x, y, b = 0;
    e.backend().GlobalMouse(x, y, b);
    return (b | e.buttonsHeld) != 0;
}

intptr_t FormRoot::WindowUnderPointer(int) const { return intptr_t(Engine::Get().backend().WindowUnderPointer()); }

intptr_t FormRoot::OwnWindow() const { return form_ ? form_->hWnd() : 0; }

void FormRoot::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    // -1 stands for no colour, and nothing is filled. The colour goes first because the picture is
    // drawn over it; a key that the image list lacks leaves the colour alone.
    int32_t back = W->BackColor();
    if (back != -1) {
        CC.SetSourceColour(back, 1.0);
        CC.Paint();
    }
    if (!bgKey_.empty()) {
        auto list = CairoEngine::Instance().ImageList();
        if (auto s = list ? list->Item(bgKey_) : nullptr) CC.DrawSurface(*s, 0, 0, dx, dy, 1, 1.0);
    }
}

void FormRoot::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                               EventParams& P) {
    // The strong pointer from Form() keeps the window alive while the handlers run.
    if (auto f = Form()) f->BubblingEvent.Raise(Sender, EventName, P);
}

// ---------------------------------------------------------------- FormFactory

std::shared_ptr<FormWindow> FormFactory::CreateForm(int borderStyle, const std::string& caption, bool, int width,
                                                    int height, bool) {
    std::shared_ptr<FormWindow> f(new FormWindow());
    f->borderStyle_ = borderStyle;
    f->caption_ = caption;
    f->initW_ = std::max(1, width);
    f->initH_ = std::max(1, height);
    f->root_ = std::make_shared<FormRoot>();
    // The form owns its root, so the root's way back is a plain pointer.
    f->root_->form_ = f.get();
    WidgetAccess::SetRoot(f->root_->Widget(), f->root_.get());
    f->root_->Widget().ZoomFactor(1.0);
    ui_detail::WindowSpec ws;
    ws.borderStyle = borderStyle;
    ws.caption = caption;
    ws.w = f->initW_;
    ws.h = f->initH_;
    ws.captionBar = f->captionBar_;
    // The native window exists from here on, though the form is not loaded: its geometry can be
    // read and set before Load is raised, which waits for EnsureLoaded.
    f->native_ = Engine::Get().backend().CreateNativeWindow(ws);
    Engine::Get().Track(f);
    // The form is not loaded yet, so this sets the root's geometry without raising resize events.
    f->LayoutRoot();
    return f;
}

std::shared_ptr<FormWindow> FormFactory::CreateFormInWindow(const std::shared_ptr<FormWindow>& host, int x, int y,
                                                            int, int width, int height) {
    if (!host) Raise(vberr::ObjectRequired, "Object required");
    std::shared_ptr<FormWindow> f(new FormWindow());
    // The plain pointer marks the form as embedded and stays set; the weak one serves where the
    // host may already be gone.
    f->host_ = host.get();
    f->hostWeak_ = host;
    f->borderStyle_ = 0;
    f->root_ = std::make_shared<FormRoot>();
    f->root_->form_ = f.get();
    WidgetAccess::SetRoot(f->root_->Widget(), f->root_.get());
    f->root_->Widget().ZoomFactor(1.0);
    f->ex_ = x;
    f->ey_ = y;
    f->ew_ = std::max(0, width);
    f->eh_ = std::max(0, height);
    // An embedded form counts as loaded and shown at once, without a Load event.
    f->loaded_ = true;
    f->visible_ = true;
    Engine::Get().Register(f);
    f->LayoutRoot();
    f->Refresh();
    return f;
}

// ---------------------------------------------------------------- FormWindow

FormWindow::~FormWindow() = default;

std::shared_ptr<FormWindow> FormWindow::Host() const { return hostWeak_.lock(); }

void FormWindow::EnsureLoaded() {
    if (loaded_) return;
    auto keep = std::static_pointer_cast<FormWindow>(shared_from_this());
    // Unloading drops the native window, so a form that is loaded again gets a new one from the
    // stored settings.
    if (!native_ && !host_) {
        ui_detail::WindowSpec ws;
        ws.borderStyle = borderStyle_;
        ws.caption = caption_;
        ws.w = initW_;
        ws.h = initH_;
        ws.captionBar = captionBar_;
        native_ = Engine::Get().backend().CreateNativeWindow(ws);
    }
    // Set before Load is raised, so that a handler calling Show or EnsureLoaded does not load the
    // form a second time.
    loaded_ = true;
    everLoaded_ = true;
    Engine::Get().Register(keep);
    // No real size is -1, so the LayoutRoot below raises the resize events once after a load even
    // if the size is the same as before.
    lastInnerW_ = lastInnerH_ = -1;
    Engine::Get().Guard([&] { Load.Raise(); });
    if (loaded_) LayoutRoot();
}

// With modal 1 a top-level form returns from here only after it has been hidden or unloaded, or
// when the loop throws. An embedded form does not wait.
void FormWindow::Show(int modal, const std::shared_ptr<FormWindow>& owner, bool) {
    auto keep = std::static_pointer_cast<FormWindow>(shared_from_this());
    auto& e = Engine::Get();
    EnsureLoaded();
    // The Load handler may have unloaded the form again.
    if (!loaded_) return;
    // A dialog stays above its owner, or above the window that was active when it opened; an owner
    // given to a window shown already counts as well.
    if (native_ && (!visible_ || owner)) {
        FormWindow* o = owner ? ui_detail::TopLevelOf(owner.get()) : (modal == 1 ? e.ActiveForm() : nullptr);
        // The active window can be this very one, and a window cannot own itself.
        if (o == this) o = nullptr;
        owner_.reset();
        if (o) owner_ = std::static_pointer_cast<FormWindow>(o->shared_from_this());
        if (o && o->native_) native_->SetOwner(o->native_.get());
    }
    if (!visible_) {
        // A tip belongs to what the pointer is over; a window that opens goes over it.
        if (!host_) e.QuietTip();
        visible_ = true;
        showSerial_ = e.NextShowSerial();
        if (native_) native_->Show(true);
        // Tried again on showing, since the image list may not have had the icon's key when it was
        // set.
        ApplyIcon();
        if (!host_) e.SetActive(this);
        Refresh();
    }
    if (modal == 1 && !host_) {
        ++modalDepth_;
        e.PushModal(this);
        if (native_) e.backend().ModalLoopStarted(native_->Id());
        try {
            // Hide and DoUnload both clear visible_, which ends this wait.
            e.RunUntil([this] { return !visible_ || !loaded_; });
        } catch (...) {
            // The modal entry has to go on this path as well, or the other windows would stay
            // blocked after the error.
            e.PopModal(this);
            --modalDepth_;
            throw;
        }
        e.PopModal(this);
        --modalDepth_;
    }
}

// The form stays loaded and keeps its widgets and native window, so a later Show raises no new
// Load.
void FormWindow::Hide() {
    if (!visible_) return;
    visible_ = false;
    if (native_) native_->Show(false);
    auto& e = Engine::Get();
    if (host_) {
        // An embedded form has no window to hide; the top level is repainted without it.
        if (auto* top = ui_detail::TopLevelOf(this)) top->Refresh();
    } else {
        e.ActivateNext(this);
    }
}

void FormWindow::Visible(bool v) {
    if (v) Show(0);
    else Hide();
}

void FormWindow::Unload() { DoUnload(1); }

// The mode reaches the QueryUnload handlers: 0 when the user closes the window, 1 when the program
// does.
void FormWindow::CloseByUser() { DoUnload(0); }

void FormWindow::DoUnload(int mode) {
    if (!loaded_) return;
    // Handlers and the engine may let go of the form during the call; this holds it until the end.
    auto keep = std::static_pointer_cast<FormWindow>(shared_from_this());
    auto& e = Engine::Get();
    bool cancel = false;
    e.Guard([&] { QueryUnload.Raise(cancel, mode); });
    // Stops when a handler cancels, and also when it has unloaded the form itself, in which case
    // the teardown is already done.
    if (cancel || !loaded_) return;
    e.Guard([&] { UnloadEvent.Raise(cancel); });
    if (cancel || !loaded_) return;
    // Forms embedded in this window go with it, and so do the windows it owns (a popup hidden for
    // later use would keep the program running).
    for (auto& f : e.Forms()) {
        // An embedded form is told the same mode as its host, while an owned window sees an unload
        // by the program.
        if (f->host_ == this) f->DoUnload(mode);
        else if (f->owner_.lock().get() == this) f->DoUnload(1);
    }
    // Cleared before the teardown, so that an Unload called from within it returns at once.
    loaded_ = false;
    visible_ = false;
    e.ActivateNext(this);
    // The widgets are gone after this; a form that is shown again has to build them anew in Load.
    root_->Widgets().RemoveAll();
    native_.reset();
    backBuffer_.reset();
    // The next native window starts without the icon.
    iconApplied_ = false;
    if (host_) {
        if (auto h = hostWeak_.lock()) h->Refresh();
    }
    e.Unregister(this);
}

// The root is measured in zoomed units: an inner width of 1200 pixels at zoom 1.5 makes it 800
// wide.
void FormWindow::LayoutRoot() {
    double cw = InnerWidth(), ch = InnerHeight();
    double z = root_->ZoomFactor();
    WidgetAccess::SetGeometry(root_->Widget(), 0, 0, std::max(0.0, cw / z), std::max(0.0, ch / z));
    if (!loaded_) return;
    if (cw != lastInnerW_ || ch != lastInnerH_) {
        // Stored before the events are raised, so that a handler which leads back here with the
        // same size does not raise them again.
        lastInnerW_ = cw;
        lastInnerH_ = ch;
        auto keep = std::static_pointer_cast<FormWindow>(shared_from_this());
        auto& e = Engine::Get();
        e.Guard([&] { Resize.Raise(); });
        e.Guard([&] { ResizeWithDimensions.Raise(cw, ch); });
        Refresh();
    }
}

// A negative width or height keeps the present one. For an embedded form the numbers are relative
// to its host; otherwise they are the outer rectangle of the window, frame included.
void FormWindow::Move(double left, double top, double width, double height) {
    for (double v : {left, top, width, height})
        if (!std::isfinite(v)) Raise(vberr::InvalidCall, "Invalid window geometry");
    if (host_) {
        // Asks for the host to be repainted, so that the place the form leaves is drawn over.
        if (auto h = hostWeak_.lock()) h->Refresh();
        ex_ = left;
        ey_ = top;
        if (width >= 0) ew_ = width;
        if (height >= 0) eh_ = height;
        LayoutRoot();
        Refresh();
        return;
    }
    if (!native_) return;
    auto r = native_->OuterRect();
    // Rounded, then held to at least 1: 0.4 becomes 1, while -1 keeps the present width.
    int w = width < 0 ? r.w : std::max(1, int(std::lround(width)));
    int h = height < 0 ? r.h : std::max(1, int(std::lround(height)));
    native_->SetOuterRect(int(std::lround(left)), int(std::lround(top)), w, h);
    LayoutRoot();
}

double FormWindow::Left() const {
    if (host_) return ex_;
    return native_ ? native_->OuterRect().x : 0;
}
double FormWindow::Top() const {
    if (host_) return ey_;
    return native_ ? native_->OuterRect().y : 0;
}
double FormWindow::Width() const {
    if (host_) return ew_;
    // Without a native window, as after an unload, the width asked for at creation is returned.
    return native_ ? native_->OuterRect().w : initW_;
}
double FormWindow::Height() const {
    if (host_) return eh_;
    return native_ ? native_->OuterRect().h : initH_;
}
double FormWindow::InnerWidth() const {
    // An embedded form has no frame, so its inner and outer sizes are the same.
    if (host_) return ew_;
    return native_ ? native_->ClientRect().w : initW_;
}
double FormWindow::InnerHeight() const {
    if (host_) return eh_;
    return native_ ? native_->ClientRect().h : initH_;
}

void FormWindow::ClientScreenOrigin(double& x, double& y) const {
    if (host_) {
        double hx = 0, hy = 0;
        // Adds up the offsets through nested hosts: a host whose client area is at 100, 80 and a
        // form at 20, 10 in it give 120, 90.
        if (auto h = hostWeak_.lock()) h->ClientScreenOrigin(hx, hy);
        x = hx + ex_;
        y = hy + ey_;
        return;
    }
    if (!native_) {
        x = y = 0;
        return;
    }
    auto r = native_->ClientRect();
    x = r.x;
    y = r.y;
}

void FormWindow::Caption(const std::string& c) {
    // Kept even without a native window, because EnsureLoaded creates the next one with it.
    caption_ = c;
    if (native_) native_->SetCaption(c);
}

int FormWindow::WindowState() const { return native_ ? native_->WindowState() : 0; }

void FormWindow::WindowState(int state) {
    if (native_) native_->SetWindowState(state);
}

bool FormWindow::IsActive() const {
    auto* top = ui_detail::TopLevelOf(const_cast<FormWindow*>(this));
    // An embedded form counts as active when its top-level window is.
    return loaded_ && visible_ && Engine::Get().ActiveForm() == top;
}

void FormWindow::Activate() {
    auto* top = ui_detail::TopLevelOf(this);
    if (!top || !top->loaded_) return;
    // A window below a modal one never comes above it: the modal one is activated in its place.
    if (Engine::Get().InputBlocked(top)) top = Engine::Get().TopModal();
    if (top->native_) top->native_->Raise();
    Engine::Get().SetActive(top);
}

void FormWindow::IconImageKey(const std::string& key) {
    iconKey_ = key;
    // Makes ApplyIcon look up the new key even if an earlier icon is in place.
    iconApplied_ = false;
    ApplyIcon();
}

void FormWindow::ApplyIcon() {
    if (iconApplied_ || iconKey_.empty() || !native_) return;
    auto list = CairoEngine::Instance().ImageList();
    auto s = list ? list->Item(iconKey_) : nullptr;
    // The flag stays off when the key is not found, so the next attempt searches again.
    if (!s) return;
    native_->SetIcon(s.get());
    iconApplied_ = true;
}

void FormWindow::BorderStyle(int style) {
    if (host_ || style == borderStyle_) return;
    borderStyle_ = style;
    if (native_) native_->SetBorderStyle(style);
    // Another border can change the client area, and the root has to follow it.
    LayoutRoot();
}

void FormWindow::CaptionBarHeight(double px) {
    if (host_ || !std::isfinite(px)) return;
    // 29.6 becomes 30 and negative heights become 0. The value is kept for a native window created
    // later.
    captionBar_ = std::max(0, int(std::lround(px)));
    if (native_) native_->SetCaptionBar(captionBar_);
    LayoutRoot();
}

void FormWindow::SetMinSize(int width, int height) {
    minW_ = std::max(0, width);
    minH_ = std::max(0, height);
    if (native_) native_->SetMinSize(minW_, minH_);
}

void FormWindow::CaptionDragRegion(int x, int y, int width, int height) {
    if (native_) native_->SetCaptionRegion({x, y, std::max(0, width), std::max(0, height)});
}

void FormWindow::BeginCaptionDrag() {
    auto* top = ui_detail::TopLevelOf(this);
    if (top && top->native_) top->native_->BeginCaptionDrag();
}

intptr_t FormWindow::hWnd() const {
    auto* top = ui_detail::TopLevelOf(const_cast<FormWindow*>(this));
    // An embedded form shares the handle of its top-level window; 0 means there is no native
    // window.
    return top && top->native_ ? intptr_t(top->native_->Id()) : 0;
}

void FormWindow::Refresh() {
    // An embedded form has no native window to invalidate, so the request goes to the top-level
    // one.
    auto* top = ui_detail::TopLevelOf(this);
    if (!top) return;
    if (host_) Engine::Get().Invalidate(*top, ex_, ey_, ew_, eh_);
    else Engine::Get().Invalidate(*top, 0, 0, InnerWidth(), InnerHeight());
}

} // namespace pv

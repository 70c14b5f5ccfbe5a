/*
 * Runs the window loop: it takes input from a backend, routes it to forms and widgets, fires
 * timers, settles the focus, times the tool tip and repaints stale areas. One round is Iterate:
 * wait until something is due, dispatch the events, then timers, focus, tip and paint, so that
 * what handlers change can reach the screen in the same round. Hover, capture, press and drag live
 * in the one Engine as weak references, to be locked and checked again after a handler has run,
 * since handlers may remove widgets or run a nested loop. PaintWidgetTree and HitTest walk the
 * widget tree with the same scaling and must stay in step, and LocalUnits turns pixels back into
 * widget units.
 */
#include "platform/ui/UiEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FittedText.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"

namespace pv::ui_detail {

Engine& Engine::Get() {
    static Engine e;
    return e;
}

// The backend is made on first use, so the environment is read at that moment. Exactly "1" in
// PV_HEADLESS selects the headless one; an unset variable or another value tries the display
// first.
Backend& Engine::backend() {
    if (!backend_) {
        const char* h = std::getenv("PV_HEADLESS");
        backend_ = MakeBackend(h && std::string(h) == "1");
    }
    return *backend_;
}

// A null result from the SDL2 factory falls through to the headless backend. The failure text is
// cleared first, so that it can't describe an earlier attempt.
std::unique_ptr<Backend> Engine::MakeBackend(bool headless) {
    std::unique_ptr<Backend> b;
    displayFailure_.clear();
    if (!headless) b = CreateSdl2Backend(displayFailure_);
    if (!b) b = CreateHeadlessBackend();
    return b;
}

// Without force, a loaded top-level window makes this raise before anything is changed; embedded
// forms don't count.
void Engine::SetBackend(std::unique_ptr<Backend> b, bool force) {
    if (!force && AnyTopLevelLoaded()) Raise(vberr::InvalidCall, "The UI backend cannot change while windows are loaded");
    // Forms of the old backend lose their native windows with it.
    for (auto& f : Forms()) FormAccess::ForceUnload(*f);
    for (auto& w : all_)
        if (auto f = w.lock()) FormAccess::ForceUnload(*f);
    all_.clear();
    forms_.clear();
    modal_.clear();
    active_ = nullptr;
    keyForm = nullptr;
    hover.reset();
    disabledHover.reset();
    capture.reset();
    pressed.reset();
    moving.reset();
    drag = Drag{};
    tip = Tip{};
    tipQuietOver.reset();
    buttonsHeld = 0;
    // A null b is accepted: the next call of backend() then makes one from the environment.
    backend_ = std::move(b);
}

int64_t Engine::Now() { return backend().NowMs(); }

// Registering a form twice leaves one entry, so a form is not painted or searched twice.
void Engine::Register(const std::shared_ptr<FormWindow>& f) {
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end()) forms_.push_back(f);
}

// Besides the list entry, this clears raw pointers to f, which would dangle once the form is gone.
// A tip shown in f goes too, as it holds such a pointer.
void Engine::Unregister(FormWindow* f) {
    if (keyForm == f) keyForm = nullptr;
    if (tip.form == f) HideTip();
    if (captureForm == f) {
        captureForm = nullptr;
        capture.reset();
    }
    std::erase(modal_, f);
    auto it = std::find_if(forms_.begin(), forms_.end(), [&](auto& p) { return p.get() == f; });
    if (it != forms_.end()) {
        auto keep = *it; // the form may die with its last reference; not inside the erase
        forms_.erase(it);
    }
}

// Forms without a native window are passed over. The result is null when the window has gone since
// its event was queued, and DispatchInput then drops the event.
FormWindow* Engine::FindTopLevel(uint32_t id) const {
    for (auto& f : forms_)
        if (auto* n = FormAccess::Native(*f); n && n->Id() == id) return f.get();
    return nullptr;
}

bool Engine::AnyTopLevelLoaded() const {
    return std::any_of(forms_.begin(), forms_.end(), [](auto& f) { return !f->IsEmbedded() && f->Loaded(); });
}

namespace {
void SetHover(Engine& e, const std::shared_ptr<WidgetCore>& nh);
} // namespace

// Pointer state is dropped because the release of a button held now may go to the dialog, which
// would leave the old widget captured. modalLoops_ counts up and is not lowered in PopModal:
// MouseUp compares two readings of it to learn whether a dialog opened in between.
void Engine::PushModal(FormWindow* f) {
    modal_.push_back(f);
    ++modalLoops_;
    capture.reset();
    captureForm = nullptr;
    pressed.reset();
    moving.reset();
    SetHover(*this, nullptr);
}

// Searches from the end, so the innermost entry of f goes when it is there twice: A, B, A becomes
// A, B. The base() of a reverse iterator points one element further on, hence the next().
void Engine::PopModal(FormWindow* f) {
    auto it = std::find(modal_.rbegin(), modal_.rend(), f);
    if (it != modal_.rend()) modal_.erase(std::next(it).base());
}

// Windows shown before the innermost modal one are blocked, those shown after it are not, so a
// window opened by the dialog stays usable. With the dialog at serial 5, a window with serial 3 is
// blocked and one with 7 is not.
bool Engine::InputBlocked(FormWindow* top) const {
    if (modal_.empty() || !top) return false;
    FormWindow* m = modal_.back();
    if (top == m) return false;
    return FormAccess::ShowSerial(*top) < FormAccess::ShowSerial(*m);
}

void Engine::SetActive(FormWindow* f) {
    if (f == active_) return;
    FormWindow* old = active_;
    // Set before the events, so that handlers already see the new active form and a nested call
    // with the same form returns at once.
    active_ = f;
    if (old) {
        // Holds the form while its handler runs, which may drop the last other reference to it.
        auto keep = std::static_pointer_cast<FormWindow>(old->shared_from_this());
        Guard([&] { old->Deactivated.Raise(); });
    }
    if (f) {
        auto keep = std::static_pointer_cast<FormWindow>(f->shared_from_this());
        Guard([&] { f->Activated.Raise(); });
    }
}

// Does nothing unless the leaving form is the active one. Otherwise the visible, loaded form shown
// last takes over, leaving out embedded ones; with no candidate the active form becomes null.
void Engine::ActivateNext(FormWindow* leaving) {
    if (active_ != leaving) return;
    FormWindow* best = nullptr;
    for (auto& f : forms_) {
        if (f.get() == leaving || FormAccess::Host(*f) || !f->Loaded() || !f->Visible()) continue;
        if (!best || FormAccess::ShowSerial(*f) > FormAccess::ShowSerial(*best)) best = f.get();
    }
    SetActive(best);
}

// The argument isn't read: the sweep goes by expired references, so a timer that still has an
// owner stays in the list.
void Engine::RemoveTimer(PlatformTimer*) {
    std::erase_if(timers_, [](auto& w) { return w.expired(); });
}

// While errors are collected, the first one is kept and later ones are dropped. Otherwise the
// error is thrown again here, because the reporting function works on the exception being handled.
void Engine::ReportError(std::exception_ptr ep) {
    if (collectErrors) {
        if (!firstError) firstError = ep;
        return;
    }
    try {
        std::rethrow_exception(ep);
    } catch (...) {
        ReportCurrentException(kHandlerErrorSource);
    }
}

// Forgets the failure noted for w, and on the way those of widgets that no longer exist.
void Engine::DropPaintFailure(WidgetCore& w) {
    if (paintFailures_.empty()) return;
    std::erase_if(paintFailures_, [&](const PaintFailure& f) {
        auto failed = f.widget.lock();
        return !failed || failed.get() == &w;
    });
}

void Engine::PaintFailed(WidgetCore& w, std::exception_ptr ep) {
    // Stays empty for an exception of an unknown type, so two of those count as the same error. An
    // error number 5 gives the text "5 " followed by its description.
    std::string error;
    try {
        std::rethrow_exception(ep);
    } catch (const VbError& e) {
        error = std::to_string(e.Number()) + " " + e.Description();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
    }
    DropPaintFailure(w);
    // The widget's own entry was dropped just above, so this finds the same error text at another
    // widget. Ten widgets failing alike thus cause one report, not ten.
    const bool told = std::any_of(paintFailures_.begin(), paintFailures_.end(),
                                  [&](const PaintFailure& f) { return f.error == error; });
    // Noted before the report: the report's own repaints find it.
    paintFailures_.push_back({w.weak_from_this(), error});
    if (!told) ReportError(ep);
}

// ---------------------------------------------------------------- loop

int64_t Engine::NextDue() {
    // Stays -1 when nothing is scheduled; otherwise it ends as the earliest of the times taken
    // below.
    int64_t due = -1;
    auto take = [&](int64_t t) {
        if (due < 0 || t < due) due = t;
    };
    // A timer whose handler is running is left out. FireTimers would skip it, and once its time
    // had passed, a nested loop would get a timeout of 0 again and again.
    for (auto& w : timers_)
        if (auto t = w.lock(); t && t->Enabled() && t->Interval() > 0 && !TimerAccess::Firing(*t))
            take(TimerAccess::Due(*t));
    for (auto& f : forms_)
        if (!f->IsEmbedded() && f->Loaded() && f->Visible() && FormAccess::Dirty(*f) && !FormAccess::Painting(*f))
            take(FormAccess::PaintDue(*f));
    // A shownAt of -1 means not shown yet, so the end of the delay is due. After UpdateTip has set
    // it to -2 the tip has had its time and adds nothing.
    if (!tip.widget.expired()) {
        if (!tip.visible && tip.shownAt == -1) take(tip.since + tip.delay);
        else if (tip.visible) take(tip.shownAt + tip.duration);
    }
    return due;
}

// With wait, the timeout is the time left until the next due moment: due 1250 at time 1200 gives
// 50, an overdue 1190 gives 0, and -1 says nothing is scheduled. Without wait it is 0. The result
// is the backend's answer, which RunUntil needs to notice that no input can come.
bool Engine::Iterate(bool wait) {
    std::deque<InputEvent> events;
    int64_t timeout = 0;
    if (wait) {
        int64_t due = NextDue();
        timeout = due < 0 ? -1 : std::max<int64_t>(0, due - Now());
    }
    bool ok = backend().Wait(timeout, events);
    // The queue is local to this call and an event leaves it before its dispatch. A handler that
    // runs a nested loop therefore can't handle it twice, but the rest of this batch waits until
    // that loop ends.
    while (!events.empty()) {
        InputEvent e = std::move(events.front());
        events.pop_front();
        Dispatch(e);
    }
    // Painting comes last so that it shows what the handlers, the focus move and the tip changed.
    FireTimers();
    SettleFocus();
    UpdateTip();
    PaintPending();
    return ok;
}

// The condition is tested before the first round, so a loop that is already finished handles no
// events.
void Engine::RunUntil(const std::function<bool()>& done) {
    while (!done())
        if (!Iterate(true))
            Raise(vberr::InvalidCall, "The UI loop waits for input that can never come");
}

void Engine::DoEvents() { Iterate(false); }

void Engine::FireTimers() {
    int64_t now = Now();
    // A copy, because a handler may create or destroy timers while this list is walked.
    auto snapshot = timers_;
    for (auto& w : snapshot) {
        auto t = w.lock();
        if (!t || !t->Enabled() || t->Interval() <= 0 || TimerAccess::Firing(*t)) continue;
        if (TimerAccess::Due(*t) > now) continue;
        // Counted from now, not from the missed time, so ticks that were late are not made up.
        // With an interval of 100 and a due time of 1000, firing at 1250 gives one tick and the
        // next at 1350. Being set before the handler, it includes the handler's own running time.
        TimerAccess::Due(*t) = now + t->Interval();
        // Keeps a nested loop inside the handler from firing the same timer again.
        TimerAccess::Firing(*t) = true;
        Guard([&] { t->Timer.Raise(); });
        TimerAccess::Firing(*t) = false;
    }
}

// ---------------------------------------------------------------- paint

void Engine::Invalidate(FormWindow& top, double x, double y, double w, double h) {
    // Written as a negated test so that a width or height that is not a number is refused as well.
    if (!(w > 0 && h > 0)) return;
    const PixelRect area = PixelRect::FromSize(x, y, w, h);
    PixelRect& dirtyRect = FormAccess::DirtyRect(top);
    bool& dirty = FormAccess::Dirty(top);
    // The first request after a paint sets both the area and the due time. Without a backend the
    // due time is 0, so that asking for a repaint doesn't create one just for its clock.
    if (!dirty) {
        dirtyRect = area;
        dirty = true;
        // A repaint asked for while the window paints waits a frame, so that a widget that refreshes
        // itself in its paint cannot keep the loop busy.
        FormAccess::PaintDue(top) = HasBackend() ? Now() + (FormAccess::Painting(top) ? 15 : 0) : 0;
    } else {
        // Grows the area but leaves the due time, so a steady stream of requests can't put the
        // paint off.
        dirtyRect = dirtyRect.United(area);
    }
}

void Engine::PaintPending() {
    int64_t now = Now();
    for (auto& f : Forms()) {
        // Embedded forms have no turn of their own here: PaintForm draws them as part of their
        // host.
        if (f->IsEmbedded() || !f->Loaded() || !f->Visible()) continue;
        if (!FormAccess::Dirty(*f) || FormAccess::Painting(*f) || FormAccess::PaintDue(*f) > now) continue;
        PaintForm(*f);
    }
}

static void TipFont(DrawingContext& cc) {
    auto t = WidgetEngine::Instance().Theme();
    cc.SetFont(t ? t->GetIconFontName() : "DejaVu Sans", 9, 0x202020);
}

// Below the pointer, inside its form's client area (above the pointer where it does not fit below).
void Engine::PlaceTip() {
    if (!tip.form) return;
    // A one-pixel image is enough, as the context serves only to measure the text in the tip's
    // font.
    auto surface = DrawingSurface::NewImage(1, 1);
    auto cc = surface->NewContext();
    TipFont(*cc);
    // One line per line of the text (a shortened text's whole text above the widget's own tip).
    double tw = 0, th = 6;
    // The <= lets empty text and a trailing line break count as a line. For "ab\ncd" the starts
    // are 0 and 3, then 6 is past the size of 5 and the loop ends with two lines.
    for (size_t start = 0; start <= tip.text.size();) {
        size_t end = tip.text.find('\n', start);
        if (end == std::string::npos) end = tip.text.size();
        tw = std::max(tw, cc->TextWidth(std::string_view(tip.text).substr(start, end - start)));
        th += cc->FontHeight();
        start = end + 1;
    }
    // Five pixels on each side, matching the text offset in DrawTip; the 6 that th starts with is
    // three above and three below.
    tw += 10;
    const double cw = std::lround(tip.form->InnerWidth()), ch = std::lround(tip.form->InnerHeight());
    // Pushed left where it would pass the right edge. With the pointer at y 580, a window 600 high
    // and a tip 20 high, 600 + 20 doesn't fit, so y becomes 580 - 20 - 4 = 556.
    double x = std::min(tip.x, cw - tw), y = tip.y + 20;
    if (y + th > ch) y = tip.y - th - 4;
    // A tip too large for the window starts at 0, so that its beginning is what stays readable.
    tip.box = PixelRect::FromSize(std::max(0.0, x), std::max(0.0, y), tw, th);
}

static void DrawTip(DrawingContext& cc, const Engine::Tip& tip, double dx, double dy) {
    cc.Save();
    // The box is in window pixels, so scaling left over from widgets must not apply to it.
    cc.ResetMatrix();
    TipFont(cc);
    const PixelRect b = tip.box;
    cc.Rectangle(b.x0 + dx, b.y0 + dy, b.Width(), b.Height());
    cc.SetSourceColour(0xE1FFFF, 1.0);
    cc.Fill(true);
    cc.SetLineWidth(1);
    cc.SetSourceColour(0x767676, 1.0);
    cc.Stroke();
    cc.DrawTextAt(b.x0 + dx + 5, b.y0 + dy + 3, tip.text);
    cc.Restore();
}

// Tells whether the tip touches f and by how much to shift its box into f's client pixels. With
// the tip's form at screen x 100 and f at 300, dx is -200 and a box from 250 to 330 lies at 50 to
// 130 in f. The offsets are meant for use when the result is true.
bool Engine::TipOver(FormWindow& f, double& dx, double& dy) const {
    if (!tip.visible || !tip.form || tip.text.empty() || tip.box.Empty()) return false;
    dx = dy = 0;
    if (&f == tip.form) return true;
    if (f.IsEmbedded() || !f.Loaded() || !f.Visible()) return false;
    double tx, ty, fx, fy;
    tip.form->ClientScreenOrigin(tx, ty);
    f.ClientScreenOrigin(fx, fy);
    dx = tx - fx;
    dy = ty - fy;
    const PixelRect there{tip.box.x0 + dx, tip.box.y0 + dy, tip.box.x1 + dx, tip.box.y1 + dy};
    return !there.Intersected(PixelRect::FromSize(0, 0, f.InnerWidth(), f.InnerHeight())).Empty();
}

// Goes by the box and visibility as they are now. A change to the tip therefore needs one call
// before it, to wipe the old place, and one after it, to draw the new one.
void Engine::RefreshTipWindows() {
    double dx, dy;
    for (auto& f : Forms())
        if (TipOver(*f, dx, dy)) f->Refresh();
}

void Engine::HideTip() {
    // Must come before the reset, since TipOver finds no windows once the tip is no longer
    // visible.
    if (tip.visible) RefreshTipWindows();
    tip = Tip{};
}

void Engine::PaintForm(FormWindow& f) {
    auto keep = std::static_pointer_cast<FormWindow>(f.shared_from_this());
    int cw = int(std::lround(f.InnerWidth())), ch = int(std::lround(f.InnerHeight()));
    // Cleared before painting, so that a request made by a widget while it paints marks the window
    // again instead of being lost. The dirty area itself stays readable until the next Invalidate
    // replaces it.
    FormAccess::Dirty(f) = false;
    if (cw <= 0 || ch <= 0) return;
    auto& bb = FormAccess::BackBuffer(f);
    bool full = false;
    // A new buffer has no earlier content to keep, so it is painted in full rather than just in
    // the dirty area.
    if (!bb || bb->Width() != cw || bb->Height() != ch) {
        bb = DrawingSurface::NewImage(cw, ch);
        full = true;
    }
    const PixelRect window{0, 0, double(cw), double(ch)};
    // The tip may lie anywhere: repaint everything while one is involved.
    double tipX = 0, tipY = 0;
    const bool tipOver = TipOver(f, tipX, tipY);
    const bool everything = full || tip.form == &f || tipOver;
    const PixelRect clip = everything ? window : FormAccess::DirtyRect(f).WholePixels().Intersected(window);
    if (clip.Empty()) return;
    FormAccess::Painting(f) = true;
    // Raised outside the try and lowered after the catch, so an exception from painting leaves
    // neither the depth nor the painting flag stuck.
    ++handlerDepth;
    try {
        auto cc = bb->NewContext();
        cc->FitTexts(true);
        PaintingWidget::Window(&f);
        // Save and Restore confine the operator to this one fill; the widgets then draw with the
        // normal one.
        cc->Save();
        cc->Rectangle(clip.x0, clip.y0, clip.Width(), clip.Height());
        cc->SetOperator(0);
        cc->Fill();
        cc->Restore();
        FormRoot& root = FormAccess::Root(f);
        PaintWidgetTree(root.Widget(), *cc, 0, 0, root.ZoomFactor(), clip);
        // Embedded forms lie above the host's own widgets, later ones over earlier ones. FormAt
        // walks the same list backwards, so the form seen on top is the one that gets the pointer.
        for (auto& e : Forms()) {
            if (FormAccess::Host(*e) != &f || !e->Visible()) continue;
            double ex = e->Left(), ey = e->Top();
            FormRoot& er = FormAccess::Root(*e);
            PaintWidgetTree(er.Widget(), *cc, ex, ey, er.ZoomFactor(),
                            clip.Intersected(PixelRect::FromSize(ex, ey, e->Width(), e->Height())));
        }
        if (tipOver) DrawTip(*cc, tip, tipX, tipY);
    } catch (...) {
        ReportError(std::current_exception());
    }
    --handlerDepth;
    FormAccess::Painting(f) = false;
    ++FormAccess::PaintCount(f);
    FormAccess::ApplyIcon(f);
    // Only what was painted goes to the screen.
    if (auto* n = FormAccess::Native(f))
        n->Present(*bb, Rect{int(clip.x0), int(clip.y0), int(clip.Width()), int(clip.Height())});
}

// px and py are the widget's corner in window pixels and rz the scale of its own size; its content
// and children use ContentZoom. Left 5 in a parent at 10 with scale 1.5 gives 17.5, and a width of
// 20 ends at 47.5; halves round to even, so the area runs from 18 to 48.
void PaintWidgetTree(WidgetCore& w, DrawingContext& cc, double px, double py, double rz, PixelRect clip) {
    if (!w.Visible()) return;
    // The widget's own area, on whole pixels.
    const PixelRect area{std::nearbyint(px), std::nearbyint(py), std::nearbyint(px + w.Width() * rz),
                         std::nearbyint(py + w.Height() * rz)};
    // The narrowed clip is handed on to the children, so they can't draw outside their parent, and
    // an empty one skips the whole branch.
    clip = clip.Intersected(area);
    if (clip.Empty()) return;
    double cz = ContentZoom(w);
    // Keeps the widget alive through its own paint handler, which may remove it.
    auto keep = w.shared_from_this();
    if (auto owner = w.OwnerObject()) {
        cc.Save();
        // The clip rectangle is in window pixels, so it has to be set before the move and scale
        // for the owner's units.
        cc.ResetMatrix();
        cc.Rectangle(clip.x0, clip.y0, clip.Width(), clip.Height());
        cc.Clip();
        cc.Translate(area.x0, area.y0);
        cc.Scale(cz, cz);
        PaintingWidget painting(w, cc, clip);
        // The size passed is the rounded pixel size divided by the zoom, 30 / 1.5 = 20 units, so
        // that drawing to the full width ends on a pixel edge.
        Engine::Get().GuardPaint(
            w, [&] { owner->W_Paint(cc, area.x0, area.y0, area.Width() / cz, area.Height() / cz, nullptr); });
        cc.Restore();
        // Restoring a cairo state doesn't restore the path, so a leftover one would run into the
        // next widget's drawing.
        cc.ClearPath();
    }
    for (auto& c : w.Widgets().Items()) {
        WidgetCore& cw = c->Widget();
        if (cw.Parent() != &w) continue; // removed while painting
        // Passes the unrounded position on, so that rounding doesn't add up over nested levels.
        PaintWidgetTree(cw, cc, px + cw.Left() * cz, py + cw.Top() * cz, cz, clip);
    }
}

// Children are tried from last to first, the reverse of the painting order, so the one on top
// wins; w itself is the answer when none is hit. The left and top edges belong to the widget and
// the right and bottom ones don't: 10 with a width of 20 takes 10 but not 30. Disabled widgets are
// found too.
WidgetCore* HitTest(WidgetCore& w, double x, double y, double px, double py, double rz) {
    if (!w.Visible()) return nullptr;
    if (x < px || y < py || x >= px + w.Width() * rz || y >= py + w.Height() * rz) return nullptr;
    double cz = ContentZoom(w);
    auto items = w.Widgets().Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        WidgetCore& c = (*it)->Widget();
        if (auto* h = HitTest(c, x, y, px + c.Left() * cz, py + c.Top() * cz, cz)) return h;
    }
    return &w;
}

// ---------------------------------------------------------------- input

namespace {

struct Target {
    FormWindow* form = nullptr;
    double lx = 0, ly = 0; // form client pixels
};

// A disabled embedded form is skipped, so the pointer then reaches the host or another form at
// that place.
Target FormAt(FormWindow& top, double x, double y) {
    Target t{&top, x, y};
    auto forms = Engine::Get().Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        FormWindow* e = it->get();
        if (FormAccess::Host(*e) != &top || !e->Visible() || !e->Enabled()) continue;
        if (x >= e->Left() && y >= e->Top() && x < e->Left() + e->Width() && y < e->Top() + e->Height())
            return {e, x - e->Left(), y - e->Top()};
    }
    return t;
}

// For a captured pointer: the position is given relative to f even outside its area, so it may be
// negative. If f is no longer hosted by top, top itself is used.
Target Relative(FormWindow& top, FormWindow* f, double x, double y) {
    if (f && f != &top && FormAccess::Host(*f) == &top) return {f, x - f->Left(), y - f->Top()};
    return {&top, x, y};
}

// The root widget stands for the empty area of the form and is reported as no widget.
WidgetCore* Under(const Target& t) {
    FormRoot& root = FormAccess::Root(*t.form);
    WidgetCore* h = HitTest(root.Widget(), t.lx, t.ly, 0, 0, root.ZoomFactor());
    return h == &root.Widget() ? nullptr : h;
}

// The widget that takes the pointer's input there: none over a disabled one.
std::shared_ptr<WidgetCore> WidgetAt(const Target& t) {
    WidgetCore* h = Under(t);
    if (!h || !h->IsEffectivelyEnabled()) return nullptr;
    return h->shared_from_this();
}

// The disabled widget there, which only shows its tool tip.
std::shared_ptr<WidgetCore> DisabledAt(const Target& t) {
    WidgetCore* h = Under(t);
    if (!h || h->IsEffectivelyEnabled()) return nullptr;
    return h->shared_from_this();
}

// The inverse of the scaling in PaintWidgetTree: pixel 47 in a widget that starts at 17 with zoom
// 1.5 is unit 20.
void LocalUnits(WidgetCore& w, const Target& t, double& x, double& y) {
    double ax, ay;
    AbsoluteOrigin(w, ax, ay);
    double cz = ContentZoom(w);
    x = (t.lx - ax) / cz;
    y = (t.ly - ay) / cz;
}

// A widget removed by a handler may live on through a shared pointer, so being non-null isn't
// enough; callers ask this again after events.
bool Attached(const std::shared_ptr<WidgetCore>& w) { return w && FormOf(*w) != nullptr; }

// Buttons keep bits 1 and 2, but button bit 4 moves to 16 because 4 and 8 carry the shift state
// here. Buttons 5 with shift 1 give 1 + 16 + 4 = 21.
int MouseKeys(int buttons, int shift) {
    int k = 0;
    if (buttons & 1) k |= 1;
    if (buttons & 2) k |= 2;
    if (buttons & 4) k |= 16;
    if (shift & 1) k |= 4;
    if (shift & 2) k |= 8;
    return k;
}

void SetHover(Engine& e, const std::shared_ptr<WidgetCore>& nh) {
    // Cleared even when the hover stays the same; MouseMove sets it again afterwards if a disabled
    // widget is under the pointer.
    e.disabledHover.reset();
    auto old = e.hover.lock();
    if (old == nh) return;
    e.hover = nh;
    if (old && Attached(old)) {
        FireEnterLeave(*old, false, nh.get());
        old->Refresh();
    }
    // Checked after the leave event, whose handler may have removed the widget being entered.
    if (nh && Attached(nh)) {
        FireEnterLeave(*nh, true, old.get());
        nh->Refresh();
    }
    UpdateCursor();
}

WidgetCore* FindButton(WidgetCore& w, bool isDefault, WidgetCore* prefer) {
    // The focused widget when it is such a button, else the last marked visible and enabled one.
    auto ok = [&](WidgetCore& c) {
        return (isDefault ? c.IsDefaultButton() : c.IsCancelButton()) && c.IsEffectivelyVisible() &&
               c.IsEffectivelyEnabled();
    };
    if (prefer && ok(*prefer)) return prefer;
    WidgetCore* found = nullptr;
    std::function<void(WidgetCore&)> walk = [&](WidgetCore& c) {
        if (ok(c)) found = &c;
        for (auto& k : c.Widgets().Items()) walk(k->Widget());
    };
    walk(w);
    return found;
}

} // namespace

// The top-level window's own image or pointer overrides those of its widgets. Only when it has
// neither, with 0 and 32512 counting as none, does the nearest setting from the hovered widget
// upwards apply. Without a hovered widget the active form's window is used.
void UpdateCursor() {
    auto& e = Engine::Get();
    FormWindow* top = nullptr;
    auto h = e.hover.lock();
    if (h) top = TopLevelOf(FormOf(*h));
    if (!top) top = e.ActiveForm();
    if (!top || !FormAccess::Native(*top)) return;
    int id = 0;
    std::string key;
    FormRoot& root = FormAccess::Root(*top);
    if (!root.Widget().MouseIconImageKey().empty()) key = root.Widget().MouseIconImageKey();
    else if (root.Widget().MousePointer() != 0 && root.Widget().MousePointer() != 32512) id = root.Widget().MousePointer();
    else {
        for (WidgetCore* c = h.get(); c; c = c->Parent()) {
            if (!c->MouseIconImageKey().empty()) {
                key = c->MouseIconImageKey();
                break;
            }
            if (c->MousePointer() != 0) {
                id = c->MousePointer();
                break;
            }
        }
    }
    std::shared_ptr<DrawingSurface> img;
    if (!key.empty())
        if (auto list = CairoEngine::Instance().ImageList()) img = list->Item(key);
    FormAccess::Native(*top)->SetCursor(id == 0 ? 32512 : id, img.get());
}

void Engine::QuietTip() {
    HideTip();
    // Remembers the widget under the pointer, so that UpdateTip shows no tip for it until the
    // pointer is over something else.
    tipQuietOver = hover.expired() ? disabledHover : hover;
}

void Engine::UpdateTip() {
    auto h = hover.lock();
    if (!h) h = disabledHover.lock();
    int64_t now = Now();
    std::string text;
    if (tipQuietOver.lock() != h) tipQuietOver.reset();
    // No tip while a button is held or a drag runs: the text stays empty and a visible tip is
    // hidden below.
    if (h && !buttonsHeld && !drag.active && Attached(h) && tipQuietOver.expired()) {
        double ox = 0, oy = 0;
        if (FormWindow* top = TopLevelOf(FormOf(*h))) top->ClientScreenOrigin(ox, oy);
        text = TipTextAt(*h, mouseScreenX - ox, mouseScreenY - oy);
    }
    if (text.empty()) {
        HideTip();
        return;
    }
    // Another widget, or another shortened text of the same one: a tip of its own.
    if (tip.widget.lock() != h || tip.text != text) {
        HideTip();
        tip.widget = h;
        tip.since = now;
        tip.text = text;
        const WidgetCore& owner = TipOwner(*h);
        tip.delay = owner.ToolTipDelay();
        tip.duration = owner.ToolTipDuration();
        return;
    }
    // With a start at 1000, a delay of 500 and a duration of 5000, the tip appears in the first
    // round from 1500 on and, if that is at 1500, goes at 6500.
    if (!tip.visible && tip.shownAt == -1 && now - tip.since >= tip.delay) {
        tip.visible = true;
        tip.shownAt = now;
        tip.form = TopLevelOf(FormOf(*h));
        if (tip.form) {
            double ox, oy;
            tip.form->ClientScreenOrigin(ox, oy);
            tip.x = mouseScreenX - ox;
            tip.y = mouseScreenY - oy;
            // Places the box first, since an empty box would make RefreshTipWindows find no
            // window.
            PlaceTip();
            RefreshTipWindows();
        }
    } else if (tip.visible && now - tip.shownAt >= tip.duration) {
        RefreshTipWindows();
        tip.visible = false;
        tip.shownAt = -2; // not again until the pointer moves to another widget
    }
}

// Exchanges the text of the current tip without restarting its delay or duration. Both the old and
// the new box are refreshed; if the new text is empty, the tip turns invisible and the second
// refresh finds nothing.
void Engine::RetextTip() {
    auto w = tip.widget.lock();
    if (!w) return;
    double ox = 0, oy = 0;
    if (FormWindow* top = TopLevelOf(FormOf(*w))) top->ClientScreenOrigin(ox, oy);
    RefreshTipWindows();
    tip.text = TipTextAt(*w, mouseScreenX - ox, mouseScreenY - oy);
    if (tip.text.empty()) tip.visible = false;
    PlaceTip();
    RefreshTipWindows();
}

void Engine::SettleFocus() {
    if (settlingFocus_) return; // a Validate that shows a message runs a loop of its own
    settlingFocus_ = true;
    // Clears the flag on leaving by an exception as well; otherwise the focus would not be settled
    // again.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{settlingFocus_};
    for (auto& f : Forms()) {
        // A window below a modal dialog waits: what its handler disabled while the dialog runs (a busy
        // button) is mostly enabled again when it ends.
        if (InputBlocked(TopLevelOf(f.get()))) continue;
        FormRoot& root = FormAccess::Root(*f);
        auto focus = FormAccess::Focus(root).lock();
        if (!focus || (focus->IsEffectivelyVisible() && focus->IsEffectivelyEnabled())) continue;
        // A focused widget that has left this form has no place in its tab order, so the focus is
        // then cleared instead of moved on.
        WidgetCore* next = focus->Root().get() == &root ? NextTabStop(root.Widget(), focus.get(), false) : nullptr;
        MoveFocus(root, next ? next->shared_from_this() : nullptr, false);
    }
}

// Settles before the event so that keys don't go to a widget hidden or disabled in the meantime,
// and after it for what the event's own handlers changed.
void Engine::Dispatch(const InputEvent& ev) {
    SettleFocus();
    DispatchInput(ev);
    SettleFocus();
}

void Engine::DispatchInput(const InputEvent& ev) {
    FormWindow* top = FindTopLevel(ev.window);
    if (!top) return;
    auto keepTop = std::static_pointer_cast<FormWindow>(top->shared_from_this());
    switch (ev.kind) {
    case InputEvent::Resized:
    case InputEvent::Moved:
        FormAccess::LayoutRoot(*top);
        top->Refresh();
        return;
    case InputEvent::Expose:
        top->Refresh();
        return;
    case InputEvent::Close:
        // A disabled window is busy: it is not closed under its work.
        if (!InputBlocked(top) && top->Enabled()) FormAccess::DoUnload(*top, 0);
        return;
    case InputEvent::FocusGained:
        SetActive(top);
        return;
    case InputEvent::FocusLost:
        if (active_ == top) SetActive(nullptr);
        return;
    case InputEvent::MouseLeft:
        // A captured widget keeps the pointer while it is outside the window, so the hover stays
        // as it is.
        if (!capture.lock()) SetHover(*this, nullptr);
        return;
    case InputEvent::Minimized:
    case InputEvent::Restored:
        return;
    default:
        break;
    }
    double ox, oy;
    top->ClientScreenOrigin(ox, oy);
    if (ev.kind == InputEvent::MouseDown || ev.kind == InputEvent::MouseUp || ev.kind == InputEvent::MouseMove ||
        ev.kind == InputEvent::Wheel) {
        mouseScreenX = ox + ev.x;
        mouseScreenY = oy + ev.y;
    }
    // Recorded before the test for blocked windows, so that the held buttons stay right while a
    // dialog is open.
    if (ev.kind == InputEvent::MouseUp || ev.kind == InputEvent::MouseDown) buttonsHeld = ev.buttons;
    // A release passes even for a blocked window, because the MouseUp case must still end the
    // capture.
    if (ev.kind != InputEvent::MouseUp && (InputBlocked(top) || !top->Enabled())) return;

    switch (ev.kind) {
    case InputEvent::MouseDown: {
        Target t = FormAt(*top, ev.x, ev.y);
        keyForm = t.form;
        SetActive(top);
        HideTip();
        double z = FormAccess::Root(*t.form).ZoomFactor();
        auto keepF = std::static_pointer_cast<FormWindow>(t.form->shared_from_this());
        Guard([&] { t.form->MouseDown.Raise(ev.button, ev.shift, t.lx / z, t.ly / z); });
        FormAccess::Root(*t.form).FocusCues(false);
        // Looked up after the form's handler, which may have moved, removed or disabled widgets.
        auto w = WidgetAt(t);
        capture = w;
        captureForm = t.form;
        pressed = w;
        if (!w) return;
        if (w->CanGetFocus()) w->SetFocus();
        // Taking the focus can run handlers that remove the widget.
        if (!Attached(w)) return;
        double x, y;
        // The double click comes before the MouseDown of the same press, and needs both presses on
        // the same widget.
        if (ev.clicks >= 2 && lastClick.lock() == w) FireSimple(*w, WidgetEvent::DblClick);
        lastClick = w;
        if (!Attached(w)) return;
        LocalUnits(*w, t, x, y);
        FireMouse(*w, WidgetEvent::MouseDown, ev.button, ev.shift, x, y);
        if (Attached(w) && w->DragMovable() && ev.button == 1) {
            moving = w;
            moveStartX = t.lx;
            moveStartY = t.ly;
            moveLeft0 = w->Left();
            moveTop0 = w->Top();
        }
        drag.pressX = t.lx;
        drag.pressY = t.ly;
        return;
    }
    case InputEvent::MouseMove: {
        auto cap = capture.lock();
        if (cap && !Attached(cap)) {
            capture.reset();
            cap.reset();
        }
        // While captured, the position stays relative to the form where the press began, even over
        // another form.
        Target t = cap ? Relative(*top, captureForm, ev.x, ev.y) : FormAt(*top, ev.x, ev.y);
        double z = FormAccess::Root(*t.form).ZoomFactor();
        auto keepF = std::static_pointer_cast<FormWindow>(t.form->shared_from_this());
        Guard([&] { t.form->MouseMove.Raise(ev.buttons, ev.shift, t.lx / z, t.ly / z); });
        auto hit = WidgetAt(t);
        if (!cap) {
            SetHover(*this, hit);
            if (!hit) disabledHover = DisabledAt(t);
        }
        UpdateTip(); // the delay counts from the moment the pointer arrives
        if (auto mv = moving.lock(); mv && Attached(mv) && mv->DragMovable() && (ev.buttons & 1)) {
            double pz = mv->Parent() ? ContentZoom(*mv->Parent()) : 1.0;
            // Taken from the start values each time, so rounding doesn't build up. Pressed at 100
            // and now at 130 with a parent zoom of 1.5, a widget that began at 40 goes to 60.
            mv->Move(moveLeft0 + (t.lx - moveStartX) / pz, moveTop0 + (t.ly - moveStartY) / pz);
        }
        if (drag.active) {
            auto src = drag.source.lock();
            // Starts at 0 on each move, so a place without a willing target shows the refusing
            // cursor 32648 unless the source turns the default cursors off.
            int effect = 0;
            if (hit) {
                double x, y;
                LocalUnits(*hit, t, x, y);
                if (auto o = hit->OwnerObject())
                    Guard([&] { o->W_DragOverDst(drag.data, drag.allowed, effect, ev.buttons, ev.shift, x, y); });
            }
            drag.over = hit;
            drag.effect = effect;
            bool defaultCursors = true;
            if (src)
                if (auto o = src->OwnerObject()) Guard([&] { o->W_DragGiveFeedbackSrc(effect, defaultCursors); });
            if (defaultCursors)
                if (auto* n = FormAccess::Native(*top)) n->SetCursor(effect ? 32512 : 32648, nullptr);
            return;
        }
        auto target = cap ? cap : hit;
        if (target) {
            double x, y;
            LocalUnits(*target, t, x, y);
            FireMouse(*target, WidgetEvent::MouseMove, ev.buttons, ev.shift, x, y);
        }
        return;
    }
    case InputEvent::MouseUp: {
        if (InputBlocked(top) || !top->Enabled()) {
            if (buttonsHeld == 0) {
                capture.reset();
                captureForm = nullptr;
                moving.reset();
            }
            return;
        }
        auto cap = capture.lock();
        if (cap && !Attached(cap)) cap.reset();
        Target t = captureForm && capture.lock() ? Relative(*top, captureForm, ev.x, ev.y) : FormAt(*top, ev.x, ev.y);
        double z = FormAccess::Root(*t.form).ZoomFactor();
        auto keepF = std::static_pointer_cast<FormWindow>(t.form->shared_from_this());
        Guard([&] { t.form->MouseUp.Raise(ev.button, ev.shift, t.lx / z, t.ly / z); });
        auto hit = WidgetAt(t);
        // Read before the widget events, to tell below whether one of them opened a dialog.
        const uint64_t loops = modalLoops_;
        if (drag.active) {
            // Taken out and reset first, so that the drop handlers, and a loop they may run, see
            // no drag in progress.
            Drag d = std::move(drag);
            drag = Drag{};
            int effect = 0;
            if (hit) {
                double x, y;
                LocalUnits(*hit, t, x, y);
                if (auto o = hit->OwnerObject()) {
                    // The target is asked again at the release point, and the drop follows only
                    // for a nonzero effect. The source is told the end in either case, with 0 when
                    // nothing was dropped.
                    Guard([&] { o->W_DragOverDst(d.data, d.allowed, effect, ev.button, ev.shift, x, y); });
                    if (effect) Guard([&] { o->W_DragDropDst(d.data, d.allowed, effect, ev.button, ev.shift, x, y); });
                }
            }
            if (auto src = d.source.lock())
                if (auto o = src->OwnerObject()) Guard([&] { o->W_DragCompleteSrc(effect); });
            UpdateCursor();
        }
        auto target = cap ? cap : hit;
        if (target) {
            double x, y;
            LocalUnits(*target, t, x, y);
            FireMouse(*target, WidgetEvent::MouseUp, ev.button, ev.shift, x, y);
            // A click needs button 1, press and release on the same widget, and that widget still
            // attached and enabled after its MouseUp. Pressing on A and releasing over B gives A
            // the MouseUp but no click.
            if (ev.button == 1 && pressed.lock() == target && hit == target && Attached(target) &&
                target->IsEffectivelyEnabled())
                FireSimple(*target, WidgetEvent::Click);
        }
        // With another button still down, the capture goes on until the last one is released.
        if (buttonsHeld == 0) {
            capture.reset();
            captureForm = nullptr;
            moving.reset();
            // After a dialog that the release opened, the pointer is no longer known to be over hit.
            SetHover(*this, Attached(hit) && loops == modalLoops_ ? hit : nullptr);
        }
        return;
    }
    case InputEvent::Wheel: {
        Target t = FormAt(*top, ev.x, ev.y);
        auto w = WidgetAt(t);
        if (!w) return;
        // Movement on both axes counts as vertical, so the horizontal part is then ignored.
        bool horizontal = ev.wheelX != 0 && ev.wheelY == 0;
        int notches = horizontal ? ev.wheelX : ev.wheelY;
        int keys = MouseKeys(ev.buttons, ev.shift) | (horizontal ? 4096 : 0);
        // Two notches give a scroll of -6. The position is passed in client pixels, not in widget
        // units as for the other mouse events.
        FireWheel(*w, keys, notches, -3 * notches, t.lx, t.ly);
        return;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
        // Keys go to the embedded form that was last pressed, provided it belongs to this window;
        // else to the window itself.
        FormWindow* f = keyForm && TopLevelOf(keyForm) == top ? keyForm : top;
        auto keepF = std::static_pointer_cast<FormWindow>(f->shared_from_this());
        int kc = ev.vk, sh = ev.shift;
        bool down = ev.kind == InputEvent::KeyDown;
        Guard([&] {
            if (down) top->KeyDown.Raise(kc, sh);
            else top->KeyUp.Raise(kc, sh);
        });
        // Tested after the window's handlers: with the code at 0, neither the focused widget nor
        // the keys below see it.
        if (kc == 0) return;
        if (down && (sh & vk::AltMask) && std::isalnum(kc) && kc < 128) {
            const std::string& keys = top->AccessKeys();
            char c = char(std::toupper(kc));
            // Letter case is ignored for the match, while the event gets the case that Shift
            // implies: Alt+F raises 102, with Shift 70. The focused widget doesn't receive such a
            // key.
            if (std::any_of(keys.begin(), keys.end(), [&](char k) { return std::toupper(k) == c; })) {
                int ku = (sh & vk::ShiftMask) ? c : std::tolower(c);
                Guard([&] { top->AccessKeyPress.Raise(ku); });
                return;
            }
        }
        FormRoot& root = FormAccess::Root(*f);
        auto focus = FormAccess::Focus(root).lock();
        if (focus && Attached(focus) && focus->IsEffectivelyEnabled() && focus->IsEffectivelyVisible()) FireKey(*focus, down, kc, sh);
        // Tab is the window's: unless the focused widget or a parent took it, it moves the focus.
        if (down && kc == vk::Tab && (sh & ~vk::ShiftMask) == 0) {
            root.TabFocus((sh & vk::ShiftMask) != 0);
            // The Tab character arrives separately as text; this makes the Text case skip it, or
            // it would be typed into the newly focused widget.
            swallowTab = true;
            return;
        }
        // Runs after the focused widget had the key, so a Return or Escape taken there clicks no
        // button.
        if (down && (kc == vk::Return || kc == vk::Escape)) {
            if (WidgetCore* b = FindButton(root.Widget(), kc == vk::Return, focus.get())) {
                auto keepB = b->shared_from_this();
                FireSimple(*b, WidgetEvent::Click);
            }
        }
        return;
    }
    case InputEvent::Text: {
        FormWindow* f = keyForm && TopLevelOf(keyForm) == top ? keyForm : top;
        auto keepF = std::static_pointer_cast<FormWindow>(f->shared_from_this());
        // Read and cleared together, so the mark covers one text event at most.
        const bool tabTaken = std::exchange(swallowTab, false);
        // Goes by UTF-16 units, so a character outside the basic plane raises two key presses. The
        // focus is looked up anew for each unit, because a handler may move it in the middle of
        // the text.
        for (char16_t u : ev.text) {
            int ka = int(u);
            if (tabTaken && ka == vk::Tab) continue; // the Tab that moved the focus types nothing
            Guard([&] { top->KeyPress.Raise(ka); });
            if (ka == 0) continue;
            auto focus = FormAccess::Focus(FormAccess::Root(*f)).lock();
            if (focus && Attached(focus) && focus->IsEffectivelyEnabled() && focus->IsEffectivelyVisible()) FireKeyPress(*focus, ka);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace pv::ui_detail

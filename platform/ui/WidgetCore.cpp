/*
 * Implements the behaviour widgets share: geometry and zoom, visibility, colours, fonts, focus,
 * and the events raised on their owners. A property setter stores its value and calls Refresh,
 * which turns the widget's rectangle into pixels of the top-level window and has the engine
 * invalidate it. An event runs the handler of the widget's own owner first, then BubbleUp offers
 * it to the owners of the ancestors, with exceptions caught by Engine::Guard. The form is known
 * only to the topmost widget, so code that needs it climbs the parent chain. Handlers may run
 * arbitrary code, which is why the functions that raise events hold shared pointers meanwhile.
 */
#include "platform/ui/WidgetCore.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiEngine.h"
#include "platform/ui/WidgetEngine.h"

namespace pv {

using ui_detail::Engine;

// ---------------------------------------------------------------- DragData

void DragData::SetData(const Variant& value, int format) {
    // A format that is already present has its value replaced in place, so this method never
    // stores two entries for one format and GetData can stop at its first match.
    for (auto& [f, v] : items_)
        if (f == format) {
            v = value;
            return;
        }
    items_.emplace_back(format, value);
}

// An absent format gives an empty Variant; GetFormat tells that apart from an empty value that was
// stored.
Variant DragData::GetData(int format) const {
    for (auto& [f, v] : items_)
        if (f == format) return v;
    return Variant();
}

bool DragData::GetFormat(int format) const {
    return std::any_of(items_.begin(), items_.end(), [&](auto& it) { return it.first == format; });
}

void DragData::Clear() { items_.clear(); }

// ---------------------------------------------------------------- WidgetOwner

WidgetOwner::WidgetOwner() : W(std::make_shared<WidgetCore>(this)) {}

// The widget is shared and can outlive its owner. With the back pointer cleared, OwnerObject gives
// null, and later events skip the own handler but still bubble to the ancestors.
WidgetOwner::~WidgetOwner() {
    if (W) W->owner_ = nullptr;
}

ChildWidgets& WidgetOwner::Widgets() const { return W->Widgets(); }

// ---------------------------------------------------------------- event helpers

namespace ui_detail {

// The nearest own zoom above 0 wins, starting at the widget itself; 0 means inherited. Zooms do
// not multiply: a widget with 2 inside a parent with 3 has content zoom 2.
double ContentZoom(const WidgetCore& w) {
    for (const WidgetCore* p = &w; p; p = p->Parent())
        if (p->ZoomFactorOwn() > 0) return p->ZoomFactorOwn();
    return 1.0;
}

// Left and top count in the content units of the parent, so each step up scales by the parent's
// zoom. A widget at left 10 in a panel of zoom 2, which lies at left 5 in an unzoomed root, gets
// 10 * 2 + 5 * 1 = 25. The topmost widget's own left and top are not added.
void AbsoluteOrigin(const WidgetCore& w, double& x, double& y) {
    x = y = 0;
    const WidgetCore* c = &w;
    while (const WidgetCore* p = c->Parent()) {
        double z = ContentZoom(*p);
        x += c->Left() * z;
        y += c->Top() * z;
        c = p;
    }
}

// Null while the widget's tree is not attached to a form.
FormWindow* FormOf(const WidgetCore& w) {
    const WidgetCore* c = &w;
    while (c->Parent()) c = c->Parent();
    auto* r = WidgetAccess::RootOf(*c);
    return r ? FormOfRoot(*r) : nullptr;
}

static std::shared_ptr<DispatchObject> SenderOf(WidgetCore& w) {
    auto o = w.OwnerObject();
    return o;
}

// One P travels by reference through all ancestors, so what one handler writes is seen by the next
// and finally by the caller, which FireKey, FireKeyPress and FireValidate rely on. An ancestor
// without a living owner is passed over.
void BubbleUp(WidgetCore& w, const std::string& name, EventParams& P) {
    auto keep = w.shared_from_this();
    auto sender = SenderOf(w);
    WidgetCore* a = w.Parent();
    while (a) {
        // Keeps the ancestor alive through its handler, because its parent is read only
        // afterwards; a handler that moves the ancestor elsewhere thus redirects the rest of the
        // climb.
        auto keepA = a->shared_from_this();
        auto ownerA = a->OwnerObject();
        if (ownerA) Engine::Get().Guard([&] { ownerA->W_BubblingEvent(sender, name, P); });
        a = a->Parent();
    }
}

// Runs f on the widget's owner, held by a shared pointer until the handler returns. Since Guard
// catches what the handler throws, the caller goes on to bubble the event even after a failure.
template <class F>
static void RaiseOwn(WidgetCore& w, F&& f) {
    auto owner = w.OwnerObject();
    if (owner) Engine::Get().Guard([&] { f(*owner); });
}

const char* BubblingName(WidgetEvent kind) {
    switch (kind) {
    case WidgetEvent::Click: return "W_Click";
    case WidgetEvent::DblClick: return "W_DblClick";
    case WidgetEvent::GotFocus: return "W_GotFocus";
    case WidgetEvent::LostFocus: return "W_LostFocus";
    case WidgetEvent::Resize: return "W_Resize";
    case WidgetEvent::ContainerResize: return "W_ContainerResize";
    case WidgetEvent::AddedToHierarchy: return "W_AddedToHierarchy";
    case WidgetEvent::FontChanged: return "W_FontChanged";
    case WidgetEvent::Moving: return "W_Moving";
    case WidgetEvent::MouseDown: return "W_MouseDown";
    case WidgetEvent::MouseMove: return "W_MouseMove";
    case WidgetEvent::MouseUp: return "W_MouseUp";
    case WidgetEvent::MouseWheel: return "W_MouseWheel";
    case WidgetEvent::MouseEnter: return "W_MouseEnter";
    case WidgetEvent::MouseLeave: return "W_MouseLeave";
    case WidgetEvent::KeyDown: return "W_KeyDown";
    case WidgetEvent::KeyUp: return "W_KeyUp";
    case WidgetEvent::KeyPress: return "W_KeyPress";
    case WidgetEvent::Validate: return "W_Validate";
    }
    return "";
}

void FireMouse(WidgetCore& w, WidgetEvent kind, int button, int shift, double x, double y) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) {
        if (kind == WidgetEvent::MouseDown) o.W_MouseDown(button, shift, x, y);
        else if (kind == WidgetEvent::MouseMove) o.W_MouseMove(button, shift, x, y);
        else o.W_MouseUp(button, shift, x, y);
    });
    // The ancestors get copies of the arguments, and nothing they write into P is read back.
    EventParams P{Variant(button), Variant(shift), Variant(x), Variant(y)};
    BubbleUp(w, BubblingName(kind), P);
}

void FireSimple(WidgetCore& w, WidgetEvent kind) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) {
        switch (kind) {
        case WidgetEvent::Click: o.W_Click(); break;
        case WidgetEvent::DblClick: o.W_DblClick(); break;
        case WidgetEvent::GotFocus: o.W_GotFocus(); break;
        case WidgetEvent::LostFocus: o.W_LostFocus(); break;
        case WidgetEvent::Resize: o.W_Resize(); break;
        case WidgetEvent::ContainerResize: o.W_ContainerResize(); break;
        case WidgetEvent::AddedToHierarchy: o.W_AddedToHierarchy(); break;
        case WidgetEvent::FontChanged: o.W_FontChanged(); break;
        case WidgetEvent::Moving: o.W_Moving(); break;
        default: break;
        }
    });
    // Structural notifications stay with the widget; the rest travel up.
    if (kind == WidgetEvent::ContainerResize || kind == WidgetEvent::AddedToHierarchy) return;
    EventParams P;
    // Moving carries the position, read after the own handler ran: a handler that snapped the
    // widget to another place has the ancestors see the corrected one.
    if (kind == WidgetEvent::Moving) {
        P[0] = Variant(w.Left());
        P[1] = Variant(w.Top());
    }
    BubbleUp(w, BubblingName(kind), P);
}

void FireKey(WidgetCore& w, bool down, int& keyCode, int& shift) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) {
        if (down) o.W_KeyDown(keyCode, shift);
        else o.W_KeyUp(keyCode, shift);
    });
    // Built after the own handler, so the ancestors start from the key as that handler left it.
    // Their changes are read back below and reach the caller through the references.
    EventParams P{Variant(keyCode), Variant(shift)};
    BubbleUp(w, BubblingName(down ? WidgetEvent::KeyDown : WidgetEvent::KeyUp), P);
    try {
        keyCode = P[0].ToInt();
        shift = P[1].ToInt();
    } catch (const VbError&) { // a receiver that wrote no number leaves the key as it was
    }
}

// Same round trip as in FireKey: own handler, ancestors, then the possibly replaced character goes
// back to the caller.
void FireKeyPress(WidgetCore& w, int& keyAscii) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) { o.W_KeyPress(keyAscii); });
    EventParams P{Variant(keyAscii)};
    BubbleUp(w, BubblingName(WidgetEvent::KeyPress), P);
    try {
        keyAscii = P[0].ToInt();
    } catch (const VbError&) { // a receiver that wrote no number leaves the key as it was
    }
}

// Moves the focus in the order Validate, change of the focus, LostFocus, GotFocus. The handlers
// run in the middle of it, so the steps depend on their order. Passing null for `to` also
// validates the widget being left.
void MoveFocus(FormRoot& root, const std::shared_ptr<WidgetCore>& to, bool mayKeep) {
    auto& focus = FormAccess::Focus(root);
    auto old = focus.lock();
    if (old == to) return;
    // A handler may let go of the form, while `focus` and `owed` refer into its root.
    auto keepRoot = root.shared_from_this();
    // A widget that was meanwhile taken out of this root gets neither Validate nor LostFocus.
    if (old && old->Root().get() == &root) {
        auto& owed = FormAccess::OwedValidation(root);
        if (to && !to->CausesValidation()) {
            // The first debt stands. Going from a text box to two non-validating buttons in turn
            // still leaves the text box owing, not the first button.
            if (!owed.lock()) owed = old;
        } else {
            auto owing = owed.lock();
            // Cleared before Validate runs, so a focus move made inside that handler does not find
            // the same debt again.
            owed.reset();
            // Without a debt, or when the owing widget is gone or sits in another root, the widget
            // being left answers for itself.
            if (!owing || owing->Root().get() != &root) owing = old;
            // Returning to the owing widget validates nothing and drops the debt. FireValidate
            // stands before mayKeep so that Validate runs even where its refusal has no effect.
            if (owing != to && !FireValidate(*owing) && mayKeep) {
                // The refusing widget still has the focus, so there is nothing to undo and no
                // event to raise.
                if (owing == old) return;
                // The box that owed its Validate keeps the focus, as it would have when it was left.
                focus = owing;
                FireSimple(*old, WidgetEvent::LostFocus);
                old->Refresh();
                FireSimple(*owing, WidgetEvent::GotFocus);
                owing->Refresh();
                return;
            }
        }
        // Changed before LostFocus is raised, so HasFocus is already false for the old widget
        // inside its handler.
        focus = to;
        FireSimple(*old, WidgetEvent::LostFocus);
        old->Refresh();
    }
    // Reached also when no old widget had to be left. After a LostFocus handler that moved the
    // focus itself, this puts it on `to` again.
    focus = to;
    if (!to) return;
    FireSimple(*to, WidgetEvent::GotFocus);
    to->Refresh();
}

void FireEnterLeave(WidgetCore& w, bool enter, WidgetCore* other) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) {
        if (enter) o.W_MouseEnter(other);
        else o.W_MouseLeave(other);
    });
    EventParams P;
    // The first argument is filled in only when the other widget exists and its owner is alive.
    if (other && other->OwnerObject()) P[0] = Variant(std::shared_ptr<DispatchObject>(other->OwnerObject()));
    BubbleUp(w, BubblingName(enter ? WidgetEvent::MouseEnter : WidgetEvent::MouseLeave), P);
}

void FireWheel(WidgetCore& w, int mouseKeys, int rotation, int lineOffset, double xAbs, double yAbs) {
    auto keep = w.shared_from_this();
    RaiseOwn(w, [&](WidgetOwner& o) { o.W_MouseWheel(mouseKeys, rotation, lineOffset, xAbs, yAbs); });
    EventParams P{Variant(mouseKeys), Variant(rotation), Variant(lineOffset), Variant(xAbs), Variant(yAbs)};
    BubbleUp(w, BubblingName(WidgetEvent::MouseWheel), P);
}

// Returns true when the focus may leave. The own handler's answer seeds P, and the ancestors can
// overturn it either way: one that writes false lifts a cancel, one that writes true imposes it.
bool FireValidate(WidgetCore& w) {
    auto keep = w.shared_from_this();
    bool cancel = false;
    RaiseOwn(w, [&](WidgetOwner& o) { o.W_Validate(cancel); });
    EventParams P{Variant(cancel)};
    BubbleUp(w, BubblingName(WidgetEvent::Validate), P);
    try {
        cancel = P[0].ToBool();
    } catch (const VbError&) { // a receiver that wrote no truth value leaves it as it was
    }
    return !cancel;
}

} // namespace ui_detail

// ---------------------------------------------------------------- WidgetCore

WidgetCore::WidgetCore(WidgetOwner* owner) : owner_(owner), children_(std::make_unique<ChildWidgets>(this)) {}

WidgetCore::~WidgetCore() = default;

// Null once the owner is gone, and also while it is still being constructed, when no shared
// pointer holds it yet; events raised then reach no own handler.
std::shared_ptr<WidgetOwner> WidgetCore::OwnerObject() const {
    if (!owner_) return nullptr;
    return std::static_pointer_cast<WidgetOwner>(owner_->weak_from_this().lock());
}

// Only the topmost widget's root pointer counts. The result is null for a detached tree.
std::shared_ptr<FormRoot> WidgetCore::Root() const {
    const WidgetCore* c = this;
    while (c->parent_) c = c->parent_;
    if (!c->formRoot_) return nullptr;
    return std::static_pointer_cast<FormRoot>(c->formRoot_->weak_from_this().lock());
}

// Joins the keys from below the topmost widget down to this one: "ok" inside "panel" gives
// "panel/ok". The topmost widget's key is left out, so its own path is empty.
std::string WidgetCore::Path() const {
    std::string p;
    for (const WidgetCore* c = this; c->parent_; c = c->parent_) p = p.empty() ? c->key_ : c->key_ + "/" + p;
    return p;
}

// Position 0 moves the widget to the end of its parent's list, another value to the front; places
// in between cannot be chosen.
void WidgetCore::ZOrder(int position) {
    if (!parent_) return;
    auto& items = parent_->children_->items_;
    auto it = std::find_if(items.begin(), items.end(), [&](auto& o) { return o->WidgetPtr().get() == this; });
    if (it == items.end()) return;
    // The list may hold the last reference to the owner, and through it to this widget, so it must
    // be held across the erase.
    auto keep = *it;
    items.erase(it);
    if (position == 0) items.push_back(keep);
    else items.insert(items.begin(), keep);
    Refresh();
}

// Takes the five-argument Move, where 0 is a real width; the four-argument one reads 0 as "keep".
void WidgetCore::Width(double v) { Move(left_, top_, v, height_, true); }
void WidgetCore::Height(double v) { Move(left_, top_, width_, v, true); }

// A width or height of 0 leaves that size as it is. To make a widget 0 wide, use Width.
void WidgetCore::Move(double left, double top, double width, double height) {
    Move(left, top, width == 0 ? width_ : width, height == 0 ? height_ : height, true);
}

// The unnamed bool only selects this overload. Infinite or NaN values raise an error before
// anything has changed; negative sizes become 0.
void WidgetCore::Move(double l, double t, double w, double h, bool) {
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(w) || !std::isfinite(h))
        Raise(vberr::InvalidCall, "Invalid widget geometry");
    SetGeometry(l, t, std::max(0.0, w), std::max(0.0, h));
}

void WidgetCore::SetGeometry(double l, double t, double w, double h) {
    bool posChanged = l != left_ || t != top_;
    bool sizeChanged = w != width_ || h != height_;
    if (!posChanged && !sizeChanged) return;
    // The handlers below may drop the last other reference to this widget.
    auto keep = shared_from_this();
    if (parent_ && visible_) parent_->Refresh(); // the old place
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    Refresh();
    // Raised after all four values are stored, so handlers read the final geometry. Only direct
    // children get ContainerResize; deeper ones hear of it when a child resizes in turn.
    if (sizeChanged) {
        ui_detail::FireSimple(*this, ui_detail::WidgetEvent::Resize);
        for (auto& c : children_->Items())
            ui_detail::FireSimple(c->Widget(), ui_detail::WidgetEvent::ContainerResize);
    }
    // A Moving handler may correct the position, which comes back in here. inMoving_ lets that
    // inner call move and repaint the widget without raising Moving again, which could otherwise
    // recurse endlessly.
    if (posChanged && dragMovable_ && !inMoving_) {
        inMoving_ = true;
        ui_detail::FireSimple(*this, ui_detail::WidgetEvent::Moving);
        inMoving_ = false;
    }
}

// The width in the widget's own content units: from parent units to pixels, then divided by its
// own zoom. Width 100 under a parent zoom of 1 with an own zoom of 2 leaves room for 50. Without
// an own zoom the two factors cancel.
double WidgetCore::InnerWidth() const {
    double rz = parent_ ? ui_detail::ContentZoom(*parent_) : ui_detail::ContentZoom(*this);
    return width_ * rz / ui_detail::ContentZoom(*this);
}

double WidgetCore::InnerHeight() const {
    double rz = parent_ ? ui_detail::ContentZoom(*parent_) : ui_detail::ContentZoom(*this);
    return height_ * rz / ui_detail::ContentZoom(*this);
}

double WidgetCore::ZoomFactor() const { return ui_detail::ContentZoom(*this); }

// Zoom 0 returns the widget to the inherited zoom. Negative and non-finite values are ignored
// without an error.
void WidgetCore::ZoomFactor(double zoom) {
    if (!std::isfinite(zoom) || zoom < 0) return;
    if (zoom == ownZoom_) return;
    // The effective zoom is compared, not the own one: setting 2 where the parent already yields 2
    // stores the value, but the children have the same room and are not notified.
    const double before = ui_detail::ContentZoom(*this);
    ownZoom_ = zoom;
    Refresh();
    // The content's units changed size: the room the children have in them did.
    if (ui_detail::ContentZoom(*this) != before)
        for (auto& c : children_->Items())
            ui_detail::FireSimple(c->Widget(), ui_detail::WidgetEvent::ContainerResize);
}

// The size scales with the parent's zoom, since a widget's own zoom applies to its content and not
// to its outer box.
void WidgetCore::AbsolutePixelRect(double& x, double& y, double& w, double& h) const {
    ui_detail::AbsoluteOrigin(*this, x, y);
    double rz = parent_ ? ui_detail::ContentZoom(*parent_) : ui_detail::ContentZoom(*this);
    w = width_ * rz;
    h = height_ * rz;
}

// For a widget in no form the result stays relative to the topmost widget, with no screen origin
// added.
void WidgetCore::CalculateScreenOffsets(double& x, double& y) const {
    double ax, ay, aw, ah;
    AbsolutePixelRect(ax, ay, aw, ah);
    x = ax;
    y = ay;
    if (auto* f = ui_detail::FormOf(*this)) {
        double ox, oy;
        f->ClientScreenOrigin(ox, oy);
        x += ox;
        y += oy;
    }
}

std::shared_ptr<MonitorInfo> WidgetCore::Monitor() const {
    double x, y;
    CalculateScreenOffsets(x, y);
    // Asks for a point one pixel inside the corner, not for the corner itself, which may lie right
    // on the border between two monitors.
    return WidgetEngine::Instance().Monitors().FromPoint(x + 1, y + 1);
}

// Refresh ignores hidden widgets, so hiding asks for the repaint before the flag changes and
// showing asks after it. The focus is not moved here; that is left to Engine::SettleFocus.
void WidgetCore::Visible(bool v) {
    if (v == visible_) return;
    if (!v) Refresh();
    visible_ = v;
    if (v) Refresh();
    else if (parent_) parent_->Refresh();
}

void WidgetCore::Enabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Refresh();
}

// Looks at the flags of the whole parent chain, so hiding a panel hides its children while their
// own flags keep their values.
bool WidgetCore::IsEffectivelyVisible() const {
    for (const WidgetCore* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

bool WidgetCore::IsEffectivelyEnabled() const {
    for (const WidgetCore* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void WidgetCore::Alpha(double a) {
    // NaN would pass through std::clamp unchanged, hence the test first. Finite values outside 0
    // to 1 are clamped: 1.5 becomes 1.
    if (!std::isfinite(a)) return;
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_) return;
    alpha_ = a;
    Refresh();
}

// Alphas multiply up the chain: 0.5 inside a parent of 0.5 paints at 0.25.
double WidgetCore::PaintAlpha() const {
    double a = 1;
    for (const WidgetCore* c = this; c; c = c->parent_) a *= c->alpha_;
    return a;
}

// True as well while the pointer is over a descendant, unlike MouseIsDown, which holds only for
// the pressed widget itself.
bool WidgetCore::MouseOver() const {
    auto h = Engine::Get().hover.lock();
    for (const WidgetCore* c = h.get(); c; c = c->parent_)
        if (c == this) return true;
    return false;
}

bool WidgetCore::MouseIsDown() const {
    auto& e = Engine::Get();
    return e.buttonsHeld != 0 && e.pressed.lock().get() == this;
}

bool WidgetCore::HasFocus() const {
    auto r = Root();
    return r && r->focus_.lock().get() == this;
}

// Does nothing, without an error, for a widget that is hidden, disabled or in no form. The focused
// widget's Validate may also refuse the move, so a caller that depends on the focus has to ask
// HasFocus afterwards.
void WidgetCore::SetFocus() {
    auto r = Root();
    if (!r || !IsEffectivelyVisible() || !IsEffectivelyEnabled()) return;
    ui_detail::MoveFocus(*r, shared_from_this(), true);
}

void WidgetCore::Refresh() {
    // A lock here or on an ancestor drops the request altogether; it is not remembered, and
    // RedrawLocked repaints when the lock ends.
    for (const WidgetCore* c = this; c; c = c->parent_)
        if (c->redrawLocked_) return;
    if (!IsEffectivelyVisible()) return;
    FormWindow* f = ui_detail::FormOf(*this);
    if (!f) return;
    double x, y, w, h;
    AbsolutePixelRect(x, y, w, h);
    FormWindow* top = ui_detail::TopLevelOf(f);
    if (!top) return;
    // In an embedded form the rectangle counts from that form's origin, so its position is added
    // to reach the pixels of the top-level window.
    if (f != top) {
        double ox = f->Left(), oy = f->Top();
        x += ox;
        y += oy;
    }
    Engine::Get().Invalidate(*top, x, y, w, h);
}

// The lock is a flag, not a counter: one unlock ends it however often it was set. The Refresh on
// unlocking makes up for the requests dropped meanwhile, unless an ancestor is still locked.
void WidgetCore::RedrawLocked(bool v) {
    if (v == redrawLocked_) return;
    redrawLocked_ = v;
    if (!v) Refresh();
}

// Tests what also makes Refresh give up: a lock on the chain, a hidden widget or ancestor, or no
// form.
bool WidgetCore::PaintSuppressed() const {
    for (const WidgetCore* c = this; c; c = c->parent_)
        if (c->redrawLocked_) return true;
    return !IsEffectivelyVisible() || ui_detail::FormOf(*this) == nullptr;
}

// ---- colours

int32_t WidgetCore::ThemeColour(const std::optional<int32_t>& c, int index) const {
    // A colour that was set wins, even -1, which means none. Otherwise the theme is asked on each
    // call, so a widget without its own colour follows a change of theme.
    if (c) return *c;
    auto t = WidgetEngine::Instance().Theme();
    try {
        return t ? t->GetThemeColor(index) : -1;
    } catch (const VbError&) { // a theme without this colour: none
        return -1;
    }
}

// Defaults: back 0, fore 1, border 5, focus 4, selection 4, inactive 2, mouse-over 3 of the theme table.
int32_t WidgetCore::BackColor() const { return ThemeColour(back_, 0); }
void WidgetCore::BackColor(int32_t c) { back_ = c; Refresh(); }
int32_t WidgetCore::ForeColor() const { return ThemeColour(fore_, 1); }
void WidgetCore::ForeColor(int32_t c) { fore_ = c; Refresh(); }
int32_t WidgetCore::BorderColor() const { return ThemeColour(border_, 5); }
void WidgetCore::BorderColor(int32_t c) { border_ = c; Refresh(); }
int32_t WidgetCore::FocusColor() const { return ThemeColour(focus_, 4); }
void WidgetCore::FocusColor(int32_t c) { focus_ = c; Refresh(); }
int32_t WidgetCore::SelectionColor() const { return ThemeColour(selection_, 4); }
void WidgetCore::SelectionColor(int32_t c) { selection_ = c; Refresh(); }
int32_t WidgetCore::InactiveColor() const { return ThemeColour(inactive_, 2); }
void WidgetCore::InactiveColor(int32_t c) { inactive_ = c; Refresh(); }
int32_t WidgetCore::MouseOverColor() const { return ThemeColour(mouseOver_, 3); }
void WidgetCore::MouseOverColor(int32_t c) { mouseOver_ = c; Refresh(); }

int32_t WidgetCore::MixColor(int32_t colour, double factor) { return CairoEngine::AdjustColour(colour, factor); }

// ---- font

const std::string& WidgetCore::FontName() const {
    // The function returns a reference, so the theme's name needs storage that outlives the call.
    // That storage is shared and rewritten by each such call; copy the name to keep it.
    if (fontName_.empty()) {
        static std::string fallback;
        auto t = WidgetEngine::Instance().Theme();
        fallback = t ? t->GetIconFontName() : "DejaVu Sans";
        return fallback;
    }
    return fontName_;
}

// FontChanged comes before Refresh, so an owner that resizes the widget to fit the new font has
// the new rectangle repainted. The other font setters keep the same order.
void WidgetCore::FontName(const std::string& v) {
    if (v == fontName_) return;
    fontName_ = v;
    ui_detail::FireSimple(*this, ui_detail::WidgetEvent::FontChanged);
    Refresh();
}

void WidgetCore::FontSize(double v) {
    // Sizes that are zero, negative or not finite are ignored and the old size stays.
    if (!std::isfinite(v) || v <= 0 || v == fontSize_) return;
    fontSize_ = v;
    ui_detail::FireSimple(*this, ui_detail::WidgetEvent::FontChanged);
    Refresh();
}

void WidgetCore::FontBold(bool v) {
    if (v == fontBold_) return;
    fontBold_ = v;
    ui_detail::FireSimple(*this, ui_detail::WidgetEvent::FontChanged);
    Refresh();
}

void WidgetCore::FontItalic(bool v) {
    if (v == fontItalic_) return;
    fontItalic_ = v;
    ui_detail::FireSimple(*this, ui_detail::WidgetEvent::FontChanged);
    Refresh();
}

void WidgetCore::FontUnderline(bool v) {
    if (v == fontUnderline_) return;
    fontUnderline_ = v;
    ui_detail::FireSimple(*this, ui_detail::WidgetEvent::FontChanged);
    Refresh();
}

// Colour -1 stands for the widget's own ForeColor.
void WidgetCore::ApplyFontTo(DrawingContext& cc, int32_t colour) const {
    cc.SetFont(FontName(), fontSize_, colour == -1 ? ForeColor() : colour, fontBold_, fontItalic_, fontUnderline_);
}

// A context on a 1 by 1 image for measuring text without painting, made on first use and then
// reused. The matrix is reset each time, as the scale would otherwise pile up: at zoom 2 the
// second call would measure at 4. Callers share this one context, so the next call discards their
// path and matrix; the font is theirs to set, as with ApplyFontTo.
DrawingContext& WidgetCore::MeasureContext() const {
    if (!measure_) measure_ = DrawingSurface::NewImage(1, 1)->NewContext();
    measure_->ResetMatrix();
    double z = ZoomFactor();
    measure_->Scale(z, z);
    measure_->ClearPath();
    return *measure_;
}

// ---- images, tips, pointer

void WidgetCore::ImageKey(const std::string& v) {
    if (v == imageKey_) return;
    imageKey_ = v;
    Refresh();
}

void WidgetCore::ToolTip(const std::string& v) {
    toolTip_ = v;
    // The tip over this widget, or over a part of it that shows this one's (a disabled panel's reason).
    auto& e = Engine::Get();
    // Climbs from the widget the tip belongs to; when this widget is not on that chain, storing
    // the text is enough.
    for (const WidgetCore* c = e.tip.widget.lock().get(); c; c = c->parent_)
        if (c == this) {
            e.RetextTip();
            return;
        }
}

// Updates the cursor at once, so a new pointer shows without waiting for the mouse to move.
void WidgetCore::MousePointer(int id) {
    mousePointer_ = id;
    ui_detail::UpdateCursor();
}

void WidgetCore::MouseIconImageKey(const std::string& key) {
    mouseIconKey_ = key;
    ui_detail::UpdateCursor();
}

// ---- events

void WidgetCore::SendBubblingEvent(const std::string& EventName, EventParams& P) { ui_detail::BubbleUp(*this, EventName, P); }

// For events without arguments; whatever receivers write into P is lost.
void WidgetCore::SendBubblingEvent(const std::string& EventName) {
    EventParams P;
    ui_detail::BubbleUp(*this, EventName, P);
}

// Raises the event directly, as the other Simulate methods do. The engine's hover, pressed and
// focus state stays untouched, so MouseIsDown does not turn true, and whether the widget is
// enabled is not checked.
void WidgetCore::SimulateMouseDown(int button, int shift, double x, double y) {
    ui_detail::FireMouse(*this, ui_detail::WidgetEvent::MouseDown, button, shift, x, y);
}

void WidgetCore::SimulateMouseMove(int button, int shift, double x, double y) {
    ui_detail::FireMouse(*this, ui_detail::WidgetEvent::MouseMove, button, shift, x, y);
}

void WidgetCore::SimulateMouseUp(int button, int shift, double x, double y) {
    ui_detail::FireMouse(*this, ui_detail::WidgetEvent::MouseUp, button, shift, x, y);
}

void WidgetCore::SimulateClick() { ui_detail::FireSimple(*this, ui_detail::WidgetEvent::Click); }

// Starts an in-process drag with this widget as source; while another drag is active the call has
// no effect. The owner's handler fills in the data and the allowed effects. Without a living owner
// the drag starts with empty data.
void WidgetCore::StartDrag() {
    auto& e = Engine::Get();
    auto& d = e.drag;
    if (d.active) return;
    auto keep = shared_from_this();
    // Clears what an earlier or merely armed drag left behind, so the handler starts with empty
    // data.
    d = Engine::Drag{};
    d.source = keep;
    d.allowed = 1;
    double x = 0, y = 0;
    std::string img;
    double xo = 0, yo = 0;
    auto owner = OwnerObject();
    if (owner) e.Guard([&] { owner->W_DragStartSrc(d.data, d.allowed, x, y, img, xo, yo); });
    // A handler refuses the drag by setting allowed to 0; the reset then lets go of the source and
    // of data already filled in.
    if (d.allowed == 0) {
        d = Engine::Drag{};
        return;
    }
    d.imageKey = img;
    // Set last, so the drag counts as active only once the handler has run and not refused.
    d.active = true;
}

} // namespace pv

/*
 * Forwards the public engine calls to one shared Engine, which holds the backend, the theme, the
 * forms and the record of held mouse buttons. Factories hand their arguments to the static Create
 * of the class they make. Monitor, clipboard and pointer calls ask the current backend afresh, so
 * they follow a backend switch. The one state kept in the objects here is the task-bar progress.
 * RunMessageLoop drives the Engine until no top-level window is loaded.
 */
#include "platform/ui/WidgetEngine.h"

#include <cstdlib>

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/DragPointSet.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/Theme.h"
#include "platform/ui/UiEngine.h"

namespace pv {

using ui_detail::Engine;

WidgetEngine& WidgetEngine::Instance() {
    static WidgetEngine e;
    return e;
}

void WidgetEngine::UseHeadless(bool headless) {
    auto& e = Engine::Get();
    // Asking for the kind already in use keeps that backend and its state. If an earlier request
    // for a display ended headless, the kinds differ and a new call tries again.
    if (e.HasBackend() && e.backend().IsHeadless() == headless) return;
    e.SetBackend(e.MakeBackend(headless));
}

bool WidgetEngine::IsHeadless() { return Engine::Get().backend().IsHeadless(); }

std::string WidgetEngine::DisplayFailure() { return Engine::Get().DisplayFailure(); }

std::shared_ptr<cTheme> WidgetEngine::Theme() const {
    auto& e = Engine::Get();
    // Made on first request and stored in the Engine, so later calls share one object. After
    // Theme(nullptr) the next call here creates a default theme.
    if (!e.theme) e.theme = std::make_shared<cTheme>();
    return e.theme;
}

void WidgetEngine::Theme(std::shared_ptr<cTheme> theme) {
    Engine::Get().theme = std::move(theme);
    // Widgets read unset colours from the theme, so windows already open must be repainted to show
    // the new one.
    for (auto& f : Engine::Get().Forms()) f->Refresh();
}

std::shared_ptr<FormView> WidgetEngine::NewFormView(std::vector<std::shared_ptr<ViewDefinition>> views,
                                                    const std::string& caption, int style, int width, int height) {
    return FormView::Create(std::move(views), caption, style, width, height);
}

std::shared_ptr<FormView> WidgetEngine::NewFormView(const KeyedCollection& layouts, const std::string& caption,
                                                    int style, int width, int height) {
    std::vector<std::shared_ptr<ViewDefinition>> views;
    for (int i = 0; i < layouts.Count(); ++i) {
        auto v = std::dynamic_pointer_cast<ViewDefinition>(layouts.ItemAt(i).ToObject());
        // An object of another class casts to null. Raising here, inside the loop, means no form
        // has been created yet.
        if (!v) Raise(vberr::TypeMismatch, "The layout collection holds something other than a view definition");
        views.push_back(std::move(v));
    }
    return FormView::Create(std::move(views), caption, style, width, height);
}

std::shared_ptr<ViewDefinition> WidgetEngine::NewViewDefinition(const std::string& name, const std::string& bg,
                                                                int32_t backColor, int flag) {
    return ViewDefinition::Create(name, bg, backColor, flag);
}

std::shared_ptr<MenuItem> WidgetEngine::NewMenuItem(const std::string& key, const std::string& caption,
                                                    const std::string& imageKey, bool enabled) {
    return MenuItem::Create(key, caption, imageKey, enabled);
}

std::shared_ptr<PlatformTimer> WidgetEngine::NewTimer(int intervalMs, bool enabled, Variant tag) {
    return PlatformTimer::Create(intervalMs, enabled, std::move(tag));
}

std::shared_ptr<DragPointSet> WidgetEngine::NewDragPointSet() { return DragPointSet::Create(); }

void WidgetEngine::GetCursorPos(double& x, double& y) const {
    int ix = 0, iy = 0, b = 0;
    Engine::Get().backend().GlobalMouse(ix, iy, b);
    x = ix;
    y = iy;
}

int WidgetEngine::MouseButtons() const {
    int x, y, b = 0;
    Engine::Get().backend().GlobalMouse(x, y, b);
    // A button counts as held when either source reports it: backend 1 and engine 2 give 3.
    return b | Engine::Get().buttonsHeld;
}

int32_t WidgetEngine::ScreenPixel(int x, int y) const {
    auto& e = Engine::Get();
    // Our own windows first, topmost (most recently shown) first.
    auto forms = e.Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        FormWindow& f = **it;
        if (f.IsEmbedded() || !f.Visible()) continue;
        auto bb = f.BackBuffer();
        if (!bb) continue;
        double ox, oy;
        f.ClientScreenOrigin(ox, oy);
        // From screen to client pixels: with the client origin at 100,50, screen point 130,70
        // becomes 30,20. A point on the title bar gives a negative py, so the search goes on to
        // the next window.
        int px = x - int(ox), py = y - int(oy);
        if (px < 0 || py < 0 || px >= bb->Width() || py >= bb->Height()) continue;
        // Drawing still queued on the surface must reach its memory before the bytes are read.
        bb->Flush();
        const uint8_t* d = bb->DataPointer();
        if (!d) continue;
        // Rows lie Stride bytes apart, which may be more than four times the width.
        const uint8_t* p = d + size_t(py) * size_t(bb->Stride()) + size_t(px) * 4;
        int a = p[3];
        // Undoes premultiplied alpha: a channel of 64 at alpha 128 gives 64 * 255 / 128 = 127.
        // Alpha 0 gives 0 and avoids a division by zero.
        auto un = [&](int c) { return a == 0 ? 0 : std::min(255, c * 255 / a); };
        // Memory order is blue, green, red, alpha, while the result has red in the low byte, so
        // p[2] goes first.
        return un(p[2]) | (un(p[1]) << 8) | (un(p[0]) << 16);
    }
    return e.backend().ScreenPixel(x, y);
}

// ---------------------------------------------------------------- services

int MonitorList::Count() const { return int(Engine::Get().backend().Monitors().size()); }

// Turns position and size into edges. Right and Bottom lie one past the last pixel: x 1920 with
// width 1280 gives Right 3200, and the last column is 3199.
static std::shared_ptr<MonitorInfo> ToInfo(const ui_detail::MonitorDesc& m) {
    auto i = std::make_shared<MonitorInfo>();
    i->Left = m.bounds.x;
    i->Top = m.bounds.y;
    i->Right = m.bounds.x + m.bounds.w;
    i->Bottom = m.bounds.y + m.bounds.h;
    i->WorkLeft = m.work.x;
    i->WorkTop = m.work.y;
    i->WorkRight = m.work.x + m.work.w;
    i->WorkBottom = m.work.y + m.work.h;
    i->IsPrimary = m.primary;
    return i;
}

std::shared_ptr<MonitorInfo> MonitorList::Item(int index) const {
    auto ms = Engine::Get().backend().Monitors();
    // With no monitor known the caller gets a zero-filled record instead of null and may read it
    // without a test.
    if (ms.empty()) return std::make_shared<MonitorInfo>();
    if (index < 1 || index > int(ms.size())) index = 1;
    return ToInfo(ms[size_t(index - 1)]);
}

std::shared_ptr<MonitorInfo> MonitorList::Primary() const {
    auto ms = Engine::Get().backend().Monitors();
    for (auto& m : ms)
        if (m.primary) return ToInfo(m);
    // Reached when no monitor is marked primary; Item then gives the first one, or zeros if the
    // list is empty.
    return Item(1);
}

std::shared_ptr<MonitorInfo> MonitorList::FromPoint(double x, double y) const {
    auto ms = Engine::Get().backend().Monitors();
    if (ms.empty()) return std::make_shared<MonitorInfo>();
    size_t best = 0;
    double bestD = -1;
    for (size_t i = 0; i < ms.size(); ++i) {
        auto& b = ms[i].bounds;
        // Distance to the nearest column of the monitor, 0 when inside. For bounds 0 to 1920, x =
        // 1925 gives 1925 - 1919 = 6.
        double dx = x < b.x ? b.x - x : x >= b.x + b.w ? x - (b.x + b.w - 1) : 0;
        double dy = y < b.y ? b.y - y : y >= b.y + b.h ? y - (b.y + b.h - 1) : 0;
        double d = dx * dx + dy * dy;
        // A negative bestD means nothing has been measured yet. The strict comparison keeps the
        // earlier monitor on a tie, and squared distances order the same as real ones.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return ToInfo(ms[best]);
}

// Full bounds, including the part under task bars; 0 when there are no monitors.
int MonitorList::PrimaryWidth() const {
    auto p = Primary();
    return p->Right - p->Left;
}

int MonitorList::PrimaryHeight() const {
    auto p = Primary();
    return p->Bottom - p->Top;
}

void ClipboardAccess::Clear() { Engine::Get().backend().SetClipboardText(""); }
// The format number is ignored here and in GetText; both deal in text only.
void ClipboardAccess::SetText(const std::string& text, int) { Engine::Get().backend().SetClipboardText(text); }
std::string ClipboardAccess::GetText(int) const { return Engine::Get().backend().ClipboardText(); }

// The window handle is ignored, so one state serves all windows and the last call wins.
void TaskbarProgress::SetProgressState(intptr_t, int, int state) { state_ = state; }
void TaskbarProgress::SetProgressValue(intptr_t, double completed, double total) {
    completed_ = completed;
    total_ = total;
}

// ---------------------------------------------------------------- loop

void RunMessageLoop() {
    auto& e = Engine::Get();
    e.RunUntil([&] { return !e.AnyTopLevelLoaded(); });
}

void DoEvents() { Engine::Get().DoEvents(); }

void SystemMessageBox(const std::string& text, const std::string& title) {
    // The backend takes the title first, the reverse of this function's order.
    Engine::Get().backend().MessageBox(title, text);
}

} // namespace pv

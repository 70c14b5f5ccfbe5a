// The SDL2 backend on the X11 video driver: real windows, input translated to virtual-key codes,
// UTF-16 key presses, system cursors, hit-test dragging and resizing of borderless windows.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ClickCounter.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/VirtualKeys.h"

namespace pv::ui_detail {

// These are declared by hand rather than through a header, so a parameter list that stops matching
// its definition shows up only at link time, and a changed return type may not show up at all.
int32_t X11ScreenPixel(int x, int y); // X11Pixels.cpp
bool X11HasDirectRendering();         // X11Pixels.cpp
bool X11PointerPosition(int& x, int& y);
void X11InstallErrorHandler();        // X11Pixels.cpp
bool X11ButtonPress(const SDL_SysWMmsg* m, int& button, uint32_t& timeMs, int& x, int& y); // X11Pixels.cpp
// False means that no window could be shown; MessageBox then moves on to its fall-backs.
bool ShowSystemMessageWindow(const std::string& title, const std::string& message); // SystemMessageWindow.cpp
// Copies the picture into the window's client area.
// area: the part that changed; nullptr: all of it.
void PresentSurface(SDL_Window* window, DrawingSurface& picture, const SDL_Rect* area = nullptr);

// Returns 0 for a key without a counterpart, and Translate drops such keys. The four range tests
// rely on SDL numbering those keys consecutively: SDLK_c is SDLK_a + 2 and gives 'A' + 2, which is
// 'C'.
int SdlKeyToVk(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + int(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + int(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return vk::F1 + int(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return vk::Numpad1 + int(k - SDLK_KP_1);
    switch (k) {
    // SDL numbers keypad 0 after keypad 9, not before keypad 1, so the range test above cannot
    // cover it.
    case SDLK_KP_0: return vk::Numpad0;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk::Return;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_BACKSPACE: return vk::Backspace;
    case SDLK_TAB: return vk::Tab;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::PageUp;
    case SDLK_PAGEDOWN: return vk::PageDown;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_PRINTSCREEN: return vk::PrintScreen;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    // Left and right modifiers share one code, so a receiver cannot tell which side was pressed.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT: case SDLK_RALT: return vk::Alt;
    case SDLK_PAUSE: return vk::Pause;
    case SDLK_CAPSLOCK: return vk::CapsLock;
    case SDLK_APPLICATION: return vk::Apps;
    case SDLK_KP_MULTIPLY: return vk::NumpadMultiply;
    case SDLK_KP_PLUS: return vk::NumpadAdd;
    case SDLK_KP_MINUS: return vk::NumpadSubtract;
    case SDLK_KP_PERIOD: return vk::NumpadDecimal;
    case SDLK_KP_DIVIDE: return vk::NumpadDivide;
    case SDLK_NUMLOCKCLEAR: return vk::NumLock;
    case SDLK_SCROLLLOCK: return vk::ScrollLock;
    case SDLK_SEMICOLON: return vk::Semicolon;
    case SDLK_EQUALS: return vk::Equals;
    case SDLK_COMMA: return vk::Comma;
    case SDLK_MINUS: return vk::Minus;
    case SDLK_PERIOD: return vk::Period;
    case SDLK_SLASH: return vk::Slash;
    case SDLK_BACKQUOTE: return vk::Backquote;
    case SDLK_LEFTBRACKET: return vk::LeftBracket;
    case SDLK_BACKSLASH: return vk::Backslash;
    case SDLK_RIGHTBRACKET: return vk::RightBracket;
    case SDLK_QUOTE: return vk::Quote;
    default: return 0;
    }
}

namespace {

// Each KMOD_ group covers the left and the right key, so either one sets the bit.
int ShiftMask(Uint16 mod) {
    int s = 0;
    if (mod & KMOD_SHIFT) s |= vk::ShiftMask;
    if (mod & KMOD_CTRL) s |= vk::CtrlMask;
    if (mod & KMOD_ALT) s |= vk::AltMask;
    return s;
}

// Gives one bit per button, so that values can be combined. The numbering is not SDL's: right is 3
// there and 2 here, middle is 2 there and 4 here. Other buttons give 0, and Translate then drops
// the event.
int Button(Uint8 b) { return b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : b == SDL_BUTTON_MIDDLE ? 4 : 0; }

// Turns SDL's button state into the same 1, 2, 4 bits as Button: left and middle held together
// give 5.
int Buttons(Uint32 state) {
    int r = 0;
    if (state & SDL_BUTTON_LMASK) r |= 1;
    if (state & SDL_BUTTON_RMASK) r |= 2;
    if (state & SDL_BUTTON_MMASK) r |= 4;
    return r;
}

// Wraps the picture's own pixels without copying them, so the picture has to outlive the result.
// The caller frees the result with SDL_FreeSurface, which leaves the pixels alone. Returns nullptr
// if there are no pixels or SDL cannot make the surface.
SDL_Surface* SurfaceOf(DrawingSurface& s, Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
    // This has to come before DataPointer is read, so that the pixels are taken after the flush.
    s.Flush();
    if (!s.DataPointer()) return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(s.DataPointer(), s.Width(), s.Height(), 32, s.Stride(), format);
}

} // namespace

void PresentSurface(SDL_Window* window, DrawingSurface& picture, const SDL_Rect* area) {
    SDL_Surface* dst = SDL_GetWindowSurface(window);
    if (!dst) return;
    // A 32-bit window surface takes the picture's bytes as they are (the window shows no alpha):
    // SDL then copies rows instead of converting every pixel.
    const Uint32 format = dst->format->format;
    // Both formats keep red, green and blue in the same bits and differ only in whether the top
    // byte counts as alpha. Labelling the source with the window's own format makes the two sides
    // equal.
    const bool same = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* src = SurfaceOf(picture, same ? format : Uint32(SDL_PIXELFORMAT_ARGB8888));
    if (!src) return;
    // SDL turns blending on by default for surfaces with alpha; without this line, translucent
    // pixels would mix with what the window showed before.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    if (area) {
        // SDL_BlitSurface writes the clipped rectangle back into its last argument, so it gets a
        // copy and area stays intact for the update call. Source and target positions are the
        // same, as the picture maps to the client area one to one.
        SDL_Rect to = *area;
        SDL_BlitSurface(src, area, dst, &to);
        SDL_UpdateWindowSurfaceRects(window, area, 1);
    } else {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        SDL_UpdateWindowSurface(window);
    }
    SDL_FreeSurface(src);
}

namespace {

class Sdl2Backend;

// One SDL window. Callers work with outer rectangles, SDL with client ones, and this class
// converts between them using the window manager's borders and the reserved caption bar height
// bar_. SDL holds a pointer to the object for hit testing, so it must stay at one address while
// its window lives.
class Sdl2Window : public NativeWindow {
public:
    Sdl2Window(Sdl2Backend& b, const WindowSpec& s);
    ~Sdl2Window() override;
    // The same number arrives as windowID in SDL's events, which is how an InputEvent names its
    // window.
    uint32_t Id() const override { return SDL_GetWindowID(w_); }
    void Show(bool v) override {
        if (v) {
            SDL_ShowWindow(w_);
            SDL_RaiseWindow(w_);
        } else SDL_HideWindow(w_);
    }
    void SetCaption(const std::string& c) override { SDL_SetWindowTitle(w_, c.c_str()); }
    // The window manager draws the caption outside the client area; without one (or with a thinner
    // one) the caption bar's share of the outer height is still kept free, as the headless backend does.
    void Borders(int& t, int& l, int& b, int& r) const {
        t = l = b = r = 0;
        // A failed query sets all four back to zero, and the caption bar's share below is then the
        // only border.
        if (SDL_GetWindowBordersSize(w_, &t, &l, &b, &r) != 0) t = l = b = r = 0;
        if (style_ != 0) t = std::max(t, bar_);
    }
    // The inverse of OuterRect. With borders of 30 at the top and 2 on the other sides, an outer
    // rectangle at 100,100 of 400 x 300 puts the client area at 102,130 with 396 x 268. The client
    // size never goes below 1 x 1.
    void SetOuterRect(int x, int y, int w, int h) override {
        int t, l, b, r;
        Borders(t, l, b, r);
        SDL_SetWindowPosition(w_, x + l, y + t);
        SDL_SetWindowSize(w_, std::max(1, w - l - r), std::max(1, h - t - b));
    }
    Rect OuterRect() const override {
        Rect c = ClientRect();
        int t, l, b, r;
        Borders(t, l, b, r);
        return {c.x - l, c.y - t, c.w + l + r, c.h + t + b};
    }
    Rect ClientRect() const override {
        Rect r;
        SDL_GetWindowPosition(w_, &r.x, &r.y);
        SDL_GetWindowSize(w_, &r.w, &r.h);
        return r;
    }
    void Present(DrawingSurface& bb, const Rect& area) override {
        // A window surface that SDL made anew (a new size) holds nothing yet: it gets the whole picture.
        SDL_Surface* dst = SDL_GetWindowSurface(w_);
        // shown_ is only compared, never dereferenced, because SDL may have freed that surface
        // already. It starts as nullptr, so the first picture is always copied whole.
        const bool fresh = dst != shown_ || !dst || dst->w != bb.Width() || dst->h != bb.Height();
        shown_ = dst;
        const SDL_Rect part{area.x, area.y, area.w, area.h};
        PresentSurface(w_, bb, fresh ? nullptr : &part);
    }
    void SetCursor(int id, DrawingSurface* image) override;
    void SetMinSize(int w, int h) override {
        minW_ = w;
        minH_ = h;
        ApplyMinSize();
    }
    // The minimum is the outer one: the client's is smaller by the caption bar's share.
    void ApplyMinSize() {
        // With a minimum height of 300 and a bar of 30, the client minimum is 270; for style 0 it
        // stays 300. This has to run again whenever style_ or bar_ changes, which Grow takes care
        // of.
        SDL_SetWindowMinimumSize(w_, std::max(1, minW_), std::max(1, minH_ - (style_ == 0 ? 0 : bar_)));
    }
    void SetIcon(DrawingSurface* image) override {
        if (!image) return;
        if (SDL_Surface* s = SurfaceOf(*image)) {
            SDL_SetWindowIcon(w_, s);
            // SDL keeps its own copy of the icon, so the wrapper can go at once.
            SDL_FreeSurface(s);
        }
    }
    // The region is in client coordinates, as HitTest compares it with the pointer's position
    // inside the window. An empty rectangle turns caption dragging off.
    void SetCaptionRegion(const Rect& r) override {
        caption_ = r;
        UpdateHitTest();
    }
    void SetWindowState(int state) override {
        if (state == 1) SDL_MinimizeWindow(w_);
        else if (state == 2) SDL_MaximizeWindow(w_);
        else SDL_RestoreWindow(w_);
    }
    // Uses the same numbers as SetWindowState. A window with both flags set counts as minimized.
    int WindowState() const override {
        Uint32 f = SDL_GetWindowFlags(w_);
        return (f & SDL_WINDOW_MINIMIZED) ? 1 : (f & SDL_WINDOW_MAXIMIZED) ? 2 : 0;
    }
    void Raise() override { SDL_RaiseWindow(w_); }
    void BeginCaptionDrag() override;
    void SetBorderStyle(int style) override {
        // The outer rectangle stays: the caption bar's share goes to the client area or comes from it.
        const int change = (style_ == 0 ? 0 : bar_) - (style == 0 ? 0 : bar_);
        style_ = style;
        SDL_SetWindowBordered(w_, style == 0 ? SDL_FALSE : SDL_TRUE);
        Grow(change);
        UpdateHitTest();
    }
    void SetCaptionBar(int px) override {
        px = std::max(0, px);
        // A thinner bar gives its pixels to the client area: from 30 to 24 the client grows by 6.
        // Style 0 reserves no bar, so only the stored value changes.
        const int change = style_ == 0 ? 0 : bar_ - px;
        bar_ = px;
        Grow(change);
    }
    // Changes the client height by dh with the minimum size following, so that neither blocks the other.
    void Grow(int dh) {
        int w, h;
        SDL_GetWindowSize(w_, &w, &h);
        if (dh > 0) SDL_SetWindowSize(w_, w, h + dh);
        ApplyMinSize();
        if (dh < 0) SDL_SetWindowSize(w_, w, std::max(1, h + dh));
    }

    // A null owner, an owner of another window class and the window itself are ignored, so this
    // call does not undo an earlier owner.
    void SetOwner(NativeWindow* owner) override {
        auto* o = dynamic_cast<Sdl2Window*>(owner);
        if (o && o != this) SDL_SetWindowModalFor(w_, o->w_);
    }

    // SDL calls this with a point in client coordinates to learn whether a press there belongs to
    // the program or starts a move or resize. The edges are tested before the caption, so the
    // outermost strip resizes even where the caption region covers it.
    static SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* p, void* data) {
        auto* self = static_cast<Sdl2Window*>(data);
        int w, h;
        SDL_GetWindowSize(win, &w, &h);
        const int e = 5;
        if (self->style_ == 0 && self->resizable_) {
            // The strips are 5 pixels wide: in a window 200 wide, x from 0 to 4 is the left edge
            // and 195 to 199 the right one.
            bool l = p->x < e, r = p->x >= w - e, t = p->y < e, b = p->y >= h - e;
            // Corners come before sides, because a corner point also satisfies both single-side
            // tests.
            if (t && l) return SDL_HITTEST_RESIZE_TOPLEFT;
            if (t && r) return SDL_HITTEST_RESIZE_TOPRIGHT;
            if (b && l) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
            if (b && r) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
            if (t) return SDL_HITTEST_RESIZE_TOP;
            if (b) return SDL_HITTEST_RESIZE_BOTTOM;
            if (l) return SDL_HITTEST_RESIZE_LEFT;
            if (r) return SDL_HITTEST_RESIZE_RIGHT;
        }
        const Rect& c = self->caption_;
        if (c.w > 0 && c.h > 0 && p->x >= c.x && p->y >= c.y && p->x < c.x + c.w && p->y < c.y + c.h)
            return SDL_HITTEST_DRAGGABLE;
        return SDL_HITTEST_NORMAL;
    }
    // Must run after each change of style_ or caption_, since it decides whether SDL calls HitTest
    // at all. A window with neither resize edges nor a caption region has no callback.
    void UpdateHitTest() {
        bool need = (style_ == 0 && resizable_) || (caption_.w > 0 && caption_.h > 0);
        SDL_SetWindowHitTest(w_, need ? &Sdl2Window::HitTest : nullptr, need ? this : nullptr);
    }

    // A plain reference used by SetCursor and BeginCaptionDrag: the backend has to outlive its
    // windows.
    Sdl2Backend& b_;
    SDL_Window* w_ = nullptr;
    // The cursor made from the last image given to SetCursor. The window owns it until another
    // image replaces it or the window is destroyed.
    SDL_Cursor* custom_ = nullptr;
    int style_;
    // Fixed at creation from style 2; SetBorderStyle leaves it alone. A window created with style
    // 2 and later made borderless therefore gets its resize edges from HitTest, while one created
    // borderless gets none.
    bool resizable_;
    int bar_;
    int minW_ = 0, minH_ = 0;
    Rect caption_;
    // The window surface the last picture went to.
    SDL_Surface* shown_ = nullptr;
};

// Owns the SDL video subsystem and the shared system cursors, and turns SDL's event queue into
// InputEvents. Init has to succeed before anything else is called. Wait drives it all: it gathers
// events and also moves a window that is being dragged.
class Sdl2Backend : public Backend {
public:
    bool Init() {
        // The hints go in before SDL_InitSubSystem, which chooses the video driver.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The click that brings a window to the front also reaches it as a button press.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // SDL would otherwise turn SIGINT and SIGTERM into quit events, which Translate does not
        // handle.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The windows present through a plain software framebuffer unless the X server has a real
        // accelerated one: SDL would otherwise build an OpenGL context per window even where OpenGL is
        // a software rasteriser (about 110 MB, and every window set up twice). A value in the
        // environment still wins.
        if (!X11HasDirectRendering()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        X11InstallErrorHandler();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // The X server's events beside SDL's: the time each button press happened.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_StartTextInput();
        start_ = std::chrono::steady_clock::now();
        return true;
    }
    ~Sdl2Backend() override {
        // Cursors are freed while the video subsystem that made them is still running.
        for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const char* Name() const override { return "sdl2"; }
    bool IsHeadless() const override { return false; }
    std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& ws) override {
        return std::make_unique<Sdl2Window>(*this, ws);
    }
    // A timeout of 0 only polls, a negative one waits without limit. After the first event the
    // queue is emptied without further waiting. The result is true even if nothing was added to
    // out, as after a timeout or an event that Translate drops.
    bool Wait(int64_t timeoutMs, std::deque<InputEvent>& out) override {
        SDL_Event e;
        int got;
        // FollowDrag asks for the pointer's position instead of getting it from events, so waits
        // are cut to 10 ms during a drag: -1 and 500 become 10, while 3 and 0 stay.
        if (dragging_) timeoutMs = timeoutMs < 0 ? 10 : std::min<int64_t>(timeoutMs, 10);
        if (timeoutMs == 0) got = SDL_PollEvent(&e);
        else if (timeoutMs < 0) got = SDL_WaitEvent(&e);
        else got = SDL_WaitEventTimeout(&e, int(std::min<int64_t>(timeoutMs, 1 << 30)));
        while (got) {
            Translate(e, out);
            got = SDL_PollEvent(&e);
        }
        // Runs after the queue is empty, so the window moves once per call however many motion
        // events came in.
        FollowDrag();
        return true;
    }
    int64_t NowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    std::vector<MonitorDesc> Monitors() override {
        std::vector<MonitorDesc> r;
        int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect b, u;
            if (SDL_GetDisplayBounds(i, &b) != 0) continue;
            // Without a known work area the whole monitor counts as usable.
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            MonitorDesc m;
            m.bounds = {b.x, b.y, b.w, b.h};
            m.work = {u.x, u.y, u.w, u.h};
            m.primary = i == 0;
            r.push_back(m);
        }
        return r;
    }
    void SetClipboardText(const std::string& t) override { SDL_SetClipboardText(t.c_str()); }
    std::string ClipboardText() override {
        char* s = SDL_GetClipboardText();
        std::string r = s ? s : "";
        // The text was allocated by SDL and must go back through SDL_free; it is copied into r
        // first.
        SDL_free(s);
        return r;
    }
    void GlobalMouse(int& x, int& y, int& buttons) override {
        buttons = Buttons(SDL_GetGlobalMouseState(&x, &y));
        // The buttons come from SDL. The position starts as SDL's too and stays so unless this
        // call writes another one.
        X11PointerPosition(x, y);
    }
    uint32_t WindowUnderPointer() override {
        SDL_Window* w = SDL_GetMouseFocus();
        return w ? SDL_GetWindowID(w) : 0;
    }
    int32_t ScreenPixel(int x, int y) override { return X11ScreenPixel(x, y); }
    // Our own window first; SDL's box (which needs X core fonts) and standard error are the fall-backs.
    void MessageBox(const std::string& title, const std::string& text) override {
        try {
            // The catch takes only exceptions derived from std::exception; others pass through to
            // the caller.
            if (ShowSystemMessageWindow(title, text)) return;
        } catch (const std::exception&) { // drawing failed: the fall-backs below still show the text
        }
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0)
            std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }

    // Ids without a case get the arrow. The cache is keyed by SDL's cursor, not by id, so all of
    // them share one arrow. The backend owns the cursors and callers must not free them. A failed
    // creation leaves the slot empty and is tried again next time.
    SDL_Cursor* SystemCursor(int id) {
        SDL_SystemCursor c = SDL_SYSTEM_CURSOR_ARROW;
        switch (id) {
        case 32513: c = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: c = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: c = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32642: c = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case 32643: c = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case 32644: c = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case 32645: c = SDL_SYSTEM_CURSOR_SIZENS; break;
        case 32646: c = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32648: c = SDL_SYSTEM_CURSOR_NO; break;
        case 32649: c = SDL_SYSTEM_CURSOR_HAND; break;
        case 32650: c = SDL_SYSTEM_CURSOR_WAITARROW; break;
        default: break;
        }
        auto& slot = cursors_[int(c)];
        if (!slot) slot = SDL_CreateSystemCursor(c);
        return slot;
    }

    // Does nothing unless the left button is down at this moment. It stores the pointer's offset
    // from the window's corner: pointer 500,300 and window 450,280 give 50,20. When the pointer
    // reaches 520,310, FollowDrag puts the window at 470,290.
    void StartDrag(SDL_Window* w) {
        int mx, my;
        if (!(SDL_GetGlobalMouseState(&mx, &my) & SDL_BUTTON_LMASK)) return;
        int wx, wy;
        SDL_GetWindowPosition(w, &wx, &wy);
        dragging_ = w;
        dragDx_ = mx - wx;
        dragDy_ = my - wy;
    }

private:
    void FollowDrag() {
        if (!dragging_) return;
        int mx, my;
        Uint32 st = SDL_GetGlobalMouseState(&mx, &my);
        // The button's current state ends the drag, so no button-up event has to reach the window.
        if (!(st & SDL_BUTTON_LMASK)) {
            dragging_ = nullptr;
            return;
        }
        SDL_SetWindowPosition(dragging_, mx - dragDx_, my - dragDy_);
    }

    // Appends no event, one, or two for a control key that also types. Cases that end in break
    // reach the push at the bottom; those that return have added their events already or drop the
    // input.
    void Translate(const SDL_Event& e, std::deque<InputEvent>& out) {
        InputEvent ev;
        switch (e.type) {
        case SDL_SYSWMEVENT:
            // SDL reports the raw X event before its own event for the same press. Each raw event
            // overwrites seen, so a press counts only if no other raw event came in between.
            press_.seen = X11ButtonPress(e.syswm.msg, press_.button, press_.timeMs, press_.x, press_.y);
            return;
        case SDL_WINDOWEVENT:
            ev.window = e.window.windowID;
            switch (e.window.event) {
            // SDL sends this for every change of size, also one made by the program, and sends
            // SDL_WINDOWEVENT_RESIZED besides for some. Only this one is translated, so a change
            // is not reported twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED: ev.kind = InputEvent::Resized; break;
            case SDL_WINDOWEVENT_MOVED: ev.kind = InputEvent::Moved; break;
            case SDL_WINDOWEVENT_EXPOSED: ev.kind = InputEvent::Expose; break;
            case SDL_WINDOWEVENT_CLOSE: ev.kind = InputEvent::Close; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: ev.kind = InputEvent::FocusGained; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: ev.kind = InputEvent::FocusLost; break;
            case SDL_WINDOWEVENT_LEAVE: ev.kind = InputEvent::MouseLeft; break;
            case SDL_WINDOWEVENT_MINIMIZED: ev.kind = InputEvent::Minimized; break;
            case SDL_WINDOWEVENT_RESTORED: ev.kind = InputEvent::Restored; break;
            default: return;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp;
            ev.window = e.button.windowID;
            ev.button = Button(e.button.button);
            if (!ev.button) return;
            // Kept from the events themselves, so it fits their order even when the queue is read
            // late. Left down gives 1, right down then 3, left up leaves 2: the released button is
            // no longer in buttons.
            held_ = e.type == SDL_MOUSEBUTTONDOWN ? (held_ | ev.button) : (held_ & ~ev.button);
            ev.buttons = held_;
            ev.x = e.button.x;
            ev.y = e.button.y;
            ev.clicks = e.button.clicks;
            // SDL counts a double click by when it read the presses, which a busy program reads late;
            // the X server's time of each press counts it as the user made it.
            if (e.type == SDL_MOUSEBUTTONDOWN && press_.seen && press_.button == e.button.button)
                ev.clicks = clicks_.Press(press_.button, press_.timeMs, press_.x, press_.y);
            // Cleared after a press or a release, so that one X press is never counted for two SDL
            // events.
            press_.seen = false;
            ev.shift = ShiftMask(SDL_GetModState());
            break;
        case SDL_MOUSEMOTION:
            ev.kind = InputEvent::MouseMove;
            ev.window = e.motion.windowID;
            ev.buttons = Buttons(e.motion.state);
            ev.x = e.motion.x;
            ev.y = e.motion.y;
            ev.shift = ShiftMask(SDL_GetModState());
            break;
        case SDL_MOUSEWHEEL: {
            ev.kind = InputEvent::Wheel;
            ev.window = e.wheel.windowID;
            // With reversed scrolling SDL flips the signs; multiplying by -1 restores the wheel's
            // own direction, so 3 reported as flipped becomes -3.
            int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            ev.wheelY = e.wheel.y * flip;
            ev.wheelX = e.wheel.x * flip;
            int mx, my;
            // Position and buttons are read from SDL's current mouse state, not from the wheel
            // event.
            ev.buttons = Buttons(SDL_GetMouseState(&mx, &my));
            ev.x = mx;
            ev.y = my;
            ev.shift = ShiftMask(SDL_GetModState());
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            ev.kind = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
            ev.window = e.key.windowID;
            ev.vk = SdlKeyToVk(e.key.keysym.sym);
            if (!ev.vk) return;
            ev.shift = ShiftMask(e.key.keysym.mod);
            // Pushed here, ahead of any character, so a receiver sees KeyDown before Text. The
            // case ends with return, as a break would push the event a second time. Auto-repeat
            // passes through as further KeyDown events.
            out.push_back(ev);
            // Keys that produce a character on Windows but no text input here.
            const bool typing =
                ev.vk == vk::Backspace || ev.vk == vk::Tab || ev.vk == vk::Return || ev.vk == vk::Escape;
            if (e.type == SDL_KEYDOWN && typing) {
                InputEvent t;
                t.kind = InputEvent::Text;
                t.window = ev.window;
                // The key code itself becomes the character, so this relies on these four codes
                // being equal to their control characters.
                t.text = std::u16string(1, char16_t(ev.vk));
                out.push_back(t);
            }
            return;
        }
        case SDL_TEXTINPUT:
            // Alt with a letter is an access key, not typing (AltGr still types).
            if (SDL_GetModState() & KMOD_LALT) return;
            ev.kind = InputEvent::Text;
            ev.window = e.text.windowID;
            ev.text = Utf8ToUtf16(e.text.text);
            break;
        default:
            return;
        }
        out.push_back(std::move(ev));
    }

    std::chrono::steady_clock::time_point start_;
    std::map<int, SDL_Cursor*> cursors_;
    int held_ = 0;
    // The last button press the X server told of, until SDL's event of it comes.
    struct {
        bool seen = false;
        int button = 0, x = 0, y = 0;
        uint32_t timeMs = 0;
    } press_;
    ui::ClickCounter clicks_;
    SDL_Window* dragging_ = nullptr;
    // The pointer's offset from the window's corner when the drag began; it has meaning only while
    // dragging_ is set.
    int dragDx_ = 0, dragDy_ = 0;
};

// The window starts hidden and appears with Show. A negative caption bar counts as 0, which the
// height calculation and Borders rely on.
Sdl2Window::Sdl2Window(Sdl2Backend& b, const WindowSpec& s)
    : b_(b), style_(s.borderStyle), resizable_(s.borderStyle == 2), bar_(std::max(0, s.captionBar)) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (s.borderStyle == 0) flags |= SDL_WINDOW_BORDERLESS;
    if (s.borderStyle == 2) flags |= SDL_WINDOW_RESIZABLE;
    if (s.borderStyle == 3) flags |= SDL_WINDOW_UTILITY;
    int x = s.positioned ? s.x : int(SDL_WINDOWPOS_CENTERED);
    int y = s.positioned ? s.y : int(SDL_WINDOWPOS_CENTERED);
    // The window's rectangle is the outer one: the client area is what the caption bar leaves.
    const int ch = std::max(1, s.h - (s.borderStyle == 0 ? 0 : bar_));
    w_ = SDL_CreateWindow(s.caption.c_str(), x, y, std::max(1, s.w), ch, flags);
    // A second attempt without the style flags, in case the first combination is refused.
    if (!w_) w_ = SDL_CreateWindow(s.caption.c_str(), x, y, std::max(1, s.w), ch, SDL_WINDOW_HIDDEN);
    UpdateHitTest();
}

Sdl2Window::~Sdl2Window() {
    if (custom_) SDL_FreeCursor(custom_);
    if (w_) SDL_DestroyWindow(w_);
}

void Sdl2Window::SetCursor(int id, DrawingSurface* image) {
    if (image) {
        if (SDL_Surface* s = SurfaceOf(*image)) {
            // The hot spot is the image's top left corner.
            SDL_Cursor* c = SDL_CreateColorCursor(s, 0, 0);
            SDL_FreeSurface(s);
            if (c) {
                // The new cursor is set before the old one is freed, because SDL falls back to its
                // default cursor when the active one is freed.
                SDL_SetCursor(c);
                if (custom_) SDL_FreeCursor(custom_);
                custom_ = c;
                return;
            }
        }
    }
    // Also reached when the image has no pixels or SDL cannot make a cursor from it. custom_ is
    // kept in that case and freed later.
    SDL_SetCursor(b_.SystemCursor(id));
}

void Sdl2Window::BeginCaptionDrag() { b_.StartDrag(w_); }

} // namespace

// Returns nullptr and fills failure if SDL cannot start its video subsystem; otherwise failure is
// left as it was and the caller owns the backend.
std::unique_ptr<Backend> CreateSdl2Backend(std::string& failure) {
    auto b = std::make_unique<Sdl2Backend>();
    if (!b->Init()) {
        // The message is copied before b is destroyed on return, as its destructor calls SDL
        // again.
        failure = SDL_GetError();
        return nullptr;
    }
    return b;
}

} // namespace pv::ui_detail

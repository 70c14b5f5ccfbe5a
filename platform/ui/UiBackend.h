#pragma once
// Internal: the interface between the widget engine and a windowing backend (SDL2 or headless).
// Coordinates are pixels; screen positions are in the virtual screen.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class DrawingSurface;

namespace ui_detail {

struct InputEvent {
    enum Kind {
        MouseDown, MouseUp, MouseMove, Wheel, KeyDown, KeyUp, Text, Close, Resized, Moved,
        Expose, FocusGained, FocusLost, MouseLeft, Minimized, Restored
    };
    Kind kind = MouseMove;
    uint32_t window = 0;
    int button = 0;      // 1 left, 2 right, 4 middle
    int buttons = 0;     // buttons held after the event
    int shift = 0;       // 1 Shift, 2 Ctrl, 4 Alt
    double x = 0, y = 0; // client pixels
    int clicks = 1;
    int wheelX = 0, wheelY = 0; // notches; wheelY > 0 away from the user
    int vk = 0;
    std::u16string text;
    int w = 0, h = 0;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct MonitorDesc {
    Rect bounds, work;
    bool primary = false;
};

struct WindowSpec {
    int borderStyle = 2; // 0 none, 2 sizable with caption, 3 tool window
    std::string caption;
    int x = 0, y = 0, w = 100, h = 100; // outer rectangle
    bool positioned = false;
    int captionBar = 30; // pixels of the outer height that the caption bar of a bordered window takes
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual uint32_t Id() const = 0;
    virtual void Show(bool visible) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetOuterRect(int x, int y, int w, int h) = 0;
    virtual Rect OuterRect() const = 0;
    virtual Rect ClientRect() const = 0; // screen position and size of the client area
    // Shows the back buffer; only `area` of it changed since the last call (pixels, within the buffer).
    virtual void Present(DrawingSurface& backBuffer, const Rect& area) = 0;
    virtual void SetCursor(int cursorId, DrawingSurface* image) = 0;
    virtual void SetMinSize(int w, int h) = 0;
    virtual void SetIcon(DrawingSurface* image) = 0;
    virtual void SetCaptionRegion(const Rect& r) = 0; // empty: none
    virtual void SetWindowState(int state) = 0;        // 0 normal, 1 minimised, 2 maximised
    virtual int WindowState() const = 0;
    virtual void Raise() = 0;
    virtual void BeginCaptionDrag() = 0;
    virtual void SetBorderStyle(int style) = 0;
    // The caption bar's share of the outer height; the outer rectangle stays, the client area changes.
    virtual void SetCaptionBar(int px) = 0;
    // Keeps this window above its owner (a hint to the window manager).
    virtual void SetOwner(NativeWindow* owner) {}
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool IsHeadless() const = 0;
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowSpec& ws) = 0;
    // Collects pending input; waits up to timeoutMs when nothing is pending (-1: until input).
    // Returns false when waiting was asked for but nothing can ever arrive (headless without script).
    virtual bool Wait(int64_t timeoutMs, std::deque<InputEvent>& out) = 0;
    virtual int64_t NowMs() = 0;
    virtual std::vector<MonitorDesc> Monitors() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string ClipboardText() = 0;
    virtual void GlobalMouse(int& x, int& y, int& buttons) = 0;
    virtual uint32_t WindowUnderPointer() = 0; // 0 when none of ours
    virtual int32_t ScreenPixel(int x, int y) = 0; // colour with red low, -1 when unknown
    virtual void MessageBox(const std::string& title, const std::string& text) = 0;
    virtual void ModalLoopStarted(uint32_t window) {}
};

// UTF-8 to UTF-16 code units; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// SDL key code to Windows virtual-key code (0 for keys without one).
int SdlKeyToVk(int32_t sdlKey);

std::unique_ptr<Backend> CreateHeadlessBackend();
// nullptr when no display can be opened; failure then says why.
std::unique_ptr<Backend> CreateSdl2Backend(std::string& failure);

} // namespace ui_detail
} // namespace pv

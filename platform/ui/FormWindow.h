#pragma once
// Top-level windows (and forms embedded in a region of another window) with their root widget.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/PixelRect.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FormWindow;
class PlatformTimer;
class DrawingSurface;
namespace ui_detail {
class NativeWindow;
struct FormAccess;
}

// The root widget of a form.
class FormRoot : public WidgetOwner {
public:
    std::string TypeName() const override { return "FormRoot"; }
    std::shared_ptr<FormWindow> Form() const;
    double ZoomFactor() const;
    void ZoomFactor(double zoom); // values <= 0 are ignored
    // Image-list key of the background picture, looked up when drawn (without regard to case).
    const std::string& BackgroundImageKey() const { return bgKey_; }
    void BackgroundImageKey(const std::string& key);
    std::shared_ptr<PlatformTimer> NewTimer(int intervalMs, bool enabled = true, Variant tag = {});
    bool IsActive() const;
    // The widget with the keyboard focus, or nullptr.
    WidgetCore* ActiveWidget() const;
    // Moves the focus to the next tab stop after the focused widget (backwards: before it) among the
    // visible and enabled ones, wrapping at the ends; false when there is none or the focused widget
    // keeps the focus (Validate).
    bool TabFocus(bool backwards);
    // True from a focus move by the keyboard until the next mouse press in the form: a focused button
    // then shows its focus.
    bool FocusCues() const { return focusCues_; }
    void FocusCues(bool v);
    // True while TabFocus gives the focus (in the GotFocus of the widget it moves to).
    bool FocusMovingByTab() const { return tabbing_; }
    std::shared_ptr<WidgetOwner> ActiveWidgetOwner() const;
    double InnerWidth() const { return W->InnerWidth(); }
    double InnerHeight() const { return W->InnerHeight(); }
    int MousePointer() const { return W->MousePointer(); }
    void MousePointer(int id) { W->MousePointer(id); }
    const std::string& MouseIconImageKey() const { return W->MouseIconImageKey(); }
    void MouseIconImageKey(const std::string& key) { W->MouseIconImageKey(key); }
    // Queries for popups: a mouse button is held anywhere; the window under the pointer (0 when none
    // of ours); this form's own window (comparable with the former).
    bool IsMouseButtonDown() const;
    intptr_t WindowUnderPointer(int flags = 0) const;
    intptr_t OwnWindow() const;
    intptr_t hWnd() const { return OwnWindow(); }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject*) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    friend class FormWindow;
    friend class WidgetCore;
    friend class ChildWidgets;
    friend class FormFactory;
    friend struct ui_detail::FormAccess;
    FormWindow* form_ = nullptr;
    std::string bgKey_;
    std::weak_ptr<WidgetCore> focus_;
    std::weak_ptr<WidgetCore> owedValidation_; // left for a widget that causes no validation
    bool focusCues_ = false, tabbing_ = false;
};

class FormWindow : public DispatchObject {
public:
    ~FormWindow() override;
    std::string TypeName() const override { return "FormWindow"; }

    // modal 0 returns at once; 1 runs a nested loop until the window is hidden or unloaded. The owner
    // (for a modal window without one, the active window) keeps it above itself and takes it along when
    // it unloads.
    void Show(int modal = 0, const std::shared_ptr<FormWindow>& owner = nullptr, bool ownerFlag = true);
    void Hide();
    // Asks QueryUnload (mode 1) and Unload; a cancel keeps the window. An unloaded form can be shown
    // again: it loads anew.
    void Unload();
    bool Loaded() const { return loaded_; }
    bool Visible() const { return visible_; }
    void Visible(bool v);
    bool Enabled() const { return enabled_; }
    void Enabled(bool v) { enabled_ = v; }
    bool IsEmbedded() const { return host_ != nullptr; }
    std::shared_ptr<FormWindow> Host() const;
    int BorderStyle() const { return borderStyle_; }
    // 0 removes border and caption (the window keeps resize edges when it was sizable).
    void BorderStyle(int style);
    // Pixels of the outer height that the caption bar of a bordered window takes (30 unless set); the
    // client area is the rest, on every backend. The outer rectangle stays when it changes.
    int CaptionBarHeight() const { return captionBar_; }
    void CaptionBarHeight(double px);

    // Outer geometry in screen pixels (an embedded form: client pixels of its host window).
    void Move(double left, double top, double width = -1, double height = -1);
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    double InnerWidth() const;  // client size in pixels
    double InnerHeight() const;
    // Client area's top-left in screen pixels.
    void ClientScreenOrigin(double& x, double& y) const;
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& c);
    int WindowState() const; // 0 normal, 1 minimised, 2 maximised
    void WindowState(int state);
    bool IsActive() const;
    void Activate();
    int MousePointer() const { return root_->MousePointer(); }
    void MousePointer(int id) { root_->MousePointer(id); }
    // Image-list key of the window icon; applied when the image exists.
    const std::string& IconImageKey() const { return iconKey_; }
    void IconImageKey(const std::string& key);
    void SetMinSize(int width, int height);
    // Alt + one of these characters raises AccessKeyPress.
    const std::string& AccessKeys() const { return accessKeys_; }
    void AccessKeys(const std::string& keys) { accessKeys_ = keys; }
    // A region (client pixels) by which a borderless window is dragged; width 0 clears it.
    void CaptionDragRegion(int x, int y, int width, int height);
    // Lets the window manager move the window with the pointer, as a press on a caption would.
    void BeginCaptionDrag();
    // QueryUnload mode of a user close: 0; of Unload from code: 1.
    void CloseByUser();

    std::shared_ptr<FormRoot> Root() const { return root_; }
    ChildWidgets& Widgets() const { return root_->Widgets(); }
    intptr_t hWnd() const;
    void Refresh(); // redraw the whole window
    // The last painted back buffer (nullptr before the first paint of a top-level window).
    std::shared_ptr<DrawingSurface> BackBuffer() const { return backBuffer_; }

    Event<> Load;
    Event<> Resize;
    Event<double, double> ResizeWithDimensions; // NewWidth, NewHeight: client size in pixels
    Event<const std::shared_ptr<DispatchObject>&, const std::string&, EventParams&> BubblingEvent;
    Event<int&, int&> KeyDown;
    Event<int&, int&> KeyUp;
    Event<int&> KeyPress;
    Event<int&> AccessKeyPress;
    Event<bool&> UnloadEvent;             // Form_Unload(Cancel)
    Event<bool&, int> QueryUnload;        // Cancel, UnloadMode (1: asked by the program)
    Event<int, int, double, double> MouseDown; // Button, Shift, X, Y in the root's units
    Event<int, int, double, double> MouseMove;
    Event<int, int, double, double> MouseUp;
    Event<> Activated;
    Event<> Deactivated;

private:
    FormWindow() = default;
    friend class FormFactory;
    friend class FormRoot;
    friend struct ui_detail::FormAccess;
    void EnsureLoaded();
    void DoUnload(int mode);
    void LayoutRoot();
    void ApplyIcon();

    std::shared_ptr<FormRoot> root_;
    std::unique_ptr<ui_detail::NativeWindow> native_;
    FormWindow* host_ = nullptr; // embedded forms only
    std::weak_ptr<FormWindow> hostWeak_;
    // The window it was last shown above: when that one unloads, this one goes with it.
    std::weak_ptr<FormWindow> owner_;
    int borderStyle_ = 2;
    int captionBar_ = 30;
    std::string caption_;
    bool loaded_ = false, visible_ = false, enabled_ = true, everLoaded_ = false;
    double ex_ = 0, ey_ = 0, ew_ = 0, eh_ = 0; // embedded rectangle in host client pixels
    int initW_ = 0, initH_ = 0;
    uint64_t showSerial_ = 0;
    int modalDepth_ = 0;
    std::string iconKey_, accessKeys_;
    bool iconApplied_ = false;
    int minW_ = 0, minH_ = 0;
    bool dirty_ = true, painting_ = false;
    int64_t paintDue_ = 0;
    PixelRect dirtyRect_;
    std::shared_ptr<DrawingSurface> backBuffer_;
    uint64_t paintCount_ = 0;
    double lastInnerW_ = -1, lastInnerH_ = -1;
};

class FormFactory {
public:
    // Border style 0: no border and no caption; 2: sizable; 3: tool window. Width and height: outer
    // size in pixels. The window is created hidden and loads on its first Show.
    static std::shared_ptr<FormWindow> CreateForm(int borderStyle = 2, const std::string& caption = "",
                                                  bool flag = true, int width = 640, int height = 480,
                                                  bool flag2 = false);
    // A form drawn inside a region of another window, with its own root, zoom and background; it is
    // visible at once and follows its host (move it with Move in the host's client pixels).
    static std::shared_ptr<FormWindow> CreateFormInWindow(const std::shared_ptr<FormWindow>& host, int x = 0,
                                                          int y = 0, int flag = -1, int width = 0, int height = 0);
};

} // namespace pv

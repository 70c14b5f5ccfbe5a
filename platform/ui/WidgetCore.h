#pragma once
// The retained widget tree: WidgetCore (the engine object behind every widget) and WidgetOwner (the
// object of a widget class that receives the core's events).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/Variant.h"
#include "platform/ui/PixelRect.h"

namespace pv {

class DrawingContext;
class ChildWidgets;
class FormRoot;
class WidgetCore;
class WidgetOwner;
struct MonitorInfo;

// P1..P7 of a bubbling event; receivers may assign and the sender reads the values back. P[0] is P1.
using EventParams = std::array<Variant, 7>;

// Data carried by an in-process drag. Format 13 is Unicode text.
class DragData {
public:
    void SetData(const Variant& value, int format = 13);
    Variant GetData(int format = 13) const;
    bool GetFormat(int format) const;
    void Clear();

private:
    std::vector<std::pair<int, Variant>> items_;
};

// Base of every widget class. The derived class overrides the W_ handlers it needs; the engine calls
// them synchronously on the UI thread. Hold owners in shared_ptr (make_shared) so that bubbling
// events can name them as sender.
class WidgetOwner : public DispatchObject {
public:
    WidgetOwner();
    ~WidgetOwner() override;
    WidgetOwner(const WidgetOwner&) = delete;
    WidgetOwner& operator=(const WidgetOwner&) = delete;

    std::string TypeName() const override { return "WidgetOwner"; }
    WidgetCore& Widget() const { return *W; }
    const std::shared_ptr<WidgetCore>& WidgetPtr() const { return W; }
    ChildWidgets& Widgets() const;

    // Events of the own widget core ("W_" + event name).
    virtual void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                         DispatchObject* UserObj) {}
    virtual void W_Resize() {}
    virtual void W_ContainerResize() {}
    virtual void W_AddedToHierarchy() {}
    virtual void W_MouseDown(int Button, int Shift, double X, double Y) {}
    virtual void W_MouseMove(int Button, int Shift, double X, double Y) {}
    virtual void W_MouseUp(int Button, int Shift, double X, double Y) {}
    // Rotation > 0: turned away from the user, LineOffset then negative (3 lines per notch).
    // MouseKeys bit 4096 marks a horizontal wheel. xAbs, yAbs: pointer in form pixels.
    virtual void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) {}
    virtual void W_Click() {}
    virtual void W_DblClick() {}
    virtual void W_KeyDown(int& KeyCode, int& Shift) {}
    virtual void W_KeyUp(int& KeyCode, int& Shift) {}
    virtual void W_KeyPress(int& KeyAscii) {}
    virtual void W_MouseEnter(WidgetCore* MouseLeaveWidget) {}
    virtual void W_MouseLeave(WidgetCore* MouseEnterWidget) {}
    virtual void W_GotFocus() {}
    virtual void W_LostFocus() {}
    virtual void W_Validate(bool& Cancel) {}
    virtual void W_FontChanged() {}
    virtual void W_Moving() {}
    virtual void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                 EventParams& P) {}
    // In-process drag and drop. Effects: 0 none, 1 copy, 2 move.
    virtual void W_DragStartSrc(DragData& Data, int& AllowedEffects, double xMouse, double yMouse,
                                std::string& DragImageKey, double& xOffs, double& yOffs) {}
    virtual void W_DragGiveFeedbackSrc(int Effect, bool& DefaultCursors) {}
    virtual void W_DragOverDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                               double Y) {}
    virtual void W_DragDropDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                               double Y) {}
    virtual void W_DragCompleteSrc(int Effect) {}

protected:
    std::shared_ptr<WidgetCore> W;
};

class WidgetCore : public std::enable_shared_from_this<WidgetCore> {
public:
    explicit WidgetCore(WidgetOwner* owner);
    ~WidgetCore();
    WidgetCore(const WidgetCore&) = delete;
    WidgetCore& operator=(const WidgetCore&) = delete;

    // --- tree ---
    WidgetOwner* Owner() const { return owner_; }
    std::shared_ptr<WidgetOwner> OwnerObject() const; // nullptr when the owner is gone
    WidgetCore* Parent() const { return parent_; }
    std::shared_ptr<FormRoot> Root() const; // nullptr while not in a form
    ChildWidgets& Widgets() { return *children_; }
    const std::string& Key() const { return key_; }
    // Path of keys from the form root, joined by "/" ("pnlMain/vlstIcons").
    std::string Path() const;
    // 0 brings the widget to the front (drawn last, hit first), 1 sends it to the back.
    void ZOrder(int position = 0);

    // --- geometry in units of the parent's content ---
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void Left(double v) { Move(v, top_, width_, height_, true); }
    void Top(double v) { Move(left_, v, width_, height_, true); }
    void Width(double v);
    void Height(double v);
    // A width or height of 0 keeps that dimension; negative sizes become 0.
    void Move(double left, double top, double width = 0, double height = 0);
    double InnerWidth() const;
    double InnerHeight() const;
    // The zoom this widget's content is drawn at (device pixels per unit).
    double ZoomFactor() const;
    double ZoomFactorOwn() const { return ownZoom_; }
    // Sets a zoom of its own for the content (children and paint); 0 inherits again.
    void ZoomFactor(double zoom);
    // Top-left in screen pixels.
    void CalculateScreenOffsets(double& x, double& y) const;
    // Top-left in the form's client pixels, and size in pixels.
    void AbsolutePixelRect(double& x, double& y, double& w, double& h) const;
    std::shared_ptr<MonitorInfo> Monitor() const;

    // --- state ---
    bool Visible() const { return visible_; }
    void Visible(bool v);
    bool Enabled() const { return enabled_; }
    void Enabled(bool v);
    // Visible and enabled together with every ancestor.
    bool IsEffectivelyVisible() const;
    bool IsEffectivelyEnabled() const;
    const Variant& Tag() const { return tag_; }
    void Tag(Variant v) { tag_ = std::move(v); }
    double Alpha() const { return alpha_; }
    void Alpha(double a);
    double PaintAlpha() const; // own alpha times the ancestors'
    bool CanGetFocus() const { return canGetFocus_; }
    void CanGetFocus(bool v) { canGetFocus_ = v; }
    // Tab and Shift+Tab move the focus between the widgets that are tab stops, in the order of the
    // widget tree (FormRoot::TabFocus). Text boxes, buttons and drop-down fields are; others are not.
    bool TabStop() const { return tabStop_; }
    void TabStop(bool v) { tabStop_ = v; }
    // False: the focus may come here without the widget it leaves being validated; that Validate is
    // owed until the focus reaches a widget that causes validation (a search button beside its box
    // searches what the box holds before the box is tidied).
    bool CausesValidation() const { return causesValidation_; }
    void CausesValidation(bool v) { causesValidation_ = v; }
    bool DragMovable() const { return dragMovable_; }
    void DragMovable(bool v) { dragMovable_ = v; }
    bool IsDefaultButton() const { return isDefault_; }
    void IsDefaultButton(bool v) { isDefault_ = v; }
    bool IsCancelButton() const { return isCancel_; }
    void IsCancelButton(bool v) { isCancel_ = v; }
    bool MouseOver() const;
    bool MouseIsDown() const;
    bool HasFocus() const;
    void SetFocus();

    // --- paint ---
    void Refresh();
    bool RedrawLocked() const { return redrawLocked_; }
    void RedrawLocked(bool v);
    bool PaintSuppressed() const; // locked here or above, or not shown
    // Housekeeping calls of widget classes that need no effect.
    void PrimeCall() {}
    void DeclareRuntimeProperties(const std::string&) {}

    // --- colours (-1 none); unset colours come from the installed theme ---
    int32_t BackColor() const;
    void BackColor(int32_t c);
    int32_t ForeColor() const;
    void ForeColor(int32_t c);
    int32_t BorderColor() const;
    void BorderColor(int32_t c);
    int32_t FocusColor() const;
    void FocusColor(int32_t c);
    int32_t SelectionColor() const;
    void SelectionColor(int32_t c);
    int32_t InactiveColor() const;
    void InactiveColor(int32_t c);
    int32_t MouseOverColor() const;
    void MouseOverColor(int32_t c);
    // Each channel times the factor, clamped to 0..255; -1 stays -1.
    static int32_t MixColor(int32_t colour, double factor);

    // --- font ---
    const std::string& FontName() const;
    void FontName(const std::string& v);
    double FontSize() const { return fontSize_; }
    void FontSize(double v);
    bool FontBold() const { return fontBold_; }
    void FontBold(bool v);
    bool FontItalic() const { return fontItalic_; }
    void FontItalic(bool v);
    bool FontUnderline() const { return fontUnderline_; }
    void FontUnderline(bool v);
    // Selects the widget's font into cc; colour -1 means ForeColor.
    void ApplyFontTo(DrawingContext& cc, int32_t colour = -1) const;
    // A context for measuring (text widths, hit paths) that works before the widget is in a form;
    // scaled by the widget's zoom, state saved by the caller.
    DrawingContext& MeasureContext() const;

    // --- images, tool tips, pointer ---
    const std::string& ImageKey() const { return imageKey_; }
    void ImageKey(const std::string& v);
    int ImageKeyRenderBehaviour() const { return imageRender_; }
    void ImageKeyRenderBehaviour(int v) { imageRender_ = v; }
    const std::string& ToolTip() const { return toolTip_; }
    void ToolTip(const std::string& v);
    int ToolTipDelay() const { return toolTipDelay_; }
    void ToolTipDelay(int ms) { toolTipDelay_ = ms < 0 ? 0 : ms; }
    int ToolTipDuration() const { return toolTipDuration_; }
    void ToolTipDuration(int ms) { toolTipDuration_ = ms < 0 ? 0 : ms; }
    // Windows cursor ids (32512 arrow, 32513 I-beam, 32514 wait, 32515 cross, 32646 size-all, 32649 hand);
    // 0 inherits from the parent.
    int MousePointer() const { return mousePointer_; }
    void MousePointer(int id);
    // An image-list image as pointer; takes precedence over MousePointer while set.
    const std::string& MouseIconImageKey() const { return mouseIconKey_; }
    void MouseIconImageKey(const std::string& key);

    // --- events ---
    // Raises "EventName" as bubbling event to every ancestor's owner, with the owner of this widget
    // as sender. Receivers may change P; the values are read back through P.
    void SendBubblingEvent(const std::string& EventName, EventParams& P);
    void SendBubblingEvent(const std::string& EventName);
    // Synthetic mouse input in this widget's units, delivered as if the pointer did it.
    void SimulateMouseDown(int button, int shift, double x, double y);
    void SimulateMouseMove(int button, int shift, double x, double y);
    void SimulateMouseUp(int button, int shift, double x, double y);
    void SimulateClick();
    // Starts an in-process drag from this widget (normally from a mouse-move handler with a button held).
    void StartDrag();

private:
    friend class ChildWidgets;
    friend class WidgetOwner;
    friend class FormRoot;
    friend struct WidgetAccess;
    void Move(double left, double top, double width, double height, bool exact);
    void SetGeometry(double l, double t, double w, double h);
    int32_t ThemeColour(const std::optional<int32_t>& c, int index) const;
    void ScheduleRepaint();

    WidgetOwner* owner_;
    WidgetCore* parent_ = nullptr;
    FormRoot* formRoot_ = nullptr; // set on the root widget of a form only
    std::unique_ptr<ChildWidgets> children_;
    std::string key_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    double ownZoom_ = 0;
    bool visible_ = true, enabled_ = true, canGetFocus_ = true, tabStop_ = false, dragMovable_ = false;
    bool causesValidation_ = true;
    bool isDefault_ = false, isCancel_ = false, redrawLocked_ = false, inMoving_ = false;
    Variant tag_;
    double alpha_ = 1.0;
    std::optional<int32_t> back_, fore_, border_, focus_, selection_, inactive_, mouseOver_;
    std::string fontName_;
    double fontSize_ = 9;
    bool fontBold_ = false, fontItalic_ = false, fontUnderline_ = false;
    std::string imageKey_;
    int imageRender_ = 0;
    std::string toolTip_;
    int toolTipDelay_ = 500, toolTipDuration_ = 5000;
    int mousePointer_ = 0;
    std::string mouseIconKey_;
    mutable std::shared_ptr<DrawingContext> measure_;
    // Texts the last paint shortened to an ellipsis, where their boxes lie (window client pixels).
    struct ShortenedText {
        PixelRect where;
        std::string text;
    };
    std::vector<ShortenedText> shortened_;
};

} // namespace pv

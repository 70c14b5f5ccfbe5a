#pragma once
// The on-canvas clip frame: lies on the design canvas over the current layer's form-clip box, shows
// the form translucently with five handles and lets the user move and size the box with the handles,
// the arrow keys and the mouse wheel, and invert the clip with a right click. Every move writes the
// layer's clip box at once and raises Changed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cConfig;
class cDesign;
class cSVGItem;
class DragPoint;
class DragPointSet;

// The canvas the frame lies on: the icon area is drawn Border / 2 from its top-left corner, with a
// side of the canvas's inner width less Border.
class ClipFormCanvas {
  public:
    virtual ~ClipFormCanvas() = default;
    virtual double Border() const = 0;
};

class cwClipForm : public WidgetOwner {
  public:
    // The handle colour (red and blue at full strength) and the sizes of the side and centre handles.
    static constexpr int32_t HandleColour = 16711935;
    static constexpr double SideHandleSize = 8, CentreHandleSize = 12;

    // The frame works on the design's current layer; the clip defaults go into config.
    cwClipForm(cDesign& design, cConfig& config);
    ~cwClipForm() override;
    std::string TypeName() const override { return "cwClipForm"; }

    // Places the frame and its handles on the current layer's clip box (and writes the box back).
    void Init();

    // The clip box of the current layer was written from the frame.
    Event<> Changed;
    // A mouse button was released over the frame (after the clip defaults were stored).
    Event<int, int, double, double> MouseUp; // Button, Shift, X, Y
    // An arrow key was released (after the clip defaults were stored).
    Event<int, int> KeyUp; // KeyCode, Shift

    void CenterDrag_PositionChanging(double& NewX, double& NewY);
    void LeftDrag_PositionChanging(double& NewX, double& NewY);
    void TopDrag_PositionChanging(double& NewX, double& NewY);
    void RightDrag_PositionChanging(double& NewX, double& NewY);
    void BottomDrag_PositionChanging(double& NewX, double& NewY);
    void W_AddedToHierarchy() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_Moving() override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

    // The icon area's side and its distance from the canvas's corner, as Init took them.
    double Scale() const { return scale_; }
    double Offset() const { return offset_; }
    DragPointSet* Handles() const { return handles_.get(); }

  private:
    enum class Side { Left, Top, Right, Bottom };
    // Where the frame puts a handle after each change of its own.
    void HomeOf(const DragPoint& p, double& x, double& y) const;
    void SideDragging(Side side, DragPoint& p, double& NewX, double& NewY);
    // Moves the frame by d on every side (a positive d shrinks it); false when the width would fall
    // below a third of the icon area.
    bool Resize(double d);
    void PlaceDragHandles();
    void GetCanvasScale();
    void ApplyClipFromFrame();
    void StoreDefaults();

    const std::shared_ptr<cSVGItem>& CurrentLayer() const;

    cDesign& design_;
    cConfig& config_;
    std::shared_ptr<DragPointSet> handles_;
    std::shared_ptr<DragPoint> leftDrag_, rightDrag_, topDrag_, bottomDrag_, centerDrag_;
    double scale_ = 0, offset_ = 0;
    bool placing_ = false;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv

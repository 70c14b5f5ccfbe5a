/*
 * Keeps a frame widget on the canvas and the clip box of the current layer in step. GetCanvasScale
 * supplies the scale and offset between the layer's fractions and canvas units; Init uses them to
 * place the frame, and ApplyClipFromFrame uses them the other way round. Handle drags, arrow keys
 * and the wheel first move the widget and then write the box from where it stands. The placing_
 * flag keeps the frame's own moves from being taken as drags. Init has to run before the user's
 * first move, because the scale starts at 0.
 */
#include "effects/cwClipForm.h"

#include "effects/cwClipSelect.h"
#include "effects/cwEffectEditor.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/DragPointSet.h"
#include "platform/ui/VirtualKeys.h"

namespace pv {

namespace {
constexpr double kHandleInset = 8;    // a side handle's distance from its edge
constexpr double kHandleValue = 0.25; // what the handle set keeps with each handle
constexpr double kSmallestPart = 3;   // the frame keeps at least a third of the icon area's side
// Colours hold red in the lowest byte, so 16711680 (0xFF0000) is blue.
constexpr int32_t kShapeFill = 16777215, kShapeLine = 16711680; // white; blue
constexpr double kShapeFillAlpha = 0.2, kShapeLineAlpha = 0.3;
constexpr int kRightButton = 2;

// The range test relies on the key codes of Left, Up, Right and Down being consecutive (37 to 40).
bool IsArrowKey(int key) {
    return key >= vk::Left && key <= vk::Down;
}

using Placing = Loading; // the frame's placing flag, set while it moves or places itself
} // namespace

cwClipForm::cwClipForm(cDesign& design, cConfig& config) : design_(design), config_(config) {}

// The connected handlers hold this and read the handle members, so the connections are cut before
// any member is destroyed.
cwClipForm::~cwClipForm() {
    conns_.clear();
}

void cwClipForm::W_AddedToHierarchy() {
    // Keeps a second call from building another set of handles and connecting the handlers twice.
    if (handles_) return;
    handles_ = DragPointSet::Create();
    const double w = W->InnerWidth(), h = W->InnerHeight();
    auto add = [&](const char* name, double x, double y, double size,
                   void (cwClipForm::*changing)(double&, double&)) {
        auto p = handles_->AddPoint(name, x, y, HandleColour, size, kHandleValue, true);
        // The handler gets the proposed position by reference and may replace it; that is how a
        // side handle is held on its axis and the centre handle at the centre.
        conns_.emplace_back(p->PositionChanging.Connect(
            [this, changing](double& nx, double& ny) { (this->*changing)(nx, ny); }));
        return p;
    };
    leftDrag_ = add("LeftDrag", kHandleInset, h / 2, SideHandleSize, &cwClipForm::LeftDrag_PositionChanging);
    rightDrag_ =
        add("RightDrag", w - kHandleInset, h / 2, SideHandleSize, &cwClipForm::RightDrag_PositionChanging);
    topDrag_ = add("TopDrag", w / 2, kHandleInset, SideHandleSize, &cwClipForm::TopDrag_PositionChanging);
    bottomDrag_ =
        add("BottomDrag", w / 2, h - kHandleInset, SideHandleSize, &cwClipForm::BottomDrag_PositionChanging);
    centerDrag_ = add("CenterDrag", CLng(w) / 2.0, CLng(h) / 2.0, CentreHandleSize,
                      &cwClipForm::CenterDrag_PositionChanging);
}

const std::shared_ptr<cSVGItem>& cwClipForm::CurrentLayer() const {
    return design_.CurrentLayer();
}

void cwClipForm::GetCanvasScale() {
    WidgetCore* parent = W->Parent();
    auto owner = parent ? parent->OwnerObject() : nullptr;
    auto* canvas = dynamic_cast<ClipFormCanvas*>(owner.get());
    if (!canvas) Raise(vberr::ObjectNotSet, "The clip frame lies on no canvas");
    // With an inner width of 300 and a border of 20 the scale is 280 and the offset 10.
    scale_ = parent->InnerWidth() - canvas->Border();
    offset_ = canvas->Border() / 2;
}

void cwClipForm::Init() {
    // Set before the frame moves, so that W_Moving and the handle handlers return at once for
    // anything this placement raises.
    Placing placing(placing_);
    GetCanvasScale();
    auto layer = CurrentLayer();
    // Without a layer the frame stays where it is, though scale and offset have already been
    // renewed.
    if (!layer) return;
    // With scale 280 and offset 10, a ClipX of 0.25 puts the left edge at 80 and a ClipDX of 0.5
    // makes the frame 140 wide.
    W->Move(layer->ClipX() * scale_ + offset_, layer->ClipY() * scale_ + offset_, layer->ClipDX() * scale_,
            layer->ClipDY() * scale_);
    PlaceDragHandles();
}

void cwClipForm::HomeOf(const DragPoint& p, double& x, double& y) const {
    const double w = W->InnerWidth(), h = W->InnerHeight();
    // Both coordinates start at the middle and a side handle then replaces one of them; the centre
    // handle matches no branch and keeps both. In a frame of 100 x 60 the right handle's home is
    // (92, 30).
    x = w / 2;
    y = h / 2;
    if (&p == leftDrag_.get())
        x = kHandleInset;
    else if (&p == rightDrag_.get())
        x = w - kHandleInset;
    else if (&p == topDrag_.get())
        y = kHandleInset;
    else if (&p == bottomDrag_.get())
        y = h - kHandleInset;
}

// The callers hold placing_ while this runs, so the handlers ignore the positions set here. It
// ends by writing the clip box, so a caller needs no ApplyClipFromFrame of its own.
void cwClipForm::PlaceDragHandles() {
    if (handles_)
        for (auto* p :
             {centerDrag_.get(), leftDrag_.get(), rightDrag_.get(), topDrag_.get(), bottomDrag_.get()}) {
            double x, y;
            HomeOf(*p, x, y);
            p->X(x);
            p->Y(y);
        }
    W->Refresh();
    ApplyClipFromFrame();
}

void cwClipForm::ApplyClipFromFrame() {
    auto layer = CurrentLayer();
    if (!layer) return;
    // The reverse of the sum in Init: with scale 280 and offset 10, a left edge at 80 gives (80 -
    // 10) / 280 = 0.25. Nothing is clamped, so a frame that starts left of the icon area gives a
    // negative ClipX.
    design_.Edit(layer, [&](cSVGItem& l) {
        l.ClipX(Divide(W->Left() - offset_, scale_));
        l.ClipY(Divide(W->Top() - offset_, scale_));
        l.ClipDX(Divide(W->InnerWidth(), scale_));
        l.ClipDY(Divide(W->InnerHeight(), scale_));
    });
    // Raised after the edit, so that listeners read the new box.
    Changed.Raise();
}

void cwClipForm::StoreDefaults() {
    if (auto layer = CurrentLayer()) SaveClipDefaults(*layer, config_);
}

bool cwClipForm::Resize(double d) {
    const double w = W->Width(), h = W->Height();
    // Tested before anything moves, so a refusal leaves the frame as it was. With scale 300 the
    // limit is 100: from a width of 120, d = 10 leaves 100 and passes, while d = 11 leaves 98 and
    // is refused. A negative d enlarges the frame and has no upper limit from a frame already at
    // the least width.
    if (scale_ / kSmallestPart > w - 2 * d) return false;
    Placing placing(placing_);
    W->Move(W->Left() + d, W->Top() + d, w - 2 * d, h - 2 * d);
    PlaceDragHandles();
    return true;
}

// --- the handles ---

void cwClipForm::CenterDrag_PositionChanging(double& NewX, double& NewY) {
    if (placing_) return;
    Placing placing(placing_);
    // The drag step is measured from where the handle stands and is given to the frame instead. In
    // a frame 100 wide, a handle at 50 dragged to 57 moves the frame 7 to the right, and NewX goes
    // back to 50.
    const double dx = NewX - centerDrag_->X(), dy = NewY - centerDrag_->Y();
    W->Move(W->Left() + dx, W->Top() + dy);
    NewX = W->InnerWidth() / 2; // the handle stays at the frame's centre
    NewY = W->InnerHeight() / 2;
    W->Refresh();
    ApplyClipFromFrame();
}

void cwClipForm::SideDragging(Side side, DragPoint& p, double& NewX, double& NewY) {
    if (placing_) return;
    double homeX, homeY;
    HomeOf(p, homeX, homeY);
    const bool horizontal = side == Side::Left || side == Side::Right;
    // A handle still at home has not been dragged yet: its own placement is no drag.
    if (horizontal ? p.X() == homeX : p.Y() == homeY) return;
    // In a frame 100 wide, the left handle (home 8) dragged to 13 gives d = 5, and the right one
    // (home 92) dragged to 87 gives d = -5. Both turn into a shrink of 5 and leave a width of 90.
    const double d = horizontal ? NewX - homeX : NewY - homeY;
    // The dragged edge follows the pointer and the opposite edge moves the same way inwards or out.
    const double shrink = side == Side::Left || side == Side::Top ? d : -d;
    // The coordinate across the drag direction is pinned to the middle, so the handle slides along
    // one axis only.
    if (horizontal)
        NewY = W->InnerHeight() / 2;
    else
        NewX = W->InnerWidth() / 2;
    // When the size is refused the handle goes back to its home, so it does not drift away from an
    // edge that stayed put.
    if (!Resize(shrink)) {
        NewX = homeX;
        NewY = homeY;
    }
}

void cwClipForm::LeftDrag_PositionChanging(double& NewX, double& NewY) {
    SideDragging(Side::Left, *leftDrag_, NewX, NewY);
}

void cwClipForm::TopDrag_PositionChanging(double& NewX, double& NewY) {
    SideDragging(Side::Top, *topDrag_, NewX, NewY);
}

void cwClipForm::RightDrag_PositionChanging(double& NewX, double& NewY) {
    SideDragging(Side::Right, *rightDrag_, NewX, NewY);
}

void cwClipForm::BottomDrag_PositionChanging(double& NewX, double& NewY) {
    SideDragging(Side::Bottom, *bottomDrag_, NewX, NewY);
}

// --- mouse, keys, wheel ---

void cwClipForm::W_MouseDown(int, int, double X, double Y) {
    Trap("cwClipForm:W_MouseDown", [&] {
        if (!handles_) return;
        bool changed = false;
        if (auto hit = handles_->HitTest(X, Y, false, changed)) {
            hit->BeginDrag(X, Y);
            // A side handle sizes the frame: the platform must not move it meanwhile.
            if (hit != centerDrag_) W->DragMovable(false);
        }
        W->Refresh();
    });
}

void cwClipForm::W_MouseMove(int, int, double X, double Y) {
    Trap("cwClipForm:W_MouseMove", [&] {
        if (!handles_) return;
        bool changed = false;
        if (handles_->HitTest(X, Y, true, changed) || changed) W->Refresh();
    });
}

void cwClipForm::W_MouseUp(int Button, int Shift, double X, double Y) {
    // The drag ends here, and frame dragging, which W_MouseDown turns off for a side handle, is
    // turned on again whichever button was released.
    if (handles_) handles_->EndDrag();
    W->DragMovable(true);
    W->Refresh();
    if (Button == kRightButton) {
        if (auto layer = CurrentLayer())
            design_.Edit(layer, [](cSVGItem& l) { l.ClipInverted(!l.ClipInverted()); });
        // The inversion above raises no Changed of its own; this call does, after writing the box
        // again. Storing the defaults comes later still, so they are taken from the finished
        // layer.
        ApplyClipFromFrame();
    }
    StoreDefaults();
    MouseUp.Raise(Button, Shift, X, Y);
}

void cwClipForm::W_Moving() {
    // The platform drags the whole frame: the clip follows as it does the centre handle.
    Trap("cwClipForm:W_Moving", [&] {
        // A dragged handle writes the clip through its own handler, and a placement writes it once
        // the frame is in place.
        if (placing_ || (handles_ && handles_->DraggedPoint())) return;
        ApplyClipFromFrame();
    });
}

void cwClipForm::W_KeyDown(int& KeyCode, int&) {
    Trap("cwClipForm:W_KeyDown", [&] {
        if (!IsArrowKey(KeyCode)) return;
        const double dx = KeyCode == vk::Left ? -1 : KeyCode == vk::Right ? 1 : 0;
        const double dy = KeyCode == vk::Up ? -1 : KeyCode == vk::Down ? 1 : 0;
        Placing placing(placing_);
        W->Move(W->Left() + dx, W->Top() + dy);
        // Puts the handles back at their homes and writes the moved box to the layer.
        PlaceDragHandles();
    });
}

void cwClipForm::W_KeyUp(int& KeyCode, int& Shift) {
    Trap("cwClipForm:W_KeyUp", [&] {
        if (!IsArrowKey(KeyCode)) return;
        // W_KeyDown writes only the layer; the defaults are saved on release, so a held arrow key
        // does not save the configuration at each step.
        StoreDefaults();
        KeyUp.Raise(KeyCode, Shift);
    });
}

void cwClipForm::W_MouseWheel(int, int, int LineOffset, double, double) {
    // The rule of the top handle: a positive offset shrinks the frame by twice the offset.
    Trap("cwClipForm:W_MouseWheel", [&] { Resize(LineOffset); });
}

void cwClipForm::W_Paint(DrawingContext& CC, double, double, double, double, DispatchObject*) {
    auto layer = CurrentLayer();
    const double w = W->InnerWidth(), h = W->InnerHeight();
    // The frame may reach past the icon area (and the canvas); it is drawn only over the icon area,
    // where the clip shows, not over the canvas's margin and rulers or cut off at the canvas's edge.
    if (scale_ > 0) CC.ClipRectangle(offset_ - W->Left(), offset_ - W->Top(), scale_, scale_);
    // Without a layer the form is -1, which matches no shape, so only the handles are drawn.
    const int32_t form = layer ? layer->ClipShapeForms() : -1;
    bool shape = true;
    if (form == cwClipSelect::Circle || form == cwClipSelect::CircleAndLine)
        CC.Ellipse(w / 2, h / 2, w, h);
    else if (form == cwClipSelect::Rectangle || form == cwClipSelect::RectangleAndLine)
        CC.RoundedRectangle(0, 0, w, h, layer->ClipBorderRadius() * scale_);
    else
        shape = false;
    if (shape) {
        CC.SetSourceColour(kShapeFill, kShapeFillAlpha);
        // The argument keeps the path for the Stroke below, which outlines the same shape without
        // building it again.
        CC.Fill(true);
        CC.SetSourceColour(kShapeLine, kShapeLineAlpha);
        CC.Stroke();
    }
    // Drawn last, so that the handles lie on top of the form.
    if (handles_) handles_->Draw(CC);
}

void cwClipForm::W_MouseEnter(WidgetCore*) {
    Trap("cwClipForm:W_MouseEnter", [&] { W->Refresh(); });
}

void cwClipForm::W_MouseLeave(WidgetCore*) {
    Trap("cwClipForm:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv

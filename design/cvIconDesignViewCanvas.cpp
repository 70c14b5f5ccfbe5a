// The canvas's events: selecting and moving layers, the canvas colour, and the mini preview that
// follows every canvas paint.
#include "design/cvIconDesignView.h"

#include "app/AppContext.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "design/cwPreview.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/VirtualKeys.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {
constexpr int PreviewDelay = 10;
constexpr int SizeAllPointer = 32646, HandPointer = 32649;
// A move is measured in percent of the work surface; one canvas unit is 100 / its width.
constexpr double Percent = 100;
constexpr double ArrowStep = 100, ShiftArrowStep = 500;
constexpr int NoPress = -1;

// IsUpdating ends with the handler that set it, also when that handler fails.
struct Updating {
    bool& flag;
    ~Updating() { flag = false; }
};
} // namespace

// ---------------------------------------------------------------- handlers

void cvIconDesignView::Canvas_MouseDown(int, int, float X, float Y, int32_t LayersIndex, int32_t) {
    Updating done{IsUpdating};
    Trap("cvIconDesignView:Canvas_MouseDown", [&] { PressOnCanvas(X, Y, LayersIndex); });
}

void cvIconDesignView::Canvas_MouseMove(int, int, float X, float Y) {
    DragOnCanvas(X, Y);
}

void cvIconDesignView::Canvas_MouseUp(int, int, float, float) {
    ReleaseOnCanvas();
}

void cvIconDesignView::Canvas_KeyDown(int KeyCode, int Shift) {
    Updating done{IsUpdating};
    Trap("cvIconDesignView:Canvas_KeyDown", [&] { CanvasKey(KeyCode, Shift); });
}

void cvIconDesignView::Canvas_KeyUp(int, int) {
    Updating done{IsUpdating};
    // The selection outline of a held key goes.
    Trap("cvIconDesignView:Canvas_KeyUp", [&] { Canvas->Widget().Refresh(); });
}

void cvIconDesignView::CanvasColor_ColorChanged(int32_t Color) {
    // Tried on the canvas only (it follows the design's colour): the saved one is the settings view's.
    design_.CanvasColor(Color);
}

void cvIconDesignView::Canvas_Refresh() {
    // A burst of canvas paints gives one preview redraw, after the last of them; the timer replaced
    // here never fires.
    if (!Preview->Widget().Visible()) return;
    tmrDecouple = PlatformTimer::Create(PreviewDelay, true);
    tmrDecouple->Timer.Connect([this] { tmrDecouple_Timer(); }); // ends with the timer
}

void cvIconDesignView::tmrDecouple_Timer() {
    Updating done{IsUpdating};
    Trap("cvIconDesignView:tmrDecouple_Timer", [&] {
        Preview->Widget().Refresh();
        tmrDecouple.reset();
    });
}

// ---------------------------------------------------------------- pressing, dragging, releasing

void cvIconDesignView::CanvasPointer(int Pointer) {
    if (auto root = Canvas->Widget().Root()) root->MousePointer(Pointer);
}

void cvIconDesignView::ShowPlacementOf(const cSVGItem& Layer) {
    const auto placed = PlacedBy(Layer);
    PosQuad->CurPos(placed->Pos());
    SelectDistanceOf(*placed);
}

std::shared_ptr<const cSVGItem> cvIconDesignView::PlacedBy(const cSVGItem& Layer) const {
    // A glow's anchor and distance go to its symbol, and the glow is placed where its symbol is.
    if (Layer.EffType() == EffType::Glow)
        if (auto symbol = design_.SymbolOf(Layer)) return symbol;
    return std::shared_ptr<const cSVGItem>(std::shared_ptr<const cSVGItem>{}, &Layer);
}

std::shared_ptr<cSVGItem> cvIconDesignView::PlacedLayer(int32_t Row) const {
    auto layer = design_.LayerAt(Row);
    if (layer->EffType() == EffType::Glow)
        if (auto symbol = design_.SymbolOf(*layer)) return symbol;
    return layer;
}

void cvIconDesignView::SelectDistanceOf(const cSVGItem& Layer) {
    // The row of the distance in 256ths of the icon size, halves to even.
    if (auto distances = DropDistance->DataSource())
        distances->Find(std::to_string(CLng(Layer.Distance() * DistanceSteps / Percent)));
}

void cvIconDesignView::PressOnCanvas(float X, float Y, int32_t LayersIndex) {
    Canvas->Widget().SetFocus();
    CanvasPointer(SizeAllPointer);
    if (LayersIndex == NoPress) {
        MouseDownX = MouseDownY = NoPress;
    } else {
        vlstLayers->ListIndex(LayersIndex); // a new row loads itself through the list's Click
        MouseDownX = X;
        MouseDownY = Y;
    }
    vlstLayers_Click();
}

PendingMove cvIconDesignView::MoveShown() const {
    auto layer = Moving.Layer.lock();
    return layer ? PendingMove{layer.get(), Moving.X, Moving.Y} : PendingMove{};
}

namespace {
// An anchored layer becomes freely placed where it is, before it moves; the measures are not needed.
void FreeAnchor(cSVGItem& layer) {
    double dx, dy, distX, distY;
    layer.CalcOffSet(0, 0, dx, dy, distX, distY);
}

// The move of that layer not yet folded into its offsets, taken out of the view.
PendingMove TakeMove(cvIconDesignView::CanvasMove& moving, const cSVGItem& layer) {
    PendingMove move;
    if (moving.Layer.lock().get() == &layer) {
        move = {&layer, moving.X, moving.Y};
        moving = {};
    }
    return move;
}
} // namespace

void cvIconDesignView::DragOnCanvas(float X, float Y) {
    const int32_t row = SelectedRow();
    if (!(MouseDownX > NoPress && MouseDownY > NoPress && row >= 0 && Canvas->Widget().MouseIsDown())) {
        IsDragging = false;
        return;
    }
    CanvasPointer(SizeAllPointer);
    IsDragging = true;
    auto layer = design_.LayerAt(row);
    // A glow row moves its symbol, which may be anchored.
    if (auto placed = PlacedLayer(row); placed->Pos() != 0) design_.Edit(placed, FreeAnchor);
    const DrawingSurface& work = *app_.WorkSurface;
    // Always from the press point: the offsets stay as they were until the release.
    Moving = {layer, (X - MouseDownX) * Percent / work.Width(), (Y - MouseDownY) * Percent / work.Height()};
    Canvas->Widget().Refresh();
}

void cvIconDesignView::ReleaseOnCanvas() {
    if (IsDragging) {
        const int32_t row = SelectedRow();
        if (row >= 0) {
            auto layer = design_.LayerAt(row);
            const PendingMove move = TakeMove(Moving, *layer);
            // A glow takes its symbol along in the same edit: made anew from its symbol afterwards.
            design_.Edit(layer, [&](cSVGItem& l) {
                l.SetNewOffSet(move.X, move.Y);
                UpdateSymbolOfEffect();
            });
            IsUpdating = true;
            ShowPlacementOf(*layer);
            SaveHistoryState();
            IsUpdating = false;
        }
        IsDragging = false;
    }
    CanvasPointer(HandPointer);
    IsUpdating = false;
    SelectedLayerEdited(false);
}

void cvIconDesignView::CanvasKey(int KeyCode, int Shift) {
    const int32_t row = SelectedRow();
    if (row < 0) return;
    if (KeyCode == vk::Delete) {
        vlstLayers_DeleteKeyPressed();
        return;
    }
    if (KeyCode != vk::Left && KeyCode != vk::Up && KeyCode != vk::Right && KeyCode != vk::Down) return;

    auto layer = design_.LayerAt(row);
    // One unit of the work surface, five with the Shift key alone; with a move not yet folded in.
    const double step = Shift == vk::ShiftMask ? ShiftArrowStep : ArrowStep;
    const DrawingSurface& work = *app_.WorkSurface;
    PendingMove move = TakeMove(Moving, *layer);
    switch (KeyCode) {
    case vk::Left: move.X -= step / work.Width(); break;
    case vk::Right: move.X += step / work.Width(); break;
    case vk::Up: move.Y -= step / work.Height(); break;
    default: move.Y += step / work.Height(); break;
    }
    design_.Edit(layer, [&](cSVGItem& l) {
        FreeAnchor(l);
        if (auto placed = PlacedLayer(row); placed.get() != &l) FreeAnchor(*placed);
        l.SetNewOffSet(move.X, move.Y);
        UpdateSymbolOfEffect();
    });
    IsUpdating = true;
    ShowPlacementOf(*layer);
    // Every key-down, auto-repeat included, is an undo step.
    SelectedLayerEdited(true);
    IsUpdating = false;
}

} // namespace pv

/*
 * Paints the design inside a bordered icon area, fills a small preview image beside it, and turns
 * mouse and key input into events. A paint first derives the icon area from the widget's size and
 * the border, then composes the layers on a transparent surface, lays them over the background and
 * finally raises Refresh. Hit testing draws the layers one at a time off screen and reads the
 * pixel under the pointer. The held-input flags, set by a press and cleared by a release, lost
 * focus or a deactivated window, are passed to the renderer with each paint.
 */
#include "design/cwCanvas.h"

#include <algorithm>
#include <cmath>

#include "design/cwRuler.h"
#include "model/DesignRender.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"

namespace pv {

namespace {

constexpr int32_t White = 16777215;
constexpr double DefaultBorder = 80;
// These numbers are cairo's own enumeration values, so they cannot be renumbered.
constexpr int OperatorClear = 0, OperatorOver = 2;
constexpr int ExtendRepeat = 1;
constexpr int FilterGood = 1;
// The rulers as they are added; the first resize puts them in the margin.
constexpr double RulerLength = 400, RulerWidth = 20;

// Halves go to the even neighbour in the default rounding mode: 240.5 gives 240, 241.5 gives 242.
int32_t Whole(double v) { return int32_t(std::nearbyint(v)); }

void Clear(DrawingSurface& surface) {
    auto cc = surface.NewContext();
    // Painting with the clear operator wipes every pixel to transparent; with the usual one, the
    // old content would remain.
    cc->SetOperator(OperatorClear);
    cc->Paint();
    cc->SetOperator(OperatorOver);
}

// A new surface when the present one is missing or of another size.
void KeepSize(std::shared_ptr<DrawingSurface>& surface, int32_t width, int32_t height) {
    // A widget smaller than its border gives a negative size, for instance 60 - 80 = -20, which
    // becomes 1 here. A surface of the right size is kept with its old pixels, so callers clear it
    // before drawing.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!surface || surface->Width() != width || surface->Height() != height)
        surface = CairoEngine::Instance().NewSurface(width, height);
}

} // namespace

// The design and the work surface pointer are held by reference and must outlive the canvas. When
// a paint replaces the work surface, its owner sees the new one through the same pointer.
cwCanvas::cwCanvas(cDesign& design, std::shared_ptr<DrawingSurface>& workSurface, Inputs inputs)
    : design_(design), workSurface_(workSurface), inputs_(std::move(inputs)) {
    auto& engine = CairoEngine::Instance();
    ImgSrf = engine.NewSurface(PreviewSize, PreviewSize);
    ImgTmpSrf = engine.NewSurface(PreviewSize, PreviewSize);
    TmpSrf = engine.NewSurface(1, 1);
    hRuler = W->Widgets().Add(std::make_shared<cwRuler>(), "hRuler", 0, 0, RulerLength, RulerWidth);
    vRuler = W->Widgets().Add(std::make_shared<cwRuler>(), "vRuler", 0, 0, RulerWidth, RulerLength);
    vRuler->Vertical = true;
    Border(DefaultBorder);
    Color(-1);
}

cwCanvas::~cwCanvas() = default;

void cwCanvas::Color(int32_t value) {
    color_ = value;
    W->Refresh();
}

void cwCanvas::Border(double value) {
    border_ = value;
    W->Refresh();
}

void cwCanvas::ShowRuler(bool value) {
    showRuler_ = value;
    hRuler->Widget().Visible(value);
    vRuler->Widget().Visible(value);
    W->Refresh();
}

void cwCanvas::ShowRulerPos(bool value) {
    showRulerPos_ = value;
    if (!value && showRuler_) {
        hRuler->Pos(-1);
        vRuler->Pos(-1);
    }
}

void cwCanvas::ShowImgPos(double X, double Y) {
    if (!showRuler_) return;
    hRuler->Pos(X);
    vRuler->Pos(Y);
}

// The border counts both sides together: an inner width of 600 with a border of 80 leaves 520,
// starting at 40. The result can be zero or negative in a small widget.
void cwCanvas::UpdateIconArea() {
    width_ = Whole(W->InnerWidth() - border_);
    height_ = Whole(W->InnerHeight() - border_);
}

void cwCanvas::W_Resize() {
    UpdateIconArea();
    hRuler->Widget().Move(border_ / 2, RulerInset, width_, RulerThickness);
    vRuler->Widget().Move(RulerInset, border_ / 2, RulerThickness, height_);
}

// The size it was added with counts as its first resize.
void cwCanvas::W_AddedToHierarchy() { W_Resize(); }

void cwCanvas::RenderSVGLayers(DrawingContext& cc, bool ShowImgPos) {
    RenderOptions options;
    // The callbacks are optional, so each is tested before use. The renderer gets a bare pointer
    // to the selected layer, which something else must keep alive during the call.
    if (inputs_.SelectedLayer) options.SelectedListLayer = inputs_.SelectedLayer().get();
    options.CanvasInputHeld = MouseKeyDown || KeyIsDown || (inputs_.ZoomHeld && inputs_.ZoomHeld());
    if (inputs_.Moving) options.Move = inputs_.Moving();
    if (ShowImgPos) options.ShowImgPos = [this](double x, double y) { this->ShowImgPos(x, y); };
    RenderDesign(design_, cc, width_, height_, options);
}

// Like RenderSVGLayers, but at the preview's size and without the position callback, which would
// otherwise move the rulers to positions in preview scale.
void cwCanvas::RenderPreview(DrawingContext& cc) {
    RenderOptions options;
    if (inputs_.SelectedLayer) options.SelectedListLayer = inputs_.SelectedLayer().get();
    options.CanvasInputHeld = MouseKeyDown || KeyIsDown || (inputs_.ZoomHeld && inputs_.ZoomHeld());
    if (inputs_.Moving) options.Move = inputs_.Moving();
    RenderDesign(design_, cc, PreviewSize, PreviewSize, options);
}

std::shared_ptr<DrawingSurface> cwCanvas::ChessTile() const {
    // An icon area narrower than the squares across it still gets squares of one unit.
    const int square = std::max(width_ / ChessSquares, 1);
    auto tile = CairoEngine::Instance().NewSurface(2 * square, 2 * square);
    auto cc = tile->NewContext();
    cc->SetSourceColour(White, ChessAlpha);
    cc->Paint();
    // Two squares on one diagonal make a 2 by 2 pattern that repeats without a seam: with squares
    // of 10 the tile is 20 wide and they start at (0, 0) and (10, 10).
    cc->Rectangle(0, 0, square, square);
    cc->Rectangle(square, square, square, square);
    cc->SetSourceColour(White, ChessDarkAlpha);
    cc->Fill();
    return tile;
}

void cwCanvas::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) { Paint(CC, dx, dy); }

void cwCanvas::Paint(DrawingContext& CC, double dx, double dy) {
    // 1. Sizes; the work surface follows the icon area.
    paintedWidth_ = Whole(dx);
    paintedHeight_ = Whole(dy);
    UpdateIconArea();
    KeepSize(workSurface_, width_, height_);

    // 2. Frame over the whole area.
    const int32_t back = W->BackColor();
    CC.SetLineWidth(FrameWidth);
    CC.Rectangle(0, 0, dx, dy);
    CC.SetSourceColour(back, 1.0, FrameFill);
    // The path is kept so that the stroke below can follow the same rectangle.
    CC.Fill(true);
    CC.SetSourceColour(CairoEngine::AdjustColour(back, FrameLine), 1.0);
    CC.Stroke();

    // 3. The design, at its whole-design opacity, over the chess board or the canvas colour. The icon
    // area is composed whole at the window's pixels and then copied pixel for pixel: scaled straight
    // into a window repainted in part, its pixels would come out a shade apart from the whole paint's.
    CC.Save();
    CC.Translate(border_ / 2, border_ / 2);
    KeepSize(TmpSrf, width_, height_);
    Clear(*TmpSrf);
    {
        auto tc = TmpSrf->NewContext();
        RenderSVGLayers(*tc, showRuler_);
    }
    // Read after the translation, so the origin already includes half the border. At a scale of
    // 1.25 an icon 521 wide needs 651.25 pixels, hence the rounding up to 652.
    const TransformMatrix device = CC.Matrix();
    const double scale = device.xx; // widgets are scaled, never turned
    KeepSize(shownSrf_, int32_t(std::ceil(width_ * scale)), int32_t(std::ceil(height_ * scale)));
    Clear(*shownSrf_);
    {
        auto sc = shownSrf_->NewContext();
        sc->Scale(scale, scale);
        sc->Rectangle(0, 0, width_, height_);
        if (color_ == -1) {
            auto tile = ChessTile();
            auto pattern = tile->NewSurfacePattern();
            pattern->SetExtend(ExtendRepeat);
            sc->Fill(false, pattern.get());
        } else {
            sc->SetSourceColour(color_, 1.0);
            sc->Fill();
        }
        sc->DrawSurface(*TmpSrf, 0, 0, 0, 0, FilterGood, 1.0);
    }
    // The scale is left out because the surface is already in device pixels. The origin is
    // rounded, say from 31.25 to 31, so pixels meet pixels and the filter has nothing to blend.
    // Restore brings the caller's matrix back.
    CC.SetMatrix(TransformMatrix::Translation(std::round(device.x0), std::round(device.y0)));
    CC.DrawSurface(*shownSrf_, 0, 0, 0, 0, FilterGood, 1.0);
    CC.Restore();

    // 4. The mini preview's image.
    if (DrawPreview) {
        Clear(*ImgSrf);
        Clear(*ImgTmpSrf);
        {
            auto ic = ImgSrf->NewContext();
            ic->Rectangle(0, 0, PreviewSize, PreviewSize);
            ic->SetSourceColour(color_ == -1 ? PreviewChessColour : color_, 1.0);
            ic->Fill();
        }
        {
            auto tc = ImgTmpSrf->NewContext();
            RenderPreview(*tc);
        }
        auto ic = ImgSrf->NewContext();
        ic->DrawSurface(*ImgTmpSrf, 0, 0, 0, 0, FilterGood, 1.0);
    }
    // Comes last, so that listeners find the preview image finished when DrawPreview is on.
    Refresh.Raise();
}

// Returns the lowest index whose visible layer has a pixel that is not fully transparent at the
// point, or -1. X and Y include the border.
int32_t cwCanvas::HitTest(double X, double Y, int32_t& RGB) {
    RGB = 0;
    const int32_t count = design_.LayerCount();
    if (count == 0) return -1;
    const int w = workSurface_ ? workSurface_->Width() : std::max(width_, 1);
    const int h = workSurface_ ? workSurface_->Height() : std::max(height_, 1);
    auto surface = CairoEngine::Instance().NewSurface(w, h);
    // Floor matters just outside the edge: with a border of 80, X = 39.5 gives column -1, a miss,
    // where plain truncation would give 0.
    const int column = int(std::floor(X - border_ / 2)), row = int(std::floor(Y - border_ / 2));
    RenderOptions options;
    if (inputs_.Moving) options.Move = inputs_.Moving();
    for (int32_t i = 0; i < count; ++i) {
        // Without this, pixels of the layers tested before would count for this one.
        Clear(*surface);
        auto layer = design_.LayerAt(i);
        if (!layer->Visible()) continue;
        {
            auto cc = surface->NewContext();
            layer->RenderTo(*cc, width_, height_, options);
        }
        PixelView2D<uint8_t> bytes;
        if (!surface->BindBytes2D(bytes)) continue;
        bool hit = false;
        if (column >= 0 && row >= 0 && column < surface->Width() && row < surface->Height()) {
            const uint8_t* px = bytes.Row(row) + 4 * column;
            if (px[3] > 0) {
                // Bytes lie as blue, green, red, alpha, while the result has red lowest: red 255,
                // green 128, blue 0 gives 255 + 256 * 128 = 33023.
                RGB = px[2] + 256 * px[1] + 65536 * px[0];
                hit = true;
            }
        }
        // The bytes are released on a hit as well as a miss, which is why the hit is only noted
        // above and returned afterwards.
        surface->ReleaseBytes2D(bytes);
        if (hit) return i;
    }
    return -1;
}

// Climbs to the outermost form and listens for its deactivation, since a release may then never
// reach this widget. A form already watched is not connected again, and the weak pointer does not
// keep it alive.
void cwCanvas::WatchHeldInput() {
    auto root = W->Root();
    auto form = root ? root->Form() : nullptr;
    while (form && form->Host()) form = form->Host();
    if (!form || form == watchedForm_.lock()) return;
    watchedForm_ = form;
    heldWatch_ = form->Deactivated.Connect([this] { EndHeldInput(); });
}

void cwCanvas::EndHeldInput() {
    // With nothing held there is no frame to remove, so no repaint is asked for. No release event
    // is raised either.
    if (!MouseKeyDown && !KeyIsDown) return;
    MouseKeyDown = false;
    KeyIsDown = false;
    // The selected layer's dashed frame goes, here and in the mini preview.
    W->Refresh();
}

void cwCanvas::W_LostFocus() { EndHeldInput(); }

void cwCanvas::W_MouseDown(int Button, int Shift, double X, double Y) {
    Trap("cwCanvas:W_MouseDown", [&] {
        int32_t rgb = 0;
        // Tested before the flag is set, so an exception here leaves the button counted as not
        // held.
        const int32_t index = HitTest(X, Y, rgb);
        MouseKeyDown = true;
        WatchHeldInput();
        MouseDown.Raise(Button, Shift, float(X), float(Y), index, rgb);
    });
}

void cwCanvas::W_MouseMove(int Button, int Shift, double X, double Y) {
    Trap("cwCanvas:W_MouseMove", [&] { MouseMove.Raise(Button, Shift, float(X), float(Y)); });
}

void cwCanvas::W_MouseUp(int Button, int Shift, double X, double Y) {
    // Cleared before the event, so a repaint caused by a handler no longer sees the button as
    // held.
    MouseKeyDown = false;
    MouseUp.Raise(Button, Shift, float(X), float(Y));
}

void cwCanvas::W_KeyDown(int& KeyCode, int& Shift) {
    Trap("cwCanvas:W_KeyDown", [&] {
        KeyIsDown = true;
        WatchHeldInput();
        KeyDown.Raise(KeyCode, Shift);
    });
}

void cwCanvas::W_KeyUp(int& KeyCode, int& Shift) {
    KeyIsDown = false;
    KeyUp.Raise(KeyCode, Shift);
}

void cwCanvas::W_KeyPress(int& KeyAscii) {
    Trap("cwCanvas:W_KeyPress", [&] { KeyPress.Raise(KeyAscii); });
}

} // namespace pv

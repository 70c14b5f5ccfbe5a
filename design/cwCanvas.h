#pragma once
// The design canvas: all visible layers of the design, the last index first, over a chess board or a
// colour inside a margin that holds two rulers. It keeps the composed layers (TmpSrf) and a 128 x 128
// image for the mini preview (ImgSrf), tells by pixel alpha which layer lies under a mouse press and
// passes mouse and key input on as events. It never changes a layer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "effects/cwClipForm.h"
#include "model/PendingMove.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cDesign;
class cSVGItem;
class cwRuler;
class DrawingSurface;
class FormWindow;

class cwCanvas : public WidgetOwner, public ClipFormCanvas {
public:
    static constexpr int PreviewSize = 128;
    static constexpr int32_t PreviewChessColour = 12632256; // RGB(192, 192, 192)
    static constexpr int ChessSquares = 64;                  // squares across the icon area
    static constexpr double FrameWidth = 4, FrameFill = 1.5, FrameLine = 0.9;
    static constexpr double ChessAlpha = 0.6, ChessDarkAlpha = 0.3;
    static constexpr double RulerInset = 10, RulerThickness = 24;

    // What the canvas reads of the view around it.
    struct Inputs {
        // The layer of the layer list's selected row (nullptr: none).
        std::function<std::shared_ptr<cSVGItem>()> SelectedLayer;
        // The zoom slider's button is held (the selected layer is outlined meanwhile).
        std::function<bool()> ZoomHeld;
        // The layer being dragged and how far (none: no drag).
        std::function<PendingMove()> Moving;
    };

    // workSurface: the shared surface whose size is the unit of layer moves; the canvas keeps it at the
    // size of its icon area.
    cwCanvas(cDesign& design, std::shared_ptr<DrawingSurface>& workSurface, Inputs inputs);
    ~cwCanvas() override;
    std::string TypeName() const override { return "cwCanvas"; }

    std::shared_ptr<DrawingSurface> ImgSrf, ImgTmpSrf, TmpSrf;
    // From a mouse press on the canvas to its release, and from a key press to its release; also ended
    // when the canvas loses the focus or another window (a question, a dialog) takes the keyboard, as the
    // release then goes there.
    bool MouseKeyDown = false;
    bool KeyIsDown = false;
    std::shared_ptr<cwRuler> hRuler, vRuler;

    // -1: the chess board. Writing redraws.
    int32_t Color() const { return color_; }
    void Color(int32_t value);
    // The whole margin around the icon area; writing redraws.
    double Border() const override { return border_; }
    void Border(double value);
    // Each paint also renders ImgSrf.
    bool DrawPreview = false;
    bool ShowRuler() const { return showRuler_; }
    void ShowRuler(bool value);
    bool ShowRulerPos() const { return showRulerPos_; }
    void ShowRulerPos(bool value);
    // The icon area's size.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The paint area of the last paint, in whole units.
    int32_t PaintedWidth() const { return paintedWidth_; }
    int32_t PaintedHeight() const { return paintedHeight_; }

    // The visible layers, the last index first, at the icon area's size.
    void RenderSVGLayers(DrawingContext& cc, bool ShowImgPos);
    // The visible layers at 128 x 128.
    void RenderPreview(DrawingContext& cc);
    // Places the rulers' marks (icon-area units) while the rulers are shown.
    void ShowImgPos(double X, double Y);
    // The top-most visible layer whose own pixel under the point (canvas units) is not transparent:
    // its index, -1 for none, and that pixel's colour (red in the low byte, as stored: premultiplied).
    int32_t HitTest(double X, double Y, int32_t& RGB);

    Event<int, int, float, float> MouseMove;                  // Button, Shift, X, Y
    Event<int, int, float, float, int32_t, int32_t> MouseDown; // Button, Shift, X, Y, LayersIndex, RGB
    Event<int, int, float, float> MouseUp;                    // Button, Shift, X, Y
    Event<int> KeyPress;                                      // KeyAscii
    Event<int, int> KeyDown;                                  // KeyCode, Shift
    Event<int, int> KeyUp;                                    // KeyCode, Shift
    Event<> Refresh;                                          // after every paint

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_KeyPress(int& KeyAscii) override;
    void W_LostFocus() override;

private:
    // Held input starts: the canvas's window is watched for losing the keyboard.
    void WatchHeldInput();
    void EndHeldInput();
    void UpdateIconArea();
    void Paint(DrawingContext& CC, double dx, double dy);
    std::shared_ptr<DrawingSurface> ChessTile() const;

    cDesign& design_;
    std::shared_ptr<DrawingSurface>& workSurface_;
    std::shared_ptr<DrawingSurface> shownSrf_; // the icon area as shown, at the window's pixels
    Inputs inputs_;
    std::weak_ptr<FormWindow> watchedForm_;
    ScopedConnection heldWatch_;
    int32_t color_ = -1;
    double border_ = 0;
    bool showRuler_ = false, showRulerPos_ = false;
    int32_t width_ = 0, height_ = 0, paintedWidth_ = 0, paintedHeight_ = 0;
};

} // namespace pv

// Drawing one layer into a drawing context: raster targets through the thumbnail cache, SVG targets
// from the layer's document.
#include <algorithm>
#include <cmath>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modLayerFunctions.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace {

// The compositing operators a layer may carry; anything else (0 would clear) draws normally.
int LayerOperator(int32_t fillOptions) {
    // Besides 2 and 12, the range 14 to 24 passes through unchanged, so 13, 25 or a negative value
    // ends up as 2.
    if (fillOptions == 2 || fillOptions == 12 || (fillOptions >= 14 && fillOptions <= 24)) return fillOptions;
    return 2;
}

// Adds a rectangle of the target's full size to the current path without filling it. Under the
// even-odd rule a point inside both the frame and a shape counts twice and falls outside, so the
// frame turns a clip to a shape into a clip to everything around it.
void AddFrame(DrawingContext& cc) {
    auto target = cc.Surface();
    const double W = target->Width(), H = target->Height();
    cc.MoveTo(0, 0);
    cc.LineTo(0, H);
    cc.RelLineTo(W, 0);
    cc.RelLineTo(0, -H);
    cc.ClosePath();
}

// Exact direction of a gradient angle (0 down the box, 90 to the right), without rounding noise on
// the quarter turns.
void GradientDirection(double deg, double& sx, double& sy) {
    // fmod keeps the sign of its input, so a negative angle needs the added turn: -90 becomes 270
    // and meets the exact case below.
    deg = std::fmod(deg, 360);
    if (deg < 0) deg += 360;
    if (deg == 0) sx = 0, sy = 1;
    else if (deg == 90) sx = 1, sy = 0;
    else if (deg == 180) sx = 0, sy = -1;
    else if (deg == 270) sx = -1, sy = 0;
    else {
        const double r = deg * CairoEngine::PiValue() / 180;
        sx = std::sin(r);
        sy = std::cos(r);
    }
}

// Draws the blurred copy B2 (margin m) of a raster so that the raster's own pixels cover the box (0, 0,
// dx, dy): the blur spreads past the picture's edges and keeps its centre and size.
void DrawBlurred(DrawingContext& cc, const DrawingSurface& raster, DrawingSurface& B2, int32_t m, double dx,
                 double dy) {
    // Units of the box per raster pixel. A raster of 200 pixels in a box of 100 gives 0.5, so a
    // margin of 10 pixels starts the copy 5 units left of and above the box.
    const double fx = dx / raster.Width(), fy = dy / raster.Height();
    cc.DrawSurface(B2, -m * fx, -m * fy, B2.Width() * fx, B2.Height() * fy, 1, 1.0);
}

// BlurredCopy compares this whole number, so blurs of 3.1 and 3.4 share one kept copy. A blur of
// 0.4 still takes the blurred path, with radius 0.
int32_t BlurRadius(double blur) { return int32_t(std::nearbyint(blur)); }

} // namespace

// Looks the stops up without adding anything to the bag. A missing entry, an object of another
// type and an empty collection all give nullptr, so a caller needs one test.
std::shared_ptr<const KeyedCollection> cSVGItem::ExistingGradStops() const {
    if (!bag_->Exists("GradStops")) return nullptr;
    std::shared_ptr<const KeyedCollection> stops =
        std::dynamic_pointer_cast<KeyedCollection>(bag_->Item("GradStops").ToObject());
    return stops && stops->Count() > 0 ? stops : nullptr;
}

// Builds the gradient over the picture's box of DX by DY, centred in the square of side S whose
// corner is (X0, Y0). It returns nullptr for another filter or when there are no stops; RenderTo
// then draws the layer in its own colours.
std::shared_ptr<FillPattern> cSVGItem::GradientPattern(double X0, double Y0, double S, double DX,
                                                       double DY) const {
    if (filter_ != FilterMode::Gradient) return nullptr;
    auto stops = ExistingGradStops();
    if (!stops) return nullptr;
    std::shared_ptr<FillPattern> gradient;
    auto& engine = CairoEngine::Instance();
    if (GradRadial()) {
        const double cx = GradPointCX(), cy = GradPointCY();
        // The radius grows with the distance of the gradient's point from the centre, so the outer
        // circle still reaches the far corners. A point at 0.5, 0.5 gives 0.71 of DX, about half
        // the diagonal; a point on an edge gives 0.96.
        const double d = std::max(std::abs(0.5 - cx), std::abs(0.5 - cy));
        const double Rg = (d + 1.42) * DX / 2;
        const double qx = X0 + cx * S, qy = Y0 + cy * S, ccx = X0 + S / 2, ccy = Y0 + S / 2;
        // Swapping the two circles turns the order of the stops round: inverted, offset 0 lies at
        // the gradient's point, otherwise on the outer circle.
        gradient = GradInvert() ? engine.NewRadialPattern(qx, qy, 0, ccx, ccy, Rg)
                                : engine.NewRadialPattern(ccx, ccy, Rg, qx, qy, 0);
    } else {
        // The box is centred, so mx + DX / 2 is S / 2 at any zoom; the zoom changes the length of
        // the gradient line, not its middle.
        const double mx = (S - DX) / 2, my = (S - DY) / 2;
        const double centreX = X0 + mx + DX / 2, centreY = Y0 + my + DY / 2;
        double sx, sy;
        GradientDirection(GradAngleDeg(), sx, sy);
        // Half the box's extent along the direction, so the first and last stops meet its
        // outermost edges or corners. A box of 100 by 100 gives 50 at 0 degrees and about 70.7 at
        // 45.
        const double half = (std::abs(sx) * DX + std::abs(sy) * DY) / 2;
        gradient = engine.NewLinearPattern(centreX - sx * half, centreY - sy * half, centreX + sx * half,
                                           centreY + sy * half);
    }
    for (int i = 0; i < stops->Count(); ++i) {
        // An entry that is not a collection is passed over, and the remaining stops still count.
        auto stop = std::dynamic_pointer_cast<KeyedCollection>(stops->ItemAt(i).ToObject());
        if (!stop) continue;
        double offset, alpha;
        int32_t colour;
        ReadStop(*stop, offset, colour, alpha);
        gradient->AddColourStop(offset, colour, alpha, 1.0);
    }
    return gradient;
}

// Draws the layer in the coordinates the caller left in CC. Clip paths and the gradient are set up
// before the layer's own translation, the picture after it, and the clip form's line after the
// final Restore, back in the caller's coordinates. Moving a step across the Save or the Translate
// shifts what it draws.
void cSVGItem::RenderTo(DrawingContext& CC, double cnvDX, double cnvDY, const RenderOptions& options) {
    // 1. The square and the opacity.
    const double S = std::max(cnvDX, cnvDY);
    // The layer lives in a square on the longer side: a canvas of 300 by 200 gives S = 300, and
    // offsets, clip forms and zoom are all taken from that.
    cnvDX = cnvDY = S;
    const double z = ZoomPercent() / 100;
    const int32_t effType = EffType();
    // When the design uses its global opacity, a layer without an effect is drawn at 100 here and
    // its own opacity is left out; effect layers keep theirs.
    const bool wholeDesignOpacity = effType == EffType::None && Host().Design().UseGlobalOpacity();
    const int P = wholeDesignOpacity ? 100 : int(std::nearbyint(Opacity()));
    const int side = int(std::nearbyint(S));
    if (side < 1) return;
    // Vector output may be scaled up: its clip forms keep their curves.
    const bool vectorTarget = CC.Surface()->SurfaceType() == DrawingSurface::TypeSvg;

    // 2. Margins of the picture at the drawing size, measured for what needs them (an anchor, a gradient,
    // the mirror's fade).
    double L = 0, T = 0, R = 0, B = 0;
    bool measured = false;
    // Measured at the full square and then scaled by the zoom, so a margin of 30 becomes 15 at 50
    // percent. Call this before reading L, T, R or B, which are zero until then.
    auto margins = [&] {
        if (measured) return;
        measured = true;
        InnerDimensions(nullptr, side, side, Angle(), L, T, R, B);
        L *= z, T *= z, R *= z, B *= z;
    };
    const double DX = S * z, DY = S * z;
    const double moveX = options.Move.XOf(*this), moveY = options.Move.YOf(*this);

    // 3. A wall shadow shows only where its background layer lies. Its outline is taken as a clip of its
    // own, so that it cuts the clip of step 5 rather than adding to it.
    bool bgClip = false;
    std::shared_ptr<PathData> bgPath;
    // The matrix under which the background outline is copied; takeClip needs it to put the
    // outline back in the same place after the layer's translation.
    const TransformMatrix bgMatrix = CC.Matrix();
    if (effType == EffType::WallShadow && !EffBGKey().empty() &&
        modFunctions::ClipToLayerPath(CC, EffBGKey(), S, S, EffBGUid(), options.Move)) {
        bgClip = true;
        bgPath = CC.CopyPath(false, 0.1);
        // The outline must leave CC's path, or step 5 would append its own shape to it and clip to
        // both together instead of to their overlap.
        CC.ClearPath();
    }

    // 4. Gradient source, in the context's coordinates before the layer's placement.
    std::shared_ptr<FillPattern> gradient;
    // Cairo ties a source pattern to the matrix in force when it is set. The translation further
    // down therefore leaves the gradient where it is, and a second context must set it under this
    // same matrix.
    TransformMatrix gradientMatrix = CC.Matrix();
    if (filter_ == FilterMode::Gradient) {
        double OX, OY;
        margins();
        GetOffsetXY(Pos(), L, T, R, B, DX, DY, S, S, OX, OY);
        gradient = GradientPattern(S * moveX / 100 + S * OX / 100, S * moveY / 100 + S * OY / 100, S, DX, DY);
        if (gradient) CC.SetSourcePattern(*gradient);
    }

    // 5. Clip path: clip with icon, else a clip shape.
    bool clipFlag = false, clipEvenOdd = false;
    std::shared_ptr<PathData> linePath;
    double lineWidth = 0;
    int32_t lineColour = 0;
    // The icon clip takes precedence: once its key is set and the clip is visible, a clip shape is
    // not tried, even if the icon's layer or path is not there and the layer is drawn unclipped.
    if (!ClipIOverlayKey().empty() && ClipVisible()) {
        if (Host().Design().HasLayer(ClipIOverlayKey()) && clipIPath_ &&
            modFunctions::ApplyLayerTransform(CC, ClipIOverlayKey(), S, S, ClipIOverlayUid(), options.Move)) {
            CC.AppendPath(*clipIPath_);
            // Restore undoes the other layer's transform but not the path, which cairo keeps
            // outside the saved state. The frame is then added in the caller's coordinates, and
            // the layer shows everywhere but inside the icon.
            CC.Restore();
            AddFrame(CC);
            clipFlag = true;
            clipEvenOdd = true;
        }
    } else if (ClipExists() && ClipVisible()) {
        clipFlag = true;
        // The clip's position, size and corner radius are fractions of the square: 0.25 at S = 400
        // is 100.
        const double CX = ClipX() * S, CY = ClipY() * S, CW = ClipDX() * S, CH = ClipDY() * S,
                     CR = ClipBorderRadius() * S;
        const int32_t form = ClipShapeForms();
        if (form == 1 || form == 3) {
            lineColour = ClipColor();
            // -1 stands for the layer's own colour; if that is -1 too, RenderLine falls back to
            // black.
            if (lineColour == -1) lineColour = colorItem_->Color();
        }
        auto shape = modFunctions::CreateShapePath(form, CX, CY, CW, CH, CR, vectorTarget);
        CC.SetFillRule(0);
        if (form == 1 || form == 3) {
            // Built on a scratch context so that a background-clip path already on CC survives.
            auto scratch = DrawingSurface::NewImage(1, 1);
            auto lc = scratch->NewContext();
            // The same matrix makes the copied coordinates fit CC, and lets curves be flattened at
            // the scale they are drawn at.
            lc->SetMatrix(CC.Matrix());
            const double pi = CairoEngine::PiValue();
            // A twentieth of the clip's width: 10 for a clip 200 wide.
            lineWidth = CW * 0.5 * 0.2 * 0.5;
            if (form == 1) {
                // Angles run clockwise on the screen, so this arc goes from the lower left over
                // the left and top to the upper right, at 0.8 of the half width.
                lc->Arc(CX + CW / 2, CY + CH / 2, CW * 0.5 * 0.8, 0.75 * pi, 1.75 * pi);
            } else {
                // The line runs inside the form by 1.5 line widths (15 for a clip 200 wide), up
                // the left side, round the top left corner and along the top.
                const double i = 1.5 * lineWidth, rr = 0.64 * CR;
                lc->MoveTo(CX + i, CY + CH - i);
                lc->LineTo(CX + i, CY + i + rr);
                lc->Arc(CX + i + rr, CY + i + rr, rr, pi, 1.5 * pi);
                lc->LineTo(CX + CW - i, CY + i);
            }
            linePath = lc->CopyPath(!vectorTarget, 0.01);
        }
        if (shape) CC.AppendPath(*shape);
        if (ClipInverted()) {
            AddFrame(CC);
            clipEvenOdd = true;
        }
    }
    // Two clips in a row intersect.
    auto takeClip = [&] {
        // The path was built before the layer's translation, but cairo stores its points already
        // transformed, so it has not moved. Clip also empties the path, which leaves room for the
        // background outline.
        if (clipFlag) {
            if (clipEvenOdd) CC.SetFillRule(1);
            CC.Clip();
            CC.SetFillRule(0);
        }
        if (bgClip) {
            const TransformMatrix placedMatrix = CC.Matrix();
            CC.SetMatrix(bgMatrix);
            CC.AppendPath(*bgPath);
            CC.SetMatrix(placedMatrix);
            CC.Clip();
        }
    };

    // 6.-8. Placement.
    CC.Save();
    const int32_t pos = Pos();
    if (pos == 0) {
        // Centres the zoomed picture, then adds the offsets as percentages of the square: S = 400
        // at zoom 50 gives 100, and an offset of 10 makes it 140.
        CC.Translate((S - DX) / 2 + S * (OffSetx() + moveX) / 100,
                     (S - DY) / 2 + S * (OffSetY() + moveY) / 100);
    } else if (pos >= 1 && pos <= 9) {
        // Anchored positions need the transparent margins, so that the visible picture rather than
        // its box is lined up. A value outside 0 to 9 gets no translation at all.
        double ox, oy;
        margins();
        GetOffsetXY(pos, L, T, R, B, DX, DY, S, S, ox, oy);
        CC.Translate((S - DX) / 2 + S * ox / 100, (S - DY) / 2 + S * oy / 100);
    }
    const TransformMatrix placed = CC.Matrix();
    const double cx = placed.TranslationX() + DX / 2, cy = placed.TranslationY() + DY / 2;

    const bool mirror = effType == EffType::Mirroring;
    const int rasterSide = int(std::nearbyint(DX));
    auto raster = [&]() -> std::shared_ptr<DrawingSurface> {
        // A layer zoomed down to less than a pixel has no raster; both branches test for this and
        // skip the picture.
        if (rasterSide < 1) return nullptr;
        return modPixelOps::GetCachedSurface(*this, Host().SurfaceCache(), rasterSide, 128, "", 0, false);
    };
    auto mirrorFade = [&](DrawingSurface& M) {
        const TransformMatrix saved = CC.Matrix();
        // The mirror surface already contains the placement, so it is laid on the target pixel for
        // pixel under the identity matrix. The layer's matrix goes along as an argument and is put
        // back afterwards.
        CC.ResetMatrix();
        margins();
        PaintMirrorFade(M, saved, CC, T, B);
        CC.SetMatrix(saved);
    };
    // A surface like the target with the layer's placement; with the gradient as its source.
    auto newMirrorContext = [&](std::shared_ptr<DrawingSurface>& M) {
        M = CC.Surface()->NewSimilarSurface(DrawingSurface::ContentColourAlpha);
        auto mc = M->NewContext();
        if (gradient) {
            // The order matters: the gradient is fixed under the matrix of step 4, and the
            // placement set after it moves just the drawing.
            mc->SetMatrix(gradientMatrix);
            mc->SetSourcePattern(*gradient);
        }
        mc->SetMatrix(placed);
        return mc;
    };
    // The clip form's line lies outside the layer's clip, but a wall shadow's stays on its background.
    auto drawClipLine = [&](double width) {
        // Runs after the layer's Restore, because linePath is in the caller's coordinates. With an
        // icon clip or a form without a line the path is null, and RenderLine returns at once.
        if (!clipFlag) return;
        CC.Save();
        if (bgClip) {
            CC.SetMatrix(bgMatrix);
            CC.AppendPath(*bgPath);
            CC.Clip();
        }
        // The line is drawn in a group so that the layer's opacity applies to the finished,
        // possibly blurred line as a whole.
        CC.PushGroup(DrawingSurface::ContentColourAlpha);
        RenderLine(CC, linePath.get(), width, lineColour, S, S);
        auto group = CC.PopGroup();
        CC.Paint(P / 100.0, group.get());
        CC.Restore();
    };
    auto blur = [&](DrawingSurface& r) {
        int32_t m = 0;
        auto B2 = BlurredCopy(r, side, BlurRadius(EffBlur()), m);
        DrawBlurred(CC, r, *B2, m, DX, DY);
    };

    if (vectorTarget) {
        // Vector drawing; the fill option does not apply here.
        takeClip();
        SvgRenderer renderer;
        renderer.ParseSvg(*svgBytes_);
        // Fading the group as one keeps overlapping shapes of the drawing from showing through
        // each other; at 100 the group would change nothing.
        if (P != 100) CC.PushGroup(DrawingSurface::ContentColourAlpha);
        if (mirror || gradient) {
            if (gradient) {
                // The drawing is rendered unplaced and used as a mask: its alpha lets the gradient
                // through and its own colours are lost. CC's matrix places the mask.
                auto G = CC.Surface()->NewSimilarSurface(DrawingSurface::ContentColourAlpha);
                {
                    auto gc = G->NewContext();
                    renderer.RenderSvg(*gc, 0, 0, DX, DY, Angle());
                }
                if (mirror) {
                    std::shared_ptr<DrawingSurface> M;
                    {
                        auto mc = newMirrorContext(M);
                        mc->MaskSurface(*G, 0, 0);
                    }
                    mirrorFade(*M);
                } else {
                    CC.MaskSurface(*G, 0, 0);
                }
            } else {
                std::shared_ptr<DrawingSurface> M;
                {
                    auto mc = newMirrorContext(M);
                    renderer.RenderSvg(*mc, 0, 0, DX, DY, Angle());
                }
                mirrorFade(*M);
            }
        } else if (EffBlur() > 0) {
            // A blur works on pixels, so this one case puts a raster picture into the vector
            // output.
            if (auto r = raster()) blur(*r);
        } else {
            renderer.RenderSvg(CC, 0, 0, DX, DY, Angle());
        }
        if (P != 100) {
            auto group = CC.PopGroup();
            CC.Paint(P / 100.0, group.get());
        }
        if (clipFlag) CC.ResetClip();
        CC.Restore();
        drawClipLine(lineWidth);
    } else {
        // Raster drawing.
        CC.SetOperator(LayerOperator(fillOptions_));
        takeClip();
        auto r = raster();
        if (r) {
            if (P != 100) CC.PushGroup(DrawingSurface::ContentColourAlpha);
            if (mirror || gradient) {
                if (mirror) {
                    std::shared_ptr<DrawingSurface> M;
                    {
                        auto mc = newMirrorContext(M);
                        if (gradient) mc->MaskSurface(*r, 0, 0);
                        else mc->DrawSurface(*r, 0, 0, DX, DY, 1, 1.0);
                    }
                    mirrorFade(*M);
                } else {
                    CC.MaskSurface(*r, 0, 0);
                }
            } else if (EffBlur() > 0) {
                blur(*r);
            } else {
                // The raster's side is a whole number of pixels while DX need not be, so it is
                // stretched to the exact size.
                CC.DrawSurface(*r, 0, 0, DX, DY, 1, 1.0);
            }
            if (P != 100) {
                auto group = CC.PopGroup();
                CC.Paint(P / 100.0, group.get());
            }
        }
        // The clips must go before the selection frame is drawn, or parts of it would be cut off.
        // Restore then brings back whatever clip the caller had.
        if (effType == EffType::WallShadow && !EffBGKey().empty()) CC.ResetClip();
        if (clipFlag) CC.ResetClip();
        if (options.SelectedListLayer == this && options.CanvasInputHeld) {
            CC.SetLineWidth(1.0);
            CC.Rectangle(0, 0, DX, DY);
            CC.SetSourceColour(0, 1.0);
            CC.SetDash(0, {4, 4});
            // The path is kept for a second stroke: black dashes first, then white ones started 4
            // units on, which fill the gaps and keep the frame visible on any background.
            CC.Stroke(true);
            CC.SetSourceColour(16777215, 1.0);
            CC.SetDash(4, {4, 4});
            CC.Stroke();
        }
        CC.Restore();
        drawClipLine(lineWidth * 1.3);
    }

    // 10. Ruler marks of the design canvas.
    if (options.ShowImgPos && options.SelectedListLayer == this) options.ShowImgPos(cx, cy);
}

// Strokes the clip form's line; for a wall shadow it is also moved by the effect offset and
// blurred like the shadow itself.
void cSVGItem::RenderLine(DrawingContext& cc, const PathData* linePath, double width, int32_t colour, double cnvW,
                          double cnvH) {
    if (!linePath) return;
    if (colour == -1) colour = 0;
    auto target = cc.Surface();
    const double Wt = target->Width(), Ht = target->Height();
    const bool wall = EffType() == EffType::WallShadow;
    auto shift = [&] {
        // The same offset that SettingsRefresh adds to a wall shadow's placement: 10 percent at
        // zoom 50 is 5 percent of the target, 40 on a width of 800.
        cc.Translate(EffOffsetX() / 100 * ZoomPercent() / 100 * Wt, EffOffsetY() / 100 * ZoomPercent() / 100 * Ht);
    };
    if (wall && EffBlur() > 0) {
        const int w = int(std::nearbyint(cnvW)), h = int(std::nearbyint(cnvH));
        // The line is stroked unshifted on a surface of its own, and the shift is applied to CC
        // when the blurred copy is laid down. Unlike the picture's blur, this copy is made again
        // on each call.
        auto line = CairoEngine::Instance().NewSurface(w, h, 0);
        {
            auto lc = line->NewContext();
            lc->AppendPath(*linePath);
            lc->SetLineWidth(width);
            lc->SetSourceColour(colour, 1.0);
            lc->Stroke();
        }
        shift();
        int32_t m = 0;
        auto B2 = modFunctions::CreateScaledSurface(*line, w, h, m, BlurRadius(EffBlur()));
        DrawBlurred(cc, *line, *B2, m, cnvW, cnvH);
        return;
    }
    // The shift has to come before AppendPath, since points take the matrix in force when they are
    // added.
    if (wall) shift();
    cc.AppendPath(*linePath);
    cc.SetLineWidth(width);
    cc.SetSourceColour(colour, 1.0);
    cc.Stroke();
}

// Paints the mirror surface through a vertical fade. The caller has reset cc's matrix, and saved
// supplies the height at which the layer was placed.
void cSVGItem::PaintMirrorFade(DrawingSurface& mirror, const TransformMatrix& saved, DrawingContext& cc, double top,
                               double bottom) {
    const double ty = saved.TranslationY();
    const double H = mirror.Height();
    // The fade starts at the top of the visible picture. With H = 400, margins of 40, a height of
    // 50 percent and zoom 100 it is 160 long.
    auto mask = CairoEngine::Instance().NewLinearPattern(
        0, ty + top, 0, ty + top + (H - top - bottom) * EffHeightPerc() / 100 * ZoomPercent() / 100);
    // A mask uses alpha alone, so the white has no effect on the result; the two opacities set how
    // the mirror image fades from top to bottom.
    mask->AddColourStop(0, 16777215, EffOpacity1() / 100, 1.0);
    mask->AddColourStop(1, 16777215, EffOpacity2() / 100, 1.0);
    cc.SetSourceSurface(mirror, 0, 0);
    cc.ResetMatrix();
    cc.Mask(*mask);
}

} // namespace pv

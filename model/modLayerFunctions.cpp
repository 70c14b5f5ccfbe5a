/*
 * Places a layer's 256-unit square on a canvas, either as a transform or as a path, and supplies
 * helpers for clip forms, blurred surfaces and simple shapes. ApplyLayerTransform and
 * ClipToLayerPath look the layer up in the host's design, work on a clone and return false when it
 * is not found. When ApplyLayerTransform returns true the context is still saved, so the caller
 * must restore it; ClipToLayerPath restores it itself.
 */
#include "model/modLayerFunctions.h"

#include <cmath>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

namespace pv::modFunctions {

namespace {

// Translation and scale that put a layer's 256-unit square where it is drawn on the canvas; the
// pending move is the original layer's (a clone is another object).
void PlaceLayer(DrawingContext& cc, const cSVGItem& original, cSVGItem& clone, double width, double height,
                const PendingMove& move) {
    double dx, dy, d1, d2;
    clone.CalcOffSet(int32_t(std::nearbyint(width)), int32_t(std::nearbyint(height)), dx, dy, d1, d2);
    // Adds the offset in percent, the centring of the dx by dy box and the pending move in
    // percent. Width 512, offset 10, dx 256 and no move give 51.2 + 128 = 179.2. Translating
    // before scaling keeps these amounts in canvas units.
    cc.Translate(width * clone.OffSetx() / 100 + (width - dx) / 2 + width * move.XOf(original) / 100,
                 height * clone.OffSetY() / 100 + (height - dy) / 2 + height * move.YOf(original) / 100);
    const double z = clone.ZoomPercent() / 100;
    cc.Scale(z * width / 256, z * height / 256);
}

} // namespace

// Copies the form settings but not ClipIBaseKey, which FormClipLasts tests.
void CopyClipForm(cSVGItem& to, const cSVGItem& from) {
    to.ClipBorderRadius(from.ClipBorderRadius());
    to.ClipDX(from.ClipDX());
    to.ClipDY(from.ClipDY());
    to.ClipInverted(from.ClipInverted());
    to.ClipOpacity(from.ClipOpacity());
    to.ClipShapeForms(from.ClipShapeForms());
    to.ClipX(from.ClipX());
    to.ClipY(from.ClipY());
}

bool FormClipLasts(const cSVGItem& layer) {
    return layer.ClipIBaseKey().empty() && layer.EffType() != EffType::WallShadow && layer.EffType() != EffType::Glow;
}

bool LineAllowed(std::string_view style, std::string_view theme, std::string_view textContent) {
    // The styles named here pass without text; any other style, and Pellavine outside the Shapes
    // theme, needs text content.
    if (style == "Pellavine" && theme == "Shapes") return true;
    if (style == "Slimline" || style == "Shapes" || style == "Flat") return true;
    return !textContent.empty();
}

std::shared_ptr<DrawingSurface> CreateScaledSurface(DrawingSurface& source, int32_t width, int32_t height,
                                                    int32_t& border, int32_t blur) {
    // A blur of 0 counts as 1. The radius scales with the source: blur 8 at width 512 gives 16.
    const double b = blur == 0 ? 1 : blur;
    const double w = source.Width(), h = source.Height();
    const double r = b / 256 * w;
    int m = 0;
    auto blurred = source.NewBlurredCopy(r, m);
    border = m;
    // Never narrower than the blurred copy, whose right and bottom rims would be cut off.
    auto surface = CairoEngine::Instance().NewSurface(
        std::max(int(std::nearbyint(r + width)), blurred->Width()),
        std::max(int(std::nearbyint(b / 256 * h + height)), blurred->Height()), 0);
    auto cc = surface->NewContext();
    cc->DrawSurface(*blurred, 0, 0, 0, 0, 1, 1.0);
    return surface;
}

bool ApplyLayerTransform(DrawingContext& cc, std::string_view layerKey, double width, double height,
                         uint64_t uid, const PendingMove& move) {
    auto layer = Host().Design().LinkedLayer(layerKey, uid);
    if (!layer) return false;
    auto clone = layer->Clone();
    if (clone->Pos() != 0) {
        double a, b, c, d;
        clone->CalcOffSet(0, 0, a, b, c, d);
    }
    cc.Save();
    try {
        PlaceLayer(cc, *layer, *clone, width, height, move);
    } catch (...) {
        // Undoes the Save on failure, since the caller restores only after a true result.
        cc.Restore();
        throw;
    }
    return true;
}

bool ClipToLayerPath(DrawingContext& cc, std::string_view layerKey, double width, double height,
                     uint64_t uid, const PendingMove& move) {
    auto layer = Host().Design().LinkedLayer(layerKey, uid);
    if (!layer) return false;
    auto clone = layer->Clone();
    double dx, dy, d1, d2;
    clone->CalcOffSet(int32_t(std::nearbyint(width)), int32_t(std::nearbyint(height)), dx, dy, d1, d2);
    auto outlines = clone->RecordedOutlines();
    // Leaves before Save, so the context is unchanged when there is nothing to outline.
    if (outlines.empty()) return false;
    cc.Save();
    cc.SetFillRule(0);
    const double z = clone->ZoomPercent() / 100;
    cc.Translate(width * clone->OffSetx() / 100 + (width - dx) / 2 + width * move.XOf(*layer) / 100,
                 height * clone->OffSetY() / 100 + (height - dy) / 2 + height * move.YOf(*layer) / 100);
    cc.Scale(z * width / 256, z * height / 256);
    for (const auto& p : outlines)
        if (p) cc.AppendPath(*p);
    auto copy = cc.CopyPath(false, 0.1);
    cc.ClearPath();
    if (copy) cc.AppendPath(*copy);
    // Takes back the transform and fill rule, but cairo does not keep the current path in the
    // saved state, so the outline stays in the context for the caller. No clip is set here.
    cc.Restore();
    return true;
}

std::shared_ptr<PathData> CreateShapePath(int32_t form, double x, double y, double width, double height,
                                          double radius, bool keepCurves) {
    // The one-pixel image only provides a context to build the path in; nothing is painted.
    auto scratch = DrawingSurface::NewImage(1, 1);
    auto cc = scratch->NewContext();
    // Forms 0 and 1 share the ellipse, given by its centre, and 2 and 3 the rounded rectangle,
    // given by its corner. Any other form adds no outline.
    switch (form) {
    case 0:
    case 1: cc->Ellipse(x + width / 2, y + height / 2, width, height); break;
    case 2:
    case 3: cc->RoundedRectangle(x, y, width, height, radius, 15); break;
    default: break;
    }
    auto path = cc->CopyPath(!keepCurves, 0.5);
    // Callers get a path object even when CopyPath returns none.
    return path ? path : std::make_shared<PathData>();
}

} // namespace pv::modFunctions

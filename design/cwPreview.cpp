/*
 * Paints an optional background and border, then fetches the current image from the callback at
 * each paint and draws it scaled to every listed size in one row.
 */
#include "design/cwPreview.h"

#include <string>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv {

cwPreview::cwPreview(std::function<std::shared_ptr<DrawingSurface>()> image) : image_(std::move(image)) {
    W->FontSize(FontSize);
}

void cwPreview::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    const double alpha = W->Alpha();
    if (W->BackColor() != -1) {
        CC.SetLineWidth(1);
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(W->BackColor(), alpha);
        CC.Fill(true);
        CC.SetSourceColour(W->BorderColor(), alpha);
        CC.Stroke();
    }
    auto image = image_ ? image_() : nullptr;
    if (!image) return;
    W->ApplyFontTo(CC, -1);
    CC.Save();
    // The origin becomes the first tile's bottom left corner, so images reach up from it (y = -S)
    // and captions lie below it. Each pass then moves it right, first from 25 to 25 + 64 + 25 =
    // 114.
    CC.Translate(Gap, dy - Baseline);
    for (int S : Sizes) {
        CC.DrawSurface(*image, 0, -S, S, S, 1, 1.0);
        const std::string caption = std::to_string(S) + "x" + std::to_string(S);
        CC.DrawTextAt((S - CC.TextWidth(caption)) / 2, CaptionTop, caption);
        CC.Translate(S + Gap, 0);
    }
    CC.Restore();
}

} // namespace pv

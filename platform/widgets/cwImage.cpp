/*
 * Paints one image over an optional back colour, taken from its own surface or else looked up by
 * ImageKey at each paint, either stretched or centred.
 */
#include "platform/widgets/cwImage.h"

#include <algorithm>

#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"

namespace pv {

cwImage::cwImage() {
    W->BackColor(-1);
    W->CanGetFocus(false);
}

void cwImage::Surface(std::shared_ptr<DrawingSurface> s) {
    surface_ = std::move(s);
    W->Refresh();
}

void cwImage::Stretch(bool v) {
    stretch_ = v;
    W->Refresh();
}

void cwImage::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    if (dx <= 0 || dy <= 0) return;
    // A disabled widget fades the image to 35 percent, but not the back colour.
    double a = W->PaintAlpha() * (W->IsEffectivelyEnabled() ? 1.0 : 0.35);
    if (W->BackColor() != -1) {
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(W->BackColor(), W->PaintAlpha());
        CC.Fill();
    }
    auto img = surface_;
    if (!img && !W->ImageKey().empty())
        if (auto list = CairoEngine::Instance().ImageList()) img = list->Item(W->ImageKey());
    // Also keeps zero sizes out of the divisions below.
    if (!img || img->Width() <= 0 || img->Height() <= 0) return;
    if (stretch_) {
        CC.DrawSurface(*img, 0, 0, dx, dy, 1, a);
        return;
    }
    // The 1.0 stops small images from growing. An image of 200 by 100 in a widget of 100 by 100
    // gives 0.5 and is drawn 100 by 50 at y 25.
    double f = std::min({1.0, dx / img->Width(), dy / img->Height()});
    double w = img->Width() * f, h = img->Height() * f;
    CC.DrawSurface(*img, (dx - w) / 2, (dy - h) / 2, w, h, 1, a);
}

} // namespace pv

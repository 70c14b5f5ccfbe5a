#include "model/DesignRender.h"

#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

#include <optional>

namespace pv {

namespace {

void CopyEntries(const KeyedCollection& from, KeyedCollection& to) {
    for (int32_t i = 0; i < from.Count(); ++i) to.Add(from.ItemAt(i), from.KeyAt(i));
}

} // namespace

double WholeDesignOpacity(const cDesign& design) {
    return design.UseGlobalOpacity() ? design.GlobalOpacity() / 100.0 : 1.0;
}

void RenderDesign(cDesign& design, DrawingContext& cc, double width, double height, const RenderOptions& options) {
    const ScopedModelDesign scope(design);
    const double opacity = WholeDesignOpacity(design);
    // Below full opacity the layers are composed first, so that where they overlap they are not faded
    // twice; on an SVG target the group is written as one faded element around all of them.
    const bool composed = opacity < 1;
    if (composed) cc.PushGroup(DrawingSurface::ContentColourAlpha);
    // A drawing the SVG reader refuses (one stored before drawings from outside were drawn apart) is left out
    // before it touches the context; the other layers are drawn, and the refusal is raised the first time
    // that drawing meets it, as the lists do.
    std::optional<SvgRefused> refused;
    for (int32_t i = design.LayerCount() - 1; i >= 0; --i) {
        auto layer = design.LayerAt(i);
        if (!layer->Visible()) continue;
        try {
            layer->RenderTo(cc, width, height, options);
        } catch (const SvgRefused& e) {
            if (!refused && modPixelOps::FirstFailure(layer->BytesHash())) refused = e;
        }
    }
    if (composed) {
        auto group = cc.PopGroup();
        cc.Paint(opacity < 0 ? 0 : opacity, group.get());
    }
    if (refused) throw *refused;
}

std::unique_ptr<cDesign> CopyDesign(const cDesign& design) {
    // The copy reads no overlay library: its overlay selection is the original's.
    auto copy = std::make_unique<cDesign>([](KeyedCollection&, const std::string&) {});
    copy->SuspendHistory(true);
    for (int32_t i = 0; i < design.LayerCount(); ++i) {
        auto layer = design.LayerAt(i);
        auto clone = layer->Clone();
        clone->ClipIOverlayID(layer->ClipIOverlayID());
        clone->IsResource = layer->IsResource;
        copy->AddLayer(std::move(clone), design.KeyAt(i));
    }
    copy->GlobalOpacity(design.GlobalOpacity());
    copy->UseGlobalOpacity(design.UseGlobalOpacity());
    copy->OutlineResolution(design.OutlineResolution());
    CopyEntries(design.SelectedIcons(), copy->SelectedIcons());
    CopyEntries(design.BaseIcons(), copy->BaseIcons());
    CopyEntries(design.OverlayIcons(), copy->OverlayIcons());
    copy->BaseIconIndex(design.BaseIconIndex());
    copy->OverlayIndex(design.OverlayIndex());
    copy->DesignChanged(design.DesignChanged());
    return copy;
}

} // namespace pv

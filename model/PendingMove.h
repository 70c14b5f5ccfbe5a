#pragma once
// A layer being dragged on the design canvas: its move, in percent of the canvas, not yet folded into its
// offsets (cSVGItem::SetNewOffSet). The view holds it; the drawing places that layer, and what takes its
// place from it, where the move takes it.
namespace pv {

class cSVGItem;

struct PendingMove {
    const cSVGItem* Layer = nullptr;
    double X = 0, Y = 0;
    double XOf(const cSVGItem& layer) const { return &layer == Layer ? X : 0; }
    double YOf(const cSVGItem& layer) const { return &layer == Layer ? Y : 0; }
};

} // namespace pv

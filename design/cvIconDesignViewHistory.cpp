// Snapshots of the whole design, undo and redo: the design keeps the history; the view stores a
// snapshot after each completed change and follows a restored state.
#include "design/cvIconDesignView.h"

#include "model/cDesign.h"
#include "widgets/cwVListNew.h"

namespace pv {

void cvIconDesignView::SaveHistoryState() {
    if (SuspendHistory()) return;
    design_.SaveState();
    SetCanvasToolbarStates();
}

void cvIconDesignView::SetHistory(int32_t Action) { design_.SetHistory(Action); }

void cvIconDesignView::RekeyOverlayLayer() { design_.RekeyOverlayLayer(vlstLayers->ListIndex()); }

} // namespace pv

// Snapshots of the whole design, undo and redo: the design keeps the history; the view stores a
// snapshot after each completed change and follows a restored state (FollowRestoredState, which the
// design's StateRestored calls, also for the main window's Ctrl+Z and Ctrl+Y).
#include "design/cvIconDesignView.h"

#include "model/cDesign.h"
#include "widgets/cwVListNew.h"

namespace pv {

// The undo and redo items follow the design's HistoryChanged.
void cvIconDesignView::SaveHistoryState() {
    if (SuspendHistory()) return;
    design_.SaveState();
}

void cvIconDesignView::SetHistory(int32_t Action) {
    design_.SetHistory(Action);
}

void cvIconDesignView::RekeyOverlayLayer() {
    design_.RekeyOverlayLayer(vlstLayers->ListIndex());
    vlstLayers->ListCount(design_.LayerCount());
}

} // namespace pv

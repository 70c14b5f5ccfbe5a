// The layer list: loading the selected layer, its rows, clicks, dragging and deleting.
#include "design/cvIconDesignView.h"

#include "design/DesignStandIns.h"
#include "effects/cwClipForm.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "design/cwCanvas.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

void cvIconDesignView::vlstLayers_Click() {
    if (ClipForm) ClipForm->Widget().Visible(false);
    const int row = vlstLayers->ListIndex();
    if (row < 0 || row >= design_.LayerCount()) {
        design_.CurrentLayer(nullptr);
        Canvas->ShowRulerPos(false);
        return;
    }
    if (CurDragItem) return;
    design_.CurrentLayer(design_.LayerAt(row));
    Canvas->ShowRulerPos(design_.CurrentLayer()->Visible());
    Refresh();
}

void cvIconDesignView::vlstLayers_DblClick() {}
void cvIconDesignView::vlstLayers_DeleteKeyPressed() {}
void cvIconDesignView::vlstLayers_MouseMoveOnListItem(int, double, double) {}
void cvIconDesignView::vlstLayers_OwnerDrawItem(int, DrawingContext&, double, double, double) {}
void cvIconDesignView::vlstLayers_MouseUpClick() {}
void cvIconDesignView::HandleLayerRowClick(int32_t) {}
void cvIconDesignView::UpdateDragCursor() {}

} // namespace pv

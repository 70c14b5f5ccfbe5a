// The effect-layer and clipping commands.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::AddGlowEffect() {}
void cvIconDesignView::AddMirroringEffect() {}
void cvIconDesignView::AddWallShadowEffect() {}
void cvIconDesignView::AddLongShadowEffect() {}
void cvIconDesignView::ApplyBlurEffect() {}
void cvIconDesignView::ToggleOutline() {}
void cvIconDesignView::StartClipWithIcon() {}
void cvIconDesignView::ToggleClipWithForm() {}

} // namespace pv

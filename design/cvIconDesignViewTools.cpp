// The events of the side-panel widgets, the popups, the tool-window editors and the tool-bar menus;
// the canvas's brief redraw lock.
#include "design/cvIconDesignView.h"

namespace pv {

void cvIconDesignView::ClipForm_Changed() {}
void cvIconDesignView::ClipForm_KeyUp(int, int) {}
void cvIconDesignView::ClipForm_MouseUp(int, int, double, double) {}
void cvIconDesignView::ClipSelect_ValueChanged() {}
void cvIconDesignView::ClipWithIcon_Changed() {}
void cvIconDesignView::ConfigBlur_Changed() {}
void cvIconDesignView::Glow_Changed() {}
void cvIconDesignView::Reflect_Changed() {}
void cvIconDesignView::Rotation_AngleChanged(int32_t) {}
void cvIconDesignView::WallShadow_Changed() {}
void cvIconDesignView::ShadowLong_Changed() {}
void cvIconDesignView::Line_Changed() {}
void cvIconDesignView::SVGProps_Changed() {}
void cvIconDesignView::SVGShapes_Changed() {}
void cvIconDesignView::Opacity_Changed() {}
void cvIconDesignView::Opacity_AddHistory() {}
void cvIconDesignView::Opacity1_Changed(int32_t, int32_t) {}
void cvIconDesignView::Opacity1_LayerChanged(int32_t) {}
void cvIconDesignView::Opacity1_AddHistory() {}
void cvIconDesignView::FillOptions_ValueChanged() {}
void cvIconDesignView::ColorSettings_ValueChanged(int32_t, bool, int32_t) {}
void cvIconDesignView::ColorSettings_ThemesChanged() {}
void cvIconDesignView::ColorAdjust_ValueChanged(const std::shared_ptr<cColorItem>&) {}
void cvIconDesignView::ColorAdjust_MouseUp() {}
void cvIconDesignView::btnPipette_ColorChanged(int32_t) {}
void cvIconDesignView::btnPipette_MouseUp(int32_t) {}
void cvIconDesignView::ColorThemes_ValueChanged() {}
void cvIconDesignView::DropDistance_Click() {}
void cvIconDesignView::MenuPopUp_Click(const std::string&) {}
void cvIconDesignView::MenuPopUp_MenuDestroyed(bool) {}
void cvIconDesignView::PopUp_MouseClickOutside() {}
void cvIconDesignView::PosQuad_Click(int32_t) {}
void cvIconDesignView::sldZoom_MouseDown() {}
void cvIconDesignView::sldZoom_ValueChanged() {}
void cvIconDesignView::sldZoom_MouseUp() {}
void cvIconDesignView::tmrCanvasLock_Timer() {}
void cvIconDesignView::LockCanvasBriefly() {}

} // namespace pv

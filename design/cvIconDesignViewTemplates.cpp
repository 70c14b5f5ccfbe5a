// Saving the design as a template and taking over a loaded one.
#include <memory>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modTemplateHost.h"
#include "data/cwLoadTemplate.h"
#include "data/cwSaveTemplate.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "model/DesignRender.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// The thumbnail: a frame of 2 in light grey, the design scaled into the square inside it.
constexpr int ThumbnailSide = 64;
constexpr double FrameWidth = 2, DesignInset = 2;
constexpr int32_t FrameColour = 12632256; // RGB(192, 192, 192)
constexpr int SmoothFilter = 1;
// The save dialog, its top 10 units below the "Save" item.
constexpr double SaveDialogWidth = 320, SaveDialogHeight = 200, BelowTheItem = 10;

} // namespace

std::vector<uint8_t> cvIconDesignView::TemplateThumbnail(DrawingSurface* Design, double Opacity) {
    auto surface = DrawingSurface::NewImage(ThumbnailSide, ThumbnailSide);
    auto cc = surface->NewContext();
    cc->SetLineWidth(FrameWidth);
    cc->Rectangle(0, 0, ThumbnailSide, ThumbnailSide);
    cc->SetSourceColour(FrameColour);
    cc->Stroke();
    const double inner = ThumbnailSide - 2 * DesignInset;
    if (Design) {
        // The smoothing of an enlarged picture stays inside the frame.
        cc->ClipRectangle(DesignInset, DesignInset, inner, inner);
        cc->DrawSurface(*Design, DesignInset, DesignInset, inner, inner, SmoothFilter, Opacity);
    }
    cc.reset();
    return surface->EncodePng();
}

void cvIconDesignView::ShowSaveTemplate() {
    // Below the "Save" item, its left edge at the item's: screen pixels, the units times the item's zoom.
    double x = 0, y = 0;
    if (auto* item = ToolItem(*tbarLayers, "Save")) {
        const WidgetCore& w = item->Widget();
        w.CalculateScreenOffsets(x, y);
        y += (w.Height() + BelowTheItem) * w.ZoomFactor();
    }
    // The design drawn at the thumbnail's inner side, at its whole-design opacity.
    const int side = int(ThumbnailSide - 2 * DesignInset);
    auto picture = DrawingSurface::NewImage(side, side);
    RenderDesign(design_, *picture->NewContext(), side, side, {});
    const std::vector<uint8_t> thumbnail = TemplateThumbnail(picture.get(), 1.0);

    // The dialog is the view's only while it is shown, also when showing it fails.
    struct Shown {
        cvIconDesignView& v;
        ~Shown() { v.SaveTemplate.reset(); }
    } shown{*this};
    SaveTemplate = std::make_shared<cwSaveTemplate>(app_, ShellTemplateHost());
    ScopedConnection saved =
        SaveTemplate->Saved.Connect([this](const std::string& name, const std::string& description) {
            SaveTemplate_Saved(name, description);
        });
    SaveTemplate->Init();
    SaveTemplate->ThumbNail(thumbnail);
    SaveTemplate->Name(TemplateName);
    SaveTemplate->Description(TemplateDescription);
    ToolDialog().ShowWidget(SaveTemplate, LanguageText("SavePreset").Text, x, y, SaveDialogWidth,
                            SaveDialogHeight);
}

void cvIconDesignView::SaveTemplate_Saved(const std::string& Name, const std::string& Description) {
    TemplateName = Name;
    TemplateDescription = Description;
    // The history stays: undo is still possible, and the next snapshot marks the design as changed.
    design_.DesignChanged(false);
}

void cvIconDesignView::LoadTemplate_TemplateChanged() {
    vlstLayers->ListCount(design_.LayerCount());
    if (vlstLayers->ListCount() == 0) {
        TemplateName.clear();
        TemplateDescription.clear();
    } else {
        LockCanvasBriefly();
        if (LoadTemplate) {
            TemplateName = LoadTemplate->Name();
            TemplateDescription = LoadTemplate->Description();
        }
        vlstLayers->Widget().SetFocus();
        vlstLayers->ListIndex(0);
        vlstLayers->Widget().Refresh();
        vlstLayers_Click();
    }
    SetHistory(2);
    Canvas->Widget().Refresh();
}

void cvIconDesignView::LoadTemplate_Closed() {
    if (app_.fMain && app_.fMain->Form) app_.fMain->Form->Refresh();
}

} // namespace pv

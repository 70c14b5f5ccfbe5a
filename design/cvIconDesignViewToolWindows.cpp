// The modal tool windows of the effect and layer-property editors: a fresh editor beside the selected
// row of the layer list, and after it has closed the decision whether its change is an undo step.
#include <cmath>
#include <type_traits>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "effects/cwBlur.h"
#include "effects/cwClipForm.h"
#include "effects/cwClipSelect.h"
#include "effects/cwClipWithIcon.h"
#include "effects/cwGlow.h"
#include "effects/cwLine.h"
#include "effects/cwReflect.h"
#include "effects/cwRotation.h"
#include "effects/cwSVGProps.h"
#include "effects/cwShadowLong.h"
#include "effects/cwShapeSelect.h"
#include "effects/cwWallShadow.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/ui/FormWindow.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr double ListGap = 5;     // between the layer list's right edge and the dialog
constexpr double CaptionBar = 30; // the tool dialog's caption bar above the editor

// Empties an editor member when its window is done, also when it ends by an error.
template <class E> struct Release {
    std::shared_ptr<E>& member;
    ~Release() { member.reset(); }
};

} // namespace

cvIconDesignView::ToolWindowPlace cvIconDesignView::ToolWindowPlaceAt(int32_t Row) const {
    if (!app_.fMain || !app_.fMain->Form) Raise(vberr::ObjectNotSet, "The design view has no main window");
    const FormWindow& form = *app_.fMain->Form;
    const WidgetCore& list = vlstLayers->Widget();
    // The list's geometry is in units of its panel; the screen, the window and the dialog in pixels.
    const double listZoom = list.ZoomFactor();
    ToolWindowPlace at;
    at.Zoom = Config().UserZoom();
    list.CalculateScreenOffsets(at.X, at.Y);
    at.X += (list.Width() + ListGap) * listZoom;
    // The selected row's top as if the list were not scrolled.
    at.Y += (vlstLayers->HeaderHeight() + double(vlstLayers->RowHeight()) * Row) * listZoom;
    at.Bottom = std::nearbyint(form.Top() + form.Height() - CaptionBar * at.Zoom);
    return at;
}

void cvIconDesignView::ShowToolWindow(const std::string& WidgetKey) {
    const int32_t row = SelectedRow();
    const auto& layer = design_.CurrentLayer();
    if (row < 0 || !layer || !layer->Visible()) return;
    ToolWindowPlace at = ToolWindowPlaceAt(row);
    if (!OpenToolWindow(WidgetKey, at)) {
        cfToolDialog& dialog = ToolDialog();
        if (dialog.Form) dialog.Form->Unload();
    }
    SetLayersToolbarStates();
}

void cvIconDesignView::ShowEditor(const std::shared_ptr<WidgetOwner>& Editor, const char* CaptionKey,
                                  double Width, double Height, ToolWindowPlace& At) {
    // The dialog ends at the main window's bottom at the lowest.
    if (At.Bottom < At.Y + Height * At.Zoom) At.Y = At.Bottom - Height * At.Zoom;
    ToolDialog().ShowWidget(Editor, LanguageText(CaptionKey).Text, At.X, At.Y, Width, Height);
}

void cvIconDesignView::StoreIfChanged(bool Changed) {
    if (Changed || HistoryPending()) SaveHistoryState();
}

void cvIconDesignView::RunEffectEditor(const std::shared_ptr<cwEffectEditor>& Editor,
                                       void (cvIconDesignView::*Changed)(), const char* CaptionKey,
                                       double Width, double Height, ToolWindowPlace& At,
                                       const std::function<void()>& SetUp) {
    ScopedConnection changed = Editor->Changed.Connect([this, Changed] { (this->*Changed)(); });
    if (SetUp)
        SetUp();
    else
        Editor->Init();
    ShowEditor(Editor, CaptionKey, Width, Height, At);
    StoreIfChanged(Editor->IsSettingsChanged());
}

bool cvIconDesignView::OpenToolWindow(const std::string& WidgetKey, ToolWindowPlace& At) {
    const auto context = [this] { return NewEditorContext(design_.CurrentLayer()); };
    // An editor of the Init / IsSettingsChanged / Changed contract in its member while it is shown.
    auto run = [&](auto& member, void (cvIconDesignView::*changed)(),
                   const std::function<void()>& setUp = nullptr) {
        using Editor = typename std::decay_t<decltype(member)>::element_type;
        member = std::make_shared<Editor>(context());
        Release<Editor> done{member};
        RunEffectEditor(member, changed, Editor::CaptionKey, Editor::DialogWidth, Editor::DialogHeight, At,
                        setUp);
    };
    auto disableEffects = [this] {
        if (cwToolBarItem* item = CommandItem("Effects")) item->Widget().Enabled(false);
    };
    if (WidgetKey == "Shapes") {
        SVGShapes = std::make_shared<cwShapeSelect>(context());
        Release<cwShapeSelect> done{SVGShapes};
        ScopedConnection changed = SVGShapes->Changed.Connect([this] { SVGShapes_Changed(); });
        SVGShapes->SvgItem(design_.CurrentLayer());
        ShowEditor(SVGShapes, cwShapeSelect::CaptionKey, cwShapeSelect::DialogWidth,
                   cwShapeSelect::DialogHeight, At);
        StoreIfChanged(SVGShapes->IsSettingsChanged());
    } else if (WidgetKey == "Text") {
        run(SVGProps, &cvIconDesignView::SVGProps_Changed);
    } else if (WidgetKey == "ShadowLong") {
        CollectClipCandidates(SelectedRow());
        run(ShadowLong, &cvIconDesignView::ShadowLong_Changed);
        disableEffects();
    } else if (WidgetKey == "WallShadow") {
        CollectClipCandidates(SelectedRow());
        run(WallShadow, &cvIconDesignView::WallShadow_Changed);
        disableEffects();
    } else if (WidgetKey == "Mirroring") {
        run(Reflect, &cvIconDesignView::Reflect_Changed);
        disableEffects();
    } else if (WidgetKey == "ClipWithForm") {
        if (cwToolBarItem* item = CommandItem("ClipWithForm")) item->Checked(true);
        ShowClipFrame();
        ClipSelect = std::make_shared<cwClipSelect>(context());
        Release<cwClipSelect> done{ClipSelect};
        ScopedConnection changed = ClipSelect->ValueChanged.Connect([this] { ClipSelect_ValueChanged(); });
        ClipSelect->Init();
        ShowEditor(ClipSelect, cwClipSelect::CaptionKey, cwClipSelect::DialogWidth,
                   cwClipSelect::DialogHeight, At);
        // A clip just made is stored even unchanged, unless the user deleted it in the editor.
        const auto& layer = design_.CurrentLayer();
        const bool exists = layer && layer->ClipExists();
        if (ClipSelect->IsClipChanged() || (HistoryPending() && exists)) SaveHistoryState();
        if (cwToolBarItem* item = CommandItem("ClipWithForm")) item->Checked(false);
        if (ClipForm) ClipForm->Widget().Visible(false);
    } else if (WidgetKey == "ClipWithIcon") {
        const int32_t row = SelectedRow();
        run(ClipWithIcon, &cvIconDesignView::ClipWithIcon_Changed, [this, row] { ClipWithIcon->Init(row); });
    } else if (WidgetKey == "Line") {
        run(Line, &cvIconDesignView::Line_Changed);
    } else if (WidgetKey == "Rotation") {
        const int32_t angle = design_.CurrentLayer()->Angle();
        Rotation = std::make_shared<cwRotation>(context());
        Release<cwRotation> done{Rotation};
        ScopedConnection turned =
            Rotation->AngleChanged.Connect([this](int32_t a) { Rotation_AngleChanged(a); });
        Rotation->Init();
        ShowEditor(Rotation, cwRotation::CaptionKey, cwRotation::DialogWidth, cwRotation::DialogHeight, At);
        // Judged by the angle alone.
        const auto& layer = design_.CurrentLayer();
        if (layer && layer->Angle() != angle) {
            UpdateShadow();
            SaveHistoryState();
        }
    } else if (WidgetKey == "Blur") {
        run(ConfigBlur, &cvIconDesignView::ConfigBlur_Changed);
    } else if (WidgetKey == "Glow") {
        run(Glow, &cvIconDesignView::Glow_Changed);
        vlstLayers_Click();
    } else {
        return false;
    }
    return true;
}

} // namespace pv

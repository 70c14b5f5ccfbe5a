// The layer list: loading the selected layer, its rows, clicks on the row icons, dragging rows to
// reorder the layers, and deleting.
#include <string>
#include <string_view>

#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "colour/cwColorAdjust.h"
#include "data/cConfig.h"
#include "design/DesignPointer.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPosQuad.h"
#include "effects/cwClipForm.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "filters/cwColorSettings.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/BoxText.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwSlider.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// This is the key of the layer whose picture steps through the design's base icons. It is compared
// with the key a row has in the design, not with a field of the layer itself.
constexpr const char* BaseIconKey = "_BaseIco";

// ---- a row, in pixels from its left and top edges; W is its width, H the row height ----
constexpr int ThumbSize = 64, ThumbMargin = 5, ThumbCacheLimit = 128;
constexpr double ThumbX = 4, ThumbY = 3;
// Both text boxes are as tall as the row, so a negative top shifts the whole box up. The name's
// box starts 16 pixels above that of the second line (-20 against -4).
constexpr double TextLeft = 72, TextInset = 5, NameTop = -20, SecondLineTop = -4;
constexpr double SecondLineFontSize = 10;
constexpr int AccentThemeColour = 4;
constexpr double IconsAbove = 20;       // the icons' top is H less this
constexpr double StepIconSize = 12, SwitchIconSize = 14;
// With W at 300 the four icons start at 220, 240, 260 and 280. HandleLayerRowClick uses the same
// constants as region bounds, so moving an icon here moves its click region with it.
constexpr double PreviousAt = 80, NextAt = 60, ClipAt = 40, EyeAt = 20; // left edges, from W
// The wide frame starts 10 pixels left of the "Minus" icon and encloses all four icon places. The
// narrow one starts 10 pixels left of the clip icon.
constexpr double FrameAbove = 25, FrameStepRows = 90, FrameOtherRows = 50;
constexpr double DropLineWidth = 2;
constexpr int32_t DropLineColour = 255; // red
constexpr double ToolBarHeight = 30;

// ---- hit regions of a click: only in the bottom strip, bounds exclusive ----
constexpr double BottomStrip = 21;           // the pointer's y greater than H less this
// With W at 300 the eye answers for x above 280 and below 299.
constexpr double EyeRegionEnd = 1;           // the eye's region ends 1 short of W

// ---- a layer drag ----
constexpr const char* DragIconKey = "DragIcon";
constexpr const char* ForbiddenKey = "Forbidden";
constexpr int DragIconSize = 24;

constexpr int AskYesNo = 4, AnswerYes = 6;

// Either condition is enough: the base icon layer is known by its key, an overlay layer by its
// flag. Painting and click handling both ask here, so a row that shows step icons is also one that
// reacts to them.
bool IsStepRow(const std::string& key, const cSVGItem& layer) { return key == BaseIconKey || layer.UseAsOverlay(); }

// This decides both whether the clip icon is drawn and whether its region answers a click. The
// clip may name another layer by key or belong to the layer itself.
bool HasClip(const cSVGItem& layer) { return !layer.ClipIOverlayKey().empty() || layer.ClipExists(); }

// Both bounds are exclusive, so a pointer exactly on an edge shared by two regions, such as W -
// 60, hits neither.
bool Between(double low, double x, double high) { return low < x && x < high; }

int32_t AccentColour() {
    // The fallback is built once, at the first call, and supplies the colour while the engine has
    // no theme.
    static cTheme fallback;
    auto theme = WidgetEngine::Instance().Theme();
    return (theme ? *theme : fallback).GetThemeColor(AccentThemeColour);
}

// The tool window that edits what the layer is; "" for none. The first matching line decides.
std::string ToolWindowKeyOf(const cSVGItem& layer, std::string_view key) {
    // The effect type is tested before all other properties, so a glow layer that also has a blur
    // opens "Glow", not "Blur".
    switch (layer.EffType()) {
    case EffType::LongShadow: return "ShadowLong";
    case EffType::WallShadow: return "WallShadow";
    case EffType::Mirroring: return "Mirroring";
    case EffType::Glow: return "Glow";
    default: break;
    }
    // A hidden clip hides its editor, and the lines below it.
    if (layer.ClipExists()) return layer.ClipVisible() ? "ClipWithForm" : "";
    if (!layer.ClipIOverlayKey().empty()) return layer.ClipVisible() ? "ClipWithIcon" : "";
    if (layer.EffBlur() > 0) return "Blur";
    if (!layer.TextContent().empty()) return "Text";
    // The word may stand anywhere in the key, and its case matters.
    if (key.find("Shapes") != std::string_view::npos) return "Shapes";
    if (layer.EffIsLine()) return "Line";
    // Rotation is the last test because a rotated layer can be something more specific as well: a
    // text layer turned by 30 degrees opens "Text".
    if (layer.Angle() != 0) return "Rotation";
    return "";
}

} // namespace

// ---------------------------------------------------------------- handlers

void cvIconDesignView::vlstLayers_Click() {
    Trap("cvIconDesignView:vlstLayers_Click", [&] { LoadSelectedLayer(); });
}

void cvIconDesignView::vlstLayers_DblClick() {
    Trap("cvIconDesignView:vlstLayers_DblClick", [&] { OpenLayerToolWindow(); });
}

void cvIconDesignView::vlstLayers_DeleteKeyPressed() {
    Trap("cvIconDesignView:vlstLayers_DeleteKeyPressed", [&] { AskAndDeleteSelectedLayer(); });
}

void cvIconDesignView::vlstLayers_MouseMoveOnListItem(int HoverIndex, double RelX, double RelY) {
    Trap("cvIconDesignView:vlstLayers_MouseMoveOnListItem", [&] { TrackPointerOverRow(HoverIndex, RelX, RelY); });
}

void cvIconDesignView::vlstLayers_MouseUpClick() {
    Trap("cvIconDesignView:vlstLayers_MouseUpClick", [&] { EndLayerListPress(); });
}

// ---------------------------------------------------------------- loading the selected layer

void cvIconDesignView::LoadSelectedLayer() {
    // This comes before the early returns below, so the clip form is closed even when no row is
    // selected or a drag is running.
    if (auto* clipItem = ToolItem(*tbarCanvas2, "ClipWithForm")) clipItem->Checked(false);
    if (ClipForm) ClipForm->Widget().Visible(false);
    const int row = vlstLayers->ListIndex();
    if (row < 0) {
        design_.CurrentLayer(nullptr);
        Canvas->ShowRulerPos(false);
    }
    // While CurDragItem is set, clicks on the list load nothing. Code that ends a drag must
    // therefore reset CurDragItem before it calls this method or relies on the list's Click.
    if (row < 0 || CurDragItem) return;

    LockCanvasBriefly();
    // The editors' change handlers hear the values written below; they must neither write them back
    // nor store a snapshot, also when the load fails half-way.
    struct Loading {
        cvIconDesignView& v;
        explicit Loading(cvIconDesignView& view) : v(view) {
            // SaveHistoryState returns at once while this is set, so the values loaded into the
            // editors add no undo step.
            v.SuspendHistory(true);
            v.IsUpdating = true;
        }
        ~Loading() {
            v.SuspendHistory(false);
            v.IsUpdating = false;
        }
    } loading(*this);

    auto layer = design_.LayerAt(row);
    design_.CurrentLayer(layer);
    Canvas->ShowRulerPos(layer->Visible());
    // The position here and the distance further down are read from the layer that PlacedBy
    // returns, while zoom, opacity and filter come from the selected layer itself.
    if (PosQuad) PosQuad->CurPos(PlacedBy(*layer)->Pos());
    const int32_t zoom = CLng(layer->ZoomPercent());
    // The comparison uses the rounded value, so a layer at 100.3 percent leaves a slider that
    // stands at 100 untouched.
    if (zoom != sldZoom->Value()) sldZoom->Value(zoom);
    Opacity->SvgItem(layer);
    ColorSettings->Init();
    // With global opacity on, the control shows the design's single value and its option for all
    // layers; otherwise it shows the selected layer's own opacity, rounded to a whole number.
    if (design_.UseGlobalOpacity()) {
        Opacity1->OptionLayer(cwOpacity1::AllLayers);
        Opacity1->Opacity(design_.GlobalOpacity());
    } else {
        Opacity1->OptionLayer(cwOpacity1::CurrentLayer);
        Opacity1->Opacity(CLng(layer->Opacity()));
    }
    if (ColorAdjust->ColorFilter() != layer->Filter()) ColorAdjust->ColorFilter(layer->Filter());
    // A layer without a colour item leaves the panel's colours as they are. Otherwise the panel is
    // written when it has no colour item yet or holds a different one.
    if (const auto& colour = layer->ColorItem();
        colour && !(ColorAdjust->ColorItem() && ColorAdjust->ColorItem()->Equal(*colour)))
        ColorAdjust->ColorItem(*colour);
    SelectDistanceOf(*PlacedBy(*layer));
    Refresh();
}

// ---------------------------------------------------------------- painting a row

void cvIconDesignView::vlstLayers_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double, double) {
    const int count = design_.LayerCount();
    // With 3 layers, index 3 gives 4 > 3, so the row is not painted and LayerAt below is not asked
    // for a layer past the end.
    if (Index + 1 > count) {
        vlstLayers->ListCount(count); // the list and the design back in step
        return;
    }
    auto layer = design_.LayerAt(Index);
    const std::string& key = design_.KeyAt(Index);
    const bool stepRow = IsStepRow(key, *layer);
    const double W = dx, H = vlstLayers->RowHeight();
    WidgetCore& list = vlstLayers->Widget();

    // The cache is created at the first paint and kept in the view, so later paints can reuse its
    // thumbnails.
    if (!LayerThumbnails) LayerThumbnails = std::make_shared<modPixelOps::SurfaceCache>();
    const char* ground = Config().ShowIconBG() ? "BasePat64" : "";
    if (auto thumb = modPixelOps::GetCachedThumbnail(*layer, *LayerThumbnails, ThumbSize, ThumbCacheLimit, ground,
                                                     ThumbMargin))
        CC.DrawSurface(*thumb, ThumbX, ThumbY);

    const double textWidth = W - TextLeft;
    CC.SetFont(list.FontName(), list.FontSize(), list.ForeColor());
    // A name of an earlier build's library may be far longer than the row shows.
    CC.DrawTextInBox(TextLeft, NameTop, textWidth, H, TextForBox(layer->FriendlyName(), textWidth, H, list.FontSize(), true),
                     true, 1, TextInset);
    if (stepRow) {
        CC.SetFont(list.FontName(), SecondLineFontSize, AccentColour(), true);
        const std::string second = key == BaseIconKey ? LanguageText("IconSelection").Text : "Overlay";
        CC.DrawTextInBox(TextLeft, SecondLineTop, textWidth, H, second, false, 1, TextInset);
    }

    if (CurDragItem && DesignPointer::Over(list)) {
        const int hover = vlstLayers->HoverIndex();
        // A value of -1 means that this row draws no drop line. The line goes to the top edge of
        // the hovered row when that row is at or above the dragged one, and to the bottom edge
        // when it is below, because removing the dragged layer first moves the rows under it up by
        // one. An element drag has a source index of 1000000, so a hovered row always shows the
        // line on top; with no row under the pointer, the last row shows it at its bottom.
        double y = -1;
        if (Index == hover) y = Index <= DragSourceIndex ? 1 : H - 1;
        else if (Index == vlstLayers->ListCount() - 1 && hover == -1 && DragFromElementList) y = H - 1;
        if (y >= 0) CC.DrawLineSegment(0, y, W, y, DropLineWidth, DropLineColour);
    }

    const double iconsTop = H - IconsAbove;
    if (stepRow) {
        // A step that is not possible hides its icon, but the click region stays active; the step
        // then ends without effect when the selection index has not moved.
        if (design_.NavLeftEnabled(*layer))
            CC.DrawSurface("Minus", W - PreviousAt, iconsTop, StepIconSize, StepIconSize);
        if (design_.NavRightEnabled(*layer))
            CC.DrawSurface("Plus", W - NextAt, iconsTop, StepIconSize, StepIconSize);
    }
    // A hidden clip keeps an icon, in its cancelled form, so that a click can show the clip again.
    if (HasClip(*layer))
        CC.DrawSurface(layer->ClipVisible() ? "Cut" : "Cut_Cancel", W - ClipAt, iconsTop, SwitchIconSize,
                       SwitchIconSize);
    CC.DrawSurface(layer->Visible() ? "Eye" : "Eye_Cancel", W - EyeAt, iconsTop, SwitchIconSize, SwitchIconSize);

    const double frameWidth = stepRow ? FrameStepRows : FrameOtherRows;
    CC.SetLineWidth(1);
    CC.Rectangle(W - frameWidth, H - FrameAbove, frameWidth, FrameAbove);
    // The frame takes the focus colour on the selected row only.
    CC.SetSourceColour(Index == vlstLayers->ListIndex() ? list.FocusColor() : list.BorderColor());
    CC.Stroke();

    // Spans the header whether or not the scroll bar shows.
    WidgetCore& bar = tbarLayers->Widget();
    // This runs at every paint of a row, so the bar is moved only when its place or size differs.
    const double barWidth = vlstLayers->DrawWidth();
    if (bar.Left() != 0 || bar.Top() != 0 || bar.Width() != barWidth || bar.Height() != ToolBarHeight)
        bar.Move(0, 0, barWidth, ToolBarHeight);
}

// ---------------------------------------------------------------- pointer, clicks, dragging

void cvIconDesignView::TrackPointerOverRow(int HoverIndex, double RelX, double RelY) {
    // RowHover is not updated during a drag; only the cursor follows the pointer.
    if (CurDragItem) {
        UpdateDragCursor();
        return;
    }
    const int pressed = OverlayMouseDownIndex();
    if (pressed >= 0 && pressed < design_.LayerCount() && vlstLayers->Widget().MouseIsDown()) {
        // EndLayerListPress reads this flag to tell a moved layer from an element dropped out of
        // the library.
        DragFromElementList = false;
        DragSourceIndex = pressed;
        // This is the design's own layer, not a clone as in an element drag, since dropping it
        // moves the layer instead of adding one.
        CurDragItem = design_.LayerAt(pressed);
        DragCursorKey = DragIconKey;
        CairoEngine::Instance().ImageList()->AddImageBytes(DragIconKey, CurDragItem->SvgBytesRef(), DragIconSize,
                                                           DragIconSize);
        DesignPointer::ShowImage(vlstLayers->Widget(), DragIconKey);
    } else if (HoverIndex >= 0 && HoverIndex < design_.LayerCount()) {
        // The release event carries no position, so the last one is remembered here for
        // HandleLayerRowClick. The layer is held weakly: a deleted layer is not kept alive by it.
        RowHover = {design_.LayerAt(HoverIndex), RelX, RelY};
        vlstLayers->Widget().ToolTip("");
    }
}

void cvIconDesignView::UpdateDragCursor() {
    if (!CurDragItem) return;
    // An element drag is also accepted over its own list, where it starts, so the forbidden sign
    // appears only after the pointer leaves both lists.
    const bool accepted = DesignPointer::Over(vlstLayers->Widget()) ||
                          (DragFromElementList && DesignPointer::Over(vlstOverlays->Widget()));
    const std::string key = accepted ? DragIconKey : ForbiddenKey;
    // Pointer moves come in quick succession; the image and the repaint are needed only when the
    // answer changes.
    if (key == DragCursorKey) return;
    DesignPointer::ShowImage((DragFromElementList ? vlstOverlays : vlstLayers)->Widget(), key);
    DragCursorKey = key;
    // The drop line depends on whether the pointer is over the list, so the rows are painted
    // again.
    vlstLayers->Widget().Refresh();
}

// A release either moves the dragged layer to another row or counts as a click on the row's icons.
// A drag that ends on its own row takes the second path, so a slightly shaky click still works.
void cvIconDesignView::EndLayerListPress() {
    const int hover = vlstLayers->HoverIndex();
    const bool over = DesignPointer::Over(vlstLayers->Widget());
    const bool dragging = CurDragItem != nullptr;
    if (dragging && !DragFromElementList && over && hover != DragSourceIndex) {
        // The key and the layer are taken before the removal, while the source index still names
        // them. With layers A B C D, dragging row 1 to row 3 leaves A C D and inserts B at 3,
        // giving A C D B; dragging row 3 to row 1 gives A D B C.
        const std::string key = design_.KeyAt(DragSourceIndex);
        auto layer = design_.LayerAt(DragSourceIndex);
        design_.RemoveLayerAt(DragSourceIndex);
        // Below the last row (no row under the pointer) the layer goes to the end.
        const int landed = design_.AddLayer(layer, key, hover);
        // This must come before the selection changes, because LoadSelectedLayer ignores clicks
        // while a drag item is set.
        CurDragItem.reset();
        vlstLayers->ListCount(design_.LayerCount());
        vlstLayers->ListIndex(landed);
        LoadSelectedLayer();
        SaveHistoryState();
    } else {
        if (dragging) {
            // The list's Click during the drag loaded nothing: the current layer follows its row again.
            CurDragItem.reset();
            LoadSelectedLayer();
        }
        if (hover != -1 && over) HandleLayerRowClick(vlstLayers->ListIndex());
    }
    // The value taken at the start is tested, because both paths above have already reset
    // CurDragItem.
    if (dragging) {
        DesignPointer::ShowImage((DragFromElementList ? vlstOverlays : vlstLayers)->Widget(), "");
        DragCursorKey.clear();
    }
    CurDragItem.reset();
    Refresh();
}

// The icons are not widgets of their own: the click is matched against the pointer position that
// TrackPointerOverRow stored, and it counts only if that position belongs to the layer of this
// very row.
void cvIconDesignView::HandleLayerRowClick(int32_t Index) {
    if (Index < 0) return;
    auto layer = design_.LayerAt(Index);
    // Where the pointer was last seen over this row (nowhere: not on its buttons).
    const bool seen = RowHover.Layer.lock() == layer;
    const double H = vlstLayers->RowHeight(), W = vlstLayers->DrawWidth(), X = seen ? RowHover.X : 0;
    // With a row height of 70 the pointer's y must be above 49, which takes in the icons that
    // start at 50.
    if (!(seen && RowHover.Y > H - BottomStrip)) return;
    const bool stepRow = IsStepRow(design_.KeyAt(Index), *layer);

    // The new index is written and then read back, so the design decides how far a step may go; if
    // the index stays the same, the picture is not touched.
    auto step = [&](int32_t by) {
        const int32_t before = design_.SelectionIndex(*layer);
        design_.SelectionIndex(*layer, before + by);
        if (design_.SelectionIndex(*layer) == before) return;
        // Overlay layers and the base icon layer step through separate collections, each with its
        // own index, so both must be chosen by the same flag.
        const KeyedCollection& icons = layer->UseAsOverlay() ? design_.OverlayIcons() : design_.BaseIcons();
        const int32_t at = layer->UseAsOverlay() ? design_.OverlayIndex() : design_.BaseIconIndex();
        if (at < 0 || at >= icons.Count()) return; // an empty selection has nothing to step to
        auto icon = std::dynamic_pointer_cast<cSVGItem>(icons.ItemAt(at).ToObject());
        if (!icon) return;
        design_.ShowIcon(*layer, *icon);
    };

    // With W at 300, an x of 230 steps back, 250 steps forward, 270 toggles the clip and 290
    // toggles the eye. On a row without step icons the first two do nothing.
    if (stepRow && Between(W - PreviousAt, X, W - NextAt)) {
        step(-1);
    } else if (stepRow && Between(W - NextAt, X, W - ClipAt)) {
        step(+1);
    } else if (HasClip(*layer) && Between(W - ClipAt, X, W - EyeAt)) {
        design_.Edit(layer, [](cSVGItem& l) { l.ClipVisible(!l.ClipVisible()); }, {.Record = true});
        // The clip form must not stay open for a clip that is now hidden. Showing the clip again
        // does not reopen it.
        if (!layer->ClipVisible()) {
            if (auto* clipItem = ToolItem(*tbarCanvas2, "ClipWithForm")) clipItem->Checked(false);
            if (ClipForm) ClipForm->Widget().Visible(false);
        }
    } else if (Between(W - EyeAt, X, W - EyeRegionEnd)) {
        design_.Edit(layer, [](cSVGItem& l) { l.Visible(!l.Visible()); }, {.Linked = false, .Record = true});
        // The eye does not reload the layer, so what depends on its visibility is brought up to
        // date here.
        SetRightPanelEnabledStates();
        SetEffectsMenuStates();
        Canvas->ShowRulerPos(layer->Visible());
    }
}

// ---------------------------------------------------------------- double click and Delete

void cvIconDesignView::OpenLayerToolWindow() {
    // The key comes from the selected row and the layer from the design; LoadSelectedLayer keeps
    // the two in step. A hidden layer opens no window.
    const int row = vlstLayers->ListIndex();
    const auto& layer = design_.CurrentLayer();
    if (row < 0 || !layer || !layer->Visible()) return;
    const std::string key = ToolWindowKeyOf(*layer, design_.KeyAt(row));
    if (!key.empty()) ShowToolWindow(key);
}

void cvIconDesignView::AskAndDeleteSelectedLayer() {
    if (vlstLayers->ListIndex() < 0) return; // nothing to ask about
    const cLanguage question = LanguageText("RemoveIcon");
    // Any answer other than yes leaves the layer in place.
    if (ShowMsgBox(question.Text, question.ToolTip, AskYesNo, "MsgDelLayer") != AnswerYes) return;
    DeleteSelectedLayer();
}

// ---------------------------------------------------------------- after undo and redo

void cvIconDesignView::FollowRestoredState() {
    // Clearing the rows and the selection first makes the later ListIndex(0) a change from -1,
    // even if the top row was selected before the undo.
    vlstLayers->ListCount(0);
    vlstLayers->ListIndex(-1);
    vlstLayers->ListCount(design_.LayerCount());
    Canvas->Widget().Refresh();
    // With no rows there is no Click to load anything, so the current layer is cleared and the
    // view refreshed directly.
    if (design_.LayerCount() == 0) {
        design_.CurrentLayer(nullptr);
        Refresh();
    } else {
        vlstLayers->ListIndex(0); // its Click loads the top layer
    }
}

} // namespace pv

// The design-element library: the style and theme tree, the element list and its tool bar, element
// drags onto the layer list.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "data/modDB.h"
#include "design/DesignPointer.h"
#include "design/cModel.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/FormWindow.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/BoxText.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

// ---- a tree row: per level the indent; the expander, the 16-unit image and the text from its left ----
constexpr double TreeIndent = 16, ExpanderLeft = 5, ExpanderTop = 8;
constexpr double TreeImageLeft = 16, TreeImageSize = 16, TreeTextLeft = 33, TreeTextMargin = 3;

// ---- an element row: its thumbnail, scaled into the row, and its name ----
constexpr int ThumbSize = 64, ThumbCacheLimit = 256, ThumbMargin = 1;
constexpr double ThumbLeft = 2, ThumbTop = 2, ThumbShown = 48, NameMargin = 5;
constexpr int AlignLeft = 0, AlignRight = 1;
// The element bar in the list's header: at a load, and at every paint of a row.
constexpr double BarHeightAtLoad = 28, BarHeightAtPaint = 30;

// ---- dragging an element onto the layer list ----
constexpr int32_t ElementDragSource = 1000000;
// Past the last layer: the element goes to the bottom of the design.
constexpr int32_t BelowTheLastLayer = 10000000;
constexpr const char* DragIconKey = "DragIcon";
constexpr int DragIconSize = 24;
constexpr int LeftButton = 1;

constexpr int AskYesNo = 4, AnswerYes = 6;
constexpr int32_t FavouriteFlag = -1, NoFavouriteFlag = 0;

std::shared_ptr<cSVGItem> AsLayer(const Variant& v) {
    return std::dynamic_pointer_cast<cSVGItem>(v.ToObject());
}

// A tree row's value: the collection of a node's rows, nullptr for a leaf.
std::shared_ptr<KeyedCollection> NodeOf(const Variant& v) {
    return v.IsObject() ? ToCollection(v) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- handlers

void cvIconDesignView::tbarOverlays_Click(const std::shared_ptr<cwToolBarItem>& Sender) {
    Trap("cvIconDesignView:tbarOverlays_Click", [&] {
        if (Sender) RunElementCommand(Sender->Widget().Key());
    });
}

void cvIconDesignView::treeOverlays_Click() {
    Trap("cvIconDesignView:treeOverlays_Click", [&] {
        if (TreeModel->DS) LoadOverlaysOfNode(*TreeModel->DS, treeOverlays->ListIndex());
        SetOverlaysToolbarStates();
    });
}

void cvIconDesignView::vlstOverlays_Click() {
    Trap("cvIconDesignView:vlstOverlays_Click", [&] { SetOverlaysToolbarStates(); });
}

void cvIconDesignView::vlstOverlays_DblClick() {
    Trap("cvIconDesignView:vlstOverlays_DblClick", [&] { AddSelectedElement(); });
}

void cvIconDesignView::vlstOverlays_MouseUpClick() {
    Trap("cvIconDesignView:vlstOverlays_MouseUpClick", [&] { EndElementPress(); });
}

void cvIconDesignView::RunElementCommand(const std::string& Key) {
    if (Key == "Sort") {
        vlstOverlays->Widget().Tag(Variant(!ElementsDescending()));
        vlstOverlays->Widget().Refresh();
        SetOverlaysToolbarStates();
    } else if (Key == "Plus") {
        if (vlstOverlays->ListIndex() >= 0) AddSelectedElement();
    } else if (Key == "Favorit") {
        ToggleFavorite();
    } else if (Key == "Replace") {
        ReplaceLayerImage();
    } else if (Key == "Delete") {
        DeleteDesignElement();
    }
}

// ---------------------------------------------------------------- the tree

void cvIconDesignView::treeOverlays_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy,
                                                  double Alpha) {
    TreeRowInfo row;
    if (!TreeModel->DS || !TreeModel->DS->TreeRow(Index, row)) return;
    const double indent = row.level * TreeIndent;
    const bool node = NodeOf(row.value) != nullptr;
    if (node) treeOverlays->DrawExpander(CC, indent + ExpanderLeft, ExpanderTop, int(row.expander));
    const double imageTop = std::trunc(std::nearbyint(dy - TreeImageSize) / 2);
    CC.DrawSurface(node ? "NodeIcon" : "DateIcon", indent + TreeImageLeft, imageTop, TreeImageSize,
                   TreeImageSize, 1, Alpha);
    const WidgetCore& tree = treeOverlays->Widget();
    tree.ApplyFontTo(CC, tree.IsEffectivelyEnabled() ? -1 : tree.InactiveColor());
    const double left = indent + TreeTextLeft, width = std::max(0.0, dx - left);
    CC.DrawTextInBox(left, 0, width, dy, TextForBox(row.text, width, dy, tree.FontSize(), true), true, AlignLeft,
                     TreeTextMargin, true, 0, Alpha);
}

void cvIconDesignView::LoadOverlaysOfNode(DataSource& DS, int32_t RowIndex) {
    TreeRowInfo row;
    if (!DS.TreeRow(RowIndex, row)) return;
    KeyedCollection& elements = *app_.OverlayList;
    elements.RemoveAll();
    elementFaults_.clear();
    cwToolBarItem* favourite = ToolItem(*tbarOverlays, "Favorit");
    if (!NodeOf(row.value)) {
        // A theme: all its images, which mark favourites.
        elementsAreFavourites_ = false;
        if (favourite) favourite->Widget().ToolTip(LanguageText("AddFavorit").ToolTip);
        const std::vector<std::string> ids = Split(row.value.ToString(), "|");
        const int32_t styleID = ids.empty() ? 0 : int32_t(Val(ids[0]));
        const int32_t themeID = ids.size() < 2 ? 0 : int32_t(Val(ids[1]));
        // Both IDs above 0 select the pair; 0 selects no image at all.
        if (styleID > 0 && themeID > 0) modDB::AddBaseSVGs(elements, styleID, themeID, "", {}, false, &elementFaults_);
    } else if (row.text != cModel::DesignElements) {
        // A style: its favourites, by its name as a bound value.
        modDB::AddBaseSVGs(elements, 0, 0, "", {"Overlay <> 0 And [Styles].Name = ?", {Variant(row.text)}},
                           false, &elementFaults_);
        for (int i = 0; i < elements.Count(); ++i)
            if (auto element = AsLayer(elements.ItemAt(i))) element->Theme("");
        if (elements.Count() > 0) {
            elementsAreFavourites_ = true;
            if (favourite) favourite->Widget().ToolTip(LanguageText("RemoveFavorit").ToolTip);
        }
    }
    tbarOverlays->Widget().Move(0, 0, vlstOverlays->Widget().Width(), BarHeightAtLoad);
    vlstOverlays->ListCount(elements.Count());
    if (elements.Count() > 0) {
        vlstOverlays->ListIndex(0);
        vlstOverlays->Selected(0, true);
    }
    vlstOverlays->Widget().Refresh();
}

void cvIconDesignView::Init_TreeAndVlstOverlays() {
    if (!app_.rsStylesThemes) modDB::SelectStylesAndThemes();
    // The selected row's text and the keys of the nodes above it.
    std::string text;
    std::vector<std::string> path;
    TreeRowInfo row;
    const auto& old = TreeModel->DS;
    if (old && old->TreeRow(treeOverlays->ListIndex(), row)) {
        text = row.text;
        path = Split(old->NodePath(treeOverlays->ListIndex()), "\\");
        path.pop_back();
    }
    TreeModel->InitDataSources();
    DataSource& ds = *TreeModel->DS;
    treeOverlays->DataSource(TreeModel->DS);
    // Opens the node of that key under parent; nullptr when parent has no such node.
    auto open = [&ds](const std::shared_ptr<KeyedCollection>& parent, const std::string& key) {
        auto node = parent && parent->Exists(key) ? NodeOf(parent->Item(key)) : nullptr;
        if (node) ds.ExpandNode(node, true);
        return node;
    };
    if (!path.empty()) {
        std::shared_ptr<KeyedCollection> node = open(ds.TreeRoot(), path.front());
        for (size_t i = 1; node && i < path.size(); ++i) {
            auto child = open(node, path[i]);
            if (!child) break;
            node = child;
        }
        if (node && node->Exists(text)) {
            if (!open(node, text)) treeOverlays->ListIndex(ds.TreeRowIndex(node, text));
        }
    }
    treeOverlays->Widget().Refresh();
}

// ---------------------------------------------------------------- the element list

libraryvalues::Fault cvIconDesignView::ElementFault(const cSVGItem& element) const {
    const auto found = elementFaults_.find(element.ID().ToLong());
    return found == elementFaults_.end() ? libraryvalues::Fault{} : found->second;
}

bool cvIconDesignView::ElementsDescending() const {
    const Variant& tag = vlstOverlays->Widget().Tag();
    return !tag.IsEmpty() && tag.ToBool();
}

std::shared_ptr<cSVGItem> cvIconDesignView::GetOverlayItem(int32_t Index) {
    const KeyedCollection& elements = *app_.OverlayList;
    const int32_t n = elements.Count();
    if (Index < 0 || Index >= n) return nullptr;
    return AsLayer(elements.ItemAtSortedIndex(ElementsDescending() ? n - 1 - Index : Index));
}

void cvIconDesignView::RemoveOverlayItem(int32_t Index) {
    KeyedCollection& elements = *app_.OverlayList;
    const int32_t n = elements.Count();
    if (Index < 0 || Index >= n) return;
    elements.Remove(elements.KeyAtSortedIndex(ElementsDescending() ? n - 1 - Index : Index));
}

void cvIconDesignView::vlstOverlays_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy,
                                                  double) {
    auto element = GetOverlayItem(Index);
    if (!element) return;
    const libraryvalues::Fault fault = ElementFault(*element);
    // The pattern is drawn apart from the picture, so that the cache holds one picture whatever the setting.
    if (Config().ShowIconBG()) CC.DrawSurface("BasePat48", ThumbLeft, ThumbTop, ThumbShown, ThumbShown);
    // An element whose stored values cannot be read stays blank.
    std::shared_ptr<DrawingSurface> thumb;
    if (!fault) elementReports_.Guard([&] {
        thumb = modPixelOps::CachedSurface(*element, *OverlaysCache, ThumbSize, true);
        // The grey picture recolours the layer it is given: the list's own element stays as it is.
        if (!thumb)
            thumb = modPixelOps::GetCachedSurface(*element->Clone(), *OverlaysCache, ThumbSize, ThumbCacheLimit,
                                                  "", ThumbMargin, true);
    });
    if (thumb) CC.DrawSurface(*thumb, ThumbLeft, ThumbTop, ThumbShown, ThumbShown);
    const WidgetCore& list = vlstOverlays->Widget();
    CC.SetFont(list.FontName(), list.FontSize(), list.ForeColor());
    // Beside the thumbnail, so that a long name wraps instead of running over it.
    const double nameLeft = ThumbLeft + ThumbShown, nameWidth = std::max(0.0, dx - nameLeft);
    CC.DrawTextInBox(nameLeft, 0, nameWidth, dy,
                     TextForBox(element->FriendlyName(), nameWidth - 2 * NameMargin, dy, list.FontSize(), false),
                     false, AlignRight, NameMargin, true);
    // Spans the header whether or not the scroll bar shows.
    WidgetCore& bar = tbarOverlays->Widget();
    const double barWidth = vlstOverlays->DrawWidth();
    if (bar.Left() != 0 || bar.Top() != 0 || bar.Width() != barWidth || bar.Height() != BarHeightAtPaint)
        bar.Move(0, 0, barWidth, BarHeightAtPaint);
    if (fault)
        elementReports_.Guard([&] {
            libraryvalues::ReportOnce(element->ID(), fault, [](const char* key) { return LanguageText(key).Text; });
        });
}

void cvIconDesignView::ShowElementsAnew() {
    vlstOverlays->ListCount(app_.OverlayList->Count());
    vlstOverlays->Widget().Refresh();
    SetOverlaysToolbarStates();
}

// ---------------------------------------------------------------- adding an element

void cvIconDesignView::AddSelectedElement() {
    auto element = GetOverlayItem(vlstOverlays->ListIndex());
    if (!element || ElementFault(*element)) return;
    LockCanvasBriefly();
    vlstLayers->ListIndex(-1);
    design_.AddLayer(element->Clone(), element->ID().ToString(), 0);
    vlstLayers->ListCount(design_.LayerCount());
    vlstLayers->Widget().SetFocus();
    vlstLayers->ListIndex(0); // its Click makes the new layer the current one
    Refresh();
    SaveHistoryState();
}

void cvIconDesignView::vlstOverlaysMouseMoveFromBubble(float X, float Y) {
    if (!CurDragItem) {
        const int32_t pressed = overlayMouseDownIndex_;
        auto element = GetOverlayItem(pressed);
        if (!element || ElementFault(*element) || !vlstOverlays->Widget().MouseIsDown()) return;
        vlstOverlays->ListIndex(pressed);
        OverlaysScrollIndex = vlstOverlays->ScrollIndex();
        vlstOverlays->Widget().RedrawLocked(true);
        DragFromElementList = true;
        DragSourceIndex = ElementDragSource;
        CurDragItem = element->Clone();
        DragCursorKey = DragIconKey;
        CairoEngine::Instance().ImageList()->AddImageBytes(DragIconKey, CurDragItem->SvgBytesRef(),
                                                           DragIconSize, DragIconSize);
        DesignPointer::ShowImage(vlstOverlays->Widget(), DragIconKey);
    }
    if (!DragFromElementList) return;
    // The layer list follows the pointer as if the mouse were over it.
    double elementX = 0, elementY = 0, layersX = 0, layersY = 0;
    vlstOverlays->Widget().CalculateScreenOffsets(elementX, elementY);
    vlstLayers->Widget().CalculateScreenOffsets(layersX, layersY);
    const double zoom = Config().UserZoom();
    vlstLayers->W_MouseMove(LeftButton, 0, (elementX - layersX) / zoom + X, (elementY - layersY) / zoom + Y);
    UpdateDragCursor();
}

void cvIconDesignView::EndElementPress() {
    const bool dragging = CurDragItem && DragFromElementList;
    // The drag ends here, with or without a drop, also when the drop fails.
    struct End {
        cvIconDesignView& v;
        bool dragging;
        ~End() {
            if (dragging) {
                v.CurDragItem.reset();
                v.DragFromElementList = false;
                v.DragCursorKey.clear();
                v.vlstOverlays->Widget().RedrawLocked(false);
                v.vlstLayers->Widget().Refresh();
            }
            DesignPointer::ShowImage(v.vlstOverlays->Widget(), "");
            v.vlstOverlays->Widget().MousePointer(DesignPointer::Arrow);
            v.overlayMouseDownIndex_ = -1;
        }
    } end{*this, dragging};
    if (!dragging) return;
    // The list follows the pointer while the button is held: the pressed element is the one chosen.
    if (overlayMouseDownIndex_ >= 0 && overlayMouseDownIndex_ < vlstOverlays->ListCount())
        vlstOverlays->ListIndex(overlayMouseDownIndex_);
    vlstOverlays->ScrollIndex(OverlaysScrollIndex);
    if (!DesignPointer::Over(vlstLayers->Widget())) return;
    const int32_t hover = vlstLayers->HoverIndex();
    auto element = CurDragItem;
    const int32_t landed =
        design_.AddLayer(element, element->ID().ToString(), hover >= 0 ? hover : BelowTheLastLayer);
    vlstLayers->ListCount(design_.LayerCount());
    vlstLayers->ListIndex(landed);
    CurDragItem.reset();
    vlstLayers_Click();
    SaveHistoryState();
}

// ---------------------------------------------------------------- the element bar's commands

void cvIconDesignView::ToggleFavorite() {
    const int32_t row = vlstOverlays->ListIndex();
    auto element = GetOverlayItem(row);
    if (!element) return;
    auto rs = app_.Cnn->Query("Select * From Images Where ID = ?", {element->ID()});
    if (rs->RecordCount() != 1) return;
    rs->MoveFirst();
    const bool mark = !elementsAreFavourites_;
    rs->Fields("Overlay").Value(Variant(mark ? FavouriteFlag : NoFavouriteFlag));
    rs->SaveChanges();
    element->IsOverlay(mark);
    if (!mark) {
        RemoveOverlayItem(row);
        ShowElementsAnew();
        return;
    }
    if (auto layer = design_.Layer(element->ID().ToString())) {
        design_.Edit(layer, [](cSVGItem& l) { l.IsOverlay(true); });
        SetLayersToolbarStates();
    }
}

void cvIconDesignView::DeleteDesignElement() {
    const int32_t row = vlstOverlays->ListIndex();
    auto element = GetOverlayItem(row);
    if (!element) return;
    const cLanguage question = LanguageText("DeleteIcon");
    if (ShowMsgBox(question.Text, question.ToolTip, AskYesNo, "MsgDelOverlay") != AnswerYes) return;
    const std::string key = element->ID().ToString();
    if (const auto layer = design_.Layer(key)) {
        // Its effect layers and a shadow's link to it go with it: they would name a layer that is gone.
        // Another copy of the element keeps its own.
        design_.DeleteEffectItems(*layer, true);
        design_.RemoveLayerAt(design_.IndexOf(layer.get()));
        vlstLayers->ListCount(design_.LayerCount());
        LoadSelectedLayer();
    }
    SqliteConnection& cnn = *app_.Cnn;
    if (!cnn.ExecuteSql("Delete From Images Where ID = ?", {element->ID()}))
        Raise(dberr::Failed, cnn.LastError());
    RemoveOverlayItem(row);
    ShowElementsAnew();
    if (app_.OverlayList->Count() > 0) return;
    // The theme may be gone from the library: the tree and the selection view's styles are read anew.
    app_.rsStylesThemes.reset();
    app_.LibraryChanged.Raise(0);
}

void cvIconDesignView::ReplaceLayerImage() {
    auto element = GetOverlayItem(vlstOverlays->ListIndex());
    const int32_t row = vlstLayers->ListIndex();
    const auto current = design_.CurrentLayer();
    if (!element || ElementFault(*element) || row < 0 || row >= design_.LayerCount() || !current) return;
    const std::string oldKey = design_.KeyAt(row);
    if (oldKey == "_BaseIco") {
        design_.BaseIcons().RemoveAll();
        design_.SelectedIcons().RemoveAll();
        design_.NotifySelectedIconsChanged();
    } else if (oldKey == "_Overlay") {
        design_.OverlayIcons().RemoveAll();
    } else if (!IsNumericId(Variant(oldKey))) {
        return; // text, shape and effect layers keep their drawing
    }
    design_.Edit(current, [&](cSVGItem& l) {
        l.SvgBytes(element->SvgBytesRef());
        l.ID(element->ID());
        l.IsOverlay(element->IsOverlay());
        l.FriendlyName(element->FriendlyName());
        l.Style(element->Style());
        l.Theme(element->Theme());
        l.UseAsOverlay(false);
    });
    // The layers linked to this very layer, found while it holds the old key.
    const int32_t effectRow = design_.EffectIndexOf(*current);
    const auto effect = effectRow < 0 ? nullptr : design_.LayerAt(effectRow);
    const auto partner = design_.LinkedLayer(current->ClipIBaseKey(), current->ClipIBaseUid());

    const std::string newKey = element->ID().ToString();
    design_.RemoveLayerAt(row);
    // The clone applies the layer's colour settings to the new drawing.
    design_.AddLayer(current->Clone(true), newKey, row);
    vlstLayers->ListCount(design_.LayerCount());
    vlstLayers->ListIndex(row);
    vlstLayers_Click();
    const auto& replaced = design_.CurrentLayer();
    if (replaced && replaced->EffIsLine()) {
        DesignPointer::WaitCursor wait(app_.fMain ? app_.fMain->Form.get() : nullptr);
        design_.Edit(replaced, {}, {.Redraw = true});
    }
    // The layers that named it follow the new key.
    if (effect && replaced) {
        design_.Edit(effect, [&](cSVGItem& l) {
            l.EffSymbolKey(newKey);
            l.EffSymbolUid(replaced->LayerUid());
        }, {.Redraw = true});
    }
    if (replaced && partner && !replaced->ClipIBaseKey().empty()) {
        design_.Edit(partner, [&](cSVGItem& l) {
            l.ClipIOverlayKey(newKey);
            l.ClipIOverlayUid(replaced->LayerUid());
        }, {.Redraw = true});
    }
    SaveHistoryState();
}

} // namespace pv

// The command tool bars of the canvas and of the layer list, and the layer settings menu.
#include <array>
#include <string>
#include <string_view>

#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "app/cfToolPopUp.h"
#include "app/modColourHost.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "app/modTemplateHost.h"
#include "colour/cwCanvasColor.h"
#include "data/cConfig.h"
#include "data/cwLoadTemplate.h"
#include "design/DesignLayerKeys.h"
#include "design/cvIconDesignView.h"
#include "design/cwCanvas.h"
#include "design/cwPreview.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity1.h"
#include "model/LayerCodes.h"
#include "model/modLayerFunctions.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/ui/MenuItem.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwMenu.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr int32_t FillOver = 2;
constexpr const char* NewTextContent = "Text";
// The numbers are those of the Windows message box: 4 asks with Yes and No, and the answer comes
// back as 6 for Yes or 7 for No.
constexpr int AskYesNo = 4, AnswerYes = 6, AnswerNo = 7;
constexpr int32_t ScopeCurrentLayer = 0;
constexpr int32_t FullOpacity = 100;
// A menu shown under its item, left-aligned.
constexpr int MenuAlignLeft = 0, MenuFlags = 0;
// Dialogs below the item that opens them, this many units apart.
constexpr double CanvasColorGap = 5, LoadTemplateGap = 10;
constexpr double CanvasColorWidth = 220, CanvasColorHeight = 260;

// Empties a member that holds a dialog while it is shown, also when the showing fails.
template <class T> struct Release {
    // A reference to the view's own member, so the guard must be declared after the dialog is
    // stored there. Connections declared after the guard are destroyed before it and so end while
    // the dialog still exists.
    std::shared_ptr<T>& member;
    ~Release() { member.reset(); }
};

// Looks at the first character alone: an empty text, or one that starts with a blank, counts as
// nothing stored and the caller keeps its built-in values.
bool IsStored(const std::string& text) {
    return !text.empty() && text.front() == '{';
}

// True wherever the word stands in the key, so a key with a prefix or a number around the word
// matches as well.
bool HasWord(std::string_view key, std::string_view word) {
    return key.find(word) != std::string_view::npos;
}

// The screen point under the widget's bottom-left corner, gap units lower.
void PointBelow(const WidgetCore& w, double gap, double& x, double& y) {
    // Sets x and y to the widget's screen position. Height and gap are in unzoomed units, so both
    // are scaled: a height of 20 and a gap of 5 at zoom 1.5 put the point 37.5 lower.
    w.CalculateScreenOffsets(x, y);
    y += (w.Height() + gap) * w.ZoomFactor();
}

// ---- the layer settings menu: one entry per row whose condition holds, in this order ----
struct SettingsEntry {
    // Identifies the menu entry. It is kept apart from the caption key because the two can differ:
    // "Line" is captioned by "OutLine" and "Copy" by "CopyColorSettings".
    const char* Key;
    const char* CaptionKey;
    const char* ImageKey;
    // A plain function pointer, which keeps the table constexpr. The lambdas can therefore capture
    // nothing, and whatever a condition needs has to come in as an argument.
    bool (*When)(const cSVGItem& layer, std::string_view key, bool colourCopied);
};
// The conditions are independent, so one layer can collect several entries: an unclipped text
// layer turned by 30 degrees gets at least Text and Rotation. Keep the array size equal to the
// number of rows, because a missing row would be filled with a null When that the menu builder
// would call.
constexpr std::array<SettingsEntry, 14> SettingsEntries = {{
    {"ShadowLong", "ShadowLong", "Shadow_Long",
     [](const cSVGItem& l, std::string_view, bool) { return l.EffType() == EffType::LongShadow; }},
    {"Mirroring", "Mirroring", "Reflection_Floor",
     [](const cSVGItem& l, std::string_view, bool) { return l.EffType() == EffType::Mirroring; }},
    {"Text", "Text", "Text",
     [](const cSVGItem& l, std::string_view, bool) {
         // The effect type is tested too because a glow or wall shadow made from a text symbol
         // carries a copy of that text, yet is not edited as text.
         return l.EffType() == EffType::None && !l.TextContent().empty();
     }},
    {"ClipWithForm", "ClipWithForm", "Cut",
     [](const cSVGItem& l, std::string_view, bool) { return l.ClipExists() && modFunctions::FormClipLasts(l); }},
    {"ClipWithIcon", "ClipWithIcon", "Cut_Form",
     [](const cSVGItem& l, std::string_view, bool) { return !l.ClipIOverlayKey().empty(); }},
    {"Shapes", "Shapes", "Shapes", [](const cSVGItem&, std::string_view k, bool) { return HasWord(k, "Shapes"); }},
    {"Rotation", "Rotation", "Rotate",
     [](const cSVGItem& l, std::string_view, bool) { return l.EffType() == EffType::None && l.Angle() != 0; }},
    {"WallShadow", "WallShadow", "Shadow_Drop",
     [](const cSVGItem& l, std::string_view, bool) { return l.EffType() == EffType::WallShadow; }},
    {"Glow", "Glow", "Glow", [](const cSVGItem& l, std::string_view, bool) { return l.EffType() == EffType::Glow; }},
    {"Blur", "Blur", "Blur",
     [](const cSVGItem& l, std::string_view, bool) {
         // Glows and wall shadows use the same blur property as part of their own effect, and they
         // have their own entries above.
         return l.EffBlur() > 0 && l.EffType() != EffType::Glow && l.EffType() != EffType::WallShadow;
     }},
    {"Line", "OutLine", "Line",
     [](const cSVGItem& l, std::string_view, bool) { return l.EffType() != EffType::Glow && l.EffIsLine(); }},
    {"Copy", "CopyColorSettings", "Color_fill",
     [](const cSVGItem& l, std::string_view, bool) { return l.Filter() != FilterMode::Unchanged; }},
    {"Paste", "PasteColorSettings", "Replace", [](const cSVGItem&, std::string_view, bool copied) { return copied; }},
    {"DuplicateLayer", "DuplicateLayer", "Pictures",
     [](const cSVGItem&, std::string_view k, bool) { return k != "_Overlay" && k != "_BaseIco"; }},
}};

} // namespace

// ---------------------------------------------------------------- handlers

void cvIconDesignView::tbarCanvas2_Click(const std::shared_ptr<cwToolBarItem>& Item) {
    Trap("cvIconDesignView:tbarCanvas2_Click", [&] { RunCanvasCommand(Item); });
}

void cvIconDesignView::tbarCanvas2_ArrowClick(const std::shared_ptr<cwToolBarItem>& Item) {
    // Only "Effects" has a drop arrow; it opens what a click on its body opens.
    if (Item->Widget().Key() == "Effects") OpenEffectsMenu(Item->Widget());
}

void cvIconDesignView::tbarCanvas2_ShowToolTp(const std::shared_ptr<cwToolBarItem>& Item) {
    UpdateCommandToolTip(*Item);
}

void cvIconDesignView::tbarCanvasV_Click(const std::shared_ptr<cwToolBarItem>& Item) {
    Trap("cvIconDesignView:tbarCanvasV_Click", [&] { RunViewOptionCommand(Item); });
}

void cvIconDesignView::tbarLayers_Click(const std::shared_ptr<cwToolBarItem>& Item) {
    Trap("cvIconDesignView:tbarLayers_Click", [&] { RunLayerCommand(Item); });
}

void cvIconDesignView::tbarLayers_ArrowClick(const std::shared_ptr<cwToolBarItem>& Item) {
    Trap("cvIconDesignView:tbarLayers_ArrowClick", [&] {
        if (Item->Widget().Key() == "Config") OpenSettingsMenu(Item->Widget());
    });
}

// ---------------------------------------------------------------- the command bar

void cvIconDesignView::RunCanvasCommand(const std::shared_ptr<cwToolBarItem>& Item) {
    // Picks the command by the item's key; a key not listed here does nothing. The clip and
    // outline commands read the item's checked state back themselves, so the bar must have
    // switched it before this runs.
    WidgetCore& item = Item->Widget();
    const std::string& key = item.Key();
    if (key == "Text") AddTextLayer();
    else if (key == "Shapes") AddShapeLayer();
    else if (key == "Effects") OpenEffectsMenu(item);
    else if (key == "FillOptions") {
        double x = 0, y = 0;
        PointBelow(item, 0, x, y);
        ShowFillOptions(x, y);
    } else if (key == "Undo") SetHistory(1);
    else if (key == "Redo") SetHistory(0);
    else if (key == "ClipWithForm") ToggleClipWithForm();
    else if (key == "ClipWithIcon") StartClipWithIcon();
    else if (key == "Line") ToggleOutline();
    else if (key == "Rotation") ShowToolWindow("Rotation");
}

// Used after rows have shifted. With row 2 selected, a text layer inserted at row 2 leaves the
// index at 2, so setting it again would not load the new layer, and the click handler is called
// directly instead.
void cvIconDesignView::SelectAndLoadRow(int32_t Row) {
    // The list raises Click only for another row; the layer there may be a new one all the same.
    if (vlstLayers->ListIndex() == Row) vlstLayers_Click();
    else vlstLayers->ListIndex(Row);
}

void cvIconDesignView::AddTextLayer() {
    // The same key serves as the layer's ID and as its key in the design, so it is made once,
    // before the layer is added.
    const std::string key = LayerKeys::NewKey(design_, "Text");
    auto layer = std::make_shared<cSVGItem>();
    layer->Init(Variant(key), Bytes(), "Text", nullptr, true, FilterMode::Unchanged, FillOver, "", false, nullptr);
    design_.CurrentLayer(layer);
    layer->TextContent(NewTextContent);
    // Only the font of the text the user confirmed last.
    if (const std::string stored = Config().TextSettings(); IsStored(stored)) {
        // A scratch layer that parses the stored text. Five font properties are copied from it and
        // the rest is dropped, so the new layer keeps its own content, "Text".
        cSVGItem last;
        last.Settings(stored);
        layer->TextFontBold(last.TextFontBold());
        layer->TextFontItalic(last.TextFontItalic());
        layer->TextFontName(last.TextFontName());
        layer->TextFontSize(last.TextFontSize());
        layer->TextFontUnderline(last.TextFontUnderline());
    }
    // Comes after the content and the font have been set, so that the refresh works with their
    // final values.
    layer->SettingsRefresh();
    // At the selected row; with none, at the end.
    const int32_t row = design_.AddLayer(layer, key, SelectedRow());
    // The list must know the new count before a row is selected: a layer appended to three others
    // is row 3, which exists only once the count is 4.
    vlstLayers->ListCount(design_.LayerCount());
    Refresh();
    SelectAndLoadRow(row);
    // Adding a layer leaves the history step pending because an editor opens next, whereas moving
    // or deleting a layer saves its step at once.
    HistoryPending(true);
    ShowToolWindow("Text");
}

void cvIconDesignView::AddShapeLayer() {
    const KeyedCollection& shapes = *app_.ShapeLibrary;
    if (shapes.Count() == 0) return;
    // An index outside the library falls back to the first shape: with 10 shapes, both -1 and 10
    // give 0. The empty library was ruled out above, so item 0 exists.
    const int32_t index = app_.FilledCircleIndex >= 0 && app_.FilledCircleIndex < shapes.Count()
                              ? app_.FilledCircleIndex
                              : 0;
    auto shape = std::dynamic_pointer_cast<cSVGItem>(shapes.ItemAt(index).ToObject());
    if (!shape) return;
    const std::string key = LayerKeys::NewKey(design_, "Shapes");
    // A clone goes into the design, so that editing the new layer leaves the library's shape as it
    // is.
    auto layer = shape->Clone(false);
    design_.CurrentLayer(layer);
    // Right below the selected layer; with none, at the end.
    const int32_t selected = SelectedRow();
    // With row 2 selected the shape is inserted at row 3, unlike a text layer, which takes the
    // selected row itself. The -1 stands for no selection.
    const int32_t row = design_.AddLayer(layer, key, selected < 0 ? -1 : selected + 1);
    vlstLayers->ListCount(design_.LayerCount());
    Refresh();
    SelectAndLoadRow(row);
    HistoryPending(true);
    ShowToolWindow("Shapes");
}

void cvIconDesignView::OpenEffectsMenu(WidgetCore& Anchor) {
    ShowViewMenu(Anchor, MenuEffects);
}

// Shows the effects menu and the settings menu alike, one at a time: while the open flag is set, a
// further call returns without doing anything.
void cvIconDesignView::ShowViewMenu(WidgetCore& Anchor, const std::shared_ptr<MenuItem>& Root) {
    if (MenuPopUpOpen) return;
    MenuPopUpOpen = true;
    MenuPopUp = New_w<cwMenu>("cwMenu");
    // Drops the connections to the previous menu, so the list holds just those of the menu made
    // above. Both handlers are connected before the menu is shown, so that no early event is
    // missed.
    menuConns_.clear();
    menuConns_.emplace_back(MenuPopUp->Click.Connect([this](const std::string& path) { MenuPopUp_Click(path); }));
    menuConns_.emplace_back(
        MenuPopUp->MenuDestroyed.Connect([this](bool byKey) { MenuPopUp_MenuDestroyed(byKey); }));
    MenuPopUp->ShowPopup(&Anchor, Root, MenuAlignLeft, MenuFlags);
}

void cvIconDesignView::ShowFillOptions(double X, double Y) {
    const auto& layer = design_.CurrentLayer();
    if (!layer) return;
    // The editor and its connection are kept in members, not in locals as for the modal dialogs,
    // because both have to outlive this call.
    FillOptions = std::make_shared<cwFillOptions>(NewEditorContext(layer));
    fillOptionsChanged_ = FillOptions->ValueChanged.Connect([this] { FillOptions_ValueChanged(); });
    FillOptions->Init();
    PopUp->ShowWidget(FillOptions, X, Y, cwFillOptions::PopupWidth, cwFillOptions::PopupHeight);
}

void cvIconDesignView::UpdateCommandToolTip(cwToolBarItem& Item) {
    const int32_t row = SelectedRow();
    if (row < 0) return;
    const auto layer = design_.LayerAt(row);
    WidgetCore& item = Item.Widget();
    // The tool tip the item was made with, kept in its Tag (also an empty one), so that names never pile up.
    if (item.Tag().IsEmpty()) item.Tag(Variant(item.ToolTip()));
    // The original tip is saved for whichever item comes by, but the text changes for the fill
    // options alone. It is rebuilt from the saved tip each time: "Fill" becomes "Fill: A" and
    // later "Fill: B", not "Fill: A: B".
    if (item.Key() != "FillOptions") return;
    const std::string option = std::to_string(layer->FillOptions());
    const KeyedCollection& names = *app_.FillOptionNames;
    // An option without a registered name gives an empty name instead of failing on the lookup.
    const std::string name = names.Exists(option) ? names.Item(option).ToString() : "";
    item.ToolTip(item.Tag().ToString() + ": " + name);
}

// ---------------------------------------------------------------- the view options

void cvIconDesignView::RunViewOptionCommand(const std::shared_ptr<cwToolBarItem>& Item) {
    const std::string& key = Item->Widget().Key();
    if (key == "Preview") {
        // The item's checked state is already the new one here. Hiding the preview also stops its
        // delayed redraws, since Canvas_Refresh returns early while the preview is invisible.
        Canvas->DrawPreview = Item->Checked();
        Preview->Widget().Visible(Item->Checked());
        // The setting is read back from the widget, so what is saved is the state the preview
        // really took.
        Config().ShowMiniPreview(Preview->Widget().Visible());
        Config().Save();
    } else if (key == "Ruler") {
        Canvas->ShowRuler(Item->Checked());
        Config().ShowRuler(Canvas->ShowRuler());
        Config().Save();
    } else if (key == "CanvasBG") {
        ShowCanvasColorDialog(Item->Widget());
    }
}

void cvIconDesignView::ShowCanvasColorDialog(WidgetCore& Anchor) {
    CanvasColor = std::make_shared<cwCanvasColor>(ShellColourHost());
    Release<cwCanvasColor> release{CanvasColor};
    // The dialog starts from the colour the canvas shows now. This is set before the handler is
    // connected, so it cannot come back as a colour picked by the user.
    CanvasColor->Color(Canvas->Color());
    ScopedConnection picked = CanvasColor->ColorChanged.Connect([this](int32_t c) { CanvasColor_ColorChanged(c); });
    double x = 0, y = 0;
    PointBelow(Anchor, CanvasColorGap, x, y);
    // The guard and the connection above end with this function, so the call has to last for as
    // long as the dialog is open.
    ToolDialog().ShowWidget(CanvasColor, LanguageText("CanvasColor").Text, x, y, CanvasColorWidth, CanvasColorHeight);
}

// ---------------------------------------------------------------- the layer bar

void cvIconDesignView::RunLayerCommand(const std::shared_ptr<cwToolBarItem>& Item) {
    // Rows are numbered from the top of the list, so moving down adds 1 and moving up subtracts 1.
    // A click on "Config" opens the same menu as its drop arrow.
    WidgetCore& item = Item->Widget();
    const std::string& key = item.Key();
    if (key == "DeleteAll") DeleteAllLayers();
    else if (key == "Minus") AskAndDeleteSelectedLayer();
    else if (key == "ArrowDown") MoveSelectedLayer(+1);
    else if (key == "ArrowUp") MoveSelectedLayer(-1);
    else if (key == "Config") OpenSettingsMenu(item);
    else if (key == "Overlay") ToggleOverlayUse();
    else if (key == "Save") ShowSaveTemplate();
    else if (key == "Open") ShowLoadTemplate(item);
}

void cvIconDesignView::DeleteAllLayers() {
    if (SelectedRow() < 0) return;
    const cLanguage question = LanguageText("RemoveIcons");
    // Just the answer No stops here; whatever else the message box returns goes on to the
    // deletion.
    if (ShowMsgBox(question.Text, question.ToolTip, AskYesNo, "MsgDelAllLayer") == AnswerNo) return;
    // The selection goes first, so that the list never points at a row whose layer has already
    // been removed.
    vlstLayers->ListIndex(-1);
    design_.ClearLayers();
    design_.OverlayIcons().RemoveAll();
    design_.BaseIcons().RemoveAll();
    design_.SelectedIcons().RemoveAll();
    design_.NotifySelectedIconsChanged(); // the selection view's list follows
    TemplateName.clear();
    TemplateDescription.clear();
    vlstLayers->ListCount(0);
    // With no layer left there must be no current one either: commands such as the fill options
    // and the overlay switch test it for null before they act.
    design_.CurrentLayer(nullptr);
    design_.GlobalOpacity(FullOpacity);
    design_.UseGlobalOpacity(false);
    Opacity1->OptionLayer(ScopeCurrentLayer);
    SetHistory(2);
    Refresh();
}

void cvIconDesignView::DeleteSelectedLayer() {
    const int32_t row = SelectedRow();
    if (row < 0) return;
    const auto layer = design_.LayerAt(row);
    // The clip partners keep no link to a layer that is gone.
    if (auto clipped = design_.LinkedLayer(layer->ClipIBaseKey(), layer->ClipIBaseUid()))
        design_.EndIconClip(*clipped);
    // Links are ended while the layer is still in the design, before its effect layers and the
    // layer itself are removed.
    design_.EndIconClip(*layer);
    if (layer->UseAsOverlay()) design_.OverlayIcons().RemoveAll();
    // Its own effect layers, found while it is in the design: a copy sharing its key keeps its own.
    design_.DeleteEffectItems(*layer, true);
    // The row is looked up again because deleting effect layers can shift it: a layer at row 3
    // whose effect lay at row 1 is now at row 2.
    design_.RemoveLayerAt(design_.IndexOf(layer.get()));
    vlstLayers->ListCount(design_.LayerCount());
    // With layers left, the click handler loads whatever the list now has selected. After the last
    // one, the template texts and the global opacity return to their empty-design values, as when
    // everything is deleted.
    if (design_.LayerCount() > 0) {
        vlstLayers_Click();
    } else {
        design_.CurrentLayer(nullptr);
        TemplateName.clear();
        TemplateDescription.clear();
        design_.GlobalOpacity(FullOpacity);
        design_.UseGlobalOpacity(false);
        Opacity1->OptionLayer(ScopeCurrentLayer);
        Refresh();
    }
    // Saved last, so that the undo step holds the design with links, effects and layer all gone.
    SaveHistoryState();
}

void cvIconDesignView::MoveSelectedLayer(int32_t By) {
    const int32_t row = SelectedRow();
    if (row < 0) return;
    // Of three layers, row 2 moved by +1 gives 3, which equals the count, so the check below
    // returns before anything changes.
    const int32_t target = row + By;
    // The bar's states keep the target inside the design; a stray click moves nothing.
    if (target < 0 || target >= design_.LayerCount()) return;
    design_.MoveLayer(row, target);
    // Selected after the move, so the selection follows the layer to its new row instead of
    // staying with the one that took its place.
    SelectAndLoadRow(target);
    Refresh();
    SaveHistoryState();
}

void cvIconDesignView::OpenSettingsMenu(WidgetCore& Anchor) {
    // The menu is null until BuildLayerSettingsMenu has first made one, and until then a click
    // opens nothing.
    if (MenuSettings) ShowViewMenu(Anchor, MenuSettings);
}

void cvIconDesignView::ToggleOverlayUse() {
    const auto& layer = design_.CurrentLayer();
    if (SelectedRow() < 0 || !layer) return;
    design_.Edit(layer, [](cSVGItem& l) { l.UseAsOverlay(!l.UseAsOverlay()); });
    RekeyOverlayLayer();
}

void cvIconDesignView::ShowLoadTemplate(WidgetCore& Anchor) {
    // The question is asked only for a changed design that has layers. Yes opens the save dialog
    // before the loading starts; other answers go straight on to the load dialog.
    if (design_.LayerCount() > 0 && design_.DesignChanged() &&
        ShowMsgBox("", LanguageText("SaveDesign").Text, AskYesNo, "MsgSaveDesign") == AnswerYes)
        ShowSaveTemplate();
    double x = 0, y = 0;
    PointBelow(Anchor, LoadTemplateGap, x, y);
    LoadTemplate = std::make_shared<cwLoadTemplate>(app_, ShellTemplateHost());
    Release<cwLoadTemplate> release{LoadTemplate};
    ScopedConnection loaded = LoadTemplate->TemplateChanged.Connect([this] { LoadTemplate_TemplateChanged(); });
    ScopedConnection closed = LoadTemplate->Closed.Connect([this] { LoadTemplate_Closed(); });
    // Runs with both handlers already connected, so a signal raised during the set-up reaches the
    // view too.
    LoadTemplate->Init();
    ToolDialog().ShowWidget(LoadTemplate, LanguageText("LoadTemplate").Text, x, y, cwLoadTemplate::Layout::Width,
                            cwLoadTemplate::Layout::Height);
}

// ---------------------------------------------------------------- the layer settings menu

bool cvIconDesignView::BuildLayerSettingsMenu() {
    const int32_t row = SelectedRow();
    const auto& layer = design_.CurrentLayer();
    // Without a visible selected layer the menu is not rebuilt and the member stays as it was; the
    // false result tells the caller that there is nothing to offer.
    if (row < 0 || !layer || !layer->Visible()) return false;
    const std::string& key = design_.KeyAt(row);
    // A new root for each build, so that no entry of the previously selected layer is carried
    // over.
    MenuSettings = MenuItem::Create("MenuSettings", "MenuSettings");
    const bool colourCopied = CopiedColorLayer != nullptr;
    for (const SettingsEntry& entry : SettingsEntries) {
        if (!entry.When(*layer, key, colourCopied)) continue;
        // A copy of an effect layer would lose its symbol: only plain layers are duplicated.
        const bool enabled = std::string_view(entry.Key) != "DuplicateLayer" || layer->EffType() == EffType::None;
        // An effect layer still shows the duplicate entry, but greyed out; entries whose condition
        // fails are left out altogether.
        MenuSettings->AddSubItem(entry.Key, LanguageText(entry.CaptionKey).Text, entry.ImageKey, enabled);
    }
    // False when no condition held, as can happen for a plain "_Overlay" layer, which has no
    // duplicate entry to fall back on.
    return MenuSettings->SubItemCount() > 0;
}

} // namespace pv

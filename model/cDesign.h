#pragma once
// The design that the editing views share: its layers (DesignLayers, index 0 on top), the current
// layer, the whole-design opacity pair, the changed flag, the base-icon and overlay selections with
// their indexes, and the undo history. One instance lives in the application context; views get it
// in their constructor and never reach for a global.
//
// Reading: Layer(key), LayerAt(i), KeyAt(i), LayerCount(), DesignLayers() for a walk in order.
// Changing: the members below keep the listeners informed; a view never edits DesignLayers() itself.
// Listening: connect to the events and keep the connection as a member, so that it ends with the view:
//
//   class cvIconExportView : public AppView {
//       cvIconExportView(cDesign& design, AppContext& app) : design_(design), app_(app) {
//           conns_.emplace_back(design_.LayersChanged.Connect([this](int32_t n) { LayersCountChanged(n); }));
//       }
//       std::vector<ScopedConnection> conns_;   // disconnects when the view goes
//   };
//
// Events say what changed; the views redraw what they name (a layer row and the canvas for
// LayerChanged, the opacity panel for LayerOpacityChanged and DesignOpacityChanged, the undo and redo
// items for HistoryChanged, the canvas for CanvasColorChanged, the list's count and the canvas for
// LayersChanged).
//
// The design is the only writer of its layers. A view, editor or panel changes a layer through Edit:
//
//   design_.Edit(layer, [&](cSVGItem& l) { l.Opacity(v); }, {.Record = true});
//
// and what follows is done there, once: the effect layers made from it and the shadows that fall on it
// rebuilt, a layer clipped with its outline traced again when it shows another picture, with
// MirroringColour its mirroring given its colours, LayerChanged raised for each layer that changed (its
// new values in place), and with Record one undo state. A layer of the design also tells the design of
// a change made straight through its members (it knows its owner), once the value is in, which is then
// followed up at once in the same way: nothing a caller forgets leaves a view, an effect layer or the
// export behind. Reading a layer never tells.
// The events of a follow-up are raised while it is still open: a change a listener makes is followed
// up in the same round, after the listener returns (its layer's event raised again), never inside it.
// Layers name their partner layers by key (EffSymbolKey, EffBGKey, ClipIBaseKey, ClipIOverlayKey)
// and, as several layers may share a key, by the partner's identity beside it (cSVGItem::LayerUid);
// LinkedLayer resolves such a link. The model's layer code finds them in the design of the installed
// model host (ModelHost::Design).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"

namespace pv {

class DispatchObject;
class cSVGItem;
class cUndoRedo;
class KeyedCollection;

// What an edit asks for beside what always follows: Redraw makes the layer's drawing anew from its
// settings first; Linked false leaves the effect layers made from it as they are (a change of
// visibility does not reach them); Record stores one undo state after (nothing while the history is
// suspended); MirroringColour gives the mirroring made from the layer the layer's filter, replaced
// colours, gradient and colour (a completed colour change that the mirroring shows too).
struct LayerEdit {
    bool Redraw = false;
    bool Linked = true;
    bool Record = false;
    bool MirroringColour = false;
};

class cDesign {
public:
    // Empties target and fills it with the library's overlay images of the style (Overlay flag set),
    // in name order, keyed by image ID. Undo, redo and re-keying the overlay layer read the overlay
    // selection anew through it; the data store provides it (modDB::AddOverlaySVGs).
    using OverlayLibrary = std::function<void(KeyedCollection& target, const std::string& style)>;

    // The history starts with one state: this empty design.
    explicit cDesign(OverlayLibrary overlayLibrary);
    ~cDesign();
    cDesign(const cDesign&) = delete;
    cDesign& operator=(const cDesign&) = delete;

    // ---- the layers ----
    // Read only: change the layers through the members below.
    const KeyedCollection& DesignLayers() const { return *layers_; }
    int32_t LayerCount() const;
    bool HasLayer(std::string_view key) const;
    // nullptr when no layer has that key (keys compare without regard to case).
    std::shared_ptr<cSVGItem> Layer(std::string_view key) const;
    // Raise 9 out of range.
    std::shared_ptr<cSVGItem> LayerAt(int32_t index) const;
    const std::string& KeyAt(int32_t index) const;
    // -1 when missing.
    int32_t IndexOf(std::string_view key) const;
    // The key of that very layer object; "" when it is not in the design.
    std::string KeyOf(const cSVGItem* layer) const;
    // The index of that very layer object; -1 when it is not in the design.
    int32_t IndexOf(const cSVGItem* layer) const;
    std::vector<std::string> LayerKeys() const;

    // Each raises LayersChanged with the new count. AddLayer puts the layer at position before (it
    // ends at that index), appends for a position below 0 or at or past the count, and returns the
    // position; a missing layer raises 91. RemoveLayer raises 5 for a missing key. A layer whose
    // identity another layer of the design holds (a copy of it) gets a new identity.
    // A key may repeat (a design element added twice, a layer pasted twice keep their image-ID key):
    // a lookup by key finds the top-most layer of that key, so whoever means one particular layer
    // addresses it by position or by object.
    int32_t AddLayer(std::shared_ptr<cSVGItem> layer, std::string_view key, int32_t before = -1);
    void RemoveLayer(std::string_view key);
    void RemoveLayerAt(int32_t index);
    void ClearLayers();
    // The layer at from ends at index to (both inside the design); LayersChanged once.
    void MoveLayer(int32_t from, int32_t to);
    // The layer takes the place of the one under key; raises LayerChanged (5 for a missing key).
    void ReplaceLayer(std::string_view key, std::shared_ptr<cSVGItem> layer);

    // ---- changing a layer ----
    // Runs change on the layer (91 for none) and then does what follows, once (see above); a layer
    // outside the design (a new one, a copy) is only changed. Changes change makes to other layers of
    // the design are followed up with it. Edits may nest: what follows is done when the outermost ends.
    void Edit(cSVGItem& layer, const std::function<void(cSVGItem&)>& change, LayerEdit edit = {});
    void Edit(const std::shared_ptr<cSVGItem>& layer, const std::function<void(cSVGItem&)>& change,
              LayerEdit edit = {});
    // Whether what follows a change of the layer makes its drawing anew from its symbol, in the colours the
    // layer holds then (an effect layer of the design whose symbol is in it): a drawing made before the
    // follow-up would only be made again.
    bool RemakesFromSymbol(const cSVGItem& layer) const;
    // Several changes of the design's layers as one: each changed layer is followed up once, when the
    // outermost batch (or edit) ends. With record, one undo state after.
    void Batch(const std::function<void()>& changes, bool record = false);
    // A stored design put in place (a template load, an undo state): the changes made meanwhile are
    // not followed up (the loader builds what follows itself), and what the layers show at the end is
    // what later changes are told against.
    void Restore(const std::function<void()>& load);
    // What follows a new picture of the base-icon or overlay layer, one rule for the hand-over, the
    // stepping through the selection and the export: the icon's picture and names put into the layer,
    // its outline or recolouring made anew, and what follows its change (above).
    void ShowIcon(cSVGItem& layer, const cSVGItem& icon);

    // A layer as it was when an editor or dialog opened (a clone of all it holds), which its Cancel
    // gives back whole: colour item, filter, bag, drawing and links alike.
    struct LayerMemo {
        std::shared_ptr<cSVGItem> Layer;
        std::shared_ptr<const cSVGItem> Held;
        explicit operator bool() const { return Layer && Held; }
    };
    // An empty memo for no layer.
    LayerMemo TakeMemo(const std::shared_ptr<cSVGItem>& layer) const;
    // The layer put back as the memo holds it, in one edit (its mirroring takes its colours again), and
    // no undo state; nothing at all when it holds just that already.
    void PutBack(const LayerMemo& memo);

    Event<int32_t> LayersChanged; // the new number of layers
    // The layer whose settings or drawing changed (by object: several layers may share a key).
    Event<const std::shared_ptr<cSVGItem>&> LayerChanged;
    // A layer's own Opacity changed.
    Event<const std::shared_ptr<cSVGItem>&> LayerOpacityChanged;

    // ---- links between layers ----
    // The layer a link names: of the layers under key, the one whose identity is uid, else the top-most
    // of key; nullptr for an empty key or when no layer has it.
    std::shared_ptr<cSVGItem> LinkedLayer(std::string_view key, uint64_t uid) const;
    std::shared_ptr<cSVGItem> SymbolOf(const cSVGItem& effect) const;
    std::shared_ptr<cSVGItem> BackgroundOf(const cSVGItem& effect) const;
    // The first mirroring made from the layer; nullptr when it has none.
    std::shared_ptr<cSVGItem> MirroringOf(const cSVGItem& symbol) const;
    // Index of the first layer, from 0 on, whose symbol / background link names that very layer; -1
    // when none.
    int32_t EffectIndexOf(const cSVGItem& layer) const;
    int32_t EffectIndexByBG(const cSVGItem& layer) const;
    // Key of the first layer, from index 0 on, whose EffSymbolKey / EffBGKey is key (compared exactly)
    // and whose link names the top-most layer of key (any such layer when none has the key); "" when
    // none.
    std::string EffectKeyBySymbolKey(std::string_view key) const;
    std::string EffectKeyByBGKey(std::string_view key) const;
    // Points the effect layer of the top-most layer of key (if any) at newKey.
    void EffectReplaceSymbolKey(std::string_view key, std::string_view newKey);
    // The clip by another layer's outline ends on both sides: the clipped layer forgets its source and
    // the outline it traced, and the source no longer names it. Nothing for a layer clipped by none.
    void EndIconClip(cSVGItem& clipped);
    // Removes every effect layer of the layer (which is still in the design); with clearBackground also
    // unlinks and rebuilds the shadows that use it as their background. The layer itself stays.
    void DeleteEffectItems(const cSVGItem& layer, bool clearBackground);
    // The effect layers EffectKeyBySymbolKey finds for key, one by one; with clearBackground also the
    // first shadow EffectKeyByBGKey finds is unlinked and rebuilt.
    void DeleteEffectItems(std::string_view key, bool clearBackground);

    // ---- the current layer: the layer every editor changes; nullptr when no row is selected ----
    const std::shared_ptr<cSVGItem>& CurrentLayer() const { return current_; }
    // Raises CurrentLayerChanged when it is another layer.
    void CurrentLayer(std::shared_ptr<cSVGItem> layer);
    Event<const std::shared_ptr<cSVGItem>&> CurrentLayerChanged;

    // ---- whole-design values ----
    // The whole-design opacity pair; a change raises DesignOpacityChanged.
    int32_t GlobalOpacity() const { return globalOpacity_; }
    void GlobalOpacity(int32_t value);
    bool UseGlobalOpacity() const { return useGlobalOpacity_; }
    void UseGlobalOpacity(bool value);
    Event<> DesignOpacityChanged;
    // Unsaved changes: set by the history, cleared when a template is saved.
    bool DesignChanged() const { return designChanged_; }
    void DesignChanged(bool value) { designChanged_ = value; }
    // Side in pixels at which clip-with-icon outlines are traced; 0 until the design view is shown
    // (the tracer then takes 1024).
    int32_t OutlineResolution() const { return outlineResolution_; }
    void OutlineResolution(int32_t value) { outlineResolution_ = value; }
    // The design canvas's background as it shows now (-1: the chess board). Both canvas colour dialogs
    // start from it; setting it raises CanvasColorChanged, which the canvas follows.
    int32_t CanvasColor() const { return canvasColor_; }
    void CanvasColor(int32_t value);
    Event<int32_t> CanvasColorChanged;

    // ---- the selections ----
    // The icons chosen in the selection view (keyed by name followed by ID), the base icons the
    // "_BaseIco" layer steps through (keyed by ID) and the overlay icons of the "_Overlay" layer.
    KeyedCollection& SelectedIcons() { return *selectedIcons_; }
    KeyedCollection& BaseIcons() { return *baseIcons_; }
    KeyedCollection& OverlayIcons() { return *overlayIcons_; }
    const KeyedCollection& SelectedIcons() const { return *selectedIcons_; }
    const KeyedCollection& BaseIcons() const { return *baseIcons_; }
    const KeyedCollection& OverlayIcons() const { return *overlayIcons_; }
    // The one shared index of each selection.
    int32_t BaseIconIndex() const { return baseIconIndex_; }
    void BaseIconIndex(int32_t value) { baseIconIndex_ = value; }
    int32_t OverlayIndex() const { return overlayIndex_; }
    void OverlayIndex(int32_t value) { overlayIndex_ = value; }
    // The selection index of a base-icon or overlay layer (by its UseAsOverlay): clamped to the
    // selection (-1 when it is empty) and stored as the shared index.
    int32_t SelectionIndex(const cSVGItem& layer) const;
    void SelectionIndex(const cSVGItem& layer, int32_t value);
    // Whether the layer's selection has an entry before / after the one its index names (the layer
    // list's previous and next buttons).
    bool NavLeftEnabled(const cSVGItem& layer) const;
    bool NavRightEnabled(const cSVGItem& layer) const;
    // Whoever refills SelectedIcons calls this; raises SelectedIconsChanged with the count.
    void NotifySelectedIconsChanged();
    Event<int32_t> SelectedIconsChanged;
    // Hands the selection to the design: BaseIcons rebuilt from SelectedIcons (keeping the present
    // base layer's bag, colour and filter), the first of them as the "_BaseIco" layer (on top, or with
    // LoadTemplate or an existing layer in its place / at the end); no selection removes the layer.
    // Stores no undo step and does not mark the design as changed. Outside a template load (whose
    // history is cleared after it) the base icon is handed to the history as well: the redo states,
    // which lack it, are dropped, and the states undo goes back to show it. A selection that gives the
    // base icons the design has, with the first one shown, changes nothing.
    void UpdateSelection(bool LoadTemplate);

    // ---- the undo history: whole-design snapshots (cHistory) ----
    cUndoRedo& History() { return *history_; }
    const cUndoRedo& History() const { return *history_; }
    // While True, SaveState stores nothing (set while a state is restored or a selection loaded).
    bool SuspendHistory() const { return suspendHistory_; }
    void SuspendHistory(bool value) { suspendHistory_ = value; }
    // A created layer's first snapshot is still due; SaveState clears it.
    bool HistoryPending() const { return historyPending_; }
    void HistoryPending(bool value) { historyPending_ = value; }
    // Stores a snapshot of the opacity pair and clones of all layers (of a layer that did not change
    // since the current state, that state's clone); sets DesignChanged to (layers exist and undo is
    // possible); raises HistoryChanged. Nothing when the design equals the current state. typedBy names
    // the box whose typed text asks for the state; continued, the state of that box's text typed before,
    // still the current one, is replaced: a number typed is one step (none when it ends as it began).
    void SaveState(const void* typedBy = nullptr, bool continued = false);
    // 0 redo, 1 undo (after Restoring): the layers are rebuilt from that state (effect layers
    // regenerated, those whose symbol is gone dropped), the top layer becomes current; 2 clears the
    // history and stores the design as its first state. Any other action, or no such state, changes nothing. Raises
    // StateRestored after a restore (snapshots still suspended), and HistoryChanged after a restore or
    // a clear.
    void SetHistory(int32_t Action);
    // The layer at index moves between the key "_Overlay" (UseAsOverlay set: the overlay selection of
    // its style is read anew) and its image ID, at the same position; the layers that name it (its
    // effect layer, a shadow on it, its clip partners) follow; then a snapshot. There is one overlay
    // layer: one that held "_Overlay" before goes back under its image ID. Nothing for a layer
    // without style or not an overlay image.
    void RekeyOverlayLayer(int32_t index);
    Event<> HistoryChanged; // undo and redo availability may have changed
    Event<> StateRestored;  // undo or redo put a stored state in place of the layers
    // Undo or redo is about to move: a change still going on (a number typed and not yet ended) ends
    // now, so that the state it makes is stored before the history moves.
    Event<> Restoring;

    // The follow-ups done so far (one per outermost edit or batch, or per change told outside them), for
    // whoever measures what a gesture costs.
    uint64_t FollowUpCount() const { return followUps_; }

private:
    friend class cSVGItem;
    // A layer of the design changed through its members: noted while an edit or batch is open, else
    // followed up at once.
    void LayerTouched(cSVGItem& layer);
    // The layer enters or leaves the design: it tells the design of its changes from then on / no more.
    void Adopt(const std::shared_ptr<cSVGItem>& layer);
    void Release(const std::shared_ptr<cSVGItem>& layer);
    void ReleaseAll();
    // Opens a batch; CloseBatch ends it (the outermost follows up what changed).
    void OpenBatch() { ++batch_; }
    void CloseBatch(const cSVGItem* edited, LayerEdit edit);
    void FollowUp();
    // One pass of a follow-up: the layers touched since the last pass rebuilt and their events raised.
    void FollowUpPass();
    // The layer waits in touched_ for the next pass.
    bool Pending(const cSVGItem& layer) const;
    // The mirrorings made from the symbol take its filter, replaced colours, gradient and colour.
    void MirroringTakesColour(const cSVGItem& symbol);
    bool IsMirroringOf(const cSVGItem& layer, const cSVGItem& symbol) const;
    // The effect layers made from the layer and the shadows on it built anew; the layer clipped with its
    // outline traced again when the layer shows another picture.
    void RebuildLinked(const cSVGItem& layer);
    // The layer's drawing made anew from its settings and the layers it is made from, unless it was made
    // in this follow-up from just what they hold now (an effect layer whose symbol and itself changed is
    // made once, not once for each).
    void Rebuild(cSVGItem& layer);
    // Whether the selection would hand over just the base icons the design has, the first one shown.
    bool SelectionIsShown() const;
    std::shared_ptr<cSVGItem> LayerOf(const KeyedCollection& c, int32_t index) const;
    // UpdateSelection's work, in one batch.
    void HandOverSelection(bool LoadTemplate);
    // UpdateSelection's step outside a template load.
    void HandSelectionToHistory();
    // The clone among stored (a state's layers) that a clone of layer would equal; nullptr when there is
    // none.
    std::shared_ptr<cSVGItem> StoredCloneOf(const KeyedCollection& stored, const cSVGItem& layer) const;
    void RaiseLayersChanged();
    // RekeyOverlayLayer's work, in one batch.
    void RekeyOverlay(int32_t index);
    // Puts the layer at index under newKey at the same position; the layers linked to it by its old
    // key are pointed at the new one.
    void RekeyAt(int32_t index, const std::string& newKey);

    OverlayLibrary overlayLibrary_;
    std::shared_ptr<KeyedCollection> layers_, selectedIcons_, baseIcons_, overlayIcons_;
    std::shared_ptr<cSVGItem> current_;
    std::unique_ptr<cUndoRedo> history_;
    int32_t globalOpacity_ = 100;
    bool useGlobalOpacity_ = false;
    bool designChanged_ = false;
    int32_t baseIconIndex_ = 0, overlayIndex_ = 0;
    int32_t outlineResolution_ = 0;
    int32_t canvasColor_ = -1;
    bool suspendHistory_ = false;
    bool historyPending_ = false;
    // The box whose typed digit stored the state typedState_.
    const void* typedBy_ = nullptr;
    std::weak_ptr<const DispatchObject> typedState_;
    // Open batches and edits; the layers changed meanwhile, in the order of their first change.
    int32_t batch_ = 0;
    // While set (a state being restored), changes of layers are not followed up.
    int32_t quiet_ = 0;
    std::vector<std::shared_ptr<cSVGItem>> touched_;
    // The part of touched_ that the running follow-up has been through.
    size_t followed_ = 0;
    // Edited layers whose effect layers stay as they are, those whose mirroring takes their colours, and an
    // undo state due at the end.
    std::vector<const cSVGItem*> unlinked_, colourFor_;
    bool recordDue_ = false;
    // The layers made anew in the running follow-up: the revisions of the layer after it and of its symbol,
    // background and clip source.
    struct Made {
        const cSVGItem* layer;
        uint64_t own, symbol, background, clipSource;
        bool operator==(const Made&) const = default;
    };
    std::vector<Made> made_;
    Made InputsOf(const cSVGItem& layer) const;
    uint64_t followUps_ = 0;
};

} // namespace pv

#include "model/cDesign.h"

#include <algorithm>
#include <optional>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cHistory.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

namespace {
constexpr const char* kBaseIconKey = "_BaseIco";
constexpr const char* kOverlayKey = "_Overlay";
} // namespace

cDesign::cDesign(OverlayLibrary overlayLibrary)
    : overlayLibrary_(std::move(overlayLibrary)), layers_(KeyedCollection::New(false)),
      selectedIcons_(KeyedCollection::New()), baseIcons_(KeyedCollection::New()),
      overlayIcons_(KeyedCollection::New()), history_(std::make_unique<cUndoRedo>()) {
    if (!overlayLibrary_) Raise(vberr::ObjectNotSet, "The design needs the overlay library");
    SaveState();
}

cDesign::~cDesign() { ReleaseAll(); }

// ---------------------------------------------------------------- layers

std::shared_ptr<cSVGItem> cDesign::LayerOf(const KeyedCollection& c, int32_t index) const {
    auto layer = std::dynamic_pointer_cast<cSVGItem>(c.ItemAt(index).ToObject());
    if (!layer) Raise(vberr::TypeMismatch, "The collection holds no layer");
    return layer;
}

void cDesign::RaiseLayersChanged() { LayersChanged.Raise(LayerCount()); }

int32_t cDesign::LayerCount() const { return layers_->Count(); }

bool cDesign::HasLayer(std::string_view key) const { return !key.empty() && layers_->Exists(key); }

std::shared_ptr<cSVGItem> cDesign::Layer(std::string_view key) const {
    const int32_t i = IndexOf(key);
    return i < 0 ? nullptr : LayerOf(*layers_, i);
}

std::shared_ptr<cSVGItem> cDesign::LayerAt(int32_t index) const { return LayerOf(*layers_, index); }

const std::string& cDesign::KeyAt(int32_t index) const { return layers_->KeyAt(index); }

int32_t cDesign::IndexOf(std::string_view key) const { return key.empty() ? -1 : layers_->IndexByKey(key); }

std::string cDesign::KeyOf(const cSVGItem* layer) const {
    if (!layer) return {};
    for (int32_t i = 0; i < LayerCount(); ++i)
        if (layers_->ItemAt(i).ToObject().get() == layer) return KeyAt(i);
    return {};
}

int32_t cDesign::IndexOf(const cSVGItem* layer) const {
    if (!layer) return -1;
    for (int32_t i = 0; i < LayerCount(); ++i)
        if (layers_->ItemAt(i).ToObject().get() == layer) return i;
    return -1;
}

std::vector<std::string> cDesign::LayerKeys() const { return layers_->Keys(); }

int32_t cDesign::AddLayer(std::shared_ptr<cSVGItem> layer, std::string_view key, int32_t before) {
    if (!layer) Raise(vberr::ObjectNotSet, "No layer to add");
    // A copy (duplicated, pasted, added again) is another layer: links to the original stay its own.
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto other = LayerAt(i);
        if (other != layer && other->LayerUid() == layer->LayerUid()) {
            layer->NewLayerUid();
            break;
        }
    }
    Adopt(layer);
    const int32_t at = layers_->Add(Variant(std::move(layer)), key, before);
    RaiseLayersChanged();
    return at;
}

void cDesign::RemoveLayer(std::string_view key) {
    const int32_t i = IndexOf(key);
    auto layer = i < 0 ? nullptr : LayerAt(i);
    layers_->Remove(key);
    Release(layer);
    RaiseLayersChanged();
}

void cDesign::RemoveLayerAt(int32_t index) {
    auto layer = LayerAt(index);
    layers_->RemoveAt(index);
    Release(layer);
    RaiseLayersChanged();
}

void cDesign::ClearLayers() {
    ReleaseAll();
    layers_->RemoveAll();
    RaiseLayersChanged();
}

void cDesign::MoveLayer(int32_t from, int32_t to) {
    if (from < 0 || from >= LayerCount() || to < 0 || to >= LayerCount())
        Raise(vberr::Subscript, "No layer to move there");
    if (from == to) return;
    const std::string key = KeyAt(from);
    Variant layer = layers_->ItemAt(from);
    layers_->RemoveAt(from);
    layers_->Add(std::move(layer), key, to);
    RaiseLayersChanged();
}

void cDesign::ReplaceLayer(std::string_view key, std::shared_ptr<cSVGItem> layer) {
    if (!layer) Raise(vberr::ObjectNotSet, "No layer to put in place");
    const int32_t i = IndexOf(key);
    if (i < 0) Raise(vberr::InvalidCall, "No layer under the key " + std::string(key));
    auto previous = LayerAt(i);
    Adopt(layer);
    layers_->ItemAt(i) = Variant(layer);
    Release(previous);
    LayerChanged.Raise(layer);
}

// ---------------------------------------------------------------- changing a layer

void cDesign::Adopt(const std::shared_ptr<cSVGItem>& layer) {
    layer->owner_ = this;
    layer->followedOpacity_ = layer->Opacity();
}

void cDesign::Release(const std::shared_ptr<cSVGItem>& layer) {
    if (layer && layer->owner_ == this && IndexOf(layer.get()) < 0) layer->owner_ = nullptr;
}

void cDesign::ReleaseAll() {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto layer = std::dynamic_pointer_cast<cSVGItem>(layers_->ItemAt(i).ToObject());
        if (layer && layer->owner_ == this) layer->owner_ = nullptr;
    }
}

bool cDesign::Pending(const cSVGItem& layer) const {
    return std::any_of(touched_.begin() + std::ptrdiff_t(followed_), touched_.end(),
                       [&](const auto& t) { return t.get() == &layer; });
}

void cDesign::LayerTouched(cSVGItem& layer) {
    if (quiet_ > 0) return;
    if (!Pending(layer)) {
        const int32_t i = IndexOf(&layer);
        if (i < 0) return;
        touched_.push_back(LayerAt(i));
    }
    // Inside an edit, a batch or a follow-up (a listener's change): followed up when that ends.
    if (batch_ > 0) return;
    // A change made straight on the layer: followed up at once.
    OpenBatch();
    CloseBatch(nullptr, {});
}

void cDesign::Edit(const std::shared_ptr<cSVGItem>& layer, const std::function<void(cSVGItem&)>& change,
                   LayerEdit edit) {
    if (!layer) Raise(vberr::ObjectNotSet, "No layer to change");
    Edit(*layer, change, edit);
}

void cDesign::Edit(cSVGItem& layer, const std::function<void(cSVGItem&)>& change, LayerEdit edit) {
    const int32_t i = IndexOf(&layer);
    if (i < 0) {
        if (change) change(layer); // nothing of the design follows a layer outside it
        return;
    }
    OpenBatch();
    bool done = false;
    try {
        if (change) change(layer);
        if (edit.Redraw) layer.SettingsRefresh();
        done = true;
    } catch (...) {
        // Followed up as far as it changed; no undo state for a change that failed.
        CloseBatch(&layer, {.Linked = edit.Linked});
        throw;
    }
    // An edit names its layer even when nothing in it changed.
    if (done && !Pending(layer)) touched_.insert(touched_.begin() + std::ptrdiff_t(followed_), LayerAt(i));
    CloseBatch(&layer, edit);
}

cDesign::LayerMemo cDesign::TakeMemo(const std::shared_ptr<cSVGItem>& layer) const {
    if (!layer) return {};
    return {layer, layer->Clone(false)};
}

namespace {
// What a mirroring takes from its symbol differs between the two.
bool MirroredColoursDiffer(const cSVGItem& a, const cSVGItem& b) {
    const cColorItem &x = *a.ColorItem(), &y = *b.ColorItem();
    if (a.Filter() != b.Filter() || x.r() != y.r() || x.G() != y.G() || x.B() != y.B() || x.H() != y.H() ||
        x.s() != y.s() || x.l() != y.l() || a.RCOldColorString() != b.RCOldColorString() ||
        a.RCNewColorString() != b.RCNewColorString() || a.GradRadial() != b.GradRadial() ||
        a.GradAngleDeg() != b.GradAngleDeg() || a.GradPointCX() != b.GradPointCX() ||
        a.GradPointCY() != b.GradPointCY() || a.GradInvert() != b.GradInvert())
        return true;
    const auto sa = a.GradStops(), sb = b.GradStops();
    if (sa->Count() != sb->Count()) return true;
    for (int32_t i = 0; i < sa->Count(); ++i) {
        double oa = 0, ob = 0, aa = 0, ab = 0;
        int32_t ca = 0, cb = 0;
        cSVGItem::ReadStop(*a.GradStopsItem(i), oa, ca, aa);
        cSVGItem::ReadStop(*b.GradStopsItem(i), ob, cb, ab);
        if (oa != ob || ca != cb || aa != ab) return true;
    }
    return false;
}
} // namespace

void cDesign::PutBack(const LayerMemo& memo) {
    if (!memo || memo.Layer->SameAsStoredClone(*memo.Held)) return;
    const bool colours = MirroredColoursDiffer(*memo.Layer, *memo.Held);
    Edit(memo.Layer, [&](cSVGItem& l) { l.RestoreFrom(*memo.Held); }, {.MirroringColour = colours});
}

void cDesign::Batch(const std::function<void()>& changes, bool record) {
    OpenBatch();
    try {
        if (changes) changes();
    } catch (...) {
        CloseBatch(nullptr, {});
        throw;
    }
    CloseBatch(nullptr, {.Record = record});
}

void cDesign::Restore(const std::function<void()>& load) {
    struct Quiet {
        cDesign& d;
        ~Quiet() {
            --d.quiet_;
            for (int32_t i = 0; i < d.LayerCount(); ++i) d.Adopt(d.LayerAt(i));
        }
    };
    ++quiet_;
    Quiet quiet{*this};
    if (load) load();
}

void cDesign::CloseBatch(const cSVGItem* edited, LayerEdit edit) {
    if (edited && !edit.Linked) unlinked_.push_back(edited);
    if (edited && edit.MirroringColour) colourFor_.push_back(edited);
    recordDue_ = recordDue_ || edit.Record;
    if (--batch_ > 0) return;
    if (quiet_ > 0) {
        // Inside a restore: what the loader builds itself is not followed up.
        touched_.clear();
        unlinked_.clear();
        colourFor_.clear();
        recordDue_ = false;
        return;
    }
    FollowUp();
}

namespace {
// Passes a follow-up makes for the changes its listeners make before it gives up: a listener that
// changes a layer on every event of it would otherwise never let the round end.
constexpr int kMostPasses = 16;
} // namespace

void cDesign::FollowUp() {
    // The round stays open while its events are raised, so that a listener's change joins it.
    ++batch_;
    ++followUps_;
    struct End {
        cDesign& d;
        ~End() {
            --d.batch_;
            d.touched_.clear();
            d.followed_ = 0;
            d.unlinked_.clear();
            d.colourFor_.clear();
            d.made_.clear();
            d.recordDue_ = false;
        }
    } end{*this};
    for (const cSVGItem* symbol : colourFor_)
        if (IndexOf(symbol) >= 0) MirroringTakesColour(*symbol);
    bool recorded = false;
    for (int pass = 0; followed_ < touched_.size() || (recordDue_ && !recorded); ++pass) {
        if (pass == kMostPasses) Raise(vberr::InvalidCall, "The design's listeners keep changing its layers");
        if (followed_ < touched_.size()) {
            FollowUpPass();
        } else {
            // One undo state, of the design as its listeners have left it.
            recorded = true;
            SaveState();
        }
    }
}

void cDesign::FollowUpPass() {
    const size_t from = followed_;
    {
        std::optional<ScopedModelDesign> host;
        if (HasModelHost()) host.emplace(*this);
        // Rebuilds join the pass: the layers they change are followed up in turn.
        for (size_t n = from; n < touched_.size(); ++n) {
            const std::shared_ptr<cSVGItem> layer = touched_[n];
            if (IndexOf(layer.get()) < 0) continue;
            // An effect layer takes its picture, and what its kind takes of placement and colour, from
            // its symbol: made anew after a change of its own, it shows what every later rebuild (a fresh
            // render, the export, an undo) shows, and keeps only what is its own.
            if (RemakesFromSymbol(*layer)) Rebuild(*layer);
            if (std::find(unlinked_.begin(), unlinked_.end(), layer.get()) == unlinked_.end())
                RebuildLinked(*layer);
        }
    }
    // What a listener changes from here on waits for the next pass.
    followed_ = touched_.size();
    for (size_t n = from; n < followed_; ++n) {
        const std::shared_ptr<cSVGItem> layer = touched_[n];
        if (IndexOf(layer.get()) < 0) continue;
        if (layer->Opacity() != layer->followedOpacity_) {
            layer->followedOpacity_ = layer->Opacity();
            LayerOpacityChanged.Raise(layer);
        }
        LayerChanged.Raise(layer);
    }
}

bool cDesign::RemakesFromSymbol(const cSVGItem& layer) const {
    return quiet_ == 0 && layer.EffType() != EffType::None && IndexOf(&layer) >= 0 && SymbolOf(layer);
}

void cDesign::MirroringTakesColour(const cSVGItem& symbol) {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto mirror = LayerAt(i);
        if (!IsMirroringOf(*mirror, symbol)) continue;
        mirror->Filter(symbol.Filter());
        mirror->RCOldColorString(symbol.RCOldColorString());
        mirror->RCNewColorString(symbol.RCNewColorString());
        if (symbol.ExistingGradStops()) mirror->GradCloneIntoMeFrom(symbol);
        mirror->ColorItem(*symbol.ColorItem());
    }
}

void cDesign::RebuildLinked(const cSVGItem& layer) {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto other = LayerAt(i);
        if (other.get() == &layer) continue;
        const bool made = !other->EffSymbolKey().empty() && SymbolOf(*other).get() == &layer;
        const bool fallsOn = !other->EffBGKey().empty() && BackgroundOf(*other).get() == &layer;
        if (made || fallsOn) Rebuild(*other);
    }
    // The layer clipped with its outline traces it again when it shows another picture.
    auto clipped = LinkedLayer(layer.ClipIBaseKey(), layer.ClipIBaseUid());
    if (clipped && clipped.get() != &layer && LinkedLayer(clipped->ClipIOverlayKey(), clipped->ClipIOverlayUid()).get() == &layer &&
        !SameId(clipped->ClipIOverlayID(), layer.ID()))
        Rebuild(*clipped);
}

cDesign::Made cDesign::InputsOf(const cSVGItem& layer) const {
    auto revision = [](const std::shared_ptr<cSVGItem>& l) { return l ? l->Revision() : 0; };
    return {&layer, layer.Revision(), revision(SymbolOf(layer)), revision(BackgroundOf(layer)),
            revision(LinkedLayer(layer.ClipIOverlayKey(), layer.ClipIOverlayUid()))};
}

void cDesign::Rebuild(cSVGItem& layer) {
    auto it = std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.layer == &layer; });
    if (it != made_.end() && *it == InputsOf(layer)) return;
    layer.SettingsRefresh();
    // Looked up again: the rebuild may have made others.
    it = std::find_if(made_.begin(), made_.end(), [&](const Made& m) { return m.layer == &layer; });
    if (it != made_.end()) *it = InputsOf(layer);
    else made_.push_back(InputsOf(layer));
}

void cDesign::ShowIcon(cSVGItem& layer, const cSVGItem& icon) {
    Edit(layer, [&](cSVGItem& l) {
        l.ID(icon.ID());
        l.Style(icon.Style());
        l.Theme(icon.Theme());
        l.SvgBytes(icon.SvgBytesRef()); // recoloured by the layer's filter
        l.FriendlyName(icon.FriendlyName());
        if (l.EffIsLine()) {
            l.SettingsRefresh();
            if (l.Filter() != FilterMode::Unchanged) l.ColorItem(*l.ColorItem());
        }
    });
}

void cDesign::GlobalOpacity(int32_t value) {
    if (value == globalOpacity_) return;
    globalOpacity_ = value;
    DesignOpacityChanged.Raise();
}

void cDesign::UseGlobalOpacity(bool value) {
    if (value == useGlobalOpacity_) return;
    useGlobalOpacity_ = value;
    DesignOpacityChanged.Raise();
}

void cDesign::CanvasColor(int32_t value) {
    canvasColor_ = value;
    CanvasColorChanged.Raise(value);
}

// ---------------------------------------------------------------- links

std::shared_ptr<cSVGItem> cDesign::LinkedLayer(std::string_view key, uint64_t uid) const {
    if (key.empty()) return nullptr;
    if (uid != 0) {
        for (int32_t i = 0; i < LayerCount(); ++i) {
            if (!EqualsNoCase(KeyAt(i), key)) continue;
            auto layer = LayerAt(i);
            if (layer->LayerUid() == uid) return layer;
        }
    }
    return Layer(key);
}

std::shared_ptr<cSVGItem> cDesign::SymbolOf(const cSVGItem& effect) const {
    return LinkedLayer(effect.EffSymbolKey(), effect.EffSymbolUid());
}

std::shared_ptr<cSVGItem> cDesign::BackgroundOf(const cSVGItem& effect) const {
    return LinkedLayer(effect.EffBGKey(), effect.EffBGUid());
}

bool cDesign::IsMirroringOf(const cSVGItem& layer, const cSVGItem& symbol) const {
    return layer.EffType() == EffType::Mirroring && SymbolOf(layer).get() == &symbol;
}

std::shared_ptr<cSVGItem> cDesign::MirroringOf(const cSVGItem& symbol) const {
    for (int32_t i = 0; i < LayerCount(); ++i)
        if (auto layer = LayerAt(i); IsMirroringOf(*layer, symbol)) return layer;
    return nullptr;
}

int32_t cDesign::EffectIndexOf(const cSVGItem& layer) const {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto effect = LayerAt(i);
        if (!effect->EffSymbolKey().empty() && SymbolOf(*effect).get() == &layer) return i;
    }
    return -1;
}

int32_t cDesign::EffectIndexByBG(const cSVGItem& layer) const {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto shadow = LayerAt(i);
        if (!shadow->EffBGKey().empty() && BackgroundOf(*shadow).get() == &layer) return i;
    }
    return -1;
}

std::string cDesign::EffectKeyBySymbolKey(std::string_view key) const {
    // Of the effect layers naming key, the one of the top-most layer of key (a copy's are its own).
    const auto layer = Layer(key);
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto effect = LayerAt(i);
        if (effect->EffSymbolKey() == key && (!layer || SymbolOf(*effect) == layer)) return KeyAt(i);
    }
    return {};
}

std::string cDesign::EffectKeyByBGKey(std::string_view key) const {
    const auto layer = Layer(key);
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto shadow = LayerAt(i);
        if (shadow->EffBGKey() == key && (!layer || BackgroundOf(*shadow) == layer)) return KeyAt(i);
    }
    return {};
}

void cDesign::EffectReplaceSymbolKey(std::string_view key, std::string_view newKey) {
    const std::string e = EffectKeyBySymbolKey(key);
    if (!e.empty()) Edit(Layer(e), [&](cSVGItem& effect) { effect.EffSymbolKey(std::string(newKey)); });
}

void cDesign::EndIconClip(cSVGItem& clipped) {
    if (clipped.ClipIOverlayKey().empty()) return;
    Batch([&] {
        if (auto source = LinkedLayer(clipped.ClipIOverlayKey(), clipped.ClipIOverlayUid()))
            source->ClipIBaseKey("");
        clipped.ClipIOverlayKey("");
        clipped.ClipIPath(nullptr);
        clipped.ClipIOverlayID(0);
    });
}

void cDesign::DeleteEffectItems(const cSVGItem& layer, bool clearBackground) {
    // Every effect layer of this layer goes, and only of this one: a copy's effects are the copy's.
    bool removed = false;
    for (int32_t e = EffectIndexOf(layer); e >= 0; e = EffectIndexOf(layer)) {
        auto effect = LayerAt(e);
        layers_->RemoveAt(e);
        Release(effect);
        removed = true;
    }
    if (removed) RaiseLayersChanged();
    if (!clearBackground) return;
    for (int32_t b = EffectIndexByBG(layer); b >= 0; b = EffectIndexByBG(layer))
        Edit(*LayerAt(b), [](cSVGItem& shadow) {
            shadow.EffBGKey("");
            shadow.EffBGUid(0);
        }, {.Redraw = true});
}

void cDesign::DeleteEffectItems(std::string_view key, bool clearBackground) {
    // Every effect layer of the top-most layer of key goes (all naming key when there is none: they
    // would name a layer that is gone); another layer's of that key stay.
    bool removed = false;
    for (std::string e = EffectKeyBySymbolKey(key); !e.empty(); e = EffectKeyBySymbolKey(key)) {
        auto effect = Layer(e);
        layers_->Remove(e);
        Release(effect);
        removed = true;
    }
    if (removed) RaiseLayersChanged();
    if (!clearBackground) return;
    const std::string b = EffectKeyByBGKey(key);
    if (b.empty()) return;
    Edit(Layer(b), [](cSVGItem& shadow) {
        shadow.EffBGKey("");
        shadow.EffBGUid(0);
    }, {.Redraw = true});
}

// ---------------------------------------------------------------- current layer

void cDesign::CurrentLayer(std::shared_ptr<cSVGItem> layer) {
    if (layer == current_) return;
    current_ = std::move(layer);
    CurrentLayerChanged.Raise(current_);
}

// ---------------------------------------------------------------- selections

int32_t cDesign::SelectionIndex(const cSVGItem& layer) const {
    return layer.UseAsOverlay() ? overlayIndex_ : baseIconIndex_;
}

void cDesign::SelectionIndex(const cSVGItem& layer, int32_t value) {
    const bool overlay = layer.UseAsOverlay();
    const int32_t n = (overlay ? overlayIcons_ : baseIcons_)->Count();
    if (value < 0) value = 0;
    if (value > n - 1) value = n - 1;
    (overlay ? overlayIndex_ : baseIconIndex_) = value;
}

bool cDesign::NavLeftEnabled(const cSVGItem& layer) const { return SelectionIndex(layer) > 0; }

bool cDesign::NavRightEnabled(const cSVGItem& layer) const {
    return SelectionIndex(layer) < (layer.UseAsOverlay() ? overlayIcons_ : baseIcons_)->Count() - 1;
}

void cDesign::NotifySelectedIconsChanged() { SelectedIconsChanged.Raise(selectedIcons_->Count()); }

namespace {

// A base-icon layer of the selection entry: a clone of it, or (with previous, the base layer it takes
// the place of) the entry's image with previous's bag (size, place, ...), colour, visibility, fill
// option and filter.
std::shared_ptr<cSVGItem> BaseLayerOf(const cSVGItem& entry, const cSVGItem* previous) {
    std::shared_ptr<cSVGItem> item;
    if (!previous) {
        item = entry.Clone();
    } else {
        item = std::make_shared<cSVGItem>();
        auto colour = previous->ColorItem() ? previous->ColorItem()->Clone() : nullptr;
        item->Init(entry.ID(), entry.SvgBytesRef(), entry.FriendlyName(), colour, previous->Visible(),
                   FilterMode::Unchanged, previous->FillOptions(), previous->Settings(), true, nullptr);
        item->Style(entry.Style());
        item->Theme(entry.Theme());
        item->RCUseTheme(false);
    }
    item->IsOverlay(false);
    return item;
}

} // namespace

bool cDesign::SelectionIsShown() const {
    auto base = Layer(kBaseIconKey);
    if (!base || baseIconIndex_ != 0 || selectedIcons_->Count() == 0) return false;
    std::vector<std::string> ids;
    for (int32_t i = 0; i < selectedIcons_->Count(); ++i) {
        std::string id = LayerOf(*selectedIcons_, i)->ID().ToString();
        if (std::none_of(ids.begin(), ids.end(), [&](const std::string& k) { return EqualsNoCase(k, id); }))
            ids.push_back(std::move(id));
    }
    if (int32_t(ids.size()) != baseIcons_->Count()) return false;
    for (int32_t i = 0; i < baseIcons_->Count(); ++i)
        if (!EqualsNoCase(baseIcons_->KeyAt(i), ids[i])) return false;
    return base->ID().ToString() == ids.front();
}

void cDesign::UpdateSelection(bool LoadTemplate) {
    // Handing over what the design shows already changes nothing: the redo states stay.
    if (!LoadTemplate && SelectionIsShown()) return;
    OpenBatch();
    try {
        HandOverSelection(LoadTemplate);
    } catch (...) {
        CloseBatch(nullptr, {});
        throw;
    }
    CloseBatch(nullptr, {});
}

void cDesign::HandOverSelection(bool LoadTemplate) {
    auto previous = Layer(kBaseIconKey);
    const int32_t previousFilter = previous ? previous->Filter() : FilterMode::Unchanged;
    baseIconIndex_ = 0;
    baseIcons_->RemoveAll();
    for (int32_t i = 0; i < selectedIcons_->Count(); ++i) {
        auto item = BaseLayerOf(*LayerOf(*selectedIcons_, i), previous.get());
        const std::string key = item->ID().ToString();
        const int32_t at = baseIcons_->IndexByKey(key);
        if (at >= 0) baseIcons_->ItemAt(at) = Variant(item);
        else baseIcons_->Add(Variant(item), key);
    }
    if (baseIcons_->Count() > 0) {
        auto L = LayerOf(*baseIcons_, baseIconIndex_)->Clone();
        // The same layer showing other icons: the layers it clips and is clipped by, and its effect
        // layers, still name it, and it them, when copies share their keys.
        if (previous) L->TakeIdentity(*previous);
        SelectionIndex(*L, 0);
        if (previousFilter != FilterMode::Unchanged) L->Filter(previousFilter);
        if (HasLayer(kBaseIconKey)) ReplaceLayer(kBaseIconKey, L);
        else AddLayer(L, kBaseIconKey, LoadTemplate ? -1 : 0);
        // What follows a new base icon: its outline and the clip it takes from another layer made anew
        // (a new layer has no traced outline yet), its effect layers and the layer clipped with it.
        Edit(L, {}, {.Redraw = !L->ClipIOverlayKey().empty() || L->EffIsLine()});
    } else if (HasLayer(kBaseIconKey)) {
        DeleteEffectItems(kBaseIconKey, true);
        RemoveLayer(kBaseIconKey);
    } else {
        return; // nothing handed over
    }
    // A template load clears the history after it.
    if (!LoadTemplate) HandSelectionToHistory();
}

void cDesign::HandSelectionToHistory() {
    // The handed-over icons are no undo step: redo, whose states lack them, ends, and every state undo
    // goes back to shows them too, each with the base layer's settings of its own time.
    const bool redo = history_->RedoEnabled();
    history_->DropRedoStates();
    const int32_t at = IndexOf(kBaseIconKey);
    const auto first = selectedIcons_->Count() > 0 ? LayerOf(*selectedIcons_, 0) : nullptr;
    // States share stored clones: one new base layer per old one keeps them shared.
    std::vector<std::pair<std::shared_ptr<cSVGItem>, std::shared_ptr<cSVGItem>>> made;
    for (const Variant& stored : history_->States()) {
        auto state = std::dynamic_pointer_cast<cHistory>(stored.ToObject());
        if (!state) continue;
        KeyedCollection& layers = *state->Layers;
        const int32_t had = layers.IndexByKey(kBaseIconKey);
        std::shared_ptr<cSVGItem> then = had >= 0 ? LayerOf(layers, had) : nullptr;
        if (had >= 0) layers.RemoveAt(had);
        if (at < 0 || !first) continue;
        auto it = std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.first == then; });
        std::shared_ptr<cSVGItem> base;
        if (it != made.end()) {
            base = it->second;
        } else if (then) {
            base = BaseLayerOf(*first, then.get());
            base->TakeIdentity(*then);
            if (then->Filter() != FilterMode::Unchanged) base->Filter(then->Filter());
        } else {
            base = LayerAt(at)->Clone();
        }
        if (it == made.end()) made.emplace_back(then, base);
        layers.Add(Variant(base), kBaseIconKey, had >= 0 ? had : std::min(at, layers.Count()));
    }
    if (redo) HistoryChanged.Raise();
}

// ---------------------------------------------------------------- history

void cDesign::SaveState(const void* typedBy, bool continued) {
    if (suspendHistory_) return;
    const bool amend = continued && typedBy && typedBy == typedBy_ && !typedState_.expired() &&
                       typedState_.lock() == history_->CurrentState().ToObject();
    if (amend) {
        history_->PreviousState();
        history_->DropRedoStates();
    }
    typedBy_ = nullptr;
    typedState_.reset();
    auto state = std::make_shared<cHistory>();
    state->UseOpacityAllLayers = useGlobalOpacity_;
    state->OpacityAllLayers = globalOpacity_;
    // A layer that did not change since the state the design was stored as or restored from keeps that
    // state's clone.
    const auto previous = std::dynamic_pointer_cast<cHistory>(history_->CurrentState().ToObject());
    // A step that changed nothing stores nothing: an undo state equal to the one before would undo nothing.
    bool same = previous && previous->UseOpacityAllLayers == useGlobalOpacity_ &&
                previous->OpacityAllLayers == globalOpacity_ && previous->Layers->Count() == LayerCount();
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto layer = LayerAt(i);
        std::shared_ptr<cSVGItem> clone = previous ? StoredCloneOf(*previous->Layers, *layer) : nullptr;
        same = same && clone && clone == LayerOf(*previous->Layers, i) && previous->Layers->KeyAt(i) == KeyAt(i);
        state->Layers->Add(Variant(clone ? std::move(clone) : layer->Clone()), KeyAt(i));
    }
    if (same) {
        historyPending_ = false;
        if (amend) {
            designChanged_ = LayerCount() > 0 && history_->UndoEnabled();
            HistoryChanged.Raise();
        }
        return;
    }
    history_->SaveState(Variant(state));
    if (typedBy) {
        typedBy_ = typedBy;
        typedState_ = state;
    }
    historyPending_ = false;
    designChanged_ = LayerCount() > 0 && history_->UndoEnabled();
    HistoryChanged.Raise();
}

std::shared_ptr<cSVGItem> cDesign::StoredCloneOf(const KeyedCollection& stored, const cSVGItem& layer) const {
    for (int32_t i = 0; i < stored.Count(); ++i) {
        auto clone = LayerOf(stored, i);
        if (clone->LayerUid() == layer.LayerUid() && layer.SameAsStoredClone(*clone)) return clone;
    }
    return nullptr;
}

void cDesign::SetHistory(int32_t Action) {
    if (Action == 0 || Action == 1) Restoring.Raise();
    Variant stored;
    switch (Action) {
    case 0: stored = history_->NextState(); break;
    case 1: stored = history_->PreviousState(); break;
    case 2:
        history_->Clear();
        designChanged_ = false;
        SaveState();
        return;
    default: return;
    }
    auto state = std::dynamic_pointer_cast<cHistory>(stored.ToObject());
    if (!state) return;
    globalOpacity_ = state->OpacityAllLayers;
    useGlobalOpacity_ = state->UseOpacityAllLayers;
    // The listeners' handlers run while the design is half restored: none may store a snapshot.
    struct Suspend {
        bool& flag;
        ~Suspend() { flag = false; }
    } suspend{suspendHistory_};
    suspendHistory_ = true;
    // Restored as stored: nothing is followed up meanwhile (the effect layers are regenerated below).
    Restore([&] {
        ClearLayers();
        std::vector<std::shared_ptr<cSVGItem>> regenerate;
        for (int32_t i = 0; i < state->Layers->Count(); ++i) {
            // A clone of the stored clone: the state can be restored again.
            auto layer = LayerOf(*state->Layers, i)->Clone();
            const std::string& key = state->Layers->KeyAt(i);
            if (key == kBaseIconKey) {
                // Stepping goes on from the icon the restored layer shows.
                const int32_t shown = baseIcons_->IndexByKey(layer->ID().ToString());
                SelectionIndex(*layer, shown < 0 ? 0 : shown);
            }
            if (layer->UseAsOverlay()) {
                overlayLibrary_(*overlayIcons_, layer->Style());
                const int32_t own = overlayIcons_->IndexByKey(layer->ID().ToString());
                SelectionIndex(*layer, own < 0 ? 0 : own);
            }
            AddLayer(layer, key);
            // A layer clipped with another's outline traces it again when the source shows another
            // picture now (a base icon handed over since the state was stored).
            if (!layer->TextContent().empty() || layer->EffType() != EffType::None ||
                !layer->ClipIOverlayKey().empty())
                regenerate.push_back(layer);
        }
        // By object: two such layers may share a key.
        for (const auto& layer : regenerate) {
            if (!layer->EffSymbolKey().empty()) {
                if (!layer->EffBGKey().empty() && !HasLayer(layer->EffBGKey())) layer->EffBGKey("");
                if (!HasLayer(layer->EffSymbolKey())) {
                    for (int32_t i = 0; i < LayerCount(); ++i)
                        if (LayerAt(i) == layer) {
                            RemoveLayerAt(i);
                            break;
                        }
                    continue;
                }
            }
            layer->SettingsRefresh();
        }
    });
    CurrentLayer(LayerCount() > 0 ? LayerAt(0) : nullptr);
    designChanged_ = LayerCount() > 0 && history_->UndoEnabled();
    StateRestored.Raise();
    suspendHistory_ = false;
    HistoryChanged.Raise();
}

void cDesign::RekeyOverlayLayer(int32_t index) {
    auto layer = LayerAt(index);
    if (layer->Style().empty() || !layer->IsOverlay()) return;
    Batch([&] { RekeyOverlay(index); });
    SaveState();
}

void cDesign::RekeyOverlay(int32_t index) {
    auto layer = LayerAt(index);
    overlayIcons_->RemoveAll();
    if (layer->UseAsOverlay()) {
        // One overlay layer steps through the one overlay selection: the one that held the key hands
        // it over and goes back under its image ID.
        for (int32_t i = 0; i < LayerCount(); ++i) {
            if (i == index || KeyAt(i) != kOverlayKey) continue;
            auto previous = LayerAt(i);
            previous->UseAsOverlay(false);
            RekeyAt(i, previous->ID().ToString());
        }
        // Read before the layer moves: a failing read leaves it where it was.
        overlayLibrary_(*overlayIcons_, layer->Style());
        RekeyAt(index, kOverlayKey);
        const int32_t own = overlayIcons_->IndexByKey(layer->ID().ToString());
        SelectionIndex(*layer, own < 0 ? 0 : own);
    } else {
        RekeyAt(index, layer->ID().ToString());
    }
    RaiseLayersChanged();
}

void cDesign::RekeyAt(int32_t index, const std::string& newKey) {
    const std::string oldKey = KeyAt(index);
    if (oldKey == newKey) return;
    auto layer = LayerAt(index);
    // The layers whose links name this very layer, found while it still has its old key.
    std::vector<std::shared_ptr<cSVGItem>> effects, shadows;
    for (int32_t i = 0; i < LayerCount(); ++i) {
        auto other = LayerAt(i);
        if (!other->EffSymbolKey().empty() && SymbolOf(*other) == layer) effects.push_back(other);
        if (!other->EffBGKey().empty() && BackgroundOf(*other) == layer) shadows.push_back(other);
    }
    auto base = LinkedLayer(layer->ClipIBaseKey(), layer->ClipIBaseUid());
    auto clipper = LinkedLayer(layer->ClipIOverlayKey(), layer->ClipIOverlayUid());
    layers_->RemoveAt(index);
    layers_->Add(Variant(layer), newKey, index);
    for (const auto& effect : effects) {
        effect->EffSymbolKey(newKey);
        effect->EffSymbolUid(layer->LayerUid());
    }
    for (const auto& shadow : shadows) {
        shadow->EffBGKey(newKey);
        shadow->EffBGUid(layer->LayerUid());
    }
    // Its clip partners name it back.
    if (base && base != layer) {
        base->ClipIOverlayKey(newKey);
        base->ClipIOverlayUid(layer->LayerUid());
    }
    if (clipper && clipper != layer && clipper->ClipIBaseKey() == oldKey) {
        clipper->ClipIBaseKey(newKey);
        clipper->ClipIBaseUid(layer->LayerUid());
    }
}

} // namespace pv

// The design object: its layers and their events, the links between layers, the selection hand-over
// and the undo history.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "RenderHost.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cHistory.h"
#include "model/cUndoRedo.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/gfx/DrawingSurface.h"
#include "tests/support/VbErrors.h"

using namespace pv;
using namespace pv::testing;

namespace {

// What a view would do: listen to every event and note it.
struct Listener {
    explicit Listener(cDesign& d) {
        conns.emplace_back(d.LayersChanged.Connect([this](int32_t n) { log.push_back("count " + std::to_string(n)); }));
        conns.emplace_back(d.LayerChanged.Connect(
            [this, &d](const std::shared_ptr<cSVGItem>& l) { log.push_back("layer " + d.KeyOf(l.get())); }));
        conns.emplace_back(d.CurrentLayerChanged.Connect([this](const std::shared_ptr<cSVGItem>& l) {
            log.push_back(l ? "current " + l->FriendlyName() : "current none");
        }));
        conns.emplace_back(d.HistoryChanged.Connect([this] { log.push_back("history"); }));
        conns.emplace_back(
            d.SelectedIconsChanged.Connect([this](int32_t n) { log.push_back("selected " + std::to_string(n)); }));
    }
    std::vector<std::string> log;
    std::vector<ScopedConnection> conns;
};

std::shared_ptr<cSVGItem> Named(const std::string& name, std::string_view settings = "{}", Variant id = Variant(1)) {
    auto l = MakeLayer(RectSvg(64, 64, 128, 128), settings, -1, 2, std::move(id));
    l->FriendlyName(name);
    return l;
}

class Design : public ::testing::Test {
protected:
    void SetUp() override { host = InstallRenderHost(); }
    void TearDown() override { SetModelHost(nullptr); }
    cDesign& D() { return host->design; }
    std::shared_ptr<RenderHost> host;
};

} // namespace

TEST_F(Design, LayerChangesTellTheListenersTheCount) {
    Listener view(D());
    EXPECT_EQ(D().AddLayer(Named("a"), "a"), 0);
    EXPECT_EQ(D().AddLayer(Named("b"), "b"), 1);
    EXPECT_EQ(D().AddLayer(Named("top"), "top", 0), 0); // before position 0: on top
    EXPECT_EQ(D().AddLayer(Named("end"), "end", 99), 3); // past the end: appended
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"top", "a", "b", "end"}));
    EXPECT_EQ(D().IndexOf("B"), 2); // keys compare without regard to case
    EXPECT_EQ(D().KeyOf(D().Layer("b").get()), "b");
    EXPECT_EQ(D().KeyOf(Named("b").get()), ""); // an equal layer is not that layer
    EXPECT_FALSE(D().Layer("missing"));
    EXPECT_FALSE(D().HasLayer(""));
    EXPECT_EQ(pvtest::ErrorOf([&] { D().AddLayer(nullptr, "x"); }), 91);
    EXPECT_EQ(pvtest::ErrorOf([&] { D().LayerAt(9); }), 9);
    D().RemoveLayer("a");
    D().RemoveLayerAt(0);
    auto replacement = Named("b2");
    D().ReplaceLayer("b", replacement);
    EXPECT_EQ(D().LayerAt(0), replacement);
    EXPECT_EQ(D().KeyAt(0), "b");
    D().ClearLayers();
    EXPECT_EQ(view.log, (std::vector<std::string>{"count 1", "count 2", "count 3", "count 4", "count 3", "count 2",
                                                  "layer b", "count 0"}));
    // The same layer again is no change.
    auto l = Named("c");
    D().CurrentLayer(l);
    D().CurrentLayer(l);
    D().CurrentLayer(nullptr);
    EXPECT_EQ(view.log.back(), "current none");
    EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "current c"), 1);
}

TEST_F(Design, AViewThatGoesFirstLeavesNoConnectionBehind) {
    {
        Listener view(D());
        EXPECT_EQ(D().LayersChanged.HandlerCount(), 1u);
    }
    EXPECT_EQ(D().LayersChanged.HandlerCount(), 0u);
    EXPECT_EQ(D().HistoryChanged.HandlerCount(), 0u);
    // Raising after the view went touches nothing of it (AddressSanitizer would see it).
    D().AddLayer(Named("a"), "a");
    D().SaveState();
    D().CurrentLayer(D().LayerAt(0));
    D().NotifySelectedIconsChanged();
}

TEST_F(Design, EffectLinksAreFoundByExactKey) {
    host->Add("a", Named("a"));
    host->Add("shadow", Named("s", R"({"EffType":2,"EffSymbolKey":"b","EffBGKey":"a"})"));
    host->Add("b", Named("b"));
    EXPECT_EQ(D().EffectKeyBySymbolKey("b"), "shadow");
    EXPECT_EQ(D().EffectKeyBySymbolKey("B"), "");
    EXPECT_EQ(D().EffectKeyByBGKey("a"), "shadow");
    D().EffectReplaceSymbolKey("b", "b2");
    EXPECT_EQ(D().Layer("shadow")->EffSymbolKey(), "b2");
    Listener view(D());
    D().DeleteEffectItems("a", false); // "a" has no effect layer: nothing changes, not even the count
    EXPECT_TRUE(view.log.empty());
    D().DeleteEffectItems("a", true); // unlinks and rebuilds the shadow that "a" is the background of
    EXPECT_EQ(D().Layer("shadow")->EffBGKey(), "");
    EXPECT_EQ(view.log, (std::vector<std::string>{"layer shadow"}));
}

TEST_F(Design, DeleteEffectItemsLeavesOnlyTheSymbol) {
    host->Add("glow", Named("glow", R"({"EffType":5,"EffSymbolKey":"sym"})"));
    host->Add("sym", Named("sym"));
    host->Add("shadow", Named("shadow", R"({"EffType":1,"EffSymbolKey":"sym"})"));
    Listener view(D());
    D().DeleteEffectItems("sym", false);
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"sym"}));
    EXPECT_EQ(view.log, (std::vector<std::string>{"count 1"}));
}

TEST_F(Design, UpdateSelectionHandsTheChosenIconsToTheDesign) {
    Listener view(D());
    host->Add("text", Named("text"));
    auto select = [&](std::vector<int> ids) {
        D().SelectedIcons().RemoveAll();
        for (size_t i = 0; i < ids.size(); ++i) {
            // Entries of one image under two names (renamed while selected) have two keys.
            auto icon = Named("icon" + std::to_string(i), R"({"Style":"Flat"})", Variant(ids[i]));
            icon->Theme("T");
            D().SelectedIcons().Add(Variant(icon), icon->FriendlyName() + std::to_string(ids[i]));
        }
    };
    // No base layer yet: the first base icon goes on top.
    select({4, 7, 4});
    D().UpdateSelection(false);
    EXPECT_EQ(D().BaseIcons().Keys(), (std::vector<std::string>{"4", "7"})); // one base icon per image
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"_BaseIco", "text"}));
    auto base = D().Layer("_BaseIco");
    EXPECT_EQ(base->ID().ToInt(), 4);
    EXPECT_EQ(D().BaseIconIndex(), 0);
    EXPECT_FALSE(D().NavLeftEnabled(*base));
    EXPECT_TRUE(D().NavRightEnabled(*base));
    EXPECT_EQ(base->Style(), "Flat");

    // A recoloured, moved base layer: the new first icon keeps its filter, colour and bag.
    base->OffSetx(12);
    cColorItem red;
    red.Color(255);
    base->Filter(FilterMode::SingleColour);
    base->ColorItem(red);
    select({9});
    D().UpdateSelection(false);
    base = D().Layer("_BaseIco");
    EXPECT_EQ(D().IndexOf("_BaseIco"), 0); // replaced in its place
    EXPECT_EQ(base->ID().ToInt(), 9);
    EXPECT_EQ(base->OffSetx(), 12);
    EXPECT_EQ(base->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(base->ColorItem()->Color(), 255);
    EXPECT_FALSE(D().NavRightEnabled(*base));

    // An empty selection removes the layer and its effect layer.
    host->Add("glow", Named("glow", R"({"EffType":5,"EffSymbolKey":"_BaseIco"})"));
    select({});
    view.log.clear();
    D().UpdateSelection(false);
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"text"}));
    EXPECT_EQ(view.log, (std::vector<std::string>{"count 2", "count 1"}));
    // A template load appends the base layer after the layers present.
    select({4});
    D().UpdateSelection(true);
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"text", "_BaseIco"}));
    // No snapshot, no change mark.
    EXPECT_EQ(D().History().HistoryCount(), 1);
    EXPECT_FALSE(D().DesignChanged());
}

TEST_F(Design, UndoRedoAndClearKeepTheDesignChangedFlag) {
    D().History().Max(50);
    EXPECT_EQ(D().History().HistoryCount(), 1); // the empty design
    EXPECT_FALSE(D().History().UndoEnabled());
    Listener view(D());
    host->Add("a", Named("a"));
    D().GlobalOpacity(70);
    D().UseGlobalOpacity(true);
    D().SaveState();
    EXPECT_TRUE(D().DesignChanged());
    EXPECT_TRUE(D().History().UndoEnabled());
    auto original = D().Layer("a");
    original->Opacity(30);
    host->Add("b", Named("b"));
    D().SaveState();

    view.log.clear();
    D().SetHistory(1); // undo: "a" alone, a clone of the stored clone
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"a"}));
    EXPECT_NE(D().Layer("a"), original);
    EXPECT_EQ(D().Layer("a")->Opacity(), 100);
    EXPECT_EQ(D().CurrentLayer(), D().Layer("a"));
    EXPECT_EQ(view.log, (std::vector<std::string>{"count 0", "count 1", "current a", "history"}));
    D().Layer("a")->Opacity(5); // the stored state stays untouched
    D().SetHistory(1);
    EXPECT_EQ(D().LayerCount(), 0);
    EXPECT_FALSE(D().CurrentLayer());
    EXPECT_EQ(D().GlobalOpacity(), 100);
    EXPECT_FALSE(D().UseGlobalOpacity());
    EXPECT_FALSE(D().DesignChanged());
    D().SetHistory(1); // nothing older: nothing happens
    EXPECT_FALSE(D().History().UndoEnabled());
    D().SetHistory(0);
    EXPECT_EQ(D().Layer("a")->Opacity(), 100);
    EXPECT_EQ(D().GlobalOpacity(), 70);
    EXPECT_TRUE(D().DesignChanged());
    // A change after an undo drops the redo states.
    D().Layer("a")->Opacity(40);
    D().SaveState();
    EXPECT_FALSE(D().History().RedoEnabled());
    D().SetHistory(7); // unknown action: nothing
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"a"}));
    // Clearing leaves one state: the design as it is.
    D().SetHistory(2);
    EXPECT_EQ(D().History().HistoryCount(), 1);
    EXPECT_FALSE(D().History().UndoEnabled() || D().History().RedoEnabled());
    EXPECT_FALSE(D().DesignChanged());
    // With a history size of 0 undo never becomes possible.
    D().History().Max(0);
    D().SaveState();
    EXPECT_FALSE(D().History().UndoEnabled());
    EXPECT_FALSE(D().DesignChanged());
}

// Undo and redo tell Restoring before they move: a change still going on (a number typed and not ended)
// that a listener ends and stores then is the step that undo takes back and redo brings again; before a
// redo it is a new step, which ends redo and stays. Clearing and other actions tell nothing.
TEST_F(Design, AChangeEndedWhenUndoOrRedoIsAboutToMoveIsAStepOfItsOwn) {
    D().History().Max(50);
    host->Add("a", Named("a"));
    D().SaveState();
    double typed = 0; // the opacity "typed" and not ended yet, 0 for none
    int told = 0;
    ScopedConnection restoring = D().Restoring.Connect([&] {
        ++told;
        if (typed == 0) return;
        D().Layer("a")->Opacity(typed);
        D().SaveState();
        typed = 0;
    });
    typed = 40;
    D().SetHistory(1);
    ASSERT_EQ(D().LayerCount(), 1) << "undo went back past the state before the typed value";
    EXPECT_EQ(D().Layer("a")->Opacity(), 100) << "undo takes back just the typed value";
    EXPECT_TRUE(D().History().UndoEnabled());
    D().SetHistory(0);
    EXPECT_EQ(D().Layer("a")->Opacity(), 40) << "redo brings it again";
    D().SetHistory(1);
    typed = 60;
    D().SetHistory(0);
    EXPECT_EQ(D().Layer("a")->Opacity(), 60) << "a value typed before a redo stays";
    EXPECT_FALSE(D().History().RedoEnabled());
    D().SetHistory(1);
    EXPECT_EQ(D().Layer("a")->Opacity(), 100);
    EXPECT_EQ(told, 5);
    D().SetHistory(2);
    D().SetHistory(7);
    EXPECT_EQ(told, 5);
}

// States share the stored clone of every layer that did not change between them, also after the base
// icon was handed to the history, and undo and redo over such states give back the very pixels.
TEST_F(Design, StatesShareTheUnchangedLayersAndUndoRedoRestoresTheirPixels) {
    D().History().Max(50);
    host->Add("_BaseIco", Named("base", R"({"Width":200,"Height":200})"));
    host->Add("a", MakeLayer(RectSvg(0, 0, 60, 60, "#ff0000")));
    auto b = MakeLayer(RectSvg(176, 0, 80, 80, "#00ff00"));
    b->XML(b->XML()); // in the form a recolour rewrites
    host->Add("b", b);
    host->Add("c", MakeLayer(RectSvg(128, 128, 128, 128, "#0000ff"), R"({"GradStops":[{"Offset":0,"Color":255,"Alpha":1}]})"));
    D().SetHistory(2);
    auto layers = [&] {
        std::vector<std::shared_ptr<cSVGItem>> l;
        for (int32_t i = 0; i < D().LayerCount(); ++i) l.push_back(D().LayerAt(i));
        return l;
    };
    auto pixels = [](const std::vector<std::shared_ptr<cSVGItem>>& l) { return Draw(l, 128)->EncodePng(); };
    // The stored clones of the state n steps back, by key.
    auto stored = [&](size_t n) {
        auto state = std::dynamic_pointer_cast<cHistory>(D().History().States().at(n).ToObject());
        std::map<std::string, const cSVGItem*> clones;
        for (int32_t i = 0; i < state->Layers->Count(); ++i)
            clones[state->Layers->KeyAt(i)] = dynamic_cast<const cSVGItem*>(state->Layers->ItemAt(i).ToObject().get());
        return clones;
    };
    // Each change touches one layer.
    struct Step {
        const char* what;
        const char* changed;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"a move", "a", [&] { D().Layer("a")->OffSetx(20); }},
        {"a recolour", "b", [&] {
             cColorItem red;
             red.Color(0x0000FF);
             D().Layer("b")->Filter(FilterMode::SingleColour);
             D().Layer("b")->ColorItem(red);
         }},
        {"a stop added", "c", [&] { D().Layer("c")->GradStopsAdd(0.5, 0, 1, 1); }},
        {"the colour item as it is", "a", [&] {
             cColorItem item;
             item.Color(0x123456);
             D().Layer("a")->ColorItemAsIs(item);
         }},
        {"hiding", "b", [&] { D().Layer("b")->Visible(false); }},
    };
    std::vector<Bytes> drawn{pixels(layers())};
    // The layers but the base (on top), as they were in each state.
    std::vector<std::vector<std::shared_ptr<cSVGItem>>> kept;
    auto belowBase = [&] {
        std::vector<std::shared_ptr<cSVGItem>> l;
        for (int32_t i = 1; i < D().LayerCount(); ++i) l.push_back(D().LayerAt(i)->Clone());
        return l;
    };
    kept.push_back(belowBase());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = stored(0);
        step.change();
        D().SaveState();
        const auto after = stored(0);
        for (const auto& [key, clone] : after) {
            if (key == step.changed) EXPECT_NE(clone, before.at(key)) << key;
            else EXPECT_EQ(clone, before.at(key)) << key << " is shared";
        }
        drawn.push_back(pixels(layers()));
        kept.push_back(belowBase());
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
    // Undo to the first state and redo to the last: each state drawn as it was.
    for (size_t k = drawn.size() - 1; k-- > 0;) {
        D().SetHistory(1);
        EXPECT_EQ(pixels(layers()), drawn[k]) << "undone to state " << k;
    }
    EXPECT_EQ(D().Layer("a")->ColorItem()->Color(), -1);
    EXPECT_EQ(D().Layer("c")->GradStops()->Count(), 1);
    for (size_t k = 1; k < drawn.size(); ++k) {
        D().SetHistory(0);
        EXPECT_EQ(pixels(layers()), drawn[k]) << "redone to state " << k;
    }
    EXPECT_EQ(D().Layer("a")->ColorItem()->Color(), 0x123456);
    EXPECT_EQ(D().Layer("c")->GradStops()->Count(), 2);
    // A change after a step back shares the restored state's clones.
    D().SetHistory(1);
    const auto restored = stored(1);
    D().Layer("b")->Opacity(50);
    D().SaveState();
    EXPECT_EQ(stored(0).at("a"), restored.at("a"));
    EXPECT_EQ(stored(0).at("_BaseIco"), restored.at("_BaseIco"));
    EXPECT_NE(stored(0).at("b"), restored.at("b"));
    drawn.back() = pixels(layers());
    kept.back() = belowBase();

    // The base icon handed over: every state shows it, the states that shared a base layer still share
    // one, and the other layers' clones stay as they were.
    std::vector<std::map<std::string, const cSVGItem*>> old;
    for (size_t n = 0; n < D().History().States().size(); ++n) old.push_back(stored(n));
    auto icon = MakeLayer(RectSvg(32, 32, 192, 192, "#ffff00"), "{}", -1, 2, Variant(9));
    D().SelectedIcons().Add(Variant(icon), "icon9");
    D().UpdateSelection(false);
    const size_t states = D().History().States().size();
    ASSERT_EQ(states, drawn.size());
    for (size_t n = 0; n < states; ++n) {
        const auto now = stored(n);
        for (const char* key : {"a", "b", "c"}) EXPECT_EQ(now.at(key), old[n].at(key)) << key << " in state " << n;
        EXPECT_EQ(now.at("_BaseIco")->ID().ToInt(), 9);
        if (n > 0) {
            EXPECT_EQ(now.at("_BaseIco"), stored(n - 1).at("_BaseIco")) << "one base layer in all states";
        }
    }
    const auto base = D().Layer("_BaseIco")->Clone();
    for (size_t n = 0; n < states; ++n) {
        std::vector<std::shared_ptr<cSVGItem>> expected{base};
        for (const auto& l : kept[states - 1 - n]) expected.push_back(l);
        if (n > 0) D().SetHistory(1);
        EXPECT_EQ(pixels(layers()), pixels(expected)) << "state " << n << " back, with the new base icon";
    }
    for (size_t n = states - 1; n-- > 0;) {
        D().SetHistory(0);
        std::vector<std::shared_ptr<cSVGItem>> expected{base};
        for (const auto& l : kept[states - 1 - n]) expected.push_back(l);
        EXPECT_EQ(pixels(layers()), pixels(expected)) << "redone to " << n << " back";
    }
}

TEST_F(Design, RestoreRegeneratesEffectsAndNoListenerStoresAHalfRestoredDesign) {
    D().History().Max(10);
    auto overlayIcon = Named("o1", "{}", Variant(31));
    host->overlaysByStyle["Flat"] = {Named("o0", "{}", Variant(30)), overlayIcon};
    host->Add("_Overlay", Named("overlay", R"({"UseAsOverlay":true,"Style":"Flat"})", Variant(31)));
    host->Add("_BaseIco", Named("base"));
    host->Add("glow", Named("glow", R"({"EffType":5,"EffSymbolKey":"_BaseIco"})"));
    host->Add("orphan", Named("orphan", R"({"EffType":2,"EffSymbolKey":"gone"})"));
    host->Add("wall", Named("wall", R"({"EffType":2,"EffSymbolKey":"_BaseIco","EffBGKey":"gone"})"));
    D().SaveState();
    D().ClearLayers();
    D().SaveState();

    // A view that stores a snapshot on every change it hears of stores nothing during the restore.
    ScopedConnection eager = D().LayersChanged.Connect([&](int32_t) { D().SaveState(); });
    const int before = D().History().HistoryCount();
    D().SetHistory(1);
    EXPECT_EQ(D().History().HistoryCount(), before);
    EXPECT_FALSE(D().SuspendHistory());
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"_Overlay", "_BaseIco", "glow", "wall"}));
    EXPECT_EQ(D().Layer("wall")->EffBGKey(), "");
    EXPECT_EQ(D().Layer("glow")->ID().ToInt(), 1); // rebuilt from its symbol
    EXPECT_EQ(host->overlayQueries, (std::vector<std::string>{"Flat"}));
    EXPECT_EQ(D().OverlayIcons().Keys(), (std::vector<std::string>{"30", "31"}));
    EXPECT_EQ(D().OverlayIndex(), 1); // the icon the overlay layer shows: it steps on from there
    EXPECT_EQ(D().BaseIconIndex(), -1); // no base icons chosen
    eager.Disconnect();
}

TEST_F(Design, RekeyOverlayLayerMovesItsPartnersAlong) {
    D().History().Max(10);
    host->overlaysByStyle["Flat"] = {Named("o0", "{}", Variant(30)), Named("o1", "{}", Variant(31))};
    auto layer = Named("overlay", R"({"Style":"Flat","IsOverlay":true})", Variant(31));
    host->Add("top", Named("top"));
    host->Add("31", layer);
    host->Add("shadow", Named("shadow", R"({"EffType":1,"EffSymbolKey":"31"})"));
    host->Add("clipped", Named("clipped", R"({"ClipIOverlayKey":"31"})"));
    layer->ClipIBaseKey("clipped");
    layer->UseAsOverlay(true);
    const int states = D().History().HistoryCount();
    D().RekeyOverlayLayer(1);
    EXPECT_EQ(D().KeyAt(1), "_Overlay");
    EXPECT_EQ(D().Layer("shadow")->EffSymbolKey(), "_Overlay");
    EXPECT_EQ(D().Layer("clipped")->ClipIOverlayKey(), "_Overlay");
    EXPECT_EQ(D().OverlayIndex(), 1); // its own image among the style's overlays
    EXPECT_EQ(D().History().HistoryCount(), states + 1);
    layer->UseAsOverlay(false);
    D().RekeyOverlayLayer(1);
    EXPECT_EQ(D().KeyAt(1), "31");
    EXPECT_EQ(D().Layer("shadow")->EffSymbolKey(), "31");
    // Another layer holds "_Overlay": it hands the key over and goes back under its image ID, with
    // the layers that name it.
    auto other = Named("other", R"({"Style":"Flat","IsOverlay":true,"UseAsOverlay":true})", Variant(30));
    host->Add("_Overlay", other);
    host->Add("otherGlow", Named("otherGlow", R"({"EffType":5,"EffSymbolKey":"_Overlay"})"));
    host->Add("wall", Named("wall", R"({"EffType":2,"EffSymbolKey":"top","EffBGKey":"_Overlay"})"));
    layer->UseAsOverlay(true);
    D().RekeyOverlayLayer(1);
    EXPECT_EQ(D().LayerKeys(),
              (std::vector<std::string>{"top", "_Overlay", "shadow", "clipped", "30", "otherGlow", "wall"}));
    EXPECT_EQ(D().Layer("_Overlay"), layer);
    EXPECT_FALSE(other->UseAsOverlay());
    EXPECT_EQ(D().Layer("otherGlow")->EffSymbolKey(), "30");
    EXPECT_EQ(D().Layer("wall")->EffBGKey(), "30");
    EXPECT_EQ(D().Layer("shadow")->EffSymbolKey(), "_Overlay");
    // No style, or not an overlay image: nothing.
    auto plain = Named("plain", R"({"UseAsOverlay":true})", Variant(40));
    host->Add("40", plain);
    const int count = D().History().HistoryCount();
    D().RekeyOverlayLayer(D().IndexOf("40"));
    EXPECT_EQ(D().KeyAt(D().IndexOf("40")), "40");
    EXPECT_EQ(D().History().HistoryCount(), count);
}

TEST_F(Design, RepeatedKeysKeepEveryLayerAndLookupsFindTheTopMost) {
    D().History().Max(10);
    // A design element added twice keeps its image-ID key both times.
    auto first = Named("star"), second = Named("star");
    host->Add("31", first);
    host->Add("31", second);
    host->Add("glow", Named("glow", R"({"EffType":5,"EffSymbolKey":"31"})"));
    EXPECT_EQ(D().LayerCount(), 3);
    EXPECT_EQ(D().Layer("31"), first);
    // Snapshots keep both, and a restore gives both back in their places.
    D().SaveState();
    D().RemoveLayerAt(0);
    D().SaveState();
    D().SetHistory(1);
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"31", "31", "glow"}));
    // Re-keying the lower one leaves the links of the top-most one alone.
    auto lower = D().LayerAt(1);
    lower->Settings(R"({"Style":"Flat","IsOverlay":true,"UseAsOverlay":true})");
    D().RekeyOverlayLayer(1);
    EXPECT_EQ(D().LayerKeys(), (std::vector<std::string>{"31", "_Overlay", "glow"}));
    EXPECT_EQ(D().Layer("glow")->EffSymbolKey(), "31");
}

TEST_F(Design, RekeyOverlayLayerKeepsTheLayerThatClipsItLinked) {
    D().History().Max(10);
    host->overlaysByStyle["Flat"] = {Named("o", "{}", Variant(31))};
    auto layer = Named("overlay", R"({"Style":"Flat","IsOverlay":true,"ClipIOverlayKey":"frame"})", Variant(31));
    host->Add("31", layer);
    host->Add("frame", Named("frame", R"({"ClipIBaseKey":"31"})"));
    layer->UseAsOverlay(true);
    D().RekeyOverlayLayer(0);
    EXPECT_EQ(D().Layer("frame")->ClipIBaseKey(), "_Overlay");
    EXPECT_EQ(D().Layer("_Overlay")->ClipIOverlayKey(), "frame");
}

namespace {

// The layer objects LayerChanged named, and the whole-design opacity events.
struct ChangeLog {
    explicit ChangeLog(cDesign& d) {
        conns.emplace_back(d.LayerChanged.Connect([this](const std::shared_ptr<cSVGItem>& l) { layers.push_back(l); }));
        conns.emplace_back(d.DesignOpacityChanged.Connect([this] { ++opacity; }));
        conns.emplace_back(d.LayerOpacityChanged.Connect([this](const std::shared_ptr<cSVGItem>& l) { opacityOf.push_back(l); }));
    }
    std::vector<std::shared_ptr<cSVGItem>> layers, opacityOf;
    int opacity = 0;
    std::vector<ScopedConnection> conns;
};

} // namespace

// A change made on a layer of the design, through Edit or straight on the layer, is told naming that
// layer object (two layers share the key), once per change; a layer that left the design tells nothing.
TEST_F(Design, EveryChangeOfALayerIsToldNamingThatLayer) {
    auto original = Named("a"), copy = Named("copy");
    D().AddLayer(original, "11");
    D().AddLayer(copy, "11");
    ChangeLog log(D());
    copy->ZoomPercent(50); // straight on the layer
    D().Edit(original, [](cSVGItem& l) {
        l.Visible(false);
        l.Opacity(40);
        l.ZoomPercent(70);
    });
    D().Edit(copy, {}); // names it though nothing changed
    EXPECT_EQ(log.layers, (std::vector<std::shared_ptr<cSVGItem>>{copy, original, copy}));
    EXPECT_EQ(log.opacityOf, (std::vector<std::shared_ptr<cSVGItem>>{original}));
    int stored = 0;
    ScopedConnection history = D().HistoryChanged.Connect([&] { ++stored; });
    D().Edit(copy, [](cSVGItem& l) { l.Opacity(10); }, {.Record = true});
    EXPECT_EQ(stored, 1) << "one undo state";
    D().RemoveLayerAt(1);
    log.layers.clear();
    copy->ZoomPercent(30);
    EXPECT_TRUE(log.layers.empty());
    D().Edit(copy, [](cSVGItem& l) { l.Opacity(20); }); // only changed
    EXPECT_EQ(copy->Opacity(), 20);
    EXPECT_TRUE(log.layers.empty());
    EXPECT_EQ(pvtest::ErrorOf([&] { D().Edit(nullptr, {}); }), 91);

    D().GlobalOpacity(60);
    D().GlobalOpacity(60);
    D().UseGlobalOpacity(true);
    EXPECT_EQ(log.opacity, 2);
}

namespace {

// The offsets of the layer's gradient stops.
std::vector<double> Offsets(const cSVGItem& l) {
    std::vector<double> o;
    for (int i = 0; i < l.GradStops()->Count(); ++i)
        o.push_back(l.GradStopsItem(i)->Prop("Offset").ToDouble());
    return o;
}

// A symbol with a glow and a mirroring, and a layer apart; the glow and the mirroring made from it.
struct EffectDesign {
    std::shared_ptr<cSVGItem> symbol, glow, mirror, apart;
    explicit EffectDesign(RenderHost& host) {
        symbol = Named("symbol", R"({"ZoomPercent":50.0,"GradStops":[{"Offset":0,"Color":255,"Alpha":1}]})");
        glow = Named("glow", R"({"EffType":5,"EffSymbolKey":"sym","EffBlur":4.0})");
        mirror = Named("mirror", R"({"EffType":4,"EffSymbolKey":"sym"})");
        apart = Named("apart");
        host.Add("sym", symbol);
        host.Add("glow", glow);
        host.Add("mirror", mirror);
        host.Add("apart", apart);
        glow->SettingsRefresh();
        mirror->SettingsRefresh();
    }
};

} // namespace

// LayerChanged per step: a read raises none and starts no follow-up; an edit raises one event for each
// layer it changed (the layer and the effect layers made from it), after all of them hold their new
// values; one value of a stop is told once, after it is written; copying a gradient reads its source.
TEST_F(Design, LayerChangedComesOncePerChangedLayerWithItsNewValues) {
    EffectDesign d(*host);
    std::vector<std::string> seen;
    ScopedConnection listening = D().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) {
        // What the listener reads when it hears of the layer.
        std::string values = D().KeyOf(l.get()) + " zoom " + std::to_string(int(l->ZoomPercent()));
        if (l == d.symbol)
            values += " stop " + std::to_string(l->GradStopsItem(0)->Prop("Offset").ToDouble()).substr(0, 4);
        seen.push_back(values);
    });
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> events;
    };
    const cSVGItem& symbol = *d.symbol;
    const std::vector<Step> steps = {
        {"reads",
         [&] {
             (void)symbol.GradStops()->Count(), (void)symbol.GradStopsItem(0);
             (void)symbol.ExistingGradStops();
             (void)symbol.Bag(), (void)symbol.ColorItem(), (void)symbol.Settings();
             (void)D().SelectionIndex(symbol);
             (void)D().NavLeftEnabled(symbol), (void)D().NavRightEnabled(symbol);
             std::vector<std::shared_ptr<cSVGItem>> all;
             for (int32_t i = 0; i < D().LayerCount(); ++i) all.push_back(D().LayerAt(i));
             (void)Draw(all, 128);
         },
         {}},
        {"the symbol's zoom",
         [&] { D().Edit(d.symbol, [](cSVGItem& l) { l.ZoomPercent(70); }); },
         {"sym zoom 70 stop 0.00", "glow zoom 70", "mirror zoom 70"}},
        {"a layer apart", [&] { D().Edit(d.apart, [](cSVGItem& l) { l.Opacity(30); }); }, {"apart zoom 100"}},
        {"one value of a stop",
         [&] { D().Edit(d.symbol, [](cSVGItem& l) { l.GradStopsSet("Offset", Variant(0.7), 0); }); },
         {"sym zoom 70 stop 0.70", "glow zoom 70", "mirror zoom 70"}},
        {"a stop told straight", [&] { d.symbol->GradStopsSet("Offset", Variant(0.25), 0); },
         {"sym zoom 70 stop 0.25", "glow zoom 70", "mirror zoom 70"}},
        {"the symbol's gradient copied",
         [&] { D().Edit(d.apart, [&](cSVGItem& l) { l.GradCloneIntoMeFrom(symbol); }); },
         {"apart zoom 100"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        seen.clear();
        const uint64_t symbolRevision = d.symbol->Revision(), rounds = D().FollowUpCount();
        step.act();
        EXPECT_EQ(seen, step.events);
        EXPECT_EQ(D().FollowUpCount() - rounds, step.events.empty() ? 0u : 1u);
        if (step.events.empty() || step.events.front().rfind("sym", 0) != 0)
            EXPECT_EQ(d.symbol->Revision(), symbolRevision) << "the symbol was not changed";
    }
    EXPECT_EQ(Offsets(*d.apart), Offsets(*d.symbol));
}

// A listener's change joins the round it hears of: it is followed up (its effect layers rebuilt) and
// raised after the listener returns, never inside it; a listener that changes a layer at every event
// of it ends the round with an error instead of running on.
TEST_F(Design, AListenerThatChangesALayerCannotStartAnotherRound) {
    EffectDesign d(*host);
    int depth = 0, deepest = 0;
    std::vector<std::string> seen;
    bool answer = true;
    ScopedConnection listening = D().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) {
        ++depth;
        deepest = std::max(deepest, depth);
        seen.push_back(D().KeyOf(l.get()));
        // Hearing of the layer apart, the listener moves the symbol (once).
        if (l == d.apart && answer) {
            answer = false;
            D().Edit(d.symbol, [](cSVGItem& s) { s.ZoomPercent(40); });
            EXPECT_TRUE(seen.back() == "apart") << "nothing raised inside the listener";
        }
        --depth;
    });
    const uint64_t rounds = D().FollowUpCount();
    D().Edit(d.apart, [](cSVGItem& l) { l.Opacity(60); });
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"apart", "sym", "glow", "mirror"}));
    EXPECT_EQ(D().FollowUpCount() - rounds, 1u);
    EXPECT_EQ(d.glow->ZoomPercent(), 40) << "the glow was made anew from the moved symbol";

    // Reading in a listener starts nothing.
    seen.clear();
    ScopedConnection reading = D().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) {
        (void)l->GradStops()->Count(), (void)l->Bag(), (void)l->ColorItem();
    });
    D().Edit(d.mirror, {});
    EXPECT_EQ(seen, (std::vector<std::string>{"mirror"}));
    reading = {};

    // A listener that never stops changing what it hears of.
    int heard = 0;
    ScopedConnection endless = D().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) {
        ++heard;
        D().Edit(l, [&](cSVGItem& x) { x.Opacity(heard % 100); });
    });
    depth = deepest = 0;
    EXPECT_EQ(pvtest::ErrorOf([&] { D().Edit(d.apart, [](cSVGItem& l) { l.Opacity(1); }); }),
              vberr::InvalidCall);
    EXPECT_EQ(deepest, 1);
    EXPECT_LE(heard, 20);
    endless = {};
    seen.clear();
    D().Edit(d.apart, {}); // the design goes on as before
    EXPECT_EQ(seen, (std::vector<std::string>{"apart"}));
}

// The design gives a mirroring its symbol's colours when the edit asks for it; otherwise the mirroring
// keeps its own.
TEST_F(Design, TheMirroringTakesItsSymbolsColoursWhenTheEditAsks) {
    EffectDesign d(*host);
    cColorItem red;
    red.Color(255);
    D().Edit(d.symbol, [&](cSVGItem& l) {
        l.Filter(FilterMode::SingleColour);
        l.ColorItem(red);
    });
    // Rebuilt with its symbol's filter, the mirroring keeps its own colour.
    EXPECT_EQ(d.mirror->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(d.mirror->ColorItem()->Color(), -1);
    d.symbol->RCOldColorString("1,2");
    D().Edit(d.symbol, {}, {.Linked = false, .MirroringColour = true});
    EXPECT_EQ(d.mirror->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(d.mirror->ColorItem()->Color(), 255);
    EXPECT_EQ(d.mirror->RCOldColorString(), "1,2");
    EXPECT_EQ(Offsets(*d.mirror), Offsets(*d.symbol));
    EXPECT_EQ(d.glow->ColorItem()->Color(), -1) << "only the mirroring";
    // The mirroring's drawing is its symbol's in the new colour.
    Bytes before = d.mirror->SvgBytes();
    d.mirror->SettingsRefresh();
    EXPECT_EQ(d.mirror->SvgBytes(), before);
}

// Layer operations of the design view: keys of copies, paste and duplicate, colour settings pasted from
// another layer, the backgrounds a shadow may fall on, the effects menu's states and the linked layers
// kept in step.
#include <gtest/gtest.h>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "colour/cwColorAdjust.h"
#include "design/cwCanvas.h"
#include "model/LayerCodes.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/ui/MenuItem.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace designtest;

namespace {

// Runs each test against a shown design view. A test adds layers from top to bottom, selects a
// row, calls one of the view's layer operations and then reads back the design's keys and layers,
// the list's selected row and the number of snapshots. The snapshot count is compared with one
// taken just before the operation, so what the preparation recorded does not matter.
class LayerOpsTest : public ShownViewFixture {
  protected:
    // Five layers, keys top to bottom.
    void FiveLayers() {
        // Mixes the kinds of key the operations treat differently: plain image IDs, the words
        // "Text" and "Shapes" with a time stamp, and the fixed key "_BaseIco". Row 1 is the text
        // layer and row 3 the shapes layer.
        for (const char* key : {"11", "Text020124101010", "_BaseIco", "Shapes020124101010", "14"})
            AddImageLayer(key);
    }
};

// The key of a copy depends on the source's key, the clock and the keys the design already holds,
// so the clock is fixed and two keys are put in first.
TEST(LayerKeys, StampAndKeysOfCopies) {
    EXPECT_EQ(LayerKeys::TimeStamp(FixedTime()), kStamp);
    LayerKeys::SetClock(FixedTime);
    cDesign design([](KeyedCollection&, const std::string&) {});
    auto add = [&](const std::string& key) { design.AddLayer(std::make_shared<cSVGItem>(), key); };
    add("17");
    add(std::string("Text") + kStamp);
    struct Case {
        const char* source;
        std::string key;
    };
    // With the time fixed at 14:05:09, a "Text" copy would get the stamp 030124140509. The design
    // holds that key already, so the copy moves on one second to 030124140510. No "Shapes" key is
    // taken, so that copy keeps 09.
    const Case cases[] = {
        {"Text010124090000", "Text030124140510"},     // "Text" and the stamp; this second's key is taken
        {"Shapes010124090000", "Shapes030124140509"}, //
        {"MyShapesText", "Text030124140510"},         // "Text" is tested first
        {"text and shapes", "text and shapes"},       // case-sensitive: neither word
        {"23", "23"},                                 // an image ID stays,
        {"17", "17"},                                 // also one the design already holds
    };
    // The keys are only worked out here and not added, so the cases do not influence one another.
    for (const Case& c : cases)
        EXPECT_EQ(LayerKeys::CopyKey(design, c.source), c.key) << c.source;
    // The word given is put before the stamp as it is. The taken "Text" key with the same stamp
    // does not push this one on, since whole keys are compared.
    EXPECT_EQ(LayerKeys::NewKey(design, "Glow"), "Glow030124140509");
    // The clock is set on LayerKeys and not on this design, so the fixed time would outlast the
    // test if it were not taken back.
    LayerKeys::SetClock({});
}

TEST_F(LayerOpsTest, PasteInsertsAnotherCloneAtTheSelectedRowEachTime) {
    FiveLayers();
    auto& app = *env.app;
    // Nothing copied: nothing happens.
    Select(1);
    // Counted after the layers are in place, so the checks below see only what the pastes add.
    const int before = Snapshots();
    view->InsertLayer();
    EXPECT_EQ(Design().LayerCount(), 5);
    EXPECT_EQ(Snapshots(), before);

    // The copy is renamed so that the pasted layers can be told from layer "11", from which it was
    // cloned.
    auto copied = Design().Layer("11")->Clone();
    copied->FriendlyName("copied");
    app.CopiedLayer = copied;
    app.CopiedLayerKey = "Text020124101010";
    view->InsertLayer();
    view->InsertLayer();
    // The first paste goes in at row 1 with the second 09 and pushes the old text layer down. The
    // second paste finds 09 taken, gets 10 and goes in at row 1 again, so the newer copy stands
    // above the older one.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"11", "Text030124140510", "Text030124140509",
                                                "Text020124101010", "_BaseIco", "Shapes020124101010", "14"}));
    EXPECT_EQ(view->vlstLayers->ListCount(), 7);
    // The selection stays on row 1, which now holds the newest paste; that is why repeated pastes
    // pile up at the same place.
    EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1));
    EXPECT_EQ(Design().LayerAt(1)->FriendlyName(), "copied");
    EXPECT_NE(Design().LayerAt(1), Design().LayerAt(2)) << "each paste a clone of its own";
    EXPECT_NE(Design().LayerAt(1), copied);
    EXPECT_EQ(Snapshots(), before + 2);

    // A copied design element keeps its image key, also when the design holds it already; the key then
    // finds the top-most of the two.
    app.CopiedLayerKey = "23";
    // The design holds no "23" yet, so this paste shows only that an image key gets no stamp. The
    // next one brings in the duplicate.
    view->InsertLayer();
    EXPECT_EQ(Design().KeyAt(1), "23");
    view->InsertLayer();
    EXPECT_EQ(Design().KeyAt(1), "23");
    EXPECT_EQ(Design().KeyAt(2), "23");
    EXPECT_EQ(Design().Layer("23"), Design().LayerAt(1));
}

TEST_F(LayerOpsTest, PasteWithoutASelectionGoesOnTopAndIsSelected) {
    AddImageLayer("11");
    AddImageLayer("12");
    env.app->CopiedLayer = Design().Layer("12")->Clone();
    env.app->CopiedLayerKey = "Shapes020124101010";
    // Adding layers selects none of them. The test rests on this, as a selected row would decide
    // where the paste goes.
    ASSERT_EQ(view->vlstLayers->ListIndex(), -1);
    view->InsertLayer();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"Shapes030124140509", "11", "12"}));
    EXPECT_EQ(view->vlstLayers->ListIndex(), 0);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(0));
}

// The same call is made twice with the same copied layer, and only the focus differs: with the hex
// box focused the count stays at 1, with the canvas focused it rises to 2.
TEST_F(LayerOpsTest, PasteWhileTheColourPanelHasTheFocusPastesNoLayer) {
    AddImageLayer("11");
    Select(0);
    env.app->CopiedLayer = Design().Layer("11")->Clone();
    env.app->CopiedLayerKey = "Text020124101010";
    view->ColorAdjust->HexBox().Widget().SetFocus();
    // Stops the test if the box did not take the focus, because the count checked next would then
    // say nothing about the rule.
    ASSERT_TRUE(view->ColorAdjust->HexBox().Widget().HasFocus());
    view->InsertLayer();
    EXPECT_EQ(Design().LayerCount(), 1);
    view->Canvas->Widget().SetFocus();
    view->InsertLayer();
    EXPECT_EQ(Design().LayerCount(), 2);
}

TEST_F(LayerOpsTest, DuplicateTakesTheSelectedRowAndBecomesCurrent) {
    FiveLayers();
    // No selection: nothing.
    view->DuplicateLayer();
    EXPECT_EQ(Design().LayerCount(), 5);

    Select(3);
    auto source = Design().LayerAt(3);
    source->Opacity(40);
    // Taken after the opacity is changed, so that anything this change records is not counted as
    // the duplicate's snapshot.
    const int before = Snapshots();
    view->DuplicateLayer();
    // The copy takes row 3 and the source moves to row 4 as the same object with its old key. The
    // copy's key has the word "Shapes" and the fixed time, which no other layer uses here.
    EXPECT_EQ(Design().KeyAt(3), "Shapes030124140509");
    EXPECT_EQ(Design().KeyAt(4), "Shapes020124101010");
    EXPECT_EQ(Design().LayerAt(4), source);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(3));
    EXPECT_EQ(Design().LayerAt(3)->Opacity(), 40);
    EXPECT_EQ(view->vlstLayers->ListIndex(), 3);
    EXPECT_EQ(Snapshots(), before + 1);
}

TEST_F(LayerOpsTest, PasteColorSettingsCopiesOnlyWhatTheSourceHas) {
    auto source = AddImageLayer("11");
    auto target = AddImageLayer("12");
    // The target starts with a replacement pair of its own while the source has none, so a paste
    // that wrote empty strings over it would show.
    target->RCOldColorString("255,65280");
    target->RCNewColorString("16711680,0");
    source->FillOptions(14);
    source->Opacity(70);
    source->Filter(FilterMode::SingleColour);
    cColorItem red;
    red.Color(255);
    source->ColorItem(red);
    Select(1);
    // The copied settings are a clone taken at this moment. Later changes to the source do not
    // reach it, which is why the source is cloned again before the second paste.
    view->CopiedColorLayer = source->Clone();
    const int before = Snapshots();
    view->PasteColorSettings();
    EXPECT_EQ(target->FillOptions(), 14);
    EXPECT_EQ(target->Opacity(), 70);
    EXPECT_EQ(target->Filter(), FilterMode::SingleColour);
    EXPECT_EQ(target->ColorItem()->Color(), 255);
    // Compares pointers: the target must own its colour item, or a later change to one layer's
    // colour would show up in the other.
    EXPECT_NE(target->ColorItem(), view->CopiedColorLayer->ColorItem()) << "a clone of the colour";
    EXPECT_EQ(target->RCOldColorString(), "255,65280") << "a source without replacement keeps the target's";
    EXPECT_EQ(target->RCNewColorString(), "16711680,0");
    EXPECT_EQ(target->GradStops()->Count(), 0);
    EXPECT_EQ(Snapshots(), before + 1);

    // Replacement pairs and a gradient come along when the source has them.
    source->RCOldColorString("128");
    // Old and new colours are kept in two parallel strings, so both are set and both are checked
    // after the paste.
    source->RCNewColorString("64");
    source->GradStopsAdd(0, 255, 1, -1);
    source->GradStopsAdd(1, 65280, 1, -1);
    source->GradRadial(true);
    view->CopiedColorLayer = source->Clone();
    view->PasteColorSettings();
    EXPECT_EQ(target->RCOldColorString(), "128");
    EXPECT_EQ(target->RCNewColorString(), "64");
    EXPECT_EQ(target->GradStops()->Count(), 2);
    EXPECT_TRUE(target->GradRadial());
}

TEST_F(LayerOpsTest, ClipCandidatesAreTheVisibleShapesFromTheRowDown) {
    struct Row {
        const char* key;
        const char* name;
        bool visible;
    };
    // Names count when they contain one of the shape words in the right case: "Circle_Big" and
    // "Inner_BG" do, "rectangle small" and "Person" do not. "Hidden Circle" has the word but is
    // not visible.
    const Row rows[] = {
        {"11", "Star", true},           {"12", "Circle_Big", true},
        {"13", "Rectangle", true},      {"14", "rectangle small", true},
        {"15", "Hidden Circle", false}, {"16", "Person", true},
        {"17", "Inner_BG", true},       {"18", "Dark Background", true},
    };
    for (const Row& r : rows)
        AddImageLayer(r.key, r.name, "{}", r.visible);
    auto& candidates = *env.app->CandidateLayers;
    // An entry left from earlier use, which must be gone afterwards: the collection belongs to the
    // app and is emptied before it is filled.
    candidates.Add(Variant(1), "stale");
    // Starting at row 2 leaves out "11" and "12" above it, although both would qualify. Row 2
    // itself is included.
    view->CollectClipCandidates(2);
    EXPECT_EQ(candidates.Keys(), (std::vector<std::string>{"13", "17", "18"}));
    EXPECT_NE(std::dynamic_pointer_cast<cSVGItem>(candidates.ItemAt(0).ToObject()), Design().Layer("13"))
        << "clones";
    // Collected again without clearing by hand; leftovers of the first call would show here as
    // second entries for "13", "17" and "18".
    view->CollectClipCandidates(0);
    EXPECT_EQ(candidates.Keys(), (std::vector<std::string>{"11", "12", "13", "17", "18"}));
}

TEST_F(LayerOpsTest, SelectableOverlayLayerRule) {
    struct Case {
        const char* key;
        const char* style;
        bool visible;
        bool expected;
    };
    // Three things decide: the layer is visible, its style is not exactly "Design Elements", and
    // its key is "_Overlay", "_BaseIco" or an image ID. The last row fails on its key alone.
    const Case cases[] = {
        {"_Overlay", "Bold", true, true},
        {"_BaseIco", "Bold", true, true},
        {"42", "Bold", true, true},
        {"42", "Design Elements", true, false},
        {"42", "design elements", true, true},
        {"42", "Bold", false, false},
        {"Text010124090000", "Bold", true, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty design, so the check before Select also covers a layer
        // that is present but not selected.
        Design().ClearLayers();
        AddImageLayer(c.key, "layer", std::string(R"({"Style":")") + c.style + "\"}", c.visible);
        EXPECT_FALSE(view->IsSelectableOverlayLayer()) << "no selection";
        Select(0);
        EXPECT_EQ(view->IsSelectableOverlayLayer(), c.expected)
            << c.key << " " << c.style << " " << c.visible;
    }
}

TEST_F(LayerOpsTest, EffectsMenuFollowsTheLayersStyleAndKind) {
    struct Case {
        const char* style;
        const char* name;
        int32_t effType;
        bool entries, effectsItem;
    };
    // The entries are off only for a design element whose name lacks "Background", matched with
    // its case. The Effects command follows another rule: it is off for the layer that is itself a
    // glow, though the entries stay on.
    const Case cases[] = {
        {"Design Elements", "Swoosh", EffType::None, false, true},
        {"Design Elements", "Round Background", EffType::None, true, true},
        {"Design Elements", "round background", EffType::None, false, true},
        {"Bold", "Swoosh", EffType::None, true, true},
        {"Bold", "Swoosh", EffType::Glow, true, false},
    };
    for (const Case& c : cases) {
        Design().ClearLayers();
        AddImageLayer("11", c.name,
                      std::string(R"({"Style":")") + c.style + R"(","EffType":)" + std::to_string(c.effType) +
                          "}");
        Select(0);
        view->SetEffectsMenuStates();
        for (const char* entry : {"ShadowLong", "WallShadow", "Mirroring", "Glow"})
            EXPECT_EQ(view->MenuEffects->SubItems(entry)->Enabled(), c.entries) << entry << " " << c.name;
        // Blur does not follow the other four entries, so a design element without them still has
        // something to choose under Effects.
        EXPECT_TRUE(view->MenuEffects->SubItems("Blur")->Enabled()) << c.name;
        EXPECT_EQ(Command("Effects").Widget().Enabled(), c.effectsItem) << c.name;
    }
}

TEST_F(LayerOpsTest, AGlowDragsItsSymbolAlongAndOtherEffectsDoNot) {
    auto symbol = AddImageLayer("11", "Star", R"({"ZoomPercent":80,"OffsetX":1,"OffsetY":2})");
    // The glow and the long shadow both name "11" as their symbol but carry different zooms and
    // offsets, so the symbol's values tell which of the two moved it.
    auto glow =
        AddImageLayer("Glow030124140509", "Glow",
                      R"({"EffType":5,"EffSymbolKey":"11","ZoomPercent":60,"OffsetX":10,"OffsetY":-5})");
    auto shadow =
        AddImageLayer("Long Shadow030124140509", "Long Shadow",
                      R"({"EffType":1,"EffSymbolKey":"11","ZoomPercent":30,"OffsetX":40,"OffsetY":40})");
    Select(2);
    view->UpdateSymbolOfEffect();
    EXPECT_EQ(symbol->ZoomPercent(), 80) << "a long shadow moves no symbol";
    Select(1);
    view->UpdateSymbolOfEffect();
    EXPECT_EQ(symbol->ZoomPercent(), 60);
    EXPECT_EQ(symbol->OffSetx(), 10);
    EXPECT_EQ(symbol->OffSetY(), -5);
    // An anchored glow gives its symbol the anchor, in the edit that anchors it (as the position picker
    // does): the glow is then made anew from its symbol.
    Design().Edit(glow, [&](cSVGItem& g) {
        // The symbol must get the anchor before the edit ends. The glow is rebuilt from its symbol
        // then, and a symbol without the anchor would hand back the old position.
        g.Pos(7);
        view->UpdateSymbolOfEffect();
    });
    EXPECT_EQ(symbol->Pos(), 7);
    // The offset of 10 taken over earlier is gone: an anchored symbol is placed by its anchor and
    // starts with no offset.
    EXPECT_EQ(symbol->OffSetx(), 0);
    // A glow whose symbol is gone changes nothing.
    glow->EffSymbolKey("gone");
    // Changed to 0 so that a wrong hit would be seen: if the symbol were still reached, its anchor
    // would fall from 7 to 0.
    glow->Pos(0);
    view->UpdateSymbolOfEffect();
    EXPECT_EQ(symbol->Pos(), 7);
}

TEST_F(LayerOpsTest, LinkedLayersRegenerateAfterAChange) {
    AddImageLayer("11", "Star");
    auto wall = AddImageLayer("Wall Shadow030124140509", "Wall Shadow",
                              R"({"EffType":2,"EffSymbolKey":"11","EffOffsetX":7,"EffOffsetY":-7})");
    AddImageLayer("12", "Circle");
    // This shadow belongs to symbol "12" but falls on "11" as its background, so it is linked to
    // "11" in a different way from the wall shadow.
    AddImageLayer("Long Shadow030124140509", "Long Shadow",
                  R"({"EffType":1,"EffSymbolKey":"12","EffBGKey":"11"})");
    std::vector<std::string> refreshed;
    // The connection lasts as long as this variable. It is declared after the list it fills and so
    // is cut before the list is destroyed.
    ScopedConnection watch =
        Design().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) { refreshed.push_back(Design().KeyOf(l.get())); });

    view->UpdateShadow();
    EXPECT_TRUE(refreshed.empty()) << "no selection";
    Select(0);
    Design().Layer("11")->OffSetx(20);
    refreshed.clear(); // the design followed the change up at once already
    view->UpdateShadow();
    // The changed layer comes first, then the layers linked to it in row order. Layer "12" is
    // missing because nothing about it depends on "11".
    EXPECT_EQ(refreshed, (std::vector<std::string>{"11", "Wall Shadow030124140509", "Long Shadow030124140509"}));
    // The symbol's offset of 20 plus the shadow's own 7.
    EXPECT_DOUBLE_EQ(wall->OffSetx(), 27) << "the wall shadow follows its symbol";
}

TEST_F(LayerOpsTest, AClippingLayerRebuildsTheOutlineOfTheLayerItClips) {
    auto clipped = AddImageLayer("12", "Star", R"({"ClipIOverlayKey":"11"})");
    auto source = AddImageLayer("11", "Circle", R"({"ClipIBaseKey":"12"})");
    // The clipped layer remembers the ID of the image its outline was traced from. Setting it to
    // the source's ID makes the first update below find nothing new.
    clipped->ClipIOverlayID(source->ID().ToInt());
    Select(1);
    bool refresh = false;
    view->UpdateClipWithIcon(refresh);
    EXPECT_FALSE(clipped->ClipIPath()) << "the same source image: its outline is not traced again";
    refresh = true;
    // The IDs still match, so it is the flag alone that forces the tracing.
    view->UpdateClipWithIcon(refresh);
    EXPECT_TRUE(clipped->ClipIPath()) << "traced anew";
    EXPECT_EQ(clipped->ClipIOverlayID(), source->ID().ToInt());
    // A clipping layer whose base is gone, or a layer that clips nothing: nothing.
    source->ClipIBaseKey("gone");
    // Cleared first, since the outline traced above would otherwise look like a result of the next
    // call.
    clipped->ClipIPath(nullptr);
    view->UpdateClipWithIcon(refresh);
    EXPECT_FALSE(clipped->ClipIPath());
}

} // namespace

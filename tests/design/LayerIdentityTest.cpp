// Layers that share a key (a duplicate, a paste, a design element added twice) are still different
// layers: each keeps its own effect layers through delete, the effects menu, row moves and a template
// saved and loaded again; older templates without identities link by key as they always did.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/modTemplateHost.h"
#include "data/cLayersEntries.h"
#include "data/cwLoadTemplate.h"
#include "data/modDB.h"
#include "design/cModel.h"
#include "design/cwCanvas.h"
#include "model/LayerCodes.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwTree.h"

using namespace pv;
using namespace designtest;

namespace {

const std::string kGlow = std::string("Glow") + kStamp;
const std::string kMirroring = std::string("Mirroring") + kStamp;

class LayerIdentity : public ShownViewFixture {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        AddImageStyleAndTheme();
        GConfig()->MsgDelLayer(false);
        GConfig()->MsgDelOverlay(false);
        headless::Resize(Form(), 1400, 900);
        view->HandleResize(1400, 900);
        headless::Pump();
    }
    FormWindow& Form() { return *main->Form; }

    // The effects menu's entry for the layer at row; its editor closes unchanged.
    void Effect(int row, const char* entry) {
        Select(row);
        WhenDialogOpens();
        view->RunEffectsMenuEntry(entry);
    }
    void LayerBar(const char* key) {
        view->tbarLayers_Click(
            std::static_pointer_cast<cwToolBarItem>(view->tbarLayers->Widgets().Item(key)));
    }

    enum class Deletion { Minus, ListDeleteKey, CanvasDeleteKey };
    void DeleteRow(int row, Deletion how) {
        Select(row);
        switch (how) {
        case Deletion::Minus: LayerBar("Minus"); break;
        case Deletion::ListDeleteKey: view->vlstLayers_DeleteKeyPressed(); break;
        case Deletion::CanvasDeleteKey:
            view->Canvas->Widget().SetFocus();
            headless::KeyDown(Form(), vk::Delete);
            headless::KeyUp(Form(), vk::Delete);
            break;
        }
    }

    enum class Copy { Duplicate, Paste };
    // A copy of the layer at row, put in above it.
    void CopyRow(int row, Copy how) {
        Select(row);
        if (how == Copy::Duplicate) {
            view->DuplicateLayer();
        } else {
            env.app->CopiedLayer = Design().LayerAt(row)->Clone();
            env.app->CopiedLayerKey = Design().KeyAt(row);
            view->InsertLayer();
        }
    }

    // The point in the window of a place in a layer row (units from the row's left and top edges).
    std::pair<double, double> RowPoint(int row, double relX, double relY) {
        double x = 0, y = 0, w = 0, h = 0;
        cwVListNew& list = *view->vlstLayers;
        list.Widget().AbsolutePixelRect(x, y, w, h);
        const double z = list.Widget().ZoomFactor();
        const double unitsY = list.HeaderHeight() + (row - list.ScrollIndex()) * list.RowHeight() + 1 + relY;
        return {x + relX * z, y + unitsY * z};
    }
    // A row pressed, dragged with the button held onto another row and released there.
    void DragRow(int from, int to) {
        auto [x0, y0] = RowPoint(from, 20, 20);
        headless::MouseMove(Form(), x0, y0, 0);
        headless::MouseDown(Form(), x0, y0);
        auto [x1, y1] = RowPoint(from, 24, 22);
        headless::MouseMove(Form(), x1, y1, 1);
        auto [x2, y2] = RowPoint(to, 20, 20);
        headless::MouseMove(Form(), x2, y2, 1);
        headless::MouseUp(Form(), x2, y2);
        headless::Pump();
    }

    // The load dialog's load of the template of that name, its event handled by the view.
    void Load(const std::string& name) {
        view->LoadTemplate = std::make_shared<cwLoadTemplate>(*env.app, ShellTemplateHost());
        ScopedConnection changed =
            view->LoadTemplate->TemplateChanged.Connect([this] { view->LoadTemplate_TemplateChanged(); });
        view->LoadTemplate->Init();
        auto rs = Cnn()->Query("Select Name From Layer Order By Name");
        int row = 0;
        while (row < rs->RecordCount() && rs->ValueMatrix(row, 0).ToString() != name)
            ++row;
        ASSERT_LT(row, rs->RecordCount()) << name;
        view->LoadTemplate->vlstTemplates().ListIndex(row);
        EXPECT_TRUE(view->LoadTemplate->LoadSelected());
        view->LoadTemplate.reset();
    }
    // The design saved as a template of that name, then emptied and loaded from it.
    void SaveAndLoad(const std::string& name) {
        ASSERT_TRUE(modDB::WriteCurrentLayerList(name, "", {}, 100, false));
        Design().ClearLayers();
        Load(name);
    }
};

// ---------------------------------------------------------------- delete and the effects menu

TEST_F(LayerIdentity, DeletingACopyLeavesTheOriginalsEffectLayer) {
    for (Copy copy : {Copy::Duplicate, Copy::Paste}) {
        for (Deletion how : {Deletion::Minus, Deletion::ListDeleteKey, Deletion::CanvasDeleteKey}) {
            SCOPED_TRACE(std::to_string(int(copy)) + " deleted by " + std::to_string(int(how)));
            Design().ClearLayers();
            auto original = AddImageLayer("101", "Star");
            Effect(0, "Glow");
            ASSERT_EQ(Keys(), (std::vector<std::string>{"101", kGlow}));
            CopyRow(0, copy);
            ASSERT_EQ(Keys(), (std::vector<std::string>{"101", "101", kGlow}));
            ASSERT_EQ(Design().LayerAt(1), original) << "the copy is on top";

            DeleteRow(0, how);
            ASSERT_EQ(Keys(), (std::vector<std::string>{"101", kGlow}));
            EXPECT_EQ(Design().LayerAt(0), original);
            EXPECT_EQ(Design().LayerAt(1)->EffType(), EffType::Glow);

            // Undone, the copy is back; deleted again, it still takes nothing of the original's.
            view->SetHistory(1);
            ASSERT_EQ(Keys(), (std::vector<std::string>{"101", "101", kGlow}));
            DeleteRow(0, how);
            EXPECT_EQ(Keys(), (std::vector<std::string>{"101", kGlow}));
            // The original takes its own effect layer with it.
            DeleteRow(0, how);
            EXPECT_TRUE(Keys().empty());
        }
    }
}

TEST_F(LayerIdentity, AnEffectChosenForACopyLeavesTheOriginalsEffect) {
    auto original = AddImageLayer("101", "Star");
    Effect(0, "Glow");
    CopyRow(0, Copy::Duplicate);
    auto copy = Design().LayerAt(0);
    ASSERT_NE(copy, original);

    Effect(0, "Mirroring");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"101", kMirroring, "101", kGlow}));
    EXPECT_EQ(Design().LayerAt(1)->EffType(), EffType::Mirroring);
    EXPECT_EQ(Design().LayerAt(2), original);
    EXPECT_EQ(Design().LayerAt(3)->EffType(), EffType::Glow);
    EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1));

    // Choosing again for the copy replaces only the copy's effect.
    Effect(0, "WallShadow");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"101", std::string("Wall Shadow") + kStamp, "101", kGlow}));
    // The original chooses too: its glow makes way, the copy's shadow stays.
    Effect(2, "Mirroring");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"101", std::string("Wall Shadow") + kStamp, "101", kMirroring}));
    EXPECT_EQ(Design().LayerAt(2), original);
    // Deleting the original below takes its mirroring and leaves the copy's shadow.
    DeleteRow(2, Deletion::Minus);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"101", std::string("Wall Shadow") + kStamp}));
    EXPECT_EQ(Design().LayerAt(0), copy);
}

TEST_F(LayerIdentity, ANewEffectIsMadeForTheLayerWhoseEffectLiesAboveIt) {
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"ArrowUp", [this] {
             Select(1);
             LayerBar("ArrowUp");
         }},
        {"row drag", [this] {
             Select(1);
             DragRow(1, 0);
         }},
    };
    for (const auto& [what, moveGlowUp] : moves) {
        SCOPED_TRACE(what);
        Design().ClearLayers();
        auto layer = AddImageLayer("101", "Star");
        auto below = AddImageLayer("102", "Box");
        Effect(0, "Glow");
        ASSERT_EQ(Keys(), (std::vector<std::string>{"101", kGlow, "102"}));
        moveGlowUp();
        ASSERT_EQ(Keys(), (std::vector<std::string>{kGlow, "101", "102"}));

        Effect(1, "Mirroring");
        EXPECT_EQ(Keys(), (std::vector<std::string>{"101", kMirroring, "102"}));
        EXPECT_EQ(Design().LayerAt(0), layer);
        EXPECT_EQ(Design().LayerAt(1)->EffSymbolKey(), "101") << "made for the layer, not for the one below";
        EXPECT_EQ(Design().LayerAt(2), below);
        EXPECT_EQ(view->vlstLayers->ListIndex(), 1);
        EXPECT_EQ(Design().CurrentLayer(), Design().LayerAt(1));
    }
}

// ---------------------------------------------------------------- design elements added twice

TEST_F(LayerIdentity, DeletingADesignElementAddedTwiceRemovesThatLayerAndItsOwnEffects) {
    // Two elements of the Flat theme Arrows.
    for (auto [id, name] : {std::pair{57, "Arrow"}, {58, "Circle"}}) {
        const std::string svg = RectSvg(40, 40, 100, 100, "#c03020");
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay) Values (?, ?, ?, 1, 1, 0)",
                          {Variant(id), Variant(std::string(name)), Variant(Bytes(svg.begin(), svg.end()))});
    }
    env.app->rsStylesThemes.reset();
    view->Init_TreeAndVlstOverlays();
    auto treeRow = [this](const std::string& text) {
        TreeRowInfo r;
        for (int i = 0; view->TreeModel->DS->TreeRow(i, r); ++i)
            if (r.text == text) return i;
        return -1;
    };
    view->treeOverlays->ToggleNode(treeRow("Flat"));
    view->treeOverlays->ListIndex(-1);
    view->treeOverlays->ListIndex(treeRow("Arrows"));
    // The element of that name put on top of the design, as a double click does.
    auto addElement = [this](const std::string& name) {
        int row = 0;
        while (row < view->vlstOverlays->ListCount() && view->GetOverlayItem(row)->FriendlyName() != name)
            ++row;
        ASSERT_LT(row, view->vlstOverlays->ListCount()) << name;
        view->vlstOverlays->ListIndex(row);
        view->vlstOverlays_DblClick();
    };

    // The copy added second has no effect of its own: the first one keeps its glow.
    addElement("Arrow");
    Effect(0, "Glow");
    auto first = Design().LayerAt(0);
    addElement("Arrow");
    ASSERT_EQ(Keys(), (std::vector<std::string>{"57", "57", kGlow}));
    view->RunElementCommand("Delete");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"57", kGlow}));
    EXPECT_EQ(Design().LayerAt(0), first);

    // Each copy with its own effect: the top-most goes with its own.
    Design().ClearLayers();
    view->vlstLayers->ListCount(0);
    addElement("Circle");
    Effect(0, "Glow");
    addElement("Circle");
    Effect(0, "Mirroring");
    ASSERT_EQ(Keys(), (std::vector<std::string>{"58", kMirroring, "58", kGlow}));
    view->RunElementCommand("Delete");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"58", kGlow}));
}

// ---------------------------------------------------------------- templates

TEST_F(LayerIdentity, AfterATemplateLoadAGlowIsNamedGlow) {
    // A text layer and an image layer, each with a glow.
    auto text = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    text->Init(Variant(std::string("Text010124090000")), Bytes(), "Text", none, true, -1, 2,
               R"({"TextContent":"Hi"})");
    text->SettingsRefresh();
    Design().AddLayer(text, "Text010124090000");
    AddImageLayer("101", "Star");
    Effect(0, "Glow");
    Effect(2, "Glow");
    ASSERT_EQ(Design().LayerCount(), 4);

    SaveAndLoad("Glows");
    std::vector<std::string> names;
    for (int i = 0; i < Design().LayerCount(); ++i) names.push_back(Design().LayerAt(i)->FriendlyName());
    EXPECT_EQ(names, (std::vector<std::string>{"Text", "Glow", "Star", "Glow"}));
}

TEST_F(LayerIdentity, CopiesKeepTheirOwnEffectsThroughATemplate) {
    for (int deleted : {0, 2}) {
        SCOPED_TRACE(deleted);
        Design().ClearLayers();
        AddImageLayer("101", "Star");
        Effect(0, "Glow");
        CopyRow(0, Copy::Duplicate);
        Effect(0, "Mirroring");
        ASSERT_EQ(Keys(), (std::vector<std::string>{"101", kMirroring, "101", kGlow}));

        SaveAndLoad("Copies");
        ASSERT_EQ(Keys(), (std::vector<std::string>{"101", kMirroring, "101", kGlow}));
        DeleteRow(deleted, Deletion::Minus);
        // The other copy and its own effect stay.
        const std::string kept = deleted == 0 ? kGlow : kMirroring;
        EXPECT_EQ(Keys(), (std::vector<std::string>{"101", kept}));
    }
}

TEST_F(LayerIdentity, AnOlderTemplateLinksItsEffectsByKey) {
    AddImageLayer("101", "Star");
    Design().ClearLayers();
    // Entries as templates were stored before: no identities. Two layers of the key, the glow made for
    // the top-most of them.
    auto entry = [](const std::string& key, const std::string& settings) {
        cLayersEntries e;
        e.Key(key);
        e.ImageIDs("101");
        e.Settings(settings);
        return e.Content();
    };
    const std::vector<std::string> contents = {
        entry("101", "{}"),
        entry("Glow010124090000", R"({"EffType":5,"EffSymbolKey":"101","EffBlur":3.0,"Opacity":100.0})"),
        entry("101", "{}"),
    };
    struct Case {
        int deleted;
        std::vector<std::string> left;
    };
    for (const Case& c : {Case{0, {"101"}}, Case{2, {"101", "Glow010124090000"}}}) {
        SCOPED_TRACE(c.deleted);
        ASSERT_GT(modDB::WriteTemplateContents("Older", "", Bytes(), 100, false, contents), 0);
        Load("Older");
        ASSERT_EQ(Keys(), (std::vector<std::string>{"101", "Glow010124090000", "101"}));
        EXPECT_EQ(Design().LayerAt(1)->FriendlyName(), "Glow");
        EXPECT_FALSE(Design().LayerAt(1)->SvgBytes().empty()) << "drawn from its symbol";
        DeleteRow(c.deleted, Deletion::Minus);
        EXPECT_EQ(Keys(), c.left);
    }
}

} // namespace

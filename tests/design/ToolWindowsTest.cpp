// The design view's tool windows: where the editor opens, which keys open which editor, and when its
// change becomes an undo step.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "effects/cwClipForm.h"
#include "model/LayerCodes.h"
#include "platform/core/KeyedCollection.h"

using namespace pv;
using namespace designtest;

namespace {

// Opens the design view's tool windows headlessly and compares what they leave behind: place and
// size, undo snapshots, command states, candidate lists and released editors. A test adds layers,
// selects a row, queues an action for the coming dialog and then calls ShowToolWindow with an
// editor's key. The queued action runs while the dialog is up, plays the user's part or copies
// values into locals, and the expectations read those locals once ShowToolWindow has returned. So
// the action has to be queued before the call, and the row selected before that.
class ToolWindowsTest : public ShownViewFixture {
  protected:
    // The screen place of the dialog as the layer list gives it: right of the list at the row's top.
    std::pair<double, double> Beside(int row) {
        // The offsets come back in screen pixels, while the list's width, the 36 of its header and
        // the 70 of a row are widget units, so only the latter are multiplied by the zoom. Row 2
        // at zoom 1.25 starts (36 + 140) * 1.25 = 220 pixels below the list's top.
        const WidgetCore& list = view->vlstLayers->Widget();
        double x = 0, y = 0;
        list.CalculateScreenOffsets(x, y);
        const double z = list.ZoomFactor();
        return {x + (list.Width() + 5) * z, y + (36 + 70.0 * row) * z};
    }
};

TEST_F(ToolWindowsTest, TheEditorOpensRightOfTheListAtTheSelectedRowAndEndsInsideTheWindow) {
    // Ten layers with the keys "11" to "20", so that the highest row used below, 7, exists.
    for (int i = 0; i < 10; ++i)
        AddImageLayer(std::to_string(11 + i), "Star", R"({"EffBlur":2})");
    struct Case {
        double zoom;
        int row;
        const char* key;
        double height; // of the editor, units
    };
    // Both outcomes of the clamp occur. Row 2 at 1.25 stays beside its row, as the line editor may
    // start as low as 720 - 170 * 1.25 = 507.5. Row 6 at 1.25 starts at least 570 pixels down,
    // below the 457.5 allowed for the mirroring editor, and is moved up.
    const Case cases[] = {{1.0, 0, "Blur", 110},
                          {1.0, 1, "Glow", 150},
                          {1.25, 2, "Line", 140},
                          {1.0, 7, "Glow", 150},
                          {1.25, 6, "Mirroring", 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " row " + std::to_string(c.row) + " zoom " +
                     std::to_string(c.zoom));
        GConfig()->UserZoom(c.zoom);
        main->Form->Move(0, 0, 1280, 720);
        headless::Pump();
        // The list has to be laid out for the new zoom before Beside measures it; otherwise the
        // expected place would come from the previous case's layout.
        view->HandleResize(main->Form->InnerWidth(), main->Form->InnerHeight());
        Select(c.row);
        auto [x, y] = Beside(c.row);
        // The window is 720 pixels high; the dialog with its caption bar ends at its bottom at the lowest.
        const double lowest = 720 - (c.height + 30) * c.zoom;
        // No real dialog is -1 high, so a dialog that fails to open shows up as a failed height
        // check.
        double left = -1, top = -1, height = -1;
        WhenDialogOpens([&](FormWindow& form) {
            left = form.Left();
            top = form.Top();
            height = form.Height();
        });
        view->ShowToolWindow(c.key);
        // Windows lie on whole pixels.
        EXPECT_NEAR(left, x, 0.5);
        EXPECT_NEAR(top, std::min(y, lowest), 0.5);
        EXPECT_NEAR(height, (c.height + 30) * c.zoom, 1);
    }
    // Row 7 at zoom 1 lies below 540 (720 - 30 - 150), so its glow editor was moved up there.
    GConfig()->UserZoom(1.0);
    // The last case left the layout at zoom 1.25. At zoom 1 row 7 starts 526 pixels below the
    // list's top, so passing 540 also needs the list to begin more than 14 pixels down.
    view->HandleResize(main->Form->InnerWidth(), main->Form->InnerHeight());
    EXPECT_GT(Beside(7).second, 540);
}

TEST_F(ToolWindowsTest, NothingOpensForAHiddenLayerAndAnyOtherKeyClosesTheOpenDialog) {
    AddImageLayer("11", "Star", "{}", false);
    AddImageLayer("12", "Star");
    // While a dialog is open: a hidden layer's empty key closes nothing; a visible one's unknown key does.
    bool stillOpen = false;
    // The action is queued once for both attempts: the count of 1 after the first shows that no
    // dialog consumed it, and the 0 after the second shows that one did.
    headless::OnModal([&](FormWindow& form) {
        view->vlstLayers->ListIndex(0);
        view->ShowToolWindow("");
        // Has to be noted here, between the two calls, because the unknown key then ends the
        // dialog and ToolDialog().Form is empty afterwards.
        stillOpen = form.Visible() && form.Loaded();
        view->vlstLayers->ListIndex(1);
        view->ShowToolWindow("NoSuchEditor");
    });
    Select(0);
    view->ShowToolWindow("Blur");
    EXPECT_EQ(headless::PendingModalActions(), 1) << "no editor for a hidden layer";
    Select(1);
    view->ShowToolWindow("Blur");
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(ToolDialog().Form) << "closed by the unknown key";
    EXPECT_FALSE(view->ConfigBlur) << "the editor is released with its window";
}

TEST_F(ToolWindowsTest, AClosedEditorStoresASnapshotWhenItChangedTheLayerOrALayerAwaitsItsFirst) {
    AddImageLayer("11", "Star", R"({"EffBlur":2})");
    AddImageLayer("12", "Background Square");
    struct Row {
        const char* key;
        std::function<void(cSVGItem&)> change; // what the user changes in it
        bool disablesEffects;
    };
    const Row rows[] = {
        {"Glow", [](cSVGItem& l) { l.Opacity(55); }, false},
        {"Blur", [](cSVGItem& l) { l.EffBlur(7); }, false},
        {"Mirroring", [](cSVGItem& l) { l.EffOpacity1(20); }, true},
        {"Line", [](cSVGItem& l) { l.EffLineWidth(9); }, false},
        {"ShadowLong", [](cSVGItem& l) { l.LSAngle(90); }, true},
        {"WallShadow", [](cSVGItem& l) { l.EffOffsetX(3); }, true},
        {"Text", [](cSVGItem& l) { l.TextContent("Hello"); }, false},
        {"ClipWithIcon", [](cSVGItem& l) { l.ClipIOffset(33); }, false},
        {"Shapes", [](cSVGItem& l) { l.ID(Variant(int32_t(999))); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        struct Case {
            bool change, pending;
            int snapshots;
        };
        // The changing case runs once per editor, since the setters write fixed values: a second
        // run would set what is already there and change nothing.
        for (const Case& c : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
            Select(0);
            // Some editors leave this command disabled. Enabling it before each opening keeps the
            // mirroring editor's result, for one, from reaching the check of the line editor that
            // follows.
            Command("Effects").Widget().Enabled(true);
            // A pending state differs from the last one stored, as after a new layer.
            if (c.pending) Design().CurrentLayer()->Opacity(Design().CurrentLayer()->Opacity() == 41 ? 42 : 41);
            view->HistoryPending(c.pending);
            // Counted after the preparation, so that only snapshots stored by the opening itself
            // enter the difference.
            const int before = Snapshots();
            std::string editor;
            WhenDialogOpens([&](FormWindow& form) {
                editor = form.Widgets().Item("ToolWindows")->TypeName();
                if (c.change) r.change(*Design().CurrentLayer());
            });
            view->ShowToolWindow(r.key);
            EXPECT_FALSE(editor.empty());
            EXPECT_EQ(Snapshots() - before, c.snapshots) << "change " << c.change << " pending " << c.pending;
            // The flag is used up by closing: the state it announced is now in the history, and a
            // later close would otherwise store it twice.
            EXPECT_FALSE(view->HistoryPending());
            EXPECT_EQ(Command("Effects").Widget().Enabled(), !r.disablesEffects);
        }
    }
    EXPECT_FALSE(view->Glow || view->ConfigBlur || view->Reflect || view->Line || view->ShadowLong ||
                 view->WallShadow || view->SVGProps || view->ClipWithIcon || view->SVGShapes);
}

TEST_F(ToolWindowsTest, TheFormClipEditorStoresAClipJustMadeAndShowsTheFrameWhileOpen) {
    auto layer = AddImageLayer("11", "Star");
    struct Case {
        const char* what;
        bool exists, pending, change, deleteIt;
        int snapshots;
    };
    // A pending flag alone is not enough here. When the clip just made is deleted again in the
    // editor, the layer is back where it was, so no step is stored although the flag was set.
    const Case cases[] = {
        {"no clip, nothing pending, unchanged", false, false, false, false, 0},
        {"a clip just made, unchanged", true, true, false, false, 1},
        {"a clip just made and deleted in the editor", true, true, false, true, 0},
        {"an old clip changed", true, false, true, false, 1},
        {"an old clip unchanged", true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->ClipExists(c.exists);
        Select(0);
        view->HistoryPending(c.pending);
        const int before = Snapshots();
        bool checkedWhileOpen = false, frameWhileOpen = false;
        std::string editor;
        WhenDialogOpens([&](FormWindow& form) {
            editor = form.Widgets().Item("ToolWindows")->TypeName();
            // Command state and frame are sampled inside the dialog because both are expected to
            // be off again after it closes.
            checkedWhileOpen = Command("ClipWithForm").Checked();
            frameWhileOpen = view->ClipForm->Widget().Visible();
            if (c.change) layer->ClipDX(0.5);
            if (c.deleteIt) layer->ClipExists(false);
        });
        view->ShowToolWindow("ClipWithForm");
        EXPECT_EQ(editor, "cwClipSelect");
        EXPECT_TRUE(checkedWhileOpen);
        EXPECT_TRUE(frameWhileOpen);
        EXPECT_EQ(Snapshots() - before, c.snapshots);
        EXPECT_FALSE(Command("ClipWithForm").Checked());
        EXPECT_FALSE(view->ClipForm->Widget().Visible());
        EXPECT_FALSE(view->ClipSelect);
        // Cleared by hand so that the next case changes the clip and selects the row without a
        // flag left from this one.
        view->HistoryPending(false);
    }
}

TEST_F(ToolWindowsTest, RotationIsAnUndoStepOnlyWhenTheAngleChanged) {
    AddImageLayer("11", "Star");
    AddImageLayer("Wall Shadow030124140509", "Wall Shadow", R"({"EffType":2,"EffSymbolKey":"11"})");
    AddImageLayer("Long Shadow030124140509", "Long Shadow",
                  R"({"EffType":1,"EffSymbolKey":"12","EffBGKey":"11"})");
    AddImageLayer("12", "Circle");
    std::vector<std::string> refreshed;
    // Connected after the layers are added, so the list holds only changes announced from here on.
    ScopedConnection watch =
        Design().LayerChanged.Connect([&](const std::shared_ptr<cSVGItem>& l) { refreshed.push_back(Design().KeyOf(l.get())); });
    Select(0);
    view->HistoryPending(true);
    int before = Snapshots();
    std::string editor;
    WhenDialogOpens([&](FormWindow& form) { editor = form.Widgets().Item("ToolWindows")->TypeName(); });
    view->ShowToolWindow("Rotation");
    EXPECT_EQ(editor, "cwRotation");
    EXPECT_EQ(Snapshots(), before) << "the same angle: nothing, whatever is pending";
    EXPECT_TRUE(refreshed.empty());
    // With the flag down, the one snapshot expected next can only come from the new angle. The
    // count in before still holds, as the first opening stored nothing.
    view->HistoryPending(false);

    WhenDialogOpens([&](FormWindow&) { Design().CurrentLayer()->Angle(45); });
    view->ShowToolWindow("Rotation");
    EXPECT_EQ(Snapshots(), before + 1);
    // The design names the rotated layer, its effect layer and the shadow that falls on it.
    for (const char* key : {"11", "Wall Shadow030124140509", "Long Shadow030124140509"})
        EXPECT_NE(std::find(refreshed.begin(), refreshed.end(), key), refreshed.end()) << key;
    // Layer "12" is the symbol of the long shadow, but that shadow is refreshed because it falls
    // on "11"; the refresh does not spread from the shadow back to its symbol.
    EXPECT_EQ(std::find(refreshed.begin(), refreshed.end(), "12"), refreshed.end()) << "the other symbol stays";
    EXPECT_FALSE(view->Rotation);
}

TEST_F(ToolWindowsTest, TheClipWithIconEditorListsTheImagesAboveTheSelectedRow) {
    AddImageLayer("11", "Circle");
    AddImageLayer("Text030124140509", "Text");
    AddImageLayer("12", "Star");
    AddImageLayer("13", "Square");
    Select(3);
    std::vector<std::string> listed;
    // The keys are copied while the editor is open, and compared after it has closed.
    WhenDialogOpens([&](FormWindow&) { listed = env.app->CandidateLayers->Keys(); });
    view->ShowToolWindow("ClipWithIcon");
    // Of the three rows above the selected one the text layer is left out, and the selected "13"
    // is not offered either. The order is that of the rows.
    EXPECT_EQ(listed, (std::vector<std::string>{"11", "12"}));
}

TEST_F(ToolWindowsTest, TheShadowEditorsListTheShapesFromTheSelectedRowDown) {
    AddImageLayer("11", "Circle");
    AddImageLayer("12", "Star");
    AddImageLayer("13", "Person");
    AddImageLayer("14", "Rectangle");
    Select(1);
    std::vector<std::string> listed;
    WhenDialogOpens([&](FormWindow&) { listed = env.app->CandidateLayers->Keys(); });
    view->ShowToolWindow("WallShadow");
    // Unlike the clip's list, this one includes the selected row itself. "11" lies above it, and
    // "13", the person, is not taken as a shape.
    EXPECT_EQ(listed, (std::vector<std::string>{"12", "14"}));
}

} // namespace

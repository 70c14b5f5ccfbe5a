// The element library and templates in the design tab of the main window under X, driven through the
// X server: a theme of the design elements chosen in the tree, one element added by a double click and
// another dragged onto the layer list below its last row, the design saved as a template through the
// layer bar's "Save", emptied, and loaded back through its "Open". The screenshots land in the build
// folder.
#include "DesignOnX11.h"

#include "app/cfToolDialog.h"
#include "data/cwLoadTemplate.h"
#include "data/cwSaveTemplate.h"
#include "model/cUndoRedo.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

using namespace pv;
using namespace pvtest;
using namespace designx11;

namespace {

// A point of a widget on the screen (units from its top-left corner) as xdotool's two arguments.
std::vector<std::string> PointOf(WidgetCore& w, double dx, double dy) {
    return ScreenPoint(w, dx, dy);
}

TEST_F(DesignViewOnX11, ElementsAreAddedAndTheDesignIsSavedAsATemplateAndLoadedBack) {
    // The library: two design elements of the theme Borders, a red square and a blue band.
    auto& cnn = *Cnn();
    cnn.ExecuteSql("Insert Into Styles (ID, Name) Values (2, 'Design Elements')");
    cnn.ExecuteSql("Insert Into Themes (ID, Name) Values (21, 'Borders')");
    const std::pair<const char*, std::string> elements[] = {
        {"Band", Doc("<rect x='0' y='160' width='256' height='60' fill='#2050d0'/>")},
        {"Square", Doc("<rect x='64' y='32' width='128' height='96' fill='#e02020'/>")},
    };
    int id = 60;
    for (auto& [name, svg] : elements)
        cnn.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 2, 21)",
                       {Variant(++id), Variant(std::string(name)), Variant(Bytes(svg.begin(), svg.end()))});

    cfMain& main = fMain();
    main.Form->Move(0, 0, 1500, 950);
    main.Form->Show(0);
    ASSERT_TRUE(view);
    cDesign& design = G().Design();
    cwVListNew& list = *view->vlstOverlays;
    cwVListNew& layers = *view->vlstLayers;
    cwTree& tree = *view->treeOverlays;
    cwCanvas& canvas = *view->Canvas;

    auto clickItem = [&](const char* key) {
        WidgetCore& w = view->ToolItem(*view->tbarLayers, key)->Widget();
        auto p = PointOf(w, -1, -1);
        Xdo({"mousemove", p[0], p[1], "click", "1"});
    };
    auto dialogShown = [&](const char* type) {
        auto form = ToolDialog().Form;
        return form && form->Visible() && form->Widgets().Exists("ToolWindows") &&
               form->Widgets().Item("ToolWindows")->TypeName() == type;
    };
    // The rows of the element list and of the layer list, in units from the list's top-left corner.
    auto elementRow = [&](int row) { return list.HeaderHeight() + list.RowHeight() * (row + 0.5); };
    auto layerRow = [&](int row) { return layers.HeaderHeight() + layers.RowHeight() * (row + 0.5); };
    auto keys = [&] { return design.LayerKeys(); };

    Bytes thumbnail;
    std::shared_ptr<DrawingSurface> addedShot, saveShot, loadShot, loadedShot;
    Place canvasAt;
    double W = 0;
    const std::string failed = RunSteps(
        *main.Form,
        {
            {"the design tab painted", nullptr,
             [&] { return canvas.PaintedWidth() > 300 && tree.ListCount() == 3; }},
            // The tree: "Design Elements" with its theme Borders, then "Styles & Themes".
            {"the theme Borders chosen", [&] { ClickAt(tree.Widget(), 80, tree.RowHeight() * 1.5); },
             [&] { return list.ListCount() == 2 && list.ListIndex() == 0; }},
            {"the band added by a double click",
             [&] {
                 auto p = PointOf(list.Widget(), 100, elementRow(0));
                 Xdo({"mousemove", p[0], p[1], "click", "--repeat", "2", "--delay", "80", "1"});
             },
             [&] { return keys() == std::vector<std::string>{"61"} && layers.ListIndex() == 0; }},
            {"the square dragged below the last layer",
             [&] {
                 auto from = PointOf(list.Widget(), 100, elementRow(1));
                 auto to = PointOf(layers.Widget(), 100, layerRow(2));
                 const int fx = std::stoi(from[0]), fy = std::stoi(from[1]), tx = std::stoi(to[0]),
                           ty = std::stoi(to[1]);
                 std::vector<std::string> args = {"mousemove", from[0], from[1], "mousedown", "1"};
                 for (int k = 1; k <= 8; ++k)
                     args.insert(args.end(),
                                 {"sleep", "0.05", "mousemove", std::to_string(fx + (tx - fx) * k / 8),
                                  std::to_string(fy + (ty - fy) * k / 8)});
                 args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
                 Xdo(args);
             },
             [&] {
                 return keys() == std::vector<std::string>{"61", "62"} && layers.ListIndex() == 1;
             }},
            {"the screenshot of the two elements",
             [&] {
                 canvasAt = Place(canvas.Widget());
                 W = canvas.Width();
                 addedShot = Screenshot("design_elements_added.png");
             },
             [&] { return addedShot != nullptr; }},
            // Saved as "Sunset".
            {"the save dialog", [&] { clickItem("Save"); }, [&] { return dialogShown("cwSaveTemplate"); }},
            {"the name typed",
             [&] {
                 auto p = PointOf(view->SaveTemplate->txtName().Widget(), -1, -1);
                 Xdo({"mousemove", p[0], p[1], "click", "1", "type", "--delay", "60", "Sunset"});
             },
             [&] { return view->SaveTemplate && view->SaveTemplate->txtName().Text() == "Sunset"; }},
            {"the screenshot of the save dialog", [&] { saveShot = Screenshot("design_template_save.png"); },
             [&] { return saveShot != nullptr; }},
            {"saved",
             [&] {
                 auto p = PointOf(view->SaveTemplate->btnSave().Widget(), -1, -1);
                 Xdo({"mousemove", p[0], p[1], "click", "1"});
             },
             [&] {
                 if (view->SaveTemplate || view->TemplateName != "Sunset" || design.DesignChanged()) return false;
                 auto stored = Cnn()->Query("Select Thumbnail From Layer Where Name = 'Sunset'");
                 if (stored->RecordCount() == 1) thumbnail = stored->ValueMatrix(0, 0).ToBytes();
                 return !thumbnail.empty();
             }},
            // Emptied, then loaded back.
            {"the design emptied",
             [&] {
                 layers.ListIndex(-1);
                 design.ClearLayers();
                 view->SaveHistoryState();
             },
             [&] { return layers.ListCount() == 0; }},
            {"the load dialog", [&] { clickItem("Open"); }, [&] { return dialogShown("cwLoadTemplate"); }},
            {"the template chosen",
             [&] {
                 cwVListNew& templates = view->LoadTemplate->vlstTemplates();
                 auto p =
                     PointOf(templates.Widget(), 150, templates.HeaderHeight() + templates.RowHeight() / 2.0);
                 Xdo({"mousemove", p[0], p[1], "click", "1"});
             },
             [&] { return view->LoadTemplate && view->LoadTemplate->btnLoad().Widget().Enabled(); }},
            {"the screenshot of the load dialog", [&] { loadShot = Screenshot("design_template_load.png"); },
             [&] { return loadShot != nullptr; }},
            {"loaded",
             [&] {
                 auto p = PointOf(view->LoadTemplate->btnLoad().Widget(), -1, -1);
                 Xdo({"mousemove", p[0], p[1], "click", "1"});
             },
             [&] {
                 return !view->LoadTemplate && !dialogShown("cwLoadTemplate") &&
                        keys() == std::vector<std::string>{"61", "62"};
             }},
            {"the screenshot of the loaded design",
             [&] { loadedShot = Screenshot("design_template_loaded.png"); },
             [&] { return loadedShot != nullptr; }},
        });
    ASSERT_EQ(failed, "");

    // Taken over: the top layer selected, the history started anew, the design unchanged.
    EXPECT_EQ(layers.ListIndex(), 0);
    EXPECT_EQ(design.CurrentLayer(), design.LayerAt(0));
    EXPECT_FALSE(design.History().UndoEnabled());
    EXPECT_FALSE(design.DesignChanged());
    EXPECT_EQ(view->TemplateName, "Sunset");
    auto thumb = DrawingSurface::DecodePng(thumbnail);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 64);

    // The canvas, after the drops and after the load: the band (on top) and the square below it.
    for (auto& shot : {addedShot, loadedShot}) {
        ASSERT_TRUE(shot);
        const double c = 40 + W / 2;
        EXPECT_TRUE(Reddish(At(*shot, canvasAt, c, 40 + W * 80 / 256)))
            << std::hex << At(*shot, canvasAt, c, 40 + W * 80 / 256);
        EXPECT_TRUE(Bluish(At(*shot, canvasAt, c, 40 + W * 190 / 256)));
    }
}

} // namespace

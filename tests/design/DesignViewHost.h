#pragma once
// The design view in the program's main window on the headless backend, for the tests of its layer
// list, enabled states and history: small layers put into the design, the list brought in step,
// rows pressed, dragged and released with the mouse, and the tool windows the view asks for noted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "data/cConfig.h"
#include "design/cvIconDesignView.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace designtest {

// The view, with the tool windows it opens noted instead of shown.
class RecordingDesignView : public pv::cvIconDesignView {
public:
    using cvIconDesignView::cvIconDesignView;
    void ShowToolWindow(const std::string& WidgetKey) override { ToolWindows.push_back(WidgetKey); }
    std::vector<std::string> ToolWindows;
};

class DesignViewHost : public EnvFixture {
protected:
    RecordingDesignView* view = nullptr;
    pv::cfMain* main = nullptr;

    void SetUp() override {
        EnvFixture::SetUp();
        for (const char* key : {"RemoveIcon", "IconSelection"})
            pv::ResourcesCnn()->ExecuteSql(
                "Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                {pv::Variant(std::string(key)), pv::Variant(std::string(key)), pv::Variant("tip " + std::string(key))});
        env.LoadTexts();
        pv::GConfig()->UserZoom(1.0);
        pv::GConfig()->HistoryMax(50);
        env.app->Views().RegisterDesignView([this](pv::cDesign& design, pv::AppContext& app) {
            auto v = std::make_shared<RecordingDesignView>(design, app);
            view = v.get();
            return v;
        });
        main = &pv::fMain();
        main->Form->Show(0);
        pv::headless::Resize(*main->Form, 1400, 900);
        pv::headless::Pump();
        ASSERT_TRUE(view);
        view->HandleResize(1400, 900);
        pv::headless::Pump();
    }

    pv::cwVListNew& List() { return *view->vlstLayers; }
    pv::FormWindow& Form() { return *main->Form; }

    // Layers from the top down, each a rectangle of its own colour; the list shows them.
    void Add(const std::string& key, std::shared_ptr<pv::cSVGItem> layer) {
        Design().AddLayer(std::move(layer), key);
        List().ListCount(Design().LayerCount());
    }
    std::shared_ptr<pv::cSVGItem> Rect(const std::string& name, const std::string& fill = "#3060c0",
                                       const std::string& settings = "{}") {
        return Layer(RectSvg(32, 32, 192, 192, fill), name, true, settings);
    }
    // Rows a, b, c, ... as keys and names.
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string name(1, char('a' + i));
            Add(name, Rect(name));
        }
    }
    std::vector<std::string> Keys() { return Design().LayerKeys(); }
    int Snapshots() { return view->History().HistoryCount(); }
    // Selects the row and loads its layer, as a click does.
    void Select(int row) {
        if (List().ListIndex() == row) view->vlstLayers_Click();
        else List().ListIndex(row); // raises Click
    }

    // The point in the window of a place in a row (units from the row's left and top edges).
    struct Point {
        double x, y;
    };
    Point RowPoint(int row, double relX, double relY) {
        double x = 0, y = 0, w = 0, h = 0;
        List().Widget().AbsolutePixelRect(x, y, w, h);
        const double z = List().Widget().ZoomFactor();
        const double unitsY = List().HeaderHeight() + (row - List().ScrollIndex()) * List().RowHeight() + 1 + relY;
        return {x + relX * z, y + unitsY * z};
    }
    void MoveTo(Point p, int buttons = 0) { pv::headless::MouseMove(Form(), p.x, p.y, buttons); }
    void Press(Point p) {
        MoveTo(p);
        pv::headless::MouseDown(Form(), p.x, p.y);
    }
    void Release(Point p) { pv::headless::MouseUp(Form(), p.x, p.y); }
    // A press on a row, a move with the button held onto another, and the release there.
    void Drag(int from, int to) {
        Press(RowPoint(from, 20, 20));
        MoveTo(RowPoint(from, 24, 22), 1);
        MoveTo(RowPoint(to, 20, 20), 1);
        Release(RowPoint(to, 20, 20));
        pv::headless::Pump();
    }

    bool ItemEnabled(pv::cwToolBar& bar, const char* key) {
        auto* item = pv::cvIconDesignView::ToolItem(bar, key);
        return item && item->Widget().Enabled();
    }
};

} // namespace designtest

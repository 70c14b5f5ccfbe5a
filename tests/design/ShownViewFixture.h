#pragma once
// The design view in the shown main window, with layers made from library images (each one a row of
// the main database's Images, so that a layer can take its drawing back from there), a fixed clock for
// the keys of new layers, the tool dialog answered by a scripted step, and the snapshots counted.
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "DesignTestSupport.h"
#include "app/cfMain.h"
#include "app/modGlobals.h"
#include "app/modTemplateHost.h"
#include "data/cConfig.h"
#include "data/cwLoadTemplate.h"
#include "design/DesignLayerKeys.h"
#include "design/cvIconDesignView.h"
#include "model/cUndoRedo.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "widgets/cwToolBar.h"
#include "widgets/cwToolBarItem.h"
#include "widgets/cwVListNew.h"

namespace designtest {

// 3 January 2024, 14:05:09 local time: the stamp "030124140509".
inline std::chrono::system_clock::time_point FixedTime() {
    std::tm t{};
    t.tm_mday = 3, t.tm_mon = 0, t.tm_year = 124, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9, t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}
inline constexpr const char* kStamp = "030124140509";

class ShownViewFixture : public EnvFixture {
  protected:
    pv::cvIconDesignView* view = nullptr;
    pv::cfMain* main = nullptr;

    void SetUp() override {
        EnvFixture::SetUp();
        pv::GConfig()->UserZoom(1.0);
        pv::GConfig()->HistoryMax(50);
        pv::LayerKeys::SetClock(FixedTime);
        env.app->Views().RegisterDesignView([this](pv::cDesign& design, pv::AppContext& app) {
            auto v = std::make_shared<pv::cvIconDesignView>(design, app);
            view = v.get();
            return v;
        });
        main = &pv::fMain();
        main->Form->Show(0);
        pv::headless::Pump();
        ASSERT_TRUE(view);
    }
    void TearDown() override {
        pv::LayerKeys::SetClock({});
        EnvFixture::TearDown();
    }

    static std::string Svg(const std::string& body) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" +
               body + "</svg>";
    }
    // A layer of a new library image (by default a blue square in the middle of the 256-unit area) added
    // at the end of the design under its key, with no row selected.
    std::shared_ptr<pv::cSVGItem> AddImageLayer(const std::string& key, const std::string& name = "layer",
                                                const std::string& settings = "{}", bool visible = true,
                                                std::string svg = "") {
        if (svg.empty()) svg = RectSvg(64, 64, 128, 128, "#2060c0");
        const int32_t id = ++lastImageId_;
        pv::Cnn()->ExecuteSql(
            "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 1)",
            {pv::Variant(id), pv::Variant(name), pv::Variant(pv::Bytes(svg.begin(), svg.end()))});
        auto layer = std::make_shared<pv::cSVGItem>();
        std::shared_ptr<pv::cColorItem> none;
        layer->Init(pv::Variant(id), pv::Bytes(svg.begin(), svg.end()), name, none, visible, -1, 2, settings);
        Design().AddLayer(layer, key);
        view->vlstLayers->ListIndex(-1);
        view->vlstLayers->ListCount(Design().LayerCount());
        return layer;
    }
    // The style and theme of the library images the layers are made from, for the queries that read
    // the images with them (a template load, the icon grid).
    void AddImageStyleAndTheme() {
        pv::Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Flat')");
        pv::Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Arrows')");
    }
    // Selects the row, loading its layer also when the row was selected already.
    void Select(int row) {
        view->vlstLayers->ListCount(Design().LayerCount());
        view->vlstLayers->ListIndex(-1);
        view->vlstLayers->ListIndex(row);
    }
    int Snapshots() { return Design().History().HistoryCount(); }
    std::vector<std::string> Keys() { return Design().LayerKeys(); }
    pv::cwToolBarItem& Command(const char* key) {
        return static_cast<pv::cwToolBarItem&>(*view->tbarCanvas2->Widgets().Item(key));
    }
    // The next tool dialog: `look` runs while it is open, then the dialog closes as by its own button
    // (its form hides). Counts the dialogs shown.
    void WhenDialogOpens(std::function<void(pv::FormWindow&)> look = {}) {
        pv::headless::OnModal([this, look](pv::FormWindow& form) {
            ++dialogs;
            if (look) look(form);
            if (form.Loaded() && form.Visible()) form.Hide();
        });
    }
    int dialogs = 0;
    // The load dialog as the layer tool bar's "Open" shows it, its events handled by the view; the
    // template of that name loaded, or Close pressed when the name is empty.
    void LoadTemplateNamed(const std::string& name) {
        view->LoadTemplate = std::make_shared<pv::cwLoadTemplate>(*env.app, pv::ShellTemplateHost());
        pv::ScopedConnection changed =
            view->LoadTemplate->TemplateChanged.Connect([this] { view->LoadTemplate_TemplateChanged(); });
        pv::ScopedConnection closed = view->LoadTemplate->Closed.Connect([this] { view->LoadTemplate_Closed(); });
        view->LoadTemplate->Init();
        if (name.empty()) {
            view->LoadTemplate->btnClose_Click();
        } else {
            auto rs = pv::Cnn()->Query("Select Name From Layer Order By Name");
            int row = 0;
            while (rs->ValueMatrix(row, 0).ToString() != name)
                ++row;
            view->LoadTemplate->vlstTemplates().ListIndex(row);
            EXPECT_TRUE(view->LoadTemplate->LoadSelected());
        }
        view->LoadTemplate.reset();
    }

  private:
    int32_t lastImageId_ = 100;
};

} // namespace designtest

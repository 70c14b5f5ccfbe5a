#pragma once
// A small design of real layers whose images are in a fresh main database, the settings on that
// database, a double of what the filter tools use of the shell and the design view (answers to
// questions, dialogs shown through the real tool dialog and recorded, the layer list's row), and a
// shown headless form.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RenderHost.h"
#include "data/DataContext.h"
#include "data/cConfig.h"
#include "filters/FilterHost.h"
#include "platform/core/Trap.h"
#include "platform/ui/FormWindow.h"

namespace pv {
class DrawingSurface;
class SqliteConnection;
} // namespace pv

namespace filtertest {

inline int32_t Rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}
// Colour number (red low) as the back buffer holds it (0xRRGGBB).
inline uint32_t Screen(int32_t c) {
    return uint32_t(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255));
}

struct TestFilterHost : pv::FilterHost {
    std::shared_ptr<pv::SqliteConnection> cnn;
    std::shared_ptr<pv::cConfig> config;
    int32_t listIndex = -1;
    std::shared_ptr<pv::cSVGItem> filledRectangle;
    std::deque<int> answers;            // answers to the next questions; 6 (Yes) when none is left
    std::vector<std::string> questions; // "title|message|style|key"
    std::vector<std::string> dialogs;   // "caption|x|y|w|h"
    std::vector<std::shared_ptr<pv::WidgetOwner>> shown;
    int canvasRefreshes = 0;
    double mainLeft = 100, mainTop = 50, mainWidth = 1000, mainHeight = 700;

    std::shared_ptr<pv::SqliteConnection> MainConnection() override { return cnn; }
    double UserZoom() override { return config->UserZoom(); }
    int ShowMsgBox(const std::string& title, const std::string& message, int style,
                   const std::string& key) override;
    void ButtonDrawUpState(pv::cwButton& b, pv::DrawingContext& cc, double, double, double w, double h,
                           bool& cancel) override;
    // Records the call and shows the body in the real tool dialog: the test queues what happens in
    // it with headless::OnModal.
    void ShowToolDialog(const std::shared_ptr<pv::WidgetOwner>& body, const std::string& caption, double x,
                        double y, double w, double h) override;
    void MainWindowRect(double& l, double& t, double& w, double& h) override {
        l = mainLeft, t = mainTop, w = mainWidth, h = mainHeight;
    }
    std::shared_ptr<pv::WidgetOwner> NewThemeEditor(std::function<void()>) override { return nullptr; }

    int32_t LayerListIndex() override { return listIndex; }
    pv::cConfig& Config() override { return *config; }
    void RefreshCanvas() override { ++canvasRefreshes; }
    std::shared_ptr<pv::cSVGItem> ShapeLibraryItem(std::string_view name) override {
        return name == "Filled_Rectangle" ? filledRectangle : nullptr;
    }
};

// The data store's context of the tests: the settings and templates work on the test design.
struct TestDataContext : pv::DataContext {
    explicit TestDataContext(pv::cDesign& d) : design(d) {}
    pv::cDesign& design;
    pv::cDesign& Design() override { return design; }
    int PrimaryDisplayHeight() override { return 1080; }
    void SystemMessageBox(std::string_view) override {}
};

// A document as the library stores it (our SVG surface: colours as rgb(%) in style attributes), one
// filled rectangle per colour.
std::string LibrarySvg(std::initializer_list<int32_t> colours);

class FilterTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // An image row of the main database and a layer showing it (filter -1, visible).
    void AddImage(int id, const std::string& svg);
    std::shared_ptr<pv::cSVGItem> ImageLayer(int id, const std::string& settings = "{}");
    // Puts the layer into the design under the key (unless it is there) and makes it current, its
    // row chosen in the layer list; an empty key: current without a row; nullptr: no current layer.
    void Select(const std::shared_ptr<pv::cSVGItem>& layer, const std::string& key);
    pv::cDesign& Design() { return model->design; }
    // Puts a widget into the test form (replacing the one before).
    void Place(const std::shared_ptr<pv::WidgetOwner>& w, double width, double height);
    // Runs the steps inside the next modal dialog (a tool dialog the code under test opens).
    void InDialog(std::function<void(pv::FormWindow&)> steps);
    // The dialog window's widget at a path below the hosted body ("btnOk").
    static void ClickIn(pv::FormWindow& dialog, const std::string& path);
    // A pixel (0xRRGGBB) of the test form after painting what is pending.
    uint32_t Pixel(int x, int y);
    // The pixel (0xRRGGBB) of a window at a point of one of its widgets, in the widget's units.
    static uint32_t PixelIn(pv::FormWindow& window, pv::WidgetCore& w, double x, double y);
    int Count(const std::string& sql);
    // Saves the test form (or a dialog window) into PV_SCREENSHOT_DIR when that is set.
    void Shot(const std::string& name);
    static void Shot(pv::FormWindow& window, const std::string& name);

    std::shared_ptr<pv::testing::RenderHost> model;
    std::shared_ptr<TestFilterHost> host;
    std::unique_ptr<TestDataContext> data;
    std::shared_ptr<pv::FormWindow> form;
    std::shared_ptr<pv::WidgetOwner> placed;
    std::vector<std::string> errors;
    std::string dir;

  private:
    pv::ErrorReport previous_;
};

} // namespace filtertest

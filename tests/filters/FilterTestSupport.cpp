/*
 * Builds a complete small environment for each test and takes it down again in dependency order.
 * SetUp starts the headless engine, then the render host with its design, then a database in a
 * directory of its own, and finally the settings, data context and form that rest on them. The
 * host double records questions and dialogs, while dialogs still run for real, so their steps must
 * be queued before the action that opens them. TearDown also acts as a check: dialog steps that
 * never ran and errors reported along the way fail the test.
 */
#include "FilterTestSupport.h"

#include <unistd.h>

#include <filesystem>

#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "data/DataContext.h"
#include "data/SchemaScripts.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"

namespace filtertest {

using namespace pv;

// The question is recorded whether or not an answer is queued. Each queued answer serves one
// question, first in, first out.
int TestFilterHost::ShowMsgBox(const std::string& title, const std::string& message, int style,
                               const std::string& key) {
    questions.push_back(title + "|" + message + "|" + std::to_string(style) + "|" + key);
    if (answers.empty()) return 6;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

// Stretches the button's image over its whole area. cancel is set even when there is no image key,
// in which case nothing is drawn here.
void TestFilterHost::ButtonDrawUpState(cwButton& b, DrawingContext& cc, double, double, double w, double h,
                                       bool& cancel) {
    if (!b.ImageKey().empty()) cc.DrawSurface(b.ImageKey(), 0, 0, w, h);
    cancel = true;
}

// Both records are made before ShowWidget, which is modal, so steps running inside the dialog can
// already find its body in shown. Fractions are cut off: 443.75 is recorded as 443.
void TestFilterHost::ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption,
                                    double x, double y, double w, double h) {
    dialogs.push_back(caption + "|" + std::to_string(int(x)) + "|" + std::to_string(int(y)) + "|" +
                      std::to_string(int(w)) + "|" + std::to_string(int(h)));
    shown.push_back(body);
    ToolDialog().ShowWidget(body, caption, x, y, w, h);
}

std::string LibrarySvg(std::initializer_list<int32_t> colours) {
    return pv::testing::CairoSvg(colours);
}

void FilterTest::SetUp() {
    headless::Enable();
    WidgetEngine::Instance().Theme(std::make_shared<cThemePellavine>());
    model = pv::testing::InstallRenderHost(); // before the report below, which must see the tools' errors
    // The previous reporter is kept so that TearDown can restore it; this one captures the fixture
    // and must not outlive it.
    previous_ = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
        errors.push_back(std::string(s) + " #" + std::to_string(n) + " " + std::string(d));
    });
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep tests running in parallel out of each other's
    // directories.
    dir = ::testing::TempDir() + "filters_" + std::to_string(::getpid()) + "_" + test->test_suite_name() +
          "_" + test->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    host = std::make_shared<TestFilterHost>();
    host->cnn = std::make_shared<SqliteConnection>();
    schema::CreateMainDatabase(*host->cnn, dir + "/Pellavine.db");
    host->config = std::make_shared<cConfig>(host->cnn, cConfig::Environment{dir, [] { return 1080; }});
    host->filledRectangle = pv::testing::MakeLayer(pv::testing::RectSvg(16, 16, 224, 224), "{}", 0);
    data = std::make_unique<TestDataContext>(model->design);
    data->Cnn = host->cnn;
    data->GConfig = host->config;
    // The context is registered as a bare pointer while data owns it, so TearDown unregisters it
    // before releasing data.
    SetDataContext(data.get());
    model->cnn = host->cnn; // the layers read their stored images from the main database

    form = FormFactory::CreateForm(0, "Filters", true, 640, 480, false);
    form->Root()->Widget().BackColor(0x202020);
    form->Show();
}

// Windows go first, while the design, settings and database they may use still exist. The database
// is closed before its directory is removed.
void FilterTest::TearDown() {
    ReleaseToolDialog();
    if (form && form->Loaded()) form->Unload();
    form.reset();
    placed.reset();
    SetDataContext(nullptr);
    data.reset();
    SetErrorReport(previous_);
    model->cnn.reset();
    model.reset();
    host->shown.clear();
    host->config.reset();
    host->cnn->CloseDB();
    std::error_code ec;
    // With the error code this overload does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::filesystem::remove_all(dir, ec);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

void FilterTest::AddImage(int id, const std::string& svg) {
    host->cnn->ExecuteSql(
        "Insert Into Images (ID, Name, SVG) Values (?, ?, ?)",
        {Variant(id), Variant("image " + std::to_string(id)), Variant(pv::testing::ToBytes(svg))});
}

std::shared_ptr<cSVGItem> FilterTest::ImageLayer(int id, const std::string& settings) {
    auto rs = host->cnn->Query("Select SVG From Images Where ID = " + std::to_string(id));
    // An id without a row gives a layer with empty image data instead of a failure.
    Bytes svg = rs->RecordCount() ? rs->Fields("SVG").Value().ToBytes() : Bytes();
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    layer->Init(Variant(id), svg, "image " + std::to_string(id), none, true, -1, 2, settings);
    return layer;
}

// A key already holding this layer is left alone; one holding another layer gets it replaced. The
// list row is set before the layer becomes current, so both agree by then.
void FilterTest::Select(const std::shared_ptr<cSVGItem>& layer, const std::string& key) {
    host->listIndex = -1;
    if (layer && !key.empty()) {
        if (!Design().HasLayer(key))
            Design().AddLayer(layer, key);
        else if (Design().Layer(key) != layer)
            Design().ReplaceLayer(key, layer);
        host->listIndex = Design().IndexOf(key);
    }
    Design().CurrentLayer(layer);
}

void FilterTest::Place(const std::shared_ptr<WidgetOwner>& w, double width, double height) {
    if (form->Widgets().Exists("Body")) form->Widgets().Remove("Body");
    placed = w;
    form->Widgets().Add(w, "Body", 0, 0, width, height);
}

void FilterTest::InDialog(std::function<void(FormWindow&)> steps) {
    headless::OnModal(std::move(steps));
}

// The tool dialog hosts its body as ToolWindows, so btnOk becomes ToolWindows/btnOk.
void FilterTest::ClickIn(FormWindow& dialog, const std::string& path) {
    headless::Click(dialog, "ToolWindows/" + path);
}

uint32_t FilterTest::Pixel(int x, int y) {
    auto s = headless::Capture(*form);
    PixelView2D<uint32_t> v;
    // A failed capture gives 0, which cannot be told from a black pixel.
    if (!s || !s->BindPixels2D(v)) return 0;
    uint32_t p = v(x, y) & 0xFFFFFF;
    s->ReleasePixels2D(v);
    return p;
}

uint32_t FilterTest::PixelIn(FormWindow& window, WidgetCore& w, double x, double y) {
    double left, top, width, height;
    w.AbsolutePixelRect(left, top, width, height);
    const double z = w.ZoomFactor();
    auto s = headless::Capture(window);
    PixelView2D<uint32_t> v;
    if (!s || !s->BindPixels2D(v)) return 0;
    // Widget units become window pixels through the zoom: with left 40, zoom 1.25 and x 10 the
    // column is 52.5, cut to 52.
    uint32_t p = v(int(left + x * z), int(top + y * z)) & 0xFFFFFF;
    s->ReleasePixels2D(v);
    return p;
}

// Counts the rows the query returns, so pass a plain Select; a Select Count(*) would give 1.
int FilterTest::Count(const std::string& sql) {
    return host->cnn->Query(sql)->RecordCount();
}

void FilterTest::Shot(const std::string& name) {
    Shot(*form, name);
}

void FilterTest::Shot(FormWindow& window, const std::string& name) {
    if (const char* d = std::getenv("PV_SCREENSHOT_DIR"))
        headless::SaveScreenshot(window, std::string(d) + "/" + name);
}

} // namespace filtertest

/*
 * Builds the world the editor tests run in and turns test steps into headless user input. SetUp
 * puts together the render host, error report, design, database and form in that order; Context
 * then bundles them for an editor, and Host places that editor in the form under the key "Editor",
 * on which the Click paths build. Message boxes and error reports are collected in vectors of the
 * fixture instead of stopping a test. LayerState and Design turn layers into text, so a test can
 * compare a whole design before and after an editor ran.
 */
#include "EditorTestSupport.h"

#include "tests/support/TransparencyList.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "data/SchemaScripts.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwScrollBar.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace fxtest {

using namespace pv;
using namespace pv::testing;

namespace {

// Drawings as the library stores them: recorded through our SVG surface (colours in style attributes).
std::string Recorded(const std::string& pathData, int32_t colour) {
    // The inner block lets the drawing context go out of scope before ContentBytes reads the
    // surface.
    auto surface = DrawingSurface::NewSvg(256, 256);
    {
        auto cc = surface->NewContext();
        cc->AppendSvgPath(pathData);
        cc->SetSourceColour(colour);
        cc->Fill();
    }
    return ToText(surface->ContentBytes());
}

// These drawings are recorded during static initialisation, before any SetUp runs, so Recorded
// must not depend on fixture state. Colours keep red in the lowest byte: 0x00CCFF is red 255,
// green 204, blue 0.
const std::string kTriangle = Recorded("M128 40 L200 180 L56 180 Z", 0x00CCFF);
const std::string kStar =
    Recorded("M128 20 L160 100 L240 100 L176 150 L200 236 L128 186 L56 236 L80 150 L16 100 "
             "L96 100 Z",
             0x804020);
const std::string kRoundedSquare =
    Recorded("M56 16 H200 A40 40 0 0 1 240 56 V200 A40 40 0 0 1 200 240 H56 A40 40 0 0 "
             "1 16 200 V56 A40 40 0 0 1 56 16 Z",
             0xC06030);

// A colour of -2 leaves the layer's colour item alone, which keeps 0 free to mean black. The same
// pointer comes back, so the call can wrap MakeLayer.
std::shared_ptr<cSVGItem> Named(std::shared_ptr<cSVGItem> l, const std::string& name, int32_t colour = -2) {
    l->FriendlyName(name);
    if (colour != -2) {
        cColorItem c;
        c.Color(colour);
        l->ColorItem(c);
    }
    return l;
}

// An unset part prints as "-", so it stays distinct from a part that is set to 0.
std::string Part(const cColorItem::Part& p) {
    return p ? std::to_string(*p) : "-";
}

} // namespace

// Two equal texts mean equal layers only for the fields listed here. The clip path counts by its
// presence alone, so a change inside an existing path does not show.
std::string LayerState(const cSVGItem& l) {
    std::ostringstream o;
    const cColorItem& c = *l.ColorItem();
    o << l.ID().ToString() << '|' << l.FriendlyName() << '|' << l.Visible() << '|' << l.Filter() << '|'
      << l.FillOptions() << '|' << c.Color() << ' ' << Part(c.r()) << ' ' << Part(c.G()) << ' ' << Part(c.B())
      << ' ' << Part(c.H()) << ' ' << Part(c.s()) << ' ' << Part(c.l()) << '|' << l.Settings() << '|'
      << ToText(l.SvgBytes()) << '|' << l.ClipIOverlayID() << '|' << (l.ClipIPath() ? "path" : "none");
    return o.str();
}

void BuildDesign(RenderHost& host) {
    host.filledRectangle = MakeLayer(RectSvg(16, 16, 224, 224), "{}", 0);
    // The effect layers as the design view makes them (black shadows, a white glow), then rebuilt.
    auto glow =
        Named(MakeLayer(kTriangle,
                        R"({"EffType":5,"EffSymbolKey":"_BaseIco","ZoomPercent":80.0,"EffLineWidth":3.0,)"
                        R"("EffBlur":3.0,"Opacity":100.0})",
                        0, 2, Variant(12)),
              "Glow", 16777215);
    auto base =
        Named(MakeLayer(kTriangle, R"({"ZoomPercent":80.0,"Style":"Flat"})", -1, 2, Variant(12)), "Home");
    auto mirror =
        Named(MakeLayer(kTriangle,
                        R"({"EffType":4,"EffSymbolKey":"_BaseIco","ZoomPercent":80.0,"EffHeightPerc":40.0,)"
                        R"("EffOffsetY":4.0,"EffOpacity1":70.0,"EffOpacity2":1.0})",
                        -1, 2, Variant(12)),
              "Mirroring");
    auto wall = Named(MakeLayer(kTriangle,
                                R"({"EffType":2,"EffSymbolKey":"_BaseIco","ZoomPercent":80.0,"Opacity":20.0,)"
                                R"("EffOffsetX":7.0,"EffOffsetY":-7.0})",
                                0, 2, Variant(12)),
                      "Wall Shadow", 0);
    // The long shadow starts with an empty drawing, unlike the other layers, so its picture has to
    // come from the rebuild at the end.
    auto shadow = Named(MakeLayer(Svg256(""),
                                  R"({"EffType":1,"EffSymbolKey":"_BaseIco","LSAngle":135.0,"Opacity":30.0})",
                                  0, 2, Variant(0)),
                        "Long Shadow", 0);
    auto line =
        Named(MakeLayer(kStar, R"({"EffIsLine":true,"Style":"Flat","EffLineWidth":3.0})", -1, 2, Variant(13)),
              "Outline_Star");
    auto bg = Named(MakeLayer(kRoundedSquare, "{}", -1, 2, Variant(11)), "Filled_Rectangle");
    // This order must match DesignOrder, because the loop pairs the two lists by index: base at
    // index 1 gets the key "_BaseIco", which the effect layers name as their symbol. A new layer
    // belongs at the same place in both.
    const std::vector<std::shared_ptr<cSVGItem>> layers = {glow, base, mirror, wall, shadow, line, bg};
    for (size_t i = 0; i < layers.size(); ++i)
        host.Add(DesignOrder()[i], layers[i]);
    // The rebuild waits until every layer is in the host, since the effect layers refer to the
    // base icon by its key. Tests compare pictures against this rebuilt state.
    for (auto& l : {line, shadow, wall, mirror, glow})
        l->SettingsRefresh();
}

SettingsDatabase::SettingsDatabase(const std::string& name) {
    // Process id and test name keep test processes running at the same time in separate folders.
    // Anything an earlier run left under the same name is removed before the database is created.
    dir = ::testing::TempDir() + "effects_" + std::to_string(::getpid()) + "_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    cnn = std::make_shared<SqliteConnection>();
    schema::CreateMainDatabase(*cnn, dir + "/Pellavine.db");
    config = std::make_shared<cConfig>(cnn, cConfig::Environment{dir, [] { return 1080; }});
}

SettingsDatabase::~SettingsDatabase() {
    // The settings object lets go of the connection before it closes, and the folder goes last.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    config.reset();
    if (cnn) cnn->CloseDB();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Reads through a new cConfig on the same connection, so the answer reflects what was written to
// the database and not a value held in the memory of config.
std::string SettingsDatabase::Stored(const std::string& key) const {
    cConfig fresh(cnn, cConfig::Environment{dir, [] { return 1080; }});
    return fresh.Invoke(key, CallKind::PropertyGet, {}).ToString();
}

void EditorTest::SetUp() {
    headless::Enable();
    // The engine is one instance for the whole process, so a theme set by an earlier test must not
    // carry over.
    WidgetEngine::Instance().Theme(nullptr);
    host = InstallRenderHost(); // before the report below, which must see what the editors report
    // The handler captures this fixture, so the report it replaces is kept and put back in
    // TearDown before the fixture is destroyed.
    previousReport = SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
        errors.push_back(std::string(s) + " #" + std::to_string(n) + " " + std::string(d));
    });
    BuildDesign(*host);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    settings = std::make_unique<SettingsDatabase>(std::string(test->test_suite_name()) + "_" + test->name());
    renderer = std::make_shared<SvgRenderer>();
    candidates = KeyedCollection::New();
    form = FormFactory::CreateForm(0, "Editor", true, 400, 320, false);
    form->Show();
}

// The form goes first, then the last reference the fixture holds to the editor. The settings go
// last because the editor received its config from them through Context.
void EditorTest::TearDown() {
    if (form) form->Unload();
    form.reset();
    hosted.reset();
    SetModelHost(nullptr);
    SetErrorReport(previousReport);
    settings.reset();
}

// The walk starts at fromKey itself and runs down to the bottom; an unknown key leaves the
// collection empty. Names match by case-sensitive substring: from "shadow" down, "Long Shadow"
// holds no shape word, while "Outline_Star" and "Filled_Rectangle" do, so "line" and "bg" are
// added.
void FillCandidates(RenderHost& host, KeyedCollection& candidates, const std::string& fromKey) {
    static const char* kShapeWords[] = {"Triangle",  "Marker", "Polygon",  "Border",    "Star",
                                        "Rectangle", "Circle", "Inner_BG", "Background"};
    candidates.RemoveAll();
    const auto order = host.design.LayerKeys();
    for (auto at = std::find(order.begin(), order.end(), fromKey); at != order.end(); ++at) {
        auto l = host.design.Layer(*at);
        bool shape = std::any_of(std::begin(kShapeWords), std::end(kShapeWords), [&](const char* w) {
            return l->FriendlyName().find(w) != std::string::npos;
        });
        if (l->Visible() && shape) candidates.Add(Variant(l->Clone(false)), *at);
    }
}

// The callbacks read shift and answer when they are called, so a test may change either after the
// editor is open. No colour panel factory is set here; a test whose editor needs one adds it to
// the returned context.
EditorContext EditorTest::Context(const std::shared_ptr<cSVGItem>& layer) {
    return EditorContext{.CurrentLayer = layer,
                         .Config = *settings->config,
                         .Design = host->design,
                         .CandidateLayers = candidates,
                         .Renderer = renderer,
                         .LastShiftState = [this] { return shift; },
                         .NewColorSelection = nullptr,
                         .ShowMsgBox =
                             [this](const std::string& title, const std::string& message, int style,
                                    const std::string& remember) {
                                 messages.push_back(title + "|" + message + "|" + std::to_string(style) +
                                                    "|" + remember);
                                 return answer;
                             }};
}

// Replaces the editor of an earlier call, and shows the form again if that editor had closed it.
void EditorTest::Host(const std::shared_ptr<WidgetOwner>& editor, double width, double height) {
    if (form->Widgets().Exists("Editor")) form->Widgets().Remove("Editor");
    hosted = editor;
    form->Widgets().Add(editor, "Editor", 0, 0, width, height);
    if (!form->Visible()) form->Show();
}

std::map<std::string, std::string> EditorTest::Design() const {
    std::map<std::string, std::string> d;
    for (const auto& key : host->design.LayerKeys())
        d[key] = LayerState(*host->design.Layer(key));
    return d;
}

// Clicks at 15 or 85 percent of the scroll bar's height, so a bar 20 high is hit at 3 for up and
// 17 for down. The rectangle is measured once, so the bar must stay in place during the clicks.
void EditorTest::Arrow(cwUpDown& ud, bool down, int times) {
    double x, y, w, h;
    ud.VScrollBar().Widget().AbsolutePixelRect(x, y, w, h);
    for (int i = 0; i < times; ++i)
        headless::Click(*form, x + w / 2, y + (down ? h * 0.85 : h * 0.15));
}

void EditorTest::Type(cwTextBox& box, const std::string& text) {
    box.Widget().SetFocus();
    box.SelectAll();
    // Typing nothing would leave the selected text standing, so an empty text needs the Backspace
    // key.
    if (text.empty())
        headless::PressKey(*form, vk::Backspace);
    else
        headless::TypeText(*form, text);
}

void EditorTest::Wheel(WidgetCore& over, int notches) {
    double x, y, w, h;
    over.AbsolutePixelRect(x, y, w, h);
    headless::Wheel(*form, x + w / 2, y + h / 2, notches);
}

void EditorTest::Click(const std::string& path, int mouseShift) {
    headless::Click(*form, "Editor/" + path, 1, mouseShift);
}

// The text must begin with a whole number, as "60" does; std::stoi throws otherwise.
void EditorTest::ChooseTransparency(cwEffectEditor& editor, const std::string& text) {
    pvtest::ChooseTransparency(editor, std::stoi(text));
}

} // namespace fxtest

// The shell wired to the layer model and the data store: after a real start-up, the program's own
// context and model host serve the long shadow's fall-back background, the removal of effect layers, the
// icon-background setting and the base icon of a loaded template.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/modMain.h"
#include "data/cLayersEntries.h"
#include "data/modDB.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modPixelOps.h"
#include "platform/core/Event.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

using namespace pv;

namespace {

// Runs the real start-up on a prepared database and checks that the design, the data layer and the
// view registry work together through the global context. The fixture stores its shape and icon
// and closes the database before StartUp, because the shape library is filled from those rows
// during start-up. The tests then add layers, load a template or register a view, and look at
// rendered pixels, layer keys and raised events. Drawings use a 256 x 256 view box, so coordinates
// in the markup are also the pixel positions read later.
std::string Doc(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)" + body +
           "</svg>";
}

// Every layer gets the same ID and name; the key passed to AddLayer tells them apart. The settings
// are JSON, and an EffType in them makes the layer an effect.
std::shared_ptr<cSVGItem> NewLayer(const std::string& svg, std::string_view settings = "{}") {
    auto l = std::make_shared<cSVGItem>();
    l->Init(Variant(1), Bytes(svg.begin(), svg.end()), "layer", nullptr, true, FilterMode::Unchanged, 2, settings);
    return l;
}

// Alpha of the pixel at x, y of the SVG drawn on a 256 x 256 image.
int AlphaAt(const Bytes& svg, int x, int y) {
    auto img = DrawingSurface::NewImage(256, 256);
    {
        // The context ends with this block, before the pixels are bound for reading.
        auto cc = img->NewContext();
        SvgRenderer r;
        r.ParseSvg(svg);
        r.RenderSvg(*cc, 0, 0, 256, 256, 0);
    }
    PixelView2D<uint32_t> px;
    // No alpha can be -1, so a failed binding fails the checks for 0 as well as those for more
    // than 127.
    if (!img->BindPixels2D(px)) return -1;
    const int a = int(px(x, y) >> 24);
    img->ReleasePixels2D(px);
    return a;
}

struct Wired : testing::Test {
    apptest::StartFolder folder;
    void SetUp() override {
        // The shipped rectangle shape and a library icon of a greyed style.
        SqliteConnection main;
        ASSERT_TRUE(main.OpenDB(folder.MainDatabase(), ""));
        const char* insert = "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, ?, ?)";
        const std::string rectangle = Doc("<rect x='16' y='16' width='224' height='224'/>");
        const std::string pen = Doc("<rect width='256' height='256' fill='#ff0000'/>");
        main.ExecuteSql(insert, {Variant(8), Variant("Filled_Rectangle"), Variant(rectangle), Variant(1), Variant(2)});
        main.ExecuteSql("Insert Into Styles (ID, Name) Values (3, 'Strokes')");
        main.ExecuteSql("Insert Into Themes (ID, Name) Values (4, 'Basic')");
        main.ExecuteSql(insert, {Variant(20), Variant("Pen"), Variant(pen), Variant(3), Variant(4)});
        main.CloseDB();
        ASSERT_TRUE(StartUp());
    }
    cDesign& Design() { return G().Design(); }
};

} // namespace

TEST_F(Wired, LongShadowWithoutItsBackgroundFallsBackToTheShapeLibrarysRectangle) {
    // The rectangle from SetUp counts as a shape, the pen with its style 3 does not.
    ASSERT_EQ(G().ShapeLibrary->Count(), 2);
    Design().AddLayer(NewLayer(Doc("<rect x='112' y='112' width='32' height='32' fill='#ff0000'/>")), "sym");
    // No layer has the key "nothing", which forces the fall-back to the library's rectangle.
    auto shadow = NewLayer(Doc(""), R"({"EffType":1,"EffSymbolKey":"sym","EffBGKey":"nothing","LSAngle":90.0})");
    Design().AddLayer(shadow, "shadow", 0);
    // Refreshed only now that both layers are in the design, because the effect finds its symbol
    // there by key.
    shadow->SettingsRefresh();
    ASSERT_FALSE(shadow->SvgBytes().empty());
    // Swept to the right from the symbol, up to the rectangle's right edge at 240.
    EXPECT_GT(AlphaAt(shadow->SvgBytes(), 200, 128), 127);
    EXPECT_GT(AlphaAt(shadow->SvgBytes(), 128, 128), 127);
    // The symbol covers 112 to 144 on both axes, so this point lies left of it and the next one
    // below it, where a sweep to the right leaves nothing. The last point is past the rectangle's
    // edge at 16 + 224 = 240.
    EXPECT_EQ(AlphaAt(shadow->SvgBytes(), 60, 128), 0);
    EXPECT_EQ(AlphaAt(shadow->SvgBytes(), 128, 200), 0);
    EXPECT_EQ(AlphaAt(shadow->SvgBytes(), 245, 128), 0);
}

TEST_F(Wired, DeleteEffectItemsLeavesOnlyTheSymbolAndTheCountFollows) {
    // One effect is added before its symbol and one after it; both are tied to it by EffSymbolKey.
    Design().AddLayer(NewLayer(Doc(""), R"({"EffType":1,"EffSymbolKey":"sym"})"), "shadow");
    Design().AddLayer(NewLayer(Doc("<rect x='64' y='64' width='128' height='128'/>")), "sym");
    Design().AddLayer(NewLayer(Doc(""), R"({"EffType":5,"EffSymbolKey":"sym"})"), "glow");
    std::vector<int32_t> counts;
    // Connected after the three additions, so only the removal is recorded. It must report once
    // with the final count 1, not once for each layer removed.
    ScopedConnection list = Design().LayersChanged.Connect([&](int32_t n) { counts.push_back(n); });
    Design().DeleteEffectItems("sym", false);
    EXPECT_EQ(Design().LayerKeys(), (std::vector<std::string>{"sym"}));
    EXPECT_EQ(counts, (std::vector<int32_t>{1}));
}

TEST_F(Wired, ShowIconBGDecidesTheGreyThumbnail) {
    KeyedCollection icons;
    modDB::AddBaseSVGs(icons, 3, 0, "", {}, true);
    ASSERT_EQ(icons.Count(), 1);
    auto icon = std::dynamic_pointer_cast<cSVGItem>(icons.ItemAt(0).ToObject());
    icon->XML(icon->XML()); // the SVG surface's form, which recolouring reads
    auto thumb = [&] {
        // A clone is drawn each time, so the same unchanged icon is the source of all three
        // thumbnails.
        auto s = modPixelOps::GetCachedSurface(*icon->Clone(), G().SurfaceCache(), 32, 200, "", 0, true);
        PixelView2D<uint32_t> px;
        s->BindPixels2D(px);
        // Red alone is enough: the pen is #ff0000, which gives 255 in its own colour and 204 when
        // greyed.
        const int red = int((px(16, 16) >> 16) & 255);
        s->ReleasePixels2D(px);
        return red;
    };
    ASSERT_FALSE(GConfig()->ShowIconBG());
    EXPECT_EQ(thumb(), 204); // light grey
    GConfig()->ShowIconBG(true);
    EXPECT_EQ(thumb(), 255); // its own colour on the pattern
    // Back to grey although the coloured thumbnail went through the same surface cache: the
    // setting has to count in what the cache returns.
    GConfig()->ShowIconBG(false);
    EXPECT_EQ(thumb(), 204);
}

TEST_F(Wired, ATemplateWithABaseIconEntryGivesItsBaseIconLayer) {
    cLayersEntries base;
    base.Key("_BaseIco");
    base.IsBaseEntry(true);
    // The ID of the pen stored in SetUp, which the base icon layer must carry after loading.
    base.ImageIDs("20");
    cLayersEntries circle;
    circle.Key("7");
    circle.ImageIDs("7");
    const int32_t id = modDB::WriteTemplateContents("Pen", "", Bytes(), 100, false, {circle.Content(), base.Content()});
    ASSERT_GT(id, 0);
    // Starts at -1, so that an event that never came differs from a count of 0.
    int32_t selected = -1;
    ScopedConnection list = Design().SelectedIconsChanged.Connect([&](int32_t n) { selected = n; });
    ASSERT_TRUE(modDB::FillCurrentLayerList(id, true));
    EXPECT_EQ(Design().LayerKeys(), (std::vector<std::string>{"7", "_BaseIco"}));
    EXPECT_EQ(Design().Layer("_BaseIco")->ID().ToInt(), 20);
    EXPECT_EQ(Design().Layer("_BaseIco")->FriendlyName(), "Pen");
    EXPECT_EQ(Design().BaseIcons().Count(), 1);
    EXPECT_EQ(selected, 1);
}

TEST_F(Wired, AViewMadeByTheRegistryAndDroppedFirstLeavesNoConnection) {
    struct Listening : cvPlaceholderView {
        Listening(cDesign& design, AppContext& app) : cvPlaceholderView(ExportView, app) {
            conns.emplace_back(design.LayersChanged.Connect([this](int32_t n) { seen = n; }));
        }
        int32_t seen = -1;
        // Declared after seen and therefore destroyed before it: the handler is disconnected while
        // the field it writes still exists.
        std::vector<ScopedConnection> conns;
    };
    // A plain pointer, because a shared one would keep the view and its connection alive past the
    // Reset below. It must not be used after that.
    Listening* view = nullptr;
    G().Views().Register(ExportView, [&](cDesign& design, AppContext& app) {
        auto v = std::make_shared<Listening>(design, app);
        view = v.get();
        return v;
    });
    // This call runs the factory, which sets view; the macro takes its operands by reference and
    // so compares the new value.
    ASSERT_EQ(&View(ExportView), view);
    Design().AddLayer(NewLayer(Doc("")), "a");
    EXPECT_EQ(view->seen, 1);
    G().Views().Reset(); // the view goes, the design stays
    EXPECT_EQ(Design().LayersChanged.HandlerCount(), 0u);
    Design().AddLayer(NewLayer(Doc("")), "b"); // AddressSanitizer sees any use of the dropped view
    EXPECT_EQ(Design().LayerCount(), 2);
}

/*
 * Checks where a layer lands on the canvas and how an anchored position turns into free offsets
 * that draw it in the same place. GetOffsetXY computes the offsets for an anchor, CalcOffSet
 * measures the picture and releases the anchor, and SetNewOffSet adds a pending move on top.
 * Measuring needs the host's work surface, so the fixture registers a host before each test. The
 * last test covers the XML form of the picture.
 */
#include <gtest/gtest.h>

#include "TestHost.h"
#include "model/cSVGItem.h"
#include "platform/gfx/CairoEngine.h"

using namespace pv;
using namespace pv::testing;

namespace {

// A picture whose transparent margins on the 512 work surface are 10, 20, 30 and 40 pixels.
const char* kMarginSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                         R"(<rect x="5" y="10" width="236" height="226" fill="#000"/></svg>)";

std::shared_ptr<cSVGItem> NewLayer(std::string_view settings, Variant id = Variant(7), const char* svg = "<svg/>") {
    auto layer = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    layer->Init(std::move(id), ToBytes(svg), "Name", none, true, -1, 2, settings);
    return layer;
}

class Placement : public ::testing::Test {
protected:
    // The surface has to be in place before a test measures a picture. TearDown withdraws the raw
    // host pointer while the shared pointer still keeps the host alive.
    void SetUp() override {
        host = std::make_shared<TestHost>();
        host->work = CairoEngine::Instance().NewSurface(512, 512, 0);
        SetModelHost(host.get());
    }
    void TearDown() override { SetModelHost(nullptr); }
    std::shared_ptr<TestHost> host;
};

// Left and top edge of the drawn box of a freely placed layer.
void FreeBox(cSVGItem& l, double cw, double ch, double& x, double& y) {
    double dx = cw * l.ZoomPercent() / 100, dy = ch * l.ZoomPercent() / 100;
    // Offsets are percentages of the canvas, counted from the centred position: on a 512 canvas an
    // offset of 10 moves the box by 51.2 pixels.
    x = (cw - dx) / 2 + cw * l.OffSetx() / 100;
    y = (ch - dy) / 2 + ch * l.OffSetY() / 100;
}

} // namespace

TEST_F(Placement, GetOffsetXYForEveryAnchor) {
    auto l = NewLayer(R"({"Distance":10.0})");
    // margins 10, 20, 30, 40; box 200 x 200 on a 400 x 300 canvas
    const double L = 10, T = 20, R = 30, B = 40, dx = 200, dy = 200, cw = 400, ch = 300;
    // The three possible left edges. The transparent margins are taken out so that the visible
    // picture keeps the distance: left 40 - 10 = 30, centre 100 + 10 = 110, right 400 - 200 - 40 +
    // 30 = 190.
    const double xs[3] = {cw * 0.1 - L, (cw - dx) / 2 + (R - L) / 2, cw - dx - cw * 0.1 + R};
    const double ys[3] = {ch * 0.1 - T, (ch - dy) / 2 + (B - T) / 2, ch - dy - ch * 0.1 + B};
    // Anchors run row by row from the top left, so position 6 is column 2 and row 1. Its left edge
    // of 190 lies 90 pixels right of the centred 100, which makes 22.5 percent of 400.
    for (int pos = 1; pos <= 9; ++pos) {
        double ox, oy;
        l->GetOffsetXY(pos, L, T, R, B, dx, dy, cw, ch, ox, oy);
        EXPECT_NEAR(ox, 100 * (xs[(pos - 1) % 3] - (cw - dx) / 2) / cw, 1e-12) << pos;
        EXPECT_NEAR(oy, 100 * (ys[(pos - 1) / 3] - (ch - dy) / 2) / ch, 1e-12) << pos;
    }
    // Pos 2 with margins 10 and 30: the visible picture stays centred
    double ox, oy;
    l->GetOffsetXY(2, 10, 0, 30, 0, dx, dy, cw, ch, ox, oy);
    EXPECT_DOUBLE_EQ(ox, 10.0 * 100 / cw);
    // Pos 0 answers the current offsets and changes nothing
    l->OffSetx(3);
    l->OffSetY(4);
    std::string before = l->Settings();
    l->GetOffsetXY(0, L, T, R, B, dx, dy, cw, ch, ox, oy);
    EXPECT_EQ(ox, 3);
    EXPECT_EQ(oy, 4);
    EXPECT_EQ(l->Settings(), before);
}

TEST_F(Placement, CalcOffSetMakesAnAnchoredLayerFreeInTheSamePlace) {
    auto l = NewLayer(R"({"ZoomPercent":50.0})", Variant(7), kMarginSvg);
    l->Pos(3);
    l->Distance(10);
    const double Z = 0.5, cw = 512;
    // The picture's margins shrink with the zoom. For the top right anchor this gives 512 - 256 -
    // 51.2 + 15 = 219.8 and 51.2 - 10 = 41.2.
    const double anchorX = cw - Z * cw - cw * 0.1 + Z * 30, anchorY = cw * 0.1 - Z * 20;
    double dx, dy, d1, d2;
    // Besides the box size the call returns the left and top margins at zoom 50, so 10 and 20
    // become 5 and 10. It also clears the anchor, so the new offsets alone must reproduce the
    // place.
    l->CalcOffSet(0, 0, dx, dy, d1, d2);
    EXPECT_EQ(dx, 256);
    EXPECT_EQ(dy, 256);
    EXPECT_EQ(d1, 5);
    EXPECT_EQ(d2, 10);
    EXPECT_EQ(l->Pos(), 0);
    EXPECT_EQ(l->Distance(), 0);
    double x, y;
    FreeBox(*l, cw, cw, x, y);
    EXPECT_NEAR(x, anchorX, 1e-9);
    EXPECT_NEAR(y, anchorY, 1e-9);

    // a free layer is only measured
    auto free = NewLayer(R"({"OffsetX":1.5})");
    std::string before = free->Settings();
    free->CalcOffSet(300, 200, dx, dy, d1, d2);
    EXPECT_EQ(free->Settings(), before);
    EXPECT_EQ(dx, 300);
    EXPECT_EQ(dy, 200);
}

TEST_F(Placement, SetNewOffSetFoldsThePendingMove) {
    auto l = NewLayer(R"({"OffsetX":1.0})");
    l->SetNewOffSet(5, -2);
    EXPECT_EQ(l->OffSetx(), 6);
    EXPECT_EQ(l->OffSetY(), -2);

    auto anchored = NewLayer(R"({"Pos":5,"Distance":4.0})");
    anchored->SetNewOffSet(); // no move: only becomes free
    EXPECT_EQ(anchored->Pos(), 0);
    EXPECT_EQ(anchored->Distance(), 0);
}

TEST_F(Placement, WallShadowOffsetsFollowItsSymbol) {
    auto shadow = NewLayer(R"({"EffType":2,"EffSymbolKey":"sym","OffsetX":20.0,"ZoomPercent":50.0})");
    std::string before = shadow->Settings();
    // The symbol's key is not yet known to the host, so the whole move is dropped, including the
    // shadow's own offset.
    shadow->SetNewOffSet(5, 1); // symbol missing: nothing changes
    EXPECT_EQ(shadow->Settings(), before);

    auto symbol = NewLayer(R"({"OffsetX":10.0,"OffsetY":2.0})");
    host->Add("sym", symbol);
    shadow->SetNewOffSet(5, 1);
    EXPECT_EQ(shadow->OffSetx(), 25);
    // The effect offset is the distance between shadow and symbol, scaled by the shadow's zoom: 15
    // percent of the canvas at zoom 50 becomes 30.
    EXPECT_EQ(shadow->EffOffsetX(), (25 - 10) * 100 / 50.0);
    EXPECT_EQ(shadow->EffOffsetY(), (1 - 2) * 100 / 50.0);

    // an anchored symbol is measured on a clone; the symbol itself stays anchored
    symbol->Pos(5);
    // Measuring an anchored layer would release its anchor, and moving a shadow must not do that
    // to its symbol.
    shadow->SetNewOffSet();
    EXPECT_EQ(symbol->Pos(), 5);
}

TEST_F(Placement, XmlIsTheSurfaceForm) {
    auto l = std::make_shared<cSVGItem>();
    std::shared_ptr<cColorItem> none;
    std::string own = R"x(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512">)x"
                      R"x(<rect x="64" y="64" width="128" height="128" fill="#ff8000"/></svg>)x";
    l->Init(Variant(1), ToBytes(own), "", none, true, -1, 2, "");
    std::string xml = l->XML();
    EXPECT_NE(xml.find("viewBox=\"0 0 256 256\""), std::string::npos) << xml;
    // Colours come out as percentages, and 0x80 is 128 of 255, about 50.196. The search text stops
    // early so that the number of digits written does not matter.
    EXPECT_NE(xml.find("fill:rgb(100%,50.19"), std::string::npos) << xml;
    EXPECT_NE(xml.find("d=\"M 32 32 L 96 32"), std::string::npos) << xml; // fitted into 256
    EXPECT_EQ(ToText(l->SvgBytes()), own); // reading changes nothing
    l->XML("<svg/>");
    EXPECT_EQ(ToText(l->SvgBytes()), "<svg/>");
}

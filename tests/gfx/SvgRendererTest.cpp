#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "GfxTestUtil.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/ImageList.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/crypt/CryptService.h"
#include "tests/support/HostileDrawings.h"

using namespace pv;
using namespace pv::test;

namespace {

const char* Circle =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
    R"(<circle cx="128" cy="128" r="100" fill="#3366cc"/></svg>)";

const char* WideRect =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect width="200" height="100" fill="#000"/></svg>)";

Bytes Gzip(const std::string& s) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(compressBound(uLong(s.size())) + 64);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    zs.avail_in = uInt(s.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::shared_ptr<DrawingSurface> Render(const std::string& svg, int w, int h, int antialias = 0, double angle = 0) {
    auto s = DrawingSurface::NewImage(w, h);
    auto cc = s->NewContext();
    cc->SetAntialias(antialias);
    SvgRenderer r;
    r.ParseSvg(svg);
    r.RenderSvg(*cc, 0, 0, w, h, angle);
    return s;
}

// Renders hostile input; a refusal is fine, a crash or a hang is not. Returns the drawn pixel count.
int RenderHostile(const std::string& svg) {
    try {
        auto s = Render(svg, 64, 64);
        return CountAlpha(*s, 1, 255);
    } catch (const VbError&) {
        return 0;
    }
}

// ParseSvg refuses the drawing for `why`, before the SVG library reads it, and keeps no document.
template <class Drawing>
void ExpectParseRefuses(const Drawing& drawing, const SvgRefusal& why) {
    SvgRenderer reader;
    try {
        reader.ParseSvg(drawing);
        ADD_FAILURE() << "read";
    } catch (const SvgRefused& e) {
        EXPECT_EQ(e.Why(), why);
    }
    EXPECT_FALSE(reader.HasDocument());
}

} // namespace

TEST(SvgRenderer, AntialiasOffGivesCrispEdges) {
    auto crisp = Render(Circle, 256, 256, 1);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(crisp->BindPixels2D(v));
    int solid = 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            uint32_t p = v(x, y);
            ASSERT_TRUE(p == 0 || p == 0xFF3366CCu) << std::hex << p << " at " << std::dec << x << "," << y;
            solid += p != 0;
        }
    crisp->ReleasePixels2D(v);
    EXPECT_NEAR(solid, 31416, 400);

    auto smooth = Render(Circle, 256, 256, 0);
    EXPECT_GT(CountAlpha(*smooth, 1, 254), 100);
}

TEST(SvgRenderer, RotationTurnsAboutTheBoxCentre) {
    auto flat = Render(WideRect, 200, 200, 0, 0);
    Box a = AlphaBox(*flat, 128);
    EXPECT_EQ(a.Width(), 200);
    EXPECT_EQ(a.Height(), 100);
    EXPECT_EQ(a.y1, 50); // fitted and centred
    auto turned = Render(WideRect, 200, 200, 0, 90);
    Box b = AlphaBox(*turned, 128);
    EXPECT_EQ(b.Width(), 100);
    EXPECT_EQ(b.Height(), 200);
    EXPECT_EQ(b.x1, 50);
}

// The library ends the process when it draws a filter or a mask turned near 45 degrees, and draws an element at
// an opacity turned wrongly or not at all; such documents are drawn upright and turned as an image. What is
// drawn matches the same shapes without the effect.
TEST(SvgRenderer, FiltersMasksAndOpacitiesTurnLikePlainShapes) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)";
    const std::string head = svg + R"(<defs><filter id="f"><feOffset dx="0"/></filter>)"
        R"(<mask id="m"><rect width="128" height="256" fill="#fff"/></mask></defs>)";
    const struct {
        const char* name;
        std::string shown, plain;
    } cases[] = {
        {"filter", head + R"x(<rect x="10" y="10" width="236" height="236" filter="url(#f)"/></svg>)x",
         svg + R"(<rect x="10" y="10" width="236" height="236"/></svg>)"},
        {"mask", head + R"x(<rect x="10" y="10" width="236" height="236" mask="url(#m)"/></svg>)x",
         svg + R"(<rect x="10" y="10" width="118" height="236"/></svg>)"},
        // a duotone icon's light part as the program records it (turned a quarter, the library drew nothing)
        {"opacity", svg + R"x(<g><use href="#r" opacity="0.6"/></g><defs><rect id="r" x="10" y="10" width="236" )x"
                          R"x(height="236" style="fill-opacity:1"/></defs></svg>)x",
         svg + R"(<rect x="10" y="10" width="236" height="236" fill-opacity="0.6"/></svg>)"},
    };
    for (const auto& c : cases)
        for (int size : {32, 256})
            for (double angle : {45.5, 46.0, 90.0, 180.0, 314.0, 315.0}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size) + " " + std::to_string(angle));
                auto shown = Render(c.shown, size, size, 0, angle);
                auto plain = Render(c.plain, size, size, 0, angle);
                const int expected = CountAlpha(*plain, 128, 255);
                EXPECT_GT(expected, size * size / 4);
                EXPECT_NEAR(CountAlpha(*shown, 128, 255), expected, 2 * size); // about half a pixel along the edge
                const Box a = AlphaBox(*shown, 128), b = AlphaBox(*plain, 128);
                EXPECT_NEAR(a.x1, b.x1, 1);
                EXPECT_NEAR(a.x2, b.x2, 1);
                EXPECT_NEAR(a.y1, b.y1, 1);
                EXPECT_NEAR(a.y2, b.y2, 1);
            }
}

// The upright picture of a document drawn turned is kept for its next turn, for the same part of the box at
// the same size and antialias only. Drawn one after the other, each step shows what it would alone. The
// document: a disc in the top-left quarter, at an opacity (drawn upright and turned).
TEST(SvgRenderer, AKeptUprightPictureServesOnlyTheSameSizePartAndAntialias) {
    const std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                            R"(<g opacity="1"><circle cx="64" cy="64" r="60" fill="#000"/></g>)"
                            R"(<!-- upright )" + std::to_string(::getpid()) + " -->" + "</svg>";
    struct Point {
        int x, y;
        uint32_t alpha;
    };
    const struct {
        int size;
        double angle;
        int antialias;
        bool clipBottom; // only the bottom half of the target drawn
        std::vector<Point> points;
    } steps[] = {
        {64, 90, 0, false, {{48, 16, 255}, {16, 16, 0}, {48, 48, 0}}},
        {32, 90, 0, false, {{24, 8, 255}, {8, 8, 0}, {24, 24, 0}}},
        {64, 180, 0, true, {{48, 48, 255}, {48, 16, 0}, {16, 48, 0}}},
        {64, 180, 0, false, {{48, 48, 255}, {48, 16, 0}, {48, 30, 0}, {16, 48, 0}, {16, 16, 0}}},
        {64, 270, 0, false, {{16, 48, 255}, {48, 48, 0}, {16, 16, 0}}},
        {64, 270, 1, false, {{16, 48, 255}, {48, 48, 0}, {16, 16, 0}}},
    };
    SvgRenderer r;
    r.ParseSvg(doc);
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.size) + " px turned " + std::to_string(step.angle) + ", antialias " +
                     std::to_string(step.antialias) + (step.clipBottom ? ", bottom half" : ""));
        // Drawn twice: the second drawing keeps its upright picture for the steps that follow.
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            auto s = DrawingSurface::NewImage(step.size, step.size);
            {
                auto cc = s->NewContext();
                cc->SetAntialias(step.antialias);
                if (step.clipBottom) {
                    cc->Rectangle(0, step.size / 2.0, step.size, step.size / 2.0);
                    cc->Clip();
                }
                r.RenderSvg(*cc, 0, 0, step.size, step.size, step.angle);
            }
            for (const Point& p : step.points) EXPECT_EQ(Pixel(*s, p.x, p.y) >> 24, p.alpha) << p.x << "," << p.y;
            const int edge = CountAlpha(*s, 1, 254);
            if (step.antialias == 1) EXPECT_EQ(edge, 0) << "crisp";
            else EXPECT_GT(edge, step.size / 2) << "smooth";
        }
    }
}

// Drawn from its kept upright picture, a turned document shows the very pixels of a fresh drawing of it, at
// every angle, at two sizes, smooth and crisp. The document: shapes at opacities, one with a soft edge.
TEST(SvgRenderer, AKeptUprightPictureGivesThePixelsOfAFreshDrawing) {
    const std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
                            R"(<g opacity="0.7"><circle cx="90" cy="80" r="60" fill="#c03020"/></g>)"
                            R"(<rect x="120" y="140" width="110" height="70" rx="20" fill="#2050d0" opacity="0.5"/>)"
                            R"(<path d="M20 240 L128 150 L236 240 Z" fill="#20a040" stroke="#000" stroke-width="7"/>)"
                            R"(<!-- same pixels )" + std::to_string(::getpid()) + " -->" + "</svg>";
    const Bytes bytes(doc.begin(), doc.end());
    auto draw = [](SvgRenderer& r, int size, int antialias, double angle) {
        auto s = DrawingSurface::NewImage(size + 10, size + 10);
        auto cc = s->NewContext();
        cc->SetAntialias(antialias);
        r.RenderSvg(*cc, 4, 6, size, size, angle);
        return s;
    };
    auto pixels = [](DrawingSurface& s) {
        s.Flush();
        const uint8_t* p = s.DataPointer();
        return std::vector<uint8_t>(p, p + size_t(s.Stride()) * size_t(s.Height()));
    };
    for (int size : {48, 160})
        for (int antialias : {0, 1}) {
            SCOPED_TRACE(std::to_string(size) + " px, antialias " + std::to_string(antialias));
            SvgRenderer kept;
            kept.ParseSvg(bytes);
            draw(kept, size, antialias, 20);
            const size_t before = SvgRenderer::UprightBytes();
            draw(kept, size, antialias, 20);
            ASSERT_NE(SvgRenderer::UprightBytes(), before) << "kept at its second drawing";
            for (double angle : {20.0, 33.0, 45.0, 90.0, 137.5, 180.0, 251.0, 315.0, -12.0}) {
                SCOPED_TRACE(angle);
                SvgRenderer fresh;
                fresh.ParseSvgUncached(bytes);
                const auto a = draw(kept, size, antialias, angle), b = draw(fresh, size, antialias, angle);
                EXPECT_GT(CountAlpha(*b, 1, 255), size * size / 4) << "drawn";
                EXPECT_TRUE(pixels(*a) == pixels(*b));
            }
        }
}

// An upright picture is kept the second time it is drawn (a picture drawn once takes no memory), and the
// pictures kept stay within their bound, however many are drawn.
TEST(SvgRenderer, KeptUprightPicturesStayWithinTheirBound) {
    constexpr size_t Bound = 16u << 20, Picture = 1024u * 1024 * 4;
    std::vector<SvgRenderer> renderers(6);
    auto s = DrawingSurface::NewImage(1024, 1024);
    for (size_t i = 0; i < renderers.size(); ++i) {
        renderers[i].ParseSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)"
                              R"(<rect width="10" height="10" opacity="0.5"/><!-- )" +
                              std::to_string(::getpid()) + " " + std::to_string(i) + " --></svg>");
        const size_t before = SvgRenderer::UprightBytes();
        for (double angle : {30, 31}) {
            auto cc = s->NewContext();
            renderers[i].RenderSvg(*cc, 0, 0, 1024, 1024, angle);
            if (angle == 30) EXPECT_EQ(SvgRenderer::UprightBytes(), before) << "drawn once";
        }
        EXPECT_LE(SvgRenderer::UprightBytes(), Bound);
    }
    EXPECT_GE(SvgRenderer::UprightBytes(), Bound - Picture) << "the most recent ones kept";
}

TEST(SvgRenderer, GzipInputAndDocumentSize) {
    SvgRenderer r;
    r.ParseSvg(Gzip(WideRect));
    double w = 0, h = 0;
    ASSERT_TRUE(r.DocumentSize(w, h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    Bytes broken = Gzip(WideRect);
    broken.resize(broken.size() / 2);
    EXPECT_THROW(r.ParseSvg(broken), VbError);
    EXPECT_FALSE(r.HasDocument());
    EXPECT_THROW(SvgRenderer::Gunzip(Gzip(std::string(5000, ' ')), 1000), VbError);
}

TEST(SvgRenderer, UnchangedBytesAreNotParsedAgain) {
    std::string doc = std::string(Circle) + "<!-- cache " + std::to_string(::getpid()) + " -->";
    uint64_t before = SvgRenderer::ParseCount();
    auto s = DrawingSurface::NewImage(32, 32);
    auto cc = s->NewContext();
    for (int i = 0; i < 5; ++i) {
        SvgRenderer r;
        r.ParseSvg(doc);
        r.RenderSvg(*cc, 0, 0, 32, 32);
    }
    EXPECT_EQ(SvgRenderer::ParseCount() - before, 1u);
    SvgRenderer r;
    r.ParseSvg(doc + " ");
    EXPECT_EQ(SvgRenderer::ParseCount() - before, 2u);
}

// A document parsed without the cache draws as the cached one, is parsed each time and leaves the cache
// as it was; bad input is refused alike.
TEST(SvgRenderer, ADocumentParsedWithoutTheCacheDrawsTheSame) {
    const std::string doc = std::string(Circle) + "<!-- uncached " + std::to_string(::getpid()) + " -->";
    const Bytes bytes(doc.begin(), doc.end());
    const size_t cached = SvgRenderer::CacheSize();
    const uint64_t parses = SvgRenderer::ParseCount();
    auto once = DrawingSurface::NewImage(64, 64), shared = DrawingSurface::NewImage(64, 64);
    for (int i = 0; i < 2; ++i) {
        SvgRenderer r;
        r.ParseSvgUncached(i ? Gzip(doc) : bytes);
        ASSERT_TRUE(r.HasDocument());
        r.RenderSvg(*once->NewContext(), 0, 0, 64, 64);
    }
    EXPECT_EQ(SvgRenderer::ParseCount() - parses, 2u);
    EXPECT_EQ(SvgRenderer::CacheSize(), cached);
    SvgRenderer r;
    r.ParseSvg(bytes);
    r.RenderSvg(*shared->NewContext(), 0, 0, 64, 64);
    r.RenderSvg(*shared->NewContext(), 0, 0, 64, 64);
    for (auto [x, y] : {std::pair{32, 32}, {0, 0}, {10, 32}, {32, 7}}) EXPECT_EQ(Pixel(*once, x, y), Pixel(*shared, x, y));
    for (const Bytes& bad : {Bytes(), Bytes{'<', 's', 'v', 'g'}}) {
        EXPECT_THROW(r.ParseSvgUncached(bad), VbError);
        EXPECT_FALSE(r.HasDocument());
    }
}

TEST(SvgRenderer, RendersIntoAnSvgSurface) {
    auto s = DrawingSurface::NewSvg(100, 100);
    auto cc = s->NewContext();
    SvgRenderer r;
    r.ParseSvg(WideRect);
    r.RenderSvg(*cc, 0, 0, 100, 100);
    cc.reset();
    std::string out = Text(s->ContentBytes());
    EXPECT_NE(out.find("fill:rgb(0%,0%,0%)"), std::string::npos) << out;
}

TEST(SvgRenderer, HostileInputIsRefusedOrDrawsNothing) {
    EXPECT_THROW(SvgRenderer().ParseSvg(std::string("<svg")), VbError);
    EXPECT_THROW(SvgRenderer().ParseSvg(Bytes{}), VbError);
    EXPECT_THROW(SvgRenderer().ParseSvg(std::string("\x89PNG not svg")), VbError);

    // Entity expansion must stay bounded.
    // Each entity ten of the one before: &k; stands for 20 x 10^10 characters.
    std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaaaaaaaaaaaa">)";
    for (char c = 'b'; c <= 'k'; ++c) {
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += std::string("&") + char(c - 1) + ";";
        laughs += std::string("<!ENTITY ") + c + " \"" + refs + "\">";
    }
    laughs += R"(]><svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><text y="20">&k;</text></svg>)";
    // Refused for what its entities add, before the reader expands them (which would take hours).
    ExpectParseRefuses(laughs, SvgRefusal{SvgRefusal::Cause::Entities, SvgRenderer::MaxEntityBytes >> 20});

    // External entities and file references are never read.
    auto dir = std::filesystem::temp_directory_path() / ("pvsvg" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string frag = (dir / "frag.xml").string();
    std::ofstream(frag) << R"(<rect xmlns="http://www.w3.org/2000/svg" width="64" height="64" fill="red"/>)";
    auto png = DrawingSurface::NewImage(8, 8);
    {
        auto c = png->NewContext();
        c->SetSourceColour(Rgb(255, 0, 0));
        c->Paint();
    }
    std::string pngPath = (dir / "red.png").string();
    png->WritePngFile(pngPath);
    EXPECT_EQ(RenderHostile(R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ext SYSTEM "file://)" + frag +
                            R"(">]><svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">&ext;</svg>)"),
              0);
    EXPECT_EQ(RenderHostile(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                            R"(width="64" height="64"><image width="64" height="64" xlink:href="file://)" +
                            pngPath + R"("/><image width="64" height="64" href=")" + pngPath + R"("/></svg>)"),
              0);
    EXPECT_EQ(RenderHostile(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xi="http://www.w3.org/2001/XInclude" )"
                            R"(width="64" height="64"><xi:include href="file://)" + frag + R"(" parse="xml"/></svg>)"),
              0);
    std::filesystem::remove_all(dir);

    // Absurd sizes: rendering into a box is fine, an own-size image is refused.
    std::string huge = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e9" height="1e9" viewBox="0 0 10 10">)"
                       R"(<rect width="10" height="10"/></svg>)";
    EXPECT_EQ(RenderHostile(huge), 64 * 64);
    ImageList list;
    list.AddImageBytes("Big", Bytes{'<', 's', 'v', 'g', '/', '>'}, 4, 4);
    EXPECT_THROW(list.AddImageBytes("Big", Bytes(huge.begin(), huge.end()), 0, 0), VbError);
    EXPECT_EQ(list.Item("big")->Width(), 4); // the previous entry stays

    // Deep nesting
    std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)";
    for (int i = 0; i < 20000; ++i)
        deep += "<g>";
    deep += "<rect width=\"64\" height=\"64\"/>";
    for (int i = 0; i < 20000; ++i)
        deep += "</g>";
    deep += "</svg>";
    RenderHostile(deep);
}

// What a document's entity references add when expanded, and the refusal of those that add more than
// the bound: a few kilobytes could stand for gigabytes in the parser.
TEST(SvgRenderer, EntitiesThatExpandFarAreRefused) {
    const std::string svgOpen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)";
    auto doc = [&](const std::string& subset, const std::string& body) {
        return R"(<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "svg11.dtd" [)" + subset +
               "]>" + svgOpen + body + "</svg>";
    };
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string rect = R"(<rect width="64" height="64" fill="#000"/>)";
    const std::string block = times(rect, 400); // 16 KB
    const std::string big = "<!ENTITY big '" + block + "'>";
    auto utf16 = [](const std::string& s) {
        Bytes out{0xFF, 0xFE};
        for (char c : s) out.insert(out.end(), {uint8_t(c), 0});
        return out;
    };
    auto ToBytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    constexpr size_t unbounded = SIZE_MAX;
    struct Case {
        const char* what;
        Bytes text;
        size_t expansion;
    } cases[] = {
        {"no DOCTYPE", ToBytes(svgOpen + rect + "</svg>"), 0},
        {"namespace entities in attributes",
         ToBytes(doc(R"(<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY st0 "fill:#000">)",
                     R"(<g style="&st0;"><rect width="64" height="64" style="&st0;"/></g>)")),
         2 * 9},
        {"an entity of 16 KB used 100 times", ToBytes(doc(big, times("&big;", 100))), 100 * block.size()},
        {"one used 20,000 times", ToBytes(doc(big, times("&big;", 20000))), 20000 * block.size()},
        {"nested tenfold nine times",
         ToBytes(doc("<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                     "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>",
                     "<desc>&d;</desc>")),
         13330}, // each replacement text counted whole: 10, 30 + 10 x 10, 30 + 10 x 130, 30 + 10 x 1330
        {"an entity inside itself", ToBytes(doc("<!ENTITY a '&b;'><!ENTITY b 'x&a;'>", "<text>&a;</text>")),
         unbounded},
        {"an external entity in use", ToBytes(doc("<!ENTITY e SYSTEM 'file:///etc/hostname'>", "<text>&e;</text>")),
         unbounded},
        {"an external entity unused", ToBytes(doc("<!ENTITY e SYSTEM 'file:///etc/hostname'>", rect)), 0},
        {"a parameter entity in use", ToBytes(doc(R"(<!ENTITY % p "<!ENTITY x 'xx'>">%p;)", "<text>&x;</text>")),
         unbounded},
        {"an entity in an attribute default",
         ToBytes(doc("<!ENTITY s 'fill:#000'><!ATTLIST rect style CDATA '&s;'>", rect)), unbounded},
        {"a DOCTYPE hidden in a comment before the real one",
         ToBytes("<!-- <!DOCTYPE svg> -->" + doc(big, times("&big;", 100))), 100 * block.size()},
        {"text in UTF-16", utf16(doc(big, times("&big;", 100))), 100 * block.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SvgRenderer::EntityExpansion(c.text), c.expansion);
        const bool refused = c.expansion > SvgRenderer::MaxEntityBytes;
        EXPECT_EQ(bool(SvgRenderer::Refusal(c.text, SvgRenderer::MaxBytes)), refused);
    }
    // The parser never sees a document that expands too far; one within the bound is drawn.
    const std::string far = doc(big, times("&big;", 100));
    EXPECT_THROW(SvgRenderer().ParseSvg(far), VbError);
    EXPECT_THROW(SvgRenderer().ParseSvg(Gzip(far)), VbError);
    EXPECT_EQ(CountAlpha(*Render(doc(big, times("&big;", 2)), 64, 64), 255, 255), 64 * 64);
    // Refusal: larger than the limit before or after inflating; gzip data that is broken.
    EXPECT_EQ(SvgRenderer::Refusal(ToBytes(far), 1000).cause, SvgRefusal::Cause::Larger);
    EXPECT_EQ(SvgRenderer::Refusal(Gzip(svgOpen + times(rect, 100) + "</svg>"), 1000).cause, SvgRefusal::Cause::Larger);
    EXPECT_FALSE(SvgRenderer::Refusal(Gzip(svgOpen + rect + "</svg>"), 1000));
    EXPECT_EQ(SvgRenderer::Refusal(ToBytes(far), SvgRenderer::MaxBytes),
              (SvgRefusal{SvgRefusal::Cause::Entities, SvgRenderer::MaxEntityBytes >> 20}));
    Bytes cut = Gzip(svgOpen + rect + "</svg>");
    cut.resize(cut.size() / 2);
    EXPECT_EQ(SvgRenderer::Refusal(cut, 1000), SvgRefusal{SvgRefusal::Cause::Undrawable});
}

// What a drawing costs the reader, from its parsed tree: text characters (a text's drawing time grows with
// the square of its length) and path points, every reuse counted again. A drawing beyond either bound is
// refused before the reader sees it; 4.6 KB that expand to 900 KB of text took the folder import 16 minutes.
TEST(SvgRenderer, DrawingsThatCostTooMuchAreRefusedBeforeTheyAreRead) {
    auto ToBytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    auto svg = [](const std::string& body, const std::string& subset = "") {
        return (subset.empty() ? "" : "<!DOCTYPE svg [" + subset + "]>") +
               std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                           R"(viewBox="0 0 256 256">)") +
               body + "</svg>";
    };
    const std::string k1000(1000, 'k');
    std::string refs900;
    for (int i = 0; i < 900; ++i) refs900 += "&e;";
    // Elements count one point each: the svg element, then what the body holds.
    struct Case {
        const char* what;
        std::string text;
        size_t chars, points;
    } cases[] = {
        {"a path: a point per two numbers and one for the element",
         svg(R"(<path d="M0 0L10-5 .5.5 1e2 2E-1z"/>)"), 0, 1 + 1 + 4},
        {"a point list", svg(R"(<polygon points="0,0 10,0 10,10"/>)"), 0, 1 + 1 + 3},
        {"text in tspans", svg("<text>abc<tspan>de</tspan></text>"), 5, 1 + 2},
        {"characters outside text are no text", svg("<desc>abcdef</desc><title>x</title>"), 0, 1 + 2},
        {"an entity used in text counts what it adds", svg("<text>&e;&e;</text>", "<!ENTITY e 'abcd'>"), 2 * 3 + 2 * 4,
         1 + 1},
        {"a use draws its target again",
         svg(R"(<text id="t">abcde</text><use xlink:href="#t"/><use href="#t"/>)"), 3 * 5, 1 + 3 * 1 + 2},
        {"a use of a use", svg(R"(<g id="a"><path d="M0 0 1 1"/></g><g id="b"><use href="#a"/><use href="#a"/></g>)"
                               R"(<use href="#b"/>)"),
         0, 1 + (1 + 3) + (1 + 2 * (1 + 4)) + (1 + 11)},
        {"a use of itself draws nothing more", svg(R"(<g id="a"><use href="#a"/></g>)"), 0, 1 + 2},
        {"a marker at every point of its path",
         svg(R"x(<marker id="m"><text>ab</text></marker><path d="M0 0 1 1 2 2" marker-mid="url(#m)"/>)x"), 2 + 5 * 2,
         1 + 2 + 4 + 5 * 2},
        {"a clip path named in a style", svg(R"x(<clipPath id="c"><text>abc</text></clipPath><rect style="clip-path:url(#c)"/>)x"),
         2 * 3, 1 + 2 * 2 + 1},
        {"a style sheet's marker at every point",
         svg(R"x(<style>path{marker-start:url(#m)}</style><marker id="m"><text>a</text></marker><path d="M0 0 1 1"/>)x"),
         // the marker drawn once where it stands and at each of the drawing's 7 points and one more
         1 + 8 * 1, (1 + 1 + 2 + 3) + 8 * 2},
        {"a drawing inside the drawing counts as a drawing",
         svg(R"(<image href="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'%3E%3Ctext%3Eabc%3C/text%3E%3C/svg%3E"/>)"),
         3, 1 + 1 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SvgRenderer::Workload w = SvgRenderer::MeasureWorkload(ToBytes(c.text));
        EXPECT_EQ(w.textChars, c.chars);
        EXPECT_EQ(w.pathPoints, c.points);
    }

    // The reports: a text of 900 KB through an entity (4.6 KB on disk, within the entity bound), a plain text
    // of 100 KB, the same through uses, and points beyond the bound.
    std::string plain;
    while (plain.size() < 100000) plain += "lorem ipsum dolor sit amet ";
    std::string points = "M0 0";
    for (size_t i = 0; i < SvgRenderer::MaxPathPoints; ++i) points += " 1 2";
    const std::string refused[] = {
        svg("<text>" + refs900 + "</text>", "<!ENTITY e '" + k1000 + "'>"),
        svg("<text>" + plain + "</text>"),
        svg(R"(<text id="t">)" + std::string(SvgRenderer::MaxTextChars / 2 + 1, 'x') + R"(</text><use href="#t"/>)"),
        svg(R"(<path d=")" + points + R"("/>)"),
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text.substr(0, 120));
        EXPECT_TRUE(SvgRenderer::Refusal(ToBytes(text), SvgRenderer::MaxBytes));
        EXPECT_TRUE(SvgRenderer::Refusal(Gzip(text), SvgRenderer::MaxBytes));
        EXPECT_THROW(SvgRenderer().ParseSvg(text), VbError);
        EXPECT_THROW(SvgRenderer().ParseSvgUncached(Gzip(text)), VbError);
    }
    // At the bounds a drawing is read and drawn.
    const std::string within = svg(R"(<rect width="256" height="256"/><text y="9">)" +
                                   std::string(SvgRenderer::MaxTextChars, 'x') + "</text>");
    EXPECT_FALSE(SvgRenderer::Refusal(ToBytes(within), SvgRenderer::MaxBytes));
    EXPECT_EQ(CountAlpha(*Render(within, 64, 64), 255, 255), 64 * 64);
}

// Drawings that end the SVG library or hold it for minutes when it draws them, refused before it reads them
// with their cause: a convolution kernel of more than 400 cells (the library panics: 21 x 21, 21 x 20 and
// 401 x 1 end the process, 20 x 20 and 400 x 1 draw), filters of more steps than a drawing takes half a
// second for (noise of a billion octaves ran for five minutes, 500 chained blurs and dilations for more than
// a minute), paths whose edges cross each other too often (20,000 points at random took 19 s and 750 MB, a
// star of 20,001 corners 120 s and 984 MB), round joins of strokes far wider than the drawing at every point,
// pictures of more than 1024 x 1024 pixels and more than 100,000 dashes (100 long lines dashed every unit took
// 30 s and 540 MB). Each of these drawings ended or held the program before.
TEST(SvgRenderer, DrawingsThatEndOrHoldTheSvgLibraryAreRefusedBeforeItReadsThem) {
    using Cause = SvgRefusal::Cause;
    auto ToBytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    auto picture = [](int w, int h, const std::string& around = "") {
        const Bytes png = DrawingSurface::NewImage(w, h)->EncodePng();
        const std::string image = "<image id=\"p\" width=\"100\" height=\"100\" href=\"data:image/png;base64," +
                                  CryptService::Base64Encode(png) + "\"/>";
        return hostile::Svg100(around.empty() ? image : "<defs>" + image + "</defs>" + around);
    };
    // A filter of `steps` blurs, drawn on `elements` rectangles.
    auto blurs = [](int steps, int elements) {
        std::string filter = "<filter id=\"b\">", rects;
        for (int i = 0; i < steps; ++i) filter += "<feGaussianBlur stdDeviation=\"1\"/>";
        for (int i = 0; i < elements; ++i) rects += "<rect width=\"9\" height=\"9\" filter=\"url(#b)\"/>";
        return hostile::Svg100("<defs>" + filter + "</filter></defs>" + rects);
    };
    auto turbulence = [](int octaves) {
        return hostile::Svg100("<filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"" +
                               std::to_string(octaves) + "\"/></filter><rect width=\"100\" height=\"100\" "
                               "filter=\"url(#t)\"/>");
    };
    // A smooth closed line of that many points (it crosses nothing).
    auto circle = [](int points, double strokeWidth) {
        std::string d = "M";
        char xy[40];
        for (int i = 0; i < points; ++i) {
            std::snprintf(xy, sizeof xy, " %.4f,%.4f", 50 + 45 * std::cos(2 * M_PI * i / points),
                          50 + 45 * std::sin(2 * M_PI * i / points));
            d += xy;
        }
        return hostile::Svg100("<path fill=\"none\" stroke=\"#000\" stroke-linejoin=\"round\" stroke-width=\"" +
                               std::to_string(strokeWidth) + "\" d=\"" + d + " Z\"/>");
    };
    // `lines` lines `length` long, dashed every unit.
    auto dashed = [](int lines, double length, const std::string& where = "attribute") {
        std::string d;
        for (int i = 0; i < lines; ++i)
            d += "M " + std::to_string(-length / 2 + 50) + " " + std::to_string(i * 100.0 / lines) + " h " +
                 std::to_string(length) + " ";
        const std::string path = "<path fill=\"none\" d=\"" + d + "\" stroke=\"#000\" stroke-width=\"0.05\"";
        if (where == "style sheet")
            return hostile::Svg100("<style>path { stroke-dasharray: 0.5 }</style>" + path + "/>");
        if (where == "escaped style")
            return hostile::Svg100(path + " style=\"stroke-d\\61sharray: 0.5\"/>");
        return hostile::Svg100(path + " stroke-dasharray=\"0.5\"/>");
    };
    // `squares` squares of 100 x 100 stroked and dashed every unit: 400 dashes each.
    auto dashedSquares = [](int squares) {
        std::string body;
        for (int i = 0; i < squares; ++i)
            body += "<rect x=\"" + std::to_string(i % 10) + "\" width=\"100\" height=\"100\" fill=\"none\" stroke=\"#000\" "
                    "stroke-width=\"0.05\" stroke-dasharray=\"0.5 0.5\"/>";
        return hostile::Svg100(body);
    };
    struct Case {
        const char* what;
        std::string drawing;
        SvgRefusal why;
    } cases[] = {
        {"100 lines 20,000,000 long dashed every unit", dashed(100, 2e7), {Cause::Costly}},
        {"the same dashed by a style sheet", dashed(100, 2e7, "style sheet"), {Cause::Costly}},
        {"the same dashed by an escaped style", dashed(100, 2e7, "escaped style"), {Cause::Costly}},
        {"251 squares dashed every unit", dashedSquares(251), {Cause::Costly}},
        {"250 squares dashed every unit", dashedSquares(250), {}},
        {"a kernel of 21 x 21", hostile::PanickingKernel(), {Cause::Undrawable}},
        {"a kernel of 21 x 20", hostile::Kernel(21, 20), {Cause::Undrawable}},
        {"a kernel of 401 x 1", hostile::Kernel(401, 1), {Cause::Undrawable}},
        {"a kernel of an unknown order", hostile::Svg100("<filter id=\"f\"><feConvolveMatrix order=\"&o;\" "
                                                         "kernelMatrix=\"1\"/></filter>"),
         {Cause::Undrawable}},
        {"a kernel of 20 x 20", hostile::Kernel(20, 20), {}},
        {"a kernel of 400 x 1", hostile::Kernel(400, 1), {}},
        {"a billion octaves of noise", hostile::EndlessTurbulence(), {Cause::Costly}},
        {"33 octaves of noise", turbulence(33), {Cause::Costly}},
        {"32 octaves of noise", turbulence(32), {}},
        {"500 chained blurs and dilations", hostile::ChainedFilter(250), {Cause::Costly}},
        {"a filter of 4 steps on 9 elements", blurs(4, 9), {Cause::Costly}},
        {"a filter of 4 steps on 8 elements", blurs(4, 8), {}},
        {"200,000 points at random, even-odd", hostile::RandomEvenOddPath(200000), {Cause::Costly}},
        {"20,000 points at random, even-odd", hostile::RandomEvenOddPath(20000), {Cause::Costly}},
        {"2,000 points at random, even-odd", hostile::RandomEvenOddPath(2000), {Cause::Costly}},
        {"1,000 points at random, even-odd", hostile::RandomEvenOddPath(1000), {}},
        {"a star of 20,001 corners", hostile::Star(20001), {Cause::Costly}},
        {"a circle of 100,000 points", circle(100000, 1), {}},
        {"100,000 round joins 100,000 wide", hostile::WideRoundStroke(100000, 100000), {Cause::Points, 250000}},
        {"1,000 round joins 100,000 wide", hostile::WideRoundStroke(1000, 100000), {Cause::Points, 250000}},
        {"10,000 round joins as wide as the drawing", circle(10000, 100), {}},
        {"a picture of 1025 x 1024 pixels", picture(1025, 1024), {Cause::Costly}},
        {"a picture of 1024 x 1024 pixels used twice", picture(1024, 1024, "<use href=\"#p\"/><use href=\"#p\"/>"),
         {Cause::Costly}},
        {"a picture of 1024 x 1024 pixels", picture(1024, 1024), {}},
        {"a picture of an unknown kind",
         hostile::Svg100("<image width=\"9\" height=\"9\" href=\"data:image/tiff;base64,SUkqAAgAAAA=\"/>"),
         {Cause::Costly}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SvgRenderer::Refusal(ToBytes(c.drawing), SvgRenderer::MaxBytes), c.why)
            << SvgRenderer::Refusal(ToBytes(c.drawing), SvgRenderer::MaxBytes).Text();
        if (c.why)
            ExpectParseRefuses(c.drawing, c.why);
        else
            EXPECT_NO_THROW(SvgRenderer().ParseSvg(c.drawing));
    }
    // Within the bounds the panicking filter's neighbour draws.
    EXPECT_GT(CountAlpha(*Render(hostile::Kernel(20, 20), 64, 64), 1, 255), 0);
}

namespace {

std::string Base64(const std::string& s) { return CryptService::Base64Encode(Bytes(s.begin(), s.end())); }
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A drawing of 256 x 256 units.
std::string Svg256(const std::string& body, const std::string& viewBox = "0 0 256 256") {
    return R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox=")x" + viewBox +
           "\">" + body + "</svg>";
}

// An image of the whole drawing from a data: address.
std::string ImageOf(const std::string& address, const std::string& attribute = "href") {
    return Svg256("<image width=\"256\" height=\"256\" " + attribute + "=\"" + address + "\"/>");
}

std::string Percent(const std::string& s) {
    std::string out;
    char hex[4];
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out.push_back(char(c));
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

struct RefusalCase {
    const char* what;
    Bytes drawing;
    SvgRefusal why;
};

// Each drawing refused before the SVG library reads it, or read and drawn at sizes from 16 to 1024 pixels. A
// drawing the check lets through against the case is not read: the library would end the test.
void ExpectRefusedOrDrawn(const RefusalCase& c) {
    SCOPED_TRACE(c.what);
    const SvgRefusal why = SvgRenderer::Refusal(c.drawing, SvgRenderer::MaxBytes);
    EXPECT_EQ(why, c.why) << why.Text();
    if (bool(why) != bool(c.why))
        return;
    if (c.why)
        return ExpectParseRefuses(c.drawing, c.why);
    SvgRenderer reader;
    ASSERT_NO_THROW(reader.ParseSvg(c.drawing));
    for (int side : {16, 256, 1024}) {
        auto surface = DrawingSurface::NewImage(side, side);
        reader.RenderSvg(*surface->NewContext(), 0, 0, side, side);
    }
}

} // namespace

// The SVG library inflates gzip once more after the program, and reads the drawings of data: addresses (pictures,
// uses, url() references, of any kind or none) as drawings, gzip again inflated: what ends or holds it there is
// refused as it is in the drawing itself, and the pixels a drawing inside is drawn at count as a picture's.
TEST(SvgRenderer, DrawingsInsideGzipAndDataAddressesAreMeasuredAsTheLibraryReadsThem) {
    using Cause = SvgRefusal::Cause;
    const std::string kernel = hostile::PanickingKernel(), noise = hostile::EndlessTurbulence();
    const std::string kernelFilter = kernel.substr(kernel.find("<filter"), kernel.find("</filter>") + 9 - kernel.find("<filter"));
    const Bytes kernelTwiceGzipped = ToBytes(hostile::KernelGzippedTwice());
    ASSERT_LT(kernelTwiceGzipped.size(), 200u);
    const std::string inner = "data:image/svg+xml;base64,";
    // A drawing nested `depth` times as an image.
    auto nested = [&](std::string drawing, int depth) {
        for (int i = 0; i < depth; ++i) drawing = ImageOf(inner + Base64(drawing));
        return drawing;
    };
    const std::string png = "data:image/png;base64," + CryptService::Base64Encode(DrawingSurface::NewImage(8, 8)->EncodePng());
    const std::string square = Svg256(R"x(<rect width="256" height="256" fill="#000"/><image width="9" height="9" href=")x" +
                                      png + "\"/>");
    const std::string sized = R"x(<svg xmlns="http://www.w3.org/2000/svg" %s><rect width="30000" height="30000"/></svg>)x";
    auto inside = [&](const char* size) {
        char text[200];
        std::snprintf(text, sizeof text, sized.c_str(), size);
        return ImageOf(inner + Base64(text));
    };
    std::string spaces(2 << 20, ' ');
    const RefusalCase cases[] = {
        {"the kernel gzipped twice", kernelTwiceGzipped, {Cause::Undrawable}},
        {"a square gzipped twice", Gzip(AsText(Gzip(square))), {}},
        {"the kernel gzipped as an image", ToBytes(hostile::ImageOf(hostile::Gzipped(kernel))), {Cause::Undrawable}},
        {"the kernel percent-encoded as an image", ToBytes(ImageOf("data:image/svg+xml," + Percent(kernel))),
         {Cause::Undrawable}},
        {"the kernel as an xlink:href image", ToBytes(ImageOf(inner + Base64(kernel), "xlink:href")), {Cause::Undrawable}},
        {"the kernel as an image of no kind", ToBytes(ImageOf("data:;base64," + Base64(kernel))), {Cause::Undrawable}},
        {"the kernel as an image in capitals", ToBytes(ImageOf(" DATA:IMAGE/SVG+XML;BASE64," + Base64(kernel))),
         {Cause::Undrawable}},
        {"the kernel three drawings deep", ToBytes(nested(kernel, 3)), {Cause::Undrawable}},
        {"the kernel through feImage",
         ToBytes(Svg256("<filter id=\"i\"><feImage href=\"" + inner + Base64(kernel) +
                        "\"/></filter><rect width=\"9\" height=\"9\" filter=\"url(#i)\"/>")),
         {Cause::Undrawable}},
        {"the kernel's rectangle used from a data: address",
         ToBytes(Svg256("<use href=\"" + inner + Base64(hostile::Svg100(kernelFilter + "<rect id=\"r\" width=\"9\" "
                                                                        "height=\"9\" filter=\"url(#f)\"/>")) +
                        "#r\"/>")),
         {Cause::Undrawable}},
        {"the kernel's filter named by url()",
         ToBytes(Svg256("<rect width=\"9\" height=\"9\" filter=\"url(" + inner + Base64(kernel) + "#f)\"/>")),
         {Cause::Undrawable}},
        {"the kernel in a pattern named by a style",
         ToBytes(Svg256("<rect width=\"9\" height=\"9\" style=\"fill:url('" + inner +
                        Base64(hostile::Svg100(kernelFilter + "<pattern id=\"p\" width=\"9\" height=\"9\"><rect "
                                                              "width=\"9\" height=\"9\" filter=\"url(#f)\"/></pattern>")) +
                        "#p')\"/>")),
         {Cause::Undrawable}},
        {"endless noise as an image", ToBytes(hostile::ImageOf(noise)), {Cause::Costly}},
        {"endless noise named by an escaped url()",
         ToBytes(noise.substr(0, noise.find("<rect")) + R"x(<rect width="9" height="9" filter="url(\23 t)"/></svg>)x"),
         {Cause::Costly}},
        {"endless noise on an element an feImage draws",
         ToBytes(noise.substr(0, noise.find("<rect")) + R"x(<defs><rect id="r" width="9" height="9" filter="url(#t)"/></defs>)x"
                 R"x(<filter id="i"><feImage href="#r"/></filter><rect width="9" height="9" filter="url(#i)"/></svg>)x"),
         {Cause::Costly}},
        {"endless noise named by URL()",
         ToBytes(noise.substr(0, noise.find("<rect")) + R"x(<rect width="9" height="9" filter="URL(#t)"/></svg>)x"),
         {Cause::Costly}},
        {"a drawing of 30000 x 30000 pixels as an image", ToBytes(inside("width=\"30000\" height=\"30000\"")),
         {Cause::Costly}},
        {"a drawing of a view box of 30000 x 30000 as an image", ToBytes(inside("viewBox=\"0 0 30000 30000\"")),
         {Cause::Costly}},
        {"a drawing of no size as an image", ToBytes(inside("")), {Cause::Costly}},
        {"a drawing of 1024 x 1024 pixels as an image", ToBytes(inside("width=\"1024\" height=\"10.24in\"")), {}},
        {"300 squares a style sheet of a data: address fills",
         ToBytes(Svg256(R"x(<style>@import url("data:text/css,rect{fill:rgb(0,0,0)}");</style>)x" + [] {
             std::string squares;
             for (int i = 0; i < 300; ++i) squares += "<rect width=\"9\" height=\"9\"/>";
             return squares;
         }())),
         {}},
        {"a square with a picture three drawings deep", ToBytes(nested(square, 3)), {}},
        {"a square with a picture gzipped as an image", ToBytes(ImageOf(inner + CryptService::Base64Encode(Gzip(square)))),
         {}},
    };
    for (const RefusalCase& c : cases) ExpectRefusedOrDrawn(c);
    // Gzipped three times the SVG library does not read it.
    EXPECT_FALSE(SvgRenderer::Refusal(Gzip(AsText(kernelTwiceGzipped)), SvgRenderer::MaxBytes));
    EXPECT_THROW(SvgRenderer().ParseSvg(Gzip(AsText(kernelTwiceGzipped))), VbError);
    // The drawings inside take the bytes of the bound together.
    const Bytes large = ToBytes(ImageOf(inner + CryptService::Base64Encode(Gzip("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" "
                                                                                "height=\"9\">" + spaces + "</svg>"))));
    EXPECT_EQ(SvgRenderer::Refusal(large, 1 << 20), (SvgRefusal{Cause::Larger, 1}));
    EXPECT_FALSE(SvgRenderer::Refusal(large, 4 << 20));
}

// The SVG library ends the process ("h >= 0.0") on a line of text taller than 2^31 / 1024 units, whatever names
// its size: the attribute, a style, a style sheet, the font shorthand, escapes, units, relative sizes on the way
// down and the size a use passes on. Scaling by transforms draws.
TEST(SvgRenderer, TextLargerThanTheLibraryLaysOutIsRefused) {
    using Cause = SvgRefusal::Cause;
    auto text = [](const std::string& body, const std::string& before = "") {
        return ToBytes(Svg256(before + body));
    };
    auto sized = [&](const char* size) { return text(std::string("<text y=\"200\" font-size=\"") + size + "\">W</text>"); };
    const RefusalCase cases[] = {
        {"1e9 units", ToBytes(hostile::HugeText()), {Cause::Undrawable}},
        {"1.9e6 units", sized("1.9e6"), {Cause::Undrawable}},
        {"100,001 units", sized("100001"), {Cause::Undrawable}},
        {"100,000 units", sized("100000"), {}},
        {"48 pixels", sized("48px"), {}},
        {"2e4 inches", sized("2e4in"), {Cause::Undrawable}},
        {"in a style", text(R"x(<text style="font-size:1e9px">W</text>)x"), {Cause::Undrawable}},
        {"in a style sheet", text("<text>W</text>", "<style>text { font-size: 1e9px }</style>"), {Cause::Undrawable}},
        {"in the font shorthand", text(R"x(<text style="font: bold 1e9px serif">W</text>)x"), {Cause::Undrawable}},
        {"escaped in a style", text(R"x(<text style="font-si\7a e:1e9px">W</text>)x"), {Cause::Undrawable}},
        {"escaped in a style sheet", text("<text>W</text>", R"x(<style>text{font-si\7a e:1e9px}</style>)x"),
         {Cause::Undrawable}},
        {"behind a comment", text(R"x(<text style="font-size:/* */1e9px">W</text>)x"), {Cause::Undrawable}},
        {"in a style sheet a style sheet imports",
         text("<text>W</text>", R"x(<style>@import url("data:text/css,text{fill:rgb(0,0,0);font-size:1e9px}");</style>)x"),
         {Cause::Undrawable}},
        {"in a style sheet a processing instruction names",
         ToBytes(R"x(<?xml-stylesheet type="text/css" href="data:text/css;base64,)x" + Base64("text{font-size:1e9px}") +
                 "\"?>" + Svg256("<text>W</text>")),
         {Cause::Undrawable}},
        {"200,000% of 1,000", text(R"x(<g font-size="1000"><g font-size="200000%"><text>W</text></g></g>)x"),
         {Cause::Undrawable}},
        {"3 x 1e6 in a tspan", text(R"x(<text font-size="1e6"><tspan font-size="3em">W</tspan></text>)x"),
         {Cause::Undrawable}},
        {"passed on by a use", text(R"x(<defs><text id="t">W</text></defs><g font-size="1e9"><use href="#t"/></g>)x"),
         {Cause::Undrawable}},
        {"1,000 x 10em", text(R"x(<g font-size="1000"><g font-size="10em"><text>W</text></g></g>)x"), {}},
        {"in a style sheet imported by a string",
         text("<text>W</text>", R"x(<style>@import   'data:text/css,text{font-size:1e9px}'  ;  </style>)x"),
         {Cause::Undrawable}},
        {"an import cut short", text("<text>W</text>", "<style>@import url(</style>"), {}},
        {"a line height of 1e9", text(R"x(<text style="font: 12px/1e9 serif">W</text>)x"), {}},
        {"a line height of 1e9 apart", text(R"x(<text style="font: italic 12px / 1e9 'Sans 1e9'">W</text>)x"), {}},
        {"1e9 on no text", text(R"x(<rect width="9" height="9" font-size="1e9"/>)x"), {}},
        {"a font attribute (no property)", text(R"x(<text y="99" font="1e9px serif">W</text>)x"), {}},
        {"scaled by 1e9", text(R"x(<g transform="scale(1e9)"><text font-size="1">W</text></g>)x"), {}},
        {"scaled down by 1e6 from 1e5", text(R"x(<g transform="scale(1e-6)"><text font-size="1e5">W</text></g>)x"), {}},
    };
    for (const RefusalCase& c : cases) ExpectRefusedOrDrawn(c);
    // The largest size of any text, as the sizes inherit from 12 units.
    const std::pair<const char*, double> sizes[] = {
        {R"x(<text>W</text>)x", 12},
        {R"x(<g font-size="50%"><text>W</text></g>)x", 6},
        {R"x(<g font-size="2em"><text font-size="150%">W</text></g>)x", 36},
        {R"x(<text font-size="15pt">W</text><text font-size="1in"/>)x", 20},
        {R"x(<defs><text id="t" font-size="50%">W</text></defs><g font-size="100"><use href="#t"/></g>)x", 50},
    };
    for (const auto& [body, size] : sizes)
        EXPECT_DOUBLE_EQ(SvgRenderer::MeasureWorkload(text(body)).textSize, size) << body;
}

// The SVG library ends the process ("width > 0 && height > 0") where an feTile tiles a step's result that has no
// pixels: its region lies outside the filter's region or the drawing, or has no area. Whether a region that
// touches them gets a pixel depends on the scale: only one that overlaps them with some area is drawn. The
// library skips a step it cannot read, so a tile may take the result of any earlier step.
TEST(SvgRenderer, TilesOfResultsWithoutPixelsAreRefused) {
    using Cause = SvgRefusal::Cause;
    auto filter = [](const std::string& steps, const std::string& element = "<rect width=\"256\" height=\"256\" filter=\"url(#f)\"/>",
                     const std::string& attributes = "", const std::string& viewBox = "0 0 256 256") {
        return ToBytes(Svg256("<filter id=\"f\"" + attributes + ">" + steps + "</filter>" + element, viewBox));
    };
    const std::string tile = "<feTile/>";
    const RefusalCase cases[] = {
        {"0.0001 x 0.0001 left of a view box from 1", ToBytes(hostile::TileWithoutPixels()), {Cause::Undrawable}},
        {"left of the drawing", filter(R"x(<feFlood x="-100" width="50"/>)x" + tile), {Cause::Undrawable}},
        {"right of the drawing in percentages", filter(R"x(<feFlood x="110%" width="5%"/>)x" + tile), {Cause::Undrawable}},
        {"outside the filter's region",
         filter(R"x(<feFlood x="10" y="10" width="50" height="50"/>)x" + tile, R"x(<rect width="256" height="256" filter="url(#f)"/>)x",
                R"x( filterUnits="userSpaceOnUse" x="100" y="100" width="50" height="50")x"),
         {Cause::Undrawable}},
        {"a filter's region of no width",
         filter("<feFlood/>" + tile, R"x(<rect width="256" height="256" filter="url(#f)"/>)x",
                R"x( filterUnits="userSpaceOnUse" x="0" y="0" width="0" height="10")x"),
         {Cause::Undrawable}},
        {"an element outside the drawing", filter("<feFlood/>" + tile, R"x(<rect x="-500" width="100" height="100" filter="url(#f)"/>)x"),
         {Cause::Undrawable}},
        {"an element moved outside the drawing",
         filter("<feFlood/>" + tile, R"x(<g transform="translate(-1000 0)"><rect width="100" height="100" filter="url(#f)"/></g>)x"),
         {Cause::Undrawable}},
        {"of no width", filter(R"x(<feFlood x="10" y="10" width="0" height="50"/>)x" + tile), {Cause::Undrawable}},
        {"in the element's units",
         filter(R"x(<feFlood x="-1" width="0.5"/>)x" + tile, R"x(<rect width="256" height="256" filter="url(#f)"/>)x",
                R"x( primitiveUnits="objectBoundingBox")x"),
         {Cause::Undrawable}},
        {"through a blur", filter(R"x(<feFlood x="-100" width="50"/><feGaussianBlur stdDeviation="5"/>)x" + tile),
         {Cause::Undrawable}},
        {"through an offset of its own width",
         filter(R"x(<feFlood x="-100" width="50"/><feOffset x="0" width="50"/>)x" + tile), {Cause::Undrawable}},
        {"a named result", filter(R"x(<feFlood x="-100" width="50" result="a"/><feFlood/><feTile in="a"/>)x"),
         {Cause::Undrawable}},
        {"two results on both sides", filter(R"x(<feFlood x="-100" width="50" result="a"/><feFlood x="300" width="50" )x"
                                             R"x(result="b"/><feComposite in="a" in2="b"/>)x" + tile),
         {Cause::Undrawable}},
        {"a merge", filter(R"x(<feFlood x="-100" width="50"/><feMerge><feMergeNode/></feMerge>)x" + tile), {Cause::Undrawable}},
        {"past a composite of an unknown operator",
         filter(R"x(<feFlood x="0" y="0" width="16" height="16" result="a"/><feComposite in="a" in2="SourceAlpha" )x"
                R"x(operator="i__n"/>)x" + tile, R"x(<circle cx="128" cy="128" r="100" filter="url(#f)"/>)x",
                R"x( x="0" y="0" width="1" height="1")x"),
         {Cause::Undrawable}},
        {"past a blur of a negative deviation",
         filter(R"x(<feFlood x="-100" width="50"/><feGaussianBlur in="SourceGraphic" stdDeviation="-1"/>)x" + tile),
         {Cause::Undrawable}},
        {"an offset past an offset of a bad number",
         filter(R"x(<feFlood x="-100" width="50"/><feOffset in="SourceGraphic" dx="q"/><feOffset/>)x" + tile),
         {Cause::Undrawable}},
        {"a name given twice",
         filter(R"x(<feFlood x="-100" width="50" result="a"/><feOffset in="SourceGraphic" dx="q" result="a"/>)x"
                R"x(<feTile in="a"/>)x"),
         {Cause::Undrawable}},
        {"a tile outside, tiled", filter(R"x(<feFlood/><feTile x="-100" width="50"/>)x" + tile), {Cause::Undrawable}},
        {"by a style", filter(R"x(<feFlood x="-100" width="50"/>)x" + tile, R"x(<rect width="256" height="256" style="filter:url(#f)"/>)x"),
         {Cause::Undrawable}},
        {"by a style sheet", filter(R"x(<feFlood x="-100" width="50"/>)x" + tile, "<style>rect{filter:url(#f)}</style><rect width=\"9\" height=\"9\"/>"),
         {Cause::Undrawable}},
        {"in a filter list",
         filter(R"x(<feFlood x="-100" width="50"/>)x" + tile, R"x(<rect width="256" height="256" filter="blur(1) url(#f)"/>)x"),
         {Cause::Undrawable}},
        {"0.0001 x 0.0001 inside", filter(R"x(<feFlood x="10.5" y="10.5" width="0.0001" height="0.0001"/>)x" + tile), {}},
        {"a pattern of 16 x 16",
         filter(R"x(<feFlood x="0" y="0" width="16" height="16" flood-color="#000"/><feComposite in2="SourceAlpha" )x"
                R"x(operator="in"/>)x" + tile, R"x(<rect width="256" height="256" filter="url(#f)"/>)x",
                R"x( x="0" y="0" width="1" height="1")x"),
         {}},
        {"a pattern past a composite of an unknown operator",
         filter(R"x(<feFlood x="60" y="60" width="16" height="16"/><feComposite in2="SourceAlpha" operator="i__n"/>)x" + tile),
         {}},
        {"in the element's units inside",
         filter(R"x(<feFlood x="0.25" y="0.25" width="0.1" height="0.1"/>)x" + tile,
                R"x(<circle cx="128" cy="128" r="100" filter="url(#f)"/>)x", R"x( primitiveUnits="objectBoundingBox")x"),
         {}},
        {"in percentages inside", filter(R"x(<feFlood x="50%" width="10%"/>)x" + tile), {}},
        {"an element moved and scaled inside",
         filter(R"x(<feFlood x="10" y="10" width="20" height="20"/>)x" + tile,
                R"x(<g transform="translate(10 10) scale(0.5)"><path d="M0 0H256V256Z" filter="url(#f)"/></g>)x"),
         {}},
        {"the drawing outside the drawing", filter("<feTile/>", R"x(<rect x="-500" width="100" height="100" filter="url(#f)"/>)x"),
         {}},
        {"a line without area", filter("<feFlood/>" + tile, R"x(<line x1="0" y1="5" x2="100" y2="5" stroke="#000" filter="url(#f)"/>)x"),
         {}},
    };
    for (const RefusalCase& c : cases) ExpectRefusedOrDrawn(c);
}

// The SVG library takes most properties the check reads from CSS too: the style attribute and style sheets
// (by element, id or class), and where a property inherits, from the elements above. A convolution's order,
// a kernel matrix, a line's ends, path data and filter regions it takes from attributes alone: an order in
// CSS leaves the order of 3, for which a matrix of 400 numbers ends the process.
TEST(SvgRenderer, PropertiesAreReadWhereverTheLibraryTakesThem) {
    using Cause = SvgRefusal::Cause;
    // The drawing with the property given by `source` on the element marked {A} (id "e", class "c"): as its
    // attribute, in its style, by a style sheet's rule for the element's name, id or class, or inherited from a
    // group's attribute or style.
    auto given = [](const std::string& source, const std::string& element, const std::string& property,
                    const std::string& value, const std::string& before = "") {
        const std::string name = element.substr(1, element.find("{A}") - 1);
        const std::string declaration = property + ":" + value;
        std::string own = " id=\"e\" class=\"c\"", sheet, group;
        if (source == "attribute") own += " " + property + "=\"" + value + "\"";
        else if (source == "style") own += " style=\"" + declaration + "\"";
        else if (source == "rule by element") sheet = name + "{" + declaration + "}";
        else if (source == "rule by id") sheet = "#e{" + declaration + "}";
        else if (source == "rule by class") sheet = ".c{" + declaration + "}";
        else if (source == "inherited attribute") group = " " + property + "=\"" + value + "\"";
        else if (source == "inherited style") group = " style=\"" + declaration + "\"";
        std::string body = element;
        body.replace(body.find("{A}"), 3, own);
        return ToBytes(Svg256((sheet.empty() ? "" : "<style>" + sheet + "</style>") + before + "<g" + group + ">" + body +
                              "</g>"));
    };
    const std::vector<std::string> css = {"style", "rule by element", "rule by id", "rule by class"};
    std::vector<std::string> inheriting = css;
    inheriting.insert(inheriting.end(), {"inherited attribute", "inherited style"});
    const std::string tile = "<filter id=\"f\"><feFlood/><feTile/></filter>";
    const std::string noise = "<filter id=\"t\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"1000000000\"/></filter>";
    const std::string mask = "<mask id=\"m\"><rect width=\"256\" height=\"256\" fill=\"#fff\"/></mask>";
    // A circle of 10,000 round joins 0.0001 units wide: stroked 100,000 units wide, or 0.1 wide and a million times
    // larger, each join covers the drawing.
    std::string tiny = "M";
    char xy[48];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(xy, sizeof xy, " %.9f,%.9f", 1e-4 + 5e-5 * std::cos(2 * M_PI * i / 10000),
                      1e-4 + 5e-5 * std::sin(2 * M_PI * i / 10000));
        tiny += xy;
    }
    auto joins = [&](const std::string& width) {
        return "<path{A} fill=\"none\" stroke=\"#000\"" + width + " stroke-linejoin=\"round\" d=\"" + tiny + "\"/>";
    };
    std::string scaled = joins(" stroke-width=\"0.1\"");
    scaled.erase(scaled.find("{A}"), 3);
    // A marker of 600 points drawn at each of 500 points: 300,000.
    auto polygon = [](int corners, double radius) {
        std::string d = "M";
        char xy[48];
        for (int i = 0; i < corners; ++i) {
            std::snprintf(xy, sizeof xy, " %.3f,%.3f", 128 + radius * std::cos(2 * M_PI * i / corners),
                          128 + radius * std::sin(2 * M_PI * i / corners));
            d += xy;
        }
        return d;
    };
    const std::string marker = "<marker id=\"k\" markerWidth=\"9\" markerHeight=\"9\"><path fill=\"none\" stroke=\"#000\" d=\"" +
                               polygon(600, 4) + "\"/></marker>";
    const std::string marked = "<path{A} fill=\"none\" stroke=\"#000\" d=\"" + polygon(500, 100) + "\"/>";
    struct Row {
        std::string property, value, element, before;
        std::vector<std::string> sources;
        SvgRefusal why;
    };
    const Row rows[] = {
        {"font-size", "1e9px", "<text{A} y=\"200\">W</text>", "", inheriting, {Cause::Undrawable}},
        {"stroke-width", "1e5", joins(""), "", inheriting, {Cause::Points, SvgRenderer::MaxPathPoints}},
        {"stroke-dasharray", "0.5", "<line{A} x2=\"2e7\" stroke=\"#000\"/>", "", inheriting, {Cause::Costly}},
        {"filter", "url(#t)", "<rect{A} width=\"9\" height=\"9\"/>", noise, css, {Cause::Costly}},
        // Scaled by the transform of a style or a rule as by the attribute.
        {"transform", "scale(1e6)", "<g{A}>" + scaled + "</g>", "", css,
         {Cause::Points, SvgRenderer::MaxPathPoints}},
        // A rectangle's place and size: a tile of nothing where the style moves it off the drawing, 100,000
        // dashes where the style makes it long.
        {"x", "-500px", "<rect{A} width=\"100\" height=\"100\" filter=\"url(#f)\"/>", tile, css, {Cause::Undrawable}},
        {"width", "2e6px", "<rect{A} height=\"1\" fill=\"none\" stroke=\"#000\" stroke-dasharray=\"1\"/>", "", css,
         {Cause::Costly}},
        {"r", "1e7px", "<circle{A} fill=\"none\" stroke=\"#000\" stroke-dasharray=\"1\"/>", "", css, {Cause::Costly}},
        // Markers at every point of the path, those of a group's too.
        {"marker-mid", "url(#k)", marked, marker, inheriting, {Cause::Points, SvgRenderer::MaxPathPoints}},
        {"marker", "url(#k)", marked, marker, css, {Cause::Points, SvgRenderer::MaxPathPoints}},
        {"marker", "url(#k)", marked, marker, {"inherited style"}, {Cause::Points, SvgRenderer::MaxPathPoints}},
    };
    for (const Row& row : rows)
        for (const std::string& source : row.sources) {
            const std::string what = row.property + " from " + source;
            ExpectRefusedOrDrawn({what.c_str(), given(source, row.element, row.property, row.value, row.before), row.why});
        }
    const std::string kernel = hostile::Kernel(20, 20);
    const RefusalCase cases[] = {
        // The order stands in the attribute alone.
        {"the order of 20 in a style", ToBytes(hostile::KernelOrderedByStyle("style")), {Cause::Undrawable}},
        {"the order of 21 in a style", ToBytes(hostile::KernelOrderedByStyle("style", 21)), {Cause::Undrawable}},
        {"the order in a rule by element", ToBytes(hostile::KernelOrderedByStyle("element")), {Cause::Undrawable}},
        {"the order in a rule by id", ToBytes(hostile::KernelOrderedByStyle("id", 21)), {Cause::Undrawable}},
        {"400 numbers for the order of 10",
         ToBytes(kernel.substr(0, kernel.find("order=")) + "order=\"10\"" + kernel.substr(kernel.find(" kernelMatrix"))),
         {Cause::Undrawable}},
        {"399 numbers for the order of 3",
         ToBytes(kernel.substr(0, kernel.find("order=")) + "order=\"3\"" + kernel.substr(kernel.find(" kernelMatrix"), 20) +
                 kernel.substr(kernel.find(" kernelMatrix") + 22)),
         {}},
        // A style element's text whole, past a comment that parts it.
        {"a font size past a comment",
         ToBytes(Svg256("<style>text{fill:#000}<!-- -->text{font-size:1e9px}</style><text y=\"99\">W</text>")),
         {Cause::Undrawable}},
        // A stroke's width in font sizes, which may be any size on elements that draw no text.
        {"a round join 1em wide of a font size of 1e12",
         ToBytes(Svg256("<g font-size=\"1e12\"><path fill=\"none\" stroke=\"#000\" stroke-width=\"1em\" "
                        "stroke-linejoin=\"round\" d=\"M10 10 L100 100 L10 200\"/></g>")),
         {Cause::Points, SvgRenderer::MaxPathPoints}},
        // A use sizes the symbol it draws.
        {"round joins in a symbol a use makes a million times larger",
         ToBytes(Svg256("<symbol id=\"s\" viewBox=\"0 0 256 256\">" + scaled + "</symbol><use href=\"#s\" "
                        "width=\"256e6\" height=\"256e6\"/>")),
         {Cause::Points, SvgRenderer::MaxPathPoints}},
        // A use's markers are drawn at the points of what it draws.
        {"markers of a use", ToBytes(Svg256(marker + "<defs>" + [&] {
             std::string path = marked;
             return path.replace(path.find("{A}"), 3, " id=\"p\"");
         }() + "</defs><use href=\"#p\" marker-mid=\"url(#k)\"/>")),
         {Cause::Points, SvgRenderer::MaxPathPoints}},
        // A transform's name may stand apart from its numbers.
        {"a transform's name apart",
         ToBytes(Svg256("<g transform=\"scale (1e6)\">" + scaled + "</g>")),
         {Cause::Points, SvgRenderer::MaxPathPoints}},
        // The size of a drawing drawn as a picture.
        {"a drawing as a picture sized by its style",
         ToBytes(ImageOf("data:image/svg+xml;base64," +
                         Base64("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" "
                                "style=\"width:30000px;height:30000px\"><rect width=\"10\" height=\"10\"/></svg>"))),
         {Cause::Costly}},
        {"a drawing as a picture sized by a rule",
         ToBytes(ImageOf("data:image/svg+xml;base64," +
                         Base64("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><style>svg{width:"
                                "30000px;height:30000px}</style><rect width=\"10\" height=\"10\"/></svg>"))),
         {Cause::Costly}},
        {"a line's ends in a style (the library takes them from attributes alone)",
         ToBytes(Svg256("<line x2=\"100\" style=\"x2:2e7px\" stroke=\"#000\" stroke-dasharray=\"1\"/>")), {}},
    };
    for (const RefusalCase& c : cases) ExpectRefusedOrDrawn(c);
}

// Drawings that held the program's reading for minutes: style sheets whose rules the library matches against every
// element or whose text it reads long, elements drawn through masks, elements of many attributes and files beyond
// 16 MiB. Each is refused with its bound.
TEST(SvgRenderer, DrawingsBeyondWhatTheProgramMayHoldAreRefusedByTheirBound) {
    using Cause = SvgRefusal::Cause;
    const SvgRefusal styles{Cause::StyleSteps, SvgRenderer::MaxStyleSteps};
    EXPECT_EQ(SvgRenderer::MaxStyleSteps, 100'000'000u);
    EXPECT_EQ(SvgRenderer::MaxMasks, 100u);
    EXPECT_EQ(SvgRenderer::MaxAttributes, 1'000'000u);
    EXPECT_EQ(SvgRenderer::MaxElementAttributes, 1000u);
    EXPECT_EQ(SvgRenderer::MaxBytes, size_t(16) << 20);
    std::string words;
    while (words.size() < (1 << 20)) words += "aaaa bbbb ";
    std::string oneElement = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\"><g";
    for (int i = 0; i < 1001; ++i) oneElement += " a" + std::to_string(i) + "=\"1\"";
    oneElement += "/></svg>";
    const RefusalCase cases[] = {
        {"20,000 [id*=] rules over 500 rectangles", ToBytes(hostile::IdSubstringRules(20000, 500)), styles},
        {"20,000 :nth-child() rules over 2,000 rectangles", ToBytes(hostile::NthChildRules(20000, 2000)), styles},
        {"30,000 rectangles under one mask", ToBytes(hostile::MaskedRects(30000)), {Cause::Masks, 100}},
        {"101 rectangles under one mask", ToBytes(hostile::MaskedRects(101)), {Cause::Masks, 100}},
        {"a mask by a rule over 101 elements",
         ToBytes(hostile::Svg256("<style>rect{mask:url(#m)}</style><mask id=\"m\"><path d=\"M0 0H9V9Z\" fill=\"#fff\"/></mask>" +
                                 hostile::Rects(100))),
         {Cause::Masks, 100}},
        {"an element of 1,001 attributes", ToBytes(oneElement), {Cause::ElementAttributes, 1000}},
        {"a style sheet of 1 MB of words without a block", ToBytes(hostile::Svg256("<style>" + words + "</style>")), styles},
        {"16 MiB and a byte", ToBytes(hostile::Svg256("<rect width=\"9\" height=\"9\"/>") + std::string(16 << 20, ' ')),
         {Cause::Larger, 16}},
        {"gzip of more than 16 MiB", Gzip(hostile::Svg256("<rect width=\"9\" height=\"9\"/>") + std::string(16 << 20, ' ')),
         {Cause::Larger, 16}},
        // An illustration program's sheet of 50 classes over 500 elements.
        {"50 class rules over 500 rectangles", ToBytes(hostile::Svg256([] {
             std::string css = "<style>";
             for (int i = 0; i < 50; ++i) css += ".st" + std::to_string(i) + "{fill:#" + std::to_string(100 + i) + ";stroke:none}";
             return css + "</style>";
         }() + hostile::Rects(500, " class=\"st7\""))),
         {}},
    };
    for (const RefusalCase& c : cases) ExpectRefusedOrDrawn(c);
    // (Measured once: the text is 10 MB.)
    ExpectParseRefuses(hostile::ManyAttributes(1000001, 1000), SvgRefusal{Cause::Attributes, 1000000});
    // The figures counted.
    const struct {
        const char* what;
        std::string drawing;
        size_t masks, attributes, elementAttributes;
    } figures[] = {
        {"100 masked", hostile::MaskedRects(100), 100, 3 + 1 + 3 + 100 * 5, 5},
        {"a mask inside a mask's content, drawn twice",
         hostile::Svg256("<mask id=\"n\"><rect width=\"9\" height=\"9\"/></mask><mask id=\"m\"><rect width=\"9\" height=\"9\" "
                         "mask=\"url(#n)\"/></mask>" + hostile::Rects(2, " mask=\"url(#m)\"")),
         2 * 2, 3 + 1 + 2 + 1 + 3 + 2 * 5, 5},
        {"masks in a mask's definition alone", hostile::Svg256("<mask id=\"m\"><rect mask=\"url(#m)\"/></mask>"), 0, 5, 3},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.what);
        const SvgRenderer::Workload w = SvgRenderer::MeasureWorkload(ToBytes(f.drawing));
        EXPECT_EQ(w.masks, f.masks);
        EXPECT_EQ(w.attributes, f.attributes);
        EXPECT_EQ(w.elementAttributes, f.elementAttributes);
        EXPECT_FALSE(SvgRenderer::Refusal(ToBytes(f.drawing), SvgRenderer::MaxBytes));
    }
    // A style sheet's steps grow with its rules, the elements and what each match reads there.
    auto steps = [](const std::string& sheet, const std::string& body) {
        return SvgRenderer::MeasureWorkload(ToBytes(hostile::Svg256("<style>" + sheet + "</style>" + body))).styleSteps;
    };
    const std::string rects = hostile::Rects(100, " class=\"a b\"");
    EXPECT_LT(steps(".a{fill:#000}", rects), steps(".a{fill:#000}.b{fill:#000}", rects));
    EXPECT_LT(steps(".a{fill:#000}", rects), steps(".a{fill:#000}", rects + rects));
    EXPECT_LT(steps("rect{fill:#000}", rects), steps("g rect{fill:#000}", rects));
    EXPECT_LT(steps("rect{fill:#000}", rects), steps("rect:nth-child(2){fill:#000}", rects));
    EXPECT_LT(steps("rect{fill:#000}", rects), steps("rect{fill:#000;stroke:#000}", rects));
    EXPECT_LT(steps(".a{fill:#000}", rects), steps(".a{fill:#000}", hostile::Rects(100, " class=\"a b c d e f g h\"")));
    EXPECT_LT(steps("[a]{fill:#000}", rects), steps("[a]{fill:#000}", hostile::Rects(100, " class=\"a b\" b=\"1\"")));
    EXPECT_EQ(steps("rect{fill:#000}", rects), steps("/* {}{}{} */rect{fill:#000}", rects));
    EXPECT_LT(steps("rect{fill:#000}", rects), steps("@media all{rect{fill:#000}}rect{fill:#000}", rects));
    EXPECT_LT(steps("rect{fill:#000}", rects), steps("rect{fill:#000} words without a block", rects));
    EXPECT_EQ(steps("", rects), 0u);
}

// Text is counted in characters (code points, a byte that begins no character counting as one), as its bound
// tells: 999 Arabic letters, 999 emoji or 998 combining accents are no more than 1,000 characters.
TEST(SvgRenderer, TextIsCountedInCharacters) {
    using Cause = SvgRefusal::Cause;
    auto text = [](const std::string& characters, const std::string& subset = "") {
        return ToBytes((subset.empty() ? "" : "<!DOCTYPE svg [" + subset + "]>") +
                       Svg256("<text x=\"10\" y=\"128\" font-size=\"4\">" + characters + "</text>"));
    };
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string alef = "\xD8\xA7", emoji = "\xF0\x9F\x98\x80", acute = "\xCC\x81";
    const std::pair<Bytes, size_t> counts[] = {
        {text("abc"), 3},
        {text(alef + alef), 2},
        {text(emoji), 1},
        {text("e" + acute), 2},
        {text("&#x1F600;&amp;"), 2},
        {text("\xC3"), 1},                     // a lead byte alone
        {text("\xE2\x82"), 2},                 // a sequence cut short
        {text("\xC0\xAF\xED\xA0\x80"), 5},     // an overlong form and a surrogate, each byte on its own
        {text("\xF4\x90\x80\x80"), 4},         // beyond U+10FFFF
        {text("&e;", "<!ENTITY e '" + alef + alef + alef + "'>"), 3 + 3}, // the reference's and the entity's
    };
    for (const auto& [drawing, count] : counts)
        EXPECT_EQ(SvgRenderer::MeasureWorkload(drawing).textChars, count) << AsText(drawing);
    const RefusalCase cases[] = {
        {"999 Arabic letters", text(times(alef, 999)), {}},
        {"999 emoji", text(times(emoji, 999)), {}},
        {"998 combining accents", text("e" + times(acute, 998)), {}},
        {"1,001 Arabic letters", text(times(alef, 1001)), {Cause::Text, 1000}},
        {"1,001 emoji", text(times(emoji, 1001)), {Cause::Text, 1000}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SvgRenderer::Refusal(c.drawing, SvgRenderer::MaxBytes), c.why);
        if (c.why)
            ExpectParseRefuses(c.drawing, c.why);
        else
            EXPECT_NO_THROW(SvgRenderer().ParseSvg(c.drawing));
    }
    EXPECT_EQ((SvgRefusal{Cause::Text, 1000}).Text(), "the drawing has more than 1000 characters of text");
}

// The causes: each kind refused above ends the process when the SVG library draws it.
TEST(SvgRendererDeathTest, TheRefusedDrawingsEndTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // On a thread of its own: a handler of the test around it would take the library's panic as an exception.
    auto draw = [](const Bytes& drawing) {
        std::thread([&] {
            RsvgHandle* handle = rsvg_handle_new_from_data(drawing.data(), gsize(drawing.size()), nullptr);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
            cairo_t* cr = cairo_create(surface);
            const RsvgRectangle box{0, 0, 256, 256};
            rsvg_handle_render_document(handle, cr, &box, nullptr);
        }).join();
        std::_Exit(0);
    };
    EXPECT_DEATH(draw(ToBytes(hostile::Gzipped(hostile::PanickingKernel()))), "dimension mismatch");
    EXPECT_DEATH(draw(ToBytes(hostile::KernelOrderedByStyle("style"))), "dimension mismatch");
    EXPECT_DEATH(draw(ToBytes(hostile::HugeText())), "h >= 0");
    EXPECT_DEATH(draw(ToBytes(hostile::TileWithoutPixels())), "width > 0 && height > 0");
}

TEST(ImageList, KeysSizesAndSources) {
    auto dir = std::filesystem::temp_directory_path() / ("pvimg" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto png = DrawingSurface::NewImage(10, 6);
    png->WritePngFile((dir / "bg.png").string());
    std::ofstream((dir / "logo.svg").string()) << WideRect;

    ImageList list;
    auto bg = list.AddImage("Background", (dir / "bg.png").string(), 0, 0);
    EXPECT_EQ(bg->Width(), 10);
    EXPECT_EQ(list.Item("BackGround"), bg);
    EXPECT_TRUE(list.Exists("BACKGROUND"));
    EXPECT_EQ(list.AddImage("Logo", (dir / "logo.svg").string(), 0, 0)->Width(), 200);
    auto logo = list.AddImage("logo", Variant(Bytes(WideRect, WideRect + std::strlen(WideRect))), 48, 48);
    EXPECT_EQ(logo->Width(), 48);
    EXPECT_EQ(list.Item("LOGO"), logo); // replaced
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AddImage("Text", Variant(std::string(WideRect)), 20, 10)->Height(), 10);
    EXPECT_EQ(list.AddImage("Scaled", (dir / "bg.png").string(), 20, 12)->Width(), 20);

    auto own = DrawingSurface::NewImage(3, 3);
    EXPECT_EQ(list.AddSurface("Own", own), own);
    EXPECT_EQ(list.Item("Missing"), nullptr);
    EXPECT_THROW(list.AddImage("Background", (dir / "none.png").string()), VbError);
    EXPECT_THROW(list.AddImage("Background", "/nonexistent/none.png"), VbError);
    EXPECT_EQ(list.Item("background"), bg);
    std::filesystem::remove_all(dir);
}

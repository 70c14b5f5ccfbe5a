#include <cstdio>
#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "GfxTestUtil.h"
#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own interface (its header comes with clang only).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

using namespace pv;
using namespace pv::test;

// The colour filters find colours only in the style form written by the SVG recorder; a library
// that writes presentation attributes instead must fail here.
TEST(SvgSurface, RecorderWritesStyleColoursAndStrokeTransform) {
    auto s = CairoEngine::Instance().NewSurface(256, 256, 1);
    EXPECT_EQ(s->SurfaceType(), 10);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(128, 0, 255));
    cc->Rectangle(10, 10, 100, 100);
    cc->Fill();
    cc->Translate(1.5, 1.5);
    cc->SetLineWidth(3);
    cc->SetSourceColour(0);
    cc->MoveTo(20, 20);
    cc->LineTo(200, 120);
    cc->Stroke();
    cc.reset();
    std::string svg = Text(s->ContentBytes());
    EXPECT_NE(svg.find("width=\"256pt\" height=\"256pt\" viewBox=\"0 0 256 256\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("style=\" stroke:none;fill-rule:nonzero;fill:rgb(50.196078%,0%,100%);fill-opacity:1;\""),
              std::string::npos)
        << svg;
    size_t at = svg.find("<path style=\"fill:none;stroke-width:3;");
    ASSERT_NE(at, std::string::npos) << svg;
    std::string tag = svg.substr(at, svg.find("/>", at) + 2 - at);
    EXPECT_NE(tag.find(";stroke:rgb(0%,0%,0%);"), std::string::npos) << tag;
    EXPECT_NE(tag.find("\" d=\"M 20 20 L 200 120 \" transform=\"matrix(1,0,0,1,1.5,1.5)\"/>"), std::string::npos) << tag;
}

namespace {

// Draws the SVG over the whole surface, enlarged `zoom` times about the centre as the import fits a
// drawing to the square.
void DrawZoomed(DrawingSurface& s, const std::string& svg, double zoom) {
    auto cc = s.NewContext();
    cc->Translate(128, 128);
    cc->Scale(zoom, zoom);
    cc->Translate(-128, -128);
    SvgRenderer r;
    r.ParseSvg(svg);
    r.RenderSvg(*cc, 0, 0, 256, 256);
}

} // namespace

// A part drawn at an opacity (a duotone icon's light part) is recorded as an opacity, not as a mask
// over the whole square: that form draws many times slower and, on an enlarged drawing, cut off what
// lay right of and below the centre.
TEST(SvgSurface, GroupsAtAnOpacityAreRecordedAsOpacityAndDrawWhole) {
    const std::string source = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">)"
                               R"(<rect x="80" y="80" width="110" height="110" fill="#0000ff" opacity="0.4"/>)"
                               R"(<rect x="70" y="70" width="10" height="10" fill="#ff0000"/></svg>)";
    auto recording = DrawingSurface::NewSvg(256, 256);
    DrawZoomed(*recording, source, 2);
    const std::string doc = Text(recording->ContentBytes());
    EXPECT_EQ(doc.find("<mask"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("url(#alpha)"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<filter"), std::string::npos) << doc;
    EXPECT_NE(doc.find(" opacity=\"0.4\""), std::string::npos) << doc;
    // the colour walk sees the drawn colours only
    EXPECT_EQ(doc.find("rgb(0%,0%,0%)"), std::string::npos) << doc;
    auto recorded = DrawingSurface::NewImage(256, 256), direct = DrawingSurface::NewImage(256, 256);
    DrawZoomed(*recorded, doc, 1);
    DrawZoomed(*direct, source, 2);
    // the light square spans 32..252 after the enlargement, the red one 12..32
    for (auto [x, y] : {std::pair{40, 40}, {128, 128}, {200, 200}, {250, 250}, {250, 40}, {20, 20}, {254, 254}}) {
        const uint32_t a = Pixel(*recorded, x, y), b = Pixel(*direct, x, y);
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 2) << x << "," << y;
    }
    EXPECT_NEAR(int(Pixel(*recorded, 250, 250) >> 24), 102, 2);
    EXPECT_EQ(Pixel(*recorded, 254, 254), 0u);
}

// Masks of other kinds (a picture's alpha) stay masks.
TEST(SvgSurface, SurfaceMasksStayMasks) {
    auto pic = DrawingSurface::NewImage(16, 16);
    {
        auto c = pic->NewContext();
        c->Rectangle(0, 0, 8, 16);
        c->Fill();
    }
    auto s = DrawingSurface::NewSvg(32, 32);
    {
        auto cc = s->NewContext();
        cc->SetSourceColour(Rgb(0, 255, 0));
        cc->MaskSurface(*pic, 4, 4);
    }
    const std::string doc = Text(s->ContentBytes());
    EXPECT_NE(doc.find("<mask"), std::string::npos) << doc;
    EXPECT_EQ(doc.find(" opacity="), std::string::npos) << doc;
}

TEST(SvgSurface, ContentBytesFinishOnceAndKeepTheDocument) {
    auto s = DrawingSurface::NewSvg(32, 32);
    auto cc = s->NewContext();
    cc->Rectangle(0, 0, 8, 8);
    cc->Fill();
    const Bytes& a = s->ContentBytes();
    std::string first = Text(a);
    EXPECT_NE(first.find("</svg>"), std::string::npos);
    EXPECT_EQ(Text(s->ContentBytes()), first);
    EXPECT_TRUE(s->Finished());
    PixelView2D<uint32_t> v;
    EXPECT_FALSE(s->BindPixels2D(v));
    auto img = DrawingSurface::NewImage(4, 4);
    EXPECT_THROW(img->ContentBytes(), VbError);
}

// Regenerated layers are compared and cached by their bytes: a drawing recorded again must not
// differ by the library's running number of its top group.
TEST(SvgSurface, TheSameDrawingRecordedTwiceGivesTheSameBytes) {
    auto record = [] {
        auto s = DrawingSurface::NewSvg(32, 32);
        {
            auto cc = s->NewContext();
            cc->Rectangle(0, 0, 8, 8);
            cc->Fill();
        }
        return Text(s->ContentBytes());
    };
    const std::string first = record();
    EXPECT_EQ(record(), first);
    EXPECT_NE(first.find("<g id=\"surface1\">"), std::string::npos);

    // With sub-surfaces, groups at an opacity and an image drawn in, the bytes are the same again, and
    // every name that a reference uses is there.
    auto withParts = [] {
        auto svg = DrawingSurface::NewSvg(64, 64);
        auto sim = svg->NewSimilarSurface();
        {
            auto c = sim->NewContext();
            c->Rectangle(0, 0, 10, 10);
            c->Fill();
        }
        auto image = DrawingSurface::NewImage(4, 4);
        image->NewContext()->Paint(1.0);
        {
            auto cc = svg->NewContext();
            cc->DrawSurface(*sim, 0, 0, 0, 0);
            cc->DrawSurface(*sim, 20, 20, 0, 0, 1, 0.5);
            cc->DrawSurface(*image, 40, 40, 8, 8, 1, 0.25);
        }
        return Text(svg->ContentBytes());
    };
    const std::string text = withParts();
    EXPECT_EQ(withParts(), text);
    for (const std::string kind : {"#surface", "#image"})
        for (size_t r = text.find(kind); r != std::string::npos; r = text.find(kind, r + 1)) {
            size_t end = r + kind.size();
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            const std::string name = text.substr(r + 1, end - r - 1);
            EXPECT_NE(text.find("id=\"" + name + "\""), std::string::npos) << name << "\n" << text;
        }
    EXPECT_NE(text.find("#surface1"), std::string::npos) << text;
}

TEST(ImageSurface, BadSizesAreRefused) {
    EXPECT_THROW(DrawingSurface::NewImage(-1, 10), VbError);
    EXPECT_THROW(DrawingSurface::NewImage(100000, 10), VbError);
    EXPECT_THROW(DrawingSurface::NewImage(30000, 30000), VbError);
    EXPECT_THROW(CairoEngine::Instance().NewSurface(10, 10, 7), VbError);
    EXPECT_NO_THROW(DrawingSurface::NewImage(0, 0));
}

TEST(ImageSurface, PixelViewsHonourTheStride) {
    // A foreign surface whose rows are padded: 3 pixels wide, 32 bytes a row.
    const int w = 3, h = 4, stride = 32;
    std::vector<uint8_t> mem(stride * h, 0xEE);
    cairo_surface_t* raw = cairo_image_surface_create_for_data(mem.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
    auto s = DrawingSurface::FromNative(raw);
    cairo_surface_destroy(raw);
    {
        auto cc = s->NewContext();
        cc->SetOperator(0);
        cc->Paint();
        cc->SetOperator(2);
        cc->SetSourceColour(Rgb(255, 0, 0));
        cc->Rectangle(1, 2, 1, 1);
        cc->Fill();
    }
    PixelView2D<uint32_t> px;
    ASSERT_TRUE(s->BindPixels2D(px));
    EXPECT_EQ(px.stride, stride / 4);
    EXPECT_EQ(px(1, 2), 0xFFFF0000u);
    EXPECT_EQ(px(0, 2), 0u);
    EXPECT_THROW(px(3, 0), VbError);
    px(2, 3) = 0x80008000u; // half-transparent green, premultiplied
    s->ReleasePixels2D(px);

    PixelView2D<uint8_t> by;
    ASSERT_TRUE(s->BindBytes2D(by));
    EXPECT_EQ(by.width, 12);
    EXPECT_EQ(by.stride, stride);
    EXPECT_EQ(by(4 + 2, 2), 0xFF); // red byte of pixel (1, 2)
    EXPECT_EQ(by(4 + 3, 2), 0xFF); // alpha at offset 3
    EXPECT_EQ(by(8 + 1, 3), 0x80);
    s->ReleaseBytes2D(by);
    EXPECT_EQ(mem[3 * stride + 8 + 3], 0x80); // written through to the memory
    EXPECT_EQ(mem[0 * stride + 12], 0xEE);    // padding untouched
}

namespace {

struct DecodedPng {
    uint32_t colourType = 0, width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

DecodedPng ReadPngHeaderAndPixels(const Bytes& b) {
    DecodedPng d;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, b.data(), b.size()))
        return d;
    d.width = img.width;
    d.height = img.height;
    d.colourType = b[25]; // IHDR colour type
    img.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(img));
    png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr);
    return d;
}

} // namespace

TEST(ImageSurface, PngOfAnOpaqueSurfaceIsRgba) {
    auto s = DrawingSurface::NewImage(4, 3);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(10, 20, 30));
    cc->Paint();
    auto d = ReadPngHeaderAndPixels(s->EncodePng());
    EXPECT_EQ(d.colourType, 6u); // RGBA
    EXPECT_EQ(d.width, 4u);
    EXPECT_EQ(d.height, 3u);
    ASSERT_GE(d.rgba.size(), 4u);
    EXPECT_EQ(d.rgba[0], 10);
    EXPECT_EQ(d.rgba[1], 20);
    EXPECT_EQ(d.rgba[2], 30);
    EXPECT_EQ(d.rgba[3], 255);
    // Cairo's own writer drops alpha here, which is why it is not used.
    EXPECT_EQ(ReadPngHeaderAndPixels(s->EncodePngCairo()).colourType, 2u);
}

TEST(ImageSurface, PngRoundTripKeepsStraightAlpha) {
    auto s = DrawingSurface::NewImage(2, 1);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(255, 0, 0), 0.5);
    cc->Rectangle(0, 0, 1, 1);
    cc->Fill();
    Bytes png = s->EncodePng();
    auto d = ReadPngHeaderAndPixels(png);
    EXPECT_EQ(d.rgba[0], 255);
    EXPECT_NEAR(d.rgba[3], 128, 1);
    EXPECT_EQ(d.rgba[7], 0);
    auto back = CairoEngine::Instance().NewSurface(0, 0, 0, png);
    EXPECT_EQ(back->Width(), 2);
    EXPECT_EQ(Pixel(*back, 0, 0), Pixel(*s, 0, 0));
    EXPECT_THROW(DrawingSurface::DecodePng(Bytes{1, 2, 3}), VbError);
    Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_THROW(DrawingSurface::DecodePng(cut), VbError);
}

// A large picture is read a row at a time into the size it is shown at: every block of k x k pixels becomes
// their average (premultiplied), the blocks at the right and bottom edges over the pixels they have.
TEST(ImageSurface, LargePngsAreReadReducedByAWholeFactor) {
    auto big = DrawingSurface::NewImage(1005, 503);
    {
        auto cc = big->NewContext();
        cc->SetSourceColour(Rgb(255, 0, 0));
        cc->Rectangle(0, 0, 650, 503);
        cc->Fill();
        cc->SetSourceColour(Rgb(0, 0, 255), 0.5);
        cc->Rectangle(650, 0, 355, 503);
        cc->Fill();
    }
    const Bytes png = big->EncodePng();
    auto full = DrawingSurface::DecodePng(png);
    auto small = DrawingSurface::DecodePngReduced(png, 100);
    // k = 11: 92 x 46, the last column of blocks 4 pixels wide, the last row 8 pixels high.
    EXPECT_EQ(small->Width(), 92);
    EXPECT_EQ(small->Height(), 46);
    EXPECT_EQ(Pixel(*small, 10, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*small, 91, 45), Pixel(*full, 1004, 502)) << "an edge block is not diluted";
    EXPECT_EQ(Pixel(*small, 70, 45), Pixel(*full, 800, 500));
    // Block 59 (columns 649 to 659) over the edge at x = 650: one red column in eleven.
    const uint32_t mixed = Pixel(*small, 59, 10);
    EXPECT_NEAR(int(mixed >> 24), (255 + 10 * 128) / 11, 2);
    EXPECT_NEAR(int((mixed >> 16) & 0xFF), 255 / 11, 2);
    // Within the limit: as the plain decoding gives it.
    auto whole = DrawingSurface::DecodePngReduced(png, 1005);
    EXPECT_EQ(whole->Width(), 1005);
    EXPECT_EQ(Pixel(*whole, 800, 500), Pixel(*full, 800, 500));
    EXPECT_THROW(DrawingSurface::DecodePngReduced(Bytes(png.begin(), png.begin() + long(png.size() / 2)), 100), VbError);
    EXPECT_THROW(DrawingSurface::DecodePngReduced(Bytes{1, 2, 3}, 100), VbError);
}

namespace {

// The largest single allocation since Watch began (under AddressSanitizer, which reports every one).
struct LargestAllocation {
    static inline std::atomic<size_t> largest{0};
    static inline std::atomic<bool> watching{false};
    static void Freed(const volatile void*) {}
    static void Hook(const volatile void*, size_t size) {
        if (watching.load(std::memory_order_relaxed) && size > largest.load(std::memory_order_relaxed))
            largest = size;
    }
    LargestAllocation() {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = (__sanitizer_install_malloc_and_free_hooks(&Hook, &Freed), true);
        (void)installed;
#endif
        largest = 0;
        watching = true;
    }
    ~LargestAllocation() { watching = false; }
};

// RGBA rows written by libpng: 2 x 2, interlaced on request, with a text chunk.
Bytes WritePng(const uint8_t (&rgba)[16], bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_RGBA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("made by the test");
    png_set_text(png, info, &text, 1);
    png_bytep rows[2] = {const_cast<png_bytep>(rgba), const_cast<png_bytep>(rgba + 8)};
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

// A chunk's length is allocated before its bytes are read: a few hundred bytes whose text chunk claims 2 GB
// must not make the reader ask for them, whichever way PNG bytes are read (a template's thumbnail is read
// reduced). The chunks that make no pixels are skipped; the pixels of a whole picture stay as they were.
TEST(ImageSurface, PngChunksAreReadWithinLimits) {
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        const Bytes png = WritePng(rgba, interlaced);
        for (auto decoded : {DrawingSurface::DecodePng(png), DrawingSurface::DecodePngReduced(png, 64)}) {
            ASSERT_EQ(decoded->Width(), 2);
            EXPECT_EQ(Pixel(*decoded, 0, 0), 0xFFFF0000u);
            EXPECT_EQ(Pixel(*decoded, 1, 0), 0x80008000u); // premultiplied
            EXPECT_EQ(Pixel(*decoded, 0, 1), 0u);
            EXPECT_EQ(Pixel(*decoded, 1, 1), 0xFF0A141Eu);
        }
        Bytes claiming = png;
        const auto text = std::search(claiming.begin(), claiming.end(), std::begin("tEXt"), std::end("tEXt") - 1);
        ASSERT_NE(text, claiming.end());
        const uint8_t claim[4] = {0x7F, 0xFF, 0xFF, 0xF0};
        std::copy(std::begin(claim), std::end(claim), text - 4);
        LargestAllocation largest;
        for (int maxSide : {DrawingSurface::MaxSide, 1}) {
            try {
                (void)DrawingSurface::DecodePngReduced(claiming, maxSide);
            } catch (const VbError&) { // the claimed bytes are not there
            }
        }
        try {
            (void)DrawingSurface::DecodePng(claiming);
        } catch (const VbError&) { // as above
        }
        EXPECT_LT(LargestAllocation::largest.load(), size_t(16) << 20);
    }
}

namespace {

// Decodes a baseline JPEG into RGB rows.
std::vector<uint8_t> DecodeJpeg(const Bytes& b, int& w, int& h) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, b.data(), b.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    std::vector<uint8_t> out(size_t(w) * h * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

} // namespace

TEST(ImageSurface, JpegAndBmpCompositeOverTheBackground) {
    auto s = DrawingSurface::NewImage(16, 16);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(255, 0, 0), 0.5);
    cc->Paint();
    int w = 0, h = 0;
    auto rgb = DecodeJpeg(s->EncodeJpeg(90, Rgb(255, 255, 255)), w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 16);
    size_t mid = (8 * 16 + 8) * 3;
    EXPECT_GT(rgb[mid], 240);          // pink, not dark red
    EXPECT_NEAR(rgb[mid + 1], 128, 8);
    EXPECT_NEAR(rgb[mid + 2], 128, 8);

    Bytes bmp = s->EncodeBmp(Rgb(255, 255, 255));
    ASSERT_EQ(bmp.size(), 54u + 16 * 16 * 3);
    EXPECT_EQ(bmp[0], 'B');
    const uint8_t* px = bmp.data() + 54; // B, G, R
    EXPECT_EQ(px[2], 255);
    EXPECT_NEAR(px[1], 127, 2);
    EXPECT_NEAR(px[0], 127, 2);
}

TEST(ImageSurface, FilesAreWrittenWhole) {
    auto dir = std::filesystem::temp_directory_path() / ("pvgfx" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto s = DrawingSurface::NewImage(8, 8);
    s->WritePngFile((dir / "a.png").string());
    s->WriteJpegFile((dir / "a.jpg").string(), 50);
    s->WriteBmpFile((dir / "a.bmp").string());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 3);
    EXPECT_THROW(s->WritePngFile((dir / "missing" / "b.png").string()), VbError);
    std::filesystem::remove_all(dir);
}

TEST(ImageSurface, BlurSpreadsAboutTheRadiusAndReportsItsBorder) {
    auto s = DrawingSurface::NewImage(40, 40);
    auto cc = s->NewContext();
    cc->SetSourceColour(0);
    cc->Rectangle(10, 10, 20, 20);
    cc->Fill();
    int border = -1;
    auto b = s->NewBlurredCopy(6, border);
    ASSERT_GT(border, 0);
    EXPECT_EQ(b->Width(), 40 + 2 * border);
    EXPECT_EQ(b->Height(), 40 + 2 * border);
    // Centre stays solid, the edge is half, and alpha reaches beyond the square by about the radius.
    EXPECT_EQ(Pixel(*b, border + 20, border + 20) >> 24, 255u);
    EXPECT_NEAR(double(Pixel(*b, border + 10, border + 20) >> 24), 128, 20);
    Box box = AlphaBox(*b, 2);
    EXPECT_GE(border + 10 - box.x1, 4);
    EXPECT_LE(border + 10 - box.x1, 10);
    EXPECT_EQ(box.x1 - 0 + box.x2, b->Width() - 1); // symmetric
    // Nothing leaks out of the grown surface: the outermost rows stay clear for a square inset this far.
    EXPECT_EQ(Pixel(*b, 0, 0), 0u);
    // premultiplied stays valid
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(b->BindPixels2D(v));
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            uint32_t p = v(x, y), a = p >> 24;
            ASSERT_LE((p >> 16) & 0xFF, a);
        }
    b->ReleasePixels2D(v);

    int none = -1;
    auto copy = s->NewBlurredCopy(0, none);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(copy->Width(), 40);
}

namespace {

// The blur as three box passes, written plainly: each byte of a pixel on its own, a row and then a column
// at a time, dividing the sum of the window (values beyond the ends count as 0) with rounding.
std::vector<uint8_t> PlainBoxBlur(std::vector<uint8_t> px, int W, int H, const int half[3]) {
    auto pass = [](uint8_t* v, std::ptrdiff_t step, int n, int r) {
        std::vector<uint8_t> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            uint32_t sum = 0;
            for (int k = std::max(0, i - r); k <= std::min(n - 1, i + r); ++k) sum += v[k * step];
            const uint32_t win = 2 * r + 1;
            out[size_t(i)] = uint8_t((sum + win / 2) / win);
        }
        for (int i = 0; i < n; ++i) v[i * step] = out[size_t(i)];
    };
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < H; ++y)
            for (int c = 0; c < 4; ++c) pass(px.data() + (size_t(y) * W) * 4 + c, 4, W, half[p]);
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c) pass(px.data() + size_t(x) * 4 + c, std::ptrdiff_t(W) * 4, H, half[p]);
    }
    return px;
}

} // namespace

// Every byte of the blurred copy as the plain passes give it, for narrow and wide windows (wider than the
// picture too), on a picture of irregular colours and alpha.
TEST(ImageSurface, BlurMatchesThePlainBoxPassesByteForByte) {
    const struct {
        int w, h;
        double radius;
    } cases[] = {{17, 9, 0.6}, {40, 31, 3}, {64, 64, 6}, {23, 50, 25}, {5, 3, 40}, {120, 90, 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " radius " << c.radius);
        auto s = DrawingSurface::NewImage(c.w, c.h);
        PixelView2D<uint32_t> v;
        ASSERT_TRUE(s->BindPixels2D(v));
        uint32_t seed = 12345;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t a = (seed >> 24) & 0xFF;
                auto channel = [&](int shift) { return a == 0 ? 0u : ((seed >> shift) & 0xFF) % (a + 1); };
                v(x, y) = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
            }
        s->ReleasePixels2D(v);

        int border = -1;
        auto b = s->NewBlurredCopy(c.radius, border);
        const int W = c.w + 2 * border, H = c.h + 2 * border;
        ASSERT_EQ(b->Width(), W);
        ASSERT_EQ(b->Height(), H);
        // The half-widths of the three boxes for a Gaussian of sigma = radius / 2.
        const double sigma = c.radius / 2;
        int wl = int(std::floor(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0)));
        if (wl % 2 == 0) --wl;
        const int m = int(std::nearbyint((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0)));
        int half[3];
        for (int i = 0; i < 3; ++i) half[i] = ((i < m ? wl : wl + 2) - 1) / 2;

        std::vector<uint8_t> grown(size_t(W) * H * 4, 0);
        ASSERT_TRUE(s->BindPixels2D(v));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                std::memcpy(&grown[(size_t(y + border) * W + x + border) * 4], &v(x, y), 4);
        s->ReleasePixels2D(v);
        const auto want = PlainBoxBlur(grown, W, H, half);

        PixelView2D<uint32_t> got;
        ASSERT_TRUE(b->BindPixels2D(got));
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (std::memcmp(&got(x, y), &want[(size_t(y) * W + x) * 4], 4) != 0) ++wrong;
        b->ReleasePixels2D(got);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageSurface, CopiesSimilarAndAdjusted) {
    auto s = DrawingSurface::NewImage(10, 10);
    auto cc = s->NewContext();
    cc->SetSourceColour(Rgb(255, 0, 0));
    cc->Rectangle(0, 0, 5, 10);
    cc->Fill();
    auto empty = s->NewSimilarSurface(0x3000, false);
    EXPECT_EQ(empty->Width(), 10);
    EXPECT_EQ(Pixel(*empty, 1, 1), 0u);
    auto full = s->NewSimilarSurface(0x3000, true);
    EXPECT_EQ(Pixel(*full, 1, 1), 0xFFFF0000u);
    auto grey = full->AdjustedCopy(-88, 100, 1, 0);
    grey = grey->AdjustedCopy(100, 0, 1, 0);
    uint32_t p = Pixel(*grey, 1, 1);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF); // grey
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    EXPECT_EQ(Pixel(*grey, 8, 8), 0u);     // transparency kept
    EXPECT_EQ(Pixel(*full, 1, 1), 0xFFFF0000u); // source untouched
}

namespace {

size_t MappingCount() {
    std::ifstream maps("/proc/self/maps");
    size_t n = 0;
    for (std::string line; std::getline(maps, line);) ++n;
    return n;
}

void DrawFigure(DrawingSurface& s) {
    auto cc = s.NewContext();
    cc->SetSourceColour(Rgb(30, 120, 200), 0.6);
    cc->Arc(70, 60, 45, 0, 6.283185307179586);
    cc->Fill();
    cc->SetSourceColour(Rgb(250, 10, 10));
    cc->Rectangle(10.5, 100.25, 170, 30.5);
    cc->Fill();
}

} // namespace

// Window-sized surfaces have pixel memory of their own (asked for in huge pages); they must start
// clear, draw, copy and go away exactly as the small ones do.
TEST(ImageSurface, LargeSurfacesBehaveAsSmallOnes) {
    auto small = DrawingSurface::NewImage(200, 150);
    DrawFigure(*small);
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1023, 1025}, std::pair{2049, 257}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto large = DrawingSurface::NewImage(w, h);
        ASSERT_EQ(large->Width(), w);
        ASSERT_EQ(large->Height(), h);
        EXPECT_EQ(large->Stride(), w * 4);
        EXPECT_EQ(Pixel(*large, w - 1, h - 1), 0u);
        EXPECT_EQ(AlphaBox(*large).Empty(), true);
        DrawFigure(*large);
        PixelView2D<uint32_t> a, b;
        ASSERT_TRUE(small->BindPixels2D(a));
        ASSERT_TRUE(large->BindPixels2D(b));
        int differing = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) differing += a(x, y) != b(x, y);
        b(w - 1, h - 1) = 0xFF00FF00u; // the last pixel is writable
        small->ReleasePixels2D(a);
        large->ReleasePixels2D(b);
        EXPECT_EQ(differing, 0);
        auto copy = large->NewSimilarSurface(0x3000, true);
        EXPECT_EQ(Pixel(*copy, 70, 60), Pixel(*small, 70, 60));
        EXPECT_EQ(Pixel(*copy, w - 1, h - 1), 0xFF00FF00u);
        auto alpha = large->NewSimilarSurface(0x2000, false);
        EXPECT_EQ(alpha->Width(), w);
        auto back = DrawingSurface::DecodePng(large->EncodePng());
        EXPECT_EQ(Pixel(*back, 15, 110), Pixel(*small, 15, 110));
    }
    // Their memory goes with them.
    const size_t before = MappingCount();
    for (int i = 0; i < 40; ++i) {
        auto s = DrawingSurface::NewImage(1920, 1080);
        DrawFigure(*s);
    }
    EXPECT_LE(MappingCount(), before + 2);
}

TEST(Engine, ColourHelpers) {
    EXPECT_EQ(CairoEngine::AdjustColour(Rgb(100, 200, 50), 1.5), Rgb(150, 255, 75));
    EXPECT_EQ(CairoEngine::AdjustColour(Rgb(100, 200, 50), 0.5), Rgb(50, 100, 25));
    EXPECT_EQ(CairoEngine::AdjustColour(-1, 2), -1);
    uint8_t px[8] = {0, 0, 0x80, 0x80, 10, 20, 30, 255};
    CairoEngine::ConvertPixelBuffer(px, sizeof px);
    EXPECT_EQ(px[2], 0xFF);
    EXPECT_EQ(px[3], 0x80);
    EXPECT_EQ(px[4], 10);
    EXPECT_EQ(CairoEngine::BytesToText(Bytes{'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(SvgSurface, SimilarSurfacesAndSvgSourcesDraw) {
    auto svg = DrawingSurface::NewSvg(64, 64);
    auto sim = svg->NewSimilarSurface();
    EXPECT_EQ(sim->Width(), 64);
    {
        auto c = sim->NewContext();
        c->SetSourceColour(Rgb(0, 0, 255));
        c->Rectangle(0, 0, 10, 10);
        c->Fill();
    }
    svg->NewContext()->DrawSurface(*sim, 0, 0, 0, 0);
    auto img = DrawingSurface::NewImage(64, 64);
    img->NewContext()->DrawSurface(*svg, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(*img, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(*img, 20, 20), 0u);
    EXPECT_NE(Text(svg->ContentBytes()).find("rgb(0%,0%,100%)"), std::string::npos);
    EXPECT_THROW(svg->NewContext(), VbError); // finished
    auto cc = img->NewContext();
    EXPECT_THROW(cc->DrawSurface(*svg, 0, 0), VbError);
    cc->Rectangle(0, 0, 1, 1);
    cc->Fill(); // the context still works
    EXPECT_EQ(Pixel(*img, 0, 0), 0xFF000000u);
}

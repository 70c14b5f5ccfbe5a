// The ICO files: byte layout to the byte, the bitmap rows and masks, the refused size lists, and two
// independent readers (icotool and gdk-pixbuf) reading what is written.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExportTestUtil.h"
#include "export/cIcoResWriter.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "tests/support/VbErrors.h"

using namespace pv;
using namespace pvtest;

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int32_t kBlue = 0xFF0000; // red in the low byte

struct IcoEntry {
    int width, height, colours, reserved, planes, bits;
    uint32_t bytes, offset;
};

IcoEntry EntryAt(const Bytes& ico, int j) {
    size_t at = 6 + 16 * size_t(j);
    return {ico.at(at), ico.at(at + 1), ico.at(at + 2), ico.at(at + 3), int(Le16(ico, at + 4)), int(Le16(ico, at + 6)),
            Le32(ico, at + 8), Le32(ico, at + 12)};
}

bool IsPngAt(const Bytes& b, size_t at) {
    return b.size() >= at + 8 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), b.begin() + at);
}

// Left half opaque blue, right half transparent.
std::shared_ptr<DrawingSurface> HalfBlue(int side) {
    auto s = DrawingSurface::NewImage(side, side);
    auto cc = s->NewContext();
    cc->Rectangle(0, 0, side / 2.0, side);
    cc->SetSourceColour(kBlue, 1.0);
    cc->Fill();
    return s;
}

std::vector<std::string> Sizes(const std::string& list) { return Split(list, ","); }

class IcoFile : public ::testing::Test {
protected:
    ScratchFolder dir{"ico"};
    cIcoResWriter writer;

    Bytes Write(DrawingSurface& src, const std::string& sizes, const std::string& name = "icon.ico") {
        writer.SaveSurfaceToAlphaIco(src, dir / name, Sizes(sizes));
        return ReadFile(dir / name);
    }
};

TEST_F(IcoFile, DefaultListHasEightEntriesAtTheWorkedOffsetsWithThe256AsPng) {
    auto src = HalfBlue(256);
    Bytes ico = Write(*src, "16,20,24,32,40,48,64,256");
    ASSERT_GE(ico.size(), 43022u);
    EXPECT_EQ(Le16(ico, 0), 0u);
    EXPECT_EQ(Le16(ico, 2), 1u);
    EXPECT_EQ(Le16(ico, 4), 8u);
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64};
    const uint32_t bytes[] = {1128, 1720, 2440, 4264, 6760, 9640, 16936};
    const uint32_t offsets[] = {134, 1262, 2982, 5422, 9686, 16446, 26086};
    for (int j = 0; j < 7; ++j) {
        SCOPED_TRACE(sizes[j]);
        IcoEntry e = EntryAt(ico, j);
        EXPECT_EQ(e.width, sizes[j]);
        EXPECT_EQ(e.height, sizes[j]);
        EXPECT_EQ(e.colours, 0);
        EXPECT_EQ(e.reserved, 0);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bits, 32);
        EXPECT_EQ(e.bytes, bytes[j]);
        EXPECT_EQ(e.offset, offsets[j]);
        // The bitmap header of the entry.
        size_t h = e.offset;
        EXPECT_EQ(Le32(ico, h), 40u);
        EXPECT_EQ(Le32(ico, h + 4), uint32_t(sizes[j]));
        EXPECT_EQ(Le32(ico, h + 8), uint32_t(2 * sizes[j]));
        EXPECT_EQ(Le16(ico, h + 12), 1u);
        EXPECT_EQ(Le16(ico, h + 14), 32u);
        EXPECT_EQ(Le32(ico, h + 16), 0u);
        EXPECT_EQ(Le32(ico, h + 20), uint32_t(sizes[j] * sizes[j] * 4));
        for (size_t k = 24; k < 40; k += 4) EXPECT_EQ(Le32(ico, h + k), 0u);
    }
    IcoEntry png = EntryAt(ico, 7);
    EXPECT_EQ(png.width, 0);
    EXPECT_EQ(png.height, 0);
    EXPECT_EQ(png.offset, 43022u);
    EXPECT_EQ(png.bytes, ico.size() - 43022);
    EXPECT_TRUE(IsPngAt(ico, 43022));
    EXPECT_EQ(Bytes(ico.begin() + 43022, ico.end()), src->EncodePng());
}

TEST_F(IcoFile, TheLastSizeIsThePngWhateverItsValue) {
    auto src = HalfBlue(256);
    Bytes ico = Write(*src, "16,32,256,72");
    ASSERT_EQ(Le16(ico, 4), 4u);
    const uint32_t offsets[] = {70, 1198, 5462, 275838};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(EntryAt(ico, j).offset, offsets[j]) << j;
    IcoEntry big = EntryAt(ico, 2);
    EXPECT_EQ(big.width, 0);
    EXPECT_EQ(big.bytes, 270376u);
    EXPECT_EQ(Le32(ico, big.offset), 40u); // a bitmap
    IcoEntry last = EntryAt(ico, 3);
    EXPECT_EQ(last.width, 72);
    EXPECT_TRUE(IsPngAt(ico, last.offset));
    auto decoded = DrawingSurface::DecodePng(Bytes(ico.begin() + last.offset, ico.end()));
    EXPECT_EQ(decoded->Width(), 72);
}

TEST_F(IcoFile, OneSizeIsOnePngEntryAt22) {
    auto src = HalfBlue(256);
    Bytes ico = Write(*src, "48");
    EXPECT_EQ(Le16(ico, 4), 1u);
    IcoEntry e = EntryAt(ico, 0);
    EXPECT_EQ(e.width, 48);
    EXPECT_EQ(e.offset, 22u);
    EXPECT_EQ(e.bytes, ico.size() - 22);
    EXPECT_TRUE(IsPngAt(ico, 22));
}

// A 16 x 16 source drawn 1:1: bottom-left opaque blue, beside it alpha 1 and a half-transparent pure
// red (premultiplied 80 00 00 80 in memory as A R G B), everything else transparent.
TEST_F(IcoFile, BitmapRowsAreBottomUpWithStraightAlphaAndTheMaskMarksOnlyFullTransparency) {
    auto src = DrawingSurface::NewImage(16, 16);
    PixelView2D<uint32_t> px;
    ASSERT_TRUE(src->BindPixels2D(px));
    px(0, 15) = 0xFF0000FF;
    px(1, 15) = 0x01010000;
    px(2, 15) = 0x80800000;
    src->ReleasePixels2D(px);

    Bytes ico = Write(*src, "16,16");
    const size_t colours = EntryAt(ico, 0).offset + 40;
    // First colour row = bottom picture row: B, G, R, A.
    EXPECT_EQ(Bytes(ico.begin() + colours, ico.begin() + colours + 12),
              (Bytes{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0x01, 0, 0, 0xFF, 0x80}));
    // The top picture row is the last colour row: all transparent.
    for (size_t i = colours + 15 * 64; i < colours + 16 * 64; ++i) ASSERT_EQ(ico[i], 0) << i;
    // First mask row = bottom row: the three drawn pixels clear, the other 13 set, padding clear.
    const size_t mask = colours + 16 * 16 * 4;
    EXPECT_EQ(Bytes(ico.begin() + mask, ico.begin() + mask + 4), (Bytes{0x1F, 0xFF, 0x00, 0x00}));
    for (int row = 1; row < 16; ++row)
        EXPECT_EQ(Bytes(ico.begin() + mask + 4 * row, ico.begin() + mask + 4 * row + 4), (Bytes{0xFF, 0xFF, 0x00, 0x00})) << row;
}

TEST_F(IcoFile, FullyTransparentImageHasSixteenMaskRowsOfFFFF0000) {
    auto src = DrawingSurface::NewImage(64, 64);
    Bytes ico = Write(*src, "16,32");
    const size_t mask = EntryAt(ico, 0).offset + 40 + 16 * 16 * 4;
    ASSERT_EQ(mask + 64, EntryAt(ico, 1).offset);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(Bytes(ico.begin() + mask + 4 * row, ico.begin() + mask + 4 * row + 4), (Bytes{0xFF, 0xFF, 0x00, 0x00})) << row;
}

TEST_F(IcoFile, BadSizeListsFailBeforeAnyFileExists) {
    auto src = HalfBlue(64);
    struct Case {
        std::vector<std::string> sizes;
        int error;
    } cases[] = {
        {{}, vberr::InvalidCall},           {{"16", "abc"}, vberr::TypeMismatch}, {{"16", ""}, vberr::TypeMismatch},
        {{"16", "1.5"}, vberr::TypeMismatch}, {{"0"}, vberr::InvalidCall},          {{"16", "257"}, vberr::InvalidCall},
        {{"-16"}, vberr::InvalidCall},      {{"99999999999"}, vberr::InvalidCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Join(c.sizes, ","));
        EXPECT_EQ(ErrorOf([&] { writer.SaveSurfaceToAlphaIco(*src, dir / "bad.ico", c.sizes); }), c.error);
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.ico"));
    }
    // An existing file keeps its content.
    WriteFile(dir / "old.ico", Bytes{1, 2, 3});
    EXPECT_NE(ErrorOf([&] { writer.SaveSurfaceToAlphaIco(*src, dir / "old.ico", {"16", "300"}); }), 0);
    EXPECT_EQ(ReadFile(dir / "old.ico"), (Bytes{1, 2, 3}));
    // A missing folder is a failure, not a file elsewhere.
    EXPECT_NE(ErrorOf([&] { writer.SaveSurfaceToAlphaIco(*src, dir / "missing/x.ico", {"16", "32"}); }), 0);
}

TEST_F(IcoFile, SimplePngIconHasOneEntryOfTheSurfacesOwnSize) {
    struct Case {
        int w, h, byteW, byteH;
    } cases[] = {{48, 32, 48, 32}, {256, 256, 0, 0}};
    for (const auto& c : cases) {
        auto src = DrawingSurface::NewImage(c.w, c.h);
        src->NewContext()->Paint();
        writer.SaveSurfaceToSimplePngIco(*src, dir / "simple.ico");
        Bytes ico = ReadFile(dir / "simple.ico");
        EXPECT_EQ(Le16(ico, 0), 0u);
        EXPECT_EQ(Le16(ico, 2), 1u);
        EXPECT_EQ(Le16(ico, 4), 1u);
        IcoEntry e = EntryAt(ico, 0);
        EXPECT_EQ(e.width, c.byteW);
        EXPECT_EQ(e.height, c.byteH);
        EXPECT_EQ(e.planes, 1);
        EXPECT_EQ(e.bits, 32);
        EXPECT_EQ(e.offset, 22u);
        EXPECT_EQ(Bytes(ico.begin() + 22, ico.end()), src->EncodePng());
        EXPECT_EQ(e.bytes, ico.size() - 22);
    }
}

// icotool lists every entry with its size and kind.
TEST_F(IcoFile, IcotoolListsTheEntries) {
    auto src = HalfBlue(256);
    Write(*src, "16,20,24,32,40,48,64,256", "default.ico");
    Write(*src, "16,32,256,72", "reordered.ico");
    writer.SaveSurfaceToSimplePngIco(*src, dir / "simple.ico");

    ToolResult list = RunTool({"icotool", "-l", dir / "default.ico"});
    ASSERT_EQ(list.exitCode, 0) << "icotool missing? run scripts/setup";
    auto lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 8u) << list.out;
    const char* sizes[] = {"16", "20", "24", "32", "40", "48", "64", "256"};
    for (int j = 0; j < 8; ++j) {
        std::string s = sizes[j];
        EXPECT_NE(lines[j].find("--width=" + s + " --height=" + s + " --bit-depth=32"), std::string::npos) << lines[j];
    }

    list = RunTool({"icotool", "-l", dir / "reordered.ico"});
    lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 4u) << list.out;
    EXPECT_NE(lines[2].find("--width=256"), std::string::npos);
    EXPECT_NE(lines[3].find("--width=72"), std::string::npos);

    list = RunTool({"icotool", "-l", dir / "simple.ico"});
    EXPECT_NE(list.out.find("--width=256 --height=256"), std::string::npos) << list.out;

    // The bitmap entries come back as the pixels that were drawn: extract the 16 x 16 one.
    ASSERT_EQ(RunTool({"icotool", "-x", "--width=16", "-o", dir / "16.png", dir / "default.ico"}).exitCode, 0);
    auto small = DrawingSurface::LoadPngFile(dir / "16.png");
    PixelView2D<uint32_t> px;
    ASSERT_TRUE(small->BindPixels2D(px));
    EXPECT_EQ(px(4, 8), 0xFF0000FFu);  // left: opaque blue
    EXPECT_EQ(px(12, 8) >> 24, 0u);    // right: transparent
    small->ReleasePixels2D(px);
}

struct Pixbuf {
    GdkPixbuf* p = nullptr;
    explicit Pixbuf(const std::string& path) {
        GError* error = nullptr;
        p = gdk_pixbuf_new_from_file(path.c_str(), &error);
        EXPECT_NE(p, nullptr) << path << ": " << (error ? error->message : "");
        if (error) g_error_free(error);
    }
    ~Pixbuf() {
        if (p) g_object_unref(p);
    }
    int Side() const { return p ? gdk_pixbuf_get_width(p) : 0; }
    // R, G, B, A of a pixel.
    Bytes At(int x, int y) const {
        const guchar* px = gdk_pixbuf_get_pixels(p) + size_t(y) * gdk_pixbuf_get_rowstride(p) + size_t(x) * 4;
        return Bytes(px, px + 4);
    }
    Bytes All() const {
        const guchar* px = gdk_pixbuf_get_pixels(p);
        return Bytes(px, px + size_t(gdk_pixbuf_get_rowstride(p)) * gdk_pixbuf_get_height(p));
    }
};

// gdk-pixbuf reads a bitmap entry as drawn: its loader takes the largest entry, here the 256 bitmap.
// With the default list the largest entry is the PNG, which this loader does not decode properly;
// it then reads our file exactly as it reads icotool's assembly of the same eight images.
TEST_F(IcoFile, GdkPixbufReadsTheFiles) {
    auto src = HalfBlue(256);
    Write(*src, "16,32,256,72", "reordered.ico");
    {
        Pixbuf reordered(dir / "reordered.ico");
        ASSERT_EQ(reordered.Side(), 256);
        ASSERT_TRUE(gdk_pixbuf_get_has_alpha(reordered.p));
        EXPECT_EQ(reordered.At(64, 128), (Bytes{0, 0, 0xFF, 0xFF}));
        EXPECT_EQ(reordered.At(192, 128)[3], 0);
    }

    // An edge inside the small images' pixels: a picture of only opaque and fully transparent pixels
    // would be reassembled by icotool as 1-bit entries, which this loader prefers.
    auto edged = DrawingSurface::NewImage(256, 256);
    {
        auto cc = edged->NewContext();
        cc->Rectangle(0, 0, 102, 256);
        cc->SetSourceColour(kBlue, 1.0);
        cc->Fill();
    }
    Write(*edged, "16,20,24,32,40,48,64,256", "default.ico");
    std::vector<std::string> assemble = {"icotool", "-c", "-o", dir / "icotool.ico"};
    for (const char* size : {"16", "20", "24", "32", "40", "48", "64", "256"}) {
        std::string png = dir / (std::string(size) + ".png");
        ASSERT_EQ(RunTool({"icotool", "-x", std::string("--width=") + size, "-o", png, dir / "default.ico"}).exitCode, 0);
        assemble.push_back(std::string(size) == "256" ? "--raw=" + png : png);
    }
    ASSERT_EQ(RunTool(assemble).exitCode, 0);
    Pixbuf ours(dir / "default.ico"), reference(dir / "icotool.ico");
    ASSERT_GT(ours.Side(), 0);
    EXPECT_EQ(ours.Side(), reference.Side());
    EXPECT_EQ(ours.All(), reference.All());
}

} // namespace

/*
 * Exercises text drawing and measuring through a drawing context on small in-memory surfaces.
 * Tests either render text and inspect the resulting pixels or path extents, or compare measured
 * widths and row tables with each other, so few expected values depend on exact glyph shapes. The
 * helper fills text as a path and hands back both the ink bounds and the surface, which lets one
 * test compare a plain and an underlined rendering. Results still depend on the fonts installed
 * where the tests run.
 */
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <numeric>

#include "GfxTestUtil.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/PathData.h"

using namespace pv;
using namespace pv::test;

namespace {

// Fills the text path of "Ab" centred in a 256 box and returns the surface.
std::shared_ptr<DrawingSurface> TextAsPath(bool underline, double& inkX1, double& inkX2, double& inkY1, double& inkY2) {
    auto s = DrawingSurface::NewImage(256, 256);
    auto cc = s->NewContext();
    cc->SetFont("Arial", 72, 0, false, false, underline);
    cc->DrawTextInBox(0, 0, 256, 256, "Ab", true, 2, 3, true, 0, 1.0, true);
    // The bounds are taken before Fill, while the text is still the current path; a cairo fill
    // clears it.
    cc->FillExtents(inkX1, inkY1, inkX2, inkY2);
    cc->Fill();
    return s;
}

} // namespace

// Asks Pango directly which family it picks for "Arial", then checks that the engine lists that
// family too. It needs Liberation Sans installed. The font, its description and the context are
// released here, but the default font map belongs to Pango and must not be.
TEST(Text, ArialResolvesToAMetricCompatibleFont) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* d = pango_font_description_from_string("Arial 12");
    PangoFont* font = pango_font_map_load_font(map, ctx, d);
    ASSERT_NE(font, nullptr);
    PangoFontDescription* got = pango_font_describe(font);
    EXPECT_STREQ(pango_font_description_get_family(got), "Liberation Sans");
    pango_font_description_free(got);
    g_object_unref(font);
    pango_font_description_free(d);
    g_object_unref(ctx);
    auto fams = CairoEngine::FontFamilies();
    // binary_search only works on sorted input, so this also relies on FontFamilies returning its
    // names in order.
    EXPECT_TRUE(std::binary_search(fams.begin(), fams.end(), std::string("Liberation Sans")));
}

TEST(Text, PathTextIsCentredAndUnderlineAddsBelow) {
    double x1, x2, y1, y2;
    auto plain = TextAsPath(false, x1, x2, y1, y2);
    ASSERT_LT(x1, x2);
    EXPECT_NEAR((x1 + x2) / 2, 128, 2);
    EXPECT_GT(y1, 0);
    EXPECT_LT(y2, 256);
    // Vertical tolerance is wide, 25.6 pixels, because "Ab" has no descender and its ink need not
    // sit in the middle of the line's height.
    EXPECT_NEAR((y1 + y2) / 2, 128, 256 * 0.1);
    int plainArea = CountAlpha(*plain, 128, 255);
    EXPECT_GT(plainArea, 1000);

    double ux1, ux2, uy1, uy2;
    auto under = TextAsPath(true, ux1, ux2, uy1, uy2);
    EXPECT_GT(CountAlpha(*under, 128, 255), plainArea);
    EXPECT_GT(uy2, y2 + 2); // the underline lies below the letters
    // Equal top edges show that adding the underline does not shift the letters upwards or
    // downwards.
    EXPECT_EQ(AlphaBox(*under, 128).y1, AlphaBox(*plain, 128).y1);
}

TEST(Text, PaintedTextUsesTheFontColourAndKeepsThePath) {
    auto s = DrawingSurface::NewImage(120, 40);
    auto cc = s->NewContext();
    cc->SetFont("Arial", 14, Rgb(255, 0, 0), true);
    cc->MoveTo(1, 1);
    cc->LineTo(5, 5);
    cc->DrawTextAt(2, 2, "Hello");
    cc->DrawTextInBox(0, 0, 120, 40, "right", true, 1, 5, true);
    // Only the MoveTo and LineTo remain, so neither text call added to or cleared the caller's
    // path.
    EXPECT_EQ(cc->CopyPath()->Count(), 2u);
    Box b = AlphaBox(*s, 128);
    EXPECT_LE(b.x1, 4);
    EXPECT_GE(b.x2, 110);
    EXPECT_LE(b.x2, 115); // right-aligned within the inner margin
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(s->BindPixels2D(v));
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            // Antialiased edge pixels have lower alpha and different channel values, so only fully
            // opaque ones are compared with solid red.
            if ((v(x, y) >> 24) == 255) {
                ASSERT_EQ(v(x, y), 0xFFFF0000u);
            }
        }
    s->ReleasePixels2D(v);
}

TEST(Text, MeasuresFollowTheFont) {
    auto cc = DrawingSurface::NewImage(10, 10)->NewContext();
    cc->SetFont("Arial", 10);
    double h10 = cc->FontHeight(), w10 = cc->TextWidth("Hello");
    cc->SetFont("Arial", 20);
    EXPECT_NEAR(cc->FontHeight(), 2 * h10, 1.5);
    EXPECT_NEAR(cc->TextWidth("Hello"), 2 * w10, 1.5);
    EXPECT_EQ(cc->TextWidth(""), 0);
    // Measures are in user units whatever the matrix scales them by (a widget painted at a zoom).
    const double h20 = cc->FontHeight(), w20 = cc->TextWidth("Hello");
    cc->Save();
    cc->Scale(1.75, 1.75);
    EXPECT_NEAR(cc->FontHeight(), h20, 0.01);
    EXPECT_NEAR(cc->TextWidth("Hello"), w20, 0.5);
    cc->Restore();
    cc->Save();
    cc->SetFont("Courier", 10, 0, false, true);
    cc->Restore();
    EXPECT_EQ(cc->FontSize(), 20); // the font is part of the saved state
    cc->SetFont("Courier", 10);
    // A narrow and a wide letter have equal advances only in a fixed-pitch font.
    EXPECT_NEAR(cc->TextWidth("iiii"), cc->TextWidth("MMMM"), 0.01); // monospaced stand-in
    // multi-line boxes wrap
    TextExtent one = cc->DrawTextInBox(0, 0, 60, 100, "aaa bbb ccc ddd", true, 0, 0, false);
    TextExtent wrapped = cc->DrawTextInBox(0, 0, 60, 100, "aaa bbb ccc ddd", false, 0, 0, false);
    EXPECT_GT(wrapped.height, one.height * 1.5);
    EXPECT_LE(wrapped.width, 60);
}

TEST(Text, RowTableOfTheTextBox) {
    auto cc = DrawingSurface::NewImage(10, 10)->NewContext();
    cc->SetFont("Arial", 10);
    std::vector<int32_t> lengths, starts;
    // Starting at -1 proves that the call itself writes the zeros expected for empty text, which
    // still yields one row entry although the count is 0.
    int32_t count = -1;
    double widest = -1;

    cc->LayoutTextLines(u"", 100, true, false, lengths, starts, count, widest);
    EXPECT_EQ(lengths, std::vector<int32_t>{0});
    EXPECT_EQ(starts, std::vector<int32_t>{0});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(widest, 0);

    cc->LayoutTextLines(u"Hello world\r\nSecond\r\n", 1000, true, true, lengths, starts, count, widest);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(lengths, (std::vector<int32_t>{-11, -6, 0}));
    // Starts are byte offsets, two per UTF-16 unit: 11 letters plus CR LF make 13 units, so row
    // two begins at 26; 8 more units give 42. A negative length marks a row ended by a line break,
    // and the break itself is not counted in it.
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 26, 42}));
    EXPECT_NEAR(widest, cc->TextWidth("Hello world"), 0.01);

    cc->LayoutTextLines(u"one\r\ntwo", 5, false, false, lengths, starts, count, widest);
    EXPECT_EQ(count, 1);
    // With both flags off the width of 5 is ignored and CR LF counts as ordinary text: 3 + 2 + 3 =
    // 8 units in one row.
    EXPECT_EQ(lengths, std::vector<int32_t>{8});

    // Wrapping: rows cover the text without gaps, and each fits the width.
    std::u16string text = u"The quick brown fox jumps over the lazy dog\r\nagain and again";
    // Three words just fit, so "fox" has to start a new row.
    double width = cc->TextWidth("The quick brown");
    cc->LayoutTextLines(text, width, true, false, lengths, starts, count, widest);
    ASSERT_GE(count, 4);
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(size_t(starts[i]), pos * 2) << "row " << i;
        int len = std::abs(lengths[i]);
        // A length of zero or less means a CR LF follows, so its two units are skipped to reach
        // the next row's start.
        pos += size_t(len) + (lengths[i] <= 0 ? 2 : 0);
        std::u16string row = text.substr(size_t(starts[i] / 2), size_t(len));
        // Spaces at a wrap point stay in the row's length but may hang past the width, so they are
        // trimmed before measuring.
        while (!row.empty() && row.back() == u' ')
            row.pop_back();
        EXPECT_LE(cc->WidthOfChars(row, 0, int(row.size())), width + 0.01) << "row " << i;
    }
    EXPECT_EQ(pos, text.size());
    EXPECT_LE(widest, width + cc->TextWidth("  "));
    // Just the row ending in "dog" is closed by a hard break; wrapped rows and the final row stay
    // positive.
    EXPECT_EQ(std::count_if(lengths.begin(), lengths.end(), [](int l) { return l <= 0; }), 1);
}

TEST(Text, RunsAreMeasuredAndDrawnInUtf16Units) {
    auto s = DrawingSurface::NewImage(200, 40);
    auto cc = s->NewContext();
    cc->SetFont("Arial", 12);
    // The emoji takes two UTF-16 units, so the string is 7 units long and "cd" starts at index 5.
    std::u16string t = u"ab\u00e9\U0001F600cd";
    double w2 = cc->WidthOfChars(t, 0, 2), w3 = cc->WidthOfChars(t, 0, 3);
    EXPECT_GT(w3, w2);
    EXPECT_EQ(cc->CharsFittingWidth(t, 0, 7, w2), 2);
    // A character counts as fitting once the width passes its middle: 0.4 of the third one leaves
    // 2, 0.6 gives 3.
    EXPECT_EQ(cc->CharsFittingWidth(t, 0, 7, w2 + (w3 - w2) * 0.4), 2);
    EXPECT_EQ(cc->CharsFittingWidth(t, 0, 7, w2 + (w3 - w2) * 0.6), 3);
    EXPECT_EQ(cc->CharsFittingWidth(t, 0, 7, 1e6), 7);
    EXPECT_EQ(cc->CharsFittingWidth(t, 0, 7, 0), 0);
    EXPECT_EQ(cc->CharsFittingWidth(t, 2, 1, 0.6 * (w3 - w2)), 1);
    // A start beyond the end of the text measures as zero.
    EXPECT_EQ(cc->WidthOfChars(t, 10, 3), 0);

    cc->DrawCharRun(10, 10, t, 5, 2, true);
    double x1, y1, x2, y2;
    cc->PathExtents(x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1, cc->WidthOfChars(t, 5, 2), 3);
    EXPECT_GE(x1, 10);
    // Drops the outline added by the run above, so the next call is checked on painted pixels
    // alone.
    cc->ClearPath();
    cc->DrawCharRun(10, 10, t, 0, 2);
    EXPECT_FALSE(AlphaBox(*s).Empty());
}

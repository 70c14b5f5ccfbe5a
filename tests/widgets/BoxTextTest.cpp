// A cell's text bounded by its box: what the box shows of a long text is the same whether the layout gets the
// whole text or only TextForBox's part of it, and that part is bounded by the box, not by the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "widgets/BoxText.h"

using namespace pv;

namespace {

// The pixels of the text drawn in the box (as the widgets' paints draw, shortened where it does not fit).
std::vector<uint32_t> Drawn(const std::string& text, double w, double h, double size, bool singleLine, int align) {
    auto surface = DrawingSurface::NewImage(int(w) + 20, int(h) + 20);
    {
        auto cc = surface->NewContext();
        cc->FitTexts(true);
        cc->SetFont("Arial", size, 0);
        cc->DrawTextInBox(10, 10, w, h, text, singleLine, align, 5, true);
    }
    PixelView2D<uint32_t> px;
    EXPECT_TRUE(surface->BindPixels2D(px));
    std::vector<uint32_t> pixels;
    for (int y = 0; y < surface->Height(); ++y)
        for (int x = 0; x < surface->Width(); ++x) pixels.push_back(px(x, y));
    surface->ReleasePixels2D(px);
    return pixels;
}

std::string Repeated(const char* piece, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

} // namespace

TEST(BoxText, ABoxShowsTheSameOfTheTextAsOfItsBoundedPart) {
    struct Case {
        const char* what;
        std::string text;
        double w, h, size;
        bool singleLine;
        int align;
    };
    const std::vector<Case> cases = {
        {"words under a grid cell", Repeated("wide name ", 4000), 120, 40, 10, false, 2},
        {"one long word under a grid cell", Repeated("w", 4000), 120, 40, 10, false, 2},
        {"words joined by underscores", Repeated("a_b_", 4000), 120, 40, 10, false, 2},
        {"narrow letters", Repeated("il.", 4000), 120, 40, 10, false, 2},
        {"umlauts beside a thumbnail", Repeated("äöü ", 4000), 150, 52, 9, false, 1},
        {"a line of the selection list", Repeated("Name: x ", 4000), 186, 54, 9, true, 0},
        {"a tree row", Repeated("Style ", 4000), 146, 25, 9, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string part = TextForBox(c.text, c.w - 10, c.h, c.size, c.singleLine);
        ASSERT_LT(part.size(), c.text.size());
        EXPECT_EQ(part.compare(part.size() - 3, 3, "\xE2\x80\xA6"), 0) << "ends in an ellipsis";
        EXPECT_EQ(c.text.compare(0, part.size() - 3, part, 0, part.size() - 3), 0) << "its beginning";
        EXPECT_LE(part.size() - 3, 2 * CharactersABoxShows(c.w - 10, c.h, c.size, c.singleLine));
        EXPECT_EQ(Drawn(part, c.w, c.h, c.size, c.singleLine, c.align), Drawn(c.text, c.w, c.h, c.size, c.singleLine, c.align));
    }
}

TEST(BoxText, ATextTheBoxCanHoldStaysWhole) {
    EXPECT_EQ(TextForBox("Heart", 110, 40, 10, false), "Heart");
    const std::string longest(CharactersABoxShows(110, 40, 10, false), 'n');
    EXPECT_EQ(TextForBox(longest, 110, 40, 10, false), longest);
    EXPECT_EQ(TextForBox(longest + "n", 110, 40, 10, false), longest + "\xE2\x80\xA6");
    // Characters, not bytes, and never a character cut in two.
    EXPECT_EQ(FirstCharacters("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xC3\xB6");
    EXPECT_EQ(FirstCharacters("ab", 5), "ab");
}

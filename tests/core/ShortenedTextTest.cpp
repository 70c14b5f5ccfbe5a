// A text too long for its box keeps its first and last lines (or characters) around an ellipsis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/ShortenedText.h"

using namespace pv;

namespace {

int Lines(const std::string& text) { return 1 + int(std::count(text.begin(), text.end(), '\n')); }

// A box of so many lines of so many characters each.
auto Box(int lines, int width) {
    return [lines, width](const std::string& text) {
        if (Lines(text) > lines) return false;
        int column = 0;
        for (char c : text) {
            if (c == '\n') column = 0;
            else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++column > width) return false;
        }
        return true;
    };
}

std::string Numbered(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

} // namespace

TEST(ShortenedText, KeepsTheFirstAndLastLinesThatFit) {
    struct Case {
        std::string text;
        int lines, width;
        std::string expected;
    };
    const Case cases[] = {
        {"short", 3, 40, "short"},
        {Numbered(3), 3, 40, Numbered(3)},
        {Numbered(200), 5, 40, "line 1\nline 2\n\xE2\x80\xA6\nline 199\nline 200"},
        {Numbered(200), 6, 40, "line 1\nline 2\nline 3\n\xE2\x80\xA6\nline 199\nline 200"},
        {Numbered(4), 3, 40, "line 1\n\xE2\x80\xA6\nline 4"},
        // Not even the first and last line: characters from both ends of the whole text.
        {"abcdefghij", 1, 5, "ab\xE2\x80\xA6ij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(ShortenedInTheMiddle(c.text, Box(c.lines, c.width)), c.expected);
    }
}

// A character of several bytes is kept or left out whole; a box that takes nothing gets the ellipsis.
TEST(ShortenedText, CutsBetweenCharactersOnly) {
    const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C"; // äöüÄÖÜ, 12 bytes
    EXPECT_EQ(ShortenedInTheMiddle(umlauts, Box(1, 4)), "\xC3\xA4\xC3\xB6\xE2\x80\xA6\xC3\x9C");
    EXPECT_EQ(ShortenedInTheMiddle(umlauts, [](const std::string&) { return false; }), "\xE2\x80\xA6");
}

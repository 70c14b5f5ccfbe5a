/*
 * Tests three small helpers: building UTF-8 text, a list that converts values to one element type,
 * and elapsed time as text. Measured times differ from run to run, so those are checked for their
 * form only, while fixed inputs are compared exactly.
 */
#include <gtest/gtest.h>

#include "tests/support/VbErrors.h"

#include <cctype>

#include "platform/core/Stopwatch.h"
#include "platform/core/TextBuilder.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"

using namespace pv;
using pvtest::ErrorOf;

namespace {
// "<digits>.<two digits>msec"
bool IsElapsedText(const std::string& t) {
    size_t dot = t.find('.');
    // In "12.35msec" the dot is at 2 and the size is 9, which is 2 + 7. The size test runs before
    // substr, so dot + 3 stays inside the text.
    if (dot == std::string::npos || dot == 0 || t.size() != dot + 7 || t.substr(dot + 3) != "msec")
        return false;
    for (size_t i = 0; i < dot + 3; ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

} // namespace

TEST(TextBuilder, AppendsTextCharactersAndNumbers) {
    TextBuilder tb;
    // 0xD800 is a lone surrogate and no valid character, so U+FFFD (EF BF BD) is written in its
    // place.
    tb.Append("12").Append(' ').AppendChar(U'€').AppendChar(0x1F600).AppendChar(0xD800);
    tb.AppendNumber(0.5).AppendNumber(-7LL);
    EXPECT_EQ(tb.ToString(), "12 \xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD"
                             "0.5-7");
    // Length counts bytes: 3 + 3 + 4 + 3 for the characters and 5 for "0.5-7".
    EXPECT_EQ(tb.Length(), 18u);
    tb.Clear();
    EXPECT_TRUE(tb.Empty());
}

TEST(TypedArrayList, LongListsRoundAndCheck) {
    TypedArrayList l; // 32-bit integers
    l.Add(255);
    // A half goes to the even neighbour, so 2.5 is stored as 2.
    l.Add(2.5);
    l.Add(Variant("-197380"));
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Item(1).Type(), VarType::Integer);
    EXPECT_EQ(l.IntAt(1), 2);
    EXPECT_EQ(l.ToIntVector(), (std::vector<int32_t>{255, 2, -197380}));
    EXPECT_EQ(ErrorOf([&] { l.Add(3e9); }), vberr::Overflow);
    EXPECT_EQ(ErrorOf([&] { l.Item(3); }), vberr::Subscript);
    EXPECT_EQ(ErrorOf([&] { l.Add(Variant("x")); }), vberr::TypeMismatch);
    // The rejected values left nothing behind in the list.
    EXPECT_EQ(l.Count(), 3);
    l.RemoveAt(0);
    EXPECT_EQ(l.IntAt(0), 2);

    TypedArrayList d(TypedArrayList::kDouble);
    d.Add(2.5);
    EXPECT_EQ(d.Item(0).ToDouble(), 2.5);
    EXPECT_EQ(ErrorOf([] { TypedArrayList bad(8); }), vberr::InvalidCall);
}

TEST(Stopwatch, TextFormAndRestart) {
    EXPECT_EQ(Stopwatch::FormatElapsed(12.345), "12.35msec");
    EXPECT_EQ(Stopwatch::FormatElapsed(0.004), "0.00msec");
    Stopwatch w;
    EXPECT_GE(w.ElapsedMs(), 0.0);
    EXPECT_TRUE(IsElapsedText(w.Text())) << w.Text();
    StopwatchText(true);
    EXPECT_TRUE(IsElapsedText(StopwatchText()));
    EXPECT_FALSE(IsElapsedText("1.5msec"));
}

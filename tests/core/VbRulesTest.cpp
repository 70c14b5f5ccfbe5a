/*
 * Checks the free functions that carry Visual Basic's rules: rounding and checked conversion,
 * integer division, reading numbers from text, writing them back, and searching and trimming text.
 * Most tests run a table of inputs against expected values. One test switches the whole process to
 * a locale with a decimal comma to show that number texts do not depend on it, then switches back
 * for the tests after it.
 */
#include <gtest/gtest.h>

#include "tests/support/Needs.h"
#include "tests/support/VbErrors.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Json.h"
#include "platform/core/Variant.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"

using namespace pv;
using pvtest::ErrorOf;

TEST(VbRules, RoundingIntAndFix) {
    struct Case {
        double in, nearest, floor, fix;
    } cases[] = {
        {0.5, 0, 0, 0},     {1.5, 2, 1, 1},         {2.5, 2, 2, 2},         {3.5, 4, 3, 3},
        {-2.5, -2, -3, -2}, {-1.5, -2, -2, -1},     {127.5, 128, 127, 127}, {126.5, 126, 126, 126},
        {2.4999, 2, 2, 2},  {-0.4, -0.0, -1, -0.0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The three differ on negative halves: -2.5 rounds to the even -2, VbInt goes down to -3
        // and Fix drops the fraction, giving -2.
        EXPECT_EQ(RoundHalfEven(c.in), c.nearest);
        EXPECT_EQ(VbInt(c.in), c.floor);
        EXPECT_EQ(Fix(c.in), c.fix);
    }
    EXPECT_EQ(CLng(2.5), 2);
    EXPECT_EQ(CLng(-3.5), -4);
    // The range is checked after rounding: this value rounds to the largest 32-bit integer and is
    // accepted, while the same number with .5 is refused below.
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(CInt(-32768.0), -32768);
    EXPECT_EQ(CLng(Variant(" 7 ")), 7);
}

TEST(VbRules, CheckedConversionsAndArithmeticRaise) {
    EXPECT_EQ(ErrorOf([] { CLng(2147483647.5); }), vberr::Overflow); // rounds to 2^31
    EXPECT_EQ(ErrorOf([] { CLng(-2147483649.0); }), vberr::Overflow);
    EXPECT_EQ(ErrorOf([] { CLng(std::nan("")); }), vberr::Overflow);
    // CInt has a 16-bit range, so 32768, the rounded value, is already too large.
    EXPECT_EQ(ErrorOf([] { CInt(32767.5); }), vberr::Overflow);
    EXPECT_EQ(ErrorOf([] { CLngLng(9.3e18); }), vberr::Overflow);

    EXPECT_EQ(IntDiv(7, 2), 3);
    // The quotient is cut toward zero and the remainder takes the sign of the dividend: -7 is 3 *
    // -2 - 1, so Mod gives -1.
    EXPECT_EQ(IntDiv(-7, 2), -3);
    EXPECT_EQ(Mod(-7, 3), -1);
    EXPECT_EQ(IntDiv(int64_t(1) << 40, 2), int64_t(1) << 39);
    EXPECT_EQ(IntDiv(7.5, 2.0), 4); // 8 \ 2
    // C++ leaves this remainder undefined because the matching quotient, 2^31, does not fit; Mod
    // has to answer it separately. IntDiv raises Overflow for the same pair.
    EXPECT_EQ(Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(ErrorOf([] { IntDiv(1, 0); }), vberr::DivisionByZero);
    EXPECT_EQ(ErrorOf([] { Mod(int64_t(5), 0); }), vberr::DivisionByZero);
    EXPECT_EQ(ErrorOf([] { IntDiv(0.4, 0.2); }), vberr::DivisionByZero); // 0.2 rounds to 0
    EXPECT_EQ(ErrorOf([] { IntDiv(INT32_MIN, -1); }), vberr::Overflow);
    EXPECT_EQ(Divide(1, 4), 0.25);
    EXPECT_EQ(ErrorOf([] { Divide(1, 0); }), vberr::DivisionByZero);
    // Zero divided by zero counts as an overflow, unlike other divisions by zero.
    EXPECT_EQ(ErrorOf([] { Divide(0, 0); }), vberr::Overflow);
    // The quotient would be 1e318, beyond the range of a double, and must not come back as
    // infinity.
    EXPECT_EQ(ErrorOf([] { Divide(1e308, 1e-10); }), vberr::Overflow);
}

TEST(VbRules, ValReadsTheNumberAtTheStart) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"  12.5abc", 12.5}, {"", 0},        {"abc", 0},         {"1e3x", 1000},
        {"1 2 3", 123},      {" 4 5 %", 45}, {"-3.25", -3.25},   {"+7", 7},
        {".5", 0.5},         {"-.5", -0.5},  {"1.2.3", 1.2},     {"12,5", 12},
        {"1e", 1},           {"2E+2", 200},  {"5d-1", 0.5},      {"&H1F", 31},
        {"&hff", 255},       {"&HFFFF", -1}, {"&H10000", 65536}, {"&HFFFFFFFF", -1},
        {"&O17", 15},        {"&H", 0},      {"&X1", 0},         {"\t1\n2", 12},
        {"1e-400", 0},       {"-", 0},       {"0x10", 0},
    };
    // Blanks, tabs and line breaks are skipped even between digits, so "1 2 3" is 123. Reading
    // stops at the first character that cannot continue the number: "1.2.3" gives 1.2 and "1e"
    // gives 1. Hexadecimal values are signed by their size: &HFFFF fits 16 bits and is -1, while
    // &H10000 needs 32 and is 65536.
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Val(c.text), c.value);
    }
    // Too large a number raises an error, whereas the far too small "1e-400" in the table quietly
    // becomes 0.
    EXPECT_EQ(ErrorOf([] { Val("1e400"); }), vberr::Overflow);
    // Nine hexadecimal digits need more than 32 bits.
    EXPECT_EQ(ErrorOf([] { Val("&H123456789"); }), vberr::Overflow);
}

TEST(VbRules, NumberTexts) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.3515625, "0.3515625"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "1E+20"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {-0.0, "0"},
        {16777215, "16777215"},
    };
    // At most 15 significant digits are written. From 1E+15 upward and for 1E-05 the exponent form
    // is used, while 123456789012345 and 0.0001 are written out. Negative zero loses its sign.
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumberVb(c.value), c.text);
        EXPECT_EQ(Variant(c.value).ToString(), c.text);
    }
    struct Fixed {
        double value;
        int decimals;
        bool leadingZero;
        const char* text;
    } fixed[] = {
        {100.0, 2, true, "100.00"},
        {128 / 255.0 * 100, 2, true, "50.20"},
        {1 / 255.0 * 100, 2, false, ".39"},
        {0, 2, false, ".00"},
        {2.345, 2, true, "2.35"},
        {-2.345, 2, true, "-2.35"},
        {0.5, 0, true, "1"},
        {0.4, 0, true, "0"},
        {9.999, 2, true, "10.00"},
        {-0.001, 2, true, "0.00"},
        {0.0004, 2, true, "0.00"},
        {1e20, 1, true, "100000000000000000000.0"},
        {0.005, 2, true, "0.01"},
        {12.5, 3, true, "12.500"},
    };
    // Halves go away from zero here, not to the even digit: 0.5 without decimals gives "1", where
    // RoundHalfEven gives 0. A result that rounds to zero has no minus sign, and without a leading
    // zero 0.392 becomes ".39".
    for (auto& f : fixed) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(FormatFixed(f.value, f.decimals, f.leadingZero), f.text);
    }
}

namespace {

// Switches the process to a locale with a decimal comma, generating one below the build folder
// when the system has none. Returns false when no such locale can be had.
bool UseCommaLocale() {
    // Installed locales come first, under the spellings systems use for the same one; only if none
    // can be set is a locale generated.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) return true;
    namespace fs = std::filesystem;
    fs::path dir = fs::path(PV_BUILD_DIR) / "test-locales";
    // A locale generated by an earlier run is used again.
    if (!fs::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
        fs::create_directories(dir);
        std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        (void)std::system(cmd.c_str()); // warnings give a non-zero status with a usable result
    }
    // The C library looks for locales in this folder only once the variable is set, so this must
    // come before setlocale.
    setenv("LOCPATH", dir.c_str(), 1);
    bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // On failure the variable goes away again, so that later locale lookups are not sent to the
    // folder.
    if (!ok) unsetenv("LOCPATH");
    return ok;
}

// Restores the plain locale from its destructor, which also runs when an assertion or a skip
// leaves the test early. Otherwise the comma would stay in effect for the tests that follow.
struct CLocaleAgain {
    ~CLocaleAgain() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
};

} // namespace

TEST(VbRules, NumbersUseAPointUnderACommaLocale) {
    // Stands before the switch, so that whatever UseCommaLocale changed is undone.
    CLocaleAgain restore;
    PV_NEEDS(UseCommaLocale() ? "" : "no locale with a decimal comma: the Debian package 'locales' brings "
                                     "localedef and the de_DE source");
    char buf[32];
    // Proves that printf really writes a comma now; without this the checks below could pass
    // without testing anything.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    ASSERT_STREQ(buf, "1,5") << "the comma locale is not in effect";

    EXPECT_EQ(FormatNumberVb(12.5), "12.5");
    EXPECT_EQ(Variant(0.25).ToString(), "0.25");
    EXPECT_EQ(FormatFixed(50.196, 2), "50.20");
    EXPECT_EQ(Val("12.5abc"), 12.5);
    EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);

    // JSON must be read and written with a point as well, since a comma would separate members.
    auto o = ParseJsonText(R"({"a":1.5,"b":2})");
    EXPECT_EQ(o->Item("a").ToDouble(), 1.5);
    o->Prop("c", 0.125);
    EXPECT_EQ(o->SerializeToJson(), R"({"a":1.5,"b":2,"c":0.125})");
}

TEST(VbText, CaseTrimSplitAndSearch) {
    EXPECT_EQ(UCase("abc äöü é ÿ"), "ABC ÄÖÜ É Ÿ");
    // The sharp s stays as it is: its capital form would be two letters.
    EXPECT_EQ(UCase("straße ärger"), "STRAßE ÄRGER");
    EXPECT_EQ(LCase("ÄÖÜ ŁÓDŹ ΣΟΦΊΑ МОСКВА X"), "äöü łódź σοφία москва x");
    EXPECT_TRUE(EqualsNoCase("Überall", "üBERALL"));
    EXPECT_FALSE(EqualsNoCase("abc", "abd"));
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(CompareNoCase("Web", "WEB"), 0);
    EXPECT_TRUE(StartsWithNoCase("Office Themes", "OFFICE"));
    EXPECT_EQ(LCase("a\xFF\xC3"), "a\xFF\xC3"); // invalid bytes pass through

    // Trim removes blanks only, so the tab stays and keeps the blank before it; TrimChars below
    // takes the set of characters to remove.
    EXPECT_EQ(Trim("  a b \t "), "a b \t");
    EXPECT_EQ(LTrim("  x "), "x ");
    EXPECT_EQ(RTrim("  x "), "  x");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimChars(" \t a b\r\n\v", kWhiteSpace), "a b");
    EXPECT_EQ(TrimChars("\t x \r\n", kSpaceAndTab), "x \r\n");
    EXPECT_EQ(TrimChars(" \t ", kSpaceAndTab), "");
    EXPECT_EQ(TrimChars("", kWhiteSpace), "");

    EXPECT_EQ(Replace("a\r\nb\r\n", "\r\n", ""), "ab");
    // The search goes on behind the inserted text. Looking at it again would find new matches
    // without end.
    EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    // A separator at the end yields a last, empty piece, while an empty text yields no pieces at
    // all.
    EXPECT_EQ(Split("255,65280,", ","), (std::vector<std::string>{"255", "65280", ""}));
    EXPECT_TRUE(Split("", ",").empty());
    EXPECT_EQ(Join({"1", "2", "3"}, ","), "1,2,3");

    EXPECT_EQ(InStr("fill:rgb(1,2,3)", ":rgb("), 5);
    // Positions count from 1 and 0 means not found. The last match starts at 4, so a search from 6
    // finds nothing.
    EXPECT_EQ(InStr(6, "abcabc", "abc"), 0);
    EXPECT_EQ(InStr(2, "abcabc", "abc"), 4);
    EXPECT_EQ(InStr("abc", "x"), 0);
    // An empty search text is found right at the start position.
    EXPECT_EQ(InStr(3, "abc", ""), 3);
    EXPECT_EQ(InStrRev("a.b.c", "."), 4);
    // A start of 0 lies before the first character and is refused, not treated as 1.
    EXPECT_EQ(ErrorOf([] { InStr(0, "abc", "a"); }), vberr::InvalidCall);
}

/*
 * Pins how settings are looked up in INI text, mostly in files written to a temporary folder.
 * Lookups go two ways: ReadIniString takes a path, cuts long values and gives a default when
 * nothing is found, while IniFile is loaded or parsed first and hands back the uncut value as an
 * optional. The first test runs many lookups over one file; the second feeds absent, UTF-16 and
 * malformed input.
 */
#include <gtest/gtest.h>

#include "platform/io/IniFile.h"
#include "TempFolder.h"

using namespace pv;
using namespace pvtest;

TEST(IniFile, WindowsProfileRules) {
    TempFolder t;
    // The line without an equals sign must not stop the reading: Later stands after it, under a
    // repeated header, and is still found.
    t.Write("Pellavine.ini",
            "\xEF\xBB\xBF"
            "orphan=before any section\r\n"
            "; comment=J\r\n"
            "[General]\r\n"
            "Name = Pellavine  \r\n"
            "[ svg ]\r\n"
            "  removeclippath  =  J  \r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Single='x'\r\n"
            "Inline=J ; not a comment\r\n"
            "Empty=\r\n"
            "Long=abcdefghijklmnopqrstuvwxyz0123456789ABCD\r\n"
            "Umlauts=äöüäöüäöüäöüäöüäöüäöüäöüäöüäöüäöü\r\n"
            "RemoveClipPath=second\r\n"
            "no equals sign\r\n"
            "[SVG]\r\n"
            "Later=in a repeated section\n");
    std::string f = t / "Pellavine.ini";
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"SVG", "RemoveClipPath", "J"}, // case-insensitive section and key, blanks dropped, first wins
        {"general", "NAME", "Pellavine"},
        {"SVG", "Quoted", "  spaced  "},
        {"SVG", "Single", "x"},
        {"SVG", "Inline", "J ; not a comment"},
        {"SVG", "Empty", ""},
        {"SVG", "Long", "abcdefghijklmnopqrstuvwxyz01234"},              // cut to 31 characters
        {"SVG", "Umlauts", "äöüäöüäöüäöüäöüäöüäöüäöüäöüäöüä"},          // characters, not bytes
        {"SVG", "Later", "in a repeated section"},
        {"SVG", "Missing", ""},
        {"Nope", "RemoveClipPath", ""},
        {"", "orphan", ""},
        {"SVG", "; comment", ""},
    };
    for (auto& c : cases) EXPECT_EQ(ReadIniString(f, c.section, c.key), c.expected) << c.section << "/" << c.key;

    // The size counts the closing NUL, so 5 leaves room for four characters.
    EXPECT_EQ(ReadIniString(f, "SVG", "Long", "", 5), "abcd");
    EXPECT_EQ(ReadIniString(f, "SVG", "Long", "", 0), "");
    EXPECT_EQ(ReadIniString(f, "SVG", "Missing", "dflt"), "dflt");
    EXPECT_EQ(IniFile::Load(f).Value("SVG", "Long").value(), "abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    // The optional tells a missing key from an empty value, which ReadIniString without a default
    // cannot.
    EXPECT_FALSE(IniFile::Load(f).Value("SVG", "Missing").has_value());
}

TEST(IniFile, MissingUnreadableOrOddFiles) {
    TempFolder t;
    EXPECT_EQ(ReadIniString(t / "none.ini", "SVG", "RemoveClipPath"), "");
    EXPECT_EQ(ReadIniString(t.Path(), "SVG", "RemoveClipPath"), ""); // a folder
    // Load raises a VbError where ReadIniString falls back to its default.
    EXPECT_NE(ErrorNumberOf([&] { IniFile::Load(t / "none.ini"); }), 0);

    // UTF-16 with byte-order mark, as Windows editors save it.
    t.Write("u16.ini", Lit("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE4\0"));
    EXPECT_EQ(ReadIniString(t / "u16.ini", "s", "K"), "ä");

    // Binary junk, unterminated header, NUL bytes: no crash, nothing found.
    t.Write("junk.ini", Lit("[SVG\n\0\xFF\xFE=\x80\n[\n=\n[]\n=x\n"));
    EXPECT_EQ(ReadIniString(t / "junk.ini", "SVG", "RemoveClipPath"), "");
    // An explicit empty header opens a section named "", whereas the orphan key before the first
    // header above is not found under that name.
    EXPECT_EQ(IniFile::Parse("[]\nk=v").Value("", "k").value(), "v");
}

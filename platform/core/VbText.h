#pragma once
// VB text functions on UTF-8 text.
// Case rules: simple one-to-one case mapping of the Latin (ASCII, Latin-1, Latin Extended-A), Greek
// and Cyrillic letters; every other character (and any invalid UTF-8 byte) stays as it is, and "ß"
// has no upper-case form. Positions are 1-based byte positions, which equal character positions
// for ASCII text.
#include <string>
#include <string_view>
#include <vector>

namespace pv {

std::string LCase(std::string_view text);
std::string UCase(std::string_view text);
// The form in which two texts compare without regard to case (LCase, with final sigma as sigma).
std::string FoldCase(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// < 0, 0 or > 0 by the code points of the folded texts.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// VB trims blanks (spaces) only, not tabs or line breaks.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
// The text without any of the characters of `blanks` at either end: the one trim that the others
// (file formats, protocols) use with their own blanks.
inline constexpr std::string_view kSpaceAndTab = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
std::string_view TrimChars(std::string_view text, std::string_view blanks);

// Every occurrence of find, left to right, case-sensitive; an empty find changes nothing.
std::string Replace(std::string_view text, std::string_view find, std::string_view replacement);
// "" gives no parts; an empty delimiter gives the whole text as one part.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter = " ");
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter = " ");

// 1-based position of find in text at or after start, 0 when absent; an empty find gives start
// (0 when start is past the end). A start below 1 raises 5.
int InStr(std::string_view text, std::string_view find);
int InStr(int start, std::string_view text, std::string_view find);
// 1-based position of the last occurrence, 0 when absent.
int InStrRev(std::string_view text, std::string_view find);

// The first `count` characters (UTF-8 code points) of the text, the whole text when it has no more.
std::string_view FirstCharacters(std::string_view text, size_t count);

} // namespace pv

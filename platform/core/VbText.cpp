/*
 * Gives VB's string functions over UTF-8 text held in ordinary byte strings. Case mapping decodes
 * each character, maps its code point through fixed ranges and encodes it again; comparisons fold
 * both sides the same way, with a quicker path for pure ASCII. Searching, splitting and replacing
 * work on bytes and respect case, so positions count bytes from 1, with 0 for not found. TrimChars
 * and FirstCharacters return views into the caller's text, which must outlive them; the other text
 * results are new strings.
 */
#include "platform/core/VbText.h"

#include <algorithm>

#include "platform/core/VbError.h"

namespace pv {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the bytes are not valid.
size_t Decode(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // Lead bytes below 0xC2 are refused: 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1
    // could only start overlong forms.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > s.size()) return 0;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. For C3 A9 this
    // gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    char32_t v = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Refuses characters written longer than needed, values above 0x10FFFF and the surrogates,
    // none of which are valid UTF-8.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    cp = v;
    return len;
}

// Does not check cp; its callers pass code points that came from Decode. 0x3C3 becomes CF 83.
void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t LowerChar(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    // Here capitals are even and their small letters follow, so setting the lowest bit maps 0x100
    // to 0x101 and leaves 0x101 alone. 0x130 and 0x131, the dotted and dotless i, are left out
    // because they aren't such a pair.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // In these ranges the capitals are odd instead: 0x139 goes to 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

char32_t UpperChar(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t(1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 37;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 63;
    // The final sigma shares its capital with the ordinary one. It must be caught before the next
    // range, where subtracting 0x20 would give the unassigned 0x3A2.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    return c;
}

template <class Map> std::string MapText(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t n = Decode(text, i, cp);
        if (n == 0) {
            // A byte that isn't valid UTF-8 is copied unchanged and decoding resumes at the next
            // one, so damaged text passes through without loss or error.
            out += text[i++];
            continue;
        }
        // Both maps turn ASCII into ASCII, so one byte is enough.
        if (n == 1)
            out += static_cast<char>(map(cp));
        else
            Encode(map(cp), out);
        i += n;
    }
    return out;
}

bool AllAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

} // namespace

std::string LCase(std::string_view text) {
    return MapText(text, LowerChar);
}
std::string UCase(std::string_view text) {
    return MapText(text, UpperChar);
}

std::string FoldCase(std::string_view text) {
    // Also turns the final sigma into the ordinary one, which LCase leaves alone, so that both
    // forms match the same capital when compared.
    return MapText(text, [](char32_t c) { return c == 0x3C2 ? char32_t(0x3C3) : LowerChar(c); });
}

int CompareNoCase(std::string_view a, std::string_view b) {
    // The ASCII path builds no strings. It folds to lower case like FoldCase, so both paths sort
    // alike; "_" comes before "a" in either.
    if (AllAscii(a) && AllAscii(b)) {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            unsigned char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        // When one text begins with the other, the shorter sorts first.
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // UTF-8 byte order equals code point order.
    int c = FoldCase(a).compare(FoldCase(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && AllAscii(a) && AllAscii(b)) {
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
        return true;
    }
    // Reached when the lengths differ or either text has non-ASCII bytes.
    return CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    std::string t = FoldCase(text), p = FoldCase(prefix);
    // compare shortens its range when the text is shorter than the prefix, which then gives false.
    // An empty prefix matches any text.
    return t.compare(0, p.size(), p) == 0;
}

std::string_view TrimChars(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // Text made up of blanks alone, or empty text, gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string LTrim(std::string_view text) {
    // Removes spaces only; tabs and line breaks stay, also in RTrim and Trim.
    size_t i = text.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(text.substr(i));
}

std::string RTrim(std::string_view text) {
    size_t i = text.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(text.substr(0, i + 1));
}

std::string Trim(std::string_view text) {
    return std::string(TrimChars(text, " "));
}

std::string Replace(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty find would match at every position without moving pos on, and the loop would never
    // end.
    if (find.empty()) return std::string(text);
    std::string out;
    size_t pos = 0;
    // The search resumes behind the hit in the source text, so replacements aren't searched again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t hit; (hit = text.find(find, pos)) != std::string_view::npos; pos = hit + find.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> parts;
    // Empty text gives no parts at all, not one empty part.
    if (text.empty()) return parts;
    if (delimiter.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t pos = 0;
    for (size_t hit; (hit = text.find(delimiter, pos)) != std::string_view::npos;
         pos = hit + delimiter.size())
        parts.emplace_back(text.substr(pos, hit - pos));
    // The rest is added even when empty, so "a,b," gives "a", "b" and "".
    parts.emplace_back(text.substr(pos));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(delimiter);
        out.append(parts[i]);
    }
    return out;
}

int InStr(std::string_view text, std::string_view find) {
    return InStr(1, text, find);
}

int InStr(int start, std::string_view text, std::string_view find) {
    if (start < 1) Raise(vberr::InvalidCall);
    size_t from = static_cast<size_t>(start - 1);
    // A start one past the end is still allowed, so an empty find at 4 in "abc" returns 4, while 5
    // returns 0.
    if (from > text.size()) return 0;
    if (find.empty()) return start;
    size_t hit = text.find(find, from);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

int InStrRev(std::string_view text, std::string_view find) {
    // An empty find counts as found at the last byte, which gives 0 for empty text.
    if (find.empty()) return static_cast<int>(text.size());
    size_t hit = text.rfind(find);
    return hit == std::string_view::npos ? 0 : static_cast<int>(hit + 1);
}

std::string_view FirstCharacters(std::string_view text, size_t count) {
    // A text of no more bytes has no more characters.
    if (text.size() <= count) return text;
    size_t at = 0;
    for (size_t n = 0; at < text.size() && n < count; ++n) {
        // Takes the first byte of a character, then the continuation bytes after it, so the cut
        // never splits a valid character: one character of "éa" is 2 bytes.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at);
}

} // namespace pv

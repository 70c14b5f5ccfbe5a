/*
 * Converts between UTF-8 and UTF-16LE and measures or cuts UTF-8 by code points. DecodeUtf8 is the
 * one place that judges UTF-8 input, and the validating, repairing and UTF-16 writing functions
 * all step through text with it. Malformed input does not fail a conversion but becomes U+FFFD.
 * Utf8Length and Utf8Left do not decode; they only tell lead bytes from continuation bytes.
 */
#include "platform/io/TextEncoding.h"

namespace pv {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; returns its length, or 0 for an invalid sequence.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = b(i);
    size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        // The lead byte gives the length, its payload bits and the smallest value that needs this
        // length. C3 A9 starts with 3, and the loop below makes it (3 << 6) | 0x29 = 0xE9.
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; callers keep i below s.size(), so the
    // subtraction cannot wrap.
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms (C0 80 would decode to 0, below 0x80), values beyond Unicode's range
    // and surrogates, which UTF-8 may not carry.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUnit(Bytes& out, char32_t u) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>((u >> 8) & 0xFF));
}
} // namespace

bool IsValidUtf8(std::string_view s) {
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            AppendUtf8(out, kReplacement);
            // Only one byte is skipped, so decoding resumes at the next one: E2 82 41 becomes two
            // U+FFFD and then "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string_view StripUtf8Bom(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

Bytes Utf8ToUtf16LE(std::string_view s) {
    Bytes out;
    // Two bytes of output per input byte are always enough: one to three bytes make one unit, four
    // make two.
    out.reserve(s.size() * 2);
    char32_t cp;
    for (size_t i = 0; i < s.size();) {
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            cp = kReplacement;
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            // A surrogate pair carries the 20 bits left after the subtraction, ten in each half:
            // U+1F600 leaves 0xF600 and gives D83D DE00.
            cp -= 0x10000;
            AppendUnit(out, 0xD800 + (cp >> 10));
            AppendUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    return out;
}

std::string Utf16LEToUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    // An odd last byte makes no unit and is dropped.
    size_t units = bytes.size() / 2;
    out.reserve(units);
    auto unit = [&](size_t k) { return static_cast<char32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8)); };
    for (size_t k = 0; k < units; ++k) {
        char32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        // A surrogate still here has no partner; the unit after it is read on its own in the next
        // round.
        if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
        AppendUtf8(out, u);
    }
    return out;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view Utf8Left(std::string_view s, size_t codePoints) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts just before the lead byte of the first code point too many, so no character is
            // split. The result is a view into s.
            if (seen == codePoints) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

} // namespace pv

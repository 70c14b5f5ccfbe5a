/*
 * Encodes single code points as UTF-8 and turns numbers into text, both ending up in the one
 * growing string.
 */
#include "platform/core/TextBuilder.h"

#include "platform/core/VbRules.h"

namespace pv {

TextBuilder& TextBuilder::AppendChar(char32_t cp) {
    // Replaced before the length is chosen, so the branches below see only encodable values and
    // the four-byte lead never exceeds F4.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        text_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
        text_ += static_cast<char>(0xC0 | (cp >> 6));
        text_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC, for example, splits into 2, 02 and 2C and is written as E2 82 AC.
        text_ += static_cast<char>(0xE0 | (cp >> 12));
        text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        text_ += static_cast<char>(0xF0 | (cp >> 18));
        text_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return *this;
}

TextBuilder& TextBuilder::AppendNumber(double value) {
    return Append(FormatNumberVb(value));
}
TextBuilder& TextBuilder::AppendNumber(long long value) {
    return Append(std::to_string(value));
}

} // namespace pv

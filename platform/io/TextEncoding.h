#pragma once
// Conversions between our UTF-8 text and the UTF-16LE byte form (files, the cipher's byte form of texts).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace pv {

bool IsValidUtf8(std::string_view s);
// Invalid sequences become U+FFFD, so the result is always valid UTF-8.
std::string SanitizeUtf8(std::string_view s);
// Strips a leading UTF-8 byte-order mark.
std::string_view StripUtf8Bom(std::string_view s);

// UTF-16LE code units, two bytes each, low byte first, no byte-order mark. Invalid UTF-8 becomes U+FFFD.
Bytes Utf8ToUtf16LE(std::string_view s);
// The reverse; a lone surrogate becomes U+FFFD and an odd final byte is dropped.
std::string Utf16LEToUtf8(std::span<const uint8_t> bytes);

// Number of code points of valid UTF-8 text, and its first n code points.
size_t Utf8Length(std::string_view s);
std::string_view Utf8Left(std::string_view s, size_t codePoints);

} // namespace pv

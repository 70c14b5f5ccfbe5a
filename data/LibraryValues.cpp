/*
 * Checks single values of library rows and turns a failed check into a message. A check returns an
 * empty Fault when the value passes, or one with the cause, the column and, where they apply, the
 * limits. Text maps the cause to a key, fetches the sentence for that key (English, or from the
 * caller's own source) and puts the figures in. ReportOnce raises that message the first time a
 * given fault is met and stays quiet afterwards. Null passes the text, number and flag checks, but
 * not those for drawings and IDs.
 */
#include "data/LibraryValues.h"

#include <cmath>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/core/VbError.h"

namespace pv::libraryvalues {

namespace {

Fault Of(Fault::Cause cause, std::string_view column, double low = 0, double high = 0) {
    return Fault{cause, std::string(column), low, high};
}

// Decides by type alone, so a string such as "12" is not a number here.
bool IsNumber(const Variant& v) {
    const VarType t = v.Type();
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double;
}

// The code point at `at`, moving past it; false for bytes that are not UTF-8 (overlong forms and
// surrogates included).
bool NextCodePoint(std::string_view s, size_t& at, char32_t& c) {
    // The lead byte gives the count n of following bytes and the smallest value that needs that
    // length. For C3 A9, c starts as 3 with n 1, and 3 * 64 + 0x29 makes 0xE9. The caller must
    // make sure that `at` is inside the text.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    size_t n = 0;
    char32_t min = 0;
    if (b < 0x80) {
        c = b, n = 0;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F, n = 1, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F, n = 2, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07, n = 3, min = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + n >= s.size()) return false;
    for (size_t i = 1; i <= n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Moves only on success; after a failure `at` still points to the bad sequence.
    at += n + 1;
    return true;
}

} // namespace

std::string Text(const Fault& fault) {
    return Text(fault, [](const char* key) -> std::string {
        static const std::pair<const char*, const char*> english[] = {
            {"ValueNotNumber", "%1 is not a finite number."}, {"ValueOutOfRange", "%1 is not between %2 and %3."},
            {"ValueNotFlag", "%1 is not -1, 0 or 1."},         {"ValueNotText", "%1 is not a text in UTF-8."},
            {"ValueTooLong", "%1 has more than %3 characters."}, {"ValueControl", "%1 holds a control character."},
            {"ValueNoDrawing", "The row has no drawing."},      {"ValueNotWhole", "%1 is not a whole number."},
            {"ValueRepeated", "%1 occurs more than once in the table."},
            {"TemplateNotFile", "The file is not a template file."}, {"TemplateTooBig", "The file is larger than %3 MiB."},
            {"TemplateMissing", "%1 is missing."},               {"TemplateTwice", "%1 occurs more than once."},
            {"TemplateUnknown", "%1 is not part of a template."},
            {"TemplateNotPicture", "%1 is not a PNG picture of at most %3 x %3 pixels."},
            {"TemplateNotObject", "%1 is not a JSON object."},
            {"TemplateNotList", "%1 is not a list of whole numbers."},
            {"TemplateTooMany", "%1 has more than %3 items."},
            {"TemplateNotCode", "%1 is none of the values the program knows."},
        };
        for (const auto& [k, t] : english)
            if (std::string_view(k) == key) return t;
        // A key without a sentence is returned as it is, so a missing entry shows up by name in
        // the message.
        return key;
    });
}

Fault CheckName(const Variant& value, std::string_view column) {
    return CheckText(value, column, MaxNameCharacters, false);
}

// Counts code points, not bytes, so an accented letter in two bytes counts as one. Without
// `controls`, tabs and line breaks are refused too. The first offending character decides which
// fault is returned.
Fault CheckText(const Variant& value, std::string_view column, size_t most, bool controls) {
    if (value.IsNull()) return {};
    if (!value.IsString()) return Of(Fault::Cause::NotText, column);
    const std::string& text = value.AsString();
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
        char32_t c;
        if (!NextCodePoint(text, at, c)) return Of(Fault::Cause::NotText, column);
        if (!controls && (c < 0x20 || c == 0x7F)) return Of(Fault::Cause::Control, column);
        // Tested before the current character is counted, so exactly `most` characters pass: with
        // most 3, "abc" is accepted and the d of "abcd" gives the fault. The limit goes into high,
        // which the sentence shows as %3.
        if (count == most) return Of(Fault::Cause::TooLong, column, 0, double(most));
    }
    return {};
}

Fault CheckNumber(const Variant& value, std::string_view column, double low, double high) {
    if (value.IsNull()) return {};
    if (!IsNumber(value)) return Of(Fault::Cause::NotNumber, column);
    const double v = value.ToDouble();
    // Must come before the range test: NaN compares false with both limits and would pass it. The
    // limits themselves are allowed values.
    if (!std::isfinite(v)) return Of(Fault::Cause::NotNumber, column);
    if (v < low || v > high) return Of(Fault::Cause::OutOfRange, column, low, high);
    return {};
}

Fault CheckFlag(const Variant& value, std::string_view column) {
    if (value.IsNull()) return {};
    if (!IsNumber(value)) return Of(Fault::Cause::NotFlag, column);
    const double v = value.ToDouble();
    // Both -1, which is True in Visual Basic, and 1 are accepted as set.
    if (v != -1 && v != 0 && v != 1) return Of(Fault::Cause::NotFlag, column);
    return {};
}

// Needs non-empty bytes or a non-empty string; Null is a fault here. The content itself is not
// examined.
Fault CheckDrawing(const Variant& value) {
    const bool present = (value.IsBytes() && !value.AsBytes().empty()) || (value.IsString() && !value.AsString().empty());
    return present ? Fault{} : Of(Fault::Cause::NoDrawing, "SVG");
}

// Goes by the type, so a Double is refused even when its value is whole, and so is Null.
Fault CheckID(const Variant& value, std::string_view column) {
    const VarType t = value.Type();
    return t == VarType::Integer || t == VarType::Long ? Fault{} : Of(Fault::Cause::NotWhole, column);
}

// A Fault tests true when something is wrong, so the first bad value in this order is the one
// reported.
Fault CheckPlacement(const Variant& overlay, const Variant& zoom, const Variant& offsetX, const Variant& offsetY) {
    if (Fault f = CheckFlag(overlay, "Overlay")) return f;
    if (Fault f = CheckNumber(zoom, "Zoom", MinZoom, MaxZoom)) return f;
    if (Fault f = CheckNumber(offsetX, "OffsetX", -MaxOffset, MaxOffset)) return f;
    return CheckNumber(offsetY, "OffsetY", -MaxOffset, MaxOffset);
}

// The keys must match those in the English table and in any source a caller passes to Text. None
// gives an empty key.
const char* TextKey(Fault::Cause cause) {
    using Cause = Fault::Cause;
    switch (cause) {
    case Cause::NotNumber: return "ValueNotNumber";
    case Cause::OutOfRange: return "ValueOutOfRange";
    case Cause::NotFlag: return "ValueNotFlag";
    case Cause::NotText: return "ValueNotText";
    case Cause::TooLong: return "ValueTooLong";
    case Cause::Control: return "ValueControl";
    case Cause::NoDrawing: return "ValueNoDrawing";
    case Cause::NotWhole: return "ValueNotWhole";
    case Cause::Repeated: return "ValueRepeated";
    case Cause::NotFile: return "TemplateNotFile";
    case Cause::TooBig: return "TemplateTooBig";
    case Cause::Missing: return "TemplateMissing";
    case Cause::Twice: return "TemplateTwice";
    case Cause::Unknown: return "TemplateUnknown";
    case Cause::NotPicture: return "TemplateNotPicture";
    case Cause::NotObject: return "TemplateNotObject";
    case Cause::NotList: return "TemplateNotList";
    case Cause::TooMany: return "TemplateTooMany";
    case Cause::NotCode: return "TemplateNotCode";
    case Cause::None: break;
    }
    return "";
}

std::string Text(const Fault& fault, const std::function<std::string(const char* key)>& text) {
    std::string out = text(TextKey(fault.cause));
    const std::string figures[] = {fault.column, Variant(fault.low).ToString(), Variant(fault.high).ToString()};
    for (int i = 0; i < 3; ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        // The search goes on behind the inserted figure; otherwise a column name that itself
        // contained %1 would be replaced without end.
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + figures[i].size()))
            out.replace(at, mark.size(), figures[i]);
    }
    return out;
}

// Either raises or returns quietly, so callers must be ready for both. The record of what was told
// lasts as long as the process and is shared by all threads.
void ReportOnce(const Variant& imageID, const Fault& fault, const std::function<std::string(const char* key)>& text) {
    static std::mutex mu;
    static std::set<std::tuple<std::string, int, std::string>> told;
    const std::string id = imageID.ToString();
    {
        std::lock_guard lock(mu);
        // The limits are not part of the key, so the same cause in the same column of an image is
        // told once even if they differ. The lock ends with this block, before the caller's text
        // function runs.
        if (!told.emplace(id, int(fault.cause), fault.column).second) return;
    }
    Raise(vberr::InvalidCall, "Image " + id + ": " + Text(fault, text));
}

} // namespace pv::libraryvalues

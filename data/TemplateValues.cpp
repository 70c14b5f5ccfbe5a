/*
 * Checks each part of a template and gives the first fault found, an empty Fault meaning the value
 * is taken. CheckEntry parses a layer's JSON and sends every key through EntryValue; the
 * "Settings" value is itself JSON text and goes on to CheckBag, which looks up each key's rule in
 * cSVGItem and applies it in BagValue. Bounds and names are left to libraryvalues, after the kind
 * of the value has been settled here. The functions keep no state between calls, so they can be
 * called in any order.
 */
#include "data/TemplateValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "model/cSVGItem.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingSurface.h"

namespace pv::templatevalues {

namespace {

using Cause = Fault::Cause;

Fault Of(Cause cause, std::string_view column, double low = 0, double high = 0) {
    return Fault{cause, std::string(column), low, high};
}

// Goes by the stored type, not by what could be converted: the text "5" and a Boolean are no
// numbers here.
bool IsNumber(const Variant& v) {
    const VarType t = v.Type();
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double;
}

// A number within low .. high; a JSON null or any other kind is none.
Fault Number(const Variant& v, std::string_view column, double low, double high) {
    // The kind is tested first because the library's check takes NULL as a value not given, while
    // here a null must be refused.
    if (!IsNumber(v) || !std::isfinite(v.ToDouble())) return Of(Cause::NotNumber, column);
    return libraryvalues::CheckNumber(v, column, low, high);
}

// A switch: true or false, or -1, 0 or 1 as an older writer may have stored it.
Fault Switch(const Variant& v, std::string_view column) {
    if (v.Type() == VarType::Boolean) return {};
    // Keeps null and texts away from CheckFlag, which lets NULL pass.
    if (!IsNumber(v)) return Of(Cause::NotFlag, column);
    return libraryvalues::CheckFlag(v, column);
}

// A whole number written in decimal, without blanks.
bool IsWholeText(std::string_view s, int64_t low, int64_t high) {
    int64_t v = 0;
    // from_chars stops at the first character it cannot use, so "12a" parses as 12 with end short
    // of the text's end; comparing end refuses it. "-5" is taken, "+5" is not, and a number beyond
    // 64 bits sets ec.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= low && v <= high;
}

// Whole numbers joined by "," (blanks and tabs around each allowed where `blanks`); "" is the empty list.
Fault WholeList(const Variant& v, std::string_view column, int64_t low, int64_t high, bool blanks) {
    if (!v.IsString()) return Of(Cause::NotText, column);
    const std::string& text = v.AsString();
    if (text.empty()) return {};
    size_t count = 0;
    // Each round cuts the piece up to the next comma. An empty piece is a fault: "5,,7" fails at
    // the second piece, and "5," fails because the round after the comma starts at the text's end
    // and finds nothing.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        std::string_view piece = std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        if (blanks) piece = TrimChars(piece, kSpaceAndTab);
        if (!IsWholeText(piece, low, high)) return Of(Cause::NotList, column);
        if (++count > MaxListItems) return Of(Cause::TooMany, column, 0, double(MaxListItems));
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
}

// Gives nullptr for a plain value as well as for an object of another class, so callers need one
// test before asking for Kind.
std::shared_ptr<KeyedCollection> Collection(const Variant& v) {
    return v.IsObject() ? std::dynamic_pointer_cast<KeyedCollection>(v.ToObject()) : nullptr;
}

// A gradient's stops: an array of objects of an offset and an alpha from 0 to 1 and a colour number.
Fault Stops(const Variant& v, std::string_view column) {
    const auto stops = Collection(v);
    if (!stops || stops->Kind() != JsonKind::Array) return Of(Cause::NotList, column);
    if (size_t(stops->Count()) > MaxGradientStops)
        return Of(Cause::TooMany, column, 0, double(MaxGradientStops));
    // The keys a stop must have, each with its range; Color spans the signed 32-bit numbers.
    constexpr std::array<std::pair<const char*, std::pair<double, double>>, 3> parts = {{
        {"Offset", {0, 1}},
        {"Color", {-2147483648.0, 2147483647.0}},
        {"Alpha", {0, 1}},
    }};
    for (int i = 0; i < stops->Count(); ++i) {
        const auto stop = Collection(stops->ItemAt(i));
        if (!stop || stop->Kind() != JsonKind::Object) return Of(Cause::NotObject, column);
        for (const auto& [key, range] : parts) {
            if (!stop->Exists(key)) return Of(Cause::Missing, key);
            if (Fault f = Number(stop->Item(key), key, range.first, range.second)) return f;
        }
        // All three parts are known to exist here, so a count of 3 leaves no room for another key
        // and the names need no walk. A fourth key is reported under its own name.
        if (stop->Count() != int(parts.size())) {
            for (int k = 0; k < stop->Count(); ++k)
                if (std::none_of(parts.begin(), parts.end(),
                                 [&](const auto& p) { return EqualsNoCase(p.first, stop->KeyAt(k)); }))
                    return Of(Cause::Unknown, stop->KeyAt(k));
        }
    }
    return {};
}

// Number, Switch and Stops rules are settled in the switch. Text rules leave it and are told apart
// by key below, where the name compared is the rule's own and not the file's spelling.
Fault BagValue(const cSVGItem::BagKeyRule& rule, const Variant& v) {
    using Kind = cSVGItem::BagKeyRule::Kind;
    const std::string_view key = rule.key;
    switch (rule.kind) {
    case Kind::Number:
        return Number(v, key, rule.lo, rule.hi);
    case Kind::Switch:
        return Switch(v, key);
    case Kind::Stops:
        return Stops(v, key);
    case Kind::Text:
        break;
    }
    if (key == "TextContent")
        return v.IsString() ? libraryvalues::CheckText(v, key, cSVGItem::MaxTextCharacters, true)
                            : Of(Cause::NotText, key);
    // Colour numbers as the colour replacement reads them.
    if (key == "RCOldColor" || key == "RCNewColor") return WholeList(v, key, INT32_MIN, INT32_MAX, true);
    // Names of styles, themes and fonts, and keys of layers.
    return v.IsString() ? libraryvalues::CheckName(v, key) : Of(Cause::NotText, key);
}

// The object of a JSON text, nullptr when the text is none.
std::shared_ptr<KeyedCollection> Object(std::string_view text) {
    std::string error;
    // The parser's message is dropped: malformed text and valid JSON of another kind, such as
    // "[1]", both end as nullptr, which the callers report as NotObject.
    auto parsed = ParseJsonText(text, error);
    return parsed && parsed->Kind() == JsonKind::Object ? parsed : nullptr;
}

constexpr std::array<double, 7> kFilters = {-1, 0, -2, -3, -4, -5, -6};
// A list and not a range, since there are gaps: 3 to 11 and 13 are refused.
constexpr std::array<double, 13> kFillOptions = {2, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// Compares exactly, with no rounding: small whole numbers are exact in a double, so 12.0 matches
// 12 while 12.5 matches nothing and gives NotCode. The codes are held as doubles for this
// comparison.
template <size_t N>
Fault Code(const Variant& v, std::string_view column, const std::array<double, N>& codes) {
    if (!IsNumber(v)) return Of(Cause::NotNumber, column);
    const double d = v.ToDouble();
    return std::find(codes.begin(), codes.end(), d) != codes.end() ? Fault{} : Of(Cause::NotCode, column);
}

// A colour part: unset (null) or a number in its range.
Fault Part(const Variant& v, std::string_view column, double high) {
    // Null has to be let through before Number, which would refuse it.
    return v.IsEmpty() ? Fault{} : Number(v, column, 0, high);
}

// A layer identity: a decimal text (as the store writes it) or a whole number, not negative.
Fault Uid(const Variant& v, std::string_view column) {
    // Text and whole numbers take the same path through a decimal text. Parsing into an unsigned
    // type is what refuses negatives, as from_chars takes no minus sign there: both "-3" and -3
    // fail. The full unsigned 64-bit range passes, but a Double is refused even when its value is
    // whole.
    std::string text;
    if (v.IsString())
        text = v.AsString();
    else if (v.Type() == VarType::Integer || v.Type() == VarType::Long)
        text = v.ToString();
    else
        return Of(Cause::NotWhole, column);
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size()
               ? Fault{}
               : Of(Cause::NotWhole, column);
}

// The image IDs of an entry: one ID, IDs joined by "," (the icons chosen), or the key of a layer that
// names no library image (a text layer's, an effect's of a text).
Fault ImageIDs(const Variant& v, std::string_view column) {
    if (!v.IsString()) return Of(Cause::NotText, column);
    // The comma decides. "12,15" must be whole numbers throughout, and "12, 15" fails as blanks
    // are not allowed here. Without a comma the text need only be a valid name, so a single ID is
    // not tested for being a number.
    if (v.AsString().find(',') != std::string::npos) return WholeList(v, column, INT64_MIN, INT64_MAX, false);
    return libraryvalues::CheckName(v, column);
}

// Keys match without regard to case, and faults carry the spelling used here; only an unknown key
// is reported as the file wrote it. A new entry key needs a branch here, or every template holding
// it is refused.
Fault EntryValue(std::string_view key, const Variant& v) {
    const auto is = [&](std::string_view name) { return EqualsNoCase(key, name); };
    if (is("Key")) return v.IsString() ? libraryvalues::CheckName(v, "Key") : Of(Cause::NotText, "Key");
    if (is("IsBaseEntry")) return Switch(v, "IsBaseEntry");
    if (is("Visible")) return Switch(v, "Visible");
    if (is("ImageIDs")) return ImageIDs(v, "ImageIDs");
    // Only text is taken: "40" and "" pass, the JSON number 40 does not.
    if (is("ShownImageID"))
        return v.IsString() && (v.AsString().empty() || IsWholeText(v.AsString(), INT64_MIN, INT64_MAX))
                   ? Fault{}
                   : Of(Cause::NotWhole, "ShownImageID");
    // A fault inside the bag names the bag's own key as its column; "Settings" is named only when
    // the value is no text or its text is no JSON object.
    if (is("Settings")) return v.IsString() ? CheckBag(v.AsString()) : Of(Cause::NotText, "Settings");
    if (is("ColorFilter")) return Code(v, "ColorFilter", kFilters);
    if (is("FillOptions")) return Code(v, "FillOptions", kFillOptions);
    for (const char* part : {"R", "G", "B"})
        if (is(part)) return Part(v, part, 255);
    // A hue of 359.5 or more is rounded to 360.
    if (is("H")) return Part(v, "H", 360);
    for (const char* part : {"S", "L"})
        if (is(part)) return Part(v, part, 100);
    for (const char* uid : {"LayerUid", "EffSymbolUid", "EffBGUid", "ClipIBaseUid", "ClipIOverlayUid"})
        if (is(uid)) return Uid(v, uid);
    return Of(Cause::Unknown, key);
}

} // namespace

Fault CheckPicture(const Bytes& png) {
    const auto notPicture = Of(Cause::NotPicture, "Image", 0, MaxPictureSide);
    // The signature, then the header chunk with the width and the height.
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // The 16 bytes compared are followed by two 4-byte sides, so 24 bytes must be there before
    // side() may index them.
    if (png.size() < sizeof kSignature + 8 ||
        !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        return notPicture;
    // Reads four bytes, highest first: 0, 0, 0, 64 gives 64. The casts keep the shift unsigned, as
    // a first byte of 128 or more would not fit a signed int.
    const auto side = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               png[at + 3];
    };
    const uint32_t w = side(16), h = side(20);
    // Done before decoding, so a small file that claims enormous sides is refused from its header
    // alone.
    if (w < 1 || h < 1 || w > uint32_t(MaxPictureSide) || h > uint32_t(MaxPictureSide)) return notPicture;
    // The header proves nothing about the rest of the data. The decoder can fail by an empty
    // result or by raising, and both become the same fault.
    try {
        if (!DrawingSurface::DecodePng(png)) return notPicture;
    } catch (const VbError&) {
        return notPicture;
    }
    return {};
}

// A null is refused here although CheckText would pass it; TemplateFile relies on this when it
// reads the value as a string straight after.
Fault CheckDescription(const Variant& value) {
    return value.IsString() ? libraryvalues::CheckText(value, "Description", MaxDescriptionCharacters, true)
                            : Of(Cause::NotText, "Description");
}

// The type is tested apart from the range, so 50.5 and even a Double of 50 give NotWhole, while a
// whole 101 gives OutOfRange.
Fault CheckOpacity(const Variant& value) {
    if (value.Type() != VarType::Integer && value.Type() != VarType::Long)
        return Of(Cause::NotWhole, "Opacity");
    return libraryvalues::CheckNumber(value, "Opacity", MinOpacity, MaxOpacity);
}

Fault CheckUseOpacity(const Variant& value) {
    return Switch(value, "UseOpacity");
}

// No key is required: "{}" passes, and what is absent is not reported.
Fault CheckEntry(std::string_view content) {
    const auto entry = Object(content);
    if (!entry) return Of(Cause::NotObject, "Content");
    for (int i = 0; i < entry->Count(); ++i)
        if (Fault f = EntryValue(entry->KeyAt(i), entry->ItemAt(i))) return f;
    return {};
}

Fault CheckBag(std::string_view settings) {
    // The empty text is settled before parsing, since it stands for the empty bag and not for
    // broken JSON.
    if (settings.empty()) return {};
    const auto bag = Object(settings);
    if (!bag) return Of(Cause::NotObject, "Settings");
    for (int i = 0; i < bag->Count(); ++i) {
        // No rule means that no reader knows the key, so it is refused and not skipped.
        const cSVGItem::BagKeyRule* rule = cSVGItem::BagRuleOf(bag->KeyAt(i));
        if (!rule) return Of(Cause::Unknown, bag->KeyAt(i));
        if (Fault f = BagValue(*rule, bag->ItemAt(i))) return f;
    }
    return {};
}

std::string Text(const Refusal& refusal, const std::function<std::string(const char* key)>& text) {
    const std::string why = libraryvalues::Text(refusal.fault, text);
    if (refusal.layer <= 0) return why;
    // %1 is filled in before the reason is appended, so a "%1" inside a key taken from the file
    // stays as it is.
    return Replace(text("TemplateLayer"), "%1", std::to_string(refusal.layer)) + ": " + why;
}

std::string Text(const Refusal& refusal) {
    const std::string why = libraryvalues::Text(refusal.fault);
    return refusal.layer <= 0 ? why : "Layer " + std::to_string(refusal.layer) + ": " + why;
}

} // namespace pv::templatevalues

// The values the library takes in an image, style or theme row, at and beyond their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/LibraryValues.h"

using namespace pv;
using namespace pv::libraryvalues;
using Cause = Fault::Cause;

namespace {

// The count is of pieces, not bytes, so a piece holding one UTF-8 character gives a text of
// exactly n characters; n of 0 or less gives the empty text.
std::string Times(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

} // namespace

// The limit counts characters: 256 two-byte ones (512 bytes) are too long although 255 four-byte
// ones (1,020 bytes) pass. The explicit length 5 keeps the zero byte in the "Nul" text, which
// would otherwise end before it and hold no control character.
TEST(LibraryValues, NamesAreTextsOfAtMost255CharactersWithoutControlCharacters) {
    const std::vector<std::pair<Variant, Cause>> cases = {
        {Variant::Null(), Cause::None},
        {Variant(""), Cause::None},
        {Variant(Times("\xF0\x9F\x92\xA7", 255)), Cause::None}, // 255 characters of four bytes
        {Variant(Times("a", 256)), Cause::TooLong},
        {Variant(Times("\xC3\xA4", 256)), Cause::TooLong},
        {Variant("Tab\there"), Cause::Control},
        {Variant("Del\x7F"), Cause::Control},
        {Variant(std::string("Nul\0x", 5)), Cause::Control},
        {Variant("\xC0\xAF"), Cause::NotText},     // an overlong "/"
        {Variant("\xED\xA0\x80"), Cause::NotText}, // a surrogate
        {Variant("\xE2\x82"), Cause::NotText},     // cut short
        {Variant("\xF4\x90\x80\x80"), Cause::NotText}, // beyond U+10FFFF
        {Variant(Bytes{'a'}), Cause::NotText},
        {Variant(7), Cause::NotText},
    };
    for (const auto& [value, cause] : cases) {
        // Twelve bytes keep the trace of the long texts short and cut none of the repeated
        // characters in two: they are three of four bytes or six of two.
        SCOPED_TRACE(value.IsString() ? value.AsString().substr(0, 12) : value.TypeName());
        EXPECT_EQ(CheckName(value, "Name").cause, cause);
    }
    EXPECT_EQ(CheckName(Variant(Times("a", 256)), "Name"), (Fault{Cause::TooLong, "Name", 0, 255}));
}

// Each row gives overlay, zoom, x and y, then the one fault expected, where {} means none. The
// lower zoom bound 100/256 is exactly 0.390625, so 0.39 falls just below it. NaN and infinity
// count as no number rather than out of range, and so does the text "80".
TEST(LibraryValues, NumbersAreFiniteAndWithinTheirRangesAndMarksAreFlags) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const std::vector<std::tuple<Variant, Variant, Variant, Variant, Fault>> cases = {
        {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), {}},
        {Variant(-1), Variant(100.0 / 256), Variant(-50), Variant(50.0), {}},
        {Variant(1.0), Variant(100), Variant(0), Variant(0), {}},
        {Variant(0), Variant(0.39), Variant(0), Variant(0), {Cause::OutOfRange, "Zoom", 100.0 / 256, 100}},
        {Variant(0), Variant(100.000001), Variant(0), Variant(0), {Cause::OutOfRange, "Zoom", 100.0 / 256, 100}},
        {Variant(0), Variant("80"), Variant(0), Variant(0), {Cause::NotNumber, "Zoom"}},
        {Variant(0), Variant(80), Variant(nan), Variant(0), {Cause::NotNumber, "OffsetX"}},
        {Variant(0), Variant(80), Variant(0), Variant(-inf), {Cause::NotNumber, "OffsetY"}},
        {Variant(0), Variant(80), Variant(0), Variant(-50.5), {Cause::OutOfRange, "OffsetY", -50, 50}},
        {Variant(0.5), Variant(80), Variant(0), Variant(0), {Cause::NotFlag, "Overlay"}},
        {Variant(Bytes{1}), Variant(80), Variant(0), Variant(0), {Cause::NotFlag, "Overlay"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [overlay, zoom, x, y, fault] = cases[i];
        EXPECT_EQ(CheckPlacement(overlay, zoom, x, y), fault) << "case " << i;
    }
    EXPECT_FALSE(CheckDrawing(Variant("<svg/>")));
    for (const Variant& none : {Variant::Null(), Variant(Bytes()), Variant(""), Variant(7)})
        EXPECT_EQ(CheckDrawing(none), (Fault{Cause::NoDrawing, "SVG"})) << none.TypeName();
    // The cast comes before the shift because 1 << 40 does not fit an int; the ID must be taken
    // beyond 32 bits.
    EXPECT_FALSE(CheckID(Variant(int64_t(1) << 40), "ID"));
    // An ID stored as a real is refused even when its value is whole, unlike the overlay mark,
    // which takes 1.0.
    EXPECT_EQ(CheckID(Variant(4.0), "ID").cause, Cause::NotWhole);
}

TEST(LibraryValues, TheCauseIsToldWithTheColumnAndTheBounds) {
    // Any key but the expected one gives "?", so a lookup under another key shows up in the text.
    const auto german = [](const char* key) -> std::string {
        return std::string(key) == "ValueOutOfRange" ? "%1 liegt nicht zwischen %2 und %3." : "?";
    };
    EXPECT_EQ(Text({Cause::OutOfRange, "Zoom", 100.0 / 256, 100}, german), "Zoom liegt nicht zwischen 0.390625 und 100.");
    // With no lookup passed the English wording is used, and only the upper bound is told.
    EXPECT_EQ(Text({Cause::TooLong, "Name", 0, 255}), "Name has more than 255 characters.");
}

#include "platform/core/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/core/DispatchObject.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"

namespace pv {

namespace {

// A whole string as a number, written with "." whatever the locale.
double ParseWholeNumber(std::string_view text) {
    std::string_view s = TrimChars(text, kSpaceAndTab);
    // std::from_chars accepts a leading minus but no plus, so a plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The number must use up the whole trimmed text: "12" passes, but "12abc" stops at "a" and,
    // being neither true nor false, raises 13. Val would give 12 for the same text.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        if (EqualsNoCase(s, "true")) return -1;
        if (EqualsNoCase(s, "false")) return 0;
        Raise(vberr::TypeMismatch);
    }
    return d;
}

int64_t RoundToInteger(double d, double lo, double hi) {
    // NaN compares false with both limits, so without this test it would pass the range check and
    // reach the cast.
    if (std::isnan(d)) Raise(vberr::Overflow);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are tested after
    // rounding: for ToInt 2147483647.4 still fits, while 2147483647.5 becomes 2147483648 and
    // raises 6.
    double r = std::nearbyint(d);
    if (r < lo || r > hi) Raise(vberr::Overflow);
    return static_cast<int64_t>(r);
}

} // namespace

bool Variant::IsNumeric() const noexcept {
    auto t = Type();
    return t == VarType::Boolean || t == VarType::Integer || t == VarType::Long || t == VarType::Double;
}

std::string Variant::TypeName() const {
    switch (Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Missing: return "Error";
    case VarType::Boolean: return "Boolean";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Double: return "Double";
    case VarType::String: return "String";
    case VarType::Bytes: return "Byte()";
    case VarType::Array: return "Variant()";
    case VarType::Object: {
        // An Object value can hold an empty pointer, which is VB's Nothing.
        auto& o = std::get<std::shared_ptr<DispatchObject>>(v_);
        return o ? o->TypeName() : "Nothing";
    }
    }
    return "Unknown";
}

double Variant::ToDouble() const {
    switch (Type()) {
    case VarType::Empty: return 0;
    case VarType::Null: Raise(vberr::InvalidNull);
    // VB's True is -1, not 1; ToInt and ToLong inherit this.
    case VarType::Boolean: return std::get<bool>(v_) ? -1 : 0;
    case VarType::Integer: return std::get<int32_t>(v_);
    case VarType::Long: return static_cast<double>(std::get<int64_t>(v_));
    case VarType::Double: return std::get<double>(v_);
    case VarType::String: return ParseWholeNumber(std::get<std::string>(v_));
    default: Raise(vberr::TypeMismatch);
    }
}

int64_t Variant::ToLong() const {
    switch (Type()) {
    case VarType::Integer: return std::get<int32_t>(v_);
    case VarType::Long: return std::get<int64_t>(v_);
    default:
        // The upper limit is the largest double below 2^63; 2^63 itself would not fit the result.
        return RoundToInteger(ToDouble(), -9223372036854775808.0, 9223372036854774784.0);
    }
}

int32_t Variant::ToInt() const {
    if (Type() == VarType::Integer) return std::get<int32_t>(v_);
    if (Type() == VarType::Long) {
        int64_t v = std::get<int64_t>(v_);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            Raise(vberr::Overflow);
        return static_cast<int32_t>(v);
    }
    return static_cast<int32_t>(RoundToInteger(ToDouble(), -2147483648.0, 2147483647.0));
}

bool Variant::ToBool() const {
    if (Type() == VarType::Boolean) return std::get<bool>(v_);
    // The number is not rounded first, so 0.4 is True. Empty and the text "false" become 0 and
    // give False.
    return ToDouble() != 0;
}

std::string Variant::ToString() const {
    switch (Type()) {
    case VarType::Empty: return {};
    case VarType::Null: Raise(vberr::InvalidNull);
    case VarType::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case VarType::Integer: return std::to_string(std::get<int32_t>(v_));
    case VarType::Long: return std::to_string(std::get<int64_t>(v_));
    case VarType::Double: return FormatNumberVb(std::get<double>(v_));
    case VarType::String: return std::get<std::string>(v_);
    case VarType::Bytes: {
        auto& b = std::get<Bytes>(v_);
        // The bytes are taken over unchanged, with no check that they form valid UTF-8.
        return std::string(b.begin(), b.end());
    }
    default: Raise(vberr::TypeMismatch);
    }
}

Bytes Variant::ToBytes() const {
    switch (Type()) {
    case VarType::Bytes: return std::get<Bytes>(v_);
    case VarType::Empty: return {};
    case VarType::String: {
        auto& s = std::get<std::string>(v_);
        return Bytes(s.begin(), s.end());
    }
    case VarType::Null: Raise(vberr::InvalidNull);
    default: Raise(vberr::TypeMismatch);
    }
}

std::shared_ptr<DispatchObject> Variant::ToObject() const {
    if (Type() == VarType::Empty) return nullptr;
    // Null ends here too and raises 424, not the 94 of the other conversions.
    if (Type() != VarType::Object) Raise(vberr::ObjectRequired);
    return std::get<std::shared_ptr<DispatchObject>>(v_);
}

const std::string& Variant::AsString() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    Raise(vberr::TypeMismatch);
}
const Bytes& Variant::AsBytes() const {
    if (auto p = std::get_if<Bytes>(&v_)) return *p;
    Raise(vberr::TypeMismatch);
}
// Lets the caller change the bytes in place. The reference is good only while this Variant keeps
// its Bytes value.
Bytes& Variant::AsBytes() {
    if (auto p = std::get_if<Bytes>(&v_)) return *p;
    Raise(vberr::TypeMismatch);
}
const VariantArray& Variant::AsArray() const {
    if (auto p = std::get_if<VariantArray>(&v_)) return *p;
    Raise(vberr::TypeMismatch);
}
VariantArray& Variant::AsArray() {
    if (auto p = std::get_if<VariantArray>(&v_)) return *p;
    Raise(vberr::TypeMismatch);
}

bool Variant::operator==(const Variant& o) const {
    auto t = Type(), u = o.Type();
    bool ti = t == VarType::Integer || t == VarType::Long, ui = u == VarType::Integer || u == VarType::Long;
    // Integer 5 equals Long 5 although they are different alternatives of v_.
    if (ti && ui) return ToLong() == o.ToLong();
    // Different alternatives are unequal, so Long 1 differs from Double 1.0. Two Nulls are equal
    // here, and arrays compare element by element through this same operator.
    return v_ == o.v_;
}

} // namespace pv

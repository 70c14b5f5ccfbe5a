#pragma once
// VB value rules: rounding, checked conversions, integer arithmetic, Val and number texts.
// Every number text here uses "." as decimal separator, whatever the process locale.
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/VbError.h"

namespace pv {

class Variant;

// "Nearest": halves go to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);
// VB Int: the largest whole number not above the value (-1.5 -> -2).
double VbInt(double value);
// VB Fix: drops the fraction (-1.5 -> -1).
double Fix(double value);

// VB CLng / CInt / CLngLng: round half to even, overflow (and NaN) raises 6.
int32_t CLng(double value);
int16_t CInt(double value);
int64_t CLngLng(double value);
// Same for any Variant (texts by VB rules: "  42 " -> 42, "abc" raises 13, Null raises 94).
int32_t CLng(const Variant& value);

// VB "\" (truncating integer division) and Mod on integers: a zero divisor raises 11, an
// overflowing result (minimum / -1) raises 6. Mixed integer types work in their common type.
template <std::integral T, std::integral U> std::common_type_t<T, U> IntDiv(T a, U b) {
    using R = std::common_type_t<T, U>;
    if (b == 0) Raise(vberr::DivisionByZero);
    if constexpr (std::is_signed_v<R>)
        if (R(a) == std::numeric_limits<R>::min() && R(b) == R(-1)) Raise(vberr::Overflow);
    return R(a) / R(b);
}
template <std::integral T, std::integral U> std::common_type_t<T, U> Mod(T a, U b) {
    using R = std::common_type_t<T, U>;
    if (b == 0) Raise(vberr::DivisionByZero);
    if constexpr (std::is_signed_v<R>)
        if (R(b) == R(-1)) return 0;
    return R(a) % R(b);
}
// With Double operands both are first rounded half to even to 32 bits (CLng), as VB does.
int32_t IntDiv(double a, double b);
int32_t Mod(double a, double b);
// VB "/": x / 0 raises 11, 0 / 0 raises 6, an infinite result raises 6.
double Divide(double a, double b);

// VB Val: the number at the start of the text. Blanks, tabs and line feeds are skipped anywhere
// ("1 2.5" -> 12.5); reading stops at the first character that cannot continue the number
// ("  12.5abc" -> 12.5, "1e3x" -> 1000, "" -> 0). "&H1F" and "&O17" are hexadecimal and octal;
// up to 4 digits they are 16-bit ("&HFFFF" -> -1), up to 8 digits 32-bit. A number beyond the
// double range or a hexadecimal number over 8 digits raises 6.
double Val(std::string_view text);

// A Double as VB writes it (CStr/Str without the leading blank): up to 15 significant digits,
// no trailing zeros, "1" for 1.0, exponents as "1E+20" and "1E-05", "0" for -0.
std::string FormatNumberVb(double value);

// A fixed number of decimals, like Format(value, "0.00") for decimals = 2: the value is first
// taken to 15 significant digits, then rounded half away from zero. With leadingZero false a
// value below 1 is written without the 0 before the point (".39"). A zero result has no sign.
std::string FormatFixed(double value, int decimals, bool leadingZero = true);

} // namespace pv

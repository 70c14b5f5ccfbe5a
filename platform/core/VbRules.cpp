/*
 * Carries out VB's number rules on plain doubles and texts, keeping no state between calls.
 * Checked conversions round first and test the range afterwards, and the Double forms of IntDiv
 * and Mod build on them. Val copies the usable characters into a clean string and lets
 * std::from_chars do the conversion. The formatters go the other way: they cut the value to 15
 * significant digits, which hides binary noise, and FormatFixed then rounds the decimal digits by
 * hand.
 */
#include "platform/core/VbRules.h"

#include <charconv>
#include <cmath>

#include "platform/core/Variant.h"

namespace pv {

double RoundHalfEven(double value) {
    // Halves go to even only in the default floating-point rounding mode, which nearbyint follows;
    // CLng, CInt and CLngLng depend on it too.
    return std::nearbyint(value);
}
double VbInt(double value) {
    return std::floor(value);
}
double Fix(double value) {
    return std::trunc(value);
}

int32_t CLng(double value) {
    double r = std::nearbyint(value);
    // Written as a negated "in range" test so that NaN, which fails both comparisons, raises 6 as
    // well.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(vberr::Overflow);
    return static_cast<int32_t>(r);
}

int16_t CInt(double value) {
    double r = std::nearbyint(value);
    if (!(r >= -32768.0 && r <= 32767.0)) Raise(vberr::Overflow);
    return static_cast<int16_t>(r);
}

int64_t CLngLng(double value) {
    double r = std::nearbyint(value);
    // 2^63 itself is not representable as int64_t.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) Raise(vberr::Overflow);
    return static_cast<int64_t>(r);
}

int32_t CLng(const Variant& value) {
    return value.ToInt();
}

int32_t IntDiv(double a, double b) {
    // Two int32_t arguments pick the integer template, not this overload, so there is no
    // recursion. 7.5 and 2.5 become 8 and 2 and give 4; a divisor of 0.4 becomes 0 and raises 11.
    return IntDiv(CLng(a), CLng(b));
}
int32_t Mod(double a, double b) {
    return Mod(CLng(a), CLng(b));
}

double Divide(double a, double b) {
    // Zero or NaN over zero raises 6; other dividends raise 11.
    if (b == 0) Raise(a == 0 || std::isnan(a) ? vberr::Overflow : vberr::DivisionByZero);
    double r = a / b;
    // Catches results beyond the double range, such as 1E308 / 0.1, and also NaN from a NaN
    // operand.
    if (!std::isfinite(r)) Raise(vberr::Overflow);
    return r;
}

namespace {

// Reads characters while skipping the blanks VB's Val ignores.
class ValReader {
  public:
    explicit ValReader(std::string_view s) : s_(s) {}
    // Moves past blanks and returns the next character without using it up, or -1 at the end. The
    // unsigned cast keeps byte 0xFF from looking like that -1.
    int Peek() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n'))
            ++i_;
        return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
    }
    // Call only after Peek has returned a character: Peek places i_ on it, and Take steps over
    // whatever i_ points at.
    void Take() { ++i_; }

  private:
    std::string_view s_;
    size_t i_ = 0;
};

int DigitValue(int c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    // A digit too large for the radix ends the number, so "&O18" gives 1.
    return d >= 0 && d < radix ? d : -1;
}

double ValRadix(ValReader& r, int radix) {
    uint64_t v = 0;
    int digits = 0;
    for (int d; (d = DigitValue(r.Peek(), radix)) >= 0; r.Take()) {
        v = v * radix + d;
        ++digits;
        // Tested after each digit, so v stays far below 64 bits and can't wrap however long the
        // text is.
        if (v > 0xFFFFFFFFull) Raise(vberr::Overflow);
    }
    // The number of digits typed decides the width in hexadecimal: "&HFFFF" is 16-bit and gives
    // -1, while "&H0FFFF" is 32-bit and gives 65535. Six octal digits can exceed 16 bits, hence
    // the extra value test: "&O177777" gives -1, "&O200000" gives 65536.
    bool small = radix == 16 ? digits <= 4 : (digits <= 6 && v <= 0xFFFF);
    if (small) return static_cast<int16_t>(static_cast<uint16_t>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

} // namespace

double Val(std::string_view text) {
    ValReader r(text);
    if (r.Peek() == '&') {
        r.Take();
        int c = r.Peek();
        if (c == 'h' || c == 'H') {
            r.Take();
            return ValRadix(r, 16);
        }
        if (c == 'o' || c == 'O') {
            r.Take();
            return ValRadix(r, 8);
        }
        return 0;
    }
    std::string num;
    if (r.Peek() == '-') {
        num += '-';
        r.Take();
    } else if (r.Peek() == '+')
        r.Take();
    bool anyDigit = false;
    for (; IsDigit(r.Peek()); r.Take()) {
        num += static_cast<char>(r.Peek());
        anyDigit = true;
    }
    if (r.Peek() == '.') {
        r.Take();
        num += '.';
        for (; IsDigit(r.Peek()); r.Take()) {
            num += static_cast<char>(r.Peek());
            anyDigit = true;
        }
    }
    // A lone sign or point is no number and gives 0.
    if (!anyDigit) return 0;
    bool negativeExponent = false;
    int e = r.Peek();
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
        r.Take();
        // The exponent is gathered apart and joined only if it has a digit, so "1e+" still reads
        // as 1. A "d" is written as "e", the only letter from_chars knows.
        std::string exp = "e";
        if (r.Peek() == '-') {
            exp += '-';
            negativeExponent = true;
            r.Take();
        } else if (r.Peek() == '+')
            r.Take();
        bool expDigit = false;
        for (; IsDigit(r.Peek()); r.Take()) {
            exp += static_cast<char>(r.Peek());
            expDigit = true;
        }
        if (expDigit)
            num += exp;
        else
            negativeExponent = false;
    }
    double d = 0;
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike and leaves d unset, so the exponent's
        // sign tells them apart: "1e-999" gives 0, "1e999" raises 6.
        if (negativeExponent) return num[0] == '-' ? -0.0 : 0.0;
        Raise(vberr::Overflow);
    }
    if (ec != std::errc()) return 0;
    if (std::isinf(d)) Raise(vberr::Overflow);
    return d;
}

std::string FormatNumberVb(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Also true for -0, which would otherwise be written with its sign.
    if (value == 0) return "0";
    char buf[64];
    // General format at precision 15 drops trailing zeros: 0.1 + 0.2 gives "0.3". From 1E15 up it
    // switches to an exponent.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, end);
    for (auto& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string FormatFixed(double value, int decimals, bool leadingZero) {
    if (!std::isfinite(value)) return FormatNumberVb(value);
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    // The digits are worked out without a sign, which is added at the end once it is known whether
    // the result is zero.
    bool negative = value < 0;
    // 15 significant digits d0.d1...d14 times 10^exp.
    char buf[64];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string sci(buf, end);
    size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    int exp = std::stoi(sci.substr(ePos + 1));
    // Digits before the point: exp + 1 (may be <= 0). Keep intCount + decimals digits.
    int intCount = exp + 1;
    int keep = intCount + decimals;
    // The first digit lies more than one place beyond the last decimal, so the value rounds to
    // zero: 0.0004 with 2 decimals has intCount -3 and keep -1.
    if (keep < 0) {
        digits.assign(static_cast<size_t>(1 + decimals), '0');
        intCount = 1;
    } else {
        if (keep < static_cast<int>(digits.size())) {
            // Rounds on decimal digits, not on the binary value: 2.675 with 2 decimals has the
            // digits 2675 and zeros, keep is 3, digits[3] is '5', and 267 becomes 268, giving
            // "2.68".
            bool up = digits[keep] >= '5';
            digits.resize(keep);
            if (up) {
                int i = keep - 1;
                for (; i >= 0; --i) {
                    if (digits[i] == '9')
                        digits[i] = '0';
                    else {
                        ++digits[i];
                        break;
                    }
                }
                // The carry ran through all the digits, so the number gains one in front: 9.996
                // goes from 999 to 1000, intCount becomes 2 and the result is "10.00". With keep 0
                // no digits are left and the 1 stands alone: 0.005 gives "0.01".
                if (i < 0) {
                    digits.insert(digits.begin(), '1');
                    ++intCount;
                }
            }
        }
        // Fills places beyond the 15 digits with zeros, for large values or many decimals.
        while (static_cast<int>(digits.size()) < intCount + decimals)
            digits += '0';
    }
    // Place the point; pad with zeros in front when the value is below 1.
    if (intCount <= 0) {
        digits.insert(0, static_cast<size_t>(1 - intCount), '0');
        intCount = 1;
    }
    std::string intPart = digits.substr(0, intCount);
    std::string fracPart = digits.substr(intCount, decimals);
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    // Decided on the rounded digits, so -0.001 with 2 decimals gives "0.00" without a minus.
    bool isZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (negative && !isZero) out += '-';
    // With no decimals the 0 stays even without leadingZero, or the result would be empty.
    if (!(intPart == "0" && !leadingZero && decimals > 0)) out += intPart;
    if (decimals > 0) out += '.' + fracPart;
    return out;
}

} // namespace pv

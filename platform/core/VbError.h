#pragma once
// The one error type of the platform and the program: a VB-style number and a description.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pv {

namespace vberr {
inline constexpr int32_t InvalidCall = 5;      // invalid procedure call or argument
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t Subscript = 9;        // subscript out of range, bad index
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t ObjectRequired = 424;
inline constexpr int32_t ObjectNotSet = 91;   // object variable not set
inline constexpr int32_t InvalidNull = 94;
inline constexpr int32_t CantCreateObject = 429;
inline constexpr int32_t NotSupported = 438;   // object doesn't support this property or method
inline constexpr int32_t KeyExists = 457;
// What a trapped procedure reports for an exception that is not a VbError (a library's own).
inline constexpr int32_t ForeignError = InvalidCall;
inline constexpr int32_t MissingColumn = -2147221504; // 0x80040000, a query naming a missing column
} // namespace vberr

class VbError : public std::runtime_error {
public:
    VbError(int32_t number, std::string description);
    // The standard text of a VB runtime error number ("Subscript out of range" for 9, ...).
    explicit VbError(int32_t number);

    int32_t Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }

    static std::string StandardDescription(int32_t number);

private:
    int32_t number_;
    std::string description_;
};

[[noreturn]] void Raise(int32_t number, std::string description);
[[noreturn]] void Raise(int32_t number);

} // namespace pv

#pragma once
// The untyped value of fields, tags, script and component calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pv {

class DispatchObject;
class Variant;
using Bytes = std::vector<uint8_t>;
using VariantArray = std::vector<Variant>;

enum class VarType : uint8_t { Empty, Null, Missing, Boolean, Integer, Long, Double, String, Bytes, Object, Array };

// Integer holds 32 bits and Long 64 bits: SQLite integers arrive as Long; ToInt() checks the 32-bit range.
class Variant {
public:
    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(int32_t(v)) {}
    Variant(long v) : v_(int64_t(v)) {}
    Variant(long long v) : v_(int64_t(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(Bytes v) : v_(std::move(v)) {}
    Variant(VariantArray v) : v_(std::move(v)) {}
    Variant(std::shared_ptr<DispatchObject> v) : v_(std::move(v)) {}
    template <class T>
        requires std::is_base_of_v<DispatchObject, T>
    Variant(std::shared_ptr<T> v) : v_(std::shared_ptr<DispatchObject>(std::move(v))) {}

    static Variant Null() { Variant r; r.v_ = NullT{}; return r; }
    static Variant Missing() { Variant r; r.v_ = MissingT{}; return r; }

    VarType Type() const noexcept { return static_cast<VarType>(v_.index()); }
    bool IsEmpty() const noexcept { return Type() == VarType::Empty; }
    bool IsNull() const noexcept { return Type() == VarType::Null; }
    bool IsMissing() const noexcept { return Type() == VarType::Missing; }
    bool IsString() const noexcept { return Type() == VarType::String; }
    bool IsBytes() const noexcept { return Type() == VarType::Bytes; }
    bool IsObject() const noexcept { return Type() == VarType::Object; }
    bool IsArray() const noexcept { return Type() == VarType::Array; }
    bool IsNumeric() const noexcept; // Boolean, Integer, Long or Double
    // The VB type name ("Empty", "Null", "Long", "String", "Byte()", the object's TypeName, ...).
    std::string TypeName() const;

    // VB conversions. Null raises 94, anything that cannot convert raises 13, out of range 6.
    bool ToBool() const;
    int32_t ToInt() const;      // rounds half to even
    int64_t ToLong() const;     // rounds half to even
    double ToDouble() const;
    std::string ToString() const; // Empty gives "", numbers are written with "."
    Bytes ToBytes() const;        // a string gives its UTF-8 bytes
    std::shared_ptr<DispatchObject> ToObject() const; // Nothing (Empty) gives nullptr

    // Direct access; a different type raises 13.
    const std::string& AsString() const;
    const Bytes& AsBytes() const;
    Bytes& AsBytes();
    const VariantArray& AsArray() const;
    VariantArray& AsArray();

    // Same type and same value (objects by identity); Integer and Long compare by value.
    bool operator==(const Variant& o) const;

private:
    struct NullT { bool operator==(const NullT&) const = default; };
    struct MissingT { bool operator==(const MissingT&) const = default; };
    std::variant<std::monostate, NullT, MissingT, bool, int32_t, int64_t, double, std::string, Bytes,
                 std::shared_ptr<DispatchObject>, VariantArray>
        v_;
};

} // namespace pv

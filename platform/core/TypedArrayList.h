#pragma once
// A growable list of numbers of one type: VB type 3 (32-bit integers) or 5 (Double).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/DispatchObject.h"

namespace pv {

class TypedArrayList : public DispatchObject {
  public:
    static constexpr int kLong = 3;
    static constexpr int kDouble = 5;

    // Another element type raises 5. The initial values are converted like Add.
    explicit TypedArrayList(int elementType = kLong);
    TypedArrayList(int elementType, std::span<const Variant> initial);
    static std::shared_ptr<TypedArrayList> New(int elementType = kLong) {
        return std::make_shared<TypedArrayList>(elementType);
    }

    std::string TypeName() const override { return "TypedArrayList"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    int ElementType() const noexcept { return type_; }
    int Count() const noexcept { return static_cast<int>(values_.size()); }

    // 32-bit lists round half to even and raise 6 beyond 32 bits.
    void Add(double value);
    void Add(const Variant& value);
    // 0-based; a bad index raises 9. Item gives Integer or Double by the element type.
    Variant Item(int index) const;
    void Item(int index, const Variant& value);
    int32_t IntAt(int index) const;
    double DoubleAt(int index) const;
    void RemoveAt(int index);
    void Clear() noexcept { values_.clear(); }

    std::vector<int32_t> ToIntVector() const;

  private:
    double Convert(double value) const;
    void CheckIndex(int index) const;

    int type_;
    std::vector<double> values_; // exact for every 32-bit integer
};

} // namespace pv

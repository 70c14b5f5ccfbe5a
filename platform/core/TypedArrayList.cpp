/*
 * Keeps a list of numbers as doubles, whichever of the two element types the constructor accepted.
 * Appending and replacing both pass through Convert, so a kLong list holds only results of CLng,
 * and Item hands them back as integers. Access by position is checked first and raises when out of
 * range. Scripts reach Add, Count and Item by name through a dispatch table that calls the same
 * methods as C++ code.
 */
#include "platform/core/TypedArrayList.h"

#include <string>

#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"

namespace pv {

TypedArrayList::TypedArrayList(int elementType) : type_(elementType) {
    if (type_ != kLong && type_ != kDouble)
        Raise(vberr::InvalidCall,
              "Invalid procedure call or argument: unsupported element type " + std::to_string(type_));
}

TypedArrayList::TypedArrayList(int elementType, std::span<const Variant> initial)
    : TypedArrayList(elementType) {
    // The delegated constructor has already checked the type, so Convert can rely on it for each
    // initial value.
    for (auto& v : initial)
        Add(v);
}

double TypedArrayList::Convert(double value) const {
    return type_ == kLong ? CLng(value) : value;
}

void TypedArrayList::CheckIndex(int index) const {
    // With three elements, positions 0 to 2 pass; an empty list rejects every position.
    if (index < 0 || index >= Count())
        Raise(vberr::Subscript, "Subscript out of range: position " + std::to_string(index) +
                                    " of a list of " + std::to_string(Count()));
}

void TypedArrayList::Add(double value) {
    values_.push_back(Convert(value));
}
void TypedArrayList::Add(const Variant& value) {
    Add(value.ToDouble());
}

Variant TypedArrayList::Item(int index) const {
    CheckIndex(index);
    double v = values_[static_cast<size_t>(index)];
    // The cast loses nothing, because Convert ran when the value was stored and a double holds
    // every 32-bit integer exactly.
    return type_ == kLong ? Variant(static_cast<int32_t>(v)) : Variant(v);
}

void TypedArrayList::Item(int index, const Variant& value) {
    CheckIndex(index);
    // The conversion comes before the store, so a value that fails to convert leaves the old
    // element in place.
    values_[static_cast<size_t>(index)] = Convert(value.ToDouble());
}

int32_t TypedArrayList::IntAt(int index) const {
    CheckIndex(index);
    // On a kDouble list the conversion happens here, at reading, and the stored element keeps its
    // fraction.
    return CLng(values_[static_cast<size_t>(index)]);
}

double TypedArrayList::DoubleAt(int index) const {
    CheckIndex(index);
    return values_[static_cast<size_t>(index)];
}

void TypedArrayList::RemoveAt(int index) {
    CheckIndex(index);
    values_.erase(values_.begin() + index);
}

std::vector<int32_t> TypedArrayList::ToIntVector() const {
    std::vector<int32_t> r;
    r.reserve(values_.size());
    for (double v : values_)
        r.push_back(CLng(v));
    return r;
}

namespace {
const DispatchTable& ListTable() {
    // Built once and shared by all lists, which is why the handlers take the object as a parameter
    // instead of capturing it.
    static const DispatchTable table = [] {
        DispatchTable t;
        auto self = [](DispatchObject& s) -> TypedArrayList& { return static_cast<TypedArrayList&>(s); };
        t.Add("Add", CallKind::Method, [=](DispatchObject& s, std::span<Variant> a) {
            // a[0] is read only when the argument is present; a missing one is added as a default
            // Variant.
            self(s).Add(Arg(a, 0).IsMissing() ? Variant() : a[0]);
            return Variant();
        });
        t.Add("Count", CallKind::PropertyGet,
              [=](DispatchObject& s, std::span<Variant>) { return Variant(self(s).Count()); });
        t.Add("Item", CallKind::PropertyGet,
              [=](DispatchObject& s, std::span<Variant> a) { return self(s).Item(Arg(a, 0).ToInt()); });
        t.Add("Item", CallKind::PropertyLet, [=](DispatchObject& s, std::span<Variant> a) {
            if (a.size() < 2) Raise(vberr::InvalidCall);
            // The position comes first and the new value last: setting item 2 to 7 arrives as {2,
            // 7}.
            self(s).Item(a[0].ToInt(), a.back());
            return Variant();
        });
        return t;
    }();
    return table;
}
} // namespace

int TypedArrayList::MemberKinds(std::string_view name) const {
    return ListTable().Kinds(name);
}

Variant TypedArrayList::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = ListTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

} // namespace pv

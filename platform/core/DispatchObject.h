#pragma once
// Late binding: objects that scripts, components and bubbling events call by member name.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace pv {

enum class CallKind : uint8_t { Method = 1, PropertyGet = 2, PropertyLet = 4, PropertySet = 8 };

class DispatchObject : public std::enable_shared_from_this<DispatchObject> {
public:
    virtual ~DispatchObject() = default;
    virtual std::string TypeName() const = 0;

    // Calls a member by name (without regard to case). Arguments are by reference: the callee may
    // assign to them and the caller reads them back. An omitted argument is Variant::Missing().
    // A property let passes the new value as the last argument. Unknown members raise 438.
    virtual Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args);

    // The kinds a member supports as CallKind bits (0: no such member), so that a script binding can
    // tell a property from a method without calling it. MembersNotDescribed: the object does not say.
    static constexpr int MembersNotDescribed = -1;
    virtual int MemberKinds(std::string_view name) const { return MembersNotDescribed; }

    // Conveniences over Invoke.
    Variant Call(std::string_view name, std::span<Variant> args) { return Invoke(name, CallKind::Method, args); }
    Variant Get(std::string_view name);
    void Let(std::string_view name, Variant value);
};

// A table of members for a DispatchObject: register lambdas by name and kind once per class.
class DispatchTable {
public:
    using Fn = std::function<Variant(DispatchObject& self, std::span<Variant> args)>;
    void Add(std::string_view name, CallKind kind, Fn fn);
    // Member lookup without regard to case; returns nullptr when the member or kind is unknown.
    const Fn* Find(std::string_view name, CallKind kind) const;
    bool Has(std::string_view name) const;
    // The CallKind bits registered under a name; 0 when unknown.
    int Kinds(std::string_view name) const;

private:
    struct Entry {
        std::string lowerName;
        CallKind kind;
        Fn fn;
    };
    std::vector<Entry> entries_;
};

// Argument helpers for Invoke implementations: a missing or omitted argument gives the default.
const Variant& Arg(std::span<Variant> args, size_t i);
Variant ArgOr(std::span<Variant> args, size_t i, Variant dflt);

} // namespace pv

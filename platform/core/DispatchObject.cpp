/*
 * Implements calls by member name. A class registers its members in a DispatchTable, its Invoke
 * asks Find for a match, and what is not found goes on to the base Invoke, which raises the error.
 * Arg and ArgOr let the registered functions read arguments that the caller left out.
 */
#include "platform/core/DispatchObject.h"

#include <algorithm>
#include <cctype>

#include "platform/core/VbError.h"

namespace pv {

namespace {
std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}
} // namespace

Variant DispatchObject::Invoke(std::string_view name, CallKind, std::span<Variant>) {
    Raise(vberr::NotSupported, "Object doesn't support this property or method: " + TypeName() + "." + std::string(name));
}

Variant DispatchObject::Get(std::string_view name) { return Invoke(name, CallKind::PropertyGet, {}); }

void DispatchObject::Let(std::string_view name, Variant value) {
    // The span covers the local parameter, so anything the callee assigns to it is lost on return.
    Invoke(name, CallKind::PropertyLet, std::span<Variant>(&value, 1));
}

void DispatchTable::Add(std::string_view name, CallKind kind, Fn fn) {
    entries_.push_back({Lower(name), kind, std::move(fn)});
}

// An exact kind wins at once, whatever the order of registration; a related kind is only
// remembered while the search goes on. Reading a member registered just as Method thus finds that
// method, while a PropertyLet on it finds nothing.
const DispatchTable::Fn* DispatchTable::Find(std::string_view name, CallKind kind) const {
    std::string lower = Lower(name);
    const Fn* fallback = nullptr;
    for (auto& e : entries_) {
        if (e.lowerName != lower) continue;
        if (e.kind == kind) return &e.fn;
        // VB lets a method be read like a property and a property get be called like a method.
        if ((kind == CallKind::Method && e.kind == CallKind::PropertyGet) ||
            (kind == CallKind::PropertyGet && e.kind == CallKind::Method) ||
            (kind == CallKind::PropertySet && e.kind == CallKind::PropertyLet) ||
            (kind == CallKind::PropertyLet && e.kind == CallKind::PropertySet))
            fallback = &e.fn;
    }
    return fallback;
}

bool DispatchTable::Has(std::string_view name) const {
    std::string lower = Lower(name);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.lowerName == lower; });
}

int DispatchTable::Kinds(std::string_view name) const {
    std::string lower = Lower(name);
    int kinds = 0;
    for (auto& e : entries_)
        if (e.lowerName == lower) kinds |= static_cast<int>(e.kind);
    return kinds;
}

const Variant& Arg(std::span<Variant> args, size_t i) {
    // Static, so the reference returned for an index past the end stays valid.
    static const Variant missing = Variant::Missing();
    return i < args.size() ? args[i] : missing;
}

Variant ArgOr(std::span<Variant> args, size_t i, Variant dflt) {
    // An index past the end and an explicitly missing argument both give the default. The result
    // is a copy, so changing it does not reach the caller's argument.
    if (i >= args.size() || args[i].IsMissing()) return dflt;
    return args[i];
}

} // namespace pv

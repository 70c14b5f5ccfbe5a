/*
 * Stores Variants by string key and offers them both to C++ code and to callers that use member
 * names. Named calls pass through a shared table whose entries convert the key to text and then
 * use the same public methods as C++ code. Each of those methods takes the mutex itself, for one
 * operation on the map. Keys are compared exactly, so "A" and "a" are two entries.
 */
#include "components/wirecall/WireDictionary.h"

#include "platform/core/VbError.h"

namespace wirecall {

using namespace pv;

namespace {
// Built once, on first use. The small lambdas are captured by value, because the entries outlive
// the function that builds them.
const DispatchTable& Table() {
    static const DispatchTable t = [] {
        DispatchTable d;
        auto self = [](DispatchObject& o) -> WireDictionary& { return static_cast<WireDictionary&>(o); };
        auto item = [self](DispatchObject& o, std::span<Variant> a) { return self(o).Item(Arg(a, 0).ToString()); };
        auto put = [self](DispatchObject& o, std::span<Variant> a) {
            // Writing needs both key and value; with fewer arguments a[1] would be read past the
            // end of the span.
            if (a.size() < 2) Raise(vberr::InvalidCall);
            self(o).Item(a[0].ToString(), a[1]);
            return Variant();
        };
        d.Add("Item", CallKind::PropertyGet, item);
        d.Add("Item", CallKind::PropertyLet, put);
        d.Add("Item", CallKind::PropertySet, put);
        // Scripts call it: d:Item("k") reads, d:Item("k", v) writes.
        d.Add("Item", CallKind::Method, [item, put](DispatchObject& o, std::span<Variant> a) {
            return a.size() < 2 ? item(o, a) : put(o, a);
        });
        d.Add("Add", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) {
            if (a.size() < 2) Raise(vberr::InvalidCall);
            std::string key = a[0].ToString();
            // Unlike Item, which overwrites silently, Add refuses a key that is already present.
            if (self(o).Exists(key)) Raise(vberr::KeyExists, "This key is already associated with an element");
            self(o).Item(key, a[1]);
            return Variant();
        });
        d.Add("Exists", CallKind::Method,
              [self](DispatchObject& o, std::span<Variant> a) { return Variant(self(o).Exists(Arg(a, 0).ToString())); });
        d.Add("Remove", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).Remove(Arg(a, 0).ToString());
            return Variant();
        });
        d.Add("RemoveAll", CallKind::Method, [self](DispatchObject& o, std::span<Variant>) {
            self(o).RemoveAll();
            return Variant();
        });
        d.Add("Count", CallKind::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Count()); });
        return d;
    }();
    return t;
}
} // namespace

// Looks up the member by name and call kind; whatever the table lacks goes to the base class under
// the name as it was given, even an empty one.
Variant WireDictionary::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    // The default member (an empty name) is Item, as for a dictionary.
    std::string_view member = name.empty() ? std::string_view("Item") : name;
    if (auto* fn = Table().Find(member, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int WireDictionary::MemberKinds(std::string_view name) const { return Table().Kinds(name.empty() ? "Item" : name); }

// The value is copied while the lock is held, so the caller gets no reference into the map. Using
// find rather than the index operator keeps a read from adding the key.
Variant WireDictionary::Item(const std::string& key) const {
    std::lock_guard lock(m_);
    auto it = items_.find(key);
    return it == items_.end() ? Variant() : it->second;
}

void WireDictionary::Item(const std::string& key, Variant value) {
    std::lock_guard lock(m_);
    items_[key] = std::move(value);
}

bool WireDictionary::Exists(const std::string& key) const {
    std::lock_guard lock(m_);
    return items_.count(key) != 0;
}

void WireDictionary::Remove(const std::string& key) {
    std::lock_guard lock(m_);
    // erase returns the number of entries removed, so 0 means the key was absent, and that raises.
    if (!items_.erase(key)) Raise(vberr::InvalidCall, "Element not found");
}

void WireDictionary::RemoveAll() {
    std::lock_guard lock(m_);
    items_.clear();
}

int WireDictionary::Count() const {
    std::lock_guard lock(m_);
    return static_cast<int>(items_.size());
}

} // namespace wirecall

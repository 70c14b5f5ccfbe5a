#pragma once
// An ordered collection of Variants with optional text keys; also the JSON object and JSON array.
//
// Positions are 0-based. Keys compare without regard to case (VbText.h FoldCase); the key keeps
// the spelling it was added with. An empty key means "no key". Besides the insertion order the
// collection keeps a sorted view of all items by key (case-insensitive, equal keys in the order
// they were added, unkeyed items first), maintained on every add and remove.
//
// Errors: a bad position raises 9, a missing key raises 5 (as VB's Collection does), adding an
// existing key to a collection with unique keys raises 457.
//
// With repeated keys allowed, a lookup by key finds the item of that key at the lowest position.
//
// JSON (Json.h parses and writes): a collection of kind Object or Array writes as that JSON form;
// items keep their Variant types (Boolean, Integer/Long, Double, String, Empty/Null as null) and
// nested collections are shared by reference. JSON keys follow the same case rule as all keys.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/Variant.h"

namespace pv {

enum class JsonKind : uint8_t { None, Object, Array };

class KeyedCollection : public DispatchObject {
  public:
    explicit KeyedCollection(bool uniqueKeys = true, JsonKind kind = JsonKind::None);
    ~KeyedCollection() override;
    KeyedCollection(const KeyedCollection&) = delete;
    KeyedCollection& operator=(const KeyedCollection&) = delete;

    static std::shared_ptr<KeyedCollection> New(bool uniqueKeys = true) {
        return std::make_shared<KeyedCollection>(uniqueKeys);
    }

    std::string TypeName() const override;
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    bool UniqueKeys() const noexcept { return unique_; }
    JsonKind Kind() const noexcept { return kind_; }
    void Kind(JsonKind kind) noexcept { kind_ = kind; }

    int Count() const noexcept { return static_cast<int>(order_.size()); }

    // Appends, or inserts before / after a position. A position below 0 or at or past the count
    // appends. Giving both positions raises 5. Returns the position the item landed at.
    int Add(Variant item, std::string_view key = {}, std::optional<int> before = {},
            std::optional<int> after = {});

    // By position (9 when out of range). The returned reference stays valid while that item is in
    // the collection; assigning through it replaces the item in place.
    Variant& ItemAt(int index);
    const Variant& ItemAt(int index) const;
    void ItemAt(int index, Variant item);
    // By key (5 when missing).
    Variant& Item(std::string_view key);
    const Variant& Item(std::string_view key) const;
    void Item(std::string_view key, Variant item);
    Variant& Item(int index) { return ItemAt(index); }
    const Variant& Item(int index) const { return ItemAt(index); }
    // A Variant argument (script calls): a number is a position, anything else a key.
    Variant& ItemByVariant(const Variant& indexOrKey);

    // JSON property: the item of the key, Empty when missing; the let replaces or appends.
    Variant Prop(std::string_view key) const;
    void Prop(std::string_view key, Variant value);

    bool Exists(std::string_view key) const;
    // Position of the key, -1 when missing.
    int IndexByKey(std::string_view key) const;
    int IndexOfKey(std::string_view key) const { return IndexByKey(key); }
    // Key at a position ("" for an item without key); 9 when out of range.
    const std::string& KeyByIndex(int index) const;
    const std::string& KeyAt(int index) const { return KeyByIndex(index); }
    std::vector<std::string> Keys() const;

    void Remove(std::string_view key); // 5 when missing
    void RemoveByIndex(int index);     // 9 when out of range
    void RemoveAt(int index) { RemoveByIndex(index); }
    void RemoveAll();

    // Sorted view. FindSortedIndex with nearest: the sorted position of the first key at or after
    // the text (case-insensitive); when every key is before the text, the last position; -1 when
    // the collection is empty. Without nearest: the sorted position of that exact key, or -1.
    int FindSortedIndex(std::string_view text, bool nearest = true) const;
    Variant& ItemAtSortedIndex(int sortedIndex);
    const Variant& ItemAtSortedIndex(int sortedIndex) const;
    const std::string& KeyAtSortedIndex(int sortedIndex) const;
    // Position (insertion order) of the item at a sorted position, and the reverse.
    int IndexOfSortedIndex(int sortedIndex) const;
    int SortedIndexOfIndex(int index) const;

    // JSON text of the collection (Json.h); compact, UTF-8, keys in collection order.
    std::string SerializeToJson() const;
    Bytes SerializeToJsonUtf8() const;

    // The whole collection (keys, order, value kinds, nested collections) as bytes of our own
    // format, and back. The let rejects bytes it did not write (5) and then changes nothing.
    Bytes ContentBytes() const;
    void ContentBytes(const Bytes& content);

    // A deep copy: nested collections and arrays are copied, other objects are shared. Same key
    // rule and kind. A collection that holds itself raises 5.
    std::shared_ptr<KeyedCollection> Clone() const;

    struct Entry; // internal

  private:
    Entry* FindEntry(std::string_view key) const;
    size_t SortedPos(const Entry* e) const;
    void CheckIndex(int index) const;
    void InsertEntry(std::unique_ptr<Entry> e, size_t position);
    void EraseAt(size_t position);

    bool unique_;
    JsonKind kind_;
    uint64_t nextSeq_ = 0;
    std::vector<std::unique_ptr<Entry>> order_;
    std::vector<Entry*> sorted_; // by (folded key, seq)
};

// The collection held by a Variant: Empty (Nothing) gives nullptr, anything else that is not a
// KeyedCollection raises 13.
std::shared_ptr<KeyedCollection> ToCollection(const Variant& value);

} // namespace pv

/*
 * Implements a collection that can be read by position, by key and in key order. order_ owns the
 * entries in position order, while sorted_ holds plain pointers to the same entries ordered by
 * folded key; InsertEntry and EraseAt keep the two in step, and Add and the removals of single
 * items go through them. Clone and ContentBytes walk nested collections, one to copy them, the
 * other to write and read a binary form. The dispatch table at the end maps member names to these
 * methods for callers that pass Variant arguments.
 */
#include "platform/core/KeyedCollection.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

// One item with its place in both lists. It lives on the heap, so its address, and a reference to
// its item, stays valid while other entries are inserted or removed.
struct KeyedCollection::Entry {
    std::string key;
    // The folded key, used for sorting and comparing; key keeps the spelling the caller gave.
    std::string fold;
    Variant item;
    // Number given on insertion, counting up within the collection. It orders entries whose folded
    // keys are equal.
    uint64_t seq = 0;
    // Index of this entry in order_, renumbered after each insertion or removal, so that a lookup
    // by key can give the position without a search.
    size_t pos = 0;
};

namespace {

[[noreturn]] void MissingKey(std::string_view key) {
    Raise(vberr::InvalidCall,
          "Invalid procedure call or argument: no item with the key \"" + std::string(key) + "\"");
}

} // namespace

namespace {
// The sequence number breaks ties, so no two entries of a collection compare equal and SortedPos
// can find one exact entry even among repeated keys.
bool SortLess(const KeyedCollection::Entry* a, const KeyedCollection::Entry* b) {
    int c = a->fold.compare(b->fold);
    return c < 0 || (c == 0 && a->seq < b->seq);
}
} // namespace

KeyedCollection::KeyedCollection(bool uniqueKeys, JsonKind kind) : unique_(uniqueKeys), kind_(kind) {}
// Defined here because destroying the owned entries needs the complete Entry type, which the
// header does not have.
KeyedCollection::~KeyedCollection() = default;

std::string KeyedCollection::TypeName() const {
    return "KeyedCollection";
}

// Serves positions and sorted indexes alike, since both lists hold the same number of entries.
// Valid values run from 0 to Count() - 1.
void KeyedCollection::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        Raise(vberr::Subscript, "Subscript out of range: position " + std::to_string(index) +
                                    " of a collection of " + std::to_string(Count()));
}

// Finds the run of equal folded keys by binary search, then picks the entry with the lowest
// position. The scan matters when keys may repeat: add "a", then "A" before position 0, and
// sorted_ lists "a" first by sequence, but the result is "A" at position 0. An empty key finds
// nothing, so keyless items can be reached by index alone.
KeyedCollection::Entry* KeyedCollection::FindEntry(std::string_view key) const {
    if (key.empty()) return nullptr;
    std::string fold = FoldCase(key);
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), fold,
                               [](const Entry* e, const std::string& f) { return e->fold < f; });
    Entry* best = nullptr;
    for (; it != sorted_.end() && (*it)->fold == fold; ++it)
        if (!best || (*it)->pos < best->pos) best = *it;
    return best;
}

// The entry must be in sorted_ with its fold and seq unchanged; otherwise the search gives some
// other place.
size_t KeyedCollection::SortedPos(const Entry* e) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), e, SortLess);
    return static_cast<size_t>(it - sorted_.begin());
}

// Takes over an entry whose fold is already set, at a position from 0 to the current size. If the
// insertion into order_ throws, the pointer is taken out of sorted_ again, so that it does not
// point to an entry the collection does not own.
void KeyedCollection::InsertEntry(std::unique_ptr<Entry> e, size_t position) {
    Entry* raw = e.get();
    // Must be set before the search below, because the sort order depends on it.
    raw->seq = ++nextSeq_;
    auto sit = std::upper_bound(sorted_.begin(), sorted_.end(), raw, SortLess);
    sorted_.insert(sit, raw);
    try {
        order_.insert(order_.begin() + static_cast<ptrdiff_t>(position), std::move(e));
    } catch (...) {
        sorted_.erase(sorted_.begin() + static_cast<ptrdiff_t>(SortedPos(raw)));
        throw;
    }
    // Entries before the new one keep their place. Inserting at 1 into three items gives the new
    // entry pos 1 and moves the old 1 and 2 to 2 and 3.
    for (size_t i = position; i < order_.size(); ++i)
        order_[i]->pos = i;
}

void KeyedCollection::EraseAt(size_t position) {
    Entry* e = order_[position].get();
    // Comes first, while the entry is still alive: SortedPos reads its key and sequence number.
    sorted_.erase(sorted_.begin() + static_cast<ptrdiff_t>(SortedPos(e)));
    // Detach first: destroying the item may run code that looks at this collection.
    std::unique_ptr<Entry> gone = std::move(order_[position]);
    // The detached entry is destroyed when the function returns, after both lists and the
    // positions are consistent again.
    order_.erase(order_.begin() + static_cast<ptrdiff_t>(position));
    for (size_t i = position; i < order_.size(); ++i)
        order_[i]->pos = i;
}

// Returns the zero-based position of the new item. A before or after outside the existing items is
// ignored and the item goes to the end: with three items, after 0 gives position 1, before 7 gives
// position 3. The unique check runs before anything is changed, and keyless items are exempt from
// it.
int KeyedCollection::Add(Variant item, std::string_view key, std::optional<int> before,
                         std::optional<int> after) {
    if (before && after)
        Raise(vberr::InvalidCall, "Invalid procedure call or argument: both before and after given");
    if (!key.empty() && unique_ && FindEntry(key))
        Raise(vberr::KeyExists, "This key is already associated with an element of this collection: \"" +
                                    std::string(key) + "\"");
    int count = Count();
    int position = count;
    if (before && *before >= 0 && *before < count) position = *before;
    if (after && *after >= 0 && *after < count) position = *after + 1;
    auto e = std::make_unique<Entry>();
    e->key = std::string(key);
    e->fold = FoldCase(key);
    e->item = std::move(item);
    InsertEntry(std::move(e), static_cast<size_t>(position));
    return position;
}

// The reference allows the item to be changed in place; this cannot upset the order, as neither
// list sorts by item.
Variant& KeyedCollection::ItemAt(int index) {
    CheckIndex(index);
    return order_[static_cast<size_t>(index)]->item;
}

const Variant& KeyedCollection::ItemAt(int index) const {
    CheckIndex(index);
    return order_[static_cast<size_t>(index)]->item;
}

void KeyedCollection::ItemAt(int index, Variant item) {
    ItemAt(index) = std::move(item);
}

Variant& KeyedCollection::Item(std::string_view key) {
    Entry* e = FindEntry(key);
    if (!e) MissingKey(key);
    return e->item;
}

const Variant& KeyedCollection::Item(std::string_view key) const {
    Entry* e = FindEntry(key);
    if (!e) MissingKey(key);
    return e->item;
}

void KeyedCollection::Item(std::string_view key, Variant item) {
    Item(key) = std::move(item);
}

// A numeric value is taken as a position, anything else as a key in its text form.
Variant& KeyedCollection::ItemByVariant(const Variant& indexOrKey) {
    if (indexOrKey.IsNumeric()) return ItemAt(indexOrKey.ToInt());
    return Item(indexOrKey.ToString());
}

// An absent key gives Empty instead of raising, so the result looks the same as a stored Empty;
// Exists tells them apart.
Variant KeyedCollection::Prop(std::string_view key) const {
    Entry* e = FindEntry(key);
    return e ? e->item : Variant();
}

// Replacing keeps the position and the first spelling of the key; a new key goes to the end. Where
// keys repeat, just the match with the lowest position is replaced.
void KeyedCollection::Prop(std::string_view key, Variant value) {
    if (key.empty()) Raise(vberr::InvalidCall, "Invalid procedure call or argument: a property needs a key");
    if (Entry* e = FindEntry(key))
        e->item = std::move(value);
    else
        Add(std::move(value), key);
}

bool KeyedCollection::Exists(std::string_view key) const {
    return FindEntry(key) != nullptr;
}

int KeyedCollection::IndexByKey(std::string_view key) const {
    Entry* e = FindEntry(key);
    return e ? static_cast<int>(e->pos) : -1;
}

// Gives an empty string for a keyless item.
const std::string& KeyedCollection::KeyByIndex(int index) const {
    CheckIndex(index);
    return order_[static_cast<size_t>(index)]->key;
}

std::vector<std::string> KeyedCollection::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(order_.size());
    for (auto& e : order_)
        keys.push_back(e->key);
    return keys;
}

// Removes one item: where keys repeat, the one with the lowest position goes and the others stay.
void KeyedCollection::Remove(std::string_view key) {
    Entry* e = FindEntry(key);
    if (!e) MissingKey(key);
    EraseAt(e->pos);
}

void KeyedCollection::RemoveByIndex(int index) {
    CheckIndex(index);
    EraseAt(static_cast<size_t>(index));
}

// sorted_ is emptied first because its pointers would dangle. The entries move to a local, so the
// items are destroyed when both lists are already empty and code run by their destruction sees an
// empty collection. The clear afterwards is needed since a moved-from vector has no guaranteed
// content.
void KeyedCollection::RemoveAll() {
    sorted_.clear();
    auto gone = std::move(order_);
    order_.clear();
}

// With nearest, gives the first key not below the text, or the last index if the text sorts behind
// all keys: for the keys b and d, "c" gives 1 and "z" gives 2 cut to 1. Without it, gives an exact
// match or -1, and an empty text never matches. Among repeated keys the result is the one added
// first, which need not have the lowest position.
int KeyedCollection::FindSortedIndex(std::string_view text, bool nearest) const {
    if (sorted_.empty()) return -1;
    std::string fold = FoldCase(text);
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), fold,
                               [](const Entry* e, const std::string& f) { return e->fold < f; });
    int pos = static_cast<int>(it - sorted_.begin());
    if (nearest) return std::min(pos, Count() - 1);
    if (it != sorted_.end() && !text.empty() && (*it)->fold == fold) return pos;
    return -1;
}

Variant& KeyedCollection::ItemAtSortedIndex(int sortedIndex) {
    CheckIndex(sortedIndex);
    return sorted_[static_cast<size_t>(sortedIndex)]->item;
}

const Variant& KeyedCollection::ItemAtSortedIndex(int sortedIndex) const {
    CheckIndex(sortedIndex);
    return sorted_[static_cast<size_t>(sortedIndex)]->item;
}

const std::string& KeyedCollection::KeyAtSortedIndex(int sortedIndex) const {
    CheckIndex(sortedIndex);
    return sorted_[static_cast<size_t>(sortedIndex)]->key;
}

// Converts a place in key order to a position; SortedIndexOfIndex goes the other way. For keys
// added as b, a, sorted index 0 is position 1.
int KeyedCollection::IndexOfSortedIndex(int sortedIndex) const {
    CheckIndex(sortedIndex);
    return static_cast<int>(sorted_[static_cast<size_t>(sortedIndex)]->pos);
}

int KeyedCollection::SortedIndexOfIndex(int index) const {
    CheckIndex(index);
    return static_cast<int>(SortedPos(order_[static_cast<size_t>(index)].get()));
}

// Empty and an object variant without an object give nullptr, so callers must test the result;
// other values that are not a KeyedCollection raise.
std::shared_ptr<KeyedCollection> ToCollection(const Variant& value) {
    if (value.IsEmpty()) return nullptr;
    if (!value.IsObject())
        Raise(vberr::TypeMismatch, "Type mismatch: " + value.TypeName() + " is not a collection");
    auto o = value.ToObject();
    if (!o) return nullptr;
    auto c = std::dynamic_pointer_cast<KeyedCollection>(o);
    if (!c) Raise(vberr::TypeMismatch, "Type mismatch: " + value.TypeName() + " is not a collection");
    return c;
}

namespace {

Variant CloneValue(const Variant& v, int depth);

// The depth limit also stops a collection that holds itself. Items are added in position order and
// get new sequence numbers, so in the copy repeated keys sort by position, whatever order they
// were added in at the source.
std::shared_ptr<KeyedCollection> CloneCollection(const KeyedCollection& c, int depth) {
    if (depth > 256)
        Raise(vberr::InvalidCall, "Invalid procedure call or argument: the collection is nested too deeply");
    auto r = std::make_shared<KeyedCollection>(c.UniqueKeys(), c.Kind());
    for (int i = 0; i < c.Count(); ++i)
        r->Add(CloneValue(c.ItemAt(i), depth + 1), c.KeyByIndex(i));
    return r;
}

// Arrays and collections are rebuilt level by level, so nested collections in the copy are
// separate objects. Other values, including objects of other classes, are returned through the
// Variant's own copy.
Variant CloneValue(const Variant& v, int depth) {
    if (v.IsArray()) {
        VariantArray a;
        for (auto& x : v.AsArray())
            a.push_back(CloneValue(x, depth + 1));
        return Variant(std::move(a));
    }
    if (v.IsObject())
        if (auto c = std::dynamic_pointer_cast<KeyedCollection>(v.ToObject()))
            return Variant(CloneCollection(*c, depth));
    return v;
}

} // namespace

std::shared_ptr<KeyedCollection> KeyedCollection::Clone() const {
    return CloneCollection(*this, 0);
}

// ---- binary content -------------------------------------------------------------------------

namespace {

// The content starts with these four bytes and the version byte; the outermost collection follows
// and must fill the rest.
constexpr char kMagic[4] = {'P', 'V', 'K', 'C'};
constexpr uint8_t kVersion = 1;
constexpr int kMaxDepth = 256;

// The numbers follow from the order of the names and are stored in the content. Inserting or
// reordering names would make existing content read wrongly; a new kind belongs at the end.
enum Tag : uint8_t {
    TEmpty,
    TNull,
    TMissing,
    TBool,
    TInt,
    TLong,
    TDouble,
    TString,
    TBytes,
    TArray,
    TCollection
};

class Writer {
  public:
    Bytes out;
    void U8(uint8_t v) { out.push_back(v); }
    // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Len(size_t n) {
        // Without this check the cast would cut the length to 32 bits and the reader would lose
        // its place.
        if (n > 0xFFFFFFFFu)
            Raise(vberr::Overflow, "Overflow: an item is too large for the collection content");
        U32(static_cast<uint32_t>(n));
    }
    void Text(std::string_view s) {
        Len(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

[[noreturn]] void Damaged(const char* why) {
    Raise(vberr::InvalidCall,
          std::string("Invalid procedure call or argument: the collection content is not valid (") + why +
              ")");
}

// Reads forward through the bytes and keeps a reference to them, so they must outlive the Reader.
// Each read calls Need before it touches the data.
class Reader {
  public:
    Reader(const Bytes& b) : b_(b) {}
    uint8_t U8() {
        Need(1);
        return b_[p_++];
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(b_[p_++]) << (8 * i);
        return v;
    }
    uint64_t U64() {
        Need(8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(b_[p_++]) << (8 * i);
        return v;
    }
    std::string Text() {
        uint32_t n = U32();
        Need(n);
        std::string s(reinterpret_cast<const char*>(b_.data() + p_), n);
        p_ += n;
        return s;
    }
    Bytes Blob() {
        uint32_t n = U32();
        Need(n);
        Bytes v(b_.begin() + static_cast<ptrdiff_t>(p_), b_.begin() + static_cast<ptrdiff_t>(p_ + n));
        p_ += n;
        return v;
    }
    size_t Left() const { return b_.size() - p_; }

  private:
    void Need(size_t n) const {
        // p_ never passes the size, so the subtraction cannot wrap, whereas p_ + n could overflow
        // for a large length.
        if (n > b_.size() - p_) Damaged("it ends too early");
    }
    const Bytes& b_;
    size_t p_ = 0;
};

void WriteCollection(Writer& w, const KeyedCollection& c, int depth);

// Writes a tag byte and then the value. Depth grows by one for each array or nested collection, in
// the same steps as in ReadValue, so content that can be written also passes the reader's limit.
void WriteValue(Writer& w, const Variant& v, int depth) {
    if (depth > kMaxDepth)
        Raise(vberr::InvalidCall, "Invalid procedure call or argument: the collection is nested too deeply");
    switch (v.Type()) {
    case VarType::Empty:
        w.U8(TEmpty);
        break;
    case VarType::Null:
        w.U8(TNull);
        break;
    case VarType::Missing:
        w.U8(TMissing);
        break;
    case VarType::Boolean:
        w.U8(TBool);
        w.U8(v.ToBool() ? 1 : 0);
        break;
    case VarType::Integer:
        w.U8(TInt);
        // The cast keeps the bit pattern, so -1 is written as four FF bytes and turns back into -1
        // through the cast in ReadValue.
        w.U32(static_cast<uint32_t>(v.ToInt()));
        break;
    case VarType::Long:
        w.U8(TLong);
        w.U64(static_cast<uint64_t>(v.ToLong()));
        break;
    case VarType::Double:
        w.U8(TDouble);
        // Storing the bits keeps NaN, infinities and negative zero, where JSON output raises for
        // the first two.
        w.U64(std::bit_cast<uint64_t>(v.ToDouble()));
        break;
    case VarType::String:
        w.U8(TString);
        w.Text(v.AsString());
        break;
    case VarType::Bytes: {
        w.U8(TBytes);
        auto& b = v.AsBytes();
        w.Len(b.size());
        w.out.insert(w.out.end(), b.begin(), b.end());
        break;
    }
    case VarType::Array: {
        w.U8(TArray);
        auto& a = v.AsArray();
        w.Len(a.size());
        for (auto& x : a)
            WriteValue(w, x, depth + 1);
        break;
    }
    case VarType::Object: {
        auto c = std::dynamic_pointer_cast<KeyedCollection>(v.ToObject());
        if (!c)
            Raise(vberr::TypeMismatch,
                  "Type mismatch: the collection content cannot hold an object of type " + v.TypeName());
        w.U8(TCollection);
        WriteCollection(w, *c, depth + 1);
        break;
    }
    }
}

// Writes a flags byte, the item count, then key and value of each item by position. Bit 0 of the
// flags is the unique setting and the bits above hold the kind: unique keys with a kind numbered 2
// give 1 | 4 = 5. Sequence numbers are not stored, so reading assigns new ones by position.
void WriteCollection(Writer& w, const KeyedCollection& c, int depth) {
    w.U8(static_cast<uint8_t>((c.UniqueKeys() ? 1 : 0) | (static_cast<uint8_t>(c.Kind()) << 1)));
    w.Len(static_cast<size_t>(c.Count()));
    for (int i = 0; i < c.Count(); ++i) {
        w.Text(c.KeyByIndex(i));
        WriteValue(w, c.ItemAt(i), depth);
    }
}

std::shared_ptr<KeyedCollection> ReadCollection(Reader& r, int depth);

// Mirrors WriteValue: each case must take exactly the bytes written for its tag, or the values
// behind it are misread.
Variant ReadValue(Reader& r, int depth) {
    if (depth > kMaxDepth) Damaged("nested too deeply");
    switch (r.U8()) {
    case TEmpty:
        return Variant();
    case TNull:
        return Variant::Null();
    case TMissing:
        return Variant::Missing();
    case TBool: {
        uint8_t b = r.U8();
        if (b > 1) Damaged("bad boolean");
        return Variant(b == 1);
    }
    case TInt:
        return Variant(static_cast<int32_t>(r.U32()));
    case TLong:
        return Variant(static_cast<long long>(static_cast<int64_t>(r.U64())));
    case TDouble:
        return Variant(std::bit_cast<double>(r.U64()));
    case TString:
        return Variant(r.Text());
    case TBytes:
        return Variant(r.Blob());
    case TArray: {
        uint32_t n = r.U32();
        // A value takes at least its tag byte, so a count above the bytes left cannot be right.
        // This refuses a damaged count before the loop starts.
        if (n > r.Left()) Damaged("bad array length");
        VariantArray a;
        for (uint32_t i = 0; i < n; ++i)
            a.push_back(ReadValue(r, depth + 1));
        return Variant(std::move(a));
    }
    case TCollection:
        return Variant(ReadCollection(r, depth + 1));
    default:
        Damaged("unknown value kind");
    }
}

std::shared_ptr<KeyedCollection> ReadCollection(Reader& r, int depth) {
    uint8_t flags = r.U8();
    uint8_t kind = flags >> 1;
    // Tested before the cast below, so that no number outside the known kinds becomes a JsonKind.
    if (kind > static_cast<uint8_t>(JsonKind::Array)) Damaged("bad flags");
    auto c = std::make_shared<KeyedCollection>((flags & 1) != 0, static_cast<JsonKind>(kind));
    uint32_t n = r.U32();
    // An item needs at least five bytes, four for the key length and one for the tag, so a valid
    // count always passes this test.
    if (n > r.Left()) Damaged("bad item count");
    for (uint32_t i = 0; i < n; ++i) {
        std::string key = r.Text();
        Variant v = ReadValue(r, depth);
        // Add would raise for this too, but as a key error; testing here reports it as damaged
        // content. Keyless items may repeat.
        if (c->UniqueKeys() && !key.empty() && c->Exists(key)) Damaged("a key is repeated");
        c->Add(std::move(v), key);
    }
    return c;
}

} // namespace

Bytes KeyedCollection::ContentBytes() const {
    Writer w;
    for (char ch : kMagic)
        w.U8(static_cast<uint8_t>(ch));
    w.U8(kVersion);
    WriteCollection(w, *this, 0);
    // The move is needed to avoid a copy, because a member of a local is not moved by a plain
    // return.
    return std::move(w.out);
}

// Reads the content into a separate collection first, so a raise on damaged content leaves this
// one as it was.
void KeyedCollection::ContentBytes(const Bytes& content) {
    // The size test comes first, as it makes both the comparison and the access to content[4]
    // valid.
    if (content.size() < 5 || std::memcmp(content.data(), kMagic, 4) != 0) Damaged("unknown format");
    if (content[4] != kVersion) Damaged("unknown version");
    Bytes body(content.begin() + 5, content.end());
    Reader r(body);
    auto c = ReadCollection(r, 0);
    if (r.Left() != 0) Damaged("bytes after the end");
    // Take over the new content; the old items go with c.
    std::swap(unique_, c->unique_);
    std::swap(kind_, c->kind_);
    // The counter must go along with the entries: with the old one, a new entry could get a number
    // already in use, and equal keys would no longer have a definite order. order_ and sorted_
    // also belong together, since one points into the other.
    std::swap(nextSeq_, c->nextSeq_);
    std::swap(order_, c->order_);
    std::swap(sorted_, c->sorted_);
}

// ---- late binding ---------------------------------------------------------------------------

namespace {

// A position left out, Missing or Empty means no position, so Add sees the same as when the
// argument is not given.
std::optional<int> OptPos(std::span<Variant> a, size_t i) {
    if (i >= a.size() || a[i].IsMissing() || a[i].IsEmpty()) return std::nullopt;
    return a[i].ToInt();
}

// Built once on first use and shared by the collections. The handlers capture the small helpers by
// value because they outlive the function that builds the table.
const DispatchTable& CollectionTable() {
    static const DispatchTable t = [] {
        DispatchTable t;
        using Args = std::span<Variant>;
        // The cast is unchecked and relies on Invoke passing the collection itself as the object.
        auto self = [](DispatchObject& s) -> KeyedCollection& { return static_cast<KeyedCollection&>(s); };
        auto need = [](Args a, size_t n) {
            if (a.size() < n)
                Raise(vberr::InvalidCall, "Invalid procedure call or argument: argument missing");
        };
        t.Add("Add", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            std::string key = ArgOr(a, 1, Variant()).ToString();
            return Variant(self(s).Add(a[0], key, OptPos(a, 2), OptPos(a, 3)));
        });
        t.Add("Count", CallKind::PropertyGet,
              [=](DispatchObject& s, Args) { return Variant(self(s).Count()); });
        t.Add("Item", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return self(s).ItemByVariant(a[0]);
        });
        t.Add("Item", CallKind::PropertyLet, [=](DispatchObject& s, Args a) {
            need(a, 2);
            // For property writes the new value is the last argument, behind the key or index.
            self(s).ItemByVariant(a[0]) = a.back();
            return Variant();
        });
        t.Add("ItemByIndex", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return self(s).ItemAt(a[0].ToInt());
        });
        t.Add("Prop", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return self(s).Prop(a[0].ToString());
        });
        t.Add("Prop", CallKind::PropertyLet, [=](DispatchObject& s, Args a) {
            need(a, 2);
            self(s).Prop(a[0].ToString(), a.back());
            return Variant();
        });
        // Called as methods (scripts: col:Prop("Key") reads, col:Prop("Key", v) writes), the two keyed
        // properties take their key as an argument.
        t.Add("Prop", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            // The argument count decides: one reads, two or more write.
            if (a.size() < 2) return self(s).Prop(a[0].ToString());
            self(s).Prop(a[0].ToString(), a[1]);
            return Variant();
        });
        t.Add("Item", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            if (a.size() < 2) return self(s).ItemByVariant(a[0]);
            self(s).ItemByVariant(a[0]) = a[1];
            return Variant();
        });
        t.Add("Exists", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return Variant(self(s).Exists(a[0].ToString()));
        });
        t.Add("IndexByKey", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return Variant(self(s).IndexByKey(a[0].ToString()));
        });
        t.Add("KeyByIndex", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return Variant(self(s).KeyByIndex(a[0].ToInt()));
        });
        t.Add("Remove", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            // The same rule as in ItemByVariant: a number is a position, not a key.
            if (a[0].IsNumeric())
                self(s).RemoveByIndex(a[0].ToInt());
            else
                self(s).Remove(a[0].ToString());
            return Variant();
        });
        t.Add("RemoveByIndex", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            self(s).RemoveByIndex(a[0].ToInt());
            return Variant();
        });
        t.Add("RemoveAll", CallKind::Method, [=](DispatchObject& s, Args) {
            self(s).RemoveAll();
            return Variant();
        });
        t.Add("FindSortedIndex", CallKind::Method, [=](DispatchObject& s, Args a) {
            need(a, 1);
            // Script callers get the nearest match unless they pass False, so they receive -1 just
            // for an empty collection by default.
            return Variant(self(s).FindSortedIndex(a[0].ToString(), ArgOr(a, 1, Variant(true)).ToBool()));
        });
        t.Add("ItemAtSortedIndex", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return self(s).ItemAtSortedIndex(a[0].ToInt());
        });
        t.Add("KeyAtSortedIndex", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return Variant(self(s).KeyAtSortedIndex(a[0].ToInt()));
        });
        t.Add("IndexOfSortedIndex", CallKind::PropertyGet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            return Variant(self(s).IndexOfSortedIndex(a[0].ToInt()));
        });
        t.Add("SerializeToJson", CallKind::Method,
              [=](DispatchObject& s, Args) { return Variant(self(s).SerializeToJson()); });
        t.Add("SerializeToJsonUtf8", CallKind::Method,
              [=](DispatchObject& s, Args) { return Variant(self(s).SerializeToJsonUtf8()); });
        t.Add("ContentBytes", CallKind::PropertyGet,
              [=](DispatchObject& s, Args) { return Variant(self(s).ContentBytes()); });
        t.Add("ContentBytes", CallKind::PropertyLet, [=](DispatchObject& s, Args a) {
            need(a, 1);
            self(s).ContentBytes(a.back().ToBytes());
            return Variant();
        });
        return t;
    }();
    return t;
}

} // namespace

int KeyedCollection::MemberKinds(std::string_view name) const {
    return CollectionTable().Kinds(name);
}

// Names or call kinds the table does not hold go to the base class.
Variant KeyedCollection::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = CollectionTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

} // namespace pv

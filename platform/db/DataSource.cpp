/*
 * Presents a collection, a recordset or a tree of nested collections as one flat list of row
 * references with a current row. Rows hold indexes into the source, not values, so values are read
 * live while the row list itself is a snapshot that Refresh has to renew after the source changes.
 * Moves and successful searches go through SetPos, which keeps a bound recordset on the same row
 * and then raises Move. Sorting, adding tree items and expanding nodes change state first and then
 * call Refresh, which rebuilds the list and finds the current row again. The registry guards its
 * map with a mutex; a data source takes no lock of its own.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace pv {

namespace {
// Numbers by value, everything else as text without regard to case; Null and Empty first.
int CompareValues(const Variant& a, const Variant& b) {
    bool an = a.IsNull() || a.IsEmpty(), bn = b.IsNull() || b.IsEmpty();
    // Two missing values compare as equal and a single one sorts first, so a descending sort puts
    // them last.
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (a.IsNumeric() && b.IsNumeric()) {
        double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Objects and arrays have no order here and compare as equal instead of being converted to
    // text.
    if (a.IsObject() || b.IsObject() || a.IsArray() || b.IsArray()) return 0;
    return CompareNoCase(a.ToString(), b.ToString());
}

// Turns values without a plain text form into an empty string, so a caller that must tell Null
// from "" has to test for it first.
std::string TextOf(const Variant& v) {
    if (v.IsNull() || v.IsEmpty() || v.IsObject() || v.IsArray() || v.IsMissing()) return {};
    return v.ToString();
}
} // namespace

// ---- registry ----

void DataSourceRegistry::Add(const std::string& key, const std::shared_ptr<DataSource>& source) {
    std::lock_guard lock(m_);
    // Entries whose source is gone are dropped on each Add, which keeps the map from growing with
    // dead keys.
    std::erase_if(items_, [](auto& kv) { return kv.second.expired(); });
    items_[FoldCase(key)] = source;
}

std::shared_ptr<DataSource> DataSourceRegistry::Item(std::string_view key) const {
    std::lock_guard lock(m_);
    auto it = items_.find(FoldCase(key));
    // lock() yields an owning pointer, so the source stays alive for the caller even if its last
    // other owner lets go meanwhile.
    return it == items_.end() ? nullptr : it->second.lock();
}

void DataSourceRegistry::Remove(std::string_view key) {
    std::lock_guard lock(m_);
    items_.erase(FoldCase(key));
}

DataSourceRegistry& DataSources() {
    static DataSourceRegistry registry;
    return registry;
}

// ---- binding ----

DataSource::DataSource() = default;
DataSource::~DataSource() = default;

void DataSource::Register(DataSourceRegistry* registry) {
    // shared_from_this would throw on an object not owned by a shared_ptr, so such a source stays
    // unregistered, as does one with an empty key.
    if (key_.empty() || weak_from_this().expired()) return;
    (registry ? *registry : DataSources()).Add(key_, std::static_pointer_cast<DataSource>(shared_from_this()));
}

void DataSource::Init(const Variant& source, const std::string& key, DataSourceRegistry* registry) {
    auto obj = source.ToObject();
    auto c = std::dynamic_pointer_cast<KeyedCollection>(obj);
    auto rs = std::dynamic_pointer_cast<cRecordset>(obj);
    // Raised before any member is touched, so a failed Init leaves the earlier binding as it was.
    if (!c && !rs) Raise(vberr::TypeMismatch, "A data source binds a collection or a recordset");
    collection_ = std::move(c);
    recordset_ = std::move(rs);
    tree_ = false;
    key_ = key;
    sortField_ = -1;
    sortDesc_ = false;
    expanded_.clear();
    // Cleared before Rebuild, which would otherwise try to carry the current row of the old source
    // over to the new one.
    pos_ = -1;
    Rebuild();
    // Adopts the recordset's own position without raising Move. The sort was just reset, so row
    // order equals recordset order and position 3 becomes pos_ 2.
    if (recordset_ && recordset_->AbsolutePosition() >= 1 && recordset_->AbsolutePosition() <= RecordCount())
        pos_ = recordset_->AbsolutePosition() - 1;
    Register(registry);
}

void DataSource::InitTree(const std::string& key, DataSourceRegistry* registry) {
    collection_ = KeyedCollection::New();
    recordset_.reset();
    tree_ = true;
    key_ = key;
    sortField_ = -1;
    sortDesc_ = false;
    expanded_.clear();
    pos_ = -1;
    Rebuild();
    Register(registry);
}

// Appends rows depth first: each row is followed at once by the rows of its child if that is
// expanded. With A open over x and y, and B beside it, the result is A(0), x(1), y(1), B(0).
// NodePath relies on this order.
void DataSource::AddTreeRows(const std::shared_ptr<KeyedCollection>& c, int level) {
    std::vector<RowRef> levelRows;
    for (int i = 0; i < c->Count(); ++i) levelRows.push_back({i, level, c});
    // Each level is sorted by itself before it is appended, so children stay under their parent.
    SortRows(levelRows);
    for (auto& r : levelRows) {
        rows_.push_back(r);
        const Variant& item = c->ItemAt(r.index);
        auto child = item.IsObject() ? std::dynamic_pointer_cast<KeyedCollection>(item.ToObject()) : nullptr;
        if (child && IsExpanded(child)) AddTreeRows(child, level + 1);
    }
}

void DataSource::SortRows(std::vector<RowRef>& rows) const {
    if (sortField_ < 0) return;
    std::stable_sort(rows.begin(), rows.end(), [&](const RowRef& a, const RowRef& b) {
        int c = CompareValues(RawValue(a, sortField_), RawValue(b, sortField_));
        // Descending swaps the test instead of reversing the result, so rows with equal values
        // keep their source order in both directions.
        return sortDesc_ ? c > 0 : c < 0;
    });
}

void DataSource::Rebuild() {
    // The current row is remembered by source index and parent, not by its place in the list,
    // because sorting and expanding shift places.
    RowRef current{-1, 0, nullptr};
    if (pos_ >= 0 && pos_ < RecordCount()) current = rows_[pos_];
    rows_.clear();
    if (tree_) {
        if (collection_) AddTreeRows(collection_, 0);
    } else {
        int n = collection_ ? collection_->Count() : (recordset_ ? recordset_->RecordCount() : 0);
        rows_.reserve(n);
        for (int i = 0; i < n; ++i) rows_.push_back({i, 0, nullptr});
        SortRows(rows_);
    }
    // Stays -1 if the remembered row is no longer listed, for example when it lay inside a node
    // that was collapsed.
    pos_ = -1;
    if (current.index >= 0)
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].index == current.index && rows_[i].parent == current.parent) pos_ = static_cast<int>(i);
}

void DataSource::Refresh() {
    int before = pos_;
    Rebuild();
    // Compares places in the list, so Move is also raised when a sort carries the same row to
    // another place. It comes before NewDataContentArrived.
    if (pos_ != before) {
        SyncRecordset();
        Move.Raise(pos_);
    }
    NewDataContentArrived.Raise();
}

// ---- position ----

void DataSource::SyncRecordset() const {
    // Passes the source index, not the place in the list: if the first sorted row has index 4, the
    // recordset goes to position 5. Without a current row the recordset keeps its position.
    if (recordset_ && pos_ >= 0) recordset_->AbsolutePosition(rows_[pos_].index + 1);
}

void DataSource::SetPos(int pos, bool raise) {
    if (pos == pos_) return;
    pos_ = pos;
    // Done before Move is raised, so handlers already find the recordset on the new row.
    SyncRecordset();
    if (raise) Move.Raise(pos_);
}

void DataSource::AbsolutePosition(int position) {
    if (position > RecordCount()) Raise(vberr::Subscript, "Row out of range: " + std::to_string(position));
    // Zero and negative positions clear the current row instead of raising.
    SetPos(position <= 0 ? -1 : position - 1);
}
void DataSource::MoveFirst() { SetPos(RecordCount() > 0 ? 0 : -1); }
// With no rows this gives -1, that is, no current row.
void DataSource::MoveLast() { SetPos(RecordCount() - 1); }
// Without a current row pos_ + 1 is 0, so this goes to the first row, also after having run past
// the last one.
void DataSource::MoveNext() { SetPos(pos_ + 1 < RecordCount() ? pos_ + 1 : -1); }
void DataSource::MovePrevious() { SetPos(pos_ > 0 ? pos_ - 1 : -1); }

// ---- fields ----

int DataSource::FieldCount() const {
    if (recordset_) return recordset_->FieldCount();
    return collection_ ? 2 : 0;
}

std::string DataSource::FieldName(int field) const {
    if (field < 0 || field >= FieldCount()) Raise(vberr::Subscript, "Field index out of range: " + std::to_string(field));
    if (recordset_) return recordset_->FieldName(field);
    return field == 0 ? "Key" : "Value";
}

int DataSource::FieldIndex(std::string_view name) const {
    if (recordset_) return recordset_->FieldIndex(name);
    if (!collection_) return -1;
    if (EqualsNoCase(name, "Key")) return 0;
    if (EqualsNoCase(name, "Value")) return 1;
    return -1;
}

// Does no range checks; callers pass a row from rows_ or one just built, and a valid field.
Variant DataSource::RawValue(const RowRef& r, int field) const {
    if (recordset_) return recordset_->ValueMatrix(r.index, field);
    // Only tree rows carry a parent; rows of a plain collection are read from collection_ itself.
    const KeyedCollection& c = r.parent ? *r.parent : *collection_;
    return field == 0 ? Variant(c.KeyAt(r.index)) : c.ItemAt(r.index);
}

Variant DataSource::ValueMatrix(int row, int field) const {
    // The row counts in the current sorted order, since it indexes rows_.
    if (row < 0 || row >= RecordCount()) Raise(vberr::Subscript, "Row out of range: " + std::to_string(row));
    if (field < 0 || field >= FieldCount()) Raise(vberr::Subscript, "Field index out of range: " + std::to_string(field));
    return RawValue(rows_[row], field);
}

Variant DataSource::FieldValue(int field) const {
    if (pos_ < 0) Raise(dberr::NoCurrentRow, "The data source has no current row");
    return ValueMatrix(pos_, field);
}

Variant DataSource::FieldValue(std::string_view name) const {
    int f = FieldIndex(name);
    if (f < 0) Raise(vberr::Subscript, "Field not found: " + std::string(name));
    return FieldValue(f);
}

// ---- finding and sorting ----

int DataSource::KeyField() const {
    if (recordset_) {
        int f = recordset_->FieldIndex(key_);
        // A recordset without a column named like the key is searched by its first column.
        return f < 0 ? 0 : f;
    }
    return 0;
}

bool DataSource::Find(std::string_view keyText) {
    if (FieldCount() == 0) return false;
    int f = KeyField();
    for (int i = 0; i < RecordCount(); ++i) {
        Variant v = RawValue(rows_[i], f);
        // Null is excluded explicitly because TextOf turns it into "", which would match an empty
        // search text.
        if (!v.IsNull() && !v.IsObject() && EqualsNoCase(TextOf(v), keyText)) {
            SetPos(i);
            return true;
        }
    }
    return false;
}

bool DataSource::FindFirst(std::string_view criterion) {
    auto c = dbdetail::ParseCriterion(criterion);
    int f = FieldIndex(c.field);
    if (f < 0) Raise(vberr::Subscript, "Field not found: " + c.field);
    for (int i = 0; i < RecordCount(); ++i) {
        if (dbdetail::CriterionMatches(RawValue(rows_[i], f), c)) {
            SetPos(i);
            return true;
        }
    }
    return false;
}

void DataSource::Sort(std::string_view order) {
    std::string s(order);
    std::string field, dir;
    size_t sp = s.find_last_of(' ');
    // The last word is taken as a direction only if it is asc or desc: "Name Desc" gives field
    // Name, descending, while "Unit Price" is a field name as a whole.
    std::string last = sp == std::string::npos ? s : s.substr(sp + 1);
    if (EqualsNoCase(last, "asc") || EqualsNoCase(last, "desc")) {
        dir = last;
        field = sp == std::string::npos ? "" : s.substr(0, sp);
    } else {
        field = s;
    }
    while (!field.empty() && field.back() == ' ') field.pop_back();
    while (!field.empty() && field.front() == ' ') field.erase(field.begin());
    // No field name means field 0, so "Desc" alone sorts by the first field. A tree accepts only
    // Key.
    int f = field.empty() ? 0 : (tree_ ? (EqualsNoCase(field, "Key") ? 0 : -1) : FieldIndex(field));
    if (f < 0 || (!tree_ && FieldCount() == 0)) Raise(vberr::InvalidCall, "Cannot sort by: " + std::string(order));
    // Set only after the check, so a refused order leaves the previous sort in force.
    sortField_ = f;
    sortDesc_ = EqualsNoCase(dir, "desc");
    Refresh();
}

// ---- tree ----

std::shared_ptr<KeyedCollection> DataSource::TreeAddNode(const std::shared_ptr<KeyedCollection>& parent,
                                                         const std::string& key, bool expanded) {
    if (!parent) Raise(vberr::ObjectRequired, "A tree node needs a parent collection");
    auto child = KeyedCollection::New();
    parent->Add(Variant(child), key);
    // Recorded before Refresh, which reads the expanded state while it builds the rows.
    expanded_[child.get()] = {child, expanded};
    Refresh();
    return child;
}

void DataSource::TreeAddLeaf(const std::shared_ptr<KeyedCollection>& parent, const std::string& key, Variant value) {
    if (!parent) Raise(vberr::ObjectRequired, "A tree leaf needs a parent collection");
    parent->Add(std::move(value), key);
    Refresh();
}

bool DataSource::IsExpanded(const std::shared_ptr<KeyedCollection>& node) const {
    auto it = expanded_.find(node.get());
    // The map is keyed by raw address, which a new collection may reuse after the old one is
    // freed; comparing the locked weak pointer keeps it from inheriting that state.
    return it != expanded_.end() && it->second.first.lock() == node && it->second.second;
}

void DataSource::ExpandNode(const std::shared_ptr<KeyedCollection>& node, bool expand) {
    if (!node) return;
    // A node without an entry counts as collapsed, so collapsing it does nothing and raises no
    // event.
    if (IsExpanded(node) == expand) return;
    expanded_[node.get()] = {node, expand};
    // Raised before the rows are rebuilt: handlers still see the old rows, and children they add
    // now appear with the Refresh below.
    TreeStateChanged.Raise(node, expand ? 1 : 0);
    Refresh();
}

bool DataSource::TreeRow(int index, TreeRowInfo& info) const {
    if (!tree_ || index < 0 || index >= RecordCount()) return false;
    const RowRef& r = rows_[index];
    info.text = r.parent->KeyAt(r.index);
    info.value = r.parent->ItemAt(r.index);
    info.level = r.level;
    info.parent = r.parent;
    auto child = info.value.IsObject() ? std::dynamic_pointer_cast<KeyedCollection>(info.value.ToObject()) : nullptr;
    // Any child collection gets an expander, even an empty one.
    info.expander = child ? (IsExpanded(child) ? TreeExpander::Expanded : TreeExpander::Collapsed) : TreeExpander::None;
    return true;
}

std::string DataSource::NodePath(int index) const {
    if (!tree_ || index < 0 || index >= RecordCount()) return {};
    std::vector<std::string> parts;
    int level = rows_[index].level;
    parts.push_back(rows_[index].parent->KeyAt(rows_[index].index));
    // Walks upwards; since parents precede their children, the nearest earlier row one level
    // higher is the parent. For A(0), x(1), y(1), z(2), starting at z finds y, skips x and finds
    // A, giving A\y\z.
    for (int i = index - 1; i >= 0 && level > 0; --i) {
        if (rows_[i].level == level - 1) {
            parts.push_back(rows_[i].parent->KeyAt(rows_[i].index));
            --level;
        }
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : "\\") + *it;
    return path;
}

int DataSource::TreeRowIndex(const std::shared_ptr<KeyedCollection>& parent, std::string_view key) const {
    if (!tree_) return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].parent == parent && EqualsNoCase(parent->KeyAt(rows_[i].index), key)) return static_cast<int>(i);
    // Also the result for a key that exists below a collapsed node, as only listed rows are
    // searched.
    return -1;
}

// ---- late binding ----

Variant DataSource::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    auto is = [&](const char* n) { return EqualsNoCase(name, n); };
    auto text = [&](size_t i) { return Arg(args, i).ToString(); };
    if (is("AbsolutePosition")) {
        if (kind == CallKind::PropertyLet) {
            if (args.empty()) Raise(vberr::InvalidCall);
            // In a property assignment the new value is the last argument.
            AbsolutePosition(args.back().ToInt());
            return {};
        }
        return Variant(AbsolutePosition());
    }
    if (is("Key")) return Variant(Key());
    if (is("RecordCount") || is("Count")) return Variant(RecordCount());
    if (is("FieldCount")) return Variant(FieldCount());
    if (is("FieldName")) return Variant(FieldName(Arg(args, 0).ToInt()));
    if (is("FieldValue")) {
        const Variant& f = Arg(args, 0);
        // A string selects the field by name, even if it holds digits; other values are converted
        // to an index.
        return f.IsString() ? FieldValue(f.AsString()) : FieldValue(f.ToInt());
    }
    if (is("ValueMatrix")) return ValueMatrix(Arg(args, 0).ToInt(), Arg(args, 1).ToInt());
    if (is("MoveFirst")) { MoveFirst(); return {}; }
    if (is("MoveLast")) { MoveLast(); return {}; }
    if (is("MoveNext")) { MoveNext(); return {}; }
    if (is("MovePrevious")) { MovePrevious(); return {}; }
    if (is("Find")) return Variant(Find(text(0)));
    if (is("FindFirst")) return Variant(FindFirst(text(0)));
    if (is("Sort")) { Sort(text(0)); return {}; }
    if (is("Refresh")) { Refresh(); return {}; }
    return DispatchObject::Invoke(name, kind, args);
}

} // namespace pv

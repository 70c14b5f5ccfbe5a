#pragma once
// Data binding of lists and trees: a current row over a keyed collection (fields "Key" and "Value"),
// a recordset (its columns) or a tree of nested keyed collections.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"
#include "platform/core/Variant.h"

namespace pv {

class KeyedCollection;
class cRecordset;
class DataSource;

// The engine's data sources by key (last one registered under a key wins). Holds them weakly.
class DataSourceRegistry {
public:
    void Add(const std::string& key, const std::shared_ptr<DataSource>& source);
    std::shared_ptr<DataSource> Item(std::string_view key) const; // nullptr when unknown or gone
    bool Exists(std::string_view key) const { return Item(key) != nullptr; }
    void Remove(std::string_view key);

private:
    mutable std::mutex m_;
    std::map<std::string, std::weak_ptr<DataSource>> items_; // by lower-case key
};
DataSourceRegistry& DataSources();

// Expander state of a tree row.
enum class TreeExpander : int { None = 0, Collapsed = 1, Expanded = 2 };

struct TreeRowInfo {
    std::string text;                        // the row's key
    Variant value;                           // a KeyedCollection for a node, the leaf's value otherwise
    TreeExpander expander = TreeExpander::None;
    int level = 0;                           // 0 at the top
    std::shared_ptr<KeyedCollection> parent; // the collection that holds the row
};

class DataSource : public DispatchObject {
public:
    DataSource();
    ~DataSource() override;
    static std::shared_ptr<DataSource> New() { return std::make_shared<DataSource>(); }
    std::string TypeName() const override { return "DataSource"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;

    // Binds a KeyedCollection or a cRecordset and registers the source under key (in `registry`, the
    // global DataSources() when null). The key also names the key field that Find searches in a
    // recordset (a collection's key field is "Key"). Raises 13 for anything else.
    void Init(const Variant& collectionOrRecordset, const std::string& key, DataSourceRegistry* registry = nullptr);
    const std::string& Key() const { return key_; }
    std::shared_ptr<KeyedCollection> Collection() const { return collection_; }
    std::shared_ptr<cRecordset> Recordset() const { return recordset_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int Count() const { return RecordCount(); }
    // 1-based; 0 means no current row. The let raises Move when the row changes; past the end raises 9.
    int AbsolutePosition() const { return pos_ + 1; }
    void AbsolutePosition(int position);
    void MoveFirst();
    void MoveLast();
    void MoveNext();     // past the last row: no current row
    void MovePrevious(); // before the first row: no current row
    bool HasCurrentRow() const { return pos_ >= 0; }

    int FieldCount() const;
    std::string FieldName(int field) const;  // 9 when out of range
    int FieldIndex(std::string_view name) const; // -1 when unknown
    Variant FieldValue(int field) const;     // of the current row; 3021 without one
    Variant FieldValue(std::string_view name) const;
    Variant ValueMatrix(int row, int field) const; // 0-based row in the source's order

    // Moves to the first row whose key field equals the text (any case). A miss neither moves nor raises.
    bool Find(std::string_view keyText);
    // "Field = value" criteria; a miss leaves the current row.
    bool FindFirst(std::string_view criterion);
    // "Key Asc", "Name Desc", "Asc": a stable order of the rows (a tree sorts every level). The current
    // row stays the same row.
    void Sort(std::string_view order);
    // Reads the rows again after the collection or recordset changed; raises NewDataContentArrived.
    void Refresh();

    // ---- tree form ----
    // Makes a tree source over a new root collection (registered under key).
    void InitTree(const std::string& key, DataSourceRegistry* registry = nullptr);
    std::shared_ptr<KeyedCollection> TreeRoot() const { return collection_; }
    bool IsTree() const { return tree_; }
    // Adds a node (its child collection is returned) or a leaf under a parent collection of the tree.
    // A node added with expanded = true starts open.
    std::shared_ptr<KeyedCollection> TreeAddNode(const std::shared_ptr<KeyedCollection>& parent, const std::string& key,
                                                 bool expanded);
    void TreeAddLeaf(const std::shared_ptr<KeyedCollection>& parent, const std::string& key, Variant value);
    // Describes a visible row; False (and nothing filled) when the index is no row.
    bool TreeRow(int index, TreeRowInfo& info) const;
    void ExpandNode(const std::shared_ptr<KeyedCollection>& node, bool expand = true);
    bool IsExpanded(const std::shared_ptr<KeyedCollection>& node) const;
    // The keys from the top down to the row, joined by "\"; "" for no row.
    std::string NodePath(int index) const;
    // The visible row of a key in a parent collection; -1 when it is not shown.
    int TreeRowIndex(const std::shared_ptr<KeyedCollection>& parent, std::string_view key) const;

    Event<int> Move;                  // NewRowIdxZeroBased (-1: no current row)
    Event<> NewDataContentArrived;
    Event<std::shared_ptr<KeyedCollection>, int> TreeStateChanged; // node, reason (1 expanded, 0 collapsed)

private:
    struct RowRef {
        int index;                  // in the collection, recordset or parent collection
        int level = 0;
        std::shared_ptr<KeyedCollection> parent; // tree rows
    };
    void Register(DataSourceRegistry* registry);
    void Rebuild();
    void AddTreeRows(const std::shared_ptr<KeyedCollection>& c, int level);
    void SortRows(std::vector<RowRef>& rows) const;
    Variant RawValue(const RowRef& r, int field) const;
    void SetPos(int pos, bool raise = true);
    int KeyField() const;
    void SyncRecordset() const;

    std::string key_;
    std::shared_ptr<KeyedCollection> collection_;
    std::shared_ptr<cRecordset> recordset_;
    bool tree_ = false;
    std::vector<RowRef> rows_;
    int pos_ = -1;
    int sortField_ = -1;       // -1: source order
    bool sortDesc_ = false;
    std::map<const KeyedCollection*, std::pair<std::weak_ptr<KeyedCollection>, bool>> expanded_;
};

} // namespace pv

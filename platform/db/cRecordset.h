#pragma once
// A recordset: rows materialised in memory, edited in memory and written back by SaveChanges.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"
#include "platform/core/Variant.h"

namespace pv {

class SqliteConnection;
class cRecordset;
namespace dbdetail { struct RecordsetData; }

// One field of the current row (a light handle; valid while its recordset lives).
class RecordsetField {
public:
    RecordsetField(cRecordset& rs, int index) : rs_(&rs), index_(index) {}
    const std::string& Name() const;
    int Index() const { return index_; }
    Variant Value() const;
    void Value(Variant v);
    // The declared column type ("INTEGER", "TEXT", ...; empty for expressions).
    const std::string& DeclaredType() const;

private:
    cRecordset* rs_;
    int index_;
};

// The fields of a recordset by name (any case) or 0-based position.
class RecordsetFields {
public:
    explicit RecordsetFields(cRecordset& rs) : rs_(&rs) {}
    int Count() const;
    RecordsetField Item(int index) const;
    RecordsetField Item(std::string_view name) const;

private:
    cRecordset* rs_;
};

class cRecordset : public DispatchObject {
public:
    cRecordset(); // detached and empty (NewRecordset); load it through Content
    ~cRecordset() override;
    std::string TypeName() const override { return "cRecordset"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Rows and position. Positions are 1-based; 0 means before the first row (BOF), RecordCount + 1 after
    // the last (EOF). Reading a field without a current row raises 3021.
    int RecordCount() const;
    int RowCount() const { return RecordCount(); }
    int AbsolutePosition() const;
    void AbsolutePosition(int position);
    int RowPosition() const { return AbsolutePosition(); }
    void RowPosition(int position) { AbsolutePosition(position); }
    bool Eof() const;
    bool Bof() const;
    bool AtEnd() const { return Eof(); }
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void MoveToNext() { MoveNext(); }

    // Fields of the current row.
    RecordsetFields Fields() { return RecordsetFields(*this); }
    RecordsetField Fields(int index) { return RecordsetFields(*this).Item(index); }
    RecordsetField Fields(std::string_view name) { return RecordsetFields(*this).Item(name); }
    int FieldCount() const;
    const std::string& FieldName(int index) const;
    int FieldIndex(std::string_view name) const; // -1 when there is no such field
    Variant Value(std::string_view name) const { return const_cast<cRecordset*>(this)->Fields(name).Value(); }
    Variant ValueMatrix(int row, int field) const; // 0-based row and field, regardless of position

    // "Field = value" criteria; moves to the match and returns True, or leaves EOF and returns False.
    bool FindFirst(std::string_view criterion);
    bool FindNext(std::string_view criterion); // from the row after the current one
    bool FindFirstMatch(std::string_view criterion) { return FindFirst(criterion); }

    // Editing: pending until SaveChanges.
    void AddNew();
    void AddRow() { AddNew(); }
    void DeleteRow(); // the current row; the next row becomes current
    void Delete() { DeleteRow(); }
    bool HasChanges() const;
    // Writes inserts, updates and deletes to the base table in one transaction (a savepoint inside an
    // open transaction); new rows get their ID. On failure nothing is written and the changes stay pending.
    void SaveChanges();
    void UpdateBatch() { SaveChanges(); }
    void UpdateBatch(const std::shared_ptr<SqliteConnection>& connection);
    bool Updatable() const; // knows its base table and row keys
    const std::string& BaseTable() const;

    // The connection SaveChanges writes to; a detached recordset gets one assigned.
    std::shared_ptr<SqliteConnection> ActiveConnection() const;
    void ActiveConnection(const std::shared_ptr<SqliteConnection>& connection);

    // Serialised form (own versioned binary format). The let replaces everything; bytes that are not
    // this format, or are damaged, raise VbError 5 and leave the recordset unchanged. The let checks the
    // bytes at once; its rows are read from them when first used.
    Bytes Content() const;
    void Content(const Bytes& bytes);
    void Content(Bytes&& bytes);
    Bytes ContentChangesOnly() const; // only pending inserts, updates and deletes

    dbdetail::RecordsetData& Data() { return D(); }
    const dbdetail::RecordsetData& Data() const { return D(); }
    // For queries whose rows are written as content straight from the statement: the rows are read
    // from it only when first needed, as after a content let. The columns, key and connection are set on
    // Data() beforehand.
    void SetWrittenRows(Bytes content, size_t rows);

private:
    friend class RecordsetField;
    friend class RecordsetFields;
    int CheckedIndex(int index) const;
    dbdetail::RecordsetData& D() const {
        if (!written_.empty()) ReadWrittenRows();
        return *d_;
    }
    void ReadWrittenRows() const;
    std::unique_ptr<dbdetail::RecordsetData> d_;
    mutable Bytes written_; // content not yet read into d_ (empty: d_ holds everything)
    size_t writtenRows_ = 0;
};

std::shared_ptr<cRecordset> NewRecordset();

} // namespace pv

#pragma once
// Internal state of a recordset, shared by the recordset, its serialiser and the connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Variant.h"

namespace pv {
class SqliteConnection;
}

namespace pv::dbdetail {

enum class RowState : uint8_t { Unchanged = 0, Inserted = 1, Modified = 2, Deleted = 3 };

struct Column {
    std::string name;     // as the query names it (alias or column)
    std::string declType; // declared type; empty for expressions
    std::string origin;   // the column of the base table; empty when not from it
};

struct Row {
    std::vector<Variant> values;
    std::vector<uint8_t> changed; // per column: assigned (new rows) or changed (fetched rows)
    RowState state = RowState::Unchanged;
    bool hasRowid = false;
    int64_t rowid = 0;
};

struct RecordsetData {
    std::vector<Column> columns;
    std::string baseTable; // empty: the rows cannot be written back
    int pkColumn = -1;     // the column that is the table's integer key (an alias of rowid)
    std::vector<Row> rows;
    std::vector<Row> deleted; // fetched rows deleted in memory, pending
    int pos = 0;              // 0-based; -1 before the first row, rows.size() after the last
    std::weak_ptr<SqliteConnection> connection;
};

// Recordset content (the format of cRecordset::Content) written row by row: the header from `d`
// (columns, base table, key column; kind 1 for changes only), then the rows, then the position. A query
// writes its rows here as it steps, without the rows in between.
class ContentBuilder {
public:
    ContentBuilder(const RecordsetData& d, size_t expectedBytes, uint8_t kind = 0);
    // A fetched row without a change mask; its values follow.
    void BeginRow(bool hasRowid, int64_t rowid);
    void Null();
    void Long(int64_t v);
    void Double(double v);
    void Text(const void* p, size_t n);
    void Blob(const void* p, size_t n);
    // A whole row with its state and change mask.
    void AddRow(const Row& r, size_t columns);
    size_t Rows() const { return rows_; }
    // withoutBaseTable: written with an empty base table (a row had no key, so none can be written back).
    // position: 1-based, 0 before the first row.
    Bytes Finish(bool withoutBaseTable, uint32_t position = 1);

private:
    void RowHead(RowState state, bool hasRowid, int64_t rowid);
    void Value(const Variant& v);
    void Grow(size_t n);
    void U8(uint8_t v);
    void U32(uint32_t v);
    void Str(const void* p, size_t n);
    void Number(uint8_t tag, uint64_t bits);
    Bytes out_;
    size_t used_ = 0, rows_ = 0, baseTableAt_ = 0, countAt_ = 0;
};

} // namespace pv::dbdetail

#pragma once
// Internal state of a recordset, shared by the recordset, its serialiser and the connection.
#include <bit>
#include <cstdint>
#include <functional>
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

enum ContentTag : uint8_t { TNull = 0, TLong = 1, TDouble = 2, TText = 3, TBytes = 4 };

// Recordset content (the format of cRecordset::Content) written row by row: the header from `d`
// (columns, base table, key column; kind 1 for changes only), then the rows, then the position. A query
// writes its rows here as it steps, without the rows in between; the per-value writers are inline for it.
class ContentBuilder {
public:
    ContentBuilder(const RecordsetData& d, size_t expectedBytes, uint8_t kind = 0);
    // Told the size of every larger buffer before it is made (may raise); the function must outlive this.
    void ChargeGrowthTo(const std::function<void(size_t)>& charge) { charge_ = &charge; }
    // A fetched row without a change mask; its values follow.
    void BeginRow(bool hasRowid, int64_t rowid) {
        uint8_t* at = RowHead(RowState::Unchanged, hasRowid, rowid, 1);
        at[0] = 0; // no change mask
    }
    void Null() { U8(TNull); }
    void Long(int64_t v) { Number(TLong, static_cast<uint64_t>(v)); }
    void Double(double v) { Number(TDouble, std::bit_cast<uint64_t>(v)); }
    void Text(const void* p, size_t n) { Tagged(TText, p, n); }
    void Blob(const void* p, size_t n) { Tagged(TBytes, p, n); }
    // A whole row with its state and change mask.
    void AddRow(const Row& r, size_t columns);
    size_t Rows() const { return rows_; }
    // withoutBaseTable: written with an empty base table (a row had no key, so none can be written back).
    // position: 1-based, 0 before the first row.
    Bytes Finish(bool withoutBaseTable, uint32_t position = 1);

private:
    // Room for n more bytes at the end; used_ moves only once they are written.
    uint8_t* Room(size_t n) {
        if (n > out_.size() - used_) Grow(n);
        return out_.data() + used_;
    }
    static void Put(uint8_t* at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Writes the row's head and `extra` bytes of room after it; returns where those begin.
    uint8_t* RowHead(RowState state, bool hasRowid, int64_t rowid, size_t extra) {
        uint8_t* at = Room(10 + extra);
        at[0] = static_cast<uint8_t>(state);
        at[1] = hasRowid ? 1 : 0;
        Put(at + 2, static_cast<uint64_t>(rowid), 8);
        used_ += 10 + extra;
        ++rows_;
        return at + 10;
    }
    void Number(uint8_t tag, uint64_t bits) {
        uint8_t* at = Room(9);
        at[0] = tag;
        Put(at + 1, bits, 8);
        used_ += 9;
    }
    void Tagged(uint8_t tag, const void* p, size_t n) {
        U8(tag);
        Str(p, n);
    }
    void Str(const void* p, size_t n);
    void Value(const Variant& v);
    void Grow(size_t n);
    void U8(uint8_t v) {
        *Room(1) = v;
        ++used_;
    }
    void U32(uint32_t v) {
        Put(Room(4), v, 4);
        used_ += 4;
    }
    Bytes out_;
    size_t used_ = 0, rows_ = 0, baseTableAt_ = 0, countAt_ = 0;
    const std::function<void(size_t)>* charge_ = nullptr;
};

} // namespace pv::dbdetail

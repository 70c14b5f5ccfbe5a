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

} // namespace pv::dbdetail

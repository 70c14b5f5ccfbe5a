#pragma once
// Databases of the server scripts: SQLite files inside the server's data folder only.
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"

namespace pv {
class MemoryBudget;
class SqliteConnection;
}

namespace wirecall {

// Opens the database file `name` (a file name or relative path inside dataFolder; anything leaving the
// folder is refused). create: a missing file is created first. readOnly: no statement may write. The
// connection is confined (SqliteConnection::Confine): its SQL reaches no other file. Errors name the
// file as given, never by the server's path.
std::shared_ptr<pv::SqliteConnection> OpenDataDatabase(const std::string& dataFolder, std::string_view name,
                                                       bool create, bool readOnly);

// Server settings seen by pages and server scripts; databases only inside the data folder.
struct ServerFolders {
    std::string appFolder;  // with a trailing "/"
    std::string dataFolder; // with a trailing "/"
    size_t maxRequestBytes = 0;
    size_t maxDecompressedBytes = 0;
    std::shared_ptr<pv::MemoryBudget> memory; // shared by all calls; none: unbounded
};

// The members every Server object of ours offers besides its own (MapPath, AppFolder, DataFolder,
// MaxRequestBytes, MaxDecompressedBytes, OpenDatabase, NewRecordset, ReserveMemory); used by the
// in-process server too. ReserveMemory(bytes) takes that much of the memory budget and returns an
// object that gives it back when released (Nothing without a budget); a full budget raises.
void AddServerMembers(pv::DispatchTable& table, const ServerFolders& (*folders)(pv::DispatchObject&));

} // namespace wirecall

#pragma once
// Databases of the server scripts: SQLite files inside the server's data folder only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/db/SqliteConnection.h"
#include "platform/net/MemoryBudget.h"

namespace pv {
class StopFlag;
}

namespace wirecall {

// Opens the database file `name` (a file name or relative path inside dataFolder; anything leaving the
// folder is refused). create: a missing file is created first. readOnly: no statement may write. The
// connection is confined (SqliteConnection::Confine, with these limits): its SQL reaches no other
// file. Errors name the file as given, never by the server's path.
std::shared_ptr<pv::SqliteConnection> OpenDataDatabase(const std::string& dataFolder, std::string_view name,
                                                       bool create, bool readOnly,
                                                       const pv::ConfinedLimits& limits = {});

// Connections to the data files kept open between calls for the host's life, so that a call finds its
// file open and its pages in memory. A connection serves one user at a time and is kept again when its
// last holder lets go, unless its user closed it, changed rows, left temporary tables behind or it
// cannot be rolled back to no transaction; it sees what others write to the file as any open connection does. A file
// replaced or removed since is opened anew. Kept connections stay confined.
class DataConnectionPool : public std::enable_shared_from_this<DataConnectionPool> {
public:
    explicit DataConnectionPool(size_t keptPerFile = 8);
    ~DataConnectionPool();
    // As OpenDataDatabase, with a kept connection when there is one.
    std::shared_ptr<pv::SqliteConnection> Open(const std::string& dataFolder, std::string_view name, bool create,
                                               bool readOnly, const pv::ConfinedLimits& limits = {});
    size_t KeptCount() const;

private:
    struct Kept;
    void Keep(const std::string& path, bool readOnly, uint64_t device, uint64_t inode, pv::SqliteConnection& used) noexcept;

    size_t keptPerFile_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Kept>> kept_;
};

// Server settings seen by pages and server scripts; databases only inside the data folder.
struct ServerFolders {
    std::string appFolder;  // with a trailing "/"
    std::string dataFolder; // with a trailing "/"
    size_t maxRequestBytes = 0;
    size_t maxDecompressedBytes = 0;
    std::shared_ptr<pv::MemoryBudget> memory; // shared by all calls; none: unbounded
    std::shared_ptr<pv::MemoryBudget::Lease> callMemory; // of one call: its page's script, its queries' rows
    std::shared_ptr<DataConnectionPool> connections; // none: every OpenDatabase opens the file
    pv::ConfinedLimits database;                     // of every database a script opens
    std::chrono::milliseconds callTime{0};           // of a call's scripts; 0: none
    std::shared_ptr<pv::StopFlag> stop;              // set when the server stops
};

// The members every Server object of ours offers besides its own (MapPath, AppFolder, DataFolder,
// MaxRequestBytes, MaxDecompressedBytes, OpenDatabase, NewRecordset, ReserveMemory, CallTimeLimitMs,
// StopFlag); used by the in-process server too. ReserveMemory(bytes) takes that much of the memory budget and returns an
// object that gives it back when released (Nothing without a budget); a full budget raises.
void AddServerMembers(pv::DispatchTable& table, const ServerFolders& (*folders)(pv::DispatchObject&));

// Takes `bytes` more of the server's memory into the lease; a full budget raises "The server is busy".
void TakeServerMemory(pv::MemoryBudget::Lease& lease, size_t bytes);

} // namespace wirecall

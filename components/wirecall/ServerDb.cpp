/*
 * Opens SQLite files for server scripts and keeps their connections for reuse. A script's
 * OpenDatabase call goes to the pool when the settings have one, otherwise straight to a plain
 * open; both resolve the name inside the data folder. The pool lends each connection through a
 * shared pointer whose deleter offers the database back, so returning it needs no call by the
 * user. Kept entries are shared between threads under one mutex, and memory for rows and
 * reservations is charged to leases that raise when the budget is full.
 */
#include "components/wirecall/ServerDb.h"

#include <sys/stat.h>

#include <optional>

#include "components/wirecall/WirePaths.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/core/StopFlag.h"
#include "platform/net/MemoryBudget.h"

namespace wirecall {

// Raises on an empty data folder, a refused path, or a failed create or open. The folder is
// created before the path is resolved, and the connection is confined before anyone else can run
// SQL on it.
std::shared_ptr<pv::SqliteConnection> OpenDataDatabase(const std::string& dataFolder, std::string_view name,
                                                       bool create, bool readOnly, const pv::ConfinedLimits& limits) {
    if (dataFolder.empty()) pv::Raise(pv::vberr::PathNotFound, "The server has no data folder");
    if (create && !pv::FileSystem::FolderExists(dataFolder)) pv::FileSystem::CreateFolder(dataFolder);
    std::string path = ConfinedPath(dataFolder, name);
    // SQLite's own message may contain the full path, so the data folder is cut out of it before
    // the text reaches a script.
    auto fail = [&](int32_t number, const char* what, const pv::SqliteConnection& cnn) {
        pv::Raise(number, std::string(what) + " " + std::string(name) + ": " + WithoutFolder(cnn.LastError(), dataFolder));
    };
    auto cnn = pv::SqliteConnection::Create();
    if (create && !pv::FileSystem::FileExists(path)) {
        if (!cnn->CreateNewDB(path)) fail(pv::vberr::PermissionDenied, "Cannot create database", *cnn);
        // The new file is closed and then opened again below, so a created database goes through
        // the same open as an existing one and readOnly applies to it too.
        cnn->CloseDB();
    }
    if (!cnn->OpenDB(path, "", readOnly)) fail(pv::vberr::FileNotFound, "Cannot open database", *cnn);
    cnn->Confine(limits);
    cnn->QueryRowsAsContent(true); // a server script's rows mostly go out as the answer's content
    return cnn;
}

namespace {
// Device and inode together identify a file independently of its path, which shows when another
// file has taken over the same name.
struct FileId {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};
// Gives nothing for a missing path and for anything that is not a regular file, such as a folder.
std::optional<FileId> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}
} // namespace

struct DataConnectionPool::Kept {
    std::string path;
    bool readOnly = false;
    FileId id;
    std::unique_ptr<pv::SqliteConnection> cnn;
};

DataConnectionPool::DataConnectionPool(size_t keptPerFile) : keptPerFile_(keptPerFile) {}
DataConnectionPool::~DataConnectionPool() = default;

size_t DataConnectionPool::KeptCount() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

// Lends a kept connection of the same path and mode, or opens a new one. The lock covers only the
// search, so opening a file does not hold up other callers.
std::shared_ptr<pv::SqliteConnection> DataConnectionPool::Open(const std::string& dataFolder, std::string_view name,
                                                               bool create, bool readOnly,
                                                               const pv::ConfinedLimits& limits) {
    if (dataFolder.empty()) pv::Raise(pv::vberr::PathNotFound, "The server has no data folder");
    const std::string path = ConfinedPath(dataFolder, name);
    std::unique_ptr<pv::SqliteConnection> found;
    auto id = IdOf(path);
    {
        std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end();) {
            Kept& k = **it;
            if (k.path != path) {
                ++it;
            } else if (!id || !(k.id == *id)) {
                it = kept_.erase(it); // the file was replaced or removed: its old connection goes
            } else if (!found && k.readOnly == readOnly) {
                // Taking the entry out of the list gives this caller sole use of the connection.
                // The loop still runs on, to drop further entries whose file has changed.
                found = std::move(k.cnn);
                it = kept_.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto opened = found ? std::move(found) : nullptr;
    std::shared_ptr<pv::SqliteConnection> fresh;
    if (!opened) {
        fresh = OpenDataDatabase(dataFolder, name, create, readOnly, limits);
        auto after = IdOf(path);
        // Replaced while it was opened: which file the connection has is not known, so it is not kept.
        if (!after || (id && !(*id == *after))) return fresh;
        // Needed when the file did not exist at first: id was empty then, and the file just
        // created supplies it.
        id = after;
    }
    // Every user gets a connection object of its own, so nothing it held (recordsets) reaches the next.
    std::weak_ptr<DataConnectionPool> pool = weak_from_this();
    const FileId fileId = *id;
    // The deleter owns the object first, so it is freed whether or not the database is kept. It
    // holds the pool weakly: a connection that outlives the pool simply closes. The pool itself
    // must be owned by a shared_ptr, or the weak pointer is empty and nothing is ever kept.
    std::shared_ptr<pv::SqliteConnection> handed(new pv::SqliteConnection, [pool, path, readOnly, fileId](pv::SqliteConnection* used) {
        std::unique_ptr<pv::SqliteConnection> owned(used);
        if (auto p = pool.lock()) p->Keep(path, readOnly, fileId.device, fileId.inode, *owned);
    });
    handed->TakeDatabaseOf(opened ? *opened : *fresh);
    return handed;
}

// Runs inside a shared_ptr deleter, from which no exception may escape, hence noexcept and the
// catch-all.
void DataConnectionPool::Keep(const std::string& path, bool readOnly, uint64_t device, uint64_t inode,
                              pv::SqliteConnection& used) noexcept {
    try {
        // The user may have closed the connection or opened something else with it, so it is kept
        // only if it still matches what was lent.
        if (!used.IsOpen() || used.FileName() != path || used.ReadOnly() != readOnly || !used.Confined()) return;
        auto k = std::make_unique<Kept>();
        k->cnn = std::make_unique<pv::SqliteConnection>();
        k->cnn->TakeDatabaseOf(used);
        if (!k->cnn->ReadyForNextUser()) return;
        k->path = path;
        k->readOnly = readOnly;
        k->id = FileId{device, inode};
        std::lock_guard lock(mutex_);
        // The limit counts per path and mode: with 8, a file can have 8 read-only and 8 writable
        // connections kept, and a ninth of either kind is dropped. Since k is declared before
        // lock, a dropped connection closes after the mutex is released.
        size_t same = 0;
        for (auto& other : kept_) same += other->path == path && other->readOnly == readOnly;
        if (same < keptPerFile_) kept_.push_back(std::move(k));
    } catch (...) {
        // not kept: the connection closes
    }
}

namespace {
// A share of the server's memory budget, given back when the object goes.
class MemoryLeaseObject : public pv::DispatchObject {
public:
    explicit MemoryLeaseObject(pv::MemoryBudget::Lease lease) : lease_(std::move(lease)) {}
    std::string TypeName() const override { return "MemoryLease"; }

private:
    pv::MemoryBudget::Lease lease_;
};
} // namespace

using namespace pv;

// The settings are looked up through folders at each call, so one table can serve objects with
// different settings.
void AddServerMembers(DispatchTable& d, const ServerFolders& (*folders)(DispatchObject&)) {
    d.Add("MapPath", CallKind::Method, [folders](DispatchObject& o, std::span<Variant> a) {
        std::string web = Arg(a, 0).ToString();
        while (!web.empty() && (web.front() == '/' || web.front() == '\\')) web.erase(0, 1);
        // Leading slashes are gone by now because ConfinedPath refuses absolute paths:
        // "/pages/a.asp" is resolved as "pages/a.asp", and "/" alone gives the application folder.
        if (web.empty()) return Variant(folders(o).appFolder);
        return Variant(ConfinedPath(folders(o).appFolder, web));
    });
    d.Add("AppFolder", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return Variant(folders(o).appFolder);
    });
    d.Add("DataFolder", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return Variant(folders(o).dataFolder);
    });
    d.Add("MaxRequestBytes", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return Variant(static_cast<long long>(folders(o).maxRequestBytes));
    });
    d.Add("MaxDecompressedBytes", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return Variant(static_cast<long long>(folders(o).maxDecompressedBytes));
    });
    // OpenDatabase(name, [create = False], [readOnly = False])
    d.Add("OpenDatabase", CallKind::Method, [folders](DispatchObject& o, std::span<Variant> a) {
        const ServerFolders& f = folders(o);
        std::string name = Arg(a, 0).ToString();
        bool create = ArgOr(a, 1, false).ToBool(), readOnly = ArgOr(a, 2, false).ToBool();
        auto cnn = f.connections ? f.connections->Open(f.dataFolder, name, create, readOnly, f.database)
                                 : OpenDataDatabase(f.dataFolder, name, create, readOnly, f.database);
        // The callback holds the lease by shared pointer, so the lease stays alive as long as the
        // connection can still charge rows to it.
        if (auto memory = f.callMemory) cnn->ChargeQueryRowsTo([memory](size_t n) { TakeServerMemory(*memory, n); });
        return Variant(cnn);
    });
    d.Add("CallTimeLimitMs", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return Variant(static_cast<long long>(folders(o).callTime.count()));
    });
    d.Add("StopFlag", CallKind::PropertyGet, [folders](DispatchObject& o, std::span<Variant>) {
        return folders(o).stop ? Variant(std::static_pointer_cast<DispatchObject>(folders(o).stop)) : Variant();
    });
    d.Add("NewRecordset", CallKind::Method, [](DispatchObject&, std::span<Variant>) { return Variant(NewRecordset()); });
    d.Add("ReserveMemory", CallKind::Method, [folders](DispatchObject& o, std::span<Variant> a) {
        const auto& budget = folders(o).memory;
        if (!budget) return Variant();
        int64_t n = Arg(a, 0).ToLong();
        // Must come before the cast to size_t, which would turn -1 into an enormous count.
        if (n < 0) Raise(vberr::InvalidCall, "ReserveMemory needs a count of bytes");
        // Each reservation gets a lease of its own, separate from callMemory, so releasing the
        // returned object gives back exactly this amount. If the budget is full, the raise leaves
        // no object behind.
        auto lease = budget->NewLease();
        TakeServerMemory(lease, static_cast<size_t>(n));
        return Variant(std::static_pointer_cast<DispatchObject>(std::make_shared<MemoryLeaseObject>(std::move(lease))));
    });
}

void TakeServerMemory(MemoryBudget::Lease& lease, size_t bytes) {
    if (!lease.Grow(bytes))
        Raise(vberr::OutOfMemory, "The server is busy: no memory for " + std::to_string(bytes) + " more bytes");
}

} // namespace wirecall

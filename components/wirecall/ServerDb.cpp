#include "components/wirecall/ServerDb.h"

#include "components/wirecall/WirePaths.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/net/MemoryBudget.h"

namespace wirecall {

std::shared_ptr<pv::SqliteConnection> OpenDataDatabase(const std::string& dataFolder, std::string_view name,
                                                       bool create, bool readOnly) {
    if (dataFolder.empty()) pv::Raise(pv::vberr::PathNotFound, "The server has no data folder");
    if (create && !pv::FileSystem::FolderExists(dataFolder)) pv::FileSystem::CreateFolder(dataFolder);
    std::string path = ConfinedPath(dataFolder, name);
    auto fail = [&](int32_t number, const char* what, const pv::SqliteConnection& cnn) {
        pv::Raise(number, std::string(what) + " " + std::string(name) + ": " + WithoutFolder(cnn.LastError(), dataFolder));
    };
    auto cnn = pv::SqliteConnection::Create();
    if (create && !pv::FileSystem::FileExists(path)) {
        if (!cnn->CreateNewDB(path)) fail(pv::vberr::PermissionDenied, "Cannot create database", *cnn);
        cnn->CloseDB();
    }
    if (!cnn->OpenDB(path, "", readOnly)) fail(pv::vberr::FileNotFound, "Cannot open database", *cnn);
    cnn->Confine();
    return cnn;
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

void AddServerMembers(DispatchTable& d, const ServerFolders& (*folders)(DispatchObject&)) {
    d.Add("MapPath", CallKind::Method, [folders](DispatchObject& o, std::span<Variant> a) {
        std::string web = Arg(a, 0).ToString();
        while (!web.empty() && (web.front() == '/' || web.front() == '\\')) web.erase(0, 1);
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
        return Variant(OpenDataDatabase(folders(o).dataFolder, Arg(a, 0).ToString(), ArgOr(a, 1, false).ToBool(),
                                        ArgOr(a, 2, false).ToBool()));
    });
    d.Add("NewRecordset", CallKind::Method, [](DispatchObject&, std::span<Variant>) { return Variant(NewRecordset()); });
    d.Add("ReserveMemory", CallKind::Method, [folders](DispatchObject& o, std::span<Variant> a) {
        const auto& budget = folders(o).memory;
        if (!budget) return Variant();
        int64_t n = Arg(a, 0).ToLong();
        auto lease = budget->NewLease();
        if (n < 0 || !lease.Grow(static_cast<size_t>(n)))
            Raise(vberr::OutOfMemory, "The server is busy: no memory for " + std::to_string(n) + " more bytes");
        return Variant(std::static_pointer_cast<DispatchObject>(std::make_shared<MemoryLeaseObject>(std::move(lease))));
    });
}

} // namespace wirecall

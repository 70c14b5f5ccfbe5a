// Serialised recordsets ("PVRS") from outside: read, walked, written back out, and their pending changes
// applied to a database the way the server applies a caller's change set (then rolled back).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace {
std::shared_ptr<pv::SqliteConnection> Target() {
    static std::shared_ptr<pv::SqliteConnection> cnn = [] {
        std::string path = (std::filesystem::temp_directory_path() / ("fuzz_recordset_" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(path);
        auto c = pv::SqliteConnection::Create();
        if (!c->CreateNewDB(path) ||
            !c->ExecuteSql("CREATE TABLE Items(ID INTEGER PRIMARY KEY, Name TEXT, Value REAL, Data BLOB);"
                           "CREATE TABLE Plain(a, b); INSERT INTO Items(Name, Value) VALUES('a', 1.5), ('b', 2)"))
            __builtin_trap();
        c->Confine();
        std::filesystem::remove(path); // the open file lives on; nothing is left behind
        return c;
    }();
    return cnn;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pv::Bytes bytes(data, data + size);
    auto rs = std::make_shared<pv::cRecordset>();
    try {
        rs->Content(bytes);
    } catch (const pv::VbError&) {
        return 0;
    }
    try {
        int n = rs->Fields().Count();
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < n; ++i) (void)rs->Fields(i).Value();
        pv::Bytes again = rs->Content();
        auto copy = std::make_shared<pv::cRecordset>();
        copy->Content(again);
        if (copy->RecordCount() != rs->RecordCount()) __builtin_trap();
        (void)rs->ContentChangesOnly();
    } catch (const pv::VbError&) {
    }
    auto cnn = Target();
    try {
        cnn->BeginTrans();
        rs->UpdateBatch(cnn);
    } catch (const pv::VbError&) {
    }
    cnn->RollbackTrans();
    return 0;
}

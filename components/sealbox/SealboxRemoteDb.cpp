/*
 * Turns each database operation into a remote call in three steps: a fresh JSON request replaces
 * the one in the shared RemoteDb, its properties are filled in, and the Wirecall client sends it.
 * Replacing the request first keeps properties of an earlier call, such as its SQL, out of the
 * next one.
 */
#include "components/sealbox/SealboxRemoteDb.h"

#include "platform/core/Json.h"
#include "platform/core/Stopwatch.h"
#include "platform/core/VbError.h"
#include "platform/db/cRecordset.h"

namespace sealbox {

using namespace pv;

namespace {

void SetProp(DispatchObject& json, const char* key, const std::string& value) {
    Variant args[2] = {Variant(key), Variant(value)};
    json.Invoke("Prop", CallKind::PropertyLet, args);
}

void InitRequest(RemoteDb& db, const char* procedure) {
    StopwatchText(true);
    auto request = NewJsonObject();
    request->Prop("Procedure", procedure);
    request->Prop("ScriptPath", "PellavineSrv.vbs");
    db.request = request;
}

// Raises when there is no client. Address and page name are joined as they stand, so
// serverBaseAddress must end in a slash. A null rsOut means the operation expects no recordset
// back.
Variant Call(RemoteDb& db, Variant extraIn, Variant* rsOut) {
    if (!db.client) Raise(vberr::ObjectRequired, "Sealbox has no Wirecall client");
    Variant args[6] = {Variant(db.serverBaseAddress + "wirecall.asp"), Variant(db.request), Variant(db.timeOutSec),
                       std::move(extraIn), rsOut ? *rsOut : Variant::Missing(), Variant(false)};
    Variant answer = db.client->Invoke("DoRPC", CallKind::Method, args);
    // The client works on the slots of args, so the request and the recordset are taken back from
    // there; otherwise a replacement made by DoRPC would be lost to the caller.
    if (args[1].IsObject()) db.request = args[1].ToObject();
    if (rsOut) *rsOut = args[4];
    return answer;
}

} // namespace

Variant CreatePellavineOnDB(RemoteDb& db, const std::string& dbName, const std::string& sql, Variant& rsOut) {
    InitRequest(db, "rpcPellavineCreateDB");
    SetProp(*db.request, "DBName", dbName);
    SetProp(*db.request, "SQL", sql);
    rsOut = Variant(NewRecordset());
    return Call(db, Variant::Missing(), &rsOut);
}

Variant PellavineGetRs(RemoteDb& db, const std::string& sql, Variant& rsOut) {
    InitRequest(db, "rpcPellavineGetRs");
    SetProp(*db.request, "SQL", sql);
    rsOut = Variant(NewRecordset());
    return Call(db, Variant::Missing(), &rsOut);
}

Variant PellavineUpdateBatchRs(RemoteDb& db, const Variant& rs) {
    InitRequest(db, "rpcPellavineUpdateBatchRs");
    auto recordset = rs.ToObject();
    if (!recordset) Raise(vberr::ObjectRequired, "PellavineUpdateBatchRs needs a recordset");
    return Call(db, recordset->Get("ContentChangesOnly"), nullptr);
}

Variant PellavineExecute(RemoteDb& db, const std::string& sql) {
    InitRequest(db, "rpcPellavineExecute");
    SetProp(*db.request, "SQL", sql);
    return Call(db, Variant::Missing(), nullptr);
}

} // namespace sealbox

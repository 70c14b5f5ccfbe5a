#pragma once
// The remote database operations of cSealbox: each sends one request naming a procedure of the server
// script "PellavineSrv.vbs" to the page "wirecall.asp" under the server base address, through the
// object's Wirecall client (used by member name), and returns the answer object.
#include <memory>
#include <string>

#include "platform/core/DispatchObject.h"

namespace sealbox {

struct RemoteDb {
    std::shared_ptr<pv::DispatchObject> client;  // a Wirecall cClient
    std::string serverBaseAddress;               // ending in "/"
    std::shared_ptr<pv::DispatchObject> request; // the request of the last call (replaced by each)
    int timeOutSec = 15;
};

// rsOut is replaced by a new detached recordset, which receives the rows the server sends.
pv::Variant CreatePellavineOnDB(RemoteDb& db, const std::string& dbName, const std::string& sql, pv::Variant& rsOut);
pv::Variant PellavineGetRs(RemoteDb& db, const std::string& sql, pv::Variant& rsOut);
// Sends the pending changes of rs (its ContentChangesOnly); nothing comes back into rs.
pv::Variant PellavineUpdateBatchRs(RemoteDb& db, const pv::Variant& rs);
pv::Variant PellavineExecute(RemoteDb& db, const std::string& sql);

} // namespace sealbox

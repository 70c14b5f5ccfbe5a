/*
 * Builds the main and resources databases from their compiled-in scripts: both makers go through
 * Create, which makes the file and then hands the same open connection to RunScript.
 */
#include "data/SchemaScripts.h"

#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"

namespace pv::schema {

void RunScript(SqliteConnection& cnn, std::string_view script) {
    cnn.BeginTrans();
    if (!cnn.ExecuteSql(script)) {
        // The message is copied before the rollback, which works on the same connection and could
        // replace it.
        std::string err = cnn.LastError();
        cnn.RollbackTrans();
        Raise(vberr::InvalidCall, "The schema script failed: " + err);
    }
    cnn.CommitTrans();
}

namespace {
void Create(SqliteConnection& cnn, const std::string& path, const std::string& password,
            std::string_view script) {
    // Raised before any script runs, so no transaction is open at this point.
    if (!cnn.CreateNewDB(path, password))
        Raise(vberr::PathNotFound, "Cannot create " + path + ": " + cnn.LastError());
    RunScript(cnn, script);
}
} // namespace

void CreateMainDatabase(SqliteConnection& cnn, const std::string& path, const std::string& password) {
    Create(cnn, path, password, MainScript());
}

void CreateResourcesDatabase(SqliteConnection& cnn, const std::string& path, const std::string& password) {
    Create(cnn, path, password, ResourcesScript());
}

} // namespace pv::schema

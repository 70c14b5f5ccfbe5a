#pragma once
// One write that must not half-happen: a savepoint that nests inside a transaction the caller holds.
// Without Commit the writes since the savepoint are rolled back when the scope ends.
#include <string>

#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"

namespace pv {

class SqliteSavepoint {
public:
    explicit SqliteSavepoint(SqliteConnection& cnn, std::string name = "pv_data_write")
        : cnn_(cnn), name_(std::move(name)), ownTransaction_(!cnn.InTransaction()) {
        if (!cnn_.ExecuteSql("SAVEPOINT " + name_)) Raise(dberr::Failed, cnn_.LastError());
    }
    ~SqliteSavepoint() {
        // A release that failed as a commit keeps the transaction open; only a full rollback ends it.
        if (!done_) cnn_.ExecuteSql(ownTransaction_ ? "ROLLBACK" : "ROLLBACK TO " + name_ + "; RELEASE " + name_);
    }
    SqliteSavepoint(const SqliteSavepoint&) = delete;
    SqliteSavepoint& operator=(const SqliteSavepoint&) = delete;

    void Commit() {
        if (!cnn_.ExecuteSql("RELEASE " + name_)) Raise(dberr::Failed, cnn_.LastError());
        done_ = true;
    }

private:
    SqliteConnection& cnn_;
    std::string name_;
    bool ownTransaction_;
    bool done_ = false;
};

} // namespace pv

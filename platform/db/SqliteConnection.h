#pragma once
// A connection to one SQLite database file (SQLCipher: a password encrypts the file; none = plain SQLite).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/core/VbError.h"
#include "platform/core/Variant.h"

struct sqlite3;

namespace pv {

class cRecordset;
namespace dbdetail { struct RecordsetData; }

namespace dberr {
inline constexpr int32_t Failed = -2147467259;   // 0x80004005: a statement failed; the text is SQLite's
inline constexpr int32_t NotOpen = 3704;         // the connection is not open
inline constexpr int32_t NoCurrentRow = 3021;    // BOF or EOF: no current row
inline constexpr int32_t NotUpdatable = 3251;    // the recordset cannot be written back
inline constexpr int32_t RowNotFound = -2147217864; // an update or delete found its row gone
inline constexpr int32_t TimedOut = -2147217871;    // 0x80040E31: a statement ran past its time limit
inline constexpr int32_t Damaged = 3049;         // the file is kept as found: the text is Freeze's
inline constexpr int32_t Unreadable = 3043;      // the system refused a read of the file: "disk I/O error"
inline constexpr int32_t Unwritable = 3004;      // the system refused a write of the file: "disk I/O error"
} // namespace dberr

// Why the system refused a write of the file, as the user can mend it: the drive failed it (an I/O error),
// it has no room (a full disk, a quota used up), or the user may not write the file or its folder (or the
// drive is read-only).
enum class WriteRefusal { None, Drive, Room, Right };

// Runs a read that fills a part of what is being built (a view's list). Where it fails because the file is
// kept as found after damage (dberr::Damaged), could not be read (dberr::Unreadable) or could not be written
// (dberr::Unwritable: a read undoes first what a refused write left in the journal), the connection's
// handler has heard of it and tells it: that part stays empty and the building goes on. Any other failure
// reaches the caller. True when the read ran to its end.
template <class Read>
bool ReadUnlessDamaged(Read&& read) {
    try {
        read();
        return true;
    } catch (const VbError& e) {
        const int32_t n = e.Number();
        if (n != dberr::Damaged && n != dberr::Unreadable && n != dberr::Unwritable) throw;
        return false;
    }
}

// Applies the password to a handle just opened, in the file format every earlier build wrote (SQLCipher
// 3's settings), so that existing databases and exchanged icon database files open unchanged and files
// written now open in earlier installations. SQLite's result code.
int KeySqliteHandle(sqlite3* db, std::string_view password);

// What a confined connection may do besides reaching no other file.
struct ConfinedLimits {
    size_t valueBytes = size_t(32) << 20;          // the longest text, blob or SQL text
    std::chrono::milliseconds statementTime{5000}; // each statement; 0: unlimited
    // Set by whoever stops the process: running statements end at once.
    std::shared_ptr<const std::atomic<bool>> stop;
};

class SqliteConnection : public DispatchObject {
public:
    SqliteConnection(); // unopened
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    static std::shared_ptr<SqliteConnection> Create() { return std::make_shared<SqliteConnection>(); }

    std::string TypeName() const override { return "SqliteConnection"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Opens an existing file and proves it readable with the password (empty: a plain file). On failure the
    // connection stays closed, nothing is written, False comes back and LastError() tells why.
    bool OpenDB(const std::string& path, const std::string& password = "", bool readOnly = false);
    bool OpenDBReadOnly(const std::string& path, const std::string& password = "") {
        return OpenDB(path, password, true);
    }
    // Creates a new file (refused when the path exists), encrypted when a password is given.
    bool CreateNewDB(const std::string& path, const std::string& password = "");
    void CloseDB();
    bool IsOpen() const;
    bool ReadOnly() const;
    const std::string& FileName() const;
    // The file of the last OpenDB or CreateNewDB, whether or not it opened.
    const std::string& FileTried() const;
    const std::string& LastError() const;
    // Why the last OpenDB failed where the system refused a write of the file (what a refused write left in
    // its journal is undone before the file is read), else None; LastError() is SQLite's text then ("disk I/O
    // error", "database or disk is full", "attempt to write a readonly database").
    WriteRefusal OpenWriteRefused() const;
    // Why the open file may not be written, as SQLite tells it ("attempt to write a readonly database"):
    // it opened for reading only (asked so, or the system gave it so), or its folder takes no journal, which
    // a write makes beside it. Empty when it may be written.
    std::string NotWritable() const;

    // Runs one SELECT with bound values (positional ? or numbered ?n; an array value fills "In (?)")
    // and returns its rows in memory. "Select [Distinct] Top n" is accepted. Raises VbError: the
    // description is SQLite's message; a missing column gives vberr::MissingColumn.
    std::shared_ptr<cRecordset> Query(std::string_view sql, std::span<const Variant> params = {});
    std::shared_ptr<cRecordset> Query(std::string_view sql, std::initializer_list<Variant> params) {
        return Query(sql, std::span<const Variant>(params.begin(), params.size()));
    }
    std::shared_ptr<cRecordset> OpenRecordset(std::string_view sql, std::span<const Variant> params = {}) {
        return Query(sql, params);
    }
    std::shared_ptr<cRecordset> GetRs(std::string_view sql, std::span<const Variant> params = {}) {
        return Query(sql, params);
    }

    // Runs statements; True on success, False on failure (no exception; LastError() holds the message).
    bool ExecuteSql(std::string_view sql, std::span<const Variant> params = {});
    bool ExecuteSql(std::string_view sql, std::initializer_list<Variant> params) {
        return ExecuteSql(sql, std::span<const Variant>(params.begin(), params.size()));
    }
    int64_t LastInsertID() const;
    int AffectedRows() const;

    // Transactions; failures raise. A commit that fails rolls the transaction back, so no later write lands
    // in it. Rollback without an open transaction does nothing.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    void BeginTransaction() { BeginTrans(); }
    void CommitTransaction() { CommitTrans(); }
    void RollbackTransaction() { RollbackTrans(); }
    bool InTransaction() const;

    // Online copy of the open database into a file (same password); written to a temporary file beside
    // the target (its name followed by BackupPartMark and six letters or digits, locked while it is
    // written) and renamed when complete. An existing file is never replaced, nor read: False, and
    // nothing is written. Raises on failure.
    bool BackupTo(const std::string& path);
    static constexpr const char* BackupPartMark = ".part-";
    // Removes from the folder the temporary files of copies that ended without finishing (a killed
    // program), with their journals: those no running copy holds, named "<copy>.part-" and six letters
    // or digits for a file name <copy> that isCopy accepts. No other file is touched. Gives how many
    // files went.
    static int RemoveAbandonedBackups(const std::string& folder,
                                      const std::function<bool(std::string_view copyName)>& isCopy);
    // What is wrong with the open file as SQLite's quick check of its pages and indexes finds it (a page
    // that does not read, a header that claims more pages than the file holds); empty when it is whole.
    // The first few of the check's findings are given, and how many more there are. Reads only.
    std::string Damage();
    // The check of every page of an encrypted file against the checksum it was written with (what reading
    // a page verifies), without the quick check's walk through the tables: cheaper, and it finds every
    // change to the file's bytes. A plain file has no checksums and gets Damage(). Reads only. Pages the
    // system would not read are told as "a page of it does not read (disk I/O error)" by both.
    std::string PageDamage();
    // PageDamage of the open file on a connection of its own, for running on another thread while this
    // connection goes on: writers are not held up, and a finding is checked again inside a read
    // transaction (a page read while it was written is no damage).
    // thorough: the quick check of the tables too, where the pages agree with their checksums (damage
    // written with valid checksums, which a statement met).
    class PageCheck;
    std::shared_ptr<PageCheck> NewPageCheck(bool thorough = false) const;
    // Called when a statement fails because a file is damaged (a page that does not read as written, a
    // file that is no database), on the failing call's thread and before the caller hears of it. A failure
    // SQLite gives as damage ("database disk image is malformed", "file is not a database"), or that names
    // no cause of its own (whatever its code: "SQL logic error", "out of memory", "disk I/O error"), counts
    // once the file's pages are checked then and found damaged, with the check's finding as the text; on a
    // file frozen or met damaged already it counts without a check. otherFiles: another database file was
    // attached. Called too when a statement is refused on a frozen file, with Freeze's text.
    void OnDamage(std::function<void(const std::string& message, bool otherFiles)> handler);
    // Called in place of the damage handler, in the same way, where the system refused a read of the file
    // (a failing disk, a lost share) and the check found no damage where it could read, or could not read
    // the pages at all (which proves nothing): the file could not be read. checked: the check read the
    // pages and found them whole. The text is SQLite's for an I/O error ("disk I/O error"), which the
    // caller gets too, as dberr::Unreadable (after "Backup failed: " from BackupTo). Nothing is frozen:
    // once the reads work again, so do the statements.
    void OnUnreadable(std::function<void(const std::string& message, bool checked)> handler);
    // Called in the same way where the system refused a write of the file: a write, the sync or the
    // truncation of what was written, the removal of its journal (the commit's last step), a full disk or
    // quota, a file or folder the program may not write; or where the check of the pages met what such a
    // write left to undo. The file could not be written. That says nothing of its pages, which are not
    // checked then (while the journal holds what the refused write left to undo, no read-only check may
    // read them). The text is SQLite's ("disk I/O error" with the system's cause where that is not the
    // drive's, "database or disk is full", "attempt to write a readonly database"), which the caller gets
    // too, as dberr::Unwritable; `why` tells what would mend it. The statement's transaction is undone (by
    // the next statement, once the file takes writes again: until then every statement fails so); nothing
    // is frozen.
    void OnUnwritable(std::function<void(const std::string& message, WriteRefusal why)> handler);
    // From now on nothing is written into the file: every statement that would write (a commit of what
    // was written before included) is refused before it runs, the transaction rolled back, as is a
    // copy with BackupTo; these refusals, and statements that fail on the damage, raise dberr::Damaged
    // with `why` (ExecuteSql: False with `why` as LastError). Reads go on as far as the file allows.
    // Holds until Thaw, also across a close: a file the connection opens meanwhile is opened read-only
    // and kept as found, and none is created.
    void Freeze(const std::string& why);
    void Thaw();
    // Freeze's text; empty when the file may be written.
    const std::string& Frozen() const;

    // For SQL from outside callers: no ATTACH or DETACH (so no other database file is reached), no
    // extension loading, only the SQL functions of an allow-list (the core, date, aggregate and window
    // functions), pragmas only to ask about the schema or read a harmless value (never the file's
    // path), the schema and its shadow tables safe from direct writes, values and SQL text no longer
    // than limits.valueBytes, and every statement interrupted after limits.statementTime (the caller
    // gets dberr::TimedOut). Holds until the connection is closed.
    void Confine(const ConfinedLimits& limits = {});
    bool Confined() const;
    // Interrupts what runs on the connection now (from any thread).
    void Interrupt();
    // The most memory SQLite may hold in the whole process (0: no limit); beyond it allocations fail
    // and the statement gets "out of memory".
    static void LimitEngineMemory(int64_t bytes);

    // For connections whose recordsets are mostly passed on as content (a server's answers): Query
    // writes the rows as content straight from the statement, and the recordset reads them into rows
    // only when they are first used. Content, rows and values are the same either way. Off by default.
    void QueryRowsAsContent(bool on);
    bool QueryRowsAsContent() const;
    // Told the size of each larger buffer before the rows a query writes as content take it; may raise,
    // which ends the query with that error. Belongs to this object: a connection that takes over its
    // database does not take it along.
    void ChargeQueryRowsTo(std::function<void(size_t bytes)> charge);

    // Takes over the open database of `other` (its file, mode, password and confinement); `other` is
    // left closed. This connection's own error text and affected rows start anew.
    void TakeDatabaseOf(SqliteConnection& other);
    // For handing the open database to its next user: rolls back a transaction left open. False when
    // the database is closed or still holds something of its last user (temporary tables, views,
    // triggers or indexes; any row it changed, which changes() and last_insert_rowid() would tell),
    // or the rollback failed.
    bool ReadyForNextUser();

    // The CREATE statement of a table (for copying its structure into another database); "" if none.
    std::string TableDefinition(std::string_view table);

    // Writes the pending changes of a recordset to this connection (used by cRecordset::SaveChanges).
    void ApplyChanges(dbdetail::RecordsetData& data);

private:
    struct Impl;
    std::unique_ptr<Impl> p_;
};

class SqliteConnection::PageCheck {
public:
    // PageDamage's answer (a file that no longer opens as a database is damaged too); "" also after Stop,
    // or when the check could not read the file (Unread() says why).
    std::string Run();
    // Why the last Run could not read the file (its reads refused, it does not open now, a refused write
    // left something to undo): its "" proves nothing then. Empty when it read the file.
    const std::string& Unread() const { return unread_; }
    // The last Run could not read the file because the journal beside it holds what a write the system
    // refused left to undo, which a check, reading only, may not do.
    bool UndoWaits() const { return undoWaits_; }
    // From any thread: a check not begun does not begin; one begun ends after its pass over the pages.
    void Stop() { stopped_ = true; }

private:
    friend class SqliteConnection;
    std::string path_, password_;
    bool thorough_ = false;
    bool confirmLocked_ = true; // a finding is checked again in a read transaction
    std::string unread_;
    bool undoWaits_ = false;
    std::atomic<bool> stopped_{false};
};

} // namespace pv

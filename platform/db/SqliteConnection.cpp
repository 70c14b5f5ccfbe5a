#include "platform/db/SqliteConnection.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/DbInternal.h"
#include "platform/db/SqlText.h"
#include "platform/db/cRecordset.h"

namespace pv {

using namespace dbdetail;

namespace {

bool IsMissingColumnMessage(std::string_view msg) {
    return msg.starts_with("no such column") || msg.find("has no column named") != std::string_view::npos;
}

[[noreturn]] void RaiseMessage(std::string msg) {
    int32_t number = IsMissingColumnMessage(msg) ? vberr::MissingColumn : dberr::Failed;
    Raise(number, std::move(msg));
}

[[noreturn]] void RaiseDb(sqlite3* db) { RaiseMessage(sqlite3_errmsg(db)); }

bool IsDamage(int code) { return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB; }

// A failure that names no cause of its own, as a page that does not read gives it: the cipher's failed check
// comes as "SQL logic error", the statements after it as "out of memory". A statement's own fault (a
// mistyped name, a broken rule, a value out of range) names its cause or has a code of its own.
bool Unexplained(int code, const std::string& message) {
    switch (code & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_NOMEM:
    case SQLITE_IOERR: return message == sqlite3_errstr(code & 0xFF);
    default: return IsDamage(code);
    }
}

// The failure came from the system refusing a read or write of the file (a failing disk, a lost share):
// an I/O error, or a damage code after a read of the file failed (SQLite answers a read refused with EIO
// as damage). sysErrno: the file's last failed system call, 0 for none.
bool ReadFailed(int code, int sysErrno) {
    return ((code & 0xFF) == SQLITE_IOERR && code != SQLITE_IOERR_NOMEM) || (IsDamage(code) && sysErrno != 0);
}

// The system's answers that say the drive has no room, or that the user may not write there.
bool NoRoom(int sysErrno) { return sysErrno == ENOSPC || sysErrno == EDQUOT; }
bool NoRight(int sysErrno) { return sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS; }

// What the system refused of the file where a failure came from that: a write, by SQLite's codes for a
// write, a sync, a truncation or the journal's removal, a full disk, and (where the handle was opened to
// write) a file or folder it may not write; also when a statement that only reads meets it: it undoes
// first what a refused write left in the journal. Else a read (ReadFailed).
enum class Refused { None, Read, Write };
Refused RefusedOf(int code, int sysErrno, bool mayWrite) {
    switch (code) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_DELETE:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_BEGIN_ATOMIC:
    case SQLITE_IOERR_COMMIT_ATOMIC:
    case SQLITE_IOERR_ROLLBACK_ATOMIC: return Refused::Write;
    // SQLite's own refusal of a file that was moved or removed while open: no answer of the system.
    case SQLITE_READONLY_DBMOVED: return Refused::None;
    default:
        if ((code & 0xFF) == SQLITE_FULL || (mayWrite && (code & 0xFF) == SQLITE_READONLY)) return Refused::Write;
        if ((code & 0xFF) == SQLITE_IOERR && (NoRoom(sysErrno) || NoRight(sysErrno))) return Refused::Write;
        return ReadFailed(code, sysErrno) ? Refused::Read : Refused::None;
    }
}

// What would mend a refused write: room on the drive, the right to write, or the drive itself.
WriteRefusal RefusalOf(int code, int sysErrno) {
    if ((code & 0xFF) == SQLITE_FULL) return WriteRefusal::Room;
    if ((code & 0xFF) == SQLITE_READONLY) return WriteRefusal::Right;
    if (NoRoom(sysErrno)) return WriteRefusal::Room;
    return NoRight(sysErrno) ? WriteRefusal::Right : WriteRefusal::Drive;
}

// What a refused write is told as: SQLite's text, and the system's cause where SQLite's I/O error hides one
// that is not the drive's (a quota used up, a drive made read-only).
std::string WriteText(int code, const std::string& message, int sysErrno) {
    if ((code & 0xFF) != SQLITE_IOERR) return message;
    std::string text = sqlite3_errstr(SQLITE_IOERR);
    if (sysErrno != 0 && sysErrno != EIO) text += " (" + std::error_code(sysErrno, std::generic_category()).message() + ")";
    return text;
}

// What a failure the system's refusal caused is told as: SQLite's text of an I/O error where it gave
// another (a read refused with EIO comes as "database disk image is malformed").
std::string IoText(int code, const std::string& message) {
    return (code & 0xFF) == SQLITE_IOERR ? message : sqlite3_errstr(SQLITE_IOERR);
}

// The file's last failed system call on the handle (0: none, or no file).
int FileErrno(sqlite3* db) {
    int error = 0;
    if (db) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}

// The system's answer behind the handle's last failure where it says no room or no right, as the engine
// took it when the failure came (a journal's answer is kept nowhere else, nor is one SQLite calls a full
// disk); else the file's last failed system call.
int SystemErrno(sqlite3* db) {
    if (!db) return 0;
    const int last = sqlite3_system_errno(db);
    return NoRoom(last) || NoRight(last) ? last : FileErrno(db);
}

// The findings of a check (a text may hold many lines): the first few, and how many more there are.
std::string CheckFindings(const std::vector<std::string>& texts) {
    constexpr size_t kShown = 3;
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            if (end > at) lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    std::string found;
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) found += (i ? "; " : "") + lines[i];
    if (lines.size() > kShown) found += " and " + std::to_string(lines.size() - kShown) + " more";
    return found;
}

std::vector<std::string> FirstColumn(const cRecordset& rs) {
    std::vector<std::string> texts;
    for (int row = 0; row < rs.RecordCount(); ++row) texts.push_back(rs.ValueMatrix(row, 0).ToString());
    return texts;
}

// What a check of a file's pages found: damage, or that it could not read them (the system's refusal,
// which proves nothing either way; or a refused write's undo waiting in the journal, which a check may not do).
struct PageFinding {
    std::string damage, unread;
    bool undoWaits = false;
    // As the checks of an open file tell it: a page that could not be read is what is wrong with it.
    std::string Told() const {
        return damage.empty() && !unread.empty() ? "a page of it does not read (" + unread + ")" : damage;
    }
};

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(st); }
};

void Bind(sqlite3* db, sqlite3_stmt* st, std::span<const Variant> params) {
    int expected = sqlite3_bind_parameter_count(st);
    if (static_cast<size_t>(expected) != params.size())
        Raise(vberr::InvalidCall, "The statement takes " + std::to_string(expected) + " bound values, " +
                                      std::to_string(params.size()) + " were given");
    for (int i = 0; i < expected; ++i) {
        const Variant& v = params[i];
        int rc = SQLITE_OK;
        switch (v.Type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Missing: rc = sqlite3_bind_null(st, i + 1); break;
        case VarType::Boolean: rc = sqlite3_bind_int64(st, i + 1, v.ToBool() ? -1 : 0); break;
        case VarType::Integer:
        case VarType::Long: rc = sqlite3_bind_int64(st, i + 1, v.ToLong()); break;
        case VarType::Double: rc = sqlite3_bind_double(st, i + 1, v.ToDouble()); break;
        case VarType::String: {
            auto& s = v.AsString();
            rc = sqlite3_bind_text64(st, i + 1, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        case VarType::Bytes: {
            auto& b = v.AsBytes();
            rc = b.empty() ? sqlite3_bind_zeroblob(st, i + 1, 0)
                           : sqlite3_bind_blob64(st, i + 1, b.data(), b.size(), SQLITE_STATIC);
            break;
        }
        default: Raise(vberr::TypeMismatch, "A bound value must be a number, text, bytes or Null");
        }
        if (rc != SQLITE_OK) RaiseDb(db);
    }
}

// Only while the connection's lock is held: the column's value is read without taking it again.
Variant ColumnValue(sqlite3_stmt* st, int i) {
    sqlite3_value* v = sqlite3_column_value(st, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Variant(static_cast<long long>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return Variant(std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
        auto p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        int n = sqlite3_value_bytes(v);
        return Variant(p ? Bytes(p, p + n) : Bytes());
    }
    default: return Variant::Null();
    }
}

// The first word of the statement's text is `word` (any case).
bool StartsWith(sqlite3_stmt* st, std::string_view word) {
    const char* sql = sqlite3_sql(st);
    while (sql && std::isspace(static_cast<unsigned char>(*sql))) ++sql;
    if (!sql) return false;
    std::string_view text(sql);
    return text.size() >= word.size() && EqualsNoCase(text.substr(0, word.size()), word) &&
           (text.size() == word.size() || !std::isalnum(static_cast<unsigned char>(text[word.size()])));
}

// COMMIT or END [TRANSACTION]: the statement that ends a transaction (RELEASE of a savepoint that
// began one is the caller's to undo, as SqliteSavepoint does).
bool IsCommit(sqlite3_stmt* st) { return StartsWith(st, "COMMIT") || StartsWith(st, "END"); }
// A statement that may store what its transaction wrote.
bool EndsTransaction(sqlite3_stmt* st) { return IsCommit(st) || StartsWith(st, "RELEASE"); }

// True when nothing but blanks, semicolons and comments follow the first statement.
bool NothingFollows(sqlite3* db, const char* tail) {
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &st, &next) != SQLITE_OK) return false;
        bool statement = st != nullptr;
        sqlite3_finalize(st);
        if (statement || next == tail) return !statement;
        tail = next;
    }
    return true;
}

// Gives `from` the name `to` unless a file has that name: 0, EEXIST or another errno.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without it: a hard link does not replace either.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

} // namespace

int KeySqliteHandle(sqlite3* db, std::string_view password) {
    int rc = sqlite3_key(db, password.data(), static_cast<int>(password.size()));
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
    return rc;
}

struct SqliteConnection::Impl {
    sqlite3* db = nullptr;
    std::string path, tried;
    std::string password;
    std::string lastError;
    bool readOnly = false;
    bool confined = false;
    bool rowsAsContent = false;
    std::function<void(size_t)> rowsCharge;
    int affected = 0;
    std::function<void(const std::string&, bool)> onDamage;
    std::function<void(const std::string&, bool)> onUnreadable;
    std::function<void(const std::string&, WriteRefusal)> onUnwritable;
    bool damaged = false; // a statement met damage since the file was opened
    std::string frozen;   // Freeze's text: nothing more is written into the file
    bool reopen = false;  // frozen, the handle met damage: it answers nothing more, a new one reads on
    bool reopened = false; // read-only by Reopen
    // The system refused a read of the encrypted file: the cipher may keep the page it could not read as a
    // lasting failure of the handle, which then answers every statement as out of memory. A new handle
    // takes its place before the next statement outside a transaction, once one opens.
    bool renew = false;
    // The last failure: SQLite's code and the file's last failed system call then.
    int failedCode = SQLITE_OK, failedErrno = 0;
    WriteRefusal openWriteRefused = WriteRefusal::None; // the last OpenDB failed so
    ConfinedLimits limits;
    std::atomic<int64_t> deadline{0}; // steady-clock ticks; 0: none
    std::atomic<bool> timedOut{false};

    // The file is closed; a freeze stays (only Thaw ends it): a file found damaged is never written by the
    // connection that found it.
    void Close() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        damaged = false;
        reopen = reopened = renew = false;
        path.clear();
        password.clear();
        readOnly = false;
        confined = false;
        limits = {};
    }
    sqlite3* Need() {
        if (!db) Raise(dberr::NotOpen, lastError.empty() ? "The database is not open" : "The database is not open: " + lastError);
        if (reopen) Reopen();
        else if (renew && sqlite3_get_autocommit(db)) Reopen(!readOnly);
        return db;
    }
    // Once a page did not read, SQLite answers every statement after it as out of memory: a frozen file
    // is opened anew, read-only, before the next statement, so that reads go on as far as it allows
    // (and a file thawed again read-write). The old handle goes with its transaction. A handle to renew
    // stays until a new one opens.
    void Reopen(bool writable = false) {
        reopen = false;
        sqlite3* h = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &h, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK && !password.empty()) rc = KeySqliteHandle(h, password);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(h);
            return;
        }
        sqlite3_busy_timeout(h, 5000);
        sqlite3_close_v2(db);
        db = h;
        damaged = renew = false;
        reopened = !writable;
        if (!frozen.empty()) KeepAsFound();
        WatchProgress();
    }
    // SQLite's own refusal of writes too, and no checkpoint at the close.
    void KeepAsFound() {
        sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // One statement of ours (a transaction's begin or end). context: put before the message of a failure.
    void Exec(const char* sql, std::string_view context = {}) {
        Stmt s;
        if (sqlite3_prepare_v2(Need(), sql, -1, &s.st, nullptr) != SQLITE_OK) Fail(nullptr, context);
        Gate(s.st);
        if (const int rc = sqlite3_step(s.st); rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(s.st, context);
    }
    // The failure of the statement just prepared or stepped; one stopped by its time limit says so.
    // st: the statement that failed, where one ran.
    [[noreturn]] void Fail(sqlite3_stmt* st = nullptr, std::string_view context = {}) {
        Fail(sqlite3_extended_errcode(db), sqlite3_errmsg(db), st, context);
    }
    [[noreturn]] void Fail(int code, std::string message, sqlite3_stmt* st = nullptr, std::string_view context = {}) {
        const Refused refused = RefusedOf(code, FileErrno(db), MayWrite());
        const bool suspect = IsDamage(code) || Unexplained(code, message) || refused == Refused::Write;
        Fail(code, std::move(message), st, suspect ? Check::Watched : Check::None, refused, context);
    }
    // The handle was opened to write, and nothing of the program keeps it from writing.
    bool MayWrite() const { return !readOnly && !reopened && frozen.empty(); }
    // Which failures are checked against the file's pages: none, those of a watched file, all.
    enum class Check { None, Watched, Always };
    // refused: what the system refused of this file. context: put before the message.
    [[noreturn]] void Fail(int code, std::string message, sqlite3_stmt* st, Check check, Refused refused,
                           std::string_view context = {}) {
        failedCode = code;
        failedErrno = FileErrno(db);
        if (code == SQLITE_INTERRUPT && timedOut)
            Raise(dberr::TimedOut, "The statement ran longer than " + std::to_string(limits.statementTime.count()) +
                                       " ms and was stopped");
        WriteRefusal why = WriteRefusal::None;
        const Cause cause =
            check == Check::None ? Cause::Own : Judge(code, message, check == Check::Always, refused, why);
        const bool damage = cause == Cause::Damage;
        const bool unread = cause == Cause::Unreadable || cause == Cause::Unchecked;
        if (onUnreadable && unread) onUnreadable(message, cause == Cause::Unreadable);
        if (onUnwritable && cause == Cause::Unwritable) onUnwritable(message, why);
        message.insert(0, context);
        if (onDamage && damage) onDamage(message, OtherFiles(st)); // may freeze the file
        // Not a confined handle (a new one would not be), nor one that reaches other files.
        renew = renew || (unread && !password.empty() && !confined && !OtherFiles(st));
        reopen = reopen || (!frozen.empty() && damage);
        if (!frozen.empty() && damage) Raise(dberr::Damaged, frozen);
        if (!frozen.empty() && (code & 0xFF) == SQLITE_READONLY) Refuse();
        if (unread) Raise(dberr::Unreadable, std::move(message));
        if (cause == Cause::Unwritable) Raise(dberr::Unwritable, std::move(message));
        RaiseMessage(std::move(message));
    }
    // What a failure that may be of the file's pages is of: damage, a file the system could not read (the
    // check read its pages and found them whole, or could not read them), a file it could not write, or the
    // statement's own cause.
    enum class Cause { Own, Damage, Unreadable, Unchecked, Unwritable };
    // On a handle that met damage, or a file kept as found, it is damage. Where the file is not watched
    // (and `always` is not set) SQLite's damage codes are damage and nothing else is checked. A write the
    // system refused is told so, unchecked, with what would mend it in `why`. Otherwise the file's pages are
    // checked now, each time: damage found is damage, with the check's finding as the message; a check that
    // met what a refused write left to undo tells of a write that could not be made; where the check could
    // not read them, or the system refused a read, the file could not be read, and the message says so; else
    // the failure is the statement's own.
    Cause Judge(int code, std::string& message, bool always, Refused refused, WriteRefusal& why) {
        if (refused == Refused::None && renew) refused = Refused::Read;
        if (damaged || !frozen.empty()) {
            damaged = true;
            return Cause::Damage;
        }
        if (path.empty() || (!onDamage && !always)) {
            damaged = IsDamage(code);
            return damaged ? Cause::Damage : Cause::Own;
        }
        if (refused == Refused::Write) {
            const int sysErrno = SystemErrno(db);
            message = WriteText(code, message, sysErrno);
            why = RefusalOf(code, sysErrno);
            return Cause::Unwritable;
        }
        const bool readFailed = refused == Refused::Read;
        PageCheck check;
        check.path_ = path;
        check.password_ = password;
        // While this handle holds the write lock no other writer can change a page, and a read transaction
        // of the check would wait for it: one pass suffices.
        check.confirmLocked_ = !Writing();
        // Damage whose pages keep valid checksums shows only in the tables: where SQLite calls it damage.
        check.thorough_ = IsDamage(code) && !readFailed;
        std::string found = check.Run();
        if (!found.empty()) {
            message = std::move(found);
            damaged = true;
            return Cause::Damage;
        }
        // Not this handle's own journal, of the transaction it writes: one nobody writes, left to undo.
        if (check.undoWaits_ && !Writing()) {
            message = IoText(code, message);
            why = WriteRefusal::Drive;
            return Cause::Unwritable;
        }
        if (check.unread_.empty() && !readFailed) return Cause::Own;
        if (!check.unread_.empty()) {
            message = check.unread_;
            return Cause::Unchecked;
        }
        message = IoText(code, message);
        return Cause::Unreadable;
    }
    // A statement refused on a frozen file: the damage handler hears of it first.
    [[noreturn]] void Refuse() {
        if (onDamage) onDamage(frozen, false);
        Raise(dberr::Damaged, frozen);
    }
    // True when a database file besides the connection's own is attached, or the statement attaches one.
    bool OtherFiles(sqlite3_stmt* st) const {
        if (st && StartsWith(st, "ATTACH")) return true;
        for (int i = 2; const char* name = sqlite3_db_name(db, i); ++i)
            if (const char* file = sqlite3_db_filename(db, name); file && *file) return true;
        return false;
    }
    bool Writing() const { return db && sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE; }
    // Before a statement runs on a frozen file: one that would write is refused; one that would store
    // what its transaction wrote before is refused and the transaction rolled back.
    void Gate(sqlite3_stmt* st) {
        if (frozen.empty() || !st) return;
        const bool commit = Writing() && EndsTransaction(st);
        if (sqlite3_stmt_readonly(st) && !commit) return;
        if (commit) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        Refuse();
    }
    static int Progress(void* self) {
        auto* im = static_cast<Impl*>(self);
        if (im->limits.stop && im->limits.stop->load()) return 1;
        int64_t end = im->deadline.load(std::memory_order_relaxed);
        if (end && std::chrono::steady_clock::now().time_since_epoch().count() > end) {
            im->timedOut = true;
            return 1;
        }
        return 0;
    }
    void WatchProgress() {
        if (db && confined) sqlite3_progress_handler(db, 1000, &Impl::Progress, this);
    }
    // The time limit of one statement, from its first step to its end.
    struct Clock {
        Impl& im;
        explicit Clock(Impl& i) : im(i) {
            im.timedOut = false;
            auto limit = im.limits.statementTime;
            im.deadline = im.confined && limit.count() > 0
                              ? (std::chrono::steady_clock::now() + limit).time_since_epoch().count()
                              : 0;
        }
        ~Clock() { im.deadline = 0; }
        Clock(const Clock&) = delete;
        Clock& operator=(const Clock&) = delete;
    };
    // Opens, applies the key and proves the file readable; returns the failure text or "" (and in `code`
    // SQLite's extended result code, in `sysErrno` the file's last failed system call).
    std::string OpenChecked(const std::string& file, const std::string& pw, int flags, const char* vfs = nullptr,
                            int* code = nullptr, int* sysErrno = nullptr) {
        sqlite3* h = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &h, flags, vfs);
        std::string err;
        if (rc == SQLITE_OK && !pw.empty()) rc = KeySqliteHandle(h, pw);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(h, 5000);
            rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        if (code) *code = rc == SQLITE_OK || !h ? rc : sqlite3_extended_errcode(h);
        if (sysErrno) *sysErrno = rc == SQLITE_OK ? 0 : FileErrno(h);
        if (rc != SQLITE_OK) {
            err = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
            sqlite3_close_v2(h);
            return err;
        }
        db = h;
        return {};
    }
    // The checks of the open file: each page against its checksum (an encrypted file), SQLite's quick check
    // of the tables. A read the system refused is told apart from damage: it proves nothing.
    PageFinding Pages(SqliteConnection& self, bool checksums, bool tables) {
        failedCode = SQLITE_OK;
        try {
            if (checksums) {
                // One row for each page whose checksum differs or that did not read, none when all agree.
                std::vector<std::string> found;
                bool unread = false;
                for (std::string& text : FirstColumn(*self.Query("PRAGMA cipher_integrity_check"))) {
                    if (text.starts_with("error reading ")) unread = true;
                    else found.push_back(std::move(text));
                }
                if (!found.empty()) return {"the check of its pages found: " + CheckFindings(found), ""};
                if (unread) return {"", sqlite3_errstr(SQLITE_IOERR)};
            }
            if (!tables) return {};
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            const int64_t pages = self.Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
            const int64_t pageSize = self.Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
            // The check allocates by the header's claim: half a gigabyte for a damaged header of a tiny file.
            if (!ec && (pages < 0 || pageSize <= 0 || pages > int64_t(size) / pageSize))
                return {"its header claims " + std::to_string(pages) + " pages of " + std::to_string(pageSize) +
                            " bytes, more than the file's " + std::to_string(size) + " bytes hold",
                        ""};
            auto rs = self.Query("PRAGMA quick_check");
            if (rs->RecordCount() == 1 && rs->ValueMatrix(0, 0).ToString() == "ok") return {};
            return {"the check of its pages found: " + CheckFindings(FirstColumn(*rs)), ""};
        } catch (const VbError& e) {
            return FindingOf(e);
        }
    }
    // What a check's statement that failed found: a read the system refused, an undo it may not do, or a
    // page that does not read.
    PageFinding FindingOf(const VbError& e) const {
        if (failedCode == SQLITE_READONLY_ROLLBACK) return {"", e.Description(), true};
        if (ReadFailed(failedCode, failedErrno)) return {"", IoText(failedCode, e.Description())};
        return {"a page of it does not read (" + e.Description() + ")", ""};
    }
};

SqliteConnection::SqliteConnection() : p_(std::make_unique<Impl>()) {}
SqliteConnection::~SqliteConnection() { p_->Close(); }

bool SqliteConnection::OpenDB(const std::string& path, const std::string& password, bool readOnly) {
    p_->Close();
    p_->lastError.clear();
    p_->openWriteRefused = WriteRefusal::None;
    p_->tried = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        p_->lastError = "File not found: " + path;
        return false;
    }
    // A frozen connection opens every file read-only, as it is (a journal left beside it is not rolled
    // back into it).
    const bool frozen = !p_->frozen.empty();
    int flags = readOnly || frozen ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    int code = SQLITE_OK, sysErrno = 0;
    std::string err = p_->OpenChecked(path, password, flags, nullptr, &code, &sysErrno);
    if (!err.empty()) {
        if (RefusedOf(code, sysErrno, !readOnly && !frozen) == Refused::Write) {
            p_->openWriteRefused = RefusalOf(code, sysErrno);
            err = WriteText(code, err, sysErrno);
        }
        p_->lastError = std::move(err);
        return false;
    }
    p_->path = path;
    p_->password = password;
    p_->readOnly = readOnly;
    p_->reopened = frozen && !readOnly;
    if (frozen) p_->KeepAsFound();
    return true;
}

bool SqliteConnection::CreateNewDB(const std::string& path, const std::string& password) {
    p_->Close();
    p_->lastError.clear();
    p_->tried = path;
    if (!p_->frozen.empty()) {
        p_->lastError = p_->frozen;
        return false;
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        p_->lastError = "File already exists: " + path;
        return false;
    }
    std::string err = p_->OpenChecked(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (err.empty()) {
        // Write the first page now, so that the file carries its encryption from the start.
        char* msg = nullptr;
        if (sqlite3_exec(p_->db, "CREATE TABLE pv_init(x); DROP TABLE pv_init;", nullptr, nullptr, &msg) != SQLITE_OK) {
            err = msg ? msg : "cannot create the database";
            sqlite3_free(msg);
            sqlite3_close_v2(p_->db);
            p_->db = nullptr;
            std::filesystem::remove(path, ec);
        }
    }
    if (!err.empty()) {
        p_->lastError = std::move(err);
        return false;
    }
    p_->path = path;
    p_->password = password;
    return true;
}

void SqliteConnection::CloseDB() { p_->Close(); }
bool SqliteConnection::IsOpen() const { return p_->db != nullptr; }
bool SqliteConnection::ReadOnly() const { return p_->readOnly; }
const std::string& SqliteConnection::FileName() const { return p_->path; }
const std::string& SqliteConnection::FileTried() const { return p_->tried; }
const std::string& SqliteConnection::LastError() const { return p_->lastError; }
WriteRefusal SqliteConnection::OpenWriteRefused() const { return p_->openWriteRefused; }

std::string SqliteConnection::NotWritable() const {
    const std::string refused = sqlite3_errstr(SQLITE_READONLY);
    if (!p_->db) return "The database is not open";
    if (!p_->MayWrite() || sqlite3_db_readonly(p_->db, "main") != 0) return refused;
    // The journal is made beside the file: its folder must take a new file. Asked as the engine asks.
    const std::string folder = std::filesystem::path(p_->path).parent_path().string();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    int writable = 0;
    if (vfs->xAccess(vfs, folder.empty() ? "." : folder.c_str(), SQLITE_ACCESS_READWRITE, &writable) != SQLITE_OK ||
        !writable)
        return refused;
    return {};
}
int64_t SqliteConnection::LastInsertID() const { return p_->db ? sqlite3_last_insert_rowid(p_->db) : 0; }
int SqliteConnection::AffectedRows() const { return p_->affected; }

std::shared_ptr<cRecordset> SqliteConnection::Query(std::string_view sqlText, std::span<const Variant> params) {
    sqlite3* db = p_->Need();
    PreparedText text = PrepareText(sqlText, params);
    Stmt plain;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.sql.c_str(), static_cast<int>(text.sql.size()), &plain.st, &tail) != SQLITE_OK)
        p_->Fail();
    if (!plain.st) Raise(vberr::InvalidCall, "Empty SQL statement");
    if (!NothingFollows(db, tail)) Raise(vberr::InvalidCall, "Query runs one statement only");
    p_->Gate(plain.st);

    auto rs = std::make_shared<cRecordset>();
    RecordsetData& d = rs->Data();
    int n = sqlite3_column_count(plain.st);
    std::string table, dbName;
    bool single = n > 0;
    for (int i = 0; i < n && single; ++i) {
        const char* t = sqlite3_column_table_name(plain.st, i);
        const char* o = sqlite3_column_origin_name(plain.st, i);
        if (!t || !o) { single = false; break; }
        if (i == 0) {
            table = t;
            const char* dn = sqlite3_column_database_name(plain.st, i);
            dbName = dn ? dn : "main";
        } else if (!EqualsNoCase(table, t)) {
            single = false;
        }
    }

    // Rows of one table get their rowid as a hidden first column so that they can be written back.
    Stmt keyed;
    sqlite3_stmt* st = plain.st;
    int first = 0;
    if (single && text.plainSelect && text.afterSelect > 0) {
        std::string inj = text.sql.substr(0, text.afterSelect) + " _rowid_ AS pv_rowid__," + text.sql.substr(text.afterSelect);
        if (sqlite3_prepare_v2(db, inj.c_str(), static_cast<int>(inj.size()), &keyed.st, nullptr) == SQLITE_OK &&
            keyed.st && sqlite3_column_count(keyed.st) == n + 1) {
            st = keyed.st;
            first = 1;
        }
    }
    Bind(db, st, text.params);

    d.columns.resize(n);
    for (int i = 0; i < n; ++i) {
        auto& c = d.columns[i];
        const char* nm = sqlite3_column_name(st, i + first);
        const char* dt = sqlite3_column_decltype(st, i + first);
        c.name = nm ? nm : "";
        c.declType = dt ? dt : "";
        if (first) {
            const char* on = sqlite3_column_origin_name(st, i + first);
            c.origin = on ? on : "";
            const char* type = nullptr;
            int pk = 0;
            if (d.pkColumn < 0 &&
                sqlite3_table_column_metadata(db, dbName.c_str(), table.c_str(), c.origin.c_str(), &type, nullptr,
                                              nullptr, &pk, nullptr) == SQLITE_OK &&
                pk && type && EqualsNoCase(type, "INTEGER"))
                d.pkColumn = i;
        }
    }
    if (first) d.baseTable = table;

    // Held across the rows, the connection's lock is taken once, not again in every column read.
    struct HoldLock {
        sqlite3_mutex* m;
        ~HoldLock() { sqlite3_mutex_leave(m); }
    } hold{sqlite3_db_mutex(db)};
    sqlite3_mutex_enter(hold.m);
    Impl::Clock clock(*p_);
    d.pos = 0;
    d.connection = weak_from_this().expired() ? std::weak_ptr<SqliteConnection>()
                                              : std::static_pointer_cast<SqliteConnection>(shared_from_this());
    if (p_->rowsAsContent) {
        ContentBuilder out(d, size_t(64) << 10);
        out.ChargeGrowthTo(p_->rowsCharge);
        bool everyRowKeyed = true;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) p_->Fail(st);
            if (first) {
                sqlite3_value* key = sqlite3_column_value(st, 0);
                bool keyed = sqlite3_value_type(key) == SQLITE_INTEGER;
                everyRowKeyed &= keyed;
                out.BeginRow(keyed, sqlite3_value_int64(key));
            } else {
                out.BeginRow(false, 0);
            }
            for (int i = first; i < n + first; ++i) {
                sqlite3_value* v = sqlite3_column_value(st, i);
                switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: out.Long(sqlite3_value_int64(v)); break;
                case SQLITE_FLOAT: out.Double(sqlite3_value_double(v)); break;
                case SQLITE_TEXT: {
                    const unsigned char* p = sqlite3_value_text(v);
                    out.Text(p, static_cast<size_t>(sqlite3_value_bytes(v)));
                    break;
                }
                case SQLITE_BLOB: {
                    const void* p = sqlite3_value_blob(v);
                    out.Blob(p, p ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0);
                    break;
                }
                default: out.Null();
                }
            }
        }
        size_t rows = out.Rows();
        rs->SetWrittenRows(out.Finish(first && !everyRowKeyed), rows);
        return rs;
    }
    for (;;) {
        int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) p_->Fail(st);
        Row row;
        row.values.reserve(n);
        if (first) {
            sqlite3_value* key = sqlite3_column_value(st, 0);
            row.hasRowid = sqlite3_value_type(key) == SQLITE_INTEGER;
            row.rowid = sqlite3_value_int64(key);
            if (!row.hasRowid) d.baseTable.clear();
        }
        for (int i = 0; i < n; ++i) row.values.push_back(ColumnValue(st, i + first));
        d.rows.push_back(std::move(row));
    }
    return rs;
}

bool SqliteConnection::ExecuteSql(std::string_view sqlText, std::span<const Variant> params) {
    p_->lastError.clear();
    p_->affected = 0;
    const bool hadTransaction = InTransaction();
    try {
        sqlite3* db = p_->Need();
        PreparedText text = PrepareText(sqlText, params);
        const char* cur = text.sql.c_str();
        const char* end = cur + text.sql.size();
        bool boundOnce = false;
        while (cur < end) {
            Stmt s;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db, cur, static_cast<int>(end - cur), &s.st, &tail) != SQLITE_OK) p_->Fail();
            cur = tail;
            if (!s.st) continue;
            if (boundOnce && !text.params.empty())
                Raise(vberr::InvalidCall, "Bound values need a single statement");
            p_->Gate(s.st);
            Bind(db, s.st, boundOnce ? std::span<const Variant>() : std::span<const Variant>(text.params));
            boundOnce = true;
            Impl::Clock clock(*p_);
            int rc;
            while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) {
                // A commit that fails keeps its transaction open, as does a failure after a BEGIN of
                // this text: every later write would land in it and be lost at close. It is undone,
                // and the caller hears of the failure once.
                int code = sqlite3_extended_errcode(db);
                std::string msg = sqlite3_errmsg(db);
                if (InTransaction() && (!hadTransaction || IsCommit(s.st)))
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                p_->Fail(code, std::move(msg), s.st);
            }
            p_->affected += sqlite3_changes(db);
        }
        return true;
    } catch (const VbError& e) {
        p_->lastError = e.Description();
        if (!hadTransaction && InTransaction()) sqlite3_exec(p_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
}

void SqliteConnection::BeginTrans() { p_->Exec("BEGIN"); }
void SqliteConnection::CommitTrans() {
    sqlite3* db = p_->Need();
    // A transaction a refusal ended.
    if (!p_->frozen.empty() && sqlite3_get_autocommit(db)) p_->Refuse();
    try {
        p_->Exec("COMMIT");
    } catch (const VbError&) {
        // A commit refused by a busy database leaves the transaction open, and every later write would
        // land in it and be lost at close: undo it, and the caller hears of the failure once.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}
void SqliteConnection::RollbackTrans() {
    if (p_->db && !sqlite3_get_autocommit(p_->db)) p_->Exec("ROLLBACK");
}
bool SqliteConnection::InTransaction() const { return p_->db && !sqlite3_get_autocommit(p_->db); }

bool SqliteConnection::BackupTo(const std::string& path) {
    sqlite3* src = p_->Need();
    if (!p_->frozen.empty()) p_->Refuse();
    std::error_code ec;
    // A name taken is the answer: the file there is neither replaced nor read.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
    // What a refused write left in this file's journal is undone first, and a failure of that is told as
    // this file's: a write the copy cannot make after it is the copy's own.
    p_->Exec("SELECT count(*) FROM sqlite_master", "Backup failed: ");
    const auto copyRefused = [&](const std::string& why) {
        Raise(dberr::Failed, "Backup failed: the copy " + path + " could not be written: " + why);
    };
    std::string tmpl = path + BackupPartMark + "XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) copyRefused(std::error_code(errno, std::generic_category()).message());
    // The lock tells RemoveAbandonedBackups that the copy is being written; it goes with the process.
    flock(fd, LOCK_EX);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    std::string err;
    int code = SQLITE_OK;
    sqlite3* dst = nullptr;
    if (sqlite3_open_v2(tmpl.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        (!p_->password.empty() && KeySqliteHandle(dst, p_->password) != SQLITE_OK)) {
        err = dst ? sqlite3_errmsg(dst) : "cannot open the backup file";
    } else if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
        int rc;
        while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK) sqlite3_sleep(20);
        }
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) err = sqlite3_errstr(rc), code = rc;
    } else {
        err = sqlite3_errmsg(dst);
    }
    const int copyErrno = SystemErrno(dst); // a write of the copy the system refused
    sqlite3_close_v2(dst);
    bool taken = false;
    if (err.empty()) {
        const int e = RenameNoReplace(tmpl, path);
        taken = e == EEXIST;
        if (e && !taken) err = std::error_code(e, std::generic_category()).message();
    }
    if (!err.empty() || taken) {
        // An encrypted copy that failed midway keeps its journal: nothing of it may stay behind.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(tmpl + suffix, ec);
        if (taken) return false;
        // This database is only read meanwhile: what failed outside the copy's steps (its opening, its name),
        // and a write refused in them (a full disk, a folder it may not write), is the copy's, named with the
        // system's cause.
        if (code == SQLITE_OK) copyRefused(err);
        if (RefusedOf(code, copyErrno, true) == Refused::Write) copyRefused(WriteText(code, err, copyErrno));
        // A page of this database that did not read (its damage, or a read the system refused) is told as
        // a statement's is. The copy does not always say so ("SQL logic error"): its pages are checked
        // whenever it fails midway.
        p_->Fail(code, err, nullptr, Impl::Check::Always,
                 copyErrno == 0 ? RefusedOf(code, FileErrno(src), false) : Refused::None, "Backup failed: ");
    }
    return true;
}

int SqliteConnection::RemoveAbandonedBackups(const std::string& folder,
                                             const std::function<bool(std::string_view)>& isCopy) {
    namespace fs = std::filesystem;
    // "<copy>.part-" and six letters or digits, as mkstemp makes them, of a copy isCopy accepts. (Earlier
    // builds' "<copy>." and six characters cannot be told from a user's "<copy>.backup".)
    auto temporary = [&](std::string_view name) {
        const std::string_view mark = BackupPartMark;
        if (name.size() < mark.size() + 6) return false;
        const std::string_view tail = name.substr(name.size() - 6), copy = name.substr(0, name.size() - 6 - mark.size());
        return name.substr(copy.size(), mark.size()) == mark &&
               std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(uint8_t(c)) != 0; }) &&
               isCopy(copy);
    };
    constexpr const char* kJournals[] = {"-journal", "-wal", "-shm"};
    std::error_code ec;
    std::vector<fs::path> parts, journals;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        if (temporary(name)) {
            parts.push_back(it->path());
            continue;
        }
        // A journal whose copy is gone already.
        for (std::string_view journal : kJournals)
            if (name.ends_with(journal) && temporary(std::string_view(name).substr(0, name.size() - journal.size())))
                journals.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& part : parts) {
        const int fd = open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        const bool abandoned = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (abandoned) {
            if (fs::remove(part, ec)) ++removed;
            for (const char* journal : kJournals)
                if (fs::remove(part.string() + journal, ec)) ++removed;
        }
        close(fd);
    }
    for (const fs::path& journal : journals) {
        const std::string name = journal.string();
        const std::string part = name.substr(0, name.rfind('-'));
        if (!fs::exists(part, ec) && fs::remove(journal, ec)) ++removed;
    }
    return removed;
}

std::string SqliteConnection::Damage() { return p_->Pages(*this, false, true).Told(); }

std::string SqliteConnection::PageDamage() {
    return p_->Pages(*this, !p_->password.empty(), p_->password.empty()).Told();
}

std::shared_ptr<SqliteConnection::PageCheck> SqliteConnection::NewPageCheck(bool thorough) const {
    p_->Need();
    auto check = std::make_shared<PageCheck>();
    check->path_ = p_->path;
    check->password_ = p_->password;
    check->thorough_ = thorough;
    return check;
}

std::string SqliteConnection::PageCheck::Run() {
    // The first pass takes none of the file's locks (the pass holds a read lock from its start to its
    // end, and a writer of the program waiting that long would give up), read-only: it changes nothing.
    // A page read while another connection wrote it may look damaged, so a finding counts only when a
    // second pass inside a read transaction, which no write enters, finds damage too.
    auto pass = [&](const char* vfs, bool locked) -> PageFinding {
        if (stopped_) return {};
        SqliteConnection c;
        int code = SQLITE_OK, sysErrno = 0;
        const std::string err = c.p_->OpenChecked(path_, password_, SQLITE_OPEN_READONLY, vfs, &code, &sysErrno);
        // The file opened with this password before: one that no longer opens as a database is damaged; one
        // that does not open now for another cause (its reads refused, a lock held long) was not checked.
        if (!err.empty()) {
            if (IsDamage(code) && !ReadFailed(code, sysErrno))
                return {"it does not open as a database any more (" + err + ")", ""};
            return {"", ReadFailed(code, sysErrno) ? IoText(code, err) : err, code == SQLITE_READONLY_ROLLBACK};
        }
        c.p_->path = path_;
        c.p_->password = password_;
        c.p_->readOnly = true;
        try {
            if (locked) {
                c.BeginTrans();
                c.Query("SELECT count(*) FROM sqlite_master");
            }
        } catch (const VbError& e) {
            return c.p_->FindingOf(e);
        }
        const bool encrypted = !password_.empty();
        PageFinding found = c.p_->Pages(c, encrypted, !encrypted);
        if (found.damage.empty() && found.unread.empty() && encrypted && thorough_)
            found = c.p_->Pages(c, false, true);
        return found;
    };
    unread_.clear();
    undoWaits_ = false;
    PageFinding found = pass("unix-none", false);
    if (!found.damage.empty() && confirmLocked_) found = pass(nullptr, true);
    if (stopped_) return {};
    unread_ = found.unread;
    undoWaits_ = found.undoWaits;
    return found.damage;
}

void SqliteConnection::OnDamage(std::function<void(const std::string&, bool)> handler) {
    p_->onDamage = std::move(handler);
}

void SqliteConnection::OnUnreadable(std::function<void(const std::string&, bool)> handler) {
    p_->onUnreadable = std::move(handler);
}

void SqliteConnection::OnUnwritable(std::function<void(const std::string&, WriteRefusal)> handler) {
    p_->onUnwritable = std::move(handler);
}

void SqliteConnection::Freeze(const std::string& why) {
    // Also from inside a failing statement: the handle stays until the next one.
    if (!p_->db) Raise(dberr::NotOpen, "The database is not open");
    p_->frozen = why.empty() ? "The database is kept as it is" : why;
    p_->reopen = p_->damaged;
    p_->KeepAsFound();
}

void SqliteConnection::Thaw() {
    if (p_->frozen.empty()) return;
    p_->frozen.clear();
    p_->reopen = false;
    if (!p_->db) return;
    if (p_->reopened) return p_->Reopen(!p_->readOnly);
    sqlite3_exec(p_->db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    sqlite3_db_config(p_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

const std::string& SqliteConnection::Frozen() const { return p_->frozen; }

namespace {
bool Listed(const char* name, std::initializer_list<const char*> list) {
    if (!name) return false;
    for (const char* n : list)
        if (EqualsNoCase(name, n)) return true;
    return false;
}

// The SQL functions outside callers may use: the core's, dates, aggregates and windows. Not the ones
// that read the engine's insides (rtreenode, fts3_tokenizer, sqlite_compileoption_get, the cipher's own)
// or that nothing of ours needs.
bool AllowedFunction(const char* name) {
    return Listed(name, {"abs", "char", "coalesce", "concat", "concat_ws", "format", "glob", "hex", "if", "ifnull",
                         "iif", "instr", "last_insert_rowid", "changes", "total_changes", "length", "octet_length",
                         "like", "likelihood", "likely", "unlikely", "lower", "upper", "ltrim", "rtrim", "trim", "max",
                         "min", "nullif", "printf", "quote", "random", "randomblob", "replace", "round", "sign",
                         "substr", "substring", "typeof", "unhex", "unicode", "zeroblob", "sqlite_version", "date",
                         "time", "datetime", "julianday", "unixepoch", "strftime", "timediff", "current_date",
                         "current_time", "current_timestamp", "avg", "count", "group_concat", "string_agg", "sum",
                         "total", "row_number", "rank", "dense_rank", "percent_rank", "cume_dist", "ntile", "lag",
                         "lead", "first_value", "last_value", "nth_value",
                         // what ALTER TABLE runs inside (callers cannot call these themselves)
                         "sqlite_rename_column", "sqlite_rename_table", "sqlite_rename_test", "sqlite_drop_column",
                         "sqlite_rename_quotefix"});
}

// Pragmas that ask about the schema or read a harmless value; database_list (the file's path),
// function and module lists, compile options and the cipher's settings are not among them.
bool SchemaQuestion(const char* pragma) {
    return Listed(pragma, {"table_info", "table_xinfo", "table_list", "index_list", "index_info", "index_xinfo",
                           "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"});
}
bool HarmlessValue(const char* pragma) {
    return Listed(pragma, {"user_version", "schema_version", "application_id", "page_size", "page_count",
                           "freelist_count", "encoding", "foreign_keys", "auto_vacuum", "journal_mode"});
}

int ConfinedAuthorizer(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE: return SQLITE_DENY;
    case SQLITE_FUNCTION: return AllowedFunction(arg2) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA: return SchemaQuestion(arg1) || (!arg2 && HarmlessValue(arg1)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ: {
        // A pragma read as a table (pragma_database_list) is the pragma itself.
        constexpr std::string_view prefix = "pragma_";
        if (arg1 && std::string_view(arg1).size() > prefix.size() && EqualsNoCase(std::string_view(arg1).substr(0, prefix.size()), prefix)) {
            const char* pragma = arg1 + prefix.size();
            return SchemaQuestion(pragma) || HarmlessValue(pragma) ? SQLITE_OK : SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    default: return SQLITE_OK;
    }
}
} // namespace

void SqliteConnection::Confine(const ConfinedLimits& limits) {
    sqlite3* db = p_->Need();
    const int valueBytes = static_cast<int>(std::clamp<size_t>(limits.valueBytes, 1024, INT_MAX));
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, valueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, valueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 10);
    for (auto [option, on] : {std::pair{SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0}, {SQLITE_DBCONFIG_DEFENSIVE, 1},
                              {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
                              {SQLITE_DBCONFIG_ENABLE_ATTACH_CREATE, 0}, {SQLITE_DBCONFIG_ENABLE_ATTACH_WRITE, 0}})
        sqlite3_db_config(db, option, on, nullptr);
    sqlite3_set_authorizer(db, ConfinedAuthorizer, nullptr);
    p_->limits = limits;
    p_->confined = true;
    p_->WatchProgress();
}

void SqliteConnection::Interrupt() {
    if (p_->db) sqlite3_interrupt(p_->db);
}

void SqliteConnection::LimitEngineMemory(int64_t bytes) { sqlite3_hard_heap_limit64(bytes); }

bool SqliteConnection::Confined() const { return p_->db && p_->confined; }
void SqliteConnection::QueryRowsAsContent(bool on) { p_->rowsAsContent = on; }
bool SqliteConnection::QueryRowsAsContent() const { return p_->rowsAsContent; }
void SqliteConnection::ChargeQueryRowsTo(std::function<void(size_t)> charge) { p_->rowsCharge = std::move(charge); }

void SqliteConnection::TakeDatabaseOf(SqliteConnection& other) {
    if (&other == this) return;
    p_->Close();
    std::swap(p_->db, other.p_->db);
    std::swap(p_->path, other.p_->path);
    std::swap(p_->password, other.p_->password);
    std::swap(p_->readOnly, other.p_->readOnly);
    std::swap(p_->confined, other.p_->confined);
    std::swap(p_->rowsAsContent, other.p_->rowsAsContent);
    std::swap(p_->limits, other.p_->limits);
    std::swap(p_->reopen, other.p_->reopen);
    std::swap(p_->reopened, other.p_->reopened);
    std::swap(p_->renew, other.p_->renew);
    // Each stays frozen; this one takes the other's freeze too.
    if (p_->frozen.empty()) p_->frozen = other.p_->frozen;
    if (!p_->frozen.empty() && p_->db) p_->KeepAsFound();
    p_->WatchProgress(); // the time limit is watched by this connection now
    p_->lastError.clear();
    p_->affected = 0;
    other.p_->Close();
}

bool SqliteConnection::ReadyForNextUser() {
    sqlite3* db = p_->db;
    if (!db) return false;
    if (!sqlite3_get_autocommit(db) && (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK ||
                                        !sqlite3_get_autocommit(db)))
        return false;
    Stmt temp;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_temp_master LIMIT 1", -1, &temp.st, nullptr) != SQLITE_OK ||
        sqlite3_step(temp.st) != SQLITE_DONE)
        return false;
    // The counts and the last row id of what it changed stay with the handle (changes(),
    // last_insert_rowid()), and this SQLite cannot reset them: the next user must not learn them.
    if (sqlite3_total_changes(db) != 0 || sqlite3_last_insert_rowid(db) != 0) return false;
    p_->lastError.clear();
    p_->affected = 0;
    return true;
}

std::string SqliteConnection::TableDefinition(std::string_view table) {
    Variant name{std::string(table)};
    auto rs = Query("SELECT sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                    std::span<const Variant>(&name, 1));
    if (rs->RecordCount() < 1) return {};
    Variant v = rs->Fields(0).Value();
    return v.IsNull() ? std::string() : v.ToString();
}

void SqliteConnection::ApplyChanges(RecordsetData& d) {
    sqlite3* db = p_->Need();
    bool any = !d.deleted.empty();
    for (auto& r : d.rows) any |= r.state != RowState::Unchanged;
    if (!any) return;
    if (d.baseTable.empty()) Raise(dberr::NotUpdatable, "The recordset cannot be written back: it does not come from one table");

    // Table and column names may come from serialised bytes: check them against the schema first.
    auto checkColumn = [&](const std::string& col) {
        if (sqlite3_table_column_metadata(db, nullptr, d.baseTable.c_str(), col.c_str(), nullptr, nullptr, nullptr,
                                          nullptr, nullptr) != SQLITE_OK)
            Raise(vberr::MissingColumn, "no such column: " + d.baseTable + "." + col);
    };
    checkColumn("rowid");
    for (auto& c : d.columns)
        if (!c.origin.empty()) checkColumn(c.origin);
    const std::string table = QuoteIdent(d.baseTable);

    // Rows of the same changed columns share one statement, prepared once per call.
    std::unordered_map<std::string, Stmt> prepared;
    auto run = [&](const std::string& sql, const std::vector<Variant>& vals) {
        Stmt& s = prepared[sql];
        if (!s.st && sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s.st, nullptr) != SQLITE_OK) {
            prepared.erase(sql);
            p_->Fail();
        }
        p_->Gate(s.st);
        Bind(db, s.st, vals);
        bool done;
        {
            Impl::Clock clock(*p_);
            done = sqlite3_step(s.st) == SQLITE_DONE;
        }
        if (!done) p_->Fail(s.st);
        // The values are bound without a copy: nothing may point at them once this row is written.
        sqlite3_reset(s.st);
        sqlite3_clear_bindings(s.st);
    };
    auto writable = [&](size_t i) -> const std::string& {
        if (d.columns[i].origin.empty())
            Raise(dberr::NotUpdatable, "The field " + d.columns[i].name + " cannot be written back");
        return d.columns[i].origin;
    };

    std::vector<std::pair<size_t, int64_t>> newKeys; // row index -> rowid after the write
    // Outside a transaction the savepoint is the transaction, and its release the commit.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    p_->Exec("SAVEPOINT pv_savechanges");
    try {
        for (auto& r : d.deleted) {
            if (!r.hasRowid) Raise(dberr::NotUpdatable, "A deleted row has no key");
            run("DELETE FROM " + table + " WHERE rowid=?", {Variant(static_cast<long long>(r.rowid))});
            if (sqlite3_changes(db) != 1) Raise(dberr::RowNotFound, "The row to delete was not found in " + d.baseTable);
        }
        for (size_t k = 0; k < d.rows.size(); ++k) {
            Row& r = d.rows[k];
            if (r.state == RowState::Modified) {
                if (!r.hasRowid) Raise(dberr::NotUpdatable, "A changed row has no key");
                std::string sql;
                std::vector<Variant> vals;
                for (size_t i = 0; i < r.changed.size(); ++i) {
                    if (!r.changed[i]) continue;
                    sql += (sql.empty() ? "" : ",") + QuoteIdent(writable(i)) + "=?";
                    vals.push_back(r.values[i]);
                }
                if (vals.empty()) continue;
                vals.emplace_back(static_cast<long long>(r.rowid));
                run("UPDATE " + table + " SET " + sql + " WHERE rowid=?", vals);
                if (sqlite3_changes(db) != 1) Raise(dberr::RowNotFound, "The row to update was not found in " + d.baseTable);
                if (d.pkColumn >= 0 && static_cast<size_t>(d.pkColumn) < r.changed.size() && r.changed[d.pkColumn] &&
                    !r.values[d.pkColumn].IsNull())
                    newKeys.emplace_back(k, r.values[d.pkColumn].ToLong());
            } else if (r.state == RowState::Inserted) {
                std::string cols, marks;
                std::vector<Variant> vals;
                for (size_t i = 0; i < r.changed.size(); ++i) {
                    if (!r.changed[i]) continue;
                    cols += (cols.empty() ? "" : ",") + QuoteIdent(writable(i));
                    marks += marks.empty() ? "?" : ",?";
                    vals.push_back(r.values[i]);
                }
                run(vals.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                 : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")",
                    vals);
                newKeys.emplace_back(k, sqlite3_last_insert_rowid(db));
            }
        }
        prepared.clear();
        p_->Exec("RELEASE pv_savechanges");
    } catch (...) {
        prepared.clear();
        // A failed commit keeps the transaction open; only a full rollback ends it.
        sqlite3_exec(db, ownTransaction ? "ROLLBACK" : "ROLLBACK TO pv_savechanges; RELEASE pv_savechanges;",
                     nullptr, nullptr, nullptr);
        throw;
    }

    for (auto& [k, id] : newKeys) {
        Row& r = d.rows[k];
        r.rowid = id;
        r.hasRowid = true;
        if (d.pkColumn >= 0) r.values[d.pkColumn] = Variant(static_cast<long long>(id));
    }
    for (auto& r : d.rows) {
        r.state = RowState::Unchanged;
        r.changed.clear();
    }
    d.deleted.clear();
}

// ---- late binding ----

namespace {
std::vector<Variant> Rest(std::span<Variant> args, size_t from) {
    std::vector<Variant> r;
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i].IsMissing()) continue;
        r.push_back(args[i]);
    }
    return r;
}
std::string Text(std::span<Variant> args, size_t i) {
    const Variant& v = Arg(args, i);
    return v.IsMissing() ? std::string() : v.ToString();
}

const DispatchTable& ConnectionTable() {
    static const DispatchTable t = [] {
        DispatchTable t;
        using K = CallKind;
        auto self = [](DispatchObject& o) -> SqliteConnection& { return static_cast<SqliteConnection&>(o); };
        t.Add("OpenDB", K::Method, [=](DispatchObject& o, std::span<Variant> a) {
            return Variant(self(o).OpenDB(Text(a, 0), Text(a, 1), ArgOr(a, 2, false).ToBool()));
        });
        t.Add("OpenDBReadOnly", K::Method, [=](DispatchObject& o, std::span<Variant> a) {
            return Variant(self(o).OpenDBReadOnly(Text(a, 0), Text(a, 1)));
        });
        t.Add("CreateNewDB", K::Method, [=](DispatchObject& o, std::span<Variant> a) {
            return Variant(self(o).CreateNewDB(Text(a, 0), Text(a, 1)));
        });
        t.Add("CloseDB", K::Method, [=](DispatchObject& o, std::span<Variant>) { self(o).CloseDB(); return Variant(); });
        for (const char* name : {"Query", "OpenRecordset", "GetRs"})
            t.Add(name, K::Method, [=](DispatchObject& o, std::span<Variant> a) {
                auto params = Rest(a, 1);
                return Variant(self(o).Query(Text(a, 0), params));
            });
        for (const char* name : {"ExecuteSql", "Execute"})
            t.Add(name, K::Method, [=](DispatchObject& o, std::span<Variant> a) {
                auto params = Rest(a, 1);
                return Variant(self(o).ExecuteSql(Text(a, 0), params));
            });
        for (const char* name : {"BeginTrans", "BeginTransaction"})
            t.Add(name, K::Method, [=](DispatchObject& o, std::span<Variant>) { self(o).BeginTrans(); return Variant(); });
        for (const char* name : {"CommitTrans", "CommitTransaction"})
            t.Add(name, K::Method, [=](DispatchObject& o, std::span<Variant>) { self(o).CommitTrans(); return Variant(); });
        for (const char* name : {"RollbackTrans", "RollbackTransaction"})
            t.Add(name, K::Method, [=](DispatchObject& o, std::span<Variant>) { self(o).RollbackTrans(); return Variant(); });
        t.Add("BackupTo", K::Method, [=](DispatchObject& o, std::span<Variant> a) {
            return Variant(self(o).BackupTo(Text(a, 0)));
        });
        t.Add("IsOpen", K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).IsOpen()); });
        t.Add("FileName", K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).FileName()); });
        t.Add("LastError", K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).LastError()); });
        t.Add("LastInsertID", K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) {
            return Variant(static_cast<long long>(self(o).LastInsertID()));
        });
        t.Add("AffectedRows", K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).AffectedRows()); });
        return t;
    }();
    return t;
}
} // namespace

Variant SqliteConnection::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = ConnectionTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int SqliteConnection::MemberKinds(std::string_view name) const { return ConnectionTable().Kinds(name); }

} // namespace pv

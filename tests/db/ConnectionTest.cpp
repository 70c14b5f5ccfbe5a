#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>

#include "DbTestUtil.h"
#include "tests/support/DamagedPage.h"
#include "tests/support/FailingReads.h"

using namespace pv;
using pvtest::CatchVb;
using pvtest::ReadText;

namespace {

// A raw key: no key derivation at each opening.
constexpr const char* kRawKey = "x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'";

class Connection : public pvtest::DbTest {
public:
    // An encrypted file "sealed.db" of the test library with eight drawings of 3,000 bytes each, closed.
    struct Sealed {
        std::string file, whole; // its path and bytes
        int64_t pageSize = 0, pages = 0;
    };
    Sealed MakeSealed() {
        auto c = MakeDb("sealed.db", kRawKey);
        EXPECT_TRUE(c->ExecuteSql("Insert Into Images (Name, SVG) With Recursive n(i) As (Select 1 Union All "
                                  "Select i + 1 From n Where i < 8) Select 'x', randomblob(3000) From n"));
        Sealed s;
        s.pageSize = c->Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
        s.pages = c->Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
        c->CloseDB();
        s.file = (dir / "sealed.db").string();
        s.whole = ReadText(s.file);
        return s;
    }
};

TEST_F(Connection, PasswordProtectedFilesOpenOnlyWithTheirPassword) {
    std::string path = (dir / "icons.db").string();
    {
        auto c = MakeDb("icons.db", "Tw7kRb4mWq9sLe2hXv");
        EXPECT_TRUE(c->IsOpen());
    }
    std::string before = ReadText(path);
    EXPECT_EQ(before.find("SQLite format 3"), std::string::npos); // encrypted on disk

    auto c = SqliteConnection::Create();
    EXPECT_TRUE(c->OpenDB(path, "Tw7kRb4mWq9sLe2hXv"));
    EXPECT_EQ(c->Query("Select * From Images")->RecordCount(), 5);
    EXPECT_TRUE(c->OpenDBReadOnly(path, "Tw7kRb4mWq9sLe2hXv")); // an imported file is only read
    EXPECT_EQ(c->Query("Select * From Styles")->RecordCount(), 4);
    EXPECT_FALSE(c->ExecuteSql("Delete From Styles"));
    c->CloseDB();

    for (std::string wrong : {"another", ""}) {
        EXPECT_FALSE(c->OpenDB(path, wrong)) << wrong;
        EXPECT_FALSE(c->IsOpen());
        EXPECT_FALSE(c->LastError().empty());
        EXPECT_EQ(CatchVb([&] { c->Query("Select * From Images"); }).Number(), dberr::NotOpen);
        EXPECT_FALSE(c->ExecuteSql("Delete From Images"));
    }
    EXPECT_EQ(ReadText(path), before);

    // A plain file opened with a password fails the same way and stays untouched.
    MakeDb("plain.db");
    std::string plainPath = (dir / "plain.db").string();
    std::string plain = ReadText(plainPath);
    EXPECT_EQ(plain.rfind("SQLite format 3", 0), 0u);
    EXPECT_FALSE(c->OpenDB(plainPath, "secret"));
    EXPECT_EQ(ReadText(plainPath), plain);
    EXPECT_TRUE(c->OpenDB(plainPath, ""));

    // A new file is never created over an existing one.
    EXPECT_FALSE(c->CreateNewDB(plainPath, "x"));
    EXPECT_EQ(ReadText(plainPath), plain);
}

TEST_F(Connection, BadFilesGiveClearErrorsAndStayUntouched) {
    auto good = MakeDb("good.db");
    good->CloseDB();
    std::string full = ReadText(dir / "good.db");

    struct File {
        std::string name, content;
    };
    const std::vector<File> files = {
        {"text.db", "this is not a database at all, just some text that is long enough to be read"},
        {"half.db", full.substr(0, 100)},
        {"header.db", full.substr(0, 4096 + 10)},
    };
    auto c = SqliteConnection::Create();
    for (auto& f : files) {
        SCOPED_TRACE(f.name);
        auto p = dir / f.name;
        pvtest::WriteText(p, f.content);
        if (c->OpenDB(p.string())) {
            // SQLite may accept a damaged file at open; the first read then fails cleanly.
            EXPECT_THROW(c->Query("Select * From Images"), VbError);
            EXPECT_FALSE(c->ExecuteSql("Insert Into Images (Name) Values ('x')"));
            c->CloseDB();
        } else {
            EXPECT_FALSE(c->LastError().empty());
        }
        EXPECT_EQ(ReadText(p), f.content);
    }
    EXPECT_FALSE(c->OpenDB((dir / "missing.db").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));

    // A database without the expected tables: a clear error naming the table.
    auto empty = SqliteConnection::Create();
    ASSERT_TRUE(empty->CreateNewDB((dir / "empty.db").string()));
    auto e = CatchVb([&] { empty->Query("Select Top 1 ID From Images"); });
    EXPECT_EQ(e.Description(), "no such table: Images");
}

TEST_F(Connection, ReadOnlyOpenRefusesWrites) {
    MakeDb("res.db");
    std::string before = ReadText(dir / "res.db");
    auto c = SqliteConnection::Create();
    ASSERT_TRUE(c->OpenDBReadOnly((dir / "res.db").string()));
    EXPECT_EQ(c->Query("Select * From Texts")->RecordCount(), 2);
    EXPECT_FALSE(c->ExecuteSql("Delete From Texts"));
    auto rs = c->Query("Select * From Texts");
    rs->Fields("Text").Value("changed");
    EXPECT_THROW(rs->SaveChanges(), VbError);
    c->CloseDB();
    EXPECT_EQ(ReadText(dir / "res.db"), before);
}

TEST_F(Connection, BackupCopiesTheOpenDatabase) {
    auto c = MakeDb("main.db", "pw");
    ASSERT_TRUE(c->ExecuteSql("Insert Into Styles (Name) Values ('after creation')"));
    std::string target = (dir / "Pellavine_202703031405.db").string();
    EXPECT_TRUE(c->BackupTo(target));
    ASSERT_TRUE(c->ExecuteSql("Insert Into Styles (Name) Values ('after the copy')"));
    EXPECT_FALSE(c->BackupTo(target)); // a second copy never replaces the first
    auto copy = SqliteConnection::Create();
    ASSERT_TRUE(copy->OpenDB(target, "pw")) << copy->LastError();
    EXPECT_EQ(copy->Query("Select * From Styles")->RecordCount(), 5);
    EXPECT_FALSE(copy->OpenDB(target, ""));
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2); // no temporary file left behind

    EXPECT_THROW(c->BackupTo((dir / "no" / "such" / "folder.db").string()), VbError);
    auto closed = SqliteConnection::Create();
    EXPECT_EQ(CatchVb([&] { closed->BackupTo(target); }).Number(), dberr::NotOpen);
}

// Whatever has the copy's name, readable or not, is neither read nor replaced: no damage is met, nothing of
// the copy stays behind.
TEST_F(Connection, ABackupLeavesWhatHasItsNameAsItIs) {
    auto c = MakeDb("main.db", "pw");
    std::vector<std::string> damage;
    c->OnDamage([&](const std::string& message, bool) { damage.push_back(message); });
    const auto target = dir / "backup" / "Pellavine_202703031405.db";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a copy of another database", [&] { MakeDb("backup/Pellavine_202703031405.db", "another"); }},
        {"junk", [&] { pvtest::WriteText(target, std::string(5000, 'j')); }},
        {"an empty file", [&] { pvtest::WriteText(target, ""); }},
        {"a folder", [&] { std::filesystem::create_directory(target); }},
        {"a link to nowhere", [&] { std::filesystem::create_symlink(dir / "nowhere", target); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(dir / "backup");
        std::filesystem::create_directories(dir / "backup");
        k.make();
        const auto type = std::filesystem::symlink_status(target).type();
        const std::string bytes = std::filesystem::is_regular_file(target) ? ReadText(target) : "";
        EXPECT_FALSE(c->BackupTo(target.string()));
        EXPECT_EQ(std::filesystem::symlink_status(target).type(), type);
        if (type == std::filesystem::file_type::regular) EXPECT_EQ(ReadText(target), bytes);
        using Entries = std::filesystem::directory_iterator;
        EXPECT_EQ(std::distance(Entries(dir / "backup"), Entries()), 1); // no temporary copy
    }
    EXPECT_TRUE(damage.empty()) << damage.front();
}

// A database of about a megabyte, copied by a child process whose files may not grow past 64 KiB: the
// copy fails midway, with an error when the child ignores the signal of the limit, else killed by it.
// The child's wait status.
int BackUpUnderASizeLimit(SqliteConnection& c, const std::filesystem::path& target, bool killed) {
    EXPECT_TRUE(c.ExecuteSql("Insert Into Images (Name, SVG) With Recursive n(i) As (Select 1 Union All Select i + 1 "
                             "From n Where i < 2000) Select 'x', randomblob(500) From n"));
    const pid_t pid = fork();
    if (pid == 0) {
        if (!killed) signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 2;
        try {
            c.BackupTo(target.string());
        } catch (const VbError&) {
            code = 0;
        }
        _exit(code);
    }
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

TEST_F(Connection, AFailedBackupLeavesNothingBehind) {
    auto c = MakeDb("main.db", "pw");
    const auto folder = dir / "backup";
    std::filesystem::create_directories(folder);
    const int status = BackUpUnderASizeLimit(*c, folder / "Pellavine_202703031405.db", false);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the backup did not fail";
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

// A program killed while it copies leaves the temporary copy (and its journal) behind; a later cleanup of the
// folder removes those that no running copy holds, of copies named as the caller's copies are, and no
// other file: not a user's file that looks like one, not a copy being written.
TEST_F(Connection, CopiesAKilledProgramLeftAreRemovedLaterAndNothingElse) {
    auto c = MakeDb("main.db", "pw");
    const auto folder = dir / "backup";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WIFSIGNALED(BackUpUnderASizeLimit(*c, folder / "Pellavine_202703031405.db", true)));
    auto names = [&] {
        std::vector<std::string> left;
        for (auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        return left;
    };
    const std::vector<std::string> killed = names();
    ASSERT_FALSE(killed.empty());
    for (const std::string& name : killed) EXPECT_EQ(name.rfind("Pellavine_202703031405.db.part-", 0), 0u) << name;
    // The journal of a copy whose file went already.
    pvtest::WriteText(folder / "Pellavine_202601010103.db.part-Qr56St-journal", "");
    const std::vector<std::string> kept = {
        "Pellavine.db.backup",                          // copied by hand
        "Pellavine_202601010101.db",                    // a finished copy
        "Pellavine_202601010101.db.Ab12Cd",             // as earlier builds named their copies, or a user
        "Pellavine_202601010101.db.backup",             // a user's copy of a copy
        "Pellavine_202601010101.db.part-Ab-2Cd",        // not six letters or digits
        "Pellavine_202601010101.db.part-Ab12Cde",
        "Pellavine_2026.db.part-Ab12Cd",                // not a name of the program's copies
        "Sunset_202601010101.db.part-Ab12Cd",
        "notes.part-zzzzzz",
        "notes.part-zzzzzz-journal",
        "Pellavine_202703031406.db.part-Xy34Zw",        // being written: its lock is held
    };
    for (const std::string& name : kept) pvtest::WriteText(folder / name, "mine");
    const std::string writing = (folder / "Pellavine_202703031406.db.part-Xy34Zw").string();
    const int fd = open(writing.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const auto ours = [](std::string_view copy) {
        return copy.size() == 25 && copy.starts_with("Pellavine_") && copy.ends_with(".db") &&
               std::all_of(copy.begin() + 10, copy.begin() + 22, [](char ch) { return std::isdigit(uint8_t(ch)); });
    };
    EXPECT_EQ(SqliteConnection::RemoveAbandonedBackups(folder.string(), ours), int(killed.size()) + 1);
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names(), sorted);
    for (const std::string& name : kept)
        if (name != "Pellavine_202703031406.db.part-Xy34Zw") EXPECT_EQ(ReadText(folder / name), "mine") << name;
    close(fd);
    EXPECT_EQ(SqliteConnection::RemoveAbandonedBackups(folder.string(), ours), 1);
    EXPECT_EQ(SqliteConnection::RemoveAbandonedBackups((dir / "no such folder").string(), ours), 0);
}

// The quick check of a file: a page that does not read (encrypted) or a broken page header (plain) is named,
// a whole file passes; the file stays as it was.
TEST_F(Connection, DamagedPagesAreFoundWithoutChangingTheFile) {
    for (const std::string password : {"pw", ""}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        const std::string name = password.empty() ? "plain.db" : "sealed.db";
        auto c = MakeDb(name, password);
        ASSERT_TRUE(c->ExecuteSql("Insert Into Images (Name, SVG) With Recursive n(i) As (Select 1 Union All "
                                  "Select i + 1 From n Where i < 500) Select 'x', randomblob(500) From n"));
        EXPECT_EQ(c->Damage(), "");
        const int64_t pageSize = c->Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
        const int64_t pages = c->Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
        c->CloseDB();
        {
            std::fstream f(dir / name, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(pageSize * (pages / 2));
            const std::string junk(64, char(0xFF));
            f.write(junk.data(), std::streamsize(junk.size()));
        }
        const std::string before = ReadText(dir / name);
        ASSERT_TRUE(c->OpenDB((dir / name).string(), password)) << c->LastError();
        EXPECT_NE(c->Damage(), "");
        c->CloseDB();
        EXPECT_EQ(ReadText(dir / name), before);
    }
}

namespace {

struct Pages {
    int64_t size, count;
};

// A table of rows of 500 random bytes each (500 rows: some hundred pages), closed; the file's pages.
Pages FillAndClose(SqliteConnection& c, int rows = 500) {
    EXPECT_TRUE(c.ExecuteSql("Insert Into Images (Name, SVG) With Recursive n(i) As (Select 1 Union All "
                             "Select i + 1 From n Where i < ?) Select 'x', randomblob(500) From n",
                             {Variant(rows)}));
    const Pages pages{c.Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong(),
                      c.Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong()};
    c.CloseDB();
    return pages;
}

// Writes 64 bytes of junk into each of the pages (by number, from 1) of the file and puts its time of
// change back: the file's size and time show nothing.
void DamagePagesKeepingSizeAndTime(const std::filesystem::path& file, int64_t pageSize, const std::vector<int64_t>& pages) {
    const auto time = std::filesystem::last_write_time(file);
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        for (int64_t page : pages) {
            f.seekp(pageSize * (page - 1)); // its header: the quick check of a plain file sees it too
            const std::string junk(64, char(0xA5));
            f.write(junk.data(), std::streamsize(junk.size()));
        }
    }
    std::filesystem::last_write_time(file, time);
}

} // namespace

// The check of every page against its checksum (encrypted) finds 64 changed bytes in one page whose file
// kept its size and time, without reading the tables; and one of many damaged pages names the first
// few and how many more there are, on one line. A plain file gets the quick check, summed up the same.
TEST_F(Connection, ThePageCheckFindsChangedBytesAndNamesTheFirstFewFindings) {
    for (const std::string password : {"pw", ""}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        const std::string name = password.empty() ? "plain.db" : "sealed.db";
        auto c = MakeDb(name, password);
        const auto [pageSize, pages] = FillAndClose(*c);
        ASSERT_TRUE(c->OpenDB((dir / name).string(), password));
        EXPECT_EQ(c->PageDamage(), "");
        c->CloseDB();

        DamagePagesKeepingSizeAndTime(dir / name, pageSize, {pages / 2});
        const std::string before = ReadText(dir / name);
        ASSERT_TRUE(c->OpenDB((dir / name).string(), password)) << c->LastError();
        const std::string one = c->PageDamage();
        if (!password.empty())
            EXPECT_EQ(one, "the check of its pages found: HMAC verification failed for page " + std::to_string(pages / 2));
        else
            EXPECT_NE(one, "");
        c->CloseDB();

        std::vector<int64_t> many;
        const int64_t first = pages / 3 | 1; // past the pages of the schema, which the opening reads
        for (int64_t page = first; page < pages && many.size() < 40; page += 2) many.push_back(page);
        DamagePagesKeepingSizeAndTime(dir / name, pageSize, many);
        ASSERT_TRUE(c->OpenDB((dir / name).string(), password)) << c->LastError();
        for (const std::string& found : {c->PageDamage(), c->Damage()}) {
            EXPECT_EQ(found.find('\n'), std::string::npos) << found;
            EXPECT_LT(found.size(), 400u) << found;
            if (found.rfind("the check of its pages found: ", 0) == 0) {
                EXPECT_NE(found.find(" more"), std::string::npos) << found;
                EXPECT_EQ(std::count(found.begin(), found.end(), ';'), 2) << found;
            }
        }
        std::set<int64_t> damaged(many.begin(), many.end());
        damaged.insert(pages / 2);
        if (!password.empty())
            EXPECT_EQ(c->PageDamage(), "the check of its pages found: HMAC verification failed for page " +
                                           std::to_string(first) + "; HMAC verification failed for page " +
                                           std::to_string(first + 2) + "; HMAC verification failed for page " +
                                           std::to_string(first + 4) + " and " + std::to_string(damaged.size() - 3) +
                                           " more");
        c->CloseDB();
        EXPECT_NE(ReadText(dir / name), before); // the second damage, not the checks, changed it
    }
}

// The check runs on a connection of its own on another thread while the first one goes on, and holds no
// writer up (a write that would wait fails at once here); stopped before it begins it finds nothing.
TEST_F(Connection, APageCheckRunsBesideItsConnection) {
    auto c = MakeDb("sealed.db", "pw");
    const auto [pageSize, pages] = FillAndClose(*c, 8000);
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    ASSERT_TRUE(c->ExecuteSql("PRAGMA busy_timeout = 0"));
    auto whole = std::async(std::launch::async, [check = c->NewPageCheck()] { return check->Run(); });
    int writes = 0;
    for (; whole.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++writes)
        ASSERT_TRUE(c->ExecuteSql("Update Styles Set Name = Name || ''")) << c->LastError() << " after " << writes;
    EXPECT_EQ(whole.get(), "");
    EXPECT_GT(writes, 3);
    c->CloseDB();
    DamagePagesKeepingSizeAndTime(dir / "sealed.db", pageSize, {pages - 1});
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    auto check = c->NewPageCheck();
    auto result = std::async(std::launch::async, [check] { return check->Run(); });
    EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4); // meanwhile
    EXPECT_EQ(result.get(), "the check of its pages found: HMAC verification failed for page " + std::to_string(pages - 1));
    auto stopped = c->NewPageCheck();
    stopped->Stop();
    EXPECT_EQ(stopped->Run(), "");
    EXPECT_THROW(SqliteConnection().NewPageCheck(), VbError);
}

// Damage the checksums do not show: a file whose first page changed no longer opens, which the check finds
// (the connection opened it before); a table whose place in the schema points at another table's page,
// written with valid checksums, is found by the thorough check only.
TEST_F(Connection, APageCheckFindsAFileThatNoLongerOpensAndAThoroughOneWhatTheChecksumsMiss) {
    auto c = MakeDb("sealed.db", "pw");
    const auto [pageSize, pages] = FillAndClose(*c);
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    const int64_t images = c->Query("Select rootpage From sqlite_master Where name = 'Images'")->ValueMatrix(0, 0).ToLong();
    ASSERT_TRUE(c->ExecuteSql("PRAGMA writable_schema = 1; Update sqlite_master Set rootpage = " +
                              std::to_string(images) + " Where name = 'Styles'; PRAGMA writable_schema = 0"));
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    EXPECT_EQ(c->NewPageCheck()->Run(), "");
    const std::string thorough = c->NewPageCheck(true)->Run();
    EXPECT_EQ(thorough.rfind("the check of its pages found: ", 0), 0u) << thorough;
    DamagePagesKeepingSizeAndTime(dir / "sealed.db", pageSize, {1});
    EXPECT_EQ(c->NewPageCheck()->Run(), "it does not open as a database any more (file is not a database)");
}

// A statement that meets a damaged page tells the connection's damage handler first, with the text its
// caller then gets as an error or with a False; so do the statements after it (SQLite answers them as
// out of memory then). Other failures before it do not. The handler hears whether another file was
// attached, whose failure it may be; a file the handler freezes meanwhile names its text to the caller.
TEST_F(Connection, StatementsMeetingDamageTellTheHandlerBeforeTheirCaller) {
    auto c = MakeDb("sealed.db", "pw");
    const auto [pageSize, pages] = FillAndClose(*c);
    DamagePagesKeepingSizeAndTime(dir / "sealed.db", pageSize, {pages / 2});
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    std::vector<std::string> told;
    std::vector<bool> others;
    const auto handler = [&](const std::string& message, bool otherFiles) {
        told.push_back(message);
        others.push_back(otherFiles);
    };
    c->OnDamage(handler);
    auto failure = [&](const std::function<void()>& run) {
        try {
            run();
        } catch (const VbError& e) {
            return e.Description();
        }
        return c->LastError();
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        bool damage;
    };
    const Case cases[] = {
        {"a mistyped query", [&] { c->Query("Select Nme From Images"); }, false},
        {"a whole page", [&] { EXPECT_EQ(c->Query("Select count(*) From Styles")->RecordCount(), 1); }, false},
        {"a query", [&] { c->Query("Select Name, SVG From Images"); }, true},
        {"a statement", [&] { EXPECT_FALSE(c->ExecuteSql("Update Images Set Name = 'y'")); }, true},
        {"a transaction's statement",
         [&] {
             c->BeginTrans();
             EXPECT_FALSE(c->ExecuteSql("Delete From Images"));
             c->RollbackTrans();
         },
         true},
        {"the query again", [&] { c->Query("Select Name, SVG From Images"); }, true},
        {"a copy", [&] { c->BackupTo((dir / "copy.db").string()); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        told.clear();
        const std::string error = failure(k.run);
        if (k.damage) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], error);
            EXPECT_FALSE(others[0]);
        } else {
            EXPECT_TRUE(told.empty()) << told[0];
        }
    }
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    c->OnDamage(handler);
    told.clear();
    // SQLite's "database disk image is malformed", checked: the check's finding.
    EXPECT_EQ(failure([&] { c->ExecuteSql("Update Images Set Name = 'y'"); }),
              "the check of its pages found: HMAC verification failed for page " + std::to_string(pages / 2));
    EXPECT_EQ(told.size(), 1u);
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    told.clear();
    EXPECT_EQ(failure([&] { c->BackupTo((dir / "copy.db").string()); }),
              "Backup failed: the check of its pages found: HMAC verification failed for page " + std::to_string(pages / 2));
    EXPECT_EQ(told.size(), 1u);

    // Another file that does not read: its attaching, and a statement while it is attached. This file's
    // pages are damaged too: the first failure's check finds that, the second counts without one.
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    pvtest::WriteText(dir / "junk.db", std::string(4096, 'j'));
    const auto plain = FillAndClose(*MakeDb("plain.db"), 20);
    std::vector<int64_t> all;
    for (int64_t page = 2; page <= plain.count; ++page) all.push_back(page);
    DamagePagesKeepingSizeAndTime(dir / "plain.db", plain.size, all);
    told.clear(), others.clear();
    EXPECT_FALSE(c->ExecuteSql("ATTACH DATABASE ? AS other", {Variant((dir / "junk.db").string())}));
    ASSERT_TRUE(c->ExecuteSql("ATTACH DATABASE ? AS other KEY ''", {Variant((dir / "plain.db").string())}));
    EXPECT_EQ(failure([&] { c->Query("Select * From other.Images"); }), "database disk image is malformed");
    EXPECT_EQ(told, (std::vector<std::string>{"the check of its pages found: HMAC verification failed for page " +
                                                  std::to_string(pages / 2),
                                              "database disk image is malformed"}));
    EXPECT_EQ(others, (std::vector<bool>{true, true}));
    ASSERT_TRUE(c->ExecuteSql("DETACH DATABASE other"));

    // Frozen by the handler: the caller hears the freeze's text.
    told.clear(), others.clear();
    c->OnDamage([&](const std::string& message, bool otherFiles) {
        handler(message, otherFiles);
        c->Freeze("left as found");
    });
    EXPECT_EQ(CatchVb([&] { c->Query("Select Name, SVG From Images"); }).Number(), dberr::Damaged);
    EXPECT_EQ(failure([&] { c->Query("Select Name, SVG From Images"); }), "left as found");
    EXPECT_EQ(told.size(), 2u);
    EXPECT_FALSE(others[0]);
    // Reads of whole pages go on (SQLite answers nothing more on a handle that met the damage); writes
    // stay refused, and the handler hears of each refusal.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4);
        EXPECT_EQ(failure([&] { c->Query("Select Name, SVG From Images"); }), "left as found");
    }
    told.clear();
    EXPECT_EQ(failure([&] { c->ExecuteSql("Update Styles Set Name = Name"); }), "left as found");
    EXPECT_EQ(told, std::vector<std::string>{"left as found"});
}

namespace {

// fail_plainly(code): fails with SQLite's own text for the code, as a statement that names no cause does.
void FailPlainly(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int code = sqlite3_value_int(argv[0]);
    if (code == SQLITE_NOMEM) sqlite3_result_error_nomem(ctx);
    else sqlite3_result_error_code(ctx, code);
}
int AddFailPlainly(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "fail_plainly", 1, SQLITE_UTF8, nullptr, FailPlainly, nullptr, nullptr);
}

// fail_plainly() on every connection opened while this lives.
struct FailPlainlyRegistered {
    const bool registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(AddFailPlainly)) == SQLITE_OK;
    FailPlainlyRegistered() = default;
    ~FailPlainlyRegistered() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(AddFailPlainly)); }
    FailPlainlyRegistered(const FailPlainlyRegistered&) = delete;
    FailPlainlyRegistered& operator=(const FailPlainlyRegistered&) = delete;
};

} // namespace

// Bytes changed inside a page make the statement that meets it fail as "SQL logic error" (in the last page
// of a drawing) and every one after it as "out of memory". On a watched connection a failure that names no
// cause of its own is checked against the file's pages: damage found is told to the handler with what the
// check found, and the caller hears the same; frozen by the handler, the caller hears the freeze's text,
// and reads of whole pages go on. A failure that names its cause, or whose file's pages are whole, is the
// statement's own and reaches the caller as SQLite gave it, the handler hearing nothing.
TEST_F(Connection, AFailureThatNamesNoCauseIsDamageWhereTheFilesPagesFailTheirCheck) {
    const FailPlainlyRegistered failPlainly;
    ASSERT_TRUE(failPlainly.registered);
    const Sealed sealed = MakeSealed();
    const std::string &file = sealed.file, &whole = sealed.whole;
    const int64_t pageSize = sealed.pageSize, pages = sealed.pages;
    auto c = SqliteConnection::Create();
    std::vector<std::string> told;
    const auto handler = [&](const std::string& message, bool) { told.push_back(message); };
    const auto failure = [&](const std::function<void()>& run) {
        try {
            run();
        } catch (const VbError& e) {
            return e.Description();
        }
        return c->LastError();
    };

    ASSERT_TRUE(c->OpenDB(file, kRawKey));
    c->OnDamage(handler);
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string error;
    };
    const Case own[] = {
        {"a mistyped name", [&] { c->Query("Select Nme From Images"); }, "no such column: Nme"},
        {"a broken rule", [&] { c->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'again')"); },
         "UNIQUE constraint failed: Styles.ID"},
        {"a failure without a cause on whole pages", [&] { c->Query("Select fail_plainly(1)"); }, "SQL logic error"},
        {"out of memory on whole pages", [&] { c->ExecuteSql("Select fail_plainly(7) From Styles"); }, "out of memory"},
        {"out of memory again", [&] { c->Query("Select fail_plainly(7)"); }, "out of memory"},
    };
    for (const Case& k : own) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(failure(k.run), k.error);
        EXPECT_TRUE(told.empty()) << told.front();
    }
    c->CloseDB();

    // The last page of a drawing, whose damage the statement meeting it gives as "SQL logic error".
    int64_t page = pages;
    for (; page > 1; --page) {
        pvtest::WriteText(file, whole);
        test::DamagePageKeepingTime(file, pageSize, page);
        c->OnDamage(nullptr);
        if (c->OpenDB(file, kRawKey) && failure([&] { c->Query("Select Name, SVG From Images"); }) == "SQL logic error")
            break;
    }
    ASSERT_GT(page, 1);
    c->CloseDB();
    const std::string damaged = ReadText(file);
    const std::string found = "the check of its pages found: HMAC verification failed for page " + std::to_string(page);
    for (const bool freeze : {false, true}) {
        SCOPED_TRACE(freeze ? "frozen by the handler" : "told only");
        ASSERT_TRUE(c->OpenDB(file, kRawKey));
        told.clear();
        c->OnDamage([&](const std::string& message, bool otherFiles) {
            handler(message, otherFiles);
            if (freeze && c->Frozen().empty()) c->Freeze("left as found");
        });
        EXPECT_EQ(failure([&] { c->Query("Select Nme From Images"); }), "no such column: Nme");
        EXPECT_EQ(c->Query("Select Name From Images")->RecordCount(), 13);
        const std::string first = failure([&] { c->Query("Select Name, SVG From Images"); });
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], found);
        EXPECT_EQ(first, freeze ? "left as found" : found);
        // SQLite answers on with "out of memory", whatever the statement reads.
        const std::string next = failure([&] { c->Query("Select count(*) From Styles"); });
        if (freeze) {
            EXPECT_EQ(next, "");
            EXPECT_EQ(failure([&] { c->Query("Select Name, SVG From Images"); }), "left as found");
            EXPECT_EQ(failure([&] { c->ExecuteSql("Update Styles Set Name = Name"); }), "left as found");
            EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4);
        } else {
            EXPECT_EQ(next, "out of memory");
            EXPECT_EQ(told.back(), next);
        }
        EXPECT_EQ(failure([&] { c->Query("Select Nme From Images"); }), freeze ? "no such column: Nme" : "out of memory");
        c->CloseDB();
        EXPECT_TRUE(ReadText(file) == damaged) << "the file changed";
    }
}

// A disk that refuses every read of the file for a while (EIO, which SQLite answers as "database disk image
// is malformed"): each kind of statement fails as "disk I/O error" (a copy as "Backup failed: disk I/O
// error"), the unreadable handler hearing that first, as a file whose pages the check could not read, and
// the damage handler nothing; the pages' check can tell neither damage nor a whole file.
// Nothing is frozen: once the reads work again, so does every statement, the writes and a copy included.
TEST_F(Connection, AFileTheSystemCannotReadIsToldSoNeverAsDamagedAndWorksAgainAfter) {
    for (const std::string& password : {std::string(kRawKey), std::string()}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        const std::string name = password.empty() ? "plain.db" : "sealed.db", file = (dir / name).string();
        FillAndClose(*MakeDb(name, password), 100);
        auto c = SqliteConnection::Create();
        ASSERT_TRUE(c->OpenDB(file, password));
        std::vector<std::string> damage, unreadable;
        c->OnDamage([&](const std::string& message, bool) { damage.push_back(message); });
        c->OnUnreadable([&](const std::string& message, bool checked) {
            unreadable.push_back(message + (checked ? "" : ", not checked"));
        });
        auto styles = c->Query("Select * From Styles Where ID = 2");
        const auto copies = dir / ("copies of " + name);
        std::filesystem::create_directories(copies);
        const auto executed = [&](const std::string& sql, const std::string& value) {
            if (!c->ExecuteSql(sql, {Variant(value)})) Raise(dberr::Failed, c->LastError());
        };
        struct Step {
            const char* what;
            std::function<void(const std::string& value)> run;
            std::string error;
        };
        const Step steps[] = {
            {"a query", [&](const std::string&) { c->Query("Select Name, SVG From Images"); }, "disk I/O error"},
            {"a write", [&](const std::string& v) { executed("Update Styles Set Name = ? Where ID = 1", v); },
             "disk I/O error"},
            {"a write in a transaction",
             [&](const std::string& v) {
                 c->BeginTrans();
                 try {
                     executed("Insert Into Themes (Name) Values (?)", v);
                 } catch (const VbError&) {
                     c->RollbackTrans();
                     throw;
                 }
                 c->CommitTrans();
             },
             "disk I/O error"},
            {"a recordset's changes",
             [&](const std::string& v) {
                 styles->Fields("Name").Value(Variant(v));
                 styles->SaveChanges();
             },
             "disk I/O error"},
            {"a copy", [&](const std::string& v) { EXPECT_TRUE(c->BackupTo((copies / (v + ".db")).string())); },
             "Backup failed: disk I/O error"},
        };
        test::FailingReads reads(file);
        for (const bool failing : {true, false}) {
            SCOPED_TRACE(failing ? "the reads refused" : "the reads work again");
            reads.Fail(failing);
            const std::string value = failing ? "while failing" : "after";
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                damage.clear(), unreadable.clear();
                std::string error;
                try {
                    step.run(value);
                } catch (const VbError& e) {
                    error = e.Description();
                }
                EXPECT_EQ(error, failing ? step.error : "");
                EXPECT_EQ(unreadable, failing ? std::vector<std::string>{"disk I/O error, not checked"}
                                              : std::vector<std::string>{});
                EXPECT_TRUE(damage.empty()) << damage.front();
                EXPECT_EQ(c->Frozen(), "");
            }
            for (const bool thorough : {false, true}) {
                const auto check = c->NewPageCheck(thorough);
                EXPECT_EQ(check->Run(), "");
                EXPECT_EQ(check->Unread(), failing ? "disk I/O error" : "");
            }
            EXPECT_EQ(c->PageDamage(), failing ? "a page of it does not read (disk I/O error)" : "");
        }
        EXPECT_GT(reads.Refused(), 0);
        // What the steps wrote once the reads worked again is stored, and only that.
        EXPECT_EQ(c->Query("Select Name From Styles Where ID = 1")->ValueMatrix(0, 0).ToString(), "after");
        EXPECT_EQ(c->Query("Select Name From Styles Where ID = 2")->ValueMatrix(0, 0).ToString(), "after");
        EXPECT_EQ(c->Query("Select Name From Themes Where Name In ('after', 'while failing')")->RecordCount(), 1);
        std::vector<std::string> copied;
        for (const auto& entry : std::filesystem::directory_iterator(copies))
            copied.push_back(entry.path().filename());
        EXPECT_EQ(copied, std::vector<std::string>{"after.db"});
        SqliteConnection copy;
        ASSERT_TRUE(copy.OpenDB((copies / "after.db").string(), password)) << copy.LastError();
        EXPECT_EQ(copy.Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong(),
                  c->Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong());
        EXPECT_EQ(c->PageDamage(), "");
    }
}

// A read the system refused once, which the check after it reads: SQLite's "database disk image is
// malformed" on a whole file is no damage, told as a file whose pages were checked, and the statement after
// it works. A stretch of the file that does not read: what lies before it reads, a statement reaching it
// fails as "disk I/O error", told as a file whose pages could not be checked, and the check, whose reads
// of those pages fail, tells neither damage nor a whole file. A file whose first page
// does not read does not open, for that cause.
TEST_F(Connection, AReadRefusedOnceOrAStretchThatDoesNotReadIsNoDamage) {
    for (const std::string& password : {std::string(kRawKey), std::string()}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        const std::string name = password.empty() ? "plain.db" : "sealed.db", file = (dir / name).string();
        const auto [pageSize, pages] = FillAndClose(*MakeDb(name, password));
        auto c = SqliteConnection::Create();
        ASSERT_TRUE(c->OpenDB(file, password));
        std::vector<std::string> damage, unreadable;
        c->OnDamage([&](const std::string& message, bool) { damage.push_back(message); });
        c->OnUnreadable([&](const std::string& message, bool checked) {
            unreadable.push_back(message + (checked ? "" : ", not checked"));
        });
        const auto failure = [&](const char* sql) {
            try {
                c->Query(sql);
            } catch (const VbError& e) {
                return e.Description();
            }
            return std::string();
        };
        test::FailingReads reads(file);
        reads.FailNext(1);
        EXPECT_EQ(failure("Select Name, SVG From Images"), "disk I/O error");
        EXPECT_EQ(reads.Refused(), 1);
        EXPECT_EQ(unreadable, std::vector<std::string>{"disk I/O error"});
        EXPECT_EQ(failure("Select Name, SVG From Images"), "");

        c->CloseDB();
        ASSERT_TRUE(c->OpenDB(file, password));
        unreadable.clear();
        reads.FailFrom(off_t(pageSize * (pages - 3)));
        EXPECT_EQ(failure("Select count(*) From Styles"), "");
        EXPECT_EQ(failure("Select Name, SVG From Images"), "disk I/O error");
        EXPECT_EQ(unreadable, std::vector<std::string>{"disk I/O error, not checked"});
        const auto check = c->NewPageCheck(true);
        EXPECT_EQ(check->Run(), "");
        EXPECT_EQ(check->Unread(), "disk I/O error");
        EXPECT_EQ(c->PageDamage(), "a page of it does not read (disk I/O error)");
        EXPECT_TRUE(damage.empty()) << damage.front();
        EXPECT_EQ(c->Frozen(), "");
        reads.Fail(false);
        EXPECT_EQ(failure("Select Name, SVG From Images"), "");

        // The first page past its header (read as the schema is): the file does not open, for that cause.
        c->CloseDB();
        reads.FailFrom(100);
        EXPECT_FALSE(c->OpenDB(file, password));
        EXPECT_EQ(c->LastError(), "disk I/O error");
        EXPECT_EQ(c->OpenWriteRefused(), WriteRefusal::None);
        reads.Fail(false);
        EXPECT_TRUE(c->OpenDB(file, password)) << c->LastError();
    }
}

namespace {
// What a call raised (its number and text, none where it ran through) and what the handlers heard meanwhile.
struct Outcome {
    int32_t number = 0;
    std::string error;
    std::vector<std::string> told;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* out) {
        *out << o.number << " \"" << o.error << "\", told:";
        for (const std::string& t : o.told) *out << " \"" << t << "\"";
    }
};
} // namespace

// A disk that refuses the writes of the file for a while, in each way the system refuses one: its writes and
// syncs, or its syncs alone, with EIO (a failing disk); its writes with ENOSPC (a full disk) or EDQUOT (a quota
// used up); its journal's writes with ENOSPC, or its journal's removal (the commit's last step); its folder
// made read-only (no journal can be made), or the file opened read-only (the user may not write it). A write,
// a recordset's changes and a transaction's commit each fail with SQLite's text and the system's cause where
// SQLite hides one, raised as dberr::Unwritable; the unwritable handler hears that first, with what would
// mend it (the drive, room on it, the right to write), and neither the unreadable nor the damage handler
// anything; the transaction is undone, nothing is frozen. Where the refused write left something in the
// journal to undo, every statement after it fails so until the file takes writes again, a read and a copy
// included (the copy leaves no file); else reads and copies go on. A copy with nothing to undo is made, as it
// writes nothing into the file. Once the writes work again each step stores, and nothing of what was refused
// is there. A file closed with a refused write to undo does not open until the writes work, and says why.
TEST_F(Connection, AWriteTheSystemRefusesIsToldSoNeverAsAReadAndWorksAgainAfter) {
    using Disk = test::FailingReads;
    struct Refusal {
        const char* what;
        std::function<void(Disk&, bool)> refuse;
        std::string text;
        WriteRefusal why;
        bool undoWaits;     // what the refused write left in the journal waits to be undone
        bool opensReadOnly; // the refusal is met when the file opens: it is opened anew, refused and after
        bool firstWrite;    // a transaction meets it at its first write (the journal's), not at its commit
    };
    const Refusal refusals[] = {
        {"its writes refused", [](Disk& d, bool on) { d.FailWrites(on); }, "disk I/O error", WriteRefusal::Drive,
         true, false, false},
        {"its syncs refused", [](Disk& d, bool on) { d.FailSyncs(on); }, "disk I/O error", WriteRefusal::Drive, true,
         false, false},
        {"a full disk", [](Disk& d, bool on) { d.FailWritesWith(ENOSPC, on); }, "database or disk is full",
         WriteRefusal::Room, true, false, false},
        {"a quota used up", [](Disk& d, bool on) { d.FailWritesWith(EDQUOT, on); },
         "disk I/O error (Disk quota exceeded)", WriteRefusal::Room, true, false, false},
        {"a full disk for its journal", [](Disk& d, bool on) { d.FailJournalWritesWith(ENOSPC, on); },
         "database or disk is full", WriteRefusal::Room, false, false, true},
        {"its journal's removal refused", [](Disk& d, bool on) { d.FailJournalRemoval(on); }, "disk I/O error",
         WriteRefusal::Drive, true, false, false},
        {"its folder read-only", [](Disk& d, bool on) { d.ReadOnlyFolder(on); },
         "attempt to write a readonly database", WriteRefusal::Right, false, false, true},
        {"the file read-only", [](Disk& d, bool on) { d.ReadOnlyFile(on); }, "attempt to write a readonly database",
         WriteRefusal::Right, false, true, true},
    };
    const auto whyText = [](WriteRefusal why) {
        return why == WriteRefusal::Room ? "room" : why == WriteRefusal::Right ? "right" : "drive";
    };
    for (const std::string& password : {std::string(kRawKey), std::string()}) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(password.empty() ? "plain, " : "encrypted, ") + refusal.what);
            const std::string name = std::string(password.empty() ? "plain " : "sealed ") + refusal.what + ".db",
                              file = (dir / name).string();
            FillAndClose(*MakeDb(name, password), 100);
            auto c = SqliteConnection::Create();
            ASSERT_TRUE(c->OpenDB(file, password));
            std::vector<std::string> told;
            c->OnDamage([&](const std::string& message, bool) { told.push_back("damage: " + message); });
            c->OnUnreadable(
                [&](const std::string& message, bool) { told.push_back("unreadable: " + message); });
            c->OnUnwritable([&](const std::string& message, WriteRefusal why) {
                told.push_back(std::string("unwritable, ") + whyText(why) + ": " + message);
            });
            auto styles = c->Query("Select * From Styles Where ID = 2");
            const auto copies = dir / ("copies of " + name);
            std::filesystem::create_directories(copies);
            const auto outcome = [&](const std::function<void()>& run) {
                told.clear();
                Outcome o;
                try {
                    run();
                } catch (const VbError& e) {
                    o.number = e.Number(), o.error = e.Description();
                }
                o.told = told;
                return o;
            };
            const auto executed = [&](const std::string& sql, const std::string& value) {
                if (!c->ExecuteSql(sql, {Variant(value)})) Raise(dberr::Failed, c->LastError());
            };
            const auto copied = [&](const std::string& copy) { c->BackupTo((copies / copy).string()); };
            const Outcome refused{dberr::Unwritable, refusal.text,
                                  {std::string("unwritable, ") + whyText(refusal.why) + ": " + refusal.text}};
            struct Step {
                const char* what;
                std::function<void(const std::string& value)> run;
                Outcome whileRefused;
            };
            const Step steps[] = {
                // ExecuteSql answers False, with the text.
                {"a write",
                 [&](const std::string& v) { executed("Update Styles Set Name = ? Where ID = 1", v); },
                 {dberr::Failed, refused.error, refused.told}},
                {"a recordset's changes",
                 [&](const std::string& v) {
                     styles->Fields("Name").Value(Variant(v));
                     styles->SaveChanges();
                 },
                 refused},
                // Its statement answers False where it meets the refusal, and the transaction is given up.
                {"a transaction's commit",
                 [&](const std::string& v) {
                     c->BeginTrans();
                     try {
                         executed("Insert Into Themes (Name) Values (?)", v);
                     } catch (const VbError&) {
                         c->RollbackTrans();
                         throw;
                     }
                     c->CommitTrans();
                 },
                 refusal.firstWrite ? Outcome{dberr::Failed, refused.error, refused.told} : refused},
            };
            test::FailingReads disk(file);
            const auto refuse = [&](bool on) {
                refusal.refuse(disk, on);
                if (!refusal.opensReadOnly) return;
                c->CloseDB();
                ASSERT_TRUE(c->OpenDB(file, password)) << c->LastError();
                EXPECT_EQ(c->NotWritable(), on ? "attempt to write a readonly database" : "");
            };
            refuse(true);
            EXPECT_EQ(outcome([&] { copied("nothing to undo.db"); }), Outcome{});
            std::set<std::string> made = {"nothing to undo.db", "after.db"};
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                refuse(true);
                EXPECT_EQ(outcome([&] { step.run("while refused"); }), step.whileRefused);
                EXPECT_FALSE(c->InTransaction());
                const std::string copy = std::string("refused after ") + step.what + ".db";
                if (refusal.undoWaits) {
                    EXPECT_EQ(outcome([&] { c->Query("Select count(*) From Images"); }), refused);
                    Outcome copyRefused = refused;
                    copyRefused.error = "Backup failed: " + copyRefused.error;
                    EXPECT_EQ(outcome([&] { copied(copy); }), copyRefused);
                } else {
                    EXPECT_EQ(outcome([&] { c->Query("Select count(*) From Images"); }), Outcome{});
                    EXPECT_EQ(outcome([&] { copied(copy); }), Outcome{});
                    made.insert(copy);
                }
                EXPECT_EQ(c->Frozen(), "");
                refuse(false);
                EXPECT_EQ(outcome([&] { step.run("after"); }), Outcome{});
            }
            EXPECT_GT(disk.Refused(), 0);
            EXPECT_EQ(outcome([&] { copied("after.db"); }), Outcome{});
            EXPECT_EQ(c->NotWritable(), "");
            // What the steps wrote once the writes worked again is stored, and only that.
            const auto styleName = [&](int id) {
                auto rs = c->Query("Select Name From Styles Where ID = ?", {Variant(id)});
                return rs->ValueMatrix(0, 0).ToString();
            };
            EXPECT_EQ(styleName(1), "after");
            EXPECT_EQ(styleName(2), "after");
            auto themes = c->Query("Select Name From Themes Where Name In ('after', 'while refused')");
            EXPECT_EQ(themes->RecordCount(), 1);
            EXPECT_EQ(c->PageDamage(), "");
            const int64_t images = c->Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong();
            std::set<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(copies)) {
                found.insert(entry.path().filename());
                SqliteConnection copy;
                ASSERT_TRUE(copy.OpenDB(entry.path().string(), password)) << copy.LastError();
                EXPECT_EQ(copy.Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong(), images);
            }
            EXPECT_EQ(found, made);
            EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
            if (!refusal.undoWaits) continue;

            // Closed with a refused write to undo, the file does not open while the writes are refused, for
            // that cause; once they work it opens, the write undone.
            refuse(true);
            EXPECT_FALSE(c->ExecuteSql("Update Styles Set Name = 'left to undo' Where ID = 1"));
            c->CloseDB();
            EXPECT_FALSE(c->OpenDB(file, password));
            EXPECT_EQ(c->LastError(), refusal.text);
            EXPECT_EQ(c->OpenWriteRefused(), refusal.why);
            refuse(false);
            ASSERT_TRUE(c->OpenDB(file, password)) << c->LastError();
            EXPECT_EQ(c->OpenWriteRefused(), WriteRefusal::None);
            EXPECT_EQ(styleName(1), "after");
        }
    }
}

// A copy whose own writes the system refuses (its folder's drive full, a quota used up, its folder read-only)
// fails naming the copy and the system's cause; it is not this file's refusal (no handler hears of it, no
// number of the file's), and it leaves nothing in the folder. Once the folder takes writes, the copy is made.
TEST_F(Connection, ACopyTheSystemRefusesToWriteNamesTheCopyAndItsCause) {
    using Disk = test::FailingReads;
    struct Refusal {
        const char* what;
        std::function<void(Disk&, bool)> refuse;
        std::string text;
    };
    const Refusal refusals[] = {
        {"its drive full", [](Disk& d, bool on) { d.FailFolderWritesWith(ENOSPC, on); }, "database or disk is full"},
        {"a quota used up", [](Disk& d, bool on) { d.FailFolderWritesWith(EDQUOT, on); },
         "disk I/O error (Disk quota exceeded)"},
        {"its folder read-only", [](Disk& d, bool on) { d.ReadOnlyFolder(on); }, "attempt to write a readonly database"},
    };
    for (const std::string& password : {std::string(kRawKey), std::string()}) {
        const std::string name = password.empty() ? "plain.db" : "sealed.db";
        FillAndClose(*MakeDb(name, password), 100);
        auto c = SqliteConnection::Create();
        ASSERT_TRUE(c->OpenDB((dir / name).string(), password));
        std::vector<std::string> told;
        c->OnDamage([&](const std::string& message, bool) { told.push_back("damage: " + message); });
        c->OnUnreadable([&](const std::string& message, bool) { told.push_back("unreadable: " + message); });
        c->OnUnwritable([&](const std::string& message, WriteRefusal) { told.push_back("unwritable: " + message); });
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(password.empty() ? "plain, " : "encrypted, ") + refusal.what);
            const auto copies = dir / ("copies of " + name + ", " + refusal.what);
            std::filesystem::create_directories(copies);
            const std::string copy = (copies / "copy.db").string();
            {
                Disk disk((copies / "any").string());
                refusal.refuse(disk, true);
                const VbError e = CatchVb([&] { c->BackupTo(copy); });
                EXPECT_EQ(e.Number(), dberr::Failed);
                EXPECT_EQ(e.Description(), "Backup failed: the copy " + copy + " could not be written: " + refusal.text);
                EXPECT_GT(disk.Refused(), 0);
            }
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_TRUE(std::filesystem::is_empty(copies));
            EXPECT_EQ(c->Frozen(), "");
            EXPECT_TRUE(c->BackupTo(copy));
            SqliteConnection made;
            ASSERT_TRUE(made.OpenDB(copy, password)) << made.LastError();
            EXPECT_EQ(made.Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong(),
                      c->Query("Select count(*) From Images")->ValueMatrix(0, 0).ToLong());
        }
    }
}

// A failure that names no cause, checked and found of no damage, is not remembered as the file's state:
// damage that comes later without a write (the file's size and time kept) is found at the next failure,
// whether the statement meets it as "SQL logic error" or SQLite calls the page malformed, and told with
// the check's finding. A damaged file attached to a whole one is not the whole one's damage: neither
// handler hears of it.
TEST_F(Connection, DamageAfterAFailureFoundOfNoDamageIsFoundAndAnotherFilesIsNot) {
    const FailPlainlyRegistered failPlainly;
    ASSERT_TRUE(failPlainly.registered);
    const Sealed sealed = MakeSealed();
    const std::string &file = sealed.file, &whole = sealed.whole;
    const int64_t pageSize = sealed.pageSize, pages = sealed.pages;
    auto c = SqliteConnection::Create();
    // What the first read of the drawings says with the page damaged.
    const auto meets = [&](int64_t page) {
        pvtest::WriteText(file, whole);
        test::DamagePageKeepingTime(file, pageSize, page);
        SqliteConnection probe;
        EXPECT_TRUE(probe.OpenDB(file, kRawKey));
        try {
            probe.Query("Select Name, SVG From Images");
        } catch (const VbError& e) {
            return e.Description();
        }
        return std::string();
    };
    const char* const kinds[] = {"SQL logic error", "database disk image is malformed"};
    std::map<std::string, int64_t> pageMet; // the last page met so
    for (int64_t page = pages; page > 1 && !(pageMet.count(kinds[0]) && pageMet.count(kinds[1])); --page)
        if (const std::string met = meets(page); !pageMet.count(met)) pageMet[met] = page;
    for (const char* met : kinds) {
        SCOPED_TRACE(met);
        ASSERT_TRUE(pageMet.count(met));
        pvtest::WriteText(file, whole);
        ASSERT_TRUE(c->OpenDB(file, kRawKey));
        std::vector<std::string> told;
        c->OnDamage([&](const std::string& message, bool) { told.push_back(message); });
        c->OnUnreadable([&](const std::string& message, bool) { told.push_back("unreadable: " + message); });
        EXPECT_EQ(CatchVb([&] { c->Query("Select fail_plainly(1)"); }).Description(), "SQL logic error");
        EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4);
        EXPECT_TRUE(told.empty()) << told.front();
        test::DamagePageKeepingTime(file, pageSize, pageMet[met]);
        const std::string found = "the check of its pages found: HMAC verification failed for page " +
                                  std::to_string(pageMet[met]);
        EXPECT_EQ(CatchVb([&] { c->Query("Select Name, SVG From Images"); }).Description(), found);
        EXPECT_EQ(told, std::vector<std::string>{found});
        c->CloseDB();
        c->OnDamage(nullptr);
        c->OnUnreadable(nullptr);
    }

    pvtest::WriteText(file, whole);
    const auto plain = FillAndClose(*MakeDb("plain.db"), 20);
    std::vector<int64_t> all;
    for (int64_t page = 2; page <= plain.count; ++page) all.push_back(page);
    DamagePagesKeepingSizeAndTime(dir / "plain.db", plain.size, all);
    pvtest::WriteText(dir / "junk.db", std::string(4096, 'j'));
    ASSERT_TRUE(c->OpenDB(file, kRawKey));
    std::vector<std::string> told;
    c->OnDamage([&](const std::string& message, bool) { told.push_back(message); });
    c->OnUnreadable([&](const std::string& message, bool) { told.push_back("unreadable: " + message); });
    EXPECT_FALSE(c->ExecuteSql("ATTACH DATABASE ? AS other", {Variant((dir / "junk.db").string())}));
    EXPECT_EQ(c->LastError(), "file is not a database");
    ASSERT_TRUE(c->ExecuteSql("ATTACH DATABASE ? AS other KEY ''", {Variant((dir / "plain.db").string())}));
    EXPECT_EQ(CatchVb([&] { c->Query("Select * From other.Images"); }).Description(),
              "database disk image is malformed");
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(c->Frozen(), "");
}

// Once frozen, nothing more is written into the file: each kind of write, a commit of what a transaction
// wrote before and a copy are refused with the freeze's text; reads go on; the file stays byte for byte
// as it was, also after the close and once opened again. Thawed, a write stores again.
TEST_F(Connection, AFrozenFileIsLeftAsItWas) {
    auto c = MakeDb("sealed.db", "pw");
    c->CloseDB();
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    c->BeginTrans();
    ASSERT_TRUE(c->ExecuteSql("Insert Into Styles (Name) Values ('before the freeze')"));
    const std::string before = ReadText(dir / "sealed.db");
    c->Freeze("left as found");
    EXPECT_EQ(c->Frozen(), "left as found");
    const auto refused = [&](const std::string& sql) {
        return [&, sql] {
            if (!c->ExecuteSql(sql)) Raise(dberr::Damaged, c->LastError());
        };
    };
    auto rs = c->Query("Select * From Styles Where ID = 1");
    struct Case {
        const char* what;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"the commit of a write before", [&] { c->CommitTrans(); }},
        {"a commit after that", [&] { c->CommitTrans(); }},
        {"an insert", refused("Insert Into Styles (Name) Values ('after')")},
        {"a transaction of the text", refused("BEGIN; Update Styles Set Name = 'x'; COMMIT")},
        {"a new table", refused("Create Table Later (x)")},
        {"a header value", refused("PRAGMA user_version = 7")},
        {"a vacuum", refused("VACUUM")},
        {"a recordset's change",
         [&] {
             rs->Fields("Name").Value("changed");
             rs->SaveChanges();
         }},
        {"a copy", [&] { c->BackupTo((dir / "copy.db").string()); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const VbError e = CatchVb(k.write);
        EXPECT_EQ(e.Number(), dberr::Damaged);
        EXPECT_EQ(e.Description(), "left as found");
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(ReadText(dir / "sealed.db"), before);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.db"));
    EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4);
    c->CloseDB();
    EXPECT_EQ(ReadText(dir / "sealed.db"), before);

    // Closed and opened again it stays frozen: the file is read, not written, and no file is made.
    EXPECT_EQ(c->Frozen(), "left as found");
    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    EXPECT_EQ(c->Frozen(), "left as found");
    EXPECT_EQ(CatchVb(refused("Insert Into Styles (Name) Values ('opened again')")).Description(), "left as found");
    EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 4);
    EXPECT_FALSE(c->CreateNewDB((dir / "new.db").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.db"));
    EXPECT_TRUE(ReadText(dir / "sealed.db") == before) << "the file changed";

    ASSERT_TRUE(c->OpenDB((dir / "sealed.db").string(), "pw"));
    c->Freeze("left as found");
    c->Thaw();
    EXPECT_EQ(c->Frozen(), "");
    EXPECT_TRUE(c->ExecuteSql("Insert Into Styles (Name) Values ('thawed')")) << c->LastError();
    EXPECT_EQ(c->Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToLong(), 5);
}

// A write refused because another connection reads the database must not leave its transaction open:
// the next write stores for good.
TEST_F(Connection, AFailedCommitRollsBackAndTheNextWriteStores) {
    auto c = MakeDb("main.db");
    ASSERT_TRUE(c->ExecuteSql("PRAGMA busy_timeout=50"));
    auto reader = SqliteConnection::Create();
    ASSERT_TRUE(reader->OpenDB((dir / "main.db").string()));
    ASSERT_TRUE(reader->ExecuteSql("PRAGMA busy_timeout=50"));
    auto name = [&] { return c->Query("Select Name From Styles Where ID=1")->Value("Name").ToString(); };

    struct Case {
        const char* what;
        std::function<void()> write;
    };
    auto rs = c->Query("Select * From Styles Where ID=1");
    const std::vector<Case> cases = {
        {"recordset save",
         [&] {
             rs->Fields("Name").Value("first");
             rs->SaveChanges();
         }},
        {"commit", [&] {
             c->BeginTrans();
             ASSERT_TRUE(c->ExecuteSql("Update Styles Set Name='second' Where ID=1"));
             c->CommitTrans();
         }},
    };
    reader->BeginTrans();
    reader->Query("Select * From Styles"); // the reader's lock keeps every commit out
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(pvtest::ErrorOf(k.write), dberr::Failed);
        EXPECT_FALSE(c->InTransaction());
        EXPECT_EQ(name(), "Outline");
    }
    reader->RollbackTrans();

    rs = c->Query("Select * From Styles Where ID=1");
    rs->Fields("Name").Value("third");
    rs->SaveChanges();
    EXPECT_FALSE(c->InTransaction());
    c->CloseDB();
    auto again = SqliteConnection::Create();
    ASSERT_TRUE(again->OpenDB((dir / "main.db").string()));
    EXPECT_EQ(again->Query("Select Name From Styles Where ID=1")->Value("Name").ToString(), "third");
}

TEST_F(Connection, TransactionsAndTableDefinitions) {
    auto c = MakeDb();
    c->BeginTransaction();
    EXPECT_TRUE(c->ExecuteSql("Delete From Images"));
    c->RollbackTransaction();
    EXPECT_EQ(c->Query("Select * From Images")->RecordCount(), 5);
    c->BeginTrans();
    EXPECT_TRUE(c->ExecuteSql("Delete From Images Where ID = ?", {Variant(1)}));
    EXPECT_EQ(c->AffectedRows(), 1);
    c->CommitTrans();
    EXPECT_EQ(c->Query("Select * From Images")->RecordCount(), 4);
    c->RollbackTrans(); // nothing open: no error
    EXPECT_THROW(c->CommitTrans(), VbError);

    std::string ddl = c->TableDefinition("images");
    EXPECT_EQ(ddl.rfind("CREATE TABLE Images (ID INTEGER PRIMARY KEY", 0), 0u);
    auto other = SqliteConnection::Create();
    ASSERT_TRUE(other->CreateNewDB((dir / "export.db").string(), "pw"));
    ASSERT_TRUE(other->ExecuteSql(ddl));
    auto rs = other->Query("Select top 1 * from Images where 1=0");
    rs->AddNew();
    rs->Fields("Name").Value("copied");
    rs->SaveChanges();
    EXPECT_EQ(rs->Fields("ID").Value(), Variant(1));
    EXPECT_EQ(c->TableDefinition("Nowhere"), "");
}

TEST_F(Connection, ConfinedConnectionsReachNoOtherFile) {
    MakeDb("other.db");
    auto c = MakeDb();
    c->Confine();
    const std::string other = (dir / "other.db").string();
    for (std::string sql : {"ATTACH DATABASE '" + other + "' AS o", std::string("PRAGMA writable_schema = 1"),
                            std::string("PRAGMA journal_mode = OFF")}) {
        EXPECT_FALSE(c->ExecuteSql(sql)) << sql;
        EXPECT_NE(c->LastError().find("not authorized"), std::string::npos) << c->LastError();
    }
    EXPECT_FALSE(c->ExecuteSql("SELECT load_extension('libc.so.6')")); // the engine has no extension loading
    // VACUUM INTO would write a copy wherever it is told to.
    const std::string copy = (dir / "copy.db").string();
    EXPECT_FALSE(c->ExecuteSql("VACUUM INTO '" + copy + "'"));
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Reading, writing, questions about the schema and write-backs of recordsets go on as before.
    EXPECT_EQ(c->Query("PRAGMA table_info(Images)")->Fields("name").Value().ToString(), "ID");
    EXPECT_EQ(c->Query("PRAGMA user_version")->RecordCount(), 1);
    auto rs = c->Query("Select * From Images Where ID = 1");
    rs->Fields("Name").Value("renamed");
    rs->SaveChanges();
    EXPECT_EQ(c->Query("Select Name From Images Where ID = 1")->ValueMatrix(0, 0).ToString(), "renamed");
}

} // namespace

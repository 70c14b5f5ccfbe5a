// The page host as it runs: the built WirecallHost process on 127.0.0.1, started with its own settings
// file, called over HTTP and stopped with SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "components/sealbox/SealboxRemoteDb.h"
#include "components/wirecall/cClient.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/db/cRecordset.h"
#include "tests/support/WirecallHostProcess.h"

namespace wirecall {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pv::KeyedCollection;
using pv::Variant;

const std::string kToken = "process-t0ken";
// What the host may take beyond its request budget while calls run (threads, script states, the
// server's buffers), and what it may keep once they are done.
constexpr size_t kFixedBaseBytes = size_t(32) << 20;
constexpr size_t kIdleBytes = size_t(16) << 20;

std::string SourceRoot() { return fs::path(PV_FIXTURES).parent_path().parent_path().string(); }

// A server application folder and a WirecallHost process serving it until the object goes.
class HostProcess : public pvtest::WirecallHostProcess {
public:
    HostProcess(const std::string& name, const std::string& extraSettings, const std::vector<std::string>& environment = {})
        : WirecallHostProcess(name, PV_APP_DIR, SourceRoot(), kToken, extraSettings, environment) {
        WriteFile("Test.vbs", "function rpcPattern()\n"
                              "  local s = string.rep('a', 200000)\n"
                              "  jsOut:Prop('Found', s:find(string.rep('a*', 12) .. 'b') ~= nil)\n"
                              "end\n"
                              "function rpcTake() jsOut:Prop('Taken', #RPC.DstBytes) end\n"
                              // Copies of the extra input in every way a script makes them, held at once.
                              "function rpcHold()\n"
                              "  local d = RPC.DstBytes\n"
                              "  local kept = { Bytes(d), tostring(d) }\n"
                              "  local rs = Server:NewRecordset()\n"
                              "  pcall(function() rs.Content = d end)\n"
                              "  jsOut:Prop('Held', #kept[1] + #kept[2])\n"
                              "end\n");
    }
    sealbox::RemoteDb Db() const {
        sealbox::RemoteDb db;
        auto client = std::make_shared<cClient>();
        client->AllowPlainHttp(true);
        client->CallerToken(kToken);
        db.client = client;
        db.serverBaseAddress = BaseUrl() + "/Pellavine/";
        return db;
    }
};

std::shared_ptr<KeyedCollection> AnswerOf(const Variant& v) { return std::dynamic_pointer_cast<KeyedCollection>(v.ToObject()); }
std::string ErrorOf(const std::shared_ptr<KeyedCollection>& a) { return a->Exists("Error") ? a->Prop("Error").ToString() : ""; }

// A plain TCP connection from a chosen loopback address.
class Raw {
public:
    Raw(uint16_t port, const char* from) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() { close(fd_); }
    bool Connected() const { return connected_; }
    bool Send(const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            ssize_t n = send(fd_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // The answer's status line, "" when the connection ended (or was reset) without one.
    std::string StatusLine(std::chrono::milliseconds within = 10s) {
        std::string got;
        for (auto end = Clock::now() + within; got.find("\r\n") == std::string::npos && Clock::now() < end;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return "";
            got.append(buf, size_t(n));
        }
        return got.substr(0, got.find("\r\n"));
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string RequestHead(const std::string& auth, size_t bodyBytes) {
    return "GET /Pellavine/wirecall.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n" + auth +
           "Content-Length: " + std::to_string(bodyBytes) + "\r\n\r\n";
}

// The engine, the confinement of caller SQL, statement and script time limits, and the stop: one host
// with short limits.
TEST(WirecallHostProcess, CallerSqlAndScriptsAreConfinedAndBounded) {
    HostProcess host("limits", "StatementTimeoutSec=1\nCallTimeoutSec=2\n");
    auto db = host.Db();
    Variant rs;
    ASSERT_EQ(ErrorOf(AnswerOf(sealbox::CreatePellavineOnDB(db, "own.db", "CREATE TABLE T(x)", rs))), "");
    auto got = AnswerOf(sealbox::PellavineGetRs(db, "select sqlite_version()", rs));
    ASSERT_EQ(ErrorOf(got), "");
    EXPECT_GE(std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject())->ValueMatrix(0, 0).ToString(), "3.51.3");

    for (const char* sql : {"PRAGMA database_list", "SELECT file FROM pragma_database_list", "SELECT rtreenode(2, x'00000400')",
                            "SELECT fts3_tokenizer('simple')", "SELECT sqlite_compileoption_get(0)"}) {
        std::string error = ErrorOf(AnswerOf(sealbox::PellavineGetRs(db, sql, rs)));
        EXPECT_NE(error, "") << sql;
        EXPECT_EQ(error.find(host.Root().string()), std::string::npos) << sql << ": " << error;
    }

    // A query that never ends is stopped at the statement limit; the file is free for writes at once.
    std::string error = ErrorOf(AnswerOf(sealbox::PellavineGetRs(
        db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n", rs)));
    EXPECT_NE(error.find("ran longer than 1000 ms"), std::string::npos) << error;
    EXPECT_EQ(ErrorOf(AnswerOf(sealbox::PellavineExecute(db, "INSERT INTO T VALUES(1)"))), "");
    // One value cannot take a gigabyte.
    auto big = AnswerOf(sealbox::PellavineGetRs(db, "SELECT length(CAST(zeroblob(1000000000) AS TEXT))", rs));
    EXPECT_NE(ErrorOf(big).find("too big"), std::string::npos) << ErrorOf(big);

    // A pattern that backtracks over a long subject ends at the call's limit.
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "rpcPattern");
    req->Prop("ScriptPath", "Test.vbs");
    auto pattern = std::dynamic_pointer_cast<cClient>(db.client)->DoRPC(host.PageUrl(), req, 30);
    EXPECT_NE(ErrorOf(pattern).find("time limit"), std::string::npos) << ErrorOf(pattern);
    EXPECT_EQ(host.Terminate(10s), 0);
}

// The shipped script answers a query with every row of its result, whatever its size, or with an error
// saying why it cannot: never with a recordset without rows beside a RecordCount of rows. (The extra
// output travels only when it shrinks under compression; a small result often shrinks only in zlib's
// form.)
TEST(WirecallHostProcess, TheShippedScriptSendsEveryRowOrSaysWhyNot) {
    HostProcess host("rows", "");
    auto db = host.Db();
    auto rows = [](const Variant& rs) {
        std::vector<std::string> got;
        auto r = std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject());
        for (int i = 0; r && i < r->RecordCount(); ++i) got.push_back(r->ValueMatrix(i, 0).ToString());
        return got;
    };
    Variant rs;
    ASSERT_EQ(ErrorOf(AnswerOf(sealbox::CreatePellavineOnDB(
                  db, "three.db", "CREATE TABLE IF NOT EXISTS T(a TEXT); INSERT INTO T VALUES('x''1')", rs))),
              "");
    EXPECT_EQ(rows(rs), std::vector<std::string>{"T"});
    ASSERT_EQ(ErrorOf(AnswerOf(sealbox::PellavineExecute(db, "INSERT INTO T VALUES('y2')"))), "");

    struct Case {
        std::string what, sql;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases = {
        {"no row", "SELECT a FROM T WHERE a = 'none'", {}},
        {"one row", "SELECT a FROM T WHERE a = 'y2'", {"y2"}},
        {"two rows", "SELECT a FROM T ORDER BY a", {"x'1", "y2"}},
        {"three rows", "SELECT a FROM T UNION ALL SELECT 'z3' ORDER BY a", {"x'1", "y2", "z3"}},
    };
    // Every count up to a few dozen, values of every length up to a few characters, and many rows.
    for (int n : {4, 5, 6, 7, 8, 9, 10, 12, 16, 20, 30, 40, 5000}) {
        Case c{std::to_string(n) + " rows",
               "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(n) +
                   ") SELECT substr('abcdefgh', 1, x % 9) FROM n",
               {}};
        for (int x = 1; x <= n; ++x) c.rows.push_back(std::string("abcdefgh").substr(0, size_t(x % 9)));
        cases.push_back(std::move(c));
    }
    for (const auto& c : cases) {
        Variant out;
        auto answer = AnswerOf(sealbox::PellavineGetRs(db, c.sql, out));
        EXPECT_EQ(ErrorOf(answer), "") << c.what;
        EXPECT_EQ(answer->Prop("RecordCount").ToLong(), long(c.rows.size())) << c.what;
        EXPECT_EQ(rows(out), c.rows) << c.what;
        EXPECT_EQ(std::dynamic_pointer_cast<pv::cRecordset>(out.ToObject())->Fields().Count(), 1) << c.what;
    }
    // Random bytes do not shrink under any compression, in either form.
    for (int bytes : {3000, 20000}) {
        Variant out;
        auto answer = AnswerOf(
            sealbox::PellavineGetRs(db, "SELECT CAST(randomblob(" + std::to_string(bytes) + ") AS TEXT)", out));
        EXPECT_NE(ErrorOf(answer).find("The result (1 rows) was not sent: it does not shrink under compression"),
                  std::string::npos)
            << bytes << ": " << ErrorOf(answer);
        EXPECT_EQ(rows(out), std::vector<std::string>{}) << bytes;
    }
}

// SIGTERM ends the host while a call runs that its limits would let go on for ten minutes.
TEST(WirecallHostProcess, StopsOnSigtermWhileACallRuns) {
    HostProcess host("stop", "StatementTimeoutSec=600\nCallTimeoutSec=600\n");
    auto db = host.Db();
    Variant rs;
    ASSERT_EQ(ErrorOf(AnswerOf(sealbox::CreatePellavineOnDB(db, "own.db", "", rs))), "");
    auto running = std::async(std::launch::async, [&] {
        Variant out;
        try {
            sealbox::PellavineGetRs(db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n", out);
        } catch (const pv::VbError&) {
            // the connection ended with the host
        }
    });
    std::this_thread::sleep_for(500ms); // the query runs by then; the stop must hold either way
    EXPECT_EQ(host.Terminate(60s), 0) << "the call held the host until its limits";
    running.get();
}

// A settings file with a limit of 0 (or any bad number) stops the host at start with one line that
// names the file and the setting.
TEST(WirecallHostProcess, LimitsOfZeroAreRefusedAtStart) {
    const fs::path dir = fs::temp_directory_path() / ("wirecall_zero_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* setting : {"StatementTimeoutSec=0", "MaxConnections=0", "MaxOpenConnections=0", "MaxTotalRequestBytes=0"}) {
        const fs::path ini = dir / "host.ini";
        std::ofstream(ini) << "[Wirecall]\nPort=0\nAppFolder=.\nCallerToken=" << kToken << "\n" << setting << "\n";
        fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        // A host that starts all the same is ended rather than waited for.
        const std::string command = "timeout 30 " + std::string(PV_APP_DIR) + "/Bin/WirecallHost '" + ini.string() + "' 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_TRUE(out);
        std::string text;
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
        const int status = ::pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << setting << ": " << status;
        const std::string key = std::string(setting).substr(0, std::string(setting).find('='));
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text; // one line
        EXPECT_EQ(text.rfind("WirecallHost: " + ini.string() + ": Setting " + key + " must be a whole number from 1 to ", 0), 0u)
            << text;
        EXPECT_TRUE(text.ends_with(", not \"0\"\n")) << text;
    }
    fs::remove_all(dir);
}

// Callers that hold connections without using them, or that send a large body without the token, do
// not keep others from being answered, and what is refused is answered, never reset.
TEST(WirecallHostProcess, FloodsAndRefusalsGetAnswersAndGoodCallersAreServed) {
    HostProcess host("flood", "MaxOpenConnections=40\nMaxConnections=20\nHeaderTimeoutSec=60\n");
    // A large body without the token, sent at once without waiting for "100 Continue": a 401.
    {
        Raw caller(host.Port(), "127.0.0.1");
        ASSERT_TRUE(caller.Connected());
        caller.Send(RequestHead("", 8 << 20) + std::string(8 << 20, 'x'));
        EXPECT_EQ(caller.StatusLine(), "HTTP/1.1 401 Unauthorized");
    }
    // One that sends its headers and holds its body back has its 401 at once.
    {
        Raw caller(host.Port(), "127.0.0.1");
        caller.Send(RequestHead("", 1 << 20));
        EXPECT_EQ(caller.StatusLine(), "HTTP/1.1 401 Unauthorized");
    }
    // Sixty connections from one address that send nothing, and more of them as the others are closed.
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<Raw>(host.Port(), "127.0.0.2"));
    auto db = host.Db();
    Variant rs;
    ASSERT_EQ(ErrorOf(AnswerOf(sealbox::CreatePellavineOnDB(db, "own.db", "CREATE TABLE T(x)", rs))), "");
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<Raw>(host.Port(), "127.0.0.2"));
        EXPECT_EQ(ErrorOf(AnswerOf(sealbox::PellavineExecute(db, "INSERT INTO T VALUES(1)"))), "") << i;
    }
    // Connections of one address that are busy (their bodies arrive) take no more than its share;
    // one more gets 503.
    std::vector<std::unique_ptr<Raw>> busy;
    const std::string auth = "Authorization: Bearer " + kToken + "\r\n";
    for (int i = 0; i < 10; ++i) {
        busy.push_back(std::make_unique<Raw>(host.Port(), "127.0.0.3"));
        busy.back()->Send(RequestHead(auth + "Expect: 100-continue\r\n", 1 << 20));
        ASSERT_EQ(busy.back()->StatusLine(), "HTTP/1.1 100 Continue"); // admitted: its body comes now
        busy.back()->Send("0123456789");
    }
    Raw beyond(host.Port(), "127.0.0.3");
    beyond.Send(RequestHead(auth, 0));
    EXPECT_EQ(beyond.StatusLine(), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(ErrorOf(AnswerOf(sealbox::PellavineExecute(db, "INSERT INTO T VALUES(2)"))), "");
    // Every slot taken: a caller more, with the token, that holds its body back gets 503 at once.
    for (int i = 0; i < 10; ++i) {
        busy.push_back(std::make_unique<Raw>(host.Port(), "127.0.0.4"));
        busy.back()->Send(RequestHead(auth + "Expect: 100-continue\r\n", 1 << 20));
        ASSERT_EQ(busy.back()->StatusLine(), "HTTP/1.1 100 Continue");
    }
    Raw leftOver(host.Port(), "127.0.0.5");
    leftOver.Send(RequestHead(auth, 1 << 20));
    EXPECT_EQ(leftOver.StatusLine(), "HTTP/1.1 503 Service Unavailable");
}

// Large calls at once take no more memory than the host's budget allows (every copy a call's body goes
// through is counted, the script's copies of its extra input too), and the memory goes back once they
// are answered: calls with incompressible extra input (with a length and without), calls whose script
// copies it several times, and bodies of nothing but empty compressed frames. Every call is answered,
// those beyond the budget with 503, a body without a length too whose chunks' framing carries it past
// the largest body.
TEST(WirecallHostProcess, LargeCallsAtOnceStayWithinTheBudgetAndGiveTheMemoryBack) {
    constexpr size_t MiB = size_t(1) << 20, budget = 64 * MiB, body = 8 * MiB, extra = body - 4096;
    // The sanitizer's own keeping of freed blocks is not the host's.
    const char* asan = std::getenv("ASAN_OPTIONS");
    HostProcess host("memory", "MaxRequestBytes=" + std::to_string(body) + "\nMaxDecompressedBytes=" + std::to_string(body) +
                                   "\nMaxTotalRequestBytes=" + std::to_string(budget) + "\n",
                     {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=0"});
    const long startKb = host.StatusKb("VmRSS"), startOwnKb = host.OwnMemoryKb();
    const pv::Bytes call = pvtest::IncompressibleCall("rpcTake", extra, "Test.vbs"), frames = pvtest::EmptyFrames(body),
                    copies = pvtest::IncompressibleCall("rpcHold", extra, "Test.vbs");
    const std::pair<const char*, const pv::Bytes*> bodies[] = {{"extra input", &call}, {"copies", &copies}, {"empty frames", &frames}};
    for (const auto& [what, b] : bodies)
        for (bool chunked : {false, true})
            for (const pv::HttpResponse& r : host.CallAtOnce(*b, 12, chunked))
                EXPECT_TRUE(r.status == 200 || r.status == 503) << r.status << ": " << what << (chunked ? ", without a length" : "");
    // One call alone goes all the way: what the others took is back in the budget.
    auto answer = pv::ParseJsonPrefix(host.CallAtOnce(call, 1)[0].body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Exists("Taken") ? answer->Prop("Taken").ToLong() : -1, long(extra)) << ErrorOf(answer);
    answer = pv::ParseJsonPrefix(host.CallAtOnce(copies, 1)[0].body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Exists("Held") ? answer->Prop("Held").ToLong() : -1, 2 * long(extra)) << ErrorOf(answer);
    const long peakKb = host.StatusKb("VmHWM") - startKb;
    EXPECT_LT(peakKb, long((budget + kFixedBaseBytes) >> 10));
    // Back near the start once no call runs. Counted is the memory the host holds of its own: the pages of
    // its code read meanwhile, and the sanitizer's shadow of the freed blocks, are not what it keeps.
    long idleKb = 0;
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(100ms))
        if ((idleKb = host.OwnMemoryKb() - startOwnKb) < long(kIdleBytes >> 10)) break;
    EXPECT_LT(idleKb, long(kIdleBytes >> 10));
}

} // namespace
} // namespace wirecall

// Wirecall end to end: the page host on 127.0.0.1 (started and stopped here), the client over HTTP
// and in debug mode, the server scripts and the Sealbox database operations.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "components/sealbox/SealboxRemoteDb.h"
#include "components/wirecall/WireProtocol.h"
#include "components/wirecall/cClient.h"
#include "components/wirecall/cRPC.h"
#include "components/wirecall/cServer.h"
#include "components/wirecall/host/PageHost.h"
#include "platform/core/Json.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"

namespace wirecall {
namespace {

namespace fs = std::filesystem;
using pv::Bytes;
using pv::CryptService;
using pv::KeyedCollection;
using pv::Variant;
using pv::VbError;

// The host's settings, the clients and the hand-built Authorization headers all take the token
// from here, so they cannot drift apart.
const std::string kToken = "t0ken-for-tests";

// Written to Test.vbs and run as Lua; a request names one of its global functions. The local
// function noise fills n bytes from a fixed start value, so its output is the same on each run yet
// does not shrink when compressed. rpcStale compresses repetitive bytes first and noise second,
// which leaves a failed compression after a good one. rpcTouch adds one row per run, so a test can
// count afterwards how often it was really run. rpcEcho counts its calls in the session, starting
// at 1 because an unset item reads as nil.
const char* kTestScript = R"LUA(
local function noise(n)
  local t, x = {}, 12345
  for i = 1, n do x = (x * 1103515245 + 12345) % 2147483648; t[i] = string.char((x >> 16) % 256) end
  return table.concat(t)
end

function rpcEcho()
  jsOut:Prop("Echo", jsIn:Prop("Text"))
  jsOut:Prop("LenSrc", RPC.LenSrc)
  jsOut:Prop("LenDst", RPC.LenDst)
  jsOut:Prop("pDstZero", RPC.pDstBytes == 0)
  if RPC.LenDst > 0 then jsOut:Prop("Dst", tostring(RPC.DstBytes)) end
  RPC.jsOut:Prop("ViaRPC", true)
  local n = (Session:Item("n") or 0) + 1
  Session:Item("n", n)
  jsOut:Prop("Count", n)
  jsOut:Prop("CryptCached", ObjCache:Exists("Crypt"))
end

function rpcFail()
  jsOut:Prop("Before", 1)
  error("boom")
end

function rpcBytes()
  jsOut:Prop("Ok", RPC:CompressBytes(Bytes(string.rep("abcd", jsIn:Prop("Size") // 4))))
end

function rpcRandom()
  jsOut:Prop("Ok", RPC:CompressBytes(Bytes(noise(4000))))
end

function rpcStale()
  jsOut:Prop("First", RPC:CompressBytes(Bytes(string.rep("ab", 2000))))
  jsOut:Prop("Second", RPC:CompressBytes(Bytes(noise(4000))))
end

function rpcRows()
  jsOut:Prop("ExtraSeen", RPC.LenDst)
  local cnn = Server:OpenDatabase("rows.db", false, true)
  jsOut:Prop("Ok", (RPC:CompressRsSQLite((cnn:GetRs((jsIn:Prop("SQL")))))))
end

function rpcCount()
  local cnn = Server:OpenDatabase("rows.db", false, true)
  jsOut:Prop("Count", (cnn:GetRs((jsIn:Prop("SQL")))).RecordCount)
end

function rpcTouch()
  local cnn = Server:OpenDatabase("touch.db", true, false)
  cnn:ExecuteSql("CREATE TABLE IF NOT EXISTS T(x)")
  cnn:ExecuteSql("INSERT INTO T VALUES(1)")
end
)LUA";

// PV_FIXTURES has to lie two levels below the source root and have no slash at its end:
// /src/tests/fixtures gives /src, while a trailing slash would use up one of the two steps.
std::string SourceRoot() { return fs::path(PV_FIXTURES).parent_path().parent_path().string(); }

// The stream is a temporary that closes at the end of its statement, so the file is complete on
// disk when the function returns. Binary mode keeps line ends as given, which matters where tests
// check line numbers.
void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A server application folder made for these tests.
struct TestApp {
    fs::path root;
    // Leftovers are removed first and the Data folder is made before the database that goes into
    // it. The checks are EXPECT and not ASSERT because a fatal gtest check cannot be used in a
    // constructor.
    TestApp() {
        root = fs::temp_directory_path() / ("wirecall_app_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        // The target folder is created inside the third argument: arguments are evaluated before
        // the call, and the comma operator then yields the copy option.
        fs::copy_file(SourceRoot() + "/resources/server/wirecall.asp", root / "Pellavine" / "wirecall.asp",
                      (fs::create_directories(root / "Pellavine"), fs::copy_options::overwrite_existing));
        fs::copy_file(SourceRoot() + "/resources/server/PellavineSrv.vbs", root / "PellavineSrv.vbs");
        WriteFile(root / "Test.vbs", kTestScript);
        WriteFile(root / "sub" / "Sub.vbs", "function rpcSub() jsOut:Prop(\"Sub\", true) end\n");
        auto cnn = pv::SqliteConnection::Create();
        EXPECT_TRUE(cnn->CreateNewDB((root / "Data" / "rows.db").string()));
        EXPECT_TRUE(cnn->ExecuteSql("CREATE TABLE Items(ID INTEGER PRIMARY KEY, Name TEXT, Value REAL)"));
        // IDs are handed out in insert order, so row n has the name "Item n" and the value n *
        // 0.5. Other tests rely on this, for instance on 5.0 for ID 10.
        EXPECT_TRUE(cnn->ExecuteSql("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
                                    "INSERT INTO Items(Name, Value) SELECT 'Item ' || x, x * 0.5 FROM c"));
    }
    ~TestApp() { fs::remove_all(root); }
    // Counts how often rpcTouch got through. The database does not exist until the first such call
    // creates it, so a missing file means 0 and is checked before anything is opened.
    int Touches() const {
        if (!fs::exists(root / "Data" / "touch.db")) return 0;
        auto cnn = pv::SqliteConnection::Create();
        cnn->OpenDB((root / "Data" / "touch.db").string());
        auto rs = cnn->Query("SELECT COUNT(*) FROM T");
        return rs->ValueMatrix(0, 0).ToInt();
    }
};

// An empty script name leaves the ScriptPath key out of the request instead of sending it empty;
// the refusal tests use this for the "no script" case.
std::shared_ptr<KeyedCollection> Req(const std::string& procedure, const std::string& script = "Test.vbs") {
    auto r = pv::NewJsonObject();
    r->Prop("Procedure", procedure);
    if (!script.empty()) r->Prop("ScriptPath", script);
    return r;
}

// One host and one application folder serve all tests of this fixture. Files and databases that
// one test leaves in the folder are still there for the next, so tests use database names of their
// own or count on being the only user.
class Wirecall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder has to be there before the host, whose settings take their paths from it.
        app = new TestApp;
        PageHostSettings s;
        s.appFolder = app->root.string();
        s.callerToken = kToken;
        s.wirecallLibrary = std::string(PV_APP_DIR) + "/Bin/Wirecall.so";
        // This is 262,144 bytes, small enough for a test to exceed it with a 400 KiB request. It
        // bounds what comes in; an answer may be larger.
        s.maxDecompressedBytes = 256 << 10;
        host = new PageHost(s);
        host->Start();
    }
    static void TearDownTestSuite() {
        // The host goes first, since it serves its pages and scripts out of the folder that the
        // second delete removes.
        delete host;
        delete app;
    }
    // Each call gives a client without a session cookie, so its first request starts a new
    // session. Plain HTTP has to be allowed explicitly, because the host address is an http one.
    static std::shared_ptr<cClient> Client(bool withToken = true) {
        auto c = std::make_shared<cClient>();
        c->AllowPlainHttp(true);
        if (withToken) c->CallerToken(kToken);
        return c;
    }
    // In debug mode the client runs the page in its own process. Its server gets the host's
    // folders and the same size limit, so that both ways can be compared answer by answer.
    static std::shared_ptr<cClient> DebugClient() {
        auto c = std::make_shared<cClient>();
        c->Server()->Folders().appFolder = app->root.string() + "/";
        c->Server()->Folders().dataFolder = (app->root / "Data").string() + "/";
        c->Server()->Folders().maxDecompressedBytes = 256 << 10;
        return c;
    }
    static std::string Url() { return host->PageUrl(); }
    static std::string ErrorOf(const std::shared_ptr<KeyedCollection>& a) { return a->Prop("Error").ToString(); }

    static TestApp* app;
    static PageHost* host;
};
TestApp* Wirecall::app = nullptr;
PageHost* Wirecall::host = nullptr;

TEST_F(Wirecall, RecordsetOfAThousandRowsComesBackWithExtraInputSent) {
    auto client = Client();
    auto req = Req("rpcRows");
    req->Prop("SQL", "SELECT ID, Name, Value FROM Items ORDER BY ID");
    Variant rs(pv::NewRecordset());
    Variant extra(Bytes(300, 7));
    // The spaces around the address are deliberate and must not disturb the call. The last
    // argument works both ways: it holds an empty recordset, and the rows are loaded into it.
    auto a = client->DoRPC(" " + Url() + " ", req, 15, extra, &rs);
    ASSERT_FALSE(a->Exists("Error")) << ErrorOf(a);
    // The count of the extra bytes appears in the caller's request object, while ExtraSeen below
    // is what the script found on the server.
    EXPECT_EQ(req->Prop("ExtraBytes").ToInt(), 300);
    EXPECT_EQ(a->Prop("ExtraSeen").ToInt(), 300);
    EXPECT_TRUE(a->Prop("Ok").ToBool());
    EXPECT_TRUE(a->Exists("ComprBytes"));
    EXPECT_TRUE(a->Exists("TParse"));
    EXPECT_TRUE(a->Exists("TTotal"));
    auto r = std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->RecordCount(), 1000);
    // Rows and columns count from 0, so row 999 is ID 1000, and row 9, column 2 is the value of ID
    // 10, which is 10 * 0.5 = 5.0.
    EXPECT_EQ(r->ValueMatrix(999, 1).ToString(), "Item 1000");
    EXPECT_DOUBLE_EQ(r->ValueMatrix(9, 2).ToDouble(), 5.0);

    // A variable that is no recordset receives the bytes.
    Variant bytesOut;
    auto sized = Req("rpcBytes");
    // The script repeats four letters Size // 4 times: 2000 repeats give the 8000 bytes expected
    // below.
    sized->Prop("Size", 8000);
    auto b = client->DoRPC(Url(), sized, 15, Variant::Missing(), &bytesOut);
    ASSERT_TRUE(bytesOut.IsBytes()) << ErrorOf(b);
    EXPECT_EQ(bytesOut.AsBytes().size(), 8000u);

    // An answer large enough to be compressed in pieces comes back whole.
    sized->Prop("Size", 700000);
    b = client->DoRPC(Url(), sized, 15, Variant::Missing(), &bytesOut);
    ASSERT_TRUE(bytesOut.IsBytes()) << ErrorOf(b);
    std::string expected;
    for (int i = 0; i < 175000; ++i) expected += "abcd";
    // Comparing inside EXPECT_TRUE keeps a failure from printing two buffers of 700,000 bytes.
    EXPECT_TRUE(bytesOut.AsBytes() == Bytes(expected.begin(), expected.end()));
}

TEST_F(Wirecall, ExtraOutputThatWouldNotShrinkIsNotSent) {
    auto client = Client();
    // rpcRandom has just one compression, which fails. rpcStale has a good one before the failing
    // one, and the output of the first must not be sent in place of the second.
    for (const char* proc : {"rpcRandom", "rpcStale"}) {
        // The caller's variable starts with a marker, so the test can tell "left alone" from
        // "overwritten with nothing".
        Variant out("untouched");
        auto a = client->DoRPC(Url(), Req(proc), 15, Variant::Missing(), &out);
        EXPECT_FALSE(a->Exists("Error")) << ErrorOf(a);
        EXPECT_FALSE(a->Exists("ComprBytes")) << proc;
        EXPECT_EQ(out.ToString(), "untouched") << proc;
    }
    // On the wire: the body is the JSON text and nothing behind it.
    pv::HttpClient raw;
    raw.AllowPlainHttp(true);
    pv::HttpRequest q;
    q.url = Url();
    q.headers = {{"Authorization", "Bearer " + kToken}};
    // The request is written by hand and sent with a bare HTTP client, so that the body can be
    // looked at before cClient takes it apart.
    q.body = WriteRequest(*Req("rpcStale"), nullptr);
    auto resp = raw.Send(q);
    ASSERT_EQ(resp.status, 200);
    EXPECT_EQ(resp.Header("Content-Type"), "application/octet-stream");
    size_t used = 0;
    auto json = pv::ParseJsonPrefix(resp.body, &used);
    EXPECT_TRUE(json->Prop("First").ToBool());
    EXPECT_FALSE(json->Prop("Second").ToBool());
    // The parser reports how many bytes the JSON text took. If that is the whole body, nothing
    // trails behind it.
    EXPECT_EQ(used, resp.body.size());
}

TEST_F(Wirecall, FailuresOfTheServerComeBackAsErrorAnswers) {
    auto client = Client();
    auto a = client->DoRPC(Url(), Req("rpcFail"));
    // Searching backwards from position 0 can only match at the start, so this is a "begins with"
    // test. What follows the prefix comes from the script engine and is not compared word for
    // word.
    EXPECT_EQ(ErrorOf(a).rfind("rpcFail(in cRPC.HandleRequest): ", 0), 0u) << ErrorOf(a);
    EXPECT_NE(ErrorOf(a).find("boom"), std::string::npos);
    EXPECT_TRUE(a->Exists("TParse"));
    // The request was read, so TParse is there, but the call did not finish, and so there is no
    // TTotal.
    EXPECT_FALSE(a->Exists("TTotal"));
    // What the script set before it failed stays in the answer next to the error.
    EXPECT_EQ(a->Prop("Before").ToInt(), 1);

    auto noProc = pv::NewJsonObject();
    noProc->Prop("ScriptPath", "Test.vbs");
    // Without a procedure name nothing stands before the bracket.
    EXPECT_EQ(ErrorOf(client->DoRPC(Url(), noProc)).rfind("(in cRPC.HandleRequest): ", 0), 0u);

    auto notFound = client->DoRPC(host->BaseUrl() + "/Pellavine/other.asp", Req("rpcEcho"));
    EXPECT_EQ(ErrorOf(notFound), "http-status: Not Found");
    // Here the host sent no answer object. The client made this one from the HTTP status, so Error
    // is its only key.
    EXPECT_EQ(notFound->Count(), 1);
}

TEST_F(Wirecall, ServerEndSeesTheRequestAsSent) {
    auto client = Client();
    auto req = Req("rpcEcho");
    req->Prop("Text", "Grüße");
    auto a = client->DoRPC(Url(), req);
    EXPECT_EQ(a->Prop("Echo").ToString(), "Grüße");
    EXPECT_EQ(a->Prop("LenDst").ToInt(), 0);
    EXPECT_TRUE(a->Prop("pDstZero").ToBool());
    EXPECT_TRUE(a->Prop("ViaRPC").ToBool()); // writes through RPC.jsOut land in the same answer
    EXPECT_TRUE(a->Prop("CryptCached").ToBool());

    auto withExtra = Req("rpcEcho");
    withExtra->Prop("Pad", std::string(83, 'x'));
    Variant extra(Bytes{'h', 'e', 'l', 'l', 'o'});
    a = client->DoRPC(Url(), withExtra, 15, extra);
    // LenSrc counts the decompressed request with its extra input. The request is serialized after
    // the call on purpose, because DoRPC has added ExtraBytes to it by then: 154 characters of
    // JSON plus 5 bytes, 159 in all.
    EXPECT_EQ(a->Prop("LenSrc").ToInt(), static_cast<int>(withExtra->SerializeToJsonUtf8().size()) + 5);
    EXPECT_EQ(a->Prop("LenDst").ToInt(), 5);
    EXPECT_EQ(a->Prop("Dst").ToString(), "hello");

    // The folder separator in a script path may be written either way.
    for (const char* path : {"sub/Sub.vbs", "sub\\Sub.vbs"})
        EXPECT_TRUE(client->DoRPC(Url(), Req("rpcSub", path))->Prop("Sub").ToBool()) << path;
}

TEST_F(Wirecall, SessionCookieGoesBackToItsOriginOnly) {
    auto a = Client();
    EXPECT_EQ(a->DoRPC(Url(), Req("rpcEcho"))->Prop("Count").ToInt(), 1);
    EXPECT_EQ(a->DoRPC(Url(), Req("rpcEcho"))->Prop("Count").ToInt(), 2); // same session: the cookie came back
    // Another client brings no cookie and so begins again at 1, although the first client's
    // session already stands at 2.
    EXPECT_EQ(Client()->DoRPC(Url(), Req("rpcEcho"))->Prop("Count").ToInt(), 1);

    std::mutex m;
    // The start value tells two outcomes apart: "none" would mean that the handler never ran,
    // while an empty string means that it ran and the request had no Cookie header.
    std::string cookieSeen = "none";
    // This second server is a different origin, so the cookie of the page host must not be sent to
    // it. The handler runs on a server thread, which is why the string is guarded by the mutex.
    pv::HttpServer other({}, [&](const pv::HttpServerRequest& q, pv::HttpServerResponse& r) {
        std::lock_guard lock(m);
        cookieSeen = q.Header("Cookie");
        r.body = {'{', '}'};
    });
    other.Start();
    auto answer = a->DoRPC(other.BaseUrl() + "/Pellavine/wirecall.asp", Req("rpcEcho"));
    // The other server answers {}, which is a valid empty answer, so there is no Error key either.
    EXPECT_EQ(answer->Count(), 0);
    std::lock_guard lock(m);
    EXPECT_EQ(cookieSeen, "");
}

TEST_F(Wirecall, RequestsOfOneSessionRunOneAfterAnother) {
    // Two connections share one session cookie; every read-modify-write of the session counter counts.
    auto first = Client();
    first->DoRPC(Url(), Req("rpcEcho"));
    pv::HttpClient probe;
    probe.AllowPlainHttp(true);
    pv::HttpRequest q;
    q.url = Url();
    q.headers = {{"Authorization", "Bearer " + kToken}};
    q.body = WriteRequest(*Req("rpcEcho"), nullptr);
    std::string cookie = probe.Send(q).Header("Set-Cookie");
    // Only the name=value part before the first semicolon is sent back; the cookie's attributes
    // are meant for the client.
    cookie = cookie.substr(0, cookie.find(';'));
    ASSERT_FALSE(cookie.empty());
    q.headers.emplace_back("Cookie", cookie);
    std::vector<std::thread> threads;
    // Each thread gets its own copy of the request and its own HTTP client, so the session on the
    // server is all they share.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([q] {
            pv::HttpClient c;
            c.AllowPlainHttp(true);
            for (int i = 0; i < 15; ++i) EXPECT_EQ(c.Send(q).status, 200);
        });
    for (auto& t : threads) t.join();
    q.headers.back().second = cookie;
    auto last = pv::ParseJsonPrefix(probe.Send(q).body);
    // The probe counted 1, three threads with 15 calls each add 45, and this last call adds 1,
    // which makes 47. If two calls ran at once, both could read the same old value and the total
    // would fall short.
    EXPECT_EQ(last->Prop("Count").ToInt(), 1 + 45 + 1);
}

// Each refused call names a function with a visible trace, a path outside the folder or something
// that is no remote procedure. The row count at the end then shows whether a refusal came too
// late.
TEST_F(Wirecall, RefusedRequestsRunNothing) {
    auto good = Client();
    auto noToken = Client(false);
    auto wrongToken = Client(false);
    wrongToken->CallerToken("guess");
    EXPECT_EQ(ErrorOf(noToken->DoRPC(Url(), Req("rpcTouch"))), "http-status: Unauthorized");
    EXPECT_EQ(ErrorOf(wrongToken->DoRPC(Url(), Req("rpcTouch"))), "http-status: Unauthorized");

    // A procedure must be a global function that the named script itself defines. The functions
    // os.execute and print exist in Lua but not in the script, and noise is in the script but
    // local.
    struct Case {
        const char* what;
        std::shared_ptr<KeyedCollection> req;
    } cases[] = {
        {"climbing script path", Req("rpcTouch", "../x")},
        {"absolute script path", Req("rpcTouch", "/etc/passwd")},
        {"built-in function", Req("os.execute")},
        {"base function", Req("print")},
        {"local function", Req("noise")},
        {"no script", Req("rpcTouch", "")},
        {"missing script", Req("rpcTouch", "nothere.vbs")},
    };
    for (auto& c : cases) {
        auto a = good->DoRPC(Url(), c.req);
        // The marker must stand directly behind the procedure name, so its position equals the
        // length of the name: 5 for "print", 8 for "rpcTouch".
        EXPECT_EQ(ErrorOf(a).find("(in cRPC.HandleRequest): "), c.req->Prop("Procedure").ToString().size()) << c.what << ": " << ErrorOf(a);
        EXPECT_EQ(ErrorOf(a).find(app->root.string()), std::string::npos) << ErrorOf(a); // no server paths
    }
    // The request carries script text instead of a script path. The text must not be run; if it
    // were, it would create touch.db.
    auto inline_ = Req("rpcInline", "");
    inline_->Prop("Script", "function rpcInline() Server:OpenDatabase('touch.db', true) end");
    EXPECT_TRUE(good->DoRPC(Url(), inline_)->Exists("Error"));
    auto big = Req("rpcTouch");
    big->Prop("Pad", std::string(400 << 10, 'a')); // small compressed, beyond the host's limit decompressed
    auto a = good->DoRPC(Url(), big);
    EXPECT_NE(ErrorOf(a).find("decompressed"), std::string::npos) << ErrorOf(a);
    // Nothing above may have left a row. The accepted call that follows raises the count to 1,
    // which shows that the count would have noticed one. This depends on rpcTouch being called in
    // no other test.
    EXPECT_EQ(app->Touches(), 0);

    EXPECT_FALSE(good->DoRPC(Url(), Req("rpcTouch"))->Exists("Error"));
    EXPECT_EQ(app->Touches(), 1);
}

TEST_F(Wirecall, BadBodiesGetErrorAnswers) {
    pv::HttpClient raw;
    raw.AllowPlainHttp(true);
    Bytes good = WriteRequest(*Req("rpcEcho"), nullptr);
    // The count is the largest signed 32-bit number. It lies outside the range for this body and
    // so means no extra input: the call runs normally and the script sees a length of 0.
    std::string absurd = R"({"Procedure":"rpcEcho","ScriptPath":"Test.vbs","ExtraBytes":2147483647})";
    // The last member says whether the answer must carry an Error; the final case is the one that
    // must not.
    struct Case {
        const char* what;
        Bytes body;
        bool error;
    } cases[] = {
        {"empty", {}, true},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2), true},
        {"not compressed", Bytes{'{', '}'}, true},
        {"not an object", CryptService::CompressBytes(Bytes{'[', '1', ']'}), true},
        {"absurd ExtraBytes", CryptService::CompressBytes(Bytes(absurd.begin(), absurd.end())), false},
    };
    for (auto& c : cases) {
        pv::HttpRequest q;
        q.url = Url();
        q.headers = {{"Authorization", "Bearer " + kToken}};
        q.body = c.body;
        auto resp = raw.Send(q);
        // A bad body is no HTTP error. The status is 200 and the problem is reported in the JSON
        // answer, so that a client finds it in the usual place.
        ASSERT_EQ(resp.status, 200) << c.what;
        auto json = pv::ParseJsonPrefix(resp.body);
        ASSERT_TRUE(json) << c.what;
        EXPECT_EQ(json->Exists("Error"), c.error) << c.what << ": " << json->SerializeToJson();
        if (!c.error) {
            EXPECT_EQ(json->Prop("LenDst").ToInt(), 0);
        }
    }

    // Answers the client cannot use become errors or are returned without payload.
    std::mutex m;
    // The buffer and its mutex are declared before the server and are therefore destroyed after
    // it, so the handler cannot outlive what it refers to.
    Bytes answer;
    pv::HttpServer fake({}, [&](const pv::HttpServerRequest&, pv::HttpServerResponse& r) {
        std::lock_guard lock(m);
        r.body = answer;
    });
    fake.Start();
    auto client = Client();
    // The mutex is held only while the next answer is stored. The handler needs the same mutex on
    // its own thread, so keeping it during DoRPC would block the server until the client's five
    // seconds ran out.
    auto call = [&](std::string body) {
        {
            std::lock_guard lock(m);
            answer.assign(body.begin(), body.end());
        }
        Variant out("kept");
        auto a = client->DoRPC(fake.BaseUrl() + "/p", Req("x"), 5, Variant::Missing(), &out);
        // Whatever was wrong with the answer, the caller's output variable keeps its value.
        EXPECT_EQ(out.ToString(), "kept") << body;
        return a;
    };
    EXPECT_EQ(ErrorOf(call("")), "http-content: invalid JSON-Response");
    EXPECT_EQ(ErrorOf(call("<html>")), "http-content: invalid JSON-Response");
    EXPECT_EQ(ErrorOf(call("[1,2]")), "http-content: invalid JSON-Response");
    // The count is far larger than the body, so the payload is ignored. The answer still comes
    // back with ComprBytes as its one key and without an Error.
    EXPECT_EQ(call(R"({"ComprBytes":99999999999}xyz)")->Count(), 1);
    // The count fits the three bytes behind the text, but they are no compressed block, so the
    // result is the same.
    EXPECT_EQ(call(R"({"ComprBytes":3}xyz)")->Count(), 1);
}

TEST(WirecallClient, SilentServerTimesOutAndRefusedConnectionRaises) {
    // The socket listens but never accepts. The system completes the connection from its backlog,
    // so the client connects, sends its request and then waits for an answer that does not come.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    socklen_t len = sizeof a;
    // The port was left at 0, so the system chose a free one; it has to be read back before the
    // address can be written.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/Pellavine/wirecall.asp";

    auto client = std::make_shared<cClient>();
    client->AllowPlainHttp(true);
    auto t0 = std::chrono::steady_clock::now();
    auto answer = client->DoRPC(url, Req("rpcEcho"), 2);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A timeout comes back as an answer with an Error, unlike the refused connection below, which
    // raises.
    EXPECT_EQ(answer->Prop("Error").ToString(), "http-timeout after: 2 seconds");
    // The client must wait for its full two seconds; the lower bound leaves a tenth of a second
    // for differences between clocks.
    EXPECT_GE(s, 1.9) << "gave up before its time";
    // Closing the socket frees the port, so the next connection attempt is refused at once instead
    // of waiting.
    close(fd); // now nobody listens there
    EXPECT_THROW(client->DoRPC(url, Req("rpcEcho"), 2), VbError);

    // HTTPS is the default; a plain address needs the setting.
    auto strict = std::make_shared<cClient>();
    EXPECT_THROW(strict->DoRPC(url, Req("rpcEcho"), 2), VbError);
}

TEST_F(Wirecall, DebugModeGivesTheSameAnswerAsHttp) {
    auto http = Client();
    auto debug = DebugClient();
    // The pointers are copies but the objects are shared, so the timing keys really disappear from
    // both answers. They must go because they differ from run to run. The two texts come back as
    // one string with " vs " between them.
    auto same = [](std::shared_ptr<KeyedCollection> x, std::shared_ptr<KeyedCollection> y) {
        for (auto* a : {&x, &y})
            for (const char* k : {"TParse", "TTotal"})
                if ((*a)->Exists(k)) (*a)->Remove(k);
        return x->SerializeToJson() + " vs " + y->SerializeToJson();
    };
    // Both clients are fresh and make each call once, so the session counter in the answer to
    // rpcEcho is 1 on both sides.
    for (const char* proc : {"rpcEcho", "rpcFail", "rpcStale", "os.execute"}) {
        auto x = http->DoRPC(Url(), Req(proc));
        auto y = debug->DoRPC(Url(), Req(proc), 15, Variant::Missing(), nullptr, true);
        std::string text = same(x, y);
        // The offset 4 is the length of " vs ", so the two halves are the two serialized answers.
        EXPECT_EQ(text.substr(0, text.find(" vs ")), text.substr(text.find(" vs ") + 4)) << proc;
    }
    auto req = Req("rpcRows");
    req->Prop("SQL", "SELECT ID, Name FROM Items WHERE ID <= 50");
    Variant rs(pv::NewRecordset());
    // No machine of that name is needed, since the page is run in this process. The capital
    // letters in the scheme must not matter.
    auto a = debug->DoRPC("HTTP://any.host:8080/Pellavine/wirecall.asp", req, 15, Variant(Bytes(3, 1)), &rs, true);
    EXPECT_EQ(a->Prop("ExtraSeen").ToInt(), 3) << ErrorOf(a);
    EXPECT_EQ(std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject())->RecordCount(), 50);

    // The address has a host but no page, so there is nothing to run, and this is raised instead
    // of being reported in an answer.
    EXPECT_THROW(debug->DoRPC("http://x", Req("rpcEcho"), 15, Variant::Missing(), nullptr, true), VbError);

    // Without an address the compressed request goes to the event, and nothing is sent.
    Bytes seen;
    // The event passes the body by reference; the handler keeps a copy to unpack after the call.
    debug->ProcessRequestOffline.Connect([&](Bytes& b) { seen = b; });
    auto none = debug->DoRPC("", Req("rpcEcho"), 15, Variant::Missing(), nullptr, true);
    EXPECT_EQ(none->Count(), 0);
    EXPECT_EQ(pv::ParseJsonPrefix(CryptService::DecompressBytes(seen))->Prop("Procedure").ToString(), "rpcEcho");
}

TEST_F(Wirecall, SealboxDatabaseOperations) {
    // One client is kept for the whole sequence, because the session that remembers the opened
    // database hangs on its cookie.
    sealbox::RemoteDb db;
    db.client = Client();
    db.serverBaseAddress = host->BaseUrl() + "/Pellavine/";
    // The old text must be replaced by a recordset that lists the tables of the new database.
    Variant rsOut("old");
    auto created = sealbox::CreatePellavineOnDB(
        db, "shop.db",
        "CREATE TABLE Stock(ID INTEGER PRIMARY KEY, Name TEXT, Qty INTEGER);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
        "INSERT INTO Stock(Name, Qty) SELECT 'Part ' || x, x FROM c",
        rsOut);
    auto createdAnswer = std::dynamic_pointer_cast<KeyedCollection>(created.ToObject());
    ASSERT_TRUE(createdAnswer);
    ASSERT_FALSE(createdAnswer->Exists("Error")) << ErrorOf(createdAnswer);
    auto tables = std::dynamic_pointer_cast<pv::cRecordset>(rsOut.ToObject());
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->RecordCount(), 1);
    EXPECT_EQ(tables->ValueMatrix(0, 0).ToString(), "Stock");

    // The session remembers the database: the next calls name none.
    Variant rs;
    auto got = std::dynamic_pointer_cast<KeyedCollection>(
        sealbox::PellavineGetRs(db, "SELECT ID, Name, Qty FROM Stock ORDER BY ID", rs).ToObject());
    ASSERT_FALSE(got->Exists("Error")) << ErrorOf(got);
    auto r = std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject());
    ASSERT_EQ(r->RecordCount(), 200);
    // The position counts from 1, so this is the row with ID 5, as the query by ID further down
    // confirms.
    r->AbsolutePosition(5);
    r->Fields("Qty").Value(Variant(500));
    r->AddNew();
    r->Fields("Name").Value(Variant("New part"));
    r->Fields("Qty").Value(Variant(7));
    // The changes are taken before the update is sent, so their size can be compared afterwards
    // with the number of extra bytes that travelled.
    Bytes changes = r->ContentChangesOnly();
    EXPECT_LT(changes.size() * 10, r->Content().size()); // only the changed rows travel

    auto upd = std::dynamic_pointer_cast<KeyedCollection>(sealbox::PellavineUpdateBatchRs(db, rs).ToObject());
    ASSERT_FALSE(upd->Exists("Error")) << ErrorOf(upd);
    // The request object of the last call stays in db.request, which lets the test look at what
    // was sent.
    auto sent = std::dynamic_pointer_cast<KeyedCollection>(db.request);
    EXPECT_EQ(sent->Prop("ExtraBytes").ToInt(), static_cast<int>(changes.size()));

    // The file is opened directly and not through the server, so these checks see what was really
    // stored.
    auto cnn = pv::SqliteConnection::Create();
    ASSERT_TRUE(cnn->OpenDB((app->root / "Data" / "shop.db").string()));
    EXPECT_EQ(cnn->Query("SELECT Qty FROM Stock WHERE ID = 5")->ValueMatrix(0, 0).ToInt(), 500);
    EXPECT_EQ(cnn->Query("SELECT Qty FROM Stock WHERE Name = 'New part'")->ValueMatrix(0, 0).ToInt(), 7);
    EXPECT_EQ(cnn->Query("SELECT COUNT(*) FROM Stock")->ValueMatrix(0, 0).ToInt(), 201);

    auto ex = std::dynamic_pointer_cast<KeyedCollection>(sealbox::PellavineExecute(db, "DELETE FROM Stock WHERE ID > 100").ToObject());
    // The table holds 201 rows after the update. IDs 101 to 200 and the added row with ID 201 are
    // deleted, which makes 101.
    EXPECT_EQ(ex->Prop("AffectedRows").ToInt(), 101) << ErrorOf(ex);
    sent = std::dynamic_pointer_cast<KeyedCollection>(db.request);
    // The list is complete: no DBName is sent, because the database comes from the session, and no
    // ExtraBytes, because there is no extra input.
    EXPECT_EQ(sent->Keys(), (std::vector<std::string>{"Procedure", "ScriptPath", "SQL"}));

    // A server error and no payload: the answer carries Error and the recordset stays empty.
    Variant empty;
    auto bad = std::dynamic_pointer_cast<KeyedCollection>(sealbox::PellavineGetRs(db, "SELECT nothing FROM nowhere", empty).ToObject());
    EXPECT_EQ(ErrorOf(bad).rfind("rpcPellavineGetRs(in cRPC.HandleRequest): ", 0), 0u);
    // The variable was passed in without a recordset and holds an empty one afterwards, so a
    // caller can read its row count even after an error.
    EXPECT_EQ(std::dynamic_pointer_cast<pv::cRecordset>(empty.ToObject())->RecordCount(), 0);
    // The read-only connection of GetRs writes nothing, and DBName stays in the data folder.
    Variant ignored;
    auto write = std::dynamic_pointer_cast<KeyedCollection>(sealbox::PellavineGetRs(db, "DELETE FROM Stock", ignored).ToObject());
    EXPECT_TRUE(write->Exists("Error"));
    auto escape = std::dynamic_pointer_cast<KeyedCollection>(sealbox::CreatePellavineOnDB(db, "../escape.db", "", ignored).ToObject());
    EXPECT_TRUE(escape->Exists("Error"));
    // The error alone would not show that the name was refused before a file was made, so the disk
    // is checked as well.
    EXPECT_FALSE(fs::exists(app->root / "escape.db"));
}

std::shared_ptr<KeyedCollection> AnswerOf(const Variant& v) { return std::dynamic_pointer_cast<KeyedCollection>(v.ToObject()); }

// Waits until the host has let go of the calls that are answered already.
bool EventuallyNoMemoryHeld(const PageHost& h) {
    // A client can have its answer before the host has released the memory of that call, so a
    // single look could fail by chance. The loop looks every 5 milliseconds for up to 5 seconds.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(5)))
        if (h.Memory()->InUse() == 0) return true;
    // One last look covers a release that happened during the final sleep.
    return h.Memory()->InUse() == 0;
}

TEST_F(Wirecall, PagesWithoutSessionOrResponseAreAnsweredAndTheHostGoesOn) {
    // The page passes nil where the session belongs. The response is still there, so the error can
    // be written into a normal answer.
    WriteFile(app->root / "Pellavine" / "nosession.asp",
              "<% local RPC = CreateObject(\"Wirecall.cRPC\")\nRPC:HandleRequest(Server, nil, Request, Response) %>");
    // Without a response object there is nothing to write an error answer to, so the caller sees
    // an HTTP status instead.
    WriteFile(app->root / "Pellavine" / "noresponse.asp",
              "<% local RPC = CreateObject(\"Wirecall.cRPC\")\nRPC:HandleRequest(Server, Session, Request, nil) %>");
    struct Case {
        const char* page;
        std::string error;
    } cases[] = {
        {"/Pellavine/nosession.asp", "(in cRPC.HandleRequest): HandleRequest needs Server, Session, Request and Response"},
        {"/Pellavine/noresponse.asp", "http-status: Internal Server Error"},
    };
    for (auto& c : cases) {
        // The settings are those of the running host and differ only in the page, so the outcome
        // depends on the page alone.
        PageHostSettings s = host->Settings();
        s.pagePath = c.page;
        PageHost broken(s);
        broken.Start();
        // The second call shows that the first one did not bring the host down.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ErrorOf(Client()->DoRPC(broken.PageUrl(), Req("rpcEcho"))), c.error) << c.page;
    }
    EXPECT_FALSE(Client()->DoRPC(Url(), Req("rpcEcho"))->Exists("Error"));
}

TEST_F(Wirecall, CallersWithoutTheTokenAreRefusedBeforeTheirBodyIsRead) {
    pv::HttpClient raw;
    raw.AllowPlainHttp(true);
    pv::HttpRequest q;
    q.url = Url();
    // The body is 8 MiB, large enough to show in the host's memory peak if it were taken in before
    // the token was checked.
    q.body = Bytes(8 << 20, 'x');
    for (const char* token : {"", "Bearer wrong"}) {
        q.headers.clear();
        // For the empty string no Authorization header is sent at all, which is a different case
        // from a wrong token.
        if (*token) q.headers.emplace_back("Authorization", token);
        EXPECT_EQ(raw.Send(q).status, 401);
    }
    // The peak covers the whole life of the shared host, so calls made by other tests of this
    // fixture must also stay below 8 MiB.
    EXPECT_LT(host->Memory()->Peak(), size_t(8) << 20); // no body was ever held
}

TEST_F(Wirecall, ServerSqlReachesNoOtherDatabaseFile) {
    // A database outside the data folder, and one inside it that the call did not open.
    for (fs::path file : {app->root / "outside.db", app->root / "Data" / "other.db"}) {
        auto cnn = pv::SqliteConnection::Create();
        ASSERT_TRUE(cnn->CreateNewDB(file.string()));
        // The single value 1 is the marker: an UPDATE that got through would turn it into 2.
        ASSERT_TRUE(cnn->ExecuteSql("CREATE TABLE T(x); INSERT INTO T VALUES(1)"));
    }
    sealbox::RemoteDb db;
    db.client = Client();
    db.serverBaseAddress = host->BaseUrl() + "/Pellavine/";
    Variant rs;
    ASSERT_FALSE(AnswerOf(sealbox::CreatePellavineOnDB(db, "own.db", "CREATE TABLE Own(ID INTEGER PRIMARY KEY, Name)", rs))->Exists("Error"));
    const std::string outside = (app->root / "outside.db").string();
    // The elements are spelled out as std::string because the loop takes its type from the braced
    // list, and all elements there must have the same type.
    for (std::string sql : {"ATTACH DATABASE '" + outside + "' AS o; UPDATE o.T SET x = 2",
                            std::string("ATTACH DATABASE 'other.db' AS o; UPDATE o.T SET x = 2"),
                            std::string("SELECT load_extension('libc.so.6')"), std::string("PRAGMA writable_schema = 1"),
                            std::string("PRAGMA key = 'x'"), std::string("PRAGMA temp_store_directory = '/tmp'")}) {
        auto a = AnswerOf(sealbox::PellavineExecute(db, sql));
        EXPECT_TRUE(a->Exists("Error")) << sql;
        EXPECT_EQ(ErrorOf(a).find(app->root.string()), std::string::npos) << ErrorOf(a);
    }
    for (fs::path file : {app->root / "outside.db", app->root / "Data" / "other.db"}) {
        auto cnn = pv::SqliteConnection::Create();
        ASSERT_TRUE(cnn->OpenDB(file.string()));
        // The files are read directly afterwards, since an error in the answer would not rule out
        // that the first statement had already taken effect.
        EXPECT_EQ(cnn->Query("SELECT x FROM T")->ValueMatrix(0, 0).ToInt(), 1) << file;
    }
    // Questions about the schema and the own database's rows still work.
    auto info = AnswerOf(sealbox::PellavineGetRs(db, "PRAGMA table_info(Own)", rs));
    ASSERT_FALSE(info->Exists("Error")) << ErrorOf(info);
    EXPECT_EQ(std::dynamic_pointer_cast<pv::cRecordset>(rs.ToObject())->RecordCount(), 2);
    EXPECT_EQ(AnswerOf(sealbox::PellavineExecute(db, "INSERT INTO Own(Name) VALUES('a')"))->Prop("AffectedRows").ToInt(), 1);
}

TEST_F(Wirecall, ErrorsNameDataFilesRelativeToTheDataFolder) {
    auto client = Client();
    for (const char* name : {"missing.db", "sub/missing.db"}) {
        auto req = Req("rpcPellavineGetRs", "PellavineSrv.vbs");
        req->Prop("DBName", name);
        req->Prop("SQL", "SELECT 1");
        std::string error = ErrorOf(client->DoRPC(Url(), req));
        // The message names the file as the caller asked for it, including the subfolder, but
        // neither the application folder nor the data folder.
        EXPECT_NE(error.find(std::string("Cannot open database ") + name), std::string::npos) << error;
        EXPECT_EQ(error.find(app->root.string()), std::string::npos) << error;
        EXPECT_EQ(error.find("/Data"), std::string::npos) << error;
    }
}

TEST_F(Wirecall, TParseAndTTotalCountFromTheRequestsArrival) {
    auto a = Client()->DoRPC(Url(), Req("rpcEcho"));
    std::string parse = a->Prop("TParse").ToString(), total = a->Prop("TTotal").ToString();
    ASSERT_EQ(parse.substr(parse.size() - 4), "msec");
    EXPECT_NE(parse, "0.00msec");
    // std::stod reads the number at the start and ignores the unit behind it, so "0.12msec" gives
    // 0.12.
    EXPECT_GT(std::stod(parse), 0.0);
    // Both times start at the same moment, so the total can never be smaller than the time for
    // parsing.
    EXPECT_GE(std::stod(total), std::stod(parse));
}

TEST_F(Wirecall, CallsTogetherHoldNoMoreMemoryThanTheHostAllows) {
    PageHostSettings s = host->Settings();
    s.maxDecompressedBytes = 1 << 20;
    // The limit for all calls together is below the limit for one call, so a request can pass the
    // second and still be refused by the first.
    s.maxTotalRequestBytes = 400 << 10; // the decompressed request, its parsed form and the extra input
    PageHost small(s);
    small.Start();
    auto client = Client();
    auto big = Req("rpcEcho");
    // The letters alone fill the 400 KiB that the host may hold, so the rest of the JSON text
    // already exceeds it.
    big->Prop("Pad", std::string(400 << 10, 'a')); // within the per-call limit, beyond what the host may hold
    std::string error = ErrorOf(client->DoRPC(small.PageUrl(), big));
    // There is no procedure name in front because the request was refused before its JSON could be
    // read.
    EXPECT_EQ(error.rfind("(in cRPC.HandleRequest): The server is busy", 0), 0u) << error;
    auto fits = Req("rpcEcho");
    fits->Prop("Pad", std::string(100 << 10, 'a'));
    // With 100 KiB of text, a parsed form of about the same size and 50 KiB of extra input, this
    // call comes to about 250 KiB and fits.
    Variant extra(Bytes(50 << 10, 3));
    auto a = client->DoRPC(small.PageUrl(), fits, 15, extra);
    EXPECT_FALSE(a->Exists("Error")) << ErrorOf(a);
    EXPECT_EQ(a->Prop("LenDst").ToInt(), 50 << 10);
    // A compression without room for its work says so in the answer (it raises nothing in the script):
    // the script's text, the two copies of it as bytes fit, the pieces and their sum do not.
    s.maxTotalRequestBytes = 1 << 20;
    PageHost tight(s);
    tight.Start();
    auto packed = Req("rpcBytes");
    packed->Prop("Size", 200 << 10);
    auto refused = client->DoRPC(tight.PageUrl(), packed);
    EXPECT_FALSE(refused->Prop("Ok").ToBool());
    EXPECT_EQ(ErrorOf(refused).rfind("rpcBytes(in cRPC.HandleRequest): The server is busy", 0), 0u) << ErrorOf(refused);
    // The same request succeeds on the shared host, so the refusal came from the tight total and
    // not from the request.
    EXPECT_TRUE(client->DoRPC(Url(), packed)->Prop("Ok").ToBool());
    // So do the rows a query brings, as they come.
    auto rows = Req("rpcCount");
    // Each row carries 100 random bytes as 200 hexadecimal characters, so 20,000 rows bring
    // 4,000,000 characters, well over the 1 MiB that the tight host may hold.
    rows->Prop("SQL", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                      "SELECT x, hex(randomblob(100)) FROM c");
    error = ErrorOf(client->DoRPC(tight.PageUrl(), rows));
    EXPECT_NE(error.find("The server is busy"), std::string::npos) << error;
    auto many = client->DoRPC(Url(), rows);
    EXPECT_EQ(many->Prop("Count").ToInt(), 20000) << ErrorOf(many);
    EXPECT_TRUE(EventuallyNoMemoryHeld(tight));
    EXPECT_TRUE(EventuallyNoMemoryHeld(small));
    // The text of 100 KiB and the extra input of 50 KiB were held at the same time, so the
    // recorded peak must be at least their sum.
    EXPECT_GE(small.Memory()->Peak(), size_t(150) << 10);
}

// Connections kept open between calls: every call sees the file as it is now, nothing of an earlier
// user, and a connection confined as a freshly opened one.
TEST(DataConnections, KeptConnectionsSeeTheFileAsItIsAndNothingOfTheirLastUser) {
    fs::path data = fs::temp_directory_path() / ("wirecall_kept_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string folder = data.string() + "/";
    // This connection does not come from the pool. It plays the part of another program that
    // changes the same file.
    auto other = pv::SqliteConnection::Create();
    ASSERT_TRUE(other->CreateNewDB((data / "d.db").string()));
    ASSERT_TRUE(other->ExecuteSql("CREATE TABLE T(ID INTEGER PRIMARY KEY, x); INSERT INTO T(x) VALUES('first')"));
    auto pool = std::make_shared<DataConnectionPool>();
    auto count = [](const std::shared_ptr<pv::SqliteConnection>& c) { return c->Query("SELECT count(*) FROM T")->ValueMatrix(0, 0).ToInt(); };

    // The weak pointer shows whether the handle of the first user is really gone, even though the
    // pool keeps a connection open.
    std::weak_ptr<pv::SqliteConnection> firstUser;
    std::shared_ptr<pv::cRecordset> keptRs;
    {
        auto c = pool->Open(folder, "d.db", false, true);
        EXPECT_EQ(count(c), 1);
        keptRs = c->Query("SELECT * FROM T");
        firstUser = c;
    }
    EXPECT_TRUE(firstUser.expired());
    EXPECT_EQ(pool->KeptCount(), 1u);
    EXPECT_EQ(keptRs->ActiveConnection(), nullptr); // what the last user held does not reach the next one

    // Changes by others are seen; the kept connection is confined.
    ASSERT_TRUE(other->ExecuteSql("INSERT INTO T(x) VALUES('second')"));
    {
        auto c = pool->Open(folder, "d.db", false, true);
        // Taking a connection out empties the pool, so what KeptCount counts are the idle
        // connections.
        EXPECT_EQ(pool->KeptCount(), 0u);
        EXPECT_EQ(count(c), 2);
        EXPECT_TRUE(c->Confined());
        EXPECT_FALSE(c->ExecuteSql("ATTACH DATABASE '" + (data / "d.db").string() + "' AS o"));
        EXPECT_FALSE(c->ExecuteSql("PRAGMA journal_mode = WAL"));
        // A connection in use is never handed to another user.
        auto second = pool->Open(folder, "d.db", false, true);
        EXPECT_NE(second.get(), c.get());
        EXPECT_EQ(count(second), 2);
    }
    // Both connections were in use at once and both came back, so there are now two.
    EXPECT_EQ(pool->KeptCount(), 2u);

    // A transaction left open is rolled back when its user lets go, and holds no lock after.
    {
        auto w = pool->Open(folder, "d.db", false, false);
        // The user leaves without COMMIT or ROLLBACK, while the transaction holds the write lock
        // of the file.
        ASSERT_TRUE(w->ExecuteSql("BEGIN; UPDATE T SET x = 'changed'"));
    }
    // This write would fail as locked if the connection had gone back with its transaction still
    // open.
    EXPECT_TRUE(other->ExecuteSql("UPDATE T SET x = 'other' WHERE ID = 1")) << other->LastError();
    {
        auto w = pool->Open(folder, "d.db", false, false);
        EXPECT_FALSE(w->InTransaction());
        EXPECT_EQ(w->LastInsertID(), 0);
        // The value is still the old one, so the update was undone and not committed.
        EXPECT_EQ(w->Query("SELECT x FROM T WHERE ID = 2")->ValueMatrix(0, 0).ToString(), "second");
        // What the next user would see of this one is not kept: temporary tables, counts of changes,
        // an inserted row's id.
        ASSERT_TRUE(w->ExecuteSql("CREATE TEMP TABLE Mine(a)"));
    }
    size_t kept = pool->KeptCount();
    {
        auto w = pool->Open(folder, "d.db", false, false);
        // In SQLite a temporary table belongs to its connection, so finding it here would mean
        // that the connection had been passed on as it was.
        EXPECT_FALSE(w->ExecuteSql("SELECT * FROM Mine"));
        ASSERT_TRUE(w->ExecuteSql("UPDATE T SET x = 'again' WHERE ID = 2"));
    }
    {
        auto w = pool->Open(folder, "d.db", false, false);
        EXPECT_EQ(w->LastInsertID(), 0);
        auto counts = w->Query("SELECT changes(), total_changes(), last_insert_rowid()");
        // SQLite keeps these three numbers per connection. A fresh one shows 0 for all of them,
        // although the user before has just updated a row.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(counts->ValueMatrix(0, i).ToInt(), 0) << i;
        // A user that closes its connection or opens another file with it gives nothing back.
        w->CloseDB();
        auto r = pool->Open(folder, "d.db", false, true);
        ASSERT_TRUE(r->OpenDB((data / "d.db").string(), "", true)); // the same file, but no longer confined
    }
    // Neither the closed connection nor the one opened again by its user may be added, so the
    // number must not have grown.
    EXPECT_LE(pool->KeptCount(), kept);
    {
        auto r = pool->Open(folder, "d.db", false, true);
        // If the pool had taken back the connection that its user opened again, this one could be
        // without confinement.
        EXPECT_TRUE(r->Confined());
        EXPECT_FALSE(r->ExecuteSql("ATTACH DATABASE ':memory:' AS m"));
    }

    // A file replaced since is opened anew; a removed one is missing again.
    fs::remove(data / "d.db");
    other = pv::SqliteConnection::Create();
    ASSERT_TRUE(other->CreateNewDB((data / "d.db").string()));
    ASSERT_TRUE(other->ExecuteSql("CREATE TABLE T(ID INTEGER PRIMARY KEY, x)"));
    other->CloseDB();
    EXPECT_EQ(count(pool->Open(folder, "d.db", false, true)), 0);
    fs::remove(data / "d.db");
    EXPECT_THROW(pool->Open(folder, "d.db", false, true), VbError);
    EXPECT_THROW(pool->Open(folder, "../d.db", false, true), VbError);
    // With the third argument true a missing file is created, where the calls above with false
    // raise an error. The new database has no tables.
    auto created = pool->Open(folder, "d.db", true, false);
    EXPECT_TRUE(fs::exists(data / "d.db"));
    EXPECT_EQ(created->Query("SELECT count(*) FROM sqlite_master")->ValueMatrix(0, 0).ToInt(), 0);
    // The connection is let go before the folder is deleted, so it goes back while its file still
    // exists.
    created.reset();
    fs::remove_all(data);
}

TEST(InProcessServer, PagesRunAgainstThePageObjects) {
    fs::path root = fs::temp_directory_path() / ("wirecall_pages_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The two writes must arrive joined and in order, and neither the directive line nor the line
    // breaks around the script may add anything to the output.
    WriteFile(root / "two.asp", "<%@ Language=\"Lua\" %>\n<%\nResponse:BinaryWrite(Bytes(\"ab\"))\nResponse:BinaryWrite(Bytes(\"cd\"))\n%>\n");
    WriteFile(root / "read.asp", "<% Response:BinaryWrite(Request:BinaryRead(10)) %>");
    WriteFile(root / "session.asp",
              "<% local n = (Session:Item('n') or 0) + 1\nSession:Item('n', n)\nResponse:BinaryWrite(Bytes(tostring(n))) %>");
    WriteFile(root / "broken.asp", "<%\nlocal a = 1\nlocal b = = 2\n%>");
    WriteFile(root / "onerror.asp", "<%\nON ERROR RESUME NEXT\nOn Error Resume Next\n%>");
    auto server = std::make_shared<cServer>();
    server->Folders().appFolder = root.string() + "/";
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };

    EXPECT_EQ(text(server->ProcessRequest("/two.asp", Bytes{1})), "abcd");
    // The page asks for 10 bytes but gets the whole body of 100, so the length given to BinaryRead
    // does not cut it.
    EXPECT_EQ(server->ProcessRequest("/read.asp", Bytes(100, 9)).size(), 100u);
    EXPECT_EQ(text(server->ProcessRequest("/session.asp", Bytes{1})), "1");
    EXPECT_EQ(text(server->ProcessRequest("\\session.asp", Bytes{1})), "1"); // a fresh Session every call

    std::string err = text(server->ProcessRequest("/broken.asp", Bytes{1}));
    // The faulty statement is on the third line of the page, counted from the line with the
    // opening mark, and the answer names it as (3:0).
    EXPECT_EQ(err.rfind("{\"Error\":\"(3:0) ", 0), 0u) << err;
    EXPECT_EQ(server->Line(), 3);
    EXPECT_EQ(server->Column(), 0);
    EXPECT_FALSE(server->Description().empty());
    EXPECT_EQ(text(server->ProcessRequest("/two.asp", Bytes{1})), "abcd");
    // A good call clears the position that the failed call left, so Line and Column speak of the
    // latest call.
    EXPECT_EQ(server->Line(), 0);

    // Only the first "On Error Resume Next" goes; the second stays and is a syntax error in Lua.
    server->ProcessRequest("/onerror.asp", Bytes{1});
    EXPECT_EQ(server->PageText(), "\n\nOn Error Resume Next\n");
    EXPECT_EQ(server->Line(), 3);

    EXPECT_THROW(server->ProcessRequest("/missing.asp", Bytes{1}), VbError);
    EXPECT_THROW(server->ProcessRequest("/../etc/passwd", Bytes{1}), VbError);
    fs::remove_all(root);
}

TEST(CompressionOperations, ComprBytesAlwaysDescribesTheCurrentOutput) {
    cRPC rpc;
    // The test holds the same object that rpc writes to, so later changes to ComprBytes show up
    // here without fetching it again.
    auto answer = rpc.jsOut();
    EXPECT_EQ(rpc.jsOut(), answer); // reading jsOut keeps the answer
    Bytes text(5000, 'a');
    ASSERT_TRUE(rpc.CompressBytes(text));
    EXPECT_EQ(answer->Prop("ComprBytes").ToInt(), rpc.LenDst());
    // The output is copied, because the next operation on rpc replaces it.
    Bytes packed = rpc.DstBytes();
    ASSERT_TRUE(rpc.DeCompressBytes(packed));
    // The output is now plain data, so a compressed size would be wrong and the key is taken away.
    EXPECT_FALSE(answer->Exists("ComprBytes"));
    EXPECT_EQ(rpc.DstBytes(), text);
    ASSERT_TRUE(rpc.CompressBytes(text));
    // Three bytes do not get smaller. The key that the good compression just before had set must
    // go as well, or the answer would announce a payload that is not there.
    EXPECT_FALSE(rpc.CompressBytes(Bytes{1, 2, 3}));
    EXPECT_FALSE(answer->Exists("ComprBytes"));
    EXPECT_FALSE(rpc.CompressRsADO(Variant()));
    EXPECT_FALSE(rpc.CompressRsSQLite(nullptr));

    Bytes prefixed = {9, 9};
    prefixed.insert(prefixed.end(), packed.begin(), packed.end());
    // The second argument is the number of bytes to skip; 2 jumps over the prefix. In the next
    // check the offset equals the size, so nothing is left to unpack, and this counts as failure.
    EXPECT_TRUE(rpc.DeCompressBytes(prefixed, 2));
    EXPECT_FALSE(rpc.DeCompressBytes(prefixed, static_cast<int64_t>(prefixed.size())));
    EXPECT_FALSE(rpc.DeCompressBytes(Bytes{1, 2, 3}));
    // A failed operation leaves no output, so the length and the pointer value are both 0 and
    // nothing of an earlier result can be sent.
    EXPECT_EQ(rpc.LenDst(), 0);
    EXPECT_EQ(rpc.pDstBytes(), 0);

    // An empty value and the number 0 both mean that there is no error. A text counts as one and
    // is written to the answer with the given source in brackets; no procedure was called, so no
    // name stands before it.
    EXPECT_FALSE(rpc.CheckError(Variant(), "x"));
    EXPECT_FALSE(rpc.CheckError(Variant(0), "x"));
    EXPECT_TRUE(rpc.CheckError(Variant("bad"), "mine"));
    EXPECT_EQ(answer->Prop("Error").ToString(), "(mine): bad");
}

} // namespace
} // namespace wirecall

namespace wirecall {
namespace {

TEST(PageHostSettingsFile, ReadsTheWirecallSection) {
    fs::path dir = fs::temp_directory_path() / ("wirecall_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The Port in the section [Other] must not be taken, and spaces around names and values are
    // dropped, as the entries for Bind and CallerToken show.
    WriteFile(dir / "host.ini",
              "; comment\n[Other]\nPort=1\n[Wirecall]\nBind = 0.0.0.0\nPort=8088\nAppFolder=app\nDataFolder=/srv/data\n"
              "PagePath=/x/wirecall.asp\nCallerToken= s3cret \nMaxDecompressedBytes=1048576\n");
    PageHostSettings s = ReadPageHostSettings((dir / "host.ini").string());
    EXPECT_EQ(s.bindAddress, "0.0.0.0");
    EXPECT_EQ(s.port, 8088);
    // A relative folder is taken from the folder of the settings file and not from the working
    // directory, while an absolute one such as /srv/data stays as it is.
    EXPECT_EQ(s.appFolder, (dir / "app").string());
    EXPECT_EQ(s.dataFolder, "/srv/data");
    EXPECT_EQ(s.pagePath, "/x/wirecall.asp");
    EXPECT_EQ(s.callerToken, "s3cret");
    EXPECT_EQ(s.maxDecompressedBytes, 1048576u);

    WriteFile(dir / "bad.ini", "[Wirecall]\nPort=99999\n");
    EXPECT_THROW(ReadPageHostSettings((dir / "bad.ini").string()), VbError);
    EXPECT_THROW(ReadPageHostSettings((dir / "missing.ini").string()), VbError);

    // The second argument is the folder that relative paths start from, which ReadPageHostSettings
    // takes from the file's own location.
    PageHostSettings limits = ParsePageHostSettings(
        "[Wirecall]\nMaxTotalRequestBytes=1000\nMaxConnections=3\nMaxOpenConnections=9\nHeaderTimeoutSec=2\n"
        "MinBodyBytesPerSec=500\n", "/base/");
    EXPECT_EQ(limits.maxTotalRequestBytes, 1000u);
    EXPECT_EQ(limits.maxConnections, 3u);
    EXPECT_EQ(limits.maxOpenConnections, 9u);
    EXPECT_EQ(limits.headerTimeoutSec, 2u);
    EXPECT_EQ(limits.minBodyBytesPerSec, 500u);
    EXPECT_THROW(ParsePageHostSettings("[Wirecall]\nHeaderTimeoutSec=-1\n", "/"), VbError);
    // 0 would switch a limit off or leave the host nothing to serve: refused, naming the setting. Port 0
    // is any free port.
    EXPECT_EQ(ParsePageHostSettings("[Wirecall]\nPort=0\n", "/").port, 0);
    for (const char* key : {"MaxRequestBytes", "MaxDecompressedBytes", "MaxTotalRequestBytes", "MaxConnections",
                            "MaxOpenConnections", "HeaderTimeoutSec", "MinBodyBytesPerSec", "SessionIdleMinutes",
                            "MaxSessions", "StatementTimeoutSec", "CallTimeoutSec", "MaxValueBytes", "MaxEngineMemoryBytes"}) {
        try {
            ParsePageHostSettings("[Wirecall]\n" + std::string(key) + "=0\n", "/");
            ADD_FAILURE() << key << "=0 was taken";
        } catch (const VbError& e) {
            // The message has to name the setting and the lower bound. The upper bound is left out
            // of the comparison, so it may differ from one setting to the next.
            EXPECT_EQ(e.Description().rfind("Setting " + std::string(key) + " must be a whole number from 1 to ", 0), 0u)
                << e.Description();
        }
    }

    // The file holds the token: the host warns while others may read it.
    fs::permissions(dir / "host.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::string warning = SettingsFileWarning((dir / "host.ini").string());
    // The permissions set above are read and write for the owner and read for the group and
    // others, which is 0644 in octal.
    EXPECT_NE(warning.find("mode 0644"), std::string::npos) << warning;
    EXPECT_NE(warning.find("chmod 600"), std::string::npos) << warning;
    fs::permissions(dir / "host.ini", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SettingsFileWarning((dir / "host.ini").string()), "");
    // Without a caller token the host does not start.
    PageHostSettings noToken;
    // The application folder is filled in, so the missing token is the reason for the refusal and
    // not a missing folder.
    noToken.appFolder = dir.string();
    EXPECT_THROW(PageHost(noToken).Start(), VbError);
    fs::remove_all(dir);
}

} // namespace
} // namespace wirecall

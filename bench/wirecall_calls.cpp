// Wirecall over loopback against a plain HTTP echo on the same server library:
//   SmallCalls: 1,000 sequential calls with a small request and answer;
//   RecordsetCalls: paired rounds of 10 echo calls bringing back 1 MB and 10 calls bringing back a
//   recordset of about 1 MB; printed are the medians per call and echo / Wirecall (1 = as fast);
//   RecordsetCallSections: where the time of one recordset call goes, each step timed alone in-process
//   (the rows of a recordset are read from its content when first used: timed apart).
// The process keeps its heap between calls as the page host's process does (both sides alike).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "components/wirecall/cClient.h"
#include "components/wirecall/host/PageHost.h"
#include "components/wirecall/WireProtocol.h"
#include "platform/core/Json.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a page host and an HTTP echo server in this process and times Wirecall calls against echo
// requests. One Setup, made on first use, writes this script and a database to a temporary folder,
// sizes the recordset query and the echo body to match, and starts both servers. The call
// benchmarks measure an echo run and then a Wirecall run, and pass both times to Report. The
// sections benchmark uses no server: it opens the same database and times each step directly.
const char* kScript = R"LUA(
function rpcSmall() jsOut:Prop("Echo", (jsIn:Prop("Text"))) end
function rpcRows()
  local cnn = Server:OpenDatabase("bench.db", false, true)
  RPC:CompressRsSQLite((cnn:GetRs((jsIn:Prop("SQL")))))
end
)LUA";

// Owns the folder, both servers and the data they serve. The files must be complete before the
// host starts, and the servers must stop before the files and the echo body go.
struct Setup {
    fs::path root = fs::temp_directory_path() / ("wirecall_bench_" + std::to_string(::getpid()));
    std::unique_ptr<wirecall::PageHost> host;
    std::unique_ptr<pv::HttpServer> echo;
    std::string rowsSql;
    pv::Bytes megabyte;
    size_t recordsetBytes = 0;

    Setup() {
        wirecall::KeepFreedMemoryForTheNextCall();
        fs::remove_all(root);
        fs::create_directories(root / "Pellavine");
        fs::create_directories(root / "Data");
        fs::copy_file(std::string(PV_SOURCE_DIR) + "/resources/server/wirecall.asp", root / "Pellavine" / "wirecall.asp");
        // The temporary stream is closed at the end of this statement, so the script is on disk
        // before the host starts.
        std::ofstream(root / "Bench.vbs") << kScript;
        auto cnn = pv::SqliteConnection::Create();
        cnn->CreateNewDB((root / "Data" / "bench.db").string());
        cnn->ExecuteSql("CREATE TABLE Items(ID INTEGER PRIMARY KEY, Name TEXT, Value REAL, Note TEXT)");
        cnn->ExecuteSql("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
                        "INSERT INTO Items(Name, Value, Note) SELECT 'Item ' || x, x * 0.25, hex(randomblob(12)) FROM c");
        // As many rows as make about 1 MB of recordset content.
        size_t perRow = cnn->Query("SELECT * FROM Items LIMIT 1000")->Content().size() / 1000;
        // At 50 bytes a row this gives 1,048,576 / 50 = 20,971 rows. The table's 40,000 rows are
        // enough as long as a row takes at least 27 bytes; the inner max prevents a division by
        // zero.
        size_t rows = std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(1, perRow));
        rowsSql = "SELECT * FROM Items ORDER BY ID LIMIT " + std::to_string(rows);
        // The size is measured again on the real query, because the sampled rows have the lowest
        // numbers and so shorter names. The echo body takes this exact size, which keeps the two
        // sides comparable.
        recordsetBytes = cnn->Query(rowsSql)->Content().size();
        megabyte.assign(recordsetBytes, 'x');

        wirecall::PageHostSettings s;
        s.appFolder = root.string();
        s.callerToken = "bench-token";
        s.wirecallLibrary = std::string(PV_APP_DIR) + "/Bin/Wirecall.so";
        host = std::make_unique<wirecall::PageHost>(s);
        host->Start();
        // The handler reads megabyte through this, so the Setup must not move or die while the
        // server runs.
        echo = std::make_unique<pv::HttpServer>(pv::HttpServerSettings{}, [this](const pv::HttpServerRequest& q, pv::HttpServerResponse& r) {
            r.body = q.path == "/big" ? megabyte : q.body;
        });
        echo->Start();
    }
    ~Setup() {
        host.reset();
        // This reset has to be explicit: megabyte is declared after echo, so it would otherwise be
        // destroyed first, while the handler could still read it.
        echo.reset();
        fs::remove_all(root);
    }
};

// Each benchmark reaches this before it starts a clock, so building the Setup is never part of a
// measured time.
Setup& Env() {
    static Setup s;
    return s;
}

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Returns the seconds for all calls together, not per call. The 60-byte body comes back as it is,
// except on /big, which answers with the prepared body.
double EchoRun(const std::string& path, int calls) {
    pv::HttpClient c;
    c.AllowPlainHttp(true);
    pv::HttpRequest q;
    q.url = Env().echo->BaseUrl() + path;
    q.body.assign(60, 'e');
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(c.Send(q));
    return Seconds(t0);
}

std::shared_ptr<wirecall::cClient> Client() {
    auto c = std::make_shared<wirecall::cClient>();
    c->AllowPlainHttp(true);
    // Must equal the callerToken given to the host in Setup.
    c->CallerToken("bench-token");
    return c;
}

// Both times are seconds for the given number of calls. The ratio of the rates reduces to echo /
// wire: 2 s for Wirecall and 1 s for the echo give 0.5. With mbPerCall 0 the throughput counters
// are left out.
void Report(benchmark::State& state, int calls, double wire, double echo, double mbPerCall) {
    state.counters["wire_calls_per_s"] = calls / wire;
    state.counters["echo_calls_per_s"] = calls / echo;
    state.counters["calls_ratio"] = echo / wire;
    if (mbPerCall > 0) {
        state.counters["wire_MB_per_s"] = calls * mbPerCall / wire;
        state.counters["echo_MB_per_s"] = calls * mbPerCall / echo;
        state.counters["MB_ratio"] = echo / wire;
    }
}

void SmallCalls(benchmark::State& state) {
    constexpr int calls = 1000;
    auto client = Client();
    std::string url = Env().host->PageUrl();
    for (auto _ : state) {
        double echo = EchoRun("/small", calls);
        auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) {
            // The request is built anew inside the timed span, so its cost counts towards the
            // call.
            auto req = pv::NewJsonObject();
            req->Prop("Procedure", "rpcSmall");
            req->Prop("ScriptPath", "Bench.vbs");
            req->Prop("Text", "hello");
            benchmark::DoNotOptimize(client->DoRPC(url, req));
        }
        double wire = Seconds(t0);
        state.SetIterationTime(wire);
        Report(state, calls, wire, echo, 0);
    }
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the mean of
// the middle two (1, 2, 3, 4 gives 2.5), and no samples give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::shared_ptr<pv::KeyedCollection> RowsRequest() {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "rpcRows");
    req->Prop("ScriptPath", "Bench.vbs");
    req->Prop("SQL", Env().rowsSql);
    return req;
}

void RecordsetCalls(benchmark::State& state) {
    constexpr int rounds = 10, calls = 10;
    auto client = Client();
    std::string url = Env().host->PageUrl();
    double mb = Env().recordsetBytes / 1048576.0;
    std::vector<double> echoMs, wireMs;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // Seconds for the run become milliseconds per call: 0.5 s for 10 calls is 50 ms. The
            // echo run comes right before the Wirecall run of its round, so both meet similar
            // conditions.
            echoMs.push_back(EchoRun("/big", calls) * 1000 / calls);
            auto t0 = Clock::now();
            for (int i = 0; i < calls; ++i) {
                pv::Variant rs(pv::NewRecordset());
                client->DoRPC(url, RowsRequest(), 60, pv::Variant::Missing(), &rs);
                // An empty recordset would make the call look fast, so it marks the benchmark as
                // failed.
                if (std::static_pointer_cast<pv::cRecordset>(rs.ToObject())->RecordCount() == 0)
                    state.SkipWithError("no rows came back");
            }
            wireMs.push_back(Seconds(t0) * 1000 / calls);
        }
        const double wire = Median(wireMs), echo = Median(echoMs);
        // The time is rebuilt from the median rather than summed: 40 ms per call x 100 calls /
        // 1000 = 4 s. One slow round therefore hardly moves it.
        state.SetIterationTime(wire * rounds * calls / 1000);
        Report(state, 1, wire / 1000, echo / 1000, mb);
        std::printf("recordset call of %.2f MB %.1f ms, HTTP echo of the same size %.1f ms: echo / call = %.3f "
                    "(goal >= 0.3; medians of %d paired rounds of %d calls)\n",
                    mb, wire, echo, echo / wire, rounds, calls);
    }
}

// The steps of one recordset call that cost in proportion to its size, each alone: the query into a
// recordset and its content, the compression of the answer, its decompression, the recordset read back.
void RecordsetCallSections(benchmark::State& state) {
    auto cnn = pv::SqliteConnection::Create();
    cnn->OpenDB((Env().root / "Data" / "bench.db").string(), "", true);
    cnn->QueryRowsAsContent(true); // as the host's data connections write their rows
    std::vector<double> query, compress, decompress, read, rows;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The SQL is the one the remote calls send, so the steps handle the same rows.
        pv::Bytes content = cnn->Query(Env().rowsSql)->Content();
        query.push_back(Seconds(t0));
        t0 = Clock::now();
        pv::Bytes packed = wirecall::CompressForWire(content);
        compress.push_back(Seconds(t0));
        t0 = Clock::now();
        pv::Bytes unpacked = pv::CryptService::DecompressBytes(packed);
        decompress.push_back(Seconds(t0));
        t0 = Clock::now();
        auto rs = pv::NewRecordset();
        rs->Content(std::move(unpacked));
        read.push_back(Seconds(t0));
        t0 = Clock::now();
        // Asking for one cell makes the recordset read its rows, which setting the content had put
        // off.
        benchmark::DoNotOptimize(rs->ValueMatrix(0, 0));
        rows.push_back(Seconds(t0));
        // The reading of the rows is left out here and shows only in the printed line.
        state.SetIterationTime(query.back() + compress.back() + decompress.back() + read.back());
    }
    std::printf("one recordset call's steps: query and content %.1f ms, compression %.1f ms, decompression %.1f ms, "
                "recordset read back %.1f ms (medians); its rows, read when first used: %.1f ms more\n",
                Median(query) * 1000, Median(compress) * 1000, Median(decompress) * 1000, Median(read) * 1000,
                Median(rows) * 1000);
}

} // namespace

// One iteration is enough, as it makes 1,000 calls itself. With manual time only the Wirecall part
// is reported, not the echo run beside it.
BENCHMARK(SmallCalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RecordsetCalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The steps have no inner rounds, so the 20 iterations supply the samples for the medians.
BENCHMARK(RecordsetCallSections)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The page host's answers to callers on a busy machine (run it with bench/wirecall_host_load.sh, which
// keeps the machine busy beside it; alone it measures a quiet machine):
//   BeyondTheSlots (callers): 10 rounds of that many callers at once (65, 70, 80; the host has 64 slots
//   and a client address a quarter of its 256 connections), each connecting and sending a whole call
//   with the token as soon as its thread runs. The calls share one session, so they run one after
//   another and hold their slots while the others arrive. Printed per round and in total: answered
//   (200, 503, other status) and closed without an answer, with the closed ones' seconds between
//   sending and the end.
//   GoodCallerDuringIdleFlood: 600 connections from the caller's own address that send nothing, then
//   60 calls of a caller with the token one after another, each on a new connection; 3 rounds.
//   Printed: answered of 60, 503s, and calls that failed without an answer.
//   GoodCallerDuringFlood (flood, addresses): 600 connections that send half a request's headers
//   (flood 0) or nothing (flood 1), from 127.0.0.1 (addresses 1, the caller's own) or from 600
//   addresses 127.1.x.y, then 60 calls of a caller with the token, one every 0.5 s, each on a new
//   connection; 5 runs, each against a new host. Printed per run: answered of 60, 503s, other
//   statuses, calls closed without a byte, and the longest run of those in a row.
// Each mix runs against a WirecallHost process of its own with the shipped limits.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/wirecall/WireProtocol.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "tests/support/WirecallHostProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kToken = "bench-load-token";
const std::string kLimits = "MaxConnections=64\nMaxOpenConnections=256\nHeaderTimeoutSec=10\n";

// A connection from a loopback address; Call sends a whole request and reads the status line.
class Caller {
public:
    Caller(uint16_t port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Caller() { ::close(fd_); }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
    bool Connected() const { return connected_; }
    void Send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // The status of the answer, 0 when the connection ended without one.
    int Call(const std::string& request, std::chrono::seconds within = 120s) {
        for (size_t at = 0; at < request.size();) {
            const ssize_t n = ::send(fd_, request.data() + at, request.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return 0;
            at += size_t(n);
        }
        std::string got;
        for (auto end = Clock::now() + within; got.find("\r\n") == std::string::npos && Clock::now() < end;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[512];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return 0;
            got.append(buf, size_t(n));
        }
        return got.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(got.c_str() + 9) : 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string CallText(const std::string& cookie) {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "rpcQuick");
    req->Prop("ScriptPath", "Load.vbs");
    const pv::Bytes body = wirecall::WriteRequest(*req, nullptr);
    return "GET /Pellavine/wirecall.asp HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + kToken +
           "\r\nContent-Type: application/octet-stream\r\n" + (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body.begin(), body.end());
}

std::unique_ptr<pvtest::WirecallHostProcess> StartHost(const std::string& name) {
    auto host = std::make_unique<pvtest::WirecallHostProcess>(name, PV_APP_DIR, PV_SOURCE_DIR, kToken, kLimits);
    host->WriteFile("Load.vbs", "function rpcQuick() jsOut:Prop('Done', true) end\n");
    return host;
}

// A call through the HTTP client: 200 with an answer that has no Error, or the status (0: none).
int ClientCall(const pvtest::WirecallHostProcess& host, pv::HttpClient& client, std::string* cookie = nullptr) {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "rpcQuick");
    req->Prop("ScriptPath", "Load.vbs");
    pv::HttpRequest q;
    q.url = host.PageUrl();
    q.headers = {{"Authorization", "Bearer " + kToken}, {"Content-Type", "application/octet-stream"}};
    q.body = wirecall::WriteRequest(*req, nullptr);
    q.timeoutMs = 120000;
    try {
        pv::HttpResponse r = client.Send(q);
        if (cookie) *cookie = r.Header("Set-Cookie").substr(0, r.Header("Set-Cookie").find(';'));
        auto answer = r.status == 200 ? pv::ParseJsonPrefix(r.body) : nullptr;
        return r.status == 200 && !(answer && answer->Exists("Error")) ? 200 : (r.status == 200 ? -1 : r.status);
    } catch (const std::exception&) {
        return 0;
    }
}

void BeyondTheSlots(benchmark::State& state) {
    const int callers = int(state.range(0)), rounds = 10;
    for (auto _ : state) {
        auto host = StartHost("load_slots_" + std::to_string(callers));
        pv::HttpClient first;
        first.AllowPlainHttp(true);
        std::string cookie;
        ClientCall(*host, first, &cookie);
        const std::string call = CallText(cookie);
        int ok = 0, busy = 0, other = 0, closed = 0;
        double closedMin = 1e9, closedMax = 0;
        const auto t0 = Clock::now();
        for (int round = 0; round < rounds; ++round) {
            std::vector<int> status(size_t(callers), 0);
            std::vector<double> seconds(size_t(callers), 0);
            std::vector<std::thread> threads;
            for (int i = 0; i < callers; ++i)
                threads.emplace_back([&, i] {
                    Caller c(host->Port());
                    const auto sent = Clock::now();
                    status[size_t(i)] = c.Connected() ? c.Call(call) : 0;
                    seconds[size_t(i)] = std::chrono::duration<double>(Clock::now() - sent).count();
                });
            for (auto& t : threads) t.join();
            int roundClosed = 0;
            for (int i = 0; i < callers; ++i) {
                const int s = status[size_t(i)];
                (s == 200 ? ok : s == 503 ? busy : s == 0 ? closed : other)++;
                if (s == 0) {
                    ++roundClosed;
                    closedMin = std::min(closedMin, seconds[size_t(i)]);
                    closedMax = std::max(closedMax, seconds[size_t(i)]);
                }
            }
            std::printf("  round %d: %d callers, %d closed without an answer\n", round + 1, callers, roundClosed);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["closed"] = closed;
        std::printf("%d callers at once, %d rounds: answered %d (200: %d, 503: %d, other: %d), closed %d", callers,
                    rounds, ok + busy + other, ok, busy, other, closed);
        if (closed) std::printf(" (%.2f-%.2f s after sending)", closedMin, closedMax);
        std::printf("\n");
    }
}

void GoodCallerDuringIdleFlood(benchmark::State& state) {
    for (auto _ : state) {
        auto host = StartHost("load_flood");
        const auto t0 = Clock::now();
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<Caller>> idle;
            for (int i = 0; i < 600; ++i) idle.push_back(std::make_unique<Caller>(host->Port()));
            int ok = 0, busy = 0, failed = 0;
            for (int i = 0; i < 60; ++i) {
                pv::HttpClient client;
                client.AllowPlainHttp(true);
                const int s = ClientCall(*host, client);
                (s == 200 ? ok : s == 503 ? busy : failed)++;
            }
            std::printf("600 idle connections: the caller with the token answered %d of 60 (503: %d, failed: %d)\n", ok,
                        busy, failed);
            state.counters["answered_round" + std::to_string(round + 1)] = ok;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

void GoodCallerDuringFlood(benchmark::State& state) {
    const bool half = state.range(0) == 0;
    const int addresses = int(state.range(1));
    const std::string halfRequest = "POST /Pellavine/wirecall.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Len";
    int run = 0;
    for (auto _ : state) {
        auto host = StartHost("load_flood_" + std::to_string(state.range(0)) + "_" + std::to_string(addresses));
        const std::string call = CallText("");
        std::vector<std::unique_ptr<Caller>> flood;
        for (int i = 0; i < 600; ++i) {
            const std::string from =
                addresses == 1 ? "127.0.0.1" : "127.1." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
            flood.push_back(std::make_unique<Caller>(host->Port(), from.c_str()));
            if (half && flood.back()->Connected()) flood.back()->Send(halfRequest);
        }
        int ok = 0, busy = 0, other = 0, closed = 0, inRow = 0, longestInRow = 0;
        const auto t0 = Clock::now();
        for (int i = 0; i < 60; ++i) {
            std::this_thread::sleep_until(t0 + i * 500ms);
            Caller c(host->Port());
            const int s = c.Connected() ? c.Call(call, 10s) : 0;
            (s == 200 ? ok : s == 503 ? busy : s == 0 ? closed : other)++;
            inRow = s == 0 ? inRow + 1 : 0;
            longestInRow = std::max(longestInRow, inRow);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        std::printf("600 %s from %d address%s, run %d: answered %d of 60 (503: %d, other: %d, closed without a byte: %d, at most %d in a row)\n",
                    half ? "half requests" : "idle connections", addresses, addresses == 1 ? "" : "es", ++run, ok, busy,
                    other, closed, longestInRow);
        std::fflush(stdout);
        state.counters["answered_run" + std::to_string(run)] = ok;
    }
}

} // namespace

BENCHMARK(BeyondTheSlots)->ArgName("callers")->Arg(65)->Arg(70)->Arg(80)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GoodCallerDuringIdleFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GoodCallerDuringFlood)
    ->ArgNames({"flood", "addresses"})
    ->Args({0, 1})
    ->Args({0, 600})
    ->Args({1, 600})
    ->Args({1, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

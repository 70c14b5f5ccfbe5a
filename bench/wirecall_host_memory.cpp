// The page host's memory under large calls at once, as callers holding the token can send them:
//   Incompressible (calls, MiB, chunked): 16 calls with 30 MiB of incompressible extra input each;
//   32 calls with 16 MiB each; 60 calls with 3 MiB each (blocks the heap keeps rather than maps);
//   8 x 63, 4 x 63 and 16 x 60 MiB, near the largest body the host takes (64 MiB); 16 x 60 MiB sent
//   and 8 x 63 MiB sent without a length (chunked), so that the bodies grow as they come;
//   EmptyFrames: 8 bodies of millions of empty compressed frames, each as large as the host takes.
// The calls go to the server script's procedure that takes extra input (a recordset's changes) on an
// existing database. Each mix runs against a WirecallHost process of its own with the shipped limits
// (MaxTotalRequestBytes 512 MiB); printed are its resident memory at the start, its peak (VmHWM), its
// resident memory once idle after the calls, and how the calls were answered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/db/SqliteConnection.h"
#include "tests/support/WirecallHostProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr size_t MiB = size_t(1) << 20;
const std::string kToken = "bench-memory-token";
const std::string kLimits = "MaxRequestBytes=67108864\nMaxDecompressedBytes=268435456\n"
                            "MaxTotalRequestBytes=536870912\nMaxConnections=64\n";

// Resident memory once it has stopped falling (a few seconds at most).
long IdleKb(const pvtest::WirecallHostProcess& host) {
    long last = host.StatusKb("VmRSS");
    for (auto end = Clock::now() + 5s; Clock::now() < end;) {
        std::this_thread::sleep_for(500ms);
        long now = host.StatusKb("VmRSS");
        if (now >= last - 1024) return std::min(now, last);
        last = now;
    }
    return last;
}

// An error text with its numbers left out, so that answers of one kind count together.
std::string Shape(const std::string& text) {
    std::string shape;
    for (char c : text.substr(0, 90))
        if (!std::isdigit(static_cast<unsigned char>(c))) shape += c;
    return shape;
}

void Run(benchmark::State& state, const std::string& name, const pv::Bytes& body, int calls, bool chunked = false) {
    for (auto _ : state) {
        pvtest::WirecallHostProcess host("memory_" + std::to_string(calls), PV_APP_DIR, PV_SOURCE_DIR, kToken, kLimits);
        // The database the server script writes the extra input to: the calls get as far as reading it.
        pv::SqliteConnection::Create()->CreateNewDB((host.Root() / "Data" / "Pellavine.db").string());
        const long startKb = host.StatusKb("VmRSS");
        auto t0 = Clock::now();
        int ok = 0, busy = 0, other = 0;
        std::map<std::string, int> errors;
        for (const pv::HttpResponse& r : host.CallAtOnce(body, calls, chunked)) {
            auto answer = r.status == 200 ? pv::ParseJsonPrefix(r.body) : nullptr;
            if (answer && answer->Exists("Error")) ++errors[Shape(answer->Prop("Error").ToString())];
            else if (r.status == 200) ++ok;
            else (r.status == 503 ? busy : other)++;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        const long peakKb = host.StatusKb("VmHWM");
        const long idleKb = IdleKb(host);
        state.counters["start_MB"] = startKb / 1024.0;
        state.counters["peak_MB"] = peakKb / 1024.0;
        state.counters["idle_MB"] = idleKb / 1024.0;
        std::printf("%s%s: %d calls of %.1f MiB at once: host start %.0f MB, peak %.0f MB, idle after %.0f MB "
                    "(budget 512 MiB); answered %d without Error, %d 503, %d otherwise, and with Error:\n",
                    name.c_str(), chunked ? " (chunked)" : "", calls, double(body.size()) / MiB, startKb / 1024.0,
                    peakKb / 1024.0, idleKb / 1024.0, ok, busy, other);
        for (const auto& [text, count] : errors) std::printf("  %d x %s\n", count, text.c_str());
    }
}

void Incompressible(benchmark::State& state) {
    const int calls = int(state.range(0));
    const size_t mib = size_t(state.range(1));
    Run(state, "incompressible", pvtest::IncompressibleCall("rpcPellavineUpdateBatchRs", mib * MiB), calls, state.range(2) != 0);
}

// Empty frames one after another, up to the host's body limit.
void EmptyFrames(benchmark::State& state) {
    Run(state, "empty frames", pvtest::EmptyFrames(64 * MiB), 8);
}

} // namespace

BENCHMARK(Incompressible)
    ->ArgNames({"calls", "MiB", "chunked"})
    ->Args({16, 30, 0})->Args({32, 16, 0})->Args({60, 3, 0})
    ->Args({8, 63, 0})->Args({4, 63, 0})->Args({16, 60, 0})->Args({16, 60, 1})->Args({8, 63, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

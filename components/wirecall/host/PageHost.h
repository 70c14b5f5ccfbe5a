#pragma once
// The Wirecall page host: serves the server page over HTTP, keeps sessions by cookie and runs the page
// script for every request, with the page objects Server, Session, Request and Response.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pv {
class MemoryBudget;
}

namespace wirecall {

struct PageHostSettings {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;                          // 0: any free port
    std::string appFolder;                      // pages and server scripts; required
    std::string dataFolder;                     // databases of the server scripts; default appFolder + "Data/"
    std::string pagePath = "/Pellavine/wirecall.asp";
    std::string callerToken;                    // required: callers send "Authorization: Bearer <token>"
    std::string wirecallLibrary;                // Wirecall.so; default: beside the host executable
    size_t maxRequestBytes = size_t(64) << 20;
    size_t maxDecompressedBytes = size_t(256) << 20;
    size_t maxTotalRequestBytes = size_t(512) << 20; // what all calls at once hold: bodies, decompressed
                                                     // requests, extra input, their scripts' values and
                                                     // copies, the rows their queries bring, compressions,
                                                     // answers until they have gone out
    unsigned maxConnections = 64;                // calls being read or run at once; more get 503
    unsigned maxOpenConnections = 256;           // connections at all, waiting ones included
    unsigned headerTimeoutSec = 10;              // slower headers close the connection
    size_t minBodyBytesPerSec = 16 << 10;        // slower bodies close the connection
    unsigned sessionIdleMinutes = 20;
    size_t maxSessions = 1000;
    unsigned statementTimeoutSec = 5;             // each SQL statement of a call; 0 (from code only): none
    unsigned callTimeoutSec = 30;                 // the scripts of a call; 0 (from code only): none
    size_t maxValueBytes = size_t(32) << 20;     // the longest SQL value or text a database takes
    size_t maxEngineMemoryBytes = size_t(256) << 20; // what SQLite may hold in the host at once
};

// Section [Wirecall] of the host's INI file: Bind, Port, AppFolder, DataFolder, PagePath, CallerToken,
// Wirecall, MaxRequestBytes, MaxDecompressedBytes, MaxTotalRequestBytes, MaxConnections,
// MaxOpenConnections, HeaderTimeoutSec, MinBodyBytesPerSec, SessionIdleMinutes, MaxSessions,
// StatementTimeoutSec, CallTimeoutSec, MaxValueBytes, MaxEngineMemoryBytes. Relative folders are taken
// from baseFolder. A bad number raises, and so does 0 for any of them but Port.
PageHostSettings ParsePageHostSettings(std::string_view iniText, const std::string& baseFolder);
// The same from a file (relative folders from the file's folder); a missing or unreadable file raises.
PageHostSettings ReadPageHostSettings(const std::string& iniPath);
// The file holds the caller token: a warning text when others than its owner may read or change it,
// "" when it is private (or cannot be examined).
std::string SettingsFileWarning(const std::string& iniPath);

// For the host's process: every call makes and frees the same large buffers and rows, and glibc would
// hand the freed pages back to the system and fault them in again on the next call. The heap keeps up
// to 128 MB free, and blocks below 32 MB come from it. Its threads share one heap: with one per thread
// (glibc's way, up to eight per core) what one thread freed serves no other, the process grows to what
// each of them held at its most, and the heaps of threads keep their free top for good. What the calls
// free beyond a part of the request budget goes back to the system as they end (see PageHost).
void KeepFreedMemoryForTheNextCall();

class PageHost {
public:
    explicit PageHost(PageHostSettings settings);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Raises when a setting is missing (app folder, caller token, Wirecall library) or the port is taken.
    void Start();
    // Ends the calls in progress (their scripts and statements stop at once) and waits for them.
    void Stop();
    uint16_t Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::string PageUrl() const;  // BaseUrl() + page path
    size_t SessionCount() const;
    const pv::MemoryBudget* Memory() const; // what the calls in progress hold (null before Start)
    const PageHostSettings& Settings() const;

    static constexpr const char* SessionCookie = "PVSESSIONID";

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace wirecall

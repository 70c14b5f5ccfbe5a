#pragma once
// The Wirecall page host: serves the server page over HTTP, keeps sessions by cookie and runs the page
// script for every request, with the page objects Server, Session, Request and Response.
#include <cstdint>
#include <memory>
#include <string>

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
    unsigned sessionIdleMinutes = 20;
    size_t maxSessions = 1000;
};

// Reads section [Wirecall] of an INI file: Bind, Port, AppFolder, DataFolder, PagePath, CallerToken,
// Wirecall, MaxRequestBytes, MaxDecompressedBytes, SessionIdleMinutes, MaxSessions. Relative folders are
// taken from the file's folder. A missing or unreadable file, or a bad number, raises.
PageHostSettings ReadPageHostSettings(const std::string& iniPath);

class PageHost {
public:
    explicit PageHost(PageHostSettings settings);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Raises when a setting is missing (app folder, caller token, Wirecall library) or the port is taken.
    void Start();
    void Stop();
    uint16_t Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::string PageUrl() const;  // BaseUrl() + page path
    size_t SessionCount() const;
    const PageHostSettings& Settings() const;

    static constexpr const char* SessionCookie = "PVSESSIONID";

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace wirecall

/*
 * Reads the host's settings, then serves one script page over HTTP. Start checks the settings,
 * builds what all calls share (memory budget, connection pool, stop flag) and opens the server.
 * For each request the server first asks Admit, on the headers, and then runs Handle, which finds
 * the session, runs the page in a fresh script host and moves the answer out. Sessions live in a
 * map under sessionsMutex, while each session's own lock lets one of its requests run at a time.
 * Stop raises the flag before it waits for the server, so that running calls end early.
 */
#include "components/wirecall/host/PageHost.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <type_traits>

#include "components/wirecall/WireDictionary.h"
#include "components/wirecall/WirePaths.h"
#include "components/wirecall/WireProtocol.h"
#include "components/wirecall/host/HostObjects.h"
#include "platform/com/ComponentAbi.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/crypt/CryptService.h"
#include "platform/core/StopFlag.h"
#include "platform/core/Stopwatch.h"
#include "platform/db/SqliteConnection.h"
#include "platform/io/FileSystem.h"
#include "platform/io/IniFile.h"
#include "platform/net/HttpServer.h"
#include "platform/script/ScriptHost.h"

namespace wirecall {

using namespace pv;

namespace {

// A limit of 0 would switch it off or leave the host nothing to serve: every setting but the port takes
// at least `min`.
uint64_t Number(const std::string& key, const std::string& value, uint64_t min, uint64_t max) {
    size_t used = 0;
    unsigned long long n = 0;
    try {
        n = std::stoull(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The conversion stops at the first character that is no digit, so "10x" gives used 2 against
    // size 3 and is refused. It also accepts a minus sign and wraps the number round, hence the
    // test for '-'. An empty value leaves used at 0, which ends the condition before front() is
    // reached.
    if (used == 0 || used != value.size() || value.front() == '-' || n < min || n > max)
        Raise(vberr::InvalidCall, "Setting " + key + " must be a whole number from " + std::to_string(min) + " to " +
                                      std::to_string(max) + ", not \"" + value + "\"");
    return n;
}

// Held by shared pointer, so a session dropped from the map lives on until the request using it is
// done. lastUsed is guarded by the host's sessionsMutex, not by busy.
struct Session {
    std::mutex busy; // one request of a session at a time
    std::shared_ptr<WireDictionary> contents = std::make_shared<WireDictionary>();
    std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
};

} // namespace

PageHostSettings ParsePageHostSettings(std::string_view iniText, const std::string& baseFolder) {
    IniFile ini = IniFile::Parse(iniText);
    auto text = [&](const char* key) { return ini.Value("Wirecall", key); };
    // The two parts are joined as they stand, so baseFolder must end with a separator. An empty
    // value stays empty, which lets Start choose its default or refuse it.
    auto folder = [&](const std::string& v) { return !v.empty() && v.front() != '/' ? baseFolder + v : v; };
    // A key that is absent leaves the default of PageHostSettings. The cast would silently cut a
    // number too large for the field, so max must fit the target's type, as 65535 does for the
    // 16-bit port.
    auto number = [&](const char* key, uint64_t min, uint64_t max, auto& target) {
        if (auto v = text(key))
            target = static_cast<std::remove_reference_t<decltype(target)>>(Number(key, *v, min, max));
    };
    PageHostSettings s;
    if (auto v = text("Bind")) s.bindAddress = *v;
    number("Port", 0, 65535, s.port); // 0: any free port
    if (auto v = text("AppFolder")) s.appFolder = folder(*v);
    if (auto v = text("DataFolder")) s.dataFolder = folder(*v);
    if (auto v = text("PagePath")) s.pagePath = *v;
    if (auto v = text("CallerToken")) s.callerToken = *v;
    if (auto v = text("Wirecall")) s.wirecallLibrary = folder(*v);
    number("MaxRequestBytes", 1, uint64_t(1) << 34, s.maxRequestBytes);
    number("MaxDecompressedBytes", 1, uint64_t(1) << 34, s.maxDecompressedBytes);
    number("MaxTotalRequestBytes", 1, uint64_t(1) << 36, s.maxTotalRequestBytes);
    number("MaxConnections", 1, 100000, s.maxConnections);
    number("MaxOpenConnections", 1, 100000, s.maxOpenConnections);
    number("HeaderTimeoutSec", 1, 3600, s.headerTimeoutSec);
    number("MinBodyBytesPerSec", 1, uint64_t(1) << 34, s.minBodyBytesPerSec);
    number("SessionIdleMinutes", 1, 100000, s.sessionIdleMinutes);
    number("MaxSessions", 1, 1000000, s.maxSessions);
    number("StatementTimeoutSec", 1, 3600, s.statementTimeoutSec);
    number("CallTimeoutSec", 1, 3600, s.callTimeoutSec);
    number("MaxValueBytes", 1, uint64_t(1) << 31, s.maxValueBytes);
    number("MaxEngineMemoryBytes", 1, uint64_t(1) << 40, s.maxEngineMemoryBytes);
    return s;
}

PageHostSettings ReadPageHostSettings(const std::string& iniPath) {
    if (!FileSystem::FileExists(iniPath)) Raise(vberr::FileNotFound, "Settings file not found: " + iniPath);
    Bytes text = FileSystem::ReadAllBytes(iniPath);
    try {
        return ParsePageHostSettings(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                     FileSystem::FolderOfPath(iniPath));
    } catch (const VbError& e) {
        // Raised again under the same number, with the file's path put before the text, so the
        // user sees which file to correct.
        Raise(e.Number(), iniPath + ": " + e.Description());
    }
}

std::string SettingsFileWarning(const std::string& iniPath) {
    struct stat st {};
    // Any permission bit for group or others counts: mode 0644 gives a warning, 0600 gives none.
    if (::stat(iniPath.c_str(), &st) != 0 || !(st.st_mode & (S_IRWXG | S_IRWXO))) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return iniPath + " holds the caller token but others may read it (mode " + mode + "); make it private: chmod 600 " + iniPath;
}

struct PageHost::Impl {
    PageHostSettings settings;
    ServerFolders folders;
    std::unique_ptr<HttpServer> http;
    mutable std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;

    // Finds the caller's session by cookie or starts a new one. The lock covers the whole search,
    // so two requests can't change the map at the same time. The caller must still lock the
    // session's busy before using its contents.
    std::shared_ptr<Session> SessionFor(const HttpServerRequest& req, HttpServerResponse& resp) {
        auto now = std::chrono::steady_clock::now();
        auto idle = std::chrono::minutes(settings.sessionIdleMinutes);
        std::lock_guard lock(sessionsMutex);
        // Sweeping comes before the lookup, so a cookie whose session has been idle too long gets
        // a new session instead of reviving the old one. There is no timer: idle sessions go only
        // when a request comes in.
        for (auto it = sessions.begin(); it != sessions.end();)
            it = now - it->second->lastUsed > idle ? sessions.erase(it) : std::next(it);
        std::string id = req.Cookie(SessionCookie);
        if (auto it = sessions.find(id); !id.empty() && it != sessions.end()) {
            it->second->lastUsed = now;
            return it->second;
        }
        // When the map is full, the session unused for longest makes room. The end() test matters
        // if maxSessions was set to 0 from code, since the map may then be empty.
        if (sessions.size() >= settings.maxSessions) {
            auto oldest = sessions.begin();
            for (auto it = sessions.begin(); it != sessions.end(); ++it)
                if (it->second->lastUsed < oldest->second->lastUsed) oldest = it;
            if (oldest != sessions.end()) sessions.erase(oldest);
        }
        // An unknown id from the cookie is never adopted; the new one is 16 random bytes written
        // as 32 hex digits, the high half of each byte first (0xAF gives "af").
        Bytes raw = CryptService::RandomBytes(16);
        static const char* hex = "0123456789abcdef";
        id.clear();
        for (uint8_t b : raw) {
            id += hex[b >> 4];
            id += hex[b & 15];
        }
        auto s = std::make_shared<Session>();
        sessions[id] = s;
        resp.AddHeader("Set-Cookie", std::string(SessionCookie) + "=" + id + "; Path=/; HttpOnly");
        return s;
    }

    // The scheme is compared without regard to case, and at least one character must follow
    // "Bearer ". White space around the token is trimmed before the comparison.
    bool Authorized(const HttpServerRequest& req) const {
        std::string auth = req.Header("Authorization");
        static constexpr std::string_view scheme = "Bearer ";
        if (auth.size() <= scheme.size() ||
            !EqualsNoCase(std::string_view(auth).substr(0, scheme.size()), scheme))
            return false;
        return SameSecret(std::string(TrimChars(auth.substr(scheme.size()), kWhiteSpace)),
                          settings.callerToken);
    }

    static void Plain(HttpServerResponse& resp, int status) {
        resp.status = status;
        std::string text = HttpServer::ReasonPhrase(status);
        resp.body.assign(text.begin(), text.end());
        resp.AddHeader("Content-Type", "text/plain; charset=utf-8");
    }

    // Runs on the headers alone: a caller without the token never gets its body read.
    bool Admit(const HttpServerRequest& req, HttpServerResponse& resp) const {
        // The path is tested first, so a wrong path gets 404 with or without a token.
        if (req.path != settings.pagePath) {
            Plain(resp, 404);
            return false;
        }
        if (!Authorized(req)) {
            // HTTP requires a 401 answer to name the scheme the caller should use.
            resp.AddHeader("WWW-Authenticate", "Bearer");
            Plain(resp, 401);
            return false;
        }
        return true;
    }

    // Runs the page for one admitted request. All objects made here belong to this call, except
    // the session's contents, which carry over to the next one. The answer is filled in only once
    // the script has succeeded; otherwise what it wrote is dropped and the caller gets a bare 500,
    // with the details on stderr.
    void Handle(HttpServerRequest& req, HttpServerResponse& resp) {
        StopwatchText(true); // TParse and TTotal count from here: the stopwatch is per thread
        auto plain = [&](int status) { Plain(resp, status); };
        auto session = SessionFor(req, resp);
        // Held to the end of the call, so a second request with the same cookie waits here. The
        // lock is declared after the session pointer and so is released first; the pointer may be
        // the last owner of the mutex if the session has left the map.
        std::lock_guard busy(session->busy);

        auto request = std::make_shared<HostRequest>(std::move(req.body));
        auto response = std::make_shared<HostResponse>(folders.memory);
        auto callMemory = std::make_shared<MemoryBudget::Lease>(folders.memory->NewLease());
        // A copy, because callMemory differs from call to call while folders is shared by all
        // threads.
        ServerFolders callFolders = folders;
        callFolders.callMemory = callMemory;
        auto server = std::make_shared<HostServer>(std::move(callFolders));
        ScriptHost::Limits pageLimits;
        pageLimits.time = folders.callTime;
        pageLimits.stop = folders.stop->Flag();
        // Script values are charged to the same lease that the server object carries, so both
        // count as one call's use. The captured shared pointer keeps the lease alive as long as
        // the script host may charge it.
        pageLimits.charge = [callMemory](size_t n) { TakeServerMemory(*callMemory, n); };
        ScriptHost page("VBScript", pageLimits);
        std::string library = settings.wirecallLibrary;
        page.RegisterCreatable("Wirecall.cRPC",
                               [library] { return RegFreeLoader().CreateFromDll(library, "cRPC", true); });
        page.ExposeObject("Server", server);
        page.ExposeObject("Session", session->contents);
        page.ExposeObject("Request", request);
        page.ExposeObject("Response", response);
        std::string text;
        try {
            // substr(1) drops the leading slash, which Start has made sure is there. The page is
            // read again for each request rather than kept in memory.
            text = FileSystem::ReadTextFile(ConfinedPath(folders.appFolder, settings.pagePath.substr(1)));
        } catch (const VbError& e) {
            std::fprintf(stderr, "WirecallHost: page %s: %s\n", settings.pagePath.c_str(), e.Description().c_str());
            return plain(500);
        }
        if (!page.LoadScriptText(StripPageText(std::move(text)))) {
            std::fprintf(stderr, "WirecallHost: page %s: %s\n", settings.pagePath.c_str(), page.LastErrorText().c_str());
            return plain(500);
        }
        resp.status = 200;
        resp.AddHeader("Content-Type", response->ContentType());
        resp.body = response->TakeBody();
        // The lease travels with the body, so the bytes stay counted after this call's objects are
        // gone.
        resp.memory = response->TakeMemory();
    }

    // Freed memory stays with the process for the next call up to keptFree; beyond that, and once no
    // call runs, it goes back to the system rather than staying with the process for good. The heap is
    // looked at only then: after calls that gave back that much of the budget, or when the host is idle.
    std::atomic<int> running{0}; // calls being handled
    std::atomic<size_t> givenAtLastLook{0};
    size_t keptFree = 0;
    // Called once for each call, after Handle has returned or thrown, so its script host and
    // leases are already released when the figures are read.
    void EndCall() {
        // fetch_sub gives the count before the subtraction, so 1 means that this was the last call
        // running.
        const bool idle = running.fetch_sub(1) == 1;
        const size_t given = folders.memory->GivenBack();
        // With keptFree at 32 MiB, a busy host skips the look until another 32 MiB has been given
        // back. If another thread has just stored a later figure, the unsigned difference wraps to
        // a huge number and merely causes one extra look.
        if (!idle && given - givenAtLastLook.load() < keptFree) return;
        givenAtLastLook = given;
        if (mallinfo2().fordblks > keptFree) malloc_trim(0);
    }
    static constexpr size_t kKeptFreeBytes = size_t(32) << 20;
};

void KeepFreedMemoryForTheNextCall() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest glibc takes
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // The limit applies when a further heap would be created and doesn't merge existing ones, so
    // this should run before the server threads start.
    mallopt(M_ARENA_MAX, 1);
}

PageHost::PageHost(PageHostSettings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = std::move(settings); }

PageHost::~PageHost() { Stop(); }

void PageHost::Start() {
    auto& s = impl_->settings;
    // A second Start while the host is running does nothing.
    if (impl_->http) return;
    if (s.appFolder.empty() || !FileSystem::FolderExists(s.appFolder))
        Raise(vberr::PathNotFound, "The page host needs an existing application folder (AppFolder)");
    if (s.callerToken.empty()) Raise(vberr::InvalidCall, "The page host needs a caller token (CallerToken)");
    if (s.pagePath.empty() || s.pagePath.front() != '/') Raise(vberr::InvalidCall, "PagePath must begin with /");
    // The address of a function in this module tells ModuleFolder whose folder is meant. The
    // result is stored in the settings, where Handle reads it for every call.
    if (s.wirecallLibrary.empty()) s.wirecallLibrary = ModuleFolder(reinterpret_cast<const void*>(&ReadPageHostSettings)) + "Wirecall.so";
    RegFreeLoader::Load(s.wirecallLibrary); // fails now rather than on the first request
    impl_->folders.appFolder = NormalFolder(s.appFolder);
    impl_->folders.dataFolder = NormalFolder(s.dataFolder.empty() ? impl_->folders.appFolder + "Data" : s.dataFolder);
    impl_->folders.maxRequestBytes = s.maxRequestBytes;
    impl_->folders.maxDecompressedBytes = s.maxDecompressedBytes;
    // One budget for everything: the HTTP server gets the same object through hs.memory below, so
    // bodies being read and calls being run draw on one total.
    impl_->folders.memory = std::make_shared<MemoryBudget>(s.maxTotalRequestBytes);
    // An eighth of the budget, at most 32 MiB: 512 MiB would give 64 and is cut to 32, while 128
    // MiB gives 16.
    impl_->keptFree = std::min(Impl::kKeptFreeBytes, s.maxTotalRequestBytes / 8);
    impl_->folders.connections = std::make_shared<DataConnectionPool>();
    // A new flag for each Start, since Stop leaves the old one raised.
    impl_->folders.stop = std::make_shared<StopFlag>();
    impl_->folders.callTime = std::chrono::seconds(s.callTimeoutSec);
    impl_->folders.database.statementTime = std::chrono::seconds(s.statementTimeoutSec);
    impl_->folders.database.valueBytes = s.maxValueBytes;
    impl_->folders.database.stop = impl_->folders.stop->Flag();
    SqliteConnection::LimitEngineMemory(static_cast<int64_t>(s.maxEngineMemoryBytes));

    HttpServerSettings hs;
    hs.bindAddress = s.bindAddress;
    hs.port = s.port;
    hs.maxRequestBytes = s.maxRequestBytes;
    hs.maxConnections = s.maxConnections;
    hs.maxOpenConnections = s.maxOpenConnections;
    hs.headerTimeoutSec = s.headerTimeoutSec;
    hs.minBodyBytesPerSec = s.minBodyBytesPerSec;
    hs.memory = impl_->folders.memory;
    // The handlers keep this plain pointer, which holds because Stop, also called by the
    // destructor, ends the server before Impl goes.
    Impl* impl = impl_.get();
    impl_->http = std::make_unique<HttpServer>(
        hs,
        [impl](HttpServerRequest& q, HttpServerResponse& r) {
            // Each increment is matched by one EndCall on both ways out; a missed one would keep
            // the host from ever counting as idle.
            impl->running.fetch_add(1);
            try {
                impl->Handle(q, r);
            } catch (...) {
                impl->EndCall();
                throw;
            }
            impl->EndCall();
        },
        [impl](const HttpServerRequest& q, HttpServerResponse& r) { return impl->Admit(q, r); });
    impl_->http->Start();
}

void PageHost::Stop() {
    if (impl_ && impl_->http) {
        // The order matters: the flag makes running scripts and statements give up, then the
        // server can wait for its calls, and only after that are the connections they used let go.
        impl_->folders.stop->Stop();
        impl_->http->Stop();
        impl_->http.reset();
        impl_->folders.connections.reset(); // the kept data files close with the host
    }
}

uint16_t PageHost::Port() const { return impl_->http ? impl_->http->Port() : 0; }
std::string PageHost::BaseUrl() const { return impl_->http ? impl_->http->BaseUrl() : std::string(); }
std::string PageHost::PageUrl() const { return BaseUrl() + impl_->settings.pagePath; }
const PageHostSettings& PageHost::Settings() const { return impl_->settings; }

// Stays valid after Stop, which doesn't release the budget.
const MemoryBudget* PageHost::Memory() const { return impl_->folders.memory.get(); }

// Includes sessions past their idle time that no request has swept out yet.
size_t PageHost::SessionCount() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

} // namespace wirecall

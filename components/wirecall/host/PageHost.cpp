#include "components/wirecall/host/PageHost.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "components/wirecall/WireDictionary.h"
#include "components/wirecall/WirePaths.h"
#include "components/wirecall/WireProtocol.h"
#include "components/wirecall/host/HostObjects.h"
#include "platform/com/ComponentAbi.h"
#include "platform/com/RegFreeLoader.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/crypt/CryptService.h"
#include "platform/io/FileSystem.h"
#include "platform/net/HttpServer.h"
#include "platform/script/ScriptHost.h"

namespace wirecall {

using namespace pv;

namespace {

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

uint64_t Number(const std::string& key, const std::string& value, uint64_t max) {
    try {
        size_t used = 0;
        unsigned long long n = std::stoull(value, &used);
        if (used != value.size() || n > max) throw std::out_of_range(key);
        return n;
    } catch (const std::exception&) {
        Raise(vberr::InvalidCall, "Setting " + key + " is not a valid number: " + value);
    }
}

struct Session {
    std::mutex busy; // one request of a session at a time
    std::shared_ptr<WireDictionary> contents = std::make_shared<WireDictionary>();
    std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();
};

} // namespace

PageHostSettings ReadPageHostSettings(const std::string& iniPath) {
    std::ifstream in(iniPath);
    if (!in) Raise(vberr::FileNotFound, "Settings file not found: " + iniPath);
    std::string base = FileSystem::FolderOfPath(iniPath);
    auto folder = [&](const std::string& v) { return !v.empty() && v.front() != '/' ? base + v : v; };
    PageHostSettings s;
    std::string line, section;
    while (std::getline(in, line)) {
        std::string t(TrimChars(line, kWhiteSpace));
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            section = Lower(std::string(TrimChars(t.substr(1, t.find(']') - 1), kWhiteSpace)));
            continue;
        }
        auto eq = t.find('=');
        if (section != "wirecall" || eq == std::string::npos) continue;
        std::string key = Lower(std::string(TrimChars(t.substr(0, eq), kWhiteSpace)));
        std::string value(TrimChars(t.substr(eq + 1), kWhiteSpace));
        if (key == "bind") s.bindAddress = value;
        else if (key == "port") s.port = static_cast<uint16_t>(Number(key, value, 65535));
        else if (key == "appfolder") s.appFolder = folder(value);
        else if (key == "datafolder") s.dataFolder = folder(value);
        else if (key == "pagepath") s.pagePath = value;
        else if (key == "callertoken") s.callerToken = value;
        else if (key == "wirecall") s.wirecallLibrary = folder(value);
        else if (key == "maxrequestbytes") s.maxRequestBytes = Number(key, value, uint64_t(1) << 34);
        else if (key == "maxdecompressedbytes") s.maxDecompressedBytes = Number(key, value, uint64_t(1) << 34);
        else if (key == "sessionidleminutes") s.sessionIdleMinutes = static_cast<unsigned>(Number(key, value, 100000));
        else if (key == "maxsessions") s.maxSessions = Number(key, value, 1000000);
    }
    return s;
}

struct PageHost::Impl {
    PageHostSettings settings;
    ServerFolders folders;
    std::unique_ptr<HttpServer> http;
    mutable std::mutex sessionsMutex;
    std::map<std::string, std::shared_ptr<Session>> sessions;

    std::shared_ptr<Session> SessionFor(const HttpServerRequest& req, HttpServerResponse& resp) {
        auto now = std::chrono::steady_clock::now();
        auto idle = std::chrono::minutes(settings.sessionIdleMinutes);
        std::lock_guard lock(sessionsMutex);
        for (auto it = sessions.begin(); it != sessions.end();)
            it = now - it->second->lastUsed > idle ? sessions.erase(it) : std::next(it);
        std::string id = req.Cookie(SessionCookie);
        if (auto it = sessions.find(id); !id.empty() && it != sessions.end()) {
            it->second->lastUsed = now;
            return it->second;
        }
        if (sessions.size() >= settings.maxSessions) {
            auto oldest = sessions.begin();
            for (auto it = sessions.begin(); it != sessions.end(); ++it)
                if (it->second->lastUsed < oldest->second->lastUsed) oldest = it;
            if (oldest != sessions.end()) sessions.erase(oldest);
        }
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

    bool Authorized(const HttpServerRequest& req) const {
        std::string auth = req.Header("Authorization");
        static constexpr std::string_view scheme = "Bearer ";
        if (auth.size() <= scheme.size() ||
            !EqualsNoCase(std::string_view(auth).substr(0, scheme.size()), scheme))
            return false;
        return SameSecret(std::string(TrimChars(auth.substr(scheme.size()), kWhiteSpace)),
                          settings.callerToken);
    }

    void Handle(const HttpServerRequest& req, HttpServerResponse& resp) {
        auto plain = [&](int status) {
            resp.status = status;
            std::string text = HttpServer::ReasonPhrase(status);
            resp.body.assign(text.begin(), text.end());
            resp.AddHeader("Content-Type", "text/plain; charset=utf-8");
        };
        if (req.path != settings.pagePath) return plain(404);
        // The caller is checked before anything of the page runs.
        if (!Authorized(req)) {
            resp.AddHeader("WWW-Authenticate", "Bearer");
            return plain(401);
        }
        auto session = SessionFor(req, resp);
        std::lock_guard busy(session->busy);

        auto request = std::make_shared<HostRequest>(req.body);
        auto response = std::make_shared<HostResponse>();
        auto server = std::make_shared<HostServer>(folders);
        ScriptHost page("VBScript");
        std::string library = settings.wirecallLibrary;
        page.RegisterCreatable("Wirecall.cRPC",
                               [library] { return RegFreeLoader().CreateFromDll(library, "cRPC", true); });
        page.ExposeObject("Server", server);
        page.ExposeObject("Session", session->contents);
        page.ExposeObject("Request", request);
        page.ExposeObject("Response", response);
        std::string text;
        try {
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
        resp.body = response->Body();
    }
};

PageHost::PageHost(PageHostSettings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = std::move(settings); }

PageHost::~PageHost() { Stop(); }

void PageHost::Start() {
    auto& s = impl_->settings;
    if (impl_->http) return;
    if (s.appFolder.empty() || !FileSystem::FolderExists(s.appFolder))
        Raise(vberr::PathNotFound, "The page host needs an existing application folder (AppFolder)");
    if (s.callerToken.empty()) Raise(vberr::InvalidCall, "The page host needs a caller token (CallerToken)");
    if (s.pagePath.empty() || s.pagePath.front() != '/') Raise(vberr::InvalidCall, "PagePath must begin with /");
    if (s.wirecallLibrary.empty()) s.wirecallLibrary = ModuleFolder(reinterpret_cast<const void*>(&ReadPageHostSettings)) + "Wirecall.so";
    RegFreeLoader::Load(s.wirecallLibrary); // fails now rather than on the first request
    impl_->folders.appFolder = NormalFolder(s.appFolder);
    impl_->folders.dataFolder = NormalFolder(s.dataFolder.empty() ? impl_->folders.appFolder + "Data" : s.dataFolder);
    impl_->folders.maxRequestBytes = s.maxRequestBytes;
    impl_->folders.maxDecompressedBytes = s.maxDecompressedBytes;

    HttpServerSettings hs;
    hs.bindAddress = s.bindAddress;
    hs.port = s.port;
    hs.maxRequestBytes = s.maxRequestBytes;
    Impl* impl = impl_.get();
    impl_->http = std::make_unique<HttpServer>(hs, [impl](const HttpServerRequest& q, HttpServerResponse& r) { impl->Handle(q, r); });
    impl_->http->Start();
}

void PageHost::Stop() {
    if (impl_ && impl_->http) {
        impl_->http->Stop();
        impl_->http.reset();
    }
}

uint16_t PageHost::Port() const { return impl_->http ? impl_->http->Port() : 0; }
std::string PageHost::BaseUrl() const { return impl_->http ? impl_->http->BaseUrl() : std::string(); }
std::string PageHost::PageUrl() const { return BaseUrl() + impl_->settings.pagePath; }
const PageHostSettings& PageHost::Settings() const { return impl_->settings; }

size_t PageHost::SessionCount() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

} // namespace wirecall

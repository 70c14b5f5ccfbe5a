#include "platform/net/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv {

namespace {

struct RequestState {
    HttpServerRequest request;
    bool rejected = false;
};

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<HttpHeaders*>(cls);
    headers->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Result Queue(MHD_Connection* connection, const HttpServerResponse& r) {
    MHD_Response* resp = MHD_create_response_from_buffer(r.body.size(), const_cast<uint8_t*>(r.body.data()),
                                                         MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    for (auto& [k, v] : r.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
    MHD_Result ok = MHD_queue_response(connection, static_cast<unsigned>(r.status), resp);
    MHD_destroy_response(resp);
    return ok;
}

MHD_Result QueueStatus(MHD_Connection* connection, int status) {
    HttpServerResponse r;
    r.status = status;
    std::string text = HttpServer::ReasonPhrase(status);
    r.body.assign(text.begin(), text.end());
    r.AddHeader("Content-Type", "text/plain; charset=utf-8");
    r.AddHeader("Connection", "close");
    return Queue(connection, r);
}

} // namespace

std::map<std::string, std::string> ParseCookieHeader(std::string_view value) {
    std::map<std::string, std::string> result;
    while (!value.empty()) {
        auto semi = value.find(';');
        auto token = TrimChars(value.substr(0, semi), kSpaceAndTab);
        value = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
        auto eq = token.find('=');
        if (eq == std::string_view::npos) continue;
        std::string name(TrimChars(token.substr(0, eq), kSpaceAndTab));
        if (name.empty()) continue;
        result.try_emplace(std::move(name), std::string(TrimChars(token.substr(eq + 1), kSpaceAndTab)));
    }
    return result;
}

struct HttpServer::Impl {
    HttpServerSettings settings;
    Handler handler;
    MHD_Daemon* daemon = nullptr;
    uint16_t port = 0;

    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char* uploadData, size_t* uploadSize, void** conCls) {
        auto* self = static_cast<Impl*>(cls);
        auto* state = static_cast<RequestState*>(*conCls);
        if (!state) {
            state = new RequestState; // owned by MHD until OnCompleted
            *conCls = state;
            state->request.method = method ? method : "";
            state->request.path = url ? url : "";
            MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &state->request.headers);
            std::string length = state->request.Header("Content-Length");
            if (!length.empty()) {
                char* end = nullptr;
                unsigned long long n = std::strtoull(length.c_str(), &end, 10);
                if (n > self->settings.maxRequestBytes) {
                    state->rejected = true;
                    return QueueStatus(connection, 413);
                }
                state->request.body.reserve(static_cast<size_t>(n));
            }
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (!state->rejected) {
                if (state->request.body.size() + *uploadSize > self->settings.maxRequestBytes) {
                    state->rejected = true;
                    state->request.body.clear();
                    state->request.body.shrink_to_fit();
                    *uploadSize = 0;
                    return QueueStatus(connection, 413);
                }
                state->request.body.insert(state->request.body.end(), uploadData, uploadData + *uploadSize);
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (state->rejected) return MHD_YES;
        state->request.cookies = ParseCookieHeader(state->request.Header("Cookie"));
        HttpServerResponse response;
        try {
            self->handler(state->request, response);
        } catch (...) {
            return QueueStatus(connection, 500);
        }
        return Queue(connection, response);
    }

    static void OnCompleted(void*, MHD_Connection*, void** conCls, MHD_RequestTerminationCode) {
        delete static_cast<RequestState*>(*conCls);
        *conCls = nullptr;
    }
};

HttpServer::HttpServer(HttpServerSettings settings, Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    if (impl_->daemon) return;
    auto& s = impl_->settings;
    sockaddr_storage addr{};
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_AUTO_INTERNAL_THREAD;
    if (s.bindAddress.find(':') != std::string::npos) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(s.port);
        if (inet_pton(AF_INET6, s.bindAddress.c_str(), &a6->sin6_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
        flags |= MHD_USE_IPv6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(s.port);
        if (inet_pton(AF_INET, s.bindAddress.c_str(), &a4->sin_addr) != 1)
            Raise(vberr::InvalidCall, "Invalid bind address: " + s.bindAddress);
    }
    impl_->daemon = MHD_start_daemon(
        flags, s.port, nullptr, nullptr, &Impl::OnRequest, impl_.get(), MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, nullptr,
        MHD_OPTION_CONNECTION_LIMIT, s.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT, s.idleTimeoutSec,
        MHD_OPTION_END);
    if (!impl_->daemon)
        Raise(vberr::PermissionDenied,
              "HTTP server could not listen on " + s.bindAddress + ":" + std::to_string(s.port));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl_->port = info ? info->port : s.port;
}

void HttpServer::Stop() {
    if (impl_ && impl_->daemon) {
        MHD_stop_daemon(impl_->daemon);
        impl_->daemon = nullptr;
    }
}

bool HttpServer::Running() const { return impl_->daemon != nullptr; }

uint16_t HttpServer::Port() const { return impl_->port; }

std::string HttpServer::BaseUrl() const {
    auto& a = impl_->settings.bindAddress;
    std::string host = a.find(':') != std::string::npos ? "[" + a + "]" : a;
    return "http://" + host + ":" + std::to_string(impl_->port);
}

std::string HttpServer::ReasonPhrase(int status) {
    const char* r = MHD_get_reason_phrase_for(static_cast<unsigned>(status));
    return r ? r : "";
}

} // namespace pv

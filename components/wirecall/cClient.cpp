/*
 * Turns a call into a compressed request, passes it on and unpacks the answer. DoRPC has three
 * ways for the body: HTTP, the in-process server, or an event when debug mode has no address; the
 * first two meet again at ReadAnswer. Several failures of the exchange come back as an object with
 * an Error key, so a caller must look for that key as well as catch errors.
 */
#include "components/wirecall/cClient.h"

#include <algorithm>
#include <cstdint>

#include "components/wirecall/WireProtocol.h"
#include "components/wirecall/cServer.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/cRecordset.h"
#include "platform/net/HttpClient.h"

namespace wirecall {

using namespace pv;

namespace {

// Extra output is decompressed up to this size.
constexpr size_t MaxPayloadBytes = CryptService::DefaultDecompressLimit;

// Shaped like a server's answer, so that callers test the same key whether the server or the
// exchange failed.
std::shared_ptr<KeyedCollection> ErrorAnswer(const std::string& text) {
    auto a = NewJsonObject();
    a->Prop(KeyError, text);
    return a;
}

DispatchTable& Table() {
    static DispatchTable t = [] {
        DispatchTable d;
        using K = CallKind;
        auto self = [](DispatchObject& o) -> cClient& { return static_cast<cClient&>(o); };
        d.Add("Server", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Server()); });
        d.Add("Server", K::PropertySet, [self](DispatchObject& o, std::span<Variant> a) {
            // An object of another class casts to null, which clears the server; the next read of
            // the property then makes a new one.
            self(o).Server(std::dynamic_pointer_cast<cServer>(a.empty() ? nullptr : a.back().ToObject()));
            return Variant();
        });
        d.Add("DoRPC", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            auto json = Arg(a, 1).IsObject() ? Arg(a, 1).ToObject() : nullptr;
            // Points into the caller's arguments, so what DoRPC assigns lands in that slot. A slot
            // that is absent or Missing means no extra output is wanted.
            Variant* out = a.size() > 4 && !a[4].IsMissing() ? &a[4] : nullptr;
            return Variant(self(o).DoRPC(Arg(a, 0).ToString(), json, ArgOr(a, 2, 15).ToInt(), Arg(a, 3), out,
                                         ArgOr(a, 5, false).ToBool()));
        });
        d.Add("CallerToken", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).CallerToken()); });
        d.Add("CallerToken", K::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).CallerToken(a.back().ToString());
            return Variant();
        });
        d.Add("AllowPlainHttp", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).AllowPlainHttp()); });
        d.Add("AllowPlainHttp", K::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).AllowPlainHttp(a.back().ToBool());
            return Variant();
        });
        return d;
    }();
    return t;
}

} // namespace

// Constructor and destructor stand here because the header only declares HttpClient, and
// unique_ptr needs the complete type to destroy it.
cClient::cClient() : http_(std::make_unique<HttpClient>()) {}
cClient::~cClient() = default;

Variant cClient::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cClient::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

std::shared_ptr<cServer> cClient::Server() {
    if (!server_) server_ = std::make_shared<cServer>();
    return server_;
}

bool cClient::AllowPlainHttp() const { return http_->AllowPlainHttp(); }
void cClient::AllowPlainHttp(bool value) { http_->AllowPlainHttp(value); }

std::shared_ptr<KeyedCollection> cClient::DoRPC(std::string url, const std::shared_ptr<DispatchObject>& json,
                                                int32_t timeOutSec, const Variant& extraIn, Variant* extraOut,
                                                bool debugMode) {
    url = Trim(url);
    if (!json) Raise(vberr::ObjectRequired, "DoRPC needs a request object");
    // The optional keeps "not given" apart from "no bytes": WriteRequest sets ExtraBytes only when
    // it gets a pointer.
    std::optional<Bytes> extra;
    if (!extraIn.IsMissing() && !extraIn.IsEmpty()) extra = extraIn.ToBytes();
    Bytes body = WriteRequest(*json, extra ? &*extra : nullptr);

    Bytes answerBytes;
    std::shared_ptr<KeyedCollection> answer;
    if (debugMode && url.empty()) {
        Bytes copy = body;
        ProcessRequestOffline.Raise(copy);
        // The returned object is empty: it has neither results nor an Error key.
        return NewJsonObject();
    }
    if (debugMode) {
        std::string path = url;
        if (StartsWithNoCase(path, "http")) {
            size_t slash = path.size() > 8 ? path.find('/', 8) : std::string::npos;
            if (slash == std::string::npos) Raise(vberr::InvalidCall, "Invalid procedure call or argument: " + url);
            path = path.substr(slash);
        }
        answerBytes = Server()->ProcessRequest(path, body);
    } else {
        // The wait below turns 15 seconds into 15000 ms, 0 into 1 and a negative one into 0. The
        // product is made in 64 bits, so 3000000 seconds is capped at INT32_MAX instead of
        // overflowing.
        HttpRequest req;
        req.method = "GET";
        req.url = url;
        req.body = std::move(body);
        // WinHttp's reading of the wait: a negative time waits without limit, 0 does not wait.
        req.timeoutMs = timeOutSec < 0 ? 0 : timeOutSec == 0 ? 1 : static_cast<int>(std::min<int64_t>(int64_t(timeOutSec) * 1000, INT32_MAX));
        req.headers.emplace_back("Content-Type", std::string(ContentType));
        if (!callerToken_.empty()) req.headers.emplace_back("Authorization", "Bearer " + callerToken_);
        HttpResponse resp = http_->Send(req);
        // The time-out is looked at before the status, and its text names the seconds the caller
        // passed.
        if (resp.timedOut) return ErrorAnswer(TimeoutErrorText(timeOutSec));
        if (resp.status != 200) return ErrorAnswer(StatusErrorText(resp.statusText));
        answerBytes = std::move(resp.body);
    }

    // Without extraOut the tail is not decompressed. When the tail cannot be used, the answer is
    // returned all the same and *extraOut stays as it was.
    ReadAnswerResult r = ReadAnswer(answerBytes, extraOut != nullptr, MaxPayloadBytes);
    if (!r.json) return ErrorAnswer(std::string(InvalidJsonResponseText));
    if (extraOut && r.hasPayload) {
        // No ADO on this platform: an object named "Recordset" takes the byte-array way as well.
        auto obj = extraOut->IsObject() ? extraOut->ToObject() : nullptr;
        // Receivers are tried in turn: the platform's own recordset, then an object that only
        // bears its name and is reached through Invoke, then anything else, which the bytes
        // replace.
        if (auto rs = std::dynamic_pointer_cast<cRecordset>(obj)) {
            rs->Content(std::move(r.payload)); // kept as it is, without a copy through a Variant
        } else if (obj && obj->TypeName() == "cRecordset") {
            Variant content(std::move(r.payload));
            obj->Invoke("Content", CallKind::PropertyLet, std::span<Variant>(&content, 1));
        } else {
            *extraOut = Variant(std::move(r.payload));
        }
    }
    return r.json;
}

} // namespace wirecall

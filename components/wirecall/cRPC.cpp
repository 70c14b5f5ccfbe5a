/*
 * Runs a remote call on the server's side: HandleRequest unpacks the request, runs the named
 * script procedure and writes the answer object with an optional compressed tail. The compression
 * methods, which the script reaches as RPC, share src_ and dst_ with it: what they leave in dst_
 * is sent as the tail if ComprBytes in the answer gives its exact length. Memory is asked for
 * through Reserve, whose leases are kept in memory_ for the current buffers and in copies_ until
 * the request ends. Failures inside the call become the answer's Error key.
 */
#include "components/wirecall/cRPC.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "components/wirecall/WireDictionary.h"
#include "components/wirecall/WirePaths.h"
#include "platform/com/ComponentAbi.h"
#include "platform/com/cConstructor.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/StopFlag.h"
#include "platform/core/Stopwatch.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/script/ScriptHost.h"

namespace wirecall {

using namespace pv;

namespace {

// A member of a page object that not every server offers; nothing when it is missing.
std::optional<Variant> Optional(const std::shared_ptr<DispatchObject>& o, std::string_view name) {
    if (!o) return std::nullopt;
    try {
        return o->Invoke(name, CallKind::PropertyGet, {});
    } catch (const VbError&) {
        // A VbError raised by a member that does exist counts as missing too, so callers need a
        // default.
        return std::nullopt;
    }
}

std::string ComponentAppFolder() {
    // The function's own address tells ModuleFolder which module is meant. A module in
    // /srv/app/bin/ gives /srv/app/.
    return NormalFolder(ModuleFolder(reinterpret_cast<const void*>(&ComponentAppFolder)) + "..");
}

// Error texts name files relative to the server's folders, never by where the server keeps them.
std::string WithoutServerFolders(std::string text, const std::shared_ptr<DispatchObject>& server) {
    // DataFolder is cut first because it may lie inside AppFolder: with /srv/app/data/ and
    // /srv/app/, the name /srv/app/data/x.db becomes x.db, while the other order would leave
    // data/x.db.
    for (const char* folder : {"DataFolder", "AppFolder"})
        if (auto v = Optional(server, folder); v && v->IsString()) text = WithoutFolder(std::move(text), v->AsString());
    return WithoutFolder(std::move(text), ComponentAppFolder());
}

// An argument that is missing or no object becomes null, and the methods test for that.
std::shared_ptr<DispatchObject> Obj(std::span<Variant> a, size_t i) { return Arg(a, i).IsObject() ? Arg(a, i).ToObject() : nullptr; }

// The server had no memory for a buffer a call was about to make.
struct MemoryRefused : VbError {
    // Its own type lets the compression methods catch a refusal ahead of other errors and report
    // it in the answer. Elsewhere it passes as the VbError it is.
    explicit MemoryRefused(const VbError& e) : VbError(e) {}
};

// A byte argument taken over rather than copied (what a caller passes is its own copy already).
Bytes TakeBytes(std::span<Variant> a, size_t i) {
    // The argument's array is moved from, so it must not be read again after this.
    if (i < a.size() && a[i].IsBytes()) return std::move(a[i].AsBytes());
    return Arg(a, i).ToBytes();
}

DispatchTable& Table() {
    static DispatchTable t = [] {
        DispatchTable d;
        using K = CallKind;
        auto self = [](DispatchObject& o) -> cRPC& { return static_cast<cRPC&>(o); };
        d.Add("New_c", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).New_c()); });
        d.Add("New_c", K::PropertySet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).New_c(std::dynamic_pointer_cast<cConstructor>(a.empty() ? nullptr : a.back().ToObject()));
            return Variant();
        });
        d.Add("Crypt", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Crypt()); });
        d.Add("Crypt", K::PropertySet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).Crypt(std::dynamic_pointer_cast<CryptService>(a.empty() ? nullptr : a.back().ToObject()));
            return Variant();
        });
        d.Add("ObjCache", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).ObjCache()); });
        d.Add("ObjCache", K::PropertySet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).ObjCache(a.empty() ? nullptr : a.back().ToObject());
            return Variant();
        });
        d.Add("jsOut", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).jsOut()); });
        d.Add("ThreadID", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).ThreadID()); });
        d.Add("HandleRequest", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).HandleRequest(Obj(a, 0), Obj(a, 1), Obj(a, 2), Obj(a, 3));
            return Variant();
        });
        d.Add("CheckError", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            const Variant& info = Arg(a, 1);
            return Variant(self(o).CheckError(Arg(a, 0), info.IsMissing() || info.IsEmpty() ? "" : info.ToString()));
        });
        d.Add("CompressRsSQLite", K::Method,
              [self](DispatchObject& o, std::span<Variant> a) { return Variant(self(o).CompressRsSQLite(Obj(a, 0))); });
        d.Add("CompressRsADO", K::Method,
              [self](DispatchObject& o, std::span<Variant> a) { return Variant(self(o).CompressRsADO(Arg(a, 0))); });
        d.Add("CompressBytes", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            // CompressBytes catches its own errors; this try is for the conversion of the
            // argument, which runs before the method does. The script gets False either way.
            try {
                // The argument is the script's copy: it becomes the source buffer as it is.
                return Variant(self(o).CompressBytes(TakeBytes(a, 0)));
            } catch (const VbError&) {
                return Variant(false);
            }
        });
        d.Add("DeCompressBytes", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            try {
                return Variant(self(o).DeCompressBytes(TakeBytes(a, 0), ArgOr(a, 1, 0).ToLong()));
            } catch (const VbError&) {
                return Variant(false);
            }
        });
        d.Add("LenSrc", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).LenSrc()); });
        d.Add("LenDst", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).LenDst()); });
        // ScriptCopy counts the copy before it is made, so reading this property can raise when
        // the server refuses the memory.
        d.Add("SrcBytes", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).ScriptCopy(self(o).SrcBytes())); });
        d.Add("DstBytes", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).ScriptCopy(self(o).DstBytes())); });
        d.Add("pSrcBytes", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(static_cast<long long>(self(o).pSrcBytes())); });
        d.Add("pDstBytes", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(static_cast<long long>(self(o).pDstBytes())); });
        d.Add("Cleanup", K::Method, [self](DispatchObject& o, std::span<Variant>) {
            self(o).Cleanup();
            return Variant();
        });
        return d;
    }();
    return t;
}

} // namespace

// Both objects are made up front; HandleRequest makes them again if Cleanup has released them
// since.
cRPC::cRPC() {
    newC_ = std::make_shared<cConstructor>();
    sh_ = newC_->NewScriptHost("VBScript", false, false);
}

cRPC::~cRPC() {
    // While handling_ is set, Cleanup only notes the wish and returns, so the flag is cleared
    // first.
    handling_ = false;
    Cleanup();
}

Variant cRPC::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cRPC::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

std::shared_ptr<KeyedCollection> cRPC::jsOut() {
    // Made on demand, so callers get an object even after Cleanup has dropped the last one.
    if (!answer_) answer_ = NewJsonObject();
    return answer_;
}

int32_t cRPC::ThreadID() const { return static_cast<int32_t>(::syscall(SYS_gettid)); }

void cRPC::EnsureCrypt() {
    // newC_ is null after Cleanup; the service is then made directly.
    if (!crypt_) crypt_ = newC_ ? newC_->NewCrypt() : std::make_shared<CryptService>();
}

void cRPC::HandleRequest(const std::shared_ptr<DispatchObject>& server, const std::shared_ptr<DispatchObject>& session,
                         const std::shared_ptr<DispatchObject>& request, const std::shared_ptr<DispatchObject>& response) {
    // Without a Response there is nowhere to write an answer: the page gets the error of its call.
    if (!response) Raise(vberr::ObjectRequired, "HandleRequest needs a Response object");
    // Its destructor runs on every normal return and on every error from here on, also when the
    // final write raises. The script state is cleared while handling_ is still set, and the flag
    // falls before the postponed Cleanup, which would otherwise put itself off again.
    struct Busy {
        cRPC& r;
        Busy(cRPC& rpc) : r(rpc) { r.handling_ = true; }
        ~Busy() {
            // The script holds this object (as RPC) and the page objects; the host lets go of them so
            // that nothing keeps itself alive once the page releases this object.
            try {
                if (r.sh_) r.sh_->ClearScript();
            } catch (const std::exception&) {
            }
            r.handling_ = false;
            // reserve_ holds the Server object, which would otherwise be kept beyond the request.
            r.reserve_ = nullptr;
            r.copies_.clear(); // the script's copies went with its state, the answer to the response
            if (r.cleanupPending_) r.Cleanup();
        }
    } busy(*this);
    procedure_.clear();

    // The session cache; a failure here only skips its step.
    if (session) {
        try {
            Variant key("ObjCache");
            Variant v = session->Invoke("Item", CallKind::PropertyGet, std::span<Variant>(&key, 1));
            if (v.IsObject() && v.ToObject() && v.ToObject()->TypeName() == "Dictionary") objCache_ = v.ToObject();
        } catch (const VbError&) {
        }
        // A try of its own, so that a failed read of the session item still lets a new dictionary
        // be made when none is held.
        try {
            if (!objCache_) {
                objCache_ = std::make_shared<WireDictionary>();
                Variant args[2] = {Variant("ObjCache"), Variant(objCache_)};
                session->Invoke("Item", CallKind::PropertySet, args);
            }
        } catch (const VbError&) {
        }
    }
    // A service kept in the cache is used again. If the entry is an object of another class, the
    // cast gives null, and a new service is made and stored over it.
    try {
        if (objCache_) {
            Variant key("Crypt");
            if (objCache_->Invoke("Exists", CallKind::Method, std::span<Variant>(&key, 1)).ToBool())
                crypt_ = std::dynamic_pointer_cast<CryptService>(
                    objCache_->Invoke("Item", CallKind::PropertyGet, std::span<Variant>(&key, 1)).ToObject());
        }
        if (!crypt_) {
            EnsureCrypt();
            if (objCache_) {
                Variant args[2] = {Variant("Crypt"), Variant(crypt_)};
                objCache_->Invoke("Item", CallKind::PropertySet, args);
            }
        }
    } catch (const VbError&) {
        // A failing cache must not leave the script without its Crypt object.
        EnsureCrypt();
    }

    std::string error;
    // From here to the handlers, a failure becomes text in error instead of leaving the method, so
    // that the caller still gets an answer that says why.
    try {
        // Made before the first check that can raise, because CheckError writes Error only when an
        // answer object is there. Clearing the buffers keeps the bytes of an earlier request out
        // of this answer.
        answer_ = NewJsonObject();
        src_.clear();
        dst_.clear();
        if (!request || !server || !session) Raise(vberr::ObjectRequired, "HandleRequest needs Server, Session, Request and Response");
        if (!newC_) newC_ = std::make_shared<cConstructor>();
        if (!sh_) sh_ = newC_->NewScriptHost("VBScript", false, false);
        response->Let("Buffer", true);
        response->Let("ContentType", std::string(ContentType));

        Limits limits;
        // A property that is missing or not numeric leaves the default of Limits in place.
        if (auto v = Optional(server, "MaxRequestBytes"); v && v->IsNumeric()) limits.maxBodyBytes = static_cast<size_t>(v->ToLong());
        if (auto v = Optional(server, "MaxDecompressedBytes"); v && v->IsNumeric())
            limits.maxDecompressedBytes = static_cast<size_t>(v->ToLong());
        // Kept for DeCompressBytes, so that data the script unpacks later is held to the same
        // limit.
        maxDecompressed_ = limits.maxDecompressedBytes;
        memory_.clear();
        // Accounting depends on the server having this member; without it reserve_ stays empty and
        // Reserve does nothing.
        if (server->MemberKinds("ReserveMemory")) {
            reserve_ = [server](size_t n) -> std::shared_ptr<DispatchObject> {
                Variant bytes(static_cast<long long>(n));
                // The returned object is the lease: the share counts as taken while a pointer to
                // it is kept, so dropping the pointers gives it back.
                Variant lease = server->Invoke("ReserveMemory", CallKind::Method, std::span<Variant>(&bytes, 1));
                return lease.IsObject() ? lease.ToObject() : nullptr;
            };
            limits.reserve = [this](size_t n) { Reserve(memory_, n); };
            limits.reserveParsed = [this](size_t n) { Reserve(copies_, n); }; // jsIn stays to the end
        }
        // The announced size is checked before BinaryRead, so that too large a body is not fetched
        // at all. ReadRequest then checks the size of what was really read.
        int64_t total = request->Get("TotalBytes").ToLong();
        if (total < 0 || static_cast<uint64_t>(total) > limits.maxBodyBytes)
            Raise(vberr::InvalidCall, "Request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
        Variant count(static_cast<long long>(total));
        // The body as the page object gives it, not a copy: the host counts it once.
        Variant read = request->Invoke("BinaryRead", CallKind::Method, std::span<Variant>(&count, 1));
        Bytes body = read.IsBytes() ? std::move(read.AsBytes()) : read.ToBytes();
        ReadRequestResult r = ReadRequest(body, limits);
        // Swapping with a temporary frees the compressed body now; clear() would keep its memory
        // while the script runs.
        Bytes().swap(body);
        // src_ gets the whole decompressed request and dst_ its extra input. The first compression
        // call drops both, so a script that needs the extra input has to fetch it before that.
        src_ = std::move(r.buffer);
        request_ = r.json;
        procedure_ = r.procedure;
        dst_ = std::move(r.extra);

        // The names and the limits are put in place before script text is loaded, so they hold for
        // the load as well as for the call.
        sh_->ExposeObject("New_c", newC_);
        sh_->ExposeObject("ObjCache", objCache_);
        sh_->ExposeObject("Crypt", crypt_);
        sh_->ExposeObject("RPC", shared_from_this());
        sh_->ExposeObject("Server", server);
        sh_->ExposeObject("Session", session);
        sh_->ExposeObject("Request", request);
        sh_->ExposeObject("Response", response);
        sh_->ExposeObject("jsIn", request_);
        sh_->ExposeObject("jsOut", answer_);

        // The server's time limit and stop hold for the script of the call.
        ScriptHost::Limits scriptLimits;
        if (auto v = Optional(server, "CallTimeLimitMs"); v && v->IsNumeric())
            scriptLimits.time = std::chrono::milliseconds(std::max<int64_t>(0, v->ToLong()));
        if (auto v = Optional(server, "StopFlag"); v && v->IsObject())
            if (auto flag = std::dynamic_pointer_cast<StopFlag>(v->ToObject())) scriptLimits.stop = flag->Flag();
        // What the script's values take (its memory, copies passed to and from objects) counts as well.
        if (reserve_) scriptLimits.charge = [this](size_t n) { Reserve(copies_, n); };
        sh_->SetLimits(scriptLimits);

        // Script text sent by a client (key Script) is never loaded: only files of the server run.
        if (request_->Exists(KeyScriptPath)) {
            // A missing or empty AppFolder falls back to the folder above this module's own.
            std::string appFolder;
            if (auto v = Optional(server, "AppFolder"); v && v->IsString() && !v->AsString().empty()) appFolder = v->AsString();
            else appFolder = ComponentAppFolder();
            std::string scriptPath = request_->Prop(KeyScriptPath).ToString();
            // The path comes from the caller. With the root /srv/app/, "rpc/a.vbs" names a file in
            // it, while "../a.vbs" raises before a file is opened.
            std::string path = ConfinedPath(appFolder, scriptPath);
            std::string text;
            try {
                text = FileSystem::ReadTextFile(path, 0, 65001);
            } catch (const VbError& e) {
                // The caller learns the name it sent, not where the server keeps its files.
                Raise(e.Number(), "Cannot read the script " + scriptPath);
            }
            // A failed load is told by the return value, so it is raised here to take the same way
            // as the other errors.
            if (!sh_->LoadScriptText(text)) Raise(vberr::InvalidCall, sh_->LastErrorText());
        }

        // TParse is set just before the procedure runs and TTotal after it has returned; a failing
        // call does not reach the second.
        answer_->Prop(KeyTParse, StopwatchText(false));
        if (!sh_->CallProcedure(procedure_)) {
            const ScriptError& e = sh_->LastError();
            // Number 0 would read as "no error", so such a script error is raised as an invalid
            // call.
            Raise(e.number ? e.number : vberr::InvalidCall, sh_->LastErrorText());
        }
        answer_->Prop(KeyTTotal, StopwatchText(false));
    } catch (const VbError& e) {
        // The text falls back from the error's own description to the standard one and then to
        // "Error" with the number. It must not stay empty, because empty text means success below.
        error = e.Description().empty() ? VbError::StandardDescription(e.Number()) : e.Description();
        if (error.empty()) error = "Error " + std::to_string(e.Number());
    } catch (const std::exception& e) {
        error = e.what();
    }
    // For a procedure GetList the Error key reads "GetList(in cRPC.HandleRequest): " and the text.
    // The name is empty when the request failed before it could be read.
    if (!error.empty()) CheckError(Variant(WithoutServerFolders(std::move(error), server)), std::string(HandleRequestInfo));

    // The answer: JSON text, then the extra output when ComprBytes announces exactly its length.
    auto answer = jsOut();
    auto m = IntKey(*answer, KeyComprBytes);
    // The same exact-length rule as in WriteAnswer, done here so that memory for the joined buffer
    // can be reserved before it is made.
    bool withTail = m && !dst_.empty() && static_cast<size_t>(*m) == dst_.size();
    if (!withTail && answer->Exists(KeyComprBytes)) answer->Remove(KeyComprBytes);
    // One write of one buffer: the tail is copied once, into memory taken for it first.
    Bytes body = answer->SerializeToJsonUtf8();
    if (withTail) {
        try {
            Reserve(copies_, body.size() + dst_.size());
            body.reserve(body.size() + dst_.size());
            body.insert(body.end(), dst_.begin(), dst_.end());
        } catch (const MemoryRefused& e) {
            // The body made above still announces a tail. So the key is removed, Refused adds the
            // Error, and the text is made again from the changed object.
            answer->Remove(KeyComprBytes);
            Refused(e);
            body = answer->SerializeToJsonUtf8();
        }
    }
    Variant whole(std::move(body));
    // This stands outside the try above: an error of the write goes to the page, as there is no
    // other way left to answer.
    response->Invoke("BinaryWrite", CallKind::Method, std::span<Variant>(&whole, 1));
}

// Takes an error number, an error object or a text. It returns false and leaves the answer alone
// when the value means "no error"; otherwise it writes Error, replacing one written earlier.
bool cRPC::CheckError(const Variant& err, const std::string& extraInfo) {
    std::string description;
    switch (err.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing:
        return false;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double: {
        int64_t n = err.ToLong();
        if (n == 0) return false;
        // A number without a standard text, say 4000, becomes "Error 4000".
        description = VbError::StandardDescription(static_cast<int32_t>(n));
        if (description.empty()) description = "Error " + std::to_string(n);
        break;
    }
    case VarType::Object: {
        auto o = err.ToObject();
        if (!o) return false;
        // Number and Description are read in separate tries, so an object that offers only one of
        // them can still report an error. Number 0 with an empty description means none.
        int64_t n = 0;
        try {
            n = o->Get("Number").ToLong();
        } catch (const VbError&) {
        }
        try {
            description = o->Get("Description").ToString();
        } catch (const VbError&) {
        }
        if (n == 0 && description.empty()) return false;
        break;
    }
    default:
        // Other values are taken as the description itself, and empty text means no error.
        description = err.ToString();
        if (description.empty()) return false;
    }
    if (answer_) answer_->Prop(KeyError, ServerErrorText(procedure_, extraInfo, description));
    return true;
}

// The four compression operations begin here. Afterwards both buffers are empty and ComprBytes is
// gone, so an operation that fails halfway leaves no tail announced.
void cRPC::StartCompression() {
    EnsureCrypt();
    // The request's buffers go now, and with them their share of the server's memory.
    Bytes().swap(src_);
    Bytes().swap(dst_);
    // The leases go after the buffers, so the memory stays counted until it is really free.
    memory_.clear();
    // A length left from an earlier operation must not describe bytes it did not make.
    if (answer_ && answer_->Exists(KeyComprBytes)) answer_->Remove(KeyComprBytes);
}

bool cRPC::FinishCompression() {
    // 1000 bytes made into 400 set ComprBytes to 400, and HandleRequest sends them. 10 bytes made
    // into 23 give false; without the key dst_ is not sent, and the script can pass the data
    // another way.
    bool ok = !dst_.empty() && !src_.empty() && dst_.size() < src_.size();
    if (ok && answer_) answer_->Prop(KeyComprBytes, static_cast<int32_t>(dst_.size()));
    return ok;
}

bool cRPC::CompressRsSQLite(const std::shared_ptr<DispatchObject>& rs) {
    try {
        StartCompression();
        if (!rs) return false;
        // Our own recordset gives its content without a copy through a Variant.
        if (auto own = std::dynamic_pointer_cast<cRecordset>(rs)) src_ = own->Content();
        else src_ = rs->Get("Content").ToBytes();
        // The source is counted here because src_ now holds the content besides the recordset.
        // CompressBytes leaves it out, as it takes its argument's buffer over.
        Reserve(memory_, src_.size() + CompressForWireBytes(src_.size()));
        dst_ = CompressExtraOutput(src_);
        return FinishCompression();
    } catch (const MemoryRefused& e) {
        // A refusal puts its reason in the answer's Error; other failures only return false.
        return Refused(e);
    } catch (const std::exception&) {
        return false;
    }
}

bool cRPC::CompressRsADO(const Variant&) {
    try {
        // Does the common reset even though the result is false, so that no earlier tail is sent
        // in place of this recordset.
        StartCompression();
    } catch (const std::exception&) {
    }
    return false;
}

// The list given as into decides how long the share is held. An error of the server is thrown on
// as MemoryRefused so that callers can tell it from their own failures; a server that returns no
// object gives nothing to hold.
void cRPC::Reserve(std::vector<std::shared_ptr<DispatchObject>>& into, size_t bytes) {
    if (!reserve_ || !bytes) return;
    std::shared_ptr<DispatchObject> lease;
    try {
        lease = reserve_(bytes);
    } catch (const VbError& e) {
        throw MemoryRefused(e);
    }
    if (lease) into.push_back(std::move(lease));
}

bool cRPC::Refused(const VbError& e) {
    // The operations do not raise; the caller learns why from the answer. What the refused operation
    // had made already goes with it.
    Bytes().swap(src_);
    Bytes().swap(dst_);
    memory_.clear();
    CheckError(Variant(e.Description()), std::string(HandleRequestInfo));
    return false;
}

Bytes cRPC::ScriptCopy(const Bytes& buffer) {
    // Counted in copies_ and not in memory_, because the script may keep its copy after the next
    // operation has replaced the buffer.
    Reserve(copies_, buffer.size());
    return buffer;
}

bool cRPC::CompressBytes(Bytes bytes) {
    try {
        StartCompression();
        // Must follow StartCompression, which empties src_.
        src_ = std::move(bytes);
        Reserve(memory_, CompressForWireBytes(src_.size()));
        dst_ = CompressExtraOutput(src_);
        return FinishCompression();
    } catch (const MemoryRefused& e) {
        return Refused(e);
    } catch (const std::exception&) {
        return false;
    }
}

bool cRPC::DeCompressBytes(Bytes bytes, int64_t offset) {
    try {
        StartCompression();
        // Offset 4 of 10 bytes leaves 6 to unpack; offset 10 leaves none and gives false. Zero or
        // a negative offset takes the bytes from the start.
        if (offset > 0 && static_cast<uint64_t>(offset) >= bytes.size()) return false;
        src_ = std::move(bytes);
        if (offset > 0) src_.erase(src_.begin(), src_.begin() + offset);
        // The callback lets the decompressor ask for its buffers as it learns their sizes, and a
        // refusal comes out as MemoryRefused.
        dst_ = CryptService::DecompressBytes(src_, maxDecompressed_, [this](size_t n) { Reserve(memory_, n); });
        // The reverse of the test in FinishCompression: the result has to be larger than its
        // source. ComprBytes is not set, so unpacked bytes are not announced as a tail.
        return src_.size() < dst_.size() && !dst_.empty() && !src_.empty();
    } catch (const MemoryRefused& e) {
        return Refused(e);
    } catch (const std::exception&) {
        return false;
    }
}

void cRPC::Cleanup() {
    // While a request is handled its script may ask for this; the release waits for the request's end.
    if (handling_) {
        cleanupPending_ = true;
        return;
    }
    // Cleared before the release, so that the wish is met only once.
    cleanupPending_ = false;
    memory_.clear();
    copies_.clear();
    // The object stays usable: HandleRequest, jsOut and EnsureCrypt make again what they need when
    // they find it gone.
    request_.reset();
    answer_.reset();
    objCache_.reset();
    crypt_.reset();
    newC_.reset();
    sh_.reset();
    src_.clear();
    dst_.clear();
}

} // namespace wirecall

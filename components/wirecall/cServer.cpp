/*
 * Runs a script page inside the process and returns what it wrote as bytes. ProcessRequest maps
 * the web path to a file, exposes this object, a session, the request and the response to one
 * reused script host, and runs the stripped page text. A script error travels through SH_error
 * into the line, column and description fields, and a non-empty description turns the result into
 * a JSON error answer. Scripts reach the same methods by name through a dispatch table.
 */
#include "components/wirecall/cServer.h"

#include "components/wirecall/WireDictionary.h"
#include "components/wirecall/WirePaths.h"
#include "components/wirecall/WireProtocol.h"
#include "components/wirecall/cAspRequest.h"
#include "components/wirecall/cAspResponse.h"
#include "components/wirecall/cRPC.h"
#include "platform/com/ComponentAbi.h"
#include "platform/com/cConstructor.h"
#include "platform/core/Json.h"
#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"
#include "platform/script/ScriptHost.h"

namespace wirecall {

using namespace pv;

namespace {

// Passes its own address so that ModuleFolder finds the module containing this code, which need
// not be the main executable.
std::string ComponentFolderAbove() {
    return NormalFolder(ModuleFolder(reinterpret_cast<const void*>(&ComponentFolderAbove)) + "..");
}

// Built on first use and shared by every cServer, so the handlers take the object as an argument
// and hold no instance.
DispatchTable& Table() {
    static DispatchTable t = [] {
        DispatchTable d;
        using K = CallKind;
        auto self = [](DispatchObject& o) -> cServer& { return static_cast<cServer&>(o); };
        AddServerMembers(d, [](DispatchObject& o) -> const ServerFolders& { return static_cast<cServer&>(o).Folders(); });
        d.Add("RPC", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).RPC()); });
        // Nothing, or an object that is not a cRPC, stores null; the next read of RPC then makes a
        // new one.
        d.Add("RPC", K::PropertySet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).RPC(std::dynamic_pointer_cast<cRPC>(a.empty() ? nullptr : a.back().ToObject()));
            return Variant();
        });
        d.Add("ProcessRequest", K::Method, [self](DispatchObject& o, std::span<Variant> a) {
            return Variant(self(o).ProcessRequest(Arg(a, 0).ToString(), Arg(a, 1).ToBytes()));
        });
        // The server doubles as its own error object: the caller reads Line, Column and
        // Description from it, and a later request overwrites them.
        d.Add("GetLastError", K::Method, [](DispatchObject& o, std::span<Variant>) {
            return Variant(std::static_pointer_cast<DispatchObject>(o.shared_from_this()));
        });
        d.Add("Line", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Line()); });
        d.Add("Column", K::PropertyGet, [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Column()); });
        d.Add("Description", K::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Description()); });
        // Moves only the application folder; the data folder keeps its earlier value until
        // DataFolder is set too.
        d.Add("AppFolder", K::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).Folders().appFolder = NormalFolder(a.back().ToString());
            return Variant();
        });
        d.Add("DataFolder", K::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) {
            self(o).Folders().dataFolder = NormalFolder(a.back().ToString());
            return Variant();
        });
        return d;
    }();
    return t;
}

} // namespace

cServer::cServer() {
    folders_.appFolder = ComponentFolderAbove();
    folders_.dataFolder = folders_.appFolder + "Data/";
    folders_.maxRequestBytes = Limits{}.maxBodyBytes;
    folders_.maxDecompressedBytes = Limits{}.maxDecompressedBytes;
    rpc_ = std::make_shared<cRPC>();
    // The host comes from the cRPC's constructor object, so rpc_ must exist first.
    sh_ = rpc_->New_c()->NewScriptHost("VBScript", false, false);
    sh_->Error.Connect([this](const ScriptError& e) { SH_error(e.description, e.line, e.column); });
    sh_->RegisterCreatable("Wirecall.cRPC", [] { return std::make_shared<cRPC>(); });
}

cServer::~cServer() = default;

Variant cServer::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cServer::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

std::shared_ptr<cRPC> cServer::RPC() {
    if (!rpc_) rpc_ = std::make_shared<cRPC>();
    return rpc_;
}

std::string cServer::MapPath(const std::string& webPath) const {
    // Leading separators go so that the path is relative: "/\pages/a.asp" becomes "pages/a.asp".
    // Anything else, such as "..", is left to ConfinedPath.
    std::string web = webPath;
    while (!web.empty() && (web.front() == '/' || web.front() == '\\')) web.erase(0, 1);
    return ConfinedPath(folders_.appFolder, web);
}

void cServer::SH_error(const std::string& description, int32_t lineNr, int32_t charPos) {
    description_ = description;
    line_ = lineNr;
    column_ = charPos;
}

Bytes cServer::ProcessRequest(const std::string& url, const Bytes& content) {
    if (!request_) request_ = std::make_shared<cAspRequest>();
    request_->SetContent(content);
    if (!response_) response_ = std::make_shared<cAspResponse>();
    response_->AttachStream(std::make_shared<ByteStream>());
    sh_->ClearScript();
    // The host holds this object as Server; it lets go of it and the others when the page is done.
    struct Release {
        // Declared before the objects are exposed, so the host is also cleared when reading or
        // running the page throws. Without it the server would own a host that holds the server,
        // and neither would be freed. The destructor swallows exceptions because one escaping it
        // would end the process.
        ScriptHost& sh;
        ~Release() {
            try {
                sh.ClearScript();
            } catch (const std::exception&) {
            }
        }
    } release{*sh_};
    sh_->ExposeObject("Server", shared_from_this());
    sh_->ExposeObject("Session", std::make_shared<WireDictionary>());
    sh_->ExposeObject("Request", request_);
    sh_->ExposeObject("Response", response_);

    std::string text = FileSystem::ReadTextFile(MapPath(url), 0, 65001);
    pageText_ = StripPageText(std::move(text));
    // Must be reset before the run, as an old description would make a good page look failed.
    line_ = column_ = 0;
    description_.clear();
    if (!sh_->LoadScriptText(pageText_) && description_.empty()) {
        // The error event normally reports it; keep the host's own record otherwise.
        const ScriptError& e = sh_->LastError();
        SH_error(e.description.empty() ? sh_->LastErrorText() : e.description, e.line, e.column);
    }
    if (!description_.empty()) {
        // The error answer replaces whatever the page had already written to the response.
        auto answer = NewJsonObject();
        answer->Prop(KeyError, PageErrorText(line_, column_, description_));
        return answer->SerializeToJsonUtf8();
    }
    return response_->GetStreamBytes();
}

} // namespace wirecall

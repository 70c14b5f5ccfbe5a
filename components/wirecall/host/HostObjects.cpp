/*
 * Lets a page script use the request, the answer and the server folders by member name. A call
 * arrives in Invoke, which looks the name up in a table for its class and runs the entry on the
 * object, or falls back to DispatchObject. The tables are built on first use and shared by all
 * objects of a class, so they hold nothing that belongs to one request. What MemberKinds reports
 * has to stay in step with what Invoke accepts.
 */
#include "components/wirecall/host/HostObjects.h"

#include <algorithm>

#include "components/wirecall/ServerDb.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace wirecall {

using namespace pv;

namespace {
const DispatchTable& RequestTable() {
    static const DispatchTable t = [] {
        DispatchTable d;
        auto self = [](DispatchObject& o) -> HostRequest& { return static_cast<HostRequest&>(o); };
        d.Add("TotalBytes", CallKind::PropertyGet,
              [self](DispatchObject& o, std::span<Variant>) { return Variant(self(o).TotalBytes()); });
        d.Add("BinaryRead", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) {
            const Variant& n = Arg(a, 0);
            // A missing or Empty count becomes -1, which BinaryRead takes as "the rest".
            return Variant(self(o).BinaryRead(n.IsMissing() || n.IsEmpty() ? -1 : n.ToLong()));
        });
        return d;
    }();
    return t;
}

const DispatchTable& ResponseTable() {
    static const DispatchTable t = [] {
        DispatchTable d;
        auto self = [](DispatchObject& o) -> HostResponse& { return static_cast<HostResponse&>(o); };
        d.Add("BinaryWrite", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) {
            // Bytes are taken over or read in place; anything else is converted first.
            if (!a.empty() && a[0].IsBytes()) self(o).BinaryWrite(std::move(a[0].AsBytes()));
            else self(o).BinaryWrite(Arg(a, 0).ToBytes());
            return Variant();
        });
        return d;
    }();
    return t;
}
} // namespace

Bytes HostRequest::BinaryRead(int64_t count) {
    size_t remaining = total_ - pos_;
    // With total_ 10 and pos_ 4, a count of 100 gives 6 bytes and a negative count gives the same
    // 6.
    size_t n = count < 0 ? remaining : std::min(remaining, static_cast<size_t>(count));
    if (pos_ == 0 && n == total_) {
        pos_ = total_;
        return std::move(body_); // the usual single read of everything: no copy
    }
    Bytes r(body_.begin() + static_cast<ptrdiff_t>(pos_), body_.begin() + static_cast<ptrdiff_t>(pos_ + n));
    pos_ += n;
    // Swapping with a temporary releases the storage at once; clear() would keep the capacity
    // allocated.
    if (pos_ == total_) Bytes().swap(body_);
    return r;
}

Variant HostRequest::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto* fn = RequestTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}
int HostRequest::MemberKinds(std::string_view name) const { return RequestTable().Kinds(name); }

Variant HostResponse::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    // Buffer and ContentType are plain values the page sets.
    auto isName = [&](std::string_view n) { return EqualsNoCase(name, n); };
    if (isName("Buffer")) {
        if (kind == CallKind::PropertyGet) return buffer_;
        // Any kind but PropertyGet counts as an assignment, whose value is the last argument;
        // without arguments the old value stays.
        if (!args.empty()) buffer_ = args.back();
        return Variant();
    }
    if (isName("ContentType")) {
        if (kind == CallKind::PropertyGet) return Variant(contentType_);
        if (!args.empty()) contentType_ = args.back().ToString();
        return Variant();
    }
    if (auto* fn = ResponseTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int HostResponse::MemberKinds(std::string_view name) const {
    int k = ResponseTable().Kinds(name);
    if (k) return k;
    // These two are handled directly in Invoke and are not in the table, so their kinds are given
    // here; a new plain value needs both places.
    if (EqualsNoCase(name, "Buffer") || EqualsNoCase(name, "ContentType"))
        return static_cast<int>(CallKind::PropertyGet) | static_cast<int>(CallKind::PropertyLet);
    return 0;
}

namespace {
const DispatchTable& ServerTable() {
    static const DispatchTable t = [] {
        DispatchTable d;
        // The table outlives any one object, so the folders are fetched from the object of the
        // call instead of being captured.
        AddServerMembers(d, [](DispatchObject& o) -> const ServerFolders& { return static_cast<HostServer&>(o).Folders(); });
        return d;
    }();
    return t;
}
} // namespace

Variant HostServer::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto* fn = ServerTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}
int HostServer::MemberKinds(std::string_view name) const { return ServerTable().Kinds(name); }

} // namespace wirecall

/*
 * Gathers the bytes a page writes in a stream that is given to the object from outside, and hands
 * them back as a whole. The stream must be attached before the first write or read, or both raise.
 * Named calls are looked up in one table shared by the instances.
 */
#include "components/wirecall/cAspResponse.h"

#include "platform/core/VbError.h"

namespace wirecall {

namespace {
pv::DispatchTable& Table() {
    static pv::DispatchTable t = [] {
        using pv::CallKind;
        using pv::Variant;
        pv::DispatchTable d;
        auto self = [](pv::DispatchObject& o) -> cAspResponse& { return static_cast<cAspResponse&>(o); };
        d.Add("Buffer", CallKind::PropertyGet, [self](pv::DispatchObject& o, std::span<Variant>) { return self(o).Buffer(); });
        d.Add("Buffer", CallKind::PropertyLet, [self](pv::DispatchObject& o, std::span<Variant> a) {
            // The assigned value is the last argument; without one the property becomes an empty
            // Variant.
            self(o).Buffer(a.empty() ? Variant() : a.back());
            return Variant();
        });
        d.Add("ContentType", CallKind::PropertyGet,
              [self](pv::DispatchObject& o, std::span<Variant>) { return self(o).ContentType(); });
        d.Add("ContentType", CallKind::PropertyLet, [self](pv::DispatchObject& o, std::span<Variant> a) {
            self(o).ContentType(a.empty() ? Variant() : a.back());
            return Variant();
        });
        d.Add("BinaryWrite", CallKind::Method, [self](pv::DispatchObject& o, std::span<Variant> a) {
            // Bytes are read in place; anything else is converted first.
            const pv::Variant& v = pv::Arg(a, 0);
            if (v.IsBytes()) self(o).BinaryWrite(v.AsBytes());
            else self(o).BinaryWrite(v.ToBytes());
            return Variant();
        });
        d.Add("GetStreamBytes", CallKind::Method,
              [self](pv::DispatchObject& o, std::span<Variant>) { return Variant(self(o).GetStreamBytes()); });
        return d;
    }();
    return t;
}
} // namespace

void cAspResponse::BinaryWrite(const pv::Bytes& b) {
    // The stream may be unset, and nothing here makes one.
    if (!stream_) pv::Raise(pv::vberr::ObjectRequired, "The response has no stream");
    stream_->WriteBytes(b);
}

pv::Bytes cAspResponse::GetStreamBytes() {
    if (!stream_) pv::Raise(pv::vberr::ObjectRequired, "The response has no stream");
    // Writing and reading share the stream's position, so it goes back to the start first;
    // otherwise bytes written earlier could be missed.
    stream_->Seek(0, pv::SeekOrigin::Begin);
    return stream_->ReadAllBytes();
}

pv::Variant cAspResponse::Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) {
    // A name is matched together with its call kind: Buffer has one entry for reading and one for
    // assigning.
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cAspResponse::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace wirecall

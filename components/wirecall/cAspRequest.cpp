/*
 * Hands a page the request content that was set on this object beforehand. Named calls go through
 * one table shared by the instances, and names it lacks go on to DispatchObject. Without content,
 * reading gives no bytes, while asking for the size raises.
 */
#include "components/wirecall/cAspRequest.h"

#include "platform/core/VbError.h"

namespace wirecall {

namespace {
pv::DispatchTable& Table() {
    // Built once, on first use; the entries get their object with each call and so hold no
    // instance.
    static pv::DispatchTable t = [] {
        pv::DispatchTable d;
        auto self = [](pv::DispatchObject& o) -> cAspRequest& { return static_cast<cAspRequest&>(o); };
        d.Add("BinaryRead", pv::CallKind::Method, [self](pv::DispatchObject& o, std::span<pv::Variant> a) {
            return pv::Variant(self(o).BinaryRead(pv::Arg(a, 0)));
        });
        d.Add("TotalBytes", pv::CallKind::PropertyGet,
              [self](pv::DispatchObject& o, std::span<pv::Variant>) { return pv::Variant(self(o).TotalBytes()); });
        return d;
    }();
    return t;
}
} // namespace

pv::Bytes cAspRequest::BinaryRead(const pv::Variant&) const { return content_ ? *content_ : pv::Bytes(); }

int32_t cAspRequest::TotalBytes() const {
    // Content that was set but has zero bytes counts as none and raises too.
    if (!content_ || content_->empty()) pv::Raise(pv::vberr::Subscript, "The request has no content");
    return static_cast<int32_t>(content_->size());
}

pv::Variant cAspRequest::Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cAspRequest::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace wirecall

#pragma once
// The request object of the in-process server: the request content a page reads.
#include <optional>
#include <string>

#include "platform/core/DispatchObject.h"

namespace wirecall {

class cAspRequest : public pv::DispatchObject {
public:
    std::string TypeName() const override { return "cAspRequest"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // A copy of the whole content; byteLen is not looked at.
    pv::Bytes BinaryRead(const pv::Variant& byteLen = pv::Variant::Missing()) const;
    // Raises 9 when there is no content.
    int32_t TotalBytes() const;

    // Inside the component only.
    void SetContent(const pv::Bytes& content) { content_ = content; }

private:
    std::optional<pv::Bytes> content_;
};

} // namespace wirecall

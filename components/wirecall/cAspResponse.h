#pragma once
// The response object of the in-process server: collects what a page writes.
#include <memory>
#include <string>

#include "platform/core/DispatchObject.h"
#include "platform/io/ByteStream.h"

namespace wirecall {

class cAspResponse : public pv::DispatchObject {
public:
    std::string TypeName() const override { return "cAspResponse"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    const std::shared_ptr<pv::ByteStream>& Stream() const { return stream_; }
    void Stream(std::shared_ptr<pv::ByteStream> s) { stream_ = std::move(s); }
    // Stored, never interpreted.
    const pv::Variant& Buffer() const { return buffer_; }
    void Buffer(pv::Variant v) { buffer_ = std::move(v); }
    const pv::Variant& ContentType() const { return contentType_; }
    void ContentType(pv::Variant v) { contentType_ = std::move(v); }

    void BinaryWrite(const pv::Bytes& b); // appends to Stream
    pv::Bytes GetStreamBytes();           // the whole stream, from its start

    // Inside the component only.
    void AttachStream(std::shared_ptr<pv::ByteStream> s) { stream_ = std::move(s); }

private:
    std::shared_ptr<pv::ByteStream> stream_;
    pv::Variant buffer_;
    pv::Variant contentType_;
};

} // namespace wirecall

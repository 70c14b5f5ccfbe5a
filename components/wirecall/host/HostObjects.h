#pragma once
// The page objects of the page host: Request, Response and Server as a page script uses them.
#include <mutex>
#include <string>

#include "components/wirecall/ServerDb.h"
#include "platform/core/DispatchObject.h"

namespace wirecall {

// The request body, read front to back.
class HostRequest : public pv::DispatchObject {
public:
    explicit HostRequest(pv::Bytes body) : body_(std::move(body)), total_(body_.size()) {}
    std::string TypeName() const override { return "Request"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    int32_t TotalBytes() const { return static_cast<int32_t>(total_); }
    // The next min(count, remaining) bytes; count < 0 reads the rest. Bytes read are let go.
    pv::Bytes BinaryRead(int64_t count);

private:
    pv::Bytes body_;
    size_t total_ = 0;
    size_t pos_ = 0;
};

// The buffered answer of a page. With a memory budget, what is written counts against it from then on
// (the writer counted it until then) until the answer has gone out.
class HostResponse : public pv::DispatchObject {
public:
    explicit HostResponse(const std::shared_ptr<pv::MemoryBudget>& memory = nullptr) {
        if (memory) memory_ = memory->NewLease();
    }
    std::string TypeName() const override { return "Response"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // The first write's bytes become the answer as they are (a page writes its answer once).
    void BinaryWrite(pv::Bytes&& b) {
        memory_.Take(b.size());
        if (body_.empty()) body_.swap(b);
        else body_.insert(body_.end(), b.begin(), b.end());
    }
    const pv::Bytes& Body() const { return body_; }
    pv::Bytes TakeBody() { return std::move(body_); }
    pv::MemoryBudget::Lease TakeMemory() { return std::move(memory_); }
    std::string ContentType() const { return contentType_; }

private:
    pv::Bytes body_;
    pv::MemoryBudget::Lease memory_;
    pv::Variant buffer_ = true;
    std::string contentType_ = "text/html";
};

class HostServer : public pv::DispatchObject {
public:
    explicit HostServer(ServerFolders folders) : f_(std::move(folders)) {}
    std::string TypeName() const override { return "Server"; }
    pv::Variant Invoke(std::string_view name, pv::CallKind kind, std::span<pv::Variant> args) override;
    int MemberKinds(std::string_view name) const override;
    const ServerFolders& Folders() const { return f_; }

private:
    ServerFolders f_;
};

} // namespace wirecall

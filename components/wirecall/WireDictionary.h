#pragma once
// A keyed store of Variants used where pages and the server expect a dictionary: the session, the
// per-session object cache. Item get of a missing key gives Empty; Item let or set adds the key.
#include <map>
#include <mutex>
#include <string>

#include "platform/core/DispatchObject.h"

namespace wirecall {

using pv::Bytes;
using pv::CallKind;
using pv::DispatchObject;
using pv::Variant;


class WireDictionary : public DispatchObject {
public:
    std::string TypeName() const override { return "Dictionary"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    Variant Item(const std::string& key) const;
    void Item(const std::string& key, Variant value);
    bool Exists(const std::string& key) const;
    void Remove(const std::string& key);
    void RemoveAll();
    int Count() const;

private:
    mutable std::mutex m_;
    std::map<std::string, Variant> items_;
};

} // namespace wirecall

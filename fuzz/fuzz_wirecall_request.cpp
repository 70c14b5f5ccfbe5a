// Feeds arbitrary bytes to the Wirecall request and answer readers: they must answer with an error or
// a result, never crash, hang or read outside the input. The first byte picks how the rest is used: as
// the body itself, or as the decompressed request (compressed here in the wire's form or in the zlib
// form, so that the fuzzer reaches the JSON and length rules behind the decompressor).
#include <cstddef>
#include <cstdint>
#include <span>

#include "components/wirecall/WireProtocol.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::span<const uint8_t> in(data + 1, size - 1);
    wirecall::Limits limits;
    limits.maxBodyBytes = 1 << 16;
    limits.maxDecompressedBytes = 1 << 20;
    const int form = data[0] & 3;
    pv::Bytes body = form == 1   ? wirecall::CompressForWire(in)
                     : form == 2 ? pv::CryptService::CompressBytes(in)
                                 : pv::Bytes(in.begin(), in.end());
    try {
        auto r = wirecall::ReadRequest(body, limits);
        if (!r.json || (!r.extra.empty() && r.extra.size() + 1 >= r.buffer.size())) __builtin_trap();
    } catch (const pv::VbError&) {
    }
    auto a = wirecall::ReadAnswer(in, true, 1 << 20);
    if (a.hasPayload && a.payload.empty()) __builtin_trap();
    return 0;
}

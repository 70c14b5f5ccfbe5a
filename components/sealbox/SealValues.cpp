/*
 * Takes text through UTF-16, encryption and Base64, and back in reverse order; both functions must
 * give the cipher the same key size and flag, or values sealed earlier no longer open.
 */
#include "components/sealbox/SealValues.h"

#include "platform/crypt/CryptService.h"

namespace sealbox {

std::string EncryptValue(std::string_view value, std::string_view key) {
    pv::Bytes bytes = pv::CryptService::TextToUtf16(value);
    pv::CryptService::EncryptBytes(bytes, key, 128, true);
    return pv::CryptService::Base64Encode(bytes);
}

std::string DecryptValue(std::string_view base64Value, std::string_view key) {
    pv::Bytes bytes = pv::CryptService::Base64Decode(base64Value, true);
    pv::CryptService::DecryptBytes(bytes, key, 128, true);
    return pv::CryptService::Utf16ToText(bytes);
}

} // namespace sealbox

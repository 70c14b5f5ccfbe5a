#pragma once
// The value sealing of cSealbox, shared with the build's encryption tool.
#include <string>
#include <string_view>

namespace sealbox {

// The text as UTF-16LE code units, encrypted with the key (IV + AES-128-CTR), as Base64 text.
std::string EncryptValue(std::string_view value, std::string_view key);
// The reverse. Text that is not Base64 raises 5; a wrong key gives other text, not an error.
std::string DecryptValue(std::string_view base64Value, std::string_view key);

} // namespace sealbox

#pragma once
// Base64, the symmetric cipher, hashes, compression and text/byte conversions.
// Scripts reach the same members by name through Invoke.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"

namespace pv {

enum class HashAlgorithm : uint8_t { Sha256, Sha1, Md5, Sha512 };

class CryptService : public DispatchObject {
public:
    // Cipher output = 16-byte random IV followed by the AES-CTR ciphertext (same length as the input).
    static constexpr size_t IvSize = 16;
    // Upper bound of DecompressBytes unless the caller gives a smaller one.
    static constexpr size_t DefaultDecompressLimit = size_t(1) << 30;

    std::string TypeName() const override { return "CryptService"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Standard alphabet with padding. lineLength 0 writes one line; otherwise CR LF after every
    // lineLength characters (rounded down to a multiple of 4).
    static std::string Base64Encode(std::span<const uint8_t> data, int lineLength = 0);
    // ignoreWhitespace: blanks, tabs, CR and LF anywhere are skipped (True is what the callers pass).
    // Missing padding is accepted; anything else that is not Base64 raises 5.
    static Bytes Base64Decode(std::string_view text, bool ignoreWhitespace = true);

    // In place: data becomes IV + ciphertext, and back. The key is hashed with SHA-256 (of its UTF-8
    // bytes); keyBits 128, 192 or 256 takes that many bits of the hash as the AES key. The format
    // flag must be True (the IV-prefixed form; no other form exists). No integrity check: a wrong
    // key yields different bytes, not an error. An empty key or a too short input raises 5.
    static void EncryptBytes(Bytes& data, std::string_view key, int keyBits = 128, bool ivPrefixed = true);
    static void DecryptBytes(Bytes& data, std::string_view key, int keyBits = 128, bool ivPrefixed = true);

    static Bytes HashBytes(std::span<const uint8_t> data, HashAlgorithm algorithm = HashAlgorithm::Sha256);
    // Lower-case hex digits of the hash (64 characters for SHA-256).
    static std::string HashBytesToText(std::span<const uint8_t> data, HashAlgorithm algorithm = HashAlgorithm::Sha256);
    static std::string HashTextToText(std::string_view text, HashAlgorithm algorithm = HashAlgorithm::Sha256);
    // "SHA256"/"SHA-256", "SHA1"/"SHA-1", "MD5", "SHA512"/"SHA-512", without regard to case; else raises 5.
    static HashAlgorithm HashAlgorithmFromName(std::string_view name);

    // CompressBytes writes the zlib format. DecompressBytes reads it and the form of CompressBytesFast
    // (told apart by their first bytes) and finds the end of the data from the input alone. A corrupt,
    // truncated or trailing-garbage input raises 5; an output above maxSize raises 7 before anything
    // that large is allocated. beforeAllocating (optional) learns the exact size of the result before
    // its buffer is made and may raise to refuse it.
    using AllocationCheck = std::function<void(size_t bytes)>;
    static Bytes CompressBytes(std::span<const uint8_t> data, int level = -1);
    static Bytes DecompressBytes(std::span<const uint8_t> data, size_t maxSize = DefaultDecompressLimit,
                                 const AllocationCheck& beforeAllocating = nullptr);
    // Faster to make and to read than the zlib form at its fastest level, and smaller: zstd frames
    // with checksums, one per piece of PieceBytes, made on up to `threads` threads (never more than the
    // machine's cores) and read on up to FastThreads. The bytes do not depend on `threads`.
    static constexpr size_t PieceBytes = size_t(256) << 10;
    static constexpr unsigned FastThreads = 4;
    static Bytes CompressBytesFast(std::span<const uint8_t> data, unsigned threads = FastThreads);
    static Bytes Compress(std::span<const uint8_t> data, int level = -1) { return CompressBytes(data, level); }
    static Bytes Decompress(std::span<const uint8_t> data, size_t maxSize = DefaultDecompressLimit) {
        return DecompressBytes(data, maxSize);
    }

    // Text <-> bytes. UTF-16 is little-endian without a byte-order mark.
    static Bytes TextToUtf16(std::string_view text);
    static std::string Utf16ToText(std::span<const uint8_t> bytes);
    static Bytes TextToUtf8(std::string_view text);
    static std::string Utf8ToText(std::span<const uint8_t> bytes); // invalid sequences become U+FFFD

    static Bytes RandomBytes(size_t count);
};

} // namespace pv

/*
 * Converts between bytes and Base64, UTF-16 and UTF-8 text, hashes, encrypts with AES in counter
 * mode and draws random bytes, and makes these and the compression calls reachable by name for
 * late-bound callers. The static methods do the work and keep no state between calls beyond the
 * digests looked up once. A late-bound call goes from Invoke through one shared table to a small
 * lambda, which converts the Variant arguments, fills in defaults and calls the static method. Bad
 * input raises a VB error rather than giving a partial result. Encryption and decryption replace
 * the caller's buffer, while the other operations return new values.
 */
#include "platform/crypt/CryptService.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/core/VbError.h"
#include "platform/io/TextEncoding.h"

namespace pv {

namespace {

// The index of a character is its 6-bit value, so Base64Value must stay the exact inverse of this
// order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of a digit, or -1 for anything else: 'b' is 1 + 26 = 27. '=' also gives
// -1, so the decoder has to deal with padding before it asks here.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Vertical tab and form feed are not in the set, so the decoder refuses them even when it ignores
// white space.
bool IsBase64Space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Makes a character fit for an error message: '*' becomes '*' (0x2A), while blanks, control
// characters and bytes from 0x7F up show as the code alone, so that no raw byte of bad input gets
// into the message.
std::string DescribeChar(unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    std::string code = std::string("0x") + hex[c >> 4] + hex[c & 15];
    if (c >= 0x21 && c < 0x7F) return "'" + std::string(1, static_cast<char>(c)) + "' (" + code + ")";
    return code;
}

[[noreturn]] void BadBase64(const std::string& why) { Raise(vberr::InvalidCall, "The text is not valid Base64: " + why); }

// Lets a unique_ptr own the context, so that it is freed on the paths that raise as well.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

// Also serves as the check of the key size: the callers below run it for its error alone before
// they allocate or draw an IV.
const EVP_CIPHER* CtrCipher(int keyBits) {
    switch (keyBits) {
    case 128: return EVP_aes_128_ctr();
    case 192: return EVP_aes_192_ctr();
    case 256: return EVP_aes_256_ctr();
    default: Raise(vberr::InvalidCall, "Key size must be 128, 192 or 256 bits, not " + std::to_string(keyBits));
    }
}

// The flag exists for callers that pass it; false is refused because the IV at the front of the
// data is the one layout that EncryptBytes writes and DecryptBytes reads.
void CheckCipherArgs(std::string_view key, bool ivPrefixed) {
    if (key.empty()) Raise(vberr::InvalidCall, "The cipher needs a key text; it is empty");
    if (!ivPrefixed) Raise(vberr::InvalidCall, "The cipher supports only its IV-prefixed form (last argument True)");
}

// AES-CTR of in[0..n) into out; encryption and decryption are the same operation.
void RunCtr(const uint8_t* in, uint8_t* out, size_t n, std::string_view key, int keyBits, const uint8_t* iv) {
    const EVP_CIPHER* cipher = CtrCipher(keyBits);
    // The key text may have any length, so its SHA-256 digest serves as the key. Its 32 bytes
    // cover the largest size; AES-128 takes the first 16 of them and AES-192 the first 24. A
    // change here would make existing encrypted data unreadable.
    Bytes digest = CryptService::HashBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()), HashAlgorithm::Sha256);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, digest.data(), iv) != 1)
        Raise(vberr::OutOfMemory, "The cipher could not be initialised");
    // The context has its own expanded key by now, so the digest is no longer needed and is wiped.
    OPENSSL_cleanse(digest.data(), digest.size());
    size_t done = 0;
    while (done < n) {
        // OpenSSL takes the length as an int, so larger data goes through in chunks. The context
        // carries the counter and its place within a block from one call to the next, so a chunk
        // need not end on a block boundary.
        int chunk = static_cast<int>(std::min<size_t>(n - done, INT_MAX / 2));
        int outLen = 0;
        if (EVP_EncryptUpdate(ctx.get(), out + done, &outLen, in + done, chunk) != 1 || outLen != chunk)
            Raise(vberr::InvalidCall, "The cipher failed");
        done += static_cast<size_t>(chunk);
    }
    // Counter mode works as a stream without padding: every byte has already come out in the loop,
    // and the tail receives nothing that belongs to the result.
    int finalLen = 0;
    uint8_t tail[32];
    EVP_EncryptFinal_ex(ctx.get(), tail, &finalLen);
}

// Fetched once: a digest named through EVP_sha1() and the like is looked up in the providers on every
// use, which costs more than hashing a small drawing. Without a provider for it, the named one.
const EVP_MD* Fetched(const char* name, const EVP_MD* named) {
    // The null context and properties mean OpenSSL's default library context and no special choice
    // of provider. The reference is never released, since Digest keeps it in a static for the life
    // of the process.
    const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    return md ? md : named;
}

const EVP_MD* Digest(HashAlgorithm a) {
    // The first call, for whichever algorithm, looks up all four; the language makes sure that
    // threads arriving together initialise each static once.
    static const EVP_MD* const sha256 = Fetched("SHA256", EVP_sha256());
    static const EVP_MD* const sha1 = Fetched("SHA1", EVP_sha1());
    static const EVP_MD* const md5 = Fetched("MD5", EVP_md5());
    static const EVP_MD* const sha512 = Fetched("SHA512", EVP_sha512());
    switch (a) {
    case HashAlgorithm::Sha256: return sha256;
    case HashAlgorithm::Sha1: return sha1;
    case HashAlgorithm::Md5: return md5;
    case HashAlgorithm::Sha512: return sha512;
    }
    // Reached only by a value outside the four enumerators, such as a number cast to the enum.
    Raise(vberr::InvalidCall, "Unknown hash algorithm");
}

// Changes ASCII letters only and does not depend on the locale, which is enough for comparing
// algorithm names.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

} // namespace

std::string CryptService::Base64Encode(std::span<const uint8_t> data, int lineLength) {
    // Rounds the line length down to whole groups of four, with four as the least: 76 stays 76, 10
    // becomes 8 and 3 becomes 4. Zero or a negative length means no line breaks.
    size_t line = lineLength > 0 ? std::max<size_t>(4, static_cast<size_t>(lineLength) / 4 * 4) : 0;
    std::string out;
    size_t chars = (data.size() + 2) / 3 * 4;
    out.reserve(chars + (line ? chars / line * 2 : 0));
    size_t col = 0;
    auto put = [&](char c) {
        // The break is written before the character that would overflow the line, not after a full
        // line, so the text never ends with a line break.
        if (line && col == line) {
            out += "\r\n";
            col = 0;
        }
        out.push_back(c);
        ++col;
    };
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes make 24 bits, read out as four 6-bit digits from the top: 4D 61 6E gives 19,
        // 22, 5 and 46, which is "TWFu".
        uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    size_t rest = data.size() - i;
    // One or two bytes left over are filled up with zero bits, and '=' stands for the digits that
    // carry no data: 4D gives "TQ==", and 4D 61 gives "TWE=".
    if (rest) {
        uint32_t v = data[i] << 16;
        if (rest == 2) v |= data[i + 1] << 8;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

// Collects digits in acc and writes three bytes for every four of them. Padding may be left out,
// but where it is present it must complete the last group. Positions in the errors count bytes
// from 0, skipped white space included.
Bytes CryptService::Base64Decode(std::string_view text, bool ignoreWhitespace) {
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    size_t digits = 0; // Base64 digits seen
    size_t pads = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (ignoreWhitespace && IsBase64Space(c)) continue;
        // Padding is only counted here; whether it fits can be told once the number of digits is
        // known. A digit after it is refused below.
        if (c == '=') {
            ++pads;
            if (pads > 2) BadBase64("too much '=' padding at position " + std::to_string(pos));
            continue;
        }
        int v = Base64Value(c);
        if (v < 0) BadBase64("unexpected character " + DescribeChar(c) + " at position " + std::to_string(pos));
        if (pads) BadBase64("text continues after the '=' padding at position " + std::to_string(pos));
        acc = (acc << 6) | static_cast<uint32_t>(v);
        ++digits;
        if (digits % 4 == 0) {
            out.push_back(static_cast<uint8_t>(acc >> 16));
            out.push_back(static_cast<uint8_t>(acc >> 8));
            out.push_back(static_cast<uint8_t>(acc));
            acc = 0;
        }
    }
    size_t rest = digits % 4;
    // A single digit holds 6 bits, too few for a byte.
    if (rest == 1) BadBase64("the last group has a single character");
    // "TQ" and "TQ==" both pass, but "TQ=" (2 + 1) does not, nor does "TWFu=", where the last
    // group is already full.
    if (pads && (rest == 0 || rest + pads != 4)) BadBase64("the '=' padding does not fit the length");
    // Two digits hold 12 bits, of which the low 4 are filling: "TQ" is 0x4D0, and shifting by 4
    // gives 4D. Three digits hold 18 bits with 2 of filling, hence the shifts by 10 and 2.
    if (rest == 2) {
        out.push_back(static_cast<uint8_t>(acc >> 4));
    } else if (rest == 3) {
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
    }
    return out;
}

// Replaces data with a fresh random IV followed by the ciphertext, so the result is IvSize bytes
// longer and the same input encrypts differently each time. Empty data gives the IV alone.
void CryptService::EncryptBytes(Bytes& data, std::string_view key, int keyBits, bool ivPrefixed) {
    CheckCipherArgs(key, ivPrefixed);
    CtrCipher(keyBits);
    Bytes out(IvSize + data.size());
    if (RAND_bytes(out.data(), static_cast<int>(IvSize)) != 1)
        Raise(vberr::OutOfMemory, "No random bytes for the cipher's IV");
    RunCtr(data.data(), out.data() + IvSize, data.size(), key, keyBits, out.data());
    // Swapped in last, so the caller's data is untouched when any step before raises.
    data.swap(out);
}

void CryptService::DecryptBytes(Bytes& data, std::string_view key, int keyBits, bool ivPrefixed) {
    CheckCipherArgs(key, ivPrefixed);
    CtrCipher(keyBits);
    // Without this check the subtraction below would wrap round to a huge size. Data of exactly
    // IvSize bytes is valid and decrypts to nothing.
    if (data.size() < IvSize)
        Raise(vberr::InvalidCall, "The encrypted data is too short: " + std::to_string(data.size()) +
                                      " bytes, at least " + std::to_string(IvSize) + " expected");
    Bytes out(data.size() - IvSize);
    RunCtr(data.data() + IvSize, out.data(), out.size(), key, keyBits, data.data());
    data.swap(out);
}

Bytes CryptService::HashBytes(std::span<const uint8_t> data, HashAlgorithm algorithm) {
    // Room for the longest digest OpenSSL has, cut afterwards to the length really written, for
    // example 32 bytes for SHA-256.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, Digest(algorithm), nullptr) != 1)
        Raise(vberr::InvalidCall, "The hash could not be computed");
    out.resize(len);
    return out;
}

std::string CryptService::HashBytesToText(std::span<const uint8_t> data, HashAlgorithm algorithm) {
    static const char hex[] = "0123456789abcdef";
    Bytes h = HashBytes(data, algorithm);
    std::string out;
    out.reserve(h.size() * 2);
    for (uint8_t b : h) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string CryptService::HashTextToText(std::string_view text, HashAlgorithm algorithm) {
    return HashBytesToText(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           algorithm);
}

// Case does not matter, but blanks do: "sha-256" is accepted and " sha1" raises. The error quotes
// the name as it was given.
HashAlgorithm CryptService::HashAlgorithmFromName(std::string_view name) {
    std::string n = Upper(name);
    if (n == "SHA256" || n == "SHA-256") return HashAlgorithm::Sha256;
    if (n == "SHA1" || n == "SHA-1") return HashAlgorithm::Sha1;
    if (n == "MD5") return HashAlgorithm::Md5;
    if (n == "SHA512" || n == "SHA-512") return HashAlgorithm::Sha512;
    Raise(vberr::InvalidCall, "Unknown hash algorithm \"" + std::string(name) + "\"");
}

Bytes CryptService::TextToUtf16(std::string_view text) { return Utf8ToUtf16LE(text); }
std::string CryptService::Utf16ToText(std::span<const uint8_t> bytes) { return Utf16LEToUtf8(bytes); }
// Text is held as UTF-8 already, so this is a plain copy; the way back passes through
// SanitizeUtf8, because bytes from outside may not be valid.
Bytes CryptService::TextToUtf8(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string CryptService::Utf8ToText(std::span<const uint8_t> bytes) {
    return SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes CryptService::RandomBytes(size_t count) {
    Bytes out(count);
    // RAND_bytes takes its length as an int, so a larger count must not reach the cast below.
    if (count > INT_MAX) Raise(vberr::Overflow);
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) Raise(vberr::OutOfMemory, "No random bytes");
    return out;
}

// ---- late binding ----

namespace {

// Returns a reference into the caller's own argument, so that the cipher methods change it in
// place. Other types are refused rather than converted, since a converted copy would take the
// result with it. The index counts from 0, the message from 1.
Bytes& ByRefBytes(std::span<Variant> args, size_t i, std::string_view member) {
    if (i >= args.size() || !args[i].IsBytes())
        Raise(vberr::TypeMismatch, std::string(member) + " needs a byte array as argument " + std::to_string(i + 1));
    return args[i].AsBytes();
}

// An omitted or Empty argument selects SHA-256; anything else is read as a name.
HashAlgorithm AlgorithmArg(std::span<Variant> args, size_t i) {
    Variant v = ArgOr(args, i, Variant());
    if (v.IsEmpty()) return HashAlgorithm::Sha256;
    return CryptService::HashAlgorithmFromName(v.ToString());
}

// Reads what follows the data: key, key size (128 when omitted), a reserved place that must stay
// empty, and the IV flag (true when omitted). A false flag is passed on and refused by
// CheckCipherArgs.
void CipherArgs(std::span<Variant> args, std::string_view member, std::string& key, int& bits, bool& ivPrefixed) {
    key = Arg(args, 1).ToString();
    bits = ArgOr(args, 2, 128).ToInt();
    Variant reserved = ArgOr(args, 3, Variant());
    if (!reserved.IsEmpty())
        Raise(vberr::InvalidCall, std::string(member) + ": the fourth argument is not used and must be omitted");
    ivPrefixed = ArgOr(args, 4, true).ToBool();
}

// Built on first use and shared by all instances; the lambdas ignore the object they are given
// because they call static methods only.
const DispatchTable& Table() {
    static const DispatchTable t = [] {
        DispatchTable d;
        auto M = CallKind::Method;
        d.Add("Base64Encode", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes b = Arg(a, 0).ToBytes();
            return Variant(CryptService::Base64Encode(b, ArgOr(a, 1, 0).ToInt()));
        });
        d.Add("Base64Decode", M, [](DispatchObject&, std::span<Variant> a) {
            return Variant(CryptService::Base64Decode(Arg(a, 0).ToString(), ArgOr(a, 1, true).ToBool()));
        });
        d.Add("EncryptBytes", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes& data = ByRefBytes(a, 0, "EncryptBytes");
            std::string key;
            int bits;
            bool iv;
            CipherArgs(a, "EncryptBytes", key, bits, iv);
            CryptService::EncryptBytes(data, key, bits, iv);
            return Variant();
        });
        d.Add("DecryptBytes", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes& data = ByRefBytes(a, 0, "DecryptBytes");
            std::string key;
            int bits;
            bool iv;
            CipherArgs(a, "DecryptBytes", key, bits, iv);
            CryptService::DecryptBytes(data, key, bits, iv);
            return Variant();
        });
        d.Add("HashBytes", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes b = Arg(a, 0).ToBytes();
            return Variant(CryptService::HashBytes(b, AlgorithmArg(a, 1)));
        });
        d.Add("HashBytesToText", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes b = Arg(a, 0).ToBytes();
            return Variant(CryptService::HashBytesToText(b, AlgorithmArg(a, 1)));
        });
        d.Add("HashTextToText", M, [](DispatchObject&, std::span<Variant> a) {
            return Variant(CryptService::HashTextToText(Arg(a, 0).ToString(), AlgorithmArg(a, 1)));
        });
        for (const char* name : {"CompressBytes", "Compress"}) {
            d.Add(name, M, [](DispatchObject&, std::span<Variant> a) {
                Bytes b = Arg(a, 0).ToBytes();
                return Variant(CryptService::CompressBytes(b, ArgOr(a, 1, -1).ToInt()));
            });
        }
        for (const char* name : {"DecompressBytes", "Decompress"}) {
            d.Add(name, M, [](DispatchObject&, std::span<Variant> a) {
                Bytes b = Arg(a, 0).ToBytes();
                int64_t limit = ArgOr(a, 1, int64_t(CryptService::DefaultDecompressLimit)).ToLong();
                // Checked before the cast to size_t, which would turn -1 into the largest possible
                // limit.
                if (limit < 0) Raise(vberr::InvalidCall, "The size limit must not be negative");
                return Variant(CryptService::DecompressBytes(b, static_cast<size_t>(limit)));
            });
        }
        d.Add("TextToUtf16", M, [](DispatchObject&, std::span<Variant> a) {
            return Variant(CryptService::TextToUtf16(Arg(a, 0).ToString()));
        });
        d.Add("Utf16ToText", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes b = Arg(a, 0).ToBytes();
            return Variant(CryptService::Utf16ToText(b));
        });
        d.Add("TextToUtf8", M, [](DispatchObject&, std::span<Variant> a) {
            return Variant(CryptService::TextToUtf8(Arg(a, 0).ToString()));
        });
        d.Add("Utf8ToText", M, [](DispatchObject&, std::span<Variant> a) {
            Bytes b = Arg(a, 0).ToBytes();
            return Variant(CryptService::Utf8ToText(b));
        });
        return d;
    }();
    return t;
}

} // namespace

// The table is asked first; a name it lacks, or one asked for with another kind of call, goes on
// to the base class.
Variant CryptService::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

// Reads the same table as Invoke, so a method added there is known to both.
int CryptService::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace pv

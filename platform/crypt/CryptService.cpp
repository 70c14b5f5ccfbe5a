#include "platform/crypt/CryptService.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <exception>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/io/TextEncoding.h"

namespace pv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBase64Space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string DescribeChar(unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    std::string code = std::string("0x") + hex[c >> 4] + hex[c & 15];
    if (c >= 0x21 && c < 0x7F) return "'" + std::string(1, static_cast<char>(c)) + "' (" + code + ")";
    return code;
}

[[noreturn]] void BadBase64(const std::string& why) { Raise(vberr::InvalidCall, "The text is not valid Base64: " + why); }

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

const EVP_CIPHER* CtrCipher(int keyBits) {
    switch (keyBits) {
    case 128: return EVP_aes_128_ctr();
    case 192: return EVP_aes_192_ctr();
    case 256: return EVP_aes_256_ctr();
    default: Raise(vberr::InvalidCall, "Key size must be 128, 192 or 256 bits, not " + std::to_string(keyBits));
    }
}

void CheckCipherArgs(std::string_view key, bool ivPrefixed) {
    if (key.empty()) Raise(vberr::InvalidCall, "The cipher needs a key text; it is empty");
    if (!ivPrefixed) Raise(vberr::InvalidCall, "The cipher supports only its IV-prefixed form (last argument True)");
}

// AES-CTR of in[0..n) into out; encryption and decryption are the same operation.
void RunCtr(const uint8_t* in, uint8_t* out, size_t n, std::string_view key, int keyBits, const uint8_t* iv) {
    const EVP_CIPHER* cipher = CtrCipher(keyBits);
    Bytes digest = CryptService::HashBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()), HashAlgorithm::Sha256);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, digest.data(), iv) != 1)
        Raise(vberr::OutOfMemory, "The cipher could not be initialised");
    OPENSSL_cleanse(digest.data(), digest.size());
    size_t done = 0;
    while (done < n) {
        int chunk = static_cast<int>(std::min<size_t>(n - done, INT_MAX / 2));
        int outLen = 0;
        if (EVP_EncryptUpdate(ctx.get(), out + done, &outLen, in + done, chunk) != 1 || outLen != chunk)
            Raise(vberr::InvalidCall, "The cipher failed");
        done += static_cast<size_t>(chunk);
    }
    int finalLen = 0;
    uint8_t tail[32];
    EVP_EncryptFinal_ex(ctx.get(), tail, &finalLen);
}

const EVP_MD* Digest(HashAlgorithm a) {
    switch (a) {
    case HashAlgorithm::Sha256: return EVP_sha256();
    case HashAlgorithm::Sha1: return EVP_sha1();
    case HashAlgorithm::Md5: return EVP_md5();
    case HashAlgorithm::Sha512: return EVP_sha512();
    }
    Raise(vberr::InvalidCall, "Unknown hash algorithm");
}

std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

} // namespace

std::string CryptService::Base64Encode(std::span<const uint8_t> data, int lineLength) {
    size_t line = lineLength > 0 ? std::max<size_t>(4, static_cast<size_t>(lineLength) / 4 * 4) : 0;
    std::string out;
    size_t chars = (data.size() + 2) / 3 * 4;
    out.reserve(chars + (line ? chars / line * 2 : 0));
    size_t col = 0;
    auto put = [&](char c) {
        if (line && col == line) {
            out += "\r\n";
            col = 0;
        }
        out.push_back(c);
        ++col;
    };
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    size_t rest = data.size() - i;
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

Bytes CryptService::Base64Decode(std::string_view text, bool ignoreWhitespace) {
    Bytes out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    size_t digits = 0; // Base64 digits seen
    size_t pads = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        if (ignoreWhitespace && IsBase64Space(c)) continue;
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
    if (rest == 1) BadBase64("the last group has a single character");
    if (pads && (rest == 0 || rest + pads != 4)) BadBase64("the '=' padding does not fit the length");
    if (rest == 2) {
        out.push_back(static_cast<uint8_t>(acc >> 4));
    } else if (rest == 3) {
        out.push_back(static_cast<uint8_t>(acc >> 10));
        out.push_back(static_cast<uint8_t>(acc >> 2));
    }
    return out;
}

void CryptService::EncryptBytes(Bytes& data, std::string_view key, int keyBits, bool ivPrefixed) {
    CheckCipherArgs(key, ivPrefixed);
    CtrCipher(keyBits);
    Bytes out(IvSize + data.size());
    if (RAND_bytes(out.data(), static_cast<int>(IvSize)) != 1)
        Raise(vberr::OutOfMemory, "No random bytes for the cipher's IV");
    RunCtr(data.data(), out.data() + IvSize, data.size(), key, keyBits, out.data());
    data.swap(out);
}

void CryptService::DecryptBytes(Bytes& data, std::string_view key, int keyBits, bool ivPrefixed) {
    CheckCipherArgs(key, ivPrefixed);
    CtrCipher(keyBits);
    if (data.size() < IvSize)
        Raise(vberr::InvalidCall, "The encrypted data is too short: " + std::to_string(data.size()) +
                                      " bytes, at least " + std::to_string(IvSize) + " expected");
    Bytes out(data.size() - IvSize);
    RunCtr(data.data() + IvSize, out.data(), out.size(), key, keyBits, data.data());
    data.swap(out);
}

Bytes CryptService::HashBytes(std::span<const uint8_t> data, HashAlgorithm algorithm) {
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

HashAlgorithm CryptService::HashAlgorithmFromName(std::string_view name) {
    std::string n = Upper(name);
    if (n == "SHA256" || n == "SHA-256") return HashAlgorithm::Sha256;
    if (n == "SHA1" || n == "SHA-1") return HashAlgorithm::Sha1;
    if (n == "MD5") return HashAlgorithm::Md5;
    if (n == "SHA512" || n == "SHA-512") return HashAlgorithm::Sha512;
    Raise(vberr::InvalidCall, "Unknown hash algorithm \"" + std::string(name) + "\"");
}

Bytes CryptService::CompressBytes(std::span<const uint8_t> data, int level) {
    if (level < -1 || level > 9) Raise(vberr::InvalidCall, "Compression level must be -1 to 9");
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK) Raise(vberr::OutOfMemory, "The compressor could not be initialised");
    Bytes out;
    out.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(data.size(), ULONG_MAX))) + 16);
    size_t inDone = 0;
    int rc;
    do {
        if (zs.total_out >= out.size()) out.resize(out.size() * 2);
        size_t inLeft = data.size() - inDone;
        zs.next_in = const_cast<Bytef*>(data.data() + inDone);
        zs.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - zs.total_out, UINT_MAX));
        uInt before = zs.avail_in;
        bool last = inLeft == zs.avail_in;
        rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        inDone += before - zs.avail_in;
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            Raise(vberr::InvalidCall, "Compression failed");
        }
    } while (rc != Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

namespace {

// One piece of a stream made in pieces: raw deflate data ending on a byte boundary, the last piece with
// the final block.
Bytes DeflatePiece(std::span<const uint8_t> data, size_t begin, size_t end, int level) {
    constexpr size_t Window = 32 * 1024;
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Raise(vberr::OutOfMemory, "The compressor could not be initialised");
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } done{&zs};
    const size_t primed = std::min(begin, Window);
    if (primed > 0 && deflateSetDictionary(&zs, data.data() + begin - primed, static_cast<uInt>(primed)) != Z_OK)
        Raise(vberr::InvalidCall, "Compression failed");
    const bool last = end == data.size();
    Bytes out(deflateBound(&zs, static_cast<uLong>(end - begin)) + 16);
    zs.next_in = const_cast<Bytef*>(data.data() + begin);
    zs.avail_in = static_cast<uInt>(end - begin);
    for (;;) {
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
        const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (rc == Z_STREAM_ERROR) Raise(vberr::InvalidCall, "Compression failed");
        if (last ? rc == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0) break;
        out.resize(out.size() * 2);
    }
    out.resize(zs.total_out);
    return out;
}

// Helper threads kept for the process's life, so that a call in pieces does not start threads each time
// (under load a new thread can wait long for its first turn).
class PieceHelpers {
public:
    static PieceHelpers& Get() {
        static auto* helpers = new PieceHelpers; // never destroyed: its threads wait until the process ends
        return *helpers;
    }

    // Runs work() here and on up to `helpers` helper threads at once; returns when every run that
    // started has ended. A run not started by the time this caller's own run ends never starts.
    void RunAlongside(const std::function<void()>& work, unsigned helpers) {
        Batch batch{&work, 0, 0};
        {
            std::lock_guard lock(mutex_);
            try {
                while (threads_ < helpers) {
                    std::thread([this] { Serve(); }).detach();
                    ++threads_;
                }
            } catch (const std::system_error&) {
                // fewer helpers then
            }
            batch.notStarted = std::min(helpers, threads_);
            if (batch.notStarted) queue_.push_back(&batch);
        }
        wake_.notify_all();
        work();
        std::unique_lock lock(mutex_);
        if (batch.notStarted) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), &batch));
            batch.notStarted = 0;
        }
        done_.wait(lock, [&] { return batch.running == 0; });
    }

private:
    struct Batch {
        const std::function<void()>* work;
        unsigned notStarted, running;
    };

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            Batch* b = queue_.front();
            if (--b->notStarted == 0) queue_.pop_front();
            ++b->running;
            lock.unlock();
            (*b->work)();
            lock.lock();
            if (--b->running == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Batch*> queue_;
    unsigned threads_ = 0;
};

} // namespace

Bytes CryptService::CompressBytesInPieces(std::span<const uint8_t> data, int level, unsigned threads) {
    if (level < -1 || level > 9) Raise(vberr::InvalidCall, "Compression level must be -1 to 9");
    const size_t count = (data.size() + PieceBytes - 1) / PieceBytes;
    if (count < 2 || data.size() > UINT_MAX) return CompressBytes(data, level);
    std::vector<Bytes> pieces(count);
    std::vector<uLong> checks(count); // each piece's Adler-32, joined below
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (size_t i; !failed && (i = next++) < count;) {
            try {
                const size_t begin = i * PieceBytes, end = std::min(data.size(), (i + 1) * PieceBytes);
                pieces[i] = DeflatePiece(data, begin, end, level);
                checks[i] = adler32(adler32(0L, Z_NULL, 0), data.data() + begin, static_cast<uInt>(end - begin));
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    };
    PieceHelpers::Get().RunAlongside(work, static_cast<unsigned>(std::min<size_t>(std::max(threads, 1u), count) - 1));
    if (failure) std::rethrow_exception(failure);
    // zlib header (32 K window, no dictionary; the level field is advisory), the pieces, Adler-32.
    size_t total = 6;
    for (const auto& p : pieces) total += p.size();
    Bytes out;
    out.reserve(total);
    out.push_back(0x78);
    out.push_back(0x01);
    for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
    uLong check = checks[0];
    for (size_t i = 1; i < count; ++i)
        check = adler32_combine(check, checks[i], static_cast<z_off_t>(std::min(data.size(), (i + 1) * PieceBytes) - i * PieceBytes));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(check >> shift));
    return out;
}

namespace {

// One pass of zlib over the whole input. Output goes to `sink` in pieces; the pass stops with an error
// as soon as more than maxSize bytes came out, so memory never grows with what the input claims.
template <class Sink>
size_t InflateAll(std::span<const uint8_t> data, size_t maxSize, Sink&& sink) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};
    uint8_t window[16 * 1024];
    size_t produced = 0, inDone = 0;
    for (;;) {
        size_t inLeft = data.size() - inDone;
        zs.next_in = const_cast<Bytef*>(data.data() + inDone);
        zs.avail_in = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
        zs.next_out = window;
        zs.avail_out = sizeof window;
        uInt inBefore = zs.avail_in;
        int rc = inflate(&zs, Z_NO_FLUSH);
        inDone += inBefore - zs.avail_in;
        size_t got = sizeof window - zs.avail_out;
        if (got > maxSize - produced)
            Raise(vberr::OutOfMemory, "The decompressed data exceeds the limit of " + std::to_string(maxSize) + " bytes");
        if (got) sink(produced, window, got);
        produced += got;
        if (rc == Z_STREAM_END) {
            if (inDone != data.size())
                Raise(vberr::InvalidCall, "The compressed data has " + std::to_string(data.size() - inDone) +
                                              " unexpected bytes after its end");
            return produced;
        }
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
            Raise(vberr::InvalidCall, std::string("The compressed data is corrupt") + (zs.msg ? std::string(": ") + zs.msg : ""));
        if (rc == Z_MEM_ERROR) Raise(vberr::OutOfMemory, "Out of memory while decompressing");
        if (inDone == data.size() && got == 0) Raise(vberr::InvalidCall, "The compressed data is truncated");
    }
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor& ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d) Raise(vberr::OutOfMemory, "The decompressor could not be initialised");
    return *d;
}

enum class Whole { Done, TooSmall, Failed };

// The whole stream into out[0..room) at once; `produced` learns how much came out. Failed covers corrupt,
// truncated and padded input alike: the streaming pass then tells which.
Whole InflateInto(std::span<const uint8_t> data, uint8_t* out, size_t room, size_t& produced) {
    size_t inUsed = 0;
    const auto rc = libdeflate_zlib_decompress_ex(&ThreadDecompressor(), data.data(), data.size(), out, room, &inUsed,
                                                  &produced);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) return Whole::TooSmall;
    return rc == LIBDEFLATE_SUCCESS && inUsed == data.size() ? Whole::Done : Whole::Failed;
}

} // namespace

Bytes CryptService::DecompressBytes(std::span<const uint8_t> data, size_t maxSize, const AllocationCheck& beforeAllocating) {
    if (data.empty()) Raise(vberr::InvalidCall, "The compressed data is empty");
    size_t produced = 0;
    if (beforeAllocating) {
        // The caller learns the exact size before any buffer for it is made: a streaming pass measures it
        // (and stops at the limit), then the result is written into a buffer of exactly that size.
        const size_t total = InflateAll(data, maxSize, [](size_t, const uint8_t*, size_t) {});
        beforeAllocating(total);
        Bytes out(total);
        if (InflateInto(data, out.data(), total, produced) != Whole::Done || produced != total)
            Raise(vberr::InvalidCall, "The compressed data is corrupt");
        return out;
    }
    // One pass into scratch room that grows only when the data really inflates past it, so memory follows
    // what comes out (the room is at most four times the input or twice the output, never above the
    // limit), not what the input claims. The result is then copied into a buffer of its exact size.
    size_t room = std::min(maxSize, data.size() < SIZE_MAX / 8 ? std::max<size_t>(size_t(64) << 10, data.size() * 4) : maxSize);
    for (;;) {
        std::unique_ptr<uint8_t[]> scratch(new uint8_t[std::max<size_t>(room, 1)]);
        const Whole got = InflateInto(data, scratch.get(), room, produced);
        if (got == Whole::Done) return Bytes(scratch.get(), scratch.get() + produced);
        if (got == Whole::Failed) break;
        if (room >= maxSize)
            Raise(vberr::OutOfMemory, "The decompressed data exceeds the limit of " + std::to_string(maxSize) + " bytes");
        room = room > maxSize / 2 ? maxSize : room * 2;
    }
    // Bad input: the streaming pass names the fault (it raises before it could return).
    Bytes out;
    InflateAll(data, maxSize, [&](size_t, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    return out;
}

Bytes CryptService::TextToUtf16(std::string_view text) { return Utf8ToUtf16LE(text); }
std::string CryptService::Utf16ToText(std::span<const uint8_t> bytes) { return Utf16LEToUtf8(bytes); }
Bytes CryptService::TextToUtf8(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string CryptService::Utf8ToText(std::span<const uint8_t> bytes) {
    return SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Bytes CryptService::RandomBytes(size_t count) {
    Bytes out(count);
    if (count > INT_MAX) Raise(vberr::Overflow);
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1) Raise(vberr::OutOfMemory, "No random bytes");
    return out;
}

// ---- late binding ----

namespace {

Bytes& ByRefBytes(std::span<Variant> args, size_t i, std::string_view member) {
    if (i >= args.size() || !args[i].IsBytes())
        Raise(vberr::TypeMismatch, std::string(member) + " needs a byte array as argument " + std::to_string(i + 1));
    return args[i].AsBytes();
}

HashAlgorithm AlgorithmArg(std::span<Variant> args, size_t i) {
    Variant v = ArgOr(args, i, Variant());
    if (v.IsEmpty()) return HashAlgorithm::Sha256;
    return CryptService::HashAlgorithmFromName(v.ToString());
}

void CipherArgs(std::span<Variant> args, std::string_view member, std::string& key, int& bits, bool& ivPrefixed) {
    key = Arg(args, 1).ToString();
    bits = ArgOr(args, 2, 128).ToInt();
    Variant reserved = ArgOr(args, 3, Variant());
    if (!reserved.IsEmpty())
        Raise(vberr::InvalidCall, std::string(member) + ": the fourth argument is not used and must be omitted");
    ivPrefixed = ArgOr(args, 4, true).ToBool();
}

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

Variant CryptService::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int CryptService::MemberKinds(std::string_view name) const { return Table().Kinds(name); }

} // namespace pv

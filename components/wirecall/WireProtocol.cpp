/*
 * Builds and takes apart the two message bodies of a remote call. A request is JSON text plus
 * optional extra bytes, compressed as one block; an answer is plain JSON text followed by a tail
 * that was compressed on its own. In both, a length key inside the JSON tells how many bytes at
 * the end are the extra part, so the writers settle that key before they serialize and the readers
 * parse the object before they cut the tail. The functions keep no state between calls.
 */
#include "components/wirecall/WireProtocol.h"

#include "platform/core/Json.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"

#include <algorithm>
#include <cctype>

namespace wirecall {

using namespace pv;

// Other JSON, such as an array, parses too, so the kind is checked here. The parser's err text is
// dropped; callers learn only that no object was found.
std::shared_ptr<KeyedCollection> ParseJsonObjectPrefix(std::span<const uint8_t> bytes) {
    std::string err;
    auto r = pv::ParseJsonPrefix(bytes, err);
    if (r && r->Kind() != JsonKind::Object) return nullptr;
    return r;
}

std::string StatusErrorText(std::string_view statusText) { return "http-status: " + std::string(statusText); }

std::string TimeoutErrorText(int seconds) { return "http-timeout after: " + std::to_string(seconds) + " seconds"; }

std::string ServerErrorText(std::string_view procedure, std::string_view extraInfo, std::string_view description) {
    return std::string(procedure) + "(" + std::string(extraInfo) + "): " + std::string(description);
}

std::string PageErrorText(int line, int column, std::string_view description) {
    return "(" + std::to_string(line) + ":" + std::to_string(column) + ") " + std::string(description);
}

// With a total of 10, n may be 1 to 8, which leaves at least two bytes in front, the length of the
// shortest object "{}". The subtraction is signed, so a total of 0 gives -1 and refuses every n
// instead of wrapping round.
bool TrailingLengthValid(int64_t n, size_t total) { return n > 0 && n < static_cast<int64_t>(total) - 1; }

bool HasKey(DispatchObject& json, std::string_view key) {
    Variant k{std::string(key)};
    return json.Invoke("Exists", CallKind::Method, std::span<Variant>(&k, 1)).ToBool();
}

// Text is tried as well as numbers. A value whose conversion raises gives nothing, just as a
// missing key does; an error raised by the Exists test itself passes on to the caller.
std::optional<int32_t> IntKey(DispatchObject& json, std::string_view key) {
    if (!HasKey(json, key)) return std::nullopt;
    try {
        Variant k{std::string(key)};
        Variant v = json.Invoke("Prop", CallKind::PropertyGet, std::span<Variant>(&k, 1));
        if (!v.IsNumeric() && !v.IsString()) return std::nullopt;
        return v.ToInt();
    } catch (const VbError&) {
        return std::nullopt;
    }
}

void SetKey(DispatchObject& json, std::string_view key, Variant value) {
    Variant args[2] = {Variant(std::string(key)), std::move(value)};
    json.Invoke("Prop", CallKind::PropertyLet, args);
}

// The test first makes removing an absent key a no-op.
void RemoveKey(DispatchObject& json, std::string_view key) {
    if (!HasKey(json, key)) return;
    Variant k{std::string(key)};
    json.Invoke("Remove", CallKind::Method, std::span<Variant>(&k, 1));
}

Bytes SerializeUtf8(DispatchObject& json) {
    Variant v = json.Invoke("SerializeToJSONUTF8", CallKind::Method, {});
    return v.IsBytes() ? std::move(v.AsBytes()) : v.ToBytes();
}

Bytes CompressForWire(std::span<const uint8_t> bytes) { return CryptService::CompressBytesFast(bytes); }

Bytes CompressExtraOutput(std::span<const uint8_t> bytes) {
    Bytes fast = CompressForWire(bytes);
    // The fast form's frame and checksum take about 13 bytes, zlib's 6: many a small recordset shrinks
    // only in zlib's form.
    if (fast.size() >= bytes.size() && bytes.size() <= kSmallExtraOutputBytes) {
        constexpr int kSmallest = 9; // zlib's level
        // If 100 bytes became 105 in the fast form and 98 in zlib's, the 98 are returned. When
        // neither shrinks, the fast result goes back and the caller has to compare the sizes.
        Bytes zlib = CryptService::CompressBytes(bytes, kSmallest);
        if (zlib.size() < fast.size()) return zlib;
    }
    return fast;
}

size_t CompressForWireBytes(size_t n) {
    // Each piece is made in room for its worst case, then the pieces are joined into the result.
    const size_t pieces = n / CryptService::PieceBytes + 1;
    // For 1000 bytes in a single piece this is 2 * (1000 + 7 + 1024) = 4062. The factor 2 stands
    // for the pieces and the joined result being held at the same time.
    return 2 * (n + n / 128 + pieces * 1024);
}

// The key is set on the caller's own object and stays there afterwards. It has to be set before
// serializing, because the reader finds the extra bytes only through it; an empty extraIn writes
// 0, which the reader takes as none.
Bytes WriteRequest(DispatchObject& request, const Bytes* extraIn) {
    if (extraIn) SetKey(request, KeyExtraBytes, static_cast<int32_t>(extraIn->size()));
    Bytes body = SerializeUtf8(request);
    if (extraIn) body.insert(body.end(), extraIn->begin(), extraIn->end());
    return CompressForWire(body);
}

namespace {
// The memory the parsed request object takes, told by its text before it is parsed: a value (object,
// array, string, number, literal) costs a collection entry or more, nested empty arrays most of all.
constexpr size_t kBytesPerParsedValue = 192;

// A rough scan, not a parser: {"a":[1,2]} counts the object, the key, the array and two numbers,
// so 5 * 192 + 1 string byte = 961. Keys count as values because they take room as well.
size_t ParsedBytes(std::span<const uint8_t> text) {
    size_t values = 0, stringBytes = 0, depth = 0;
    bool inString = false, inScalar = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = text[i];
        if (inString) {
            // An escape is skipped as a pair, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            else ++stringBytes;
            continue;
        }
        // A run of these bytes is one value: -1.5e3 and true count once each.
        const bool scalarByte = std::isalnum(c) || c == '-' || c == '+' || c == '.';
        if (scalarByte && !inScalar) ++values;
        inScalar = scalarByte;
        if (c == '"') {
            inString = true;
            ++values;
        } else if (c == '{' || c == '[') {
            ++values;
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0 && --depth == 0) {
            break; // the end of the request object: extra input follows
        }
    }
    return values * kBytesPerParsedValue + stringBytes;
}
} // namespace

// The checks come before the work they bound: body size before decompressing, the estimate of the
// parsed form before parsing, the reserve before the extra bytes are copied.
ReadRequestResult ReadRequest(std::span<const uint8_t> body, const Limits& limits) {
    if (body.size() > limits.maxBodyBytes)
        Raise(vberr::InvalidCall, "Request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    ReadRequestResult r;
    bool refused = false; // the reserve said no: its error stands as it is
    CryptService::AllocationCheck reserve;
    if (limits.reserve)
        reserve = [&](size_t n) {
            // Set before the call and cleared after it, so it stays true only when limits.reserve
            // raised. That tells a refusal from the decompressor's own errors.
            refused = true;
            limits.reserve(n);
            refused = false;
        };
    try {
        r.buffer = CryptService::DecompressBytes(body, limits.maxDecompressedBytes, reserve);
    } catch (const VbError& e) {
        if (refused) throw;
        if (e.Number() == vberr::OutOfMemory)
            Raise(vberr::InvalidCall,
                  "Request larger than " + std::to_string(limits.maxDecompressedBytes) + " bytes when decompressed");
        Raise(vberr::InvalidCall, "Request body is not compressed data: " + e.Description());
    }
    // The parsed object counts against the limits as the decompressed bytes do.
    const size_t parsed = ParsedBytes(r.buffer);
    if (parsed > limits.maxDecompressedBytes)
        Raise(vberr::InvalidCall, "Request too complex: its parsed form would take more than " +
                                      std::to_string(limits.maxDecompressedBytes) + " bytes");
    // An empty std::function tests false, so with neither function set this step is skipped.
    if (const auto& reserve = limits.reserveParsed ? limits.reserveParsed : limits.reserve) reserve(parsed);
    r.json = ParseJsonObjectPrefix(r.buffer);
    if (!r.json) Raise(vberr::InvalidCall, "Request does not begin with a JSON object");
    if (HasKey(*r.json, KeyProcedure)) {
        Variant k{std::string(KeyProcedure)};
        r.procedure = r.json->Invoke("Prop", CallKind::PropertyGet, std::span<Variant>(&k, 1)).ToString();
    }
    // A value no 32-bit integer can hold is out of range as well.
    auto n = IntKey(*r.json, KeyExtraBytes);
    // The length counts from the end: with 50 bytes and ExtraBytes 20, the last 20 are copied to
    // extra, and buffer still holds all 50. A length outside the rule leaves extra empty and
    // raises nothing.
    if (n && TrailingLengthValid(*n, r.buffer.size())) {
        if (limits.reserve) limits.reserve(static_cast<size_t>(*n));
        r.extra.assign(r.buffer.end() - *n, r.buffer.end());
    }
    return r;
}

Bytes WriteAnswer(DispatchObject& answer, std::span<const uint8_t> comprTail) {
    // A length that does not describe the tail at hand would make the client cut the wrong bytes.
    auto m = IntKey(answer, KeyComprBytes);
    // A negative length turns into a huge size_t and matches no tail, so its key is removed too.
    bool withTail = m && !comprTail.empty() && static_cast<size_t>(*m) == comprTail.size();
    if (!withTail) RemoveKey(answer, KeyComprBytes);
    Bytes body = SerializeUtf8(answer);
    if (withTail) body.insert(body.end(), comprTail.begin(), comprTail.end());
    return body;
}

ReadAnswerResult ReadAnswer(std::span<const uint8_t> body, bool wantPayload, size_t maxDecompressed) {
    ReadAnswerResult r;
    r.json = ParseJsonObjectPrefix(body);
    if (!r.json || !wantPayload) return r;
    auto m = IntKey(*r.json, KeyComprBytes);
    if (!m || !TrailingLengthValid(*m, body.size())) return r;
    try {
        Bytes out = CryptService::DecompressBytes(body.subspan(body.size() - *m), maxDecompressed);
        // Extra output is announced only when compressing made it smaller, so a tail of 40 bytes
        // that unpacks to 30 is not taken as a payload.
        if (!out.empty() && out.size() > static_cast<size_t>(*m)) {
            r.payload = std::move(out);
            r.hasPayload = true;
        }
    } catch (const VbError&) {
        // not delivered; the answer stands
    }
    return r;
}

namespace {
// One pass over the original text; what comes together through a cut is not searched again. The
// searched text must not be empty, or pos would stand still and the loop would not end.
void RemoveAll(std::string& text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit; (hit = text.find(what, pos)) != std::string::npos; pos = hit + what.size())
        out.append(text, pos, hit - pos);
    out.append(text, pos, std::string::npos);
    text.swap(out);
}
} // namespace

std::string StripPageText(std::string text) {
    // The longest mark goes first: with "<%" removed before it, "<%@" would leave its "@" behind.
    RemoveAll(text, "<%@");
    RemoveAll(text, "<%");
    RemoveAll(text, "%>");
    static constexpr std::string_view onError = "on error resume next";
    if (text.size() >= onError.size())
        for (size_t i = 0; i + onError.size() <= text.size(); ++i) {
            // The pattern is in lower case already, so only the page's characters are folded.
            size_t k = 0;
            while (k < onError.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == onError[k]) ++k;
            if (k == onError.size()) {
                text.erase(i, onError.size());
                break;
            }
        }
    return text;
}

// The loop covers the longer length without leaving early and gathers differences in diff. The
// shorter side reads as zeros, so the length bit set at the start is what tells "ab" from "ab"
// plus a NUL.
bool SameSecret(std::string_view a, std::string_view b) {
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

} // namespace wirecall

#pragma once
// The Wirecall wire format: request and answer bodies, their length keys and the error texts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Variant.h"

namespace wirecall {

using pv::Bytes;
using pv::CallKind;
using pv::DispatchObject;
using pv::Variant;


inline constexpr std::string_view KeyProcedure = "Procedure";
inline constexpr std::string_view KeyScriptPath = "ScriptPath";
inline constexpr std::string_view KeyScript = "Script";
inline constexpr std::string_view KeyExtraBytes = "ExtraBytes";
inline constexpr std::string_view KeyComprBytes = "ComprBytes";
inline constexpr std::string_view KeyTParse = "TParse";
inline constexpr std::string_view KeyTTotal = "TTotal";
inline constexpr std::string_view KeyError = "Error";

inline constexpr std::string_view ContentType = "application/octet-stream";
inline constexpr std::string_view InvalidJsonResponseText = "http-content: invalid JSON-Response";
inline constexpr std::string_view HandleRequestInfo = "in cRPC.HandleRequest";

// Outside input is bounded: the compressed request body and everything that is decompressed.
struct Limits {
    size_t maxBodyBytes = size_t(64) << 20;
    size_t maxDecompressedBytes = size_t(256) << 20;
    // Told the size of every buffer reading a request is about to make (decompressed body, extra
    // input); may raise to refuse the request.
    std::function<void(size_t bytes)> reserve;
    // The same for the parsed request object, which lasts as long as the call (reserve when not set).
    std::function<void(size_t bytes)> reserveParsed;
};

std::string StatusErrorText(std::string_view statusText);              // "http-status: Not Found"
std::string TimeoutErrorText(int seconds);                             // "http-timeout after: 2 seconds"
std::string ServerErrorText(std::string_view procedure, std::string_view extraInfo,
                            std::string_view description);             // "proc(info): description"
std::string PageErrorText(int line, int column, std::string_view description); // "(3:7) description"

// The length rule of both trailing parts: a length n of a buffer of total length L is used only when
// 0 < n < L - 1.
bool TrailingLengthValid(int64_t n, size_t total);

// A key of a JSON object read by member name as a 32-bit integer; nothing when it is missing or not a
// number in range.
std::optional<int32_t> IntKey(DispatchObject& json, std::string_view key);
bool HasKey(DispatchObject& json, std::string_view key);
void SetKey(DispatchObject& json, std::string_view key, Variant value);
void RemoveKey(DispatchObject& json, std::string_view key);
Bytes SerializeUtf8(DispatchObject& json);

// The JSON object at the start of a buffer (bytes behind its closing brace ignored); nullptr when the
// buffer does not begin with a JSON object.
std::shared_ptr<pv::KeyedCollection> ParseJsonObjectPrefix(std::span<const uint8_t> bytes);

// Both directions use the platform's fast form, a large body in pieces on several threads: most of a
// large call's time went into compressing and decompressing. Bodies in the zlib form read as well.
Bytes CompressForWire(std::span<const uint8_t> bytes);
// An answer's extra output travels only when it shrinks: one of at most kSmallExtraOutputBytes that the
// fast form does not shrink is made in zlib's form where that is smaller.
constexpr size_t kSmallExtraOutputBytes = 4096;
Bytes CompressExtraOutput(std::span<const uint8_t> bytes);
// The most memory CompressForWire of n bytes takes besides its input, its result included.
size_t CompressForWireBytes(size_t n);

// Request body: compress(JSON text + extra input). With extra input, ExtraBytes is set on the object
// before it is written.
Bytes WriteRequest(DispatchObject& request, const Bytes* extraIn);

struct ReadRequestResult {
    Bytes buffer;                           // the whole decompressed body
    std::shared_ptr<pv::KeyedCollection> json; // the request object
    std::string procedure;                  // its Procedure as text ("" when missing)
    Bytes extra;                            // the extra input (empty when none)
};
// Raises a VbError for a body that is too large, does not decompress, decompresses beyond the limit,
// or does not begin with a JSON object.
ReadRequestResult ReadRequest(std::span<const uint8_t> body, const Limits& limits);

// Answer body: JSON text, then the compressed extra output when the object announces exactly its length.
Bytes WriteAnswer(DispatchObject& answer, std::span<const uint8_t> comprTail);

struct ReadAnswerResult {
    std::shared_ptr<pv::KeyedCollection> json; // nullptr: the body does not begin with a JSON object
    bool hasPayload = false;
    Bytes payload;                          // the decompressed extra output
};
ReadAnswerResult ReadAnswer(std::span<const uint8_t> body, bool wantPayload, size_t maxDecompressed);

// A server page's text as script: every "<%@", "<%" and "%>" removed (exact), then the first
// "On Error Resume Next" (any case). Nothing else changes.
std::string StripPageText(std::string text);

// Compares two secrets in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

} // namespace wirecall

#pragma once
// JSON texts to and from KeyedCollection objects and arrays.
//
// Values: JSON integers become Integer (32 bits) or Long when larger, numbers with a point or an
// exponent Double, true/false Boolean, null Empty, strings String, objects and arrays collections
// of kind Object / Array. Writing keeps these apart: Integer 1 -> 1, Double 1.0 -> 1.0, True -> true.
// Empty, Null and Missing write as null. Bytes, NaN, infinities, other objects and text that is not
// valid UTF-8 cannot be written and raise (13 for the kinds, 5 for the others).
//
// Keys: object keys compare without regard to case, like every KeyedCollection key, and keep the
// spelling of their first write; a text that repeats a key (in any case) keeps the first position
// with the last value. An empty key is refused. Key order is kept both ways.
//
// Errors: an invalid text raises 5 with the byte position and the reason; nesting deeper than 256
// levels is refused. Nothing is read outside the given text.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/KeyedCollection.h"

namespace pv {

std::shared_ptr<KeyedCollection> NewJsonObject();
std::shared_ptr<KeyedCollection> NewJsonArray();

// A whole JSON text holding an object or an array (white space and a UTF-8 BOM around it allowed).
std::shared_ptr<KeyedCollection> ParseJsonText(std::string_view text);
// The same without raising: nullptr and the reason in errText.
std::shared_ptr<KeyedCollection> ParseJsonText(std::string_view text, std::string& errText);
// Any JSON value: a scalar as a Variant, an object or array as a collection in a Variant.
Variant ParseJsonValue(std::string_view text);

// The object or array at the start of a buffer (after an optional BOM and white space); the bytes
// behind its closing bracket are ignored. usedBytes receives how many bytes the JSON took, counted
// from the start of the buffer.
std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::span<const uint8_t> data, size_t* usedBytes = nullptr);
std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::string_view data, size_t* usedBytes = nullptr);
// The same without raising: nullptr and the reason in errText.
std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::span<const uint8_t> data, std::string& errText,
                                                 size_t* usedBytes = nullptr);

// Compact JSON text. A collection of kind None writes as an array when it has items and none of them
// has a key, else as an object.
std::string SerializeToJson(const KeyedCollection& value);
std::string SerializeToJson(const Variant& value);

} // namespace pv

/*
 * Turns JSON text into KeyedCollection trees and back, with the nlohmann library doing the
 * character work. Reading runs through ParseRange, whose Builder receives the parser's events and
 * fills the collections as they arrive; the prefix readers first find the end of the leading
 * object or array and hand over just that part. Writing takes two steps: ToJson and
 * CollectionToJson call each other to copy the values into an ordered_json tree, then Dump makes
 * the text. Readers with an errText parameter return nullptr and a reason; the raising ones use
 * the same path and pass the reason to JsonError.
 */
#include "platform/core/Json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/VbError.h"

namespace pv {

namespace {

using ojson = nlohmann::ordered_json;
// Limits the open containers while reading and the recursion while writing, where a collection
// that holds itself would otherwise never end.
constexpr size_t kMaxDepth = 256;

[[noreturn]] void JsonError(const std::string& what) {
    Raise(vberr::InvalidCall, "Invalid JSON: " + what);
}

// Builds collections straight from the parser's events (no intermediate tree).
class Builder {
  public:
    // Receives the value that is put while no container is open. An outermost container lands here
    // still empty and is filled through stack_ afterwards.
    Variant root;
    std::string error;

    bool null() { return Put(Variant()); }
    bool boolean(bool v) { return Put(Variant(v)); }
    bool number_integer(int64_t v) {
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return Put(Variant(static_cast<int32_t>(v)));
        return Put(Variant(static_cast<long long>(v)));
    }
    // Whole numbers without a minus sign come here, so just the upper limits are tested:
    // 2147483647 stays Integer, 2147483648 becomes Long, and 9223372036854775808 no longer fits a
    // signed 64-bit value and becomes Double, which may round.
    bool number_unsigned(uint64_t v) {
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return Put(Variant(static_cast<int32_t>(v)));
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Put(Variant(static_cast<long long>(v)));
        return Put(Variant(static_cast<double>(v)));
    }
    // Whole numbers too long for 64 bits also arrive here, because the parser falls back to a
    // double for them.
    bool number_float(double v, const std::string& text) {
        if (!std::isfinite(v)) return Fail("the number " + text + " is out of range");
        return Put(Variant(v));
    }
    bool string(std::string& v) { return Put(Variant(std::move(v))); }
    bool binary(ojson::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(size_t) { return Open(JsonKind::Object); }
    // Holds the name until its value arrives and Put uses it. An empty key marks a keyless item in
    // a collection, so it cannot name a property.
    bool key(std::string& k) {
        if (k.empty()) return Fail("an object has an empty key");
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(JsonKind::Array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        // Drop the library's "[json.exception...] " prefix.
        if (auto p = what.find("] "); p != std::string::npos && what.rfind("[json.exception", 0) == 0)
            what.erase(0, p + 2);
        return Fail(what + " (byte " + std::to_string(position) + ")");
    }

  private:
    // Keeps the first reason and returns false, which tells the parser to stop.
    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    // Stores a scalar or a just opened container in the innermost open container. Objects use Prop
    // and not Add, because Add raises on a repeated key while Prop replaces the item:
    // {"a":1,"A":2} ends as one item with the key a and the value 2.
    bool Put(Variant v) {
        if (stack_.empty()) {
            root = std::move(v);
            return true;
        }
        KeyedCollection& top = *stack_.back();
        if (top.Kind() == JsonKind::Array)
            top.Add(std::move(v));
        else
            top.Prop(key_, std::move(v));
        return true;
    }
    // The new container must go into its parent before it is pushed, while the parent is still on
    // top and key_ still holds its name. That is why one key_ is enough for nested objects: an
    // inner key overwrites it after the outer one was used. Parent and stack_ share the container,
    // so items added later appear in the tree.
    bool Open(JsonKind kind) {
        if (stack_.size() >= kMaxDepth)
            return Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        auto c = std::make_shared<KeyedCollection>(true, kind);
        Put(Variant(c));
        stack_.push_back(std::move(c));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    std::vector<std::shared_ptr<KeyedCollection>> stack_;
    std::string key_;
};

// Parses exactly [first, last); returns false with the reason in error.
bool ParseRange(const char* first, const char* last, Variant& out, std::string& error) {
    // The parser would take a NUL byte for the end of the text; JSON never holds a raw one.
    if (first != last) {
        if (const void* nul = std::memchr(first, 0, static_cast<size_t>(last - first))) {
            error =
                "a NUL byte in the text (byte " + std::to_string(static_cast<const char*>(nul) - first) + ")";
            return false;
        }
    }
    Builder b;
    bool ok;
    try {
        // The last argument makes the parser refuse text behind the value. Errors raised by the
        // collections during the events come out as exceptions and are turned into a reason too,
        // so the readers with errText need not catch them.
        ok = ojson::sax_parse(first, last, &b, nlohmann::detail::input_format_t::json, true);
    } catch (const VbError& e) {
        error = e.Description();
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!ok) {
        error = b.error.empty() ? "the text is not valid" : b.error;
        return false;
    }
    // Assigned on success alone, so the caller's Variant keeps its value when parsing fails.
    out = std::move(b.root);
    return true;
}

std::shared_ptr<KeyedCollection> AsContainer(const Variant& v) {
    if (!v.IsObject()) return nullptr;
    return std::dynamic_pointer_cast<KeyedCollection>(v.ToObject());
}

size_t SkipBomAndSpace(std::string_view s) {
    size_t i = 0;
    if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    return i;
}

// End (one past the closing bracket) of the object or array starting at s[start], or npos.
size_t FindContainerEnd(std::string_view s, size_t start) {
    // Both bracket kinds share one count; a mismatch such as [} passes here and is refused by the
    // parser later. Brackets inside strings do not count, and a backslash skips the next character
    // so that an escaped quote does not end the string. {"a":"}"} gives 9, where counting the
    // inner bracket would give 7.
    size_t depth = 0;
    bool inString = false;
    for (size_t i = start; i < s.size(); ++i) {
        char c = s[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0) return std::string_view::npos;
            if (--depth == 0) return i + 1;
        }
    }
    return std::string_view::npos;
}

// Parses from the start of the buffer, BOM and white space included, so byte positions in errors
// and usedBytes count from the same point. With two spaces before {"a":1} and other bytes behind
// it, start is 2 and end is 9. On failure usedBytes is not written.
std::shared_ptr<KeyedCollection> ParsePrefixImpl(std::string_view s, std::string& error, size_t* usedBytes) {
    size_t start = SkipBomAndSpace(s);
    if (start >= s.size() || (s[start] != '{' && s[start] != '[')) {
        error = "the data does not start with a JSON object or array";
        return nullptr;
    }
    size_t end = FindContainerEnd(s, start);
    if (end == std::string_view::npos) {
        error = "the JSON object or array is not closed";
        return nullptr;
    }
    Variant v;
    if (!ParseRange(s.data(), s.data() + end, v, error)) return nullptr;
    if (usedBytes) *usedBytes = end;
    return AsContainer(v);
}

ojson ToJson(const Variant& v, size_t depth);

ojson CollectionToJson(const KeyedCollection& c, size_t depth) {
    if (depth > kMaxDepth)
        JsonError("nested deeper than " + std::to_string(kMaxDepth) +
                  " levels (or a collection holds itself)");
    bool asArray = c.Kind() == JsonKind::Array;
    // A single keyed item makes the whole collection an object, and a keyless item beside it then
    // raises below.
    if (c.Kind() == JsonKind::None) {
        asArray = c.Count() > 0;
        for (int i = 0; i < c.Count() && asArray; ++i)
            asArray = c.KeyByIndex(i).empty();
    }
    if (asArray) {
        ojson a = ojson::array();
        for (int i = 0; i < c.Count(); ++i)
            a.push_back(ToJson(c.ItemAt(i), depth + 1));
        return a;
    }
    ojson o = ojson::object();
    for (int i = 0; i < c.Count(); ++i) {
        const std::string& k = c.KeyByIndex(i);
        if (k.empty()) JsonError("an item of a JSON object has no key");
        // Where the collection allows repeated keys, emplace keeps the first of two identically
        // spelled ones.
        o.emplace(k, ToJson(c.ItemAt(i), depth + 1));
    }
    return o;
}

// Arrays and collections both add one to depth, so mixed nesting is limited as well.
ojson ToJson(const Variant& v, size_t depth) {
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing:
        return nullptr;
    case VarType::Boolean:
        return v.ToBool();
    case VarType::Integer:
    case VarType::Long:
        return v.ToLong();
    case VarType::Double: {
        double d = v.ToDouble();
        // The library would write such a number as null without an error.
        if (!std::isfinite(d)) JsonError("NaN and infinity cannot be written");
        return d;
    }
    case VarType::String:
        return v.AsString();
    case VarType::Bytes:
        Raise(vberr::TypeMismatch, "Type mismatch: a byte array cannot be written as JSON");
    case VarType::Array: {
        if (depth > kMaxDepth) JsonError("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        ojson a = ojson::array();
        for (auto& x : v.AsArray())
            a.push_back(ToJson(x, depth + 1));
        return a;
    }
    case VarType::Object: {
        auto c = AsContainer(v);
        if (!c)
            Raise(vberr::TypeMismatch,
                  "Type mismatch: an object of type " + v.TypeName() + " cannot be written as JSON");
        return CollectionToJson(*c, depth);
    }
    }
    return nullptr;
}

// Strings enter the tree unchecked; dump finds invalid UTF-8 when it writes them and throws
// type_error.
std::string Dump(const ojson& j) {
    try {
        return j.dump();
    } catch (const ojson::type_error&) {
        JsonError("a text is not valid UTF-8");
    }
}

} // namespace

std::shared_ptr<KeyedCollection> NewJsonObject() {
    return std::make_shared<KeyedCollection>(true, JsonKind::Object);
}
std::shared_ptr<KeyedCollection> NewJsonArray() {
    return std::make_shared<KeyedCollection>(true, JsonKind::Array);
}

// A scalar is valid JSON but gives no container, so it is reported as an error here;
// ParseJsonValue accepts it.
std::shared_ptr<KeyedCollection> ParseJsonText(std::string_view text, std::string& errText) {
    Variant v;
    if (!ParseRange(text.data(), text.data() + text.size(), v, errText)) return nullptr;
    auto c = AsContainer(v);
    if (!c) errText = "the text holds no JSON object or array";
    return c;
}

std::shared_ptr<KeyedCollection> ParseJsonText(std::string_view text) {
    std::string err;
    auto c = ParseJsonText(text, err);
    if (!c) JsonError(err);
    return c;
}

Variant ParseJsonValue(std::string_view text) {
    Variant v;
    std::string err;
    if (!ParseRange(text.data(), text.data() + text.size(), v, err)) JsonError(err);
    return v;
}

std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::span<const uint8_t> data, std::string& errText,
                                                 size_t* usedBytes) {
    std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
    return ParsePrefixImpl(s, errText, usedBytes);
}

std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::span<const uint8_t> data, size_t* usedBytes) {
    std::string err;
    auto c = ParseJsonPrefix(data, err, usedBytes);
    if (!c) JsonError(err);
    return c;
}

std::shared_ptr<KeyedCollection> ParseJsonPrefix(std::string_view data, size_t* usedBytes) {
    std::string err;
    auto c = ParsePrefixImpl(data, err, usedBytes);
    if (!c) JsonError(err);
    return c;
}

std::string SerializeToJson(const KeyedCollection& value) {
    return Dump(CollectionToJson(value, 0));
}
std::string SerializeToJson(const Variant& value) {
    return Dump(ToJson(value, 0));
}

std::string KeyedCollection::SerializeToJson() const {
    // The pv:: is needed, since inside the class the plain name finds the member, which hides the
    // free functions.
    return pv::SerializeToJson(*this);
}

Bytes KeyedCollection::SerializeToJsonUtf8() const {
    std::string s = SerializeToJson();
    return Bytes(s.begin(), s.end());
}

} // namespace pv

/*
 * Runs Lua scripts in a restricted state under limits on time, instructions and memory, and lets
 * scripts and host objects call each other. Loading text, calling procedures and reading or
 * writing globals go through Impl::Protected, which renews the budgets at the outermost level,
 * runs the job under lua_pcall and turns a failure into a recorded ScriptError. Values cross the
 * border in PushVariant and ToVariant; objects travel as userdata whose metamethods end in
 * DispatchObject::Invoke. Callbacks that can throw run inside Guard, which turns C++ exceptions
 * into Lua errors. The allocator, the count hook and the callbacks share one Impl, reached through
 * the allocator's user data.
 */
#include "platform/script/ScriptHost.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "platform/core/VbError.h"
#include "platform/script/LuaPatterns.h"

namespace pv {

namespace {

// Both names are registry keys of metatables. luaL_testudata compares against them to tell an
// ObjectBox from a BytesBox before the cast.
constexpr const char* kObjectMeta = "pv.object";
constexpr const char* kBytesMeta = "pv.bytes";
// Limits are looked at once per period, so a script can overrun by up to one period: a limit of
// 2500 instructions is noticed at 3000.
constexpr int kHookPeriod = 1000;
// Bounds the recursion of both conversions. Without it a table that contains itself would recurse
// until the C stack ran out. Depths 0 to 31 pass, so 32 nested levels are accepted and the next
// one raises.
constexpr int kMaxTableDepth = 32;
// Lua's memory up to this is not charged (a state with its libraries and a script take far less); beyond
// it, charged in steps of kChargeStep. Copies of values shorter than kChargedCopy are not charged.
constexpr size_t kUnchargedLuaBytes = size_t(256) << 10;
constexpr size_t kChargeStep = size_t(256) << 10;
constexpr size_t kChargedCopy = size_t(64) << 10;
char kMissingTag; // address identifies the Missing marker

// The lambda takes unsigned char because std::tolower is undefined for the negative values a plain
// char may hold.
std::string Lower(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

// Lives inside memory owned by Lua: built with placement new, destroyed by the __gc metamethod.
// Its reference keeps the host object alive as long as the script can reach the userdata.
struct ObjectBox {
    std::shared_ptr<DispatchObject> object;
};
// Lua's allocator counts only the box itself, not the buffer that data owns, so large copies are
// reported separately through ChargeCopy.
struct BytesBox {
    Bytes data;
};

} // namespace

// The state of one host. Its address is handed to lua_newstate as user data, so it must not move
// while L is open.
struct ScriptHost::Impl {
    ScriptHost* self = nullptr;
    std::string language;
    Limits limits;
    lua_State* L = nullptr;
    size_t memoryUsed = 0;
    // Follows the peak, not the current use: freeing does not lower it, so memory that is freed
    // and taken again is charged once.
    size_t memoryCharged = 0; // of Lua's memory, told to limits.charge
    std::string chargeRefused; // why limits.charge refused Lua more memory
    bool memoryLimitHit = false;
    uint64_t instructionsUsed = 0;
    bool instructionLimitHit = false; // the instruction count, the time or a stop ended the script
    // The maximum time point means that no time limit applies.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const char* limitText = "";
    // Number of Protected calls in progress. It exceeds 1 when a script calls an object that calls
    // back into this host.
    int depth = 0;
    // A Lua error raised by Guard carries only text, so the error number travels beside it here
    // until RecordError picks it up.
    int32_t pendingNumber = 0;
    ScriptError lastError;
    std::string lastErrorText;
    // Names are stored in lower case and are unique, as RegisterCreatable replaces an existing
    // entry.
    std::vector<std::pair<std::string, ObjectFactory>> creatables;

    void Open();
    void Close();
    // Runs fn inside a protected call; script errors are recorded, never thrown. False on error.
    bool Protected(const std::function<int(lua_State*)>& fn);
    void RecordError(int status);
};

namespace {

using Impl = ScriptHost::Impl;

Impl* GetImpl(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<Impl*>(ud);
}

// Follows the lua_Alloc contract: a size of 0 frees, and null reports failure, on which Lua
// collects garbage and tries again before it raises a memory error. No exception may leave this
// function, because its callers are Lua's C frames.
void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* im = static_cast<Impl*>(ud);
    // For a new block Lua passes a type tag in osize instead of a size, so it must not enter the
    // count.
    size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        im->memoryUsed -= old;
        return nullptr;
    }
    const size_t used = im->memoryUsed - old + nsize;
    // Only growth is tested against the limits, so a shrinking block is never refused, even when a
    // lowered limit is already exceeded.
    if (nsize > old && used > im->limits.memoryBytes) {
        im->memoryLimitHit = true;
        return nullptr;
    }
    if (nsize > old && im->limits.charge && used > kUnchargedLuaBytes + im->memoryCharged) {
        // Rounds the uncovered part up to whole steps. With 600 KB in use and nothing charged, 344
        // KB lie above the allowance and 512 KB are charged; the next charge comes when use passes
        // 768 KB.
        const size_t more = (used - kUnchargedLuaBytes - im->memoryCharged + kChargeStep - 1) / kChargeStep * kChargeStep;
        try {
            // Charged before the memory is taken, and added to memoryCharged only if the call
            // returns, so a refused step is asked for again next time.
            im->limits.charge(more);
        } catch (const VbError& e) {
            im->chargeRefused = e.Description();
            return nullptr;
        } catch (...) {
            im->chargeRefused = "not enough memory";
            return nullptr;
        }
        im->memoryCharged += more;
    }
    // When realloc fails the old block stays valid and still belongs to Lua, so memoryUsed is
    // updated only after success.
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    im->memoryUsed = used;
    return p;
}

// Before a copy of `bytes` is made for a value passed between the script and an object.
void ChargeCopy(lua_State* L, size_t bytes) {
    Impl* im = GetImpl(L);
    // The charge may throw to refuse the copy. Callers therefore run inside Guard, which turns the
    // refusal into a script error.
    if (bytes >= kChargedCopy && im->limits.charge) im->limits.charge(bytes);
}

} // namespace

// Raises the script error that ends a script past its limits; nothing when it may go on.
void CheckScriptLimits(lua_State* L) {
    Impl* im = GetImpl(L);
    // Once a limit is hit, each later check raises the same text again until the flag is reset by
    // an outermost Protected call or by Close.
    if (im->instructionLimitHit) luaL_error(L, "%s", im->limitText);
    const char* why = nullptr;
    if (im->instructionsUsed > im->limits.instructions) why = "script ran too long (instruction limit reached)";
    else if (im->limits.stop && im->limits.stop->load()) why = "script stopped (the host is stopping)";
    else if (std::chrono::steady_clock::now() > im->deadline) why = "script ran too long (time limit reached)";
    if (!why) return;
    // Set before the error is raised, so that GuardedProtectedCall can tell this error from an
    // ordinary one that a script may catch.
    im->instructionLimitHit = true;
    im->limitText = why;
    luaL_error(L, "%s", why);
}

namespace {

// Lua calls this after each kHookPeriod virtual machine instructions. The count does not advance
// inside a C function, so long work there has to call CheckScriptLimits itself.
void CountHook(lua_State* L, lua_Debug*) {
    GetImpl(L)->instructionsUsed += kHookPeriod;
    CheckScriptLimits(L);
}

// Every C function called by Lua runs its body through Guard: C++ exceptions must not cross Lua's
// frames, so they become Lua errors at the calling script line.
template <class F>
int Guard(lua_State* L, F&& body) {
    {
        // The enclosing braces destroy message before lua_error, which may leave by longjmp and
        // skip destructors. By then the text has been copied onto the Lua stack.
        std::string message;
        int32_t number = 0;
        try {
            return body();
        } catch (const VbError& e) {
            message = e.Description();
            number = e.Number();
        } catch (const std::bad_alloc&) {
            message = "not enough memory";
            number = vberr::OutOfMemory;
        } catch (const std::exception& e) {
            message = e.what();
            number = 51;
        } catch (...) {
            message = "internal error";
            number = 51;
        }
        GetImpl(L)->pendingNumber = number;
        // Level 1 is the caller of this C function. For a script line this adds a prefix such as
        // "script:12: ", the form HasPosition and RecordError look for; for a caller without line
        // information it adds an empty string.
        luaL_where(L, 1);
        lua_pushlstring(L, message.data(), message.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// ---- Variant <-> Lua ----

void PushVariant(lua_State* L, const Variant& v, int depth = 0);

// A null object becomes nil, so a box made here holds a non-null pointer. Each push creates a new
// userdata: two pushes of one object compare equal through ObjectEq but are different table keys.
void PushObject(lua_State* L, std::shared_ptr<DispatchObject> object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    void* mem = lua_newuserdatauv(L, sizeof(ObjectBox), 0);
    new (mem) ObjectBox{std::move(object)};
    // The metatable comes last because it brings __gc, which must not see a box that has not been
    // constructed.
    luaL_setmetatable(L, kObjectMeta);
}

void PushBytes(lua_State* L, Bytes data) {
    void* mem = lua_newuserdatauv(L, sizeof(BytesBox), 0);
    new (mem) BytesBox{std::move(data)};
    luaL_setmetatable(L, kBytesMeta);
}

// A value no longer needed where it came from (a call's result, an argument handed back): its bytes move
// into the script's value instead of being copied.
void PushVariant(lua_State* L, Variant&& v) {
    // Only a byte array at the top level is moved. One inside an array takes the copying overload
    // and its charge.
    if (v.IsBytes()) PushBytes(L, std::move(v.AsBytes()));
    else PushVariant(L, std::as_const(v));
}

// Empty and Null both become nil, so the difference is lost on the way back, where nil becomes
// Empty.
void PushVariant(lua_State* L, const Variant& v, int depth) {
    // Each recursion level reserves its own slots, since a C function is promised only a small
    // fixed number of them.
    luaL_checkstack(L, 3, nullptr);
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: lua_pushnil(L); break;
    case VarType::Missing: lua_pushlightuserdata(L, &kMissingTag); break;
    case VarType::Boolean: lua_pushboolean(L, v.ToBool()); break;
    case VarType::Integer:
    case VarType::Long: lua_pushinteger(L, static_cast<lua_Integer>(v.ToLong())); break;
    case VarType::Double: lua_pushnumber(L, v.ToDouble()); break;
    // No ChargeCopy here: the copy is made in Lua's own memory, which Allocate already counts.
    case VarType::String: lua_pushlstring(L, v.AsString().data(), v.AsString().size()); break;
    case VarType::Bytes:
        ChargeCopy(L, v.AsBytes().size());
        PushBytes(L, v.AsBytes());
        break;
    case VarType::Object: PushObject(L, v.ToObject()); break;
    case VarType::Array: {
        if (depth >= kMaxTableDepth) Raise(vberr::TypeMismatch, "Array nested too deeply");
        const auto& a = v.AsArray();
        // The size is only a hint for preallocation. The cap keeps the cast to int in range, and a
        // longer array still fits because the table grows as it is filled.
        lua_createtable(L, static_cast<int>(std::min<size_t>(a.size(), 1 << 20)), 0);
        for (size_t i = 0; i < a.size(); ++i) {
            PushVariant(L, a[i], depth + 1);
            // Moves from 0-based to 1-based positions. An Empty element is stored as nil and
            // leaves its key absent: 5, Empty, 7 gives the keys 1 and 3, which ToVariant would
            // refuse if handed back.
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        break;
    }
    }
}

// Converts the value at idx and raises through Raise, so it needs Guard above it. Bytes and text
// are copied, while an object is passed as another reference to the same instance.
Variant ToVariant(lua_State* L, int idx, int depth = 0) {
    // Pushing keys and elements below would shift a relative index such as -1.
    idx = lua_absindex(L, idx);
    switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return Variant();
    case LUA_TBOOLEAN: return Variant(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER:
        if (lua_isinteger(L, idx)) {
            lua_Integer i = lua_tointeger(L, idx);
            // 5 arrives as an int and 3000000000 as a long long. A float with a whole value, such
            // as 2.0, is not an integer to Lua and stays a double.
            if (i >= INT32_MIN && i <= INT32_MAX) return Variant(static_cast<int>(i));
            return Variant(static_cast<long long>(i));
        }
        return Variant(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        ChargeCopy(L, len);
        return Variant(std::string(s, len));
    }
    case LUA_TLIGHTUSERDATA:
        if (lua_touserdata(L, idx) == &kMissingTag) return Variant::Missing();
        break;
    case LUA_TUSERDATA:
        if (auto* box = static_cast<ObjectBox*>(luaL_testudata(L, idx, kObjectMeta))) return Variant(box->object);
        if (auto* box = static_cast<BytesBox*>(luaL_testudata(L, idx, kBytesMeta))) {
            ChargeCopy(L, box->data.size());
            return Variant(box->data);
        }
        break;
    case LUA_TTABLE: {
        if (depth >= kMaxTableDepth) Raise(vberr::TypeMismatch, "Table nested too deeply to pass");
        luaL_checkstack(L, 3, nullptr);
        // The raw length ignores a __len metamethod, so no script code runs here. For a table with
        // holes it may be any border, which is why the keys are counted as well.
        lua_Unsigned n = lua_rawlen(L, idx);
        size_t keys = 0;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            // Drops the value and leaves the key on top for the next lua_next. The key is
            // inspected without lua_tolstring, which would change a numeric key in place and
            // confuse the traversal.
            lua_pop(L, 1);
            ++keys;
            if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1 || lua_Unsigned(lua_tointeger(L, -1)) > n) {
                lua_pop(L, 1);
                Raise(vberr::TypeMismatch, "Only a table with the keys 1 to n can be passed as an array");
            }
        }
        // The keys are distinct and lie in 1 to n, so a count of n proves that none is absent. An
        // empty table gives 0 and 0 and becomes an empty array.
        if (keys != n) Raise(vberr::TypeMismatch, "Only a table with the keys 1 to n can be passed as an array");
        VariantArray a;
        a.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            a.push_back(ToVariant(L, -1, depth + 1));
            lua_pop(L, 1);
        }
        return Variant(std::move(a));
    }
    default: break;
    }
    Raise(vberr::TypeMismatch, std::string("A Lua ") + luaL_typename(L, idx) + " value cannot be passed");
}

// Uses luaL_testudata with Raise rather than luaL_checkudata, so that the failure carries an error
// number through Guard.
ObjectBox& CheckObject(lua_State* L, int idx) {
    auto* box = static_cast<ObjectBox*>(luaL_testudata(L, idx, kObjectMeta));
    if (!box) Raise(vberr::ObjectRequired, "Object required");
    return *box;
}

std::string MemberName(lua_State* L, int idx) {
    // Tests the exact type because lua_tolstring would also accept a number; obj[1] is refused
    // here.
    if (lua_type(L, idx) != LUA_TSTRING) Raise(vberr::NotSupported, "Object members are named by text");
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string(s, len);
}

// ---- object userdata ----

int MemberCall(lua_State* L) {
    // Body of the closure that ObjectIndex returns: upvalue 1 is the object, upvalue 2 the member
    // name. It returns the result followed by all arguments as Invoke left them, so a script can
    // pick up changed arguments: local r, a = obj.Read(a).
    return Guard(L, [&]() -> int {
        auto* box = static_cast<ObjectBox*>(lua_touserdata(L, lua_upvalueindex(1)));
        std::string name = lua_tostring(L, lua_upvalueindex(2));
        int top = lua_gettop(L);
        // obj:Run(5) passes the object as argument 1 and obj.Run(5) does not; both end up with the
        // single argument 5. The raw comparison does not call __eq.
        int first = (top >= 1 && lua_rawequal(L, 1, lua_upvalueindex(1))) ? 2 : 1;
        std::vector<Variant> args;
        // Cannot be negative: first is 2 only when at least one argument exists.
        args.reserve(static_cast<size_t>(top - first + 1));
        for (int i = first; i <= top; ++i) args.push_back(ToVariant(L, i));
        // A reference of its own keeps the object alive through Invoke, whatever the call does to
        // other references.
        std::shared_ptr<DispatchObject> keep = box->object;
        Variant result = keep->Invoke(name, CallKind::Method, args);
        luaL_checkstack(L, static_cast<int>(args.size()) + 2, "too many results");
        PushVariant(L, std::move(result));
        for (auto& a : args) PushVariant(L, std::move(a));
        return 1 + static_cast<int>(args.size());
    });
}

// Reading a member has to decide at once between fetching a property and handing back something
// callable, because Lua looks the name up before it knows whether a call follows.
int ObjectIndex(lua_State* L) {
    return Guard(L, [&]() -> int {
        ObjectBox& box = CheckObject(L, 1);
        std::string name = MemberName(L, 2);
        int kinds = box.object->MemberKinds(name);
        if (kinds == 0)
            Raise(vberr::NotSupported,
                  "Object doesn't support this property or method: " + box.object->TypeName() + "." + name);
        // A value is fetched only when the object describes the name as readable and not as a
        // method. A name that is both, or an object that does not describe its members, yields a
        // closure, so the script must write the call.
        bool propertyOnly = kinds != DispatchObject::MembersNotDescribed &&
                            (kinds & int(CallKind::PropertyGet)) && !(kinds & int(CallKind::Method));
        if (!propertyOnly) {
            lua_pushvalue(L, 1);
            lua_pushlstring(L, name.data(), name.size());
            // The closure holds the userdata itself, so a method kept in a variable still works
            // after the script drops the object.
            lua_pushcclosure(L, MemberCall, 2);
            return 1;
        }
        std::shared_ptr<DispatchObject> keep = box.object;
        Variant value = keep->Invoke(name, CallKind::PropertyGet, {});
        PushVariant(L, std::move(value));
        return 1;
    });
}

int ObjectNewIndex(lua_State* L) {
    return Guard(L, [&]() -> int {
        ObjectBox& box = CheckObject(L, 1);
        std::string name = MemberName(L, 2);
        Variant value = ToVariant(L, 3);
        // Objects are assigned by reference and other values by value, as Set and Let do in Visual
        // Basic. Assigning nil passes Empty with PropertyLet.
        CallKind kind = value.IsObject() ? CallKind::PropertySet : CallKind::PropertyLet;
        std::shared_ptr<DispatchObject> keep = box.object;
        keep->Invoke(name, kind, std::span<Variant>(&value, 1));
        return 0;
    });
}

// Runs the destructor only; Lua frees the memory of the userdata itself.
int ObjectGc(lua_State* L) {
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
    if (box) box->~ObjectBox();
    return 0;
}

int ObjectToString(lua_State* L) {
    return Guard(L, [&]() -> int {
        std::string name = CheckObject(L, 1).object->TypeName();
        lua_pushlstring(L, name.data(), name.size());
        return 1;
    });
}

// Compares the identity of the host objects. Lua calls __eq only when the two userdata are not
// already the same value.
int ObjectEq(lua_State* L) {
    auto* a = static_cast<ObjectBox*>(luaL_testudata(L, 1, kObjectMeta));
    auto* b = static_cast<ObjectBox*>(luaL_testudata(L, 2, kObjectMeta));
    lua_pushboolean(L, a && b && a->object == b->object);
    return 1;
}

// ---- byte arrays ----

int BytesGc(lua_State* L) {
    auto* box = static_cast<BytesBox*>(lua_touserdata(L, 1));
    if (box) box->~BytesBox();
    return 0;
}

int BytesLen(lua_State* L) {
    auto* box = static_cast<BytesBox*>(luaL_checkudata(L, 1, kBytesMeta));
    lua_pushinteger(L, static_cast<lua_Integer>(box->data.size()));
    return 1;
}

// Returns the raw content, zero bytes included, not a printable form. This makes tostring(b) the
// inverse of Bytes(s).
int BytesToString(lua_State* L) {
    auto* box = static_cast<BytesBox*>(luaL_checkudata(L, 1, kBytesMeta));
    lua_pushlstring(L, reinterpret_cast<const char*>(box->data.data()), box->data.size());
    return 1;
}

// Unlike ObjectEq this compares content, so two separate arrays with the same bytes are equal.
int BytesEq(lua_State* L) {
    auto* a = static_cast<BytesBox*>(luaL_testudata(L, 1, kBytesMeta));
    auto* b = static_cast<BytesBox*>(luaL_testudata(L, 2, kBytesMeta));
    lua_pushboolean(L, a && b && a->data == b->data);
    return 1;
}

int MakeBytes(lua_State* L) {
    // Nil or no argument gives an empty array. A byte array is copied, so the two can change
    // independently.
    return Guard(L, [&]() -> int {
        Bytes data;
        if (lua_type(L, 1) == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, 1, &len);
            ChargeCopy(L, len);
            data.assign(s, s + len);
        } else if (auto* box = static_cast<BytesBox*>(luaL_testudata(L, 1, kBytesMeta))) {
            ChargeCopy(L, box->data.size());
            data = box->data;
        } else if (lua_type(L, 1) == LUA_TTABLE) {
            // The table has to meet ToVariant's rule of keys 1 to n. Then {65, 66} gives two
            // bytes, while 256 or -1 raises Overflow instead of being cut to eight bits.
            Variant v = ToVariant(L, 1);
            for (auto& e : v.AsArray()) {
                int32_t b = e.ToInt();
                if (b < 0 || b > 255) Raise(vberr::Overflow, "A byte must lie between 0 and 255");
                data.push_back(static_cast<uint8_t>(b));
            }
        } else if (!lua_isnoneornil(L, 1)) {
            Raise(vberr::TypeMismatch, "Bytes expects a string, a table of numbers or a byte array");
        }
        PushBytes(L, std::move(data));
        return 1;
    });
}

// ---- globals of the sandbox ----

int CreateObjectFn(lua_State* L) {
    // Scripts can create only classes the host registered, in any letter case. A registered
    // factory that returns null gets a message different from that of an unknown class.
    return Guard(L, [&]() -> int {
        if (lua_type(L, 1) != LUA_TSTRING) Raise(vberr::TypeMismatch, "CreateObject expects a class name");
        std::string name = lua_tostring(L, 1);
        Impl* im = GetImpl(L);
        std::string lower = Lower(name);
        for (auto& [cls, factory] : im->creatables) {
            if (cls != lower) continue;
            auto object = factory();
            if (!object) Raise(vberr::CantCreateObject, "Cannot create object: " + name);
            PushObject(L, std::move(object));
            return 1;
        }
        Raise(vberr::CantCreateObject,
              "Cannot create object: class '" + name + "' is not available to scripts");
    });
}

// Only a full collection and the memory count are offered, so a script cannot stop or retune the
// collector.
int RestrictedCollectGarbage(lua_State* L) {
    const char* opt = luaL_optstring(L, 1, "collect");
    if (std::strcmp(opt, "collect") == 0) {
        lua_gc(L, LUA_GCCOLLECT);
        lua_pushinteger(L, 0);
        return 1;
    }
    if (std::strcmp(opt, "count") == 0) {
        int kb = lua_gc(L, LUA_GCCOUNT);
        int rest = lua_gc(L, LUA_GCCOUNTB);
        // Lua reports whole kilobytes and the remaining bytes apart: 300 and 512 give 300.5.
        lua_pushnumber(L, kb + rest / 1024.0);
        return 1;
    }
    return luaL_error(L, "collectgarbage option '%s' is not available", opt);
}

// pcall and xpcall must not swallow the end of a runaway script.
int GuardedProtectedCall(lua_State* L) {
    // The original function is upvalue 1. It is placed below the arguments, called, and its
    // results are returned unchanged.
    int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    // The original call has just turned the limit error into a normal return. Raising it again
    // carries it out through each enclosing pcall, so catching errors in a loop cannot keep a
    // script alive.
    if (GetImpl(L)->instructionLimitHit) CheckScriptLimits(L);
    return lua_gettop(L);
}

void WrapProtectedCall(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, GuardedProtectedCall, 1);
    lua_setglobal(L, name);
}

// Accepts "script:12: text" and "line:3: text", whose prefixes are the chunk names given by
// LoadScriptText and ExecuteLine. "script: text" and "script:12" are rejected, which lets
// RecordError rely on finding two colons around a number.
bool HasPosition(const char* msg) {
    for (const char* chunk : {"script:", "line:"}) {
        size_t n = std::strlen(chunk);
        if (std::strncmp(msg, chunk, n) != 0) continue;
        const char* p = msg + n;
        if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (*p == ':') return true;
    }
    return false;
}

// Gives every error message the script position it came from.
int MessageHandler(lua_State* L) {
    // Runs at the point of the error, before the stack unwinds, so the failing frames can still be
    // examined. A number used as an error value is converted to text in place.
    if (lua_type(L, 1) == LUA_TNUMBER) lua_tostring(L, 1);
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushfstring(L, "script error (a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    if (HasPosition(lua_tostring(L, 1))) return 1;
    lua_Debug ar;
    // Level 0 is this handler. C functions have no current line, so the search climbs to the
    // nearest script function; if there is none, the message stays as it is.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
        lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
        return 1;
    }
    return 1;
}

void SetMetatable(lua_State* L, const char* name, std::initializer_list<luaL_Reg> fns) {
    luaL_newmetatable(L, name);
    for (auto& r : fns) {
        lua_pushcfunction(L, r.func);
        lua_setfield(L, -2, r.name);
    }
    // getmetatable returns this string instead of the table, so a script cannot fetch __gc and run
    // a destructor by hand.
    lua_pushliteral(L, "locked");
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

// Runs under lua_pcall from Open because each step may raise a memory error. The io, os, package,
// debug and coroutine libraries are not opened.
int OpenSandbox(lua_State* L) {
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(L, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(L, LUA_UTF8LIBNAME, luaopen_utf8, 1);
    lua_settop(L, 0);
    // load must go because it also accepts precompiled chunks, which RunChunk refuses. Clearing a
    // name this Lua does not define has no effect.
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "print", "module"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    ReplacePatternFunctions(L);
    // Package loaders of luaL_requiref live in the registry; the script cannot reach them, but
    // there is no reason to keep them.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    // These registrations and the wrapping of pcall and xpcall must follow luaopen_base, whose
    // functions they replace or capture.
    lua_register(L, "collectgarbage", RestrictedCollectGarbage);
    WrapProtectedCall(L, "pcall");
    WrapProtectedCall(L, "xpcall");
    lua_register(L, "CreateObject", CreateObjectFn);
    lua_register(L, "Bytes", MakeBytes);
    // A script passes Missing to skip an argument. ToVariant recognises it by address alone.
    lua_pushlightuserdata(L, &kMissingTag);
    lua_setglobal(L, "Missing");

    SetMetatable(L, kObjectMeta,
                 {{"__index", ObjectIndex},
                  {"__newindex", ObjectNewIndex},
                  {"__gc", ObjectGc},
                  {"__tostring", ObjectToString},
                  {"__eq", ObjectEq}});
    SetMetatable(L, kBytesMeta,
                 {{"__gc", BytesGc}, {"__len", BytesLen}, {"__tostring", BytesToString}, {"__eq", BytesEq}});
    return 0;
}

// Carries the address of the std::function through a light userdata. It lives in Protected's
// frame, which outlasts the lua_pcall.
struct Job {
    const std::function<int(lua_State*)>* fn;
};

int JobTrampoline(lua_State* L) {
    auto* job = static_cast<Job*>(lua_touserdata(L, 1));
    // Removes the job pointer so that the function starts with an empty stack.
    lua_remove(L, 1);
    return Guard(L, [&] { return (*job->fn)(L); });
}

// luaL_loadbufferx does not skip a UTF-8 byte order mark and would report a syntax error at the
// first character.
std::string_view StripBom(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

void ValidateName(std::string_view name) {
    bool ok = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) Raise(vberr::InvalidCall, "Not a valid script name: " + std::string(name));
}

int RunChunk(lua_State* L, std::string_view text, const char* chunkName) {
    text = StripBom(text);
    // Mode "t" admits source text only. A syntax error leaves its message on the stack, and
    // lua_error passes that on.
    if (luaL_loadbufferx(L, text.data(), text.size(), chunkName, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

DispatchTable& HostTable() {
    // Built once and shared by all hosts, so the entries hold no instance. The cast is valid
    // because ScriptHost::Invoke passes itself as the object.
    static DispatchTable t = [] {
        DispatchTable d;
        auto host = [](DispatchObject& o) -> ScriptHost& { return static_cast<ScriptHost&>(o); };
        d.Add("ExposeObject", CallKind::Method, [host](DispatchObject& o, std::span<Variant> a) -> Variant {
            host(o).ExposeObject(Arg(a, 0).ToString(), Arg(a, 1).ToObject());
            return {};
        });
        d.Add("LoadScriptText", CallKind::Method, [host](DispatchObject& o, std::span<Variant> a) -> Variant {
            return host(o).LoadScriptText(Arg(a, 0).ToString());
        });
        d.Add("ExecuteLine", CallKind::Method, [host](DispatchObject& o, std::span<Variant> a) -> Variant {
            return host(o).ExecuteLine(Arg(a, 0).ToString());
        });
        d.Add("CallProcedure", CallKind::Method, [host](DispatchObject& o, std::span<Variant> a) -> Variant {
            VariantArray args;
            const Variant& list = Arg(a, 1);
            // The second argument may be an array of arguments, a single value, or Missing or
            // Empty for none.
            if (list.IsArray()) args = list.AsArray();
            else if (!list.IsMissing() && !list.IsEmpty()) args.push_back(list);
            Variant result;
            bool ok = host(o).CallProcedure(Arg(a, 0).ToString(), args, &result);
            // The third argument is an output and is written only if the caller supplied it. After
            // a failed call it becomes Empty, and the returned flag is false.
            if (a.size() > 2) a[2] = result;
            return ok;
        });
        d.Add("ClearScript", CallKind::Method, [host](DispatchObject& o, std::span<Variant>) -> Variant {
            host(o).ClearScript();
            return {};
        });
        d.Add("LastErrorText", CallKind::PropertyGet, [host](DispatchObject& o, std::span<Variant>) -> Variant {
            return host(o).LastErrorText();
        });
        return d;
    }();
    return t;
}

} // namespace

void ScriptHost::Impl::Open() {
    memoryUsed = 0;
    L = lua_newstate(Allocate, this);
    if (!L) Raise(vberr::OutOfMemory, "The script host could not start");
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookPeriod);
    lua_pushcfunction(L, OpenSandbox);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        // The message belongs to the Lua state, so it is copied before Close destroys it.
        std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "unknown";
        Close();
        Raise(vberr::OutOfMemory, "The script host could not start: " + why);
    }
}

void ScriptHost::Impl::Close() {
    if (!L) return;
    // Finalizers run now; give them a fresh budget so a slow one ends on the limit, not on a leftover.
    instructionsUsed = 0;
    instructionLimitHit = false;
    deadline = std::chrono::steady_clock::time_point::max();
    lua_close(L);
    L = nullptr;
}

void ScriptHost::Impl::RecordError(int status) {
    ScriptError e;
    e.number = pendingNumber;
    std::string msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "script error";
    // Lua does not call the message handler for memory errors, so there is no position to read.
    // The most specific known cause is chosen: a refused charge, then the host's limit, then the
    // system.
    if (status == LUA_ERRMEM) {
        msg = !chargeRefused.empty() ? chargeRefused
              : memoryLimitHit      ? "not enough memory (script memory limit reached)"
                                    : "not enough memory";
        e.number = vberr::OutOfMemory;
    } else if (HasPosition(msg.c_str())) {
        size_t colon = msg.find(':');
        size_t end = msg.find(':', colon + 1);
        e.line = std::atoi(msg.substr(colon + 1, end - colon - 1).c_str());
        msg.erase(0, end + 1);
        if (!msg.empty() && msg[0] == ' ') msg.erase(0, 1);
    }
    e.description = msg;
    lastError = e;
    lastErrorText = e.line > 0 ? "Line " + std::to_string(e.line) + ": " + e.description : e.description;
}

bool ScriptHost::Impl::Protected(const std::function<int(lua_State*)>& fn) {
    if (!L) Open();
    // Only the outermost call renews the budgets. Otherwise a script could gain fresh time and
    // instructions by calling an object that calls back into the host.
    if (depth == 0) {
        instructionsUsed = 0;
        instructionLimitHit = false;
        memoryLimitHit = false;
        chargeRefused.clear();
        deadline = limits.time.count() > 0 ? std::chrono::steady_clock::now() + limits.time
                                           : std::chrono::steady_clock::time_point::max();
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookPeriod);
    }
    pendingNumber = 0;
    // A nested call shares the stack with the callback that is still running, so everything above
    // base is removed afterwards and nothing below it is touched.
    int base = lua_gettop(L);
    lua_pushcfunction(L, MessageHandler);
    lua_pushcfunction(L, JobTrampoline);
    Job job{&fn};
    lua_pushlightuserdata(L, &job);
    ++depth;
    // The message handler sits at base + 1, below the trampoline and its one argument. Results are
    // discarded; jobs hand values out through captured variables.
    int status = lua_pcall(L, 1, 0, base + 1);
    --depth;
    bool ok = status == LUA_OK;
    if (!ok) RecordError(status);
    lua_settop(L, base);
    if (!ok) {
        // Depth and stack are already restored, so a handler may call the host again. The copy
        // keeps its error intact if such a call clears or replaces lastError.
        ScriptError copy = lastError;
        self->Error.Raise(copy);
    }
    return ok;
}

ScriptHost::ScriptHost(std::string_view language) : ScriptHost(language, Limits{}) {}

ScriptHost::ScriptHost(std::string_view language, Limits limits) : impl_(std::make_unique<Impl>()) {
    std::string lower = Lower(language);
    // Both names are accepted and kept for Language(), but the text is run as Lua in either case.
    if (lower != "lua" && lower != "vbscript")
        Raise(vberr::InvalidCall, "Script language not supported: " + std::string(language));
    impl_->self = this;
    impl_->language = std::string(language);
    impl_->limits = limits;
    impl_->Open();
}

// The state must be closed while Impl still exists, because lua_close uses its allocator and
// counters.
ScriptHost::~ScriptHost() { impl_->Close(); }

const std::string& ScriptHost::Language() const { return impl_->language; }

void ScriptHost::ExposeObject(std::string_view name, std::shared_ptr<DispatchObject> object) {
    ValidateName(name);
    SetGlobal(name, Variant(std::move(object)));
}

void ScriptHost::SetGlobal(std::string_view name, const Variant& value) {
    ValidateName(name);
    std::function<int(lua_State*)> fn = [&](lua_State* L) {
        lua_pushglobaltable(L);
        lua_pushlstring(L, name.data(), name.size());
        PushVariant(L, value);
        // A raw write bypasses any metatable the script has set on its globals, so no script code
        // runs here.
        lua_rawset(L, -3);
        return 0;
    };
    // An error raised by Lua itself has number 0, so a fallback number is used.
    if (!impl_->Protected(fn)) Raise(impl_->lastError.number ? impl_->lastError.number : vberr::OutOfMemory,
                                     impl_->lastErrorText);
}

// A global that does not exist reads as Empty. One that cannot be converted, such as a function,
// raises.
Variant ScriptHost::GetGlobal(std::string_view name) {
    Variant result;
    std::function<int(lua_State*)> fn = [&](lua_State* L) {
        lua_pushglobaltable(L);
        lua_pushlstring(L, name.data(), name.size());
        lua_rawget(L, -2);
        result = ToVariant(L, -1);
        return 0;
    };
    if (!impl_->Protected(fn)) Raise(impl_->lastError.number ? impl_->lastError.number : vberr::TypeMismatch,
                                     impl_->lastErrorText);
    return result;
}

// Globals defined by earlier texts remain, so scripts can be loaded in several pieces until
// ClearScript. A failure returns false and is kept in LastError.
bool ScriptHost::LoadScriptText(std::string_view text) {
    ClearError();
    std::function<int(lua_State*)> fn = [&](lua_State* L) { return RunChunk(L, text, "=script"); };
    return impl_->Protected(fn);
}

// Each statement is a chunk of its own: its locals end with it, while globals stay visible to
// later calls.
bool ScriptHost::ExecuteLine(std::string_view statement) {
    ClearError();
    std::function<int(lua_State*)> fn = [&](lua_State* L) { return RunChunk(L, statement, "=line"); };
    return impl_->Protected(fn);
}

namespace {
// A script-defined procedure: a global Lua function (built-ins are C functions).
bool PushProcedure(lua_State* L, std::string_view name) {
    // On true the function is left on the stack; on false nothing is. Methods taken from host
    // objects are C closures and do not count as procedures either.
    lua_pushglobaltable(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_type(L, -1) == LUA_TFUNCTION && !lua_iscfunction(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}
} // namespace

// Leaves an earlier error in place, since it does not call ClearError. If the lookup itself fails,
// the answer is false.
bool ScriptHost::HasProcedure(std::string_view name) {
    bool found = false;
    std::function<int(lua_State*)> fn = [&](lua_State* L) {
        found = PushProcedure(L, name);
        return 0;
    };
    impl_->Protected(fn);
    return found;
}

bool ScriptHost::CallProcedure(std::string_view name, std::span<const Variant> args, Variant* result) {
    ClearError();
    std::function<int(lua_State*)> fn = [&](lua_State* L) -> int {
        // Raised inside the protected call, so an unknown procedure is recorded like a script
        // error and the caller gets false, not an exception.
        if (!PushProcedure(L, name))
            Raise(vberr::NotSupported, "The script defines no procedure named '" + std::string(name) + "'");
        luaL_checkstack(L, static_cast<int>(args.size()) + 2, "too many arguments");
        for (auto& a : args) PushVariant(L, a);
        // Exactly one result is kept: a procedure that returns nothing gives Empty, and further
        // results are dropped. After a failure *result is left untouched.
        lua_call(L, static_cast<int>(args.size()), 1);
        if (result) *result = ToVariant(L, -1);
        return 0;
    };
    return impl_->Protected(fn);
}

void ScriptHost::ClearScript() {
    // Closing the state would destroy the stack that the running script and its callbacks still
    // use.
    if (impl_->depth > 0) Raise(vberr::InvalidCall, "The script host cannot be reset while its script runs");
    impl_->Close();
    ClearError();
    impl_->Open();
}

void ScriptHost::SetLimits(const Limits& limits) {
    // Instruction and memory limits are read on each check and so apply at once. The deadline is
    // computed when an outermost call starts, so a running script keeps its old one.
    impl_->limits = limits;
    impl_->memoryCharged = 0; // a new charge starts from the allowance
}

// Registering a name again, in any letter case, replaces its factory.
void ScriptHost::RegisterCreatable(std::string_view className, ObjectFactory factory) {
    std::string lower = Lower(className);
    for (auto& [cls, f] : impl_->creatables)
        if (cls == lower) {
            f = std::move(factory);
            return;
        }
    impl_->creatables.emplace_back(lower, std::move(factory));
}

const std::string& ScriptHost::LastErrorText() const { return impl_->lastErrorText; }
const ScriptError& ScriptHost::LastError() const { return impl_->lastError; }

void ScriptHost::ClearError() {
    impl_->lastError = {};
    impl_->lastErrorText.clear();
}

Variant ScriptHost::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    // Names or call kinds that are not in the table are left to the base class.
    if (auto fn = HostTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int ScriptHost::MemberKinds(std::string_view name) const { return HostTable().Kinds(name); }

} // namespace pv

#pragma once
// A sandboxed Lua 5.4 host for the start-up script and the server scripts.
//
// What a script sees:
// - The standard base, string, table, math and utf8 libraries, without load, loadfile, dofile,
//   require, print and string.dump; no os, io, debug, package or coroutine. collectgarbage accepts
//   only "collect" and "count".
// - Every object handed in with ExposeObject, and every value set with SetGlobal, as a global.
// - CreateObject(className): an object of a class the embedding code registered with
//   RegisterCreatable (names compare without regard to case); anything else is an error.
// - Bytes(value): a byte array from a string, a table of numbers 0..255 or another byte array.
// - Missing: the omitted-argument marker, for leaving out an optional argument in the middle.
//
// Values crossing between C++ and Lua (Variant <-> Lua):
//   Empty, Null -> nil; nil -> Empty.  Missing <-> Missing.  Boolean <-> boolean.
//   Integer, Long <-> integer (an integer within 32 bits arrives as Integer, else Long).  Double <-> float.
//   String <-> string.  Bytes <-> byte-array userdata (#b is the length, tostring(b) the raw bytes).
//   Array <-> table 1..n (a table with other keys cannot cross).  Object <-> object userdata
//   (Nothing -> nil).  Functions and other Lua values cannot cross.
//
// How scripts use an object (any DispatchObject; members are found without regard to case):
// - obj.Name reads a property when the object describes Name as a property get only (MemberKinds).
//   A property read with arguments (obj:Item(key)) needs the member listed as a method as well.
// - Everything else read from an object is a callable member: obj:Name(a, b) and obj.Name(a, b) both
//   invoke the method Name with the arguments a, b. Objects that do not describe their members give a
//   callable for every name: read their properties by calling, as in obj:Count().
// - obj.Name = v is a property let (a property set when v is an object).
// - By-reference arguments: a call returns the method's result followed by the value of every argument
//   after the call, in order:   local ok, bytes = crypt:SomeMethod(bytes)
//   A script that needs no written-back value simply ignores the extra results.
// - Errors raised by the object (VbError) become script errors at the calling line.
//
// Limits: each top-level entry (LoadScriptText, ExecuteLine, CallProcedure) may run a bounded number
// of Lua instructions and, when set, for a bounded time (pcall cannot keep a script alive past either;
// pattern matching of the string library counts too), and the Lua heap of the host is bounded
// (running out is an ordinary script error). Time spent inside an object's member is not counted. Script errors never throw: they set LastErrorText, raise Error and
// make the call return false.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/DispatchObject.h"
#include "platform/core/Event.h"

namespace pv {

struct ScriptError {
    int32_t number = 0; // the VbError number when an object raised it, else 0
    std::string description;
    int line = 0;       // 1-based; 0 when unknown
    int column = 0;     // Lua reports no column: always 0
};

class ScriptHost : public DispatchObject {
public:
    struct Limits {
        size_t memoryBytes = size_t(256) << 20;
        uint64_t instructions = 200'000'000;
        std::chrono::milliseconds time{0};              // each top-level entry; 0: no limit
        std::shared_ptr<const std::atomic<bool>> stop;  // once set, the running script ends
        // Told before the host takes more memory for the script's values: Lua's own memory as it grows
        // past a small allowance (in steps), and each copy of a long text or byte array passed between
        // the script and objects. Never told of memory it gave back. May raise a VbError to refuse: the
        // script then ends with that error.
        std::function<void(size_t bytes)> charge;
    };
    using ObjectFactory = std::function<std::shared_ptr<DispatchObject>()>;

    // language: "Lua" or "VBScript" (the name the program asks for; its scripts are Lua as well).
    // Another name raises 5.
    explicit ScriptHost(std::string_view language = "Lua");
    ScriptHost(std::string_view language, Limits limits);
    ~ScriptHost() override;
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    const std::string& Language() const;

    // The object becomes the global `name` (replacing what the script had there).
    void ExposeObject(std::string_view name, std::shared_ptr<DispatchObject> object);
    void SetGlobal(std::string_view name, const Variant& value);
    Variant GetGlobal(std::string_view name);

    // Compiles and runs the text's top-level statements. False after a script error.
    bool LoadScriptText(std::string_view text);
    // Runs one statement (or a few) in the loaded script's globals. False after a script error.
    bool ExecuteLine(std::string_view statement);
    // Calls a function that the loaded script itself defined as a global; built-in functions and
    // names the script did not define are refused (an error, false). The result is the first value
    // the function returns.
    bool CallProcedure(std::string_view name, std::span<const Variant> args = {}, Variant* result = nullptr);
    bool HasProcedure(std::string_view name);

    // Forgets the script, its globals and the exposed objects; creatable classes, limits and error
    // handlers stay. Raises 5 while a script of this host runs.
    void ClearScript();

    void RegisterCreatable(std::string_view className, ObjectFactory factory);
    // Limits of the next top-level entries.
    void SetLimits(const Limits& limits);

    // "Line <n>: <description>", or just the description when the line is unknown; empty after a
    // call that succeeded (every entry call starts by clearing it).
    const std::string& LastErrorText() const;
    const ScriptError& LastError() const;
    void ClearError();

    // Raised after every script error (description, line, column), after LastErrorText is set.
    Event<const ScriptError&> Error;

    std::string TypeName() const override { return "ScriptHost"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace pv

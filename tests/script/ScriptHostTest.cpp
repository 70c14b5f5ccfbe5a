/*
 * Runs Lua source through ScriptHost against two in-process dispatch objects and checks globals,
 * return values, errors and limits. Counter resolves members through a table and reports their
 * kinds, while Opaque answers by name alone, so the host meets both sorts of object. Scripts leave
 * results in globals that the tests read with GetGlobal, and Call wraps CallProcedure where
 * success is expected. Each test builds its own host, so no script state passes between tests;
 * Counter's dispatch table is shared, but it holds no per-object state.
 */
#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include "platform/core/DispatchObject.h"
#include "platform/core/VbError.h"
#include "platform/script/ScriptHost.h"

using namespace pv;

namespace {

// A small object with a property, methods and a by-reference argument.
class Counter : public DispatchObject {
public:
    std::string name = "start";
    int calls = 0;

    std::string TypeName() const override { return "Counter"; }
    Variant Invoke(std::string_view member, CallKind kind, std::span<Variant> args) override {
        // The lookup needs both name and kind, so "Name" finds one handler for a read and another
        // for a write. What the table lacks goes to the base class.
        if (auto fn = Table().Find(member, kind)) return (*fn)(*this, args);
        return DispatchObject::Invoke(member, kind, args);
    }
    // Gives the kinds registered for a member before any call is made. Opaque does not override
    // this, and that difference is what ObjectsWithoutMemberListAreCalled relies on.
    int MemberKinds(std::string_view member) const override { return Table().Kinds(member); }

private:
    // Built once on first use and shared by every Counter, so handlers must take their object as
    // an argument and never capture one.
    static DispatchTable& Table() {
        static DispatchTable t = [] {
            DispatchTable d;
            // The unchecked cast holds because Invoke, the only place that runs these handlers,
            // passes *this.
            auto self = [](DispatchObject& o) -> Counter& { return static_cast<Counter&>(o); };
            d.Add("Name", CallKind::PropertyGet, [self](DispatchObject& o, std::span<Variant>) -> Variant { return self(o).name; });
            d.Add("Name", CallKind::PropertyLet, [self](DispatchObject& o, std::span<Variant> a) -> Variant {
                self(o).name = Arg(a, 0).ToString();
                return {};
            });
            d.Add("Calls", CallKind::PropertyGet, [self](DispatchObject& o, std::span<Variant>) -> Variant { return self(o).calls; });
            d.Add("Add", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) -> Variant {
                // Only Add and Twice count as calls; reading Name or Calls leaves the counter
                // alone.
                ++self(o).calls;
                return Arg(a, 0).ToLong() + Arg(a, 1).ToLong();
            });
            // Doubles its by-reference argument.
            d.Add("Twice", CallKind::Method, [self](DispatchObject& o, std::span<Variant> a) -> Variant {
                ++self(o).calls;
                // Assigning through the span changes the caller's argument. The script sees it as
                // an extra result after the return value, so Obj:Twice(21) gives "done", 42. The
                // element is written directly, so the call needs at least one argument.
                a[0] = Arg(a, 0).ToLong() * 2;
                return "done";
            });
            d.Add("ArgTypes", CallKind::Method, [](DispatchObject&, std::span<Variant> a) -> Variant {
                std::string r;
                for (auto& v : a) r += (r.empty() ? "" : ",") + v.TypeName();
                return r;
            });
            d.Add("Fail", CallKind::Method, [](DispatchObject&, std::span<Variant>) -> Variant {
                // Leaves by raising, so there is no value to return. The error test looks for both
                // this number and this text.
                Raise(vberr::InvalidCall, "boom");
            });
            return d;
        }();
        return t;
    }
};

// An object that does not describe its members: everything is callable.
class Opaque : public DispatchObject {
public:
    std::string TypeName() const override { return "Opaque"; }
    // The requested kind is ignored, and the fallback passes Method whatever the caller asked for.
    // Names are compared exactly, case included.
    Variant Invoke(std::string_view member, CallKind, std::span<Variant> args) override {
        if (member == "Count") return 7;
        if (member == "Echo") return Arg(args, 0);
        return DispatchObject::Invoke(member, CallKind::Method, args);
    }
};

// Takes the arguments by value so that there is a modifiable array to pass on. A failed call is
// recorded with EXPECT, since gtest's fatal assertions cannot be used in a function that returns a
// value; the caller then gets the empty result.
Variant Call(ScriptHost& host, std::string_view proc, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_TRUE(host.CallProcedure(proc, args, &result)) << host.LastErrorText();
    return result;
}

// Small enough that runaway scripts end quickly: two million instructions and 8 MiB (8,388,608
// bytes). The other limits keep their defaults.
ScriptHost::Limits SmallLimits() {
    ScriptHost::Limits l;
    l.instructions = 2'000'000;
    l.memoryBytes = 8 << 20;
    return l;
}

} // namespace

TEST(ScriptHost, ScriptCallsExposedObjectByName) {
    ScriptHost host("VBScript");
    auto counter = std::make_shared<Counter>();
    host.ExposeObject("Obj", counter);
    ASSERT_TRUE(host.LoadScriptText(R"(
        local before = Obj.Name
        Obj.Name = before .. "+lua"
        local r, v = Obj:Twice(21)
        twiceResult, twiceArg = r, v
        sum = Obj.Add(2, 3)           -- dot call works as well
        calls = Obj.Calls
        function Show() return Obj.Name end
    )")) << host.LastErrorText();
    EXPECT_EQ(counter->name, "start+lua");
    EXPECT_EQ(host.GetGlobal("twiceResult"), Variant("done"));
    EXPECT_EQ(host.GetGlobal("twiceArg"), Variant(42));
    EXPECT_EQ(host.GetGlobal("sum"), Variant(5));
    // One call from Twice and one from Add, both made before the script reads Calls.
    EXPECT_EQ(host.GetGlobal("calls"), Variant(2));
    EXPECT_EQ(Call(host, "Show"), Variant("start+lua"));
}

TEST(ScriptHost, ObjectsWithoutMemberListAreCalled) {
    ScriptHost host;
    host.ExposeObject("O", std::make_shared<Opaque>());
    ASSERT_TRUE(host.LoadScriptText("n = O:Count() e = O.Echo('x') same = (O == O) t = tostring(O)")) << host.LastErrorText();
    EXPECT_EQ(host.GetGlobal("n"), Variant(7));
    EXPECT_EQ(host.GetGlobal("e"), Variant("x"));
    EXPECT_EQ(host.GetGlobal("same"), Variant(true));
    // tostring on an exposed object gives its TypeName().
    EXPECT_EQ(host.GetGlobal("t"), Variant("Opaque"));
}

TEST(ScriptHost, ValuesCrossBothWays) {
    ScriptHost host;
    auto counter = std::make_shared<Counter>();
    host.ExposeObject("Obj", counter);
    // The raw string leaves \0 for Lua to decode, so MakeBytes yields four bytes with a zero in
    // third place, not text cut short at the zero.
    ASSERT_TRUE(host.LoadScriptText(R"(
        function Id(v) return v end
        function Len(b) return #b end
        function MakeBytes() return Bytes("ab\0c") end
        function Types() return Obj:ArgTypes(1, 1 << 40, 1.5, "s", true, nil, Missing, Bytes(""), {1, 2}, Obj) end
    )")) << host.LastErrorText();
    // Each value must come back equal after one trip in and one out. 1 << 40 does not fit 32 bits,
    // and the byte array holds 0 and 255 to show that it is not treated as text.
    const Variant cases[] = {Variant("Grüße 漢字"), Variant(12), Variant(int64_t(1) << 40), Variant(2.5),
                             Variant(true), Variant(), Variant(Bytes{0, 255, 7}), Variant(VariantArray{1, "x"}),
                             Variant(std::shared_ptr<DispatchObject>(counter))};
    for (const auto& v : cases) EXPECT_EQ(Call(host, "Id", {v}), v) << v.TypeName();
    // Kept out of the loop because Null does not survive the trip: it comes back as Empty, so
    // comparing it with itself would fail.
    EXPECT_TRUE(Call(host, "Id", {Variant::Null()}).IsEmpty());
    EXPECT_EQ(Call(host, "Len", {Variant(Bytes(5, 1))}), Variant(5));
    EXPECT_EQ(Call(host, "MakeBytes"), Variant(Bytes{'a', 'b', 0, 'c'}));
    // Ten arguments give ten names, so the nil in the middle keeps its place and arrives as Empty.
    // Whole numbers are typed by size: 1 is an Integer, 1 << 40 a Long. Missing arrives as Error
    // and a Lua table as an array.
    EXPECT_EQ(Call(host, "Types"),
              Variant("Integer,Long,Double,String,Boolean,Empty,Error,Byte(),Variant(),Counter"));
}

TEST(ScriptHost, ErrorsCarryLineAndReachTheEvent) {
    ScriptHost host;
    host.ExposeObject("Obj", std::make_shared<Counter>());
    std::vector<ScriptError> seen;
    // Keeps a copy of each reported error, so the count at the end can be set against the failures
    // provoked.
    host.Error.Connect([&](const ScriptError& e) { seen.push_back(e); });

    EXPECT_FALSE(host.LoadScriptText("x = 1\ny = = 2\n"));
    EXPECT_EQ(host.LastError().line, 2);
    // rfind with position 0 can match only at the start, so this checks a prefix: the line number
    // must lead the text.
    EXPECT_EQ(host.LastErrorText().rfind("Line 2: ", 0), 0u) << host.LastErrorText();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].line, 2);
    EXPECT_EQ(seen[0].column, 0);

    // An error raised by an object keeps its number and lands on the calling line.
    EXPECT_FALSE(host.LoadScriptText("local a = 1\n\nObj:Fail()\n"));
    // The call stands on the third line of the source, after an assignment and an empty line.
    EXPECT_EQ(host.LastError().line, 3);
    EXPECT_EQ(host.LastError().number, vberr::InvalidCall);
    EXPECT_NE(host.LastError().description.find("boom"), std::string::npos);

    // Errors without a position and unknown members.
    EXPECT_FALSE(host.LoadScriptText("\nerror({})"));
    // Lua adds a position only to error messages that are strings. Here the error value is a
    // table, and the host must still report the line.
    EXPECT_EQ(host.LastError().line, 2);
    EXPECT_FALSE(host.ExecuteLine("Obj:NoSuchMember()"));
    EXPECT_EQ(host.LastError().number, vberr::NotSupported);

    // A later success clears the last error.
    EXPECT_TRUE(host.ExecuteLine("z = 3"));
    EXPECT_EQ(host.LastErrorText(), "");
    // One event for each failure: the syntax error, Fail, the table as error value and the unknown
    // member. The successful line adds none.
    EXPECT_EQ(seen.size(), 4u);
}

TEST(ScriptHost, CallProcedureReachesOnlyScriptFunctions) {
    ScriptHost host;
    host.ExposeObject("Obj", std::make_shared<Counter>());
    // Besides one real script function this stores two library functions in globals of the
    // script's own, to show that a new name does not make them callable from outside.
    ASSERT_TRUE(host.LoadScriptText("function Greet(n) return 'hi ' .. n end\nalias = print\nrep = string.rep"));
    EXPECT_EQ(Call(host, "Greet", {Variant("you")}), Variant("hi you"));
    // Covers library tables, a dotted path, library functions under their own and other names, an
    // exposed object, an undefined name and the empty one. Each must return false and leave an
    // error text, not raise.
    for (const char* name : {"os", "os.execute", "io", "pcall", "tostring", "rep", "alias", "Obj", "Undefined", ""}) {
        Variant result;
        EXPECT_FALSE(host.CallProcedure(name, {}, &result)) << name;
        EXPECT_NE(host.LastErrorText(), "") << name;
    }
    EXPECT_TRUE(host.HasProcedure("Greet"));
    // tostring exists as a global, yet HasProcedure must agree with CallProcedure and not count
    // it.
    EXPECT_FALSE(host.HasProcedure("tostring"));
}

TEST(ScriptHost, SandboxHasNoWayOut) {
    ScriptHost host;
    host.ExposeObject("Obj", std::make_shared<Counter>());
    // Shows first that an ordinary line using assert and the object succeeds; otherwise a host
    // that refused everything would pass the loop below.
    ASSERT_TRUE(host.ExecuteLine("assert(Obj.Name == 'start')")) << host.LastErrorText();
    // Covers files, processes, code loaded at run time, introspection, control of the collector
    // and the metatables of host values. Each entry runs as a line of its own, so one failure
    // cannot hide another.
    const char* attempts[] = {
        "io.open('/etc/passwd')",
        "os.execute('true')",
        "load('return 1')()",
        "dofile('/etc/passwd')",
        "loadfile('/etc/passwd')",
        "require('os')",
        "debug.getinfo(1)",
        "package.loadlib('x', 'y')",
        "string.dump(function() end)",
        "collectgarbage('stop')",
        "getmetatable(Bytes('')).__gc = nil",
        "setmetatable(Obj, {})",
    };
    for (const char* code : attempts) EXPECT_FALSE(host.ExecuteLine(code)) << code;
    // A binary chunk is refused as well.
    EXPECT_FALSE(host.LoadScriptText(std::string("\x1bLua\x54", 5)));
}

// Each ends by the limit its error names, never by running out on its own: none of them ends otherwise.
TEST(ScriptHost, RunawayScriptsEnd) {
    ScriptHost host("Lua", SmallLimits());
    // Checks the named limit as well as the failure, so a script that stops for some other reason,
    // such as a typing mistake, does not pass.
    auto endsBy = [&](const char* code, const char* limit) {
        EXPECT_FALSE(host.LoadScriptText(code)) << code;
        EXPECT_NE(host.LastErrorText().find(limit), std::string::npos) << code << ": " << host.LastErrorText();
    };
    endsBy("while true do end", "instruction limit");
    EXPECT_EQ(host.LastError().line, 1);
    // Catching the error does not keep a script alive.
    endsBy("while true do pcall(function() while true do end end) end", "instruction limit");
    // The pending + 1 keeps this from being a tail call, so every level holds a stack frame. Only
    // the failure is checked, not which bound ends it.
    EXPECT_FALSE(host.LoadScriptText("function f() return f() + 1 end f()"));
    // Appending i makes every string different, so none can be shared. At over 100 bytes each,
    // fewer than 84,000 fit in 8 MiB, far short of the loop's 100 million.
    endsBy("local t = {} for i = 1, 1e8 do t[i] = string.rep('x', 100) .. i end", "memory");
    // One library call asks for 64 MiB, eight times the limit, so counting instructions could not
    // stop it.
    endsBy("local s = string.rep('x', 64 * 1024 * 1024)", "memory");
    // The host is still usable afterwards.
    EXPECT_TRUE(host.ExecuteLine("ok = 1 + 1"));
    EXPECT_EQ(host.GetGlobal("ok"), Variant(2));
}

// The memory a script's values take is told before it is taken: Lua's own memory past a small
// allowance, and long texts and byte arrays copied between the script and objects. A refusal ends the
// script with the refusal's text and changes nothing.
TEST(ScriptHost, MemoryForValuesIsChargedBeforeItIsTaken) {
    constexpr size_t KiB = 1024, MiB = KiB * KiB;
    // With the cap at its maximum every charge is accepted and only added up; the cap is lowered
    // later to provoke refusals.
    size_t charged = 0, cap = SIZE_MAX;
    ScriptHost::Limits limits;
    limits.charge = [&](size_t n) {
        // Compares with the room left, because charged + n could overflow. The subtraction cannot
        // wrap, as charged never passes cap. A refused amount is not added.
        if (n > cap - charged) Raise(vberr::OutOfMemory, "no room for " + std::to_string(n) + " bytes");
        charged += n;
    };
    ScriptHost host("Lua", limits);
    auto counter = std::make_shared<Counter>();
    host.ExposeObject("Obj", counter);
    ASSERT_TRUE(host.LoadScriptText("Obj.Name = string.rep('a', 60000) small = {1, 2, 3} function Id(v) return v end"))
        << host.LastErrorText();
    EXPECT_EQ(charged, 0u); // a script's own state and short values are not counted

    ASSERT_TRUE(host.ExecuteLine("s = string.rep('x', 4 * 1024 * 1024)")) << host.LastErrorText();
    // The first part of Lua's memory is free, so the bound allows 256 KiB less than the 4 MiB
    // string. The next check shows that charges for Lua's memory come in whole steps of 262,144
    // bytes.
    EXPECT_GE(charged, 4 * MiB - 256 * KiB);
    EXPECT_EQ(charged % (256 * KiB), 0u);
    struct Copy {
        const char* line;
        size_t bytes;
    };
    // s already exists, so each line should add exactly its one copy of 4,194,304 bytes. Later
    // lines use globals set by earlier ones, so the order matters.
    for (const Copy& c : {Copy{"Obj.Name = s", 4 * MiB}, Copy{"b = Bytes(s)", 4 * MiB}, Copy{"c = Bytes(b)", 4 * MiB}}) {
        const size_t before = charged;
        ASSERT_TRUE(host.ExecuteLine(c.line)) << host.LastErrorText();
        EXPECT_EQ(charged - before, c.bytes) << c.line;
    }
    EXPECT_EQ(counter->name.size(), 4 * MiB);
    // Into the script and back out of it.
    size_t before = charged;
    // The megabyte is charged once on its way in and once on its way back, 2,097,152 bytes in all.
    EXPECT_EQ(Call(host, "Id", {Variant(Bytes(MiB, 7))}), Variant(Bytes(MiB, 7)));
    EXPECT_EQ(charged - before, 2 * MiB);

    // Leaves room for 1 MiB, while the copies below need 4 MiB and the joined string 8 MiB, so
    // each line must be refused.
    cap = charged + MiB;
    for (const char* line : {"t = s .. s", "Obj.Name = s", "d = Bytes(s)"}) {
        before = charged;
        EXPECT_FALSE(host.ExecuteLine(line)) << line;
        EXPECT_NE(host.LastErrorText().find("no room for"), std::string::npos) << line << ": " << host.LastErrorText();
        EXPECT_LE(charged, cap) << line;
    }
    // The refusal comes before the assignment, so neither global was ever set.
    EXPECT_TRUE(host.GetGlobal("t").IsEmpty());
    EXPECT_TRUE(host.GetGlobal("d").IsEmpty());
}

// A time limit holds inside the string library's pattern matching too (a pattern that backtracks over a
// long subject runs as one instruction), and a stop ends a running script at once.
TEST(ScriptHost, TimeLimitAndStopHoldInsidePatterns) {
    ScriptHost::Limits limits;
    limits.time = std::chrono::milliseconds(300);
    // The flag is shared: the host gets it with the limits, and the thread below sets it while a
    // script runs.
    limits.stop = std::make_shared<std::atomic<bool>>(false);
    ScriptHost host("Lua", limits);
    // The first pattern can divide the run of a's among twelve repeats in a vast number of ways
    // before failing, since no b follows. The other two scan to the end from every start: for
    // 300,000 characters that is about 45 billion steps.
    const char* slow[] = {
        "return string.rep('a', 200000):find(string.rep('a*', 12) .. 'b')",
        "return (string.rep('a', 300000):gsub('(.-)b', '%1'))",
        "for w in string.rep('x', 300000):gmatch('.-y') do end",
    };
    // None of these could end on its own on any machine: the limit named ends each.
    for (const char* code : slow) {
        EXPECT_FALSE(host.ExecuteLine(code)) << code;
        EXPECT_NE(host.LastErrorText().find("time limit"), std::string::npos) << code << ": " << host.LastErrorText();
    }
    // The functions still work as Lua's own.
    ASSERT_TRUE(host.ExecuteLine(R"LUA(
        a, b, c = ("key = value"):find("(%w+)%s*=%s*(%w+)")
        d = ("hello world"):gsub("o", {o = "0"})
        e = ("x1y22z333"):gsub("%d+", function(n) return "<" .. #n .. ">" end)
        f = {} for k, v in ("a=1, b=2"):gmatch("(%w+)=(%w+)") do f[#f + 1] = k .. v end
        g = ("THE (quick) fox"):find("%((%a+)%)")
        h = ("abc"):gsub("", "-")
        i = ("hello"):match("()ll()")
        j = ("f(a(b)c)d"):match("%b()")
        k = ("THE quick"):find("%f[%a]%a+", 4)
        l = ("a.b"):find(".", 1, true)
        r = table.concat({a, b, c, d, e, table.concat(f, ","), g, h, i, j, k, l}, "|")
    )LUA")) << host.LastErrorText();
    // Fields follow the table.concat order. find gives 1, 11 and the capture "key"; assigning gsub
    // to one variable drops its count; "()ll()" yields positions 3 and 5, of which i keeps the
    // first.
    EXPECT_EQ(host.GetGlobal("r").ToString(), "1|11|key|hell0 w0rld|x<1>y<2>z<3>|a1,b2|5|-a-b-c-|3|(a(b)c)|5|2");
    // The pattern has no captures, so %2 in the replacement refers to nothing and must raise an
    // error.
    EXPECT_FALSE(host.ExecuteLine("x = ('a'):gsub('a', '%2')"));

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the script runs by then; either way it ends
        // The limits hold the flag as const, so the cast is needed to set it; it was created
        // non-const, which makes the write valid. The thread touches only limits.stop, while the
        // main thread changes limits.time.
        const_cast<std::atomic<bool>&>(*limits.stop) = true;
    });
    // Takes the time limit out of play, so that the stop flag is what ends the next script.
    limits.time = std::chrono::milliseconds(0);
    host.SetLimits(limits);
    EXPECT_FALSE(host.ExecuteLine("return string.rep('a', 200000):find(string.rep('a*', 12) .. 'b')"));
    // The thread refers to limits, a local, and a std::thread must be joined before it is
    // destroyed.
    stopper.join();
    EXPECT_NE(host.LastErrorText().find("stopping"), std::string::npos) << host.LastErrorText();
}

TEST(ScriptHost, CreateObjectGlobalsAndClearScript) {
    ScriptHost host("VBScript");
    int made = 0;
    host.RegisterCreatable("Test.Counter", [&] {
        ++made;
        return std::make_shared<Counter>();
    });
    host.SetGlobal("AppPath", Variant("/opt/my programs/Pellavine"));
    // The script asks for "test.counter" while the registration says "Test.Counter": the lookup
    // ignores case.
    ASSERT_TRUE(host.LoadScriptText(R"(
        c = CreateObject("test.counter")
        c.Name = AppPath
        function Name() return c.Name end
    )")) << host.LastErrorText();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Call(host, "Name"), Variant("/opt/my programs/Pellavine"));
    // Only registered names can be created; a well-known Windows one is refused like any other.
    EXPECT_FALSE(host.ExecuteLine("x = CreateObject('Scripting.FileSystemObject')"));

    // Drops the script's functions and the globals set from outside, but keeps the registered
    // factories, so CreateObject works again without a new registration.
    host.ClearScript();
    EXPECT_FALSE(host.HasProcedure("Name"));
    EXPECT_TRUE(host.GetGlobal("AppPath").IsEmpty());
    EXPECT_TRUE(host.ExecuteLine("d = CreateObject('Test.Counter')")) << host.LastErrorText();
}

TEST(ScriptHost, RefusesUnknownLanguageAndBadNames) {
    // An unknown language already fails in the constructor, whereas "VBScript" and "Lua" are both
    // accepted elsewhere and both run Lua source.
    EXPECT_THROW(ScriptHost("JScript"), VbError);
    ScriptHost host;
    // Bad names are the calling program's mistake and raise an exception; script errors are
    // reported by a false return instead.
    EXPECT_THROW(host.ExposeObject("a.b", std::make_shared<Counter>()), VbError);
    EXPECT_THROW(host.SetGlobal("", Variant(1)), VbError);
}

/*
 * Checks how Variant converts between types, which error numbers failed conversions raise, and how
 * a DispatchObject subclass serves its members by name. Counter is a small such class: its Invoke
 * looks names up in a table of handlers and leaves unknown ones to the base class.
 */
#include <gtest/gtest.h>

#include "tests/support/VbErrors.h"

#include "platform/core/DispatchObject.h"
#include "platform/core/VbError.h"

using namespace pv;
using pvtest::ErrorOf;

TEST(Variant, ConversionsFollowVbRules) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(Variant(2.5).ToInt(), 2);
    EXPECT_EQ(Variant(3.5).ToInt(), 4);
    EXPECT_EQ(Variant(-2.5).ToLong(), -2);
    EXPECT_EQ(Variant("  42 ").ToInt(), 42);
    EXPECT_EQ(Variant(0.1).ToString(), "0.1");
    EXPECT_EQ(Variant(1.0).ToString(), "1");
    // True converts to -1, not to 1.
    EXPECT_EQ(Variant(true).ToInt(), -1);
    EXPECT_EQ(Variant().ToString(), "");
    EXPECT_EQ(Variant(int64_t(7)), Variant(7));
}

TEST(Variant, FaultsBecomeVbErrors) {
    EXPECT_EQ(ErrorOf([] { (void)Variant::Null().ToString(); }), vberr::InvalidNull);
    EXPECT_EQ(ErrorOf([] { (void)Variant("abc").ToDouble(); }), vberr::TypeMismatch);
    EXPECT_EQ(ErrorOf([] { (void)Variant(1e12).ToInt(); }), vberr::Overflow);
    EXPECT_EQ(ErrorOf([] { (void)Variant(int64_t(1) << 40).ToInt(); }), vberr::Overflow);
}

namespace {
class Counter : public DispatchObject {
public:
    std::string TypeName() const override { return "Counter"; }
    // A name missing from the table falls through to the base class, which answers with
    // NotSupported, as the call of "Nope" below shows.
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override {
        if (auto fn = Table().Find(name, kind)) return (*fn)(*this, args);
        return DispatchObject::Invoke(name, kind, args);
    }
    int value = 0;

private:
    // The table is built once, on first use, and shared by the instances; that is why handlers
    // receive the object as an argument and capture nothing.
    static const DispatchTable& Table() {
        static DispatchTable t = [] {
            DispatchTable t;
            t.Add("Value", CallKind::PropertyGet, [](DispatchObject& s, auto) { return Variant(static_cast<Counter&>(s).value); });
            t.Add("Value", CallKind::PropertyLet, [](DispatchObject& s, std::span<Variant> a) {
                // The assigned value is the last argument, behind any index arguments.
                static_cast<Counter&>(s).value = a.back().ToInt();
                return Variant();
            });
            // Doubles its by-reference argument; the step is optional.
            t.Add("Twice", CallKind::Method, [](DispatchObject&, std::span<Variant> a) {
                // The span refers to the caller's array, so writing to its first element changes
                // the caller's variable. In the test below 21 becomes 21 * 2 + 0 = 42, as the
                // omitted step counts as 0.
                a[0] = a[0].ToInt() * 2 + ArgOr(a, 1, 0).ToInt();
                return Variant(true);
            });
            return t;
        }();
        return t;
    }
};
} // namespace

TEST(DispatchObject, MembersByNameWithByRefAndOmittedArguments) {
    auto c = std::make_shared<Counter>();
    c->Let("VALUE", 5);
    EXPECT_EQ(c->Get("value").ToInt(), 5);
    Variant args[] = {Variant(21), Variant::Missing()};
    EXPECT_TRUE(c->Call("twice", args).ToBool());
    EXPECT_EQ(args[0].ToInt(), 42);
    Variant holder{std::shared_ptr<DispatchObject>(c)};
    EXPECT_EQ(holder.TypeName(), "Counter");
    EXPECT_EQ(ErrorOf([&] { c->Call("Nope", {}); }), vberr::NotSupported);
}

/*
 * Tests reading JSON text into keyed collections and writing it back. Most cases compare the
 * written text as a whole, so key order, number form and spacing are all checked at once. Parsing
 * comes in two forms: one takes a complete text, the other reads an object at the start of a byte
 * buffer and reports how many bytes it used. Errors are compared as "number: description", and the
 * parsers also have overloads that return null and fill in a reason instead of raising.
 */
#include <gtest/gtest.h>

#include "platform/core/Json.h"
#include "platform/core/VbError.h"

using namespace pv;

namespace {

// An empty result means that nothing was raised, so comparing with "" is enough where the exact
// error does not matter.
std::string ErrorTextOf(auto&& fn) {
    try {
        fn();
    } catch (const VbError& e) {
        return std::to_string(e.Number()) + ": " + e.Description();
    }
    return "";
}

std::shared_ptr<KeyedCollection> Coll(const Variant& v) {
    return ToCollection(v);
}

} // namespace

TEST(Json, RoundTripKeepsKeyOrderAndValueKinds) {
    const std::string text =
        R"({"Width":256.0,"Angle":0,"IsOverlay":false,"ClipInverted":true,"ClipX":0.3515625,)"
        R"("EffGlowColor":16777215,"ClipColor":-197380,"Big":8589934592,"R":null,"TextContent":"Grüße \"q\"",)"
        R"("GradStops":[{"Offset":0.0,"Color":255,"Alpha":1.0},{"Offset":1.0,"Color":65280,"Alpha":0.5}],"Empty":{}})";
    auto o = ParseJsonText(text);
    EXPECT_EQ(o->Kind(), JsonKind::Object);
    EXPECT_EQ(o->Keys(), (std::vector<std::string>{"Width", "Angle", "IsOverlay", "ClipInverted", "ClipX",
                                                   "EffGlowColor", "ClipColor", "Big", "R", "TextContent",
                                                   "GradStops", "Empty"}));
    EXPECT_EQ(o->Item("Width").Type(), VarType::Double);
    EXPECT_EQ(o->Item("Angle").Type(), VarType::Integer);
    EXPECT_EQ(o->Item("ClipInverted").Type(), VarType::Boolean);
    // 8589934592 is 2 to the power of 33 and does not fit 32 bits, so it becomes a Long while 0
    // stays an Integer.
    EXPECT_EQ(o->Item("Big").Type(), VarType::Long);
    EXPECT_TRUE(o->Item("R").IsEmpty());
    EXPECT_EQ(o->Item("TextContent").ToString(), "Grüße \"q\"");
    // The output must equal the input byte for byte: 256.0 keeps its decimal point and null comes
    // back from an empty value.
    EXPECT_EQ(o->SerializeToJson(), text);

    // 1, 1.0 and true stay apart when written from C++ values too.
    auto n = NewJsonObject();
    n->Prop("i", 1);
    n->Prop("d", 1.0);
    n->Prop("b", true);
    n->Prop("s", "1");
    n->Prop("e", Variant());
    EXPECT_EQ(n->SerializeToJson(), R"({"i":1,"d":1.0,"b":true,"s":"1","e":null})");
    EXPECT_EQ(SerializeToJson(*NewJsonArray()), "[]");
    EXPECT_EQ(SerializeToJson(*NewJsonObject()), "{}");
}

TEST(Json, KeysIgnoreCaseAndNestedValuesAreShared) {
    auto o = ParseJsonText(R"({"OffsetX":1,"GradStops":[]})");
    o->Prop("OFFSETX", 2.5); // same key, first spelling kept
    o->Prop("Pos", 0);       // new key appended
    // This is the collection held inside o, not a copy, so what is added to it below shows up in
    // the text of o.
    auto stops = Coll(o->Prop("gradstops"));
    ASSERT_TRUE(stops);
    EXPECT_EQ(stops->Kind(), JsonKind::Array);
    auto stop = NewJsonObject();
    stop->Prop("Offset", 0.5);
    stops->Add(stop, {}, stops->Count()); // insert at count appends
    stop->Prop("Color", 255);             // changed after adding: shared by reference
    EXPECT_EQ(o->SerializeToJson(), R"({"OffsetX":2.5,"GradStops":[{"Offset":0.5,"Color":255}],"Pos":0})");
    // A clone is deep: changing it leaves the original alone.
    auto copy = o->Clone();
    // Reaches two levels down on purpose: a shallow copy would share this stop, and the Color in o
    // would turn from 255 to 0 as well.
    ToCollection(ToCollection(copy->Item("GradStops"))->ItemAt(0))->Prop("Color", 0);
    copy->Prop("Pos", 5);
    EXPECT_EQ(o->SerializeToJson(), R"({"OffsetX":2.5,"GradStops":[{"Offset":0.5,"Color":255}],"Pos":0})");
    EXPECT_EQ(copy->SerializeToJson(), R"({"OffsetX":2.5,"GradStops":[{"Offset":0.5,"Color":0}],"Pos":5})");
    // A repeated key keeps its first position and takes the last value.
    auto d = ParseJsonText(R"({"a":1,"b":2,"A":3})");
    EXPECT_EQ(d->SerializeToJson(), R"({"a":3,"b":2})");
}

TEST(Json, ObjectAtTheStartOfABufferIgnoresTheBytesBehind) {
    // Starts with a byte order mark and a space. The string value holds brackets, a brace and an
    // escaped quote, so finding the end of the object by counting braces without following strings
    // and escapes would stop too early.
    std::string json =
        "\xEF\xBB\xBF {\"Procedure\":\"Q\",\"S\":\"a}]\\\"{\",\"N\":[1,{\"x\":2}],\"ExtraBytes\":4}";
    Bytes buf(json.begin(), json.end());
    // The bytes behind include a closing brace, a closing bracket and 0xFF, which is never valid
    // UTF-8, so reading past the object would be noticed.
    for (uint8_t b : {0x00, 0x7D, 0xFF, 0x5D})
        buf.push_back(b);
    size_t used = 0;
    auto o = ParseJsonPrefix(buf, &used);
    // The count includes the byte order mark and the space, so it is the offset of the first byte
    // behind the object.
    EXPECT_EQ(used, json.size());
    EXPECT_EQ(o->Item("procedure").ToString(), "Q");
    EXPECT_EQ(o->Item("S").ToString(), "a}]\"{");
    EXPECT_EQ(o->Item("ExtraBytes").ToInt(), 4);

    // Nothing behind it works the same; a whole text must not have anything behind.
    Bytes exact(json.begin(), json.end());
    EXPECT_EQ(ParseJsonPrefix(exact, &used)->Count(), 4);
    EXPECT_EQ(used, json.size());
    EXPECT_NE(ErrorTextOf([&] { ParseJsonText(std::string(buf.begin(), buf.end())); }), "");
}

TEST(Json, MalformedInputRaisesWithAClearText) {
    // Besides broken syntax the list holds an empty key, a cut-off UTF-8 sequence and 1e999, which
    // is too large for a double. The bare 42 and "text" are valid JSON values but are refused as a
    // whole text; ParseJsonValue does accept a bare number.
    const char* bad[] = {"",         "   ",           "{",   "{\"a\":}", "{\"a\" 1}",
                         "[1,2",     "{\"a\":1}}",    "nul", "{'a':1}",  "{\"a\":\"\xC3\"}",
                         "{\"\":1}", "{\"a\":1e999}", "42",  "\"text\"", "{\"a\":[1,]}"};
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        std::string err = ErrorTextOf([&] { ParseJsonText(t); });
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the description open.
        EXPECT_EQ(err.rfind("5: Invalid JSON: ", 0), 0u) << err;
        std::string why;
        EXPECT_EQ(ParseJsonText(t, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    // Prefix parsing: garbage or an unclosed object at the start is an error, never an overread.
    for (std::string t : {std::string("xyz{}"), std::string("{\"a\":\"\\"), std::string("{\"a\":1"),
                          std::string("}{"), std::string("{\"a\":1]  "), std::string()}) {
        SCOPED_TRACE(t);
        Bytes b(t.begin(), t.end());
        std::string why;
        EXPECT_EQ(ParseJsonPrefix(b, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    // Deep nesting is refused, not a stack overflow.
    std::string deep(100000, '[');
    EXPECT_NE(ErrorTextOf([&] { ParseJsonText(deep); }), "");
    // The text above is also unclosed, which is an error by itself. This one is well formed, so
    // only the nesting limit can refuse it; that limit lies below 300 levels.
    std::string deepClosed = std::string(300, '[') + std::string(300, ']');
    EXPECT_NE(ErrorTextOf([&] { ParseJsonText(deepClosed); }), "");
}

TEST(Json, ValuesThatJsonCannotHoldRaise) {
    auto o = NewJsonObject();
    o->Prop("b", Bytes{1, 2});
    EXPECT_EQ(ErrorTextOf([&] { o->SerializeToJson(); }).substr(0, 3), "13:");
    // Setting the same key again replaces the former bad value, so each check meets just one. A
    // value of an unsupported type gives 13, an unusable number or text gives 5.
    o->Prop("b", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(ErrorTextOf([&] { o->SerializeToJson(); }).substr(0, 2), "5:");
    o->Prop("b", std::string("\xFF"));
    EXPECT_EQ(ErrorTextOf([&] { o->SerializeToJson(); }).substr(0, 2), "5:");
    // A collection that holds itself is refused instead of recursing without end.
    auto self = NewJsonObject();
    self->Prop("me", self);
    EXPECT_EQ(ErrorTextOf([&] { self->SerializeToJson(); }).substr(0, 2), "5:");
    EXPECT_EQ(ErrorTextOf([&] { self->Clone(); }).substr(0, 2), "5:");
    // The object holds a shared reference to itself; without emptying it, it would never be freed.
    self->RemoveAll();
    EXPECT_EQ(ErrorTextOf([] { ToCollection(Variant("x")); }).substr(0, 3), "13:");
    // An empty value gives null without an error, whereas a text raises a type error.
    EXPECT_EQ(ToCollection(Variant()), nullptr);
    // Scalars and plain collections.
    EXPECT_EQ(ParseJsonValue(" 12 ").Type(), VarType::Integer);
    EXPECT_EQ(SerializeToJson(Variant(0.1)), "0.1");
    // No kind is set here, so the items decide: without keys they are written as an array. Once
    // one item has a key, the collection counts as an object and the keyless items have no name to
    // be written under.
    KeyedCollection plain;
    plain.Add(1);
    plain.Add("x");
    EXPECT_EQ(SerializeToJson(plain), R"([1,"x"])");
    plain.Add(true, "k");
    EXPECT_NE(ErrorTextOf([&] { SerializeToJson(plain); }), ""); // an object item without a key
}

/*
 * Checks how wirecall bodies are built and read back, the fixed error texts, and the confinement
 * of paths that come from outside. A request body is one compressed block of JSON text with
 * optional extra bytes behind it; an answer body is plain JSON text with an optional compressed
 * payload behind it. The tests therefore write with one half and read with the other, or
 * hand-build bodies that the writers would not produce. ReadRequest reports a bad body by
 * throwing, while ReadAnswer returns a result with a null json or without a payload. The path
 * tests work in a temporary folder on disk, because symbolic links matter there.
 */
#include <gtest/gtest.h>

#include <string>

#include "components/wirecall/WireProtocol.h"
#include "platform/core/Json.h"
#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"

namespace wirecall {
namespace {

using pv::CryptService;
using pv::KeyedCollection;
using pv::VbError;

// The length comes from the view, so a zero byte inside a sized view would be kept, whereas a
// plain literal ends at its first zero.
Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
// The first argument is taken by value, so appending does not touch the caller's buffer.
// BadBodiesAreRefusedWithAnError relies on this, since it uses the same good body again after
// extending it here.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bodies come in the wire's own form, or in the zlib form of other writers.
Bytes Zlib(std::span<const uint8_t> b) {
    return CryptService::CompressBytes(b);
}
// Tests that loop over this table demand the same behaviour for both compressed forms, so a reader
// that handles just one of them fails. The label goes into SCOPED_TRACE and shows which form a
// failure belongs to.
const std::pair<const char*, Bytes (*)(std::span<const uint8_t>)> kForms[] = {{"wire form", CompressForWire},
                                                                              {"zlib form", Zlib}};

// A null extra pointer differs from an empty buffer: with null the ExtraBytes key is not added at
// all. The exact text also pins that keys are written in the order they were set and without
// spaces.
TEST(WireRequest, WithoutExtraInputTheBodyIsTheCompressedJsonText) {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "rpcEcho");
    req->Prop("ScriptPath", "sub/Echo.vbs");
    Bytes body = WriteRequest(*req, nullptr);
    EXPECT_FALSE(req->Exists("ExtraBytes"));
    EXPECT_EQ(Str(CryptService::DecompressBytes(body)),
              R"({"Procedure":"rpcEcho","ScriptPath":"sub/Echo.vbs"})");

    auto r = ReadRequest(body, Limits{});
    EXPECT_EQ(r.procedure, "rpcEcho");
    EXPECT_TRUE(r.extra.empty());
    EXPECT_EQ(r.json->Prop("ScriptPath").ToString(), "sub/Echo.vbs");
}

TEST(WireRequest, ExtraInputTravelsBehindTheJsonText) {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", "p");
    Bytes extra = {'{', 0, 0xff, '}', 7}; // bytes that look like JSON must not confuse the reader
    Bytes body = WriteRequest(*req, &extra);
    // WriteRequest puts the count into the caller's own object, so the request that was passed in
    // has one more key afterwards.
    EXPECT_EQ(req->Prop("ExtraBytes").ToInt(), 5);
    auto r = ReadRequest(body, Limits{});
    EXPECT_EQ(r.extra, extra);
    // The buffer holds the whole decompressed body: 32 characters of JSON text plus 5 extra bytes,
    // 37 in all.
    EXPECT_EQ(r.buffer.size(), std::string(R"({"Procedure":"p","ExtraBytes":5})").size() + 5);

    // An empty extra input is announced as 0 and means no extra input.
    auto req2 = pv::NewJsonObject();
    Bytes none;
    auto r2 = ReadRequest(WriteRequest(*req2, &none), Limits{});
    EXPECT_EQ(req2->Prop("ExtraBytes").ToInt(), 0);
    EXPECT_TRUE(r2.extra.empty());
    EXPECT_TRUE(r2.procedure.empty());
}

// The reader cuts the extra input from the end of the decompressed buffer, not from where the JSON
// text stops. A count of 98 in a 100-byte buffer is thus accepted although it starts at index 2,
// inside the JSON text.
TEST(WireRequest, ExtraBytesOutsideTheRangeMeanNoExtraInput) {
    // A 100-byte buffer: JSON text padded with a tail.
    auto make = [](const std::string& n) {
        std::string json = R"({"Procedure":"p","ExtraBytes":)" + n + "}";
        Bytes buf = Text(json);
        // Each padding byte equals its own index, so an extra input cut at a wrong offset has
        // wrong values. With a count of 5 the JSON text fills indexes 0 to 31 and the expected
        // tail is 95 to 99.
        while (buf.size() < 100)
            buf.push_back(static_cast<uint8_t>(buf.size()));
        return std::make_pair(CompressForWire(buf), buf);
    };
    // For 100 bytes the accepted counts run from 1 to 98, which leaves at least the two bytes that
    // the shortest object, {}, needs. Counts outside the range, 1e3 (1000) and values that are no
    // number give no extra input, and the request itself is still read.
    struct Case {
        std::string n;
        size_t expected;
    } cases[] = {{"5", 5}, {"98", 98}, {"99", 0},          {"100", 0},     {"0", 0},   {"-3", 0},
                 {"1", 1}, {"1e3", 0}, {"99999999999", 0}, {"\"abc\"", 0}, {"[1]", 0}, {"null", 0}};
    for (auto& c : cases) {
        auto [body, buf] = make(c.n);
        auto r = ReadRequest(body, Limits{});
        EXPECT_EQ(r.buffer.size(), 100u) << c.n;
        // This has to stop the test on a mismatch, because std::equal below walks the length of
        // r.extra and would run past the end of buf if that were longer than expected.
        ASSERT_EQ(r.extra.size(), c.expected) << c.n;
        EXPECT_TRUE(std::equal(r.extra.begin(), r.extra.end(), buf.end() - c.expected)) << c.n;
    }
}

// All refusals must arrive as a VbError with one common number and a description, whichever stage
// found the problem: decompression, JSON parsing or a size limit.
TEST(WireRequest, BadBodiesAreRefusedWithAnError) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes good = pack(Text(R"({"Procedure":"p"})"));
        Bytes truncated(good.begin(), good.begin() + good.size() / 2);
        Bytes big(2000, 'x');
        // The run of equal letters packs into a small body, but the text is 5026 characters long
        // (24 before the run, 5000 letters, 2 after), which is more than the 4096 allowed once
        // decompressed.
        std::string bigJson = R"({"Procedure":"p","Pad":")" + std::string(5000, 'a') + "\"}";
        struct Case {
            const char* what;
            Bytes body;
        } cases[] = {
            {"empty", {}},
            {"truncated", truncated},
            {"not compressed", Text(R"({"Procedure":"p"})")},
            {"compressed garbage", pack(Text("garbage"))},
            {"array, not object", pack(Text("[1,2]"))},
            {"unterminated object", pack(Text(R"({"Procedure":"p")"))},
            {"empty decompressed", pack(Bytes{})},
            {"trailing bytes after the block", Cat(good, Bytes{1, 2, 3})},
            {"body over the limit", big},
            {"decompresses over the limit", pack(Text(bigJson))},
        };
        // The two limits act at different stages: maxBodyBytes on the bytes as received,
        // maxDecompressedBytes on what they unpack to.
        Limits limits;
        limits.maxBodyBytes = 1000;
        limits.maxDecompressedBytes = 4096;
        for (auto& c : cases) {
            try {
                ReadRequest(c.body, limits);
                // ADD_FAILURE records the case and lets the loop go on, so one run lists each bad
                // body that was accepted.
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const VbError& e) {
                EXPECT_EQ(e.Number(), pv::vberr::InvalidCall) << c.what;
                EXPECT_FALSE(e.Description().empty()) << c.what;
            }
        }
        // The good body passes under the same limits, so the refusals above come from the bodies
        // and not from limits that are too tight.
        EXPECT_NO_THROW(ReadRequest(good, limits));
    }
}

// What a request takes once parsed is told before it is parsed: a small body that inflates to millions
// of nested arrays is refused, and what is admitted is reserved with its parsed form. Bodies of many
// empty frames read as their content.
TEST(WireRequest, ParsedFormCountsAgainstTheLimits) {
    std::string nested = R"({"Procedure":"p","A":[)";
    // Each element takes six characters plus a comma, so 200,000 of them make about 1.4 MB of text
    // that holds almost nothing but array nodes.
    for (int i = 0; i < 200000; ++i) nested += i ? ",[[[]]]" : "[[[]]]";
    nested += "]}";
    Limits limits;
    limits.maxDecompressedBytes = 64 << 20; // the text (1.4 MB) fits; its parsed form (800,000 arrays) does not
    size_t reserved = 0;
    // The callback is told how many bytes are about to be used. Here it only adds them up and
    // refuses nothing, so a refusal must come from the limits themselves. It holds a reference to
    // the counter, which is set back to 0 before the second request.
    limits.reserve = [&](size_t n) { reserved += n; };
    Bytes body = CryptService::CompressBytesFast(Text(nested));
    // The body stays under 16 KiB, so a check of the compressed size would not notice it.
    EXPECT_LT(body.size(), size_t(16) << 10);
    try {
        ReadRequest(body, limits);
        ADD_FAILURE() << "accepted";
    } catch (const VbError& e) {
        // The wording tells this refusal apart from the one for too much decompressed text.
        EXPECT_NE(e.Description().find("too complex"), std::string::npos) << e.Description();
    }
    reserved = 0;
    std::string text = R"({"Procedure":"p","List":[1,2,3],"Name":")" + std::string(1000, 'n') + "\"}";
    ReadRequestResult r = ReadRequest(CryptService::CompressBytesFast(Text(text)), limits);
    EXPECT_EQ(r.procedure, "p");
    // The 1000-character name is held twice, once in the decompressed text and once in the parsed
    // object, so the reservations must come to at least the text plus 1000.
    EXPECT_GE(reserved, text.size() + 1000); // the decompressed text and the parsed form

    // A million empty frames behind the request's frame.
    Bytes empty = CryptService::CompressBytesFast(Bytes{});
    Bytes many = CryptService::CompressBytesFast(Text(R"({"Procedure":"q"})"));
    many.reserve(many.size() + empty.size() * 1000000);
    for (int i = 0; i < 1000000; ++i) many.insert(many.end(), empty.begin(), empty.end());
    // The limit is set to exactly the size of the body, so a body that reaches the limit without
    // passing it is accepted.
    limits.maxBodyBytes = many.size();
    EXPECT_EQ(ReadRequest(many, limits).procedure, "q");
}

// ComprBytes has to be set to the size of the compressed tail before WriteAnswer is called; the
// writer compares the two and sends the tail only if they agree.
TEST(WireAnswer, PayloadRoundTripAndItsGuards) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes payload(5000);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i % 7);
        Bytes tail = pack(payload);

        auto ans = pv::NewJsonObject();
        ans->Prop("Rows", 3);
        ans->Prop("ComprBytes", static_cast<int>(tail.size()));
        Bytes body = WriteAnswer(*ans, tail);
        // The JSON part of an answer is not compressed, so the body is exactly the text plus the
        // tail.
        EXPECT_EQ(body.size(), ans->SerializeToJsonUtf8().size() + tail.size());
        auto r = ReadAnswer(body, true, 1 << 20);
        ASSERT_TRUE(r.json);
        EXPECT_EQ(r.json->Prop("Rows").ToInt(), 3);
        ASSERT_TRUE(r.hasPayload);
        EXPECT_EQ(r.payload, payload);
        // With the second argument false the caller asks for no payload and gets none, even though
        // the body carries a good one.
        EXPECT_FALSE(ReadAnswer(body, false, 1 << 20).hasPayload);
        EXPECT_FALSE(ReadAnswer(body, true, 100).hasPayload); // beyond the caller's limit

        // A ComprBytes that does not describe the tail is dropped and nothing trails the JSON text.
        auto stale = pv::NewJsonObject();
        stale->Prop("ComprBytes", 12);
        Bytes b2 = WriteAnswer(*stale, tail);
        // The wrong count leaves the JSON text together with the tail, so a reader never sees a
        // count without the bytes it speaks of.
        EXPECT_EQ(Str(b2), "{}");
        EXPECT_EQ(Str(WriteAnswer(*stale, {})), "{}");
    }
}

// A bad tail costs the caller the payload but not the answer: the JSON part is delivered in each
// of these cases, and hasPayload stays false.
TEST(WireAnswer, AnswersWithUnusableTrailingPartsDeliverNothing) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes payload(3000, 'z');
        Bytes tail = pack(payload);
        auto body = [&](const std::string& m, const Bytes& t) {
            return Cat(Text(R"({"ComprBytes":)" + m + "}"), t);
        };
        // L is the body length with a one-digit count. Counts of L - 1 and L therefore reach back
        // into the JSON text, and what they mark off does not begin with a compressed block.
        size_t L = body("0", tail).size();
        struct Case {
            const char* what;
            Bytes body;
        } cases[] = {
            {"zero", body("0", tail)},
            {"negative", body("-4", tail)},
            {"L-1", body(std::to_string(L - 1), tail)},
            {"L", body(std::to_string(L), tail)},
            {"absurd", body("99999999999", tail)},
            {"text", body("\"x\"", tail)},
            {"not compressed", body("10", Bytes(10, 'q'))},
            {"does not grow", body(std::to_string(pack(Bytes(2, 'a')).size()), pack(Bytes(2, 'a')))},
            {"truncated tail",
             body(std::to_string(tail.size() / 2), Bytes(tail.begin(), tail.begin() + tail.size() / 2))},
        };
        for (auto& c : cases) {
            auto r = ReadAnswer(c.body, true, 1 << 20);
            EXPECT_TRUE(r.json) << c.what;
            EXPECT_FALSE(r.hasPayload) << c.what;
            EXPECT_TRUE(r.payload.empty()) << c.what;
        }
        // Without a readable JSON object at the front there is no answer at all. This shows as a
        // null json and not as an exception, so callers must test it.
        for (const Bytes& notJson :
             {Bytes{}, Text("<html>"), Text("[1]"), Text("{\"a\":"), Bytes{0x78, 0x9c, 1}})
            EXPECT_FALSE(ReadAnswer(notJson, true, 1 << 20).json);
    }
}

// Clients see these texts literally, so spacing counts. With an empty procedure name the server
// text begins directly with the bracket, and a page error gives line and column as (3:7).
TEST(WireTexts, ErrorTexts) {
    EXPECT_EQ(StatusErrorText("Not Found"), "http-status: Not Found");
    EXPECT_EQ(TimeoutErrorText(2), "http-timeout after: 2 seconds");
    EXPECT_EQ(ServerErrorText("rpcX", HandleRequestInfo, "boom"), "rpcX(in cRPC.HandleRequest): boom");
    EXPECT_EQ(ServerErrorText("", HandleRequestInfo, "boom"), "(in cRPC.HandleRequest): boom");
    EXPECT_EQ(PageErrorText(3, 7, "syntax"), "(3:7) syntax");
    EXPECT_EQ(InvalidJsonResponseText, "http-content: invalid JSON-Response");
}

} // namespace
} // namespace wirecall

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "components/wirecall/WirePaths.h"

namespace wirecall {
namespace {

TEST(WirePaths, OutsideInputStaysInItsFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart, and remove_all clears what an earlier
    // run with the same id left behind.
    fs::path root = fs::temp_directory_path() / ("wirepaths_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "app" / "sub");
    std::ofstream(root / "app" / "sub" / "x.vbs") << "x";
    std::ofstream(root / "secret") << "s";
    // The link lies inside the application folder but points outside it, so a check that compares
    // only the spelling of the path would let it through.
    fs::create_symlink(root / "secret", root / "app" / "link");
    std::string app = (root / "app").string();

    EXPECT_EQ(ConfinedPath(app, "sub/x.vbs"), (root / "app" / "sub" / "x.vbs").string());
    // A slash at the end of the folder and backslashes in the input make no difference to the
    // result.
    EXPECT_EQ(ConfinedPath(app + "/", "sub\\x.vbs"), (root / "app" / "sub" / "x.vbs").string());
    // Two dots are allowed as long as the result stays inside, and the file need not exist:
    // sub/../new.db becomes new.db in the application folder.
    EXPECT_EQ(ConfinedPath(app, "sub/../new.db"), (root / "app" / "new.db").string());
    // The names "", "." and "sub/.." lead to the folder itself, which is refused like a path
    // outside it. The name with a zero byte is built with an explicit length, since the literal
    // alone would end after "a".
    for (const std::string& bad : std::vector<std::string>{
             "../x", "../secret", "/etc/passwd", "\\etc\\passwd", "C:x", "sub/../../secret", "link", "", ".",
             "sub/..", std::string("a\0b", 3), "a\nb"}) {
        try {
            ConfinedPath(app, bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 75) << bad;
        }
    }
    fs::remove_all(root);
}

// The folder is cut only where its name ends: /srv/data alone becomes ".", while /srv/data2 and
// /srv/database merely begin with the same letters and stay as they are.
TEST(WirePaths, ErrorTextsNameFilesRelativeToTheirFolder) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Cannot open /srv/data/shop.db: gone", "Cannot open shop.db: gone"},
        {"File not found: /srv/data/sub/x.db and /srv/data/y.db", "File not found: sub/x.db and y.db"},
        {"in /srv/data, nothing", "in ., nothing"},
        {"/srv/data2/x.db and /srv/database", "/srv/data2/x.db and /srv/database"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutFolder(c.text, "/srv/data/"), c.expected) << c.text;
        EXPECT_EQ(WithoutFolder(c.text, "/srv/data"), c.expected) << c.text;
    }
    // An empty folder name means there is nothing to cut, so the text comes back unchanged.
    EXPECT_EQ(WithoutFolder("anything", ""), "anything");
}

} // namespace
} // namespace wirecall

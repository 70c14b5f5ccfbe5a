/*
 * Checks CryptService: Base64, the cipher with its leading IV, digests, two compressed forms and
 * the conversions between text and bytes. The cipher works in place on a byte buffer, so the tests
 * copy the plain bytes before they encrypt. DecompressBytes reads both the zlib form and the fast
 * form made of zstd frames; many tests therefore run once for each. It also takes an output limit
 * and a callback that hears the result's size before the buffer is made, and much of the file pins
 * down when each of them is applied.
 */
#include <gtest/gtest.h>

#include <random>

#include <zstd.h>

#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"

using namespace pv;

namespace {

// Returns 0 when the call raises nothing, so a missing error shows up as a wrong number.
// Exceptions other than VbError pass through and fail the test.
int ErrorNumberOf(auto&& fn, std::string* text = nullptr) {
    try {
        fn();
    } catch (const VbError& e) {
        if (text) *text = e.Description();
        return e.Number();
    }
    return 0;
}

Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Reads two digits per byte, so "cdac" gives 0xCD and 0xAC; a single digit left at the end is
// ignored.
Bytes Hex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The same seed gives the same bytes on each run. Such data hardly compresses, which the
// compression tests rely on.
Bytes RandomData(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

} // namespace

TEST(Base64, KnownValuesAndRoundTrips) {
    // Lengths from 0 to 6 cover each remainder of a division by 3 twice: one byte left over needs
    // two padding characters, two bytes need one.
    const std::pair<const char*, const char*> known[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto [plain, enc] : known) {
        EXPECT_EQ(CryptService::Base64Encode(B(plain)), enc);
        EXPECT_EQ(CryptService::Base64Decode(enc, true), B(plain)) << enc;
    }
    // Each byte value occurs once, zero and values above 127 included.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(CryptService::Base64Decode(CryptService::Base64Encode(all)), all);
    // Missing padding is tolerated.
    EXPECT_EQ(CryptService::Base64Decode("Zm9vYg"), B("foob"));
}

TEST(Base64, DecoderAcceptsWrappedForms) {
    Bytes data = RandomData(200, 1);
    std::string wrapped = CryptService::Base64Encode(data, 76);
    EXPECT_NE(wrapped.find("\r\n"), std::string::npos);
    // 200 bytes become 268 characters, so wrapping at 76 is sure to happen; the first break must
    // follow exactly 76 characters.
    EXPECT_EQ(wrapped.find("\r\n"), 76u);
    EXPECT_EQ(CryptService::Base64Decode(wrapped, true), data);

    // LF-only wrapping, blanks and a trailing line break, as other writers produce them.
    std::string plain = CryptService::Base64Encode(data);
    std::string loose;
    // A blank after each tenth character and a line feed after each 64th also fall inside groups
    // of four, which the decoder must put together again across them.
    for (size_t i = 0; i < plain.size(); ++i) {
        loose += plain[i];
        if (i % 64 == 63) loose += "\n";
        if (i % 10 == 9) loose += ' ';
    }
    loose += "\r\n";
    EXPECT_EQ(CryptService::Base64Decode(loose, true), data);
    // Without whitespace tolerance a line break is an error.
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::Base64Decode(wrapped, false); }), vberr::InvalidCall);
}

TEST(Base64, NonBase64TextRaisesClearError) {
    // Covers a foreign character, a lone character left over, padding in the middle, too much, too
    // little and needless padding, letters outside ASCII, and a zero byte, which needs the
    // explicit length to get into the string. Padding may be absent altogether but not incomplete:
    // "Zg=" is refused.
    const std::string bad[] = {
        "Zm9v!", "Zm9vY", "Zm=9v", "Zm9v====", "Zg=", "Zm9vYmFy=", "äöü", std::string("Zm\0v", 4)};
    for (const std::string& text : bad) {
        std::string msg;
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::Base64Decode(text); }, &msg), vberr::InvalidCall) << text;
        EXPECT_NE(msg.find("Base64"), std::string::npos) << msg;
    }
    std::string msg;
    ErrorNumberOf([] { CryptService::Base64Decode("Zm9v%YmFy"); }, &msg);
    EXPECT_NE(msg.find("'%'"), std::string::npos) << msg;
    // The position counts from 0: four valid characters come before the percent sign.
    EXPECT_NE(msg.find("position 4"), std::string::npos) << msg;
}

TEST(Cipher, RoundTripsTextsAsUtf16) {
    for (std::string text :
         {std::string("Grüße aus Köln – ÄÖÜß"), std::string("日本語のテキスト 😀"), std::string("")}) {
        Bytes data = CryptService::TextToUtf16(text);
        // EncryptBytes overwrites its buffer, so the plain bytes are kept for the comparison.
        Bytes plain = data;
        CryptService::EncryptBytes(data, "Schlüssel", 128, true);
        // The output is the IV followed by as many bytes as went in; an empty text becomes the IV
        // alone.
        ASSERT_EQ(data.size(), plain.size() + CryptService::IvSize);
        std::string b64 = CryptService::Base64Encode(data);
        Bytes back = CryptService::Base64Decode(b64, true);
        CryptService::DecryptBytes(back, "Schlüssel", 128, true);
        EXPECT_EQ(back, plain);
        EXPECT_EQ(CryptService::Utf16ToText(back), text);
    }
}

TEST(Cipher, ThirtyByteOutputIsFortyBase64Characters) {
    // A 7-character script key becomes 14 bytes of UTF-16, 30 bytes of cipher output.
    Bytes data = CryptService::TextToUtf16("k3Y-7ch");
    ASSERT_EQ(data.size(), 14u);
    CryptService::EncryptBytes(data, "fifteen-chr-key");
    // 14 bytes plus the 16 of the IV are 30. As 30 divides by 3, the Base64 text has 30 / 3 * 4 =
    // 40 characters and no padding.
    ASSERT_EQ(data.size(), 30u);
    std::string b64 = CryptService::Base64Encode(data);
    EXPECT_EQ(b64.size(), 40u);
    Bytes back = CryptService::Base64Decode(b64);
    CryptService::DecryptBytes(back, "fifteen-chr-key");
    EXPECT_EQ(CryptService::Utf16ToText(back), "k3Y-7ch");
}

TEST(Cipher, FormatIsStable) {
    // IV 00..0F followed by AES-128-CTR under the first 16 bytes of SHA-256("Schlüssel-Test") of "Hallo"
    // as UTF-16LE; values written by earlier builds (the shipped script) must keep decrypting.
    Bytes data = Hex("000102030405060708090a0b0c0d0e0f"
                     "cdac1fbac9434324cfbd");
    CryptService::DecryptBytes(data, "Schlüssel-Test", 128, true);
    EXPECT_EQ(CryptService::Utf16ToText(data), "Hallo");
}

TEST(Cipher, WrongKeyGivesOtherBytesAndRandomIv) {
    Bytes plain = CryptService::TextToUtf16("secret value");
    Bytes a = plain, b = plain;
    CryptService::EncryptBytes(a, "right");
    CryptService::EncryptBytes(b, "right");
    EXPECT_NE(a, b); // fresh IV each time

    Bytes wrong = a;
    // A wrong key raises no error: the call returns normally with other bytes of the same length.
    CryptService::DecryptBytes(wrong, "wrong");
    EXPECT_EQ(wrong.size(), plain.size());
    EXPECT_NE(wrong, plain);
    (void)CryptService::Utf16ToText(wrong); // garbage stays valid text
}

TEST(Cipher, BadArgumentsRaise) {
    // One byte short of an IV, so there is nothing to start from. With exactly 16 bytes there is
    // an IV and no text, which decrypts to an empty result.
    Bytes shortData(15, 0);
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecryptBytes(shortData, "k"); }), vberr::InvalidCall);
    Bytes ivOnly(16, 0);
    CryptService::DecryptBytes(ivOnly, "k");
    EXPECT_TRUE(ivOnly.empty());
    Bytes d = B("x");
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::EncryptBytes(d, ""); }), vberr::InvalidCall);
    // 100 is not a key size the cipher offers; the sizes used in these tests are 128 and 256.
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::EncryptBytes(d, "k", 100); }), vberr::InvalidCall);
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::EncryptBytes(d, "k", 128, false); }), vberr::InvalidCall);
    EXPECT_EQ(d, B("x")); // untouched after a refused call

    Bytes d256 = B("wide key");
    CryptService::EncryptBytes(d256, "k", 256);
    // The data does not record its key size: read with 128 bits it gives other bytes and no error,
    // so both sides have to agree on the size.
    Bytes as128 = d256;
    CryptService::DecryptBytes(d256, "k", 256);
    EXPECT_EQ(d256, B("wide key"));
    CryptService::DecryptBytes(as128, "k", 128);
    EXPECT_NE(as128, B("wide key"));
}

TEST(Cipher, LateBoundCallsWorkInPlace) {
    auto crypt = std::make_shared<CryptService>();
    // The late-bound form has five arguments: the direct calls' key options sit around a fourth
    // one that has to stay omitted. The buffer is passed by reference, so args[0] holds the
    // encrypted bytes after the call.
    Variant args[5] = {Variant(CryptService::TextToUtf16("Ünïcode 中文")), Variant("key"), Variant(128),
                       Variant::Missing(), Variant(true)};
    crypt->Call("EncryptBytes", args);
    ASSERT_TRUE(args[0].IsBytes());
    EXPECT_EQ(args[0].AsBytes().size(), CryptService::TextToUtf16("Ünïcode 中文").size() + 16);
    Variant enc[1] = {args[0]};
    Variant b64 = crypt->Call("base64encode", enc);
    Variant dec[2] = {b64, Variant(true)};
    // Puts the decoded bytes into the same argument array, so that decryption runs with exactly
    // the key and options used before.
    args[0] = crypt->Call("Base64Decode", dec);
    crypt->Call("DecryptBytes", args);
    EXPECT_EQ(CryptService::Utf16ToText(args[0].AsBytes()), "Ünïcode 中文");

    // A value in the fourth place is refused instead of being ignored.
    Variant fourth[5] = {Variant(Bytes{1, 2}), Variant("key"), Variant(128), Variant("iv?"), Variant(true)};
    EXPECT_EQ(ErrorNumberOf([&] { crypt->Call("EncryptBytes", fourth); }), vberr::InvalidCall);
    // The buffer must already hold bytes; a text is not converted, since the call could not tell
    // which encoding is meant.
    Variant notBytes[2] = {Variant("text"), Variant("key")};
    EXPECT_EQ(ErrorNumberOf([&] { crypt->Call("EncryptBytes", notBytes); }), vberr::TypeMismatch);

    Variant hashArgs[1] = {Variant(B("abc"))};
    EXPECT_EQ(crypt->Call("HashBytesToText", hashArgs).AsString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Variant zipArgs[1] = {Variant(RandomData(100, 3))};
    Variant zipped[1] = {crypt->Call("Compress", zipArgs)};
    EXPECT_EQ(crypt->Call("DecompressBytes", zipped).AsBytes(), zipArgs[0].AsBytes());
    EXPECT_EQ(ErrorNumberOf([&] { crypt->Call("NoSuchMember", {}); }), vberr::NotSupported);
    EXPECT_EQ(crypt->MemberKinds("decryptbytes"), static_cast<int>(CallKind::Method));
    EXPECT_EQ(crypt->MemberKinds("NoSuchMember"), 0);
}

TEST(Hash, KnownDigests) {
    Bytes abc = B("abc");
    EXPECT_EQ(CryptService::HashBytesToText(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Algorithm names are accepted in lower case and with a hyphen; an unknown name raises an
    // error and does not fall back to the default, SHA-256.
    EXPECT_EQ(CryptService::HashBytesToText(abc, CryptService::HashAlgorithmFromName("sha-1")),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CryptService::HashBytesToText(abc, CryptService::HashAlgorithmFromName("MD5")),
              "900150983cd24fb0d6963f7d28e17f72");
    // Text is hashed as its UTF-8 bytes; the UTF-16 form that the cipher tests use would give
    // another digest.
    EXPECT_EQ(CryptService::HashTextToText("abc"), CryptService::HashBytesToText(abc));
    EXPECT_EQ(ErrorNumberOf([] { CryptService::HashAlgorithmFromName("crc"); }), vberr::InvalidCall);
}

TEST(Compression, RoundTrips) {
    Bytes repetitive;
    // Repeats an 11-character text, so the data is highly compressible and the size check at the
    // end has a wide margin.
    for (int i = 0; i < 20000; ++i)
        repetitive.push_back(static_cast<uint8_t>("<svg path/>"[i % 11]));
    for (const Bytes& data : {Bytes{}, B("x"), repetitive, RandomData(300000, 7)}) {
        Bytes z = CryptService::CompressBytes(data);
        // Even empty data yields a block with a header, and the size must be known before the
        // first byte is read.
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(z[0], 0x78); // zlib header
        EXPECT_EQ(CryptService::DecompressBytes(z), data);
        EXPECT_EQ(CryptService::Decompress(CryptService::Compress(data, 9)), data);
    }
    EXPECT_LT(CryptService::CompressBytes(repetitive).size(), repetitive.size() / 10);
}

// Both forms DecompressBytes reads.
Bytes Zlib(std::span<const uint8_t> b) {
    return CryptService::CompressBytes(b);
}
Bytes Fast(std::span<const uint8_t> b) {
    return CryptService::CompressBytesFast(b, 4);
}
// Gives both compressors the same signature, so a test can loop over them. DecompressBytes is not
// told which form it gets and has to recognise it from the bytes.
const std::pair<const char*, Bytes (*)(std::span<const uint8_t>)> kForms[] = {{"zlib", Zlib}, {"fast", Fast}};

TEST(Compression, FastFormReadsBackWhateverTheThreadsAndIsSmaller) {
    const size_t P = CryptService::PieceBytes;
    Bytes text;
    // The two remainders repeat together only after 977 * 313 = 305,801 rows, so neighbouring rows
    // are alike enough to compress but not identical.
    for (size_t i = 0; text.size() < 5 * P; ++i) {
        const std::string row =
            "<path d='M" + std::to_string(i % 977) + " " + std::to_string(i % 313) + "'/>";
        text.insert(text.end(), row.begin(), row.end());
    }
    // Lengths just below, at and just above PieceBytes find mistakes at the edge of a piece; the
    // longer ones need several pieces.
    for (size_t size : {size_t(0), size_t(1), P - 1, P, P + 1, 2 * P + 123, 5 * P}) {
        SCOPED_TRACE(size);
        Bytes data(text.begin(), text.begin() + std::ptrdiff_t(size));
        if (size == 2 * P + 123) data = RandomData(size, 3); // incompressible pieces as well
        // The result of a single thread is the reference. More threads may only change the time
        // taken, not a single byte.
        const Bytes one = CryptService::CompressBytesFast(data, 1);
        EXPECT_EQ(CryptService::DecompressBytes(one), data);
        for (unsigned threads : {3u, 8u})
            EXPECT_EQ(CryptService::CompressBytesFast(data, threads), one);
        if (size == 5 * P) {
            EXPECT_LT(one.size(), CryptService::CompressBytes(data, 1).size());
            Bytes damaged = one; // a frame in the middle, read beside the others
            // XOR with a value other than zero is certain to change the byte.
            damaged[damaged.size() / 2] ^= 0x5A;
            EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(damaged); }), vberr::InvalidCall);
        }
    }
}

// Frames made elsewhere: without a stated size, stating a wrong one, or stating more than the limit.
TEST(Compression, FastFormTrustsNoStatedSize) {
    const Bytes data = RandomData(5000, 8);
    // Calls the zstd library directly, since CompressBytesFast gives no choice about stating the
    // size.
    auto frame = [&](bool stateSize) {
        ZSTD_CCtx* c = ZSTD_createCCtx();
        ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, stateSize ? 1 : 0);
        // ZSTD_compressBound is the largest size a single call can need, so a full buffer is no
        // reason for failure here.
        Bytes out(ZSTD_compressBound(data.size()) + 64);
        const size_t n = ZSTD_compress2(c, out.data(), out.size(), data.data(), data.size());
        ZSTD_freeCCtx(c);
        // A failed compression gives an empty result, which the assertions below catch before the
        // frame is used.
        out.resize(ZSTD_isError(n) ? 0 : n);
        return out;
    };
    const Bytes unstated = frame(false);
    ASSERT_FALSE(unstated.empty());
    size_t asked = 0;
    EXPECT_EQ(CryptService::DecompressBytes(unstated, SIZE_MAX, [&](size_t n) { asked = n; }), data);
    // Without a stated size the length has to be found by measuring, yet the callback still hears
    // the exact number.
    EXPECT_EQ(asked, data.size());
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(unstated, data.size() - 1); }),
              vberr::OutOfMemory);

    // The stated size sits in the frame header after the magic and the descriptor: a two-byte field
    // holding the size minus 256 for this one. Claim one byte more, one less, or four gigabytes.
    const Bytes stated = frame(true);
    ASSERT_FALSE(stated.empty());
    // The top two bits of the descriptor give the width of the size field; 1 means two bytes,
    // which the offsets below depend on.
    ASSERT_EQ(stated[4] >> 6, 1);
    const size_t field = 5 + ((stated[4] & 0x20) ? 0 : 1); // a window byte unless single-segment
    for (int delta : {1, -1}) {
        Bytes lying = stated;
        // The field is stored low byte first. 5000 - 256 = 4744 is 0x1288, so the bytes are 0x88
        // and 0x12, and a change of one turns the first into 0x89 or 0x87.
        const unsigned v = lying[field] | lying[field + 1] << 8;
        lying[field] = static_cast<uint8_t>(v + delta);
        lying[field + 1] = static_cast<uint8_t>((v + delta) >> 8);
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(lying); }), vberr::InvalidCall) << delta;
    }
    // Rebuilds the header with a wider size field: the magic, a new descriptor, the window byte if
    // there is one, eight size bytes, then the rest of the frame unchanged.
    Bytes huge(stated.begin(), stated.begin() + 4);
    huge.push_back(static_cast<uint8_t>(0xC0 | (stated[4] & 0x3F))); // an eight-byte size field
    huge.insert(huge.end(), stated.begin() + 5, stated.begin() + std::ptrdiff_t(field));
    // Setting byte 4 of a field stored low byte first gives 2^32, four gigabytes.
    for (int i = 0; i < 8; ++i)
        huge.push_back(i == 4 ? 1 : 0);
    // Skips the two-byte field that the eight bytes replace.
    huge.insert(huge.end(), stated.begin() + std::ptrdiff_t(field) + 2, stated.end());
    bool allocated = false;
    // The claim alone exceeds the limit, so the call ends before the callback is reached.
    EXPECT_EQ(ErrorNumberOf(
                  [&] { CryptService::DecompressBytes(huge, 1 << 20, [&](size_t) { allocated = true; }); }),
              vberr::OutOfMemory);
    EXPECT_FALSE(allocated);
    // Without a limit the same claim is reported as corrupt input, not as a lack of memory.
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(huge, SIZE_MAX); }), vberr::InvalidCall);
}

TEST(Compression, CorruptTruncatedOrPaddedInputRaises) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes data = RandomData(1500, 11);
        // Random bytes followed by a long run give the block a part that hardly compresses and one
        // that shrinks to almost nothing, so cuts and damage can hit either.
        data.insert(data.end(), 3000, 'a');
        Bytes z = pack(data);

        // Tries each proper prefix, from no bytes at all to all but the last; none may pass as a
        // shorter valid result.
        for (size_t len = 0; len < z.size(); ++len) {
            std::span<const uint8_t> prefix(z.data(), len);
            EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(prefix); }), vberr::InvalidCall)
                << len;
        }
        std::string msg;
        ErrorNumberOf(
            [&] { CryptService::DecompressBytes(std::span<const uint8_t>(z.data(), z.size() - 1)); }, &msg);
        EXPECT_NE(msg.find("truncated"), std::string::npos) << msg;

        Bytes flipped = z;
        flipped[flipped.size() / 2] ^= 0x5A;
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(flipped); }), vberr::InvalidCall);

        // Bytes behind the end of the compressed data are an error, not something to skip.
        Bytes padded = z;
        padded.push_back(0);
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(padded); }), vberr::InvalidCall);

        // Arbitrary bytes never crash or read past the input.
        std::mt19937 rng(5);
        for (int i = 0; i < 2000; ++i) {
            Bytes junk = RandomData(rng() % 64, static_cast<unsigned>(i));
            // Odd rounds start with four genuine bytes, so that the junk gets past the recognition
            // of the form and reaches the decoder behind it.
            if (i % 2) junk.insert(junk.begin(), z.begin(), z.begin() + 4); // a header of this form
            try {
                CryptService::DecompressBytes(junk, 1 << 20);
            } catch (const VbError& e) {
                // Junk may happen to describe a large result, so running into the limit of 1 MiB
                // is as valid an outcome as corrupt input.
                EXPECT_TRUE(e.Number() == vberr::InvalidCall || e.Number() == vberr::OutOfMemory);
            }
        }
    }
}

TEST(Compression, LimitBoundsTheOutput) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes zeros(4 << 20, 0);
        Bytes z = pack(zeros);
        // Four megabytes of zeros shrink to under 10,000 bytes, so the size of the input says
        // little about the size of the result.
        EXPECT_LT(z.size(), 10000u);
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(z, 1 << 20); }), vberr::OutOfMemory);
        EXPECT_EQ(CryptService::DecompressBytes(z, zeros.size()).size(),
                  zeros.size()); // exactly at the limit
        EXPECT_EQ(CryptService::DecompressBytes(z, SIZE_MAX).size(), zeros.size());
        // A limit of 0 is a real limit, not a sign for none: one byte is too much, while an empty
        // result still fits.
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(pack(B("x")), 0); }), vberr::OutOfMemory);
        EXPECT_TRUE(CryptService::DecompressBytes(pack({}), 0).empty());
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(z, zeros.size() - 1); }),
                  vberr::OutOfMemory);
    }
}

// Zeros inflate far beyond four times their compressed size, random bytes hardly at all; sizes around
// 64 KB and a limit just below or at the result find an off-by-one in the room the output is given.
TEST(Compression, ResultsOfEverySizeStopExactlyAtTheLimit) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        const size_t K64 = size_t(64) << 10;
        for (size_t size : {size_t(1), K64 - 1, K64, K64 + 1, 4 * K64 + 3, size_t(3) << 20}) {
            for (bool random : {false, true}) {
                SCOPED_TRACE(std::to_string(size) + (random ? " random" : " zeros"));
                const Bytes data = random ? RandomData(size, 9) : Bytes(size, 0);
                const Bytes z = pack(data);
                EXPECT_EQ(CryptService::DecompressBytes(z, size), data);
                EXPECT_EQ(CryptService::DecompressBytes(z), data);
                // For the size of 1 this makes the limit 0, which must still refuse the single
                // byte.
                EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(z, size - 1); }),
                          vberr::OutOfMemory);
                size_t asked = 0;
                EXPECT_EQ(CryptService::DecompressBytes(z, size, [&](size_t n) { asked = n; }), data);
                // The callback hears the exact size, not a buffer size rounded up.
                EXPECT_EQ(asked, size);
            }
        }
        // Corrupt input is named as such on the measured way as well. The zlib form is measured before
        // anything is asked for; the fast form states its size and may ask for that (at most eight times
        // the input) before the data proves corrupt.
        Bytes z = pack(RandomData(K64, 4));
        z[z.size() / 2] ^= 0x5A;
        size_t asked = 0;
        EXPECT_EQ(
            ErrorNumberOf([&] { CryptService::DecompressBytes(z, SIZE_MAX, [&](size_t n) { asked = n; }); }),
            vberr::InvalidCall);
        // Comparing the function pointer tells the forms apart. For zlib the callback must not
        // have run at all, which leaves the 0 set above.
        EXPECT_LE(asked, pack == Zlib ? 0 : 8 * z.size());
    }
}

TEST(Compression, NothingIsAllocatedBeyondTheExactResult) {
    for (auto [form, pack] : kForms) {
        SCOPED_TRACE(form);
        Bytes zeros(4 << 20, 0);
        Bytes z = pack(zeros);
        std::vector<size_t> asked;
        // Records each request, so the list shows how often the callback ran as well as the sizes.
        auto check = [&](size_t n) { asked.push_back(n); };
        // A block that inflates past the limit is refused before any buffer for it is made.
        EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(z, 1 << 20, check); }),
                  vberr::OutOfMemory);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(CryptService::DecompressBytes(z, SIZE_MAX, check), zeros);
        Bytes small = RandomData(1000, 3);
        EXPECT_EQ(CryptService::DecompressBytes(pack(small), SIZE_MAX, check), small);
        // One request for each successful call, 4 MiB and then 1000 bytes; the refused call added
        // none.
        EXPECT_EQ(asked, (std::vector<size_t>{zeros.size(), small.size()}));
        // The caller may refuse the size; its error stands.
        std::string msg;
        EXPECT_EQ(ErrorNumberOf(
                      [&] {
                          // An exception from the callback leaves DecompressBytes with its own
                          // number and text, not turned into an error about the data.
                          CryptService::DecompressBytes(
                              z, SIZE_MAX, [](size_t) { Raise(vberr::PermissionDenied, "busy"); });
                      },
                      &msg),
                  vberr::PermissionDenied);
        EXPECT_EQ(msg, "busy");
    }
}

// Frames that ask for a window beyond the fast form's pieces (memory the measuring pass would hold
// uncounted) are refused before anything is asked for; empty frames that state their size need no
// measuring however many they are.
TEST(Compression, WideWindowsAreRefusedAndEmptyFramesCostNothing) {
    // Joins 20,000 copies of a frame into one input, so a cost that arises per frame would add up.
    auto repeated = [](const Bytes& frame) {
        Bytes body;
        for (int i = 0; i < 20000; ++i) body.insert(body.end(), frame.begin(), frame.end());
        return body;
    };
    std::vector<size_t> asked;
    auto check = [&](size_t n) { asked.push_back(n); };
    const Bytes wide = repeated({0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x68, 0x01, 0x00, 0x00}); // empty, 8 MiB window
    EXPECT_EQ(ErrorNumberOf([&] { CryptService::DecompressBytes(wide, SIZE_MAX, check); }), vberr::InvalidCall);
    EXPECT_TRUE(asked.empty());
    // The frames together make one empty result, and the callback hears of it once, with size 0,
    // not once per frame.
    EXPECT_TRUE(CryptService::DecompressBytes(repeated(CryptService::CompressBytesFast({})), SIZE_MAX, check).empty());
    EXPECT_EQ(asked, std::vector<size_t>{0});
}

TEST(TextBytes, Utf16LittleEndianForm) {
    // The low byte comes first: U+65E5 becomes E5 65. The emoji lies above U+FFFF and takes two
    // units, D83D and DE00, so four characters give ten bytes.
    EXPECT_EQ(CryptService::TextToUtf16("Aä日😀"),
              (Bytes{0x41, 0x00, 0xE4, 0x00, 0xE5, 0x65, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(CryptService::Utf16ToText(Bytes{0x41, 0x00, 0xE4, 0x00, 0xE5, 0x65, 0x3D, 0xD8, 0x00, 0xDE}),
              "Aä日😀");
    EXPECT_EQ(CryptService::Utf16ToText(Bytes{0x41, 0x00, 0x42}), "A"); // odd byte dropped
    // Half of a surrogate pair becomes the replacement character U+FFFD, and the letter after it
    // is kept.
    EXPECT_EQ(CryptService::Utf16ToText(Bytes{0x00, 0xD8, 0x41, 0x00}), "\xEF\xBF\xBD"
                                                                        "A"); // lone surrogate
    // An invalid UTF-8 byte is replaced in the same way, so the result is valid text whatever the
    // input.
    EXPECT_EQ(CryptService::Utf8ToText(B("a\xFF"
                                         "b")),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(CryptService::TextToUtf8("ß"), B("ß"));
}

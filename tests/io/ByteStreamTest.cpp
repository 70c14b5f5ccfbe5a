/*
 * Exercises an in-memory stream in which reads, writes and seeks share one position. What is
 * written is read back from the start, and ToBytes shows the whole content wherever the position
 * stands.
 */
#include <gtest/gtest.h>

#include "platform/io/ByteStream.h"
#include "TempFolder.h"

using namespace pv;
using namespace pvtest;

TEST(ByteStream, WritesLittleEndianAndReadsBack) {
    ByteStream s;
    s.WriteUInt8(0xAB);
    s.WriteUInt16(0x1234);
    s.WriteUInt32(0xDEADBEEF);
    s.WriteInt32(-2);
    // Of the eight-byte value only the low five bytes are written, lowest first: 05 04 03 02 01.
    s.WriteLE(0x0102030405ULL, 5);
    s.WriteText("ä");
    EXPECT_EQ(s.Length(), 1 + 2 + 4 + 4 + 5 + 2);
    EXPECT_EQ(s.ToBytes(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF, 5, 4, 3, 2, 1,
                                  0xC3, 0xA4}));
    EXPECT_TRUE(s.AtEnd());
    EXPECT_TRUE(s.ReadAllBytes().empty());

    s.Seek(0);
    EXPECT_EQ(s.ReadUInt8(), 0xAB);
    EXPECT_EQ(s.ReadUInt16(), 0x1234);
    EXPECT_EQ(s.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(s.ReadInt32(), -2);
    EXPECT_EQ(s.ReadLE(5), 0x0102030405ULL);
    EXPECT_EQ(s.ReadText(), "ä");
    EXPECT_EQ(ErrorNumberOf([&] { s.ReadUInt8(); }), 62);

    s.Seek(-2, SeekOrigin::End);
    // Only two bytes remain, so asking for ten gives a shorter result and no error, unlike the
    // single-byte read above.
    EXPECT_EQ(s.ReadBytes(10), (Bytes{0xC3, 0xA4}));
    s.Seek(0, SeekOrigin::Begin);
    EXPECT_EQ(s.ReadAllBytes(), s.ToBytes());
}

TEST(ByteStream, SeekingAndOverwriting) {
    ByteStream s(B("abcdef"));
    s.Seek(2);
    s.WriteText("XY");
    EXPECT_EQ(s.ToBytes(), B("abXYef"));
    EXPECT_EQ(s.Position(), 4);
    s.Seek(2, SeekOrigin::Current);
    // The position goes from 4 to 6, then to 9; the write there makes the length 10, with zeros at
    // 6 to 8.
    s.Seek(3, SeekOrigin::Current); // past the end: a write fills the gap with zeros
    s.WriteUInt8('!');
    EXPECT_EQ(s.ToBytes(), B(std::string_view("abXYef\0\0\0!", 10)));
    EXPECT_EQ(ErrorNumberOf([&] { s.Seek(-1); }), vberr::InvalidCall);
    EXPECT_EQ(ErrorNumberOf([&] { s.Seek(-11, SeekOrigin::End); }), vberr::InvalidCall);
    EXPECT_EQ(s.Position(), 10); // a refused seek leaves the position
    // A 64-bit value has eight bytes, so a width of nine is refused.
    EXPECT_EQ(ErrorNumberOf([&] { s.WriteLE(1, 9); }), vberr::InvalidCall);

    s.SetLength(3);
    // Cutting the content pulls the position back from 10 to the new end.
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.ToBytes(), B("abX"));
    s.Close();
    EXPECT_EQ(ErrorNumberOf([&] { s.ReadAllBytes(); }), vberr::InvalidCall);
}

#pragma once
// A growable in-memory stream of bytes with a position; numbers are written little-endian.
// Made by FileSystem::CreateFileStream it is bound to a file: Flush and Close replace the file's
// content with the stream's (through a temporary file). Dropping it without Close writes nothing.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace pv {

enum class SeekOrigin : uint8_t { Begin = 0, Current = 1, End = 2 };

class ByteStream {
public:
    ByteStream() = default;
    explicit ByteStream(Bytes content) : data_(std::move(content)) {}

    int64_t Length() const noexcept { return static_cast<int64_t>(data_.size()); }
    void SetLength(int64_t length); // cuts or zero-fills; the position stays, clipped to the length
    int64_t Position() const noexcept { return static_cast<int64_t>(pos_); }
    void Position(int64_t value) { Seek(value, SeekOrigin::Begin); }
    // A target before the start raises 5; past the end is allowed (a write there zero-fills the gap).
    int64_t Seek(int64_t offset, SeekOrigin origin = SeekOrigin::Begin);
    bool AtEnd() const noexcept { return pos_ >= data_.size(); }

    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteText(std::string_view utf8) {
        WriteBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
    }
    void WriteUInt8(uint8_t v) { WriteLE(v, 1); }
    void WriteUInt16(uint16_t v) { WriteLE(v, 2); }
    void WriteUInt32(uint32_t v) { WriteLE(v, 4); }
    void WriteUInt64(uint64_t v) { WriteLE(v, 8); }
    void WriteInt16(int16_t v) { WriteLE(static_cast<uint16_t>(v), 2); }
    void WriteInt32(int32_t v) { WriteLE(static_cast<uint32_t>(v), 4); }
    void WriteInt64(int64_t v) { WriteLE(static_cast<uint64_t>(v), 8); }
    // The low byteCount bytes (1 to 8) of value.
    void WriteLE(uint64_t value, int byteCount);

    // Up to count bytes from the position (fewer at the end).
    Bytes ReadBytes(size_t count);
    // Everything from the position to the end.
    Bytes ReadAllBytes();
    std::string ReadText(); // the rest as UTF-8 (invalid bytes become U+FFFD)
    // Reading past the end raises 62.
    uint8_t ReadUInt8() { return static_cast<uint8_t>(ReadLE(1)); }
    uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadLE(2)); }
    uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadLE(4)); }
    uint64_t ReadUInt64() { return ReadLE(8); }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint64_t ReadLE(int byteCount);

    // The whole content, whatever the position.
    const Bytes& ToBytes() const noexcept { return data_; }
    void Clear() noexcept { data_.clear(); pos_ = 0; }

    // File-bound streams only: write the content to the file now. Close also writes, then frees
    // the content; later writes raise 5. Closing an unbound stream just marks it closed.
    void Flush();
    void Close();
    bool IsClosed() const noexcept { return closed_; }
    const std::string& FilePath() const noexcept { return path_; }
    void BindToFile(std::string path) { path_ = std::move(path); }

private:
    void CheckOpen() const;
    Bytes data_;
    size_t pos_ = 0;
    std::string path_;
    bool closed_ = false;
};

} // namespace pv

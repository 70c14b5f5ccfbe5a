/*
 * Keeps the whole content in one byte vector, with one position that reads and writes share and
 * move. Typed numbers go through WriteLE and ReadLE, text and raw bytes through WriteBytes and
 * ReadBytes. The disk is touched only when Flush, called directly or by Close, hands a bound
 * stream's full content to FileSystem::WriteAllBytes.
 */
#include "platform/io/ByteStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"
#include "platform/io/TextEncoding.h"

namespace pv {

namespace {
constexpr int32_t kInputPastEnd = 62;
// Keeps sizes within what Variant byte arrays and 32-bit callers can index.
constexpr uint64_t kMaxLength = uint64_t(1) << 40;
} // namespace

void ByteStream::CheckOpen() const {
    if (closed_) Raise(vberr::InvalidCall, "The stream is closed");
}

void ByteStream::SetLength(int64_t length) {
    CheckOpen();
    if (length < 0 || static_cast<uint64_t>(length) > kMaxLength) Raise(vberr::InvalidCall, "Invalid stream length");
    data_.resize(static_cast<size_t>(length));
    pos_ = std::min(pos_, data_.size());
}

int64_t ByteStream::Seek(int64_t offset, SeekOrigin origin) {
    CheckOpen();
    int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? Position() : Length();
    // The upper bound is tested by subtraction, so base + offset cannot overflow. It also keeps
    // pos_ at or below kMaxLength, which the subtraction in WriteBytes relies on.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && static_cast<uint64_t>(offset) > kMaxLength - static_cast<uint64_t>(base)))
        Raise(vberr::InvalidCall, "Seek to position " + std::to_string(base) + " + " + std::to_string(offset) +
                                      " is outside the stream");
    pos_ = static_cast<size_t>(base + offset);
    return Position();
}

void ByteStream::WriteBytes(std::span<const uint8_t> bytes) {
    CheckOpen();
    if (bytes.empty()) return;
    if (bytes.size() > kMaxLength - pos_) Raise(vberr::OutOfMemory, "The stream would grow too large");
    size_t end = pos_ + bytes.size();
    // resize fills with zeros: writing at position 6 of a 4-byte stream leaves bytes 4 and 5 zero.
    if (end > data_.size()) data_.resize(end);
    std::memmove(data_.data() + pos_, bytes.data(), bytes.size());
    pos_ = end;
}

void ByteStream::WriteLE(uint64_t value, int byteCount) {
    if (byteCount < 1 || byteCount > 8) Raise(vberr::InvalidCall, "Byte count must be 1 to 8");
    uint8_t buf[8];
    // Lowest byte first: 0x1234 with a count of 2 gives 34 12.
    for (int i = 0; i < byteCount; ++i) buf[i] = static_cast<uint8_t>(value >> (8 * i));
    WriteBytes(std::span<const uint8_t>(buf, static_cast<size_t>(byteCount)));
}

Bytes ByteStream::ReadBytes(size_t count) {
    CheckOpen();
    if (pos_ >= data_.size()) return {};
    size_t n = std::min(count, data_.size() - pos_);
    Bytes out(data_.begin() + static_cast<ptrdiff_t>(pos_), data_.begin() + static_cast<ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

Bytes ByteStream::ReadAllBytes() { return ReadBytes(data_.size()); }

std::string ByteStream::ReadText() {
    Bytes b = ReadAllBytes();
    return SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

uint64_t ByteStream::ReadLE(int byteCount) {
    CheckOpen();
    if (byteCount < 1 || byteCount > 8) Raise(vberr::InvalidCall, "Byte count must be 1 to 8");
    // The first test keeps the subtraction from wrapping when the position lies past the end. A
    // failed read consumes nothing.
    if (pos_ >= data_.size() || data_.size() - pos_ < static_cast<size_t>(byteCount))
        Raise(kInputPastEnd, "Input past end of stream");
    uint64_t v = 0;
    for (int i = 0; i < byteCount; ++i) v |= static_cast<uint64_t>(data_[pos_ + static_cast<size_t>(i)]) << (8 * i);
    pos_ += static_cast<size_t>(byteCount);
    return v;
}

void ByteStream::Flush() {
    CheckOpen();
    if (!path_.empty()) FileSystem::WriteAllBytes(path_, data_);
}

void ByteStream::Close() {
    if (closed_) return;
    // Must come before closed_ is set: if writing raises, the stream stays open with its content
    // and Close can be tried again.
    Flush();
    closed_ = true;
    // Swapping releases the memory, which clear would keep as capacity.
    Bytes().swap(data_);
    pos_ = 0;
}

} // namespace pv

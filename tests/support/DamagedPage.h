#pragma once
// Damage as a disk or a copy leaves it: 64 bytes, 200 bytes into a page of a database file, XORed with
// 0xA5, and the file's modification time put back, so that nothing but the page check can tell.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace pv::test {

// The page by number, from 1.
inline void DamagePageKeepingTime(const std::filesystem::path& file, int64_t pageSize, int64_t page) {
    const auto time = std::filesystem::last_write_time(file);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff at = std::streamoff(pageSize * (page - 1) + 200);
    std::string bytes(64, '\0');
    f.seekg(at);
    f.read(bytes.data(), 64);
    for (char& b : bytes) b = char(b ^ 0xA5);
    f.seekp(at);
    f.write(bytes.data(), 64);
    f.close();
    std::filesystem::last_write_time(file, time);
}

} // namespace pv::test

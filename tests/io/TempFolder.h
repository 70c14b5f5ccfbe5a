/*
 * Ties a scratch folder to the lifetime of an object and adds small helpers for errors and byte
 * strings. A test puts its input there with Write, hands the code under test a path joined by
 * operator/, and wraps a call that should raise in ErrorNumberOf.
 */
#pragma once
// A fresh folder below /tmp for one test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Variant.h"
#include "platform/core/VbError.h"

namespace pvtest {

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = "/tmp/pv_io_XXXXXX";
        // mkdtemp overwrites the six X in place, so it needs a writable string and path_ is set
        // only afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // A folder without owner rights can be neither listed nor emptied, so the root gets them
        // back before the walk starts. The error_code overloads keep the destructor from throwing
        // on a failed file operation.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        // An entry's rights are restored before increment descends into it, so locked subfolders
        // open in time.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Binary mode keeps line endings and NUL bytes as given, and the temporary stream is closed
    // before Write returns.
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& name) const {
        std::ifstream f(path_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

private:
    std::string path_;
};

// Returns 0 when fn raises nothing, and then leaves text untouched. Exceptions other than VbError
// pass through to the test.
inline int ErrorNumberOf(auto&& fn, std::string* text = nullptr) {
    try {
        fn();
    } catch (const pv::VbError& e) {
        if (text) *text = e.Description();
        return e.Number();
    }
    return 0;
}

// A string literal with embedded NUL bytes, whole.
template <size_t N>
std::string Lit(const char (&s)[N]) {
    // N counts the closing NUL of the literal, which is dropped; NULs inside it stay.
    return std::string(s, N - 1);
}

inline pv::Bytes B(std::string_view s) { return pv::Bytes(s.begin(), s.end()); }

} // namespace pvtest

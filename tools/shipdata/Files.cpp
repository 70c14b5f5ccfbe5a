// File, TSV and random-text helpers of the builders.
#include <fstream>
#include <sstream>

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/shipdata/ShipData.h"

namespace shipdata {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileAtomic(const std::string& path, std::string_view data, bool privateFile) {
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (privateFile) ::chmod(tmp.c_str(), 0600);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            throw BuildError("cannot write " + path);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw BuildError("cannot write " + path);
    }
}

size_t TsvTable::Column(std::string_view name) const {
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    throw BuildError("column " + std::string(name) + " missing");
}

static std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

TsvTable ReadTsv(const std::string& path) {
    std::istringstream in(ReadFile(path));
    TsvTable t;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto fields = SplitTabs(line);
        if (t.header.empty()) {
            t.header = std::move(fields);
            continue;
        }
        if (fields.size() != t.header.size())
            throw BuildError(path + ":" + std::to_string(lineNo) + ": " + std::to_string(fields.size()) +
                             " fields, the header has " + std::to_string(t.header.size()));
        t.rows.push_back(std::move(fields));
    }
    if (t.header.empty()) throw BuildError(path + ": no header row");
    return t;
}

std::string RandomText(size_t length) {
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned kCount = sizeof(kAlphabet) - 1;
    std::string out;
    while (out.size() < length) {
        unsigned char buf[64];
        ssize_t n = ::getrandom(buf, sizeof buf, 0);
        if (n <= 0) throw BuildError("no random source");
        for (ssize_t i = 0; i < n && out.size() < length; ++i) {
            if (buf[i] >= 256 - 256 % kCount) continue; // keep the choice uniform
            out += kAlphabet[buf[i] % kCount];
        }
    }
    return out;
}

} // namespace shipdata

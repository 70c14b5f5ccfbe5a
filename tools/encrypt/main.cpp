// pv_encrypt: seals a text with a key the way cSealbox.GetEncrValue does and writes the Base64 text.
// The key never comes from the command line (other users can read it there), and nothing prints
// the key or the plain text.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "components/sealbox/SealValues.h"
#include "platform/core/VbError.h"

namespace {

constexpr const char* kUsage =
    "usage: pv_encrypt (--key-file FILE | --key-env NAME) [--in FILE | --in-line FILE] [--out FILE]\n"
    "                  [--max-length N]\n"
    "  --key-file FILE   the key is the first line of FILE (without its line end)\n"
    "  --key-env NAME    the key is the value of the environment variable NAME\n"
    "  --in FILE         the text is the whole UTF-8 file (default: standard input)\n"
    "  --in-line FILE    the text is the first line of FILE (without its line end)\n"
    "  --out FILE        write the Base64 text there (replaced whole), else to standard output\n"
    "  --max-length N    fail when the Base64 text would be longer than N characters\n"
    "  --private         the file written by --out is readable by its owner only\n";

// Reads raw bytes, so line ends and any byte order mark are left for FirstLine and StripBom to
// handle. An empty file gives an empty string; one that cannot be opened throws.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Without a newline, find returns npos and substr keeps the whole text. One trailing carriage
// return is dropped too, so "abc\r\n" gives "abc".
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// rfind with position 0 tests only the start of the text. A mark left in place would become part
// of the key or of the sealed text.
std::string StripBom(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

// Writes a temporary file beside the target and renames it over, so a failed write leaves the old
// file as it was. The process id keeps parallel runs from sharing a temporary file.
void WriteWhole(const std::string& path, const std::string& text, bool privateFile) {
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (privateFile) ::chmod(tmp.c_str(), 0600); // before the first byte is written
        out << text;
        // Flushing first makes buffered write errors show in the check below; the destructor's
        // close would not report them.
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // The inner block has closed the stream by now. The rename carries the temporary file's mode
    // over to the target.
    std::filesystem::rename(tmp, path);
}

} // namespace

int main(int argc, char** argv) {
    std::string keyFile, keyEnv, in, inLine, out;
    long maxLength = -1;
    bool privateFile = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "pv_encrypt: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--key-file") keyFile = value();
        else if (a == "--key-env") keyEnv = value();
        else if (a == "--in") in = value();
        else if (a == "--in-line") inLine = value();
        else if (a == "--out") out = value();
        else if (a == "--max-length") maxLength = std::atol(value().c_str());
        else if (a == "--private") privateFile = true;
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    // Equal emptiness means neither or both key options were given; exactly one is required.
    if (keyFile.empty() == keyEnv.empty() || (!in.empty() && !inLine.empty())) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        std::string key;
        if (!keyFile.empty()) key = FirstLine(StripBom(ReadFile(keyFile)));
        else if (const char* v = std::getenv(keyEnv.c_str())) key = v;
        if (key.empty()) throw std::runtime_error("the key is empty");

        std::string text;
        if (!inLine.empty()) text = FirstLine(StripBom(ReadFile(inLine)));
        else if (!in.empty()) text = StripBom(ReadFile(in));
        else text = StripBom(std::string(std::istreambuf_iterator<char>(std::cin), {}));

        std::string sealed = sealbox::EncryptValue(text, key);
        // The default of -1 turns the limit off. A 44-character result passes with N = 44 and
        // fails with 43, before any output is written.
        if (maxLength >= 0 && static_cast<long>(sealed.size()) > maxLength)
            throw std::runtime_error("the result has " + std::to_string(sealed.size()) + " characters, more than " +
                                     std::to_string(maxLength));
        if (out.empty()) std::cout << sealed;
        else WriteWhole(out, sealed, privateFile);
        return 0;
    } catch (const pv::VbError& e) {
        std::cerr << "pv_encrypt: " << e.Description() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "pv_encrypt: " << e.what() << "\n";
    }
    // Both handlers end here: 1 means the work failed, 2 a wrong command line.
    return 1;
}

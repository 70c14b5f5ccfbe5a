// What a document costs the SVG reader before it reads it: the text its entity references add, and the text
// characters and path points it draws, counted from a parsed tree with every reuse of a piece counted again.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace {

constexpr size_t kUnbounded = SIZE_MAX;

size_t SaturatingAdd(size_t a, size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }

// The characters (code points) of UTF-8 text; a byte that begins no well-formed sequence counts as one.
size_t CodePoints(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        const unsigned lead = byte(0);
        // The length of the sequence and the range of its second byte (which rules out overlong forms,
        // surrogates and code points beyond U+10FFFF).
        size_t length = 1;
        unsigned low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        bool formed = length == 1 || (byte(1) >= low && byte(1) <= high);
        for (size_t k = 2; formed && k < length; ++k) formed = byte(k) >= 0x80 && byte(k) <= 0xBF;
        i += formed ? length : 1;
    }
    return count;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The internal DTD's entities and what their references add, read from the text without an XML parser. It
// errs on the large side: every reference counts, wherever it stands.
class EntityScan {
public:
    explicit EntityScan(std::string_view text) : t_(text) {}

    // Reads the internal DTD; Added then measures any text of the document.
    size_t Expansion() {
        size_t at = DoctypeStart();
        if (at == t_.npos)
            return 0;
        at = SubsetStart(at + 9);
        if (at == t_.npos)
            return 0;
        const size_t subsetStart = at;
        at = ReadSubset(at);
        if (unbounded_)
            return kUnbounded;
        const std::string_view subset = t_.substr(subsetStart, std::min(at, t_.size()) - subsetStart);
        for (std::string_view name : parameters_)
            if (subset.find("%" + std::string(name) + ";") != subset.npos)
                return kUnbounded;
        return at >= t_.size() ? 0 : References(t_.substr(at), 0);
    }

    // What the references in a piece of the document's text add when expanded (after Expansion): bytes, and
    // characters (code points).
    size_t Added(std::string_view text) { return References(text, 0); }
    size_t AddedCharacters(std::string_view text) { return References(text, 0, true); }

private:
    struct Entity {
        std::string_view value;
        bool external = false;
        int state = 0; // 0 not measured, 1 being measured, 2 measured
        size_t size = 0, characters = 0;
    };

    bool At(size_t i, std::string_view word) const { return t_.compare(i, word.size(), word) == 0; }
    size_t SkipSpace(size_t i) const {
        while (i < t_.size() && std::isspace(static_cast<unsigned char>(t_[i])))
            ++i;
        return i;
    }
    std::string_view Name(size_t& i) const {
        const size_t start = i;
        while (i < t_.size() && IsNameChar(t_[i]))
            ++i;
        return t_.substr(start, i - start);
    }
    // Past the closing quote of the literal that opens at i.
    size_t PastLiteral(size_t i) const {
        const size_t close = t_.find(t_[i], i + 1);
        return close == t_.npos ? t_.size() : close + 1;
    }
    // Past the '>' of the declaration at i, quoted literals skipped.
    size_t PastDeclaration(size_t i) const {
        while (i < t_.size() && t_[i] != '>')
            i = (t_[i] == '"' || t_[i] == '\'') ? PastLiteral(i) : i + 1;
        return std::min(i + 1, t_.size());
    }

    // Where the prolog's DOCTYPE stands, past comments and processing instructions; npos when the first
    // element comes first.
    size_t DoctypeStart() const {
        for (size_t i = t_.find('<'); i != t_.npos; i = t_.find('<', i)) {
            if (At(i, "<!DOCTYPE"))
                return i;
            size_t end;
            if (At(i, "<!--"))
                end = t_.find("-->", i + 4);
            else if (At(i, "<?"))
                end = t_.find("?>", i + 2);
            else
                return t_.npos;
            if (end == t_.npos)
                return t_.npos;
            i = end + 2;
        }
        return t_.npos;
    }

    // The first position of the internal subset after the DOCTYPE's name and ids; npos when it has none.
    size_t SubsetStart(size_t i) const {
        while (i < t_.size()) {
            if (t_[i] == '"' || t_[i] == '\'')
                i = PastLiteral(i);
            else if (t_[i] == '[')
                return i + 1;
            else if (t_[i] == '>')
                return t_.npos;
            else
                ++i;
        }
        return t_.npos;
    }

    // Reads the declarations up to the subset's end; gives the position after the DOCTYPE's '>'.
    size_t ReadSubset(size_t i) {
        while (i < t_.size() && !unbounded_) {
            if (At(i, "<!--")) {
                const size_t end = t_.find("-->", i + 4);
                i = end == t_.npos ? t_.size() : end + 3;
            } else if (At(i, "<?")) {
                const size_t end = t_.find("?>", i + 2);
                i = end == t_.npos ? t_.size() : end + 2;
            } else if (At(i, "<!ENTITY")) {
                i = ReadEntity(i + 8);
            } else if (At(i, "<!")) {
                const size_t end = PastDeclaration(i);
                // Attribute defaults are copied into every element that takes them.
                if (At(i, "<!ATTLIST") && References(t_.substr(i, end - i), 0) != 0)
                    unbounded_ = true;
                i = end;
            } else if (t_[i] == '%') {
                unbounded_ = true; // a parameter entity between declarations: declarations of unknown size
            } else if (t_[i] == ']') {
                const size_t close = t_.find('>', i);
                return close == t_.npos ? t_.size() : close + 1;
            } else {
                ++i;
            }
        }
        return t_.size();
    }

    size_t ReadEntity(size_t i) {
        i = SkipSpace(i);
        const bool parameter = i < t_.size() && t_[i] == '%';
        if (parameter)
            i = SkipSpace(i + 1);
        const std::string_view name = Name(i);
        i = SkipSpace(i);
        Entity entity;
        if (i < t_.size() && (t_[i] == '"' || t_[i] == '\'')) {
            const size_t end = PastLiteral(i);
            entity.value = t_.substr(i + 1, end - i - 2);
        } else {
            entity.external = true;
        }
        if (parameter)
            parameters_.push_back(name);
        else if (!name.empty())
            general_.emplace(name, entity); // the first declaration of a name holds
        return PastDeclaration(i);
    }

    // What the references in the text add when expanded, in bytes or characters.
    size_t References(std::string_view text, int depth, bool characters = false) {
        size_t total = 0;
        for (size_t at = text.find('&'); at != text.npos && total != kUnbounded; at = text.find('&', at + 1)) {
            size_t i = at + 1;
            const size_t start = i;
            while (i < text.size() && IsNameChar(text[i]))
                ++i;
            if (i == start || i >= text.size() || text[i] != ';')
                continue;
            const auto found = general_.find(text.substr(start, i - start));
            if (found != general_.end())
                total = SaturatingAdd(total, Size(found->second, depth, characters));
        }
        return total;
    }

    size_t Size(Entity& e, int depth, bool characters) {
        if (e.state == 2)
            return characters ? e.characters : e.size;
        // Nesting this deep, or an entity inside itself, has no size worth parsing.
        if (e.external || e.state == 1 || depth > 32)
            return kUnbounded;
        e.state = 1;
        e.size = SaturatingAdd(e.value.size(), References(e.value, depth + 1));
        e.characters = SaturatingAdd(CodePoints(e.value), References(e.value, depth + 1, true));
        e.state = 2;
        return characters ? e.characters : e.size;
    }

    std::string_view t_;
    std::unordered_map<std::string_view, Entity> general_;
    std::vector<std::string_view> parameters_;
    bool unbounded_ = false;
};

} // namespace

namespace {

// Text in UTF-16 or UTF-32 reads as its ASCII once the zero bytes are gone; `storage` keeps what the view shows.
std::string_view Narrowed(const Bytes& document, std::string& storage) {
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    if (text.find('\0') == text.npos)
        return text;
    storage.reserve(text.size());
    for (char c : text)
        if (c != '\0')
            storage.push_back(c);
    return storage;
}

size_t SaturatingMul(size_t a, size_t b) { return b != 0 && a > kUnbounded / b ? kUnbounded : a * b; }

using Work = SvgRenderer::Workload;

Work Plus(Work a, const Work& b) {
    a.textChars = SaturatingAdd(a.textChars, b.textChars);
    a.pathPoints = SaturatingAdd(a.pathPoints, b.pathPoints);
    a.filterSteps = SaturatingAdd(a.filterSteps, b.filterSteps);
    a.crossings = SaturatingAdd(a.crossings, b.crossings);
    a.oversizedKernels = SaturatingAdd(a.oversizedKernels, b.oversizedKernels);
    a.imagePixels = SaturatingAdd(a.imagePixels, b.imagePixels);
    a.dashes += b.dashes;
    a.textSize = std::max(a.textSize, b.textSize);
    a.emptyTiles = SaturatingAdd(a.emptyTiles, b.emptyTiles);
    a.styleSteps = SaturatingAdd(a.styleSteps, b.styleSteps);
    a.masks = SaturatingAdd(a.masks, b.masks);
    a.attributes = SaturatingAdd(a.attributes, b.attributes);
    a.elementAttributes = std::max(a.elementAttributes, b.elementAttributes);
    return a;
}
Work Times(Work a, size_t n) {
    a.textChars = SaturatingMul(a.textChars, n);
    a.pathPoints = SaturatingMul(a.pathPoints, n);
    a.filterSteps = SaturatingMul(a.filterSteps, n);
    a.crossings = SaturatingMul(a.crossings, n);
    a.oversizedKernels = SaturatingMul(a.oversizedKernels, n);
    a.imagePixels = SaturatingMul(a.imagePixels, n);
    a.dashes *= double(n);
    a.emptyTiles = SaturatingMul(a.emptyTiles, n);
    // A document inside may be read again where it is named again.
    a.styleSteps = SaturatingMul(a.styleSteps, n);
    a.masks = SaturatingMul(a.masks, n);
    a.attributes = SaturatingMul(a.attributes, n);
    return a;
}
constexpr Work kUnboundedWork{kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, HUGE_VAL, HUGE_VAL,
                              kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded};

uint32_t BigEndian(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + size_t(i)];
    return v;
}
uint32_t LittleEndian(const Bytes& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return v;
}

// The pixels of a picture from its header: PNG, JPEG, GIF and BMP, the kinds the SVG library's image
// reader takes without trouble; any other kind counts as unbounded.
size_t PicturePixels(const Bytes& p) {
    auto product = [](uint64_t w, uint64_t h) { return SaturatingMul(size_t(w), size_t(h)); };
    if (p.size() >= 24 && std::memcmp(p.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return product(BigEndian(p, 16, 4), BigEndian(p, 20, 4));
    if (p.size() >= 10 && std::memcmp(p.data(), "GIF8", 4) == 0)
        return product(LittleEndian(p, 6, 2), LittleEndian(p, 8, 2));
    if (p.size() >= 26 && p[0] == 'B' && p[1] == 'M') {
        const int32_t w = int32_t(LittleEndian(p, 18, 4)), h = int32_t(LittleEndian(p, 22, 4));
        return product(uint64_t(std::abs(int64_t(w))), uint64_t(std::abs(int64_t(h))));
    }
    if (p.size() >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // The frame header (SOF0 to SOF15 but DHT, JPG and DAC) holds the size.
        for (size_t at = 2; at + 9 < p.size();) {
            if (p[at] != 0xFF) return kUnbounded;
            const uint8_t marker = p[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return product(BigEndian(p, at + 7, 2), BigEndian(p, at + 5, 2));
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            at += 2 + BigEndian(p, at + 2, 2);
        }
    }
    return kUnbounded;
}

bool IsPicture(const Bytes& p) {
    return (p.size() >= 8 && std::memcmp(p.data(), "\x89PNG\r\n\x1a\n", 8) == 0) ||
           (p.size() >= 4 && std::memcmp(p.data(), "GIF8", 4) == 0) || (p.size() >= 2 && p[0] == 'B' && p[1] == 'M') ||
           (p.size() >= 2 && p[0] == 0xFF && p[1] == 0xD8);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() &&
           std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return LowerAscii(x) == y; });
}

size_t FindNoCase(std::string_view text, std::string_view lower, size_t from = 0) {
    for (size_t at = from; at + lower.size() <= text.size(); ++at)
        if (EqualsNoCase(text.substr(at, lower.size()), lower))
            return at;
    return text.npos;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// What a data: address holds as the SVG library reads it: the fragment dropped, percent escapes decoded, then
// base64; nullopt when it is no data: address. Bytes that do not decode are `broken`: the library may read them
// otherwise.
struct DataBytes {
    Bytes bytes;
    bool broken = false;
};
std::optional<DataBytes> DataAddress(std::string_view address) {
    address = Trimmed(address);
    if (!EqualsNoCase(address.substr(0, 5), "data:")) return std::nullopt;
    address = address.substr(0, address.find('#'));
    DataBytes out;
    const size_t comma = address.find(',');
    if (comma == address.npos) {
        out.broken = true;
        return out;
    }
    const std::string_view data = address.substr(comma + 1);
    Bytes body;
    body.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '%' && i + 2 < data.size() && std::isxdigit(static_cast<unsigned char>(data[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(data[i + 2]))) {
            body.push_back(uint8_t(std::stoi(std::string(data.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            body.push_back(uint8_t(data[i]));
        }
    }
    if (FindNoCase(address.substr(0, comma), ";base64") == address.npos) {
        out.bytes = std::move(body);
        return out;
    }
    try {
        out.bytes = CryptService::Base64Decode(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    } catch (const VbError&) {
        out.broken = true;
    }
    return out;
}

size_t ToCount(double v) { return !(v < 1e18) ? kUnbounded : v <= 0 ? 0 : size_t(std::ceil(v)); }

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }

// The number at `at` (past separators), as the SVG reader takes it whatever the locale: "1.5.5" is 1.5,
// then .5; false when none stands there.
bool ReadNumber(std::string_view text, size_t& at, double& value) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    size_t start = at;
    if (start < text.size() && text[start] == '+') ++start; // from_chars takes no plus
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error == std::errc::invalid_argument) return false;
    if (error == std::errc::result_out_of_range) value = HUGE_VAL;
    at = size_t(end - text.data());
    return true;
}

// Path data read command by command as the SVG reader reads it: a letter starts a command, numbers
// without one repeat the last (a moveto's further pairs are lines, which the caller sets).
struct PathReader {
    std::string_view d;
    size_t at = 0;
    char command = 0;
    bool fresh = false; // the command's letter was just read
    double n[7] = {};
    // The next command, or 0 at the end and where numbers come before any command.
    char Next() {
        while (at < d.size() && IsSeparator(d[at])) ++at;
        fresh = at < d.size() && std::isalpha(static_cast<unsigned char>(d[at]));
        if (fresh) command = d[at++];
        else if (at >= d.size()) return 0;
        return command;
    }
    bool Closes() const { return fresh && (command == 'Z' || command == 'z'); }
    bool Relative() const { return std::islower(static_cast<unsigned char>(command)); }
    // `count` numbers into n; false where the reader stops.
    bool Read(int count) {
        for (int k = 0; k < count; ++k)
            if (!ReadNumber(d, at, n[k])) return false;
        return true;
    }
};

// The numbers at the start of an attribute's text ("21", "3 3", "2,1e1"); an entity reference the XML reader
// left as it stood makes them unknown (empty).
std::vector<double> LeadingNumbers(std::string_view text, size_t most) {
    std::vector<double> out;
    if (text.empty() || text.find('&') != text.npos) return out;
    out.reserve(std::min<size_t>(most, 8));
    double v = 0;
    for (size_t at = 0; out.size() < most && ReadNumber(text, at, v);) out.push_back(v);
    return out;
}

// The crossings of a polyline's edges, estimated: the edges' length is spread over square patches as wide as
// the middle edge is long, and a patch holding length L of edges counts L^2 / (pi x its area) crossings, what
// edges thrown at random would give. Edges that follow each other along an outline fill a patch with about
// its side, under one crossing; edges that run across a shape to and fro fill it many times over.
class CrossingEstimate {
public:
    // Starts a polyline; the storage of the thread's polylines before is used again (drawings with many
    // points are measured at every first parse), unless it grew beyond what common drawings need.
    static CrossingEstimate& Start(size_t edges) {
        static thread_local CrossingEstimate scratch;
        constexpr size_t kKept = 16384;
        if (scratch.edges_.capacity() > kKept) {
            std::vector<E>().swap(scratch.edges_);
            std::vector<double>().swap(scratch.lengths_);
            std::vector<Piece>().swap(scratch.pieces_);
        }
        scratch.edges_.clear();
        scratch.edges_.reserve(edges);
        scratch.length_ = 0;
        return scratch;
    }
    // `stroked`: false for the edge a fill adds to close an open subpath.
    void Edge(double x0, double y0, double x1, double y1, bool stroked = true) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        if (!std::isfinite(length)) return;
        if (length > 0) edges_.push_back({x0, y0, x1 - x0, y1 - y0, length});
        if (stroked) length_ += length;
    }
    // Length a stroke draws beyond the edges (the bulge of an arc).
    void MoreLength(double length) {
        if (length > 0) length_ += length;
    }
    // The length of the edges a stroke draws.
    double Length() const { return length_; }
    size_t Total() {
        if (edges_.size() < 2) return 0;
        lengths_.clear();
        for (const E& e : edges_) lengths_.push_back(e.length);
        auto middle = lengths_.begin() + long(lengths_.size() / 2);
        std::nth_element(lengths_.begin(), middle, lengths_.end());
        const double side = *middle;
        // Far patches share a key (a larger estimate, never a smaller one).
        auto cell = [&](double v) { return uint64_t(uint32_t(int32_t(std::clamp(std::floor(v / side), -2e9, 2e9)))); };
        // The pieces of edge by the key of their patch: a long edge puts its length into the patches at up to
        // 64 places along it.
        pieces_.clear();
        for (const E& e : edges_) {
            const int samples = int(std::clamp(std::ceil(e.length / side), 1.0, 64.0));
            for (int k = 0; k < samples; ++k) {
                const double t = (k + 0.5) / samples;
                pieces_.push_back({cell(e.x + e.dx * t) << 32 | cell(e.y + e.dy * t), e.length / samples});
            }
        }
        std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.key < b.key; });
        double squares = 0;
        for (size_t i = 0; i < pieces_.size();) {
            double held = 0;
            const uint64_t key = pieces_[i].key;
            for (; i < pieces_.size() && pieces_[i].key == key; ++i) held += pieces_[i].length;
            squares += held * held;
        }
        return ToCount(squares / (M_PI * side * side));
    }

private:
    CrossingEstimate() = default;
    struct E {
        double x, y, dx, dy, length;
    };
    struct Piece {
        uint64_t key;
        double length;
    };
    std::vector<E> edges_;
    std::vector<double> lengths_;
    std::vector<Piece> pieces_;
    double length_ = 0;
};

// The name without its namespace prefix ("svg:path" gives "path").
std::string_view Local(const char* name) {
    const std::string_view n(name);
    const size_t colon = n.rfind(':');
    return colon == n.npos ? n : n.substr(colon + 1);
}

// The numbers of path data or a point list, as the reader takes them: "1.5.5" is two, "-1-2" is two.
size_t Numbers(std::string_view data) {
    auto digit = [&](size_t i) { return i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])); };
    size_t count = 0;
    for (size_t i = 0; i < data.size();) {
        size_t j = i;
        if (data[j] == '+' || data[j] == '-')
            ++j;
        const size_t start = j;
        while (digit(j))
            ++j;
        if (j < data.size() && data[j] == '.') {
            ++j;
            while (digit(j))
                ++j;
        }
        if (j == start || (j == start + 1 && data[start] == '.')) {
            i = j > i ? j : i + 1;
            continue;
        }
        if (j < data.size() && (data[j] == 'e' || data[j] == 'E')) {
            size_t k = j + 1;
            if (k < data.size() && (data[k] == '+' || data[k] == '-'))
                ++k;
            if (digit(k)) {
                while (digit(k))
                    ++k;
                j = k;
            }
        }
        ++count;
        i = j;
    }
    return count;
}

// Decodes the CSS escape at css[i] ('\'), appends its character (beyond ASCII: '?') and gives the index of its
// last character.
size_t CssEscape(std::string_view css, size_t i, std::string& out) {
    if (i + 1 >= css.size()) return i;
    size_t j = i + 1;
    uint32_t code = 0;
    int digits = 0;
    while (j < css.size() && digits < 6 && std::isxdigit(static_cast<unsigned char>(css[j]))) {
        code = code * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(css[j])) ? css[j] - '0'
                                                                                    : LowerAscii(css[j]) - 'a' + 10);
        ++j;
        ++digits;
    }
    if (digits == 0) {
        if (css[j] != '\n') out.push_back(css[j]); // an escaped line break continues the line
        return j;
    }
    out.push_back(code > 0 && code < 0x80 ? char(code) : '?');
    return j < css.size() && std::isspace(static_cast<unsigned char>(css[j])) ? j : j - 1;
}

// CSS text as its reader takes it: comments dropped and escapes decoded; strings and url() contents kept whole.
std::string CssText(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '\\') {
            i = CssEscape(css, i, out);
        } else if (c == '"' || c == '\'') {
            out.push_back(c);
            for (++i; i < css.size() && css[i] != c; ++i)
                if (css[i] == '\\')
                    i = CssEscape(css, i, out);
                else
                    out.push_back(css[i]);
            if (i < css.size()) out.push_back(c);
        } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            i = end == css.npos ? css.size() : end + 1;
            out.push_back(' ');
        } else if (c == '(' && out.size() >= 3 && EqualsNoCase(std::string_view(out).substr(out.size() - 3), "url")) {
            out.push_back(c);
            // An unquoted address ends at ')'; a quoted one is a string.
            size_t j = i + 1;
            while (j < css.size() && std::isspace(static_cast<unsigned char>(css[j]))) ++j;
            if (j < css.size() && (css[j] == '"' || css[j] == '\'')) continue;
            for (++i; i < css.size() && css[i] != ')'; ++i)
                if (css[i] == '\\')
                    i = CssEscape(css, i, out);
                else
                    out.push_back(css[i]);
            if (i < css.size()) out.push_back(')');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// What the url() functions of CSS text (decoded) name, in order: "#id" or an address.
std::vector<std::string_view> UrlValues(std::string_view css) {
    std::vector<std::string_view> values;
    for (size_t at = FindNoCase(css, "url("); at != css.npos; at = FindNoCase(css, "url(", at + 4)) {
        size_t i = at + 4;
        while (i < css.size() && std::isspace(static_cast<unsigned char>(css[i]))) ++i;
        if (i >= css.size()) break;
        size_t end;
        if (css[i] == '"' || css[i] == '\'') {
            end = css.find(css[i], i + 1);
            ++i;
        } else {
            end = css.find(')', i);
        }
        if (end == css.npos) end = css.size();
        values.push_back(Trimmed(css.substr(i, end - i)));
    }
    return values;
}

// The declarations of CSS text (decoded) as (name in lower case, value), split at ';', '{' and '}' outside
// strings and parentheses.
std::vector<std::pair<std::string, std::string_view>> CssDeclarations(std::string_view css) {
    std::vector<std::pair<std::string, std::string_view>> out;
    auto add = [&](std::string_view declaration) {
        const size_t colon = declaration.find(':');
        if (colon == declaration.npos) return;
        std::string name(Trimmed(declaration.substr(0, colon)));
        std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
        out.emplace_back(std::move(name), Trimmed(declaration.substr(colon + 1)));
    };
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '"' || c == '\'') {
            const size_t end = css.find(c, i + 1);
            i = end == css.npos ? css.size() : end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && (c == ';' || c == '{' || c == '}')) {
            add(css.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < css.size()) add(css.substr(start));
    return out;
}

// The absolute units of CSS lengths in pixels.
constexpr std::pair<std::string_view, double> kAbsoluteUnits[] = {
    {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"q", 96 / 101.6}};

// The font size of an element as a function of the size it inherits: max(fixed, factor x inherited).
struct FontReach {
    double fixed = 0, factor = 0;
};
constexpr FontReach kInherited{0, 1};
constexpr double kMediumFont = 12; // the SVG library's font size where none is given

double TimesOrZero(double a, double b) { return a == 0 || b == 0 ? 0 : a * b; }

FontReach Larger(FontReach a, FontReach b) { return {std::max(a.fixed, b.fixed), std::max(a.factor, b.factor)}; }

// The sizes of `inner` (the content of an element) where the element's own size is `own`.
FontReach Through(FontReach own, FontReach inner) {
    return {std::max(inner.fixed, TimesOrZero(inner.factor, own.fixed)), TimesOrZero(inner.factor, own.factor)};
}

// One font size as declared (an attribute's value or a CSS value, decoded).
FontReach DeclaredFontSize(std::string_view value) {
    value = Trimmed(value.substr(0, value.find('!')));
    if (value.empty()) return kInherited;
    if (value.find('&') != value.npos) return {HUGE_VAL, HUGE_VAL}; // an entity the XML reader left
    if (std::isalpha(static_cast<unsigned char>(value[0])))
        return {24, 1.2}; // a keyword: xx-large is below 24, larger 1.2 times the inherited size, inherit 1
    size_t at = 0;
    double n = 0;
    if (!ReadNumber(value, at, n)) return kInherited; // not read: inherited
    n = std::abs(n);
    const std::string_view unit = Trimmed(value.substr(at));
    if (unit.empty() || EqualsNoCase(unit, "px")) return {n, 0};
    for (const auto& [name, px] : kAbsoluteUnits)
        if (EqualsNoCase(unit, name)) return {n * px, 0};
    if (unit == "%") return {0, n / 100};
    if (EqualsNoCase(unit, "em") || EqualsNoCase(unit, "ex")) return {0, n};
    return {n * 96, n}; // a unit the reader may take either way
}

// The font sizes of a CSS font shorthand: the lengths and size keywords, a line height after a '/' apart.
FontReach ShorthandFontSize(std::string_view value) {
    FontReach reach;
    bool sized = false, lineHeight = false;
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') { // a family's name
            const size_t end = value.find(c, i + 1);
            i = end == value.npos ? value.size() : end + 1;
            continue;
        }
        size_t end = i;
        while (end < value.size() && !std::isspace(static_cast<unsigned char>(value[end])) && value[end] != ',') ++end;
        std::string_view token = value.substr(i, end - i);
        i = end;
        if (lineHeight) {
            lineHeight = false;
            continue;
        }
        if (const size_t slash = token.find('/'); slash != token.npos) {
            lineHeight = slash + 1 == token.size(); // "12px/ 2": the next token is the line height
            token = token.substr(0, slash);
        }
        if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.' || token[0] == '+' ||
                               token[0] == '&' || FindNoCase(token, "small") != token.npos ||
                               FindNoCase(token, "large") != token.npos || EqualsNoCase(token, "medium"))) {
            reach = Larger(reach, DeclaredFontSize(token));
            sized = true;
        }
    }
    return sized ? reach : kInherited;
}

// Rectangles in user units: empty where x1 <= x0 or y1 <= y0.
struct Box {
    double x0, y0, x1, y1;
};
bool HasArea(const Box& b) { return b.x1 > b.x0 && b.y1 > b.y0 && std::isfinite(b.x1 - b.x0) && std::isfinite(b.y1 - b.y0); }
Box Overlap(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
Box Around(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Adds the region (none: not known) unless there. False where that makes more than `most`.
bool AddDistinct(std::vector<std::optional<Box>>& regions, const std::optional<Box>& b, size_t most) {
    const auto same = [&](const std::optional<Box>& r) {
        return r.has_value() == b.has_value() && (!r || (r->x0 == b->x0 && r->y0 == b->y0 && r->x1 == b->x1 && r->y1 == b->y1));
    };
    if (std::find_if(regions.begin(), regions.end(), same) == regions.end())
        regions.push_back(b);
    return regions.size() <= most;
}

// An axis-aligned transform: x' = sx x + tx, y' = sy y + ty.
struct AxisTransform {
    double sx = 1, sy = 1, tx = 0, ty = 0;
    AxisTransform Then(const AxisTransform& inner) const { // this after inner
        return {sx * inner.sx, sy * inner.sy, sx * inner.tx + tx, sy * inner.ty + ty};
    }
    // The box in the inner coordinates that this maps onto `b`.
    std::optional<Box> Inverse(const Box& b) const {
        if (!(sx != 0 && sy != 0 && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(tx) && std::isfinite(ty)))
            return std::nullopt;
        const double ax = (b.x0 - tx) / sx, bx = (b.x1 - tx) / sx, ay = (b.y0 - ty) / sy, by = (b.y1 - ty) / sy;
        return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    }
};

// A transform list that keeps axes where they are (translations, scalings, no turn); nullopt for any other
// or one not read.
std::optional<AxisTransform> ReadAxisTransform(std::string_view list) {
    AxisTransform total;
    size_t at = 0;
    for (;;) {
        while (at < list.size() && (IsSeparator(list[at]) || list[at] == '\f')) ++at;
        if (at >= list.size()) return total;
        const size_t open = list.find('(', at), close = list.find(')', at);
        if (open == list.npos || close == list.npos || close < open) return std::nullopt;
        const std::string_view name = Trimmed(list.substr(at, open - at)), args = list.substr(open + 1, close - open - 1);
        const auto n = LeadingNumbers(args, 7);
        if (args.find('&') != args.npos) return std::nullopt;
        AxisTransform step;
        if (name == "translate" && (n.size() == 1 || n.size() == 2))
            step = {1, 1, n[0], n.size() > 1 ? n[1] : 0};
        else if (name == "scale" && (n.size() == 1 || n.size() == 2))
            step = {n[0], n.size() > 1 ? n[1] : n[0], 0, 0};
        else if (name == "matrix" && n.size() == 6 && n[1] == 0 && n[2] == 0)
            step = {n[0], n[3], n[4], n[5]};
        else if ((name == "rotate" || name == "skewX" || name == "skewY") && !n.empty() && n[0] == 0)
            step = {};
        else
            return std::nullopt;
        total = total.Then(step);
        at = close + 1;
    }
}

// A length in user units: a number, in px, or a percentage of `whole`; nullopt for any other unit or none read.
std::optional<double> UserLength(std::string_view value, double whole) {
    size_t at = 0;
    double n = 0;
    if (value.find('&') != value.npos || !ReadNumber(value, at, n) || !std::isfinite(n)) return std::nullopt;
    const std::string_view unit = Trimmed(value.substr(at));
    if (unit.empty() || unit == "px") return n;
    if (unit == "%") return n / 100 * whole;
    return std::nullopt;
}

// A length at its largest in user units (an attribute's value or a CSS value): the number, absolute units in
// pixels, a percentage of `whole`; one relative to a font size (which may be any size) counts as unbounded.
// Nullopt where no number stands, or a unit the SVG library does not take (it ignores the value).
std::optional<double> LargestLength(std::string_view value, double whole) {
    value = Trimmed(value.substr(0, value.find('!')));
    if (value.find('&') != value.npos) return HUGE_VAL; // an entity the XML reader left
    size_t at = 0;
    double n = 0;
    if (!ReadNumber(value, at, n)) return std::nullopt;
    n = std::abs(n);
    const std::string_view unit = Trimmed(value.substr(at));
    if (unit.empty() || EqualsNoCase(unit, "px")) return n;
    if (unit == "%") return n / 100 * whole;
    for (const auto& [name, px] : kAbsoluteUnits)
        if (EqualsNoCase(unit, name)) return n * px;
    if (EqualsNoCase(unit, "em") || EqualsNoCase(unit, "ex")) return HUGE_VAL;
    return std::nullopt;
}

// The angles of a transform function's arguments in degrees: deg (or none), rad, grad and turn.
std::vector<double> Degrees(std::string_view args) {
    std::vector<double> out;
    double n = 0;
    for (size_t at = 0; out.size() < 2 && ReadNumber(args, at, n);) {
        const size_t start = at;
        while (at < args.size() && std::isalpha(static_cast<unsigned char>(args[at]))) ++at;
        const std::string_view unit = args.substr(start, at - start);
        out.push_back(EqualsNoCase(unit, "rad")    ? n * 180 / M_PI
                      : EqualsNoCase(unit, "grad") ? n * 0.9
                      : EqualsNoCase(unit, "turn") ? n * 360
                                                   : n);
    }
    return out;
}

// How much a transform list (an attribute's, or CSS) enlarges at most: the larger column sum of each matrix,
// multiplied. A function the SVG library does not know voids the list there: it counts as 1.
double TransformScale(std::string_view list) {
    double scale = 1;
    for (size_t at = list.find('('); at != list.npos; at = list.find('(', at + 1)) {
        size_t nameEnd = at;
        while (nameEnd > 0 && std::isspace(static_cast<unsigned char>(list[nameEnd - 1]))) --nameEnd;
        size_t nameStart = nameEnd;
        while (nameStart > 0 && std::isalnum(static_cast<unsigned char>(list[nameStart - 1]))) --nameStart;
        const std::string_view name = list.substr(nameStart, nameEnd - nameStart);
        const std::string_view rest = list.substr(at + 1);
        const auto args = LeadingNumbers(rest, 6);
        double s = 1;
        if (rest.substr(0, rest.find(')')).find('&') != std::string_view::npos)
            s = 1e12;
        else if (EqualsNoCase(name, "scale") && !args.empty())
            s = std::max(std::abs(args[0]), args.size() > 1 ? std::abs(args[1]) : 0.0);
        else if ((EqualsNoCase(name, "scalex") || EqualsNoCase(name, "scaley")) && !args.empty())
            s = std::abs(args[0]);
        else if (EqualsNoCase(name, "matrix") && args.size() >= 4)
            s = std::max(std::abs(args[0]) + std::abs(args[2]), std::abs(args[1]) + std::abs(args[3]));
        else if (EqualsNoCase(name, "skew") || EqualsNoCase(name, "skewx") || EqualsNoCase(name, "skewy"))
            for (double angle : Degrees(rest)) s = std::max(s, 1 + std::abs(std::tan(angle * M_PI / 180)));
        scale *= std::isfinite(s) ? std::max(s, 1.0) : 1e12;
    }
    return scale;
}

// What the elements of a document give the cost of matching style rules against them: their number, their
// attributes, the bytes of their class attributes and of their longest attribute values (in all and the most of
// one), the most element children of one, and the deepest.
struct ElementFigures {
    size_t elements = 0, attributes = 0, classBytes = 0, valueBytes = 0;
    size_t mostAttributes = 0, mostClassBytes = 0, mostValueBytes = 0, mostChildren = 0, depth = 0;
};

// CSS text with its comments removed, the rest as it stands (escapes undecoded, so that no escaped character
// can pass for a brace, a quote or a combinator).
std::string WithoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size(); ++i) {
        if (css[i] == '\\' && i + 1 < css.size()) {
            out.append(css.substr(i, 2));
            ++i;
        } else if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            i = end == css.npos ? css.size() : end + 1;
            out.push_back(' ');
        } else {
            out.push_back(css[i]);
        }
    }
    return out;
}

// Past the quoted string of CSS text that opens at i; a line break ends it too, as CSS reads it.
size_t PastString(std::string_view css, size_t i) {
    for (size_t j = i + 1; j < css.size(); ++j) {
        if (css[j] == '\\') ++j;
        else if (css[j] == css[i] || css[j] == '\n') return j + 1;
    }
    return css.size();
}

// Where the first of `ends` stands in CSS text from `at` outside strings, escapes, parentheses and brackets (with
// braces, outside blocks too); the size where none does.
size_t TopLevelFind(std::string_view css, size_t at, std::string_view ends, bool braces = false) {
    int depth = 0;
    for (size_t i = at; i < css.size(); ++i) {
        const char c = css[i];
        if (depth == 0 && ends.find(c) != ends.npos) return i;
        if (c == '\\') ++i;
        else if (c == '"' || c == '\'') i = PastString(css, i) - 1;
        else if (c == '(' || c == '[' || (braces && c == '{')) ++depth;
        else if (c == ')' || c == ']' || (braces && c == '}')) depth = std::max(0, depth - 1);
    }
    return css.size();
}

// Steps of about 5 ns that the SVG library takes for a selector over every element (see RuleSteps).
size_t SelectorSteps(std::string_view selector, const ElementFigures& figures) {
    constexpr size_t kLookup = 4;
    selector = Trimmed(selector);
    size_t lookups = 0, classes = 0, attributeSelectors = 0;
    bool siblings = false, ancestors = false;
    int brackets = 0;
    char before = ',';
    for (size_t i = 0; i < selector.size(); ++i) {
        const char c = selector[i];
        if (c == '\\') {
            ++i;
            before = 'a';
            continue;
        }
        if (c == '"' || c == '\'') {
            i = PastString(selector, i) - 1;
            continue;
        }
        if (c == '[') ++brackets, ++lookups, ++attributeSelectors;
        else if (c == ']') brackets = std::max(0, brackets - 1);
        if (brackets > 0) continue;
        if (c == '.') ++lookups, ++classes;
        else if (c == '#') ++lookups;
        else if (c == '~') siblings = true;
        else if (std::isspace(static_cast<unsigned char>(c))) {
            // A descendant combinator: white space between two compound selectors.
            size_t next = i;
            while (next < selector.size() && std::isspace(static_cast<unsigned char>(selector[next]))) ++next;
            if (next < selector.size() && std::string_view(">+~,)").find(selector[next]) == std::string_view::npos &&
                std::string_view(">+~,(").find(before) == std::string_view::npos)
                ancestors = true;
            i = next - 1;
            continue;
        }
        before = c;
    }
    for (std::string_view walk : {"nth-", "last-child", "only-child", "of-type"})
        if (FindNoCase(selector, walk) != std::string_view::npos) siblings = true;
    for (std::string_view walk : {":lang(", ":dir("})
        if (FindNoCase(selector, walk) != std::string_view::npos) ancestors = true;
    const size_t own = std::max<size_t>(selector.size(), 8);
    if (!siblings && !ancestors) {
        // Each element once, with its own attributes.
        size_t steps = SaturatingMul(own, figures.elements);
        steps = SaturatingAdd(steps, SaturatingMul(kLookup * lookups, figures.attributes));
        steps = SaturatingAdd(steps, SaturatingMul(classes, figures.classBytes / 2));
        return SaturatingAdd(steps, SaturatingMul(attributeSelectors, figures.valueBytes / 16));
    }
    // Each element with the siblings or ancestors it walks, each of those at most the most of one.
    size_t one = SaturatingAdd(own, SaturatingMul(kLookup * lookups, figures.mostAttributes));
    one = SaturatingAdd(one, SaturatingMul(classes, figures.mostClassBytes / 2));
    one = SaturatingAdd(one, SaturatingMul(attributeSelectors, figures.mostValueBytes / 16));
    if (siblings) one = SaturatingMul(one, SaturatingAdd(figures.mostChildren, 1));
    if (ancestors) one = SaturatingMul(one, SaturatingAdd(figures.depth, 1));
    return SaturatingMul(one, figures.elements);
}

// Steps of about 5 ns that the SVG library takes to read a style sheet and match its rules against the elements
// (measured with librsvg 2.54): some 4.5 us a rule, 1.5 us a selector and 2 us a declaration to read them, and
// 250 to 550 ns a byte of what stands before a rule's block (15 MB of words without a block took 8 s and 680 MB),
// 40 ns a byte of a block; then
// for each selector and element 30 to 100 ns, and more where the match reads more: 20 ns for each attribute of
// the element an id, class or attribute selector looks among, 2 ns for each byte of a class list and 0.2 ns of an
// attribute's value, 2 to 12 ns for each sibling of the element a :nth-child(), *-of-type or ~ walks, 25 ns for
// each ancestor a descendant combinator walks; 50 ns for each declaration of a matching rule. Every rule is taken
// to match every element. The text is the sheet's without comments (escapes undecoded).
size_t RuleSteps(std::string_view css, const ElementFigures& figures, int depth = 0) {
    constexpr size_t kRule = 900, kSelector = 300, kDeclaration = 400, kApplied = 10, kPreludeByte = 100, kBlockByte = 10;
    if (depth > 32) return kUnbounded; // rules nested this deep are no style sheet worth reading
    size_t steps = 0;
    const auto add = [&](size_t a, size_t b = 1) { steps = SaturatingAdd(steps, SaturatingMul(a, b)); };
    for (size_t at = 0; at < css.size();) {
        // A rule's prelude runs to its block; an at-rule without one to its semicolon.
        const size_t open = TopLevelFind(css, at, "{;");
        const std::string_view prelude = Trimmed(css.substr(at, open - at));
        add(kPreludeByte, prelude.size());
        if (open >= css.size() || css[open] == ';') {
            at = open + 1;
            continue;
        }
        const size_t close = TopLevelFind(css, open + 1, "}", true);
        const std::string_view block = css.substr(open + 1, close - open - 1);
        at = close + 1;
        if (prelude.starts_with('@')) {
            // Rules inside rules (@media, @supports): read as a sheet of their own.
            add(RuleSteps(block, figures, depth + 1));
            continue;
        }
        add(kRule);
        add(kBlockByte, block.size());
        const size_t declarations = CssDeclarations(block).size();
        add(kDeclaration, declarations);
        add(SaturatingMul(kApplied, declarations), figures.elements);
        for (size_t start = 0; start <= prelude.size();) {
            const size_t comma = TopLevelFind(prelude, start, ",");
            add(kSelector);
            add(SelectorSteps(prelude.substr(start, comma - start), figures));
            start = comma + 1;
        }
    }
    return steps;
}

class WorkloadScan;
struct InnerDocument;

// Processing instructions name style sheets.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_pi;

// The documents inside a document (data: addresses) and the bytes they may still take together.
struct Nesting {
    size_t budget = 0;
    bool overBudget = false;
    std::unordered_map<std::string, std::unique_ptr<InnerDocument>> documents;
    // The document at the address (its fragment apart) drawn as a picture, or where a use or url() names a piece
    // of it (`external`); null where the address is no data: address.
    InnerDocument* Document(std::string_view address, int depth, bool external);
};

// The work of a parsed document: its own text and points, and those of every piece it draws again (the
// target of a use; a clip path, mask, pattern, filter or marker named by url, a marker once per point of its
// path). Pieces drawn only by reference count once as if drawn too. An entity reference counts what it adds:
// in text as characters, elsewhere as points, one for every four characters (the shortest element or point).
class WorkloadScan {
public:
    // `depth`: of the reference that draws the document (0 for the document read); `external`: drawn in another
    // document's place (a use or url() of a data: address), where its own drawing's box is not known.
    WorkloadScan(const pugi::xml_document& doc, EntityScan& entities, Nesting& nesting, int depth, bool external)
        : doc_(doc), entities_(entities), nesting_(nesting), depth_(depth), external_(external) {
        Index(doc_);
    }

    Work Total() {
        if (unreadSheet_)
            return kUnboundedWork;
        FontReach reach;
        Work total = Subtree(doc_, false, depth_, reach);
        total.textSize = std::max(total.textSize, Evaluated(reach));
        // A style sheet's references may apply to every element; its markers to every point.
        for (const std::string& sheet : sheets_) {
            for (std::string_view url : UrlValues(sheet)) {
                if (!url.starts_with('#')) {
                    FontReach drawnReach;
                    Work drawn = External(url, depth_ + 1, drawnReach);
                    drawn.textSize = std::max(drawn.textSize, Evaluated(drawnReach));
                    total = Plus(total, Times(drawn, elements_));
                    continue;
                }
                const auto target = ids_.find(url.substr(1));
                if (target == ids_.end())
                    continue;
                if (tileFilters_.contains(url.substr(1)))
                    total.emptyTiles = SaturatingAdd(total.emptyTiles, 1); // on elements not known
                FontReach unused;
                const Work drawn = Subtree(target->second, InText(target->second), depth_, unused);
                const size_t times = Local(target->second.name()) == "marker" ? SaturatingAdd(ownPoints_, 1) : elements_;
                total = Plus(total, Times(drawn, times));
            }
            // A mask of a sheet may draw every element through it.
            for (const auto& [name, value] : CssDeclarations(sheet))
                if (name == "mask" && !UrlValues(value).empty())
                    total.masks = SaturatingAdd(total.masks, elements_);
        }
        return Plus(total, DocumentWork());
    }

    // The work of the element of that id where another document draws it, with the sizes of its text as they
    // inherit from there; false without such an element.
    bool Element(std::string_view id, int depth, Work& work, FontReach& reach) {
        const auto target = ids_.find(id);
        if (target == ids_.end())
            return false;
        work = Plus(Subtree(target->second, InText(target->second), depth, reach), DocumentWork());
        if (tileFilters_.contains(id))
            work.emptyTiles = SaturatingAdd(work.emptyTiles, 1); // a filter of this document on another's element
        return true;
    }

    // The pixels of the document drawn as a picture: the SVG library draws it at its own size, from its width and
    // height, else its view box (else from what it draws: unbounded here).
    size_t OwnPixels() const {
        const pugi::xml_node svg = doc_.document_element();
        auto pixels = [&](std::string_view value) -> std::optional<double> {
            value = Trimmed(value.substr(0, value.find('!')));
            size_t at = 0;
            double n = 0;
            if (value.find('&') != value.npos || !ReadNumber(value, at, n) || !(n > 0)) return std::nullopt;
            const std::string_view unit = Trimmed(value.substr(at));
            if (unit.empty() || EqualsNoCase(unit, "px")) return n;
            for (const auto& [name, px] : kAbsoluteUnits)
                if (EqualsNoCase(unit, name)) return n * px;
            return std::nullopt;
        };
        // The attribute's size, or the largest a style may give instead (one not read here: unbounded).
        auto size = [&](const char* name) -> std::optional<double> {
            std::optional<double> largest = svg.attribute(name) ? pixels(svg.attribute(name).value()) : std::nullopt;
            for (const std::string& value : CssValues(svg, name)) {
                const std::optional<double> css = pixels(value);
                largest = css ? std::max(largest.value_or(0), *css) : HUGE_VAL;
            }
            return largest;
        };
        std::optional<double> w = size("width"), h = size("height");
        const auto box = LeadingNumbers(svg.attribute("viewBox").value(), 4);
        if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
            if (w && !h) h = *w * box[3] / box[2];
            if (h && !w) w = *h * box[2] / box[3];
            if (!w) w = box[2], h = box[3];
        }
        if (!w || !h) return kUnbounded;
        return SaturatingMul(ToCount(*w), ToCount(*h));
    }

private:
    // Deeper than this (elements, references and documents inside together) the reader refuses the document
    // anyway.
    static constexpr int kMaxDepth = 512;

    static double Evaluated(const FontReach& reach) {
        return std::max(reach.fixed, TimesOrZero(reach.factor, kMediumFont));
    }

    // The figures besides the work of what is drawn: reading the style sheets, the attributes.
    Work DocumentWork() const {
        Work w;
        w.styleSteps = styleSteps_;
        w.attributes = figures_.attributes;
        w.elementAttributes = figures_.mostAttributes;
        return w;
    }

    void Index(pugi::xml_node root) {
        // The style sheets first: their rules may apply to any element.
        ReadSheets(root);
        // The scaling of the elements above: the transforms and view boxes on the way down.
        std::vector<double> scales{1.0};
        for (pugi::xml_node n = root.first_child(); n;) {
            double scale = scales.back();
            if (n.type() == pugi::node_element) {
                NoteFigures(n, scales.size());
                for (const char* name : {"id", "xml:id"})
                    if (const pugi::xml_attribute id = n.attribute(name))
                        ids_.emplace(id.value(), n); // the first element of an id holds
                const std::string_view element = Local(n.name());
                if (element == "use" || element == "feImage")
                    NoteUse(n);
                else if (element == "filter")
                    NoteFilter(n);
                scale = ReadStroke(n, scale);
                if (element == "svg")
                    NoteViewport(n);
            }
            if (n.first_child()) {
                scales.push_back(scale);
                n = n.first_child();
                continue;
            }
            while (n && !n.next_sibling() && n != root) {
                n = n.parent();
                scales.pop_back();
            }
            if (!n || n == root)
                break;
            n = n.next_sibling();
        }
        elements_ = figures_.elements;
        // A transform of a style sheet may scale every element, each inside the one before.
        if (sheetScale_ > 1)
            maxScale_ = std::min(1e12, maxScale_ * std::pow(sheetScale_, double(figures_.depth)));
        for (const std::string& sheet : rawSheets_)
            styleSteps_ = SaturatingAdd(styleSteps_, RuleSteps(sheet, figures_));
        rootBox_ = RootBox();
        // The drawing's size in its own units: its view box, else its width and height (the smallest a style may
        // give).
        double extent = 0;
        if (const pugi::xml_node svg = doc_.document_element()) {
            const auto box = LeadingNumbers(svg.attribute("viewBox").value(), 4);
            if (box.size() == 4)
                extent = std::max(std::abs(box[2]), std::abs(box[3]));
            else
                for (const char* name : {"width", "height"}) {
                    std::optional<double> smallest;
                    auto take = [&](std::string_view value) {
                        if (const auto size = LeadingNumbers(value, 1); !size.empty())
                            smallest = std::min(smallest.value_or(HUGE_VAL), std::abs(size[0]));
                    };
                    if (const pugi::xml_attribute a = svg.attribute(name))
                        take(a.value());
                    for (const std::string& value : CssValues(svg, name))
                        take(value);
                    extent = std::max(extent, smallest.value_or(0));
                }
        }
        // Drawings of no known size are taken as one unit wide: their strokes count as wide as they are.
        const double relative =
            std::max(strokeWidth_ / (extent > 0 ? extent : 1), percentWidth_) * maxScale_;
        // A round join draws the pen's outline, whose corners grow with the root of its width: strokes up to an
        // eighth of the drawing weigh as plain points. Measured at 256 x 256 pixels: 10,000 points stroked
        // round as wide as the drawing took 0.34 s, 1,000 at random a thousand times as wide 0.54 s.
        if (roundJoins_ && relative > 0.125)
            pointWeight_ = ToCount(1 + 4 * std::sqrt(std::min(relative, 1e24) * 8));
    }

    // The style sheets: the text of every style element (all of it: a comment may part it) and those processing
    // instructions name, and the sheets they import (those of data: addresses). Beside them the sizes of uses,
    // which size the drawings and symbols they draw.
    void ReadSheets(pugi::xml_node root) {
        std::vector<std::string_view> useSizes;
        std::vector<pugi::xml_node> drawings; // whose largest side a use's size in percentages is of
        for (pugi::xml_node n = root.first_child(); n;) {
            const std::string_view element = n.type() == pugi::node_element ? Local(n.name()) : std::string_view();
            if (element == "style") {
                std::string text;
                for (pugi::xml_node part : n.children())
                    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
                        text += part.value();
                AddSheet(text);
            } else if (n.type() == pugi::node_pi && std::string_view(n.name()) == "xml-stylesheet") {
                StyleSheetInstruction(n.value());
            } else if (element == "use") {
                for (const char* name : {"width", "height"})
                    if (const pugi::xml_attribute a = n.attribute(name))
                        useSizes.push_back(a.value());
            } else if (element == "svg") {
                drawings.push_back(n);
            }
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && !n.next_sibling() && n != root)
                n = n.parent();
            if (!n || n == root)
                break;
            n = n.next_sibling();
        }
        for (size_t i = 0; i < sheets_.size(); ++i) {
            std::string sheet = std::move(sheets_[i]); // the list grows meanwhile
            Imports(sheet);
            sheets_[i] = std::move(sheet);
        }
        for (const std::string& sheet : sheets_) {
            ReadStrokeDeclarations(sheet);
            ReadSheet(sheet);
        }
        if (useSizes.empty())
            return;
        double viewports = 0;
        for (pugi::xml_node n : drawings) {
            for (double side : LeadingNumbers(n.attribute("viewBox").value(), 4))
                viewports = std::max(viewports, std::abs(side));
            for (const char* name : {"width", "height"})
                for (double side : LeadingNumbers(n.attribute(name).value(), 1))
                    viewports = std::max(viewports, std::abs(side));
        }
        for (std::string_view size : useSizes)
            useSizeLargest_ = std::max(useSizeLargest_, LargestLength(size, viewports).value_or(0));
    }

    void AddSheet(std::string_view css) {
        sheets_.push_back(CssText(css));
        rawSheets_.push_back(WithoutComments(css));
    }

    // What the element adds to the figures the cost of matching style rules is measured by (what only rules read,
    // where there are style sheets).
    void NoteFigures(pugi::xml_node n, size_t depth) {
        ElementFigures& f = figures_;
        ++f.elements;
        f.depth = std::max(f.depth, depth);
        size_t attributes = 0, longest = 0, children = 0;
        const bool rules = !rawSheets_.empty();
        for (pugi::xml_attribute a : n.attributes()) {
            ++attributes;
            if (!rules)
                continue;
            const size_t bytes = std::strlen(a.value());
            longest = std::max(longest, bytes);
            if (Local(a.name()) == "class") {
                f.classBytes = SaturatingAdd(f.classBytes, bytes);
                f.mostClassBytes = std::max(f.mostClassBytes, bytes);
            }
        }
        f.attributes = SaturatingAdd(f.attributes, attributes);
        f.mostAttributes = std::max(f.mostAttributes, attributes);
        if (!rules)
            return;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            children += c.type() == pugi::node_element;
        f.valueBytes = SaturatingAdd(f.valueBytes, longest);
        f.mostValueBytes = std::max(f.mostValueBytes, longest);
        f.mostChildren = std::max(f.mostChildren, children);
    }

    // The largest side of any viewport so far, for lengths in percentages below it.
    void NoteViewport(pugi::xml_node n) {
        const auto box = LeadingNumbers(n.attribute("viewBox").value(), 4);
        if (box.size() == 4)
            viewportLargest_ = std::max({viewportLargest_, std::abs(box[2]), std::abs(box[3])});
        for (const char* name : {"width", "height"}) {
            if (const pugi::xml_attribute a = n.attribute(name))
                viewportLargest_ = std::max(viewportLargest_, LargestLength(a.value(), viewportLargest_).value_or(0));
            for (const std::string& value : CssValues(n, name))
                viewportLargest_ = std::max(viewportLargest_, LargestLength(value, viewportLargest_).value_or(0));
        }
    }

    // The values a CSS property the SVG library takes from style as well as from attributes may have on the
    // element: those of its style attribute and of every style sheet (a rule may apply to any element).
    std::vector<std::string> CssValues(pugi::xml_node n, std::string_view property) const {
        std::vector<std::string> values;
        if (const auto found = sheetValues_.find(std::string(property)); found != sheetValues_.end())
            values = found->second;
        if (const pugi::xml_attribute style = n.attribute("style")) {
            const std::string css = CssText(style.value());
            for (const auto& [name, value] : CssDeclarations(css))
                if (name == property)
                    values.emplace_back(value);
        }
        return values;
    }

    // Whether a style may give the element any of the geometry properties (which then are not known here).
    bool CssGeometry(pugi::xml_node n) const {
        if (sheetGeometry_)
            return true;
        const pugi::xml_attribute style = n.attribute("style");
        if (!style)
            return false;
        const std::string css = CssText(style.value());
        for (const auto& [name, value] : CssDeclarations(css))
            if (IsCssGeometry(name))
                return true;
        return false;
    }

    // The geometry properties the SVG library takes from style as well as from attributes: of rectangles,
    // circles, ellipses, pictures and drawings (not of lines, paths, uses, patterns, masks or filters).
    static bool IsCssGeometry(std::string_view name) {
        for (std::string_view property : {"x", "y", "width", "height", "cx", "cy", "r", "rx", "ry"})
            if (name == property)
                return true;
        return false;
    }

    void NoteUse(pugi::xml_node n) {
        for (pugi::xml_attribute a : n.attributes())
            if (Local(a.name()) == "href" && a.value()[0] == '#')
                useTargets_.insert(a.value() + 1);
    }

    // A filter whose feTile tiles the result of another step: that result may have no pixels.
    void NoteFilter(pugi::xml_node n) {
        const std::string_view id = n.attribute("id") ? n.attribute("id").value() : n.attribute("xml:id").value();
        if (id.empty())
            return;
        bool first = true;
        for (pugi::xml_node step : n.children()) {
            if (step.type() != pugi::node_element || !Local(step.name()).starts_with("fe"))
                continue;
            const std::string_view in = Trimmed(step.attribute("in").value());
            if (Local(step.name()) == "feTile" && !IsStandardInput(in) && !(in.empty() && first))
                tileFilters_.insert(id);
            first = false;
        }
        filters_.emplace(id, n);
    }

    static bool IsStandardInput(std::string_view in) {
        for (std::string_view name :
             {"SourceGraphic", "SourceAlpha", "BackgroundImage", "BackgroundAlpha", "FillPaint", "StrokePaint"})
            if (in == name)
                return true;
        return false;
    }

    // A style sheet named by a processing instruction (href="...").
    void StyleSheetInstruction(std::string_view pseudoAttributes) {
        for (size_t at = pseudoAttributes.find("href"); at != pseudoAttributes.npos;
             at = pseudoAttributes.find("href", at + 4)) {
            const size_t quote = pseudoAttributes.find_first_of("\"'", at);
            if (quote == pseudoAttributes.npos)
                return;
            const size_t end = pseudoAttributes.find(pseudoAttributes[quote], quote + 1);
            ImportSheet(pseudoAttributes.substr(quote + 1, end == pseudoAttributes.npos ? end : end - quote - 1));
        }
    }

    // The sheets a sheet imports (@import url(...) or "..."); the rules are blanked in the sheet, their addresses
    // drawing nothing.
    void Imports(std::string& sheet) {
        for (size_t at = FindNoCase(sheet, "@import"); at != sheet.npos; at = FindNoCase(sheet, "@import", at)) {
            size_t start = at + 7;
            while (start < sheet.size() && std::isspace(static_cast<unsigned char>(sheet[start])))
                ++start;
            const std::string_view rest = std::string_view(sheet).substr(start);
            size_t end = start;
            if (rest.starts_with('"') || rest.starts_with('\'')) {
                const size_t close = rest.find(rest[0], 1);
                ImportSheet(rest.substr(1, close == rest.npos ? rest.npos : close - 1));
                end = close == rest.npos ? sheet.size() : start + close + 1;
            } else if (EqualsNoCase(rest.substr(0, 4), "url(")) {
                const auto urls = UrlValues(rest);
                if (!urls.empty()) {
                    ImportSheet(urls.front());
                    end = size_t(urls.front().data() + urls.front().size() - sheet.data());
                }
            }
            end = std::min(sheet.find(';', end), sheet.size());
            std::fill(sheet.begin() + long(at), sheet.begin() + long(end), ' ');
        }
    }

    // A style sheet of a data: address: its text is the document's too.
    void ImportSheet(std::string_view address) {
        constexpr size_t kMostSheets = 64; // more only from sheets importing each other
        std::optional<DataBytes> data = DataAddress(address);
        if (!data)
            return; // the reader takes no other address
        if (data->broken || sheets_.size() >= kMostSheets) {
            unreadSheet_ = true;
            return;
        }
        if (data->bytes.size() > nesting_.budget) {
            nesting_.overBudget = true;
            return;
        }
        nesting_.budget -= data->bytes.size();
        AddSheet(std::string_view(reinterpret_cast<const char*>(data->bytes.data()), data->bytes.size()));
    }

    // A style sheet: the font sizes it names (for any element), the transforms and geometry it gives.
    void ReadSheet(std::string_view sheet) {
        for (const auto& [name, value] : CssDeclarations(sheet)) {
            if (name == "font-size" || name == "font") {
                // A rule may also not apply: the inherited size stays possible.
                sheetFont_ = Larger(Larger(sheetFont_.value_or(kInherited), kInherited),
                                    name == "font" ? ShorthandFontSize(value) : DeclaredFontSize(value));
            } else if (name == "transform") {
                sheetTransform_ = true;
                sheetScale_ = std::max(sheetScale_, TransformScale(value));
            } else if (IsCssGeometry(name)) {
                sheetGeometry_ = true;
                sheetValues_[name].emplace_back(value);
            }
        }
    }

    // The drawing's box in its own units, where the SVG library draws it into a box of any size: its view box
    // (the box of any other shape holds it), else its width and height; nullopt where that is not known.
    std::optional<Box> RootBox() const {
        const pugi::xml_node svg = doc_.document_element();
        if (Local(svg.name()) != "svg" || svg.attribute("transform") || StyleTransforms(svg) ||
            FindNoCase(svg.attribute("preserveAspectRatio").value(), "slice") != std::string_view::npos)
            return std::nullopt;
        if (svg.attribute("viewBox")) {
            const auto box = LeadingNumbers(svg.attribute("viewBox").value(), 4);
            if (box.size() == 4 && box[2] > 0 && box[3] > 0)
                return Box{box[0], box[1], box[0] + box[2], box[1] + box[3]};
            return std::nullopt;
        }
        if (CssGeometry(svg))
            return std::nullopt;
        const auto w = UserLength(svg.attribute("width").value(), NAN), h = UserLength(svg.attribute("height").value(), NAN);
        if (w && h && *w > 0 && *h > 0)
            return Box{0, 0, *w, *h};
        return std::nullopt;
    }

    // Whether the element's style or a style sheet may transform it.
    bool StyleTransforms(pugi::xml_node n) const {
        const pugi::xml_attribute style = n.attribute("style");
        return sheetTransform_ || (style && FindNoCase(CssText(style.value()), "transform") != std::string_view::npos);
    }

    // The element's font size as declared (attribute, style, style sheets) as a function of the inherited one.
    FontReach OwnFontSize(pugi::xml_node n) const {
        std::optional<FontReach> own = sheetFont_;
        auto add = [&](FontReach declared) { own = own ? Larger(*own, declared) : declared; };
        if (const pugi::xml_attribute size = n.attribute("font-size"))
            add(DeclaredFontSize(CssText(size.value())));
        if (const pugi::xml_attribute style = n.attribute("style")) {
            const std::string css = CssText(style.value());
            for (const auto& [name, value] : CssDeclarations(css)) {
                if (name == "font-size")
                    add(DeclaredFontSize(value));
                else if (name == "font")
                    add(ShorthandFontSize(value));
            }
        }
        return own.value_or(kInherited);
    }

    // The drawing's box in the element's own units, where they are the drawing's own units moved and scaled;
    // nullopt where that is not known (a turn, a use, a viewport or pattern between).
    std::optional<Box> BoxInUnitsOf(pugi::xml_node n) const {
        if (external_ || !rootBox_ || sheetTransform_)
            return std::nullopt;
        const pugi::xml_node root = doc_.document_element();
        if (n == root)
            return std::nullopt;
        AxisTransform total;
        for (pugi::xml_node a = n; a != root; a = a.parent()) {
            if (a.type() != pugi::node_element)
                return std::nullopt;
            for (std::string_view other : {"svg", "symbol", "use", "pattern", "marker", "mask", "clipPath", "foreignObject"})
                if (Local(a.name()) == other)
                    return std::nullopt;
            for (const char* name : {"id", "xml:id"})
                if (const pugi::xml_attribute id = a.attribute(name); id && useTargets_.contains(id.value()))
                    return std::nullopt;
            if (StyleTransforms(a))
                return std::nullopt;
            if (const pugi::xml_attribute transform = a.attribute("transform")) {
                const auto step = ReadAxisTransform(transform.value());
                if (!step)
                    return std::nullopt;
                total = step->Then(total);
            }
        }
        return total.Inverse(*rootBox_);
    }

    // The bounding box of a shape from its attributes; nullopt for other elements and curved paths.
    std::optional<Box> ShapeBox(pugi::xml_node n) const {
        if (CssGeometry(n))
            return std::nullopt;
        const double vw = rootBox_->x1 - rootBox_->x0, vh = rootBox_->y1 - rootBox_->y0;
        auto length = [&](const char* name, double whole, std::optional<double> fallback) -> std::optional<double> {
            const pugi::xml_attribute a = n.attribute(name);
            return a ? UserLength(a.value(), whole) : fallback;
        };
        const std::string_view element = Local(n.name());
        if (element == "rect" || element == "image") {
            const auto x = length("x", vw, 0), y = length("y", vh, 0), w = length("width", vw, {}),
                       h = length("height", vh, {});
            if (x && y && w && h) return Box{*x, *y, *x + *w, *y + *h};
        } else if (element == "circle" || element == "ellipse") {
            const double diagonal = std::sqrt((vw * vw + vh * vh) / 2);
            const auto x = length("cx", vw, 0), y = length("cy", vh, 0);
            const auto rx = element == "circle" ? length("r", diagonal, {}) : length("rx", vw, {});
            const auto ry = element == "circle" ? rx : length("ry", vh, {});
            if (x && y && rx && ry) return Box{*x - *rx, *y - *ry, *x + *rx, *y + *ry};
        } else if (element == "line") {
            const auto x1 = length("x1", vw, 0), y1 = length("y1", vh, 0), x2 = length("x2", vw, 0),
                       y2 = length("y2", vh, 0);
            if (x1 && y1 && x2 && y2)
                return Box{std::min(*x1, *x2), std::min(*y1, *y2), std::max(*x1, *x2), std::max(*y1, *y2)};
        } else if (element == "polyline" || element == "polygon") {
            const auto numbers = LeadingNumbers(n.attribute("points").value(), SIZE_MAX);
            if (numbers.size() < 2 || std::string_view(n.attribute("points").value()).find('&') != std::string_view::npos)
                return std::nullopt;
            Box b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (size_t i = 0; i + 1 < numbers.size(); i += 2)
                b = Around(b, {numbers[i], numbers[i + 1], numbers[i], numbers[i + 1]});
            return b;
        } else if (element == "path") {
            return StraightPathBox(n.attribute("d").value());
        }
        return std::nullopt;
    }

    // The box of path data of lines only, up to the reader's first fault; nullopt for curves and arcs.
    static std::optional<Box> StraightPathBox(std::string_view d) {
        if (d.find('&') != d.npos)
            return std::nullopt;
        Box b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        double x = 0, y = 0, startX = 0, startY = 0;
        PathReader r{d};
        const double* n = r.n;
        while (const char command = r.Next()) {
            if (r.Closes()) {
                x = startX, y = startY;
                continue;
            }
            const bool relative = r.Relative();
            const double ox = relative ? x : 0, oy = relative ? y : 0;
            const char upper = char(std::toupper(static_cast<unsigned char>(command)));
            if (upper != 'M' && upper != 'L' && upper != 'H' && upper != 'V')
                return std::nullopt;
            if (!r.Read(upper == 'H' || upper == 'V' ? 1 : 2))
                break;
            if (upper == 'H')
                x = ox + n[0];
            else if (upper == 'V')
                y = oy + n[0];
            else
                x = ox + n[0], y = oy + n[1];
            if (upper == 'M') {
                startX = x, startY = y;
                r.command = relative ? 'l' : 'L';
            }
            b = Around(b, {x, y, x, y});
        }
        if (!(b.x1 >= b.x0))
            return std::nullopt;
        return b;
    }

    // Whether every feTile of the filter of that id, drawn on the element, takes a result with pixels at any scale:
    // its region overlaps the filter's region and the drawing with some area.
    bool TilesHaveInput(pugi::xml_node n, std::string_view filterId) const {
        const std::optional<Box> view = BoxInUnitsOf(n);
        if (!view)
            return false;
        const std::optional<Box> shape = ShapeBox(n);
        for (auto [at, end] = filters_.equal_range(filterId); at != end; ++at)
            if (!FilterTilesHaveInput(at->second, *view, shape))
                return false;
        return true;
    }

    bool FilterTilesHaveInput(pugi::xml_node filter, const Box& view, const std::optional<Box>& shape) const {
        const bool boxUnits = Trimmed(filter.attribute("filterUnits").value()) != "userSpaceOnUse";
        const bool primitiveBoxUnits = Trimmed(filter.attribute("primitiveUnits").value()) == "objectBoundingBox";
        if ((boxUnits || primitiveBoxUnits) && !shape)
            return false;
        if (boxUnits && !HasArea(*shape))
            return true; // the SVG library does not filter an element without area in these units
        const double vw = rootBox_->x1 - rootBox_->x0, vh = rootBox_->y1 - rootBox_->y0;
        // A coordinate or size of the element's box or of the user's units: attribute missing, the fallback.
        auto place = [&](pugi::xml_node e, const char* name, bool inBox, bool horizontal, bool size,
                         std::optional<double> fallback) -> std::optional<double> {
            const pugi::xml_attribute a = e.attribute(name);
            if (!a)
                return fallback;
            if (!inBox)
                return UserLength(a.value(), horizontal ? vw : vh);
            const auto part = UserLength(a.value(), 1);
            if (!part)
                return std::nullopt;
            const double origin = horizontal ? shape->x0 : shape->y0;
            const double extent = horizontal ? shape->x1 - shape->x0 : shape->y1 - shape->y0;
            return (size ? 0 : origin) + *part * extent;
        };
        auto region = [&](pugi::xml_node e, bool inBox, const Box& fallback) -> std::optional<Box> {
            const auto x = place(e, "x", inBox, true, false, fallback.x0);
            const auto y = place(e, "y", inBox, false, false, fallback.y0);
            const auto w = place(e, "width", inBox, true, true, fallback.x1 - fallback.x0);
            const auto h = place(e, "height", inBox, false, true, fallback.y1 - fallback.y0);
            if (!x || !y || !w || !h)
                return std::nullopt;
            return Box{*x, *y, *x + *w, *y + *h};
        };
        // The filter's region: 10% around the element's box, or around the drawing in user units.
        const Box around = boxUnits ? Box{shape->x0 - 0.1 * (shape->x1 - shape->x0), shape->y0 - 0.1 * (shape->y1 - shape->y0),
                                          shape->x1 + 0.1 * (shape->x1 - shape->x0), shape->y1 + 0.1 * (shape->y1 - shape->y0)}
                                    : Box{-0.1 * vw, -0.1 * vh, 1.1 * vw, 1.1 * vh};
        const std::optional<Box> filterRegion = region(filter, boxUnits, around);
        if (!filterRegion)
            return false;
        const Box effects = Overlap(*filterRegion, view);
        // Each step's region: its own x, y, width and height over those of its inputs, or of the filter's region
        // where it has none or takes a standard input; clipped to the filter's region and the drawing. The SVG
        // library skips a step it cannot read (an unknown operator, a bad number): an input may be the result of any
        // earlier step of its name, or, unnamed, of any earlier step. So each step has the regions of every such
        // choice, none where its inputs may have no pixels.
        using Regions = std::vector<std::optional<Box>>;
        constexpr size_t kMaxRegions = 16; // beyond, taken as possibly without pixels
        bool first = true;
        Regions earlier{effects};          // of any earlier step, or the standard input where all are skipped
        std::unordered_map<std::string_view, Regions> named;
        auto isStandard = [&](std::string_view in) { return IsStandardInput(Trimmed(in)) || (Trimmed(in).empty() && first); };
        auto resolve = [&](std::string_view in) {
            if (isStandard(in))
                return Regions{effects};
            if (Trimmed(in).empty())
                return earlier;
            const auto at = named.find(Trimmed(in));
            return at != named.end() ? at->second : Regions{std::nullopt}; // a name not known
        };
        auto hasPixels = [](const std::optional<Box>& b) { return b && HasArea(*b); };
        for (pugi::xml_node step : filter.children()) {
            const std::string_view element = Local(step.name());
            if (step.type() != pugi::node_element || !element.starts_with("fe"))
                continue;
            std::vector<Regions> inputs;
            std::vector<bool> standard;
            auto take = [&](std::string_view in) {
                inputs.push_back(resolve(in));
                standard.push_back(isStandard(in));
            };
            if (element == "feMerge") {
                for (pugi::xml_node node : step.children())
                    if (node.type() == pugi::node_element && Local(node.name()) == "feMergeNode")
                        take(node.attribute("in").value());
            } else if (element != "feFlood" && element != "feImage" && element != "feTurbulence") {
                take(step.attribute("in").value());
                if (element == "feComposite" || element == "feBlend" || element == "feDisplacementMap")
                    take(step.attribute("in2").value());
            }
            if (element == "feTile" && !standard[0] && !std::all_of(inputs[0].begin(), inputs[0].end(), hasPixels))
                return false;
            // The fallbacks over every choice of the inputs; a standard one among them gives the filter's region.
            Regions fallbacks{effects};
            if (element != "feTile" && std::find(standard.begin(), standard.end(), true) == standard.end()) {
                for (size_t i = 0; i < inputs.size(); ++i) {
                    Regions wider;
                    for (const std::optional<Box>& so_far : fallbacks)
                        for (const std::optional<Box>& input : inputs[i]) {
                            const std::optional<Box> b = !so_far || !hasPixels(input) ? std::nullopt
                                                         : std::optional<Box>(i == 0 ? *input : Around(*so_far, *input));
                            if (!AddDistinct(wider, b, kMaxRegions))
                                return false;
                        }
                    fallbacks = std::move(wider);
                }
            }
            Regions own;
            for (const std::optional<Box>& fallback : fallbacks) {
                const std::optional<Box> r = fallback ? region(step, primitiveBoxUnits, *fallback) : std::nullopt;
                AddDistinct(own, r ? std::optional<Box>(Overlap(*r, effects)) : std::nullopt, kMaxRegions);
            }
            Regions& name = named[step.attribute("result").value()];
            for (const std::optional<Box>& b : own)
                if (!AddDistinct(earlier, b, kMaxRegions) || !AddDistinct(name, b, kMaxRegions))
                    return false;
            first = false;
        }
        return true;
    }

    // The widest stroke, the round joins or caps and the dash patterns the element names (attributes or its
    // style), and the largest scaling of any element. Gives the element's scaling: that of the elements
    // above (`scale`) and its own.
    double ReadStroke(pugi::xml_node n, double scale) {
        // The transform of the attribute or of the style, which replaces it.
        double own = 1;
        if (const pugi::xml_attribute transform = n.attribute("transform"))
            own = TransformScale(transform.value());
        const std::string_view style = n.attribute("style").value();
        // (Escapes may spell the name.)
        if (FindNoCase(style, "transform") != style.npos || style.find('\\') != style.npos) {
            const std::string css = CssText(style);
            for (const auto& [name, value] : CssDeclarations(css))
                if (name == "transform")
                    own = std::max(own, TransformScale(value));
        }
        scale *= own;
        if (n.attribute("viewBox"))
            scale *= ViewBoxScale(n);
        if (!std::isfinite(scale) || scale > 1e12)
            scale = 1e12;
        maxScale_ = std::max(maxScale_, scale);
        for (const char* name : {"stroke-linejoin", "stroke-linecap"})
            if (std::string_view(n.attribute(name).value()).find("round") != std::string_view::npos)
                roundJoins_ = true;
        if (const pugi::xml_attribute width = n.attribute("stroke-width"))
            NoteStrokeWidth(width.value());
        if (const pugi::xml_attribute dashes = n.attribute("stroke-dasharray"))
            NoteDashes(dashes.value());
        if (style.find('\\') != style.npos || style.find("/*") != style.npos)
            ReadStrokeDeclarations(CssText(style));
        else
            ReadStrokeDeclarations(style);
        return scale;
    }

    // Stroke widths and round joins in CSS text: a style attribute or a style sheet.
    void ReadStrokeDeclarations(std::string_view css) {
        for (size_t at = css.find("stroke-width"); at != css.npos; at = css.find("stroke-width", at + 1)) {
            const size_t colon = css.find(':', at);
            if (colon != css.npos)
                NoteStrokeWidth(css.substr(colon + 1, 64));
        }
        if (css.find("round") != css.npos)
            roundJoins_ = true;
        for (size_t at = css.find("stroke-dasharray"); at != css.npos; at = css.find("stroke-dasharray", at + 1)) {
            const size_t colon = css.find(':', at);
            if (colon != css.npos)
                NoteDashes(css.substr(colon + 1, css.find_first_of(";}", colon) - colon - 1));
        }
    }

    // The period of a dash pattern ("4 2", "1,2,3": repeated to an even count); a pattern in percentages
    // counts as parts of the drawing's size, one of unknown entries as a period of one unit.
    void NoteDashes(std::string_view pattern) {
        if (pattern.find('&') != pattern.npos) {
            dashPeriod_ = dashPeriod_ > 0 ? std::min(dashPeriod_, 1e-9) : 1e-9;
            return;
        }
        const auto entries = LeadingNumbers(pattern, SIZE_MAX);
        double period = 0;
        for (double e : entries) {
            if (!(e >= 0)) return; // a negative entry: no dashes
            period += e;
        }
        if (entries.size() % 2) period *= 2;
        if (!(period > 0)) return;
        if (pattern.find('%') != pattern.npos) period /= 100; // of a drawing of one unit at least
        dashPeriod_ = dashPeriod_ > 0 ? std::min(dashPeriod_, period) : period;
    }

    void NoteStrokeWidth(std::string_view value) {
        value = value.substr(0, value.find_first_of(";}"));
        size_t at = 0;
        double number = 0;
        if (!ReadNumber(value, at, number)) {
            // An entity: of unknown width.
            if (value.find('&') != value.npos)
                strokeWidth_ = std::max(strokeWidth_, 1e12);
            return;
        }
        number = std::abs(number);
        const std::string_view unit = value.substr(at);
        // A width in font sizes is of any width: a font size is bounded only where text is drawn (a round join
        // 1e12 units wide took 5 s and 270 MB).
        if (!std::isfinite(number) ||
            (number > 0 && (EqualsNoCase(unit.substr(0, 2), "em") || EqualsNoCase(unit.substr(0, 2), "ex"))))
            strokeWidth_ = std::max(strokeWidth_, 1e12);
        else if (unit.starts_with("%"))
            percentWidth_ = std::max(percentWidth_, number / 100);
        else
            // Units larger than the user unit (an inch is 96) count as inches.
            strokeWidth_ = std::max(strokeWidth_, unit.empty() || unit.starts_with("px") || unit[0] == ' ' ||
                                                          unit[0] == '!'
                                                      ? number
                                                      : number * 96);
    }

    // How much an inner viewport with a view box (a nested svg, a symbol, a marker, a pattern) enlarges; a
    // drawing's size may come from style, and a use sizes what it draws.
    double ViewBoxScale(pugi::xml_node n) const {
        if (n.parent() == n.root())
            return 1;
        const auto box = LeadingNumbers(n.attribute("viewBox").value(), 4);
        if (box.size() < 4)
            return 1;
        double scale = 1;
        const char* sizes[2][2] = {{"width", "markerWidth"}, {"height", "markerHeight"}};
        for (int axis = 0; axis < 2; ++axis) {
            const double units = std::abs(box[2 + axis]);
            auto take = [&](std::string_view value) {
                if (const auto size = LargestLength(value, viewportLargest_))
                    scale = std::max(scale, units > 0 ? *size / units : 1e12);
            };
            for (const char* name : sizes[axis])
                if (const pugi::xml_attribute a = n.attribute(name))
                    take(a.value());
            if (Local(n.name()) == "svg")
                for (const std::string& value : CssValues(n, sizes[axis][0]))
                    take(value);
            // A use gives the drawing or symbol it draws its own size.
            if (useSizeLargest_ > 0 && (Local(n.name()) == "svg" || Local(n.name()) == "symbol"))
                scale = std::max(scale, units > 0 ? useSizeLargest_ / units : 1e12);
        }
        return std::isfinite(scale) ? scale : 1e12;
    }

    static bool InText(pugi::xml_node n) {
        for (; n; n = n.parent())
            if (n.type() == pugi::node_element && Local(n.name()) == "text")
                return true;
        return false;
    }

    // What the node itself adds, without its children and references.
    Work Own(pugi::xml_node n, bool inText, int depth) {
        Work w;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            const std::string_view text = n.value();
            if (inText)
                w.textChars = SaturatingAdd(CodePoints(text), entities_.AddedCharacters(text));
            else
                w.pathPoints = Quarter(entities_.Added(text));
            return w;
        }
        if (n.type() != pugi::node_element)
            return w;
        w.pathPoints = 1;
        const std::string_view element = Local(n.name());
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = Local(a.name()), value = a.value();
            const size_t added = entities_.Added(value);
            if (name == "d" || name == "points") {
                const size_t numbers = Numbers(value);
                const size_t points = SaturatingAdd(numbers / 2, Quarter(added));
                w.pathPoints = SaturatingAdd(w.pathPoints, SaturatingMul(points, pointWeight_));
                // Edges cross each other at most once a pair: the few edges of common paths need no estimate.
                // (A horizontal or vertical line takes one number, and a fill closes every subpath.)
                const size_t edges = 2 * numbers + 1;
                if (edges * (edges - 1) / 2 > SvgRenderer::MaxPathCrossings || dashPeriod_ > 0) {
                    CrossingEstimate& path = name == "d" ? PathEdges(value) : PointEdges(value);
                    w.crossings = SaturatingAdd(w.crossings, path.Total());
                    w.dashes += DashesAlong(n, path.Length());
                }
            } else if (added) {
                w.pathPoints = SaturatingAdd(w.pathPoints, Quarter(added));
            }
            if (name == "href" && (element == "image" || element == "feImage"))
                w = Plus(w, Picture(value, depth));
        }
        FilterStep(n, element, w);
        if (dashPeriod_ > 0)
            w.dashes += DashesAlong(n, ShapeLength(n, element));
        ownPoints_ = SaturatingAdd(ownPoints_, w.pathPoints);
        return w;
    }

    // The dashes along that length of the element's outline with the shortest dash pattern of the drawing
    // (a path length the element names stretches the pattern over its outline).
    double DashesAlong(pugi::xml_node n, double length) const {
        if (!(dashPeriod_ > 0) || !(length > 0)) return 0;
        const auto named = LeadingNumbers(n.attribute("pathLength").value(), 1);
        if (!named.empty()) length = std::max(length, std::abs(named[0]));
        return length / dashPeriod_;
    }

    // The outline's length of a basic shape at its largest: its sizes in any unit, or from style.
    double ShapeLength(pugi::xml_node n, std::string_view element) const {
        const bool rect = element == "rect", circle = element == "circle", ellipse = element == "ellipse";
        if (!rect && !circle && !ellipse && element != "line")
            return 0;
        const double whole = std::max(viewportLargest_, 1.0);
        std::vector<std::pair<std::string, std::string>> styled;
        if (!element.starts_with('l')) {
            for (const char* property : {"width", "height", "r", "rx", "ry"})
                for (std::string& value : CssValues(n, property))
                    styled.emplace_back(property, std::move(value));
        }
        auto largest = [&](const char* name) {
            double v = 0;
            if (const pugi::xml_attribute a = n.attribute(name))
                v = LargestLength(a.value(), whole).value_or(0);
            for (const auto& [property, value] : styled)
                if (property == name)
                    v = std::max(v, LargestLength(value, whole).value_or(0));
            return v;
        };
        if (rect)
            return 2 * (largest("width") + largest("height"));
        if (circle)
            return 2 * M_PI * largest("r");
        if (ellipse)
            return 2 * M_PI * std::max(largest("rx"), largest("ry"));
        // A line's ends in user units where both are plain numbers; else as far apart as their sizes allow.
        auto span = [&](const char* a, const char* b) {
            const auto from = UserLength(n.attribute(a).value(), NAN), to = UserLength(n.attribute(b).value(), NAN);
            if ((from || !n.attribute(a)) && (to || !n.attribute(b)) && !std::isnan(from.value_or(0)) &&
                !std::isnan(to.value_or(0)))
                return std::abs(to.value_or(0) - from.value_or(0));
            return largest(a) + largest(b);
        };
        return std::hypot(span("x1", "x2"), span("y1", "y2"));
    }

    // A filter primitive is a step over every pixel of its region; a turbulence one per octave. A convolution
    // kernel of more cells than the SVG library takes ends the process that draws it, and so does a kernel
    // matrix of that many numbers or more that does not fill the order's cells exactly (the order is read from
    // the attribute alone, 3 where none is given: the library takes no order from style).
    void FilterStep(pugi::xml_node n, std::string_view element, Work& w) {
        if (!element.starts_with("fe") || element.starts_with("feFunc") || element == "feMergeNode" ||
            element.ends_with("Light"))
            return;
        size_t steps = 1;
        if (element == "feTurbulence") {
            const pugi::xml_attribute octaves = n.attribute("numOctaves");
            const auto count = LeadingNumbers(octaves.value(), 1);
            if (octaves && count.empty() && std::string_view(octaves.value()).find('&') != std::string_view::npos)
                steps = kUnbounded;
            else if (!count.empty())
                steps = std::max<size_t>(1, ToCount(count[0]));
        } else if (element == "feConvolveMatrix") {
            const pugi::xml_attribute order = n.attribute("order");
            const auto sides = LeadingNumbers(order.value(), 2);
            const bool unknown = order && sides.empty() &&
                                 std::string_view(order.value()).find_first_not_of(" \t\r\n") != std::string_view::npos;
            const double x = sides.empty() ? 3 : std::abs(sides[0]), y = sides.size() > 1 ? std::abs(sides[1]) : x;
            // Every number the reader may find, and those an entity may add (one in two characters).
            const std::string_view matrix = n.attribute("kernelMatrix").value();
            const size_t added = entities_.Added(matrix);
            const size_t numbers = SaturatingAdd(Numbers(matrix), added == 0 ? 0 : SaturatingAdd(added, 1) / 2);
            const bool fills = added == 0 && double(numbers) == x * y;
            if (unknown || !(x * y <= double(SvgRenderer::MaxKernelCells)) ||
                (numbers >= SvgRenderer::MaxKernelCells && !fills))
                w.oversizedKernels = SaturatingAdd(w.oversizedKernels, 1);
        }
        w.filterSteps = SaturatingAdd(w.filterSteps, steps);
    }

    // The edges of path data as the SVG reader takes it up to its first fault: lines, the control polygons of
    // curves (as long as the curve at least, and around it), the chords of arcs with what an arc may add
    // to the length, and the edge a fill adds to close each open subpath.
    static CrossingEstimate& PathEdges(std::string_view d) {
        CrossingEstimate& edges = CrossingEstimate::Start(Numbers(d) + 1);
        double x = 0, y = 0, startX = 0, startY = 0;
        bool open = false;
        auto close = [&](bool stroked) {
            if (open && (x != startX || y != startY))
                edges.Edge(x, y, startX, startY, stroked);
            open = false;
        };
        auto to = [&](double toX, double toY) {
            edges.Edge(x, y, toX, toY);
            x = toX, y = toY;
            open = true;
        };
        PathReader r{d};
        const double* n = r.n;
        auto read = [&](int count) { return r.Read(count); };
        size_t& at = r.at;
        while (const char command = r.Next()) {
            if (r.Closes()) {
                close(true);
                x = startX, y = startY;
                continue;
            }
            const bool relative = r.Relative();
            const double ox = relative ? x : 0, oy = relative ? y : 0;
            switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
                if (!read(2))
                    return edges;
                close(false);
                x = startX = ox + n[0], y = startY = oy + n[1];
                r.command = relative ? 'l' : 'L'; // further pairs are lines
                break;
            case 'L':
            case 'T':
                if (!read(2))
                    return edges;
                to(ox + n[0], oy + n[1]);
                break;
            case 'H':
                if (!read(1))
                    return edges;
                to(ox + n[0], y);
                break;
            case 'V':
                if (!read(1))
                    return edges;
                to(x, oy + n[0]);
                break;
            case 'C':
                if (!read(6))
                    return edges;
                to(ox + n[0], oy + n[1]);
                to(ox + n[2], oy + n[3]);
                to(ox + n[4], oy + n[5]);
                break;
            case 'S':
            case 'Q':
                if (!read(4))
                    return edges;
                to(ox + n[0], oy + n[1]);
                to(ox + n[2], oy + n[3]);
                break;
            case 'A': {
                if (!read(3))
                    return edges;
                const double radius = std::max(std::abs(n[0]), std::abs(n[1]));
                bool large = false;
                for (int flag = 0; flag < 2; ++flag) {
                    while (at < d.size() && IsSeparator(d[at]))
                        ++at;
                    if (at >= d.size() || (d[at] != '0' && d[at] != '1'))
                        return edges;
                    if (flag == 0)
                        large = d[at] == '1';
                    ++at;
                }
                if (!read(2))
                    return edges;
                const double chord = std::hypot(ox + n[0] - x, oy + n[1] - y);
                to(ox + n[0], oy + n[1]);
                // The minor arc is at most half a circle over the chord; the major arc at most a whole circle.
                edges.MoreLength((large ? 2 * M_PI * std::max(radius, chord / 2) : M_PI / 2 * chord) - chord);
                break;
            }
            default:
                return edges; // the reader stops at an unknown command
            }
        }
        close(false); // a fill closes every subpath
        return edges;
    }

    static CrossingEstimate& PointEdges(std::string_view list) {
        const auto numbers = LeadingNumbers(list, SIZE_MAX);
        CrossingEstimate& edges = CrossingEstimate::Start(numbers.size() / 2 + 1);
        for (size_t i = 2; i + 1 < numbers.size(); i += 2)
            edges.Edge(numbers[i - 2], numbers[i - 1], numbers[i], numbers[i + 1]);
        if (numbers.size() >= 4) // a polygon's stroke closes it too
            edges.Edge(numbers[numbers.size() - 2 - numbers.size() % 2], numbers[numbers.size() - 1 - numbers.size() % 2],
                       numbers[0], numbers[1]);
        return edges;
    }

    // The node with its children and every piece it draws again; `reach`: the font sizes of its text.
    Work Subtree(pugi::xml_node n, bool inText, int depth, FontReach& reach) {
        reach = {};
        if (depth > kMaxDepth) {
            reach = {HUGE_VAL, HUGE_VAL};
            return kUnboundedWork;
        }
        // Only elements with an id are drawn again; their work is kept, and a reference back into one being
        // measured draws nothing in the reader.
        const bool keyed = n.type() == pugi::node_element && (n.attribute("id") || n.attribute("xml:id"));
        if (keyed) {
            const auto known = done_.find(n.internal_object());
            if (known != done_.end()) {
                reach = known->second.reach;
                return known->second.work;
            }
            if (!open_.insert(n.internal_object()).second)
                return {};
        }
        const bool text = inText || (n.type() == pugi::node_element && Local(n.name()) == "text");
        const Work own = Own(n, text, depth);
        Work w = own;
        FontReach inner;
        for (pugi::xml_node c : n.children()) {
            FontReach drawnReach;
            Work drawn = Subtree(c, text, depth + 1, drawnReach);
            inner = Larger(inner, drawnReach);
            // Filters, pictures, tiles and masks cost only where they are drawn; those of a piece that is drawn only
            // by reference count with each reference.
            if (c.type() == pugi::node_element && DrawnOnlyByReference(Local(c.name())))
                drawn.filterSteps = drawn.imagePixels = drawn.emptyTiles = drawn.masks = 0;
            w = Plus(w, drawn);
        }
        if (n.type() == pugi::node_element) {
            w = Plus(w, Referenced(n, w.pathPoints, depth, inner));
            if (inner.fixed > 0 || inner.factor > 0)
                reach = Through(OwnFontSize(n), inner);
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            if (text)
                reach = kInherited; // the characters take their element's size
        } else {
            reach = inner;
        }
        if (keyed) {
            open_.erase(n.internal_object());
            done_.emplace(n.internal_object(), Done{w, reach});
        }
        return w;
    }

    static bool DrawnOnlyByReference(std::string_view element) {
        for (std::string_view name : {"defs", "symbol", "clipPath", "mask", "pattern", "marker", "filter"})
            if (element == name)
                return true;
        return false;
    }

    // What the element draws again by reference: a use's or feImage's target, url() in its attributes and style,
    // drawings of data: addresses. The text a use draws takes its size from the use (`inner`: the sizes of the
    // element's text).
    Work Referenced(pugi::xml_node n, size_t pointsBelow, int depth, FontReach& inner) {
        Work w;
        const std::string_view element = Local(n.name());
        auto draw = [&](std::string_view url, FontReach& reach) {
            if (!url.starts_with('#'))
                return External(url, depth + 1, reach);
            const std::string_view id = url.substr(1);
            if (tileFilters_.contains(id) && !TilesHaveInput(n, id))
                w.emptyTiles = SaturatingAdd(w.emptyTiles, 1);
            const auto target = ids_.find(id);
            return target == ids_.end() ? Work{} : Subtree(target->second, InText(target->second), depth + 1, reach);
        };
        // Markers inherit: they are drawn at each point of the element, of what it holds and of what its use draws.
        std::vector<std::string> markers;
        size_t points = pointsBelow;
        auto add = [&](std::string_view url, bool marker, bool byUse, bool mask = false) {
            if (marker) {
                markers.emplace_back(url);
                return;
            }
            FontReach reach;
            Work drawn = draw(url, reach);
            if (mask)
                drawn.masks = SaturatingAdd(drawn.masks, 1);
            if (byUse) {
                inner = Larger(inner, reach);
                points = SaturatingAdd(points, drawn.pathPoints);
            }
            w = Plus(w, drawn);
        };
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = Local(a.name()), value = a.value();
            if (name == "href") {
                if ((element == "use" || element == "feImage") && value.starts_with('#'))
                    add(value, false, true);
                else if (element != "image" && element != "feImage" && element != "a" &&
                         EqualsNoCase(Trimmed(value).substr(0, 5), "data:"))
                    add(Trimmed(value), false, element == "use");
            } else if (value.find('(') == value.npos) {
                continue;
            } else if (name == "style") {
                const std::string css = CssText(value);
                for (const auto& [property, declared] : CssDeclarations(css))
                    for (std::string_view url : UrlValues(declared))
                        add(url, property.starts_with("marker"), false, property == "mask");
            } else {
                const std::string css = CssText(value);
                for (std::string_view url : UrlValues(css))
                    add(url, name.starts_with("marker"), false, name == "mask");
            }
        }
        for (const std::string& url : markers) {
            FontReach unused;
            w = Plus(w, Times(draw(url, unused), SaturatingAdd(points, 1)));
        }
        return w;
    }

    // What a picture costs (an image's or feImage's address): its pixels, a drawing's work as well.
    Work Picture(std::string_view address, int depth);
    // What the piece a use or url() names in a data: address costs, with the sizes of its text.
    Work External(std::string_view address, int depth, FontReach& reach);

    static size_t Quarter(size_t n) { return n == kUnbounded ? kUnbounded : (n + 3) / 4; }

    const pugi::xml_document& doc_;
    EntityScan& entities_;
    Nesting& nesting_;
    const int depth_;
    const bool external_;
    std::unordered_map<std::string_view, pugi::xml_node> ids_;
    std::vector<std::string> sheets_;    // the style sheets as read
    std::vector<std::string> rawSheets_; // the same without comments, their escapes undecoded
    bool unreadSheet_ = false;           // a sheet of a data: address not read: of unknown content
    struct Done {
        Work work;
        FontReach reach;
    };
    std::unordered_map<const void*, Done> done_;
    std::unordered_set<const void*> open_;
    size_t elements_ = 0;
    size_t ownPoints_ = 0;
    // The widest stroke named anywhere (in user units, a percentage apart), the largest scaling of any
    // element, round joins or caps named anywhere, and what each path point weighs for them.
    double strokeWidth_ = 1;
    double percentWidth_ = 0;
    double maxScale_ = 1;
    bool roundJoins_ = false;
    size_t pointWeight_ = 1;
    // The shortest period of the dash patterns named anywhere; 0: none.
    double dashPeriod_ = 0;
    // The font sizes of the style sheets, for any element; whether they transform any, and by how much at most;
    // the geometry they give (whether any, and the values by property).
    std::optional<FontReach> sheetFont_;
    bool sheetTransform_ = false;
    double sheetScale_ = 1;
    bool sheetGeometry_ = false;
    std::unordered_map<std::string, std::vector<std::string>> sheetValues_;
    // The largest side of any viewport (for lengths in percentages), and of any use.
    double viewportLargest_ = 0;
    double useSizeLargest_ = 0;
    // What the elements give the cost of matching style rules, and that cost.
    ElementFigures figures_;
    size_t styleSteps_ = 0;
    // The ids uses and feImages name, the filters by id and those of them that tile a step's result.
    std::unordered_set<std::string_view> useTargets_;
    std::unordered_multimap<std::string_view, pugi::xml_node> filters_;
    std::unordered_set<std::string_view> tileFilters_;
    std::optional<Box> rootBox_;
};

// A document inside the document, read once however often it is named.
struct InnerDocument {
    Bytes text;
    std::string narrowed;
    std::unique_ptr<EntityScan> entities;
    pugi::xml_document doc;
    std::unique_ptr<WorkloadScan> scan; // null where the reader measures no document: then `work` is its cost
    Work work;
    bool drawing = false; // an svg element at its root
    bool measuring = false, measured = false;

    Work Whole() {
        if (!scan)
            return work;
        if (measuring)
            return kUnboundedWork; // inside itself
        if (!measured) {
            measuring = true;
            work = scan->Total();
            measuring = false;
            measured = true;
        }
        return work;
    }
};

InnerDocument* Nesting::Document(std::string_view address, int depth, bool external) {
    address = Trimmed(address);
    std::string key(address.substr(0, address.find('#')));
    key.push_back(external ? '\1' : '\0');
    if (const auto found = documents.find(key); found != documents.end())
        return found->second.get();
    std::optional<DataBytes> data = DataAddress(address);
    if (!data)
        return nullptr;
    auto d = std::make_unique<InnerDocument>();
    d->work = kUnboundedWork;
    Bytes inflated;
    // The SVG library inflates gzip once.
    const gfx::Inflated read = data->broken || !gfx::IsGzip(data->bytes) ? gfx::Inflated::Done
                                                                        : gfx::Inflate(data->bytes, budget, inflated);
    Bytes& text = gfx::IsGzip(data->bytes) ? inflated : data->bytes;
    if (read == gfx::Inflated::TooLarge || text.size() > budget) {
        overBudget = true;
    } else if (read == gfx::Inflated::Broken) {
        d->work = {}; // not read
    } else if (!data->broken) {
        budget -= text.size();
        d->text = std::move(text);
        d->entities = std::make_unique<EntityScan>(Narrowed(d->text, d->narrowed));
        const size_t expansion = d->entities->Expansion();
        if (expansion <= SvgRenderer::MaxEntityBytes) { // else unbounded
            if (d->doc.load_buffer(d->text.data(), d->text.size(), kParse, pugi::encoding_auto)) {
                d->drawing = Local(d->doc.document_element().name()) == "svg";
                d->scan = std::make_unique<WorkloadScan>(d->doc, *d->entities, *this, depth + 1, external);
            } else {
                d->work = {SaturatingAdd(d->text.size(), expansion), SaturatingAdd(d->text.size(), expansion)};
            }
        }
    }
    return documents.emplace(std::move(key), std::move(d)).first->second.get();
}

Work WorkloadScan::Picture(std::string_view address, int depth) {
    Work w;
    const std::optional<DataBytes> data = DataAddress(address);
    if (!data)
        return w; // the reader takes no other address
    if (!data->broken && IsPicture(data->bytes)) {
        w.imagePixels = PicturePixels(data->bytes);
        return w;
    }
    InnerDocument* inner = nesting_.Document(address, depth, false);
    if (!inner || !inner->drawing) {
        w.imagePixels = kUnbounded; // of a kind not known here
        return w;
    }
    w = inner->Whole();
    w.imagePixels = SaturatingAdd(w.imagePixels, inner->scan->OwnPixels());
    return w;
}

Work WorkloadScan::External(std::string_view address, int depth, FontReach& reach) {
    InnerDocument* inner = nesting_.Document(address, depth, true);
    if (!inner)
        return {};
    if (!inner->scan)
        return inner->work;
    const size_t hash = address.find('#');
    Work drawn;
    if (hash == address.npos || !inner->scan->Element(address.substr(hash + 1), depth, drawn, reach))
        return inner->Whole();
    // Text elsewhere in that document takes sizes from around it there.
    drawn.textSize = std::max(drawn.textSize, inner->Whole().textSize);
    return drawn;
}

} // namespace

size_t SvgRenderer::EntityExpansion(const Bytes& document) {
    std::string storage;
    return EntityScan(Narrowed(document, storage)).Expansion();
}

namespace {

Work Measure(const Bytes& document, Nesting& nesting) {
    std::string storage;
    EntityScan entities(Narrowed(document, storage));
    const size_t expansion = entities.Expansion();
    if (expansion == kUnbounded)
        return kUnboundedWork;
    pugi::xml_document doc;
    if (!doc.load_buffer(document.data(), document.size(), kParse, pugi::encoding_auto))
        // Not measured: every character may be text or a point.
        return {SaturatingAdd(document.size(), expansion), SaturatingAdd(document.size(), expansion)};
    return WorkloadScan(doc, entities, nesting, 0, false).Total();
}

} // namespace

SvgRenderer::Workload SvgRenderer::MeasureWorkload(const Bytes& document) {
    Nesting nesting;
    nesting.budget = MaxBytes;
    return Measure(document, nesting);
}

SvgRefusal gfx::MeasuredRefusal(const Bytes& document, size_t maxBytes) {
    using Cause = SvgRefusal::Cause;
    if (SvgRenderer::EntityExpansion(document) > SvgRenderer::MaxEntityBytes)
        return {Cause::Entities, SvgRenderer::MaxEntityBytes >> 20};
    Nesting nesting;
    nesting.budget = maxBytes;
    const SvgRenderer::Workload work = Measure(document, nesting);
    if (nesting.overBudget)
        return {Cause::Larger, maxBytes >> 20};
    if (work.textChars == kUnbounded && work.pathPoints == kUnbounded)
        return {Cause::Undrawable};
    if (work.oversizedKernels > 0 || work.emptyTiles > 0 || !(work.textSize <= SvgRenderer::MaxTextSize))
        return {Cause::Undrawable};
    if (work.textChars > SvgRenderer::MaxTextChars)
        return {Cause::Text, SvgRenderer::MaxTextChars};
    if (work.pathPoints > SvgRenderer::MaxPathPoints)
        return {Cause::Points, SvgRenderer::MaxPathPoints};
    if (work.elementAttributes > SvgRenderer::MaxElementAttributes)
        return {Cause::ElementAttributes, SvgRenderer::MaxElementAttributes};
    if (work.attributes > SvgRenderer::MaxAttributes)
        return {Cause::Attributes, SvgRenderer::MaxAttributes};
    if (work.styleSteps > SvgRenderer::MaxStyleSteps)
        return {Cause::StyleSteps, SvgRenderer::MaxStyleSteps};
    if (work.masks > SvgRenderer::MaxMasks)
        return {Cause::Masks, SvgRenderer::MaxMasks};
    if (work.filterSteps > SvgRenderer::MaxFilterSteps || work.crossings > SvgRenderer::MaxPathCrossings ||
        work.imagePixels > SvgRenderer::MaxImagePixels || !(work.dashes <= SvgRenderer::MaxDashes))
        return {Cause::Costly};
    return {};
}

} // namespace pv

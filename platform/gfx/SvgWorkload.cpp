// What a document costs the SVG reader before it reads it: the text its entity references add, and the text
// characters and path points it draws, counted from a parsed tree with every reuse of a piece counted again.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/crypt/CryptService.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace {

constexpr size_t kUnbounded = SIZE_MAX;

size_t SaturatingAdd(size_t a, size_t b) { return a > kUnbounded - b ? kUnbounded : a + b; }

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

    // What the references in a piece of the document's text add when expanded (after Expansion).
    size_t Added(std::string_view text) { return References(text, 0); }

private:
    struct Entity {
        std::string_view value;
        bool external = false;
        int state = 0; // 0 not measured, 1 being measured, 2 measured
        size_t size = 0;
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

    // What the references in the text add when expanded.
    size_t References(std::string_view text, int depth) {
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
                total = SaturatingAdd(total, Size(found->second, depth));
        }
        return total;
    }

    size_t Size(Entity& e, int depth) {
        if (e.state == 2)
            return e.size;
        // Nesting this deep, or an entity inside itself, has no size worth parsing.
        if (e.external || e.state == 1 || depth > 32)
            return kUnbounded;
        e.state = 1;
        const size_t inner = References(e.value, depth + 1);
        e.size = SaturatingAdd(e.value.size(), inner);
        e.state = 2;
        return e.size;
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
    return a;
}
constexpr Work kUnboundedWork{kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, HUGE_VAL};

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

// The picture of a data: address; nullopt when the address holds none (a drawing, or no data: address).
std::optional<Bytes> DataPicture(std::string_view address) {
    if (!address.starts_with("data:")) return std::nullopt;
    const size_t comma = address.find(',');
    if (comma == address.npos) return Bytes{};
    const std::string_view kind = address.substr(5, comma - 5), data = address.substr(comma + 1);
    if (kind.starts_with("image/svg")) return std::nullopt;
    if (kind.find(";base64") != kind.npos) {
        try {
            return CryptService::Base64Decode(data, true);
        } catch (const VbError&) {
            return Bytes{}; // read otherwise by the SVG library: unbounded
        }
    }
    Bytes out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '%' && i + 2 < data.size() && std::isxdigit(static_cast<unsigned char>(data[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(data[i + 2]))) {
            out.push_back(uint8_t(std::stoi(std::string(data.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(uint8_t(data[i]));
        }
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

// The numbers at the start of an attribute's text ("21", "3 3", "2,1e1"); an entity reference the XML reader
// left as it stood makes them unknown (empty).
std::vector<double> LeadingNumbers(std::string_view text, size_t most) {
    std::vector<double> out;
    if (text.find('&') != text.npos) return out;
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

// The ids that url(#id) references in the text name, in order.
std::vector<std::string_view> UrlTargets(std::string_view text) {
    std::vector<std::string_view> ids;
    for (size_t at = text.find("url("); at != text.npos; at = text.find("url(", at + 4)) {
        size_t i = at + 4;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\'' || text[i] == '"'))
            ++i;
        if (i >= text.size() || text[i] != '#')
            continue;
        const size_t start = ++i;
        while (i < text.size() && text[i] != ')' && text[i] != '\'' && text[i] != '"' && text[i] != ' ')
            ++i;
        ids.push_back(text.substr(start, i - start));
    }
    return ids;
}

// The work of a parsed document: its own text and points, and those of every piece it draws again (the
// target of a use; a clip path, mask, pattern, filter or marker named by url, a marker once per point of its
// path). Pieces drawn only by reference count once as if drawn too. An entity reference counts what it adds:
// in text as characters, elsewhere as points, one for every four characters (the shortest element or point).
class WorkloadScan {
public:
    WorkloadScan(const pugi::xml_document& doc, EntityScan& entities) : doc_(doc), entities_(entities) {}

    Work Total() {
        Index(doc_);
        Work total = Subtree(doc_, false, 0);
        // A style sheet's references may apply to every element; its markers to every point.
        for (pugi::xml_node style : styles_) {
            for (std::string_view id : UrlTargets(style.child_value())) {
                const auto target = ids_.find(id);
                if (target == ids_.end())
                    continue;
                const Work drawn = Subtree(target->second, InText(target->second), 0);
                const size_t times = Local(target->second.name()) == "marker" ? SaturatingAdd(ownPoints_, 1) : elements_;
                total = Plus(total, Times(drawn, times));
            }
        }
        return total;
    }

private:
    // Deeper than this (elements and references together) the reader refuses the document anyway.
    static constexpr int kMaxDepth = 512;

    void Index(pugi::xml_node root) {
        // The scaling of the elements above: the transforms and view boxes on the way down.
        std::vector<double> scales{1.0};
        for (pugi::xml_node n = root.first_child(); n;) {
            double scale = scales.back();
            if (n.type() == pugi::node_element) {
                ++elements_;
                for (const char* name : {"id", "xml:id"})
                    if (const pugi::xml_attribute id = n.attribute(name))
                        ids_.emplace(id.value(), n); // the first element of an id holds
                if (Local(n.name()) == "style")
                    styles_.push_back(n);
                scale = ReadStroke(n, scale);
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
        for (pugi::xml_node style : styles_)
            ReadStrokeDeclarations(style.child_value());
        // The drawing's size in its own units: its view box, else its width and height.
        double extent = 0;
        if (const pugi::xml_node svg = doc_.document_element()) {
            const auto box = LeadingNumbers(svg.attribute("viewBox").value(), 4);
            if (box.size() == 4)
                extent = std::max(std::abs(box[2]), std::abs(box[3]));
            else
                for (const char* name : {"width", "height"})
                    if (const auto size = LeadingNumbers(svg.attribute(name).value(), 1); !size.empty())
                        extent = std::max(extent, std::abs(size[0]));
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

    // The widest stroke, the round joins or caps and the dash patterns the element names (attributes or its
    // style), and the largest scaling of any element. Gives the element's scaling: that of the elements
    // above (`scale`) and its own.
    double ReadStroke(pugi::xml_node n, double scale) {
        if (const pugi::xml_attribute transform = n.attribute("transform"))
            scale *= TransformScale(transform.value());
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
        ReadStrokeDeclarations(n.attribute("style").value());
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
        if (!ReadNumber(value, at, number) || !std::isfinite(number)) {
            // An entity: of unknown width.
            if (value.find('&') != value.npos)
                strokeWidth_ = 1e12;
            return;
        }
        number = std::abs(number);
        const std::string_view unit = value.substr(at);
        if (unit.starts_with("%"))
            percentWidth_ = std::max(percentWidth_, number / 100);
        else
            // Units larger than the user unit (an inch is 96) count as inches.
            strokeWidth_ = std::max(strokeWidth_, unit.empty() || unit.starts_with("px") || unit[0] == ' ' ||
                                                          unit[0] == '!'
                                                      ? number
                                                      : number * 96);
    }

    // How much a transform list enlarges at most: the larger column sum of each matrix, multiplied.
    static double TransformScale(std::string_view list) {
        double scale = 1;
        for (size_t at = list.find('('); at != list.npos; at = list.find('(', at + 1)) {
            size_t nameStart = at;
            while (nameStart > 0 && std::isalpha(static_cast<unsigned char>(list[nameStart - 1])))
                --nameStart;
            const std::string_view name = list.substr(nameStart, at - nameStart);
            const auto args = LeadingNumbers(list.substr(at + 1), 6);
            double s = 1;
            if (list.substr(at + 1).find('&') != std::string_view::npos)
                s = 1e12;
            else if (name == "scale" && !args.empty())
                s = std::max(std::abs(args[0]), args.size() > 1 ? std::abs(args[1]) : 0.0);
            else if (name == "matrix" && args.size() >= 4)
                s = std::max(std::abs(args[0]) + std::abs(args[2]), std::abs(args[1]) + std::abs(args[3]));
            else if ((name == "skewX" || name == "skewY") && !args.empty())
                s = 1 + std::abs(std::tan(args[0] * M_PI / 180));
            scale *= std::isfinite(s) ? std::max(s, 1.0) : 1e12;
        }
        return scale;
    }

    // How much an inner viewport with a view box (a nested svg, a symbol, a marker, a pattern) enlarges.
    static double ViewBoxScale(pugi::xml_node n) {
        const auto box = LeadingNumbers(n.attribute("viewBox").value(), 4);
        if (box.size() < 4 || n.parent() == n.root())
            return 1;
        double scale = 1;
        const char* sizes[2][2] = {{"width", "markerWidth"}, {"height", "markerHeight"}};
        for (int axis = 0; axis < 2; ++axis) {
            const double units = std::abs(box[2 + axis]);
            for (const char* name : sizes[axis]) {
                const auto size = LeadingNumbers(n.attribute(name).value(), 1);
                if (!size.empty())
                    scale = std::max(scale, units > 0 ? std::abs(size[0]) / units : 1e12);
            }
        }
        return scale;
    }

    static bool InText(pugi::xml_node n) {
        for (; n; n = n.parent())
            if (n.type() == pugi::node_element && Local(n.name()) == "text")
                return true;
        return false;
    }

    // What the node itself adds, without its children and references.
    Work Own(pugi::xml_node n, bool inText) {
        Work w;
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            const std::string_view text = n.value();
            const size_t added = entities_.Added(text);
            if (inText)
                w.textChars = SaturatingAdd(text.size(), added);
            else
                w.pathPoints = Quarter(added);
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
            // A drawing inside the drawing.
            if (name == "href" && value.starts_with("data:image/svg"))
                w.textChars = SaturatingAdd(w.textChars, value.size());
            else if (name == "href" && (element == "image" || element == "feImage"))
                if (const auto picture = DataPicture(value))
                    w.imagePixels = SaturatingAdd(w.imagePixels, PicturePixels(*picture));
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

    // The outline's length of a basic shape.
    static double ShapeLength(pugi::xml_node n, std::string_view element) {
        auto number = [&](const char* name) {
            const auto v = LeadingNumbers(n.attribute(name).value(), 1);
            return v.empty() ? 0.0 : std::abs(v[0]);
        };
        if (element == "line")
            return std::hypot(number("x2") - number("x1"), number("y2") - number("y1"));
        if (element == "rect")
            return 2 * (number("width") + number("height"));
        if (element == "circle")
            return 2 * M_PI * number("r");
        if (element == "ellipse")
            return 2 * M_PI * std::max(number("rx"), number("ry"));
        return 0;
    }

    // A filter primitive is a step over every pixel of its region; a turbulence one per octave. A convolution
    // kernel of more cells than the SVG library takes ends the process that draws it.
    static void FilterStep(pugi::xml_node n, std::string_view element, Work& w) {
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
            if (unknown || !(x * y <= double(SvgRenderer::MaxKernelCells)))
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
        size_t at = 0;
        char command = 0;
        double n[7];
        auto read = [&](int count) {
            for (int k = 0; k < count; ++k)
                if (!ReadNumber(d, at, n[k]))
                    return false;
            return true;
        };
        for (;;) {
            while (at < d.size() && IsSeparator(d[at]))
                ++at;
            if (at >= d.size())
                break;
            if (std::isalpha(static_cast<unsigned char>(d[at]))) {
                command = d[at++];
                if (command == 'Z' || command == 'z') {
                    close(true);
                    x = startX, y = startY;
                    continue;
                }
            } else if (!command) {
                break;
            }
            const bool relative = std::islower(static_cast<unsigned char>(command));
            const double ox = relative ? x : 0, oy = relative ? y : 0;
            switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
                if (!read(2))
                    return edges;
                close(false);
                x = startX = ox + n[0], y = startY = oy + n[1];
                command = relative ? 'l' : 'L'; // further pairs are lines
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

    // The node with its children and every piece it draws again.
    Work Subtree(pugi::xml_node n, bool inText, int depth) {
        if (depth > kMaxDepth)
            return kUnboundedWork;
        // Only elements with an id are drawn again; their work is kept, and a reference back into one being
        // measured draws nothing in the reader.
        const bool keyed = n.type() == pugi::node_element && (n.attribute("id") || n.attribute("xml:id"));
        if (keyed) {
            const auto known = done_.find(n.internal_object());
            if (known != done_.end())
                return known->second;
            if (!open_.insert(n.internal_object()).second)
                return {};
        }
        const bool text = inText || (n.type() == pugi::node_element && Local(n.name()) == "text");
        const Work own = Own(n, text);
        Work w = own;
        for (pugi::xml_node c : n.children()) {
            Work drawn = Subtree(c, text, depth + 1);
            // Filters and pictures cost only where they are drawn; those of a piece that is drawn only by
            // reference count with each reference.
            if (c.type() == pugi::node_element && DrawnOnlyByReference(Local(c.name())))
                drawn.filterSteps = drawn.imagePixels = 0;
            w = Plus(w, drawn);
        }
        if (n.type() == pugi::node_element)
            w = Plus(w, Referenced(n, own, depth));
        if (keyed) {
            open_.erase(n.internal_object());
            done_.emplace(n.internal_object(), w);
        }
        return w;
    }

    static bool DrawnOnlyByReference(std::string_view element) {
        for (std::string_view name : {"defs", "symbol", "clipPath", "mask", "pattern", "marker", "filter"})
            if (element == name)
                return true;
        return false;
    }

    // What the element draws again by reference: a use's target, url(#id) in its attributes and style.
    Work Referenced(pugi::xml_node n, const Work& own, int depth) {
        Work w;
        auto add = [&](std::string_view id, bool perPoint) {
            const auto target = ids_.find(id);
            if (target == ids_.end())
                return;
            const Work drawn = Subtree(target->second, InText(target->second), depth + 1);
            w = Plus(w, perPoint ? Times(drawn, SaturatingAdd(own.pathPoints, 1)) : drawn);
        };
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = Local(a.name()), value = a.value();
            if (name == "href" && Local(n.name()) == "use" && value.starts_with('#'))
                add(value.substr(1), false);
            else if (name == "style")
                for (std::string_view decl : Declarations(value))
                    for (std::string_view id : UrlTargets(decl))
                        add(id, decl.find("marker") != decl.npos);
            else
                for (std::string_view id : UrlTargets(value))
                    add(id, name.starts_with("marker"));
        }
        return w;
    }

    static std::vector<std::string_view> Declarations(std::string_view style) {
        std::vector<std::string_view> out;
        for (size_t start = 0; start <= style.size();) {
            const size_t end = std::min(style.find(';', start), style.size());
            out.push_back(style.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    static size_t Quarter(size_t n) { return n == kUnbounded ? kUnbounded : (n + 3) / 4; }

    const pugi::xml_document& doc_;
    EntityScan& entities_;
    std::unordered_map<std::string_view, pugi::xml_node> ids_;
    std::vector<pugi::xml_node> styles_;
    std::unordered_map<const void*, Work> done_;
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
};

} // namespace

size_t SvgRenderer::EntityExpansion(const Bytes& document) {
    std::string storage;
    return EntityScan(Narrowed(document, storage)).Expansion();
}

SvgRenderer::Workload SvgRenderer::MeasureWorkload(const Bytes& document) {
    std::string storage;
    EntityScan entities(Narrowed(document, storage));
    const size_t expansion = entities.Expansion();
    if (expansion == kUnbounded)
        return kUnboundedWork;
    pugi::xml_document doc;
    if (!doc.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_auto))
        // Not measured: every character may be text or a point.
        return {SaturatingAdd(document.size(), expansion), SaturatingAdd(document.size(), expansion)};
    return WorkloadScan(doc, entities).Total();
}

SvgRefusal SvgRenderer::TextRefusal(const Bytes& document) {
    using Cause = SvgRefusal::Cause;
    if (EntityExpansion(document) > MaxEntityBytes)
        return {Cause::Entities, MaxEntityBytes >> 20};
    const Workload work = MeasureWorkload(document);
    if (work.textChars == kUnbounded && work.pathPoints == kUnbounded)
        return {Cause::Undrawable};
    if (work.oversizedKernels > 0)
        return {Cause::Undrawable};
    if (work.textChars > MaxTextChars)
        return {Cause::Text, MaxTextChars};
    if (work.pathPoints > MaxPathPoints)
        return {Cause::Points, MaxPathPoints};
    if (work.filterSteps > MaxFilterSteps || work.crossings > MaxPathCrossings || work.imagePixels > MaxImagePixels ||
        !(work.dashes <= MaxDashes))
        return {Cause::Costly};
    return {};
}

} // namespace pv

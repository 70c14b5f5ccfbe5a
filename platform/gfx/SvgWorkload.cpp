// What a document costs the SVG reader before it reads it: the text its entity references add, and the text
// characters and path points it draws, counted from a parsed tree with every reuse of a piece counted again.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    return a;
}
Work Times(Work a, size_t n) {
    a.textChars = SaturatingMul(a.textChars, n);
    a.pathPoints = SaturatingMul(a.pathPoints, n);
    return a;
}
constexpr Work kUnboundedWork{kUnbounded, kUnbounded};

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
        for (pugi::xml_node n = root.first_child(); n;) {
            if (n.type() == pugi::node_element) {
                ++elements_;
                for (const char* name : {"id", "xml:id"})
                    if (const pugi::xml_attribute id = n.attribute(name))
                        ids_.emplace(id.value(), n); // the first element of an id holds
                if (Local(n.name()) == "style")
                    styles_.push_back(n);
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
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = Local(a.name()), value = a.value();
            const size_t added = entities_.Added(value);
            if (name == "d" || name == "points")
                w.pathPoints = SaturatingAdd(w.pathPoints, SaturatingAdd(Numbers(value) / 2, Quarter(added)));
            else if (added)
                w.pathPoints = SaturatingAdd(w.pathPoints, Quarter(added));
            // A drawing inside the drawing.
            if (name == "href" && value.starts_with("data:image/svg"))
                w.textChars = SaturatingAdd(w.textChars, value.size());
        }
        ownPoints_ = SaturatingAdd(ownPoints_, w.pathPoints);
        return w;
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
        for (pugi::xml_node c : n.children())
            w = Plus(w, Subtree(c, text, depth + 1));
        if (n.type() == pugi::node_element)
            w = Plus(w, Referenced(n, own, depth));
        if (keyed) {
            open_.erase(n.internal_object());
            done_.emplace(n.internal_object(), w);
        }
        return w;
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

std::string SvgRenderer::TextRefusal(const Bytes& document) {
    if (EntityExpansion(document) > MaxEntityBytes)
        return "the drawing's entities expand beyond " + std::to_string(MaxEntityBytes >> 20) + " MiB";
    const Workload work = MeasureWorkload(document);
    if (work.textChars == kUnbounded && work.pathPoints == kUnbounded)
        return "the drawing nests too deep to be measured";
    if (work.textChars > MaxTextChars)
        return "the drawing has more than " + std::to_string(MaxTextChars) + " characters of text";
    if (work.pathPoints > MaxPathPoints)
        return "the drawing has more than " + std::to_string(MaxPathPoints) + " path points";
    return {};
}

} // namespace pv

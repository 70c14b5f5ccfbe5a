// Cairo's SVG writer records a paint with a constant alpha (a group drawn at an opacity) as a
// <mask> whose content is a rect of the whole surface behind an alpha filter. librsvg draws that form
// many times slower than an opacity, and the mask lies in the user space of the masked element after
// its transform, so a translated group loses what lies beyond the rect. The same paint written as an
// opacity attribute draws fast and shows all of the group, as the paint itself does.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "platform/gfx/GfxInternal.h"

namespace pv::gfx {

namespace {

constexpr std::string_view AlphaFilter =
    "<filter id=\"alpha\" filterUnits=\"objectBoundingBox\" x=\"0%\" y=\"0%\" width=\"100%\" height=\"100%\">\n"
    "  <feColorMatrix type=\"matrix\" in=\"SourceGraphic\" values=\"0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 0\"/>\n"
    "</filter>\n";

bool Eat(std::string_view& s, std::string_view literal) {
    if (s.substr(0, literal.size()) != literal) return false;
    s.remove_prefix(literal.size());
    return true;
}

// A run of characters from `allowed` (at least one) followed by `end`; the run goes to `run`.
bool EatRun(std::string_view& s, std::string_view allowed, char end, std::string_view* run = nullptr) {
    size_t n = s.find_first_not_of(allowed);
    if (n == 0 || n == std::string_view::npos || s[n] != end) return false;
    if (run) *run = s.substr(0, n);
    s.remove_prefix(n + 1);
    return true;
}

struct UniformMask {
    size_t begin = 0, end = 0; // the <mask> element with its line break
    std::string id;
    std::string alpha;
};

// The mask element at `at` when it is one of the constant-alpha form.
bool ReadUniformMask(std::string_view doc, size_t at, UniformMask& m) {
    std::string_view s = doc.substr(at), id, alpha;
    constexpr std::string_view Number = "0123456789.-";
    if (!Eat(s, "<mask id=\"") || !EatRun(s, "abcdefghijklmnopqrstuvwxyz0123456789", '"', &id) ||
        !Eat(s, ">\n  <g filter=\"url(#alpha)\">\n<rect x=\"0\" y=\"0\" width=\"") || !EatRun(s, Number, '"') ||
        !Eat(s, " height=\"") || !EatRun(s, Number, '"') || !Eat(s, " style=\"fill:rgb(") ||
        !EatRun(s, "0123456789.%,", ')') || !Eat(s, ";fill-opacity:") || !EatRun(s, Number, ';', &alpha) ||
        !Eat(s, "stroke:none;\"/>\n  </g>\n</mask>\n"))
        return false;
    m.begin = at;
    m.end = doc.size() - s.size();
    m.id = std::string(id);
    m.alpha = std::string(alpha);
    return true;
}

} // namespace

void ConstantAlphaMasksAsOpacity(std::string& doc) {
    bool changed = false;
    for (size_t at = doc.find("<mask id=\""); at != std::string::npos; at = doc.find("<mask id=\"", at)) {
        UniformMask m;
        if (!ReadUniformMask(doc, at, m)) {
            ++at;
            continue;
        }
        const std::string ref = "mask=\"url(#" + m.id + ")\"";
        const size_t use = doc.find(ref);
        const size_t tagStart = use == std::string::npos ? use : doc.rfind('<', use);
        const size_t tagEnd = use == std::string::npos ? use : doc.find('>', use);
        // Exactly one element uses it, and that element has no opacity of its own.
        if (use == std::string::npos || doc.find(ref, use + 1) != std::string::npos || tagStart == std::string::npos ||
            tagEnd == std::string::npos ||
            std::string_view(doc).substr(tagStart, tagEnd - tagStart).find(" opacity=") != std::string_view::npos) {
            ++at;
            continue;
        }
        doc.erase(m.begin, m.end - m.begin);
        const size_t moved = doc.find(ref);
        doc.replace(moved, ref.size(), "opacity=\"" + m.alpha + "\"");
        at = std::min(m.begin, moved);
        changed = true;
    }
    if (changed && doc.find("url(#alpha)") == std::string::npos) {
        const size_t f = doc.find(AlphaFilter);
        if (f != std::string::npos) doc.erase(f, AlphaFilter.size());
    }
}

void NumberSurfaceIdsInOrder(std::string& doc) {
    static constexpr std::string_view Kinds[] = {"surface", "image"};
    std::map<std::string, std::string, std::less<>> renamed[2];
    std::string out;
    size_t copied = 0;
    size_t next[2] = {doc.find(Kinds[0]), doc.find(Kinds[1])};
    while (next[0] != std::string::npos || next[1] != std::string::npos) {
        const int k = next[0] <= next[1] ? 0 : 1; // npos is the largest
        const size_t name = next[k];
        const size_t digits = name + Kinds[k].size();
        next[k] = doc.find(Kinds[k], digits);
        // A name is written as id="name" and referred to as "#name" or url(#name).
        const bool defined = name >= 4 && doc.compare(name - 4, 4, "id=\"") == 0;
        if (!defined && (name == 0 || doc[name - 1] != '#')) continue;
        size_t end = digits;
        while (end < doc.size() && doc[end] >= '0' && doc[end] <= '9') ++end;
        if (end == digits || end >= doc.size() || (doc[end] != '"' && doc[end] != ')')) continue;
        const std::string_view old(doc.data() + name, end - name);
        auto it = renamed[k].find(old);
        if (it == renamed[k].end())
            it = renamed[k].emplace(std::string(old), std::string(Kinds[k]) + std::to_string(renamed[k].size() + 1)).first;
        out.append(doc, copied, name - copied);
        out += it->second;
        copied = end;
    }
    if (copied == 0) return;
    out.append(doc, copied, std::string::npos);
    doc = std::move(out);
}

} // namespace pv::gfx

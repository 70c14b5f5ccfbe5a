// The icon package's catalog: a JavaScript module holding two enum objects (the category names) and
// one array of icon records. A small tokenizer reads exactly that shape and nothing more.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/shipdata/ShipData.h"

#ifdef PV_HAVE_MODEL
#include "model/modPixelOps.h"
#include "platform/core/VbError.h"
#include "platform/gfx/DrawingSurface.h"
#endif

namespace shipdata {

namespace {

struct Token {
    enum Kind { End, Ident, String, Number, Punct } kind = End;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(std::string_view s, size_t pos = 0) : s_(s), p_(pos) {}
    Token Next() {
        Skip();
        Token t;
        if (p_ >= s_.size()) return t;
        char c = s_[p_];
        if (c == '"' || c == '\'') {
            t.kind = Token::String;
            ++p_;
            while (p_ < s_.size() && s_[p_] != c) {
                if (s_[p_] == '\\' && p_ + 1 < s_.size()) ++p_;
                t.text += s_[p_++];
            }
            if (p_ >= s_.size()) throw BuildError("icon catalog: unterminated string");
            ++p_;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            t.kind = Token::Ident;
            while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_' || s_[p_] == '$'))
                t.text += s_[p_++];
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            t.kind = Token::Number;
            // digits, a fraction and an exponent ("58e3")
            while (p_ < s_.size()) {
                char d = s_[p_];
                bool exponentSign = (d == '+' || d == '-') && !t.text.empty() && (t.text.back() == 'e' || t.text.back() == 'E');
                if (!(std::isdigit(static_cast<unsigned char>(d)) || d == '.' || d == 'e' || d == 'E' || exponentSign)) break;
                t.text += s_[p_++];
            }
        } else {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++p_;
        }
        return t;
    }
    size_t Pos() const { return p_; }

private:
    void Skip() {
        for (;;) {
            while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
            if (s_.compare(p_, 2, "/*") == 0) {
                size_t e = s_.find("*/", p_ + 2);
                p_ = e == std::string_view::npos ? s_.size() : e + 2;
            } else if (s_.compare(p_, 2, "//") == 0) {
                size_t e = s_.find('\n', p_);
                p_ = e == std::string_view::npos ? s_.size() : e + 1;
            } else {
                return;
            }
        }
    }
    std::string_view s_;
    size_t p_;
};

// A value of an icon record: a string, a number, an enum reference (x.NAME) or a list of those.
struct Value {
    std::vector<std::string> items;
};

std::string ReplaceDashes(std::string s) {
    for (char& c : s)
        if (c == '-') c = ' ';
    return s;
}

void Expect(const Token& t, const char* text) {
    if (t.kind != Token::Punct || t.text != text)
        throw BuildError(std::string("icon catalog: expected '") + text + "', found '" + t.text);
}

std::string Scalar(Lexer& lx, Token t, const std::map<std::string, std::map<std::string, std::string>>& enums) {
    if (t.kind == Token::String || t.kind == Token::Number) return t.text;
    if (t.kind == Token::Ident) {
        Token dot = lx.Next();
        Expect(dot, ".");
        Token member = lx.Next();
        auto e = enums.find(t.text);
        if (e == enums.end()) throw BuildError("icon catalog: unknown enum " + t.text);
        auto m = e->second.find(member.text);
        if (m == e->second.end()) throw BuildError("icon catalog: unknown member " + t.text + "." + member.text);
        return m->second;
    }
    throw BuildError("icon catalog: unexpected '" + t.text + "'");
}

} // namespace

IconCatalog ParseIconCatalog(std::string_view text) {
    // Enum objects: <var> = /* ... */ ((i) => (i.NAME = "value", ...))(<var> || {})
    std::map<std::string, std::map<std::string, std::string>> enums;
    size_t arrayStart = std::string_view::npos;
    {
        Lexer lx(text);
        std::vector<Token> window;
        for (Token t = lx.Next(); t.kind != Token::End; t = lx.Next()) {
            // "const n = [" starts the icon array
            if (t.kind == Token::Punct && t.text == "[" && window.size() >= 3 && window[window.size() - 3].text == "const" &&
                window.back().text == "=") {
                arrayStart = lx.Pos();
                break;
            }
            // "i . NAME = "value"" inside an enum initialiser; the enum variable is the last "x =" before "((i)"
            if (t.kind == Token::String && window.size() >= 4 && window.back().text == "=" &&
                window[window.size() - 3].text == ".") {
                // find the variable: scan back for the pattern <ident> = ( ( i
                for (size_t k = window.size(); k-- > 2;) {
                    if (window[k].text == "(" && window[k - 1].text == "(" && k >= 3 && window[k - 2].text == "=") {
                        enums[window[k - 3].text][window[window.size() - 2].text] = t.text;
                        break;
                    }
                }
            }
            window.push_back(t);
            if (window.size() > 400) window.erase(window.begin(), window.begin() + 200);
        }
    }
    if (arrayStart == std::string_view::npos) throw BuildError("icon catalog: no icon array");

    IconCatalog cat;
    std::set<std::string> categories;
    Lexer lx(text, arrayStart);
    for (Token t = lx.Next();; t = lx.Next()) {
        if (t.kind == Token::Punct && t.text == "]") break;
        if (t.kind == Token::Punct && t.text == ",") continue;
        Expect(t, "{");
        CatalogIcon icon;
        for (Token k = lx.Next(); !(k.kind == Token::Punct && k.text == "}"); k = lx.Next()) {
            if (k.kind == Token::Punct && k.text == ",") continue;
            if (k.kind != Token::Ident && k.kind != Token::String) throw BuildError("icon catalog: bad key '" + k.text + "'");
            Expect(lx.Next(), ":");
            Value v;
            Token first = lx.Next();
            if (first.kind == Token::Punct && first.text == "[") {
                for (Token it = lx.Next(); !(it.kind == Token::Punct && it.text == "]"); it = lx.Next()) {
                    if (it.kind == Token::Punct && it.text == ",") continue;
                    v.items.push_back(Scalar(lx, it, enums));
                }
            } else if (first.kind == Token::Punct && first.text == "{") {
                // a nested record (a former name of the icon): keep its name
                for (Token nk = lx.Next(); !(nk.kind == Token::Punct && nk.text == "}"); nk = lx.Next()) {
                    if (nk.kind == Token::Punct && nk.text == ",") continue;
                    Expect(lx.Next(), ":");
                    std::string nv = Scalar(lx, lx.Next(), enums);
                    if (nk.text == "name") v.items.push_back(nv);
                }
            } else {
                v.items.push_back(Scalar(lx, first, enums));
            }
            if (k.text == "name" && !v.items.empty()) icon.name = v.items[0];
            else if (k.text == "figma_category" && !v.items.empty()) icon.category = v.items[0];
            else if (k.text == "tags") icon.tags.insert(icon.tags.end(), v.items.begin(), v.items.end());
            else if (k.text == "alias")
                for (const auto& a : v.items) icon.tags.push_back(ReplaceDashes(a));
        }
        if (icon.name.empty() || icon.category.empty()) throw BuildError("icon catalog: an icon without name or category");
        for (char c : icon.name)
            if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
                throw BuildError("icon catalog: unexpected icon name " + icon.name);
        categories.insert(icon.category);
        cat.icons.push_back(std::move(icon));
    }
    cat.categories.assign(categories.begin(), categories.end());
    return cat;
}

IconCatalog LoadIconCatalog(const std::string& packageDir) {
    return ParseIconCatalog(ReadFile(packageDir + "/dist/index.mjs"));
}

std::string ThemeNameOfCategory(std::string_view category) {
    std::string out(category);
    bool start = true;
    for (char& c : out) {
        if (start && std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        start = c == ' ' || c == '-';
    }
    return out;
}

std::string SynonymsOfTags(const std::vector<std::string>& tags) {
    std::string out;
    std::set<std::string> seen;
    for (const auto& t : tags) {
        if (t.empty() || t.front() == '*') continue;
        if (!seen.insert(t).second) continue;
        if (!out.empty()) out += ", ";
        out += t;
    }
    return out;
}

const std::vector<WeightStyle>& LibraryStyles() {
    // The lists draw "Strokes", "Slimline" and "Shapes" light grey on the dark theme, and outlines may
    // be drawn for "Slimline" and "Shapes". The other styles show their own colours, so they ship in
    // colours that stand out on the dark lists.
    static const std::vector<WeightStyle> styles = {
        {"regular", "Strokes", nullptr}, {"light", "Slimline", nullptr},  {"thin", "Hairline", "#38BDF8"},
        {"bold", "Bold", "#F59E0B"},     {"fill", "Shapes", nullptr},     {"duotone", "Duotone", "#A78BFA"},
    };
    return styles;
}

#ifdef PV_HAVE_MODEL
NormalisedIcon NormaliseLibraryIcon(const std::string& svg, bool fit, bool designElement) {
    try {
        auto r = pv::modPixelOps::NormaliseImportedSvg(pv::Bytes(svg.begin(), svg.end()), fit, designElement);
        if (r.svg.empty()) throw BuildError("the drawing gives an empty document");
        return {std::string(r.svg.begin(), r.svg.end()), r.zoom, r.offsetX, r.offsetY};
    } catch (const pv::VbError& e) {
        throw BuildError(e.Description());
    }
}
bool NormalisationAvailable() { return true; }
#else
NormalisedIcon NormaliseLibraryIcon(const std::string& svg, bool, bool) {
    // Without the layer model the drawings are stored as given (256-unit view box).
    return {svg};
}
bool NormalisationAvailable() { return false; }
#endif

} // namespace shipdata

/*
 * Rewrites SQL text before SQLite sees it, and evaluates simple "field = value" criteria.
 * PrepareText works on tokens, so words and question marks inside strings, quoted names and
 * comments stay untouched; it moves a leading Top count to a LIMIT, then expands array values into
 * placeholders, and reports where a column could be inserted behind SELECT. ParseCriterion takes a
 * criterion apart, and CriterionMatches compares the result with a field's value. No state is kept
 * between calls.
 */
#include "platform/db/SqlText.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"

namespace pv::dbdetail {

namespace {

enum class Tok { Space, Comment, Word, Number, String, Ident, Param, Punct };

// Half-open offsets into the tokenised text; they are stale as soon as that text is rewritten.
struct Token {
    Tok kind;
    size_t begin, end;
};

// Bytes from 0x80 up count as word characters, so names in UTF-8 stay in one token.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// The tokens cover the text without gaps, and each branch ends past its start, so the loop comes
// to an end on malformed SQL too.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    auto quoted = [&](char close) {
        size_t j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                // A doubled quote belongs to the text, so 'O''Brien' is one token; a closing
                // bracket has no such form and ends the name at once.
                if (close != ']' && j + 1 < n && s[j + 1] == close) { j += 2; continue; }
                return j + 1;
            }
            ++j;
        }
        return n; // unterminated: SQLite reports it
    };
    while (i < n) {
        char c = s[i];
        size_t j;
        Tok kind;
        if (std::isspace(static_cast<unsigned char>(c))) {
            j = i;
            while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            kind = Tok::Space;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            j = s.find('\n', i);
            j = j == std::string_view::npos ? n : j + 1;
            kind = Tok::Comment;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            j = s.find("*/", i + 2);
            j = j == std::string_view::npos ? n : j + 2;
            kind = Tok::Comment;
        } else if (c == '\'') {
            j = quoted('\'');
            kind = Tok::String;
        } else if (c == '"' || c == '`' || c == '[') {
            j = quoted(c == '[' ? ']' : c);
            kind = Tok::Ident;
        } else if (c == '?' || c == ':' || c == '@' || c == '$') {
            j = i + 1;
            while (j < n && IsWordChar(s[j])) ++j;
            kind = Tok::Param;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            j = i;
            while (j < n && (IsWordChar(s[j]) || s[j] == '.')) ++j;
            kind = Tok::Number;
        } else if (IsWordChar(c)) {
            j = i;
            while (j < n && IsWordChar(s[j])) ++j;
            kind = Tok::Word;
        } else {
            j = i + 1;
            kind = Tok::Punct;
        }
        out.push_back({kind, i, j});
        i = j;
    }
    return out;
}

bool Significant(const Token& t) { return t.kind != Tok::Space && t.kind != Tok::Comment; }

bool ParseNumber(std::string_view s, double& out) {
    std::string t(TrimChars(s, kWhiteSpace));
    if (t.empty()) return false;
    const char* b = t.data();
    // from_chars takes no leading plus. The whole text must be used up, so "12abc" is no number.
    if (*b == '+') ++b;
    auto [end, ec] = std::from_chars(b, t.data() + t.size(), out);
    return ec == std::errc() && end == t.data() + t.size();
}

} // namespace

std::string QuoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

PreparedText PrepareText(std::string_view sqlIn, std::span<const Variant> params) {
    PreparedText r;
    std::string sql(sqlIn);
    auto toks = Tokenize(sql);
    auto word = [&](size_t k, std::string_view w) {
        return k < toks.size() && toks[k].kind == Tok::Word &&
               EqualsNoCase(std::string_view(sql).substr(toks[k].begin, toks[k].end - toks[k].begin), w);
    };
    std::vector<size_t> sig;
    for (size_t k = 0; k < toks.size(); ++k)
        if (Significant(toks[k])) sig.push_back(k);

    // "Select [Distinct|All] Top n" -> "... LIMIT n" at the end of the statement.
    if (!sig.empty() && word(sig[0], "select")) {
        size_t p = 1;
        if (p < sig.size() && (word(sig[p], "distinct") || word(sig[p], "all"))) ++p;
        if (p + 1 < sig.size() && word(sig[p], "top") && toks[sig[p + 1]].kind == Tok::Number) {
            std::string count = sql.substr(toks[sig[p + 1]].begin, toks[sig[p + 1]].end - toks[sig[p + 1]].begin);
            size_t last = sig.size() - 1;
            if (toks[sig[last]].kind == Tok::Punct && sql[toks[sig[last]].begin] == ';') --last;
            // The end of the last token that counts: LIMIT lands before a closing semicolon and
            // before a trailing "--" comment, which would swallow it.
            size_t insertAt = toks[sig[last]].end;
            size_t cutFrom = toks[sig[p]].begin, cutTo = toks[sig[p + 1]].end;
            if (insertAt > cutTo) {
                // "Select Top 5 Name From Items;" becomes "Select  Name From Items LIMIT 5;".
                sql = sql.substr(0, cutFrom) + sql.substr(cutTo, insertAt - cutTo) + " LIMIT " + count +
                      sql.substr(insertAt);
            } else { // nothing follows "Top n"; SQLite reports the error
                sql = sql.substr(0, cutFrom) + sql.substr(cutTo);
            }
            toks = Tokenize(sql);
            sig.clear();
            for (size_t k = 0; k < toks.size(); ++k)
                if (Significant(toks[k])) sig.push_back(k);
        }
        r.afterSelect = toks[sig[0]].end;
        r.plainSelect = true;
        // Looks at words anywhere, in subqueries too, so it may call a simple statement not plain;
        // Query then just adds no rowid column.
        for (size_t k : sig)
            if (word(k, "distinct") || word(k, "group") || word(k, "union") || word(k, "intersect") ||
                word(k, "except") || word(k, "all"))
                r.plainSelect = false;
    }

    // Array values: one placeholder per element (for "In (?)").
    bool anyArray = false;
    for (auto& v : params) anyArray |= v.IsArray();
    // Without arrays the placeholders are neither counted nor restricted in form, so named ones
    // work here.
    if (!anyArray) {
        r.params.assign(params.begin(), params.end());
        r.sql = std::move(sql);
        return r;
    }
    std::string out;
    size_t next = 0, pos = 0;
    for (auto& t : toks) {
        if (t.kind != Tok::Param) continue;
        // Expansion changes how many placeholders there are, so numbered or named ones could no
        // longer be matched to their values by order.
        if (t.end - t.begin != 1 || sql[t.begin] != '?')
            Raise(vberr::InvalidCall, "Array values need plain ? placeholders");
        if (next >= params.size()) Raise(vberr::InvalidCall, "More placeholders than bound values");
        out.append(sql, pos, t.begin - pos);
        const Variant& v = params[next++];
        if (v.IsArray()) {
            auto& a = v.AsArray();
            // "In (NULL)" is valid SQL and matches no row, whereas "In ()" is not standard. Three
            // elements give "?,?,?".
            if (a.empty()) out += "NULL";
            for (size_t i = 0; i < a.size(); ++i) {
                out += i ? ",?" : "?";
                r.params.push_back(a[i]);
            }
        } else {
            out += '?';
            r.params.push_back(v);
        }
        pos = t.end;
        if (r.afterSelect > t.begin) r.afterSelect = 0;
    }
    if (next != params.size()) Raise(vberr::InvalidCall, "More bound values than placeholders");
    out.append(sql, pos, std::string::npos);
    r.sql = std::move(out);
    return r;
}

Criterion ParseCriterion(std::string_view text) {
    // Splits at the first equals sign, so a value may hold more of them: "Name = a=b" looks for
    // "a=b".
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) Raise(vberr::InvalidCall, "Unsupported find criterion: " + std::string(text));
    Criterion c;
    c.field = TrimChars(text.substr(0, eq), kWhiteSpace);
    if (c.field.size() >= 2 && c.field.front() == '[' && c.field.back() == ']')
        c.field = c.field.substr(1, c.field.size() - 2);
    // "ID <= 2" splits into "ID <" and "2"; the operator's leftover shows here and is refused.
    if (c.field.empty() || c.field.find_first_of("<>!") != std::string::npos)
        Raise(vberr::InvalidCall, "Unsupported find criterion: " + std::string(text));
    std::string v(TrimChars(text.substr(eq + 1), kWhiteSpace));
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"' || v.front() == '#') && v.back() == v.front()) {
        char q = v.front();
        std::string u;
        for (size_t i = 1; i + 1 < v.size(); ++i) {
            u += v[i];
            // Skips the second of two quotes, so 'O''Brien' gives O'Brien; the bound keeps the
            // closing quote out of the pair.
            if (v[i] == q && i + 2 < v.size() && v[i + 1] == q) ++i;
        }
        v = std::move(u);
        c.quoted = true;
    }
    c.value = std::move(v);
    return c;
}

bool CriterionMatches(const Variant& fv, const Criterion& c) {
    // Only a bare null finds such a field; 'null' in quotes means the text.
    if (fv.IsNull() || fv.IsEmpty()) return !c.quoted && EqualsNoCase(c.value, "null");
    double want;
    // Numbers compare by value, so "2.0" finds 2, quoted or not. A text field compares as text,
    // ignoring case, and there "2.0" does not find "2".
    if (fv.IsNumeric() && ParseNumber(c.value, want)) return fv.ToDouble() == want;
    if (fv.IsNumeric() || fv.IsString()) return EqualsNoCase(fv.ToString(), c.value);
    return false;
}

} // namespace pv::dbdetail

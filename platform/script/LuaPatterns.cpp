// string.find, string.match, string.gmatch and string.gsub of the script host: Lua 5.4's pattern
// matching (lstrlib.c, MIT licence, Copyright (C) 1994-2020 Lua.org, PUC-Rio) with one change: the
// matcher counts its steps and asks the host's limits every few thousand of them. Lua's own functions
// run a pattern as one instruction, and a pattern that backtracks over a long subject would run for
// minutes beyond every limit.
#include "platform/script/LuaPatterns.h"

#include <cctype>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace pv {

void CheckScriptLimits(lua_State* L);

namespace {

constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Bounds the C recursion of Match: 200 nested calls pass, the next one raises "pattern too
// complex".
constexpr int kMaxCalls = 200;
constexpr int kMaxCaptures = 32; // LUA_MAXCAPTURES of a default build
// Real lengths are never negative, so these two marks can share the field `len` with them.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr unsigned kCheckEvery = 4096;

// The <cctype> functions are undefined for negative values other than EOF, and a plain char may be
// negative; ranges in a set compare unsigned bytes too.
unsigned char Uchar(char c) { return static_cast<unsigned char>(c); }

// The state of one search. The pointers and the step count hold for the whole search, while
// `level` and `matchDepth` start anew at each position tried. Entries of `capture` from `level`
// upwards are stale and must not be read.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* pEnd;
    lua_State* L;
    int matchDepth;
    unsigned char level;
    unsigned steps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Match counts one step per call and MaxExpand one per repeated character, so both deep
// backtracking and long runs reach the check. As 4096 is a power of two, the rhythm survives a
// wrap of the counter.
void Step(MatchState* ms) {
    if (++ms->steps % kCheckEvery == 0) CheckScriptLimits(ms->L);
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back-reference into an index: '1' becomes 0. '%0', a capture not opened yet
// and one still open, as in "(a%1)", raise an error.
int CheckCapture(MatchState* ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

// Searches from the newest capture down, so a ')' closes the innermost open one: in "(a(b)c)" the
// first closes index 1, the second index 0. Position captures are passed over because they carry
// another mark.
int CaptureToClose(MatchState* ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item, where a repetition suffix may stand.
// It must run before the item is matched, since it is what rejects a truncated '%' or '['.
const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p++) {
    case kEsc:
        if (p == ms->pEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        // The body runs once before ']' is looked for, so a ']' directly after '[' or '[^' is a
        // member of the set: "[]]" is the set holding just ']'.
        do { // look for a ']'
            if (p == ms->pEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEsc && p < ms->pEnd) p++; // skip escapes (e.g. '%]')
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

int MatchClass(int c, int cl) {
    int res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    // Not a class letter: the escaped character stands for itself. Returning here skips the
    // negation below, so "%." matches a dot.
    default: return cl == c;
    }
    // An upper-case letter is the complement: for "%D" and '7', isdigit is nonzero and the result
    // becomes 0.
    if (std::isupper(cl)) res = !res;
    return res;
}

// Here `p` is at the '[' and `ec` at the closing ']'. `sig` is the answer for a member of the set,
// so a leading '^' only swaps the two results.
int MatchBracketClass(int c, const char* p, const char* ec) {
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++; // skip the '^'
    }
    while (++p < ec) {
        if (*p == kEsc) {
            p++;
            if (MatchClass(c, Uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && (p + 2 < ec)) {
            p += 2;
            if (Uchar(*(p - 2)) <= c && c <= Uchar(*p)) return sig;
        } else if (Uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

int SingleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    // At the end of the subject no item matches, not even '.'; this is also what stops the loops
    // of MaxExpand and MinExpand.
    if (s >= ms->srcEnd) return 0;
    int c = Uchar(*s);
    switch (*p) {
    case '.': return 1;
    case kEsc: return MatchClass(c, Uchar(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return Uchar(*p) == c;
    }
}

// `p` is at the two delimiters of "%bxy". On "(a(b)c)" with "%b()", `cont` goes 1, 2, 1, 0 and the
// result lies just past the last ')'. The closing one is tested first, so with equal delimiters
// the second occurrence ends the match.
const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (p >= ms->pEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p) return nullptr;
    int b = *p, e = *(p + 1), cont = 1;
    while (++s < ms->srcEnd) {
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Greedy repetition: takes as many characters as fit, then tries the rest of the pattern with one
// fewer each time. For ".*b" on "abcb", `i` reaches 4, fails there, and succeeds at 3, so the
// match is the whole subject.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (SingleMatch(ms, s + i, p, ep)) {
        i++;
        Step(ms);
    }
    // try with the maximum repetitions, then fewer
    while (i >= 0) {
        const char* res = Match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

// Lazy repetition: tries the rest of the pattern first and takes one more character only when that
// fails. For ".-b" on "abcb" the match is "ab".
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = Match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (!SingleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    // The level must be raised before the rest is matched, so that a ')' or a back-reference
    // further on finds this capture.
    ms->level = static_cast<unsigned char>(level + 1);
    const char* res = Match(ms, s, p);
    if (res == nullptr) ms->level--; // undo the capture
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Match(ms, s, p);
    // Open the capture again, so that a caller which backtracks can close it at another place.
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;
    return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
    l = CheckCapture(ms, l);
    // A position capture has the length -2, which becomes a huge size_t here. It exceeds what is
    // left of the subject, so a back-reference to it simply fails and memcmp is not reached.
    size_t len = static_cast<size_t>(ms->capture[l].len);
    if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
    return nullptr;
}

// Matches the pattern from `p` on against the subject at `s` and returns the end of the match, or
// null. Captures and repetitions recurse, because they may have to undo a choice; the other items
// set `again` and go round the loop, so a long literal pattern costs no depth.
const char* Match(MatchState* ms, const char* s, const char* p) {
    if (ms->matchDepth-- == 0) luaL_error(ms->L, "pattern too complex");
    Step(ms);
    for (;;) {
        if (p == ms->pEnd) break;
        bool again = false;
        switch (*p) {
        case '(':
            // "()" records just the position, and both of its characters are skipped; after a
            // plain '(' the capture stays open until its ')'.
            s = *(p + 1) == ')' ? StartCapture(ms, s, p + 2, kCapPosition) : StartCapture(ms, s, p + 1, kCapUnfinished);
            break;
        case ')': s = EndCapture(ms, s, p + 1); break;
        case '$':
            if ((p + 1) != ms->pEnd) goto dflt; // not the end of the pattern: an ordinary '$'
            s = (s == ms->srcEnd) ? s : nullptr;
            break;
        case kEsc:
            switch (*(p + 1)) {
            case 'b':
                s = MatchBalance(ms, s, p + 2);
                if (s != nullptr) {
                    p += 4;
                    again = true;
                }
                break;
            // The frontier "%f[set]" consumes nothing: it holds where the previous character is
            // outside the set and the next one inside. The start counts as preceded by '\0', and
            // at the end the zero that terminates Lua strings is read, so "%f[%W]" can match after
            // a final word.
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(ms, p);
                char previous = (s == ms->srcInit) ? '\0' : *(s - 1);
                if (!MatchBracketClass(Uchar(previous), p, ep - 1) && MatchBracketClass(Uchar(*s), p, ep - 1)) {
                    p = ep;
                    again = true;
                } else {
                    s = nullptr;
                }
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                s = MatchCapture(ms, s, Uchar(*(p + 1)));
                if (s != nullptr) {
                    p += 2;
                    again = true;
                }
                break;
            default: goto dflt;
            }
            break;
        default:
        dflt : {
            const char* ep = ClassEnd(ms, p);
            if (!SingleMatch(ms, s, p, ep)) {
                if (*ep == '*' || *ep == '?' || *ep == '-') { // accept empty
                    p = ep + 1;
                    again = true;
                } else {
                    s = nullptr;
                }
            } else {
                switch (*ep) {
                case '?': {
                    // Take the optional character first; only when the rest then fails, go on from
                    // the same `s` without it.
                    const char* res = Match(ms, s + 1, ep + 1);
                    if (res != nullptr) {
                        s = res;
                    } else {
                        p = ep + 1;
                        again = true;
                    }
                    break;
                }
                // The first character has just matched, so the greedy loop starts behind it and
                // may add none.
                case '+': s = MaxExpand(ms, s + 1, p, ep); break;
                case '*': s = MaxExpand(ms, s, p, ep); break;
                case '-': s = MinExpand(ms, s, p, ep); break;
                default:
                    s++;
                    p = ep;
                    again = true;
                }
            }
            break;
        }
        }
        if (!again) break;
    }
    // Restored on success and failure alike, so the count reflects nesting and not the total of
    // calls. An error leaves by way of Lua, and the state is not used again.
    ms->matchDepth++;
    return s;
}

// The capture's start and length; kCapPosition for a position capture (then pushed already).
ptrdiff_t GetOneCapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    // Without captures, index 0 means the whole match. That is why "%1" in a replacement works for
    // a pattern that has none.
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;
    }
    ptrdiff_t capl = ms->capture[i].len;
    *cap = ms->capture[i].init;
    if (capl == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    else if (capl == kCapPosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
    return capl;
}

// Leaves exactly one value on the stack: GetOneCapture has already pushed the number of a position
// capture, so pushing here as well would shift the results.
void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap;
    ptrdiff_t l = GetOneCapture(ms, i, s, e, &cap);
    if (l != kCapPosition) lua_pushlstring(ms->L, cap, static_cast<size_t>(l));
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
    // A null `s` means the caller does not want the whole match in place of missing captures;
    // string.find passes it because it has already pushed the two positions.
    int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++) PushOneCapture(ms, i, s, e);
    return nlevels;
}

// strpbrk stops at a zero byte, which a Lua string may contain, so the pattern is scanned piece by
// piece. For "a\0b", of length 3, `upto` goes 0, 2, 4.
bool NoSpecials(const char* p, size_t l) {
    size_t upto = 0;
    do {
        if (std::strpbrk(p + upto, kSpecials)) return false;
        upto += std::strlen(p + upto) + 1; // may have more after \0
    } while (upto <= l);
    return true;
}

const char* MemFind(const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    const char* init;
    l2--;
    // Now the number of possible starts: a needle of 3 in 10 bytes leaves 10 - 2 = 8. memchr looks
    // for the first byte among these only, so the memcmp after it stays inside the subject.
    l1 = l1 - l2;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

// Turns Lua's position into a 1-based start. With length 5, -2 gives 4, while -9 and 0 give 1. A
// positive position beyond the end is returned as it is, so callers must check it.
size_t StartIndex(lua_Integer pos, size_t len) {
    if (pos > 0) return static_cast<size_t>(pos);
    if (pos == 0) return 1;
    if (pos < -static_cast<lua_Integer>(len)) return 1;
    return len + static_cast<size_t>(pos) + 1;
}

// Leaves `level` unset: ReprepState must run before each attempt. `p` and `lp` must already
// exclude an anchoring '^'.
void PrepState(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    ms->L = L;
    ms->matchDepth = kMaxCalls;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->pEnd = p + lp;
    ms->steps = 0;
}

void ReprepState(MatchState* ms) {
    ms->level = 0;
    ms->matchDepth = kMaxCalls;
}

int FindAux(lua_State* L, bool find) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start equal to the length is allowed, as an empty pattern still matches just behind the
    // last character.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || NoSpecials(p, lp))) {
        const char* s2 = MemFind(s + init, ls - init, p, lp);
        if (s2) {
            lua_pushinteger(L, (s2 - s) + 1);
            // Lua's end position is 1-based and inclusive: "abc" in "xxabc" has offset 2, which
            // gives 3 and 5.
            lua_pushinteger(L, static_cast<lua_Integer>((s2 - s) + lp));
            return 2;
        }
    } else {
        MatchState ms;
        const char* s1 = s + init;
        bool anchor = (*p == '^');
        if (anchor) {
            p++;
            lp--;
        }
        PrepState(&ms, L, s, ls, p, lp);
        // The end of the subject is tried as a start too, which lets patterns that match nothing
        // succeed there. An anchored pattern gets a single attempt.
        do {
            ReprepState(&ms);
            if (const char* res = Match(&ms, s1, p)) {
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, res - s);
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L) { return FindAux(L, true); }
int MatchFn(lua_State* L) { return FindAux(L, false); }

// Kept in a userdata between calls of the iterator. `src` and `p` point into Lua strings, which
// stay valid because they are upvalues of the same closure.
struct GMatchState {
    const char* src;
    const char* p;
    const char* lastMatch;
    MatchState ms;
};

int GMatchAux(lua_State* L) {
    auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it; captures and
    // errors must go to the caller's stack.
    gm->ms.L = L;
    for (const char* src = gm->src; src <= gm->ms.srcEnd; src++) {
        ReprepState(&gm->ms);
        const char* e = Match(&gm->ms, src, gm->p);
        // An empty match right where the last one ended is refused. For "abc" and "%w*" the first
        // call gives "abc", and the empty match at the end is not reported.
        if (e != nullptr && e != gm->lastMatch) {
            gm->src = gm->lastMatch = e;
            return PushCaptures(&gm->ms, src, e);
        }
    }
    return 0;
}

int GMatch(lua_State* L) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    lua_settop(L, 2); // the strings stay with the closure
    auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    // One past the end makes the iterator's loop stop at once, without forming a pointer far
    // outside the string.
    if (init > ls) init = ls + 1;
    // The '^' is not stripped here, so in gmatch a leading one is matched as an ordinary
    // character.
    PrepState(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    gm->p = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(L, GMatchAux, 3);
    return 1;
}

void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l;
    lua_State* L = ms->L;
    // A number given as replacement is converted to a string in its stack slot.
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<size_t>(p - news));
        p++; // skip the escape
        if (*p == kEsc) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else if (std::isdigit(Uchar(*p))) {
            const char* cap;
            ptrdiff_t resl = GetOneCapture(ms, *p - '1', s, e, &cap);
            // The position is already on top of the stack; this moves it into the buffer and pops
            // it.
            if (resl == kCapPosition) luaL_addvalue(b);
            else luaL_addlstring(b, cap, static_cast<size_t>(resl));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
        }
        l -= static_cast<size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Appends the replacement of one match and returns 1, or appends the original text and returns 0.
// A table is looked up by the first capture, or by the whole match when there are no captures.
int AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
    lua_State* L = ms->L;
    switch (tr) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        AddString(ms, b, s, e);
        return 1;
    }
    if (!lua_toboolean(L, -1)) { // nil or false: keep the original text
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<size_t>(e - s));
        return 0;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return 1;
}

int GSub(lua_State* L) {
    size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastMatch = nullptr;
    int tr = lua_type(L, 3);
    // The default limit is the most matches there can be: an empty pattern on "abc" matches before
    // each character and at the end, 4 times.
    lua_Integer maxS = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    bool anchor = (*p == '^');
    lua_Integer n = 0;
    int changed = 0;
    MatchState ms;
    luaL_Buffer b;
    luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        lp--;
    }
    PrepState(&ms, L, src, srcl, p, lp);
    while (n < maxS) {
        ReprepState(&ms);
        const char* e = Match(&ms, src, p);
        if (e != nullptr && e != lastMatch) {
            n++;
            // AddValue has to run for each match, so it stands in a plain '|', which does not
            // short-circuit.
            changed = AddValue(&ms, &b, src, e, tr) | changed;
            src = lastMatch = e;
        } else if (src < ms.srcEnd) {
            // No new match here: copy one character and try from the next. After an empty match
            // this also moves the search forward.
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    if (!changed) {
        // Nothing was replaced, so the original string is returned and no copy is made.
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

// The string library must be open already, as its table is changed in place. Method calls such as
// s:find() look in that same table by default, so they get these functions too.
void ReplacePatternFunctions(lua_State* L) {
    lua_getglobal(L, LUA_STRLIBNAME);
    const luaL_Reg functions[] = {{"find", Find}, {"match", MatchFn}, {"gmatch", GMatch}, {"gsub", GSub}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_pop(L, 1);
}

} // namespace pv

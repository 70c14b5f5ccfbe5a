/*
 * Converts colours between packed numbers, hexadecimal text, percent text, RGB and HSL, applies
 * the filter arithmetic to colour items, and finds and replaces colours in SVG text. Packed
 * numbers hold red in the low byte, then green, then blue. The text walk goes from style
 * attributes to declarations with ":rgb(" and on to their channel texts; the colour lists and the
 * percent rewriting build on it. ColorTextRewriter works on a text split once at its colour texts
 * and falls back to ReplaceAll.
 */
#include "model/modColorFunctions.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "model/cSVGItem.h"
#include "model/modSvgText.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"

namespace pv::modColorFunctions {

namespace {

// Halves go to the even neighbour under the default rounding mode: 126.5 gives 126. The range is
// tested after rounding, so -0.4 and 255.4 pass while 255.5 raises Overflow. NaN needs its own
// test because both comparisons are false for it.
uint8_t ToByte(double v) {
    if (std::isnan(v)) Raise(vberr::Overflow);
    double r = std::nearbyint(v);
    if (r < 0 || r > 255) Raise(vberr::Overflow);
    return static_cast<uint8_t>(r);
}

uint8_t PartToByte(const cColorItem::Part& p) { return ToByte(p.value_or(0)); }

// Splits at sep the way the filters expect: an empty text gives no parts.
std::vector<std::string> SplitText(std::string_view text, char sep) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            // What follows the last separator is a part even when it is empty: "a;" gives "a" and
            // "".
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, char sep) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) s.push_back(sep);
        s += parts[i];
    }
    return s;
}

std::string WithoutChar(std::string_view text, char c) {
    std::string s;
    s.reserve(text.size());
    for (char ch : text)
        if (ch != c) s.push_back(ch);
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Up to two hexadecimal digits, blanks skipped, stopping at any other character.
uint8_t HexVal(std::string_view text) {
    int v = 0, n = 0;
    for (char c : text) {
        if (IsBlank(c)) continue;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v * 16 + d;
        if (++n == 2) break;
    }
    return static_cast<uint8_t>(v);
}

// The text as code points, so that character positions count characters, not bytes.
std::vector<std::string_view> Characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: bits 110 start two bytes, 1110 three and 11110 four. A
        // stray continuation byte counts as one character, so the loop always advances.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

void HEXtoRGB(std::string_view text, uint8_t& R, uint8_t& G, uint8_t& B) {
    std::string t = WithoutChar(text, '#');
    auto chars = Characters(t);
    // Missing characters are left out, not padded: "FF8" gives R 255, G 8 and B 0.
    auto pair = [&](size_t first) {
        std::string s;
        for (size_t i = first; i < first + 2 && i < chars.size(); ++i) s += chars[i];
        return HexVal(s);
    };
    R = pair(0);
    G = pair(2);
    B = pair(4);
}

std::string RGBtoHex(uint8_t R, uint8_t G, uint8_t B) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : {R, G, B}) {
        s.push_back(digits[v >> 4]);
        s.push_back(digits[v & 15]);
    }
    return s;
}

void SplitColorToRGB(int32_t color, uint8_t& R, uint8_t& G, uint8_t& B) {
    // Red sits in the low byte: 33023 is 0x80FF and gives R 255, G 128, B 0. Bits above the third
    // byte are ignored.
    uint32_t u = static_cast<uint32_t>(color);
    R = u & 0xFF;
    G = (u >> 8) & 0xFF;
    B = (u >> 16) & 0xFF;
}

std::shared_ptr<cColorItem> ColorArrayToColorItem(std::span<const std::string> parts) {
    if (parts.size() < 3) Raise(vberr::Subscript);
    auto item = std::make_shared<cColorItem>();
    double v[3];
    for (int i = 0; i < 3; ++i) {
        double n = Val(WithoutChar(parts[i], '%'));
        // Cuts where RGBPercentToRGBValues rounds: 50% is 127.5 and gives 127 here but 128 there.
        v[i] = std::floor(n / 100 * 255);
    }
    item->r(v[0]);
    item->G(v[1]);
    item->B(v[2]);
    return item;
}

void RGB2HSL(uint8_t R, uint8_t G, uint8_t B, int32_t& H, uint8_t& S, uint8_t& L) {
    double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double l = (mx + mn) / 2, d = mx - mn, s = 0;
    // Equal channels keep s at 0, which also avoids a division by zero for black (l = 0) and white
    // (l = 1).
    if (std::fabs(d) >= 0.00001) s = l <= 0.5 ? d / (2 * l) : d / (2 - 2 * l);
    double hue = 0;
    if (d > 0) {
        double t;
        // The largest channel picks the sector of the colour circle, and the other two give the
        // shift within it. (255, 0, 128) gives t of about -0.5 and a hue of about -30, which
        // becomes 330.
        if (r == mx) t = (g - b) / d;
        else if (g == mx) t = (b - r) / d + 2;
        else t = (r - g) / d + 4;
        hue = 60 * t;
        if (hue < 0) hue += 360;
    }
    // Rounding can give 360: (255, 0, 1) has a hue of about 359.8. ChangeHSL folds that back to 0.
    H = static_cast<int32_t>(std::nearbyint(hue));
    S = ToByte(100 * s);
    L = ToByte(100 * l);
}

void HSL2RGB(int32_t H, uint8_t S, uint8_t L, uint8_t& R, uint8_t& G, uint8_t& B) {
    double h = H / 360.0, s = S / 100.0, l = L / 100.0;
    if (s == 0) {
        R = G = B = ToByte(255 * l);
        return;
    }
    // q and p are the highest and lowest channel values and lie evenly around l. For H 120, S 100,
    // L 50 they are 1 and 0, so G becomes 255 and R and B become 0.
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    auto channel = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        double v;
        if (6 * t < 1) v = p + (q - p) * 6 * t;
        else if (2 * t < 1) v = q;
        else if (3 * t < 2) v = p + (q - p) * 6 * (2.0 / 3 - t);
        else v = p;
        return ToByte(255 * v);
    };
    R = channel(h + 1.0 / 3);
    G = channel(h);
    B = channel(h - 1.0 / 3);
}

std::vector<cColorStop> ColorStopDummy() {
    int32_t grey = 128 + 256 * 128 + 65536 * 128;
    return {{0, grey, 1}, {1, grey, 1}};
}

std::vector<cColorStop> ColorStopsHue() {
    static const uint8_t rgb[24][3] = {
        {255, 0, 0},   {255, 64, 0},  {255, 128, 0}, {255, 191, 0}, {255, 255, 0}, {191, 255, 0},
        {128, 255, 0}, {64, 255, 0},  {0, 255, 0},   {0, 255, 64},  {0, 255, 128}, {0, 255, 191},
        {0, 255, 255}, {0, 191, 255}, {0, 127, 255}, {0, 64, 255},  {0, 0, 255},   {64, 0, 255},
        {127, 0, 255}, {191, 0, 255}, {255, 0, 255}, {255, 0, 191}, {255, 0, 128}, {255, 0, 64}};
    std::vector<cColorStop> stops;
    for (int k = 0; k < 24; ++k) {
        double offset = std::nearbyint(k / 23.0 * 100) / 100;
        stops.push_back({offset, rgb[k][0] + 256 * rgb[k][1] + 65536 * rgb[k][2], 1});
    }
    return stops;
}

std::shared_ptr<cColorItem> RGBToGray(const cColorItem& x) {
    // The weights add up to 1, so a grey colour keeps its value; pure green 255 gives 149.685 and
    // then 150. Unset channels count as 0.
    double grey = std::nearbyint((0.587 * x.G().value_or(0) + 0.299 * x.r().value_or(0)) + 0.114 * x.B().value_or(0));
    auto item = std::make_shared<cColorItem>();
    item->r(grey);
    item->G(grey);
    item->B(grey);
    return item;
}

std::shared_ptr<cColorItem> RGBToBlack() {
    auto item = std::make_shared<cColorItem>();
    item->r(0);
    item->G(0);
    item->B(0);
    return item;
}

std::shared_ptr<cColorItem> ChangeHSL(const cColorItem& x, const cColorItem& offsets) {
    auto result = x.Clone();
    int32_t h;
    uint8_t s, l;
    RGB2HSL(PartToByte(x.r()), PartToByte(x.G()), PartToByte(x.B()), h, s, l);
    // An empty offset part shifts nothing.
    double hue = std::nearbyint(h + offsets.H().value_or(0));
    // Hue wraps around the circle once: 350 shifted by 30 gives 380 and then 20. Saturation and
    // lightness stop at 0 and 100 instead.
    if (hue >= 360) hue -= 360;
    if (hue < 0) hue += 360;
    double sat = std::clamp(s + offsets.s().value_or(0), 0.0, 100.0);
    double lig = std::clamp(l + offsets.l().value_or(0), 0.0, 100.0);
    // Written as a negated comparison so that NaN raises too; converting such a value to int32_t
    // would be undefined.
    if (!(std::fabs(hue) < 2147483647.0)) Raise(vberr::Overflow);
    uint8_t R, G, B;
    HSL2RGB(static_cast<int32_t>(hue), ToByte(sat), ToByte(lig), R, G, B);
    result->r(R);
    result->G(G);
    result->B(B);
    return result;
}

std::shared_ptr<cColorItem> ColorizeColorItem(std::shared_ptr<cColorItem> base, const cColorItem& tint) {
    // The brighter the base, the less is added: 0 becomes t, 255 stays 255, and 128 with a tint of
    // 128 gives 191.75.
    auto blend = [](const cColorItem::Part& b, double t) {
        double v = b.value_or(0);
        return v + (1 - v / 255) * t;
    };
    if (tint.r()) base->r(blend(base->r(), *tint.r()));
    if (tint.G()) base->G(blend(base->G(), *tint.G()));
    if (tint.B()) base->B(blend(base->B(), *tint.B()));
    return base;
}

std::shared_ptr<cColorItem> ReplaceColor(std::shared_ptr<cColorItem> x, std::span<const int32_t> oldColors,
                                         std::span<const int32_t> newColors) {
    if (oldColors.size() != newColors.size()) return x;
    auto within = [](const cColorItem::Part& o, const cColorItem::Part& v) {
        double ov = o.value_or(0), xv = v.value_or(0);
        return ov <= xv && xv <= ov + 3;
    };
    for (size_t i = 0; i < oldColors.size(); ++i) {
        cColorItem o;
        o.Color(oldColors[i]);
        if (within(o.r(), x->r()) && within(o.G(), x->G()) && within(o.B(), x->B())) {
            x->Color(newColors[i]);
            // Stops at the first match so that a later pair cannot recolour the new colour, as
            // with 1 to 2 followed by 2 to 3.
            break;
        }
    }
    return x;
}

std::string ChannelPercentText(double value) { return FormatFixed(value / 255 * 100, 2, false) + "%"; }

std::vector<ColorDeclaration> ColorDeclarations(std::string_view svgText) {
    std::vector<ColorDeclaration> out;
    // No document, no colours (a layer without a stored image has no bytes).
    if (svgText.find_first_not_of(" \t\r\n") == std::string_view::npos) return out;
    for (const std::string& style : modSvgText::StyleAttributeValues(svgText)) {
        for (std::string& decl : SplitText(style, ';')) {
            // The match is exact: "fill: rgb(" with a blank is passed over, and one declaration
            // yields at most one entry.
            size_t p = decl.find(":rgb(");
            if (p == std::string::npos) continue;
            ColorDeclaration d;
            // Reads the channels before decl is moved away below. For "fill:rgb(50%,20%,0%)" p is
            // 4 and the channels are "50%", "20%" and "0%".
            d.channels = SplitText(WithoutChar(std::string_view(decl).substr(p + 5), ')'), ',');
            d.rgbPos = p;
            d.declaration = std::move(decl);
            out.push_back(std::move(d));
        }
    }
    return out;
}

void CollectColors(std::string_view svgText, std::vector<int32_t>& colors) {
    for (const auto& d : ColorDeclarations(svgText)) {
        int32_t c = ColorArrayToColorItem(d.channels)->Color();
        if (std::find(colors.begin(), colors.end(), c) == colors.end()) colors.push_back(c);
    }
}

std::string RGBPercentToRGBValues(const std::string& svgText) {
    std::string text = svgText;
    for (const auto& d : ColorDeclarations(svgText)) {
        if (d.channels.size() < 3) Raise(vberr::Subscript);
        std::vector<std::string> values;
        for (size_t i = 0; i < 3; ++i) {
            double n = Val(WithoutChar(d.channels[i], '%'));
            double v = std::nearbyint(n / 100 * 255);
            values.push_back(FormatFixed(v, 0));
        }
        // Replaces the part from ":rgb(" on throughout the text, so a stroke with the same colour
        // text changes along with a fill, and its own turn has nothing left to change.
        ReplaceAll(text, std::string_view(d.declaration).substr(d.rgbPos), ":rgb(" + Join(values, ',') + ")");
    }
    return text;
}

size_t ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // An empty pattern would match without advancing last, and the loop below would not end.
    if (what.empty()) return 0;
    // The colour texts are short but the documents are long and full of ":"; skip ahead by the pattern.
    std::boyer_moore_horspool_searcher searcher(what.begin(), what.end());
    auto hit = std::search(text.begin(), text.end(), searcher);
    if (hit == text.end()) return 0;
    std::string out;
    out.reserve(text.size() + with.size());
    auto last = text.begin();
    size_t n = 0;
    // The search resumes in the original text after each match, so inserted text is not searched
    // again: replacing "a" by "aa" ends.
    for (; hit != text.end(); hit = std::search(last, text.end(), searcher)) {
        out.append(last, hit);
        out.append(with);
        last = hit + what.size();
        ++n;
    }
    out.append(last, text.end());
    text = std::move(out);
    return n;
}

} // namespace pv::modColorFunctions

namespace pv::modColorFunctions {

std::shared_ptr<cColorItem> ReplaceColor(std::shared_ptr<cColorItem> x, const cSVGItem& layer) {
    const auto oldColors = layer.RCOldColor()->ToIntVector();
    const auto newColors = layer.RCNewColor()->ToIntVector();
    return ReplaceColor(std::move(x), oldColors, newColors);
}

std::vector<int32_t> GetAllColors(std::span<const std::shared_ptr<cSVGItem>> layers) {
    std::vector<int32_t> colors;
    // One list is passed through all layers, so a colour used in several of them appears once.
    for (const auto& layer : layers) CollectColors(CairoEngine::BytesToText(layer->GetSVGBytes()), colors);
    return colors;
}

std::shared_ptr<KeyedCollection> GetAllColors(const KeyedCollection& layers) {
    std::vector<std::shared_ptr<cSVGItem>> list;
    for (int i = 0; i < layers.Count(); ++i) {
        // An item that is not a cSVGItem raises TypeMismatch before any colour is collected.
        auto layer = std::dynamic_pointer_cast<cSVGItem>(layers.ItemAt(i).ToObject());
        if (!layer) Raise(vberr::TypeMismatch);
        list.push_back(std::move(layer));
    }
    auto result = KeyedCollection::New();
    for (int32_t c : GetAllColors(list)) result->Add(Variant(c), std::to_string(c));
    return result;
}

ColorTextRewriter::ColorTextRewriter(std::string text) : text_(std::move(text)) {
    constexpr std::string_view open = ":rgb(";
    size_t pos = 0;
    std::vector<std::pair<size_t, size_t>> spans;
    // Advancing by one character lets an opening inside the previous colour text be seen, which
    // the nesting test needs.
    for (size_t p = text_.find(open); p != std::string::npos; p = text_.find(open, p + 1)) {
        size_t close = text_.find(')', p + open.size());
        if (close == std::string::npos) break; // no token can start here or later
        if (!spans.empty() && p < spans.back().second) return; // nested: keep whole-text replacing
        spans.emplace_back(p, close + 1);
    }
    // Leaves one more piece than tokens, even if pieces are empty: "a:rgb(1)b" gives "a" and "b"
    // around the token ":rgb(1)". Text() relies on this.
    for (const auto& [b, e] : spans) {
        pieces_.push_back(text_.substr(pos, b - pos));
        tokens_.push_back(text_.substr(b, e - b));
        where_[tokens_.back()].push_back(tokens_.size() - 1);
        pos = e;
    }
    pieces_.push_back(text_.substr(pos));
    split_ = true;
    text_.clear();
}

void ColorTextRewriter::Replace(const std::string& oldText, const std::string& newText) {
    if (oldText == newText) return;
    // True for one complete colour text whose first ")" is its last character. Other texts could
    // match across the edge of a piece, which a lookup in where_ cannot find.
    const bool colourText = oldText.starts_with(":rgb(") && oldText.find(')') == oldText.size() - 1;
    if (split_ && !colourText) {
        // Text() still needs split_ and the pieces, so the whole text is built before they are
        // reset.
        text_ = Text();
        split_ = false;
        pieces_.clear();
        tokens_.clear();
        where_.clear();
    }
    if (!split_) {
        ReplaceAll(text_, oldText, newText);
        return;
    }
    // Every occurrence of a colour text is one whole token, and a written token creates no other.
    auto it = where_.find(oldText);
    if (it == where_.end() || it->second.empty()) return;
    // Takes the positions out before where_[newText] is touched: that insertion may rehash the map
    // and invalidate the iterator.
    std::vector<size_t> moved = std::move(it->second);
    where_.erase(it);
    for (size_t i : moved) tokens_[i] = newText;
    // Merges with the positions already under newText, so replacing A by B and then B by C also
    // changes the former A.
    auto& target = where_[newText];
    target.insert(target.end(), moved.begin(), moved.end());
}

std::string ColorTextRewriter::Text() const {
    if (!split_) return text_;
    size_t n = 0;
    for (const auto& p : pieces_) n += p.size();
    for (const auto& t : tokens_) n += t.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < tokens_.size(); ++i) {
        out += pieces_[i];
        out += tokens_[i];
    }
    out += pieces_.back();
    return out;
}

} // namespace pv::modColorFunctions

// Text of DrawingContext on Pango.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/GfxInternal.h"
#include "platform/gfx/TextState.h"

namespace pv {

namespace {

// UTF-16 units to UTF-8; unitToByte[i] is the byte offset of unit i (size n + 1).
std::string Utf16ToUtf8(std::u16string_view s, std::vector<int>* unitToByte = nullptr) {
    // The reserve is a starting guess: a unit can take up to three bytes, so the string may still
    // grow.
    std::string out;
    out.reserve(s.size());
    if (unitToByte)
        unitToByte->assign(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i) {
        // For "aéb" the map comes out as 0, 1, 3, 4: one entry per unit, then the total byte count
        // as the closing entry.
        if (unitToByte)
            (*unitToByte)[i] = int(out.size());
        uint32_t c = s[i];
        // A high surrogate counts only with a low one right after it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written below as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // Both halves of a pair get the same byte offset, so the map never decreases, which
            // the binary search in ByteToUnit relies on.
            if (unitToByte)
                (*unitToByte)[i + 1] = int(out.size());
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form; U+FFFD takes its place, so the
            // output stays valid and still has one character for that unit.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    if (unitToByte)
        (*unitToByte)[s.size()] = int(out.size());
    return out;
}

// Byte offset to the first UTF-16 unit at or after it.
int ByteToUnit(const std::vector<int>& unitToByte, int byte) {
    // For a pair both units share an offset and the search lands on the first of them. A byte
    // inside a character gives the unit after it: with the map 0, 2 of "é", byte 1 gives unit 1. A
    // byte past the last entry gives the map's size.
    auto it = std::lower_bound(unitToByte.begin(), unitToByte.end(), byte);
    return int(it - unitToByte.begin());
}

// Keeps the current path across operations that move the current point.
class PathKeeper {
public:
    // The copy is in user space, so the matrix must be the same again when the destructor appends
    // it. Callers therefore create the keeper before cairo_save and call cairo_restore before it
    // goes out of scope.
    explicit PathKeeper(cairo_t* cr) : cr_(cr), path_(cairo_copy_path(cr)) { cairo_new_path(cr); }
    ~PathKeeper() {
        // Drops the current point left by the text drawing, since cairo_restore does not bring
        // back the path.
        cairo_new_path(cr_);
        cairo_append_path(cr_, path_);
        cairo_path_destroy(path_);
    }

private:
    cairo_t* cr_;
    cairo_path_t* path_;
};

// Makes any byte string fit for Pango, which expects valid UTF-8. Valid text is copied unchanged;
// otherwise GLib builds a repaired copy with U+FFFD for the bad bytes, and that copy must be
// released with g_free. Byte offsets into the result may therefore differ from those in the
// argument.
std::string SanitiseUtf8(std::string_view text) {
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), gssize(text.size()), &end))
        return std::string(text);
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string r(fixed);
    g_free(fixed);
    return r;
}

// A zero-width break opportunity after every underscore.
std::string BreakableAfterUnderscores(const std::string& t) {
    // Each underscore adds the three bytes of U+200B, so "a_b" grows from 3 to 6 bytes. Byte
    // offsets in the result no longer match the caller's text.
    if (t.find('_') == std::string::npos)
        return t;
    std::string out;
    out.reserve(t.size() + 8);
    for (char c : t) {
        out += c;
        if (c == '_')
            out += "\u200B";
    }
    return out;
}

// Works on a copy of the layout's attributes so that underline and strikeout set by Layout
// survive. It has to run after Layout, which replaces the whole list. The layout holds its own
// reference, so the local one is released here.
void NoInsertedHyphens(PangoLayout* l) {
    PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(l));
    if (!attrs)
        attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
}

// The number of lines before the first line that begins inside a word (the line count when none does).
int LinesBeforeBrokenWord(PangoLayout* l) {
    // The readonly attributes and lines belong to the layout and are valid until it changes, so
    // nothing here is freed. There is one attribute entry per character position, plus one for the
    // end of the text.
    int n = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(l, &n);
    const char* text = pango_layout_get_text(l);
    int index = 0;
    for (GSList* it = pango_layout_get_lines_readonly(l); it; it = it->next, ++index) {
        auto* line = static_cast<PangoLayoutLine*>(it->data);
        // The first line and a line that starts a paragraph cannot result from wrapping, so they
        // are not tested.
        if (index == 0 || line->is_paragraph_start)
            continue;
        // start_index counts bytes while the attributes count characters: in "é b" the b is at
        // byte 3 but character 2. is_line_break says whether a break is allowed before that
        // character; if not, the wrap split a word.
        const glong at = g_utf8_pointer_to_offset(text, text + line->start_index);
        if (at < n && !attrs[at].is_line_break)
            return index;
    }
    return index;
}

} // namespace

// Prepares the layout with the current font, no text width limit.
static PangoLayout* Layout(cairo_t* cr, DrawingContext::TextState& ts) {
    // One layout is created on first use and shared by all text methods through the text state.
    // Every call resets what a previous caller changed, so callers set their width, paragraph mode
    // or ellipsis after this call, and a second call spoils a layout still in use.
    if (!ts.layout) {
        ts.layout = pango_cairo_create_layout(cr);
        cairo_font_options_t* fo = cairo_font_options_create();
        // Without hinting, advances are not rounded to whole pixels, so measured widths stay
        // proportional when the drawing is scaled.
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango_layout_get_context(ts.layout), fo);
        cairo_font_options_destroy(fo);
    }
    // Brings the kept layout in line with the context's present matrix and target, which may have
    // changed since the last call.
    pango_cairo_update_layout(cr, ts.layout);
    const FontSpec& f = ts.font;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f.name.empty() ? "Sans" : f.name.c_str());
    // Points become pixels at 96 per inch: 12 pt gives 16 px, passed on as 16 * 1024 Pango units.
    // The clamp keeps that product within Pango's int range.
    double px = std::clamp(f.size, 0.1, 10000.0) * 96.0 / 72.0;
    pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(ts.layout, d);
    pango_font_description_free(d);
    // A new list each time, so decorations and the no-hyphen attribute of an earlier call do not
    // carry over.
    PangoAttrList* attrs = pango_attr_list_new();
    if (f.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.strikeout)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(ts.layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_width(ts.layout, -1);
    pango_layout_set_wrap(ts.layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(ts.layout, PANGO_ALIGN_LEFT);
    pango_layout_set_single_paragraph_mode(ts.layout, FALSE);
    pango_layout_set_ellipsize(ts.layout, PANGO_ELLIPSIZE_NONE);
    // Undoes the height limits DrawTextInBox sets; -1 is Pango's default of one line per paragraph
    // and matters only with an ellipsis.
    pango_layout_set_height(ts.layout, -1);
    return ts.layout;
}

// Uses the logical rectangle, not the ink: blanks count towards the width and a full stop is as
// high as a whole line.
static void LogicalSize(PangoLayout* l, double& w, double& h) {
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    w = double(logical.width) / PANGO_SCALE;
    h = double(logical.height) / PANGO_SCALE;
}

void DrawingContext::SetFont(std::string_view name, double size, int32_t colour, bool bold, bool italic,
                             bool underline, bool strikeout) {
    FontSpec& f = text_->font;
    f.name = std::string(name);
    // NaN, infinity, zero and negative sizes all become 9 points.
    f.size = std::isfinite(size) && size > 0 ? size : 9;
    f.colour = colour;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.strikeout = strikeout;
}

std::string DrawingContext::FontName() const { return text_->font.name; }
double DrawingContext::FontSize() const { return text_->font.size; }
int32_t DrawingContext::FontColour() const { return text_->font.colour; }

double DrawingContext::TextWidth(std::string_view text) {
    PangoLayout* l = Layout(cr_, *text_);
    std::string t = SanitiseUtf8(text);
    // Line breaks in the text do not start new lines here, so the width is that of one row.
    pango_layout_set_single_paragraph_mode(l, TRUE);
    pango_layout_set_text(l, t.data(), int(t.size()));
    double w, h;
    LogicalSize(l, w, h);
    return w;
}

double DrawingContext::FontHeight() {
    PangoLayout* l = Layout(cr_, *text_);
    // An empty layout's height comes out in device units under a scaled matrix; a blank's does not.
    pango_layout_set_text(l, " ", 1);
    double w, h;
    LogicalSize(l, w, h);
    return h;
}

void DrawingContext::DrawTextAt(double x, double y, std::string_view text, double alpha) {
    if (!std::isfinite(x) || !std::isfinite(y))
        Raise(vberr::InvalidCall, "DrawTextAt: invalid number");
    PangoLayout* l = Layout(cr_, *text_);
    std::string t = SanitiseUtf8(text);
    // No width is set, so lines end only at breaks in the text itself.
    pango_layout_set_text(l, t.data(), int(t.size()));
    PathKeeper keep(cr_);
    cairo_save(cr_);
    SetSourceColour(text_->font.colour, alpha);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l);
    cairo_restore(cr_);
}

TextExtent DrawingContext::DrawTextInBox(double x, double y, double w, double h, std::string_view text,
                                         bool singleLine, int hAlign, double innerMargin, bool vCentre, int,
                                         double alpha, bool asPath) {
    TextExtent ext;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        Raise(vberr::InvalidCall, "DrawTextInBox: invalid number");
    // A bad margin counts as none instead of raising, unlike the box values above.
    if (!std::isfinite(innerMargin) || innerMargin < 0)
        innerMargin = 0;
    PangoLayout* l = Layout(cr_, *text_);
    std::string t = SanitiseUtf8(text);
    double avail = std::max(0.0, w - 2 * innerMargin);
    // Wrapped lines on screen break between words (an underscore joins the words of a name) and never
    // gain a hyphen the text does not have; the outlines of a text layer keep the engine's breaks.
    const bool wordBreaks = !singleLine && !asPath;
    if (singleLine) {
        pango_layout_set_single_paragraph_mode(l, TRUE);
    } else {
        // The cap keeps the product inside an int: 1e6 * 1024 is about 1.02e9.
        pango_layout_set_width(l, int(std::min(avail, 1e6) * PANGO_SCALE));
        // Pango aligns wrapped lines inside the set width. A single line has no width at this
        // point, so its alignment is worked out by hand in tx further down.
        pango_layout_set_alignment(l, hAlign == 2 ? PANGO_ALIGN_CENTER : hAlign == 1 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    }
    if (wordBreaks) {
        t = BreakableAfterUnderscores(t);
        NoInsertedHyphens(l);
    }
    pango_layout_set_text(l, t.data(), int(t.size()));
    double tw, th;
    LogicalSize(l, tw, th);
    // ext keeps the size from before any fitting, while tw and th are measured again after a cut
    // and serve for placing the text.
    ext.width = tw;
    ext.height = th;
    const bool fit = fitTexts_ && !asPath;
    if (fit) {
        // Less than this is the layout's rounding, not a glyph outside the box.
        constexpr double Slack = 0.5;
        // Compared with the whole box, not the space between its margins: with w 100 and margin 5,
        // a text 96 wide is left whole and centred below, while one 101 wide is cut to 90.
        if (singleLine && tw > w + Slack) {
            pango_layout_set_width(l, int(avail * PANGO_SCALE));
            pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
            ext.cut = true;
        } else if (!singleLine) {
            // A word too long for a line ends the text there, in an ellipsis; so does the box's height.
            if (const int kept = LinesBeforeBrokenWord(l); kept < pango_layout_get_line_count(l)) {
                // A negative height is a number of lines per paragraph for Pango. If the third
                // line begins inside a word, kept is 2 and the second line ends in the ellipsis.
                pango_layout_set_height(l, -std::max(1, kept));
                pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
                LogicalSize(l, tw, th);
                ext.cut = true;
            }
            // Checked after the word cut, with the new height. A positive height is in Pango units
            // and replaces the line limit; a lone line is left alone however low the box is.
            if (th > h + Slack && pango_layout_get_line_count(l) > 1) {
                pango_layout_set_height(l, int(std::max(0.0, h) * PANGO_SCALE));
                pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
                ext.cut = true;
            }
        }
        if (ext.cut)
            LogicalSize(l, tw, th);
    }
    double tx = x + innerMargin;
    if (singleLine) {
        if (fit && tw > avail)
            tx = x + (w - tw) / 2; // it fits the box, not its margins: in the middle of the box
        else if (hAlign == 2)
            tx += (avail - tw) / 2;
        else if (hAlign == 1)
            tx += avail - tw;
    }
    // Centring uses the full box height and ignores the margin. Text taller than the box sticks
    // out equally at both ends: h 20 and th 30 start it at y - 5.
    double ty = vCentre ? y + (h - th) / 2 : y + innerMargin;
    if (fit) {
        // Reports the caller's own text, without the inserted break characters. The ink rectangle
        // is relative to the layout's origin, so tx and ty are added to it.
        FittedPaint drawn;
        drawn.text = text;
        drawn.x = x, drawn.y = y, drawn.w = w, drawn.h = h;
        drawn.textX = tx, drawn.textY = ty, drawn.textW = tw, drawn.textH = th;
        drawn.fullWidth = ext.width, drawn.fullHeight = ext.height;
        PangoRectangle ink;
        pango_layout_get_extents(l, &ink, nullptr);
        drawn.inkX = tx + double(ink.x) / PANGO_SCALE, drawn.inkY = ty + double(ink.y) / PANGO_SCALE;
        drawn.inkW = double(ink.width) / PANGO_SCALE, drawn.inkH = double(ink.height) / PANGO_SCALE;
        drawn.cut = ext.cut;
        drawn.singleLine = singleLine;
        drawn.brokenWord = !singleLine && LinesBeforeBrokenWord(l) < pango_layout_get_line_count(l);
        TellFitted(drawn);
    }
    // The outlines are added to the current path and left there for the caller, so no PathKeeper
    // is used, and colour and alpha play no part.
    if (asPath) {
        cairo_move_to(cr_, tx, ty);
        pango_cairo_layout_path(cr_, l);
        return ext;
    }
    PathKeeper keep(cr_);
    cairo_save(cr_);
    SetSourceColour(text_->font.colour, alpha);
    cairo_move_to(cr_, tx, ty);
    pango_cairo_show_layout(cr_, l);
    cairo_restore(cr_);
    return ext;
}

void DrawingContext::LayoutTextLines(std::u16string_view text, double width, bool multiLine, bool noWrap,
                                     std::vector<int32_t>& rowLengths, std::vector<int32_t>& rowStarts,
                                     int32_t& rowCount, double& widestRowWidth) {
    rowLengths.clear();
    rowStarts.clear();
    rowCount = 0;
    widestRowWidth = 0;
    // Empty text gives one entry of 0 in both lists, while rowCount stays 0.
    if (text.empty()) {
        rowLengths.push_back(0);
        rowStarts.push_back(0);
        return;
    }
    auto addRow = [&](size_t start, size_t len, bool crlf) {
        // Starts are in bytes of UTF-16, lengths in units, and a negative length marks a row ended
        // by CR LF. "ab\r\ncd" gives starts 0 and 8, lengths -2 and 2. An empty row has length 0
        // either way.
        rowStarts.push_back(int32_t(start * 2));
        rowLengths.push_back(crlf ? -int32_t(len) : int32_t(len));
        widestRowWidth = std::max(widestRowWidth, WidthOfChars(text, int(start), int(len)));
    };
    if (!multiLine) {
        addRow(0, text.size(), false);
        rowCount = int32_t(rowLengths.size());
        return;
    }
    bool wrap = !noWrap && std::isfinite(width) && width > 0;
    size_t pos = 0;
    while (true) {
        // Just the pair CR LF separates paragraphs; a lone CR or LF stays inside its row. Text
        // that ends in CR LF gets a last empty row: "a\r\n" gives lengths -1 and 0.
        size_t brk = text.find(u"\r\n", pos);
        bool crlf = brk != std::u16string_view::npos;
        size_t end = crlf ? brk : text.size();
        std::u16string_view para = text.substr(pos, end - pos);
        if (!wrap || para.empty()) {
            addRow(pos, para.size(), crlf);
        } else {
            std::vector<int> u2b;
            std::string utf8 = Utf16ToUtf8(para, &u2b);
            PangoLayout* l = Layout(cr_, *text_);
            pango_layout_set_single_paragraph_mode(l, TRUE);
            pango_layout_set_width(l, int(std::min(width, 1e6) * PANGO_SCALE));
            pango_layout_set_text(l, utf8.data(), int(utf8.size()));
            // The ranges are copied out before any row is added, because addRow calls
            // WidthOfChars, which resets the same shared layout and would invalidate the line
            // list.
            std::vector<std::pair<int, int>> lines; // unit start, unit end within the paragraph
            GSList* list = pango_layout_get_lines_readonly(l);
            for (GSList* it = list; it; it = it->next) {
                auto* line = static_cast<PangoLayoutLine*>(it->data);
                int s = ByteToUnit(u2b, line->start_index);
                int e = ByteToUnit(u2b, line->start_index + line->length);
                lines.emplace_back(s, e);
            }
            if (lines.empty())
                lines.emplace_back(0, int(para.size()));
            // Rows must cover the paragraph contiguously.
            lines.front().first = 0;
            for (size_t i = 1; i < lines.size(); ++i)
                lines[i].first = lines[i - 1].second;
            lines.back().second = int(para.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                int len = std::max(0, lines[i].second - lines[i].first);
                // Only the paragraph's last row carries the CR LF mark; rows made by wrapping keep
                // a positive length.
                addRow(pos + size_t(lines[i].first), size_t(len), crlf && i + 1 == lines.size());
            }
        }
        if (!crlf)
            break;
        pos = brk + 2;
    }
    rowCount = int32_t(rowLengths.size());
}

double DrawingContext::WidthOfChars(std::u16string_view text, int start, int count) {
    if (start < 0 || count <= 0 || size_t(start) >= text.size())
        return 0;
    // A count past the end is cut to the text. If the range splits a surrogate pair, the half left
    // inside it is measured as U+FFFD.
    count = int(std::min<size_t>(size_t(count), text.size() - size_t(start)));
    std::string utf8 = Utf16ToUtf8(text.substr(size_t(start), size_t(count)));
    PangoLayout* l = Layout(cr_, *text_);
    pango_layout_set_single_paragraph_mode(l, TRUE);
    pango_layout_set_text(l, utf8.data(), int(utf8.size()));
    double w, h;
    LogicalSize(l, w, h);
    return w;
}

int DrawingContext::CharsFittingWidth(std::u16string_view text, int start, int count, double width) {
    // Written as !(width > 0) so that NaN is turned away too.
    if (start < 0 || count <= 0 || size_t(start) >= text.size() || !(width > 0))
        return 0;
    count = int(std::min<size_t>(size_t(count), text.size() - size_t(start)));
    std::vector<int> u2b;
    std::string utf8 = Utf16ToUtf8(text.substr(size_t(start), size_t(count)), &u2b);
    PangoLayout* l = Layout(cr_, *text_);
    pango_layout_set_single_paragraph_mode(l, TRUE);
    pango_layout_set_text(l, utf8.data(), int(utf8.size()));
    double tw, th;
    LogicalSize(l, tw, th);
    // Besides saving the search, this catches infinite and very large widths before the conversion
    // to int below.
    if (width >= tw)
        return count;
    int index = 0, trailing = 0;
    // The result is the nearest character boundary, not strictly what fits: with characters 10
    // wide, a width of 24 gives 2 and 26 gives 3.
    pango_layout_xy_to_index(l, int(width * PANGO_SCALE), 0, &index, &trailing);
    int unit = ByteToUnit(u2b, index);
    if (trailing > 0) {
        // step over the grapheme that the point lies in the right half of
        const char* p = utf8.data() + index;
        for (int k = 0; k < trailing; ++k)
            p = g_utf8_next_char(p);
        unit = ByteToUnit(u2b, int(p - utf8.data()));
    }
    return std::clamp(unit, 0, count);
}

void DrawingContext::DrawCharRun(double x, double y, std::u16string_view text, int start, int count, bool asPath,
                                 double alpha) {
    if (!std::isfinite(x) || !std::isfinite(y))
        Raise(vberr::InvalidCall, "DrawCharRun: invalid number");
    if (start < 0 || count <= 0 || size_t(start) >= text.size())
        return;
    count = int(std::min<size_t>(size_t(count), text.size() - size_t(start)));
    std::string utf8 = Utf16ToUtf8(text.substr(size_t(start), size_t(count)));
    PangoLayout* l = Layout(cr_, *text_);
    pango_layout_set_single_paragraph_mode(l, TRUE);
    pango_layout_set_text(l, utf8.data(), int(utf8.size()));
    // As in DrawTextInBox, outlines join the current path for the caller to use; painted text
    // leaves that path as it was.
    if (asPath) {
        cairo_move_to(cr_, x, y);
        pango_cairo_layout_path(cr_, l);
        return;
    }
    PathKeeper keep(cr_);
    cairo_save(cr_);
    SetSourceColour(text_->font.colour, alpha);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l);
    cairo_restore(cr_);
}

std::vector<std::string> DrawingContext::FontFamilies() {
    std::vector<std::string> names;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** fams = nullptr;
    int n = 0;
    pango_font_map_list_families(map, &fams, &n);
    for (int i = 0; i < n; ++i)
        names.emplace_back(pango_font_family_get_name(fams[i]));
    // Only the array is ours to free; the families belong to the font map, and their names have
    // been copied.
    g_free(fams);
    // Sorting must come first, since unique removes only neighbouring duplicates.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace pv

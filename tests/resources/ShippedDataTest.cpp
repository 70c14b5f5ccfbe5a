// Checks the shipped texts, image map, shapes, design elements and logo sources that the
// builders turn into Resources.db and the main database.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/gfx/XmlTree.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

// Reads the resource sources straight from the source tree and fails where they break a rule the
// program depends on. Tables go through ReadTsv, which checks encoding, header and column count
// while it parses, so a test that reads a table also checks its form. Drawings are parsed as XML
// for their structure and rendered to small images for what they show, with Render counting pixels
// and AlphaAt probing one. Several helpers report failures themselves, so they belong inside a
// running test. The tests share no changing state; the text table is loaded once by Texts and then
// only read.
const std::string Src = PV_SOURCE_DIR;
// Must stay below Src: objects at namespace scope in one file are initialised in the order they
// are defined. Names are appended directly, hence the trailing slash.
const std::string Res = Src + "/resources/";
const std::string IconAssets = Src + "/third_party/node_modules/@phosphor-icons/core/assets/";

// A file that cannot be opened gives an empty string, not an error, so callers have to notice the
// emptiness. Binary mode keeps CR bytes, which ReadTsv looks for.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // Number of continuation bytes the lead byte announces, -1 if it cannot start a character.
        // 0xC3 >> 5 is 6, so one byte must follow; 0xA9 in this place matches no pattern and is
        // refused.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The sign is tested first, since -1 would turn into a huge size_t in the sum. The second
        // test refuses a character cut off by the end of the text, so the loop below can read i +
        // k without leaving the string.
        if (n < 0 || i + n >= s.size() + (n == 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// Keeps empty fields, so columns hold their positions: "a", tab, tab, "b" gives three fields, a
// tab at the end adds an empty one, and an empty line gives one empty field.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// Rows after the header; reports a wrong header, a wrong column count or a bad byte.
std::vector<std::vector<std::string>> ReadTsv(const std::string& path,
                                              const std::vector<std::string>& header) {
    // The checks here do not stop the test: rows come back even from a table with errors, and an
    // empty or unreadable file gives none.
    std::string text = ReadFile(path);
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_TRUE(ValidUtf8(text)) << path << " is not UTF-8";
    EXPECT_EQ(text.find('\r'), std::string::npos) << path << " has CR line ends";
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto cols = Split(line);
        if (first) {
            EXPECT_EQ(cols, header) << path;
            first = false;
            continue;
        }
        EXPECT_EQ(cols.size(), header.size()) << path << ":" << lineNo << " " << line;
        for (const auto& c : cols) {
            // The length 13 is needed because the list starts with a zero byte, which would
            // otherwise end it at once. Tab and line feed are left out as they separate fields and
            // rows, and CR has been looked for in the whole text.
            EXPECT_EQ(
                c.find_first_of(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f", 13)),
                std::string::npos)
                << path << ":" << lineNo;
            EXPECT_TRUE(c.empty() || (c.front() != ' ' && c.back() != ' '))
                << path << ":" << lineNo << " field with outer blanks: [" << c << "]";
        }
        // Pads a short row with empty fields, so callers may index each column of the header
        // without checking. Surplus fields are dropped.
        cols.resize(header.size());
        rows.push_back(cols);
    }
    return rows;
}

struct Text {
    std::string de, tipDe, en, tipEn;
};

// Loaded at the first call and kept for the whole run, so errors in the table's form are reported
// in whichever test asks first. A repeated key keeps its last row.
const std::map<std::string, Text>& Texts() {
    static const std::map<std::string, Text> texts = [] {
        std::map<std::string, Text> m;
        for (auto& r :
             ReadTsv(Res + "texts/texts.tsv", {"Key", "Text_DE", "ToolTip_DE", "Text_EN", "ToolTip_EN"}))
            m[r[0]] = Text{r[1], r[2], r[3], r[4]};
        return m;
    }();
    return texts;
}

// A missing key fails the test but still yields an empty Text, so the caller can go on. Both
// results are static, which keeps the reference valid after the call.
const Text& T(const std::string& key) {
    static const Text none;
    auto it = Texts().find(key);
    if (it == Texts().end()) {
        ADD_FAILURE() << "missing text key " << key;
        return none;
    }
    return it->second;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, and bytes of UTF-8 letters are negative where char is signed. It works byte by byte: in the
// C locale an umlaut keeps its case.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Cairo ARGB32, premultiplied.
struct Coverage {
    int drawn = 0;       // pixels with alpha above half
    double meanLuma = 0; // of those pixels, unpremultiplied, 0..255
};

Coverage Render(const std::string& svg, int size) {
    auto s = DrawingSurface::NewImage(size, size);
    {
        // The block gives up the context before the pixels are bound, so drawing is over when they
        // are read.
        auto cc = s->NewContext();
        SvgRenderer r;
        r.ParseSvg(svg);
        r.RenderSvg(*cc, 0, 0, size, size);
    }
    Coverage c;
    PixelView2D<uint32_t> v;
    if (!s->BindPixels2D(v)) return c;
    double luma = 0;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            uint32_t p = v(x, y), a = p >> 24;
            // Drops faint edge pixels, and also makes sure the division by a below never meets
            // zero.
            if (a <= 128) continue;
            // Undoes the premultiplication: a channel of 100 at alpha 200 stands for 100 * 255 /
            // 200 = 127.5.
            double r = ((p >> 16) & 255) * 255.0 / a, g = ((p >> 8) & 255) * 255.0 / a,
                   b = (p & 255) * 255.0 / a;
            luma += 0.299 * r + 0.587 * g + 0.114 * b;
            ++c.drawn;
        }
    s->ReleasePixels2D(v);
    if (c.drawn) c.meanLuma = luma / c.drawn;
    return c;
}

// Gives the alpha, 0 to 255, of one pixel; x and y must be below size. If the pixels cannot be
// bound the answer is 0, the same as for a transparent spot, so a check for 0 needs one for 255
// beside it.
uint32_t AlphaAt(const std::string& svg, int size, int x, int y) {
    auto s = DrawingSurface::NewImage(size, size);
    {
        auto cc = s->NewContext();
        SvgRenderer r;
        r.ParseSvg(svg);
        r.RenderSvg(*cc, 0, 0, size, size);
    }
    PixelView2D<uint32_t> v;
    if (!s->BindPixels2D(v)) return 0;
    uint32_t a = v(x, y) >> 24;
    s->ReleasePixels2D(v);
    return a;
}

const XmlTreeAttribute* Attr(const XmlTreeElement& e, const char* name) {
    return e.Attributes().Item(name);
}

// The root must be an svg element on the 256-unit layer square.
void ExpectLayerSquare(const XmlTree& doc, const std::string& what) {
    // An ASSERT leaves only this helper, not the test that called it, so the caller goes on after
    // a failure. Here it guards the access to the front element, and further down the access to
    // the attribute.
    ASSERT_FALSE(doc.AllElements().empty()) << what;
    const auto& root = doc.AllElements().front();
    EXPECT_EQ(root.Name(), "svg") << what;
    auto vb = Attr(root, "viewBox");
    ASSERT_NE(vb, nullptr) << what << " has no viewBox";
    EXPECT_EQ(vb->Value(), "0 0 256 256") << what;
}

// Returns names without folder and extension, from this folder alone, not those below it. A
// missing folder makes directory_iterator throw, which fails the test.
std::vector<std::string> SvgFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".svg") out.push_back(e.path().stem().string());
    // The order of a directory listing is unspecified, and the elements test compares the result
    // with a table in order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ShippedTexts, TableIsWellFormed) {
    // Collected from the file rather than from Texts(), whose map would sort the keys and swallow
    // repeats.
    std::vector<std::string> keys;
    for (auto& r :
         ReadTsv(Res + "texts/texts.tsv", {"Key", "Text_DE", "ToolTip_DE", "Text_EN", "ToolTip_EN"})) {
        keys.push_back(r[0]);
        EXPECT_FALSE(r[1].empty()) << r[0] << ": German text missing";
        EXPECT_FALSE(r[3].empty()) << r[0] << ": English text missing";
    }
    EXPECT_GT(keys.size(), 200u);
    // A strict less-than finds wrong order and repeats in one go. The comparison is by bytes,
    // capitals before small letters: "SVGForbidden" comes before "SaveDesign" because 'V' is below
    // 'a'.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << "keys not sorted or repeated at " << keys[i];
}

TEST(ShippedTexts, TooltipsEmptyOnlyWhereNothingShowsThem) {
    // Keys whose tooltip no widget or message shows.
    const std::set<std::string> noTip = {"BackupMessage",
                                         "Circle",
                                         "CircleAndLine",
                                         // parts of the messages of a damaged or unreadable main database
                                         "DatabaseDamagedKept",
                                         "DatabaseDamagedStep",
                                         "DatabaseUnreadableStep",
                                         "DatabaseUnreadableUnchecked",
                                         "DatabaseUnwritableFull",
                                         "DatabaseUnwritableReadOnly",
                                         "DatabaseUnwritableStep",
                                         "DirectionLinear",
                                         "DirectionRadial",
                                         "FillOptionAdd",
                                         "FillOptionCOLORBURN",
                                         "FillOptionCOLORDODGE",
                                         "FillOptionDARKEN",
                                         "FillOptionDIFFERENCE",
                                         "FillOptionEXCLUSION",
                                         "FillOptionHARDLIGHT",
                                         "FillOptionLIGHTEN",
                                         "FillOptionMULTIPLY",
                                         "FillOptionOVERLAY",
                                         "FillOptionSCREEN",
                                         "FillOptionSOFTLIGHT",
                                         "FillOptionStandard",
                                         // the causes of an icon database file's refusal
                                         "IconDatabaseDamaged",
                                         "IconDatabaseNoColumns",
                                         "IconDatabaseNoPassword",
                                         "IconDatabaseNoTables",
                                         "LoadError",
                                         "No",
                                         "Ok",
                                         "Overwrite",
                                         "Rectangle",
                                         "RectangleAndLine",
                                         // the cause of a drawing's refusal after its file or image
                                         "RefusedAttributes",
                                         "RefusedCostly",
                                         "RefusedElementAttributes",
                                         "RefusedEntities",
                                         "RefusedLarger",
                                         "RefusedMasks",
                                         "RefusedMemory",
                                         "RefusedNoFile",
                                         "RefusedOutsideFolder",
                                         "RefusedPoints",
                                         "RefusedSlow",
                                         "RefusedStyleSteps",
                                         "RefusedText",
                                         "RefusedUndrawable",
                                         "RefusedUnreadable",
                                         "RestartApplication",
                                         "SVGForbidden",
                                         "SaveDesign",
                                         // the cause under the file's path in the export's save error
                                         "SaveErrorFolderInTheWay",
                                         "SaveErrorNoPermission",
                                         "SaveErrorNoSpace",
                                         "SaveErrorPathTooLong",
                                         // parts of the messages of a failed start: file, cause, remedy
                                         "StartCauseDamaged",
                                         "StartCauseKeyMissing",
                                         "StartCauseMissing",
                                         "StartCauseNoLibrary",
                                         "StartCauseNotOpen",
                                         "StartCauseOtherPassword",
                                         "StartCauseScript",
                                         "StartCauseScriptKey",
                                         "StartCauseUnreadable",
                                         "StartCauseUnwritable",
                                         "StartFileKept",
                                         "StartNewestBackup",
                                         "StartRemedyResources",
                                         "StartRemedyScript",
                                         "StateMessageDelete",
                                         "StateMessageErrorDelete",
                                         "StateMessageImport",
                                         // the cause of a template file's refusal after the file, and its layer
                                         "TemplateLayer",
                                         "TemplateMissing",
                                         "TemplateNotCode",
                                         "TemplateNotFile",
                                         "TemplateNotList",
                                         "TemplateNotObject",
                                         "TemplateNotPicture",
                                         "TemplateTooBig",
                                         "TemplateTooMany",
                                         "TemplateTwice",
                                         "TemplateUnknown",
                                         // the cause of a row's refusal after the row, or of a stored row's report
                                         "ValueControl",
                                         "ValueNoDrawing",
                                         "ValueNotFlag",
                                         "ValueNotNumber",
                                         "ValueNotText",
                                         "ValueNotWhole",
                                         "ValueOutOfRange",
                                         "ValueRepeated",
                                         "ValueTooLong",
                                         // why no drawing from outside is drawn
                                         "WorkerUnconfined",
                                         "Yes"};
    for (auto& [key, t] : Texts()) {
        // Listed keys are skipped, not required to be empty: one of them may carry a tooltip.
        if (noTip.count(key)) continue;
        EXPECT_FALSE(t.tipDe.empty()) << key << ": German tooltip missing";
        EXPECT_FALSE(t.tipEn.empty()) << key << ": English tooltip missing";
    }
    // Keeps the list in step with the table: a key renamed or removed there has to change here as
    // well.
    for (auto& key : noTip)
        EXPECT_TRUE(Texts().count(key)) << key;
}

TEST(ShippedTexts, QuestionsAreAskedAsQuestions) {
    // Yes/No boxes: the key's text is the title and its tooltip the question.
    for (const char* key : {"RemoveIcons", "RemoveIcon", "DeleteIcon", "DeleteColorThemes", "DeleteTemplate",
                            "DeleteStyle", "DeleteTheme", "DeleteColorPreset", "DeleteClip", "NameExists",
                            "CreateFolder", "DeleteSizePreset"}) {
        // A missing key comes back as an empty text, and testing for empty first keeps back() from
        // being called on it.
        const Text& t = T(key);
        EXPECT_TRUE(!t.tipDe.empty() && t.tipDe.back() == '?') << key << ": " << t.tipDe;
        EXPECT_TRUE(!t.tipEn.empty() && t.tipEn.back() == '?') << key << ": " << t.tipEn;
    }
    // The save question shows the text itself; the overwrite question appends "?" to the text.
    EXPECT_EQ(T("SaveDesign").de.back(), '?');
    EXPECT_EQ(T("SaveDesign").en.back(), '?');
    // A question mark in the text itself would show twice.
    EXPECT_NE(T("Overwrite").de.back(), '?');
    EXPECT_NE(T("Overwrite").en.back(), '?');
}

TEST(ShippedTexts, ChoicesTheProgramTellsApartDiffer) {
    auto firstLetter = [](const std::string& s) {
        return s.empty() ? 0 : std::toupper(static_cast<unsigned char>(s[0]));
    };
    // The message box answers Yes and No by their first letters.
    EXPECT_NE(firstLetter(T("Yes").de), firstLetter(T("No").de));
    EXPECT_NE(firstLetter(T("Yes").en), firstLetter(T("No").en));
    // Only one byte is compared, so the letter must be ASCII: in UTF-8 both Ä and Ö begin with
    // 0xC3. An empty text gives 0, which fails here too.
    EXPECT_TRUE(std::isalpha(firstLetter(T("Yes").de)) && std::isalpha(firstLetter(T("No").de)));
    // The element toolbar finds its favourite mode by comparing these tooltips.
    EXPECT_NE(T("AddFavorit").tipDe, T("RemoveFavorit").tipDe);
    EXPECT_NE(T("AddFavorit").tipEn, T("RemoveFavorit").tipEn);

    // Texts must differ within a group, ignoring ASCII case; the same text may occur in two
    // groups, since the sets start empty for each.
    const std::vector<std::vector<std::string>> groups = {
        {"IconSelection", "OverlaySelection", "Without"},             // export name parts, compared by text
        {"Circle", "CircleAndLine", "Rectangle", "RectangleAndLine"}, // clip forms, keyed by text
        {"DirectionLinear", "DirectionRadial"},
        {"Layer", "Layers"},
        {"FillOptionStandard", "FillOptionAdd", "FillOptionCOLORBURN", "FillOptionCOLORDODGE",
         "FillOptionDARKEN", "FillOptionDIFFERENCE", "FillOptionEXCLUSION", "FillOptionHARDLIGHT",
         "FillOptionLIGHTEN", "FillOptionMULTIPLY", "FillOptionOVERLAY", "FillOptionSCREEN",
         "FillOptionSOFTLIGHT"},
        {"Icons", "Design", "Export", "Settings"}};
    for (auto& g : groups) {
        std::set<std::string> de, en;
        for (auto& key : g) {
            EXPECT_TRUE(de.insert(Lower(T(key).de)).second) << key << " repeats a German text of its group";
            EXPECT_TRUE(en.insert(Lower(T(key).en)).second) << key << " repeats an English text of its group";
        }
    }
}

TEST(ShippedTexts, GermanIsWrittenWithUmlauts) {
    // Searches for word stems in ASCII spelling anywhere in the German texts, so "rueck" also
    // finds "zurueck". Lower-casing first lets "loesch" match "Loeschen".
    for (auto& [key, t] : Texts())
        for (const char* ascii : {"loesch", "groess", "fuer", "schliess", "waehl", "oeffn", "aender", "ueber",
                                  "hinzufueg", "rueck", "ausgewaehl"}) {
            EXPECT_EQ(Lower(t.de).find(ascii), std::string::npos) << key << ": " << t.de;
            EXPECT_EQ(Lower(t.tipDe).find(ascii), std::string::npos) << key << ": " << t.tipDe;
        }
}

namespace {

// A row of images.tsv as far as the tests need it. The source starts with "phosphor:" or "res:"; a
// colour of "-" leaves the drawing's own colours.
struct ImageRow {
    std::string name, source, colour;
};

std::vector<ImageRow> Images() {
    std::vector<ImageRow> out;
    for (auto& r : ReadTsv(Res + "images/images.tsv", {"Name", "Source", "Color", "UsedFor"}))
        out.push_back({r[0], r[1], r[2]});
    return out;
}

std::string SourcePath(const std::string& source) {
    // rfind with position 0 asks whether the text starts with the prefix; 9 and 4 are the prefix
    // lengths. "res:logo/a.svg" becomes "logo/a.svg" below Res. Another prefix gives an empty
    // path, which TableIsWellFormed rejects.
    if (source.rfind("phosphor:", 0) == 0) return IconAssets + source.substr(9);
    if (source.rfind("res:", 0) == 0) return Res + source.substr(4);
    return {};
}

// The document as the resource builder stores it: currentColor replaced by the row's colour.
std::string Coloured(const ImageRow& row) {
    std::string svg = ReadFile(SourcePath(row.source));
    if (row.colour == "-") return svg;
    // Searches from the start after each replacement until none is left; 12 is the length of
    // "currentColor". The colour must not contain that word itself, or the loop would never end.
    for (size_t p; (p = svg.find("currentColor")) != std::string::npos;)
        svg.replace(p, 12, row.colour);
    return svg;
}

// Accepts the long form alone: "#1a2B3c" passes, "#fff" and colour names do not. The length is
// tested first, so s[0] exists.
bool IsHexColour(const std::string& s) {
    return s.size() == 7 && s[0] == '#' &&
           std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

} // namespace

TEST(ShippedImages, TableIsWellFormed) {
    auto rows = Images();
    std::set<std::string> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        // The image list finds names without regard to case.
        EXPECT_TRUE(seen.insert(Lower(r.name)).second) << r.name << " repeats";
        if (i > 0) {
            // By bytes, so small letters follow all capitals: "forbidden" belongs after "Windows".
            EXPECT_LT(rows[i - 1].name, r.name) << "not sorted at " << r.name;
        }
        EXPECT_TRUE(r.source.rfind("phosphor:", 0) == 0 || r.source.rfind("res:", 0) == 0)
            << r.name << ": " << r.source;
        EXPECT_EQ(r.source.find(".."), std::string::npos) << r.name;
        std::string path = SourcePath(r.source);
        // Fatal, unlike the checks around it: the first missing file ends the test and later rows
        // go unchecked.
        ASSERT_TRUE(!path.empty() && fs::is_regular_file(path)) << r.name << ": no file " << path;
        EXPECT_TRUE(r.colour == "-" || IsHexColour(r.colour)) << r.name << ": " << r.colour;
        if (r.colour != "-") {
            // Coloured replaces this word and nothing else; a drawing without it would keep its
            // own colours despite the row's entry.
            EXPECT_NE(ReadFile(path).find("currentColor"), std::string::npos)
                << r.name << ": colour would not apply";
        }
    }
}

TEST(ShippedImages, EveryNameTheProgramAsksForIsThere) {
    // Both sides are lower-cased to match the lookup without regard to case. Rows that this list
    // does not name are allowed.
    std::set<std::string> have;
    for (auto& r : Images())
        have.insert(Lower(r.name));
    for (const char* name : {"ArrowDown",   "ArrowUp",       "Blur",      "Cancel",       "Center",
                             "Chess_Board", "Color_Fill",    "Colors",    "Cut",          "Cut_Cancel",
                             "Cut_Form",    "Database_Open", "DateIcon",  "Deselect_All", "Eye",
                             "Eye_Cancel",  "Favorit",       "Folder",    "Folder_Open",  "Gear",
                             "Glow",        "Gradient",      "Line",      "Magnifier",    "Minimize",
                             "Minus",       "NodeIcon",      "Pellavine", "Picture",      "Picture_Add",
                             "Pictures",    "Pipette",       "Plus",      "Redo",         "Reflection_Floor",
                             "Replace",     "Rotate",        "Ruler",     "Save",         "Select_All",
                             "Shadow_Drop", "Shadow_Long",   "Shapes",    "Sort",         "Text",
                             "Tools",       "Trash",         "Undo",      "Window",       "Windows",
                             "forbidden"})
        EXPECT_TRUE(have.count(Lower(name))) << name;
}

TEST(ShippedImages, RenderVisiblyOnTheDarkTheme) {
    for (auto& r : Images()) {
        SCOPED_TRACE(r.name);
        std::string svg = Coloured(r);
        auto doc = XmlTree::Parse(svg);
        ExpectLayerSquare(*doc, r.name);
        // Button images are rendered at 48 x 48 (32 x 32 for "forbidden").
        Coverage c = Render(svg, Lower(r.name) == "forbidden" ? 32 : 48);
        // A low bar that catches blank drawings: 60 pixels are about 2.6 percent of a 48 x 48
        // image and 5.9 percent of one at 32 x 32.
        EXPECT_GT(c.drawn, 60) << "draws almost nothing";
        // The theme's faces are dark grey (50, 50, 50): drawings must be light.
        if (r.colour != "-" && Lower(r.name) != "forbidden") {
            // A middle grey such as #808080 has a luma of 128 and fails. Rows with "-" are exempt,
            // as they bring their own colours.
            EXPECT_GT(c.meanLuma, 170) << "too dark for the theme";
        }
    }
}

namespace {

// Shapes and elements are plain path drawings: the outline and clip code reads only "path"
// elements and these path commands, without transforms.
void ExpectPlainPathDrawing(const std::string& file) {
    SCOPED_TRACE(file);
    std::string svg = ReadFile(file);
    std::shared_ptr<XmlTree> doc;
    // A document that does not parse ends this helper here, before doc is dereferenced; the trace
    // names the file.
    ASSERT_NO_THROW(doc = XmlTree::Parse(svg));
    ExpectLayerSquare(*doc, file);
    int paths = 0;
    for (auto& e : doc->AllElements()) {
        // Depth 0 is the root, already checked by ExpectLayerSquare. Whatever lies below it must
        // be a path, so a "g" around the paths fails too.
        if (e.Depth() == 0) continue;
        EXPECT_EQ(e.Name(), "path");
        EXPECT_EQ(Attr(e, "transform"), nullptr);
        auto fill = Attr(e, "fill");
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->Value(), "#000000");
        auto d = Attr(e, "d");
        ASSERT_NE(d, nullptr);
        // The list leaves out letters such as "e" and "T", so a number written 1e-3 or a T command
        // is refused.
        for (char ch : d->Value())
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) ||
                        std::string(" ,.-MmLlAaHhVvCcSsQqZz").find(ch) != std::string::npos)
                << "unexpected '" << ch << "' in path data";
        ++paths;
    }
    // A document with a bare root passes the loop untouched and is caught here.
    EXPECT_GT(paths, 0);
    EXPECT_GT(Render(svg, 64).drawn, 200);
}

} // namespace

TEST(ShippedShapes, ArePlainPathsOnTheLayerSquare) {
    auto names = SvgFiles(Res + "shapes");
    // Without a minimum an empty folder would pass, as the loop would have nothing to check.
    EXPECT_GE(names.size(), 10u);
    for (auto& n : names)
        ExpectPlainPathDrawing(Res + "shapes/" + n + ".svg");
}

TEST(ShippedShapes, CircleAndRectangleFillTheSquare) {
    // The rectangle is the long shadow's fallback background: it must cover the whole square.
    std::string rect = ReadFile(Res + "shapes/Filled_Rectangle.svg");
    // The corners and the middle of a 64-pixel image, where one pixel covers 4 units. Full alpha
    // at 0 and 63 rules out a soft or inset edge at the corners.
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}})
        EXPECT_EQ(AlphaAt(rect, 64, x, y), 255u) << x << "," << y;
    std::string circle = ReadFile(Res + "shapes/Filled_Circle.svg");
    EXPECT_EQ(AlphaAt(circle, 64, 32, 32), 255u);
    // One pixel in from the top edge: about 30.5 pixels from the centre, inside a radius of 32.
    // The points (1, 1) and (62, 62) are about 43 away and must stay clear.
    EXPECT_EQ(AlphaAt(circle, 64, 32, 1), 255u);
    EXPECT_EQ(AlphaAt(circle, 64, 1, 1), 0u);
    EXPECT_EQ(AlphaAt(circle, 64, 62, 62), 0u);
}

TEST(ShippedElements, EveryElementHasOneThemeAndADrawing) {
    auto files = SvgFiles(Res + "elements");
    std::vector<std::string> listed;
    std::set<std::string> themes;
    for (auto& r : ReadTsv(Res + "elements/themes.tsv", {"Element", "Theme"})) {
        listed.push_back(r[0]);
        themes.insert(r[1]);
        EXPECT_FALSE(r[1].empty()) << r[0];
        EXPECT_TRUE(std::all_of(r[0].begin(), r[0].end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_';
        })) << r[0];
    }
    // The order must match too: files is sorted, so themes.tsv has to be sorted by bytes, and a
    // repeated, surplus or missing row shows as a difference. That gives each element exactly one
    // row and so one theme.
    EXPECT_EQ(listed, files) << "themes.tsv and the element files differ (or are not sorted)";
    EXPECT_GE(themes.size(), 3u);
    for (auto& n : files)
        ExpectPlainPathDrawing(Res + "elements/" + n + ".svg");
}

TEST(ShippedElements, NamesCarryTheBehaviourTheyAreMeantFor) {
    // Names with "Background" take effects and clips; the other words make shadow backgrounds.
    const std::vector<std::string> words = {"Triangle",  "Marker", "Polygon",  "Border",    "Star",
                                            "Rectangle", "Circle", "Inner_BG", "Background"};
    // Matches a word anywhere in the name and with regard to case: "Big_Star2" counts, "big_star2"
    // does not.
    auto hasWord = [&](const std::string& n) {
        return std::any_of(words.begin(), words.end(),
                           [&](auto& w) { return n.find(w) != std::string::npos; });
    };
    for (auto& r : ReadTsv(Res + "elements/themes.tsv", {"Element", "Theme"})) {
        // A name that passes here also passes the hasWord check below, because both words are in
        // the list.
        if (r[1] == "Backgrounds") {
            EXPECT_TRUE(r[0].find("Background") != std::string::npos ||
                        r[0].find("Inner_BG") != std::string::npos)
                << r[0];
        }
        if (r[1] == "Ribbons") {
            // The rule is turned round for ribbons: a name like "Ribbon_Star" fails because of
            // "Star".
            EXPECT_FALSE(hasWord(r[0])) << r[0] << " would be offered as a shadow background";
        } else {
            EXPECT_TRUE(hasWord(r[0])) << r[0] << " would not be offered as a shadow background";
        }
    }
}

TEST(ShippedLogo, SourcesHaveTheSizesTheProgramLoads) {
    std::string logo = ReadFile(Res + "logo/Pellavine.svg");
    ExpectLayerSquare(*XmlTree::Parse(logo), "Pellavine.svg");
    EXPECT_EQ(AlphaAt(logo, 100, 50, 50), 255u);

    const std::vector<std::tuple<std::string, double, double>> pictures = {{"BG6.svg", 1920, 1080},
                                                                           {"Titlebar.svg", 1920, 48}};
    for (auto& [file, w, h] : pictures) {
        SvgRenderer r;
        r.ParseSvg(ReadFile(Res + "logo/" + file));
        double dw = 0, dh = 0;
        // Fatal, so a picture without a size is not compared by the zeros in dw and dh. The
        // comparison after it is exact: a height of 47.9 instead of 48 fails.
        ASSERT_TRUE(r.DocumentSize(dw, dh)) << file;
        EXPECT_EQ(dw, w) << file;
        EXPECT_EQ(dh, h) << file;
    }
}

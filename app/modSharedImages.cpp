/*
 * Loads the pictures, shapes and option names that the program shares during a run. StartUp calls
 * the four functions once InitGlobals has succeeded, because they need the open databases and the
 * collections of the context. Patterns and resource pictures go to the engine's image list under
 * string keys, shapes to ShapeLibrary and fill options to FillOptionNames.
 */
#include "app/modSharedImages.h"

#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "model/LayerCodes.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/gfx/ImageList.h"
#include "platform/io/FileSystem.h"

namespace pv {

void AddBasePatterns() {
    CairoEngine& engine = CairoEngine::Instance();
    // One 8 x 8 tile holds a two-tone check of 4 x 4 squares. The white at 0.6 covers it all; the
    // white at 0.3 then adds to the top left and bottom right squares, giving 0.3 + 0.6 x 0.7 =
    // 0.72 opacity there.
    auto tile = engine.NewSurface(8, 8, 0);
    {
        auto cc = tile->NewContext();
        auto white60 = engine.NewSolidPattern(0xFFFFFF, 0.6, 1.0);
        cc->Paint(1.0, white60.get());
        auto white30 = engine.NewSolidPattern(0xFFFFFF, 0.3, 1.0);
        cc->Rectangle(0, 0, 4, 4);
        cc->Rectangle(4, 4, 4, 4);
        cc->Fill(false, white30.get());
    }
    auto pattern = tile->NewSurfacePattern();
    // The tile has to repeat to cover the larger surfaces; BasePat200x16, for example, takes 25 x
    // 2 tiles.
    pattern->SetExtend(1);
    struct Size {
        const char* key;
        int w, h;
    };
    for (const Size& s : {Size{"BasePat64", 64, 64}, Size{"BasePat48", 48, 48}, Size{"BasePat200x16", 200, 16}}) {
        // The surface is painted after it is stored, through the pointer that AddSurface returns.
        auto stored = engine.ImageList()->AddSurface(s.key, engine.NewSurface(s.w, s.h, 0));
        stored->NewContext()->Paint(1.0, pattern.get());
    }
}

void AddPellavineShapes() {
    // The cross joins fix the join order: the style and theme rows first, then the images through their
    // style and theme index. Left to itself SQLite scans every image of the library.
    auto rs = Cnn()->Query(
        "SELECT Distinct [Images].ID, [Images].Name as Images_Name, SVG, [Styles].Name as Styles_Name, "
        "[Themes].Name as Themes_Name from Styles cross join Themes cross join Images "
        "where [Images].Styles_ID=[Styles].ID and [Images].Themes_ID=[Themes].ID "
        "and [Styles].Name='Pellavine' and [Themes].Name='Shapes' order by [Images].Name");
    if (rs->RecordCount() == 0) return;
    auto& library = *G().ShapeLibrary;
    // AbsolutePosition counts rows from 1, hence the loop bounds.
    for (int i = 1; i <= rs->RecordCount(); ++i) {
        rs->AbsolutePosition(i);
        auto item = std::make_shared<cSVGItem>();
        Variant id = rs->Value("ID");
        item->Init(id, rs->Value("SVG").ToBytes(), rs->Value("Images_Name").ToString(), nullptr, true,
                   FilterMode::Unchanged, 2, "", false, nullptr);
        item->Style(rs->Value("Styles_Name").ToString());
        item->Theme(rs->Value("Themes_Name").ToString());
        library.Add(Variant(item), id.ToString());
        // The index counts from zero: a match in the third row gives 2. It follows the name order
        // of the query and fits the place in ShapeLibrary only if the library was empty before.
        // Without a match the index keeps its earlier value.
        if (item->FriendlyName() == "Filled_Circle") G().FilledCircleIndex = i - 1;
    }
}

void AddResourceSVGs() {
    auto rs = ResourcesCnn()->Query("Select * From Resources");
    // With no rows the function ends here, before the logo file is considered.
    if (rs->RecordCount() < 1) return;
    ImageList& images = *CairoEngine::Instance().ImageList();
    const std::string logoFile = AppPath() + "/DocAndImages/Pellavine.svg";
    const bool haveLogoFile = FileSystem::FileExists(logoFile);
    bool productRowLast = false;
    for (int i = 1; i <= rs->RecordCount(); ++i) {
        rs->AbsolutePosition(i);
        cSVGItem item;
        item.IsResource = true;
        item.Init(Variant(rs->Value("ID").ToString()), rs->Value("SVG").ToBytes(), "", nullptr, true,
                  FilterMode::Unchanged, 2, "", false, nullptr);
        const std::string name = rs->Value("Name").ToString();
        const std::string lower = LCase(name);
        // Overwritten for each row, so after the loop it tells about the last row alone. With the
        // rows "Pellavine" and then "Forbidden" it ends false, and an existing logo file replaces
        // the row's picture.
        productRowLast = lower == "pellavine";
        // The product's row is stored under the fixed key "Logo"; other rows keep their name as
        // spelled, since the lower-case form serves only the comparisons.
        if (productRowLast) images.AddImageBytes("Logo", item.SvgBytes(), 100, 100);
        else if (lower == "forbidden") images.AddImageBytes(name, item.SvgBytes(), 32, 32);
        else images.AddImageBytes(name, item.SvgBytes(), 48, 48);
    }
    // The logo file wins unless the product's own row came last (rendered once, not before every row).
    if (!productRowLast && haveLogoFile) images.AddImage("Logo", logoFile, 100, 100);
}

// Maps each method number, as text, to its caption. LanguageText is asked here, so the names are
// those of the language in force at this call.
void InitFillOptions() {
    static const char* const kOptions[][2] = {
        {"2", "FillOptionStandard"},   {"12", "FillOptionAdd"},       {"20", "FillOptionCOLORBURN"},
        {"19", "FillOptionCOLORDODGE"}, {"17", "FillOptionDARKEN"},   {"23", "FillOptionDIFFERENCE"},
        {"24", "FillOptionEXCLUSION"}, {"21", "FillOptionHARDLIGHT"}, {"18", "FillOptionLIGHTEN"},
        {"14", "FillOptionMULTIPLY"},  {"16", "FillOptionOVERLAY"},   {"15", "FillOptionSCREEN"},
        {"22", "FillOptionSOFTLIGHT"}};
    for (const auto& o : kOptions) G().FillOptionNames->Add(Variant(LanguageText(o[1]).Text), o[0]);
}

} // namespace pv

/*
 * Moves templates, settings and images between the main SQLite database and the design held in
 * memory, both reached through DataCtx. A layer template is one Layer row plus LayerEntries rows,
 * whose Content text describes one layer each and whose OrdIndex gives the order. Saving walks the
 * design's layers and replaces the entries under a savepoint; loading takes a snapshot, rebuilds
 * the layers from the entries, binds their links to the new layers and refreshes the effects last.
 * The connection must be open first, then the settings, then the texts, which depend on the
 * language in the settings.
 */
#include "data/modDB.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "data/DataContext.h"
#include "data/LibraryValues.h"
#include "data/cIconRow.h"
#include "data/cConfig.h"
#include "data/cLayersEntries.h"
#include "model/LayerCodes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteSavepoint.h"
#include "platform/db/cRecordset.h"

namespace pv::modDB {

namespace {

// Raises when there is no connection, so that callers can use the reference without a test.
SqliteConnection& Cnn() {
    auto& ctx = DataCtx();
    if (!ctx.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return *ctx.Cnn;
}

// The cast gives null for an object of another type as well as for no object, and both are raised
// as a type mismatch.
std::shared_ptr<cSVGItem> AsLayer(const Variant& v) {
    auto layer = std::dynamic_pointer_cast<cSVGItem>(v.ToObject());
    if (!layer) Raise(vberr::TypeMismatch, "The collection holds no layer");
    return layer;
}

double NumberOr(const Variant& v, double dflt) {
    return v.IsNull() || v.IsEmpty() ? dflt : v.ToDouble();
}
std::string TextOr(const Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}
// True is stored as -1, as in Visual Basic, so a reader has to test for nonzero and not for 1.
Variant Flag(bool b) {
    return Variant(b ? -1 : 0);
}

// The number must use up the whole text between the spaces: "12a" fails because parsing stops at
// the a, and blanks alone fail as empty. The sign is cut off first because from_chars does not
// take a plus.
bool IsNumericText(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    double d;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && end == s.data() + s.size();
}

// Reads back the six parts that WriteLayerEntry stores with PartVariant; a part added on one side
// is needed on the other as well.
std::shared_ptr<cColorItem> ColorOf(const cLayersEntries& rec) {
    auto item = std::make_shared<cColorItem>();
    item->r(cLayersEntries::PartValue(rec.r()));
    item->G(cLayersEntries::PartValue(rec.G()));
    item->B(cLayersEntries::PartValue(rec.B()));
    item->H(cLayersEntries::PartValue(rec.H()));
    item->s(cLayersEntries::PartValue(rec.s()));
    item->l(cLayersEntries::PartValue(rec.l()));
    return item;
}

// The pieces travel as one array value for an "In (?)" condition, so IDs read from a stored entry
// do not become SQL text.
VariantArray IdList(const std::string& ids) {
    VariantArray list;
    for (auto& piece : Split(ids, ","))
        list.emplace_back(piece);
    return list;
}

// Keeps the order of the collection, which OrderByIds uses on loading: icons 7, 3 and 12 give
// "7,3,12".
std::string JoinIDs(const KeyedCollection& icons) {
    std::vector<std::string> ids;
    for (int i = 0; i < icons.Count(); ++i)
        ids.push_back(AsLayer(icons.ItemAt(i))->ID().ToString());
    return Join(ids, ",");
}

// The row of table under the name (any letter case), or a new row when there is none.
std::shared_ptr<cRecordset> RowByName(const std::string& sql, std::vector<Variant> params) {
    // With several matches the first row is the one changed. The recordset comes back standing on
    // the row to fill, and the caller sets the fields and finishes with SavedID.
    auto rs = Cnn().Query(sql, std::span<const Variant>(params));
    if (rs->RecordCount() == 0)
        rs->AddNew();
    else
        rs->MoveFirst();
    return rs;
}

// The save has to come before the ID is read, because a new row gets its ID from the database on
// insertion. The callers that test the result take 0 as a failed write.
int32_t SavedID(cRecordset& rs) {
    rs.SaveChanges();
    return rs.Fields("ID").Value().ToInt();
}

// Declared ahead because FillCurrentLayerList calls it above its definition.
bool LoadLayerList(int32_t layerID, bool loadBaseIcons);

} // namespace

namespace {

// The columns of a full image row and of a row without the drawing.
constexpr const char* kImageColumns =
    "[Images].ID, [Images].Name, SVG,[Styles].Name as Styles_Name,[Styles].ID as Styles_ID, "
    "[Themes].Name as Themes_Name,[Themes].ID as Themes_ID, Overlay, Zoom, OffsetX, OffsetY";
// NoDrawing lets a list tell an image without a usable drawing apart while the drawing itself
// stays in the database. A NULL has the type 'null', so the first test is already true; an empty
// text passes the first test and is caught by its length of 0.
constexpr const char* kRowColumns = "[Images].ID, [Images].Name, [Styles].Name as Styles_Name, "
                                    "[Themes].Name as Themes_Name, Overlay, Zoom, OffsetX, OffsetY, "
                                    "(typeof(SVG) Not In ('blob', 'text') Or length(SVG) = 0) as NoDrawing";

// The images with their style and theme, for a select list and what follows.
std::string SelectImages(std::string_view columns, std::string_view suffix) {
    // These are inner joins, so an image whose style or theme ID has no matching row does not
    // appear. The suffix goes into the statement as it stands; values belong in it as question
    // marks and are bound by the caller.
    return "Select " + std::string(columns) +
           " From Images "
           "join Themes on [Images].Themes_ID=[Themes].ID "
           "join Styles on [Images].Styles_ID=[Styles].ID " +
           std::string(suffix);
}

} // namespace

std::string CreateSQLSelectImages(std::string_view suffix) {
    return SelectImages(kImageColumns, suffix);
}

namespace {

// The image query of AddBaseSVGs and AddIconRows: the images of the style, the theme (each when above 0)
// and the condition, by name, with the columns given; with none of them, `statement` as it stands.
std::shared_ptr<cRecordset> QueryImages(int32_t styleID, int32_t themeID, std::string_view statement,
                                        const SqlCondition& condition, std::string_view columns) {
    // Style 3, theme 0 and the condition "Overlay <> 0" give "where Styles_ID = 3 And Overlay <> 0
    // order by [Images].Name". The condition is joined without brackets, so a condition that
    // contains an Or must bring its own.
    std::string sql;
    if (styleID > 0 || themeID > 0 || !condition.empty()) {
        std::vector<std::string> parts;
        if (styleID > 0) parts.push_back("Styles_ID = " + std::to_string(styleID));
        if (themeID > 0) parts.push_back("Themes_ID = " + std::to_string(themeID));
        if (!condition.empty()) parts.push_back(condition.Text);
        sql = SelectImages(columns, "where " + Join(parts, " And ") + " order by [Images].Name");
    } else {
        sql = std::string(statement);
    }
    return Cnn().Query(sql, std::span<const Variant>(condition.Values));
}

// The row at the recordset's current position. A stored value the library does not take (a row of an
// earlier build) is not read: the row keeps the defaults and names its fault.
std::shared_ptr<cIconRow> RowOf(cRecordset& rs) {
    auto row = std::make_shared<cIconRow>();
    row->ID = rs.Value("ID");
    const Variant name = rs.Value("Name"), overlay = rs.Value("Overlay"), zoom = rs.Value("Zoom"),
                  offsetX = rs.Value("OffsetX"), offsetY = rs.Value("OffsetY");
    // Only the first fault is kept: the name is checked only when the placement has passed. A name
    // that is text is taken over even beside a placement fault, so a faulty row can still be shown
    // by name, while overlay, zoom and offsets stay at their defaults together.
    row->Fault = libraryvalues::CheckPlacement(overlay, zoom, offsetX, offsetY);
    if (!row->Fault && !name.IsNull() && !name.IsString()) row->Fault = {libraryvalues::Fault::Cause::NotText, "Name"};
    if (name.IsString()) row->Name = name.AsString();
    if (!row->Fault) {
        row->Overlay = NumberOr(overlay, 0) != 0;
        // A missing zoom means 100, whereas a missing offset or overlay means 0.
        row->Zoom = NumberOr(zoom, 100);
        row->OffsetX = NumberOr(offsetX, 0);
        row->OffsetY = NumberOr(offsetY, 0);
    }
    row->Style = TextOr(rs.Value("Styles_Name"));
    row->Theme = TextOr(rs.Value("Themes_Name"));
    return row;
}

} // namespace

// Replaces the contents of the target, and of the fault map when one is given; nothing from an
// earlier call remains. Images with faults are added too, so a caller that cares must look at
// faults, which is keyed by image ID.
void AddBaseSVGs(KeyedCollection& target, int32_t styleID, int32_t themeID, std::string_view statement,
                 const SqlCondition& condition, bool keyByID, ImageFaults* faults) {
    target.RemoveAll();
    if (faults) faults->clear();
    auto rs = QueryImages(styleID, themeID, statement, condition, kImageColumns);
    const int n = rs->RecordCount();
    for (int row = 0; row < n; ++row) {
        // Record positions count from 1, the loop from 0.
        rs->AbsolutePosition(row + 1);
        const auto image = RowOf(*rs);
        const Variant svg = rs->Value("SVG");
        // The result of the drawing check is kept apart from the row's fault, because the two
        // decide different things. A row with a bad zoom and a good drawing reports the zoom but
        // keeps its drawing; a row with a bad drawing gets empty bytes, whichever fault is
        // reported.
        const libraryvalues::Fault noDrawing = libraryvalues::CheckDrawing(svg);
        if (!image->Fault) image->Fault = noDrawing;
        if (faults && image->Fault) faults->emplace(image->ID.ToLong(), image->Fault);
        // The ID behind the name keeps images of the same name apart: Sun with the ID 12 is stored
        // under "Sun12". With keyByID the key is "12" alone, so the image can be found without
        // knowing its name.
        target.Add(Variant(image->Layer(noDrawing ? Bytes() : svg.ToBytes())),
                   keyByID ? image->ID.ToString() : image->Name + image->ID.ToString());
    }
}

// Counterpart of AddBaseSVGs for lists: it adds cIconRow objects under the same name-and-ID keys
// but does not read the drawings. ReadSVGs can fetch those later by ID.
void AddIconRows(KeyedCollection& target, int32_t styleID, int32_t themeID, const SqlCondition& condition) {
    target.RemoveAll();
    // Every image when nothing narrows the choice.
    auto rs = QueryImages(styleID, themeID, SelectImages(kRowColumns, "order by [Images].Name"), condition,
                          kRowColumns);
    const int n = rs->RecordCount();
    for (int row = 0; row < n; ++row) {
        rs->AbsolutePosition(row + 1);
        const auto image = RowOf(*rs);
        // The drawing was not read, so a Null stands in for it to get the fault CheckDrawing
        // reports for a missing one. A placement or name fault found earlier is kept.
        if (!image->Fault && rs->Value("NoDrawing").ToBool()) image->Fault = libraryvalues::CheckDrawing(Variant::Null());
        const std::string key = image->Name + image->ID.ToString();
        target.Add(Variant(image), key);
    }
}

// An ID without a row, or with a drawing that fails the check, is simply absent from the result,
// so callers must look an ID up instead of expecting an entry. An ID given twice still yields one
// entry.
std::unordered_map<int64_t, Bytes> ReadSVGs(const std::vector<int64_t>& ids) {
    // In pieces: a statement takes a bounded number of values.
    constexpr size_t kPiece = 500;
    std::unordered_map<int64_t, Bytes> svgs;
    for (size_t first = 0; first < ids.size(); first += kPiece) {
        VariantArray piece;
        // 1200 IDs are asked for in pieces of 500, 500 and 200; the test against the size ends the
        // last one early.
        for (size_t i = first; i < ids.size() && i < first + kPiece; ++i) piece.emplace_back(ids[i]);
        auto rs = Cnn().Query("Select ID, SVG From Images Where ID In (?)", {Variant(std::move(piece))});
        for (int row = 0; row < rs->RecordCount(); ++row) {
            const Variant svg = rs->ValueMatrix(row, 1);
            if (!libraryvalues::CheckDrawing(svg)) svgs[rs->ValueMatrix(row, 0).ToLong()] = svg.ToBytes();
        }
    }
    return svgs;
}

void AddOverlaySVGs(KeyedCollection& target, const std::string& style) {
    // The condition is never empty, so the empty statement is not used. Here the keys are the bare
    // image IDs.
    AddBaseSVGs(target, 0, 0, "", {"[Styles].Name = ? And Overlay <> 0", {Variant(style)}}, true);
}

void SelectStylesAndThemes() {
    auto& ctx = DataCtx();
    // The distinct pairs come from the style and theme index alone; the names are joined to the few pairs,
    // not to every image of the library. The IDs order rows whose names are equal.
    std::string sql =
        "SELECT [Styles].Name as Styles_Name, Styles_ID, [Themes].Name as Themes_Name, Themes_ID "
        "from (Select Distinct Styles_ID, Themes_ID from Images) as Pairs "
        "join Themes on Pairs.Themes_ID=[Themes].ID "
        "join Styles on Pairs.Styles_ID=[Styles].ID ";
    // Outside design mode one style is held back from the list. The space at the end of the text
    // is needed because the order clause is appended directly.
    if (!ctx.InDesignMode) sql += "where [Styles].Name<>'Pellavine' ";
    sql += "order by Styles_Name, Themes_Name, Styles_ID, Themes_ID";
    ctx.rsStylesThemes = Cnn().Query(sql);
}

void OpenConfig() {
    auto& ctx = DataCtx();
    // The height is handed over as a function, so it can be asked for at the time of use. The
    // function refers to the data context itself, which therefore has to outlive the settings
    // object.
    auto displayHeight = [&ctx] { return ctx.PrimaryDisplayHeight(); };
    ctx.GConfig = std::make_shared<cConfig>(ctx.Cnn, cConfig::Environment{ctx.AppPath, displayHeight});
}

// Must run after OpenConfig, as the language comes from the settings. The recordset holds the
// texts of that one language, so a change of language needs another call.
void OpenTexts() {
    auto& ctx = DataCtx();
    if (!ctx.ResourcesCnn) Raise(vberr::ObjectNotSet, "The resource database is not open");
    if (!ctx.GConfig) Raise(vberr::ObjectNotSet, "The settings are not open");
    ctx.rsTexts = ctx.ResourcesCnn->Query("Select * From Texts where Language_ID = " +
                                          std::to_string(ctx.GConfig->Language_ID()));
}

// Creates the template's Layer row or overwrites the one of the same name. The name is trimmed
// before both the lookup and the storing: saving " Sunset " over "sunset" changes the spelling to
// "Sunset" but keeps the row and its ID. The entries are not touched here; the callers replace
// them under the returned ID.
int32_t WriteLayer(const std::string& name, const std::string& description, const Bytes& thumbnail,
                   int32_t opacity, bool useOpacity) {
    const std::string n = Trim(name);
    auto rs = RowByName("Select * From Layer Where Name = ? COLLATE NOCASE", {Variant(n)});
    rs->Fields("Name").Value(Variant(n));
    rs->Fields("Description").Value(Variant(Trim(description)));
    rs->Fields("Thumbnail").Value(Variant(thumbnail));
    rs->Fields("Opacity").Value(Variant(opacity));
    rs->Fields("UseOpacity").Value(Flag(useOpacity));
    return SavedID(*rs);
}

// Appends one entry for a layer and does not look for an existing one, so the caller must first
// have deleted the old entries of the template.
int32_t WriteLayerEntry(int32_t layerID, const std::string& key, int32_t ordIndex, cSVGItem& layer,
                        bool isBase) {
    cDesign& design = DataCtx().Design();
    // The condition is never true: the query yields the columns but no rows, which gives an empty
    // recordset to add to.
    auto rs = Cnn().Query("Select * From LayerEntries Where 1=0");
    rs->AddNew();
    rs->Fields("Layer_ID").Value(Variant(layerID));
    rs->Fields("OrdIndex").Value(Variant(ordIndex));

    cLayersEntries rec;
    rec.Key(key);
    rec.IsBaseEntry(isBase);
    // A list of icons keeps the one the layer shows: a load shows it again.
    if (isBase) {
        // With the base icons 7, 3 and 12 and the layer showing 3, the entry stores "7,3,12" as
        // its list and "3" as the shown image.
        rec.ImageIDs(JoinIDs(design.BaseIcons()));
        rec.ShownImageID(layer.ID().ToString());
    } else if (layer.UseAsOverlay() && design.OverlayIcons().Count() > 1) {
        rec.ImageIDs(JoinIDs(design.OverlayIcons()));
        rec.ShownImageID(layer.ID().ToString());
    } else {
        // An overlay layer also comes here when the design has at most one overlay icon; its own
        // image ID is then the whole list.
        rec.ImageIDs(layer.ID().ToString());
    }
    rec.Settings(layer.Settings());
    // Which layer a link names is stored only where several layers share its key: a template of
    // distinct keys is stored as it always was.
    auto shared = [&](const std::string& k) {
        // Counting stops at the second match, since only "more than one" matters. Letter case is
        // ignored, as in the key comparison when the links are bound on loading.
        int n = 0;
        for (int i = 0; i < design.LayerCount() && n < 2; ++i)
            if (EqualsNoCase(design.KeyAt(i), k)) ++n;
        return n > 1;
    };
    if (shared(key)) rec.Uid("LayerUid", layer.LayerUid());
    // The linked layer is asked for only when at least two layers carry its key, so a link to a
    // key that is gone or unique stores no identity.
    if (shared(layer.EffSymbolKey())) rec.Uid("EffSymbolUid", design.SymbolOf(layer)->LayerUid());
    if (shared(layer.EffBGKey())) rec.Uid("EffBGUid", design.BackgroundOf(layer)->LayerUid());
    if (shared(layer.ClipIBaseKey()))
        rec.Uid("ClipIBaseUid", design.LinkedLayer(layer.ClipIBaseKey(), layer.ClipIBaseUid())->LayerUid());
    if (shared(layer.ClipIOverlayKey()))
        rec.Uid("ClipIOverlayUid", design.LinkedLayer(layer.ClipIOverlayKey(), layer.ClipIOverlayUid())->LayerUid());
    rec.Visible(layer.Visible());
    rec.ColorFilter(layer.Filter());
    rec.FillOptions(layer.FillOptions());
    auto color = layer.ColorItem();
    // A layer without a colour item writes the parts of a fresh one. The object has to live as
    // long as the reference c, which is why it is not a temporary.
    cColorItem none;
    const cColorItem& c = color ? *color : none;
    rec.r(cLayersEntries::PartVariant(c.r()));
    rec.G(cLayersEntries::PartVariant(c.G()));
    rec.B(cLayersEntries::PartVariant(c.B()));
    rec.H(cLayersEntries::PartVariant(c.H()));
    rec.s(cLayersEntries::PartVariant(c.s()));
    rec.l(cLayersEntries::PartVariant(c.l()));

    // The content text is taken after all parts of rec are set; a part set below this line would
    // not reach the row.
    rs->Fields("Content").Value(Variant(rec.Content()));
    return SavedID(*rs);
}

bool WriteCurrentLayerList(const std::string& name, const std::string& description, const Bytes& thumbnail,
                           int32_t opacity, bool useOpacity) {
    cDesign& design = DataCtx().Design();
    SqliteConnection& cnn = Cnn();
    // Covers the Layer row, the removal of the old entries and the new ones as one unit. Each
    // return of false leaves before Commit.
    SqliteSavepoint write(cnn);
    const int32_t id = WriteLayer(name, description, thumbnail, opacity, useOpacity);
    if (id == 0) return false;
    // WriteLayer reuses the row of an existing name, so the ID may still have the entries of the
    // previous save. They have to go before the new ones are added, or a load would read both
    // sets.
    if (!cnn.ExecuteSql("Delete From LayerEntries Where Layer_ID=" + std::to_string(id))) return false;
    for (int i = 0; i < design.LayerCount(); ++i) {
        // The position in the design becomes OrdIndex, which LoadLayerList sorts by to rebuild the
        // same stacking. The layer under "_BaseIco" is the one marked as the base entry.
        const std::string key = design.KeyAt(i);
        if (WriteLayerEntry(id, key, i, *design.LayerAt(i), key == "_BaseIco") == 0) return false;
    }
    write.Commit();
    return true;
}

// Stores entries that already exist as Content texts, without looking at the design. The order of
// the vector becomes OrdIndex. The result is the template's ID, or 0 when nothing was stored.
int32_t WriteTemplateContents(const std::string& name, const std::string& description, const Bytes& thumbnail,
                              int32_t opacity, bool useOpacity, const std::vector<std::string>& contents) {
    // An empty list is refused before anything is written, so it cannot strip an existing template
    // of the same name of its entries.
    if (contents.empty()) return 0;
    SqliteConnection& cnn = Cnn();
    SqliteSavepoint write(cnn);
    const int32_t id = WriteLayer(name, description, thumbnail, opacity, useOpacity);
    if (id == 0) return 0;
    if (!cnn.ExecuteSql("Delete From LayerEntries Where Layer_ID=" + std::to_string(id))) return 0;
    auto rs = cnn.Query("Select * From LayerEntries Where 1=0");
    for (size_t i = 0; i < contents.size(); ++i) {
        rs->AddNew();
        rs->Fields("Layer_ID").Value(Variant(id));
        rs->Fields("OrdIndex").Value(Variant(static_cast<int32_t>(i)));
        rs->Fields("Content").Value(Variant(contents[i]));
    }
    // All rows are gathered in the one recordset and saved together.
    rs->SaveChanges();
    write.Commit();
    return id;
}

// Returns false when there was no template with the ID, and raises when a statement fails, so the
// caller can tell the two apart.
bool DeleteLayerTemplate(int32_t layerID) {
    SqliteConnection& cnn = Cnn();
    SqliteSavepoint write(cnn);
    const std::string id = std::to_string(layerID);
    // The entries go first because they refer to the Layer row by its ID.
    if (!cnn.ExecuteSql("Delete From LayerEntries Where Layer_ID=" + id))
        Raise(dberr::Failed, cnn.LastError());
    if (!cnn.ExecuteSql("Delete From Layer Where ID=" + id)) Raise(dberr::Failed, cnn.LastError());
    // The count belongs to the latest statement, so it must be read directly after the deletion
    // from Layer; otherwise it would tell of something else.
    const bool found = cnn.AffectedRows() > 0;
    write.Commit();
    return found;
}

// Makes the image IDs of an entry fit the images that this database has, and changes only the
// entry in memory. LoadLayerList skips an entry for which the result is false.
bool CheckContent(cLayersEntries& entry) {
    return Trap("cwImportTemplate:CheckContent", [&] {
        SqliteConnection& cnn = Cnn();
        const std::string fallback = std::to_string(DataCtx().DefaultImageID);
        // A throwaway layer takes in the settings text, because only the settings tell whether the
        // entry is an overlay and so carries a list of IDs.
        cSVGItem scratch;
        scratch.Settings(entry.Settings());
        auto exists = [&](const std::string& id) {
            return cnn.Query("Select ID From Images Where ID = ?", {Variant(id)})->RecordCount() == 1;
        };
        if (entry.IsBaseEntry() || scratch.UseAsOverlay()) {
            const auto pieces = Split(entry.ImageIDs(), ",");
            std::vector<std::string> kept;
            for (const auto& p : pieces)
                if (exists(p)) kept.push_back(p);
            // If 99 is missing, "7,99,12" becomes "7,12". If none of the IDs exists, the default
            // image takes the place of the whole list. A complete list is left exactly as it was
            // stored.
            if (kept.empty())
                entry.ImageIDs(fallback);
            else if (kept.size() < pieces.size())
                entry.ImageIDs(Join(kept, ","));
        } else {
            const std::string id = entry.ImageIDs();
            // Only a number can be the ID of an image row; an entry with any other text here is
            // left alone and not turned into the default image.
            if (IsNumericText(id) && !exists(id)) entry.ImageIDs(fallback);
        }
    });
}

int32_t ReadDefaultImageID() {
    auto rs = Cnn().Query("Select top 1 ID From Images Where Styles_ID = 1");
    if (rs->RecordCount() < 1) return 0;
    return rs->ValueMatrix(0, 0).ToInt();
}

namespace {
// The items of a collection, to put back when a load fails half-way.
struct Snapshot {
    // Records keys and items in the order of the collection, so that adding them back one after
    // the other gives the same order.
    explicit Snapshot(const KeyedCollection& c) {
        for (int i = 0; i < c.Count(); ++i)
            items.emplace_back(c.KeyByIndex(i), c.ItemAt(i));
    }
    void RestoreInto(KeyedCollection& target) const {
        // The target may hold part of a failed load; it is emptied so that those items neither
        // remain nor clash with the restored keys.
        target.RemoveAll();
        for (auto& [key, item] : items)
            target.Add(item, key);
    }
    std::vector<std::pair<std::string, Variant>> items;
};
} // namespace

// Loads a template into the design, all or nothing. An exception from the loader is passed on to
// the caller after the old layers and the three icon lists are back.
bool FillCurrentLayerList(int32_t layerID, bool loadBaseIcons) {
    cDesign& design = DataCtx().Design();
    // A template that fails to load leaves the design as it was, not half replaced.
    const Snapshot layers(design.DesignLayers()), selected(design.SelectedIcons()), base(design.BaseIcons()),
        overlays(design.OverlayIcons());
    try {
        // The loader builds what follows the loaded layers itself.
        bool loaded = false;
        design.Restore([&] { loaded = LoadLayerList(layerID, loadBaseIcons); });
        return loaded;
    } catch (...) {
        // The icon lists are put back before the layers. The layers go through ClearLayers and
        // AddLayer and not straight into the collection, so that the design handles them as it
        // does other layers.
        selected.RestoreInto(design.SelectedIcons());
        base.RestoreInto(design.BaseIcons());
        overlays.RestoreInto(design.OverlayIcons());
        design.ClearLayers();
        for (auto& [key, item] : layers.items)
            design.AddLayer(AsLayer(item), key);
        // Sent after everything is restored, so that listeners find the old state complete.
        design.NotifySelectedIconsChanged();
        throw;
    }
}

namespace {
// The icons in the order of the stored IDs (the query gives them by name), so that the design shows and
// steps through them as it did when it was saved.
void OrderByIds(KeyedCollection& icons, const std::string& ids) {
    // For the stored IDs "7,3,12" and icons that arrive as 12, 3, 7, the result is 7, 3, 12. The
    // items are copied out first because the collection is emptied and filled again.
    std::vector<std::pair<Variant, std::string>> entries;
    for (int32_t i = 0; i < icons.Count(); ++i) entries.emplace_back(icons.ItemAt(i), icons.KeyAt(i));
    icons.RemoveAll();
    for (const std::string& piece : Split(ids, ",")) {
        const std::string id = Trim(piece);
        for (auto& [item, key] : entries)
            if (!key.empty() && AsLayer(item)->ID().ToString() == id) {
                icons.Add(item, key);
                // An emptied key marks an icon as placed, so an ID that occurs twice in the list
                // does not add it a second time.
                key.clear();
            }
    }
    // Icons whose ID is not in the list are kept and follow at the end in the order in which they
    // came.
    for (const auto& [item, key] : entries)
        if (!key.empty()) icons.Add(item, key);
}

// The position of the icon with the image ID among icons; -1 when it is not there (or no ID is given).
int32_t IndexOfImage(const KeyedCollection& icons, const std::string& id) {
    if (id.empty()) return -1;
    for (int32_t i = 0; i < icons.Count(); ++i)
        if (AsLayer(icons.ItemAt(i))->ID().ToString() == id) return i;
    return -1;
}

// Works in passes: first each entry becomes a layer, then the links are bound, then the effects
// are settled and refreshed. Links and effects must wait, since an entry may refer to a layer that
// comes later in the order. Failure shows as an exception, which FillCurrentLayerList answers by
// restoring the design; entries that cannot be used are skipped without one.
bool LoadLayerList(int32_t layerID, bool loadBaseIcons) {
    cDesign& design = DataCtx().Design();
    std::vector<std::string> effectKeys;
    // Remembers the keys of effect layers for the last pass, each once whatever its letter case.
    auto noteEffect = [&](const std::string& key, const cSVGItem& layer) {
        if (layer.EffType() == EffType::None) return;
        if (std::none_of(effectKeys.begin(), effectKeys.end(),
                         [&](const std::string& k) { return EqualsNoCase(k, key); }))
            effectKeys.push_back(key);
    };
    // The loaded layers get identities of their own; the stored ones only tell which layer a link names.
    struct Loaded {
        std::shared_ptr<cSVGItem> layer;
        uint64_t stored, symbol, background, base, overlay;
    };
    std::vector<Loaded> loaded;
    // Takes the stored identities while the entry is at hand, as the layer itself is given new
    // ones. Base entries may find no layer, hence the test.
    auto noteLayer = [&](const std::shared_ptr<cSVGItem>& layer, const cLayersEntries& rec) {
        if (layer)
            loaded.push_back({layer, rec.Uid("LayerUid"), rec.Uid("EffSymbolUid"), rec.Uid("EffBGUid"),
                              rec.Uid("ClipIBaseUid"), rec.Uid("ClipIOverlayUid")});
    };

    auto rs = Cnn().Query("Select * From LayerEntries Where Layer_ID=" + std::to_string(layerID) +
                          " Order By OrdIndex");
    // The old layers and overlay icons go in any case; the base and selected icons stay when
    // loadBaseIcons is false, so a template can be applied to the icons already chosen.
    design.ClearLayers();
    design.OverlayIcons().RemoveAll();
    if (loadBaseIcons) {
        design.BaseIcons().RemoveAll();
        design.SelectedIcons().RemoveAll();
        design.NotifySelectedIconsChanged();
    }

    const int contentField = rs->FieldIndex("Content");
    for (int row = 0; row < rs->RecordCount(); ++row) {
        cLayersEntries rec;
        rec.Content(TextOr(rs->ValueMatrix(row, contentField)));
        cSVGItem scratch;
        // The settings are read into a scratch layer first, because they decide which of the
        // branches below builds the real one.
        scratch.Settings(rec.Settings());
        const int32_t effType = scratch.EffType();

        if (rec.IsBaseEntry()) {
            if (!CheckContent(rec)) continue;
            if (loadBaseIcons) {
                AddBaseSVGs(design.SelectedIcons(), 0, 0, "",
                            {"[Images].ID In (?)", {Variant(IdList(rec.ImageIDs()))}}, false);
                // AddBaseSVGs delivers the icons sorted by name, so the stored order has to be put
                // back before the selection is updated from them.
                OrderByIds(design.SelectedIcons(), rec.ImageIDs());
            }
            design.NotifySelectedIconsChanged();
            // Has to follow the filling of SelectedIcons and come before the lines below, which
            // read the base layer and the base icons.
            design.UpdateSelection(true);
            if (auto layer = design.Layer("_BaseIco")) {
                // The template's own icons: the one it was saved with shows, before its settings go on.
                if (const int32_t shown = IndexOfImage(design.BaseIcons(), rec.ShownImageID());
                    loadBaseIcons && shown > 0) {
                    // Reached only for a position above 0. The first icon, an unknown image or an
                    // entry without a shown image leaves what UpdateSelection has set up.
                    design.SelectionIndex(*layer, shown);
                    design.ShowIcon(*layer, *AsLayer(design.BaseIcons().ItemAt(shown)));
                }
                layer->Filter(rec.ColorFilter());
                layer->Settings(rec.Settings());
                layer->FillOptions(rec.FillOptions());
                layer->ColorItem(*ColorOf(rec));
                layer->Visible(rec.Visible());
                if (layer->EffIsLine()) layer->SettingsRefresh();
                noteLayer(layer, rec);
            }
        } else if (scratch.UseAsOverlay()) {
            if (!CheckContent(rec)) continue;
            AddBaseSVGs(design.OverlayIcons(), 0, 0, "",
                        {"[Images].ID In (?)", {Variant(IdList(rec.ImageIDs()))}}, false);
            if (design.OverlayIcons().Count() == 0) continue;
            // A position of -1, from an entry that names no shown image or one that is gone,
            // becomes 0, so the first icon is shown. The list is known not to be empty here.
            const int32_t at = std::max(0, IndexOfImage(design.OverlayIcons(), rec.ShownImageID()));
            auto shown = AsLayer(design.OverlayIcons().ItemAt(at));
            auto layer = std::make_shared<cSVGItem>();
            layer->Init(shown->ID(), shown->SvgBytesRef(), shown->FriendlyName(), ColorOf(rec), rec.Visible(),
                        rec.ColorFilter(), rec.FillOptions(), rec.Settings(), true, nullptr);
            design.AddLayer(layer, rec.Key());
            if (layer->EffIsLine()) layer->SettingsRefresh();
            noteEffect(rec.Key(), *layer);
            noteLayer(layer, rec);
            design.SelectionIndex(*layer, at);
        } else if (effType == EffType::LongShadow || effType == EffType::WallShadow || effType == EffType::Mirroring ||
                   !scratch.TextContent().empty()) {
            // These layers have no image behind them, so CheckContent is not run and the drawing
            // starts out empty. Glow appears in the choice because a glow with text content also
            // comes this way; a glow made from an image takes the last branch.
            const char* display = effType == EffType::LongShadow   ? "Long Shadow"
                                  : effType == EffType::WallShadow ? "Wall Shadow"
                                  : effType == EffType::Mirroring  ? "Mirroring"
                                  : effType == EffType::Glow       ? "Glow"
                                                                   : "Text";
            auto layer = std::make_shared<cSVGItem>();
            layer->Init(Variant(rec.ImageIDs()), Bytes(), display, ColorOf(rec), rec.Visible(),
                        rec.ColorFilter(), rec.FillOptions(), rec.Settings(), true, nullptr);
            design.AddLayer(layer, rec.Key());
            // Effect layers are drawn in the effect pass; a text layer gets its drawing here, as only a
            // filter other than -1 and 0 has already made it.
            if (layer->EffType() == EffType::None && layer->SvgBytesRef().empty()) layer->SettingsRefresh();
            noteEffect(rec.Key(), *layer);
            noteLayer(layer, rec);
        } else {
            if (!CheckContent(rec)) continue;
            // The image row supplies the drawing, name, style and theme; the colours, filter and
            // settings come from the entry.
            auto img = Cnn().Query(CreateSQLSelectImages("where [Images].ID = ?"), {Variant(rec.ImageIDs())});
            // CheckContent lets an ID that is not a number pass, and the default image may be
            // missing as well, so the row can still be absent. The layer is then left out.
            if (img->RecordCount() == 0) continue;
            img->MoveFirst();
            // A value the library does not take (a row of an earlier build) gives the default.
            const Variant svg = img->Value("SVG"), overlay = img->Value("Overlay");
            auto layer = std::make_shared<cSVGItem>();
            layer->Init(img->Value("ID"), libraryvalues::CheckDrawing(svg) ? Bytes() : svg.ToBytes(), TextOr(img->Value("Name")),
                        ColorOf(rec), rec.Visible(), rec.ColorFilter(), rec.FillOptions(), rec.Settings(),
                        true, nullptr);
            layer->Style(TextOr(img->Value("Styles_Name")));
            layer->Theme(TextOr(img->Value("Themes_Name")));
            // A glow made from an image is named as the glow command names it.
            if (layer->EffType() == EffType::Glow) layer->FriendlyName("Glow");
            design.AddLayer(layer, rec.Key());
            // Only a valid, nonzero value makes the layer an overlay; NULL and rejected values
            // count as no.
            layer->IsOverlay(!libraryvalues::CheckFlag(overlay, "Overlay") && NumberOr(overlay, 0) != 0);
            if (layer->EffIsLine()) layer->SettingsRefresh();
            noteEffect(rec.Key(), *layer);
            noteLayer(layer, rec);
        }
    }

    // Each link names the layer stored with its identity; without one (an older template), the top-most
    // layer of its key, as it did when the template was saved.
    auto bind = [&](const std::string& key, uint64_t stored) -> uint64_t {
        // Takes a stored identity and returns the one the layer has now. If the link stored 41
        // under the key "Sun", the loaded layer that was stored as 41 and has that key in any
        // letter case is chosen. A link without a key gives 0, as does a key that no layer has.
        if (key.empty()) return 0;
        if (stored != 0)
            for (const Loaded& l : loaded)
                if (l.stored == stored && EqualsNoCase(design.KeyOf(l.layer.get()), key)) return l.layer->LayerUid();
        auto top = design.Layer(key);
        return top ? top->LayerUid() : 0;
    };
    // Runs after the last entry is loaded, so that a link can point to a layer above or below its
    // own.
    for (const Loaded& l : loaded) {
        cSVGItem& layer = *l.layer;
        layer.EffSymbolUid(bind(layer.EffSymbolKey(), l.symbol));
        layer.EffBGUid(bind(layer.EffBGKey(), l.background));
        layer.ClipIBaseUid(bind(layer.ClipIBaseKey(), l.base));
        layer.ClipIOverlayUid(bind(layer.ClipIOverlayKey(), l.overlay));
    }

    // Effect layers whose symbol layer did not load go; a missing background only loses its key.
    for (const auto& key : effectKeys) {
        auto layer = design.Layer(key);
        if (!layer) continue;
        const std::string symbol = layer->EffSymbolKey();
        if (!symbol.empty()) {
            const std::string bg = layer->EffBGKey();
            // The key is emptied before the refresh below, so that the effect is not drawn against
            // a background that is not there.
            if (!bg.empty() && !design.HasLayer(bg)) layer->EffBGKey("");
            if (!design.HasLayer(symbol)) {
                design.RemoveLayer(key);
                continue;
            }
        }
        // Effect layers are refreshed only now, when their links are bound and keys without a
        // layer are dealt with.
        layer->SettingsRefresh();
    }
    // Layers clipped by an overlay come after the effects, because the pass above may have removed
    // or refreshed the layer they are clipped by.
    for (int i = 0; i < design.LayerCount(); ++i) {
        auto layer = design.LayerAt(i);
        if (!layer->ClipIOverlayKey().empty()) layer->SettingsRefresh();
    }
    return true;
}
} // namespace

// Stores the colour side of one layer under a name, replacing the row of the same name in any
// letter case. The Gradient column takes the layer's whole settings text, and scope goes unchanged
// into Layers.
int32_t WriteColorSettings(const std::string& name, const std::string& description, int32_t scope,
                           cSVGItem& layer) {
    const cDesign& design = DataCtx().Design();
    const std::string n = Trim(name);
    auto rs = RowByName("Select * From ColorFilter Where Name = ? COLLATE NOCASE", {Variant(n)});
    rs->Fields("Name").Value(Variant(n));
    rs->Fields("Description").Value(Variant(Trim(description)));
    rs->Fields("ColorFilter").Value(Variant(layer.Filter()));
    rs->Fields("OldColors").Value(Variant(layer.RCOldColorString()));
    rs->Fields("NewColors").Value(Variant(layer.RCNewColorString()));
    rs->Fields("Gradient").Value(Variant(layer.Settings()));
    auto color = layer.ColorItem();
    cColorItem none;
    const cColorItem& c = color ? *color : none;
    // A colour part without a value is stored as NULL, which keeps "not set" distinct from 0.
    auto part = [](const cColorItem::Part& p) { return p ? Variant(*p) : Variant::Null(); };
    rs->Fields("R").Value(part(c.r()));
    rs->Fields("G").Value(part(c.G()));
    rs->Fields("B").Value(part(c.B()));
    rs->Fields("H").Value(part(c.H()));
    rs->Fields("S").Value(part(c.s()));
    rs->Fields("L").Value(part(c.l()));
    rs->Fields("Layers").Value(Variant(scope));
    rs->Fields("UseGlobalOpacity").Value(Flag(design.UseGlobalOpacity()));
    // One column serves both cases: with the global opacity switched on its value is stored,
    // otherwise the layer's own as a whole number. UseGlobalOpacity in the same row tells which of
    // the two it is.
    rs->Fields("Opacity").Value(Variant(design.UseGlobalOpacity() ? design.GlobalOpacity() : CLng(layer.Opacity())));
    return SavedID(*rs);
}

// Names are unique only within a kind: "Sunset" of kind 1 and "sunset" of kind 2 are two rows,
// while a second save as kind 1 overwrites the first and keeps its ID.
int32_t WriteSettings(int32_t kind, const std::string& name, const std::string& description,
                      const std::string& settings, const Bytes& thumbnail) {
    const std::string n = Trim(name);
    auto rs = RowByName("Select * From Templates Where TemplateTypes_ID = ? And Name = ? COLLATE NOCASE",
                        {Variant(kind), Variant(n)});
    rs->Fields("TemplateTypes_ID").Value(Variant(kind));
    rs->Fields("Name").Value(Variant(n));
    rs->Fields("Description").Value(Variant(Trim(description)));
    rs->Fields("Settings").Value(Variant(settings));
    rs->Fields("Thumbnail").Value(Variant(thumbnail));
    return SavedID(*rs);
}

} // namespace pv::modDB

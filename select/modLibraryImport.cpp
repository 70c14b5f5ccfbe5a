#include "select/modLibraryImport.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "data/modDB.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteSavepoint.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FileSystem.h"
#include "platform/io/FolderFiles.h"
#include "select/DrawingProtocol.h"
#include "select/DrawingWorkers.h"

namespace pv::modLibraryImport {

static_assert(MaxDrawingBytes == drawingprotocol::kMaxDrawingBytes);
static_assert(DrawingWorkers::Limits{}.deadline == std::chrono::seconds(MaxDrawingSeconds));

namespace {

constexpr int32_t kStoredTrue = -1;

const char* TableOf(Classification table) { return table == Classification::Style ? "Styles" : "Themes"; }

// Names match as SQLite's NOCASE collation matches them: ASCII letters without regard to case.
std::string NoCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// The IDs of a table's rows by their names (the first by ID where two names differ only in case).
using NameIDs = std::map<std::string, int32_t>;

NameIDs ReadNameIDs(SqliteConnection& cnn, Classification table) {
    NameIDs ids;
    auto rs = cnn.Query(std::string("Select ID, Name From ") + TableOf(table) + " Order By ID");
    for (int row = 0; row < rs->RecordCount(); ++row) {
        const Variant name = rs->ValueMatrix(row, 1);
        if (!name.IsNull()) ids.emplace(NoCase(name.ToString()), rs->ValueMatrix(row, 0).ToInt());
    }
    return ids;
}

// The ID of a name in the list; 0 when the name is NULL or missing.
int32_t IDOf(const NameIDs& ids, const Variant& name) {
    if (name.IsNull()) return 0;
    const auto found = ids.find(NoCase(name.ToString()));
    return found == ids.end() ? 0 : found->second;
}

// Adds the file's names that the library lacks; true when one was added. None in the file: false in
// `any`.
bool AddMissingNames(SqliteConnection& main, SqliteConnection& file, Classification table, bool& any) {
    auto names = file.Query(std::string("Select Name From ") + TableOf(table));
    any = names->RecordCount() > 0;
    NameIDs known = ReadNameIDs(main, table);
    bool added = false;
    for (int row = 0; row < names->RecordCount(); ++row) {
        const Variant name = names->ValueMatrix(row, 0);
        // A nameless row cannot be matched: no image can be filed under it by name.
        if (name.IsNull() || known.count(NoCase(name.ToString()))) continue;
        auto rs = main.Query(std::string("Select * From ") + TableOf(table) + " Where 1=0");
        rs->AddNew();
        rs->Fields("Name").Value(name);
        rs->SaveChanges();
        known.emplace(NoCase(name.ToString()), rs->Value("ID").ToInt());
        added = true;
    }
    return added;
}

bool HasIconTables(SqliteConnection& cnn) {
    auto rs = cnn.Query("Select count(*) From sqlite_master Where type = 'table' And "
                        "Name In ('Styles', 'Themes', 'Images') COLLATE NOCASE");
    return rs->ValueMatrix(0, 0).ToInt() == 3;
}

// The tables have the columns the merge reads.
bool HasIconColumns(SqliteConnection& cnn) {
    const std::pair<const char*, std::vector<const char*>> tables[] = {
        {"Styles", {"ID", "Name"}},
        {"Themes", {"ID", "Name"}},
        {"Images", {"ID", "Name", "SVG", "Styles_ID", "Themes_ID", "Overlay", "Zoom", "OffsetX", "OffsetY"}},
    };
    for (const auto& [table, columns] : tables) {
        std::vector<Variant> values{Variant(table)};
        std::string marks;
        for (const char* c : columns) {
            values.emplace_back(c);
            marks += marks.empty() ? "?" : ", ?";
        }
        auto rs = cnn.Query("Select count(Distinct lower(name)) From pragma_table_info(?) Where name COLLATE NOCASE In (" +
                                marks + ")",
                            values);
        if (rs->ValueMatrix(0, 0).ToInt() != int(columns.size())) return false;
    }
    return true;
}

// "Image 40": a row by its ID, or by its place in the result when its ID is no whole number.
std::string RowName(const char* table, const Variant& id, int row) {
    return std::string(table) + " " + (libraryvalues::CheckID(id, "ID") ? "#" + std::to_string(row + 1) : id.ToString());
}

// Every row of the file's styles (themes): an ID of its own, a name the library takes or none (a nameless
// row is left out).
void CheckClassifications(SqliteConnection& file, Classification table) {
    using libraryvalues::Fault;
    auto rs = file.Query(std::string("Select ID, Name From ") + TableOf(table));
    const char* row = table == Classification::Style ? "Style" : "Theme";
    std::set<int64_t> ids;
    for (int r = 0; r < rs->RecordCount(); ++r) {
        const Variant id = rs->ValueMatrix(r, 0);
        if (Fault f = libraryvalues::CheckID(id, "ID")) throw RowRefused(RowName(row, id, r), f);
        if (!ids.insert(id.ToLong()).second) throw RowRefused(RowName(row, id, r), {Fault::Cause::Repeated, "ID"});
        if (Fault f = libraryvalues::CheckName(rs->ValueMatrix(r, 1), "Name")) throw RowRefused(RowName(row, id, r), f);
    }
}

// Every image the merge would take: an ID of its own (an image filed under two styles or themes would come
// twice), a name the library takes or none, a drawing, the favourite mark, zoom and offsets.
void CheckImages(cRecordset& images) {
    using libraryvalues::Fault;
    const auto column = [&](const char* name) { return images.FieldIndex(name); };
    const int id = column("ID"), name = column("Name"), svg = column("SVG"), overlay = column("Overlay"),
              zoom = column("Zoom"), offsetX = column("OffsetX"), offsetY = column("OffsetY");
    std::set<int64_t> ids;
    for (int r = 0; r < images.RecordCount(); ++r) {
        const Variant key = images.ValueMatrix(r, id);
        const auto refuse = [&](const Fault& f) { throw RowRefused(RowName("Image", key, r), f); };
        if (Fault f = libraryvalues::CheckID(key, "ID")) refuse(f);
        if (!ids.insert(key.ToLong()).second) refuse({Fault::Cause::Repeated, "ID"});
        if (Fault f = libraryvalues::CheckName(images.ValueMatrix(r, name), "Name")) refuse(f);
        if (Fault f = libraryvalues::CheckDrawing(images.ValueMatrix(r, svg))) refuse(f);
        if (Fault f = libraryvalues::CheckPlacement(images.ValueMatrix(r, overlay), images.ValueMatrix(r, zoom),
                                                    images.ValueMatrix(r, offsetX), images.ValueMatrix(r, offsetY)))
            refuse(f);
    }
}

// Appends a copy of the current row of `from` to `to`, matching the columns by name without regard to
// case: the ID is left to `to`, the style and theme get the given IDs, the columns of `skip` are left
// out and every other column of `to` is copied.
void AppendCopy(cRecordset& from, cRecordset& to, int32_t styleID, int32_t themeID,
                std::initializer_list<std::string_view> skip) {
    to.AddNew();
    for (int i = 0; i < from.FieldCount(); ++i) {
        const std::string& name = from.FieldName(i);
        bool skipped = EqualsNoCase(name, "id");
        for (std::string_view s : skip) skipped = skipped || EqualsNoCase(name, s);
        if (skipped) continue;
        if (EqualsNoCase(name, "styles_id"))
            to.Fields(name).Value(Variant(styleID));
        else if (EqualsNoCase(name, "themes_id"))
            to.Fields(name).Value(Variant(themeID));
        else if (to.FieldIndex(name) >= 0)
            to.Fields(name).Value(from.Fields(i).Value());
    }
}

// The job of a drawing from outside: what a worker hands back is stored.
DrawingWorkers::Job JobOf(Bytes drawing, bool fit, bool designElement) {
    DrawingWorkers::Job job;
    job.drawing = std::move(drawing);
    job.fit = fit;
    job.designElement = designElement;
    return job;
}

// Raises for a worker's refusal, and for a result the library does not take.
void CheckResult(const DrawingWorkers::Result& r, const std::string& what) {
    if (r.refusal) throw DrawingRefused(what, r.refusal);
    if (r.svg.empty() || r.svg.size() > MaxDrawingBytes) throw DrawingRefused(what, {SvgRefusal::Cause::Undrawable});
}

// Rolls back the transaction it began unless Commit ran.
class Transaction {
public:
    explicit Transaction(SqliteConnection& cnn) : cnn_(cnn) { cnn_.BeginTrans(); }
    ~Transaction() {
        if (open_) cnn_.RollbackTrans();
    }
    void Commit() {
        cnn_.CommitTrans();
        open_ = false;
    }

private:
    SqliteConnection& cnn_;
    bool open_ = true;
};

// While the workers normalise the files the calling thread mostly waits. With a small page cache it
// writes the rows' pages (each encrypted) as they come, which the commit would otherwise do alone after
// the workers end: SQLite spills them within the transaction, after syncing the journal, as it does
// whenever a transaction outgrows the cache. The setting is the connection's own and is put back.
class PagesWrittenEarly {
public:
    PagesWrittenEarly(SqliteConnection& cnn, bool overlapped) : cnn_(cnn) {
        if (!overlapped || cnn_.Confined()) return;
        before_ = cnn_.Query("PRAGMA cache_size")->ValueMatrix(0, 0).ToLong();
        set_ = cnn_.ExecuteSql("PRAGMA cache_size = " + std::to_string(kPages));
    }
    ~PagesWrittenEarly() {
        if (set_) cnn_.ExecuteSql("PRAGMA cache_size = " + std::to_string(before_));
    }
    PagesWrittenEarly(const PagesWrittenEarly&) = delete;
    PagesWrittenEarly& operator=(const PagesWrittenEarly&) = delete;

private:
    // Pages, room for the tables' and indexes' paths being written to.
    static constexpr int kPages = 200;
    SqliteConnection& cnn_;
    int64_t before_ = 0;
    bool set_ = false;
};

} // namespace

std::string IconNameOfFile(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.find('.')));
}

DrawingRefused::DrawingRefused(std::string what, const SvgRefusal& why)
    : VbError(vberr::InvalidCall, what + ": " + why.Text()), what_(std::move(what)), why_(why) {}

const char* RefusalTextKey(const SvgRefusal& why) {
    using Cause = SvgRefusal::Cause;
    switch (why.cause) {
    case Cause::Larger: return "RefusedLarger";
    case Cause::Entities: return "RefusedEntities";
    case Cause::Text: return "RefusedText";
    case Cause::Points: return "RefusedPoints";
    case Cause::Costly: return "RefusedCostly";
    case Cause::StyleSteps: return "RefusedStyleSteps";
    case Cause::Masks: return "RefusedMasks";
    case Cause::Attributes: return "RefusedAttributes";
    case Cause::ElementAttributes: return "RefusedElementAttributes";
    case Cause::Slow: return "RefusedSlow";
    case Cause::Memory: return "RefusedMemory";
    case Cause::Unreadable: return "RefusedUnreadable";
    case Cause::OutsideFolder: return "RefusedOutsideFolder";
    case Cause::NoFile: return "RefusedNoFile";
    case Cause::None:
    case Cause::Undrawable: break;
    }
    return "RefusedUndrawable";
}

RowRefused::RowRefused(std::string what, libraryvalues::Fault why)
    : VbError(vberr::InvalidCall, what + ": " + libraryvalues::Text(why)),
      what_(std::move(what)), why_(std::move(why)) {}

std::string RefusalText(const RowRefused& refused, const std::function<std::string(const char* key)>& text) {
    return refused.What() + ": " + libraryvalues::Text(refused.Why(), text);
}

std::string RefusalText(const DrawingRefused& refused, const std::function<std::string(const char* key)>& text) {
    std::string why = text(RefusalTextKey(refused.Why()));
    if (const size_t at = why.find("%1"); at != std::string::npos)
        why.replace(at, 2, std::to_string(refused.Why().figure));
    return refused.What() + ": " + why;
}

int32_t ImportSvgFiles(SqliteConnection& cnn, const DirectoryListing& files, int32_t styleID, int32_t themeID,
                       bool fit, bool designElement, DrawingWorkers& workers, const std::function<void()>& whileWaiting) {
    auto rs = cnn.Query("Select * From Images Where 1=0");
    // The rows are written in pieces while the workers go on with the next files, all in one transaction:
    // a file that fails leaves none of them stored.
    constexpr size_t kRowsPerWrite = 64;
    const PagesWrittenEarly pagesWrittenEarly(cnn, files.Count() > 1);
    SqliteSavepoint allOrNothing(cnn, "pv_svg_import");
    // Only what lies beneath the folder is read, however its files change while the run goes on.
    const FolderFiles folder(files.Path());
    workers.Run(
        files.Count(),
        [&](size_t i) {
            // The worker reads the file.
            DrawingWorkers::Job job = JobOf({}, fit, designElement);
            job.folder = &folder;
            job.file = files.Item(i).Name;
            return job;
        },
        [&](size_t i, DrawingWorkers::Result& icon) {
            CheckResult(icon, files.FullPath(i));
            rs->AddNew();
            rs->Fields("Custom").Value(Variant(kStoredTrue));
            rs->Fields("Name").Value(Variant(IconNameOfFile(files.Item(i).Name)));
            rs->Fields("Styles_ID").Value(Variant(styleID));
            rs->Fields("Themes_ID").Value(Variant(themeID));
            rs->Fields("SVG").Value(Variant(std::move(icon.svg)));
            rs->Fields("Zoom").Value(Variant(icon.zoom));
            rs->Fields("OffsetX").Value(Variant(icon.offsetX));
            rs->Fields("OffsetY").Value(Variant(icon.offsetY));
            if ((i + 1) % kRowsPerWrite == 0) rs->SaveChanges();
        },
        whileWaiting);
    rs->SaveChanges();
    allOrNothing.Commit();
    return rs->RecordCount();
}

// ---------------------------------------------------------------- styles and themes

std::string StylesListSQL(bool inDesignMode) {
    // Counted by ID: an image without a name still uses its style.
    std::string sql = "SELECT  Styles.ID,  Styles.Name, COUNT(Images.ID) AS Count_total FROM Styles LEFT OUTER JOIN "
                      "Images ON ( Styles.ID = Images.Styles_ID )";
    if (!inDesignMode) sql += "where Styles.Name <> 'Pellavine'";
    return sql + " GROUP BY Styles.ID, Styles.Name order by Styles.Name";
}

std::string ThemesListSQL() {
    return "SELECT Themes.ID, Themes.Name, COUNT(Images.ID) AS Count_total FROM Themes LEFT OUTER JOIN Images ON "
           "( Themes.ID = Images.Themes_ID ) GROUP BY Themes.ID, Themes.Name order by Themes.Name";
}

int32_t AddClassification(SqliteConnection& cnn, Classification table, const std::string& name,
                          std::shared_ptr<cRecordset>& lookup) {
    lookup = cnn.Query(std::string("Select * From ") + TableOf(table) + " Where Name = ? COLLATE NOCASE", {Variant(name)});
    if (lookup->RecordCount() > 0) return 0;
    lookup->AddNew();
    lookup->Fields("Name").Value(Variant(name));
    lookup->SaveChanges();
    return lookup->Value("ID").ToInt();
}

bool DeleteUnusedClassification(SqliteConnection& cnn, Classification table, int32_t id) {
    const std::string column = table == Classification::Style ? "Styles_ID" : "Themes_ID";
    // The use is checked in the statement itself, not trusted from the list shown before.
    const bool ok = cnn.ExecuteSql(std::string("Delete From ") + TableOf(table) + " Where ID = ? And Not Exists "
                                       "(Select 1 From Images Where " + column + " = ?)",
                                   {Variant(id), Variant(id)});
    return ok && cnn.AffectedRows() > 0;
}

// ---------------------------------------------------------------- icon database files

const char* ProblemTextKey(MergeResult::Problem problem) {
    switch (problem) {
    case MergeResult::Problem::NoPassword: return "IconDatabaseNoPassword";
    case MergeResult::Problem::Damaged: return "IconDatabaseDamaged";
    case MergeResult::Problem::NoTables: return "IconDatabaseNoTables";
    case MergeResult::Problem::NoColumns: return "IconDatabaseNoColumns";
    case MergeResult::Problem::None: break;
    }
    return "";
}

MergeResult MergeIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password,
                              DrawingWorkers& workers, const std::function<void()>& whileWaiting) {
    MergeResult result;
    const auto opened = SqliteConnection::Create();
    SqliteConnection& file = *opened;
    if (!file.OpenDBReadOnly(path, password)) {
        result.problem = MergeResult::Problem::NoPassword;
        return result;
    }
    if (!file.Damage().empty()) {
        result.problem = MergeResult::Problem::Damaged;
        result.damaged = true;
        return result;
    }
    if (!HasIconTables(file)) {
        result.problem = MergeResult::Problem::NoTables;
        return result;
    }
    if (!HasIconColumns(file)) {
        result.problem = MergeResult::Problem::NoColumns;
        return result;
    }
    // Every value the merge would store, before anything is stored. The inner joins leave out images whose
    // style or theme the file lacks.
    CheckClassifications(file, Classification::Style);
    CheckClassifications(file, Classification::Theme);
    auto images = file.Query(modDB::CreateSQLSelectImages("order by Styles_Name, Themes_Name"));
    CheckImages(*images);

    bool any = false;
    result.classificationsAdded = AddMissingNames(main, file, Classification::Style, any);
    if (!any) return result;
    result.classificationsAdded = AddMissingNames(main, file, Classification::Theme, any) || result.classificationsAdded;
    if (!any) return result;
    const NameIDs styles = ReadNameIDs(main, Classification::Style), themes = ReadNameIDs(main, Classification::Theme);

    const int rows = images->RecordCount();
    if (rows == 0) return result;
    // Every image's style and theme, before any drawing is drawn.
    std::vector<std::pair<int32_t, int32_t>> filed(size_t(rows), {0, 0});
    for (int row = 0; row < rows; ++row) {
        images->AbsolutePosition(row + 1);
        filed[size_t(row)].first = IDOf(styles, images->Value("Styles_Name"));
        if (filed[size_t(row)].first == 0) {
            result.outcome = MergeResult::Outcome::MissingStyle;
            return result;
        }
        filed[size_t(row)].second = IDOf(themes, images->Value("Themes_Name"));
        if (filed[size_t(row)].second == 0) {
            result.outcome = MergeResult::Outcome::MissingTheme;
            return result;
        }
    }

    auto added = main.Query("Select * From Images Where 1=0");
    Transaction transaction(main);
    // Every row has a drawing (checked above); each goes through a worker, unfitted, and its row is
    // copied as its drawing comes back.
    const auto what = [&](size_t row) { return RowName("Image", images->ValueMatrix(int(row), images->FieldIndex("ID")), int(row)); };
    workers.Run(
        size_t(rows),
        [&](size_t i) {
            const Variant svg = images->ValueMatrix(int(i), images->FieldIndex("SVG"));
            if (svg.ToBytes().size() > MaxDrawingBytes)
                throw DrawingRefused(what(i), {SvgRefusal::Cause::Larger, MaxDrawingBytes >> 20});
            return JobOf(svg.ToBytes(), false, false);
        },
        [&](size_t i, DrawingWorkers::Result& drawing) {
            CheckResult(drawing, what(i));
            images->AbsolutePosition(int(i) + 1);
            AppendCopy(*images, *added, filed[i].first, filed[i].second, {"styles_name", "themes_name"});
            added->Fields("SVG").Value(Variant(std::move(drawing.svg)));
        },
        whileWaiting);
    added->SaveChanges();
    transaction.Commit();
    result.outcome = MergeResult::Outcome::Merged;
    result.images = added->RecordCount();
    return result;
}

namespace {

// The ID of the file's row of that name, appended when missing.
int32_t FileRowOf(SqliteConnection& file, Classification table, const std::string& name) {
    auto rs = file.Query(std::string("Select * From ") + TableOf(table) + " Where Name = ? COLLATE NOCASE", {Variant(name)});
    if (rs->RecordCount() == 0) {
        rs->AddNew();
        rs->Fields("Name").Value(Variant(name));
        rs->SaveChanges();
    }
    rs->MoveFirst();
    const Variant id = rs->Value("ID");
    return id.IsNull() ? 0 : id.ToInt();
}

ExportResult AppendToFile(SqliteConnection& main, SqliteConnection& file, const std::string& styleName,
                          const std::string& themeName, int32_t styleID, int32_t themeID) {
    ExportResult result;
    Transaction transaction(file);
    const int32_t fileStyle = FileRowOf(file, Classification::Style, styleName);
    if (fileStyle == 0) {
        result.outcome = ExportResult::Outcome::NoStyle;
        return result;
    }
    const int32_t fileTheme = FileRowOf(file, Classification::Theme, themeName);
    if (fileTheme == 0) {
        result.outcome = ExportResult::Outcome::NoTheme;
        return result;
    }
    auto source = main.Query("Select * From Images Where Styles_ID = ? And Themes_ID = ?", {Variant(styleID), Variant(themeID)});
    if (source->RecordCount() == 0) return result;
    auto target = file.Query("Select top 1 * from Images where 1=0");
    for (source->MoveFirst(); !source->Eof(); source->MoveNext()) AppendCopy(*source, *target, fileStyle, fileTheme, {});
    target->SaveChanges();
    transaction.Commit();
    result.outcome = ExportResult::Outcome::Exported;
    result.images = target->RecordCount();
    return result;
}

} // namespace

ExportResult ExportToIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password,
                                  const std::string& styleName, const std::string& themeName, int32_t styleID,
                                  int32_t themeID) {
    const std::string folder = FileSystem::FolderOfPath(path);
    if (!FileSystem::FolderExists(folder)) Raise(vberr::PathNotFound, "The folder does not exist: " + folder);
    // Recordsets write through a shared connection.
    const auto opened = SqliteConnection::Create();
    SqliteConnection& file = *opened;
    if (FileSystem::FileExists(path)) {
        if (!file.OpenDB(path, password)) Raise(dberr::Failed, "The icon database does not open: " + file.LastError());
        return AppendToFile(main, file, styleName, themeName, styleID, themeID);
    }
    // A new file is made under a temporary name and takes its own name only when it is complete.
    const std::string temporary = path + ".part";
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    struct Cleanup {
        const std::string& file;
        bool keep = false;
        ~Cleanup() {
            std::error_code e;
            if (!keep) std::filesystem::remove(file, e);
        }
    } cleanup{temporary};
    if (!file.CreateNewDB(temporary, password)) Raise(dberr::Failed, "The icon database cannot be made: " + file.LastError());
    for (const char* table : {"Images", "Styles", "Themes"})
        if (!file.ExecuteSql(main.TableDefinition(table))) Raise(dberr::Failed, file.LastError());
    const ExportResult result = AppendToFile(main, file, styleName, themeName, styleID, themeID);
    file.CloseDB();
    if (result.outcome != ExportResult::Outcome::Exported) return result;
    FileSystem::RenameFile(temporary, path);
    cleanup.keep = true;
    return result;
}

} // namespace pv::modLibraryImport

#include "select/modLibraryImport.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "data/modDB.h"
#include "model/modPixelOps.h"
#include "platform/core/OrderedWork.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteSavepoint.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FileSystem.h"

namespace pv::modLibraryImport {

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

bool HasColumn(SqliteConnection& cnn, std::string_view table, std::string_view column) {
    auto rs = cnn.Query("Select * From " + std::string(table) + " Where 1=0");
    return rs->FieldIndex(column) >= 0;
}

bool HasIconTables(SqliteConnection& cnn) {
    auto rs = cnn.Query("Select count(*) From sqlite_master Where type = 'table' And "
                        "Name In ('Styles', 'Themes', 'Images') COLLATE NOCASE");
    return rs->ValueMatrix(0, 0).ToInt() == 3;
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

[[noreturn]] void Refuse(const std::string& what, const std::string& why) { Raise(vberr::InvalidCall, what + ": " + why); }

// Raises for a drawing the library does not take; `what` names it in the report.
void CheckDrawing(const Bytes& svg, const std::string& what) {
    const std::string why = SvgRenderer::Refusal(svg, MaxDrawingBytes);
    if (!why.empty()) Refuse(what, why);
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

// While the threads normalise the files the calling thread mostly waits. With a small page cache it
// writes the rows' pages (each encrypted) as they come, which the commit would otherwise do alone after
// the threads end: SQLite spills them within the transaction, after syncing the journal, as it does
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

int32_t ImportSvgFiles(SqliteConnection& cnn, const DirectoryListing& files, int32_t styleID, int32_t themeID,
                       bool fit, bool designElement, unsigned threads, const std::function<void()>& whileWaiting) {
    auto rs = cnn.Query("Select * From Images Where 1=0");
    // The rows are written in pieces while the threads go on with the next files, all in one transaction:
    // a file that fails leaves none of them stored.
    constexpr size_t kRowsPerWrite = 64;
    if (!threads) threads = WorkerThreads(files.Count());
    const PagesWrittenEarly pagesWrittenEarly(cnn, threads > 1 && files.Count() > 1);
    SqliteSavepoint allOrNothing(cnn, "pv_svg_import");
    // The files are read and normalised on several threads; the rows are added in the listing's order.
    RunInOrder(
        files.Count(), threads,
        [&](size_t i) {
            const std::string path = files.FullPath(i);
            // A file too large is not even read.
            const std::optional<Bytes> file = FileSystem::ReadFileUpTo(path, MaxDrawingBytes);
            if (!file) Refuse(path, "the drawing is larger than 16 MiB");
            CheckDrawing(*file, path);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MaxDrawingSeconds);
            auto icon = modPixelOps::NormaliseImportedSvg(*file, fit, designElement, nullptr, [&] {
                if (std::chrono::steady_clock::now() > deadline)
                    Refuse(path, "the drawing takes longer than " + std::to_string(MaxDrawingSeconds) + " s to draw");
            });
            if (icon.svg.empty()) Raise(vberr::InvalidCall, "The drawing gives an empty document: " + path);
            CheckDrawing(icon.svg, path);
            return icon;
        },
        [&](size_t i, modPixelOps::ImportedSvg& icon) {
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

MergeResult MergeIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password) {
    MergeResult result;
    const auto opened = SqliteConnection::Create();
    SqliteConnection& file = *opened;
    if (!file.OpenDBReadOnly(path, password)) {
        result.problem = "it does not open with the icon database password (" + file.LastError() + ")";
        return result;
    }
    result.problem = file.Damage();
    if (!result.problem.empty()) {
        result.damaged = true;
        return result;
    }
    if (!HasIconTables(file)) {
        result.problem = "it has no tables Styles, Themes and Images";
        return result;
    }

    bool any = false;
    result.classificationsAdded = AddMissingNames(main, file, Classification::Style, any);
    if (!any) return result;
    result.classificationsAdded = AddMissingNames(main, file, Classification::Theme, any) || result.classificationsAdded;
    if (!any) return result;
    const NameIDs styles = ReadNameIDs(main, Classification::Style), themes = ReadNameIDs(main, Classification::Theme);

    // The inner joins leave out images whose style or theme the file lacks.
    auto images = file.Query(modDB::CreateSQLSelectImages("order by Styles_Name, Themes_Name"));
    if (images->RecordCount() == 0) return result;
    // The search words travel with the icons.
    std::map<int64_t, Variant> synonyms;
    if (HasColumn(file, "Images", "Synonyms")) {
        auto rs = file.Query("Select ID, Synonyms From Images Where Synonyms Is Not Null");
        for (int row = 0; row < rs->RecordCount(); ++row)
            synonyms.emplace(rs->ValueMatrix(row, 0).ToLong(), rs->ValueMatrix(row, 1));
    }

    auto added = main.Query("Select * From Images Where 1=0");
    Transaction transaction(main);
    for (images->MoveFirst(); !images->Eof(); images->MoveNext()) {
        const int32_t style = IDOf(styles, images->Value("Styles_Name"));
        if (style == 0) {
            result.outcome = MergeResult::Outcome::MissingStyle;
            return result;
        }
        const int32_t theme = IDOf(themes, images->Value("Themes_Name"));
        if (theme == 0) {
            result.outcome = MergeResult::Outcome::MissingTheme;
            return result;
        }
        const Variant svg = images->Value("SVG");
        if (!svg.IsNull() && !svg.IsEmpty()) CheckDrawing(svg.ToBytes(), "Image " + images->Value("ID").ToString());
        AppendCopy(*images, *added, style, theme, {"styles_name", "themes_name"});
        if (auto s = synonyms.find(images->Value("ID").ToLong()); s != synonyms.end())
            added->Fields("Synonyms").Value(s->second);
    }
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

// The two shipped databases. Each is written into a temporary file beside the target, in one
// transaction with prepared statements, and renamed into place when complete.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "platform/core/OrderedWork.h"
#include "platform/db/SqliteConnection.h"
#include "tools/shipdata/ShipData.h"

namespace fs = std::filesystem;

namespace shipdata {
namespace {

class Db {
public:
    Db(const std::string& path, const std::string& password) : path_(path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("cannot create");
        if (!password.empty() && pv::KeySqliteHandle(db_, password) != SQLITE_OK)
            Fail("cannot set the password of");
    }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw BuildError(path_ + ": " + msg);
        }
    }
    sqlite3* Handle() { return db_; }
    [[noreturn]] void Fail(const std::string& what) {
        throw BuildError(what + " " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// A prepared statement reused for every row.
class Stmt {
public:
    Stmt(Db& db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db.Handle(), sql, -1, &st_, nullptr) != SQLITE_OK) db.Fail("cannot prepare a statement on");
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Text(int i, std::string_view v) {
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& TextOrNull(int i, std::string_view v) {
        if (v.empty()) sqlite3_bind_null(st_, i);
        else Text(i, v);
        return *this;
    }
    Stmt& Blob(int i, std::string_view v) {
        sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Int(int i, int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Stmt& Real(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    void Run() {
        int rc = sqlite3_step(st_);
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (rc != SQLITE_DONE) db_.Fail("cannot write a row into");
    }

private:
    Db& db_;
    sqlite3_stmt* st_ = nullptr;
};

// A new database at a temporary path that replaces the target only after Commit.
class NewDb {
public:
    NewDb(const std::string& target, const std::string& password, const std::string& schemaFile)
        : target_(target), tmp_(target + ".tmp" + std::to_string(::getpid())) {
        fs::create_directories(fs::path(target).parent_path());
        fs::remove(tmp_);
        db_ = std::make_unique<Db>(tmp_, password);
        db_->Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        // The empty schema is written first, which derives the file's key; the rows follow in one
        // transaction. The temporary file becomes the target only when complete.
        db_->Exec("BEGIN");
        db_->Exec(ReadFile(schemaFile));
        db_->Exec("COMMIT");
        db_->Exec("BEGIN");
    }
    ~NewDb() {
        db_.reset();
        if (!done_) fs::remove(tmp_);
    }
    Db& operator*() { return *db_; }
    void Commit() {
        db_->Exec("COMMIT");
        db_.reset();
        fs::rename(tmp_, target_);
        done_ = true;
    }

private:
    std::string target_, tmp_;
    std::unique_ptr<Db> db_;
    bool done_ = false;
};

bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// The document of an images.tsv row.
std::string ResourceSvg(const ResourcesInput& in, const std::string& name, const std::string& source, const std::string& color) {
    std::string path;
    if (source.rfind("phosphor:", 0) == 0) {
        std::string rel = source.substr(9);
        if (rel.find("..") != std::string::npos) throw BuildError("image " + name + ": bad source " + source);
        path = in.packageDir + "/assets/" + rel;
    } else if (source.rfind("res:", 0) == 0) {
        std::string rel = source.substr(4);
        if (rel.find("..") != std::string::npos) throw BuildError("image " + name + ": bad source " + source);
        path = in.resourcesDir + "/" + rel;
    } else {
        throw BuildError("image " + name + ": unknown source " + source);
    }
    std::string svg = ReadFile(path);
    if (svg.find("<svg") == std::string::npos) throw BuildError("image " + name + ": " + path + " is no SVG document");
    if (color != "-") {
        bool ok = color.size() == 7 && color[0] == '#' &&
                  color.find_first_not_of("0123456789ABCDEFabcdef", 1) == std::string::npos;
        if (!ok) throw BuildError("image " + name + ": bad colour " + color);
        svg = ReplaceAll(std::move(svg), "currentColor", color);
    }
    return svg;
}

std::vector<fs::path> SvgFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".svg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

void BuildResourcesDb(const ResourcesInput& in, const std::string& outPath) {
    TsvTable texts = ReadTsv(in.resourcesDir + "/texts/texts.tsv");
    TsvTable images = ReadTsv(in.resourcesDir + "/images/images.tsv");
    const size_t key = texts.Column("Key"), de = texts.Column("Text_DE"), deTip = texts.Column("ToolTip_DE"),
                 en = texts.Column("Text_EN"), enTip = texts.Column("ToolTip_EN");
    const size_t name = images.Column("Name"), source = images.Column("Source"), color = images.Column("Color");

    NewDb db(outPath, "", in.schemaFile);
    {
        Stmt ins(*db, "INSERT INTO Texts (Language_ID, Name, Text, Tooltip) VALUES (?, ?, ?, ?)");
        std::set<std::string> keys;
        for (const auto& r : texts.rows) {
            if (r[key].empty() || !keys.insert(r[key]).second) throw BuildError("texts.tsv: empty or repeated key " + r[key]);
            if (r[de].empty() || r[en].empty()) throw BuildError("texts.tsv: key " + r[key] + " lacks a text");
            for (size_t f : {de, deTip, en, enTip})
                if (!ValidUtf8(r[f])) throw BuildError("texts.tsv: key " + r[key] + " is not UTF-8");
            ins.Int(1, 1).Text(2, r[key]).Text(3, r[de]).Text(4, r[deTip]).Run();
            ins.Int(1, 2).Text(2, r[key]).Text(3, r[en]).Text(4, r[enTip]).Run();
        }
    }
    {
        Stmt ins(*db, "INSERT INTO Resources (Name, SVG) VALUES (?, ?)");
        std::set<std::string> seen;
        const std::vector<std::string>* logo = nullptr;
        for (const auto& r : images.rows) {
            std::string lower = r[name];
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.empty() || !seen.insert(lower).second) throw BuildError("images.tsv: empty or repeated name " + r[name]);
            if (lower == "pellavine") {
                logo = &r;
                continue;
            }
            ins.Text(1, r[name]).Blob(2, ResourceSvg(in, r[name], r[source], r[color])).Run();
        }
        // The logo last: the program takes "Logo" from the last row it reads.
        if (logo) ins.Text(1, (*logo)[name]).Blob(2, ResourceSvg(in, (*logo)[name], (*logo)[source], (*logo)[color])).Run();
    }
    db.Commit();
}

std::vector<LibraryDrawing> LibraryDrawings(const MainDbInput& in, const IconCatalog& catalog) {
    TsvTable elementThemes = ReadTsv(in.resourcesDir + "/elements/themes.tsv");
    std::vector<LibraryDrawing> drawings;
    for (const auto& f : SvgFiles(fs::path(in.resourcesDir) / "shapes"))
        drawings.push_back({f.string(), f.stem().string(), "", "Pellavine", "Shapes", false, false});
    {
        std::map<std::string, std::string> themeOf;
        size_t el = elementThemes.Column("Element"), th = elementThemes.Column("Theme");
        for (const auto& r : elementThemes.rows) themeOf[r[el]] = r[th];
        for (const auto& f : SvgFiles(fs::path(in.resourcesDir) / "elements")) {
            auto t = themeOf.find(f.stem().string());
            if (t == themeOf.end()) throw BuildError("elements/themes.tsv has no theme for " + f.filename().string());
            // as the SVG import files a design element: centred and enlarged, shown at its drawn size
            drawings.push_back({f.string(), f.stem().string(), "", "Design Elements", t->second, false, true});
        }
    }
    for (const auto& w : LibraryStyles()) {
        if (!in.onlyWeights.empty() &&
            std::find(in.onlyWeights.begin(), in.onlyWeights.end(), std::string(w.weight)) == in.onlyWeights.end())
            continue;
        const std::string dir = in.packageDir + "/assets/" + w.weight + "/";
        const std::string suffix = std::string(w.weight) == "regular" ? "" : std::string("-") + w.weight;
        size_t n = 0;
        for (const auto& icon : catalog.icons) {
            if (in.maxIconsPerWeight && n++ >= in.maxIconsPerWeight) break;
            // as the SVG import files an icon into a library style: fitted to the square
            drawings.push_back({dir + icon.name + suffix + ".svg", icon.name, SynonymsOfTags(icon.tags), w.style,
                                ThemeNameOfCategory(icon.category), true, false, w.colour});
        }
    }
    return drawings;
}

std::string LibraryDrawingSource(const LibraryDrawing& d) {
    std::string source = ReadFile(d.path);
    if (d.colour) source = ReplaceAll(std::move(source), "currentColor", d.colour);
    return source;
}

LibraryStats BuildMainDb(const MainDbInput& in, const std::string& outPath) {
    auto t0 = std::chrono::steady_clock::now();
    IconCatalog catalog = LoadIconCatalog(in.packageDir);
    const std::vector<LibraryDrawing> drawings = LibraryDrawings(in, catalog);

    NewDb db(outPath, in.password, in.schemaFile);
    LibraryStats stats;

    // Styles: the library weights first (style 1 is the first choice of the selection view), then the
    // built-in styles.
    std::map<std::string, int> styleIds;
    {
        Stmt ins(*db, "INSERT INTO Styles (ID, Name) VALUES (?, ?)");
        int id = 0;
        for (const auto& w : LibraryStyles())
            if (in.onlyWeights.empty() ||
                std::find(in.onlyWeights.begin(), in.onlyWeights.end(), std::string(w.weight)) != in.onlyWeights.end())
                styleIds[w.style] = ++id;
        for (const char* s : {"Pellavine", "Design Elements"}) styleIds[s] = ++id;
        for (const auto& [n, i] : styleIds) ins.Int(1, i).Text(2, n).Run();
        stats.styles = static_cast<int>(styleIds.size());
    }

    // Themes: the built-in themes 1 to 6, then the library's categories in name order (theme 19, the
    // first choice of the selection view, is one of them).
    std::vector<std::string> themeNames = {"Shapes", "Backgrounds", "Badges", "Frames", "Markers", "Ribbons"};
    std::vector<std::string> categoryThemes;
    for (const auto& c : catalog.categories) categoryThemes.push_back(ThemeNameOfCategory(c));
    std::sort(categoryThemes.begin(), categoryThemes.end());
    themeNames.insert(themeNames.end(), categoryThemes.begin(), categoryThemes.end());
    std::map<std::string, int> themeIds;
    {
        Stmt ins(*db, "INSERT INTO Themes (ID, Name) VALUES (?, ?)");
        for (size_t i = 0; i < themeNames.size(); ++i) {
            themeIds[themeNames[i]] = static_cast<int>(i + 1);
            ins.Int(1, static_cast<int64_t>(i + 1)).Text(2, themeNames[i]).Run();
        }
        stats.themes = static_cast<int>(themeNames.size());
    }

    // Every image in the order it is stored: our shapes, our design elements, the library by weight.
    const auto importStart = std::chrono::steady_clock::now();
    Stmt image(*db, "INSERT INTO Images (Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY, Custom, Synonyms) "
                    "VALUES (?, ?, ?, ?, 0, ?, ?, ?, 0, ?)");
    // The drawings are normalised on several threads and stored in their order.
    pv::RunInOrder(
        drawings.size(), pv::WorkerThreads(drawings.size()),
        [&](size_t i) {
            const LibraryDrawing& d = drawings[i];
            if (!themeIds.count(d.theme)) throw BuildError("elements/themes.tsv: unknown theme " + d.theme);
            try {
                return NormaliseLibraryIcon(LibraryDrawingSource(d), d.fit, d.designElement);
            } catch (const std::exception& e) {
                throw BuildError(d.path + ": " + e.what());
            }
        },
        [&](size_t i, NormalisedIcon& icon) {
            const LibraryDrawing& d = drawings[i];
            image.Text(1, d.name).Blob(2, icon.svg).Int(3, styleIds.at(d.style)).Int(4, themeIds.at(d.theme));
            image.Real(5, icon.zoom).Real(6, icon.offsetX).Real(7, icon.offsetY).TextOrNull(8, d.synonyms).Run();
            ++stats.images;
        });

    // Colour themes.
    {
        Stmt theme(*db, "INSERT INTO ColorThemes (ID, Name) VALUES (?, ?)");
        Stmt color(*db, "INSERT INTO ColorPalette (ColorThemes_ID, ColorType, Color, Name) VALUES (?, ?, ?, ?)");
        for (const auto& t : BuiltInColorThemes()) {
            theme.Int(1, t.id).Text(2, t.name).Run();
            for (const auto& c : t.colors)
                color.Int(1, t.id).Text(2, std::string(1, c.type)).Int(3, c.color).TextOrNull(4, c.name).Run();
        }
    }

    Stmt config(*db, "UPDATE Config SET Settings = ?");
    config.Text(1, in.settingsJson).Run();
    if (sqlite3_changes((*db).Handle()) != 1) throw BuildError("the schema script must create exactly one Config row");

    db.Commit();
    const auto end = std::chrono::steady_clock::now();
    stats.seconds = std::chrono::duration<double>(end - t0).count();
    stats.importSeconds = std::chrono::duration<double>(end - importStart).count();
    return stats;
}

} // namespace shipdata

#pragma once
// What the import dialogs do to the icon library, without their widgets: a folder of SVG files stored as
// new icons, styles and themes created and deleted, and icon database files merged into the library or
// written from it. Every SQL value that comes from the user or a file is bound. The library's connection
// is one held by a shared_ptr: recordsets write through it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/LibraryValues.h"
#include "platform/core/VbError.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

class cRecordset;
class DirectoryListing;
class DrawingWorkers;
class SqliteConnection;

namespace modLibraryImport {

// The files a folder import takes.
inline constexpr const char* SvgFilePatterns = "*.svg; *.svgz";
// The style whose icons are stored centred and enlarged, with the zoom and offsets that show them at
// their drawn size and place.
inline constexpr const char* DesignElementsStyle = "Design Elements";

// The largest drawing the library takes: an imported file (inflated) and what it becomes, and every image a
// merged icon database brings. Its entities, text, path points, filters and crossings stay within the SVG
// reader's bounds.
inline constexpr size_t MaxDrawingBytes = 16u << 20;
// The longest a drawing from outside may take to be drawn and normalised (its worker is ended then).
inline constexpr int MaxDrawingSeconds = 10;

// A drawing from outside that the library does not take, named by `What` (a file's path, "Image 40");
// the run that met it stores nothing.
class DrawingRefused : public VbError {
public:
    DrawingRefused(std::string what, const SvgRefusal& why);
    const std::string& What() const { return what_; }
    const SvgRefusal& Why() const { return why_; }

private:
    std::string what_;
    SvgRefusal why_;
};

// The text key that says why, in the user's language; its text holds "%1" where the figure goes.
const char* RefusalTextKey(const SvgRefusal& why);
// "what: why" with why in the user's language: `text` gives the text of a text key.
std::string RefusalText(const DrawingRefused& refused, const std::function<std::string(const char* key)>& text);

// A row of an icon database file with a value the library does not take, named by `What` ("Image 40",
// "Style 7"); the merge that met it stores nothing.
class RowRefused : public VbError {
public:
    RowRefused(std::string what, libraryvalues::Fault why);
    const std::string& What() const { return what_; }
    const libraryvalues::Fault& Why() const { return why_; }

private:
    std::string what_;
    libraryvalues::Fault why_;
};

// "what: why" with why in the user's language.
std::string RefusalText(const RowRefused& refused, const std::function<std::string(const char* key)>& text);

// The icon name of a file: its name up to the first dot ("arrow.left.svg" gives "arrow"), the whole
// name when it has none.
std::string IconNameOfFile(std::string_view fileName);

// Every file of the listing normalised into a 256 x 256 document and stored as a new Images row of the
// style and theme (Custom set). fit centres the drawing and scales it to fill the square; so does
// designElement, which without fit also stores the zoom and offsets that show it where it was drawn.
// The rows are written in the listing's order, in one transaction: a file that cannot be read, that is a link
// out of the listing's folder or no ordinary file (such files are not read), or that a worker refuses (it
// cannot be drawn, takes too long or too much memory, or the library does not take it), raises DrawingRefused
// for the first such file of the listing, and then no row is stored. Gives the number of rows stored. The
// files are read and drawn by the workers; the calling thread calls whileWaiting while it waits (the window's
// loop).
int32_t ImportSvgFiles(SqliteConnection& cnn, const DirectoryListing& files, int32_t styleID, int32_t themeID,
                       bool fit, bool designElement, DrawingWorkers& workers,
                       const std::function<void()>& whileWaiting = nullptr);

// ---- styles and themes ----

// A table of names the icons are filed under.
enum class Classification { Style, Theme };

// ID, Name and Count_total (the images filed under it) of every style, by name; the built-in style
// only in a development run.
std::string StylesListSQL(bool inDesignMode);
// The same for the themes, whose Count_total counts the images of every style.
std::string ThemesListSQL();

// Looks the name up without regard to case; `lookup` keeps the (updatable) recordset of the lookup.
// When no row has the name, appends one and gives its new ID; 0 when the name exists.
int32_t AddClassification(SqliteConnection& cnn, Classification table, const std::string& name,
                          std::shared_ptr<cRecordset>& lookup);
// Deletes the style or theme unless an image is filed under it; true when its row went.
bool DeleteUnusedClassification(SqliteConnection& cnn, Classification table, int32_t id);

// ---- icon database files ----

struct MergeResult {
    enum class Outcome {
        Merged,
        // The file does not open with the password, is damaged, or holds no style, theme or usable image.
        InvalidFile,
        // An image's style or theme has no row in the library after the additions: no image is stored.
        MissingStyle,
        MissingTheme,
    };
    Outcome outcome = Outcome::InvalidFile;
    // For a file that does not open, is damaged or lacks the tables: why.
    enum class Problem { None, NoPassword, Damaged, NoTables, NoColumns };
    Problem problem = Problem::None;
    bool damaged = false; // a page of it does not read or its check fails
    int32_t images = 0;              // images stored
    bool classificationsAdded = false; // styles or themes added to the library
};

// The text key of a merge's problem in the user's language.
const char* ProblemTextKey(MergeResult::Problem problem);

// Merges the file (opened read-only and checked first) into the library. Every value of the rows it would
// take is checked before anything is stored (libraryvalues: IDs whole and distinct, names, the drawing
// present, the favourite mark, zoom and offsets): the first row with a value the library does not take
// raises RowRefused, and nothing of the file is stored. Then its styles and themes that the
// library lacks (by name, without regard to case) are added, and every image whose style and theme the
// file holds is appended with the library's IDs of them, all images in one transaction. Each image's
// drawing is stored as the workers normalise it (256 x 256, not fitted); its name, favourite mark, zoom and
// offsets come from the file, its Custom and Synonyms are the library's defaults. Added styles and themes
// stay when the images are not stored. A drawing the workers refuse raises DrawingRefused ("Image " and the
// file's ID); other failures raise too, always after the images were rolled back.
MergeResult MergeIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password,
                              DrawingWorkers& workers, const std::function<void()>& whileWaiting = nullptr);

struct ExportResult {
    enum class Outcome { Exported, NoStyle, NoTheme, NoIcons };
    Outcome outcome = Outcome::NoIcons;
    int32_t images = 0;
};

// Appends the library's images of the style and theme (their IDs in the library, their names for the
// file) to the icon database file, which is made with the library's table structure when it does not
// exist. Everything is written in one transaction, a new file under a temporary name renamed at the end.
// A missing folder or a file that does not open with the password raises.
ExportResult ExportToIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password,
                                  const std::string& styleName, const std::string& themeName, int32_t styleID,
                                  int32_t themeID);

} // namespace modLibraryImport
} // namespace pv

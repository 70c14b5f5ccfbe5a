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

namespace pv {

class cRecordset;
class DirectoryListing;
class SqliteConnection;

namespace modLibraryImport {

// The files a folder import takes.
inline constexpr const char* SvgFilePatterns = "*.svg; *.svgz";
// The style whose icons are stored centred and enlarged, with the zoom and offsets that show them at
// their drawn size and place.
inline constexpr const char* DesignElementsStyle = "Design Elements";

// The largest drawing the library takes: an imported file (inflated) and what it becomes, and every image a
// merged icon database brings. Its entities, text and path points stay within the SVG reader's bounds.
inline constexpr size_t MaxDrawingBytes = 16u << 20;
// The longest an imported file may take to be drawn and normalised; checked after each of its steps.
inline constexpr int MaxDrawingSeconds = 10;

// The icon name of a file: its name up to the first dot ("arrow.left.svg" gives "arrow"), the whole
// name when it has none.
std::string IconNameOfFile(std::string_view fileName);

// Every file of the listing normalised into a 256 x 256 document and stored as a new Images row of the
// style and theme (Custom set). fit centres the drawing and scales it to fill the square; so does
// designElement, which without fit also stores the zoom and offsets that show it where it was drawn.
// The rows are written in the listing's order, in one transaction: a file that cannot be read or drawn, or
// that the library does not take (MaxDrawingBytes), raises (the first such file of the listing), and then no
// row is stored. Gives the number of rows stored. The files are normalised on `threads` threads (0: as many
// as the machine has processors); with `whileWaiting` never on the calling thread, which calls it while it
// waits (the window's loop).
int32_t ImportSvgFiles(SqliteConnection& cnn, const DirectoryListing& files, int32_t styleID, int32_t themeID,
                       bool fit, bool designElement, unsigned threads = 0,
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
    std::string problem;
    bool damaged = false; // a page of it does not read or its check fails
    int32_t images = 0;              // images stored
    bool classificationsAdded = false; // styles or themes added to the library
};

// Merges the file (opened read-only and checked first) into the library: its styles and themes that the
// library lacks (by name, without regard to case) are added, then every image whose style and theme the
// file holds is appended with the library's IDs of them, all images in one transaction. Added styles and
// themes stay when the images are not stored. Other failures raise after the images were rolled back, among
// them an image too large for the library (MaxDrawingBytes).
MergeResult MergeIconDatabase(SqliteConnection& main, const std::string& path, const std::string& password);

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

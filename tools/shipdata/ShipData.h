#pragma once
// Builders of the program folder's shipped data: the resource database, the main database with its
// default library, the installation settings with the start-up script's key material, and the
// window pictures. Used by the pv_shipdata tool, its tests and its benchmark.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shipdata {

// Failures of a builder: a message naming the file or row at fault.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string& path);
// Writes beside the target and renames when complete.
void WriteFileAtomic(const std::string& path, std::string_view data, bool privateFile = false);

// A TSV file of the shipped resources: one header row, tab-separated, no quoting. Rows must have
// as many fields as the header.
struct TsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    size_t Column(std::string_view name) const; // raises when missing
};
TsvTable ReadTsv(const std::string& path);

// One icon of the package catalog.
struct CatalogIcon {
    std::string name;     // file stem, e.g. "arrow-circle-down"
    std::string category; // the icon's one design category, e.g. "arrows"
    std::vector<std::string> tags;
};
struct IconCatalog {
    std::vector<CatalogIcon> icons;
    std::vector<std::string> categories; // distinct category values, sorted
};
// Reads the catalog module of the icon package (dist/index.mjs).
IconCatalog ParseIconCatalog(std::string_view moduleText);
IconCatalog LoadIconCatalog(const std::string& packageDir);

// "maps & travel" -> "Maps & Travel".
std::string ThemeNameOfCategory(std::string_view category);
// The search words of an icon: its tags without the catalog's markers ("*new*"), joined by ", ".
std::string SynonymsOfTags(const std::vector<std::string>& tags);

// The package's weights as styles, in style ID order (style 1 first).
struct WeightStyle {
    const char* weight; // folder below assets/ and file suffix
    const char* style;  // Styles.Name
    const char* colour; // "#RRGGBB" for currentColor, or nullptr to keep it (black)
};
const std::vector<WeightStyle>& LibraryStyles();

// The one normalisation step every library drawing passes before it is stored: the SVG import's
// re-recording into a 256 x 256 document of the program's own form, with the fit and design-element
// rules of that import (the Images row's Zoom and offsets come with it). Safe on several threads at once.
struct NormalisedIcon {
    std::string svg;
    double zoom = 100;
    double offsetX = 0;
    double offsetY = 0;
};
NormalisedIcon NormaliseLibraryIcon(const std::string& svg, bool fit, bool designElement);
// False when this build has no layer model: drawings are then stored as given.
bool NormalisationAvailable();

struct PaletteColor {
    char type;       // 'H', 'C' or 'S'
    int32_t color;   // red in the low byte
    std::string name;
};
struct ColorTheme {
    int id;
    std::string name;
    std::vector<PaletteColor> colors;
};
// "Office Themes" (ID 1) and "Web" (ID 2).
std::vector<ColorTheme> BuiltInColorThemes();

struct LibraryStats {
    int images = 0;
    int styles = 0;
    int themes = 0;
    double seconds = 0;
    double importSeconds = 0; // of that, storing the images (read, normalised, inserted, committed)
};

struct ResourcesInput {
    std::string schemaFile;   // data/schema/Resources.sql
    std::string resourcesDir; // resources/
    std::string packageDir;   // the icon package folder (for "phosphor:" sources)
};
// Texts (two rows per key) and Resources (one row per image, "Pellavine" last).
void BuildResourcesDb(const ResourcesInput& in, const std::string& outPath);

struct MainDbInput {
    std::string schemaFile;   // data/schema/Pellavine.sql
    std::string resourcesDir; // resources/ (shapes/, elements/)
    std::string packageDir;   // the icon package folder
    std::string password;     // the database password ("" = a plain file)
    std::string settingsJson; // the Config row
    // Only these weights of the library (empty: all); for tests and benchmarks.
    std::vector<std::string> onlyWeights;
    size_t maxIconsPerWeight = 0; // 0: all
};
LibraryStats BuildMainDb(const MainDbInput& in, const std::string& outPath);

// One drawing of the main database's library in the order it is stored (our shapes, our design
// elements, then the package by weight): its source file and how the import files it.
struct LibraryDrawing {
    std::string path, name, synonyms, style, theme;
    bool fit = false, designElement = false;
    const char* colour = nullptr; // replaces currentColor when set
};
std::vector<LibraryDrawing> LibraryDrawings(const MainDbInput& in, const IconCatalog& catalog);
// The drawing's SVG text as the import reads it (its colour put in).
std::string LibraryDrawingSource(const LibraryDrawing& d);

// The start-up script's key material, the database password and the icon-database password.
struct StartupSecrets {
    std::string scriptKey;        // 7 characters: encrypts the start-up script
    std::string keyLiteral;       // 8 characters } together the key that opens the sealed script key
    std::string keyPart;          // 7 characters }
    std::string databasePassword; // the main database
    std::string SealKey() const { return keyLiteral + keyPart; }
};
std::string RandomText(size_t length); // letters and digits from the system's random source
StartupSecrets NewSecrets();
// The private file of the build (never shipped): key=value lines.
StartupSecrets ReadSecrets(const std::string& path);
void WriteSecrets(const StartupSecrets& s, const std::string& path);
// Keeps the values of an existing, complete file; creates what is missing. True when it wrote.
bool EnsureSecrets(const std::string& path);

// Dat/Pellavine.ini: [SVG] RemoveClipPath and [Script] with the sealed script key (40 characters,
// split in two) and the two parts of the key that opens it.
std::string InstallationIni(const StartupSecrets& s, const std::string& sealedScriptKey);
struct IniKeyMaterial {
    std::string sealedKey; // the two halves put together
    std::string sealKey;   // literal + part
};
IniKeyMaterial ReadIniKeyMaterial(const std::string& iniPath);

// The start-up script as shipped: its settings block (with the program's version, which the script
// shows in the title bar) followed by the source.
std::string StartupScriptText(const StartupSecrets& s, const std::string& source,
                              const std::string& version = "");

// The settings row of the main database.
// The shipped settings row: resources/settings/Config.json. The icon-database password there is the
// one value every installation shares, so exchanged icon database files open everywhere.
std::string ShippedSettingsJson(const std::string& resourcesDir);

// Renders an SVG file into a PNG of the given size (the picture stretched to fill it).
void RenderSvgToPng(const std::string& svgPath, const std::string& pngPath, int width, int height);

} // namespace shipdata

#pragma once
// The SQL procedures shared by the views: the template store, the preset writers, the image queries
// and the start-up readers of settings and texts. They work on the installed DataContext and its design.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/LibraryValues.h"
#include "platform/core/Variant.h"

namespace pv {

class cIconRow;
class cLayersEntries;
class cSVGItem;
class KeyedCollection;

namespace modDB {

// A condition of AddBaseSVGs: SQL text with "?" placeholders, and the values bound to them. A
// VariantArray value fills an "In (?)".
struct SqlCondition {
    std::string Text;
    std::vector<Variant> Values;
    bool empty() const { return Text.empty(); }
};

std::string CreateSQLSelectImages(std::string_view suffix);

// The images of a list whose stored values the library does not take, by ID.
using ImageFaults = std::unordered_map<int64_t, libraryvalues::Fault>;

// Fills target with one layer per image row: the style and theme (when above 0) and the condition,
// ordered by name; with none of them the statement runs as given. Keys: the ID as text when keyByID,
// else the name followed by the ID. A row with a favourite mark, zoom, offset or name the library does not
// take (libraryvalues) gets the defaults in their place; with `faults`, its ID and fault go there.
void AddBaseSVGs(KeyedCollection& target, int32_t styleID, int32_t themeID, std::string_view statement,
                 const SqlCondition& condition, bool keyByID, ImageFaults* faults = nullptr);
// The same images as AddBaseSVGs with the style, theme and condition, without their drawings: one
// cIconRow per image, keyed by the name followed by the ID (a row's values read as AddBaseSVGs reads them,
// its fault in cIconRow::Fault).
void AddIconRows(KeyedCollection& target, int32_t styleID, int32_t themeID, const SqlCondition& condition);
// The drawings (SVG) of the images, by ID; an ID without an image, or an image without a drawing, has none.
std::unordered_map<int64_t, Bytes> ReadSVGs(const std::vector<int64_t>& ids);
// Fills target with the overlay images (Overlay flag set) of the style named, by name, keyed by ID: the
// overlay library of cDesign.
void AddOverlaySVGs(KeyedCollection& target, const std::string& style);
// The distinct style and theme pairs of the images into rsStylesThemes ("Pellavine" only in design mode).
void SelectStylesAndThemes();

// GConfig becomes a new settings object read from Cnn.
void OpenConfig();
// rsTexts becomes the texts of GConfig's language from ResourcesCnn.
void OpenTexts();

// The template store. WriteCurrentLayerList writes the Layer row and every entry of DesignLayers in one
// transaction: on a failure nothing of it stays and the previous template is whole.
bool WriteCurrentLayerList(const std::string& name, const std::string& description, const Bytes& thumbnail,
                           int32_t opacity, bool useOpacity);
int32_t WriteLayer(const std::string& name, const std::string& description, const Bytes& thumbnail,
                   int32_t opacity, bool useOpacity);
int32_t WriteLayerEntry(int32_t layerID, const std::string& key, int32_t ordIndex, cSVGItem& layer,
                        bool isBase);
// Stores a template from entry texts as they stand (a template file's "Content" items, in order) in one
// transaction: the Layer row by name, then the entries. 0 and nothing written when contents is empty.
int32_t WriteTemplateContents(const std::string& name, const std::string& description, const Bytes& thumbnail,
                              int32_t opacity, bool useOpacity, const std::vector<std::string>& contents);
// Deletes a template and its entries in one transaction; false when there was no such template.
bool DeleteLayerTemplate(int32_t layerID);
// Rebuilds the design's layers (and, with loadBaseIcons, SelectedIcons and BaseIcons) from a saved
// template; the design's events tell the lists. The base-icon layer (with the template's own icons) and
// the overlay layer show the icon each was saved with. A load that fails leaves the design as it was.
bool FillCurrentLayerList(int32_t layerID, bool loadBaseIcons);

// Repairs the image IDs of a template entry against Images (bound values): missing images are dropped
// from lists and replaced by DefaultImageID when none is left. An error is reported (source
// "cwImportTemplate:CheckContent") and gives false.
bool CheckContent(cLayersEntries& entry);
// The first image of style 1, 0 when there is none.
int32_t ReadDefaultImageID();

// The preset writers: insert, or overwrite the row of the same name in any letter case. Return the ID.
int32_t WriteColorSettings(const std::string& name, const std::string& description, int32_t scope,
                           cSVGItem& layer);
int32_t WriteSettings(int32_t kind, const std::string& name, const std::string& description,
                      const std::string& settings, const Bytes& thumbnail);

} // namespace modDB
} // namespace pv

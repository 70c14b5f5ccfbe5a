#pragma once
// The export formats in one table: what the format list offers, how each format's pictures are drawn
// and finished, and the writer of its files. Whatever differs between the formats is read here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class DrawingSurface;

// One finished picture: an image surface for the raster formats, the document text for SVG.
struct ExportPicture {
    std::shared_ptr<DrawingSurface> Raster;
    std::string Svg;
};

// What the writers take besides the picture.
struct ExportWriteSettings {
    int Quality = 90;                  // JPG, 0 to 100
    int32_t Background = 16777215;     // JPG, BMP: the colour under the picture
    std::vector<std::string> IcoSizes; // ICO: the sizes written, the last as PNG
};

struct ExportFormat {
    std::string_view Name;      // as listed and stored: "PNG"
    std::string_view Extension; // of the files: "png"
    bool Raster;                // drawn on an image surface; otherwise on an SVG recording surface
    bool Quality;               // the quality box applies
    bool Background;            // written opaque over the background colour
    // Not 0: every picture is drawn at this side and written at the ICO sizes; the requested width
    // and height, the size part of the names and the size folder do not apply.
    int SourceSide;
    void (*Write)(const ExportPicture& picture, const std::string& path, const ExportWriteSettings& settings);
};

// The formats in the order of the format list: BMP, ICO, JPG, PNG, SVG.
std::span<const ExportFormat> ExportFormats();
// The format of that name (exact), nullptr for none.
const ExportFormat* FindExportFormat(std::string_view name);

} // namespace pv

/*
 * Ties each export format to the flags that steer its drawing and to the function that writes its
 * files. ExportJob reads the flags of the chosen row while it draws and finishes a picture, then
 * calls the row's Write. All writers share one signature, and each takes from the settings only
 * what its format needs.
 */
#include "export/ExportFormats.h"

#include <array>

#include "export/cIcoResWriter.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

constexpr int IcoSourceSide = 256;

void WriteBmp(const ExportPicture& p, const std::string& path, const ExportWriteSettings& s) {
    p.Raster->WriteBmpFile(path, s.Background);
}
// The one place where an icon's sizes are made from its source picture.
void WriteIco(const ExportPicture& p, const std::string& path, const ExportWriteSettings& s) {
    cIcoResWriter().SaveSurfaceToAlphaIco(*p.Raster, path, s.IcoSizes);
}
void WriteJpg(const ExportPicture& p, const std::string& path, const ExportWriteSettings& s) {
    p.Raster->WriteJpegFile(path, s.Quality, s.Background);
}
void WritePng(const ExportPicture& p, const std::string& path, const ExportWriteSettings&) {
    FileSystem::WriteAllBytes(path, p.Raster->EncodePng());
}
// Raster is null for this format; the other writers dereference it without a test.
void WriteSvg(const ExportPicture& p, const std::string& path, const ExportWriteSettings&) {
    FileSystem::WriteTextFile(path, p.Svg);
}

// The rows are filled by position, so a field added or moved in ExportFormat must be followed in
// every row.
constexpr std::array<ExportFormat, 5> Formats = {{
    {"BMP", "bmp", true, false, true, 0, WriteBmp},
    {"ICO", "ico", true, false, false, IcoSourceSide, WriteIco},
    {"JPG", "jpg", true, true, true, 0, WriteJpg},
    {"PNG", "png", true, false, false, 0, WritePng},
    {"SVG", "svg", false, false, false, 0, WriteSvg},
}};

} // namespace

std::span<const ExportFormat> ExportFormats() { return Formats; }

const ExportFormat* FindExportFormat(std::string_view name) {
    // The comparison is case-sensitive: "PNG" is found, "png" gives nullptr.
    for (const ExportFormat& f : Formats)
        if (f.Name == name) return &f;
    return nullptr;
}

} // namespace pv

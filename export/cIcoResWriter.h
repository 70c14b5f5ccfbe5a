#pragma once
// Turns one drawing surface into icons: a multi-size ICO file (32-bit bitmaps with AND masks, the
// last size as PNG), a one-image PNG icon, or the icon resources of an existing Windows executable.
// Keeps no state between calls. Files are replaced only when complete.
#include <cstdint>
#include <string>
#include <vector>

namespace pv {

class DrawingSurface;

class cIcoResWriter {
public:
    // The error number of every failed resource write.
    static constexpr int32_t ResourceWriteError = -2147221504; // 0x80040000
    // The sizes of the icon resources, the last one as PNG.
    static constexpr int ResourceSizes[] = {16, 32, 48, 64, 256};

    // One directory entry for each size in list order (decimal texts, each 1 to 256); the last one is
    // the PNG entry whatever its value. An empty list, a text that is not a whole number (13) or a
    // size outside 1 to 256 (5) fails before the file is touched.
    void SaveSurfaceToAlphaIco(DrawingSurface& Src, const std::string& IconFileName,
                               const std::vector<std::string>& IcoSizes);
    // One entry: the PNG of the whole surface at its own size.
    void SaveSurfaceToSimplePngIco(DrawingSurface& Srf, const std::string& IconFileName);
    // RT_ICON 1 to 5 and the icon group under the name "ICON_0" and the ID 1, all language 0, written
    // into the file while its other resources are kept. Any failure leaves the file as it was and
    // raises ResourceWriteError.
    void WriteSurfaceAsResource(DrawingSurface& Src, const std::string& ExeOrDllFileName);
};

} // namespace pv

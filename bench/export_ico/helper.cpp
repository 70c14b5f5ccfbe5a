// bench_export_ico_helper SOURCE.png OUT.ico SIZES: writes the multi-size icon of a PNG picture.
#include <cstdio>
#include <string>

#include "export/cIcoResWriter.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingSurface.h"

// Decodes the PNG into a surface and passes it to the ICO writer with the comma-split sizes; a
// VbError from either step ends in exit code 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png OUT.ico SIZES\n", argv[0]);
        // BM_IcoProcessVsIcotool starts the helper without arguments and expects exactly this
        // code; any other makes ours_start_ms 0.
        return 2;
    }
    try {
        auto source = pv::DrawingSurface::LoadPngFile(argv[1]);
        pv::cIcoResWriter().SaveSurfaceToAlphaIco(*source, argv[2], pv::Split(argv[3], ","));
    } catch (const pv::VbError& e) {
        std::fprintf(stderr, "%s\n", e.Description().c_str());
        return 1;
    }
    return 0;
}

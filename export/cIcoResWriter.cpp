/*
 * Scales a drawing surface to the wanted sizes, encodes the results as icon images and puts a
 * directory in front of them, in an ICO file or in an executable's icon group. In both multi-size
 * writers ScaledImage makes the square pictures, BitmapImage encodes them, and the last one goes
 * through EncodePng instead. WriteFileHeader and WriteEntryHead give the directory bytes common to
 * both containers; the caller appends the field that differs.
 */
#include "export/cIcoResWriter.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "export/AreaScale.h"
#include "export/PeResourceUpdate.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/io/ByteStream.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

constexpr int kMinSize = 1;
constexpr int kMaxSize = 256;
constexpr int kFilterBest = 2;
constexpr uint16_t kIconFileType = 1;
constexpr uint32_t kIcoHeaderSize = 6;
constexpr uint32_t kIcoEntrySize = 16;
constexpr uint32_t kBitmapHeaderSize = 40;
constexpr uint16_t kPlanes = 1;
constexpr uint16_t kBitsPerPixel = 32;
constexpr uint32_t kBytesPerPixel = 4;
constexpr const char* kGroupName = "ICON_0";
constexpr uint16_t kGroupId = 1;
constexpr uint16_t kNeutralLanguage = 0;

// The trimmed text has to be consumed to its end: " 48 " gives 48, while "48px", "+48" and an
// empty text are type mismatches.
int ParseSize(const std::string& text) {
    const std::string t = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // A number too big for int still has its digits consumed, so it passes this test and is
    // reported below as out of range.
    if (t.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) || end != t.data() + t.size())
        Raise(vberr::TypeMismatch, "ICO size is not a whole number: \"" + text + "\"");
    if (ec == std::errc::result_out_of_range || value < kMinSize || value > kMaxSize)
        Raise(vberr::InvalidCall, "ICO size outside 1 to 256: " + t);
    return value;
}

// Bytes of one AND-mask row: a row of s bits padded to whole 32-bit words.
uint32_t MaskRowBytes(uint32_t s) { return ((s + 31) & ~31u) / 8; }

// An s x s image of the whole source: shrunk by area averaging (exact, and far cheaper than the
// engine's best filter), else drawn into it at the best filter.
std::shared_ptr<DrawingSurface> ScaledImage(DrawingSurface& src, int s) {
    if (auto shrunk = AreaAverageScaled(src, s, s)) return shrunk;
    auto image = DrawingSurface::NewImage(s, s);
    image->NewContext()->DrawSurface(src, 0, 0, s, s, kFilterBest, 1.0);
    image->Flush();
    return image;
}

void WriteFileHeader(ByteStream& st, uint16_t count) {
    st.WriteUInt16(0);
    st.WriteUInt16(kIconFileType);
    st.WriteUInt16(count);
}

// The part of a directory entry that ICO files and icon groups share; the file's entry goes on with
// the image offset, the group's with the resource ID.
void WriteEntryHead(ByteStream& st, int width, int height, size_t bytes) {
    // The mask turns 256 into 0, the format's way of writing 256; 48 stays 48.
    st.WriteUInt8(uint8_t(width & 0xFF));
    st.WriteUInt8(uint8_t(height & 0xFF));
    st.WriteUInt8(0); // colour count
    st.WriteUInt8(0); // reserved
    st.WriteUInt16(kPlanes);
    st.WriteUInt16(kBitsPerPixel);
    st.WriteUInt32(uint32_t(bytes));
}

// Header, bottom-up straight-alpha BGRA rows, bottom-up AND mask (1 where a pixel is fully transparent).
Bytes BitmapImage(DrawingSurface& image) {
    // Only the width is read: the image must be square, as those from ScaledImage are.
    const uint32_t s = uint32_t(image.Width());
    const size_t rowBytes = size_t(s) * kBytesPerPixel;
    const uint32_t maskRow = MaskRowBytes(s);
    image.Flush();
    const uint8_t* memory = image.DataPointer();
    if (!memory) Raise(vberr::InvalidCall, "The icon image has no pixel memory");
    // Row by row: the surface's stride may be wider than the row.
    std::vector<uint8_t> pixels(rowBytes * s);
    for (uint32_t y = 0; y < s; ++y) std::memcpy(&pixels[y * rowBytes], memory + size_t(y) * image.Stride(), rowBytes);
    CairoEngine::ConvertPixelBuffer(pixels.data(), pixels.size());

    ByteStream st;
    st.WriteUInt32(kBitmapHeaderSize);
    st.WriteInt32(int32_t(s));
    // For 48 pixels the height field is 96, while the size field below counts the colour bytes
    // alone: 48 * 48 * 4 = 9216.
    st.WriteInt32(int32_t(2 * s)); // colour rows and mask rows
    st.WriteUInt16(kPlanes);
    st.WriteUInt16(kBitsPerPixel);
    st.WriteUInt32(0); // uncompressed
    st.WriteUInt32(uint32_t(rowBytes * s));
    st.WriteInt32(0);
    st.WriteInt32(0);
    st.WriteUInt32(0);
    st.WriteUInt32(0);
    // Starts all 0, so visible pixels and padding bits need no write. At 48 pixels a row takes 8
    // bytes: 48 bits rounded up to 64.
    std::vector<uint8_t> mask(size_t(maskRow) * s, 0);
    for (uint32_t y = s; y-- > 0;) {
        const uint8_t* row = &pixels[y * rowBytes];
        // The mask is flipped by index, because it is written only after the colour rows: at s =
        // 48, picture row 47 fills mask row 0.
        uint8_t* bits = &mask[size_t(s - 1 - y) * maskRow];
        // The leftmost pixel sits in the highest bit: x = 10 sets 0x20 in byte 1. Partly
        // transparent pixels keep 0 and are left to the alpha channel.
        for (uint32_t x = 0; x < s; ++x)
            if (row[x * kBytesPerPixel + 3] == 0) bits[x / 8] |= uint8_t(0x80 >> (x % 8));
        st.WriteBytes({row, rowBytes});
    }
    st.WriteBytes(mask);
    return st.ToBytes();
}

} // namespace

void cIcoResWriter::SaveSurfaceToAlphaIco(DrawingSurface& Src, const std::string& IconFileName,
                                          const std::vector<std::string>& IcoSizes) {
    if (IcoSizes.empty()) Raise(vberr::InvalidCall, "The ICO size list is empty");
    std::vector<std::shared_ptr<DrawingSurface>> images;
    // Parsing and scaling finish here, so a bad text raises while the target file is still
    // unopened. Duplicate sizes are kept and get an entry each.
    for (const auto& text : IcoSizes) images.push_back(ScaledImage(Src, ParseSize(text)));

    const uint16_t n = uint16_t(images.size());
    auto file = FileSystem::CreateFileStream(IconFileName);
    WriteFileHeader(*file, n);
    // Image data begins behind the whole directory: with three images at 6 + 3 * 16 = 54.
    uint32_t offset = kIcoHeaderSize + kIcoEntrySize * n;
    for (uint16_t j = 0; j < n; ++j) {
        DrawingSurface& image = *images[j];
        Bytes data = j + 1 == n ? image.EncodePng() : BitmapImage(image);
        // The stream jumps between entry j in the directory and the image data at offset. For j =
        // 2 the entry lies at 38.
        file->Seek(kIcoHeaderSize + kIcoEntrySize * j);
        WriteEntryHead(*file, image.Width(), image.Height(), data.size());
        file->WriteUInt32(offset);
        file->Seek(offset);
        file->WriteBytes(data);
        offset += uint32_t(data.size());
    }
    file->Close();
}

void cIcoResWriter::SaveSurfaceToSimplePngIco(DrawingSurface& Srf, const std::string& IconFileName) {
    Bytes png = Srf.EncodePng();
    auto file = FileSystem::CreateFileStream(IconFileName);
    WriteFileHeader(*file, 1);
    WriteEntryHead(*file, Srf.Width(), Srf.Height(), png.size());
    file->WriteUInt32(kIcoHeaderSize + kIcoEntrySize);
    file->WriteBytes(png);
    file->Close();
}

void cIcoResWriter::WriteSurfaceAsResource(DrawingSurface& Src, const std::string& ExeOrDllFileName) {
    std::unique_ptr<PeResourceUpdate> update;
    // Opening has its own try block, so that its failure is reported with the file name; later
    // failures carry their own description.
    try {
        update = PeResourceUpdate::Begin(ExeOrDllFileName);
    } catch (const VbError&) {
        Raise(ResourceWriteError, "Couldn't open for resource-writing -> File: " + ExeOrDllFileName);
    }
    std::string failure;
    try {
        constexpr size_t count = std::size(ResourceSizes);
        std::vector<Bytes> images;
        for (size_t k = 0; k < count; ++k) {
            auto image = ScaledImage(Src, ResourceSizes[k]);
            images.push_back(k + 1 == count ? image->EncodePng() : BitmapImage(*image));
        }
        ByteStream group;
        WriteFileHeader(group, uint16_t(count));
        for (size_t k = 0; k < count; ++k) {
            // Sizes are taken while the images are still here; the Update loop below moves them
            // away.
            WriteEntryHead(group, ResourceSizes[k], ResourceSizes[k], images[k].size());
            // Where a file entry has a 32-bit offset, a group entry has the 16-bit ID of its
            // RT_ICON resource, so k + 1 must match the IDs used below.
            group.WriteUInt16(uint16_t(k + 1));
        }
        // Both groups hold the same directory and so share one set of RT_ICON resources.
        update->Update(PeResourceUpdate::RT_GROUP_ICON, ResourceId(kGroupName), kNeutralLanguage, group.ToBytes());
        update->Update(PeResourceUpdate::RT_GROUP_ICON, kGroupId, kNeutralLanguage, group.ToBytes());
        for (size_t k = 0; k < count; ++k)
            update->Update(PeResourceUpdate::RT_ICON, uint16_t(k + 1), kNeutralLanguage, std::move(images[k]));
        update->End(false);
        return;
    } catch (const VbError& e) {
        failure = e.Description();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    update.reset(); // an update dropped without End changes nothing
    Raise(ResourceWriteError, failure);
}

} // namespace pv

#pragma once
// A resource update of a Windows executable or DLL (PE32 and PE32+), done without the Windows
// resource functions: Begin reads the file and its resource tree, Update adds or replaces resources in
// memory, End rebuilds the resource section and replaces the file (temporary file and rename), so the
// file is either fully updated or left as it was.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

using Bytes = std::vector<uint8_t>;

// A resource type or name: a 16-bit ID, or a name (UTF-16 as stored in the file).
struct ResourceId {
    uint16_t Id = 0;
    std::u16string Name;

    ResourceId() = default;
    ResourceId(uint16_t id) : Id(id) {}              // NOLINT: an ID reads as itself
    ResourceId(std::string_view asciiName);           // raises 5 for an empty or non-ASCII name
    bool IsName() const { return !Name.empty(); }
    // Names compare without regard to the case of ASCII letters, as the system's lookup does.
    bool operator==(const ResourceId& other) const;
};

struct PeResource {
    ResourceId Type;
    ResourceId Name;
    uint16_t Language = 0;
    uint32_t CodePage = 0;
    Bytes Data;
};

class PeResourceUpdate {
public:
    // Resource types used by icons.
    static constexpr uint16_t RT_ICON = 3;
    static constexpr uint16_t RT_GROUP_ICON = 14;

    // Reads the file and its resources, which are kept. Raises VbError 53 when the file is missing, 70
    // when it cannot be written, 5 when it is not a PE file or its resource tree is damaged.
    static std::unique_ptr<PeResourceUpdate> Begin(const std::string& path);

    // Adds the resource, or replaces the one of the same type, name and language.
    void Update(const ResourceId& type, const ResourceId& name, uint16_t language, Bytes data);
    // discard true drops the pending changes and leaves the file alone; false writes the file.
    // Calling it a second time raises 5.
    void End(bool discard);

    // The resources as they will be written, in the file's order (types, then names, then languages:
    // names before IDs, names without regard to case, IDs ascending).
    std::vector<const PeResource*> Resources() const;
    // PE32+ (64-bit) rather than PE32.
    bool Is64Bit() const;

    ~PeResourceUpdate();
    PeResourceUpdate(const PeResourceUpdate&) = delete;
    PeResourceUpdate& operator=(const PeResourceUpdate&) = delete;

    // The file's check sum as the image header defines it (the field itself counted as 0).
    static uint32_t CheckSum(const Bytes& file, size_t checkSumOffset);

    struct Image; // the parsed file (internal)

private:
    PeResourceUpdate();
    std::string path_;
    std::unique_ptr<Image> image_;
    std::vector<PeResource> resources_;
    bool ended_ = false;
};

} // namespace pv

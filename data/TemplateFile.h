#pragma once
// A template file (".tpl"): one saved template without its name, as the platform's serialised
// collection with repeated keys: "Image" (the 64 x 64 PNG thumbnail), "Description", "Opacity",
// "UseOpacity", then one "Content" (the JSON text of a template entry) per layer, in layer order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/TemplateValues.h"
#include "platform/core/Variant.h"

namespace pv {

struct TemplateFile {
    Bytes Image;
    std::string Description;
    int32_t Opacity = 100;
    bool UseOpacity = false;
    std::vector<std::string> Contents;

    // Files beyond this size are not read: a template of entry texts and one thumbnail stays far below.
    static constexpr size_t MaxFileSize = 16u << 20;

    Bytes ToBytes() const;
    // Why a file may not carry the template (templatevalues: the picture, the description, the opacity,
    // the number of layers and every entry), none when it may.
    templatevalues::Refusal Check() const;
    // The template in the bytes, or nothing (and why in *refusal) when they are not a template file the
    // program takes: not the collection format, cut short, too big, an item unknown, twice or of the
    // wrong kind, without "Image", "Description" or a "Content", or refused by Check. Missing "Opacity"
    // and "UseOpacity" read as 100 and false.
    static std::optional<TemplateFile> FromBytes(const Bytes& bytes, templatevalues::Refusal* refusal = nullptr);
    // The same for a file; a file that cannot be read raises (53 missing, 75 or 70 unreadable).
    static std::optional<TemplateFile> Read(const std::string& path, templatevalues::Refusal* refusal = nullptr);
};

} // namespace pv

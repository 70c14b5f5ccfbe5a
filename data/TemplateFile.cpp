#include "data/TemplateFile.h"

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

constexpr const char* kImage = "Image";
constexpr const char* kDescription = "Description";
constexpr const char* kOpacity = "Opacity";
constexpr const char* kUseOpacity = "UseOpacity";
constexpr const char* kContent = "Content";

std::optional<TemplateFile> Refused(std::string* problem, std::string why) {
    if (problem) *problem = std::move(why);
    return std::nullopt;
}

bool IsWholeNumber(const Variant& v) {
    return v.Type() == VarType::Integer || v.Type() == VarType::Long || v.Type() == VarType::Boolean;
}

} // namespace

Bytes TemplateFile::ToBytes() const {
    KeyedCollection c(false);
    c.Add(Variant(Image), kImage);
    c.Add(Variant(Description), kDescription);
    c.Add(Variant(Opacity), kOpacity);
    c.Add(Variant(UseOpacity ? -1 : 0), kUseOpacity);
    for (const std::string& content : Contents)
        c.Add(Variant(content), kContent);
    return c.ContentBytes();
}

std::optional<TemplateFile> TemplateFile::FromBytes(const Bytes& bytes, std::string* problem) {
    if (bytes.size() > MaxFileSize) return Refused(problem, "the file is too big");
    KeyedCollection c(false);
    try {
        c.ContentBytes(bytes);
    } catch (const VbError& e) {
        return Refused(problem, e.Description());
    }
    TemplateFile t;
    bool image = false, description = false, opacity = false, useOpacity = false;
    // Keys compare exactly: the file's own spelling, as the writer put it.
    for (int i = 0; i < c.Count(); ++i) {
        const std::string& key = c.KeyAt(i);
        const Variant& v = c.ItemAt(i);
        if (key == kContent) {
            if (!v.IsString()) return Refused(problem, "an entry is not text");
            t.Contents.push_back(v.AsString());
        } else if (key == kImage && !image) {
            if (!v.IsBytes()) return Refused(problem, "the picture is not bytes");
            t.Image = v.AsBytes();
            image = true;
        } else if (key == kDescription && !description) {
            if (!v.IsString()) return Refused(problem, "the description is not text");
            t.Description = v.AsString();
            description = true;
        } else if (key == kOpacity && !opacity) {
            if (!IsWholeNumber(v) || v.ToLong() < INT32_MIN || v.ToLong() > INT32_MAX)
                return Refused(problem, "the opacity is not a whole number");
            t.Opacity = int32_t(v.ToLong());
            opacity = true;
        } else if (key == kUseOpacity && !useOpacity) {
            if (!IsWholeNumber(v)) return Refused(problem, "the opacity switch is not a number");
            t.UseOpacity = v.ToLong() != 0;
            useOpacity = true;
        }
    }
    if (!image) return Refused(problem, "no picture");
    if (!description) return Refused(problem, "no description");
    if (t.Contents.empty()) return Refused(problem, "no entries");
    return t;
}

std::optional<TemplateFile> TemplateFile::Read(const std::string& path, std::string* problem) {
    if (FileSystem::FileSize(path) > int64_t(MaxFileSize)) return Refused(problem, "the file is too big");
    return FromBytes(FileSystem::ReadAllBytes(path), problem);
}

} // namespace pv

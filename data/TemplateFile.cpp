/*
 * Turns a template into the bytes of a serialised collection and back. Reading goes from Read
 * (size, then bytes) to FromBytes, which unpacks the collection, sorts its items into the members
 * by key and ends with Check, the same test an exporter can run on a template before ToBytes. A
 * refusal comes back as an empty optional with the reason in the caller's Refusal, while file
 * errors in Read pass through as raised.
 */
#include "data/TemplateFile.h"

#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

using templatevalues::Fault;
using templatevalues::Refusal;
using Cause = Fault::Cause;

constexpr const char* kImage = "Image";
constexpr const char* kDescription = "Description";
constexpr const char* kOpacity = "Opacity";
constexpr const char* kUseOpacity = "UseOpacity";
constexpr const char* kContent = "Content";

// Lets a reader refuse in one return statement; a caller that passes no Refusal just gets the
// empty optional.
std::optional<TemplateFile> Refused(Refusal* refusal, Refusal why) {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
}

Refusal Of(Cause cause, std::string column = "", double high = 0, int layer = 0) {
    return Refusal{layer, Fault{cause, std::move(column), 0, high}};
}

} // namespace

// Nothing is checked here: a template that Check refuses is written all the same, and FromBytes
// then refuses the bytes.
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

// Gives the first fault only. The number of layers is tested before the entries, so an overlong
// list is refused without parsing its JSON. Contents[0] is reported as layer 1, since 0 stands for
// the file as a whole.
templatevalues::Refusal TemplateFile::Check() const {
    if (Fault f = templatevalues::CheckPicture(Image)) return {0, f};
    if (Fault f = templatevalues::CheckDescription(Variant(Description))) return {0, f};
    if (Fault f = templatevalues::CheckOpacity(Variant(Opacity))) return {0, f};
    if (Contents.empty()) return Of(Cause::Missing, kContent);
    if (Contents.size() > templatevalues::MaxLayers)
        return Of(Cause::TooMany, kContent, double(templatevalues::MaxLayers));
    for (size_t i = 0; i < Contents.size(); ++i)
        if (Fault f = templatevalues::CheckEntry(Contents[i])) return {int(i + 1), f};
    return {};
}

std::optional<TemplateFile> TemplateFile::FromBytes(const Bytes& bytes, Refusal* refusal) {
    // The limit is 16 << 20 bytes, so the shift back gives 16, the MiB figure the fault's text
    // shows. A file of exactly the limit passes.
    if (bytes.size() > MaxFileSize) return Refused(refusal, Of(Cause::TooBig, "", double(MaxFileSize >> 20)));
    KeyedCollection c(false);
    try {
        c.ContentBytes(bytes);
    } catch (const VbError&) {
        return Refused(refusal, Of(Cause::NotFile));
    }
    TemplateFile t;
    // Marks of the items met so far. The values in t cannot tell this, as an Opacity item of 100
    // looks the same as a missing one.
    bool image = false, description = false, opacity = false, useOpacity = false;
    // Keys compare exactly: the file's own spelling, as the writer put it. Every item but the entries
    // comes once at most.
    for (int i = 0; i < c.Count(); ++i) {
        const std::string& key = c.KeyAt(i);
        const Variant& v = c.ItemAt(i);
        const auto once = [&](bool& seen) {
            const bool first = !seen;
            seen = true;
            return first;
        };
        if (key == kContent) {
            // The entry is not stored yet, so its number is one more than those held: after two
            // good entries a bad third is layer 3.
            if (!v.IsString())
                return Refused(refusal, Of(Cause::NotText, kContent, 0, int(t.Contents.size() + 1)));
            t.Contents.push_back(v.AsString());
        } else if (key == kImage) {
            if (!once(image)) return Refused(refusal, Of(Cause::Twice, kImage));
            if (!v.IsBytes())
                return Refused(refusal, Of(Cause::NotPicture, kImage, templatevalues::MaxPictureSide));
            t.Image = v.AsBytes();
        } else if (key == kDescription) {
            if (!once(description)) return Refused(refusal, Of(Cause::Twice, kDescription));
            if (Fault f = templatevalues::CheckDescription(v)) return Refused(refusal, {0, f});
            t.Description = v.AsString();
        } else if (key == kOpacity) {
            if (!once(opacity)) return Refused(refusal, Of(Cause::Twice, kOpacity));
            // Must come before the conversion: it leaves only whole numbers from 0 to 100, which
            // fit int32_t.
            if (Fault f = templatevalues::CheckOpacity(v)) return Refused(refusal, {0, f});
            t.Opacity = int32_t(v.ToLong());
        } else if (key == kUseOpacity) {
            if (!once(useOpacity)) return Refused(refusal, Of(Cause::Twice, kUseOpacity));
            if (Fault f = templatevalues::CheckUseOpacity(v)) return Refused(refusal, {0, f});
            t.UseOpacity = v.ToBool();
        } else {
            return Refused(refusal, Of(Cause::Unknown, key));
        }
    }
    if (!image) return Refused(refusal, Of(Cause::Missing, kImage));
    if (!description) return Refused(refusal, Of(Cause::Missing, kDescription));
    if (t.Contents.empty()) return Refused(refusal, Of(Cause::Missing, kContent));
    // Adds what the loop left open: the picture's content, the number of layers and the JSON of
    // each entry.
    if (Refusal why = t.Check()) return Refused(refusal, std::move(why));
    return t;
}

std::optional<TemplateFile> TemplateFile::Read(const std::string& path, Refusal* refusal) {
    // Tested before the bytes are loaded, so a huge file is not read into memory; FromBytes tests
    // the size again on what was read.
    if (FileSystem::FileSize(path) > int64_t(MaxFileSize))
        return Refused(refusal, Of(Cause::TooBig, "", double(MaxFileSize >> 20)));
    return FromBytes(FileSystem::ReadAllBytes(path), refusal);
}

} // namespace pv

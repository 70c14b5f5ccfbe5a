/*
 * Wraps the JSON map of one template layer in typed getters and setters. Loading goes through the
 * Content setter, which swaps the whole map, and saving through the Content getter, which
 * serializes it; the accessors in between read and write single keys of that map. Colour parts
 * pass through as raw variants, and PartValue and PartVariant convert them to and from optional
 * numbers.
 */
#include "data/cLayersEntries.h"

#include <charconv>

#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"

namespace pv {

cLayersEntries::cLayersEntries() : map_(NewJsonObject()) {}
cLayersEntries::~cLayersEntries() = default;

std::string cLayersEntries::Content() const {
    return map_->SerializeToJson();
}

// Nothing of the earlier map survives, whether or not the text parses, so fields have to be set
// after loading and not before.
void cLayersEntries::Content(std::string_view text) {
    std::string err;
    auto parsed = ParseJsonText(text, err);
    map_ = (parsed && parsed->Kind() == JsonKind::Object) ? parsed : NewJsonObject();
}

// Answers the default without adding the key, so reading a field does not change what Content
// returns.
Variant cLayersEntries::GetValue(std::string_view key, Variant dflt) const {
    return map_->Exists(key) ? map_->Item(key) : dflt;
}

int32_t cLayersEntries::ColorFilter() const {
    return GetValue("ColorFilter", Variant(-1)).ToInt();
}
void cLayersEntries::ColorFilter(int32_t value) {
    map_->Prop("ColorFilter", Variant(value));
}
std::string cLayersEntries::ImageIDs() const {
    return GetValue("ImageIDs", Variant("")).ToString();
}
void cLayersEntries::ImageIDs(const std::string& value) {
    map_->Prop("ImageIDs", Variant(value));
}
std::string cLayersEntries::ShownImageID() const {
    return GetValue("ShownImageID", Variant("")).ToString();
}
void cLayersEntries::ShownImageID(const std::string& value) {
    map_->Prop("ShownImageID", Variant(value));
}
bool cLayersEntries::IsBaseEntry() const {
    return GetValue("IsBaseEntry", Variant(false)).ToBool();
}
void cLayersEntries::IsBaseEntry(bool value) {
    map_->Prop("IsBaseEntry", Variant(value));
}
std::string cLayersEntries::Key() const {
    return GetValue("Key", Variant("")).ToString();
}
void cLayersEntries::Key(const std::string& value) {
    map_->Prop("Key", Variant(value));
}
// The inner JSON is not parsed here. It is a plain string to this map, so {"a":1} appears in
// Content as "{\"a\":1}".
std::string cLayersEntries::Settings() const {
    return GetValue("Settings", Variant("")).ToString();
}
void cLayersEntries::Settings(const std::string& value) {
    map_->Prop("Settings", Variant(value));
}
int32_t cLayersEntries::FillOptions() const {
    return GetValue("FillOptions", Variant(2)).ToInt();
}
void cLayersEntries::FillOptions(int32_t value) {
    map_->Prop("FillOptions", Variant(value));
}
// The whole text must be a decimal number that fits 64 bits. "42" gives 42, while "", "42x", "-1",
// a leading blank or a number too large gives 0, the same answer as an absent key.
uint64_t cLayersEntries::Uid(std::string_view name) const {
    const std::string text = GetValue(name, Variant("")).ToString();
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}
void cLayersEntries::Uid(std::string_view name, uint64_t value) {
    // Setting 0 removes the key, so an identity set earlier does not linger in the stored text.
    if (value == 0) {
        if (map_->Exists(name)) map_->Remove(name);
        return;
    }
    // Kept as text because a JSON number read as a double is exact only up to 2^53, which would
    // merge large identities.
    map_->Prop(name, Variant(std::to_string(value)));
}

bool cLayersEntries::Visible() const {
    return GetValue("Visible", Variant(true)).ToBool();
}
void cLayersEntries::Visible(bool value) {
    map_->Prop("Visible", Variant(value));
}

// The key is upper case whatever the case of the method name; this matters for r, s and l, whose
// stored keys are "R", "S" and "L".
Variant cLayersEntries::r() const {
    return GetValue("R");
}
void cLayersEntries::r(Variant value) {
    map_->Prop("R", std::move(value));
}
Variant cLayersEntries::G() const {
    return GetValue("G");
}
void cLayersEntries::G(Variant value) {
    map_->Prop("G", std::move(value));
}
Variant cLayersEntries::B() const {
    return GetValue("B");
}
void cLayersEntries::B(Variant value) {
    map_->Prop("B", std::move(value));
}
Variant cLayersEntries::H() const {
    return GetValue("H");
}
void cLayersEntries::H(Variant value) {
    map_->Prop("H", std::move(value));
}
Variant cLayersEntries::s() const {
    return GetValue("S");
}
void cLayersEntries::s(Variant value) {
    map_->Prop("S", std::move(value));
}
Variant cLayersEntries::l() const {
    return GetValue("L");
}
void cLayersEntries::l(Variant value) {
    map_->Prop("L", std::move(value));
}

// A stored 0 is a real value and comes back as 0, distinct from an unset part.
std::optional<double> cLayersEntries::PartValue(const Variant& part) {
    if (part.IsEmpty() || part.IsNull()) return std::nullopt;
    return part.ToDouble();
}

// An unset part becomes Empty, so a Null taken through PartValue and back returns as Empty.
Variant cLayersEntries::PartVariant(const std::optional<double>& part) {
    return part ? Variant(*part) : Variant();
}

} // namespace pv

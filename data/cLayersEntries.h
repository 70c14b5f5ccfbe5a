#pragma once
// One layer of a saved template: a JSON map stored as the text of LayerEntries.Content.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Variant.h"

namespace pv {

class KeyedCollection;

class cLayersEntries {
  public:
    cLayersEntries();
    ~cLayersEntries();

    std::string Content() const;
    // A text that is not a JSON object leaves an empty map (every field at its default).
    void Content(std::string_view text);

    int32_t ColorFilter() const; // default -1
    void ColorFilter(int32_t value);
    std::string ImageIDs() const; // one ID, or IDs joined by ","
    void ImageIDs(const std::string& value);
    // Of a list of image IDs, the one the layer showed; empty when absent (templates stored before it was
    // kept load showing the first).
    std::string ShownImageID() const;
    void ShownImageID(const std::string& value);
    bool IsBaseEntry() const;
    void IsBaseEntry(bool value);
    std::string Key() const;
    void Key(const std::string& value);
    std::string Settings() const; // the layer's bag JSON, kept as a JSON string value
    void Settings(const std::string& value);
    int32_t FillOptions() const; // default 2
    void FillOptions(int32_t value);
    bool Visible() const; // default true
    void Visible(bool value);

    // The layer's identity and the identities its links name, under the names of cSVGItem
    // (LayerUid, EffSymbolUid, EffBGUid, ClipIBaseUid, ClipIOverlayUid) as decimal texts: they tell apart
    // layers of one key. 0 when absent (templates stored before they were kept) or not a number; 0 is
    // not stored.
    uint64_t Uid(std::string_view name) const;
    void Uid(std::string_view name, uint64_t value);

    // Colour parts under "R", "G", "B", "H", "S", "L": the stored value unchanged, Empty when unset.
    Variant r() const;
    void r(Variant value);
    Variant G() const;
    void G(Variant value);
    Variant B() const;
    void B(Variant value);
    Variant H() const;
    void H(Variant value);
    Variant s() const;
    void s(Variant value);
    Variant l() const;
    void l(Variant value);

    // A part as the colour item holds it: unset for Empty or Null, else the number (13 when not one).
    static std::optional<double> PartValue(const Variant& part);
    static Variant PartVariant(const std::optional<double>& part);

  private:
    Variant GetValue(std::string_view key, Variant dflt = Variant()) const;
    std::shared_ptr<KeyedCollection> map_;
};

} // namespace pv

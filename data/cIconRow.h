#pragma once
// One image of the icon library as a list of many shows it: what a cell shows and what makes the
// image's layer, without the drawing, which is read when the layer is needed (modDB::ReadSVGs).
#include <memory>
#include <string>

#include "data/LibraryValues.h"
#include "platform/core/DispatchObject.h"

namespace pv {

class cSVGItem;

class cIconRow : public DispatchObject {
public:
    std::string TypeName() const override { return "cIconRow"; }

    Variant ID;
    std::string Name, Style, Theme;
    bool Overlay = false;
    double Zoom = 100, OffsetX = 0, OffsetY = 0;
    // A stored value the library does not take: the values above are the defaults then, and the lists
    // show the image blank.
    libraryvalues::Fault Fault;

    // The image's layer with the drawing, as the image queries make it: visible, unfiltered, the
    // overlay flag, zoom and offsets in its settings, the style and theme names.
    std::shared_ptr<cSVGItem> Layer(const Bytes& svg) const;
};

} // namespace pv

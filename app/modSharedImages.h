#pragma once
// Images and names every view uses, prepared once at start-up.

namespace pv {

// The transparency checkerboards "BasePat64", "BasePat48" and "BasePat200x16".
void AddBasePatterns();
// ShapeLibrary: the images of style "Pellavine", theme "Shapes", by name; sets FilledCircleIndex.
void AddPellavineShapes();
// Every row of Resources rendered into the image list (48 x 48, "forbidden" 32 x 32) and "Logo".
void AddResourceSVGs();
// FillOptionNames: the language names of the fill options, keyed by operator number.
void InitFillOptions();

} // namespace pv

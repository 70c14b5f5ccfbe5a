#pragma once
// The rules of the selection that the design takes its base icons from: entries are clones of library
// icons keyed by their icon key (name followed by ID, fixed when added), listed in the order of their
// keys, never twice under one key.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pv {

class cSVGItem;
class KeyedCollection;
class Variant;

// The drag from the icon grid to the selection list: this text in the Unicode-text format, by copy.
inline constexpr const char* SelectionDragText = "Update_SelectedIcons";
inline constexpr int UnicodeTextFormat = 13;
inline constexpr int CopyEffect = 1;

// The icon an entry of the grid, the selection or the element list holds; 13 when it holds none.
std::shared_ptr<cSVGItem> IconOf(const Variant& entry);

// The icon's key in the icon grid and the selection: its name followed directly by its ID.
std::string IconKey(const cSVGItem& icon);

// Adds a clone of the icon (style and theme included) under its icon key, unless an entry has that key
// already; true when it was added.
bool AddIconTo(KeyedCollection& selection, const cSVGItem& icon);

// Removes the entries at these rows of the sorted order (any order, repeats ignored).
void RemoveSortedRows(KeyedCollection& selection, std::vector<int32_t> rows);

} // namespace pv

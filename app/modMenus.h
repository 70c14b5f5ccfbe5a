#pragma once
// The entries of the design view's fill-method and effect menus and of the main window's help menu,
// and what the help menu's entries open.
#include <memory>
#include <string>

namespace pv {

class MenuItem;

void AddMenuFillMetodsTo(MenuItem& root);
void AddMenuEffectsTo(MenuItem& root);
void AddMenuHelp(MenuItem& root);

// Opens the target of a clicked help-menu entry (path of keys joined by ">"). Nothing for an empty
// path, a menu whose root is not "MenuHelp" or an unknown entry; a missing PDF opens nothing.
void HelpMenuClick(const std::shared_ptr<MenuItem>& shownRoot, const std::string& CurMenuItemPath);

} // namespace pv

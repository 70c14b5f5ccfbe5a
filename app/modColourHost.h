#pragma once
// The shell's side of the colour tools: the services every colour widget the shell creates is given.
#include <memory>

namespace pv {

class ColourHost;
struct ColourDesign;

// The main database, the program's message box, the image-button painter, the tool dialog and the
// main window's place.
std::shared_ptr<ColourHost> ShellColourHost();
// The design as the colour tools read it: the current layer, its row in the layer list, the layers
// and the base-icon and overlay selections.
ColourDesign ShellColourDesign();

} // namespace pv

#pragma once
// The shell's side of the colour tools: the services every colour widget the shell creates is given.
#include <memory>

namespace pv {

class ColourHost;

// The main database, the program's message box, the image-button painter, the tool dialog and the
// main window's place.
std::shared_ptr<ColourHost> ShellColourHost();

} // namespace pv

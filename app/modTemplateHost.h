#pragma once
// The shell's side of the template dialogs: the services every template dialog the shell creates is given.
#include <memory>

namespace pv {

class TemplateDialogHost;

// The program's message box, the tool dialog, the main window's place and the ReplaceIcon choice.
std::shared_ptr<TemplateDialogHost> ShellTemplateHost();

} // namespace pv

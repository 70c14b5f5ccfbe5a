#pragma once
// The program's message box and its one error report.
#include <cstdint>
#include <string>

#include "platform/core/Trap.h"

namespace pv {

// Style 0 or 16: Ok; 3: Yes, No, Cancel; 4: Yes, No. Result 1 Ok, 2 Cancel (also No with the
// apply-to-all box ticked), 5 Yes with that box ticked, 6 Yes, 7 No. A box closed without a button
// gives 0, but a question gives its cancelling answer, Cancel (2) or No (7), and ClosedWithoutAnswer
// tells that it was closed; a Yes/No question that is asked for ClosedWithoutAnswer takes Escape as
// such a close (not as No). RememberKey names a cConfig flag that silences a Yes/No question. The box
// never grows taller than the screen: a longer message is shortened in the middle.
int ShowMsgBox(const std::string& Title, const std::string& Message, int Style = 0,
               std::string RememberKey = "", bool ShowUseForAll = false, bool* ClosedWithoutAnswer = nullptr);

// "<Source>\r\nErr#: <Number> <Description>" under the title "Error".
void ShowError(const std::string& Source, int32_t Number, const std::string& Description);

// Makes ShowError the one error report of trapped procedures (platform/core/Trap.h); gives the previous.
ErrorReport InstallErrorReport();

} // namespace pv

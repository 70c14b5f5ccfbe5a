#include <string>

#include "app/AppView.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "data/DataContext.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"

namespace {
// The program's objects (windows, connections, layers) go before the platform's own statics do.
void ReleaseProgramObjects() {
    pv::SetErrorReport(nullptr); // the message box needs the objects that go now
    pv::ResetViews();
    pv::ResetGlobals();
    pv::SetDataContext(nullptr);
}
} // namespace

int main() {
    int code = 1;
    try {
        code = pv::Main();
    } catch (const pv::VbError& e) {
        pv::AppSystemMessage("Error " + std::to_string(e.Number()) + ": " + e.Description());
    } catch (const std::exception& e) {
        pv::AppSystemMessage(std::string("Error: ") + e.what());
    }
    ReleaseProgramObjects();
    return code;
}

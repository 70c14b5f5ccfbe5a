#include <string>

#include "app/modGlobals.h"
#include "app/modMain.h"
#include "platform/core/VbError.h"

int main() {
    try {
        return pv::Main();
    } catch (const pv::VbError& e) {
        pv::AppSystemMessage("Error " + std::to_string(e.Number()) + ": " + e.Description());
    } catch (const std::exception& e) {
        pv::AppSystemMessage(std::string("Error: ") + e.what());
    }
    return 1;
}

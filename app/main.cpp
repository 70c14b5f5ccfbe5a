#include <string>

#include "app/AppContext.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "platform/core/VbError.h"

int main() {
    int code = 1;
    {
        // Everything of the run lives in the context, which goes before the platform's own statics.
        // The views built so far register here (app.Views()) before the start-up; the others stay
        // placeholders.
        pv::AppContext app;
        try {
            code = pv::Main();
        } catch (const pv::VbError& e) {
            pv::AppSystemMessage("Error " + std::to_string(e.Number()) + ": " + e.Description());
        } catch (const std::exception& e) {
            pv::AppSystemMessage(std::string("Error: ") + e.what());
        }
    }
    return code;
}

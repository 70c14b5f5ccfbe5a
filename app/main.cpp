#include <string>

#include "app/AppContext.h"
#include "app/cvIconSettingsView.h"
#include "app/modGlobals.h"
#include "app/modMain.h"
#include "design/cvIconDesignView.h"
#include "export/cvIconExportView.h"
#include "platform/core/VbError.h"
#include "select/cvIconSelectView.h"

int main() {
    int code = 1;
    {
        // Everything of the run lives in the context, which goes before the platform's own statics.
        // The views built so far register here (app.Views()) before the start-up; the others stay
        // placeholders.
        pv::AppContext app;
        app.Views().Register(pv::SelectView, [](pv::cDesign& d, pv::AppContext& a) {
            return std::make_shared<pv::cvIconSelectView>(d, a);
        });
        app.Views().RegisterDesignView([](pv::cDesign& design, pv::AppContext& context) {
            return std::make_shared<pv::cvIconDesignView>(design, context);
        });
        app.Views().Register(pv::SettingsView, [](pv::cDesign& d, pv::AppContext& a) {
            return std::make_shared<pv::cvIconSettingsView>(d, a);
        });
        app.Views().Register(pv::ExportView, [](pv::cDesign& d, pv::AppContext& c) {
            return std::make_shared<pv::cvIconExportView>(d, c);
        });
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

#include "widgets/WidgetServices.h"

#include <exception>

#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetCore.h"
#include "widgets/cwVListNew.h"

namespace pv {

WidgetServices& WidgetServices::Instance() {
    static WidgetServices s;
    return s;
}

WidgetText WidgetLanguageText(std::string_view key) {
    auto& s = WidgetServices::Instance();
    if (s.LanguageText) return s.LanguageText(key);
    return {std::string(key), ""};
}

std::string WidgetTemplatePath() {
    auto& s = WidgetServices::Instance();
    if (s.TemplatePath) return s.TemplatePath();
    return FileSystem::ProgramFolder();
}

void HideHostForm(WidgetCore& w) {
    auto root = w.Root();
    if (!root) return;
    if (auto f = root->Form()) f->Hide();
}

void TrapWidgetErrors(std::string_view source, const std::function<void()>& f) {
    try {
        f();
    } catch (const VbError& e) {
        ReportWidgetError(source, e.Number(), e.Description());
    } catch (const std::exception& e) {
        ReportWidgetError(source, 5, e.what());
    }
}

} // namespace pv

#include "widgets/WidgetServices.h"

#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/WidgetCore.h"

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

} // namespace pv

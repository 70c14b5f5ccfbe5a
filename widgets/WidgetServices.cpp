#include "widgets/WidgetServices.h"

#include <cstdio>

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

bool OpenInDesktop(const std::string& file, const std::string& params) {
    if (FileSystem::ShellOpen(file, 0, "open", params, "", 1)) return true;
    const std::string target = FileSystem::ShellTarget(file, params, "");
    if (target.empty()) return false;
    const std::string title = "Cannot open";
    const std::string message =
        "No program was found to open \"" + target +
        "\". Opening documents, folders and web pages needs xdg-open (package xdg-utils).";
    auto& s = WidgetServices::Instance();
    if (s.ShowMessage)
        s.ShowMessage(title, message);
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return false;
}

void HideHostForm(WidgetCore& w) {
    auto root = w.Root();
    if (!root) return;
    if (auto f = root->Form()) f->Hide();
}

} // namespace pv

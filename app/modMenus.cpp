/*
 * Fills three menus from fixed tables and opens the target of a clicked help entry. The entry keys
 * tie the two halves of the help menu together: AddMenuHelp sets them and HelpMenuClick compares
 * against the same strings. The targets are read from the application context, where StartUp puts
 * them.
 */
#include "app/modMenus.h"

#include <array>
#include <utility>

#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/MenuItem.h"
#include "widgets/WidgetServices.h"

namespace pv {

// The keys are method numbers as text, the same thirteen that InitFillOptions stores in
// FillOptionNames, so a change here needs its match there. The captions do not pass through
// LanguageText.
void AddMenuFillMetodsTo(MenuItem& root) {
    static const std::array<std::pair<const char*, const char*>, 13> entries = {{
        {"2", "Over (Default)"}, {"12", "Add"},        {"20", "Color Burn"}, {"19", "Color Dodge"},
        {"17", "Darken"},        {"23", "Difference"}, {"24", "Exclusion"},  {"21", "Hard Light"},
        {"18", "Lighten"},       {"14", "Multiply"},   {"16", "Overlay"},    {"15", "Screen"},
        {"22", "Soft Light"},
    }};
    for (const auto& [key, caption] : entries) root.AddSubItem(key, caption, "", true);
}

void AddMenuEffectsTo(MenuItem& root) {
    // The first string serves twice, as the entry's key and as the text key of its caption; the
    // second names the image.
    static const std::array<std::pair<const char*, const char*>, 5> entries = {{
        {"ShadowLong", "Shadow_Long"},
        {"WallShadow", "Shadow_Drop"},
        {"Mirroring", "Reflection_Floor"},
        {"Blur", "Blur"},
        {"Glow", "Glow"},
    }};
    for (const auto& [key, image] : entries) root.AddSubItem(key, LanguageText(key).Text, image, true);
}

void AddMenuHelp(MenuItem& root) {
    static const std::array<std::pair<const char*, const char*>, 5> entries = {{
        {"HelpInfographic", "InfoGraphic"},
        {"HelpPDFDoc", "PDFDoc"},
        {"HelpWebsite", "Website"},
        {"HelpTutorials", "Tutorials"},
        {"HelpForum", "Forum"},
    }};
    for (const auto& [key, textKey] : entries) root.AddSubItem(key, LanguageText(textKey).Text, "", true);
}

void HelpMenuClick(const std::shared_ptr<MenuItem>& shownRoot, const std::string& CurMenuItemPath) {
    if (CurMenuItemPath.empty() || !shownRoot || shownRoot->Key() != "MenuHelp") return;
    auto item = shownRoot->ItemByPath(CurMenuItemPath, ">");
    if (!item) return;
    const AppContext& g = G();
    const std::string& key = item->Key();
    // Only the two PDF paths are tested on disk; web addresses go to OpenInDesktop as they are.
    auto openFile = [](const std::string& path) {
        if (FileSystem::FileExists(path)) OpenInDesktop(path);
    };
    if (key == "HelpInfographic") openFile(g.HelpInfographicPath);
    else if (key == "HelpPDFDoc") openFile(g.HelpPdfDocPath);
    else if (key == "HelpWebsite") OpenInDesktop(g.HelpWebsiteAddress);
    else if (key == "HelpTutorials") OpenInDesktop(g.HelpTutorialsAddress);
    else if (key == "HelpForum") OpenInDesktop(g.HelpForumAddress);
}

} // namespace pv

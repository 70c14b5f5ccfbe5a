#pragma once
// Shared procedures of the shell: language texts, widget creation, file, display and SVG helpers.
#include <memory>
#include <string>
#include <string_view>

#include "export/FileNames.h" // GetDuplicateFileName
#include "platform/widgets/WidgetRegistry.h"

namespace pv {

class cwButton;
class DrawingContext;
struct MonitorInfo;

// Text and tool tip of one language key.
struct cLanguage {
    std::string Text;
    std::string ToolTip;
};

// The texts of the key in the configured language; empty texts for a missing key. Errors are
// reported (source "modFunction:LanguageText") and give what was found so far.
cLanguage LanguageText(std::string_view key);
// While one exists, LanguageText does not report its errors (the message box building an error
// report must not report again).
struct QuietLanguageErrors {
    QuietLanguageErrors();
    ~QuietLanguageErrors();
    QuietLanguageErrors(const QuietLanguageErrors&) = delete;
    QuietLanguageErrors& operator=(const QuietLanguageErrors&) = delete;
};

// Ready-made widgets by class name come from the platform registry (pv::New_w).
using pv::New_w;

// Connects the common widgets to the shell's texts, template folder and error report.
void InstallWidgetServices();

// A development run (PELLAVINE_DEVRUN=1); the delivered program answers false.
bool IsInIDE();

template <class T>
T MaxValue(const T& a, const T& b) {
    return b > a ? b : a;
}
template <class T>
T MinValue(const T& a, const T& b) {
    return b < a ? b : a;
}

// Paints an owner-drawn image button's up state (image, or caption, and the hover frame) and sets
// cancelBuiltIn.
void ButtonDrawUpState(cwButton& button, DrawingContext& CC, double x, double y, double width, double height,
                       bool& cancelBuiltIn);

std::shared_ptr<MonitorInfo> GetPrimaryDisplay();
// A box of that size centred on the primary display's work area (its size only, not its offset).
void CalcCenterTopLeft(double width, double height, double& left, double& top);
// Moves a window's top-left (screen pixels) as little as needed for the window to lie within the work
// area of the display nearest to its middle; a window larger than the work area starts at its top-left.
void KeepOnWorkArea(double& left, double& top, double width, double height);

// Creates the missing folders of the path; false when one cannot be created.
bool MakePath(std::string path);

// Removes clip paths (id beginning with "clip") used by groups, with the groups' clip attributes.
// Text that cannot be processed comes back unchanged.
std::string RemoveClipPaths(const std::string& svgText);

// One INI value, at most 31 characters; empty when missing.
std::string ReadIniValue(const std::string& file, std::string_view section, std::string_view key);

} // namespace pv

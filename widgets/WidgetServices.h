#pragma once
// Services of the program shell that the common widgets use without depending on it. The shell
// installs the hooks at start-up; until then the widgets use the plain fall-backs noted below.
// Errors of the widgets' handlers go the program's one way (platform/core/Trap.h).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pv {

class WidgetCore;
class WidgetOwner;

struct WidgetText {
    std::string Text;
    std::string ToolTip;
};

struct WidgetServices {
    static WidgetServices& Instance();

    // Caption and tool tip of a language key. Fall-back: the key itself as text, no tool tip.
    std::function<WidgetText(std::string_view key)> LanguageText;
    // Shows a widget modally in the tool dialog frame (caption, X, Y, width, height in units);
    // returns when the window closes. The owners of the dialog bodies call it; the bodies do not.
    std::function<void(const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x, double y,
                       double width, double height)>
        ShowToolDialog;
    // The template folder (the file dialog's start folder). Fall-back: the program folder.
    std::function<std::string()> TemplatePath;
    // Shows a message with an Ok button. Fall-back: standard error.
    std::function<void(const std::string& title, const std::string& message)> ShowMessage;
    // Above 0 while a widget builds an error or message report: missing texts must not be reported
    // again then, or the report would recurse.
    int QuietTexts = 0;
};

struct QuietWidgetTexts {
    QuietWidgetTexts() { ++WidgetServices::Instance().QuietTexts; }
    ~QuietWidgetTexts() { --WidgetServices::Instance().QuietTexts; }
    QuietWidgetTexts(const QuietWidgetTexts&) = delete;
    QuietWidgetTexts& operator=(const QuietWidgetTexts&) = delete;
};

WidgetText WidgetLanguageText(std::string_view key);
std::string WidgetTemplatePath();

// Opens a document, a folder ("Explorer.exe " with the folder in params) or a web address in the
// desktop's program for it; when none can be started (no xdg-open), says so in a message. False then.
bool OpenInDesktop(const std::string& file, const std::string& params = "");

// Hides the form that hosts the widget (ends a modal show); nothing when it is not in a form.
void HideHostForm(WidgetCore& w);

} // namespace pv

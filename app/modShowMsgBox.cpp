#include "app/modShowMsgBox.h"

#include <cstdio>
#include <limits>

#include "app/cfToolDialog.h"
#include "app/modDatabaseWatch.h"
#include "app/modGlobals.h"
#include "data/cConfig.h"
#include "platform/core/ShortenedText.h"
#include "platform/core/Trap.h"
#include "platform/ui/Centred.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/cwMsgBox.h"

namespace pv {

namespace {
int gErrorDepth = 0;
}

int ShowMsgBox(const std::string& Title, const std::string& Message, int Style, std::string RememberKey,
               bool ShowUseForAll, bool* ClosedWithoutAnswer) {
    if (ClosedWithoutAnswer) *ClosedWithoutAnswer = false;
    if (ShowUseForAll) RememberKey.clear();
    if (RememberKey.size() > 3 && Style == 4) {
        auto config = GConfig();
        if (!config) Raise(vberr::ObjectNotSet, "The settings are not loaded");
        if (!config->Flag(RememberKey)) return RememberKey == "MsgSaveDesign" ? 7 : 6;
    } else {
        RememberKey.clear();
    }
    cfToolDialog frame;
    auto body = std::make_shared<cwMsgBox>();
    body->Style(Style);
    body->ShowUseForAll(ShowUseForAll);
    if (!RememberKey.empty()) body->ShowMsgCheckBox(true);
    // A caller that tells a close without an answer apart gets Escape as one too.
    if (ClosedWithoutAnswer && Style == 4) body->EscapeLeavesUnanswered(true);

    // 300 units wide, as high as its style asks or its message needs, up to the screen's height; a longer
    // message is shortened in the middle, so that its subject and its end (what to do) stay.
    const double width = 300, zoom = UserZoom();
    MonitorList& screens = WidgetEngine::Instance().Monitors();
    const double most = screens.PrimaryHeight() / zoom - ToolCaptionUnits;
    body->Caption(ShortenedInTheMiddle(Message, [&](const std::string& text) {
        body->Caption(text);
        return body->HeightFor(width, std::numeric_limits<double>::max()) <= most;
    }));
    const double height = body->HeightFor(width, most);
    const ScreenPoint at =
        ToolDialogCentredOn(0, 0, screens.PrimaryWidth(), screens.PrimaryHeight(), width, height, zoom);
    // A window without a title looks broken: a message without one carries the program's name.
    frame.ShowWidget(body, Title.empty() ? ProductName : Title, at.x, at.y, width, height, 0);

    int result = body->MsgBoxResult();
    // The tick silences the question only when the answer is the one the silenced question gives;
    // otherwise a later question would answer the opposite of the user's choice.
    if (!RememberKey.empty() && !body->ShowMsgCheckBox()) {
        const int silenced = RememberKey == "MsgSaveDesign" ? 7 : 6;
        if (result == silenced) {
            GConfig()->Flag(RememberKey, false);
            GConfig()->Save();
        }
    }
    // A question closed without a button goes no further: Cancel where it has one, else No.
    if (result == 0 && (Style == 3 || Style == 4)) {
        if (ClosedWithoutAnswer) *ClosedWithoutAnswer = true;
        result = Style == 3 ? 2 : 7;
    }
    return result;
}

void ShowError(const std::string& Source, int32_t Number, const std::string& Description) {
    const std::string message = Source + "\r\nErr#: " + std::to_string(Number) + " " + Description;
    // Damage of the main database is told by its watch, with the file, in place of a raw report.
    if (HasAppContext() && G().DatabaseWatch && G().DatabaseWatch->Tells(Number, Description)) {
        std::fprintf(stderr, "%s: %s\n", ProductName, message.c_str());
        return;
    }
    // A report that fails while reporting falls back to the system box instead of recursing.
    if (gErrorDepth >= 3) {
        AppSystemMessage("Error: " + message);
        return;
    }
    ++gErrorDepth;
    try {
        ShowMsgBox("Error", message, 0, "", false);
    } catch (const std::exception& e) {
        AppSystemMessage("Error: " + message);
    }
    --gErrorDepth;
}

ErrorReport InstallErrorReport() {
    return SetErrorReport([](std::string_view source, int32_t number, std::string_view description) {
        ShowError(std::string(source), number, std::string(description));
    });
}

} // namespace pv
